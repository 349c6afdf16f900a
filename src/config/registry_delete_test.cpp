// registry_delete_test.cpp - deleting values by type, a key's values, and whole subtrees.

#include <set>
#include <string>

#include "config/registry_test_fixture.h"
#include "vex/codes.h"
#include "vex/config.h"

namespace vex::config::test {
namespace {

using RegDelete = RegistryTest;

// names_of - the names of every value of a key
std::set<std::string> names_of(HKEY key) {
  // The buffer is four times kRegNameSize, so names too long for the deleter's own buffer can
  // still be listed here. The walk stops at the first non-success result.
  std::set<std::string> names;
  for (DWORD i = 0;; ++i) {
    char name[4 * kRegNameSize];
    DWORD size = sizeof name;
    if (RegEnumValueA(key, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) {
      break;
    }
    names.insert(name);
  }
  return names;
}

// Opens the key read-only as a probe and closes it again, leaving nothing open.
bool key_exists(const std::string &path) {
  HKEY key = nullptr;
  if (RegOpenKeyA(HKEY_LOCAL_MACHINE, path.c_str(), &key) != ERROR_SUCCESS) {
    return false;
  }
  RegCloseKey(key);
  return true;
}

TEST_F(RegDelete, SingleValues) {
  ASSERT_EQ(RegSetStr(key_, "V", "x"), kOk);
  EXPECT_EQ(RegDelVal(key_, "V"), kOk);
  // Deleting an already deleted value fails the same way as deleting one that never existed.
  EXPECT_EQ(RegDelVal(key_, "V"), kRegDeleteFailed);
  EXPECT_EQ(RegDelVal(key_, "Never"), kRegDeleteFailed);
}

TEST_F(RegDelete, ValuesOfOneTypeOrAll) {
  struct Case {
    const char *label;
    uint32_t type;
    std::set<std::string> left;
  };
  // RegSetInt and RegSetLong both store REG_DWORD. RegSetExpStr stores REG_EXPAND_SZ, so e1
  // survives a REG_SZ delete. Type 0 deletes everything, and type 11 matches none of the eight
  // values.
  const Case cases[] = {
      {"every value", 0, {}},
      {"strings only", REG_SZ, {"b1", "d1", "d2", "e1", "m1"}},
      {"numbers only", REG_DWORD, {"s1", "s2", "s3", "e1", "b1", "m1"}},
      {"lists only", REG_MULTI_SZ, {"s1", "s2", "s3", "e1", "b1", "d1", "d2"}},
      {"a type nobody has", 11, {"s1", "s2", "s3", "e1", "b1", "d1", "d2", "m1"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    // Adjacent values of the same type check that deleting one does not skip the next.
    ASSERT_EQ(RegSetStr(key_, "s1", "x"), kOk);
    ASSERT_EQ(RegSetStr(key_, "s2", "y"), kOk);
    ASSERT_EQ(RegSetStr(key_, "s3", "z"), kOk);
    ASSERT_EQ(RegSetExpStr(key_, "e1", "%x%"), kOk);
    ASSERT_EQ(RegSetInt64(key_, "b1", 1, 2), kOk);
    ASSERT_EQ(RegSetInt(key_, "d1", 1), kOk);
    ASSERT_EQ(RegSetLong(key_, "d2", 2), kOk);
    // "a\0" with a limit of 10 holds the single string "a" followed by the NUL that closes the
    // list.
    ASSERT_EQ(RegSetMultiStr(key_, "m1", "a\0", 10), kOk);
    EXPECT_EQ(RegDelValues(key_, c.type), kOk);
    EXPECT_EQ(names_of(key_), c.left);
  }
}

TEST_F(RegDelete, KeyValuesGoAndSubkeysStay) {
  const std::string sub = std::string(kTestPath) + "\\Values";
  ASSERT_EQ(RegSetString(sub.c_str(), "a", "1"), kOk);
  ASSERT_EQ(RegSetInteger(sub.c_str(), "b", 2), kOk);
  ASSERT_EQ(RegSetString((sub + "\\Child").c_str(), "c", "3"), kOk);
  // Only the values of the key go. Its Child subkey and Child's own value stay readable, and a key
  // that cannot be opened returns kRegDeleteFailed.
  EXPECT_EQ(RegDelKeyValues(HKEY_LOCAL_MACHINE, sub.c_str()), kOk);
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyA(HKEY_LOCAL_MACHINE, sub.c_str(), &key), ERROR_SUCCESS);
  EXPECT_TRUE(names_of(key).empty());
  RegCloseKey(key);
  char out[8];
  EXPECT_EQ(RegGetString((sub + "\\Child").c_str(), "c", out, sizeof out), kOk);
  EXPECT_EQ(RegDelKeyValues(HKEY_LOCAL_MACHINE, (sub + "\\Missing").c_str()), kRegDeleteFailed);
}

// Twelve children, each two levels deep, make the recursive walk delete many nested keys. The
// Sibling under the same parent must survive.
TEST_F(RegDelete, SubtreesGoWhole) {
  const std::string top = std::string(kTestPath) + "\\Tree";
  ASSERT_EQ(RegSetString(top.c_str(), "v", "1"), kOk);
  for (int i = 0; i < 12; ++i) {
    std::string child = top + "\\c" + std::to_string(i);
    ASSERT_EQ(RegSetString(child.c_str(), "v", "2"), kOk);
    ASSERT_EQ(RegSetString((child + "\\deeper\\deepest").c_str(), "v", "3"), kOk);
  }
  ASSERT_EQ(RegSetString((std::string(kTestPath) + "\\Sibling").c_str(), "v", "4"), kOk);
  EXPECT_EQ(RegDelSubKeys(HKEY_LOCAL_MACHINE, top.c_str()), kOk);
  EXPECT_FALSE(key_exists(top));
  EXPECT_FALSE(key_exists(top + "\\c3\\deeper"));
  EXPECT_TRUE(key_exists(std::string(kTestPath) + "\\Sibling"));
  // A second delete fails because the key can no longer be opened.
  EXPECT_EQ(RegDelSubKeys(HKEY_LOCAL_MACHINE, top.c_str()), kRegDeleteFailed);
}

TEST_F(RegDelete, ValuesWithOverlongNamesAreSteppedOver) {
  // The name buffer of the walk holds kRegNameSize bytes; a longer name
  // cannot be deleted through it, and must not hold the walk at its index.
  const std::string long_name(kRegNameSize + 40, 'n');
  ASSERT_EQ(RegSetStr(key_, "first", "1"), kOk);
  ASSERT_EQ(RegSetStr(key_, long_name.c_str(), "2"), kOk);
  ASSERT_EQ(RegSetStr(key_, "last", "3"), kOk);
  // "last" comes after the long name, so its deletion shows that the walk moved past the name it
  // could not delete.
  EXPECT_EQ(RegDelValues(key_, 0), kOk);
  EXPECT_EQ(names_of(key_), std::set<std::string>{long_name});
  char out[8] = "";
  // The stepped-over value is left intact and can still be read.
  EXPECT_EQ(RegGetStr(key_, long_name.c_str(), out, sizeof out), kOk);
  EXPECT_STREQ(out, "2");
}

}  // namespace
}  // namespace vex::config::test
