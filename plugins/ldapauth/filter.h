// filter.h - search filters from templates, with the values escaped as
// RFC 4515 section 3 asks, so a name can never widen a search.
#ifndef VEX_LDAPAUTH_FILTER_H
#define VEX_LDAPAUTH_FILTER_H

#include <initializer_list>
#include <string>
#include <string_view>

namespace vex::ldapauth {

// EscapeFilterValue - "*", "(", ")", "\" and NUL as "\2a", "\28", "\29", "\5c", "\00"
std::string EscapeFilterValue(std::string_view value);

// ExpandFilter - the template with each "%s" replaced, in order, by the
// next value escaped, and "%%" by "%".  False when the template holds any
// other "%" sequence or a different number of "%s" than values.
bool ExpandFilter(std::string_view pattern, std::initializer_list<std::string_view> values, std::string *out);

}  // namespace vex::ldapauth

#endif  // VEX_LDAPAUTH_FILTER_H
