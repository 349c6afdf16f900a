// text_to_html.cpp - plain text as an HTML page with live links.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "html/html_internal.h"
#include "vex/codes.h"
#include "vex/html.h"

namespace vex::html {
namespace {

struct LinkPrefix {
  std::string_view prefix;
  int flag;
  bool web;
};

constexpr LinkPrefix kLinkPrefixes[] = {
    {"http://", kLinkWeb, true}, {"https://", kLinkWeb, true}, {"ftp://", kLinkWeb, true},
    {"mailto:", kLinkMailto, false}, {"sms:", kLinkSms, false}, {"pager:", kLinkPager, false},
};

// ends_link - characters a link never holds in plain text.
bool ends_link(char c) {
  switch (c) {
    case ' ': case '"': case '\'': case '`': case '<': case '>': case '(': case ')': case '\r': case '\n':
    case '\0':
      return true;
    default:
      return false;
  }
}

// trailing_punctuation - what ends a sentence rather than the link.
bool trailing_punctuation(char c) { return c == '.' || c == ']' || c == ',' || c == ';' || c == ':'; }

// link_at - the length of a link starting at text[0] that flags allow, 0
// when none; *web tells a web link from one for the action page.
size_t link_at(std::string_view text, int flags, bool* web) {
  for (const LinkPrefix& p : kLinkPrefixes) {
    if ((flags & p.flag) == 0 || !starts_with_nocase(text, p.prefix)) continue;
    size_t end = p.prefix.size();
    while (end < text.size() && !ends_link(text[end])) ++end;
    while (end > p.prefix.size() && trailing_punctuation(text[end - 1])) --end;
    if (end == p.prefix.size()) return 0;  // a scheme with nothing after it
    *web = p.web;
    return end;
  }
  return 0;
}

// put_web_link - an anchor that opens a web link in a new window.
void put_web_link(std::string_view link, GrowSink& sink) {
  // Escaped piecewise so a long link needs no long buffer.
  char piece[64 * kAttributeEscapeMax];
  auto put_escaped = [&] {
    for (size_t i = 0; i < link.size(); i += 64) {
      const int n = attribute_escape(link.substr(i, 64), piece, sizeof piece);
      sink.put(std::string_view(piece, static_cast<size_t>(n)));
    }
  };
  sink.put("<a title=\"");
  put_escaped();
  sink.put("\" href=\"");
  put_escaped();
  sink.put("\" target=\"_blank\" rel=\"noopener noreferrer\">");
  put_escaped();
  sink.put("</a>");
}

// put_action_link - a mailto:, sms: or pager: link through the action page.
int put_action_link(std::string_view link, const char* action_base, const char* target, GrowSink& sink) {
  const size_t extra = (action_base != nullptr ? strlen(action_base) : 0) + (target != nullptr ? strlen(target) : 0);
  const size_t size = 2 * kActionDisplaySize * 6 + kActionDisplaySize * kAttributeEscapeMax + extra + 64;
  char* copy = static_cast<char*>(malloc(link.size() + 1));
  char* out = static_cast<char*>(malloc(size));
  int result = 0;
  if (copy == nullptr || out == nullptr) {
    result = kOutOfMemory;
  } else {
    memcpy(copy, link.data(), link.size());
    copy[link.size()] = '\0';
    if (ActionURLSprintf(out, static_cast<int>(size), copy, action_base, target) > 0) {
      sink.put(std::string_view(out, strlen(out)));
    } else {
      // Too short for the action page ("sms:1"): shown as text.
      char piece[64 * kAttributeEscapeMax];
      for (size_t i = 0; i < link.size(); i += 64) {
        const int n = attribute_escape(link.substr(i, 64), piece, sizeof piece);
        sink.put(std::string_view(piece, static_cast<size_t>(n)));
      }
    }
  }
  free(copy);
  free(out);
  return result;
}

}  // namespace
}  // namespace vex::html

using namespace vex::html;

// EncodeTextToHTML - plain text as an HTML page.
int EncodeTextToHTML(const char* text, int length, int addHead, const char* head, int addTail, const char* tail,
                     unsigned int codePage, int linkFlags, const char* actionBase, const char* target, char** buffer,
                     int* capacity, int* used) {
  if (buffer == nullptr || capacity == nullptr || used == nullptr || length < 0 || (text == nullptr && length > 0)) {
    return kInvalidArgument;
  }
  GrowSink sink(buffer, capacity, used);
  if (addHead) sink.put(head != nullptr ? head : "<html><body>");
  const std::string_view all(text != nullptr ? text : "", static_cast<size_t>(length));
  // [run, i) is a run of letters and digits not written yet: words go out
  // in one piece.
  size_t run = 0;
  bool in_space = false;
  size_t i = 0;
  auto flush = [&] { sink.put(all.substr(run, i - run)); };
  while (i < all.size() && sink.error() == 0) {
    const char c = all[i];
    const bool word_start = i == 0 || !is_alnum(all[i - 1]);
    if (is_alnum(c) && !word_start) {
      ++i;
      continue;
    }
    flush();
    run = i;
    bool web = false;
    const size_t link = word_start ? link_at(all.substr(i), linkFlags, &web) : 0;
    if (link > 0) {
      const std::string_view l = all.substr(i, link);
      if (web) {
        put_web_link(l, sink);
      } else if (const int e = put_action_link(l, actionBase, target, sink); e != 0) {
        return e;
      }
      i += link;
      run = i;
      in_space = false;
      continue;
    }
    if (is_alnum(c)) {  // a new word: it goes out with the run
      ++i;
      in_space = false;
      continue;
    }
    if (c == '\r' || c == '\n') {
      sink.put("<br>\r\n");
      i += (c == '\r' && i + 1 < all.size() && all[i + 1] == '\n') ? 2 : 1;
      in_space = false;
    } else if (c == ' ' || c == '\t') {
      if (in_space) {
        sink.put("&nbsp;");
      } else {
        sink.put(c);
      }
      in_space = true;
      ++i;
    } else {
      in_space = false;
      // A character of several bytes is copied whole, never split.
      size_t n = c == '\0' ? 1 : static_cast<size_t>(char_length(codePage, all.data() + i));
      if (n > all.size() - i) n = 1;
      if (n > 1) {
        sink.put(all.substr(i, n));
      } else if (const TextToHTMLConversion* e = escape_of(static_cast<unsigned char>(c))) {
        sink.put(std::string_view(e->Replacement, static_cast<size_t>(e->Length)));
      } else {
        sink.put(c);
      }
      i += n;
    }
    run = i;
  }
  flush();
  if (addTail) {
    sink.put(tail != nullptr ? tail : "</body></html>");
  } else {
    sink.put("<br><br>");
  }
  return sink.error();
}
