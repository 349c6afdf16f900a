// mime_coder_fuzz.cpp - the Base64 and quoted-printable coders, each
// decoder over the input and each encoder over the input and back, with
// exact-size output buffers so that a write past the size given shows.
//
// Input: a selector byte (output sizes, alphabet), then the text.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "vex/mime.h"

namespace {

// A permuted alphabet: the coders must not assume the standard one.
constexpr char kAltAlphabet[65] = "zyxwvutsrqponmlkjihgfedcbaZYXWVUTSRQPONMLKJIHGFEDCBA9876543210-_";

// Decoded - run a decoder of the (Text, Length, Out, *Size) form into a buffer of Capacity bytes
template <typename Decoder>
void Decoded(Decoder decode, const std::string &text, int capacity) {
  std::vector<char> out(static_cast<size_t>(capacity));
  int out_size = capacity;
  decode(text.data(), static_cast<int>(text.size()), out.data(), &out_size);
  if (capacity > 0 && (out_size < 0 || out_size >= capacity)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > vex::fuzz::kMaxInput) return 0;
  vex::fuzz::Reader reader(data, size);
  const uint8_t selector = reader.Byte();
  const std::string text(reader.Rest());
  const int length = static_cast<int>(text.size());
  const char *alphabet = (selector & 1) != 0 ? kAltAlphabet : nullptr;
  // A small capacity chosen by the input, and one large enough for the whole result.
  const int small = selector >> 2;
  const int whole = length * 3 + 8;

  for (int capacity : {small, whole}) {
    Decoded([&](const char *t, int n, char *o, int *s) { MIMEDecodeBase64(t, n, o, s, alphabet); }, text, capacity);
    Decoded([&](const char *t, int n, char *o, int *s) { MIMEFastDecodeBase64(t, n, o, s, nullptr); }, text,
            capacity);
    Decoded([&](const char *t, int n, char *o, int *s) { DecodeBase64(t, n, o, s, alphabet); }, text, capacity);
    Decoded([](const char *t, int n, char *o, int *s) { MIMEDecodeQuotedPrintable(t, n, o, s); }, text, capacity);
    Decoded([](const char *t, int n, char *o, int *s) { MIMEDecodeQuotedPrintableEx(t, n, o, s, 1); }, text,
            capacity);

    if (capacity < 1) continue;
    std::vector<char> out(static_cast<size_t>(capacity));
    MIMEEncodeBase64(text.data(), length, out.data(), capacity, alphabet);
    if (std::strlen(out.data()) >= static_cast<size_t>(capacity)) __builtin_trap();
    EncodeBase64(text.data(), length, out.data(), capacity, alphabet);
    if (std::strlen(out.data()) >= static_cast<size_t>(capacity)) __builtin_trap();
    // The quoted-printable encoders read a terminated text.
    MIMEEncodeQuotedPrintable(text.c_str(), length, out.data(), capacity);
    if (std::strlen(out.data()) >= static_cast<size_t>(capacity)) __builtin_trap();
    for (const char *charset : {static_cast<const char *>(nullptr), "utf-8", "iso-8859-1"}) {
      MIMEEncodeQuotedPrintableEx(text.c_str(), length, out.data(), capacity, selector & 2, charset);
      if (std::strlen(out.data()) >= static_cast<size_t>(capacity)) __builtin_trap();
    }
  }

  // Round trip: Base64 of any bytes decodes to the same bytes.
  std::vector<char> encoded(static_cast<size_t>((length + 2) / 3 * 4 + 1));
  if (length > 0) {
    MIMEEncodeBase64(text.data(), length, encoded.data(), static_cast<int>(encoded.size()), alphabet);
    std::vector<char> decoded(static_cast<size_t>(length + 4));
    int decoded_size = static_cast<int>(decoded.size());
    MIMEDecodeBase64(encoded.data(), static_cast<int>(std::strlen(encoded.data())), decoded.data(), &decoded_size,
                     alphabet);
    if (decoded_size != length || std::memcmp(decoded.data(), text.data(), static_cast<size_t>(length)) != 0) {
      __builtin_trap();
    }
  }
  return 0;
}
