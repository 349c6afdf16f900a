// args_test.cpp - command-line options.
#include "args.h"

#include <gtest/gtest.h>

namespace vex::host {
namespace {

// Every case is parsed with the same two specs: --home, which takes a value, and --force, a flag.
// The leading "deliver" is skipped because parsing starts at index 1.
TEST(Args, OptionsAndOperands) {
  struct Case {
    const char *name;
    std::vector<std::string> words;
    bool ok;
    std::string home;
    std::vector<std::string> operands;
  } cases[] = {
      {"value after a blank", {"deliver", "--home", "/h", "a.eml"}, true, "/h", {"a.eml"}},
      {"value after =", {"deliver", "--home=/h", "a.eml"}, true, "/h", {"a.eml"}},
      {"options after operands", {"deliver", "a.eml", "--home", "/h"}, true, "/h", {"a.eml"}},
      {"last one wins", {"deliver", "--home", "/a", "--home", "/b"}, true, "/b", {}},
      {"lone dash is standard input", {"deliver", "-"}, true, "", {"-"}},
      {"after -- everything is an operand", {"deliver", "--", "--home"}, true, "", {"--home"}},
      {"unknown option", {"deliver", "--hme", "/h"}, false, "", {}},
      {"missing value", {"deliver", "--home"}, false, "", {}},
      {"flag with a value", {"deliver", "--force=yes"}, false, "", {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<char *> argv;
    // const_cast is needed only because Parse takes char**. Parse itself reads the words and does
    // not write them.
    for (const std::string &word : c.words) argv.push_back(const_cast<char *>(word.c_str()));
    Args args;
    EXPECT_EQ(args.Parse(static_cast<int>(argv.size()), argv.data(), 1, {{"--home", true}, {"--force", false}}), c.ok);
    // For a failed parse only a non-empty error() is required. The other fields of the case are
    // not checked.
    if (!c.ok) {
      EXPECT_FALSE(args.error().empty());
      continue;
    }
    EXPECT_EQ(args.Get("--home"), c.home);
    EXPECT_EQ(args.operands(), c.operands);
  }
}

// The same three words are parsed twice. Where --help is a spec, "-h" becomes --help and "show"
// stays the only operand. Without it, "-h" is an unknown option and Parse fails.
TEST(Args, DashHIsHelpWhereHelpIsTaken) {
  std::vector<std::string> words = {"list", "show", "-h"};
  std::vector<char *> argv;
  for (std::string &word : words) argv.push_back(word.data());
  Args with_help;
  ASSERT_TRUE(with_help.Parse(3, argv.data(), 1, {{"--help", false}}));
  EXPECT_TRUE(with_help.Has("--help"));
  EXPECT_EQ(with_help.operands(), std::vector<std::string>{"show"});
  Args without_help;
  EXPECT_FALSE(without_help.Parse(3, argv.data(), 1, {{"--home", true}}));
}

}  // namespace
}  // namespace vex::host
