// sanitize_test.cpp - the fixed rules, the allowlist and the tokenizer.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>

#include "html/sanitize.h"
#include "html/tokenizer.h"
#include "vex/html.h"

namespace {

// strip - StripExecutableHTML on a copy; the length must not change.
std::string strip(const std::string& html) {
  // StripExecutableHTML rewrites the buffer in place, so it works on a copy and leaves html to
  // compare against.
  std::string text = html;
  StripExecutableHTML(text.data());
  EXPECT_EQ(text.size(), html.size());
  // Building from c_str() stops at the first NUL. Where the sanitiser cuts the text short, as with
  // an unclosed script, the returned string ends at that cut.
  return std::string(text.c_str());
}

std::string spaces(size_t n) { return std::string(n, ' '); }

// blanked - html with each of parts (in order, each after the previous)
// overwritten by spaces.
std::string blanked(std::string html, std::initializer_list<std::string> parts) {
  // from moves past each match, so a repeated part such as a second onclick is found at its next
  // occurrence, not the first one again.
  size_t from = 0;
  for (const std::string& part : parts) {
    const size_t at = html.find(part, from);
    // A missing part fails the test and stops the loop, so later parts are not searched for out of
    // order.
    EXPECT_NE(at, std::string::npos) << part;
    if (at == std::string::npos) break;
    html.replace(at, part.size(), spaces(part.size()));
    from = at + part.size();
  }
  return html;
}

// Blanked bytes stay in place, so offsets keep their meaning. For example, "<script>x()</script>"
// is 8 + 3 + 9 = 20 bytes and becomes 20 spaces.
TEST(StripExecutableHTML, FixedRules) {
  struct Case {
    std::string html;
    std::string want;
  };
  // Some rules blank the whole element, like the script, iframe, meta refresh and object cases.
  // Others blank only an attribute and keep the tag, like body onload. A style element survives
  // unless its type names javascript.
  const Case cases[] = {
      // A script becomes as many spaces; the text around it keeps its place.
      {"a<script>x()</script>b", "a" + spaces(20) + "b"},
      {"a<SCRIPT src=x></SCRIPT>b", "a" + spaces(23) + "b"},
      // Left open, it cuts the text where it begins.
      {"keep<script>x()", "keep"},
      {"<iframe src=\"cid:part1\"></iframe>t", spaces(33) + "t"},
      // An anchor keeps its href and loses its handler.
      {"<a href=\"http://x/\" onclick=\"go()\">t</a>", blanked("<a href=\"http://x/\" onclick=\"go()\">t</a>", {"onclick=\"go()\""})},
      {"<img src=\"http://x/i.png\" onerror=\"e()\">", blanked("<img src=\"http://x/i.png\" onerror=\"e()\">", {"onerror=\"e()\""})},
      {"<body onload=\"x()\">t", "<body             >t"},
      {"<meta http-equiv=\"refresh\" content=\"0\">t", spaces(39) + "t"},
      {"<style type=\"text/javascript\">x</style>t", spaces(39) + "t"},
      {"<style>p{}</style>", "<style>p{}</style>"},
      {"<object data=x></object>t", spaces(24) + "t"},
  };
  // SCOPED_TRACE puts the input in any failure message, so a failing row can be told apart from
  // the rest.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.html);
    EXPECT_EQ(strip(c.html), c.want);
  }
}

// Bytes from a real <plaintext> tag to the end are returned unchanged, script and handler
// included. Bytes before it are still sanitised.
TEST(StripExecutableHTML, NothingAfterPlaintextIsTouched) {
  const std::string tail = "<script>x()</script><img src=x onerror=y()><!-- c -->";
  EXPECT_EQ(strip("<b>t</b><plaintext>" + tail), "<b>t</b><plaintext>" + tail);
  // The tag is matched regardless of case. The 20-byte script before it is still blanked.
  EXPECT_EQ(strip("<script>x()</script><PLAINTEXT>" + tail), spaces(20) + "<PLAINTEXT>" + tail);
  // A "<plaintext" inside an attribute value protects nothing.
  EXPECT_EQ(strip("<p title=\"<plaintext>\">t</p><img src=x onerror=y()>"),
            blanked("<p title=\"<plaintext>\">t</p><img src=x onerror=y()>", {"src=x", "onerror=y()"}));
}

