// varblock_paths.cpp - an account's directory and mailbox file from its variables.
#include <cstring>
#include <string_view>

#include "users/varblock_internal.h"
#include "vex/codes.h"
#include "vex/fh.h"
#include "vex/users.h"

namespace vex::users {
namespace {

constexpr std::string_view kMailboxSuffix = ".mbx";
constexpr const char *kDefaultMailbox = "InBox.mbx";

// TextWriter - appends to a caller's buffer, cutting what does not fit, always terminated
class TextWriter {
 public:
  TextWriter(char *out, size_t size) : out_(out), size_(size) {
    if (size_ > 0) {
      out_[0] = '\0';
    }
  }

  void add(std::string_view text) {
    if (size_ == 0) {
      return;
    }
    const size_t room = size_ - 1 - length_;
    const size_t n = text.size() < room ? text.size() : room;
    memcpy(out_ + length_, text.data(), n);
    length_ += n;
    out_[length_] = '\0';
  }

  std::string_view text() const { return {out_, length_}; }
  size_t room() const { return size_ > 0 ? size_ - 1 - length_ : 0; }

 private:
  char *out_;
  size_t size_;
  size_t length_ = 0;
};

// write_path - the account's directory, ending in "/", or nothing
void write_path(const char *block, TextWriter &out) {
  std::string_view home;
  if (find_value(block, kVarBlockSize, "HomeDir", &home) && !home.empty()) {
    // Keep room for the separator, so that a cut directory still ends in one.
    const size_t keep = out.room() > 0 ? out.room() - 1 : 0;
    out.add(home.substr(0, home.size() < keep ? home.size() : keep));
    if (out.text().empty() || out.text().back() != '/') {
      out.add("/");
    }
    return;
  }
  std::string_view mailbox;
  if (find_value(block, kVarBlockSize, "Mailbox", &mailbox)) {
    const size_t slash = mailbox.rfind('/');
    if (slash != std::string_view::npos) {
      out.add(mailbox.substr(0, slash + 1));
    }
  }
}

// ends_with_ignoring_case - whether text ends in suffix, ignoring case
bool ends_with_ignoring_case(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && equal_ignoring_case(text.substr(text.size() - suffix.size()), suffix);
}

}  // namespace
}  // namespace vex::users

extern "C" {

// MUMVarGetPath - the account's directory from its variables
VEX_API int MUMVarGetPath(const char *Block, char *Out, int Size) {
  if (Out == nullptr || Size < 1) {
    return kOk;
  }
  vex::users::TextWriter out(Out, static_cast<size_t>(Size));
  vex::users::write_path(Block, out);
  return kOk;
}

// MUMVarGetMailbox - the account's mailbox file from its variables
VEX_API int MUMVarGetMailbox(const char *Block, char *Out, int Size) {
  if (Out == nullptr || Size < 1) {
    return kOk;
  }
  vex::users::TextWriter out(Out, static_cast<size_t>(Size));
  std::string_view mailbox;
  if (!vex::users::find_value(Block, kVarBlockSize, "Mailbox", &mailbox) || mailbox.empty()) {
    mailbox = vex::users::kDefaultMailbox;
  }
  // The value lies inside the block, where a NUL always ends it.
  if (IsFullySpecifiedPath(mailbox.data(), nullptr) == 0) {
    vex::users::write_path(Block, out);
  }
  out.add(mailbox);
  if (!vex::users::ends_with_ignoring_case(out.text(), vex::users::kMailboxSuffix)) {
    out.add(vex::users::kMailboxSuffix);
  }
  return kOk;
}

}  // extern "C"
