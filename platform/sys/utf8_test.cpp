/*
 * Tests the UTF-8/UTF-16 conversions: a widening table checks that each ill-formed sequence
 * becomes one U+FFFD (or kInvalid when strict), a narrowing table checks unpaired surrogates with
 * U+FFFD, with given replacement bytes and strict, and a last test checks that a full sink returns
 * kFull without writing past its room. The widen helper runs each conversion twice, first only
 * counting and then writing.
 */
#include "sys/utf8.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using vorrel::codepage::Narrowing;
using vorrel::codepage::Outcome;
using vorrel::codepage::Sink;
using Wide = std::vector<WCHAR>;

// The first pass into an empty sink only yields a count, which sizes the buffer for the second
// pass; both passes must agree on the outcome, and the second must fill the buffer exactly.
Outcome widen(const std::string& in, bool strict, Wide* out) {
  Sink<WCHAR> count(nullptr, 0);
  Outcome first = vorrel::codepage::utf8_to_utf16(reinterpret_cast<const unsigned char*>(in.data()), in.size(),
                                                  strict, count);
  out->assign(count.count(), 0);
  Sink<WCHAR> sink(out->data(), out->size());
  Outcome second = vorrel::codepage::utf8_to_utf16(reinterpret_cast<const unsigned char*>(in.data()), in.size(),
                                                   strict, sink);
  EXPECT_EQ(first, second);
  EXPECT_EQ(sink.count(), out->size());
  return second;
}

// A cut-short sequence counts as one: "\xF0\x9F\x98x" gives one U+FFFD for the three bytes, then
// 'x'. In "\xC3\xC3\xA9" the first C3 is cut off by a new lead byte, and C3 A9 still widens to
// U+00E9.
TEST(Utf8, EachIllFormedSequenceGivesOneReplacement) {
  const WCHAR R = 0xFFFD;
  struct Case {
    const char* what;
    std::string in;
    Wide out;
  } cases[] = {
      {"well-formed mix", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", {'a', 0xE9, 0x20AC, 0xD83D, 0xDE00}},
      {"NUL is a character", std::string("a\0b", 3), {'a', 0, 'b'}},
      {"stray continuation", "a\x80z", {'a', R, 'z'}},
      {"overlong slash", "\xC0\xAF", {R, R}},
      {"overlong three-byte", "\xE0\x80\xAF", {R, R, R}},
      {"cut-off three-byte", "\xE2\x82", {R}},
      {"cut-off four-byte before ASCII", "\xF0\x9F\x98x", {R, 'x'}},
      {"encoded surrogate", "\xED\xA0\x80", {R, R, R}},
      {"above U+10FFFF", "\xF4\x90\x80\x80", {R, R, R, R}},
      {"bytes never used", "\xFE\xFF", {R, R}},
      {"highest character", "\xF4\x8F\xBF\xBF", {0xDBFF, 0xDFFF}},
      {"lead byte then lead byte", "\xC3\xC3\xA9", {R, 0xE9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Wide out;
    EXPECT_EQ(widen(c.in, false, &out), Outcome::kDone);
    EXPECT_EQ(out, c.out);
    // No input holds a real U+FFFD, so a U+FFFD in the expected output always marks ill-formed
    // input, which strict mode must refuse.
    bool ill_formed = std::find(c.out.begin(), c.out.end(), R) != c.out.end();
    EXPECT_EQ(widen(c.in, true, &out), ill_formed ? Outcome::kInvalid : Outcome::kDone);
  }
}

TEST(Utf8, UnpairedSurrogatesWhenNarrowing) {
  struct Case {
    const char* what;
    Wide in;
    std::string replaced;  // with U+FFFD
    std::string given;     // with the replacement bytes "?"
  } cases[] = {
      {"pair", {0xD83D, 0xDE00}, "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      {"lone high at end", {'a', 0xD83D}, "a\xEF\xBF\xBD", "a?"},
      {"lone low", {0xDE00, 'b'}, "\xEF\xBF\xBD" "b", "?b"},
      {"high then high", {0xD83D, 0xD83D, 0xDE00}, "\xEF\xBF\xBD\xF0\x9F\x98\x80", "?\xF0\x9F\x98\x80"},
      {"BMP edges", {0x7F, 0x80, 0x7FF, 0x800, 0xFFFF}, "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF",
       "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The two expected strings differ only where a lone surrogate was replaced, so "pair" and "BMP
    // edges" count as clean.
    const bool has_lone = c.replaced != c.given;
    // The longest expected output, "BMP edges", is 11 bytes, so 32 bytes never fills up.
    char buf[32];
    Narrowing plain;
    Sink<char> a(buf, sizeof buf);
    ASSERT_EQ(vorrel::codepage::utf16_to_utf8(c.in.data(), c.in.size(), plain, a), Outcome::kDone);
    EXPECT_EQ(std::string(buf, a.count()), c.replaced);
    // The flag is expected whenever a replacement was written, even when that is U+FFFD and no
    // replacement bytes were given.
    EXPECT_EQ(plain.replaced, has_lone);

    Narrowing given;
    given.replacement = "?";
    given.replacement_size = 1;
    Sink<char> b(buf, sizeof buf);
    ASSERT_EQ(vorrel::codepage::utf16_to_utf8(c.in.data(), c.in.size(), given, b), Outcome::kDone);
    EXPECT_EQ(std::string(buf, b.count()), c.given);

    Narrowing strict;
    strict.strict = true;
    Sink<char> s(buf, sizeof buf);
    EXPECT_EQ(vorrel::codepage::utf16_to_utf8(c.in.data(), c.in.size(), strict, s),
              has_lone ? Outcome::kInvalid : Outcome::kDone);
  }
}

TEST(Utf8, FullBufferStopsWithoutWritingPastIt) {
  // A four-byte character with three bytes of room: nothing of it is written.
  const Wide in = {'a', 0xD83D, 0xDE00};
  // The fifth byte lies outside the sink's 4 bytes and guards against overruns; after 'a', 3 bytes
  // are left, short of the 4 the pair needs.
  char buf[5] = {'x', 'x', 'x', 'x', 'x'};
  Narrowing how;
  Sink<char> sink(buf, 4);
  EXPECT_EQ(vorrel::codepage::utf16_to_utf8(in.data(), in.size(), how, sink), Outcome::kFull);
  EXPECT_EQ(std::string(buf, 5), "axxxx");

  // The sink holds one unit but the character needs a surrogate pair, so neither half may be
  // written; wide[1] keeps its sentinel value.
  WCHAR wide[2] = {0, 0x1234};
  Sink<WCHAR> wsink(wide, 1);
  const std::string text = "\xF0\x9F\x98\x80";
  EXPECT_EQ(vorrel::codepage::utf8_to_utf16(reinterpret_cast<const unsigned char*>(text.data()), text.size(), false,
                                            wsink),
            Outcome::kFull);
  EXPECT_EQ(wide[1], 0x1234);
}

}  // namespace
