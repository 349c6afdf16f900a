// url.cpp - URL text and the links to the interface's action page.
#include <cstring>
#include <string_view>

#include "html/html_internal.h"
#include "text/byteset.h"
#include "vex/html.h"
#include "vex/text.h"

namespace vex::html {
namespace {

constexpr const char kReserved[] = ";/?:@=&<>\"#%{}|\\^~[]'+(),";
constexpr const char kXmlReserved[] = ";/?:@=&<>\"#%{}|\\^~'+(),";
// The shortest link ActionURLSprintf rewrites is "sms:" and four more bytes.
constexpr size_t kShortestActionLink = 8;

// needs_percent - whether a byte is written as "%XX" (a space is not: "+").
bool needs_percent(unsigned char c, const vex::text::ByteSet& reserved) {
  return c < 32 || c >= 128 || reserved.has(c);
}

// encode - URL-encode text; when size is not -1, stop with fewer than
// kURLEncodeRoom bytes left.
char* encode(const char* text, const vex::text::ByteSet& reserved, char* out, int size) {
  if (out == nullptr) return out;
  if (size == 0 || size < -1) return out;
  char* w = out;
  if (text != nullptr) {
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != '\0'; ++p) {
      if (size != -1 && (out + size) - w < kURLEncodeRoom) break;
      if (*p == ' ') {
        *w++ = '+';
      } else if (needs_percent(*p, reserved)) {
        toHexString(*p, 1, &w);
      } else {
        *w++ = static_cast<char>(*p);
      }
    }
  }
  *w = '\0';
  return out;
}

// action_separator - "&" when the action page's address already has a query.
char action_separator(const char* action_base) {
  return strchr(action_base, '?') != nullptr ? '&' : '?';
}

// An href prefix HTMLActionURLSprintf rewrites.
struct HrefScheme {
  std::string_view prefix;  // "href=\"mailto:" ...
  std::string_view scheme;  // "mailto"
  bool quoted;
};

constexpr HrefScheme kHrefSchemes[] = {
    {"href=\"mailto:", "mailto", true}, {"href=mailto:", "mailto", false}, {"href=\"sms:", "sms", true},
    {"href=sms:", "sms", false},        {"href=\"pager:", "pager", true},  {"href=pager:", "pager", false},
};

}  // namespace
}  // namespace vex::html

using namespace vex::html;

// CharToURL - URL-encode with the full reserved set.
char* CharToURL(const char* text, char* out) {
  static const vex::text::ByteSet reserved(kReserved);
  return encode(text, reserved, out, -1);
}

// CharToURLForXml - URL-encode, square brackets kept.
char* CharToURLForXml(const char* text, char* out) {
  static const vex::text::ByteSet reserved(kXmlReserved);
  return encode(text, reserved, out, -1);
}

// CharToURLEx2 - bounded URL-encoding with extra characters.
char* CharToURLEx2(const char* text, const char* extra, char* out, int size) {
  if (size < 1) return out;
  vex::text::ByteSet reserved(kReserved);
  if (extra != nullptr) {
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(extra); *p != '\0'; ++p) reserved.add(*p);
  }
  return encode(text, reserved, out, size);
}

// CharToURLEx - bounded URL-encoding.
char* CharToURLEx(const char* text, char* out, int size) { return CharToURLEx2(text, nullptr, out, size); }

// URLToChar - decode URL text in place.
char* URLToChar(char* text) {
  if (text == nullptr) return text;
  char* w = text;
  for (const char* p = text; *p != '\0';) {
    if (*p == '+') {
      *w++ = ' ';
      ++p;
    } else if (*p == '%') {
      const int high = hex_value(p[1]);
      const int low = high < 0 ? -1 : hex_value(p[2]);
      if (low >= 0) {
        *w++ = static_cast<char>(high * 16 + low);
        p += 3;
      } else {
        ++p;  // a stray "%" is dropped, what follows stays
      }
    } else {
      *w++ = *p++;
    }
  }
  *w = '\0';
  return text;
}

