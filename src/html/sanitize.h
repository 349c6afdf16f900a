// sanitize.h - the two passes of the HTML sanitiser.
#pragma once

#include <cstddef>
#include <string_view>

namespace vex::html {

// One fixed rule over text[0, limit) (see StripExecutableHTMLTag); true
// when text changed.
bool apply_rule(char* text, size_t limit, const char* open, const char* close, int count, const char* const* names,
                const char* value, int value_length, int mode);

// Every fixed rule, repeated until none changes anything.
void strip_fixed_rules(char* text);

// Blanks, in the first length bytes of text, every token the allowlist does
// not know to be inert (see StripExecutableHTML).
void strip_by_allowlist(char* text, size_t length);

// Where a URL is used: a link or form target, or an image's source.
enum class UrlUse { kLink, kImage };

// Whether an attribute value (as written, character references not yet
// decoded) is a URL of a scheme allowed for use.
bool url_allowed(std::string_view value, UrlUse use);

// Whether style text (a style attribute's value, character references not
// yet decoded, when attribute is set; else a style element's text) holds
// nothing that can run script, bind behaviour or import other sheets.
bool style_safe(std::string_view css, bool attribute);

}  // namespace vex::html
