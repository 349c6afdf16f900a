// sanitize.h - the two passes of the HTML sanitiser.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace vex::html {

// A stretch [from, to) of a text.
struct Span {
  size_t from;
  size_t to;
};

// What a run of one fixed rule is given beyond the rule, and what it reports.
struct RuleRun {
  // When not null: in increasing order, the positions of "<" followed by the
  // opening's first letter (blanked ones may be among them).
  const std::vector<size_t>* lts = nullptr;
  // When not null: sorted, disjoint stretches; only elements that meet one of
  // them (or have no end) are read.  Every other element is known to read as
  // it did when the rule last ran, and then it did not offend.
  const std::vector<Span>* recheck = nullptr;
  // When not null: receives every offending element (the whole element,
  // whatever was blanked in it) and, for a cut, the stretch cut off.
  std::vector<Span>* log = nullptr;
  // Set when appending to log failed: the log is then incomplete.
  bool log_failed = false;
  // Where the text was cut, or npos.
  size_t cut = std::string_view::npos;
};

// One fixed rule over text[0, limit) (see StripExecutableHTMLTag); true
// when text changed.  length is text's length; run may be null.
bool apply_rule(char* text, size_t length, size_t limit, const char* open, const char* close, int count,
                const char* const* names, const char* value, int value_length, int mode, RuleRun* run);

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
