// passwords.h - one-way password hashes (crypt(3) from libxcrypt).
//
// New hashes are yescrypt ("$y$"), or SHA-512-crypt ("$6$") where yescrypt
// is not offered.  Clear passwords are never stored or logged.
#ifndef VEX_HOST_PASSWORDS_H
#define VEX_HOST_PASSWORDS_H

#include <string>
#include <string_view>

namespace vex::host {

// The hash of password with a fresh random salt; empty on failure (no
// random bytes, or a password holding a NUL byte).
std::string HashPassword(std::string_view password);
// True when password matches the stored hash.  The comparison takes the
// same time wherever the texts differ; an empty or malformed hash matches
// nothing.
bool VerifyPassword(std::string_view password, std::string_view hash);
// Spends the time of one verification and matches nothing: used for an
// unknown account, so the answer's timing does not tell which accounts exist.
void VerifyNothing(std::string_view password);
// A new random password of letters and digits (from getrandom); empty when
// the system gives no random bytes.
std::string GeneratePassword();

// Where a command takes a password from.
struct PasswordSource {
  std::string file;     // --password-file: first line of the file
  bool from_stdin = false;  // --password-stdin: first line of standard input
};
enum class PasswordRead { kRead, kGenerated, kMissingFile, kEmpty, kFailed };
// The password from the source, or a generated one when neither is given.
// The line's end (LF or CR LF) is dropped; an empty first line is kEmpty.
PasswordRead ReadPassword(const PasswordSource &source, std::string *password);

}  // namespace vex::host

#endif  // VEX_HOST_PASSWORDS_H
