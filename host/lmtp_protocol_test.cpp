// lmtp_protocol_test.cpp - command lines, paths and parameters, line splitting, replies.
#include "lmtp_protocol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exit_codes.h"

namespace vex::host::lmtp {
namespace {

// Each line goes through ParseCommand: the verb is matched without regard to case against the
// first word, up to the first blank. A line starting with a blank, as " DATA", has an empty first
// word and so is kUnknown.
TEST(LmtpCommand, VerbsAndArguments) {
  struct Case {
    std::string_view line;
    Verb verb;
    std::string_view argument;
  };
  const Case cases[] = {
      {"LHLO mx.example.com", Verb::kLhlo, "mx.example.com"},
      {"lhlo mx", Verb::kLhlo, "mx"},
      {"MAIL FROM:<a@example.com> SIZE=10", Verb::kMail, "<a@example.com> SIZE=10"},
      {"mail from:<>", Verb::kMail, "<>"},
      {"MAIL FROM: <a@example.com>", Verb::kMail, " <a@example.com>"},
      {"RCPT TO:<listmanager@example.com>", Verb::kRcpt, "<listmanager@example.com>"},
      {"Rcpt To:<x@y.z>", Verb::kRcpt, "<x@y.z>"},
      {"DATA", Verb::kData, ""},
      {"QUIT", Verb::kQuit, ""},
      {"NOOP anything", Verb::kNoop, "anything"},
      {"RSET", Verb::kRset, ""},
      {"HELO mx", Verb::kHelo, "mx"},
      {"EHLO mx", Verb::kEhlo, "mx"},
      {"BDAT 10 LAST", Verb::kBdat, "10 LAST"},
      // Not commands: verbs glued to text, MAIL and RCPT without their keyword.
      {"DATAX", Verb::kUnknown, ""},
      {"MAIL <a@example.com>", Verb::kUnknown, ""},
      {"MAIL TO:<a@example.com>", Verb::kUnknown, ""},
      {"RCPT FROM:<a@example.com>", Verb::kUnknown, ""},
      {"MAIL", Verb::kUnknown, ""},
      {"", Verb::kUnknown, ""},
      {" DATA", Verb::kUnknown, ""},
      {"STARTTLS", Verb::kUnknown, ""},
  };
  // The argument is compared for refused lines too. ParseCommand returns kUnknown before it sets
  // the argument, and returns Command{} for MAIL or RCPT without its keyword, so the expected
  // argument is empty.
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.line));
    const Command command = ParseCommand(c.line);
    EXPECT_EQ(command.verb, c.verb);
    EXPECT_EQ(command.argument, c.argument);
  }
}

// SIZE takes at most 19 digits: 9999999999999999999 passes and stays below 2^64, while the
// 20-digit value fails on its length alone. Blanks around and between parameters are skipped by
// NextParameter. Any text glued to ">" is a syntax error.
TEST(LmtpCommand, MailFromPathAndParameters) {
  struct Case {
    std::string_view argument;
    PathError error;
    std::string_view address;
    bool size_given;
    uint64_t size;
    Body body;
  };
  const Case cases[] = {
      {"<a@example.com>", PathError::kNone, "a@example.com", false, 0, Body::k7Bit},
      {"<>", PathError::kNone, "", false, 0, Body::k7Bit},
      {" <a@example.com>", PathError::kNone, "a@example.com", false, 0, Body::k7Bit},
      {"<a@example.com> SIZE=1234", PathError::kNone, "a@example.com", true, 1234, Body::k7Bit},
      {"<a@example.com> size=0 body=8bitmime", PathError::kNone, "a@example.com", true, 0, Body::k8BitMime},
      {"<a@example.com>  BODY=7BIT  SIZE=5 ", PathError::kNone, "a@example.com", true, 5, Body::k7Bit},
      {"<a@example.com> SIZE=9999999999999999999", PathError::kNone, "a@example.com", true,
       9999999999999999999ull, Body::k7Bit},
      // A source route is dropped; a ">" inside a quoted local part does not close the path.
      {"<@relay.example,@b.example:a@example.com>", PathError::kNone, "a@example.com", false, 0, Body::k7Bit},
      {"<\"odd>name\"@example.com>", PathError::kNone, "\"odd>name\"@example.com", false, 0, Body::k7Bit},
      {"a@example.com", PathError::kSyntax, "", false, 0, Body::k7Bit},
      {"<a@example.com", PathError::kSyntax, "", false, 0, Body::k7Bit},
      {"<a@example.com>SIZE=1", PathError::kSyntax, "", false, 0, Body::k7Bit},
      {"<@relay.example>", PathError::kSyntax, "", false, 0, Body::k7Bit},
      {"<a\r@example.com>", PathError::kSyntax, "", false, 0, Body::k7Bit},
      {"", PathError::kSyntax, "", false, 0, Body::k7Bit},
      {"<a@example.com> SIZE=", PathError::kBadParameter, "", false, 0, Body::k7Bit},
      {"<a@example.com> SIZE=12x", PathError::kBadParameter, "", false, 0, Body::k7Bit},
      {"<a@example.com> SIZE=-1", PathError::kBadParameter, "", false, 0, Body::k7Bit},
      {"<a@example.com> SIZE=99999999999999999999", PathError::kBadParameter, "", false, 0, Body::k7Bit},
      {"<a@example.com> SIZE=1 SIZE=2", PathError::kBadParameter, "", false, 0, Body::k7Bit},
      {"<a@example.com> BODY=BINARYMIME", PathError::kBadParameter, "", false, 0, Body::k7Bit},
      {"<a@example.com> BODY=7BIT BODY=7BIT", PathError::kBadParameter, "", false, 0, Body::k7Bit},
      {"<a@example.com> SMTPUTF8", PathError::kUnknownParameter, "", false, 0, Body::k7Bit},
      {"<a@example.com> AUTH=<>", PathError::kUnknownParameter, "", false, 0, Body::k7Bit},
  };
  // For refused arguments the fields are not compared, since ParseMailFrom may have filled part of
  // the MailFrom before it returned the error.
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.argument));
    MailFrom mail;
    EXPECT_EQ(ParseMailFrom(c.argument, &mail), c.error);
    if (c.error != PathError::kNone) continue;
    EXPECT_EQ(mail.address, c.address);
    EXPECT_EQ(mail.size_given, c.size_given);
    EXPECT_EQ(mail.size, c.size);
    EXPECT_EQ(mail.body, c.body);
  }
}

