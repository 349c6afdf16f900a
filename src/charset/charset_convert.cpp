// charset_convert.cpp - text from one charset to another through UTF-16.
//
// The platform converts numbered code pages to and from UTF-16; a text is
// widened from its source code page and narrowed into the target's.
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "charset/ascii.h"
#include "vex/charset.h"
#include "vex/codes.h"
#include "vorrel/codepage.h"

namespace vex::charset {
namespace {

// Written in a source charset to learn whether the platform can handle it.
constexpr std::string_view kProbeSentence = "The quick brown fox jumps over the lazy dog";

// Bytes a narrowed UTF-16 unit takes in the common case (UTF-8 of the BMP).
constexpr size_t kNarrowBytesPerUnit = 3;

enum class Outcome { kDone, kInvalidInput, kFailed };

// Conversion - one converted text; frees it unless released.
class Conversion {
 public:
  Conversion() = default;
  Conversion(const Conversion&) = delete;
  Conversion& operator=(const Conversion&) = delete;
  ~Conversion() { free(text_); }
  bool allocate(size_t bytes) {
    free(text_);
    text_ = static_cast<char*>(malloc(bytes));
    return text_ != nullptr;
  }
  char* data() { return text_; }
  char* release() {
    char* t = text_;
    text_ = nullptr;
    return t;
  }

 private:
  char* text_ = nullptr;
};

// clamp_int - a buffer size as the platform's int.
int clamp_int(size_t n) { return n > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(n); }

// widen_once - MultiByteToWideChar that asks the platform to report
// invalid input; code pages that take no flags are converted without it.
int widen_once(UINT code_page, const char* text, int length, WCHAR* out, int out_size) {
  int n = MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, text, length, out, out_size);
  if (n == 0 && GetLastError() == static_cast<DWORD>(ERROR_INVALID_FLAGS)) {
    n = MultiByteToWideChar(code_page, 0, text, length, out, out_size);
  }
  return n;
}

// widen - the text as UTF-16 into a malloc'd buffer; *units 0 when the
// platform converted nothing for a reason other than invalid input.
Outcome widen(UINT code_page, const char* text, int length, WCHAR** wide, int* units) {
  *wide = nullptr;
  *units = 0;
  // One byte never yields more than one UTF-16 unit, so the first attempt
  // fits; the size query is a safety net for code pages that might not.
  int capacity = clamp_int(static_cast<size_t>(length) + kCharsetConvertSlack);
  auto* buffer = static_cast<WCHAR*>(malloc(static_cast<size_t>(capacity) * sizeof(WCHAR)));
  if (buffer == nullptr) return Outcome::kFailed;
  int n = widen_once(code_page, text, length, buffer, capacity);
  if (n == 0 && GetLastError() == static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER)) {
    int needed = widen_once(code_page, text, length, nullptr, 0);
    free(buffer);
    buffer = needed > 0 ? static_cast<WCHAR*>(malloc(static_cast<size_t>(needed) * sizeof(WCHAR))) : nullptr;
    if (buffer == nullptr) return Outcome::kFailed;
    n = widen_once(code_page, text, length, buffer, needed);
  }
  if (n == 0 && GetLastError() == static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION)) {
    free(buffer);
    return Outcome::kInvalidInput;
  }
  *wide = buffer;
  *units = n;
  return Outcome::kDone;
}

// narrow - UTF-16 into the target code page, NUL-terminated, in out.
Outcome narrow(UINT code_page, const WCHAR* wide, int units, Conversion& out, int* length) {
  size_t capacity = kNarrowBytesPerUnit * static_cast<size_t>(units) + kCharsetConvertSlack;
  if (!out.allocate(capacity)) return Outcome::kFailed;
  int n = WideCharToMultiByte(code_page, 0, wide, units, out.data(), clamp_int(capacity - 1), nullptr, nullptr);
  if (n == 0 && GetLastError() == static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER)) {
    // Some targets (GB18030, the ISO-2022 sets) take more than three bytes
    // per unit: a long text gets the room it needs instead of being lost.
    int needed = WideCharToMultiByte(code_page, 0, wide, units, nullptr, 0, nullptr, nullptr);
    if (needed <= 0 || needed == INT_MAX || !out.allocate(static_cast<size_t>(needed) + 1)) return Outcome::kFailed;
    n = WideCharToMultiByte(code_page, 0, wide, units, out.data(), needed, nullptr, nullptr);
  }
  // A target the platform cannot write is no conversion: the caller keeps
  // the text it has rather than an empty one.
  if (n <= 0) return Outcome::kFailed;
  out.data()[n] = '\0';
  *length = n;
  return Outcome::kDone;
}

