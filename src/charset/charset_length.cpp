// charset_length.cpp - byte length of the character at a position.
#include "charset/ascii.h"
#include "vex/charset.h"

namespace {

constexpr int kLongestSequence = 6;

// utf8_sequence_length - the length a UTF-8 lead byte announces (1 when it
// announces none), in the historical 2-to-6-byte form.
int utf8_sequence_length(unsigned char lead) {
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  if ((lead & 0xFC) == 0xF8) return 5;
  if ((lead & 0xFE) == 0xFC) return kLongestSequence;
  return 1;
}

}  // namespace

// GetMultibyteCharacterLength - bytes of the character at a position.
int GetMultibyteCharacterLength(const char* Charset, const char* Position) {
  if (Position == nullptr || *Position == '\0') return 0;
  if (!vex::charset::iequals(vex::charset::name_view(Charset), "utf-8")) return 1;
  int want = utf8_sequence_length(static_cast<unsigned char>(*Position));
  // A sequence cut short by the end of the text counts as one byte; the
  // bytes are looked at one by one so nothing past the NUL is read.
  for (int i = 1; i < want; ++i) {
    if (Position[i] == '\0') return 1;
  }
  return want;
}
