// sanitize_differential_test.cpp - the sanitiser's passes against the
// unchanged older ones (sanitize_reference.cpp): every input must come out
// byte for byte the same.
//
// Inputs: generated newsletters, the browser test's script-injection
// vectors, the fuzz seeds, hand-made overlaps where one rule's blanking
// gives another rule a new match, and many texts put together at random from
// the pieces the rules and the tokenizer react to.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "html/sample_mails.h"
#include "html/sanitize.h"
#include "html/sanitize_reference.h"
#include "text/simd.h"
#include "vex/html.h"

namespace {

using vex::text::SimdLevel;

// On each vector level the processor has (the fixed rules find their
// openings with SSE2 or AVX2 when they may), then back to the usual one.
class EachSimdLevel {
 public:
  EachSimdLevel() : usual_(vex::text::simd_level()) {}
  ~EachSimdLevel() { vex::text::force_simd_level(usual_); }
  template <typename Body>
  void run(Body body) {
    for (SimdLevel level : {SimdLevel::kScalar, SimdLevel::kSse2, SimdLevel::kAvx2}) {
      if (vex::text::force_simd_level(level) != level) continue;
      SCOPED_TRACE(static_cast<int>(level));
      body();
    }
  }

 private:
  SimdLevel usual_;
};

// Both sanitisers on copies of html; the first difference is reported with
// its offset so a failure shows where the passes disagree.
void expect_same(const std::string& html) {
  std::string ours = html;
  std::string theirs = html;
  StripExecutableHTML(ours.data());
  vex::html::reference::strip_executable(theirs.data());
  if (ours == theirs) return;
  size_t at = 0;
  while (at < ours.size() && ours[at] == theirs[at]) ++at;
  const size_t from = at < 40 ? 0 : at - 40;
  ADD_FAILURE() << "differs at " << at << "\n ours:   " << ours.substr(from, 80)
                << "\n theirs: " << theirs.substr(from, 80);
}

// The fixed rules alone, with the length each reports.
void expect_same_fixed(const std::string& html) {
  std::string ours = html;
  std::string theirs = html;
  const size_t n = vex::html::strip_fixed_rules(ours.data(), ours.size());
  const size_t m = vex::html::reference::strip_fixed_rules(theirs.data(), theirs.size());
  EXPECT_EQ(n, m);
  EXPECT_EQ(ours, theirs);
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

TEST(SanitizeDifferential, GeneratedMails) {
  const std::vector<std::string> mails = vex::html::testing::sample_mails(40, 1024, 64 * 1024, 19);
  EachSimdLevel().run([&] {
    for (size_t i = 0; i < mails.size(); ++i) {
      SCOPED_TRACE(i);
      expect_same(mails[i]);
      expect_same_fixed(mails[i]);
    }
  });
}

TEST(SanitizeDifferential, InjectionVectorsAndFuzzSeeds) {
  // One vector a line, with the stand-ins for control characters replaced.
  std::ifstream vectors(VEX_HTML_VECTORS);
  ASSERT_TRUE(vectors) << VEX_HTML_VECTORS;
  const std::pair<std::string, std::string> controls[] = {{"{NL}", "\n"}, {"{CR}", "\r"}, {"{TAB}", "\t"}, {"{FF}", "\f"}};
  std::string all;
  for (std::string line; std::getline(vectors, line);) {
    if (line.empty() || line[0] == '#') continue;
    for (const auto& [stand_in, c] : controls) {
      for (size_t at; (at = line.find(stand_in)) != std::string::npos;) line.replace(at, stand_in.size(), c);
    }
    SCOPED_TRACE(line);
    expect_same(line);
    expect_same_fixed(line);
    all += line;
  }
  // All vectors in one text: one vector's blanking meets the next one's tags.
  expect_same(all);
  expect_same_fixed(all);
  for (const auto& entry : std::filesystem::directory_iterator(VEX_HTML_FUZZ_SEEDS)) {
    SCOPED_TRACE(entry.path().string());
    std::string seed = read_file(entry.path());
    if (!seed.empty()) seed.erase(0, 1);  // the fuzz target's selector byte
    seed = seed.substr(0, seed.find('\0'));
    expect_same(seed);
    expect_same_fixed(seed);
  }
}

TEST(SanitizeDifferential, BlankingThatMakesNewMatches) {
  // Each needs a second round of the rules: a later rule's blanking puts
  // white space before a name, lengthens an element or changes a value.
  const char* const cases[] = {
      "<meta <a onclick=\"x\"http-equiv=\"r\">t",
      "<a href=\"#\"onclick=\"x\">t</a>",
      "<a onclick onmouseover=x =y>t</a>",
      "<img onerror=\"x\"onload=\"y\" <a href=\"#\"onclick=z>",
      "<style <a onclick=1 type=\"text/javascript\">x</style>",
      "<style <a onclick=1type=\"text/javascript\">x</style>",
      "<link <img onerror=1type=\"text/javascript\">",
      "<iframe <body onload=1src=\"cid:x\"></iframe>",
      "<a href=\"#\"<img onload=1 onerror=2><meta <a href=\"#\"http-equiv=x>",
      "<body onload=\"a\"onunload=\"b\" <a onblur=\"c\"onfocus=\"d\">",
      "<a title=\"x onclick=y\" href=\"#\">t</a><a onclick=\"<script>\">",
      "<a <script>x</script> onclick=\"y\">t</a>",
      "<script>a<meta http-equiv=\"</script>\">b</script>",
      "<a onclick=\"<plaintext>\"><script>x()</script><plaintext><script>",
      "<meta http-equiv=x <a href=#><script>",
      "<a href=\"#\" onclick=\"x\"",
      "<object <a onclick=x>",
  };
  for (const char* c : cases) {
    SCOPED_TRACE(c);
    expect_same(c);
    expect_same_fixed(c);
  }
}

TEST(SanitizeDifferential, UrlAndStyleChecks) {
  // Every way a value can start, be hidden and end, in every combination.
  const char* const leads[] = {"", " ", "\t", "\x01", "&#32;", "&#x09;", "&Tab;", "x", "\"", "'"};
  const char* const bodies[] = {
      "http://e/",      "HTTPS://e/",     "mailto:a@b",     "cid:p1",        "sms:1",          "pager:2",
      "javascript:x",   "JaVaScRiPt:x",   "java\tscript:x", "java&#115;cript:x", "jav&#x61;script:x",
      "vbscript:x",     "data:image/png;base64,AA", "data:image/svg+xml,<svg>", "data:text/html,x",
      "DATA:IMAGE/GIF,x", "d&#97;ta:image/png,x", "a:b",  "abcdefghijklmnop:x", "abcdefghijklmno:x",
      "x-y.z+1:", ":x", "", "&colon;", "http&colon;//e", "//e/x", "#frag", "&amp;x", "&ampx:", "&#0;x:"};
  const char* const tails[] = {"", ")", "\"", " x", "&", "\\"};
  for (const char* lead : leads) {
    for (const char* body : bodies) {
      for (const char* tail : tails) {
        const std::string value = std::string(lead) + body + tail;
        SCOPED_TRACE(value);
        for (vex::html::UrlUse use : {vex::html::UrlUse::kLink, vex::html::UrlUse::kImage}) {
          EXPECT_EQ(vex::html::url_allowed(value, use), vex::html::reference::url_allowed(value, use));
        }
      }
    }
  }
  const char* const properties[] = {"color:red", "padding:8px", "font-size:14px", "width:expression(alert(1))",
                                    "background:url(javascript:x)", "background:url('http://e/i.png')",
                                    "background:url(\"data:image/png,x\")", "background:url(data:text/html,x)",
                                    "behavior:url(x.htc)", "behaviour:x", "-moz-binding:url(x)",
                                    "x:vbscript:y", "a:livescript:b", "@import 'x'", "</style><script>",
                                    "color:#1a5490", "list-style:none", "x:javascript:y", "url(cid:x)",
                                    "b:url( http://e/ )", "border-radius:3px", "-moz-box:1"};
  const char* const hiders[] = {"", " ", "/**/", "\\", "\\65 ", "\\0065", "&#101;", "&amp;", "E", "\n", "&"};
  for (const char* property : properties) {
    for (const char* hider : hiders) {
      for (size_t at = 0; at <= strlen(property); ++at) {
        std::string css = property;
        css.insert(at, hider);
        SCOPED_TRACE(css);
        for (bool attribute : {true, false}) {
          EXPECT_EQ(vex::html::style_safe(css, attribute), vex::html::reference::style_safe(css, attribute));
        }
        expect_same("<p style=\"" + css + "\">t</p><style>" + css + "</style>");
      }
    }
  }
}

TEST(SanitizeDifferential, ElementAndAttributeNames) {
  // Names kept and names dropped, in any case, one byte longer or shorter,
  // with the text ending right after them (where fewer than 16 bytes follow).
  const char* const elements[] = {
      "a", "abbr", "acronym", "address", "area", "article", "aside", "b", "bdi", "bdo", "big", "blockquote",
      "body", "br", "button", "caption", "center", "cite", "code", "col", "colgroup", "dd", "del", "details",
      "dfn", "dir", "div", "dl", "dt", "em", "fieldset", "figcaption", "figure", "font", "footer", "form", "h1",
      "h2", "h3", "h4", "h5", "h6", "head", "header", "hr", "html", "i", "img", "input", "ins", "kbd", "label",
      "legend", "li", "main", "map", "mark", "menu", "nav", "nobr", "ol", "p", "plaintext", "pre", "q", "s",
      "samp", "section", "small", "span", "strike", "strong", "style", "sub", "summary", "sup", "table", "tbody",
      "td", "tfoot", "th", "thead", "time", "tr", "tt", "u", "ul", "var", "wbr", "script", "iframe", "svg",
      "math", "object", "embed", "applet", "meta", "link", "base", "frame", "frameset", "select", "template",
      "textarea", "title", "xmp", "noscript", "noembed", "noframes", "video", "audio", "source", "marquee",
      "blockquotes", "blockquot", "tablex", "h7", "x", "abcdefghijklmnopq", "abcdefghijklmnop", "foreignobject"};
  const char* const attributes[] = {
      "abbr", "action", "align", "alink", "alt", "axis", "background", "bgcolor", "border", "bordercolor",
      "cellpadding", "cellspacing", "char", "charoff", "checked", "cite", "class", "clear", "color", "cols",
      "colspan", "compact", "coords", "datetime", "dir", "disabled", "enctype", "face", "frame", "headers",
      "height", "href", "hspace", "label", "lang", "link", "maxlength", "media", "method", "noshade", "nowrap",
      "open", "readonly", "rows", "rowspan", "rules", "scope", "shape", "size", "span", "src", "start", "style",
      "summary", "text", "title", "type", "valign", "value", "vlink", "vspace", "width", "id", "name", "target",
      "rel", "onclick", "onload", "srcset", "formaction", "xlink:href", "data-x", "bordercolors", "bordercolo",
      "cellspacingxxxxxx", "abcdefghijklmnop", "abcdefghijklmnopq"};
  auto mixed = [](std::string name, size_t variant) {
    for (size_t i = 0; i < name.size(); ++i) {
      if (((i + variant) % 3) == 0) name[i] = static_cast<char>(toupper(static_cast<unsigned char>(name[i])));
    }
    return name;
  };
  for (size_t e = 0; e < std::size(elements); ++e) {
    const std::string element = mixed(elements[e], e);
    SCOPED_TRACE(element);
    expect_same("<" + element);
    expect_same("<" + element + ">t</" + element + ">");
    for (size_t a = 0; a < std::size(attributes); ++a) {
      const std::string attribute = mixed(attributes[a], a + e);
      expect_same("<" + element + " " + attribute + "=\"http://e/\" title=x>t</" + element + ">");
      expect_same("<" + element + " " + attribute);
      expect_same("<" + element + " x=1 " + attribute + "=v>");
    }
  }
}

TEST(SanitizeDifferential, RandomPieces) {
  // Openings, closings, rule names and values, white space, quotes and the
  // tokenizer's own markers, glued at random.
  const char* const pieces[] = {
      "<a",        "<A",          "<img",     "<body",      "<meta",       "<link",     "<style",
      "<script",   "<SCRIPT",     "<iframe",  "<object",    "<embed",      "<applet",   "<plaintext",
      "</script>", "</style>",    "</iframe>", "</object>", "</embed>",    "</applet>", "</a>",
      ">",         " ",           "\t",       "\n",         "\r",          "\f",        "\"",
      "'",         "=",           "/",        "onclick",    "onmouseover", "onload",    "onunload",
      "onerror",   "href",        "src",      "type",       "http-equiv",  "#",         "cid:",
      "text/javascript", "application/x-javascript", "x",   "<!--",        "-->",       "<!",
      "<?",        "</",          "style",    "javascript:", "http://e/",  "&#106;",    "&amp;",
      "expression(", "url(",      "\\",       "<div",       "<td",         "<form",     "action",
      "<textarea", "</textarea>", "<title",   "</title>",   "mailto:",     "data:image/png,", "<svg",
  };
  std::mt19937 rng(1919);
  std::uniform_int_distribution<size_t> piece(0, std::size(pieces) - 1);
  std::uniform_int_distribution<int> length(1, 40);
  for (int i = 0; i < 20000; ++i) {
    std::string text;
    for (int n = length(rng); n > 0; --n) text += pieces[piece(rng)];
    SCOPED_TRACE(text);
    expect_same(text);
    expect_same_fixed(text);
    if (HasFailure()) break;  // one input is enough to look at
  }
}

TEST(SanitizeDifferential, RandomTags) {
  // Elements of the rules with attributes glued tightly or loosely, values
  // quoted or not, empty or matching, and other openings inside them: the
  // ground where one blanking makes another match.
  const char* const openings[] = {"<a",     "<A",    "<img",   "<body", "<meta",   "<link",
                                  "<style", "<iframe", "<script", "<div", "<object", "<plaintext"};
  const char* const separators[] = {" ", "", "\t", "\"", "/", "\n", "  "};
  const char* const names[] = {"onclick", "onmouseover", "onload", "onunload", "onerror", "onblur",
                               "href",    "src",         "type",   "http-equiv", "title", "style"};
  const char* const equals[] = {"", "=", " =", "= ", " = "};
  const char* const values[] = {"\"x\"", "x",       "\"#\"", "#",    "\"\"",  "\"text/javascript\"", "cid:x",
                                "\"cid:y\"", "\"#top\"", "",   "\"a b\"", "'x'",  "\"<a onclick=x>\""};
  const char* const closings[] = {">", "", "></script>", "></style>", ">t</a>", "></iframe>", " >", "></object>"};
  std::mt19937 rng(2019);
  auto pick = [&rng](const auto& list) { return list[std::uniform_int_distribution<size_t>(0, std::size(list) - 1)(rng)]; };
  std::uniform_int_distribution<int> count(0, 4);
  EachSimdLevel levels;
  for (int i = 0; i < 30000; ++i) {
    std::string text;
    for (int elements = 1 + count(rng); elements > 0; --elements) {
      text += pick(openings);
      for (int n = count(rng); n > 0; --n) {
        text += pick(separators);
        text += pick(names);
        text += pick(equals);
        text += pick(values);
      }
      text += pick(closings);
    }
    SCOPED_TRACE(text);
    levels.run([&] {
      expect_same(text);
      expect_same_fixed(text);
    });
    if (HasFailure()) break;
  }
}

}  // namespace
