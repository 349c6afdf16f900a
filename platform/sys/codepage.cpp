// codepage.cpp - MultiByteToWideChar, WideCharToMultiByte, IsValidCodePage.
//
// The calls check their arguments and flags the way Win32 does, then hand the
// text to the UTF-8 codec or to iconv.  iconv's output goes through a small
// local chunk and then through a Sink, so the caller's buffer is written only
// up to the size it gave and a size query needs no buffer at all.
#include "vorrel/codepage.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "codepage_table.h"
#include "converter.h"
#include "utf8.h"

namespace vorrel::codepage {
namespace {

// Bytes iconv writes per round; any single character fits many times over.
constexpr size_t kChunkBytes = 1024;
constexpr char kDefaultChar = '?';
constexpr size_t kMaxDefaultChar = 2;  // a lead and a trail byte
constexpr WCHAR kReplacement = 0xFFFD;
constexpr size_t kNoConversion = static_cast<size_t>(-1);

constexpr DWORD kKnownMbFlags = MB_PRECOMPOSED | MB_COMPOSITE | MB_USEGLYPHCHARS | MB_ERR_INVALID_CHARS;
constexpr DWORD kKnownWcFlags =
    WC_COMPOSITECHECK | WC_DISCARDNS | WC_SEPCHARS | WC_DEFAULTCHAR | WC_NO_BEST_FIT_CHARS;

// fail - the calls' failure result
int fail(DWORD code) {
  SetLastError(code);
  return 0;
}

// result - a conversion's outcome and count as the call's result
int result(Outcome outcome, size_t count) {
  switch (outcome) {
    case Outcome::kDone:
      if (count > static_cast<size_t>(INT_MAX)) return fail(ERROR_INSUFFICIENT_BUFFER);
      return static_cast<int>(count);
    case Outcome::kInvalid: return fail(ERROR_NO_UNICODE_TRANSLATION);
    case Outcome::kFull: return fail(ERROR_INSUFFICIENT_BUFFER);
    case Outcome::kUnavailable: break;
  }
  return fail(ERROR_INVALID_PARAMETER);
}

// mb_flags_allowed - flags MultiByteToWideChar takes for the code page
bool mb_flags_allowed(const CodePage& cp, DWORD flags) {
  switch (cp.rules) {
    case Rules::kNoFlags: return flags == 0;
    case Rules::kUnicode: return (flags & ~MB_ERR_INVALID_CHARS) == 0;
    case Rules::kAnsi: break;
  }
  if (flags & ~kKnownMbFlags) return false;
  return !((flags & MB_PRECOMPOSED) && (flags & MB_COMPOSITE));
}

// wc_flags_allowed - flags WideCharToMultiByte takes for the code page
bool wc_flags_allowed(const CodePage& cp, DWORD flags) {
  switch (cp.rules) {
    case Rules::kNoFlags: return flags == 0;
    case Rules::kUnicode: return (flags & ~WC_ERR_INVALID_CHARS) == 0;
    case Rules::kAnsi: break;
  }
  return (flags & ~kKnownWcFlags) == 0;
}

// wide_length - units of a terminated UTF-16 text, terminator included
size_t wide_length(const WCHAR* text) {
  size_t n = 0;
  while (text[n]) ++n;
  return n + 1;
}

// Runs one iconv step and hands what it wrote to a sink.  Returns the step's
// errno (0 on success) or kNoConversion when the sink is full.
template <class Unit>
class Stepper {
 public:
  Stepper(iconv_t cd, Sink<Unit>& sink) : cd_(cd), sink_(sink) {}

  // step - convert from *in (or reset the shift state when in is null)
  size_t step(char** in, size_t* left) {
    char* out = chunk_;
    size_t room = sizeof chunk_;
    size_t r = in ? iconv(cd_, in, left, &out, &room) : iconv(cd_, nullptr, nullptr, &out, &room);
    const int err = r == static_cast<size_t>(-1) ? errno : 0;
    if (!drain(out)) return kNoConversion;
    return static_cast<size_t>(err);
  }

 private:
  // drain - move the chunk's units into the sink
  bool drain(const char* end) {
    for (const char* p = chunk_; p + sizeof(Unit) <= end; p += sizeof(Unit)) {
      Unit u;
      std::memcpy(&u, p, sizeof u);  // the chunk is bytes; units may be wider
      if (!sink_.put(u)) return false;
    }
    return true;
  }