// has_high_byte - any byte of 128 or above among the text's bytes.
bool has_high_byte(const char* text, int length) {
  for (int i = 0; i < length; ++i) {
    if (static_cast<unsigned char>(text[i]) >= 0x80) return true;
  }
  return false;
}

// source_code_page - the code page to read a charset's text in: its own
// when the platform can write in that charset, else the platform's.
UINT source_code_page(const char* charset) {
  std::string_view name = name_view(charset);
  if (iequals(name, "utf-8") || iequals(name, "us-ascii")) return ConvertCharsetToCodePage(charset);
  char* probe = nullptr;
  int probe_length = 0;
  int converted = 0;
  ConvertToMultibyte("utf-8", kProbeSentence.data(), static_cast<int>(kProbeSentence.size()), charset, &probe,
                     &probe_length, &converted);
  free(probe);
  return probe_length > 0 ? ConvertCharsetToCodePage(charset) : static_cast<UINT>(kCodePageDefault);
}

}  // namespace
}  // namespace vex::charset

using namespace vex::charset;

// ConvertToMultibyte - convert a counted text between two charsets.
int ConvertToMultibyte(const char* FromCharset, const char* Text, int Length, const char* ToCharset, char** Result,
                       int* ResultLength, int* Converted) {
  if (Result != nullptr) *Result = nullptr;
  if (ResultLength != nullptr) *ResultLength = 0;
  if (Converted != nullptr) *Converted = 0;
  if (Result == nullptr || ResultLength == nullptr) return kInvalidArgument;
  if (Text == nullptr || Length <= 0) return kOk;
  std::string_view from = name_view(FromCharset);
  if (iequals(from, name_view(ToCharset))) return kOk;
  if ((from.empty() || iequals(from, "us-ascii") || istarts_with(from, "iso-8859")) && !has_high_byte(Text, Length)) {
    return kOk;
  }
  UINT source = source_code_page(FromCharset);
  UINT target = ConvertCharsetToCodePage(ToCharset);

  WCHAR* wide = nullptr;
  int units = 0;
  Outcome widened = widen(source, Text, Length, &wide, &units);
  if (widened == Outcome::kInvalidInput) return kCharsetInvalidInput;
  if (widened == Outcome::kFailed) return kOk;
  Conversion out;
  int length = 0;
  Outcome narrowed = Outcome::kDone;
  if (units == 0) {
    // The platform made nothing of the text: an empty conversion.
    narrowed = out.allocate(1) ? Outcome::kDone : Outcome::kFailed;
    if (narrowed == Outcome::kDone) out.data()[0] = '\0';
  } else {
    narrowed = narrow(target, wide, units, out, &length);
  }
  free(wide);
  if (narrowed != Outcome::kDone) return kOk;
  *Result = out.release();
  *ResultLength = length;
  if (Converted != nullptr) *Converted = 1;
  return kOk;
}

// ConvertToMultibyteBuffer - convert a NUL-terminated text into a buffer.
int ConvertToMultibyteBuffer(const char* FromCharset, const char* Text, const char* ToCharset, char* Out, int Size,
                             int* Converted) {
  if (Converted != nullptr) *Converted = 0;
  if (Out != nullptr && Size > 0) Out[0] = '\0';
  char* result = nullptr;
  int length = 0;
  int converted = 0;
  int length_in = Text != nullptr ? clamp_int(strlen(Text)) : 0;
  int rc = ConvertToMultibyte(FromCharset, Text, length_in, ToCharset, &result, &length, &converted);
  if (converted && Out != nullptr && Size > 0) {
    size_t take = static_cast<size_t>(length) < static_cast<size_t>(Size - 1) ? length : Size - 1;
    memcpy(Out, result, take);
    Out[take] = '\0';
  }
  free(result);
  if (Converted != nullptr) *Converted = converted;
  return rc;
}
