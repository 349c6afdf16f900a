// tokenizer.h - HTML read as a browser's tokenizer reads it.
//
// The sanitiser and the link rewriter must see the same tags the browser
// will see, never a "<" inside an attribute value, a comment or the text of
// a style element.  This tokenizer follows the states of the WHATWG HTML
// tokenizer that decide where tags, attributes, comments and raw text begin
// and end; it does not build a tree and does not decode text.  Text between
// tokens is not reported: it is everything the tokens do not cover.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace vex::html {

// Names are kept lower-cased up to this many bytes; a longer one is marked
// long and matches no known name.
constexpr size_t kTokenNameMax = 24;

struct Attribute {
  size_t begin = 0;        // first byte of the name
  size_t name_end = 0;     // after the name
  size_t value_begin = 0;  // the value without its quotes
  size_t value_end = 0;
  size_t end = 0;  // after the value and its closing quote (the extent to blank)
  bool has_value = false;
  char quote = 0;  // '"', '\'' or 0
  char name[kTokenNameMax + 1] = {};
  bool name_long = false;
  size_t name_length = 0;

  std::string_view name_view() const { return std::string_view(name, name_length); }
};

enum class TokenKind {
  kStartTag,
  kEndTag,
  kComment,      // comments, bogus comments, "</>"
  kDeclaration,  // <!DOCTYPE ...>
};

struct Token {
  TokenKind kind = TokenKind::kComment;
  size_t begin = 0;  // the "<"
  size_t end = 0;    // after the ">" (the text's end when incomplete)
  bool complete = true;  // false when the text ended inside the token
  bool self_closing = false;
  size_t name_end = 0;  // after the tag name
  char name[kTokenNameMax + 1] = {};
  bool name_long = false;
  size_t name_length = 0;
  std::vector<Attribute> attributes;
  // Start tags of elements whose content is raw text (script, style,
  // textarea ...): the content is [end, raw_end) and the end tag
  // [raw_end, close_end); both equal the text's end when it runs out.  A
  // plaintext start tag makes raw text of everything after it.
  bool raw = false;
  size_t raw_end = 0;
  size_t close_end = 0;

  std::string_view name_view() const { return std::string_view(name, name_length); }
};

class Tokenizer {
 public:
  explicit Tokenizer(std::string_view text) : text_(text) {}
  // The next token; false when only text is left.  The token is reused
  // between calls (its attribute vector keeps its storage).
  bool next(Token& token);
  // Where the next search begins.
  size_t position() const { return pos_; }

 private:
  void read_tag(Token& token, size_t lt, bool end_tag);
  void read_comment(Token& token, size_t lt);
  void read_bogus(Token& token, size_t lt, size_t from);
  size_t find_end_tag(std::string_view name, size_t from) const;

  std::string_view text_;
  size_t pos_ = 0;
};

// Whether the element named (lower case) holds raw text in a browser that
// runs scripts.
bool is_raw_text_element(std::string_view name);

}  // namespace vex::html
