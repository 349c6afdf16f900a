// registry_values_test.cpp - typed reads and writes, on a key and on a key path.

#include <cstdlib>
#include <cstring>
#include <string>

#include "config/registry_test_fixture.h"
#include "vex/codes.h"
#include "vex/config.h"

namespace vex::config::test {
namespace {

using RegValues = RegistryTest;

// Marks the caller's buffer so that an untouched one can be told apart.
constexpr char kUntouched[] = "untouched";

// Builds a std::string from a pointer and an explicit size, so that embedded NULs such as those in
// "a\0bc\0\0" (6 bytes) are kept instead of ending the string at the first terminator.
std::string bytes(const char *data, size_t size) { return std::string(data, size); }

// A string reader either copies the whole stored text or returns kRegNoValue and leaves the buffer
// holding kUntouched. It never returns a cut prefix. The stored size must be strictly less than
// OutSize. For example, "abc" stored with its terminator is 4 bytes: OutSize 4 is refused and 5
// succeeds. The same text stored without a terminator is 3 bytes, so OutSize 4 is enough.
TEST_F(RegValues, StringReadersRefuseRatherThanCut) {
  enum Reader { kStr, kExpStr };
  struct Case {
    const char *label;
    DWORD type;
    std::string data;  // stored as is, terminators included
    Reader reader;
    int out_size;
    int want;
    std::string out;  // kUntouched when the reader must leave Out alone
  };
  // Four bytes: the three letters plus a stored terminator.
  const std::string abc("abc", 4);
  const Case cases[] = {
      {"fits", REG_SZ, abc, kStr, 5, kOk, "abc"},
      {"size with terminator equals OutSize", REG_SZ, abc, kStr, 4, kRegNoValue, kUntouched},
      {"too small", REG_SZ, abc, kStr, 2, kRegNoValue, kUntouched},
      {"one-byte buffer", REG_SZ, abc, kStr, 1, kRegNoValue, kUntouched},
      {"zero size", REG_SZ, abc, kStr, 0, kRegNoValue, kUntouched},
      {"negative size", REG_SZ, abc, kStr, -5, kRegNoValue, kUntouched},
      {"empty text", REG_SZ, std::string(1, '\0'), kStr, 2, kOk, ""},
      {"empty text, one-byte buffer", REG_SZ, std::string(1, '\0'), kStr, 1, kRegNoValue, kUntouched},
      {"stored without terminator", REG_SZ, "abc", kStr, 4, kOk, "abc"},
      {"expandable read as plain", REG_EXPAND_SZ, abc, kStr, 50, kRegNoValue, kUntouched},
      {"plain read as expandable", REG_SZ, abc, kExpStr, 50, kRegNoValue, kUntouched},
      {"expandable stays unexpanded", REG_EXPAND_SZ, std::string("%HOME%/x", 9), kExpStr, 50, kOk, "%HOME%/x"},
      {"number read as text", REG_DWORD, std::string("\1\0\0\0", 4), kStr, 50, kRegNoValue, kUntouched},
      {"largest scratch value", REG_SZ, std::string(kRegStringScratch - 1, 'x') + '\0', kStr, 20000, kOk,
       std::string(kRegStringScratch - 1, 'x')},
      {"past the scratch buffer", REG_SZ, std::string(kRegStringScratch, 'x') + '\0', kStr, 20000, kRegNoValue,
       kUntouched},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    // Each case overwrites the single value "Text", so a case sees only its own type and bytes,
    // never those of the case before it.
    put("Text", c.type, c.data.data(), static_cast<DWORD>(c.data.size()));
    // The buffer is static, so its 20001 bytes stay off the stack. That is room for the 20000-byte
    // cases plus one guard byte past them. It is refilled at the start of every case.
    static char out[20001];
    // The 'Z' fill followed by kUntouched leaves a known text at the front and a guard pattern
    // after it. std::string(out) then stops at kUntouched's own terminator when the reader writes
    // nothing.
    std::memset(out, 'Z', sizeof out);
    std::strcpy(out, kUntouched);
    int rc = c.reader == kStr ? RegGetStr(key_, "Text", out, c.out_size) : RegGetExpStr(key_, "Text", out, c.out_size);
    EXPECT_EQ(rc, c.want);
    EXPECT_EQ(std::string(out), c.out);
    // The guard byte is checked only when OutSize is larger than kUntouched's 10 bytes. At smaller
    // sizes, out[OutSize] falls inside "untouched" or its terminator and is not 'Z'.
    if (c.out_size > static_cast<int>(sizeof kUntouched)) {
      EXPECT_EQ(out[c.out_size], 'Z') << "wrote past the caller's size";
    }
  }
  // A missing value must not touch the caller's text. A null output buffer is refused as well.
  char out[8] = "same";
  EXPECT_EQ(RegGetStr(key_, "Missing", out, sizeof out), kRegNoValue);
  EXPECT_STREQ(out, "same");
  EXPECT_EQ(RegGetStr(key_, "Text", nullptr, 10), kRegNoValue);
}

// Every stored value is read by all three readers. RegGetInt and RegGetLong accept only REG_DWORD.
// RegGetInt64 accepts only REG_BINARY of at most 8 bytes. A refused read leaves its output at
// kKeep. Shorter binary data fills the low bytes first, so "\1\2\3" reads as 0x030201 and 9 bytes
// are refused.
TEST_F(RegValues, NumberReadersTakeOnlyTheirType) {
  struct Case {
    const char *label;
    DWORD type;
    std::string data;
    int want_int;  // result of RegGetInt and RegGetLong
    int32_t as_int;
    uint32_t as_long;
    int want_int64;
    int64_t as_int64;
  };
  // kKeep fits all three output types, so one value marks "not written" for each of them.
  const int32_t kKeep = 77;
  const Case cases[] = {
      {"dword", REG_DWORD, std::string("\xff\xff\xff\xff", 4), kOk, -1, 0xffffffffu, kRegNoValue, kKeep},
      {"dword 5", REG_DWORD, std::string("\5\0\0\0", 4), kOk, 5, 5, kRegNoValue, kKeep},
      {"binary 8", REG_BINARY, std::string("\1\0\0\0\2\0\0\0", 8), kRegNoValue, kKeep, kKeep, kOk,
       (int64_t{2} << 32) | 1},
      {"binary short reads zero-extended", REG_BINARY, std::string("\1\2\3", 3), kRegNoValue, kKeep, kKeep, kOk,
       0x030201},
      {"binary 9 is too long", REG_BINARY, std::string(9, '\1'), kRegNoValue, kKeep, kKeep, kRegNoValue, kKeep},
      {"text", REG_SZ, std::string("5", 2), kRegNoValue, kKeep, kKeep, kRegNoValue, kKeep},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    put("Number", c.type, c.data.data(), static_cast<DWORD>(c.data.size()));
    // The outputs are reset for each case, so a value left by an earlier case cannot hide a reader
    // that failed to write.
    int32_t as_int = kKeep;
    uint32_t as_long = kKeep;
    int64_t as_int64 = kKeep;
    EXPECT_EQ(RegGetInt(key_, "Number", &as_int), c.want_int);
    // RegGetLong shares want_int with RegGetInt. The first case shows the same four bytes read as
    // -1 signed and 0xffffffff unsigned.
    EXPECT_EQ(RegGetLong(key_, "Number", &as_long), c.want_int);
    EXPECT_EQ(RegGetInt64(key_, "Number", &as_int64), c.want_int64);
    EXPECT_EQ(as_int, c.as_int);
    EXPECT_EQ(as_long, c.as_long);
    EXPECT_EQ(as_int64, c.as_int64);
  }
  int32_t v = kKeep;
  EXPECT_EQ(RegGetInt(key_, "Missing", &v), kRegNoValue);
  EXPECT_EQ(v, kKeep);
  EXPECT_EQ(RegGetInt(key_, "Number", nullptr), kRegNoValue);
}

// Each writer stores into "V", and the fixture's stored helper returns the raw type and bytes.
// Strings keep their terminator. 32-bit numbers are four little-endian bytes, as 0x01020304
// becoming "\4\3\2\1" shows. RegSetInt64 writes its first argument as the low word of an 8-byte
// REG_BINARY value.
TEST_F(RegValues, WritersStoreTypeAndBytes) {
  struct Case {
    const char *label;
    int (*write)(HKEY key);
    DWORD type;
    std::string data;
  };
  const Case cases[] = {
      {"text", [](HKEY k) { return RegSetStr(k, "V", "abc"); }, REG_SZ, bytes("abc", 4)},
      {"empty text", [](HKEY k) { return RegSetStr(k, "V", ""); }, REG_SZ, bytes("", 1)},
      {"expandable", [](HKEY k) { return RegSetExpStr(k, "V", "%X%"); }, REG_EXPAND_SZ, bytes("%X%", 4)},
      {"int", [](HKEY k) { return RegSetInt(k, "V", -2); }, REG_DWORD, bytes("\xfe\xff\xff\xff", 4)},
      {"long", [](HKEY k) { return RegSetLong(k, "V", 0x01020304u); }, REG_DWORD, bytes("\4\3\2\1", 4)},
      {"int64 low word first", [](HKEY k) { return RegSetInt64(k, "V", 1, 2); }, REG_BINARY,
       bytes("\1\0\0\0\2\0\0\0", 8)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(c.write(key_), kOk);
    DWORD type = REG_NONE;
    std::string data;
    // ASSERT stops the whole test when the value was not stored, since the type and data checks
    // would then compare against nothing.
    ASSERT_TRUE(stored("V", &type, &data));
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(data, c.data);
  }
}

// The stored list is the first MaxLength bytes of the caller's list plus one NUL, ending early at
// the list's own end. With "a\0bc\0\0": limit 2 gives "a\0" + NUL = "a\0\0", limit 4 gives
// "a\0bc\0", and limit 100 gives the six bytes unchanged. Zero and negative limits store a lone
// NUL.
TEST_F(RegValues, StringListsWriteUpToTheirLimit) {
  struct Case {
    const char *label;
    std::string list;  // the caller's bytes, exactly
    int max_length;
    std::string want;
  };
  // Two strings, "a" and "bc", closed by an empty string.
  const std::string two = bytes("a\0bc\0\0", 6);
  const Case cases[] = {
      {"whole list", two, 100, two},
      {"limit at the list's end", two, 5, two},
      {"cut inside a string", two, 4, bytes("a\0bc\0", 5)},
      {"cut after the first string", two, 2, bytes("a\0\0", 3)},
      {"cut at one byte", two, 1, bytes("a\0", 2)},
      {"limit 0", two, 0, bytes("\0", 1)},
      {"negative limit", two, -3, bytes("\0", 1)},
      {"empty list", bytes("\0", 1), 100, bytes("\0", 1)},
      // No terminator within the limit: only MaxLength + 1 bytes are read.
      {"unterminated", std::string(8, 'x'), 7, std::string(7, 'x') + '\0'},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    // An exact-size heap copy lets the sanitizers catch any read past it.
    char *list = static_cast<char *>(std::malloc(c.list.size()));
    std::memcpy(list, c.list.data(), c.list.size());
    EXPECT_EQ(RegSetMultiStr(key_, "L", list, c.max_length), kOk);
    // The list is freed straight after the call, so the checks below read only what was written to
    // the registry.
    std::free(list);
    DWORD type = REG_NONE;
    std::string data;
    ASSERT_TRUE(stored("L", &type, &data));
    EXPECT_EQ(type, REG_MULTI_SZ);
    EXPECT_EQ(data, c.want);
  }
  // A null list is stored as an empty list, a single NUL byte.
  EXPECT_EQ(RegSetMultiStr(key_, "L", nullptr, 10), kOk);
  DWORD type = REG_NONE;
  std::string data;
  ASSERT_TRUE(stored("L", &type, &data));
  EXPECT_EQ(data, bytes("\0", 1));
}

// The six-byte list reads back only when OutSize is larger than its stored size: 7 succeeds and 6
// fails. On success the data is copied and out[OutSize-1] is set to NUL, while out[OutSize] stays
// 'Z'. With OutSize 20, out[19] is cleared even though the list ends at out[5]. A failed read
// writes nothing.
TEST_F(RegValues, StringListsReadBackWithTheLastByteCleared) {
  const std::string two = bytes("a\0bc\0\0", 6);
  struct Case {
    const char *label;
    int out_size;
    int want;
  };
  const Case cases[] = {
      {"room to spare", 20, kOk}, {"one more than stored", 7, kOk}, {"exactly stored", 6, kRegNoValue},
      {"too small", 3, kRegNoValue}, {"zero", 0, kRegNoValue},
  };
  ASSERT_EQ(RegSetMultiStr(key_, "L", two.data(), 100), kOk);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    char out[32];
    std::memset(out, 'Z', sizeof out);
    EXPECT_EQ(RegGetMultiStr(key_, "L", out, c.out_size), c.want);
    if (c.want == kOk) {
      EXPECT_EQ(bytes(out, two.size()), two);
      EXPECT_EQ(out[c.out_size - 1], '\0');
      EXPECT_EQ(out[c.out_size], 'Z');
    } else {
      EXPECT_EQ(out[0], 'Z');
    }
  }
  char out[32];
  // A REG_SZ value is refused by the list reader even though the buffer is large enough.
  put_text("T", REG_SZ, "abc");
  EXPECT_EQ(RegGetMultiStr(key_, "T", out, sizeof out), kRegNoValue);
}

// A null name writes the list under "no_name", and reading with an empty name finds that same
// value.
TEST_F(RegValues, UnnamedListsUseTheirStandInName) {
  const std::string one = bytes("x\0\0", 3);
  EXPECT_EQ(RegSetMultiStr(key_, nullptr, one.data(), 10), kOk);
  DWORD type = REG_NONE;
  std::string data;
  ASSERT_TRUE(stored("no_name", &type, &data));
  EXPECT_EQ(data, one);
  char out[8];
  EXPECT_EQ(RegGetMultiStr(key_, "", out, sizeof out), kOk);
  EXPECT_EQ(bytes(out, 3), one);
}

// Readers on a key that does not exist answer kRegNoValue and must not create the key. This is
// checked by opening the path under HKEY_LOCAL_MACHINE. Writers create the key, and each value
// reads back through the matching reader.
TEST_F(RegValues, PathFormsOpenOrCreateTheirKey) {
  const std::string path = std::string(kTestPath) + "\\Sub";
  char out[32] = "same";
  int32_t n = 0;
  uint32_t u = 0;
  int64_t w = 0;
  // Readers on a key that does not exist: absent, output untouched.
  EXPECT_EQ(RegGetString(path.c_str(), "S", out, sizeof out), kRegNoValue);
  EXPECT_EQ(RegGetExpString(path.c_str(), "S", out, sizeof out), kRegNoValue);
  EXPECT_EQ(RegGetDirectory(path.c_str(), "S", out, sizeof out), kRegNoValue);
  EXPECT_EQ(RegGetMultiString(path.c_str(), "S", out, sizeof out), kRegNoValue);
  EXPECT_EQ(RegGetInteger(path.c_str(), "N", &n), kRegNoValue);
  EXPECT_EQ(RegGetLongInteger(path.c_str(), "N", &u), kRegNoValue);
  EXPECT_EQ(RegGetInteger64(path.c_str(), "N", &w), kRegNoValue);
  EXPECT_STREQ(out, "same");
  HKEY probe = nullptr;
  EXPECT_NE(RegOpenKeyA(HKEY_LOCAL_MACHINE, path.c_str(), &probe), ERROR_SUCCESS) << "a reader created the key";

  // Writers create it.
  EXPECT_EQ(RegSetString(path.c_str(), "S", "text"), kOk);
  EXPECT_EQ(RegSetExpString(path.c_str(), "E", "%X%"), kOk);
  EXPECT_EQ(RegSetInteger(path.c_str(), "I", -9), kOk);
  EXPECT_EQ(RegSetLongInteger(path.c_str(), "L", 9), kOk);
  EXPECT_EQ(RegSetInteger64(path.c_str(), "W", 3, 4), kOk);
  // The literal "m\0" carries an implicit third NUL, so the value reads back as "m\0\0".
  EXPECT_EQ(RegSetMultiString(path.c_str(), "M", "m\0", 10), kOk);
  EXPECT_EQ(RegGetString(path.c_str(), "S", out, sizeof out), kOk);
  EXPECT_STREQ(out, "text");
  EXPECT_EQ(RegGetExpString(path.c_str(), "E", out, sizeof out), kOk);
  EXPECT_STREQ(out, "%X%");
  EXPECT_EQ(RegGetInteger(path.c_str(), "I", &n), kOk);
  EXPECT_EQ(n, -9);
  EXPECT_EQ(RegGetLongInteger(path.c_str(), "L", &u), kOk);
  EXPECT_EQ(u, 9u);
  EXPECT_EQ(RegGetInteger64(path.c_str(), "W", &w), kOk);
  // Arguments 3 and 4 give low word 3 and high word 4.
  EXPECT_EQ(w, (int64_t{4} << 32) | 3);
  EXPECT_EQ(RegGetMultiString(path.c_str(), "M", out, sizeof out), kOk);
  EXPECT_EQ(bytes(out, 3), bytes("m\0\0", 3));

  // Deletion under either name; a value already gone cannot be deleted.
  EXPECT_EQ(RegDelString(path.c_str(), "S"), kOk);
  EXPECT_EQ(RegDelInteger(path.c_str(), "I"), kOk);
  // Deleting a value that is already gone reports kRegDeleteFailed, not kOk.
  EXPECT_EQ(RegDelInteger(path.c_str(), "I"), kRegDeleteFailed);
  EXPECT_EQ(RegGetString(path.c_str(), "S", out, sizeof out), kRegNoValue);
}

// The last path component is 300 characters, so the key can never be created. RegSetInteger and
// both deleters still answer kOk here. Every other writer answers kRegNoValue.
TEST_F(RegValues, PathWritersOnAKeyThatCannotBeCreated) {
  // A key name longer than the registry allows can never be created.
  const std::string path = std::string(kTestPath) + "\\" + std::string(300, 'k');
  struct Case {
    const char *label;
    int (*write)(const char *path);
    int want;
  };
  const Case cases[] = {
      {"RegSetInteger answers 0", [](const char *p) { return RegSetInteger(p, "V", 1); }, kOk},
      {"RegDelString answers 0", [](const char *p) { return RegDelString(p, "V"); }, kOk},
      {"RegDelInteger answers 0", [](const char *p) { return RegDelInteger(p, "V"); }, kOk},
      {"RegSetLongInteger", [](const char *p) { return RegSetLongInteger(p, "V", 1); }, kRegNoValue},
      {"RegSetString", [](const char *p) { return RegSetString(p, "V", "x"); }, kRegNoValue},
      {"RegSetExpString", [](const char *p) { return RegSetExpString(p, "V", "x"); }, kRegNoValue},
      {"RegSetInteger64", [](const char *p) { return RegSetInteger64(p, "V", 1, 2); }, kRegNoValue},
      {"RegSetMultiString", [](const char *p) { return RegSetMultiString(p, "V", "", 1); }, kRegNoValue},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(c.write(path.c_str()), c.want);
  }
}

}  // namespace
}  // namespace vex::config::test