// The allowlist also blanks in place. "<img src=x onerror=y()>" is 23 bytes and stays 23: "<img",
// 18 spaces and ">".
TEST(StripExecutableHTML, Allowlist) {
  struct Case {
    std::string html;
    std::string want;
  };
  // Notable rows: a tag outside the list, such as svg or math, is blanked whole, but text between
  // math tags stays. Textarea and noscript are blanked together with their content up to the
  // close. Entity-encoded or whitespace-split javascript hrefs are still removed. "a < b > c" is
  // not a tag and stays. An unterminated "<img src=x" becomes 10 spaces.
  const Case cases[] = {
      {"<p class=x style=\"color:red\">t</p>", "<p class=x style=\"color:red\">t</p>"},
      {"<svg onload=x()>", spaces(16)},
      {"<svg/onload=x()>", spaces(16)},
      {"<img src=x onerror=y()>", "<img       " + spaces(11) + ">"},
      {"<img/src=\"http://h/i\"/onerror=y()>", "<img/src=\"http://h/i\"/" + spaces(11) + ">"},
      {"<img src=\"data:image/png;base64,AA\">", "<img src=\"data:image/png;base64,AA\">"},
      {"<img src=\"data:image/svg+xml,<svg>\">", "<img " + spaces(30) + ">"},
      {"<img src=\"cid:a@b\" alt=x>", "<img src=\"cid:a@b\" alt=x>"},
      {"<a href=\"javascript:x()\">t</a>", "<a " + spaces(21) + ">t</a>"},
      {"<a href=\"jav&#x09;ascript:x()\">t</a>", "<a " + spaces(27) + ">t</a>"},
      {"<a href=\"&#106;avascript:x()\">t</a>", "<a " + spaces(26) + ">t</a>"},
      {"<a href=\" java\nscript:x()\">t</a>", "<a " + spaces(23) + ">t</a>"},
      {"<a href=\"javascript&colon;x()\">t</a>", "<a " + spaces(27) + ">t</a>"},
      {"<a href=\"HTTP://x/\">t</a>", "<a href=\"HTTP://x/\">t</a>"},
      {"<a href=\"relative/page\">t</a>", "<a " + spaces(20) + ">t</a>"},
      {"<a href=\"mailto:a@b\" target=_top id=k name=n>t</a>",
       blanked("<a href=\"mailto:a@b\" target=_top id=k name=n>t</a>", {"target=_top", "id=k", "name=n"})},
      {"<iframe src=\"http://x/\"></iframe>t", spaces(33) + "t"},
      {"<form action=\"javascript:x()\"><input type=submit></form>",
       spaces(30) + "<input type=submit></form>"},
      {"<form action=\"https://x/\" method=post>", "<form action=\"https://x/\" method=post>"},
      {"<base href=\"http://evil/\">", spaces(26)},
      {"<textarea><img src=x onerror=y()></textarea>", spaces(44)},
      {"<noscript><p title=\"</noscript><img src=x onerror=y()>\">",
       spaces(31) + "<img       " + spaces(11) + ">\">"},
      {"<style>p{color:red}</style>", "<style>p{color:red}</style>"},
      {"<style>p{x:expr/**/ession(y())}</style>", spaces(39)},
      {"<style>@im\\70 ort 'x';</style>", spaces(30)},
      {"<p style=\"background:url(javascript:x())\">t</p>", "<p " + spaces(38) + ">t</p>"},
      {"<p style=\"background:url('http://x/i.png')\">t</p>", "<p style=\"background:url('http://x/i.png')\">t</p>"},
      {"<!-- <body> -->t", spaces(15) + "t"},
      {"<!DOCTYPE html>t", spaces(15) + "t"},
      {"</p onclick=x>", "</p onclick=x>"},  // end tags carry no attributes the browser uses
      {"</xyz>t", spaces(6) + "t"},
      {"<math><mi>t</mi></math>", spaces(6) + spaces(4) + "t" + spaces(5) + spaces(7)},
      {"a < b > c", "a < b > c"},
      {"<img src=x", spaces(10)},
      {"<div title=\"x\"onmouseover=\"y()\">t</div>", "<div title=\"x\"" + spaces(17) + ">t</div>"},
  };
  // Each row is checked on its own copy, so rows cannot affect one another.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.html);
    EXPECT_EQ(strip(c.html), c.want);
  }
}

