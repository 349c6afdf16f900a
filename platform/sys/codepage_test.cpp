/*
 * Checks the Win32 conversion calls MultiByteToWideChar and WideCharToMultiByte, plus
 * IsValidCodePage, against fixed pairs of byte strings and UTF-16 units over many code pages. The
 * helpers widen and narrow make the two calls a caller normally makes: a size query with no
 * output, then a conversion into a buffer of exactly that size. The tests cover round trips,
 * NUL-terminated input, exact and one-short buffers, rejected arguments and flags with their error
 * codes, invalid input with and without the error flag, default characters, unpaired surrogates,
 * and conversions running in two threads at once. Each error check first clears the last error
 * with SetLastError(0), so a stale code cannot pass it.
 */
#include "vorrel/codepage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

using Wide = std::vector<WCHAR>;

// widen - the whole conversion the way callers do it: ask the size, then convert
Wide widen(UINT cp, const std::string& in, DWORD flags = 0) {
  // A null output with size 0 asks only for the count of UTF-16 units; the same flags go to both
  // calls so the count matches what the second call writes.
  int need = MultiByteToWideChar(cp, flags, in.data(), static_cast<int>(in.size()), nullptr, 0);
  // Covers failure as well as empty input: an empty string has length 0, which the calls reject,
  // so widen of "" returns an empty vector through this path.
  if (need <= 0) return {};
  Wide out(static_cast<size_t>(need));
  int got = MultiByteToWideChar(cp, flags, in.data(), static_cast<int>(in.size()), out.data(), need);
  // The conversion must write exactly the count the size query promised.
  EXPECT_EQ(got, need);
  return out;
}

// Passes default_char and used to both calls, so the size query counts the same substitutions the
// conversion makes.
std::string narrow(UINT cp, const Wide& in, const char* default_char = nullptr, BOOL* used = nullptr,
                   DWORD flags = 0) {
  int need = WideCharToMultiByte(cp, flags, in.data(), static_cast<int>(in.size()), nullptr, 0, default_char,
                                 used);
  if (need <= 0) return {};
  // The length is explicit, so no terminator is produced and the string holds exactly need bytes.
  std::string out(static_cast<size_t>(need), '\0');
  int got = WideCharToMultiByte(cp, flags, in.data(), static_cast<int>(in.size()), out.data(), need,
                                default_char, used);
  EXPECT_EQ(got, need);
  return out;
}

// Each case must widen to its units and, except for UTF-7, narrow back to the same bytes.
TEST(CodePage, RoundTripsThroughUtf16) {
  struct Case {
    UINT cp;
    std::string bytes;
    Wide wide;
  } cases[] = {
      {CP_UTF8, "h\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", {'h', 0xE9, 0x20AC, 0xD83D, 0xDE00}},
      {CP_ACP, "\xC3\xA9", {0xE9}},
      {28591, "a\xE9\xFF", {'a', 0xE9, 0xFF}},
      {1252, "\x80\x9F\xE9", {0x20AC, 0x0178, 0xE9}},  // euro sign at 0x80
      {28605, "\xA4\xBD", {0x20AC, 0x0153}},           // Latin-9 moved the euro to 0xA4
      {1250, "\x8A\xB9", {0x0160, 0x0105}},
      {1251, "\xC0\xFF", {0x0410, 0x044F}},
      {28592, "\xA9\xB1", {0x0160, 0x0105}},
      {20127, "plain", {'p', 'l', 'a', 'i', 'n'}},
      {20866, "\xC1\xE1", {0x0430, 0x0410}},
      {932, "\x82\xA0", {0x3042}},
      {50220, "a\x1B$B$\"\x1B(Bb", {'a', 0x3042, 'b'}},  // back to ASCII before the end
      {CP_UTF7, "Hi Mom -+Jjo--!", {'H', 'i', ' ', 'M', 'o', 'm', ' ', '-', 0x263A, '-', '!'}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cp);
    EXPECT_EQ(widen(c.cp, c.bytes), c.wide);
    // UTF-7 is checked by reading its own output back rather than by comparing bytes.
    if (c.cp == CP_UTF7) {
      // UTF-7 may write the same text more than one way; it must read back the same.
      EXPECT_EQ(widen(c.cp, narrow(c.cp, c.wide)), c.wide);
    } else {
      // used starts TRUE so EXPECT_FALSE proves the call wrote FALSE; UTF-8 gets a null pointer
      // because UTF-8 refuses used_default_char (see BadArgumentsAndFlags).
      BOOL used = TRUE;
      EXPECT_EQ(narrow(c.cp, c.wide, nullptr, c.cp == CP_UTF8 ? nullptr : &used), c.bytes);
      if (c.cp != CP_UTF8) {
        EXPECT_FALSE(used);
      }
    }
  }
}

