// mime_base64_test.cpp - Base64 coders against RFC 4648 and OpenSSL.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "text/simd.h"
#include "vex/mime.h"

namespace {

constexpr char kMarker = '#';

std::string encode(const std::string& data, int out_size = 512) {
  std::vector<char> out(out_size, kMarker);
  out[0] = '\0';
  EXPECT_EQ(MIMEEncodeBase64(data.data(), static_cast<int>(data.size()), out.data(), out_size, nullptr),
            data.empty() ? 0 : 1);
  return out.data();
}

// The three decoders on one text, each into an exactly sized heap copy of
// the text so a read past its length is caught under the sanitizers.
struct Decoded {
  std::string slow, fast, companion;
};

Decoded decode_all(const std::string& text, int capacity = 512) {
  std::vector<char> in(text.begin(), text.end());
  const char* p = in.empty() ? "" : in.data();
  int length = static_cast<int>(text.size());
  Decoded d;
  std::vector<char> out(capacity + 8, kMarker);
  int size = capacity;
  EXPECT_EQ(MIMEDecodeBase64(p, length, out.data(), &size, nullptr), 1);
  d.slow.assign(out.data(), size);
  EXPECT_EQ(out[size], '\0');
  size = capacity;
  EXPECT_EQ(MIMEFastDecodeBase64(p, length, out.data(), &size, Base64Array), 1);
  d.fast.assign(out.data(), size);
  EXPECT_EQ(out[size], '\0');
  size = capacity;
  EXPECT_EQ(DecodeBase64(p, length, out.data(), &size, Base64), 1);
  d.companion.assign(out.data(), size);
  EXPECT_EQ(out[size], '\0');
  for (int i = capacity; i < capacity + 8; ++i) EXPECT_EQ(out[i], kMarker);
  return d;
}

TEST(Base64, KnownVectors) {
  struct Case {
    std::string data;
    std::string text;
  } cases[] = {
      // RFC 4648 section 10.
      {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      // The missing bits of a short last group count as zero.
      {"\xFF", "/w=="}, {"\xFF\xFF", "//8="}, {"\xFF\xFF\xFF", "////"},
      {std::string("\0\0\0\0", 4), "AAAAAA=="},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(encode(c.data), c.text);
    char out[64];
    EXPECT_EQ(EncodeBase64(c.data.data(), static_cast<int>(c.data.size()), out, sizeof out, Base64), 1);
    EXPECT_EQ(std::string(out), c.text);
    Decoded d = decode_all(c.text);
    EXPECT_EQ(d.slow, c.data);
    EXPECT_EQ(d.fast, c.data);
    EXPECT_EQ(d.companion, c.data);
  }
}

TEST(Base64, EmptyAndNegativeLengths) {
  char out[16] = "abc";
  EXPECT_EQ(MIMEEncodeBase64("x", 0, out, sizeof out, nullptr), 0);
  EXPECT_STREQ(out, "abc=");
  // No room for the pad: the text stays.
  char full[4] = "abc";
  EXPECT_EQ(MIMEEncodeBase64("x", 0, full, sizeof full, nullptr), 0);
  EXPECT_STREQ(full, "abc");
  EXPECT_EQ(MIMEEncodeBase64("x", -1, out, sizeof out, nullptr), 1);
  EXPECT_STREQ(out, "");
  EXPECT_EQ(EncodeBase64("x", -5, out, sizeof out, nullptr), 1);
  EXPECT_STREQ(out, "");
}

TEST(Base64, EncoderWritesOnlyWholeGroupsThatFit) {
  struct Case {
    int size;
    const char* want;
  } cases[] = {{1, ""}, {4, ""}, {5, "Zm9v"}, {8, "Zm9v"}, {9, "Zm9vYmE="}, {10, "Zm9vYmE="}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    char out[16];
    memset(out, kMarker, sizeof out);
    EXPECT_EQ(MIMEEncodeBase64("fooba", 5, out, c.size, nullptr), 1);
    EXPECT_STREQ(out, c.want);
    for (size_t i = c.size; i < sizeof out; ++i) EXPECT_EQ(out[i], kMarker);
  }
  char untouched = kMarker;
  MIMEEncodeBase64("foo", 3, &untouched, 0, nullptr);
  EXPECT_EQ(untouched, kMarker);
}

TEST(Base64, DecodersStopAtTheCapacity) {
  struct Case {
    int capacity;
    std::string slow_fast;  // whole groups of three bytes within capacity - 1
    std::string companion;  // byte by byte up to capacity - 1
  } cases[] = {
      {1, "", ""}, {2, "", "f"}, {3, "", "fo"}, {4, "foo", "foo"}, {6, "foo", "fooba"}, {7, "foobar", "foobar"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.capacity);
    Decoded d = decode_all("Zm9vYmFy", c.capacity);
    EXPECT_EQ(d.slow, c.slow_fast);
    EXPECT_EQ(d.fast, c.slow_fast);
    EXPECT_EQ(d.companion, c.companion);
  }
  char untouched = kMarker;
  int size = 0;
  EXPECT_EQ(MIMEFastDecodeBase64("Zm9v", 4, &untouched, &size, nullptr), 1);
  EXPECT_EQ(size, 0);
  EXPECT_EQ(untouched, kMarker);
}

TEST(Base64, PaddingAndTruncatedGroups) {
  struct Case {
    const char* label;
    std::string text;
    std::string slow, fast, companion;
  } cases[] = {
      // Unpadded words as many mailers send them.
      {"missing pads", "Zm9vYg", "foob", "foob", "foob"},
      {"one pad missing", "Zm9vYmE", "fooba", "fooba", "fooba"},
      // The fast decoder ends a group at its pad and goes on with the next.
      {"pad inside", "Zg==Zm9v", "ffoo", "ffoo", "ffoo"},
      // A pad in the third place shortens by one even when data follows.
      {"pad then data", "Zm=v", "f`", "f", "f"},
      {"empty", "", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Decoded d = decode_all(c.text);
    EXPECT_EQ(d.slow, c.slow);
    EXPECT_EQ(d.fast, c.fast);
    EXPECT_EQ(d.companion, c.companion);
  }
  // A lone character past the last whole group never reads beyond the text.
  for (int n = 1; n <= 3; ++n) {
    SCOPED_TRACE(n);
    Decoded d = decode_all(std::string("Zm9v") + std::string("Zm9v").substr(0, n));
    EXPECT_EQ(d.fast.substr(0, 3), "foo");
    EXPECT_EQ(d.fast.size(), 4u + (n > 2 ? 1 : 0));
  }
}

TEST(Base64, OtherAlphabets) {
  // The URL-safe alphabet of RFC 4648 section 5.
  const char url[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  const std::string data = "\xFB\xFF\xBF";
  char out[16];
  EXPECT_EQ(MIMEEncodeBase64(data.data(), 3, out, sizeof out, url), 1);
  EXPECT_STREQ(out, "-_-_");
  char back[8];
  int size = sizeof back;
  EXPECT_EQ(MIMEDecodeBase64(out, 4, back, &size, url), 1);
  EXPECT_EQ(std::string(back, size), data);
  size = sizeof back;
  EXPECT_EQ(DecodeBase64(out, 4, back, &size, url), 1);
  EXPECT_EQ(std::string(back, size), data);
  unsigned char table[256];
  memset(table, kBase64NotData, sizeof table);
  for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(url[i])] = static_cast<unsigned char>(i);
  size = sizeof back;
  EXPECT_EQ(MIMEFastDecodeBase64(out, 4, back, &size, table), 1);
  EXPECT_EQ(std::string(back, size), data);
}

// The standard table's one-lookup path and the general path give the same
// bytes, also for text with bytes outside the alphabet anywhere.
TEST(Base64, FastPathAgreesWithTheGeneralPath) {
  unsigned char copy[256];
  memcpy(copy, Base64Array, sizeof copy);
  std::mt19937 rng(4);
  const std::string junk = "=!* \r\n\x80\xFF";
  for (int round = 0; round < 500; ++round) {
    SCOPED_TRACE(round);
    std::string text(rng() % 64, 'A');
    for (char& c : text) c = rng() % 8 ? Base64[rng() % 64] : junk[rng() % junk.size()];
    int capacity = 1 + static_cast<int>(rng() % 60);
    std::vector<char> a(capacity + 1), b(capacity + 1);
    int size_a = capacity, size_b = capacity;
    MIMEFastDecodeBase64(text.data(), static_cast<int>(text.size()), a.data(), &size_a, Base64Array);
    MIMEFastDecodeBase64(text.data(), static_cast<int>(text.size()), b.data(), &size_b, copy);
    ASSERT_EQ(size_a, size_b);
    EXPECT_EQ(std::string(a.data(), size_a), std::string(b.data(), size_b));
  }
}

TEST(Base64, ReverseTableMatchesTheAlphabet) {
  for (int c = 0; c < 256; ++c) {
    const char* at = c != 0 ? strchr(Base64, c) : nullptr;
    int want = at != nullptr ? static_cast<int>(at - Base64) : static_cast<int>(kBase64NotData);
    EXPECT_EQ(Base64Array[c], want) << c;
  }
}

// Round trips of random data of every length up to 300 bytes against
// OpenSSL's block coders.
TEST(Base64, AgreesWithOpenSsl) {
  std::mt19937 rng(2045);
  for (int length = 1; length <= 300; ++length) {
    SCOPED_TRACE(length);
    std::string data(length, '\0');
    for (char& c : data) c = static_cast<char>(rng());
    std::vector<unsigned char> ref(4 * ((length + 2) / 3) + 1);
    int ref_len = EVP_EncodeBlock(ref.data(), reinterpret_cast<const unsigned char*>(data.data()), length);
    std::string text = encode(data, static_cast<int>(ref.size()));
    ASSERT_EQ(text, std::string(reinterpret_cast<char*>(ref.data()), ref_len));

    std::vector<unsigned char> raw(text.size());
    int raw_len = EVP_DecodeBlock(raw.data(), reinterpret_cast<const unsigned char*>(text.data()),
                                  static_cast<int>(text.size()));
    ASSERT_GE(raw_len, 0);
    // EVP_DecodeBlock counts the zero bytes of the pad.
    raw_len -= (text.size() > 0 && text.back() == '=') + (text.size() > 1 && text[text.size() - 2] == '=');
    std::string want(reinterpret_cast<char*>(raw.data()), raw_len);
    ASSERT_EQ(want, data);
    Decoded d = decode_all(text, length + 3);
    EXPECT_EQ(d.slow, data);
    EXPECT_EQ(d.fast, data);
    EXPECT_EQ(d.companion, data);
  }
}

}  // namespace

// The vector coders give what the scalar ones give on every input: random
// Base64 text (with stray bytes outside the alphabet at random places),
// random bytes, lengths around the vector block sizes, and capacities that
// cut the output short.
class Base64Paths : public ::testing::Test {
 protected:
  void TearDown() override { vex::text::force_simd_level(vex::text::supported_simd_level()); }

  // Run code once per path and expect the same bytes and result.
  template <typename Run>
  static void ExpectSameOnEveryPath(Run run) {
    vex::text::force_simd_level(vex::text::SimdLevel::kScalar);
    const auto scalar = run();
    for (auto level : {vex::text::SimdLevel::kSse2, vex::text::SimdLevel::kAvx2}) {
      SCOPED_TRACE(static_cast<int>(vex::text::force_simd_level(level)));
      EXPECT_EQ(run(), scalar);
    }
  }
};

TEST_F(Base64Paths, FastDecodeMatchesScalar) {
  std::mt19937 rng(2245);
  for (int round = 0; round < 3000; ++round) {
    const int length = static_cast<int>(rng() % 300);
    std::string text(static_cast<size_t>(length), 'A');
    for (char& c : text) c = Base64[rng() % 64];
    // Sometimes stray bytes: pads, line breaks, high bytes, NULs.
    const int strays = rng() % 3 == 0 ? static_cast<int>(rng() % 4) : 0;
    for (int i = 0; i < strays && length > 0; ++i) {
      static constexpr char kStray[] = {'=', '\r', '\n', '\0', '\x80', '\xFF', '-', '_', ' ', '@', '[', '`', '{'};
      text[rng() % length] = kStray[rng() % sizeof kStray];
    }
    const int capacity = rng() % 4 == 0 ? static_cast<int>(rng() % 250) : length + 40;
    SCOPED_TRACE(testing::Message() << "text " << text << " capacity " << capacity);
    ExpectSameOnEveryPath([&] {
      std::vector<unsigned char> out(static_cast<size_t>(capacity) + 1, 0xA5);
      int size = capacity;
      MIMEFastDecodeBase64(text.data(), length, out.data(), &size, Base64Array);
      out.push_back(static_cast<unsigned char>(size));
      out.push_back(static_cast<unsigned char>(size >> 8));
      return out;
    });
  }
}

// Every byte value at every place of a vector block: only the 64 alphabet
// characters may pass the vector check.
TEST_F(Base64Paths, FastDecodeSeesEveryByte) {
  std::string text;
  for (int i = 0; i < 2; ++i) text += Base64;
  for (int byte = 0; byte < 256; ++byte) {
    for (int at : {byte % 32, 32 + byte % 32}) {
      std::string bad = text;
      bad[at] = static_cast<char>(byte);
      SCOPED_TRACE(testing::Message() << "byte " << byte << " at " << at);
      ExpectSameOnEveryPath([&] {
        std::vector<unsigned char> out(64, 0xA5);
        int size = static_cast<int>(out.size());
        MIMEFastDecodeBase64(bad.data(), static_cast<int>(bad.size()), out.data(), &size, Base64Array);
        out.push_back(static_cast<unsigned char>(size));
        return out;
      });
    }
  }
}

TEST_F(Base64Paths, EncodeMatchesScalar) {
  std::mt19937 rng(2246);
  for (int round = 0; round < 3000; ++round) {
    const int length = static_cast<int>(rng() % 300);
    std::string data(static_cast<size_t>(length), '\0');
    for (char& c : data) c = static_cast<char>(rng());
    const int capacity = rng() % 4 == 0 ? static_cast<int>(rng() % 400) : (length + 2) / 3 * 4 + 1;
    SCOPED_TRACE(testing::Message() << "length " << length << " capacity " << capacity);
    ExpectSameOnEveryPath([&] {
      std::string out(static_cast<size_t>(capacity) + 1, '\x5A');
      out[0] = '\0';
      const int result = MIMEEncodeBase64(data.data(), length, out.data(), capacity, Base64);
      return out + std::to_string(result);
    });
  }
}
