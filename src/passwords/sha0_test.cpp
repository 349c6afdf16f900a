// sha0_test.cpp - SHA-0 against the examples published with FIPS 180 (1993).
#include "passwords/sha0.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using vex::passwords::kSha0DigestSize;
using vex::passwords::Sha0;
using vex::passwords::Sha0Digest;

std::string Hex(const uint8_t *digest) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < kSha0DigestSize; ++i) {
    out += kDigits[digest[i] >> 4];
    out += kDigits[digest[i] & 15];
  }
  return out;
}

TEST(Sha0, PublishedVectors) {
  struct Case {
    std::string message;
    const char *digest;
  };
  const Case cases[] = {
      {"abc", "0164b8a914cd2a5e74c4f7ff082c4d97f1edf880"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "d2516ee1acfa5baf33dfc1c471e438449ef134c8"},
      {std::string(1000000, 'a'), "3232affa48628a26653b5aaa44541fd90d690603"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.message.substr(0, 60));
    uint8_t digest[kSha0DigestSize];
    Sha0Digest(c.message.data(), c.message.size(), digest);
    EXPECT_EQ(Hex(digest), c.digest);
  }
}

// Fed in uneven pieces, the digest is the one of the whole: the block
// buffer carries over every split, also one across the padding's edge.
TEST(Sha0, PiecesGiveTheDigestOfTheWhole) {
  const std::string message(200, 'q');
  uint8_t whole[kSha0DigestSize];
  Sha0Digest(message.data(), message.size(), whole);
  for (size_t piece : {1u, 3u, 55u, 56u, 63u, 64u, 65u, 127u}) {
    SCOPED_TRACE(piece);
    Sha0 sha;
    for (size_t at = 0; at < message.size(); at += piece) {
      sha.Update(message.data() + at, std::min(piece, message.size() - at));
    }
    uint8_t digest[kSha0DigestSize];
    sha.Final(digest);
    EXPECT_EQ(Hex(digest), Hex(whole));
  }
}

}  // namespace