// The calls show the rule's use. With the last argument 1, only the listed attributes in every
// "<a" tag are blanked, including after a tab. The call returns 1 when it changed something and 0
// once nothing is left, as on the second run.
TEST(StripExecutableHTMLTag, OneRule) {
  const char* events[] = {"onclick", "onmouseover"};
  char text[] = "<a href=x onclick=\"a()\" onmouseover=b()>t</a><a\tonclick=c()>";
  EXPECT_EQ(StripExecutableHTMLTag(text, nullptr, "<a", ">", 2, events, nullptr, -1, 1), 1);
  EXPECT_EQ(std::string(text), blanked("<a href=x onclick=\"a()\" onmouseover=b()>t</a><a\tonclick=c()>",
                                       {"onclick=\"a()\"", "onmouseover=b()", "onclick=c()"}));
  EXPECT_EQ(StripExecutableHTMLTag(text, nullptr, "<a", ">", 2, events, nullptr, -1, 1), 0);

  // The limit: occurrences from it on stay.
  char limited[] = "<script>a</script><script>b</script>";
  // 18 is the length of "<script>a</script>", so the second script starts exactly at the limit and
  // is kept.
  EXPECT_EQ(StripExecutableHTMLTag(limited, limited + 18, "<script", "</script>", 0, nullptr, nullptr, -1, 0), 1);
  EXPECT_STREQ(limited, "                  <script>b</script>");

  // A value compared over its given length.
  const char* src[] = {"src"};
  char frames[] = "<iframe src=\"CID:x\"></iframe><iframe src=\"http://y\"></iframe>";
  // The value "cid:" is compared over 4 bytes and matches "CID:x" despite the case. The frame
  // whose src is http is left, and the first frame's 29 bytes become spaces.
  EXPECT_EQ(StripExecutableHTMLTag(frames, nullptr, "<iframe", "</iframe>", 1, src, "cid:", 4, 0), 1);
  EXPECT_STREQ(frames, "                             <iframe src=\"http://y\"></iframe>");
}

