// charset_length_test.cpp - byte length of the character at a position.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "vex/charset.h"

namespace {

// A heap copy of exactly the text and its NUL, so a read past the
// terminator is caught by the address sanitizer.
std::unique_ptr<char[]> exact_copy(const char* text) {
  size_t n = strlen(text) + 1;
  auto copy = std::make_unique<char[]>(n);
  memcpy(copy.get(), text, n);
  return copy;
}

TEST(GetMultibyteCharacterLength, ByCharsetAndLeadByte) {
  struct Case {
    const char* charset;
    const char* text;
    int want;
  } cases[] = {
      {nullptr, "\xC3\xA9", 1},
      {"", "\xC3\xA9", 1},
      {"iso-8859-1", "\xC3\xA9", 1},
      {"utf-8", "", 0},
      {nullptr, "", 0},
      {"utf-8", "a", 1},
      {"UTF-8", "\xC3\xA9", 2},
      {"utf-8", "\xE2\x82\xAC", 3},
      {"utf-8", "\xF0\x9F\x98\x80", 4},
      {"utf-8", "\xF8\x88\x80\x80\x80", 5},
      {"utf-8", "\xFC\x84\x80\x80\x80\x80", 6},
      // Continuation bytes are not checked, only counted.
      {"utf-8", "\xC3zz", 2},
      // Cut short by the end of the text: one byte.
      {"utf-8", "\xC3", 1},
      {"utf-8", "\xE2\x82", 1},
      {"utf-8", "\xF0\x9F\x98", 1},
      {"utf-8", "\xFC\x84\x80\x80\x80", 1},
      // Bytes that announce no sequence.
      {"utf-8", "\x80\x80", 1},
      {"utf-8", "\xBF\x80", 1},
      {"utf-8", "\xFE\x80\x80\x80\x80\x80\x80", 1},
      {"utf-8", "\xFF\x80", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.charset ? c.charset : "(null)") + " " + std::to_string(strlen(c.text)));
    auto text = exact_copy(c.text);
    EXPECT_EQ(GetMultibyteCharacterLength(c.charset, text.get()), c.want);
  }
}

TEST(GetMultibyteCharacterLength, NullPosition) { EXPECT_EQ(GetMultibyteCharacterLength("utf-8", nullptr), 0); }

}  // namespace
