// msg_test_support.h - scratch directories, message files and contexts
// shared by the message library's tests.
#ifndef VEX_MSG_MSG_TEST_SUPPORT_H
#define VEX_MSG_MSG_TEST_SUPPORT_H

#include <string>
#include <string_view>
#include <vector>

#include "vex/msg.h"

namespace vex::msg::test {

using Lines = std::vector<std::string>;

// A fresh directory under $VEX_TEST_TMP (or the system's temporary
// directory), removed with everything in it when the object goes.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir &) = delete;
  ScratchDir &operator=(const ScratchDir &) = delete;
  // Path of Name inside the directory.
  std::string operator/(std::string_view name) const { return path_ + "/" + std::string(name); }
  const std::string &path() const { return path_; }

 private:
  std::string path_;
};

// Writes Bytes to Path, replacing the file.
void WriteBytes(const std::string &path, std::string_view bytes);
// The bytes of a file (empty when it cannot be read).
std::string FileText(const std::string &path);
// Content of a fixture file of src/msg/testdata.
std::string Fixture(const std::string &name);
// Lines joined with CR LF after each.
std::string CrLf(const Lines &lines);

// A context in use on one file, released (and its file closed) at the end.
class Message {
 public:
  explicit Message(const std::string &path);
  ~Message();
  Message(const Message &) = delete;
  Message &operator=(const Message &) = delete;
  MGContext *operator->() { return &ctx_; }
  MGContext *get() { return &ctx_; }

 private:
  MGContext ctx_;
};

// The texts of a list, in order.
Lines ListLines(const TextString *head);
// Builds a list of Lines (appended in order); the caller frees it.
void MakeList(const Lines &lines, TextString **head, TextString **tail);
// Fills the context's header list with Lines.
void SetHeader(MGContext *ctx, const Lines &lines);
// Every line MGGetNextLine delivers until it fails; *Last gets that code.
Lines ReadAll(MGContext *ctx, int *last = nullptr);
// True when Tail is the last node of the list from Head (or both are null).
bool TailIsLast(const TextString *head, const TextString *tail);

// Sets the header validation mode for one scope and restores it after.
class EnforceMode {
 public:
  explicit EnforceMode(int mode);
  ~EnforceMode();
  EnforceMode(const EnforceMode &) = delete;
  EnforceMode &operator=(const EnforceMode &) = delete;

 private:
  int saved_;
};

}  // namespace vex::msg::test

#endif  // VEX_MSG_MSG_TEST_SUPPORT_H
