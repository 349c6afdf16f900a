// settings_access_test.cpp - reading and changing settings by key.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "vex/config.h"

namespace {

// A small table of each kind, so that the tests leave the module's own tables alone.
class SettingsAccessTest : public ::testing::Test {
 protected:
  // Every Value is freed. free(nullptr) is harmless for entries that no test gave a buffer.
  void TearDown() override {
    for (SvcStringEntry &e : texts_) {
      free(e.Value);
    }
  }

  // The zero-initialised last entry has a null Name, which ends the table scan.
  SvcIntEntry ints_[4] = {{"MaxLineLen", 78, 0, 78, 0}, {"Zero", 0, 0, 0, 0}, {"Negative", 0, 0, -3, 0}, {}};
  SvcStringEntry texts_[3] = {{"Language", "en-us", nullptr, 0, nullptr, 0},
                              {"Empty", nullptr, nullptr, 0, nullptr, 0},
                              {}};
};

// Names match regardless of case. A stored 0 or a missing key leaves out at -1. A null table, key
// or output still answers 0. ints_ is passed to GetLongValue too, because both getters take the
// same entry type.
TEST_F(SettingsAccessTest, GetIntValueStoresOnlyNonZeroValues) {
  struct Case {
    const char *key;
    int32_t expected;
  };
  const Case cases[] = {
      {"MaxLineLen", 78}, {"maxlinelen", 78}, {"Zero", -1}, {"Negative", -3}, {"Missing", -1}, {"", -1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.key);
    int32_t out = -1;
    EXPECT_EQ(GetIntValue(ints_, c.key, &out), 0);
    EXPECT_EQ(out, c.expected);
    out = -1;
    EXPECT_EQ(GetLongValue(ints_, c.key, &out), 0);
    EXPECT_EQ(out, c.expected);
  }
  EXPECT_EQ(GetIntValue(ints_, "MaxLineLen", nullptr), 0);
  int32_t out = -1;
  EXPECT_EQ(GetIntValue(nullptr, "MaxLineLen", &out), 0);
  EXPECT_EQ(GetIntValue(ints_, nullptr, &out), 0);
  EXPECT_EQ(out, -1);
}

TEST_F(SettingsAccessTest, SetIntValueChangesOnlyTheNamedEntry) {
  // Setting a value to 0 changes Value but keeps Default at 78. Missing keys and a null table
  // change nothing.
  EXPECT_EQ(SetIntValue(ints_, "ZERO", 5), 0);
  EXPECT_EQ(ints_[1].Value, 5);
  EXPECT_EQ(SetLongValue(ints_, "maxlinelen", 0), 0);
  EXPECT_EQ(ints_[0].Value, 0);
  EXPECT_EQ(ints_[0].Default, 78);
  EXPECT_EQ(SetIntValue(ints_, "Missing", 9), 0);
  EXPECT_EQ(SetIntValue(nullptr, "Zero", 9), 0);
  EXPECT_EQ(ints_[1].Value, 5);
  EXPECT_EQ(ints_[2].Value, -3);
}

// Reuse depends on the current text's length, not on Size. "fr" fits in the 5 characters of
// "en-gb", so the buffer is kept and Size stays 6. "de-de" is 5 characters, longer than "fr", so
// it gets a new buffer even though the old one held 6 bytes. "x" after "" becomes Size 2, and null
// is stored as "".
TEST_F(SettingsAccessTest, SetStringValueReusesOrGrowsTheBuffer) {
  struct Case {
    const char *text;
    bool same_buffer;
    int32_t size;
  };
  // Starting from no buffer: the first text gets one of its own size.
  const Case cases[] = {
      {"en-gb", false, 6},  {"fr", true, 6},  {"fr", true, 6},    {"de-de", false, 6},
      {"", true, 6},        {"x", false, 2},  {nullptr, true, 2}, {"longer text", false, 12},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text != nullptr ? c.text : "(null)");
    const char *before = texts_[0].Value;
    EXPECT_EQ(SetStringValue(texts_, "language", c.text), 0);
    ASSERT_NE(texts_[0].Value, nullptr);
    EXPECT_STREQ(texts_[0].Value, c.text != nullptr ? c.text : "");
    EXPECT_EQ(texts_[0].Value == before, c.same_buffer);
    EXPECT_EQ(texts_[0].Size, c.size);
  }
  EXPECT_EQ(SetStringValue(texts_, "Missing", "x"), 0);
  EXPECT_EQ(texts_[1].Value, nullptr);
}

TEST_F(SettingsAccessTest, SetStringValueAcceptsAPartOfTheCurrentText) {
  ASSERT_EQ(SetStringValue(texts_, "Language", "en-us"), 0);
  // The new text starts inside the current buffer at "us", so the copy overlaps its source.
  EXPECT_EQ(SetStringValue(texts_, "Language", texts_[0].Value + 3), 0);
  EXPECT_STREQ(texts_[0].Value, "us");
}

// The copy is cut to size - 1 characters: size 3 gives "en" and size 1 gives "". Size 0, a null
// Value and a missing key all leave the buffer unchanged.
TEST_F(SettingsAccessTest, GetStringValueCopiesBounded) {
  ASSERT_EQ(SetStringValue(texts_, "Language", "en-us"), 0);
  struct Case {
    const char *key;
    int size;
    const char *expected;
  };
  const Case cases[] = {
      {"Language", 16, "en-us"}, {"LANGUAGE", 6, "en-us"}, {"Language", 3, "en"}, {"Language", 1, ""},
      {"Language", 0, "untouched"}, {"Empty", 16, "untouched"}, {"Missing", 16, "untouched"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.size));
    char out[16] = "untouched";
    EXPECT_EQ(GetStringValue(texts_, c.key, out, c.size), 0);
    EXPECT_STREQ(out, c.expected);
  }
}

}  // namespace
