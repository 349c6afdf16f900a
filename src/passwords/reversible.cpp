// reversible.cpp - the suite's two reversible password forms.
//
// Three clear-text bytes, each combined with a mask byte, are packed into
// four 6-bit symbols of the table uu, much as Base64 packs them.  The local
// form ("%") fills the last group with asterisks and refuses clear texts
// that hold an asterisk or a double quote, so that decoding can strip the
// fill again; the foreign form ("+") fills with zero bytes and keeps every
// character.  This is obfuscation for a stored format other programs share,
// not protection.
#include <cstring>

#include "passwords/passwords_internal.h"
#include "vex/passwords.h"

// Fifty letters (no "O", no "l"), ten digits and four punctuation characters
// are the 64 symbols; "*" and "#" complete the table for the decoder.
#define VEX_PASSWORD_SYMBOLS "ABCDEFGHIJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz0123456789./_-*#"

extern "C" {

VEX_API const char *InvalidPasswordCharacters = "*\"";

const char uu[kPasswordSymbolCount + 1] = VEX_PASSWORD_SYMBOLS;

const unsigned char XorMask[kPasswordMaskSize] = {0x5A, 0x3C, 0x71, 0x0F, 0x66, 0x2D};

}  // extern "C"

namespace vex::passwords {
namespace {

constexpr int kWorkSize = 160;
constexpr char kFill[] = "********";
constexpr int kFillLength = sizeof(kFill) - 1;
constexpr int kGroupBytes = 3;
constexpr int kGroupSymbols = 4;
// Short texts still get two groups, so a one-character password is not
// recognisable from the length of its stored form alone.
constexpr int kMinGroups = 2;
// Position read for a byte that is not a symbol.
constexpr unsigned char kNotASymbol = 0;

static_assert(sizeof(uu) == kPasswordSymbolCount + 1, "uu holds 66 symbols and a NUL");

// SymbolPositions - the decoder's table: each byte's position in uu
struct SymbolPositions {
  unsigned char of[256];
  constexpr SymbolPositions() : of() {
    constexpr char kSymbols[] = VEX_PASSWORD_SYMBOLS;
    for (unsigned char &p : of) p = kNotASymbol;
    for (int i = 0; i < kPasswordSymbolCount; ++i)
      of[static_cast<unsigned char>(kSymbols[i])] = static_cast<unsigned char>(i);
  }
};
constexpr SymbolPositions kPositions;

// GroupCount - groups for n units of group_size, never fewer than two
int GroupCount(int n, int group_size) {
  if (n <= group_size) return kMinGroups;
  return (n + group_size - 1) / group_size;
}

// MaskOffset - first mask byte of group g: the groups alternate halves
int MaskOffset(int group) { return (group % 2) * kGroupBytes; }

}  // namespace

// HasInvalidCharacter - an asterisk or a double quote in clear
bool HasInvalidCharacter(const char *clear) { return std::strpbrk(clear, InvalidPasswordCharacters) != nullptr; }

}  // namespace vex::passwords

using namespace vex::passwords;

extern "C" {

// EncryptForeignOrLocalPassword - pack the clear text into "%" or "+" symbols
VEX_API void EncryptForeignOrLocalPassword(const char *Clear, char *Out, int Foreign) {
  if (Out == nullptr) return;
  if (Clear == nullptr) Clear = "";
  if (Clear[0] == '-') ++Clear;
  unsigned char work[kWorkSize] = {};
  const int length = static_cast<int>(strnlen(Clear, kPasswordClearMax));
  std::memcpy(work, Clear, length);
  const int groups = GroupCount(length, kGroupBytes);
  if (!Foreign) std::memcpy(work + length, kFill, kFillLength);
  char *out = Out;
  *out++ = Foreign ? '+' : '%';
  for (int g = 0; g < groups; ++g) {
    const int k = MaskOffset(g);
    const unsigned b0 = work[3 * g] ^ XorMask[k];
    const unsigned b1 = work[3 * g + 1] ^ XorMask[k + 1];
    const unsigned b2 = work[3 * g + 2] ^ XorMask[k + 2];
    *out++ = uu[b0 >> 2];
    *out++ = uu[((b0 & 3) << 4) | (b1 >> 4)];
    *out++ = uu[((b1 & 15) << 2) | (b2 >> 6)];
    *out++ = uu[b2 & 63];
  }
  *out = '\0';
  static_assert(kMinGroups * kGroupBytes + kFillLength <= kWorkSize, "the fill fits the work buffer");
  static_assert(kPasswordClearMax + kFillLength <= kWorkSize, "the fill fits the work buffer");
  static_assert(1 + kPasswordClearMax / kGroupBytes * kGroupSymbols + 1 <= kPasswordEncodedSize,
                "the longest form fits the output");
}

// EncryptPassword - the local form
VEX_API void EncryptPassword(const char *Clear, char *Out) { EncryptForeignOrLocalPassword(Clear, Out, 0); }

// EncryptForeignPassword - the foreign form
VEX_API void EncryptForeignPassword(const char *Clear, char *Out) { EncryptForeignOrLocalPassword(Clear, Out, 1); }

// DecryptPassword - the clear text of a reversible value; others copied or emptied
VEX_API void DecryptPassword(const char *Stored, char *Out) {
  if (Out == nullptr) return;
  if (Stored == nullptr) {
    Out[0] = '\0';
    return;
  }
  const char form = Stored[0];
  if (form == '%' || form == '*' || form == '+') {
    unsigned char symbols[kWorkSize] = {};
    const int count = static_cast<int>(strnlen(Stored + 1, kPasswordSymbolsMax));
    std::memcpy(symbols, Stored + 1, count);
    const int groups = GroupCount(count, kGroupSymbols);
    // A short value reads as if padded with the fill symbol.
    if (form != '+') std::memcpy(symbols + count, kFill, kFillLength);
    unsigned char *out = reinterpret_cast<unsigned char *>(Out);
    for (int g = 0; g < groups; ++g) {
      const unsigned p0 = kPositions.of[symbols[4 * g]];
      const unsigned p1 = kPositions.of[symbols[4 * g + 1]];
      const unsigned p2 = kPositions.of[symbols[4 * g + 2]];
      const unsigned p3 = kPositions.of[symbols[4 * g + 3]];
      const int k = MaskOffset(g);
      *out++ = static_cast<unsigned char>(((p0 << 2) | ((p1 & 48) >> 4)) ^ XorMask[k]);
      *out++ = static_cast<unsigned char>(((p1 << 4) | ((p2 & 60) >> 2)) ^ XorMask[k + 1]);
      *out++ = static_cast<unsigned char>((((p2 & 3) << 6) | (p3 & 63)) ^ XorMask[k + 2]);
    }
    *out = '\0';
    static_assert(kPasswordSymbolsMax / kGroupSymbols * kGroupBytes + 1 == kPasswordDecodedSize,
                  "the longest decoded text fits the documented output");
    if (form == '+') return;
    // Take off the asterisk fill (and, with it, any trailing asterisks or
    // quotes of the clear text, which the local form never accepts anyway).
    size_t length = std::strlen(Out);
    while (length > 0 && std::strchr(InvalidPasswordCharacters, Out[length - 1]) != nullptr) Out[--length] = '\0';
    return;
  }
  if (form == '&' && std::strlen(Stored) == 14) {
    Out[0] = '\0';
    return;
  }
  std::memmove(Out, Stored, std::strlen(Stored) + 1);
}

}  // extern "C"
