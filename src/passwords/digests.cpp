// digests.cpp - the one-way password forms: DES crypt and MD5-crypt through
// libxcrypt, the salted MD5 form through OpenSSL, and the SHA-0 form.
#include <crypt.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string_view>

#include "passwords/passwords_internal.h"
#include "passwords/sha0.h"
#include "vex/mime.h"
#include "vex/passwords.h"

namespace vex::passwords {
namespace {

constexpr char kMd5CryptPrefix[] = "$1$";
// crypt(3)'s stand-in for a missing salt character.
constexpr char kMissingSaltCharacter = 'A';
constexpr int kMd5DigestSize = 16;
constexpr int kNsDigestDigits = 32;
constexpr int kNsSaltMax = 32;
constexpr unsigned char kNsSeparator = 0xF7;
constexpr int kShaTextLength = kPasswordShaTextSize - 1;

// ThreadCryptData - this thread's crypt_r work area.  It is 32 KiB: too big
// for the stack of a host thread, and costly to clear on every call, so each
// thread keeps one (zeroed when made, as crypt_r asks) until it ends.
crypt_data *ThreadCryptData() {
  thread_local std::unique_ptr<crypt_data> data;
  if (!data) data.reset(new (std::nothrow) crypt_data());
  return data.get();
}

// Md5 - the MD5 digest of length bytes.  The method is fetched once and each
// thread keeps its digest context: a login's whole salted-MD5 check is then
// little more than the digest itself.
bool Md5(const void *data, size_t length, unsigned char digest[kMd5DigestSize]) {
  static EVP_MD *const md5 = EVP_MD_fetch(nullptr, "MD5", nullptr);
  thread_local std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  unsigned int digest_length = 0;
  return md5 != nullptr && context != nullptr && EVP_DigestInit_ex2(context.get(), md5, nullptr) == 1 &&
         EVP_DigestUpdate(context.get(), data, length) == 1 &&
         EVP_DigestFinal_ex(context.get(), digest, &digest_length) == 1 && digest_length == kMd5DigestSize;
}

// Append - copy text to out, at most room bytes; the bytes copied
size_t Append(char *out, size_t room, std::string_view text) {
  const size_t n = std::min(room, text.size());
  std::memcpy(out, text.data(), n);
  return n;
}

}  // namespace
}  // namespace vex::passwords

using namespace vex::passwords;

extern "C" {

// pw_encrypt - DES crypt or MD5-crypt of the clear text with the salt given
VEX_API char *pw_encrypt(const char *Clear, const char *Salt, char *Out, int Size) {
  if (Out == nullptr || Size < 1) return nullptr;
  Out[0] = '\0';
  if (Clear == nullptr || Salt == nullptr) return nullptr;
  char des_setting[3];
  const char *setting = Salt;
  if (std::strncmp(Salt, kMd5CryptPrefix, sizeof(kMd5CryptPrefix) - 1) != 0) {
    des_setting[0] = Salt[0] != '\0' ? Salt[0] : kMissingSaltCharacter;
    des_setting[1] = Salt[0] != '\0' && Salt[1] != '\0' ? Salt[1] : kMissingSaltCharacter;
    des_setting[2] = '\0';
    setting = des_setting;
  }
  crypt_data *data = ThreadCryptData();
  if (data == nullptr) return nullptr;
  const char *result = crypt_r(Clear, setting, data);
  // libxcrypt reports a refused setting with a result beginning with "*",
  // which can never be a hash.
  if (result == nullptr || result[0] == '*') return nullptr;
  const size_t length = std::strlen(result);
  if (length >= static_cast<size_t>(Size)) return nullptr;
  std::memcpy(Out, result, length + 1);
  return Out;
}

// sha_hash_alg - Base64 of the SHA-0 digest of the clear text
VEX_API char *sha_hash_alg(char *Out, int Size, const char *Clear) {
  if (Out == nullptr || Size < 1) return Out;
  if (Clear == nullptr) Clear = "";
  uint8_t digest[kSha0DigestSize];
  Sha0Digest(Clear, std::strlen(Clear), digest);
  EncodeBase64(digest, static_cast<int>(sizeof(digest)), Out, Size, nullptr);
  return Out;
}

// sha_cmp_pw - the stored SHA-0 text against the clear text's
VEX_API int sha_cmp_pw(const char *Clear, const char *Encoded) {
  if (Encoded == nullptr) return 1;
  char text[kPasswordShaTextSize];
  sha_hash_alg(text, sizeof(text), Clear);
  // The length of a stored value is no secret; its bytes are.
  if (strnlen(Encoded, kPasswordShaTextSize) == kShaTextLength) {
    return ConstantTimeCompare(text, Encoded, kShaTextLength);
  }
  const int order = std::strcmp(text, Encoded);
  return (order > 0) - (order < 0);
}

// ns_mta_hexify - lowercase hex digits, high nibble first, no terminator
VEX_API void ns_mta_hexify(char *Out, const unsigned char *Bytes, int N) {
  static const char kDigits[] = "0123456789abcdef";
  if (Out == nullptr || Bytes == nullptr) return;
  for (int i = 0; i < N; ++i) {
    *Out++ = kDigits[Bytes[i] >> 4];
    *Out++ = kDigits[Bytes[i] & 15];
  }
}

// ns_mta_hash_alg - hex MD5 of salt, "Y", clear text, 0xF7, salt
VEX_API char *ns_mta_hash_alg(char *Out, const char *Salt, const char *Clear) {
  if (Out == nullptr) return Out;
  if (Salt == nullptr) Salt = "";
  if (Clear == nullptr) Clear = "";
  // Salt, "Y", clear text, 0xF7 and salt again, cut to the work buffer's
  // text as a formatted print into it would cut them.
  char work[kPasswordNsWork];
  const size_t room = sizeof(work) - 1;
  const std::string_view salt(Salt);
  const char separator = static_cast<char>(kNsSeparator);
  size_t length = Append(work, room, salt);
  length += Append(work + length, room - length, "Y");
  length += Append(work + length, room - length, Clear);
  length += Append(work + length, room - length, std::string_view(&separator, 1));
  length += Append(work + length, room - length, salt);
  unsigned char digest[kMd5DigestSize];
  const bool ok = Md5(work, length, digest);
  // The work buffer holds the clear text.
  OPENSSL_cleanse(work, length);
  if (!ok) std::memset(digest, 0, kMd5DigestSize);
  ns_mta_hexify(Out, digest, kMd5DigestSize);
  Out[2 * kMd5DigestSize] = '\0';
  return Out;
}

// ns_mta_md5_cmp_pw - the stored digest digits against the clear text's
VEX_API int ns_mta_md5_cmp_pw(const char *Clear, const char *Stored) {
  if (Stored == nullptr || strnlen(Stored, kNsDigestDigits) < static_cast<size_t>(kNsDigestDigits)) return 1;
  char salt[kNsSaltMax + 1];
  const size_t salt_length = strnlen(Stored + kNsDigestDigits, kNsSaltMax);
  std::memcpy(salt, Stored + kNsDigestDigits, salt_length);
  salt[salt_length] = '\0';
  char digits[kPasswordNsDigestSize];
  ns_mta_hash_alg(digits, salt, Clear);
  return ConstantTimeEqual(digits, Stored, kNsDigestDigits) ? 0 : 1;
}

}  // extern "C"
