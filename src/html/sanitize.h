// sanitize.h - the two passes of the HTML sanitiser.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace vex::html {

// One fixed rule over text[0, limit) (see StripExecutableHTMLTag); true
// when text changed.
// length is text's length; lts, when not null, lists in increasing order
// the positions of "<" followed by the opening's first letter (blanked ones
// may be among them); cut, when not null, receives where the text was cut.
bool apply_rule(char* text, size_t length, size_t limit, const char* open, const char* close, int count,
                const char* const* names, const char* value, int value_length, int mode,
                const std::vector<size_t>* lts, size_t* cut);

// Every fixed rule over the length bytes of text, repeated until none
// changes anything; returns the text's length afterwards.
size_t strip_fixed_rules(char* text, size_t length);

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
