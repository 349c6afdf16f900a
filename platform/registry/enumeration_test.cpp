// Enumeration of subkeys and values: every index answers what the current
// contents of the key say, whatever order the indexes come in and whatever
// was written between two calls.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "vorrel/registry.h"

namespace {

// Each test builds its keys below this path in a database file of its own.
constexpr const char* kParent = "SOFTWARE\\Tessaryn\\Mail\\Users";

// folded - a name as the registry orders it: ASCII letters lower-cased
std::string folded(const std::string& name) {
  // This mirrors the registry's fold: only A–Z change, so '_' and bytes above 0x7F keep their raw
  // order.
  std::string out = name;
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// An independent account of a key's subkeys, in the order enumeration gives.
struct SubkeyModel {
  std::vector<std::string> names;
  void add(const std::string& name) {
    names.push_back(name);
    // The list is re-sorted by folded name after each insert, so "b", "A", "aB" become "A", "aB",
    // "b". Names that fold alike cannot coexist below one parent, so the order is unique.
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return folded(a) < folded(b); });
  }
  // Callers pass the spelling stored in names, so find locates the exact entry.
  void remove(const std::string& name) { names.erase(std::find(names.begin(), names.end(), name)); }
};

// An enumeration answer: the result and, on success, the name.
struct Answer {
  LSTATUS result;
  std::string name;
  // Both fields are compared, so a failure must also come with an empty name.
  bool operator==(const Answer&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Answer& a) { return out << a.result << " '" << a.name << "'"; }

// expected_at - what a fresh enumeration gives at index
Answer expected_at(const std::vector<std::string>& names, DWORD index) {
  // Every index at or past the end answers ERROR_NO_MORE_ITEMS. With three names, that covers both
  // 3 and 300.
  if (index >= names.size()) return {ERROR_NO_MORE_ITEMS, ""};
  return {ERROR_SUCCESS, names[index]};
}

Answer subkey_at(HKEY key, DWORD index) {
  char name[256];
  // 256 bytes hold any key name, since names over 255 characters are refused when created. The
  // name is read only on success.
  LSTATUS rc = RegEnumKeyA(key, index, name, sizeof name);
  return {rc, rc == ERROR_SUCCESS ? name : ""};
}

Answer value_at(HKEY key, DWORD index) {
  char name[256];
  DWORD size = sizeof name;
  // Only the name is asked for; type and data pointers are null.
  LSTATUS rc = RegEnumValueA(key, index, name, &size, nullptr, nullptr, nullptr, nullptr);
  return {rc, rc == ERROR_SUCCESS ? name : ""};
}

class EnumerationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp makes a new directory each run, so tests never share a registry file.
    const char* base = std::getenv("VEX_TEST_TMP");
    std::string root = base && *base ? base : "/tmp";
    std::filesystem::create_directories(root);
    std::string tmpl = root + "/registry-enum-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    // The registry is pointed at the new file before any key is made, so nothing touches the
    // default database.
    ASSERT_EQ(VorrelSetRegistryPath((dir_ + "/registry.db").c_str()), ERROR_SUCCESS);
    ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, kParent, &parent_), ERROR_SUCCESS);
  }
  void TearDown() override {
    RegCloseKey(parent_);
    // The registry is switched away from the file before its directory is removed.
    VorrelSetRegistryPath(nullptr);
    std::filesystem::remove_all(dir_);
  }

  // through may be any open handle to the parent. The model changes only after the create
  // succeeded, because ASSERT returns early.
  void add_subkey(HKEY through, const std::string& name) {
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyA(through, name.c_str(), &k), ERROR_SUCCESS);
    RegCloseKey(k);
    subkeys_.add(name);
  }
  void delete_subkey(HKEY through, const std::string& name) {
    ASSERT_EQ(RegDeleteKeyA(through, name.c_str()), ERROR_SUCCESS);
    subkeys_.remove(name);
  }

  std::string dir_;
  HKEY parent_ = nullptr;
  SubkeyModel subkeys_;
};

