// allowlist.cpp - what HTML mail may keep, decided on the browser's tokens.
//
// The fixed rules match text and miss what a browser reads differently:
// handlers on other elements, unquoted values, "/" between attributes,
// javascript: links written with character references or split by white
// space, frames, forms, base and meta elements, SVG and MathML.  This pass
// reads the text as the browser's tokenizer does and keeps only elements and
// attributes known to be inert; everything else is overwritten with spaces,
// so the text keeps its length and the browser sees the same tokens minus
// the blanked ones.  An element that is not kept loses only its tags - its
// content is then ordinary text to the browser too - except an element whose
// content is raw text (script, textarea, ...), which goes whole.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>

#include "html/html_internal.h"
#include "html/sanitize.h"
#include "html/tokenizer.h"

namespace vex::html {
namespace {

// Elements of mail text and layout.  No element that runs script, loads a
// frame, plug-in or another document, changes the page's address, base,
// refresh or namespace (svg, math), or starts a select or template (which
// make the browser ignore later start tags).
constexpr std::string_view kElements[] = {
    "a",       "abbr",   "acronym",  "address", "area",     "article", "aside",   "b",      "bdi",     "bdo",
    "big",     "blockquote", "body", "br",      "button",   "caption", "center",  "cite",   "code",    "col",
    "colgroup", "dd",    "del",      "details", "dfn",      "dir",     "div",     "dl",     "dt",      "em",
    "fieldset", "figcaption", "figure", "font", "footer",   "form",    "h1",      "h2",     "h3",      "h4",
    "h5",      "h6",     "head",     "header",  "hr",       "html",    "i",       "img",    "input",   "ins",
    "kbd",     "label",  "legend",   "li",      "main",     "map",     "mark",    "menu",   "nav",     "nobr",
    "ol",      "p",      "plaintext", "pre",    "q",        "s",       "samp",    "section", "small",  "span",
    "strike",  "strong", "style",    "sub",     "summary",  "sup",     "table",   "tbody",  "td",      "tfoot",
    "th",      "thead",  "time",     "tr",      "tt",       "u",       "ul",      "var",    "wbr",
};

enum class AttrKind { kPlain, kLink, kImage, kStyle, kFormAction };

struct AttrRule {
  std::string_view name;
  AttrKind kind;
};

// Presentation and structure only: no handlers, no id or name (they let mail
// replace the interface's own globals), no target or rel (the link rewriter
// sets its own), no srcset, formaction, xlink:href or other URL holders the
// checks below do not read.
constexpr AttrRule kAttributes[] = {
    {"abbr", AttrKind::kPlain},        {"action", AttrKind::kFormAction},       {"align", AttrKind::kPlain},
    {"alink", AttrKind::kPlain},       {"alt", AttrKind::kPlain},         {"axis", AttrKind::kPlain},
    {"background", AttrKind::kImage},  {"bgcolor", AttrKind::kPlain},     {"border", AttrKind::kPlain},
    {"bordercolor", AttrKind::kPlain}, {"cellpadding", AttrKind::kPlain}, {"cellspacing", AttrKind::kPlain},
    {"char", AttrKind::kPlain},        {"charoff", AttrKind::kPlain},     {"checked", AttrKind::kPlain},
    {"cite", AttrKind::kLink},         {"class", AttrKind::kPlain},       {"clear", AttrKind::kPlain},
    {"color", AttrKind::kPlain},       {"cols", AttrKind::kPlain},        {"colspan", AttrKind::kPlain},
    {"compact", AttrKind::kPlain},     {"coords", AttrKind::kPlain},      {"datetime", AttrKind::kPlain},
    {"dir", AttrKind::kPlain},         {"disabled", AttrKind::kPlain},    {"enctype", AttrKind::kPlain},
    {"face", AttrKind::kPlain},        {"frame", AttrKind::kPlain},       {"headers", AttrKind::kPlain},
    {"height", AttrKind::kPlain},      {"href", AttrKind::kLink},         {"hspace", AttrKind::kPlain},
    {"label", AttrKind::kPlain},       {"lang", AttrKind::kPlain},        {"link", AttrKind::kPlain},
    {"maxlength", AttrKind::kPlain},   {"media", AttrKind::kPlain},       {"method", AttrKind::kPlain},
    {"noshade", AttrKind::kPlain},     {"nowrap", AttrKind::kPlain},      {"open", AttrKind::kPlain},
    {"readonly", AttrKind::kPlain},    {"rows", AttrKind::kPlain},        {"rowspan", AttrKind::kPlain},
    {"rules", AttrKind::kPlain},       {"scope", AttrKind::kPlain},       {"shape", AttrKind::kPlain},
    {"size", AttrKind::kPlain},        {"span", AttrKind::kPlain},        {"src", AttrKind::kImage},
    {"start", AttrKind::kPlain},       {"style", AttrKind::kStyle},       {"summary", AttrKind::kPlain},
    {"text", AttrKind::kPlain},        {"title", AttrKind::kPlain},       {"type", AttrKind::kPlain},
    {"valign", AttrKind::kPlain},      {"value", AttrKind::kPlain},       {"vlink", AttrKind::kPlain},
    {"vspace", AttrKind::kPlain},      {"width", AttrKind::kPlain},
};

constexpr std::string_view kLinkSchemes[] = {"http", "https", "mailto", "cid", "sms", "pager"};
constexpr std::string_view kImageSchemes[] = {"http", "https", "cid"};
constexpr std::string_view kRasterTypes[] = {"png", "gif", "jpeg", "jpg", "pjpeg", "webp", "bmp", "x-icon", "avif"};

// Named references the checks decode (with their ";"); an unknown one is
// left as text, which fails every scheme check.
struct NamedRef {
  std::string_view name;
  char c;
};
constexpr NamedRef kNamedRefs[] = {
    {"amp", '&'},   {"lt", '<'},     {"gt", '>'},      {"quot", '"'},  {"apos", '\''},   {"colon", ':'},
    {"Tab", '\t'},  {"NewLine", '\n'}, {"lpar", '('},  {"rpar", ')'},  {"sol", '/'},     {"bsol", '\\'},
    {"semi", ';'},  {"comma", ','},  {"period", '.'},  {"excl", '!'},  {"num", '#'},     {"percnt", '%'},
    {"equals", '='}, {"plus", '+'},  {"lowbar", '_'},  {"hyphen", '-'}, {"dash", '-'},   {"ast", '*'},
    {"commat", '@'}, {"lsqb", '['},  {"rsqb", ']'},    {"lbrace", '{'}, {"rbrace", '}'}, {"quest", '?'},
};
// Names the browser also decodes without ";" in attribute values.
constexpr std::string_view kLegacyRefs[] = {"amp", "lt", "gt", "quot"};

// The longest scheme read; a longer one fails.
constexpr size_t kSchemeMax = 15;
// A byte standing for any character above ASCII: it matches no scheme.
constexpr char kNonAscii = '\x80';
// URLs are judged by their start: a scheme must show within this many
// decoded characters, or the URL fails.
constexpr size_t kSchemeWindow = 512;
// After the scheme's ":" this many characters hold any media type allowed.
constexpr size_t kMediaTypeWindow = 40;

// NameTable - names found by one hash probe: every tag and attribute of a
// mail is looked up, so a lookup must not cost a search.  A name of up to
// 16 bytes is held as two words, so hashing and comparing it is a few
// instructions; no listed name is longer.
template <typename Entry>
class NameTable {
 public:
  template <size_t N, typename Key>
  NameTable(const Entry (&entries)[N], Key key) : entries_(entries) {
    static_assert(N < kSlots / 2, "the table stays at most half full");
    for (const Entry& e : entries) {
      if (key(e).size() > kLongest) continue;  // could never be asked for
      const Packed k = pack(key(e));
      size_t slot = hash(k) & (kSlots - 1);
      while (slots_[slot].entry != 0) slot = (slot + 1) & (kSlots - 1);
      slots_[slot] = Slot{k.low, k.high, static_cast<uint32_t>(k.length), static_cast<uint32_t>(&e - entries + 1)};
    }
  }
  // The entry of the name of length bytes that starts at from in text (any
  // case), or nullptr.  buffer holds the name lower-cased, as the tokenizer
  // copied it.
  template <size_t N>
  const Entry* find(std::string_view text, size_t from, size_t length, const char (&buffer)[N]) const {
    static_assert(N >= kLongest, "the buffer holds both words");
    if (length > kLongest) return nullptr;
    // The words are read from the text and lower-cased in place: reading
    // them from the buffer the tokenizer has just written byte by byte
    // would make the processor wait for those writes.  Near the text's end
    // the buffer is read after all.
    const bool in_text = from + kLongest <= text.size();
    const char* source = in_text ? text.data() + from : buffer;
    Packed k;
    memcpy(&k.low, source, 8);
    memcpy(&k.high, source + 8, 8);
    if (in_text) {
      k.low = lower_word(k.low);
      k.high = lower_word(k.high);
    }
    k.low &= length >= 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * length)) - 1;
    k.high &= length >= 16 ? ~uint64_t{0} : length <= 8 ? 0 : (uint64_t{1} << (8 * (length - 8))) - 1;
    k.length = length;
    for (size_t slot = hash(k) & (kSlots - 1); slots_[slot].entry != 0; slot = (slot + 1) & (kSlots - 1)) {
      const Slot& here = slots_[slot];
      if (here.low == k.low && here.high == k.high && here.length == k.length) return entries_ + here.entry - 1;
    }
    return nullptr;
  }

