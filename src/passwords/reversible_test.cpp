// reversible_test.cpp - the local and foreign reversible forms: packing,
// fill, mask, the 60-character cut and the decoder's strip.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "vex/passwords.h"

namespace {

std::string Encrypt(const std::string &clear, bool foreign) {
  char out[kPasswordEncodedSize];
  std::memset(out, 0x55, sizeof(out));
  EncryptForeignOrLocalPassword(clear.c_str(), out, foreign ? 1 : 0);
  return out;
}

std::string Decrypt(const std::string &stored) {
  std::string out(stored.size() + kPasswordDecodedSize, '\x55');
  DecryptPassword(stored.c_str(), out.data());
  return out.c_str();
}

// Unpack - the masked bytes behind the symbols, read back by hand from the
// published tables (positions in uu, then the mask of each group's half)
std::string Unpack(const std::string &symbols) {
  std::string out;
  for (size_t g = 0; g * 4 + 3 < symbols.size(); ++g) {
    unsigned p[4];
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned>(std::strchr(uu, symbols[4 * g + i]) - uu);
    const unsigned bits = p[0] << 18 | p[1] << 12 | p[2] << 6 | p[3];
    for (int i = 0; i < 3; ++i) out += static_cast<char>(((bits >> (16 - 8 * i)) & 0xFF) ^ XorMask[(g % 2) * 3 + i]);
  }
  return out;
}

// Printable - a clear text of n characters with neither "*" nor a quote
std::string Printable(size_t n) {
  static const char kMix[] = "aB3$x(Z)9+/,.;:<>?@[]^_`{|}~ &%!#'=qR7\\\x7f\x80\xfe";
  std::string out;
  for (size_t i = 0; i < n; ++i) out += kMix[i % (sizeof(kMix) - 1)];
  return out;
}

TEST(Reversible, TablesAreAsDocumented) {
  EXPECT_STREQ(InvalidPasswordCharacters, "*\"");
  ASSERT_EQ(std::strlen(uu), static_cast<size_t>(kPasswordSymbolCount));
  const std::set<char> distinct(uu, uu + kPasswordSymbolCount);
  EXPECT_EQ(distinct.size(), static_cast<size_t>(kPasswordSymbolCount));
  for (int i = 0; i < kPasswordSymbolCount; ++i) EXPECT_TRUE(std::isgraph(static_cast<unsigned char>(uu[i]))) << i;
}

TEST(Reversible, OneCharacterHasTwoGroupsOfAsteriskFill) {
  const std::string local = Encrypt("x", false);
  ASSERT_EQ(local.size(), 9u);
  EXPECT_EQ(local[0], '%');
  EXPECT_EQ(Unpack(local.substr(1)), "x*****");
  EXPECT_EQ(Decrypt(local), "x");
  const std::string foreign = Encrypt("x", true);
  ASSERT_EQ(foreign.size(), 9u);
  EXPECT_EQ(foreign[0], '+');
  EXPECT_EQ(Unpack(foreign.substr(1)), std::string("x\0\0\0\0\0", 6));
}

TEST(Reversible, GroupCountFollowsTheLength) {
  struct Case {
    size_t length;
    size_t symbols;
  };
  const Case cases[] = {{0, 8},  {1, 8},   {3, 8},   {4, 8},   {6, 8},  {7, 12},
                        {9, 12}, {10, 16}, {59, 80}, {60, 80}, {70, 80}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.length);
    EXPECT_EQ(Encrypt(Printable(c.length), false).size(), c.symbols + 1);
    EXPECT_EQ(Encrypt(Printable(c.length), true).size(), c.symbols + 1);
  }
}

TEST(Reversible, RoundTripsEveryLengthUpToSeventy) {
  for (size_t n = 0; n <= 70; ++n) {
    SCOPED_TRACE(n);
    const std::string clear = Printable(n);
    const std::string kept = clear.substr(0, kPasswordClearMax);
    EXPECT_EQ(Decrypt(Encrypt(clear, false)), kept);
    EXPECT_EQ(Decrypt(Encrypt(clear, true)), kept);
    EXPECT_EQ(Unpack(Encrypt(clear, false).substr(1)).substr(0, kept.size()), kept);
  }
}

TEST(Reversible, AsterisksQuotesAndHyphens) {
  struct Case {
    const char *clear;
    const char *local_back;    // DecryptPassword of the local form
    const char *foreign_back;  // DecryptPassword of the foreign form
  };
  const Case cases[] = {
      {"ab**", "ab", "ab**"},  // the strip takes the clear text's own asterisks too
      {"a*b", "a*b", "a*b"},   // only trailing ones
      {"say \"hi\"", "say \"hi", "say \"hi\""},
      {"-dash", "dash", "dash"},  // one leading hyphen is dropped
      {"--two", "-two", "-two"},
      {"-", "", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.clear);
    EXPECT_EQ(Decrypt(Encrypt(c.clear, false)), c.local_back);
    EXPECT_EQ(Decrypt(Encrypt(c.clear, true)), c.foreign_back);
  }
  EXPECT_EQ(Encrypt("-secret", false), Encrypt("secret", false));
  EXPECT_EQ(Encrypt("-secret", true), Encrypt("secret", true));
}

TEST(Reversible, OnlyTheFirstSixtyCharactersCount) {
  const std::string a = Printable(60) + "tail one";
  const std::string b = Printable(60) + "another";
  EXPECT_EQ(Encrypt(a, false), Encrypt(b, false));
  const std::string stored = Encrypt(a, false);
  EXPECT_EQ(CheckPassword(a.c_str(), stored.c_str()), 0);
  EXPECT_EQ(CheckPassword(b.c_str(), stored.c_str()), 0);
}

TEST(Reversible, DecryptOfOtherForms) {
  struct Case {
    const char *stored;
    const char *out;
  };
  const Case cases[] = {
      {"&abcdefghijklm", ""},  // DES crypt: nothing to give back
      {"&$1$abcdefghij", ""},  // any 14-character "&" value
      {"&$1$salt$0123456789012345678901", "&$1$salt$0123456789012345678901"},
      {"plain text", "plain text"},
      {"{SHA}abc", "{SHA}abc"},
      {"", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.stored);
    EXPECT_EQ(Decrypt(c.stored), c.out);
  }
  char out[4] = "xyz";
  DecryptPassword(nullptr, out);
  EXPECT_STREQ(out, "");
}

// Stored values from elsewhere may hold symbols the table lacks, or too
// many: the decoder reads them as meaningless bytes and stays in bounds.
TEST(Reversible, ForeignSymbolsAndOverlongValuesStayInBounds) {
  const std::string overlong = "%" + std::string(200, 'A');
  const std::string odd = "+!!~~\x01\xff";
  for (const std::string &stored : {overlong, odd, std::string("%A"), std::string("*")}) {
    char out[kPasswordDecodedSize + 1];
    out[kPasswordDecodedSize] = '\x7e';
    DecryptPassword(stored.c_str(), out);
    EXPECT_LT(std::strlen(out), static_cast<size_t>(kPasswordDecodedSize));
    EXPECT_EQ(out[kPasswordDecodedSize], '\x7e');
  }
}

}  // namespace