// account_name - the n-th of many generated names, in mixed case so that
// name order and case-blind order differ
std::string account_name(int n) { return (n % 3 == 0 ? "User" : "user") + std::to_string(n * 7919 % 1000); }

// Each case gets its own subkey named after its label, so the cases do not see each other's names.
TEST_F(EnumerationTest, InOrderAndReverseEnumerationAgreeWithTheNames) {
  struct Case {
    const char* label;
    std::vector<std::string> names;
  } cases[] = {
      {"none", {}},
      {"one", {"Only"}},
      // '_' sorts between upper and lower case letters; high bytes after all ASCII.
      {"case and punctuation", {"b", "_x", "A", "\xc3\xa9t\xc3\xa9", "Zulu", "a_b", "aB", "C0"}},
      {"many", {}},
  };
  // Three hundred generated names, mixed in case, test ordering at a larger scale.
  for (int n = 0; n < 300; ++n) cases[3].names.push_back(account_name(n));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    HKEY below = nullptr;
    ASSERT_EQ(RegCreateKeyA(parent_, c.label, &below), ERROR_SUCCESS);
    SubkeyModel model;
    for (const std::string& name : c.names) {
      HKEY k = nullptr;
      ASSERT_EQ(RegCreateKeyA(below, name.c_str(), &k), ERROR_SUCCESS);
      RegCloseKey(k);
      model.add(name);
    }
    const DWORD n = static_cast<DWORD>(model.names.size());
    for (int round = 0; round < 2; ++round) {  // a second pass starts again from 0
      // Rising indexes up to n inclusive let each call seek past the remembered row (Seek::kNext)
      // and end on ERROR_NO_MORE_ITEMS.
      for (DWORD i = 0; i <= n; ++i) ASSERT_EQ(subkey_at(below, i), expected_at(model.names, i)) << "index " << i;
    }
    // The loop runs from n down to 0. Each index is one below the last, so neither the remembered
    // nor the next row applies and rows are counted from the start.
    for (DWORD i = n + 1; i-- > 0;) ASSERT_EQ(subkey_at(below, i), expected_at(model.names, i)) << "index " << i;
    ASSERT_EQ(RegCloseKey(below), ERROR_SUCCESS);
  }
}

TEST_F(EnumerationTest, IndexesInAnyOrderGiveTheRowAtThatIndex) {
  for (int n = 0; n < 40; ++n) add_subkey(parent_, account_name(n));
  // Repeats exercise the remembered row, steps of one the next row, and jumps the count from the
  // start. 40 equals the count, so 40 and 41 are past the end.
  const DWORD sequence[] = {0, 1, 2, 2, 5, 4, 4, 3, 10, 11, 12, 39, 40, 41, 40, 39, 0, 1, 20, 21, 1, 2};
  for (DWORD index : sequence) {
    SCOPED_TRACE(index);
    EXPECT_EQ(subkey_at(parent_, index), expected_at(subkeys_.names, index));
  }
}

TEST_F(EnumerationTest, TooSmallBufferThenRetryThenContinue) {
  for (const char* name : {"alpha", "Bravo-longer-name", "charlie"}) add_subkey(parent_, name);
  // capacity counts the NUL. "alpha" (5) fits in 6, and "Bravo-longer-name" (17) fails at 17 but
  // fits at 18. Repeating index 1 is the retry. Index 3 answers ERROR_NO_MORE_ITEMS even with
  // capacity 0, so the end is found before the buffer size matters.
  struct Step {
    DWORD index;
    DWORD capacity;
    LSTATUS result;
    const char* name;  // expected when it fits
  } steps[] = {
      {0, 6, ERROR_SUCCESS, "alpha"},
      {1, 4, ERROR_MORE_DATA, nullptr},
      {1, 17, ERROR_MORE_DATA, nullptr},
      {1, 18, ERROR_SUCCESS, "Bravo-longer-name"},
      {2, 256, ERROR_SUCCESS, "charlie"},
      {3, 256, ERROR_NO_MORE_ITEMS, nullptr},
      {3, 0, ERROR_NO_MORE_ITEMS, nullptr},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << s.index << "/" << s.capacity);
    char name[256];
    // The 'x' fill shows whether a failing call wrote anything.
    std::fill(std::begin(name), std::end(name), 'x');
    ASSERT_EQ(RegEnumKeyA(parent_, s.index, name, s.capacity), s.result);
    if (s.name) {
      EXPECT_STREQ(name, s.name);
    } else {
      EXPECT_EQ(name[0], 'x');  // nothing written
    }
  }
}