// The scheme is judged after skipping leading spaces and decoding numeric and named entities.
// data: is allowed only for images and never as svg. Schemeless values (relative, "//" and "#")
// and the empty string are refused. An entity that decodes to a non-ASCII letter, such as &Zeta;,
// leaves no allowed scheme.
TEST(UrlAllowed, SchemesAfterDecoding) {
  using vex::html::UrlUse;
  struct Case {
    const char* value;
    UrlUse use;
    bool allowed;
  };
  const Case cases[] = {
      {"http://x/", UrlUse::kLink, true},
      {"  https://x/", UrlUse::kLink, true},
      {"mailto:a@b", UrlUse::kLink, true},
      {"sms:123", UrlUse::kLink, true},
      {"cid:part", UrlUse::kImage, true},
      {"h&#116;tp://x/", UrlUse::kLink, true},
      {"data:image/png;base64,AA", UrlUse::kImage, true},
      {"data:image/GIF,AA", UrlUse::kImage, true},
      {"data:image/png;base64,AA", UrlUse::kLink, false},
      {"data:image/svg+xml,x", UrlUse::kImage, false},
      {"data:text/html,x", UrlUse::kImage, false},
      {"javascript:x", UrlUse::kLink, false},
      {"java\tscript:x", UrlUse::kLink, false},
      {"&#0;javascript:x", UrlUse::kLink, false},
      {"vbscript:x", UrlUse::kLink, false},
      {"ftp://x/", UrlUse::kLink, false},
      {"//evil.example/x", UrlUse::kLink, false},
      {"#top", UrlUse::kLink, false},
      {"", UrlUse::kLink, false},
      {"http&#58;//x", UrlUse::kLink, true},
      {"http&colon;//x", UrlUse::kLink, true},
      {"ht&Zeta;tp://x", UrlUse::kLink, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(vex::html::url_allowed(c.value, c.use), c.allowed);
  }
}

// Text between tags yields no token: the first token is the a tag, and the final "t" never
// appears. Attribute values take single, double or no quotes, allow spaces around "=", and may be
// absent. The "/" before e separates attributes.
TEST(Tokenizer, TagsAttributesAndRawText) {
  using vex::html::Token;
  using vex::html::TokenKind;
  const std::string html =
      "x<a href='1' b=2 c d = \"3\"/e>t</a><!-- <p> --><style>a</style ><p title=\"<b>\">";
  vex::html::Tokenizer tokenizer(html);
  Token t;
  ASSERT_TRUE(tokenizer.next(t));
  EXPECT_EQ(t.kind, TokenKind::kStartTag);
  EXPECT_EQ(t.name_view(), "a");
  ASSERT_EQ(t.attributes.size(), 5u);
  const char* names[] = {"href", "b", "c", "d", "e"};
  const char* values[] = {"1", "2", "", "3", ""};
  for (size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(names[i]);
    EXPECT_STREQ(t.attributes[i].name, names[i]);
    // value_begin and value_end are offsets into html. For a valueless attribute they are equal,
    // which gives the empty string.
    EXPECT_EQ(html.substr(t.attributes[i].value_begin, t.attributes[i].value_end - t.attributes[i].value_begin),
              values[i]);
  }
  EXPECT_EQ(html.substr(t.begin, t.end - t.begin), "<a href='1' b=2 c d = \"3\"/e>");
  ASSERT_TRUE(tokenizer.next(t));
  EXPECT_EQ(t.kind, TokenKind::kEndTag);
  ASSERT_TRUE(tokenizer.next(t));
  EXPECT_EQ(t.kind, TokenKind::kComment);
  EXPECT_EQ(html.substr(t.begin, t.end - t.begin), "<!-- <p> -->");
  ASSERT_TRUE(tokenizer.next(t));
  // For a raw-text element, end is where the start tag ends, raw_end where the closing tag begins
  // and close_end where it ends. "</style >" shows that a space before ">" still closes it.
  EXPECT_TRUE(t.raw);
  EXPECT_EQ(html.substr(t.end, t.raw_end - t.end), "a");
  EXPECT_EQ(html.substr(t.raw_end, t.close_end - t.raw_end), "</style >");
  ASSERT_TRUE(tokenizer.next(t));
  EXPECT_EQ(t.name_view(), "p");
  // The "<b>" inside the quoted title is part of the value, not a tag, so p has one attribute and
  // no further token follows.
  EXPECT_EQ(t.attributes.size(), 1u);
  EXPECT_FALSE(tokenizer.next(t));
}

TEST(Tokenizer, CommentEnds) {
  struct Case {
    std::string html;
    std::string comment;
  };
  const Case cases[] = {
      {"<!-->x", "<!-->"},
      {"<!--->x", "<!--->"},
      {"<!-- a --!>x", "<!-- a --!>"},
      {"<!-- a --->x", "<!-- a --->"},
      {"<!-- a -- b -->x", "<!-- a -- b -->"},
      {"<!-- open", "<!-- open"},
      {"<?php x ?>y", "<?php x ?>"},
      {"<!x>y", "<!x>"},
      {"</>y", "</>"},
      {"</3>y", "</3>"},
  };
  // "<!-->" and "<!--->" close at once, and "--!>" also closes a comment, while a bare "--" inside
  // does not. An unclosed comment runs to the end of input. "<?", "<!x" and "</" followed by a
  // non-letter end at the first ">".
  for (const Case& c : cases) {
    SCOPED_TRACE(c.html);
    vex::html::Tokenizer tokenizer(c.html);
    vex::html::Token t;
    ASSERT_TRUE(tokenizer.next(t));
    EXPECT_EQ(c.html.substr(t.begin, t.end - t.begin), c.comment);
  }
}

}  // namespace
