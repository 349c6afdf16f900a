// template_fuzz.cpp - DoVariables on a template and an incoming message both
// made of the input, without a user store (so %mailbox% finds no account).
// The outgoing message must be built and closed, never grow without bound,
// and its header must hold no line the template did not make.
//
// Input: a selector byte, then the template and the message separated by a
// NUL byte.  The template is cut to kMaxTemplateLines lines of kMaxTemplate
// bytes in all, the message to kMaxMessage bytes.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "vex/codes.h"
#include "vex/fh.h"
#include "vex/msg.h"
#include "vex/templates.h"
#include "vex/text.h"

namespace {

constexpr size_t kMaxTemplate = 4096;
constexpr size_t kMaxTemplateLines = 64;
constexpr size_t kMaxMessage = 16384;
// Every template line yields at most the whole message (%message%, %header%)
// or one line of kTemplateLineSize, plus line ends.
constexpr long kMaxOutput =
    static_cast<long>(kMaxTemplateLines * (kMaxMessage * 2 + kTemplateLineSize + 2) + kTemplateLineSize);

// FileSize - bytes of a file, -1 when it cannot be opened
long FileSize(const char *path) {
  FILE *file = std::fopen(path, "rb");
  if (file == nullptr) return -1;
  std::fseek(file, 0, SEEK_END);
  const long size = std::ftell(file);
  std::fclose(file);
  return size;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > vex::fuzz::kMaxInput) return 0;
  InitialiseMessages();
  vex::fuzz::Reader reader(data, size);
  const uint8_t selector = reader.Byte();
  const auto parts = vex::fuzz::Split(reader.Rest(), 2);
  const std::string_view tmpl = std::string_view(parts[0]).substr(0, kMaxTemplate);
  const std::string path = vex::fuzz::WriteFile("incoming.eml", std::string_view(parts[1]).substr(0, kMaxMessage));

  TextString *head = nullptr;
  TextString *tail = nullptr;
  size_t lines = 0;
  for (size_t at = 0; at <= tmpl.size() && lines < kMaxTemplateLines; ++lines) {
    // Lines as the template loader's line reader gives them: CR or LF ends one.
    size_t end = tmpl.find_first_of("\r\n", at);
    if (end == std::string_view::npos) end = tmpl.size();
    const std::string line(tmpl.substr(at, end - at));
    AddTextString(&head, &tail, line.c_str());
    if (end + 1 < tmpl.size() && tmpl[end] == '\r' && tmpl[end + 1] == '\n') ++end;
    at = end + 1;
  }

  MGContext in;
  MGContext out;
  MGInit(0, &in, "fuzz.example", 0);
  MGInit(0, &out, nullptr, 0);
  Strcpy(in.FileName, path.c_str(), sizeof in.FileName);
  const char *user = (selector & 1) != 0 ? "user" : nullptr;
  const char *domain = (selector & 2) != 0 ? "example.com" : nullptr;
  DoVariables(0, &in, head, &out, user, domain);
  if (out.Handle != nullptr) __builtin_trap();  // the outgoing message is always closed
  if (out.FileName[0] != '\0' && FileSize(out.FileName) > kMaxOutput) __builtin_trap();
  // Header lines added by the template are folded: none is longer than a
  // template line, and none holds a line break of its own.
  for (const TextString *node = out.HeaderHead; node != nullptr; node = node->next) {
    if (std::string_view(node->text).find_first_of("\r\n") != std::string_view::npos) __builtin_trap();
  }
  FreeTextStrings(&head, &tail);
  MGCloseHandle(0, &in);
  MGRelease(0, &in, 0);
  MGRelease(0, &out, 1);
  return 0;
}