// A length of -1 means the input ends at its NUL, and the NUL is converted and counted: "ab" gives
// 3 in both directions.
TEST(CodePage, TerminatedInputCountsTheNul) {
  for (UINT cp : {CP_UTF8, 1252u, 50220u, CP_UTF7}) {
    SCOPED_TRACE(cp);
    WCHAR wide[8];
    // The 0x55 fill shows whether anything is written past the three counted units.
    std::fill(std::begin(wide), std::end(wide), WCHAR{0x55});
    EXPECT_EQ(MultiByteToWideChar(cp, 0, "ab", -1, wide, 8), 3);
    EXPECT_EQ(wide[0], 'a');
    EXPECT_EQ(wide[2], 0);
    EXPECT_EQ(wide[3], 0x55);
    EXPECT_EQ(MultiByteToWideChar(cp, 0, "ab", -1, nullptr, 0), 3);

    // The NUL at index 2 ends the -1 input, so 'c' is never read; the result is 3 bytes, 'a', 'b'
    // and the NUL.
    const WCHAR in[] = {'a', 'b', 0, 'c'};
    // The 'z' fill shows that bytes[3] is left alone.
    char bytes[8] = "zzzzzzz";
    EXPECT_EQ(WideCharToMultiByte(cp, 0, in, -1, bytes, 8, nullptr, nullptr), 3);
    EXPECT_STREQ(bytes, "ab");
    EXPECT_EQ(bytes[3], 'z');
    // With an explicit length nothing is added.
    EXPECT_EQ(WideCharToMultiByte(cp, 0, in, 2, bytes, 8, nullptr, nullptr), 2);
  }
}

// For each case the size query's answer must fit exactly, and one unit less must fail as a whole.
TEST(CodePage, SizeQueryThenExactAndShortBuffers) {
  struct Case {
    UINT cp;
    std::string bytes;
  } cases[] = {
      {CP_UTF8, "\xE2\x82\xAC\xF0\x9F\x98\x80x"},
      {1252, "caf\xE9"},
      {932, "\x82\xA0\x82\xA2"},
      {50220, "\x1B$B$\"$$\x1B(B"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cp);
    const int n = static_cast<int>(c.bytes.size());
    const int wide_need = MultiByteToWideChar(c.cp, 0, c.bytes.data(), n, nullptr, 0);
    ASSERT_GT(wide_need, 0);
    // One extra unit holding 0x77 sits past the size given to the call, to catch an overrun.
    Wide wide(static_cast<size_t>(wide_need) + 1, 0x77);
    EXPECT_EQ(MultiByteToWideChar(c.cp, 0, c.bytes.data(), n, wide.data(), wide_need), wide_need);
    EXPECT_EQ(wide.back(), 0x77);  // nothing past the size given
    SetLastError(0);
    // A buffer one unit short gives 0 rather than a partial count, with ERROR_INSUFFICIENT_BUFFER.
    EXPECT_EQ(MultiByteToWideChar(c.cp, 0, c.bytes.data(), n, wide.data(), wide_need - 1), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));

    // Dropping the sentinel leaves exactly wide_need units to narrow.
    wide.pop_back();
    const int narrow_need = WideCharToMultiByte(c.cp, 0, wide.data(), wide_need, nullptr, 0, nullptr, nullptr);
    // Narrowing the widened text must need exactly the original byte count n.
    EXPECT_EQ(narrow_need, n);
    std::string out(static_cast<size_t>(narrow_need) + 1, '#');
    EXPECT_EQ(WideCharToMultiByte(c.cp, 0, wide.data(), wide_need, out.data(), narrow_need, nullptr, nullptr),
              narrow_need);
    EXPECT_EQ(out.back(), '#');
    EXPECT_EQ(out.substr(0, static_cast<size_t>(narrow_need)), c.bytes);
    SetLastError(0);
    EXPECT_EQ(WideCharToMultiByte(c.cp, 0, wide.data(), wide_need, out.data(), narrow_need - 1, nullptr, nullptr),
              0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    // The failed short call must not have touched the byte after the space it was given.
    EXPECT_EQ(out.back(), '#');
  }
}