 private:
  static constexpr size_t kLongest = 16;
  // Above twice the longest list; the 6 KiB of slots stay in the cache.
  static constexpr int kSlotBits = 8;
  static constexpr size_t kSlots = size_t{1} << kSlotBits;
  struct Packed {
    uint64_t low = 0;
    uint64_t high = 0;
    size_t length = 0;  // names may hold NUL bytes: the length tells "a" from "a\0"
  };
  struct Slot {
    uint64_t low = 0;
    uint64_t high = 0;
    uint32_t length = 0;
    uint32_t entry = 0;  // the entry's index + 1; 0 for a free slot
  };
  static Packed pack(std::string_view name) {
    char bytes[kLongest] = {};
    memcpy(bytes, name.data(), std::min(name.size(), kLongest));
    Packed k;
    memcpy(&k.low, bytes, 8);
    memcpy(&k.high, bytes + 8, 8);
    k.length = name.size();
    return k;
  }
  // lower_word - the eight bytes of w with ASCII capitals made small: a
  // byte's top bit marks it at or above "A" (after adding 0x3F) and above
  // "Z" (after adding 0x25); no sum carries into the next byte.
  static uint64_t lower_word(uint64_t w) {
    constexpr uint64_t kOnes = 0x0101010101010101ull;
    const uint64_t low7 = w & (kOnes * 0x7F);
    const uint64_t from_a = low7 + kOnes * (0x80 - 'A');
    const uint64_t past_z = low7 + kOnes * (0x7F - 'Z');
    const uint64_t capital = (from_a ^ past_z) & ~w & (kOnes * 0x80);
    return w | (capital >> 2);
  }
  // hash - the top bits of a multiplicative hash, which mix every byte.
  static size_t hash(const Packed& k) {
    const uint64_t h = (k.low ^ (k.high * 0xC2B2AE3D27D4EB4Full) ^ k.length) * 0x9E3779B97F4A7C15ull;
    return static_cast<size_t>(h >> (64 - kSlotBits));
  }
  const Entry* entries_;
  Slot slots_[kSlots] = {};
};

