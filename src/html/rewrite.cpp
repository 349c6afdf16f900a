// rewrite.cpp - links, image maps and forms of HTML mail opened elsewhere.
//
// Anchors, areas and forms open in a new window that cannot reach back
// into the interface; mailto:, sms: and pager: links go to the interface's
// own action page.  Tags are taken from the tokenizer, so a "<a" inside an
// attribute value, a comment or a style element is never rewritten: the
// text inserted there would close the value and let the rest of it act as
// markup.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "html/html_internal.h"
#include "html/tokenizer.h"
#include "vex/codes.h"
#include "vex/html.h"
#include "vex/text.h"

namespace vex::html {
namespace {

constexpr std::string_view kNewWindow = " target=\"_blank\" rel=\"noopener noreferrer\" ";

// scheme_flag - the link flag an href value's scheme needs, 0 for none.
int scheme_flag(std::string_view value) {
  if (starts_with_nocase(value, "mailto:")) return kLinkMailto;
  if (starts_with_nocase(value, "sms:")) return kLinkSms;
  if (starts_with_nocase(value, "pager:")) return kLinkPager;
  return 0;
}

// rewrite_action - the tag with its href sent to the action page; false
// when memory runs out or the href is not one HTMLActionURLSprintf takes.
bool rewrite_action(std::string_view html, const Token& t, const Attribute& href, const char* action_base,
                    const char* target, GrowSink& sink) {
  const std::string_view tag = html.substr(t.begin, t.end - t.begin);
  const size_t base = action_base != nullptr ? strlen(action_base) : 0;
  const size_t tgt = target != nullptr ? strlen(target) : 0;
  const size_t size = tag.size() * 2 + base + tgt + kActionAddressSize * kAttributeEscapeMax + 64;
  if (size > static_cast<size_t>(INT32_MAX)) return false;
  char* copy = static_cast<char*>(malloc(tag.size() + 1));
  char* out = static_cast<char*>(malloc(size));
  bool done = false;
  if (copy != nullptr && out != nullptr) {
    memcpy(copy, tag.data(), tag.size());
    copy[tag.size()] = '\0';
    int consumed = 0;
    const int offset = static_cast<int>(href.begin - t.begin);
    const int n = HTMLActionURLSprintf(out, static_cast<int>(size), copy, offset, action_base, target, &consumed);
    if (n > 0) {
      sink.put(std::string_view(out, static_cast<size_t>(n)));
      sink.put(tag.substr(static_cast<size_t>(offset + consumed)));
      done = true;
    }
  }
  free(copy);
  free(out);
  return done;
}

// rewrite_tag - one anchor, area or form start tag.
void rewrite_tag(std::string_view html, const Token& t, int link_flags, const char* action_base,
                 const char* target, GrowSink& sink) {
  const std::string_view name = t.name_view();
  const std::string_view written = html.substr(t.begin + 1, t.name_end - t.begin - 1);
  if (name != "form") {
    const Attribute* href = nullptr;
    for (const Attribute& a : t.attributes) {
      if (!a.name_long && a.name_view() == "href") {
        href = &a;  // the browser takes the first
        break;
      }
    }
    if (href != nullptr) {
      const std::string_view value = html.substr(href->value_begin, href->value_end - href->value_begin);
      const int flag = scheme_flag(value);
      if (flag != 0 && (link_flags & flag) != 0 &&
          rewrite_action(html, t, *href, action_base, target, sink)) {
        return;
      }
      if (!value.empty() && value[0] == '#') {  // a place in the page itself
        sink.put(html.substr(t.begin, t.end - t.begin));
        return;
      }
    }
  }
  sink.put("<");
  sink.put(written);
  sink.put(kNewWindow);
  sink.put(html.substr(t.name_end + 1, t.end - t.name_end - 1));
}

// Where the page's own structure stands in the rewritten text.
struct PageTags {
  size_t html_open = std::string_view::npos;  // "<html" start tag
  size_t body_open = std::string_view::npos;  // "<body" start tag
  size_t body_content = 0;                    // after the body's (or html's) start tag
  size_t html_content = 0;
  size_t body_close = std::string_view::npos;  // the last "</body" end tag
  size_t html_close = std::string_view::npos;  // the last "</html" end tag
};

PageTags find_page_tags(std::string_view page) {
  PageTags p;
  Tokenizer tokenizer(page);
  Token t;
  while (tokenizer.next(t)) {
    if (!t.complete) continue;
    const std::string_view name = t.name_view();
    if (t.kind == TokenKind::kStartTag) {
      if (name == "html" && p.html_open == std::string_view::npos) {
        p.html_open = t.begin;
        p.html_content = t.end;
      } else if (name == "body" && p.body_open == std::string_view::npos) {
        p.body_open = t.begin;
        p.body_content = t.end;
      }
    } else if (t.kind == TokenKind::kEndTag) {
      if (name == "body") p.body_close = t.begin;
      if (name == "html") p.html_close = t.begin;
    }
  }
  return p;
}

// shape_page - the rewritten text as a whole page or as body content.
void shape_page(std::string_view page, int whole_page, int close_page, GrowSink& sink) {
  constexpr size_t npos = std::string_view::npos;
  const PageTags p = find_page_tags(page);
  if (!whole_page) {
    size_t from = 0;
    size_t to = page.size();
    size_t open = p.body_open;
    size_t content = p.body_content;
    if (open == npos) {
      open = p.html_open;
      content = p.html_content;
    }
    if (open != npos) {
      from = content;
      const size_t close = p.body_open != npos ? p.body_close : p.html_close;
      if (close != npos && close >= from) to = close;
    }
    sink.put(page.substr(from, to - from));
    sink.put(close_page ? "</body></html>" : "<br><br>");
    return;
  }
  if (p.html_open == npos) sink.put(p.body_open != npos ? "<html>" : "<html><body>");
  if (!close_page) {
    size_t to = p.body_close != npos ? p.body_close : p.html_close;
    if (to == npos) to = page.size();
    sink.put(page.substr(0, to));
    sink.put("<br><br>");
    return;
  }
  sink.put(page);
  if (p.html_close == npos) sink.put(p.body_close != npos ? "</html>" : "</body></html>");
}

}  // namespace
}  // namespace vex::html