  iconv_t cd_;
  Sink<Unit>& sink_;
  alignas(WCHAR) char chunk_[kChunkBytes];
};

// Segments between NULs are converted one at a time and each NUL is written
// directly, in the initial shift state: the terminator of a -1 length text
// must come out as a plain NUL also in UTF-7 (which would otherwise write it
// in base64) and in ISO-2022-JP (which must return to ASCII before it).

// widen_segment - one stretch without NULs through iconv
Outcome widen_segment(const CodePage& cp, Stepper<WCHAR>& stepper, const char* in, size_t n, bool strict,
                      Sink<WCHAR>& sink) {
  char* pos = const_cast<char*>(in);  // iconv's prototype; it does not write the input
  size_t left = n;
  while (left > 0) {
    size_t err = stepper.step(&pos, &left);
    if (err == kNoConversion) return Outcome::kFull;
    if (err == 0 || err == E2BIG) continue;
    if (err != EILSEQ && err != EINVAL) return Outcome::kUnavailable;
    // A byte the code page does not define, or a character cut off at the end.
    if (strict) return Outcome::kInvalid;
    if (!sink.put(cp.wide_default)) return Outcome::kFull;
    if (err == EINVAL) break;
    ++pos;
    --left;
  }
  // Some code pages hold back a character that a following one might combine with.
  return stepper.step(nullptr, nullptr) == kNoConversion ? Outcome::kFull : Outcome::kDone;
}

// iconv_to_wide - widen through iconv
Outcome iconv_to_wide(const CodePage& cp, const char* in, size_t n, bool strict, Sink<WCHAR>& sink) {
  iconv_t cd = thread_converter(cp, Direction::kToWide);
  if (!cd) return Outcome::kUnavailable;
  Stepper<WCHAR> stepper(cd, sink);
  const char* end = in + n;
  for (;;) {
    const char* nul = static_cast<const char*>(std::memchr(in, 0, static_cast<size_t>(end - in)));
    const char* stop = nul ? nul : end;
    Outcome o = widen_segment(cp, stepper, in, static_cast<size_t>(stop - in), strict, sink);
    if (o != Outcome::kDone || !nul) return o;
    if (!sink.put(0)) return Outcome::kFull;
    in = nul + 1;
  }
}

struct DefaultChar {
  char bytes[kMaxDefaultChar];
  size_t size;
  bool used;
};

// narrow_segment - one stretch without NULs through iconv, substituting what cannot be held
Outcome narrow_segment(const CodePage& cp, Stepper<char>& stepper, const WCHAR* in, size_t n, bool strict,
                       DefaultChar& fallback, Sink<char>& sink) {
  const char* start = reinterpret_cast<const char*>(in);
  char* pos = const_cast<char*>(start);  // iconv's prototype; it does not write the input
  size_t left = n * sizeof(WCHAR);
  while (left > 0) {
    size_t err = stepper.step(&pos, &left);
    if (err == kNoConversion) return Outcome::kFull;
    if (err == 0 || err == E2BIG) continue;
    if (err != EILSEQ && err != EINVAL) return Outcome::kUnavailable;
    const size_t at = static_cast<size_t>(pos - start) / sizeof(WCHAR);
    size_t skip = 1;
    bool unpaired = is_high_surrogate(in[at]) || is_low_surrogate(in[at]);
    if (is_high_surrogate(in[at]) && at + 1 < n && is_low_surrogate(in[at + 1])) {
      skip = 2;  // a whole character the code page lacks
      unpaired = false;
    }
    if (unpaired && strict) return Outcome::kInvalid;
    if (cp.unicode_args) {
      // UTF-7 holds every character; only an unpaired surrogate gets here.
      WCHAR replacement = kReplacement;
      char* r = reinterpret_cast<char*>(&replacement);
      size_t r_left = sizeof replacement;
      if (stepper.step(&r, &r_left) == kNoConversion) return Outcome::kFull;
    } else {
      // Back to the initial shift state, where the default character is plain bytes.
      if (stepper.step(nullptr, nullptr) == kNoConversion) return Outcome::kFull;
      if (!sink.put(fallback.bytes, fallback.size)) return Outcome::kFull;
      fallback.used = true;
    }
    pos += skip * sizeof(WCHAR);
    left -= skip * sizeof(WCHAR);
  }
  return stepper.step(nullptr, nullptr) == kNoConversion ? Outcome::kFull : Outcome::kDone;
}

// iconv_from_wide - narrow through iconv
Outcome iconv_from_wide(const CodePage& cp, const WCHAR* in, size_t n, bool strict, DefaultChar& fallback,
                        Sink<char>& sink) {
  iconv_t cd = thread_converter(cp, Direction::kFromWide);
  if (!cd) return Outcome::kUnavailable;
  Stepper<char> stepper(cd, sink);
  const WCHAR* end = in + n;
  for (;;) {
    const WCHAR* nul = std::find(in, end, WCHAR{0});
    Outcome o = narrow_segment(cp, stepper, in, static_cast<size_t>(nul - in), strict, fallback, sink);
    if (o != Outcome::kDone || nul == end) return o;
    if (!sink.put('\0')) return Outcome::kFull;
    in = nul + 1;
  }
}

// pick_default - the bytes written for a character the code page lacks
DefaultChar pick_default(const CodePage& cp, const char* given) {
  DefaultChar d{{kDefaultChar, 0}, 1, false};
  if (!given) return d;
  d.bytes[0] = given[0];
  if (cp.double_byte && static_cast<unsigned char>(given[0]) >= 0x80 && given[1]) {
    d.bytes[1] = given[1];
    d.size = 2;
  }
  return d;
}

}  // namespace
}  // namespace vorrel::codepage

