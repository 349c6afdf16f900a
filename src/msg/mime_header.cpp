// mime_header.cpp - encoding and folding a header value into lines.
//
// The length of each line is estimated as the value is walked, so a line of
// an encoded value is encoded once, when it is complete.
#include <cstdint>
#include <cstring>
#include <new>
#include <string_view>

#include "vex/charset.h"
#include "vex/config.h"
#include "vex/mime.h"

namespace vex::msg {
namespace {

constexpr char kDefaultCharset[] = "us-ascii";
// "=?" charset "?X?" ... "?=": the delimiters of one encoded word.
constexpr long kWordDelimiters = 7;
// Base64 estimate of n bytes: (n * 4 + kBase64Rounding) / 3.
constexpr long kBase64Rounding = 12;
constexpr long kEscapeLength = 3;

// header_line_limit - the service setting MaxLineLen (its default until set).
long header_line_limit() {
  int32_t value = kMIMEDefaultMaxLineLen;
  GetIntValue(SvcGlobalInts, "MaxLineLen", &value);
  return value;
}

// Output - the caller's buffer, filled without passing its size.
class Output {
 public:
  Output(char* out, int size) : out_(out), size_(out != nullptr && size > 0 ? static_cast<size_t>(size) : 0) {
    if (size_ > 0) out_[0] = '\0';
  }
  void add(std::string_view s) {
    if (used_ + 1 >= size_) return;
    size_t take = s.size() < size_ - 1 - used_ ? s.size() : size_ - 1 - used_;
    memcpy(out_ + used_, s.data(), take);
    used_ += take;
    out_[used_] = '\0';
  }

 private:
  char* out_;
  size_t size_;
  size_t used_ = 0;
};

// Folder - walks a header value and writes it line by line.
class Folder {
 public:
  Folder(const char* charset, int kind, const char* separator, Output& out)
      : charset_(charset), kind_(kind), separator_(separator), out_(out) {
    fixed_ = static_cast<long>(strlen(charset != nullptr && *charset != '\0' ? charset : kDefaultCharset)) +
             kWordDelimiters;
  }

  // run - fold text with the first line's limit; the last line's length.
  long run(const char* text, long first_limit, long next_limit) {
    long limit = first_limit;
    const char* piece = text;
    long estimate = fixed_;
    const char* p = text;
    while (*p != '\0') {
      int n = GetMultibyteCharacterLength(charset_, p);
      long next = grow(estimate, p - piece, p, n);
      if (next > limit) {
        piece = end_line(piece, p);
        limit = next_limit;
        next = grow(fixed_, p - piece, p, n);
      }
      estimate = next;
      p += n;
    }
    if (p == piece) return estimate;
    return write_piece(std::string_view(piece, p - piece));
  }

 private:
  // grow - the line's estimate once the character c of n bytes joins a
  // piece of piece_length bytes.
  long grow(long estimate, long piece_length, const char* c, int n) const {
    if (kind_ == kMIMEBase64) return fixed_ + ((piece_length + n) * 4 + kBase64Rounding) / 3;
    if (kind_ == kMIMEQuotedPrintable) {
      bool as_is = n == 1 && static_cast<unsigned char>(*c) >= '!' && static_cast<unsigned char>(*c) <= '~';
      return estimate + (as_is ? 1 : kEscapeLength * n);
    }
    return estimate + n;
  }

  // end_line - write the line of the piece [piece, p) and fold; returns the
  // start of the next piece (plain text carries its last word over).
  const char* end_line(const char* piece, const char* p) {
    std::string_view line(piece, p - piece);
    const char* next = p;
    if (kind_ != kMIMEBase64 && kind_ != kMIMEQuotedPrintable) {
      size_t space = line.rfind(' ');
      if (space != std::string_view::npos) {
        next = piece + space + 1;
        line = line.substr(0, space);
      }
    }
    write_piece(line);
    if (separator_ != nullptr) out_.add(separator_);
    out_.add(" ");
    return next;
  }

  // write_piece - one line's text, encoded when the value is; its length.
  long write_piece(std::string_view piece) {
    if (kind_ != kMIMEBase64 && kind_ != kMIMEQuotedPrintable) {
      out_.add(piece);
      return static_cast<long>(piece.size());
    }
    // An empty piece (the field name alone filled the first line) stays
    // empty: an encoded word of nothing is not a word.
    if (piece.empty()) return 0;
    size_t take = piece.size() < kMIMEHeaderWork - 1 ? piece.size() : kMIMEHeaderWork - 1;
    memcpy(text_, piece.data(), take);
    text_[take] = '\0';
    word_[0] = '\0';
    MIMEEncodeRFC1522Line(text_, charset_, kind_, word_, kMIMEHeaderWork);
    out_.add(word_);
    return static_cast<long>(strlen(word_));
  }

  const char* charset_;
  int kind_;
  const char* separator_;
  Output& out_;
  long fixed_ = 0;
  char text_[kMIMEHeaderWork];
  char word_[kMIMEHeaderWork];
};

}  // namespace
}  // namespace vex::msg

using namespace vex::msg;

// MGEncodeHeader - encode when needed and fold a header value.
int MGEncodeHeader(const char* Charset, const char* FieldName, int Used, const char* Text, const char* Separator,
                   char* Out, int OutSize) {
  Output out(Out, OutSize);
  if (Text == nullptr) return 0;
  long max = header_line_limit();
  long first_limit = Used != 0 ? max + 2 - Used : max;
  int kind = kMIMENotEncoded;
  MIMENeedsRFC1522Encoding(FieldName, Text, &kind);
  // Two work buffers of a line: kept off the caller's stack.
  auto* folder = new (std::nothrow) Folder(Charset, kind, Separator, out);
  if (folder == nullptr) return 0;
  long last = folder->run(Text, first_limit, max - 1);
  delete folder;
  return static_cast<int>(last);
}
