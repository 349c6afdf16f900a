// passwords_test.cpp - one-way hashes and password input.
#include "passwords.h"

#include <gtest/gtest.h>

#include "test_home.h"

namespace vex::host {
namespace {

TEST(Passwords, HashAndVerify) {
  const std::string hash = HashPassword("correct horse");
  ASSERT_FALSE(hash.empty());
  // `rfind(prefix, 0) == 0` is a starts-with test: a new hash must be yescrypt, and the clear
  // password must not appear anywhere in it.
  EXPECT_EQ(hash.rfind("$y$", 0), 0u) << hash;
  EXPECT_EQ(hash.find("correct"), std::string::npos);
  // A fresh salt each time.
  EXPECT_NE(HashPassword("correct horse"), hash);
  // Each row pairs a password with a stored hash and says whether VerifyPassword must accept it.
  // The NUL row is built with an explicit length of 15 so the NUL byte and the "x" after it stay
  // in the string. The cut row drops the hash's last 3 characters.
  struct Case {
    const char *name;
    std::string password;
    std::string hash;
    bool match;
  } cases[] = {
      {"right", "correct horse", hash, true},
      {"wrong", "correct hors", hash, false},
      {"other case", "Correct horse", hash, false},
      {"empty", "", hash, false},
      {"NUL inside", std::string("correct horse\0x", 15), hash, false},
      {"empty hash", "correct horse", "", false},
      {"not a crypt string", "correct horse", "correct horse", false},
      {"cut hash", "correct horse", hash.substr(0, hash.size() - 3), false},
      {"SHA-512-crypt", "pw", "$6$saltsalt$pauPrmdmG4BTE9h2HPmywiw152IFch6BJCEsaY6D.PLTfpV8sqvXwWdyfsgVgozkYH9B80bAip/08R2BPH2xk/", true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(VerifyPassword(c.password, c.hash), c.match);
  }
}

TEST(Passwords, GeneratedPasswordsAreLettersAndDigits) {
  const std::string one = GeneratePassword();
  const std::string two = GeneratePassword();
  EXPECT_EQ(one.size(), 20u);
  EXPECT_NE(one, two);
  // The cast to unsigned char keeps std::isalnum defined for any byte value.
  for (const char c : one) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << one;
}

TEST(Passwords, ReadFromAFile) {
  test::TempDir dir;
  struct Case {
    const char *name;
    std::string content;
    PasswordRead result;
    std::string password;
  } cases[] = {
      {"LF line", "demo pass\nsecond line\n", PasswordRead::kRead, "demo pass"},
      {"CR LF line", "demo pass\r\n", PasswordRead::kRead, "demo pass"},
      {"no line end", "demo", PasswordRead::kRead, "demo"},
      {"blanks are kept", " demo ", PasswordRead::kRead, " demo "},
      {"empty file", "", PasswordRead::kEmpty, ""},
      {"empty first line", "\nlater\n", PasswordRead::kEmpty, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.path() + "/password";
    test::WriteFile(path, c.content);
    // The password starts as "previous", so each row also shows ReadPassword overwrites it, even
    // with "" on kEmpty.
    std::string password = "previous";
    EXPECT_EQ(ReadPassword(PasswordSource{path, false}, &password), c.result);
    EXPECT_EQ(password, c.password);
  }
  std::string password;
  EXPECT_EQ(ReadPassword(PasswordSource{dir.path() + "/missing", false}, &password), PasswordRead::kMissingFile);
  // A default PasswordSource has neither a file nor stdin, so ReadPassword generates one, of the
  // same 20-character length GeneratePassword gives.
  EXPECT_EQ(ReadPassword(PasswordSource{}, &password), PasswordRead::kGenerated);
  EXPECT_EQ(password.size(), 20u);
}

}  // namespace
}  // namespace vex::host
