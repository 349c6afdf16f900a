// sha0.h - the Secure Hash Algorithm of FIPS 180 (1993), now called SHA-0:
// SHA-1 without the one-bit rotation in the message schedule.  No library
// on our systems offers it any more; the "{SHA}" password form needs it.
#ifndef VEX_PASSWORDS_SHA0_H
#define VEX_PASSWORDS_SHA0_H

#include <cstddef>
#include <cstdint>

namespace vex::passwords {

inline constexpr size_t kSha0DigestSize = 20;

// Incremental digest: Update any number of times, then Final once.
class Sha0 {
 public:
  Sha0();
  void Update(const void *data, size_t length);
  void Final(uint8_t digest[kSha0DigestSize]);

 private:
  void Block(const uint8_t *block);

  uint32_t state_[5];
  uint64_t length_ = 0;  // bytes taken so far
  uint8_t pending_[64];
  size_t used_ = 0;  // bytes waiting in pending_
};

// Sha0Digest - the digest of length bytes of data in one call
void Sha0Digest(const void *data, size_t length, uint8_t digest[kSha0DigestSize]);

}  // namespace vex::passwords

#endif  // VEX_PASSWORDS_SHA0_H
