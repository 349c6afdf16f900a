// settings_tables_test.cpp - the tables' shape, their keys' positions and defaults.
#include <gtest/gtest.h>
#include <strings.h>

#include <cstring>
#include <set>
#include <string>

#include "vex/config.h"

namespace {

// position - index of key in a table, or -1
template <typename Entry>
int position(const Entry *table, const char *key) {
  // Linear scan up to the null-named terminator; keys are compared exactly, case included.
  for (int i = 0; table[i].Name != nullptr; ++i) {
    if (strcmp(table[i].Name, key) == 0) {
      return i;
    }
  }
  return -1;
}

// check_shape - every entry named up to the count, the null-named one after, keys unique ignoring case
template <typename Entry>
void check_shape(const Entry *table, int count) {
  // Keys are lowercased before insertion, so Foo and FOO count as duplicates.
  std::set<std::string> keys;
  for (int i = 0; i < count; ++i) {
    ASSERT_NE(table[i].Name, nullptr) << "entry " << i;
    std::string key = table[i].Name;
    for (char &c : key) {
      // The char is cast to unsigned char first because tolower is undefined for negative char
      // values.
      c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    }
    EXPECT_TRUE(keys.insert(key).second) << "duplicate " << table[i].Name;
  }
  // The entry just past count must be the terminator, so each count constant and its table agree
  // in length.
  EXPECT_EQ(table[count].Name, nullptr);
}

TEST(SettingsTables, EachTableHasItsEntriesAndEndsWithANullName) {
  check_shape(SvcGlobalUnsigned, kSvcUnsignedCount);
  check_shape(SvcGlobalInts, kSvcIntCount);
  check_shape(SvcGlobalLongs, kSvcLongCount);
  check_shape(SvcGlobalStrings, kSvcStringCount);
}

TEST(SettingsTables, NumericKeysSitAtTheirPositionsWithTheirDefaults) {
  struct Case {
    const SvcIntEntry *table;
    const char *key;
    int position;
    int32_t default_value;
  };
  // Positions are pinned at the start, at the end (count minus one) and at points in between, so
  // an inserted or removed key shifts at least one check; the ASSERT ends the test before a wrong
  // position is used to index the table.
  const Case cases[] = {
      {SvcGlobalInts, "AddressBookIdCache", 0, 0},
      {SvcGlobalInts, "AlertMaxEntries", 1, 500},
      {SvcGlobalInts, "CollLog", 61, kServiceLogMaskDefault},
      {SvcGlobalInts, "EnforceRFC822Header", 84, 6},
      {SvcGlobalInts, "MaxLineLen", 156, 78},
      {SvcGlobalInts, "ShowRealHost", 235, 2},
      {SvcGlobalInts, "SNMPEnableLog", 252, kServiceLogMaskDefault},
      {SvcGlobalInts, "SMTPLog", 263, kServiceLogMaskDefault},
      {SvcGlobalInts, "WatchPort", 306, 22200},
      {SvcGlobalInts, "LogAllMessages", 146, 0},
      {SvcGlobalInts, "WWWWebMailMMLSSLPort", kSvcIntCount - 1, 0},
      {SvcGlobalLongs, "LogAutoDelete", 0, 1024},
      {SvcGlobalLongs, "SMTPSize", kSvcLongCount - 1, 20480},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.key);
    ASSERT_EQ(position(c.table, c.key), c.position);
    EXPECT_EQ(c.table[c.position].Default, c.default_value);
  }
  EXPECT_EQ(position(SvcGlobalUnsigned, "CollaborationRecvThreads"), 0);
  EXPECT_EQ(position(SvcGlobalUnsigned, "WWWThreads"), kSvcUnsignedCount - 1);
  EXPECT_EQ(SvcGlobalUnsigned[kSvcUnsignedCount - 1].Default, 32u);
  EXPECT_EQ(SvcGlobalUnsigned[position(SvcGlobalUnsigned, "LISTThreads")].Default, 4u);
}

TEST(SettingsTables, TextKeysSitAtTheirPositionsWithTheirDefaults) {
  struct Case {
    const char *key;
    int position;
    const char *default_text;  // null: none
  };
  // A null default_text means the entry must have no default at all; this is checked by pointer,
  // not as an empty string.
  const Case cases[] = {
      {"Administrator", 0, nullptr},
      {"AntiSpamReminderStartTime", 2, "01:00"},
      {"CollaboratiionMaxConnectionsPerIP", 4, nullptr},
      {"IMAPSharedPrefix", 28, "Shared"},
      {"HgejyzpKQHRpf", 50, nullptr},
      {"SMTPLogonMsg", 102, nullptr},
      {"SNMPCommunity", 108, nullptr},
      {"SQLPassword", 112, nullptr},
      {"StatPassword", 115, nullptr},
      {"TimeZoneName", 116, "GMT+0000BST"},
      {"ZipExtensions", kSvcStringCount - 1, "zip"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.key);
    ASSERT_EQ(position(SvcGlobalStrings, c.key), c.position);
    if (c.default_text == nullptr) {
      EXPECT_EQ(SvcGlobalStrings[c.position].Default, nullptr);
    } else {
      EXPECT_STREQ(SvcGlobalStrings[c.position].Default, c.default_text);
    }
  }
  // WWWMIMETypes' default is a list of extension,type pairs separated by spaces; 19 is the length
  // of "au,audio/basic doc," and 12 is the length of "css,text/css". The checks pin its first two
  // pairs, one pair in the middle and the last pair.
  const char *types = SvcGlobalStrings[position(SvcGlobalStrings, "WWWMIMETypes")].Default;
  ASSERT_NE(types, nullptr);
  EXPECT_EQ(strncmp(types, "au,audio/basic doc,", 19), 0);
  EXPECT_NE(strstr(types, "wmlsc,application/vnd.wap.wmlscriptc vcf,"), nullptr);
  EXPECT_EQ(strcmp(types + strlen(types) - 12, "css,text/css"), 0);
}

}  // namespace