TEST_F(EnumerationTest, WritesBetweenCallsShowAtTheNextIndex) {
  // A second handle to the same key writes without touching parent_'s remembered position.
  HKEY second = nullptr;
  ASSERT_EQ(RegOpenKeyA(HKEY_LOCAL_MACHINE, kParent, &second), ERROR_SUCCESS);
  // Each write happens after index 4 has been answered; index 5 onwards must
  // then agree with the names as they are now.
  struct Case {
    const char* label;
    std::function<void()> write;
  } cases[] = {
      {"add before, same handle", [&] { add_subkey(parent_, "aaa-first"); }},
      {"add before, second handle", [&] { add_subkey(second, "AAB-first"); }},
      {"add after, second handle", [&] { add_subkey(second, "zzz-last"); }},
      {"add right after, root path",
       [&] {
         HKEY k = nullptr;
         // '!' sorts below every letter, digit and '-' in the other names. The new key therefore
         // lands right after index 4, and it is made by a full path from the root rather than
         // through either handle.
         std::string name = folded(subkeys_.names[4]) + "!";
         ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, (std::string(kParent) + "\\" + name).c_str(), &k), ERROR_SUCCESS);
         RegCloseKey(k);
         subkeys_.add(name);
       }},
      {"delete before, same handle", [&] { delete_subkey(parent_, subkeys_.names[0]); }},
      {"delete the one answered, second handle", [&] { delete_subkey(second, subkeys_.names[4]); }},
      {"delete the next, second handle", [&] { delete_subkey(second, subkeys_.names[5]); }},
      {"a value written, nothing moves",
       [&] {
         DWORD one = 1;
         // A value write leaves the subkey list unchanged. It still makes the snapshot differ, so
         // the remembered position is dropped and rows are counted afresh.
         ASSERT_EQ(RegSetValueExA(parent_, "Count", 0, REG_DWORD, reinterpret_cast<BYTE*>(&one), sizeof one),
                   ERROR_SUCCESS);
       }},
  };
  // The names are added after the cases are defined, because each lambda reads subkeys_ only when
  // it runs.
  for (int n = 0; n < 30; ++n) add_subkey(parent_, account_name(n));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Answering indexes 0 to 4 leaves parent_ remembering the row at index 4.
    for (DWORD i = 0; i <= 4; ++i) ASSERT_EQ(subkey_at(parent_, i), expected_at(subkeys_.names, i)) << i;
    c.write();
    const DWORD n = static_cast<DWORD>(subkeys_.names.size());
    // After the write, indexes from 5 on must match the current names, not the remembered row.
    for (DWORD i = 5; i <= n; ++i) ASSERT_EQ(subkey_at(parent_, i), expected_at(subkeys_.names, i)) << i;
  }
  RegCloseKey(second);
}

