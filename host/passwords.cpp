// passwords.cpp - one-way password hashes and password input.
#include "passwords.h"

#include <crypt.h>
#include <openssl/crypto.h>
#include <sys/random.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>

namespace vex::host {
namespace {

constexpr char kYescrypt[] = "$y$";
constexpr char kSha512Crypt[] = "$6$";
constexpr size_t kGeneratedLength = 20;
constexpr std::string_view kAlphabet = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";

// Crypt - crypt_r with its work area on the heap (it is 32 KiB); empty on failure
std::string Crypt(std::string_view password, const char *setting) {
  if (password.find('\0') != std::string_view::npos) return {};
  auto data = std::make_unique<crypt_data>();
  std::memset(data.get(), 0, sizeof(crypt_data));
  const std::string phrase(password);
  const char *hashed = crypt_r(phrase.c_str(), setting, data.get());
  // libxcrypt marks failure with a text starting with "*", never a valid hash.
  if (hashed == nullptr || hashed[0] == '*') return {};
  std::string out = hashed;
  std::memset(data.get(), 0, sizeof(crypt_data));
  return out;
}

// Salt - a fresh setting string for prefix, from the system's random source
std::string Salt(const char *prefix) {
  char *setting = crypt_gensalt_ra(prefix, 0, nullptr, 0);
  if (setting == nullptr) return {};
  std::string out = setting;
  std::free(setting);
  return out;
}

// FirstLine - the text up to the first line end
std::string FirstLine(std::istream &in) {
  std::string line;
  std::getline(in, line);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

}  // namespace

// HashPassword - yescrypt, else SHA-512-crypt
std::string HashPassword(std::string_view password) {
  std::string setting = Salt(kYescrypt);
  if (setting.empty()) setting = Salt(kSha512Crypt);
  if (setting.empty()) return {};
  return Crypt(password, setting.c_str());
}

// VerifyPassword - hash again with the stored setting, compare in constant time
bool VerifyPassword(std::string_view password, std::string_view hash) {
  if (hash.empty() || hash[0] != '$') return false;
  const std::string stored(hash);
  const std::string again = Crypt(password, stored.c_str());
  return !again.empty() && again.size() == stored.size() &&
         CRYPTO_memcmp(again.data(), stored.data(), stored.size()) == 0;
}

// VerifyNothing - the cost of a check, for an unknown account
void VerifyNothing(std::string_view password) {
  // Hashing with a fresh salt of the same scheme costs what checking a stored hash costs.
  (void)HashPassword(password);
}

// GeneratePassword - letters and digits from getrandom
std::string GeneratePassword() {
  std::string out;
  // Rejection sampling keeps every character equally likely.
  const size_t limit = 256 - 256 % kAlphabet.size();
  while (out.size() < kGeneratedLength) {
    unsigned char bytes[64];
    const ssize_t got = getrandom(bytes, sizeof bytes, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return {};
    }
    for (ssize_t i = 0; i < got && out.size() < kGeneratedLength; ++i) {
      if (bytes[i] < limit) out.push_back(kAlphabet[bytes[i] % kAlphabet.size()]);
    }
  }
  return out;
}

// ReadPassword - file, standard input, or generated
PasswordRead ReadPassword(const PasswordSource &source, std::string *password) {
  if (!source.file.empty()) {
    std::ifstream in(source.file, std::ios::binary);
    if (!in) return PasswordRead::kMissingFile;
    *password = FirstLine(in);
  } else if (source.from_stdin) {
    *password = FirstLine(std::cin);
  } else {
    *password = GeneratePassword();
    return password->empty() ? PasswordRead::kFailed : PasswordRead::kGenerated;
  }
  return password->empty() ? PasswordRead::kEmpty : PasswordRead::kRead;
}

}  // namespace vex::host
