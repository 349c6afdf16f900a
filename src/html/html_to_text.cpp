// html_to_text.cpp - HTML as plain text.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "html/html_internal.h"
#include "vex/charset.h"
#include "vex/codes.h"
#include "vex/html.h"

namespace vex::html {
namespace {

// put_latin1 - one decoded character in the caller's charset.  The codes
// are those of windows-1252: Latin-1 from 160 and the euro sign at 128.
void put_latin1(unsigned char c, const char* charset, GrowSink& sink) {
  const char one = static_cast<char>(c);
  if (c < 128 || charset == nullptr || *charset == '\0') {
    sink.put(one);
    return;
  }
  char* converted = nullptr;
  int length = 0;
  int done = 0;
  ConvertToMultibyte("windows-1252", &one, 1, charset, &converted, &length, &done);
  if (done && converted != nullptr) {
    sink.put(std::string_view(converted, static_cast<size_t>(length)));
  } else {
    sink.put(one);
  }
  free(converted);
}

// anchor_link - the target of an anchor tag's href, trimmed of "=", quotes
// and spaces; empty when the tag has none.
std::string_view anchor_link(std::string_view tag) {
  const size_t href = find_nocase(tag, "href");
  if (href == std::string_view::npos) return {};
  std::string_view v = tag.substr(href + 4);
  auto trim = [](char c) { return c == '=' || c == '"' || c == '\'' || c == ' '; };
  while (!v.empty() && trim(v.front())) v.remove_prefix(1);
  v = v.substr(0, v.find(' '));
  while (!v.empty() && trim(v.back())) v.remove_suffix(1);
  return v;
}

// translation - the replacement of a tag (its text between "<" and ">"),
// or nullptr; the last matching row wins.
const char* translation(std::string_view tag) {
  const char* found = nullptr;
  for (const HTMLTagTranslation* r = TranslateTags; r->Name != nullptr; ++r) {
    const std::string_view name(r->Name);
    if (!starts_with_nocase(tag, name)) continue;
    if (tag.size() == name.size() || is_html_space(tag[name.size()])) found = r->Replacement;
  }
  return found;
}

}  // namespace
}  // namespace vex::html

using namespace vex::html;

// EncodeHTMLToText - the plain text of HTML.
int EncodeHTMLToText(const char* html, int length, const char* charset, char** buffer, int* capacity, int* used) {
  if (buffer == nullptr || capacity == nullptr || used == nullptr || length < 0 || (html == nullptr && length > 0)) {
    return kInvalidArgument;
  }
  GrowSink sink(buffer, capacity, used);
  const std::string_view all(html != nullptr ? html : "", static_cast<size_t>(length));
  bool just_broke = false;    // the output ends with a translated line break
  std::string_view link;      // the open anchor's target, its text is not repeated
  size_t i = 0;
  while (i < all.size() && sink.error() == 0) {
    const char c = all[i];
    if (c == '<') {
      const size_t gt = all.find('>', i + 1);
      if (gt != std::string_view::npos) {
        const std::string_view tag = all.substr(i + 1, gt - i - 1);
        if (starts_with_nocase(tag, "a ") && find_nocase(tag, "href") != std::string_view::npos) {
          link = anchor_link(tag);
          sink.put(link);
          sink.put(' ');
          just_broke = false;
        } else if (const char* r = translation(tag)) {
          sink.put(r);
          just_broke = true;
        } else if (starts_with_nocase(tag, "/a") && (tag.size() == 2 || is_html_space(tag[2]))) {
          link = {};
        }
        i = gt + 1;
        continue;
      }
    }
    if (c == '\r' && i + 1 < all.size() && all[i + 1] == '\n') {
      if (!just_broke) sink.put(' ');
      i += 2;
      while (i + 1 < all.size() && all[i] == '\r' && all[i + 1] == '\n') i += 2;
      continue;
    }
    if (c == '&' && i + 1 < all.size() && (all[i + 1] == '#' || is_alpha(all[i + 1]))) {
      // References are read from a bounded copy: the text need not end in NUL.
      char ref[64];
      const size_t n = std::min(all.size() - i, sizeof ref - 1);
      memcpy(ref, all.data() + i, n);
      ref[n] = '\0';
      const char* cursor = ref;
      int consumed = 0;
      const int code = DecodeHTMLCharacter(&cursor, &consumed);
      if (code == 0) break;  // the text ends inside the reference
      put_latin1(static_cast<unsigned char>(code), charset, sink);
      just_broke = false;
      i += static_cast<size_t>(consumed);
      continue;
    }
    // A run of plain text up to the next tag, reference or line break.
    size_t end = i + 1;
    while (end < all.size() && all[end] != '<' && all[end] != '&' && all[end] != '\r') ++end;
    const std::string_view run = all.substr(i, end - i);
    std::string_view shown = link;
    if (starts_with_nocase(shown, "mailto:")) shown.remove_prefix(7);
    if (link.empty() || run != shown) sink.put(run);
    just_broke = false;
    i = end;
  }
  return sink.error();
}