// A trailing blank is taken, since NextParameter finds nothing after it. "<>" is reported only
// after the parameter check, as kNullRecipient. A source route is dropped here just as for MAIL.
TEST(LmtpCommand, RcptToPath) {
  struct Case {
    std::string_view argument;
    PathError error;
    std::string_view address;
  };
  const Case cases[] = {
      {"<listmanager@example.com>", PathError::kNone, "listmanager@example.com"},
      {" <listmanager@example.com> ", PathError::kNone, "listmanager@example.com"},
      {"<@hop.example:listmanager@example.com>", PathError::kNone, "listmanager@example.com"},
      {"<>", PathError::kNullRecipient, ""},
      {"<listmanager@example.com> NOTIFY=NEVER", PathError::kUnknownParameter, ""},
      {"listmanager@example.com", PathError::kSyntax, ""},
      {"<listmanager@example.com>x", PathError::kSyntax, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.argument));
    RcptTo rcpt;
    EXPECT_EQ(ParseRcptTo(c.argument, &rcpt), c.error);
    if (c.error == PathError::kNone) {
      EXPECT_EQ(rcpt.address, c.address);
    }
  }
}

// Only the lone "." ends the data. Unstuff removes one leading dot whatever follows it, so ". "
// yields " " and ".." yields ".".
TEST(LmtpData, EndAndDotStuffing) {
  struct Case {
    std::string_view line;
    bool end;
    std::string_view content;
  };
  const Case cases[] = {
      {".", true, ""},          {"..", false, "."},       {"..x", false, ".x"},
      {"", false, ""},          {"text", false, "text"},  {". ", false, " "},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.line));
    EXPECT_EQ(IsEndOfData(c.line), c.end);
    if (!c.end) {
      EXPECT_EQ(Unstuff(c.line), c.content);
    }
  }
}

// Holds its own copy of the text, because LineSplitter::Line::text is valid only until the next
// Feed or Next.
struct SplitLine {
  std::string text;
  bool bare_lf;
  bool too_long;
  bool operator==(const SplitLine &) const = default;
};

// Split - every whole line of input fed in pieces of chunk bytes
std::vector<SplitLine> Split(std::string_view input, size_t chunk, size_t limit, size_t *left = nullptr) {
  // Feeds the input chunk bytes at a time and drains every complete line after each Feed. This way
  // lines and CR LF pairs split across chunks are exercised.
  LineSplitter splitter(limit);
  std::vector<SplitLine> lines;
  for (size_t at = 0; at < input.size(); at += chunk) {
    splitter.Feed(input.substr(at, chunk));
    LineSplitter::Line line;
    while (splitter.Next(&line)) lines.push_back({std::string(line.text), line.bare_lf, line.too_long});
  }
  if (left != nullptr) *left = splitter.pending();
  return lines;
}