// known_element - whether the element of a tag may stay.
bool known_element(std::string_view text, const Token& t) {
  static const NameTable<std::string_view> table(kElements, [](std::string_view e) { return e; });
  return !t.name_long && table.find(text, t.name_end - t.name_length, t.name_length, t.name) != nullptr;
}

// attribute_rule - the rule of an attribute, or nullptr.
const AttrRule* attribute_rule(std::string_view text, const Attribute& a) {
  static const NameTable<AttrRule> table(kAttributes, [](const AttrRule& r) { return r.name; });
  return a.name_long ? nullptr : table.find(text, a.begin, a.name_length, a.name);
}

// decode_references - an attribute value as the browser hands it on, its
// character references decoded (ASCII only: other characters become
// kNonAscii), passed on one byte at a time until emit returns false.
template <typename Emit>
void decode_references(std::string_view v, Emit emit) {
  for (size_t i = 0; i < v.size();) {
    if (v[i] != '&') {
      if (!emit(v[i])) return;
      ++i;
      continue;
    }
    if (i + 1 < v.size() && v[i + 1] == '#') {
      size_t j = i + 2;
      const bool hex = j < v.size() && (v[j] == 'x' || v[j] == 'X');
      if (hex) ++j;
      const size_t digits = j;
      unsigned long code = 0;
      while (j < v.size() && (hex ? hex_value(v[j]) >= 0 : is_digit(v[j]))) {
        if (code < 0x110000) code = code * (hex ? 16 : 10) + static_cast<unsigned>(hex_value(v[j]));
        ++j;
      }
      if (j > digits) {
        if (j < v.size() && v[j] == ';') ++j;
        // NUL, surrogates and numbers past Unicode become U+FFFD; 128 to
        // 159 become windows-1252 letters: none of them ASCII.
        const bool ascii = code >= 1 && code < 0x80;
        if (!emit(ascii ? static_cast<char>(code) : kNonAscii)) return;
        i = j;
        continue;
      }
    } else {
      size_t j = i + 1;
      while (j < v.size() && is_alnum(v[j])) ++j;
      const std::string_view name = v.substr(i + 1, j - i - 1);
      const bool semicolon = j < v.size() && v[j] == ';';
      const NamedRef* hit = nullptr;
      if (semicolon) {
        for (const NamedRef& r : kNamedRefs) {
          if (r.name == name) hit = &r;
        }
      } else if (j >= v.size() || v[j] != '=') {
        for (size_t k = 0; k < std::size(kLegacyRefs) && hit == nullptr; ++k) {
          if (name == kLegacyRefs[k]) hit = &kNamedRefs[k];
        }
      }
      if (hit != nullptr) {
        if (!emit(hit->c)) return;
        i = j + (semicolon ? 1 : 0);
        continue;
      }
    }
    if (!emit('&')) return;
    ++i;
  }
}