using namespace vex::html;

// EncodeHTMLToHTML - HTML with its links rewritten, as a page or a body.
int EncodeHTMLToHTML(const char* html, int length, int wholePage, int closePage, int linkFlags,
                     const char* actionBase, const char* target, char** buffer, int* capacity, int* used) {
  if (buffer == nullptr || capacity == nullptr || used == nullptr || length < 0 || (html == nullptr && length > 0)) {
    return kInvalidArgument;
  }
  const std::string_view text(html != nullptr ? html : "", static_cast<size_t>(length));
  // The rewritten text is built apart, then shaped into the caller's buffer.
  char* work = nullptr;
  int work_capacity = 0;
  int work_used = 0;
  GrowSink rewritten(&work, &work_capacity, &work_used);
  if (AddDataGrow(&work, &work_capacity, &work_used, "", 0) != 0) return kOutOfMemory;
  Tokenizer tokenizer(text);
  Token t;
  size_t copied = 0;
  while (tokenizer.next(t)) {
    if (t.kind != TokenKind::kStartTag || !t.complete) continue;
    const std::string_view name = t.name_view();
    if (name != "a" && name != "area" && name != "form") continue;
    if (t.name_end >= text.size() || !is_html_space(text[t.name_end])) continue;
    rewritten.put(text.substr(copied, t.begin - copied));
    rewrite_tag(text, t, linkFlags, actionBase, target, rewritten);
    copied = t.end;
  }
  rewritten.put(text.substr(copied));
  int result = rewritten.error();
  if (result == 0) {
    GrowSink sink(buffer, capacity, used);
    shape_page(std::string_view(work, static_cast<size_t>(work_used)), wholePage, closePage, sink);
    result = sink.error();
  }
  free(work);
  return result;
}
