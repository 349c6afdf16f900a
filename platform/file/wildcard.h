// wildcard.h - matching a name against a Win32 search pattern.
#pragma once

#include <string_view>

namespace vorrel::file {

// True when pattern has "*" or "?".
bool has_wildcards(std::string_view pattern);

// Matches name against pattern the way Win32 searches do: "*" stands for any
// run of characters, "?" for exactly one, letters match in either case (as
// on the file systems Win32 names come from), every other character stands
// for itself.  A pattern ending in ".*" also matches a name without an
// extension, so "*.*" matches every name.
bool match_name(std::string_view pattern, std::string_view name);

}  // namespace vorrel::file