// Every case must return 0 and set the stated error: ERROR_INVALID_PARAMETER for bad pointers,
// lengths, code pages or argument combinations, ERROR_INVALID_FLAGS for flags the code page does
// not take.
TEST(CodePage, BadArgumentsAndFlags) {
  const char* text = "abc";
  WCHAR wtext[] = {'a', 'b', 'c', 0};
  WCHAR wide[8];
  char bytes[8];
  BOOL used = FALSE;
  struct Case {
    const char* what;
    std::function<int()> call;
    DWORD error;
  } cases[] = {
      {"unknown code page", [&] { return MultiByteToWideChar(12345, 0, text, 3, wide, 8); },
       ERROR_INVALID_PARAMETER},
      {"UTF-16 is not for these calls", [&] { return MultiByteToWideChar(1200, 0, text, 3, wide, 8); },
       ERROR_INVALID_PARAMETER},
      {"unknown code page, narrowing",
       [&] { return WideCharToMultiByte(12345, 0, wtext, 3, bytes, 8, nullptr, nullptr); }, ERROR_INVALID_PARAMETER},
      {"null input", [&] { return MultiByteToWideChar(CP_UTF8, 0, nullptr, 3, wide, 8); }, ERROR_INVALID_PARAMETER},
      {"zero length", [&] { return MultiByteToWideChar(CP_UTF8, 0, text, 0, wide, 8); }, ERROR_INVALID_PARAMETER},
      {"length below -1", [&] { return MultiByteToWideChar(CP_UTF8, 0, text, -2, wide, 8); },
       ERROR_INVALID_PARAMETER},
      {"negative size", [&] { return MultiByteToWideChar(CP_UTF8, 0, text, 3, wide, -1); }, ERROR_INVALID_PARAMETER},
      {"null output with a size", [&] { return MultiByteToWideChar(CP_UTF8, 0, text, 3, nullptr, 8); },
       ERROR_INVALID_PARAMETER},
      {"null wide input", [&] { return WideCharToMultiByte(1252, 0, nullptr, 3, bytes, 8, nullptr, nullptr); },
       ERROR_INVALID_PARAMETER},
      {"zero wide length", [&] { return WideCharToMultiByte(1252, 0, wtext, 0, bytes, 8, nullptr, nullptr); },
       ERROR_INVALID_PARAMETER},
      {"same buffer both ways",
       [&] {
         // The output buffer is the input's own memory, and the call refuses it.
         return WideCharToMultiByte(1252, 0, wtext, 3, reinterpret_cast<char*>(wtext), 8, nullptr, nullptr);
       },
       ERROR_INVALID_PARAMETER},
      {"UTF-8 with a default char", [&] { return WideCharToMultiByte(CP_UTF8, 0, wtext, 3, bytes, 8, "?", nullptr); },
       ERROR_INVALID_PARAMETER},
      {"UTF-8 with used_default_char",
       [&] { return WideCharToMultiByte(CP_UTF8, 0, wtext, 3, bytes, 8, nullptr, &used); }, ERROR_INVALID_PARAMETER},
      {"UTF-7 with used_default_char",
       [&] { return WideCharToMultiByte(CP_UTF7, 0, wtext, 3, bytes, 8, nullptr, &used); }, ERROR_INVALID_PARAMETER},
      {"UTF-7 takes no flags", [&] { return MultiByteToWideChar(CP_UTF7, MB_ERR_INVALID_CHARS, text, 3, wide, 8); },
       ERROR_INVALID_FLAGS},
      {"ISO-2022-JP takes no flags", [&] { return MultiByteToWideChar(50220, MB_PRECOMPOSED, text, 3, wide, 8); },
       ERROR_INVALID_FLAGS},
      {"UTF-8 takes only the error flag",
       [&] { return MultiByteToWideChar(CP_UTF8, MB_PRECOMPOSED, text, 3, wide, 8); }, ERROR_INVALID_FLAGS},
      {"precomposed with composite",
       [&] { return MultiByteToWideChar(1252, MB_PRECOMPOSED | MB_COMPOSITE, text, 3, wide, 8); },
       ERROR_INVALID_FLAGS},
      {"flag nobody knows", [&] { return MultiByteToWideChar(1252, 0x1000, text, 3, wide, 8); }, ERROR_INVALID_FLAGS},
      {"error flag is for UTF-8 only",
       [&] { return WideCharToMultiByte(1252, WC_ERR_INVALID_CHARS, wtext, 3, bytes, 8, nullptr, nullptr); },
       ERROR_INVALID_FLAGS},
      {"UTF-8 narrowing takes only the error flag",
       [&] { return WideCharToMultiByte(CP_UTF8, WC_NO_BEST_FIT_CHARS, wtext, 3, bytes, 8, nullptr, nullptr); },
       ERROR_INVALID_FLAGS},
  };
  // Clearing the last error first makes the check prove the call set c.error itself.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetLastError(0);
    EXPECT_EQ(c.call(), 0);
    EXPECT_EQ(GetLastError(), c.error);
  }
}

