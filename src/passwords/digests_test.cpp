// digests_test.cpp - the one-way forms against outside references: DES and
// MD5-crypt against libxcrypt's crypt_r on the same salt, the salted MD5
// form against OpenSSL's MD5, SHA-0 against FIPS 180 (1993).
#include <crypt.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstring>
#include <string>

#include "vex/passwords.h"

namespace {

// Crypt - libxcrypt's own answer, "" for a refusal
std::string Crypt(const std::string &clear, const std::string &setting) {
  // Checks the one-way password forms against outside references. pw_encrypt is compared with
  // crypt_r run on the setting it should derive, and ns_mta_hash_alg with OpenSSL's MD5 of the
  // same bytes. sha_hash_alg is compared with OpenSSL's Base64 of published SHA-0 digests. Other
  // tests cover refusals and results too long for the caller's buffer, the digits-then-salt layout
  // that ns_mta_md5_cmp_pw reads, and the sign that sha_cmp_pw returns.
  static crypt_data data;
  const char *result = crypt_r(clear.c_str(), setting.c_str(), &data);
  return result == nullptr || result[0] == '*' ? "" : result;
}

// A null result becomes "(null)" so failures compare as strings. The size parameter lets a case
// offer less room than the 128-byte buffer holds.
std::string PwEncrypt(const std::string &clear, const std::string &salt, int size = 128) {
  char out[128];
  const char *result = pw_encrypt(clear.c_str(), salt.c_str(), out, size);
  if (result == nullptr) return "(null)";
  EXPECT_EQ(result, out);
  return out;
}

TEST(PwEncrypt, DesCryptMatchesCryptOnTheSameSalt) {
  struct Case {
    const char *clear;
    const char *salt;     // what pw_encrypt is given
    const char *setting;  // what crypt_r is given
  };
  // pw_encrypt keeps only the first two salt characters and fills a missing one with "A". So
  // "abUzxd" gives "ab", "" gives "AA" and "q" gives "qA".
  const Case cases[] = {
      {"password", "ab", "ab"},     {"password", "./", "./"},  // the alphabet's first two
      {"password", "zz", "zz"},                                // and its last
      {"password", "z.", "z."},     {"", "9Q", "9Q"},
      {"abcdefgh", "xy", "xy"},     {"abcdefghIGNORED", "xy", "xy"},  // only eight characters count
      {"password", "abUzxd", "ab"},                                   // a stored hash is its own salt
      {"password", "", "AA"},                                         // empty salt positions count as "A"
      {"password", "q", "qA"},      {"\xe9t\xe9", "Zz", "Zz"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.clear) + " / " + c.salt);
    const std::string want = Crypt(c.clear, c.setting);
    // Every DES result is 13 characters, so the reference is checked before pw_encrypt is compared
    // with it.
    ASSERT_EQ(want.size(), 13u);
    EXPECT_EQ(PwEncrypt(c.clear, c.salt), want);
  }
  EXPECT_EQ(PwEncrypt("abcdefgh", "xy"), PwEncrypt("abcdefghIGNORED", "xy"));
}

TEST(PwEncrypt, Md5CryptMatchesCryptOnTheSameSalt) {
  // Each setting begins with "$1$", so pw_encrypt passes it to crypt_r unchanged, however long or
  // unterminated its salt.
  const char *salts[] = {"$1$",          "$1$$",
                         "$1$a$",        "$1$saltsalt$",
                         "$1$./zz./zz$", "$1$toolongsaltvalue$",
                         "$1$salt",      "$1$salt$0123456789012345678901"};
  const char *clears[] = {"", "a", "password", "a much longer pass phrase than eight"};
  for (const char *salt : salts) {
    for (const char *clear : clears) {
      SCOPED_TRACE(std::string(clear) + " / " + salt);
      const std::string want = Crypt(clear, salt);
      ASSERT_FALSE(want.empty());
      EXPECT_EQ(PwEncrypt(clear, salt), want);
      // The result plus its terminator must fit kPasswordCryptSize, the room callers are expected
      // to give.
      EXPECT_LE(want.size() + 1, static_cast<size_t>(kPasswordCryptSize));
    }
  }
}

TEST(PwEncrypt, FailuresGiveNull) {
  struct Case {
    const char *label;
    const char *salt;
    int size;
  };
  // libxcrypt answers "!!" or "a~" with a "*" result, which pw_encrypt turns into null. A
  // 13-character result in 13 bytes leaves no room for its terminator.
  const Case cases[] = {
      {"salt outside the alphabet", "!!", 128},
      {"second salt character outside", "a~", 128},
      {"DES result does not fit", "ab", 13},
      {"MD5 result does not fit", "$1$salt$", kPasswordCryptSize - 10},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(PwEncrypt("password", c.salt, c.size), "(null)");
  }
  // Out is cleared before the null clear text is seen, so the caller never reads stale text.
  char out[40] = "untouched";
  EXPECT_EQ(pw_encrypt(nullptr, "ab", out, sizeof(out)), nullptr);
  EXPECT_STREQ(out, "");
  // 13 characters and a terminator in 14 bytes.
  EXPECT_EQ(PwEncrypt("password", "ab", 14).size(), 13u);  // exactly fits
}

// Md5Hex - OpenSSL's MD5 of bytes, as lowercase hex
std::string Md5Hex(const std::string &bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr);
  char hex[2 * EVP_MAX_MD_SIZE + 1];
  for (unsigned int i = 0; i < length; ++i) std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
  return std::string(hex, 2 * length);
}

