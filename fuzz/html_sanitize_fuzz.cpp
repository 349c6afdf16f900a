// html_sanitize_fuzz.cpp - StripExecutableHTML, then EncodeHTMLToHTML on
// its result, as the web interface runs them on HTML mail.
//
// StripExecutableHTML must keep the text's length: every byte it changes
// becomes a space or the NUL of a cut, and nothing past the terminator is
// touched.  Its allowlist pass must find nothing more to blank in its own
// result.  Its bytes must be those of the sanitiser before its speed-ups
// (sanitize_reference.cpp), for the fixed rules alone and for both passes.
// Nothing may be read or written out of bounds.
//
// Input: a selector byte (page shape and link flags, and in its top bits the
// vector level the fixed rules may use), then the HTML.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "html/sanitize.h"
#include "html/sanitize_reference.h"
#include "text/simd.h"
#include "vex/html.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > vex::fuzz::kMaxInput) return 0;
  vex::fuzz::Reader reader(data, size);
  const uint8_t selector = reader.Byte();
  const std::string_view input = reader.Rest();
  // An exact heap copy, so that reading past the terminator is caught.
  std::vector<char> text(input.begin(), input.end());
  text.push_back('\0');
  const std::vector<char> before = text;
  const size_t length = strlen(before.data());
  vex::text::force_simd_level(static_cast<vex::text::SimdLevel>(std::min(selector >> 6, 2)));

  std::vector<char> fixed = before;
  std::vector<char> fixed_old = before;
  if (vex::html::strip_fixed_rules(fixed.data(), length) !=
          vex::html::reference::strip_fixed_rules(fixed_old.data(), length) ||
      fixed != fixed_old) {
    __builtin_trap();
  }
  std::vector<char> old = before;
  vex::html::reference::strip_executable(old.data());

  StripExecutableHTML(text.data());
  if (text != old) __builtin_trap();
  const size_t kept = strlen(text.data());
  if (kept > length) __builtin_trap();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == before[i]) continue;
    // Changed bytes lie within the text and are spaces, or the NUL of a
    // cut (a later cut may end the text before an earlier one).
    if (i >= length || (text[i] != ' ' && text[i] != '\0')) __builtin_trap();
  }

  std::vector<char> again(text.begin(), text.begin() + static_cast<long>(kept) + 1);
  vex::html::strip_by_allowlist(again.data(), kept);
  if (memcmp(again.data(), text.data(), kept) != 0) __builtin_trap();

  char *buffer = nullptr;
  int capacity = 0;
  int used = 0;
  const int flags = (selector >> 2) & (kLinkMailto | kLinkSms | kLinkPager);
  if (EncodeHTMLToHTML(text.data(), static_cast<int>(kept), selector & 1, (selector >> 1) & 1, flags,
                       "compose.html?f=1", "compose", &buffer, &capacity, &used) == 0) {
    if (buffer == nullptr || used < 0 || used >= capacity || buffer[used] != '\0') __builtin_trap();
  }
  free(buffer);
  return 0;
}