// Without MB_ERR_INVALID_CHARS bad input is replaced and the call succeeds; with it, both the
// conversion and the size query fail with ERROR_NO_UNICODE_TRANSLATION.
TEST(CodePage, InvalidInputWithAndWithoutTheErrorFlag) {
  // UTF-8 input is replaced by U+FFFD and the single-byte pages use '?'; the CP_ACP cases here and
  // in the round trips expect the same as UTF-8.
  const WCHAR R = 0xFFFD;
  struct Case {
    UINT cp;
    std::string bytes;
    Wide replaced;  // without MB_ERR_INVALID_CHARS
  } cases[] = {
      {CP_UTF8, "a\x80" "b", {'a', R, 'b'}},
      {CP_UTF8, "\xC0\xAF", {R, R}},            // overlong
      {CP_UTF8, "\xED\xA0\x80", {R, R, R}},    // an encoded surrogate
      {CP_UTF8, "ok\xE2\x82", {'o', 'k', R}},  // cut off at the end
      {CP_ACP, "\xFF", {R}},
      {1252, "a\x81" "b", {'a', '?', 'b'}},  // a byte windows-1252 leaves undefined
      {20127, "\xE9", {'?'}},
      {932, "\x82", {0x30FB}},  // a lead byte without its trail
  };
  for (const Case& c : cases) {
    // Prints the byte string escaped, so a failing case is readable.
    SCOPED_TRACE(testing::Message() << c.cp << " " << testing::PrintToString(c.bytes));
    // Replacement is per bad sequence: the overlong case yields two R, the encoded surrogate
    // three, and the cut-off tail one.
    EXPECT_EQ(widen(c.cp, c.bytes), c.replaced);
    WCHAR out[16];
    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(c.cp, MB_ERR_INVALID_CHARS, c.bytes.data(), static_cast<int>(c.bytes.size()),
                                  out, 16),
              0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
    SetLastError(0);
    // The size query fails as well, so a caller never gets a size for a conversion that will later
    // fail.
    EXPECT_EQ(MultiByteToWideChar(c.cp, MB_ERR_INVALID_CHARS, c.bytes.data(), static_cast<int>(c.bytes.size()),
                                  nullptr, 0),
              0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
  }
}

// Characters the page cannot hold become the default character, either the caller's or '?', and
// used_default_char reports it.
TEST(CodePage, CharactersTheCodePageCannotHold) {
  const WCHAR kOmega = 0x03A9;
  struct Case {
    const char* what;
    UINT cp;
    Wide wide;
    const char* default_char;
    std::string bytes;
    bool used;
  } cases[] = {
      {"all mappable", 1252, {'a', 0x20AC}, nullptr, "a\x80", false},
      {"question mark by default", 1252, {'a', kOmega, 'b'}, nullptr, "a?b", true},
      {"caller's default char", 1252, {'a', kOmega, 'b'}, "#", "a#b", true},
      {"only its first character", 28591, {kOmega}, "xy", "x", true},
      {"a pair is one character", 28591, {0xD83D, 0xDE00, 'z'}, nullptr, "?z", true},
      {"unpaired surrogate", 28591, {'a', 0xDC00}, nullptr, "a?", true},
      {"US-ASCII", 20127, {0xE9}, nullptr, "?", true},
      {"double-byte default", 932, {0x3042, 0x0E01}, "\x81\x45", "\x82\xA0\x81\x45", true},
      {"stateful code page returns to ASCII first", 50220, {0x3042, 0xD83D, 0xDE00, 0x3042}, nullptr,
       "\x1B$B$\"\x1B(B?\x1B$B$\"\x1B(B", true},
      {"system code page keeps default chars", CP_ACP, {'a', 0xD800}, nullptr, "a?", true},
  };
  // Each case is run twice, with and without the used pointer, and both must produce the same
  // bytes.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // used starts as the opposite of the expected value, so the check proves the call wrote it.
    BOOL used = !c.used;
    EXPECT_EQ(narrow(c.cp, c.wide, c.default_char, &used), c.bytes);
    EXPECT_EQ(used != FALSE, c.used);
    // The flag is optional: the same text without it.
    EXPECT_EQ(narrow(c.cp, c.wide, c.default_char, nullptr), c.bytes);
  }
}