// in_list - whether word is one of list.
template <size_t N>
bool in_list(std::string_view word, const std::string_view (&list)[N]) {
  for (std::string_view entry : list) {
    if (same_name(entry, word)) return true;
  }
  return false;
}

// decoded_scheme_allowed - the URL parser's view: tabs and line breaks
// removed anywhere, controls and spaces trimmed at the front, then a scheme
// of letters, digits, "+", "-" and "." before ":".  A URL without a scheme
// (relative to the interface's own pages) is refused too.
bool decoded_scheme_allowed(std::string_view url, UrlUse use) {
  char scheme[kSchemeMax + 1];
  size_t n = 0;
  size_t i = 0;
  auto skip_tab_newline = [&] {
    while (i < url.size() && (url[i] == '\t' || url[i] == '\n' || url[i] == '\r')) ++i;
  };
  while (i < url.size() && static_cast<unsigned char>(url[i]) <= ' ') ++i;
  for (;; ++i) {
    skip_tab_newline();
    if (i >= url.size()) return false;
    const char c = url[i];
    if (c == ':') break;
    if (!(is_alnum(c) || c == '+' || c == '-' || c == '.') || n + 1 >= sizeof scheme) return false;
    scheme[n++] = lower(c);
  }
  const std::string_view s(scheme, n);
  if (use == UrlUse::kLink) return in_list(s, kLinkSchemes);
  if (in_list(s, kImageSchemes)) return true;
  if (s != "data") return false;
  // data:image/<raster type> then ";" or ",".
  char type[32];
  size_t t = 0;
  for (++i;; ++i) {
    skip_tab_newline();
    if (i >= url.size()) return false;
    const char c = lower(url[i]);
    if (c == ';' || c == ',') break;
    if (t + 1 >= sizeof type) return false;
    type[t++] = c;
  }
  const std::string_view mime(type, t);
  return mime.substr(0, 6) == "image/" && in_list(mime.substr(6), kRasterTypes);
}

