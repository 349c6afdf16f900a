// names.cpp - the display name of a mailbox, given name first.
//
// Replies and templates show a person rather than an address: 'John Smith'
// out of 'Smith, John <js@example.org>' or 'js@example.org (John Smith)'.

#include <strings.h>

#include <array>
#include <cstring>
#include <string_view>

#include "addr/charsets.h"
#include "vex/addr.h"
#include "vex/codes.h"
#include "vex/text.h"

namespace vex::addr {
namespace {

constexpr std::string_view kNoName = "null@null";
// Comment that list servers put after a relayed sender.
constexpr std::string_view kByWayOf = "by way of ";

// set_out - copy text into the caller's buffer when it has room for anything
void set_out(char *out, int size, std::string_view text) {
  if (out != nullptr && size > 0) copy_bounded(out, static_cast<size_t>(size), text);
}

// is_bare_word - is the text one word with no blank, quote or parenthesis
bool is_bare_word(const char *text) {
  std::string_view t(text);
  const size_t first = t.find_first_not_of(" \t");
  if (first == std::string_view::npos) return false;
  t.remove_prefix(first);
  t = t.substr(0, t.find_last_not_of(" \t") + 1);
  return t.find_first_of(" \t\"()") == std::string_view::npos;
}

// join_name - the name words in place order, joined by single spaces, trimmed
void join_name(const std::array<char *, kNameWords + 1> &places, char *name) {
  name[0] = '\0';
  for (char *word : places) {
    if (word == nullptr) continue;
    if (name[0] != '\0') Strcat(name, " ", kAddressPartSize);
    Strcat(name, word, kAddressPartSize);
  }
  StripSpaceEx(name, 2);
}

// address_fallback - "user@domain" of the text, for a mailbox without a name
void address_fallback(const char *text, char *out, int size) {
  char user[kAddressPartSize];
  char domain[kAddressPartSize];
  InterpretAddress(text, user, domain);
  if (out != nullptr && size > 0) Snprintf(out, size, "%s@%s", user, domain);
}

// interpret_name - the display name of a mailbox text, or its address;
// bare_is_mailbox makes a lone bare word a mailbox rather than a name
int interpret_name(const char *Text, char *Out, int OutSize, bool bare_is_mailbox) {
  set_out(Out, OutSize, kNoName);
  if (Text == nullptr || Text[0] == '\0') {
    return kAddrEmpty;
  }
  char line[kAddressPartSize];
  Strcpy(line, Text, kAddressPartSize);
  char *words[kNameWords];
  int count = kNameWords;
  ParseLine(line, words, &count, " ()", kParseQuotes);
  if (count <= 0) {
    return kAddrEmpty;
  }
  // Words keep their places: a surname written first may move into the
  // place of a removed address.  One extra place follows the last word.
  std::array<char *, kNameWords + 1> places{};
  int names = 0;
  for (int i = 0; i < count; ++i) {
    char *word = words[i];
    if (strchr(word, '@') != nullptr) {
      if (word[strlen(word) - 1] == ',') break;  // the next mailbox of a list
      continue;
    }
    places[i] = word;
    ++names;
  }
  if (names == 1) {
    // '"Smith, John"' reads 'John Smith'.
    for (size_t i = 0; i < kNameWords; ++i) {
      if (places[i] == nullptr) continue;
      if (char *comma = strstr(places[i], ", ")) {
        *comma = '\0';
        places[i + 1] = places[i];
        places[i] = comma + 2;
      }
      break;
    }
  } else if (names == 2) {
    // 'Smith, John' reads 'John Smith'.
    for (size_t i = 0; i < kNameWords; ++i) {
      if (places[i] == nullptr) continue;
      size_t len = strlen(places[i]);
      if (len == 0 || places[i][len - 1] != ',') continue;
      places[i][len - 1] = '\0';
      for (size_t j = i + 1; j < places.size(); ++j) {
        if (places[j] != nullptr) {
          std::swap(places[i], places[j]);
          break;
        }
      }
      break;
    }
  }
  char name[kAddressPartSize];
  join_name(places, name);
  // A lone bare word is a local mailbox ("postmaster"), not a person's name.
  if (name[0] != '\0' && !(bare_is_mailbox && is_bare_word(Text))) {
    set_out(Out, OutSize, name);
    return kOk;
  }
  address_fallback(Text, Out, OutSize);
  return kOk;
}

}  // namespace
}  // namespace vex::addr

// InterpretName - the display name of a mailbox text, or its address
int InterpretName(const char *Text, char *Out, int OutSize) {
  return vex::addr::interpret_name(Text, Out, OutSize, true);
}

// InterpretNameEx - the display name, with the comment's name when asked
int InterpretNameEx(const char *Text, char *Out, int OutSize, int WithComment) {
  using namespace vex::addr;
  char text[kAddrWork];
  Strcpy(text, Text != nullptr ? Text : "", kAddrWork);
  int flag = 0;
  char *open = strchr(SkipPhrase(text, 1, &flag), '(');
  char comment_name[kAddressPartSize] = "";
  bool by_way_of = false;
  if (open != nullptr) {
    char *comment = strrchr(text, '(') + 1;
    if (char *close = strchr(comment, ')')) *close = '\0';
    while (*comment == ' ') ++comment;
    if (strncasecmp(comment, kByWayOf.data(), kByWayOf.size()) == 0) {
      comment += kByWayOf.size();
      by_way_of = true;
    }
    // A comment is display text: a lone word in it is a name, and an empty
    // one yields no name rather than the "null@null" stand-in.
    if (interpret_name(comment, comment_name, kAddressPartSize, false) != kOk) comment_name[0] = '\0';
    *open = '\0';
  }
  InterpretName(text, Out, OutSize);
  if (WithComment && comment_name[0] != '\0' && Out != nullptr && OutSize > 0) {
    Strcat(Out, " (", OutSize);
    if (by_way_of) Strcat(Out, kByWayOf.data(), OutSize);
    Strcat(Out, comment_name, OutSize);
    Strcat(Out, ")", OutSize);
  }
  return kOk;
}