TEST(NsMtaMd5, DigestOfSaltYClearF7Salt) {
  struct Case {
    std::string salt;
    std::string clear;
  };
  const Case cases[] = {
      {"0123456789abcdef0123456789abcdef", "secret"},
      {"", ""},
      {"s", "with space and \xe9"},
      {std::string(32, 'z'), std::string(3000, 'p')},  // the work text is cut at 2047 bytes
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.clear.substr(0, 20));
    // The reference takes the same bytes and the same cut as the work buffer. For the
    // 3000-character case that is 32 + 1 + 3000 + 1 + 32 bytes, cut down.
    std::string formatted = c.salt + "Y" + c.clear + "\xf7" + c.salt;
    if (formatted.size() > kPasswordNsWork - 1) formatted.resize(kPasswordNsWork - 1);
    char out[kPasswordNsDigestSize + 1];
    // The sentinel shows nothing is written past kPasswordNsDigestSize bytes.
    out[kPasswordNsDigestSize] = '\x7e';
    EXPECT_EQ(ns_mta_hash_alg(out, c.salt.c_str(), c.clear.c_str()), out);
    EXPECT_EQ(out, Md5Hex(formatted));
    EXPECT_EQ(out[kPasswordNsDigestSize], '\x7e');
  }
}

TEST(NsMtaMd5, CompareTakesDigitsThenSalt) {
  const std::string salt = "abcdefghijklmnopqrstuvwxyz012345";
  char digits[kPasswordNsDigestSize];
  ns_mta_hash_alg(digits, salt.c_str(), "secret");
  // ns_mta_md5_cmp_pw reads the first 32 characters as digits and the rest as salt.
  const std::string stored = std::string(digits) + salt;
  EXPECT_EQ(ns_mta_md5_cmp_pw("secret", stored.c_str()), 0);
  EXPECT_NE(ns_mta_md5_cmp_pw("Secret", stored.c_str()), 0);
  // Fewer than 32 digit characters is refused outright.
  EXPECT_NE(ns_mta_md5_cmp_pw("secret", stored.substr(0, 31).c_str()), 0);
  EXPECT_NE(ns_mta_md5_cmp_pw("secret", nullptr), 0);
}

TEST(NsMtaMd5, HexifyWritesNoTerminator) {
  const unsigned char bytes[] = {0x00, 0x0f, 0xa5, 0xff};
  char out[10];
  std::memset(out, '#', sizeof(out));
  ns_mta_hexify(out, bytes, 4);
  // Four bytes give eight digits, and the last two bytes stay "#".
  EXPECT_EQ(std::string(out, sizeof(out)), "000fa5ff##");
}

// Base64 - OpenSSL's block encoder of the hex digest's bytes
std::string Base64OfHex(const std::string &hex) {
  unsigned char bytes[64];
  // Hex pairs back to bytes; 20 digest bytes encode to 28 Base64 characters.
  for (size_t i = 0; i < hex.size() / 2; ++i)
    bytes[i] = static_cast<unsigned char>(std::stoi(hex.substr(2 * i, 2), nullptr, 16));
  unsigned char out[128];
  const int n = EVP_EncodeBlock(out, bytes, static_cast<int>(hex.size() / 2));
  return std::string(reinterpret_cast<char *>(out), n);
}

TEST(Sha, Base64OfTheSha0Digest) {
  struct Case {
    std::string clear;
    const char *digest;  // FIPS 180 (1993) examples
  };
  const Case cases[] = {
      {"abc", "0164b8a914cd2a5e74c4f7ff082c4d97f1edf880"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "d2516ee1acfa5baf33dfc1c471e438449ef134c8"},
      {std::string(1000000, 'a'), "3232affa48628a26653b5aaa44541fd90d690603"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.clear.substr(0, 20));
    char out[kPasswordShaTextSize];
    EXPECT_EQ(sha_hash_alg(out, sizeof(out), c.clear.c_str()), out);
    EXPECT_EQ(out, Base64OfHex(c.digest));
    EXPECT_EQ(std::strlen(out), 28u);
    // A freshly made text must compare equal through the constant-time path.
    EXPECT_EQ(sha_cmp_pw(c.clear.c_str(), out), 0);
  }
}

TEST(Sha, CompareGivesTheSignOfTheFirstDifference) {
  char text[kPasswordShaTextSize];
  sha_hash_alg(text, sizeof(text), "abc");
  std::string lower = text, higher = text;
  // Lowering a stored byte makes the computed text the greater, so the sign is positive; raising
  // one makes it negative.
  lower[5] = static_cast<char>(lower[5] - 1);
  higher[20] = static_cast<char>(higher[20] + 1);
  EXPECT_GT(sha_cmp_pw("abc", lower.c_str()), 0);
  EXPECT_LT(sha_cmp_pw("abc", higher.c_str()), 0);
  // A 27-character value takes the strcmp path and still differs.
  EXPECT_NE(sha_cmp_pw("abc", lower.substr(0, 27).c_str()), 0);
  EXPECT_NE(sha_cmp_pw("abc", nullptr), 0);
  char small[9];
  // Nine bytes hold eight Base64 characters and the terminator, and they match the first eight of
  // the full text.
  sha_hash_alg(small, sizeof(small), "abc");  // two whole groups fit
  EXPECT_EQ(std::string(small), std::string(text, 8));
}

}  // namespace
