// address.h - account addresses and the names the host accepts in paths.
#ifndef VEX_HOST_ADDRESS_H
#define VEX_HOST_ADDRESS_H

#include <string>
#include <string_view>

namespace vex::host {

// A domain name: dot-separated labels of letters, digits and "-" (not at a
// label's ends), each 1 to 63 characters, 253 in all.
bool IsValidDomain(std::string_view domain);
// local@domain: a dot-atom local part of at most 64 characters (no "/" or
// "\", no leading, trailing or doubled dot) and a valid domain.
bool IsValidAddress(std::string_view address);
// The address inside a header-style text: what stands between "<" and ">"
// when present, else the text; blanks around it dropped.  No validation.
std::string BareAddress(std::string_view text);
// ASCII lower case, for directory names and comparisons.
std::string LowerAscii(std::string_view text);
// A plain file name for an account's area: not empty, not "." or "..", no
// "/", "\", ".." or control character.
bool IsSafeFileName(std::string_view name);

}  // namespace vex::host

#endif  // VEX_HOST_ADDRESS_H
