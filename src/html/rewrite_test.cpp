// rewrite_test.cpp - links opened elsewhere and the page's shape.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "vex/codes.h"
#include "vex/html.h"
#include "vex/text.h"

namespace {

// "c.html" as the action base and "w" as the target reappear in the expected action-page links
// below.
std::string rewrite(const std::string& html, int whole_page, int close_page, int flags) {
  char* buffer = nullptr;
  int capacity = 0;
  int used = 0;
  EXPECT_EQ(EncodeHTMLToHTML(html.data(), static_cast<int>(html.size()), whole_page, close_page, flags, "c.html",
                             "w", &buffer, &capacity, &used),
            0);
  std::string out(buffer != nullptr ? buffer : "", static_cast<size_t>(used));
  free(buffer);
  return out;
}

// The same text rewrite.cpp inserts right after the tag name. Its trailing space separates it from
// the tag's original attributes, which replace the white space after the name.
const std::string kBlank = " target=\"_blank\" rel=\"noopener noreferrer\" ";

TEST(EncodeHTMLToHTML, LinksOpenElsewhere) {
  struct Case {
    std::string html;
    int flags;
    std::string want;
  };
  // A tag sent to the action page gets no kBlank; its href is quoted and its other attributes are
  // kept in order. An sms: link without kLinkSms falls back to a new window. "#" hrefs are left as
  // they are. A name with no white space after it, such as "<a>", is not rewritten.
  const Case cases[] = {
      {"<a href=\"http://x/\">t</a>", 0, "<a" + kBlank + "href=\"http://x/\">t</a>"},
      {"<A\tHREF=http://x/>t</A>", 0, "<A" + kBlank + "HREF=http://x/>t</A>"},
      // With linkFlags 0 a mailto: link opens in a new window like any other.
      {"<a href=\"mailto:ann@x.org\">m</a>", 0, "<a" + kBlank + "href=\"mailto:ann@x.org\">m</a>"},
      {"<a href=\"mailto:ann@x.org\">m</a>", kLinkMailto,
       "<a href=\"c.html?mailto=ann@x.org\" target=\"w\">m</a>"},
      {"<a class=k href=sms:123 title=t>s</a>", kLinkSms | kLinkMailto,
       "<a class=k href=\"c.html?sms=123\" target=\"w\" title=t>s</a>"},
      {"<a href=\"sms:123\">s</a>", kLinkMailto, "<a" + kBlank + "href=\"sms:123\">s</a>"},
      {"<a href=\"pager:9\">p</a>", kLinkPager, "<a href=\"c.html?pager=9\" target=\"w\">p</a>"},
      {"<a href=\"#top\">up</a>", 0, "<a href=\"#top\">up</a>"},
      {"<area shape=rect href=\"http://x/\">", 0, "<area" + kBlank + "shape=rect href=\"http://x/\">"},
      {"<form action=\"https://x/\">", 0, "<form" + kBlank + "action=\"https://x/\">"},
      // Only tags the browser sees are rewritten.
      {"<a>t</a><abbr title=x>y</abbr>", 0, "<a>t</a><abbr title=x>y</abbr>"},
      {"<p title=\"<a href=mailto:x>\">t</p>", kLinkMailto, "<p title=\"<a href=mailto:x>\">t</p>"},
      {"<!-- <a href=x> --><style><a href=y></style>", 0, "<!-- <a href=x> --><style><a href=y></style>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.html);
    // wholePage and closePage are both set, so bare content gets both "<html><body>" and
    // "</body></html>" around it.
    EXPECT_EQ(rewrite(c.html, 1, 1, c.flags), "<html><body>" + c.want + "</body></html>");
  }
}

TEST(EncodeHTMLToHTML, PageShape) {
  struct Case {
    std::string html;
    int whole_page;
    int close_page;
    std::string want;
  };
  // With wholePage 0, only the content between the body (else html) start tag and its end tag is
  // kept, followed by "</body></html>" or "<br><br>". With wholePage 1 and closePage 0, the text
  // is cut at the end tag, and a missing "<html>" or "<html><body>" is added in front.
  const Case cases[] = {
      {"<html><body bgcolor=x>t</body></html>", 0, 0, "t<br><br>"},
      {"<html><body>t</body></html>", 0, 1, "t</body></html>"},
      {"<html>t</html>", 0, 0, "t<br><br>"},
      {"just text", 0, 0, "just text<br><br>"},
      {"<body>t", 0, 0, "t<br><br>"},
      {"t", 1, 1, "<html><body>t</body></html>"},
      {"<body>t</body>", 1, 1, "<html><body>t</body></html>"},
      {"<html><body>t</body></html>", 1, 1, "<html><body>t</body></html>"},
      {"<html><body>t</body></html>", 1, 0, "<html><body>t<br><br>"},
      {"<html>t</html>", 1, 0, "<html>t<br><br>"},
      {"t", 1, 0, "<html><body>t<br><br>"},
      // Tags inside a value or a comment are not the page's.
      {"<p title=\"<body>\">a</p><body>b</body>", 0, 0, "b<br><br>"},
      {"<!-- </body> --><body>b", 1, 0, "<html><!-- </body> --><body>b<br><br>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.html);
    EXPECT_EQ(rewrite(c.html, c.whole_page, c.close_page, 0), c.want);
  }
}

TEST(EncodeHTMLToHTML, AppendsToTheCallersBuffer) {
  char* buffer = nullptr;
  int capacity = 0;
  int used = 0;
  // The rewritten page is appended after what the buffer already holds.
  ASSERT_EQ(AddStringGrow(&buffer, &capacity, &used, "before:"), 0);
  ASSERT_EQ(EncodeHTMLToHTML("x", 1, 0, 0, 0, "c", "w", &buffer, &capacity, &used), 0);
  EXPECT_STREQ(buffer, "before:x<br><br>");
  free(buffer);
  // A negative length returns kInvalidArgument.
  EXPECT_EQ(EncodeHTMLToHTML("x", -1, 0, 0, 0, "c", "w", &buffer, &capacity, &used), kInvalidArgument);
}

}  // namespace
