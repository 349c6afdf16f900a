// mime_decode.cpp - decoding the encoded words of a header text in place.
//
// encoded-word = "=?" charset "?" encoding "?" encoded-text "?=" (RFC 2047
// section 2).  The decoder is lenient: a word needs only its delimiters, and
// an incomplete one leaves the rest of the text as it stands.
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>

#include "charset/ascii.h"
#include "text/chars.h"
#include "vex/charset.h"
#include "vex/mime.h"

namespace vex::msg {
namespace {

using vex::charset::iequals;

// Names longer than this compare as kTooLongName.
constexpr size_t kLongestName = kMIMEHeaderWork;
constexpr std::string_view kTooLongName = "<String too long>";
constexpr std::string_view kWordStart = "=?";
constexpr std::string_view kWordEnd = "?=";

// White space between encoded words.
using text::is_space;

// all_white - a stretch of text that is white space only.
bool all_white(std::string_view s) {
  for (char c : s) {
    if (!is_space(c)) return false;
  }
  return true;
}

// Result - the decoded header, at most kMIMEHeaderWork - 1 bytes.
class Result {
 public:
  void add(std::string_view s) {
    size_t take = s.size() < kMIMEHeaderWork - 1 - used_ ? s.size() : kMIMEHeaderWork - 1 - used_;
    memcpy(text_ + used_, s.data(), take);
    used_ += take;
  }
  std::string_view view() const { return {text_, used_}; }

 private:
  char text_[kMIMEHeaderWork];
  size_t used_ = 0;
};

// Decoder - appends the pieces of a header, each in its charset.
class Decoder {
 public:
  explicit Decoder(const char* target) : target_(target) {}

  // piece - a decoded word in charset (empty for plain text), converted
  // into the target charset when one is given and differs.
  void piece(std::string_view charset, std::string_view text) {
    if (text.empty()) return;
    if (target_ != nullptr) {
      std::string_view target = compared(target_);
      std::string_view from = compared(charset);
      if (!iequals(target, from)) {
        if (!from.empty()) memcpy(name_, from.data(), from.size());
        name_[from.size()] = '\0';
        char* converted = nullptr;
        int length = 0;
        int made = 0;
        ConvertToMultibyte(name_, text.data(), static_cast<int>(text.size()), target.data(), &converted, &length,
                           &made);
        if (made) text = std::string_view(converted, length);
        result_.add(text);
        free(converted);
        return;
      }
    }
    result_.add(text);
  }

  const Result& result() const { return result_; }

 private:
  // compared - a charset name as it takes part in the comparison.
  static std::string_view compared(std::string_view name) { return name.size() > kLongestName ? kTooLongName : name; }

  const char* target_;
  char name_[kLongestName + 1];
  Result result_;
};

// Word - one complete encoded word found in a header.
struct Word {
  size_t start;             // position of "=?"
  size_t end;               // position after "?="
  std::string_view charset;
  char encoding;
  std::string_view data;
};

// find_word - the next complete encoded word at or after pos; false when
// there is none or the next opener starts an incomplete one.
bool find_word(std::string_view s, size_t pos, Word* w) {
  size_t start = s.find(kWordStart, pos);
  if (start == std::string_view::npos) return false;
  size_t question = s.find('?', start + kWordStart.size());
  if (question == std::string_view::npos || question + 2 >= s.size() || s[question + 2] != '?') return false;
  size_t data = question + 3;
  size_t close = s.find(kWordEnd, data);
  if (close == std::string_view::npos) return false;
  *w = Word{start, close + kWordEnd.size(), s.substr(start + 2, question - start - 2), s[question + 1],
            s.substr(data, close - data)};
  return true;
}

// decode_word - the bytes of an encoded word's text into out.
std::string_view decode_word(const Word& w, char (&out)[kMIMEHeaderWork]) {
  int size = kMIMEHeaderWork;
  int length = static_cast<int>(w.data.size());
  char letter = vex::charset::ascii_lower(w.encoding);
  if (letter == 'b') {
    MIMEFastDecodeBase64(w.data.data(), length, out, &size, Base64Array);
  } else if (letter == 'q') {
    MIMEDecodeQuotedPrintableEx(w.data.data(), length, out, &size, 1);
  } else {
    size = 0;
  }
  return {out, static_cast<size_t>(size)};
}

// decode_header - decode the header s into the decoder.
void decode_header(std::string_view s, Decoder& decoder) {
  char word_text[kMIMEHeaderWork];
  size_t pos = 0;
  bool after_word = false;
  Word w{};
  while (find_word(s, pos, &w)) {
    std::string_view between = s.substr(pos, w.start - pos);
    // Folding white space between two encoded words is not part of the text.
    if (!(after_word && all_white(between))) decoder.piece({}, between);
    decoder.piece(w.charset, decode_word(w, word_text));
    pos = w.end;
    after_word = true;
  }
  decoder.piece({}, s.substr(pos));
}

}  // namespace
}  // namespace vex::msg

using namespace vex::msg;

// MIMEDecodeRFC1522LineEx - decode a header's encoded words in place.
int MIMEDecodeRFC1522LineEx(const char* TargetCharset, char* Text, int Size) {
  if (Text == nullptr || Size < 1) return 1;
  // The decoder's state is large (three work buffers): kept off the
  // caller's stack, which may be a small thread stack of the host.
  auto* decoder = new (std::nothrow) Decoder(TargetCharset);
  if (decoder == nullptr) return 1;
  decode_header(std::string_view(Text, strnlen(Text, static_cast<size_t>(Size))), *decoder);
  std::string_view r = decoder->result().view();
  size_t keep = r.size() < static_cast<size_t>(Size) - 1 ? r.size() : static_cast<size_t>(Size) - 1;
  memmove(Text, r.data(), keep);
  Text[keep] = '\0';
  delete decoder;
  return 1;
}

// MIMEDecodeRFC1522Line - decode a header's encoded words in place.
int MIMEDecodeRFC1522Line(char* Text, int Size) { return MIMEDecodeRFC1522LineEx(nullptr, Text, Size); }
