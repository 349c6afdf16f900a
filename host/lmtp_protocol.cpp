// lmtp_protocol.cpp - the LMTP conversation's text: commands, paths, lines, replies.
#include "lmtp_protocol.h"

#include <strings.h>

#include <algorithm>
#include <cstring>

#include "exit_codes.h"

namespace vex::host::lmtp {
namespace {

// RFC 1870 sizes are decimal octet counts; 20 digits already pass 2^64.
constexpr size_t kMaxSizeDigits = 19;

struct VerbName {
  const char *name;
  Verb verb;
};

constexpr VerbName kVerbs[] = {
    {"LHLO", Verb::kLhlo}, {"HELO", Verb::kHelo}, {"EHLO", Verb::kEhlo}, {"MAIL", Verb::kMail},
    {"RCPT", Verb::kRcpt}, {"DATA", Verb::kData}, {"BDAT", Verb::kBdat}, {"RSET", Verb::kRset},
    {"NOOP", Verb::kNoop}, {"QUIT", Verb::kQuit}, {"VRFY", Verb::kVrfy}, {"HELP", Verb::kHelp},
};

// EqualsNoCase - ASCII comparison without regard to case
bool EqualsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// StartsNoCase - text begins with prefix, ignoring case
bool StartsNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

// SkipBlanks - text without its leading blanks
std::string_view SkipBlanks(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  return first == std::string_view::npos ? std::string_view() : text.substr(first);
}

// ClosingBracket - the ">" that ends a path opened at text[0] == "<", npos when none.
// Path = "<" [ A-d-l ":" ] Mailbox ">" (RFC 5321 4.1.2); a quoted local part
// may hold ">" and backslash pairs, so quotes are followed.
size_t ClosingBracket(std::string_view text) {
  bool quoted = false;
  for (size_t i = 1; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted && c == '\\') {
      ++i;
    } else if (c == '"') {
      quoted = !quoted;
    } else if (c == '>' && !quoted) {
      return i;
    }
  }
  return std::string_view::npos;
}

// ParsePath - "<path>" at the start of argument; the path without its
// source route and the text after ">"
PathError ParsePath(std::string_view argument, std::string *address, std::string_view *rest) {
  argument = SkipBlanks(argument);
  if (argument.empty() || argument.front() != '<') return PathError::kSyntax;
  const size_t close = ClosingBracket(argument);
  if (close == std::string_view::npos) return PathError::kSyntax;
  std::string_view path = argument.substr(1, close - 1);
  if (!path.empty() && path.front() == '@') {
    // "@relay1,@relay2:user@host": only the mailbox counts.
    const size_t colon = path.find(':');
    if (colon == std::string_view::npos) return PathError::kSyntax;
    path = path.substr(colon + 1);
  }
  for (const char c : path) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return PathError::kSyntax;
  }
  address->assign(path);
  *rest = argument.substr(close + 1);
  return PathError::kNone;
}

// NextParameter - one "keyword[=value]" of the blank-separated list; false at its end
bool NextParameter(std::string_view *rest, std::string_view *keyword, std::string_view *value) {
  *rest = SkipBlanks(*rest);
  if (rest->empty()) return false;
  const size_t end = std::min(rest->find(' '), rest->size());
  const std::string_view parameter = rest->substr(0, end);
  *rest = rest->substr(end);
  const size_t eq = parameter.find('=');
  *keyword = parameter.substr(0, eq);
  *value = eq == std::string_view::npos ? std::string_view() : parameter.substr(eq + 1);
  return true;
}

// ParseSize - RFC 1870 size-value: 1*20DIGIT, here bounded to what a 64-bit count holds
bool ParseSize(std::string_view value, uint64_t *size) {
  if (value.empty() || value.size() > kMaxSizeDigits) return false;
  uint64_t total = 0;
  for (const char c : value) {
    if (c < '0' || c > '9') return false;
    total = total * 10 + static_cast<uint64_t>(c - '0');
  }
  *size = total;
  return true;
}

}  // namespace

// ParseCommand - verb and argument of one command line
Command ParseCommand(std::string_view line) {
  Command command;
  const size_t blank = line.find(' ');
  const std::string_view word = line.substr(0, blank);
  for (const VerbName &known : kVerbs) {
    if (EqualsNoCase(word, known.name)) command.verb = known.verb;
  }
  if (command.verb == Verb::kUnknown) return command;
  std::string_view rest = blank == std::string_view::npos ? std::string_view() : line.substr(blank + 1);
  if (command.verb == Verb::kMail || command.verb == Verb::kRcpt) {
    const std::string_view prefix = command.verb == Verb::kMail ? "FROM:" : "TO:";
    if (!StartsNoCase(rest, prefix)) return Command{};
    rest.remove_prefix(prefix.size());
  }
  command.argument = rest;
  return command;
}