// css_normalise - style text with comments dropped, escapes decoded, ASCII
// lower-cased and white space and controls removed, so that "exp/**/res\73
// ion (" reads as "expression(".  out holds css.size() bytes; returns the
// length written.
size_t css_normalise(std::string_view css, char* out) {
  size_t n = 0;
  for (size_t i = 0; i < css.size();) {
    char c = css[i];
    if (c == '/' && i + 1 < css.size() && css[i + 1] == '*') {
      const size_t close = css.find("*/", i + 2);
      i = close == std::string_view::npos ? css.size() : close + 2;
      continue;
    }
    if (c == '\\' && i + 1 < css.size()) {
      size_t j = i + 1;
      unsigned long code = 0;
      while (j < css.size() && j < i + 7 && hex_value(css[j]) >= 0) code = code * 16 + hex_value(css[j++]);
      if (j > i + 1) {
        if (j < css.size() && is_html_space(css[j])) ++j;
        c = code >= 1 && code < 0x80 ? static_cast<char>(code) : kNonAscii;
        i = j;
      } else {
        c = css[i + 1];
        i += 2;
      }
    } else {
      ++i;
    }
    if (static_cast<unsigned char>(c) <= ' ') continue;
    out[n++] = lower(c);
  }
  return n;
}

// ends_with_at - whether flat holds word right before position at.
bool ends_with_at(std::string_view flat, size_t at, std::string_view word) {
  return at >= word.size() && same_name(flat.substr(at - word.size(), word.size()), word);
}

// What a byte of style text asks of the checks.
enum class StyleByte : unsigned char {
  kPlain,      // nothing
  kStop,       // ":", "(", "-", "@", "<": a danger may stand here
  kReference,  // "&": a character reference, in an attribute
  kNormalise,  // white space, control, capital, "/" or "\\": normalising changes the text
};

constexpr std::array<StyleByte, 256> style_bytes() {
  std::array<StyleByte, 256> bytes{};
  for (int c = 0; c <= ' '; ++c) bytes[c] = StyleByte::kNormalise;
  for (int c = 'A'; c <= 'Z'; ++c) bytes[c] = StyleByte::kNormalise;
  bytes['/'] = bytes['\\'] = StyleByte::kNormalise;
  bytes[':'] = bytes['('] = bytes['-'] = bytes['@'] = bytes['<'] = StyleByte::kStop;
  bytes['&'] = StyleByte::kReference;
  return bytes;
}
constexpr std::array<StyleByte, 256> kStyleBytes = style_bytes();