// Every case must give the same lines at chunk sizes 1, 2, 3, 7 and the whole input, with nothing
// left pending. With limit 8, "exactly the limit" holds 9 bytes (8 plus CR) before its LF, which
// is limit+1 and so still kept. In "one over the limit", fed by 1 byte, the tenth byte (the CR)
// makes held 10 > 9, so the first 8 bytes are kept and the rest dropped. last_dropped_ is then
// '\r', so the LF after it is not flagged bare.
TEST(LmtpLines, SplitAtAnyChunkSize) {
  struct Case {
    const char *name;
    std::string input;
    size_t limit;
    std::vector<SplitLine> lines;
  };
  const Case cases[] = {
      {"crlf lines", "LHLO a\r\nNOOP\r\n", 16, {{"LHLO a", false, false}, {"NOOP", false, false}}},
      {"empty line", "\r\n\r\n", 16, {{"", false, false}, {"", false, false}}},
      {"bare lf", "NOOP\nQUIT\r\n", 16, {{"NOOP", true, false}, {"QUIT", false, false}}},
      {"lone lf", "\n", 16, {{"", true, false}}},
      {"cr inside a line stays", "a\rb\r\n", 16, {{"a\rb", false, false}}},
      {"exactly the limit", "12345678\r\n", 8, {{"12345678", false, false}}},
      {"one over the limit", "123456789\r\nok\r\n", 8, {{"12345678", false, true}, {"ok", false, false}}},
      {"far over the limit", std::string(100, 'x') + "\r\nok\r\n", 8,
       {{"xxxxxxxx", false, true}, {"ok", false, false}}},
      {"far over, bare lf", std::string(100, 'x') + "\nok\r\n", 8, {{"xxxxxxxx", true, true}, {"ok", false, false}}},
      {"nul bytes kept", std::string("a\0b\r\n", 5), 16, {{std::string("a\0b", 3), false, false}}},
  };
  for (const Case &c : cases) {
    for (size_t chunk : {size_t{1}, size_t{2}, size_t{3}, size_t{7}, c.input.size()}) {
      SCOPED_TRACE(std::string(c.name) + ", chunk " + std::to_string(chunk));
      // Starts at a value no case expects, so a Split that never sets left fails the check below.
      size_t left = 99;
      EXPECT_EQ(Split(c.input, chunk, c.limit, &left), c.lines);
      EXPECT_EQ(left, 0u);
    }
  }
}

TEST(LmtpLines, UnfinishedLineIsHeldWithinTheLimit) {
  // Fed 2 bytes at a time, "NOOP\r\nQUI" yields one line and leaves "QUI", 3 bytes, pending.
  size_t left = 0;
  EXPECT_TRUE(Split("NOOP\r\nQUI", 2, 16, &left).size() == 1);
  EXPECT_EQ(left, 3u);
  // A peer that never ends its line costs no more than the limit.
  Split(std::string(100000, 'y'), 4096, 64, &left);
  // With limit 64, each 4096-byte chunk without an LF exceeds limit+1 and is dropped at once. The
  // bound 65 is the most the splitter holds without discarding.
  EXPECT_LE(left, 65u);
}

TEST(LmtpReply, Lines) {
  struct Case {
    int code;
    std::string_view enhanced;
    std::string_view text;
    bool more;
    std::string_view reply;
  };
  const Case cases[] = {
      {250, "2.0.0", "OK", false, "250 2.0.0 OK\r\n"},
      {250, "", "PIPELINING", true, "250-PIPELINING\r\n"},
      {220, "", "mx LMTP ready", false, "220 mx LMTP ready\r\n"},
      {451, "4.3.0", "bad\r\nline\x7f\xc3", false, "451 4.3.0 bad??line??\r\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.reply));
    EXPECT_EQ(FormatReply(c.code, c.enhanced, c.text, c.more), c.reply);
  }
}

// The code 1 expects the default reply 554 5.3.0. This holds only while none of the named exit
// codes equals 1.
TEST(LmtpReply, ExitCodes) {
  struct Case {
    int exit_code;
    int code;
    std::string_view enhanced;
  };
  const Case cases[] = {
      {kExitOk, 250, "2.0.0"},         {kExitTempFail, 451, "4.3.0"}, {kExitIoErr, 451, "4.3.0"},
      {kExitNoInput, 451, "4.3.0"},    {kExitDataErr, 554, "5.6.0"},  {kExitUsage, 550, "5.5.4"},
      {kExitConfig, 554, "5.3.5"},     {1, 554, "5.3.0"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.exit_code);
    const Outcome outcome = OutcomeForExit(c.exit_code);
    EXPECT_EQ(outcome.code, c.code);
    // enhanced is a const char*, but comparing it with a string_view converts it, so the text is
    // compared and not the pointer.
    EXPECT_EQ(outcome.enhanced, c.enhanced);
  }
}

}  // namespace
}  // namespace vex::host::lmtp
