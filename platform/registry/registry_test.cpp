/*
 * Tests the registry calls within one process, each test against a fresh database file in its own
 * temporary directory. SetUp points the registry at that file and creates
 * SOFTWARE\Tessaryn\Mail\Private as key_, and TearDown closes key_, drops the file and deletes the
 * directory. Repeating checks run from case tables under SCOPED_TRACE. Buffers filled with 0xAA
 * show which bytes a call left alone. The tests cover value round trips, short buffers, added
 * string terminators, case-blind names, enumeration order, deleted and invalid handles, bad
 * arguments and switching files.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/object.h"
#include "vorrel/registry.h"

namespace {

using Bytes = std::vector<BYTE>;

// Copies exactly n bytes, so n decides whether the terminating NUL is part of the value:
// bytes("hello", 6) keeps it, bytes("abc", 3) drops it, and embedded NULs such as in "a\0bc\0\0"
// survive.
Bytes bytes(const char* text, size_t n) { return Bytes(text, text + n); }

// Points the registry at a fresh file in a private directory for each test.
class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // An unset or empty VEX_TEST_TMP falls back to /tmp.
    const char* base = std::getenv("VEX_TEST_TMP");
    std::string root = base && *base ? base : "/tmp";
    std::filesystem::create_directories(root);
    std::string tmpl = root + "/registry-XXXXXX";
    // mkdtemp rewrites the XXXXXX in place through the writable buffer, so dir_ is copied only
    // afterwards and each test gets a distinct directory.
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    ASSERT_EQ(VorrelSetRegistryPath((dir_ + "/registry.db").c_str()), ERROR_SUCCESS);
    // Every test therefore starts with this four-level path present, and key_ starts with no
    // values or subkeys.
    ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Tessaryn\\Mail\\Private", &key_), ERROR_SUCCESS);
  }
  void TearDown() override {
    // key_ is closed before the file is dropped, while the registry it was opened in is still
    // chosen.
    RegCloseKey(key_);
    VorrelSetRegistryPath(nullptr);  // opens nothing until the next call
    std::filesystem::remove_all(dir_);
  }

  // Empty data is passed as a null pointer with size 0; a null pointer with a non-zero size is
  // refused, as BadArgumentsAreRefused checks.
  LSTATUS set(const char* name, DWORD type, const Bytes& data) {
    return RegSetValueExA(key_, name, 0, type, data.empty() ? nullptr : data.data(), static_cast<DWORD>(data.size()));
  }

  std::string dir_;
  HKEY key_ = nullptr;
};

// Each case is written, then queried twice: once with a null buffer for type and size only, then
// into a buffer 8 bytes larger than the data, to show the size reported is the stored size and not
// the capacity.
TEST_F(RegistryTest, EveryValueTypeRoundTrips) {
  struct Case {
    const char* name;
    DWORD type;
    Bytes data;
  } cases[] = {
      {"Text", REG_SZ, bytes("hello", 6)},
      {"Expandable", REG_EXPAND_SZ, bytes("%HOME%\\x", 9)},
      {"Binary", REG_BINARY, bytes("\0\x01\0\xff", 4)},
      {"EmptyBinary", REG_BINARY, {}},
      {"Number", REG_DWORD, bytes("\x78\x56\x34\x12", 4)},
      {"List", REG_MULTI_SZ, bytes("a\0bc\0\0", 6)},
      {"EmptyList", REG_MULTI_SZ, bytes("\0", 1)},
      {"Untyped", REG_NONE, bytes("x", 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(set(c.name, c.type, c.data), ERROR_SUCCESS);
    // type starts at 99, so a call that failed to write it would be seen.
    DWORD type = 99, size = 0;
    ASSERT_EQ(RegQueryValueExA(key_, c.name, nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(size, c.data.size());
    Bytes out(c.data.size() + 8, 0xAA);
    size = static_cast<DWORD>(out.size());
    type = 99;
    ASSERT_EQ(RegQueryValueExA(key_, c.name, nullptr, &type, out.data(), &size), ERROR_SUCCESS);
    EXPECT_EQ(type, c.type);
    ASSERT_EQ(size, c.data.size());
    EXPECT_EQ(Bytes(out.begin(), out.begin() + size), c.data);
  }
  // Rewriting changes type and data.
  ASSERT_EQ(set("Text", REG_DWORD, bytes("\1\0\0\0", 4)), ERROR_SUCCESS);
  DWORD type = 0, value = 0, size = sizeof value;
  // The value is read back under a lower-case name, so this also checks that value names match
  // without regard to case.
  ASSERT_EQ(RegQueryValueExA(key_, "text", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_DWORD);
  EXPECT_EQ(value, 1u);
}

TEST_F(RegistryTest, SmallBufferGivesMoreDataAndTheSizeNeeded) {
  // The stored value is 6 bytes, "hello" and its NUL.
  ASSERT_EQ(set("Text", REG_SZ, bytes("hello", 6)), ERROR_SUCCESS);
  struct Case {
    DWORD capacity;
    LSTATUS result;
  } cases[] = {{0, ERROR_MORE_DATA}, {5, ERROR_MORE_DATA}, {6, ERROR_SUCCESS}, {7, ERROR_SUCCESS}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.capacity);
    Bytes out(8, 0xAA);
    DWORD size = c.capacity, type = 0;
    EXPECT_EQ(RegQueryValueExA(key_, "Text", nullptr, &type, out.data(), &size), c.result);
    EXPECT_EQ(size, 6u);
    EXPECT_EQ(type, REG_SZ);
    if (c.result == ERROR_MORE_DATA) {
      EXPECT_EQ(out, Bytes(8, 0xAA));  // left as it was
    } else {
      EXPECT_STREQ(reinterpret_cast<char*>(out.data()), "hello");
    }
  }
}

// For "list missing both", "a\0b" is stored as 3 bytes; a 6-byte buffer gets two NULs added after
// b, the sixth byte stays 0xAA, and size still reads 3. With exactly the stored size, as in "text
// without room", nothing is added and the call still succeeds.
TEST_F(RegistryTest, StringsStoredWithoutTerminatorReadBackTerminatedWhenRoomAllows) {
  struct Case {
    const char* label;
    DWORD type;
    Bytes stored;
    DWORD capacity;
    Bytes expected;  // the caller's buffer afterwards (0xAA: untouched)
  } cases[] = {
      {"text with room", REG_SZ, bytes("abc", 3), 5, bytes("abc\0\xAA", 5)},
      {"text without room", REG_SZ, bytes("abc", 3), 3, bytes("abc", 3)},
      {"empty text", REG_SZ, {}, 2, bytes("\0\xAA", 2)},
      {"list missing both", REG_MULTI_SZ, bytes("a\0b", 3), 6, bytes("a\0b\0\0\xAA", 6)},
      {"list missing one", REG_MULTI_SZ, bytes("a\0", 2), 4, bytes("a\0\0\xAA", 4)},
      {"list room for one", REG_MULTI_SZ, bytes("a", 1), 2, bytes("a\0", 2)},
      {"binary untouched", REG_BINARY, bytes("abc", 3), 4, bytes("abc\xAA", 4)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ASSERT_EQ(set("Value", c.type, c.stored), ERROR_SUCCESS);
    Bytes out(c.capacity, 0xAA);
    DWORD size = c.capacity;
    ASSERT_EQ(RegQueryValueExA(key_, "Value", nullptr, nullptr, out.data(), &size), ERROR_SUCCESS);
    EXPECT_EQ(size, c.stored.size());  // the stored size, terminators not counted
    EXPECT_EQ(out, c.expected);
  }
}

// One create call makes both missing levels, Counters and Deep.
TEST_F(RegistryTest, CreateMakesEveryLevelAndNamesIgnoreCase) {
  HKEY deep = nullptr, again = nullptr;
  ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Tessaryn\\Mail\\Counters\\Deep", &deep), ERROR_SUCCESS);
  // The open uses a different case at every level and must reach the same key as deep.
  ASSERT_EQ(RegOpenKeyA(HKEY_LOCAL_MACHINE, "software\\TESSARYN\\mail\\counters\\deep", &again), ERROR_SUCCESS);
  DWORD one = 1;
  ASSERT_EQ(RegSetValueExA(deep, "MailNumber", 0, REG_DWORD, reinterpret_cast<BYTE*>(&one), 4), ERROR_SUCCESS);
  DWORD value = 0, size = 4;
  // The value is written through deep and read through again, under a differently cased name.
  EXPECT_EQ(RegQueryValueExA(again, "MAILNUMBER", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(value, 1u);
  // Creating what exists opens it; the first spelling of a name is kept.
  HKEY same = nullptr;
  ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\TESSARYN", &same), ERROR_SUCCESS);
  char name[256];
  // Tessaryn holds only Mail, made by SetUp and by the create above, so index 0 must be that key
  // in its first spelling.
  ASSERT_EQ(RegEnumKeyA(same, 0, name, sizeof name), ERROR_SUCCESS);
  EXPECT_STREQ(name, "Mail");
  for (HKEY k : {deep, again, same}) EXPECT_EQ(RegCloseKey(k), ERROR_SUCCESS);
}

TEST_F(RegistryTest, MissingKeysAndValuesGiveFileNotFound) {
  // k is preset to a non-null value (its own address) so the next check shows a failed open resets
  // the result to null.
  HKEY k = reinterpret_cast<HKEY>(&k);
  EXPECT_EQ(RegOpenKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Nobody", &k), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(k, nullptr);
  // A missing intermediate level gives the same code as a missing final one.
  EXPECT_EQ(RegOpenKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Nobody\\Deeper", &k), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegOpenKeyA(HKEY_USERS, "SOFTWARE", &k), ERROR_FILE_NOT_FOUND);  // roots are separate trees
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueExA(key_, "Missing", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteValueA(key_, "Missing"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteKeyA(key_, "Missing"), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, NullAndEmptyValueNamesAreTheDefaultValue) {
  // The default value is written with a null name and then read and deleted under "", showing both
  // spellings reach the same value.
  ASSERT_EQ(set(nullptr, REG_SZ, bytes("d", 2)), ERROR_SUCCESS);
  char out[4];
  DWORD size = sizeof out;
  ASSERT_EQ(RegQueryValueExA(key_, "", nullptr, nullptr, reinterpret_cast<BYTE*>(out), &size), ERROR_SUCCESS);
  EXPECT_STREQ(out, "d");
  EXPECT_EQ(RegDeleteValueA(key_, ""), ERROR_SUCCESS);
  EXPECT_EQ(RegQueryValueExA(key_, nullptr, nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, SubkeysEnumerateInNameOrder) {
  // The keys are created out of order and in mixed case, so name order that ignores case puts
  // "Alpha" before "beta".
  for (const char* name : {"beta", "Alpha", "gamma"}) {
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyA(key_, name, &k), ERROR_SUCCESS);
    RegCloseKey(k);
  }
  const char* expected[] = {"Alpha", "beta", "gamma"};
  // The second round repeats the listing, so later calls must still give the same order.
  for (int round = 0; round < 2; ++round) {  // the same order every time
    for (DWORD i = 0; i < 3; ++i) {
      SCOPED_TRACE(i);
      char name[256];
      ASSERT_EQ(RegEnumKeyA(key_, i, name, sizeof name), ERROR_SUCCESS);
      EXPECT_STREQ(name, expected[i]);
    }
    char name[256];
    EXPECT_EQ(RegEnumKeyA(key_, 3, name, sizeof name), ERROR_NO_MORE_ITEMS);
  }
  struct Case {
    DWORD capacity;
    LSTATUS result;
  } cases[] = {{0, ERROR_MORE_DATA}, {5, ERROR_MORE_DATA}, {6, ERROR_SUCCESS}};  // "Alpha" and its NUL
  for (const Case& c : cases) {
    SCOPED_TRACE(c.capacity);
    char name[8];
    std::memset(name, 'x', sizeof name);
    // enum_key refuses when the name length is at least the capacity: "Alpha" is 5 characters, so
    // 5 fails and 6 succeeds.
    EXPECT_EQ(RegEnumKeyA(key_, 0, name, c.capacity), c.result);
    if (c.result == ERROR_MORE_DATA) {
      // On ERROR_MORE_DATA enum_key returns before copying, so the buffer keeps its fill.
      EXPECT_EQ(name[0], 'x');
    }
  }
}

TEST_F(RegistryTest, ValuesEnumerateInTheOrderFirstWritten) {
  ASSERT_EQ(set("Zeta", REG_SZ, bytes("z", 2)), ERROR_SUCCESS);
  ASSERT_EQ(set("Eta", REG_DWORD, bytes("\1\0\0\0", 4)), ERROR_SUCCESS);
  ASSERT_EQ(set("Alpha", REG_BINARY, bytes("abc", 3)), ERROR_SUCCESS);
  // Rewriting under ZETA replaces the data, so Zeta's size becomes 3 ("zz" and NUL), but the value
  // keeps its first place and its first spelling.
  ASSERT_EQ(set("ZETA", REG_SZ, bytes("zz", 3)), ERROR_SUCCESS);  // rewrite keeps place and spelling
  struct Expected {
    const char* name;
    DWORD type;
    DWORD size;
  } expected[] = {{"Zeta", REG_SZ, 3}, {"Eta", REG_DWORD, 4}, {"Alpha", REG_BINARY, 3}};
  for (DWORD i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    char name[256];
    BYTE data[16];
    DWORD name_size = sizeof name, type = 0, data_size = sizeof data;
    ASSERT_EQ(RegEnumValueA(key_, i, name, &name_size, nullptr, &type, data, &data_size), ERROR_SUCCESS);
    EXPECT_STREQ(name, expected[i].name);
    // The reported name size excludes the terminating NUL.
    EXPECT_EQ(name_size, std::strlen(expected[i].name));
    EXPECT_EQ(type, expected[i].type);
    EXPECT_EQ(data_size, expected[i].size);
  }
  char name[256];
  DWORD name_size = sizeof name;
  EXPECT_EQ(RegEnumValueA(key_, 3, name, &name_size, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
}

TEST_F(RegistryTest, EnumValueReportsSmallBuffers) {
  ASSERT_EQ(set("Name", REG_SZ, bytes("value", 6)), ERROR_SUCCESS);
  struct Case {
    const char* label;
    DWORD name_capacity;
    DWORD data_capacity;
    bool with_data;
    LSTATUS result;
    bool name_written;
    DWORD data_size_after;
  } cases[] = {
      {"name too small", 4, 16, true, ERROR_MORE_DATA, false, 16},
      {"data too small", 5, 5, true, ERROR_MORE_DATA, true, 6},
      {"size only", 5, 0, false, ERROR_SUCCESS, true, 6},
      {"both fit", 5, 6, true, ERROR_SUCCESS, true, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    char name[8];
    std::memset(name, 'x', sizeof name);
    BYTE data[16];
    DWORD name_size = c.name_capacity, data_size = c.data_capacity, type = 0;
    EXPECT_EQ(RegEnumValueA(key_, 0, name, &name_size, nullptr, &type, c.with_data ? data : nullptr, &data_size),
              c.result);
    EXPECT_EQ(data_size, c.data_size_after);
    if (c.name_written) {
      EXPECT_STREQ(name, "Name");
      EXPECT_EQ(name_size, 4u);
      EXPECT_EQ(type, REG_SZ);
    } else {
      EXPECT_EQ(name[0], 'x');
      EXPECT_EQ(name_size, c.name_capacity);
    }
  }
}

TEST_F(RegistryTest, DeletingKeysAndValues) {
  HKEY parent = nullptr, child = nullptr;
  // Parent is created on the way to Child, and then opened by its own path.
  ASSERT_EQ(RegCreateKeyA(key_, "Parent\\Child", &child), ERROR_SUCCESS);
  ASSERT_EQ(RegOpenKeyA(key_, "Parent", &parent), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExA(parent, "V", 0, REG_SZ, reinterpret_cast<const BYTE*>("v"), 2), ERROR_SUCCESS);

  EXPECT_EQ(RegDeleteKeyA(key_, "Parent"), ERROR_ACCESS_DENIED);  // has a subkey
  EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, ""), ERROR_ACCESS_DENIED);  // roots stay
  // The path reaches Child under a different case, and Child has no subkeys, so it can go.
  EXPECT_EQ(RegDeleteKeyA(key_, "Parent\\CHILD"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValueA(parent, "v"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValueA(parent, "v"), ERROR_FILE_NOT_FOUND);
  ASSERT_EQ(RegSetValueExA(parent, "W", 0, REG_SZ, reinterpret_cast<const BYTE*>("w"), 2), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKeyA(parent, ""), ERROR_SUCCESS);  // the key itself, values and all

  // Handles to deleted keys stay valid handles to a deleted key.
  char name[256];
  DWORD size = sizeof name;
  HKEY k = nullptr;
  // parent was deleted at 635 and child at 631. Both stay usable handles, and every call through
  // them reports ERROR_KEY_DELETED rather than ERROR_INVALID_HANDLE.
  for (HKEY gone : {parent, child}) {
    EXPECT_EQ(RegQueryValueExA(gone, "W", nullptr, nullptr, nullptr, &size), ERROR_KEY_DELETED);
    EXPECT_EQ(RegSetValueExA(gone, "W", 0, REG_SZ, reinterpret_cast<const BYTE*>("w"), 2), ERROR_KEY_DELETED);
    EXPECT_EQ(RegEnumKeyA(gone, 0, name, sizeof name), ERROR_KEY_DELETED);
    EXPECT_EQ(RegCreateKeyA(gone, "New", &k), ERROR_KEY_DELETED);
  }
  // A key made again at the same path is another key.
  HKEY remade = nullptr;
  ASSERT_EQ(RegCreateKeyA(key_, "Parent", &remade), ERROR_SUCCESS);
  EXPECT_EQ(RegQueryValueExA(remade, "W", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
  // The old handle still reports the deleted key, so a handle is tied to the key it opened, not to
  // its path.
  EXPECT_EQ(RegQueryValueExA(parent, "W", nullptr, nullptr, nullptr, &size), ERROR_KEY_DELETED);
  // Closing handles to deleted keys still succeeds.
  for (HKEY h : {parent, child, remade}) EXPECT_EQ(RegCloseKey(h), ERROR_SUCCESS);
}

TEST_F(RegistryTest, UnknownClosedAndForeignHandlesAreRefused) {
  struct NotAKey : vorrel::Object {};
  HANDLE foreign = vorrel::register_object(std::make_shared<NotAKey>());
  HKEY closed = nullptr;
  ASSERT_EQ(RegOpenKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE", &closed), ERROR_SUCCESS);
  ASSERT_EQ(RegCloseKey(closed), ERROR_SUCCESS);
  int dummy = 0;
  // The table holds a null handle, an address that was never a handle, a closed key handle, a
  // registered object that is not a key, and a fixed integer value.
  HKEY bad[] = {nullptr, reinterpret_cast<HKEY>(&dummy), closed, static_cast<HKEY>(foreign),
                reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000004u))};
  for (HKEY h : bad) {
    SCOPED_TRACE(reinterpret_cast<uintptr_t>(h));
    // The last error is set beforehand so the check after the calls shows none of them changed it.
    SetLastError(77);
    HKEY k = nullptr;
    char name[16];
    DWORD size = sizeof name;
    EXPECT_EQ(RegOpenKeyA(h, "x", &k), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegCreateKeyA(h, "x", &k), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegCloseKey(h), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegQueryValueExA(h, "x", nullptr, nullptr, nullptr, &size), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegSetValueExA(h, "x", 0, REG_BINARY, nullptr, 0), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegDeleteValueA(h, "x"), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegDeleteKeyA(h, "x"), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegEnumKeyA(h, 0, name, sizeof name), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegEnumValueA(h, 0, name, &size, nullptr, nullptr, nullptr, nullptr), ERROR_INVALID_HANDLE);
    EXPECT_EQ(GetLastError(), 77u);  // registry calls leave the last error alone
  }
  // The foreign object is not a key, so it is closed through the general CloseHandle.
  EXPECT_TRUE(CloseHandle(foreign));
  EXPECT_EQ(RegCloseKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);  // roots close as a no-op
}

TEST_F(RegistryTest, BadArgumentsAreRefused) {
  BYTE data[4];
  DWORD size = sizeof data, reserved = 0;
  char name[8];
  EXPECT_EQ(RegOpenKeyA(key_, "x", nullptr), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegQueryValueExA(key_, "x", nullptr, nullptr, data, nullptr), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegQueryValueExA(key_, "x", &reserved, nullptr, nullptr, &size), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegSetValueExA(key_, "x", 0, REG_BINARY, nullptr, 4), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegDeleteKeyA(key_, nullptr), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegEnumKeyA(key_, 0, nullptr, 8), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegEnumValueA(key_, 0, name, nullptr, nullptr, nullptr, nullptr, nullptr), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegEnumValueA(key_, 0, nullptr, &size, nullptr, nullptr, nullptr, nullptr), ERROR_INVALID_PARAMETER);

  // Key names are limited to 255 characters, so they fit a 256-byte buffer.
  HKEY k = nullptr;
  // A 256-character name is refused and a 255-character one accepted.
  EXPECT_EQ(RegCreateKeyA(key_, std::string(256, 'k').c_str(), &k), ERROR_INVALID_PARAMETER);
  ASSERT_EQ(RegCreateKeyA(key_, std::string(255, 'k').c_str(), &k), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(k), ERROR_SUCCESS);
}

TEST_F(RegistryTest, SwitchingFilesLeavesKeysOfTheOldOneBehind) {
  ASSERT_EQ(set("Old", REG_SZ, bytes("o", 2)), ERROR_SUCCESS);
  std::string other = dir_ + "/sub/dir/other.db";  // missing directories are made
  ASSERT_EQ(VorrelSetRegistryPath(other.c_str()), ERROR_SUCCESS);
  DWORD size = 0;
  // key_ belongs to the previous file, so after the switch it reports the key as deleted.
  EXPECT_EQ(RegQueryValueExA(key_, "Old", nullptr, nullptr, nullptr, &size), ERROR_KEY_DELETED);
  HKEY k = nullptr;
  // The new file starts empty: the root exists but has no SOFTWARE below it.
  EXPECT_EQ(RegOpenKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE", &k), ERROR_FILE_NOT_FOUND);

  // A file that cannot be opened stays chosen: calls fail rather than go elsewhere.
  EXPECT_EQ(VorrelSetRegistryPath(dir_.c_str()), ERROR_CANTOPEN);
  EXPECT_NE(RegOpenKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE", &k), ERROR_SUCCESS);

  // Switching back to the first file finds its keys and values still in place.
  ASSERT_EQ(VorrelSetRegistryPath((dir_ + "/registry.db").c_str()), ERROR_SUCCESS);
  ASSERT_EQ(RegOpenKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Tessaryn\\Mail\\Private", &k), ERROR_SUCCESS);
  EXPECT_EQ(RegQueryValueExA(k, "Old", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(k), ERROR_SUCCESS);
  // Handles opened before a switch stay deleted even after switching back to the same file.
  EXPECT_EQ(RegQueryValueExA(key_, "Old", nullptr, nullptr, nullptr, &size), ERROR_KEY_DELETED);
}

}  // namespace
