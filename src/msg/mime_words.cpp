// mime_words.cpp - deciding on and writing encoded words (RFC 2047).
#include <climits>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "charset/ascii.h"
#include "vex/mime.h"

namespace vex::msg {
namespace {

// Fields whose values other programs parse themselves: never encoded.
constexpr std::string_view kNeverEncoded[] = {"Received", "Content-Type", "Content-Disposition",
                                              "Content-Transfer-Encoding"};
constexpr char kDefaultCharset[] = "us-ascii";
constexpr char kWordEnd[] = "?=";

// is_white - the white space that counts as plain text.
bool is_white(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// is_control - C0 controls and DEL.
bool is_control(unsigned char c) { return c < 0x20 || c == 0x7F; }

// append - bounded append of a text at used; returns the new length.
size_t append(char* out, size_t size, size_t used, std::string_view text) {
  if (used + 1 >= size) return used;
  size_t take = text.size() < size - 1 - used ? text.size() : size - 1 - used;
  memcpy(out + used, text.data(), take);
  out[used + take] = '\0';
  return used + take;
}

}  // namespace
}  // namespace vex::msg

using namespace vex::msg;

// MIMEIsRFC1522Encoded - whether a text holds an encoded-word opener.
int MIMEIsRFC1522Encoded(const char* Text) { return Text != nullptr && strstr(Text, "=?") != nullptr ? 1 : 0; }

// MIMERFC1522EncodingAllowed - whether a field's value may be encoded.
int MIMERFC1522EncodingAllowed(const char* FieldName) {
  if (FieldName == nullptr) return 1;
  for (std::string_view name : kNeverEncoded) {
    if (vex::charset::iequals(FieldName, name)) return 0;
  }
  return 1;
}

// MIMENeedsRFC1522Encoding - whether and how a header value must be encoded.
int MIMENeedsRFC1522Encoding(const char* FieldName, const char* Text, int* Kind) {
  if (Kind != nullptr) *Kind = kMIMENotEncoded;
  if (Text == nullptr || !MIMERFC1522EncodingAllowed(FieldName)) return 0;
  size_t characters = 0;
  size_t plain = 0;
  size_t run = 0;
  bool needs = false;
  for (const auto* p = reinterpret_cast<const unsigned char*>(Text); *p != '\0'; ++p) {
    ++characters;
    unsigned char c = *p;
    if (c < 0x80 && (!is_control(c) || is_white(c))) {
      ++plain;
    } else {
      needs = true;
    }
    run = (c == ' ' || c == '\t') ? 0 : run + 1;
    // A word this long cannot be folded; encoding splits it.
    if (run > kMIMELongestWord) needs = true;
  }
  if (!needs) return 0;
  if (Kind != nullptr) *Kind = characters - plain > plain ? kMIMEBase64 : kMIMEQuotedPrintable;
  return 1;
}

// MIMEEncodeRFC1522Line - a whole text as one encoded word.
int MIMEEncodeRFC1522Line(const char* Text, const char* Charset, int Kind, char* Out, int OutSize) {
  if (Text == nullptr || Out == nullptr || OutSize < 1) return 0;
  const char* charset = Charset != nullptr && *Charset != '\0' ? Charset : kDefaultCharset;
  const size_t size = static_cast<size_t>(OutSize);
  if (Kind != kMIMEBase64 && Kind != kMIMEQuotedPrintable) {
    Out[0] = '\0';
    append(Out, size, 0, Text);
    return 1;
  }
  int wanted = snprintf(Out, size, "=?%s?%s?", charset, Kind == kMIMEBase64 ? "B" : "Q");
  size_t used = wanted < 0 ? 0 : (static_cast<size_t>(wanted) < size ? static_cast<size_t>(wanted) : size - 1);
  Out[used] = '\0';
  size_t text_length = strlen(Text);
  int length = text_length > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(text_length);
  int rc = Kind == kMIMEBase64
               ? MIMEEncodeBase64(Text, length, Out + used, static_cast<int>(size - used), nullptr)
               : MIMEEncodeQuotedPrintableEx(Text, length, Out + used, static_cast<int>(size - used), 1, charset);
  if (rc == 0) return 0;
  used += strlen(Out + used);
  append(Out, size, used, kWordEnd);
  return 1;
}