// ParseMailFrom - reverse path and the SIZE and BODY parameters
PathError ParseMailFrom(std::string_view argument, MailFrom *out) {
  *out = MailFrom{};
  std::string_view rest;
  if (const PathError error = ParsePath(argument, &out->address, &rest); error != PathError::kNone) return error;
  if (!rest.empty() && rest.front() != ' ') return PathError::kSyntax;
  bool body_given = false;
  std::string_view keyword, value;
  while (NextParameter(&rest, &keyword, &value)) {
    if (EqualsNoCase(keyword, "SIZE")) {
      if (out->size_given || !ParseSize(value, &out->size)) return PathError::kBadParameter;
      out->size_given = true;
    } else if (EqualsNoCase(keyword, "BODY")) {
      if (body_given) return PathError::kBadParameter;
      body_given = true;
      if (EqualsNoCase(value, "7BIT")) {
        out->body = Body::k7Bit;
      } else if (EqualsNoCase(value, "8BITMIME")) {
        out->body = Body::k8BitMime;
      } else {
        return PathError::kBadParameter;
      }
    } else {
      return PathError::kUnknownParameter;
    }
  }
  return PathError::kNone;
}

// ParseRcptTo - forward path; no parameters are offered for recipients
PathError ParseRcptTo(std::string_view argument, RcptTo *out) {
  *out = RcptTo{};
  std::string_view rest;
  if (const PathError error = ParsePath(argument, &out->address, &rest); error != PathError::kNone) return error;
  if (!rest.empty() && rest.front() != ' ') return PathError::kSyntax;
  std::string_view keyword, value;
  if (NextParameter(&rest, &keyword, &value)) return PathError::kUnknownParameter;
  return out->address.empty() ? PathError::kNullRecipient : PathError::kNone;
}

// IsEndOfData - the line "." alone
bool IsEndOfData(std::string_view line) { return line == "."; }

// Unstuff - RFC 5321 4.5.2: the sender doubled a leading dot
std::string_view Unstuff(std::string_view line) {
  return !line.empty() && line.front() == '.' ? line.substr(1) : line;
}

// LineSplitter::Feed - keep only what has not been returned, then append
void LineSplitter::Feed(std::string_view bytes) {
  if (start_ > 0) {
    buffer_.erase(0, start_);
    start_ = 0;
  }
  buffer_.append(bytes);
}

// LineSplitter::Next - one line ended by LF, searching only bytes not searched before
bool LineSplitter::Next(Line *line) {
  const char *base = buffer_.data() + start_;
  const size_t held = buffer_.size() - start_;
  const void *found = std::memchr(base + scanned_, '\n', held - scanned_);
  if (found == nullptr) {
    scanned_ = held;
    // One byte over the limit may still be the CR of a line that fits.
    if (held > 0 && (discarding_ || held > limit_ + 1)) {
      if (!discarding_) long_head_.assign(base, limit_);
      discarding_ = true;
      last_dropped_ = base[held - 1];
      start_ = buffer_.size();
      scanned_ = 0;
    }
    return false;
  }
  const size_t end = static_cast<size_t>(static_cast<const char *>(found) - base);
  const char before = end > 0 ? base[end - 1] : (discarding_ ? last_dropped_ : '\0');
  const bool bare_lf = before != '\r';
  const size_t length = bare_lf || end == 0 ? end : end - 1;
  start_ += end + 1;
  scanned_ = 0;
  if (discarding_) {
    discarding_ = false;
    *line = Line{long_head_, bare_lf, true};
  } else if (length > limit_) {
    *line = Line{std::string_view(base, limit_), bare_lf, true};
  } else {
    *line = Line{std::string_view(base, length), bare_lf, false};
  }
  return true;
}

// FormatReply - one reply line, its text made safe for one line
std::string FormatReply(int code, std::string_view enhanced, std::string_view text, bool more) {
  std::string reply = std::to_string(code);
  reply.push_back(more ? '-' : ' ');
  if (!enhanced.empty()) {
    reply.append(enhanced);
    reply.push_back(' ');
  }
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    reply.push_back(byte < 0x20 || byte >= 0x7f ? '?' : c);
  }
  reply.append("\r\n");
  return reply;
}

// OutcomeForExit - deliver's exit code as the reply for one recipient
Outcome OutcomeForExit(int exit_code) {
  switch (exit_code) {
    case kExitOk:
      return {250, "2.0.0"};
    case kExitTempFail:
    case kExitIoErr:
    case kExitNoInput:  // the spool went away under us: the message is still the peer's
      return {451, "4.3.0"};
    case kExitDataErr:
      return {554, "5.6.0"};
    case kExitUsage:
      return {550, "5.5.4"};
    case kExitConfig:
      return {554, "5.3.5"};
    default:
      return {554, "5.3.0"};
  }
}

}  // namespace vex::host::lmtp
