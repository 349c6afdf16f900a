// header_words_fuzz.cpp - encoded header words: MIMEDecodeRFC1522Line(Ex)
// in place in buffers of several sizes, MIMENeedsRFC1522Encoding,
// MIMEEncodeRFC1522Line and MGEncodeHeader folding at several MaxLineLen
// settings.
//
// Input: a selector byte (sizes, charsets, limit), then NUL-separated
// parts: the text, the field name, the charset.
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "vex/config.h"
#include "vex/mime.h"

namespace {

constexpr int kLimits[] = {0, 1, 10, 40, 78, 200};
constexpr const char *kTargets[] = {nullptr, "utf-8", "iso-8859-1", "windows-1252", "us-ascii"};

// Terminated - trap unless Out holds a NUL within Size bytes
void Terminated(const char *out, int size) {
  if (size > 0 && std::memchr(out, '\0', static_cast<size_t>(size)) == nullptr) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > vex::fuzz::kMaxInput) return 0;
  vex::fuzz::Reader reader(data, size);
  const uint8_t selector = reader.Byte();
  const auto parts = vex::fuzz::Split(reader.Rest(), 3);
  const std::string &text = parts[0];
  const char *field = parts[1].c_str();
  const char *charset = parts[2].empty() ? nullptr : parts[2].c_str();
  const int text_length = static_cast<int>(std::strlen(text.c_str()));

  // Decoding in place: the buffer is the text's own size, a size chosen by
  // the input (smaller than the text, so the result must be cut), and room to spare.
  const char *target = kTargets[selector % (sizeof kTargets / sizeof kTargets[0])];
  for (int buffer_size : {text_length + 1, (selector >> 3) + 1, text_length + 64}) {
    std::vector<char> buffer(static_cast<size_t>(buffer_size), '\0');
    std::memcpy(buffer.data(), text.c_str(), static_cast<size_t>(std::min(text_length, buffer_size - 1)));
    MIMEDecodeRFC1522Line(buffer.data(), buffer_size);
    Terminated(buffer.data(), buffer_size);
    std::memcpy(buffer.data(), text.c_str(), static_cast<size_t>(std::min(text_length, buffer_size - 1)));
    buffer[static_cast<size_t>(std::min(text_length, buffer_size - 1))] = '\0';
    MIMEDecodeRFC1522LineEx(target, buffer.data(), buffer_size);
    Terminated(buffer.data(), buffer_size);
  }

  int kind = 0;
  MIMENeedsRFC1522Encoding(field, text.c_str(), &kind);
  MIMERFC1522EncodingAllowed(field);
  MIMEIsRFC1522Encoded(text.c_str());

  for (int out_size : {(selector >> 2) + 1, static_cast<int>(kMIMEHeaderWork)}) {
    std::vector<char> out(static_cast<size_t>(out_size));
    for (int k : {static_cast<int>(kMIMEBase64), static_cast<int>(kMIMEQuotedPrintable), kind}) {
      MIMEEncodeRFC1522Line(text.c_str(), charset, k, out.data(), out_size);
      Terminated(out.data(), out_size);
    }
    const int limit = kLimits[(selector >> 4) % (sizeof kLimits / sizeof kLimits[0])];
    SetIntValue(SvcGlobalInts, "MaxLineLen", limit);
    const int used = static_cast<int>(std::strlen(field));
    MGEncodeHeader(charset, field, used, text.c_str(), "\r\n", out.data(), out_size);
    Terminated(out.data(), out_size);
    MGEncodeHeader(charset, field, 0, text.c_str(), nullptr, out.data(), out_size);
    Terminated(out.data(), out_size);
    SetIntValue(SvcGlobalInts, "MaxLineLen", 0);
  }
  return 0;
}
