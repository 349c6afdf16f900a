// check.cpp - CheckPassword: a clear text against a stored value of any form.
#include <cstring>
#include <string_view>

#include "passwords/passwords_internal.h"
#include "vex/passwords.h"

namespace vex::passwords {
namespace {

constexpr char kNsPrefix[] = "{NS-MTA-MD5}";
constexpr size_t kNsPrefixLength = sizeof(kNsPrefix) - 1;
constexpr size_t kNsLength = 76;
constexpr char kShaPrefix[] = "{SHA}";
constexpr size_t kShaPrefixLength = sizeof(kShaPrefix) - 1;
constexpr size_t kShaLength = 33;
constexpr size_t kDesLength = 14;
constexpr char kMd5CryptPrefix[] = "$1$";
// Longer than any crypt result, so a stored value of any length can be checked.
constexpr int kCryptWork = 128;

// Result - the result code for a match or a mismatch
int Result(bool match) { return match ? 0 : kPasswordMismatch; }

// CheckReversible - the clear text's reversible form against the stored symbols.
// A "*" value is matched over its own symbols only, which must not be none:
// a lone "*" would otherwise let every password in.
int CheckReversible(const char *clear, std::string_view stored) {
  const char form = stored[0];
  if (form != '+' && HasInvalidCharacter(clear)) return kPasswordMismatch;
  char encoded[kPasswordEncodedSize];
  EncryptForeignOrLocalPassword(clear, encoded, form == '+');
  const std::string_view symbols(encoded + 1);
  const std::string_view want = stored.substr(1);
  if (form == '*') {
    if (want.empty() || symbols.size() < want.size()) return kPasswordMismatch;
    return Result(ConstantTimeEqual(symbols.data(), want.data(), want.size()));
  }
  if (symbols.size() != want.size()) return kPasswordMismatch;
  return Result(ConstantTimeEqual(symbols.data(), want.data(), want.size()));
}

// CheckCrypt - the crypt result must be the whole stored hash: a stored
// value cut short (say "&$1$salt$") would otherwise match every password.
int CheckCrypt(const char *clear, std::string_view hash) {
  char result[kCryptWork];
  if (pw_encrypt(clear, hash.data(), result, sizeof(result)) == nullptr) return kPasswordMismatch;
  if (std::strlen(result) != hash.size()) return kPasswordMismatch;
  return Result(ConstantTimeEqual(result, hash.data(), hash.size()));
}

}  // namespace
}  // namespace vex::passwords

using namespace vex::passwords;

extern "C" {

// CheckPassword - 0 when the clear text matches the stored value, else 58
VEX_API int CheckPassword(const char *Clear, const char *Stored) {
  if (Clear == nullptr || Stored == nullptr) return kPasswordMismatch;
  const std::string_view stored(Stored);
  switch (stored.empty() ? '\0' : stored[0]) {
    case '*':
    case '%':
    case '+':
      return CheckReversible(Clear, stored);
    case '&':
      if (stored.size() == kDesLength || stored.substr(1).starts_with(kMd5CryptPrefix)) {
        return CheckCrypt(Clear, stored.substr(1));
      }
      break;
    case '{':
      if (stored.size() == kNsLength && stored.starts_with(kNsPrefix)) {
        return Result(ns_mta_md5_cmp_pw(Clear, Stored + kNsPrefixLength) == 0);
      }
      if (stored.size() == kShaLength && stored.starts_with(kShaPrefix)) {
        return Result(sha_cmp_pw(Clear, Stored + kShaPrefixLength) == 0);
      }
      break;
    default:
      break;
  }
  // A clear-text value; its length is no secret, its bytes are.
  const size_t length = std::strlen(Clear);
  return Result(length == stored.size() && ConstantTimeEqual(Clear, Stored, length));
}

}  // extern "C"