extern "C" {

// MultiByteToWideChar - code page text to UTF-16
VORREL_API int MultiByteToWideChar(UINT code_page, DWORD flags, LPCSTR input, int input_length, LPWSTR output,
                                   int output_size) {
  using namespace vorrel::codepage;
  if (!input || input_length == 0 || input_length < -1 || output_size < 0 || (output_size > 0 && !output) ||
      (output_size > 0 && static_cast<const void*>(input) == static_cast<const void*>(output))) {
    return fail(ERROR_INVALID_PARAMETER);
  }
  const CodePage* cp = find_code_page(code_page);
  if (!cp) return fail(ERROR_INVALID_PARAMETER);
  if (!mb_flags_allowed(*cp, flags)) return fail(ERROR_INVALID_FLAGS);

  const size_t n = input_length == -1 ? std::strlen(input) + 1 : static_cast<size_t>(input_length);
  const bool strict = (flags & MB_ERR_INVALID_CHARS) != 0;
  Sink<WCHAR> sink(output, static_cast<size_t>(output_size));
  Outcome outcome = cp->engine == Engine::kUtf8
                        ? utf8_to_utf16(reinterpret_cast<const unsigned char*>(input), n, strict, sink)
                        : iconv_to_wide(*cp, input, n, strict, sink);
  return result(outcome, sink.count());
}

// WideCharToMultiByte - UTF-16 to code page text
VORREL_API int WideCharToMultiByte(UINT code_page, DWORD flags, LPCWSTR input, int input_length, LPSTR output,
                                   int output_size, LPCSTR default_char, BOOL* used_default_char) {
  using namespace vorrel::codepage;
  if (!input || input_length == 0 || input_length < -1 || output_size < 0 || (output_size > 0 && !output) ||
      (output_size > 0 && static_cast<const void*>(input) == static_cast<const void*>(output))) {
    return fail(ERROR_INVALID_PARAMETER);
  }
  const CodePage* cp = find_code_page(code_page);
  if (!cp) return fail(ERROR_INVALID_PARAMETER);
  if (!wc_flags_allowed(*cp, flags)) return fail(ERROR_INVALID_FLAGS);
  if (cp->unicode_args && (default_char || used_default_char)) return fail(ERROR_INVALID_PARAMETER);

  const size_t n = input_length == -1 ? wide_length(input) : static_cast<size_t>(input_length);
  const bool strict = (flags & WC_ERR_INVALID_CHARS) != 0;
  DefaultChar fallback = pick_default(*cp, default_char);
  Sink<char> sink(output, static_cast<size_t>(output_size));
  Outcome outcome;
  if (cp->engine == Engine::kUtf8) {
    Narrowing how;
    how.strict = strict;
    if (!cp->unicode_args) {
      // The system code page keeps the ordinary code pages' default character.
      how.replacement = fallback.bytes;
      how.replacement_size = fallback.size;
    }
    outcome = utf16_to_utf8(input, n, how, sink);
    fallback.used = how.replaced && !cp->unicode_args;
  } else {
    outcome = iconv_from_wide(*cp, input, n, strict, fallback, sink);
  }
  if (used_default_char) *used_default_char = fallback.used ? TRUE : FALSE;
  return result(outcome, sink.count());
}

// IsValidCodePage - whether the layer converts the code page
VORREL_API BOOL IsValidCodePage(UINT code_page) {
  using namespace vorrel::codepage;
  if (is_stand_in(code_page)) return FALSE;
  const CodePage* cp = find_code_page(code_page);
  if (!cp) return FALSE;
  if (cp->engine == Engine::kUtf8) return TRUE;
  return thread_converter(*cp, Direction::kToWide) && thread_converter(*cp, Direction::kFromWide) ? TRUE : FALSE;
}

}  // extern "C"
