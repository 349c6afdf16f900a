// sanitize_reference.h - the sanitiser before its speed-ups, for tests only.
//
// The faster fixed-rule and allowlist passes must leave exactly the bytes
// these did; the differential test, the fuzz target and the benchmark
// compare the two.
#pragma once

#include <cstddef>
#include <string_view>

#include "html/sanitize.h"

namespace vex::html::reference {

// Every fixed rule to a fixpoint over the length bytes of text; returns the
// text's length afterwards.
size_t strip_fixed_rules(char* text, size_t length);

// The allowlist pass over the first length bytes of text.
void strip_by_allowlist(char* text, size_t length);

// The allowlist's URL and style checks.
bool url_allowed(std::string_view value, UrlUse use);
bool style_safe(std::string_view css, bool attribute);

// Both passes over the NUL-terminated text, as StripExecutableHTML did.
char* strip_executable(char* text);

}  // namespace vex::html::reference
