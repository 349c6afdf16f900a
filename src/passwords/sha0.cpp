// sha0.cpp - SHA-0 (FIPS 180, 1993): 80 rounds over 512-bit blocks, the
// message schedule W[t] = W[t-3] ^ W[t-8] ^ W[t-14] ^ W[t-16] with no
// rotation (the one change SHA-1 later made).
#include "passwords/sha0.h"

#include <cstring>

namespace vex::passwords {
namespace {

constexpr size_t kBlockSize = 64;
constexpr uint32_t kInitial[5] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};

// Rotl - rotate left by n bits
constexpr uint32_t Rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// LoadBigEndian - one 32-bit word of a block
inline uint32_t LoadBigEndian(const uint8_t *p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

}  // namespace

// Sha0::Sha0 - the initial hash value
Sha0::Sha0() { std::memcpy(state_, kInitial, sizeof(state_)); }

// Sha0::Block - one compression of a 64-byte block into the state
void Sha0::Block(const uint8_t *block) {
  uint32_t w[80];
  for (int t = 0; t < 16; ++t) w[t] = LoadBigEndian(block + 4 * t);
  for (int t = 16; t < 80; ++t) w[t] = w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16];
  uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3], e = state_[4];
  auto round = [&](uint32_t f, uint32_t k, uint32_t word) {
    uint32_t temp = Rotl(a, 5) + f + e + k + word;
    e = d;
    d = c;
    c = Rotl(b, 30);
    b = a;
    a = temp;
  };
  for (int t = 0; t < 20; ++t) round((b & c) | (~b & d), 0x5A827999u, w[t]);
  for (int t = 20; t < 40; ++t) round(b ^ c ^ d, 0x6ED9EBA1u, w[t]);
  for (int t = 40; t < 60; ++t) round((b & c) | (b & d) | (c & d), 0x8F1BBCDCu, w[t]);
  for (int t = 60; t < 80; ++t) round(b ^ c ^ d, 0xCA62C1D6u, w[t]);
  state_[0] += a;
  state_[1] += b;
  state_[2] += c;
  state_[3] += d;
  state_[4] += e;
}

// Sha0::Update - take more message bytes
void Sha0::Update(const void *data, size_t length) {
  const uint8_t *in = static_cast<const uint8_t *>(data);
  length_ += length;
  if (used_ > 0) {
    size_t take = kBlockSize - used_ < length ? kBlockSize - used_ : length;
    std::memcpy(pending_ + used_, in, take);
    used_ += take;
    in += take;
    length -= take;
    if (used_ < kBlockSize) return;
    Block(pending_);
    used_ = 0;
  }
  for (; length >= kBlockSize; in += kBlockSize, length -= kBlockSize) Block(in);
  std::memcpy(pending_, in, length);
  used_ = length;
}

// Sha0::Final - pad (a one bit, zeros, the 64-bit bit length) and write the digest
void Sha0::Final(uint8_t digest[kSha0DigestSize]) {
  const uint64_t bits = length_ * 8;
  pending_[used_++] = 0x80;
  if (used_ > kBlockSize - 8) {
    std::memset(pending_ + used_, 0, kBlockSize - used_);
    Block(pending_);
    used_ = 0;
  }
  std::memset(pending_ + used_, 0, kBlockSize - 8 - used_);
  for (int i = 0; i < 8; ++i) pending_[kBlockSize - 1 - i] = static_cast<uint8_t>(bits >> (8 * i));
  Block(pending_);
  for (int i = 0; i < 5; ++i) {
    digest[4 * i] = static_cast<uint8_t>(state_[i] >> 24);
    digest[4 * i + 1] = static_cast<uint8_t>(state_[i] >> 16);
    digest[4 * i + 2] = static_cast<uint8_t>(state_[i] >> 8);
    digest[4 * i + 3] = static_cast<uint8_t>(state_[i]);
  }
  used_ = 0;
}

// Sha0Digest - one-call digest
void Sha0Digest(const void *data, size_t length, uint8_t digest[kSha0DigestSize]) {
  Sha0 sha;
  sha.Update(data, length);
  sha.Final(digest);
}

}  // namespace vex::passwords