// stop_safe - whether no danger stands at the stop byte flat[at] of
// normalised style text: nothing that can run script ("expression(",
// "javascript:", "vbscript:", "livescript:"), attach behaviour ("behavior:",
// "behaviour:", "-moz-binding"), pull in other sheets ("@import") or end the
// style element ("</"), and a url() names an address an image may have.
// Every danger holds its stop byte at a known place.
bool stop_safe(std::string_view flat, size_t at) {
  // The byte before or after the stop tells most harmless stops apart
  // ("padding:", "font-size") before any word is compared.
  const char before = at > 0 ? flat[at - 1] : '\0';
  switch (flat[at]) {
    case ':':
      if (before == 't' && (ends_with_at(flat, at, "javascript") || ends_with_at(flat, at, "vbscript") ||
                            ends_with_at(flat, at, "livescript"))) {
        return false;
      }
      return !(before == 'r' && (ends_with_at(flat, at, "behavior") || ends_with_at(flat, at, "behaviour")));
    case '(':
      if (before == 'n' && ends_with_at(flat, at, "expression")) return false;
      if (before == 'l' && ends_with_at(flat, at, "url")) {
        std::string_view arg = flat.substr(at + 1);
        arg = arg.substr(0, arg.find(')'));
        while (!arg.empty() && (arg.front() == '"' || arg.front() == '\'')) arg.remove_prefix(1);
        return decoded_scheme_allowed(arg, UrlUse::kImage);
      }
      return true;
    case '-':
      return !(at + 1 < flat.size() && flat[at + 1] == 'm' && same_name(flat.substr(at, 12), "-moz-binding"));
    case '@':
      return !same_name(flat.substr(at, 7), "@import");
    case '<':
      return !same_name(flat.substr(at, 2), "</");
    default:
      return true;
  }
}

// flat_style_safe - the checks on normalised style text.
bool flat_style_safe(std::string_view flat) {
  for (size_t at = 0; at < flat.size(); ++at) {
    if (kStyleBytes[static_cast<unsigned char>(flat[at])] == StyleByte::kStop && !stop_safe(flat, at)) return false;
  }
  return true;
}

enum class PlainStyle { kSafe, kUnsafe, kNotPlain };

// plain_style - the checks in one walk over style text that normalising
// would leave as it is (no comment, escape, white space, control or
// capital, and for an attribute no character reference); kNotPlain as soon
// as a byte shows it is not.  Most style attributes of mail are plain.
PlainStyle plain_style(std::string_view css, bool attribute) {
  bool safe = true;
  for (size_t at = 0; at < css.size(); ++at) {
    switch (kStyleBytes[static_cast<unsigned char>(css[at])]) {
      case StyleByte::kPlain:
        break;
      case StyleByte::kStop:
        // A verdict holds only for plain text: the walk goes on.
        if (safe && !stop_safe(css, at)) safe = false;
        break;
      case StyleByte::kReference:
        if (attribute) return PlainStyle::kNotPlain;
        break;
      case StyleByte::kNormalise:
        return PlainStyle::kNotPlain;
    }
  }
  return safe ? PlainStyle::kSafe : PlainStyle::kUnsafe;
}

// allowed_style_element - a style element whose attributes and text are safe.
bool allowed_style_element(std::string_view text, const Token& t) {
  for (const Attribute& a : t.attributes) {
    if (a.name_long) return false;
    const std::string_view name = a.name_view();
    const std::string_view value = text.substr(a.value_begin, a.value_end - a.value_begin);
    if (name == "media") continue;
    if (name == "type" && (value.empty() || starts_with_nocase(value, "text/css"))) continue;
    return false;
  }
  return style_safe(text.substr(t.end, t.raw_end - t.end), false);
}

// blank - overwrite [from, to) with spaces.
void blank(char* text, size_t from, size_t to) {
  if (to > from) memset(text + from, ' ', to - from);
}

}  // namespace

