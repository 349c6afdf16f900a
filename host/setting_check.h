// setting_check.h - which settings "vexhost setting set" accepts, and their values.
#ifndef VEX_HOST_SETTING_CHECK_H
#define VEX_HOST_SETTING_CHECK_H

#include <string>
#include <string_view>

namespace vex::host {

// Empty when key names a setting the host or the module reads and value is
// of its kind; else the reason, naming the known keys for an unknown one.
// Host keys have no backslash; "<domain>\\<Name>" is domain-wide;
// "<domain>\<list>\<Name>" belongs to a list.  Names compare without regard
// to case, as the keys do.
std::string CheckSetting(std::string_view key, std::string_view value);

// True for a dotted IPv4 address ("127.0.0.1").
bool IsIPv4Address(std::string_view text);

}  // namespace vex::host

#endif  // VEX_HOST_SETTING_CHECK_H