// An unpaired surrogate narrows to UTF-8 as the bytes shown without a flag, fails under
// WC_ERR_INVALID_CHARS, and comes back from UTF-7 as U+FFFD.
TEST(CodePage, UnpairedSurrogatesInUtf8AndUtf7) {
  const Wide lone = {'a', 0xD800, 'b'};
  EXPECT_EQ(narrow(CP_UTF8, lone), "a\xEF\xBF\xBD" "b");
  char bytes[16];
  SetLastError(0);
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, lone.data(), 3, bytes, 16, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
  EXPECT_EQ(widen(CP_UTF7, narrow(CP_UTF7, lone)), (Wide{'a', 0xFFFD, 'b'}));
}

TEST(CodePage, ValidCodePages) {
  struct Case {
    UINT cp;
    bool valid;
  } cases[] = {
      {CP_UTF8, true}, {CP_UTF7, true},  {1250, true},   {1252, true},  {1258, true},  {874, true},
      {28591, true},   {28599, true},    {28603, true},  {28605, true}, {20127, true}, {20866, true},
      {21866, true},   {932, true},      {936, true},    {949, true},   {950, true},   {50220, true},
      {51932, true},   {CP_ACP, false},  {CP_OEMCP, false}, {1200, false}, {1201, false}, {28600, false},
      {12345, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cp);
    EXPECT_EQ(IsValidCodePage(c.cp) != FALSE, c.valid);
  }
}

TEST(CodePage, ThreadsConvertAtOnce) {
  // More code pages than a thread keeps open, in two threads, twice over.
  const UINT pages[] = {1250, 1251, 1252, 1253, 1254, 1257, 28591, 28592, 28605, 20866, 932, 50220};
  // pages lists 12 code pages, more than the 8 descriptors converter.cpp caches per thread, so
  // each round evicts and reopens descriptors while the other thread does the same.
  auto work = [&](int shift) {
    for (int round = 0; round < 2; ++round) {
      for (size_t i = 0; i < std::size(pages); ++i) {
        // The shift starts the threads at different places in the list, so they convert different
        // pages at the same moment.
        UINT cp = pages[(i + static_cast<size_t>(shift)) % std::size(pages)];
        const Wide text = {'M', 'a', 'i', 'l', ' ', '1', '2', '3'};
        // The text is plain ASCII, which every listed page maps both ways.
        EXPECT_EQ(widen(cp, narrow(cp, text)), text) << cp;
      }
    }
  };
  // The other thread runs work(5) while this one runs work(0); the join must come before pages and
  // the lambda go out of scope.
  std::thread other(work, 5);
  work(0);
  other.join();
}

}  // namespace
