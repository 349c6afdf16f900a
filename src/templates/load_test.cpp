// load_test.cpp - reading template files.

#include <gtest/gtest.h>

#include <string>

#include "template_test_support.h"
#include "vex/codes.h"
#include "vex/templates.h"

namespace {

using vex::templates::test::Lines;
using vex::templates::test::Template;
using vex::templates::test::TemplateHome;

// Each case writes its lines as a file and expects them back, with one empty line put in front
// when the first line is neither empty nor begins with '-'. A field line such as "Subject: x" also
// gets the empty line, so only a leading dash marks a header.
TEST(LoadTemplate, AFirstLineOfPlainTextMakesTheWholeFileBody) {
  TemplateHome home;
  struct Case {
    const char *what;
    Lines file;
    Lines want;
  };
  const Case cases[] = {
      {"plain text", {"Thank you.", "", "Bye"}, {"", "Thank you.", "", "Bye"}},
      {"a field line is plain text too", {"Subject: x", "", "Body"}, {"", "Subject: x", "", "Body"}},
      {"a dash opens a header", {"-", "Subject: x", "", "Body"}, {"-", "Subject: x", "", "Body"}},
      {"a dashed field opens a header", {"-Subject: x", "", "Body"}, {"-Subject: x", "", "Body"}},
      {"an empty first line", {"", "Body"}, {"", "Body"}},
      {"an empty file", {}, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    home.WriteFile("tmpl.txt", c.file);
    // A fresh Template for each case frees the previous list and passes a null head, since
    // LoadTemplate appends to a list that is already non-empty.
    Template loaded;
    ASSERT_EQ(LoadTemplate(0, home.base().c_str(), "tmpl.txt", &loaded.head, &loaded.tail), 0);
    EXPECT_EQ(loaded.lines(), c.want);
  }
}

// Failures leave the list as it was, and checking the arguments comes before any file is touched.
TEST(LoadTemplate, ReportsWhatCannotBeRead) {
  TemplateHome home;
  Template loaded;
  // TemplateHome sets FileRetryCount to 0, so the missing file fails at once instead of being
  // retried.
  EXPECT_NE(LoadTemplate(0, home.base().c_str(), "missing.txt", &loaded.head, &loaded.tail), 0);
  EXPECT_EQ(loaded.head, nullptr);
  EXPECT_EQ(LoadTemplate(0, home.base().c_str(), "x", nullptr, &loaded.tail), kInvalidArgument);
  // The test relies on this 300-byte name, added to the base directory, overflowing the path
  // buffer, so Snprintf reports a length at or past its size.
  const std::string long_name(300, 'n');
  EXPECT_EQ(LoadTemplate(0, home.base().c_str(), long_name.c_str(), &loaded.head, &loaded.tail), kInvalidArgument);
}

TEST(LoadTemplate, ALongLineComesInPieces) {
  TemplateHome home;
  // The line is longer than the read buffer by 100 bytes. It may come back as several nodes, and
  // those nodes joined with no separator must give back the whole line.
  const std::string line(kTemplateReadBuffer + 100, 'x');
  home.WriteFile("long.txt", {line});
  Template loaded;
  ASSERT_EQ(LoadTemplate(0, home.base().c_str(), "long.txt", &loaded.head, &loaded.tail), 0);
  std::string joined;
  for (const std::string &piece : loaded.lines()) joined += piece;
  EXPECT_EQ(joined, line);
}

}  // namespace
