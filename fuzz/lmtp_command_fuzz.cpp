// lmtp_command_fuzz.cpp - the LMTP intake's parser over what a peer sends:
// the bytes are cut into lines at a limit and in chunks chosen by the
// input, every line is parsed as a command (MAIL and RCPT paths with their
// parameters) and as message data, and every reply made from it stays one
// line.
//
// Input: a selector byte (line limit, chunk size), then the peer's bytes.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "lmtp_protocol.h"

namespace {

using vex::host::lmtp::LineSplitter;

// Check - trap unless the line the splitter gave holds what it promises
void Check(const LineSplitter::Line &line, size_t limit) {
  if (line.text.size() > limit) __builtin_trap();
  if (!line.too_long && line.text.find('\n') != std::string_view::npos) __builtin_trap();
}

// Parse - every parser over one line; each result must lie inside what it was given
void Parse(std::string_view text) {
  using namespace vex::host::lmtp;
  const Command command = ParseCommand(text);
  if (command.argument.size() > text.size()) __builtin_trap();
  if (!command.argument.empty() &&
      (command.argument.data() < text.data() || command.argument.data() + command.argument.size() > text.data() + text.size())) {
    __builtin_trap();
  }
  MailFrom mail;
  if (ParseMailFrom(command.argument, &mail) == PathError::kNone && mail.address.size() > text.size()) __builtin_trap();
  RcptTo rcpt;
  if (ParseRcptTo(command.argument, &rcpt) == PathError::kNone && (rcpt.address.empty() || rcpt.address.size() > text.size())) {
    __builtin_trap();
  }
  if (!IsEndOfData(text) && Unstuff(text).size() + 1 < text.size()) __builtin_trap();
  const std::string reply = FormatReply(550, "5.1.1", text);
  if (reply.find('\n') != reply.size() - 1 || reply.find('\r') != reply.size() - 2) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > vex::fuzz::kMaxInput) return 0;
  const uint8_t selector = size > 0 ? data[0] : 0;
  const size_t limit = selector & 0x80 ? vex::host::lmtp::kCommandLineLimit : (selector & 0x3f) + 1u;
  const size_t chunk = ((selector >> 6) & 1) != 0 ? 1 : 4096;
  const std::string_view input =
      size > 0 ? std::string_view(reinterpret_cast<const char *>(data) + 1, size - 1) : std::string_view();
  LineSplitter splitter(limit);
  size_t lines = 0;
  for (size_t at = 0; at < input.size(); at += chunk) {
    splitter.Feed(input.substr(at, chunk));
    LineSplitter::Line line;
    while (splitter.Next(&line)) {
      Check(line, limit);
      Parse(line.text);
      ++lines;
    }
    // What is held without a line end never grows past the limit and a CR.
    if (splitter.pending() > limit + 1) __builtin_trap();
  }
  // Every LF ends exactly one line.
  if (lines != static_cast<size_t>(std::count(input.begin(), input.end(), '\n'))) __builtin_trap();
  return 0;
}