// ActionURLSprintf - an anchor that opens a link in the action page.
int ActionURLSprintf(char* out, int size, const char* link, const char* actionBase, const char* target) {
  if (out == nullptr || size < 1) return 0;
  BoundedOut w(out, size);
  if (link == nullptr) return 0;
  const std::string_view whole(link);
  const size_t colon = whole.find(':');
  if (whole.size() < kShortestActionLink || colon == std::string_view::npos) {
    w.put(whole);
    return 0;
  }
  if (actionBase == nullptr) actionBase = "";
  if (target == nullptr) target = "";

  // Display text: after the scheme, before the query, decoded then escaped.
  char display[kActionDisplaySize];
  std::string_view rest = whole.substr(colon + 1);
  rest = rest.substr(0, rest.find('?'));
  const size_t shown_bytes = rest.size() < sizeof display - 1 ? rest.size() : sizeof display - 1;
  memcpy(display, rest.data(), shown_bytes);
  display[shown_bytes] = '\0';
  URLToChar(display);
  char shown[kActionDisplaySize * 6];
  StrToHTML2(display, 0, 0, shown, sizeof shown);

  // The link as a query: "mailto:x?s=y" becomes "mailto=x&s=y", then made
  // safe for the attribute (a quote in it would end the href).
  char query[kActionDisplaySize];
  Strcpy(query, link, sizeof query);
  if (char* c = strchr(query, ':')) *c = '=';
  if (char* q = strchr(query, '?')) *q = '&';
  char query_attr[kActionDisplaySize * kAttributeEscapeMax];
  attribute_escape(query, query_attr, sizeof query_attr);

  const char separator[2] = {action_separator(actionBase), '\0'};
  w.put("<a title=\"");
  w.put(shown);
  w.put("\" href=\"");
  w.put(actionBase);
  w.put(separator);
  w.put(query_attr);
  w.put("\" target=\"");
  w.put(target);
  w.put("\">");
  w.put(shown);
  w.put("</a>");
  return w.length();
}

// HTMLActionURLSprintf - an anchor's href moved to the action page.
int HTMLActionURLSprintf(char* out, int size, const char* tagText, int offset, const char* actionBase,
                         const char* target, int* consumed) {
  if (consumed != nullptr) *consumed = 0;
  if (out == nullptr || size < 1) return 0;
  BoundedOut w(out, size);
  if (tagText == nullptr || offset < 1) return 0;
  const std::string_view tag(tagText);
  if (static_cast<size_t>(offset) >= tag.size()) return 0;
  const std::string_view at = tag.substr(static_cast<size_t>(offset));
  const HrefScheme* scheme = nullptr;
  for (const HrefScheme& s : kHrefSchemes) {
    if (starts_with_nocase(at, s.prefix)) {
      scheme = &s;
      break;
    }
  }
  if (scheme == nullptr) return 0;
  if (actionBase == nullptr) actionBase = "";
  if (target == nullptr) target = "";

  // The address is the rest of the value as the browser reads it: a quoted
  // one to its closing quote, an unquoted one to white space or ">".  All of
  // it is consumed even when only its start fits the address buffer, so no
  // part of the value can be left behind to act as markup.
  const std::string_view value = at.substr(scheme->prefix.size());
  size_t end = 0;
  if (scheme->quoted) {
    end = value.find('"');
    if (end == std::string_view::npos) end = value.size();
  } else {
    while (end < value.size() && !is_html_space(value[end]) && value[end] != '>') ++end;
  }
  size_t taken = scheme->prefix.size() + end;
  if (scheme->quoted && end < value.size()) ++taken;  // the closing quote

  char address[kActionAddressSize];
  const size_t keep = end < sizeof address - 2 ? end : sizeof address - 2;
  memcpy(address, value.data(), keep);
  address[keep] = '\0';
  if (address[0] == '<') Strcat(address, ">", sizeof address);
  chngChar(address, '?', '&');
  URLToChar(address);
  char address_attr[kActionAddressSize * kAttributeEscapeMax];
  attribute_escape(address, address_attr, sizeof address_attr);

  const char separator[2] = {action_separator(actionBase), '\0'};
  w.put(tag.substr(0, static_cast<size_t>(offset) - 1));
  w.put(" href=\"");
  w.put(actionBase);
  w.put(separator);
  w.put(scheme->scheme);
  w.put("=");
  w.put(address_attr);
  w.put("\" target=\"");
  w.put(target);
  w.put("\"");
  if (consumed != nullptr) *consumed = static_cast<int>(taken);
  return w.length();
}