TEST_F(EnumerationTest, ValuesAgreeWithTheOrderFirstWrittenAcrossWrites) {
  // Values enumerate in the order of their first write. Rewriting a name that folds alike keeps
  // its old place, which is why set compares folded names.
  std::vector<std::string> order;  // names in the order first written
  auto set = [&](HKEY through, const std::string& name) {
    DWORD data = static_cast<DWORD>(name.size());
    ASSERT_EQ(RegSetValueExA(through, name.c_str(), 0, REG_DWORD, reinterpret_cast<BYTE*>(&data), sizeof data),
              ERROR_SUCCESS);
    if (std::find_if(order.begin(), order.end(), [&](const std::string& o) { return folded(o) == folded(name); }) ==
        order.end()) {
      order.push_back(name);
    }
  };
  auto drop = [&](HKEY through, const std::string& name) {
    ASSERT_EQ(RegDeleteValueA(through, name.c_str()), ERROR_SUCCESS);
    // Callers pass the spelling stored in order.
    order.erase(std::find(order.begin(), order.end(), name));
  };
  HKEY second = nullptr;
  ASSERT_EQ(RegOpenKeyA(HKEY_LOCAL_MACHINE, kParent, &second), ERROR_SUCCESS);
  // Values of another key interleaved in the table must not show.
  HKEY other = nullptr;
  // This subkey's values share the vals table with parent_'s.
  ASSERT_EQ(RegCreateKeyA(parent_, "Other", &other), ERROR_SUCCESS);
  for (int n = 0; n < 30; ++n) {
    set(parent_, "Var" + std::to_string(29 - n));
    DWORD zero = 0;
    // Each Foreign value falls between two of parent_'s writes, leaving gaps in parent_'s rowids.
    ASSERT_EQ(RegSetValueExA(other, ("Foreign" + std::to_string(n)).c_str(), 0, REG_DWORD,
                             reinterpret_cast<BYTE*>(&zero), sizeof zero),
              ERROR_SUCCESS);
  }
  struct Case {
    const char* label;
    std::function<void()> write;
  } cases[] = {
      {"nothing", [] {}},
      {"new value, same handle", [&] { set(parent_, "Added1"); }},
      {"rewrite keeps its place, second handle", [&] { set(second, "VAR27"); }},
      {"delete before, second handle", [&] { drop(second, order[1]); }},
      {"delete the one answered, same handle", [&] { drop(parent_, order[4]); }},
      {"delete then write again moves it last", [&] {
         // The name is copied because drop erases order[2].
         std::string name = order[2];
         drop(second, name);
         set(second, name);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Indexes 0 to 4 are answered first, so the write comes after a remembered position exists.
    for (DWORD i = 0; i <= 4; ++i) ASSERT_EQ(value_at(parent_, i), expected_at(order, i)) << i;
    c.write();
    const DWORD n = static_cast<DWORD>(order.size());
    for (DWORD i = 5; i <= n; ++i) ASSERT_EQ(value_at(parent_, i), expected_at(order, i)) << i;
    // A reverse walk then rechecks every index by counting from the start.
    for (DWORD i = n + 1; i-- > 0;) ASSERT_EQ(value_at(parent_, i), expected_at(order, i)) << i;
  }
  // 29 values remain after the cases, so 30 to 32 are past the end.
  const DWORD sequence[] = {0, 1, 1, 0, 7, 8, 3, 4, 30, 31, 32};
  for (DWORD index : sequence) EXPECT_EQ(value_at(parent_, index), expected_at(order, index)) << index;
  RegCloseKey(other);
  RegCloseKey(second);
}

TEST_F(EnumerationTest, DeletedKeyStopsItsEnumeration) {
  HKEY below = nullptr;
  ASSERT_EQ(RegCreateKeyA(parent_, "Gone", &below), ERROR_SUCCESS);
  HKEY k = nullptr;
  ASSERT_EQ(RegCreateKeyA(below, "child", &k), ERROR_SUCCESS);
  RegCloseKey(k);
  EXPECT_EQ(subkey_at(below, 0), (Answer{ERROR_SUCCESS, "child"}));
  ASSERT_EQ(RegDeleteKeyA(below, "child"), ERROR_SUCCESS);
  ASSERT_EQ(RegDeleteKeyA(parent_, "Gone"), ERROR_SUCCESS);
  // Index 1 would be past the end anyway. ERROR_KEY_DELETED shows that liveness is checked before
  // the index, for both subkeys and values.
  EXPECT_EQ(subkey_at(below, 1), (Answer{ERROR_KEY_DELETED, ""}));
  EXPECT_EQ(value_at(below, 0), (Answer{ERROR_KEY_DELETED, ""}));
  RegCloseKey(below);
}

}  // namespace
