// mime_qp.cpp - quoted-printable (RFC 2045 section 6.7, RFC 2047 "Q").
//
// The encoder writes one unbroken line: callers that need folded lines fold
// the result themselves (MGEncodeHeader).
#include <cstring>

#include "vex/charset.h"
#include "vex/mime.h"

namespace vex::msg {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr int kEscapeLength = 3;
// The longest character GetMultibyteCharacterLength reports.
constexpr int kLongestCharacter = 6;

// is_white - the one-byte white-space characters of the encoder.
bool is_white(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// is_printable - "!" to "~", written as themselves.
bool is_printable(unsigned char c) { return c >= '!' && c <= '~'; }

// hex_value - value of a hexadecimal digit of either case, or -1.
int hex_value(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// encode_character - the encoding of one character of n bytes into piece;
// returns its length.
int encode_character(const unsigned char* c, int n, bool last, bool header_mode, char* piece) {
  bool escape = true;
  char as_is = static_cast<char>(c[0]);
  if (n == 1) {
    unsigned char b = c[0];
    if (b == '=' || (header_mode && (b == '?' || b == '_'))) {
      escape = true;
    } else if (!last) {
      if (is_white(b)) {
        escape = false;
        if (header_mode) as_is = '_';
      } else {
        escape = !is_printable(b);
      }
    } else {
      // A space or tab at the end of a line would be lost in transport.
      escape = !(b == '\n' || is_printable(b));
    }
  }
  if (!escape) {
    piece[0] = as_is;
    return 1;
  }
  for (int i = 0; i < n; ++i) {
    piece[kEscapeLength * i] = '=';
    piece[kEscapeLength * i + 1] = kHexDigits[c[i] >> 4];
    piece[kEscapeLength * i + 2] = kHexDigits[c[i] & 0x0F];
  }
  return n * kEscapeLength;
}

}  // namespace
}  // namespace vex::msg

using namespace vex::msg;

// MIMEEncodeQuotedPrintableEx - quoted-printable of a terminated text.
int MIMEEncodeQuotedPrintableEx(const char* Text, int Length, char* Out, int OutSize, int HeaderMode,
                                const char* Charset) {
  if (Out != nullptr && OutSize > 0) Out[0] = '\0';
  if (Text == nullptr || Length == 0) return 0;
  if (Out == nullptr || OutSize < 1) return 1;
  const auto* p = reinterpret_cast<const unsigned char*>(Text);
  size_t used = 0;
  const size_t room = static_cast<size_t>(OutSize) - 1;
  char piece[kLongestCharacter * kEscapeLength];
  while (*p != '\0') {
    int n = GetMultibyteCharacterLength(Charset, reinterpret_cast<const char*>(p));
    bool last = p[n] == '\0';
    int len = encode_character(p, n, last, HeaderMode != 0, piece);
    // A character is written whole or not at all.
    if (len > static_cast<int>(room - used)) break;
    memcpy(Out + used, piece, len);
    used += len;
    p += n;
  }
  Out[used] = '\0';
  return 1;
}

// MIMEEncodeQuotedPrintable - quoted-printable of a body text.
int MIMEEncodeQuotedPrintable(const char* Text, int Length, char* Out, int OutSize) {
  return MIMEEncodeQuotedPrintableEx(Text, Length, Out, OutSize, 0, nullptr);
}

// MIMEDecodeQuotedPrintableEx - decode a counted quoted-printable text.
int MIMEDecodeQuotedPrintableEx(const char* Text, int Length, char* Out, int* Size, int UnderscoreIsSpace) {
  int capacity = Size != nullptr ? *Size : 0;
  if (Size != nullptr) *Size = 0;
  size_t end = Text != nullptr && Length > 0 ? static_cast<size_t>(Length) : 0;
  while (end > 0 && Text[end - 1] == ' ') --end;
  int result = 1;
  if (end > 0 && Text[end - 1] == '=') {
    // A soft line break: the line goes on in the next one.
    --end;
    result = 0;
  }
  if (Out == nullptr || capacity < 1) return result;
  const auto* t = reinterpret_cast<const unsigned char*>(Text);
  const size_t limit = static_cast<size_t>(capacity) - 1;
  size_t written = 0;
  for (size_t i = 0; i < end && written < limit; ++i) {
    unsigned char c = t[i];
    if (c == '=' && i + 2 < end) {
      int hi = hex_value(t[i + 1]);
      int lo = hex_value(t[i + 2]);
      if (hi >= 0 && lo >= 0) {
        Out[written++] = static_cast<char>((hi << 4) | lo);
        i += 2;
        continue;
      }
    }
    Out[written++] = (c == '_' && UnderscoreIsSpace) ? ' ' : static_cast<char>(c);
  }
  Out[written] = '\0';
  *Size = static_cast<int>(written);
  return result;
}

// MIMEDecodeQuotedPrintable - decode a body line.
int MIMEDecodeQuotedPrintable(const char* Text, int Length, char* Out, int* Size) {
  return MIMEDecodeQuotedPrintableEx(Text, Length, Out, Size, 0);
}
