// msg_test_support.cpp - helpers of the message library's tests.
#include "msg/msg_test_support.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "vex/config.h"
#include "vex/fh.h"

namespace vex::msg::test {

// ScratchDir - make a private directory for one test
ScratchDir::ScratchDir() {
  const char *root = std::getenv("VEX_TEST_TMP");
  std::string base = root != nullptr && root[0] != '\0' ? root : std::filesystem::temp_directory_path().string();
  std::filesystem::create_directories(base);
  std::string pattern = base + "/msg-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed under " << base;
  path_ = pattern;
}

// ~ScratchDir - remove the directory and what is in it
ScratchDir::~ScratchDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

// WriteBytes - replace a file's content
void WriteBytes(const std::string &path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// FileText - the bytes of a file
std::string FileText(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Fixture - content of a test data file
std::string Fixture(const std::string &name) {
  std::ifstream in(std::string(VEX_MSG_TESTDATA) + "/" + name, std::ios::binary);
  EXPECT_TRUE(in.good()) << name;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// CrLf - lines of a message file
std::string CrLf(const Lines &lines) {
  std::string text;
  for (const std::string &line : lines) text += line + "\r\n";
  return text;
}

// Message - a context in use on a file
Message::Message(const std::string &path) {
  MGInit(0, &ctx_, nullptr, 0);
  Strcpy(ctx_.FileName, path.c_str(), sizeof(ctx_.FileName));
}

// ~Message - close and release
Message::~Message() {
  MGCloseHandle(0, &ctx_);
  MGDetachBuffer(0, &ctx_);
  MGRelease(0, &ctx_, 0);
}

// ListLines - texts of a list
Lines ListLines(const TextString *head) {
  Lines lines;
  for (; head != nullptr; head = head->next) lines.emplace_back(head->text);
  return lines;
}

// MakeList - a list from texts
void MakeList(const Lines &lines, TextString **head, TextString **tail) {
  *head = nullptr;
  *tail = nullptr;
  for (const std::string &line : lines) ASSERT_EQ(AddTextString(head, tail, line.c_str()), kOk);
}

// SetHeader - a context's header list from texts
void SetHeader(MGContext *ctx, const Lines &lines) {
  FreeTextStrings(&ctx->HeaderHead, &ctx->HeaderTail);
  MakeList(lines, &ctx->HeaderHead, &ctx->HeaderTail);
}

// ReadAll - lines until the reader stops
Lines ReadAll(MGContext *ctx, int *last) {
  Lines lines;
  char *line = nullptr;
  int code;
  // A runaway reader would never stop; no message of the tests comes near this.
  constexpr size_t kGuard = 100000;
  while ((code = MGGetNextLine(0, ctx, &line)) == kOk && lines.size() < kGuard) lines.emplace_back(line);
  if (last != nullptr) *last = code;
  return lines;
}

// TailIsLast - the tail pointer designates the list's last node
bool TailIsLast(const TextString *head, const TextString *tail) {
  if (head == nullptr) return tail == nullptr;
  while (head->next != nullptr) head = head->next;
  return head == tail;
}

// EnforceMode - set the validation mode for a scope
EnforceMode::EnforceMode(int mode) : saved_(EnforceRFC822Header) { EnforceRFC822Header = mode; }

// ~EnforceMode - put the mode back
EnforceMode::~EnforceMode() { EnforceRFC822Header = saved_; }

}  // namespace vex::msg::test
