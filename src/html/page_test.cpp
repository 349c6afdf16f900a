// page_test.cpp - pages from plain text and plain text from HTML.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "vex/html.h"

namespace {

// Head and tail strings are null, with "c" as the action base and "w" as the target; these appear
// in the expected mailto links as "c?mailto=" and target="w". The buffer starts empty, and the
// result length comes from used rather than strlen.
std::string text_to_html(const std::string& text, int flags, unsigned code_page = 0, int add_head = 0,
                         int add_tail = 0) {
  char* buffer = nullptr;
  int capacity = 0;
  int used = 0;
  EXPECT_EQ(EncodeTextToHTML(text.data(), static_cast<int>(text.size()), add_head, nullptr, add_tail, nullptr,
                             code_page, flags, "c", "w", &buffer, &capacity, &used),
            0);
  std::string out(buffer != nullptr ? buffer : "", static_cast<size_t>(used));
  free(buffer);
  return out;
}

// With a null charset, decoded codes above 127 stay single bytes.
std::string html_to_text(const std::string& html, const char* charset = nullptr) {
  char* buffer = nullptr;
  int capacity = 0;
  int used = 0;
  EXPECT_EQ(EncodeHTMLToText(html.data(), static_cast<int>(html.size()), charset, &buffer, &capacity, &used), 0);
  std::string out(buffer != nullptr ? buffer : "", static_cast<size_t>(used));
  free(buffer);
  return out;
}

TEST(EncodeTextToHTML, TextLinesAndSpaces) {
  struct Case {
    std::string text;
    int flags;
    unsigned code_page;
    std::string want;
  };
  // With add_tail 0, every result ends in "<br><br>". In a run of spaces the first stays a space
  // and the rest become &nbsp;. CRLF, CR and LF each give "<br>\r\n". A link needs its flag and
  // must start a word; a trailing "." stays outside it, and a '&' in a URL is escaped in title,
  // href and text alike.
  const Case cases[] = {
      {"a   b", 0, 0, "a &nbsp;&nbsp;b<br><br>"},
      {"a\tb", 0, 0, "a\tb<br><br>"},
      {"one\r\ntwo\rthree\nfour", 0, 0, "one<br>\r\ntwo<br>\r\nthree<br>\r\nfour<br><br>"},
      {"x<y & \"z\"", 0, 0, "x&lt;y &amp; &quot;z&quot;<br><br>"},
      // A Shift_JIS character whose second byte is "\" stays whole.
      {"\x95\x5c\x8e\x9a", 0, 932, "\x95\x5c\x8e\x9a<br><br>"},
      {"\x95\x5c", 0, 1252, "\x95&#092;<br><br>"},
      {"\xe6\x97\xa5\xe6\x9c\xac-", 0, 65001, "\xe6\x97\xa5\xe6\x9c\xac&#045;<br><br>"},
      {"see http://example.com/a.", kLinkWeb, 0,
       "see <a title=\"http://example.com/a\" href=\"http://example.com/a\" target=\"_blank\" "
       "rel=\"noopener noreferrer\">http://example.com/a</a>.<br><br>"},
      {"(HTTPS://x.org/?a=1&b=2)", kLinkWeb, 0,
       "&#040;<a title=\"HTTPS://x.org/?a=1&amp;b=2\" href=\"HTTPS://x.org/?a=1&amp;b=2\" target=\"_blank\" "
       "rel=\"noopener noreferrer\">HTTPS://x.org/?a=1&amp;b=2</a>&#041;<br><br>"},
      {"see http://example.com/a.", 0, 0, "see http://example.com/a.<br><br>"},
      {"xhttp://a.b", kLinkWeb, 0, "xhttp://a.b<br><br>"},  // a link starts a word
      {"mail mailto:ann@x.org, now", kLinkMailto, 0,
       "mail <a title=\"ann@x.org\" href=\"c?mailto=ann@x.org\" target=\"w\">ann@x.org</a>&#044; now<br><br>"},
      {"sms:12345", kLinkMailto, 0, "sms:12345<br><br>"},
      {"sms:1&2", kLinkSms, 0, "sms:1&amp;2<br><br>"},  // too short for the action page
      {"http://", kLinkWeb, 0, "http://<br><br>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(text_to_html(c.text, c.flags, c.code_page), c.want);
  }
}

TEST(EncodeTextToHTML, HeadAndTail) {
  // With add_head and add_tail set but no strings given, "<html><body>" and "</body></html>" wrap
  // the text in place of "<br><br>". Given strings replace them.
  EXPECT_EQ(text_to_html("x", 0, 0, 1, 1), "<html><body>x</body></html>");
  char* buffer = nullptr;
  int capacity = 0;
  int used = 0;
  ASSERT_EQ(EncodeTextToHTML("x", 1, 1, "<p>", 1, "</p>", 0, 0, nullptr, nullptr, &buffer, &capacity, &used), 0);
  EXPECT_STREQ(buffer, "<p>x</p>");
  free(buffer);
}

TEST(EncodeHTMLToText, TagsReferencesAndLines) {
  struct Case {
    std::string html;
    std::string want;
  };
  // Translated tags such as p, br, td, tr and li give line breaks, tabs or "+\t". Untranslated
  // tags vanish. One or more CRLFs become a single space unless they follow a translated tag. An
  // anchor prints its href and a space, then drops link text equal to the target ("mailto:"
  // ignored). A '<' with no '>' stays as text.
  const Case cases[] = {
      {"<p>word<br>second", "\r\nword\r\nsecond"},
      {"one\r\ntwo", "one two"},
      {"one\r\n\r\n\r\ntwo", "one two"},
      {"one<br>\r\ntwo", "one\r\ntwo"},  // no space after a translated break
      {"a &amp; b &lt;c&gt; &eacute;", "a & b <c> \xe9"},
      {"<table><tr><td>a<td>b</tr></table>", "\r\n\ta\tb\r\n\r\n"},
      {"<li>item<LI class=x>next", "\r\n+\titem\r\n+\tnext"},
      {"<hr>", std::string(70, '-')},
      {"<b>bold</b> <span>x</span>", "bold x"},
      {"<a href=\"http://x.org/\">site</a>", "http://x.org/ site"},
      {"<a href=\"mailto:ann@x.org\">ann@x.org</a>", "mailto:ann@x.org "},
      {"<a href=http://x.org>http://x.org</a>!", "http://x.org !"},
      {"<title>T</title>body", "\r\nT\r\n\r\nbody"},
      {"a < b", "a < b"},
      {"cut &am", "cut "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.html);
    EXPECT_EQ(html_to_text(c.html), c.want);
  }
}

TEST(EncodeHTMLToText, ReferencesInTheCallersCharset) {
  // Given a charset, codes above 127 are converted from windows-1252, so &eacute; becomes its two
  // UTF-8 bytes. The typographic quotes already decode to ASCII '"' and pass through.
  EXPECT_EQ(html_to_text("caf&eacute;", "utf-8"), "caf\xc3\xa9");
  EXPECT_EQ(html_to_text("&#8220;q&#8221;", "utf-8"), "\"q\"");
}

}  // namespace
