// check_test.cpp - CheckPassword over every stored form, and the forms that
// must never let a wrong password in.
#include <crypt.h>
#include <gtest/gtest.h>

#include <string>

#include "vex/passwords.h"

namespace {

// Checks CheckPassword against a table of stored values in every form it recognises, each built by
// a helper from a known clear text. Each case pairs a stored value with a clear text and expects 0
// for a match or kPasswordMismatch. The helpers produce the local and foreign reversible forms,
// crypt results from crypt_r, the salted MD5 form and the SHA form. The cases also include values
// one character too long or short for a digest form, which must fall through to a plain byte
// comparison. A second test shows that a null argument never matches.
std::string Local(const char *clear) {
  char out[kPasswordEncodedSize];
  EncryptPassword(clear, out);
  return out;
}

// The foreign form skips the invalid-character check, so a clear text holding "*" still matches
// it.
std::string Foreign(const char *clear) {
  char out[kPasswordEncodedSize];
  EncryptForeignPassword(clear, out);
  return out;
}

// The result is copied into the returned string before the next call reuses the shared static work
// area.
std::string Crypt(const char *clear, const char *setting) {
  static crypt_data data;
  return crypt_r(clear, setting, &data);
}

// With a 32-character salt the value is 12 + 32 + 32 = 76 characters, the one length CheckPassword
// reads as salted MD5.
std::string Ns(const char *clear, const std::string &salt) {
  char digits[kPasswordNsDigestSize];
  ns_mta_hash_alg(digits, salt.c_str(), clear);
  return "{NS-MTA-MD5}" + std::string(digits) + salt;
}

// "{SHA}" plus 28 Base64 characters gives 33, the length CheckPassword needs for the SHA form.
std::string Sha(const char *clear) {
  char text[kPasswordShaTextSize];
  sha_hash_alg(text, sizeof(text), clear);
  return std::string("{SHA}") + text;
}

TEST(CheckPassword, EveryForm) {
  const std::string salt32 = "0123456789abcdefghijklmnopqrstuv";
  const std::string local = Local("secret");
  struct Case {
    std::string label;
    std::string stored;
    std::string clear;
    int result;
  };
  // Lengths decide the form. "&" plus a 13-character DES result is 14 characters, so it goes to
  // crypt. "&abc" is neither 14 long nor "$1$", so it is compared as clear text. "&$1$abcdefghij"
  // goes to MD5-crypt, whose longer result cannot equal it. A 75-character NS value or a
  // 32-character SHA value is compared byte for byte.
  const Case cases[] = {
      {"local form", local, "secret", 0},
      {"local form, other case", local, "Secret", kPasswordMismatch},
      {"local form, one character more", local, "secrets", kPasswordMismatch},
      {"local form, asterisk in the clear text", Local("sec*ret"), "sec*ret", kPasswordMismatch},
      {"local form, quote in the clear text", Local("sec\"ret"), "sec\"ret", kPasswordMismatch},
      {"local form, leading hyphen dropped", local, "-secret", 0},
      {"prefix form, first group", "*" + local.substr(1, 4), "secret", 0},
      {"prefix form, whole", "*" + local.substr(1), "secret", 0},
      {"prefix form, wrong", "*" + local.substr(1, 4), "other", kPasswordMismatch},
      {"prefix form, longer than the clear text's", "*" + local.substr(1) + "ABCD", "secret", kPasswordMismatch},
      {"prefix form without symbols", "*", "anything", kPasswordMismatch},
      {"prefix form without symbols, empty clear", "*", "", kPasswordMismatch},
      {"foreign form", Foreign("sec*ret"), "sec*ret", 0},
      {"foreign form, wrong", Foreign("secret"), "secreT", kPasswordMismatch},
      {"DES crypt", "&" + Crypt("secret", "ab"), "secret", 0},
      {"DES crypt, only eight count", "&" + Crypt("secretive", "ab"), "secretiveness", 0},
      {"DES crypt, wrong", "&" + Crypt("secret", "ab"), "secreT", kPasswordMismatch},
      {"MD5-crypt", "&" + Crypt("secret", "$1$saltsalt$"), "secret", 0},
      {"MD5-crypt, wrong", "&" + Crypt("secret", "$1$saltsalt$"), "secret ", kPasswordMismatch},
      {"MD5-crypt cut short", "&$1$saltsalt$", "anything", kPasswordMismatch},
      {"MD5-crypt cut in its hash", "&" + Crypt("secret", "$1$ab$").substr(0, 12), "wrong", kPasswordMismatch},
      {"13 characters beginning $1$ run MD5-crypt", "&$1$abcdefghij", "$1$abcdefghij", kPasswordMismatch},
      {"DES value with a bad salt", "&!!abcdefghijk", "&!!abcdefghijk", kPasswordMismatch},
      {"short & value is clear text", "&abc", "&abc", 0},
      {"salted MD5", Ns("secret", salt32), "secret", 0},
      {"salted MD5, wrong", Ns("secret", salt32), "secrets", kPasswordMismatch},
      {"salted MD5 with 63 characters is clear text", Ns("secret", salt32).substr(0, 75),
       Ns("secret", salt32).substr(0, 75), 0},
      {"SHA", Sha("secret"), "secret", 0},
      {"SHA, wrong", Sha("secret"), "Secret", kPasswordMismatch},
      {"SHA with 27 characters is clear text", Sha("secret").substr(0, 32), "secret", kPasswordMismatch},
      {"SHA with 29 characters is clear text", Sha("secret") + "=", Sha("secret") + "=", 0},
      {"clear text", "Secret", "Secret", 0},
      {"clear text counts case", "Secret", "secret", kPasswordMismatch},
      {"clear text, prefix of the stored", "Secret", "Secre", kPasswordMismatch},
      {"empty stored value", "", "", 0},
      {"empty stored value, clear given", "", "x", kPasswordMismatch},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(CheckPassword(c.clear.c_str(), c.stored.c_str()), c.result);
  }
}

// A null on either side is refused before any form is looked at.
TEST(CheckPassword, NullArgumentsNeverMatch) {
  EXPECT_EQ(CheckPassword(nullptr, "secret"), kPasswordMismatch);
  EXPECT_EQ(CheckPassword("secret", nullptr), kPasswordMismatch);
  EXPECT_EQ(CheckPassword(nullptr, nullptr), kPasswordMismatch);
}

}  // namespace