// url_allowed - the scheme check on an attribute value as written.
bool url_allowed(std::string_view value, UrlUse use) {
  // Most links and images start with their scheme written plainly
  // ("https:", "mailto:"): nothing to trim, no reference, tab or line break
  // before the ":", so the value reads as written.  data: goes the long way
  // for its media type.
  char plain[kSchemeMax];
  size_t p = 0;
  while (p < value.size() && p < sizeof plain && (is_alnum(value[p]) || value[p] == '+' || value[p] == '-' ||
                                                  value[p] == '.')) {
    plain[p] = lower(value[p]);
    ++p;
  }
  if (p > 0 && p < value.size() && value[p] == ':') {
    const std::string_view scheme(plain, p);
    if (use == UrlUse::kLink) return in_list(scheme, kLinkSchemes);
    if (!same_name(scheme, "data")) return in_list(scheme, kImageSchemes);
  }
  char decoded[kSchemeWindow];
  size_t n = 0;
  size_t colon = kSchemeWindow;
  // The scheme, and for data: the media type, is all that is judged: the
  // rest of a long address need not be decoded.
  decode_references(value, [&](char c) {
    if (c == ':' && colon == kSchemeWindow) colon = n;
    decoded[n++] = c;
    return n < sizeof decoded && n < colon + kMediaTypeWindow;
  });
  return decoded_scheme_allowed(std::string_view(decoded, n), use);
}

// style_safe - no script, binding or import in style text.
bool style_safe(std::string_view css, bool attribute) {
  // Most style attributes are short and hold no reference: they are checked
  // on the stack.
  constexpr size_t kShortStyle = 1024;
  const PlainStyle plain = plain_style(css, attribute);
  if (plain != PlainStyle::kNotPlain) return plain == PlainStyle::kSafe;
  const bool references = attribute && css.find('&') != std::string_view::npos;
  if (!references && css.size() <= kShortStyle) {
    char flat[kShortStyle];
    return flat_style_safe(std::string_view(flat, css_normalise(css, flat)));
  }
  try {
    std::string text;
    if (references) {
      text.reserve(css.size());
      decode_references(css, [&](char c) {
        text.push_back(c);
        return true;
      });
      css = text;
    }
    std::string flat(css.size(), '\0');
    flat.resize(css_normalise(css, flat.data()));
    return flat_style_safe(flat);
  } catch (...) {
    return false;  // out of memory: what could not be read does not stay
  }
}

// strip_by_allowlist - blank every token not known to be inert.
void strip_by_allowlist(char* text, size_t length) {
  const std::string_view all(text, length);
  Tokenizer tokenizer(all);
  Token t;
  while (tokenizer.next(t)) {
    if (t.kind == TokenKind::kComment || t.kind == TokenKind::kDeclaration) {
      // Comments are inert, but the text inside them is not inert to callers
      // that cut or search the page as text.
      blank(text, t.begin, t.end);
      continue;
    }
    const bool known = known_element(all, t);
    if (t.kind == TokenKind::kEndTag) {
      if (!known || !t.complete) blank(text, t.begin, t.end);
      continue;
    }
    if (!known || !t.complete) {
      blank(text, t.begin, t.raw ? t.close_end : t.end);
      continue;
    }
    const std::string_view name = t.name_view();
    if (t.raw && name == "style") {
      if (!allowed_style_element(all, t)) blank(text, t.begin, t.close_end);
      continue;
    }
    bool action = false;
    for (const Attribute& a : t.attributes) {
      const AttrRule* rule = attribute_rule(all, a);
      const std::string_view value = all.substr(a.value_begin, a.value_end - a.value_begin);
      bool keep = rule != nullptr;
      if (keep && (rule->kind == AttrKind::kLink || rule->kind == AttrKind::kFormAction)) {
        keep = url_allowed(value, UrlUse::kLink);
        action |= keep && rule->kind == AttrKind::kFormAction;
      }
      if (keep && rule->kind == AttrKind::kImage) keep = url_allowed(value, UrlUse::kImage);
      if (keep && rule->kind == AttrKind::kStyle) keep = style_safe(value, true);
      if (!keep) blank(text, a.begin, a.end);
    }
    // A form without an address of its own would be sent to the interface.
    if (name[0] == 'f' && name == "form" && !action) blank(text, t.begin, t.end);
    if (t.raw && name == "plaintext") return;  // the rest is text to the browser
  }
}

}  // namespace vex::html
