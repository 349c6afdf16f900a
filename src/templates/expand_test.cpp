// expand_test.cpp - building outgoing messages from templates.

#include <gtest/gtest.h>

#include <string>

#include "template_test_support.h"
#include "vex/codes.h"
#include "vex/fh.h"
#include "vex/msg.h"
#include "vex/mum.h"
#include "vex/templates.h"

namespace {

using vex::templates::test::CrLf;
using vex::templates::test::Lines;
using vex::templates::test::Render;
using vex::templates::test::Template;
using vex::templates::test::TemplateHome;

// The lone "." body line is left out when %message% inserts the body, as the third case below
// expects.
const Lines kOrder = {
    "From: \"Ann Smith\" <ann@example.org>",
    "To: Sales Desk <sales@example.com>",
    "Cc: boss@example.com",
    "Subject: Order 42",
    "Date: Sat, 7 Mar 2009 10:20:30 +0100",
    "",
    "Line one",
    ".",
    "Line two",
};

// Every case renders against the same incoming file with user "ann" and domain "example.org". The
// expected lines are joined with CR LF before the comparison.
TEST(DoVariables, FillsTheHeaderAndTheBody) {
  TemplateHome home;
  const std::string incoming = home.WriteFile("in.eml", kOrder);
  struct Case {
    const char *what;
    Lines tmpl;
    Lines want;
  };
  // In the sixth case, "%%" and "%bad name%" fail is_name (empty, space). In "100% sure, 50% off",
  // the token " sure, 50" is no name, so scanning resumes at its closing "%", and "% off" is a
  // lone percent. "-" erases to nothing, and "-Subject: second" holds ": " and replaces the first
  // Subject. A template without its empty line still gets the header written after the loop.
  const Case cases[] = {
      {"header fields and names",
       {"From: robot@example.com", "Subject: Re: %subject%", "", "Dear %from-name%, you wrote on %date%",
        "to %to-name% <%to-email%> at %to-domain%, copy %cc%", "from %FROM-EMAIL% at %From-Domain%"},
       {"From: robot@example.com", "Subject: Re: Order 42", "", "Dear Ann Smith, you wrote on Sat, 7 Mar 2009 10:20:30 +0100",
        "to Sales Desk <sales@example.com> at example.com, copy boss@example.com",
        "from ann@example.org at example.org"}},
      {"plain text template: empty header, all body",
       {"", "Thanks for %subject%.", "%from%"},
       {"", "Thanks for Order 42.", "\"Ann Smith\" <ann@example.org>"}},
      {"the body in place of its line, lone dots left out",
       {"Subject: copy", "", "Before", "ignored %message% ignored", "After"},
       {"Subject: copy", "", "Before", "Line one", "Line two", "After"}},
      {"message and mailbox are not for the header",
       {"X-Body: %message%", "X-Box: %mailbox%", "", "ok"},
       {"X-Body: [not valid in header]", "X-Box: [not valid in header]", "", "ok"}},
      {"the incoming header",
       {"X-First: 1", "%header%", "", "%header%"},
       {"X-First: 1", "From: \"Ann Smith\" <ann@example.org>", "To: Sales Desk <sales@example.com>",
        "Cc: boss@example.com", "Subject: Order 42", "Date: Sat, 7 Mar 2009 10:20:30 +0100", "",
        "From: \"Ann Smith\" <ann@example.org>", "To: Sales Desk <sales@example.com>", "Cc: boss@example.com",
        "Subject: Order 42", "Date: Sat, 7 Mar 2009 10:20:30 +0100"}},
      {"unknown names vanish, case is ignored, stray percent signs stay",
       {"", "[%nosuch%] %Subject% %SUBJECT% 100% sure, 50% off", "%%, %bad name% %subject", "%reply-to%"},
       {"", "[] Order 42 Order 42 100% sure, 50% off", "%%, %bad name% %subject", ""}},
      {"dash lines and replaced fields",
       {"Subject: first", "-", "-Subject: second", "X-Note:%subject%", "free text", "", "body"},
       {"Subject: second", "X-Note:Order 42", "free text", "", "body"}},
      {"a header line that expands to nothing adds no line",
       {"X-A: 1", "%nosuch%", "  ", "-%cc%x", "X-B: 2", "", "body"},
       {"X-A: 1", "boss@example.comx", "X-B: 2", "", "body"}},
      {"a header without an empty line is still written",
       {"Subject: only %subject%"},
       {"Subject: only Order 42", ""}},
  };
  // SCOPED_TRACE tags any failure with the case's description.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Template tmpl(c.tmpl);
    std::string out;
    ASSERT_EQ(Render(tmpl, incoming, "ann", "example.org", &out), 0);
    EXPECT_EQ(out, CrLf(c.want));
  }
}

// Fields absent from the message, and a From or To present but empty, all expand to nothing.
TEST(DoVariables, AbsentFieldsAndSendersLeaveNothing) {
  TemplateHome home;
  const std::string incoming = home.WriteFile("bare.eml", {"X-Other: 1", "", "body"});
  Template tmpl({"", "[%subject%][%from-email%][%from-name%][%to-name%][%to-email%][%cc%]"});
  std::string out;
  ASSERT_EQ(Render(tmpl, incoming, nullptr, nullptr, &out), 0);
  EXPECT_EQ(out, CrLf({"", "[][][][][][]"}));
  const std::string empty = home.WriteFile("empty.eml", {"From: ", "To:", "", "body"});
  Template names({"", "[%from-name%][%to-name%][%to-email%]"});
  ASSERT_EQ(Render(names, empty, nullptr, nullptr, &out), 0);
  EXPECT_EQ(out, CrLf({"", "[][][]"}));
}

// The subject carries CR LF and variable tokens. single_line folds the CR LF before "Bcc" into one
// space, so no Bcc line appears. Inserted text is skipped by expand_line, so none of its tokens
// run.
TEST(DoVariables, ValuesFromTheMessageAreNeverExpandedAgain) {
  TemplateHome home;
  MGContext in;
  MGInit(0, &in, nullptr, 0);
  // A header line holding CR LF as a sender might smuggle it in through an
  // encoded word or a store that keeps raw bytes.
  AddTextString(&in.HeaderHead, &in.HeaderTail, "Subject: %count:+hostile% %message% %subject%\r\nBcc: victim@example.net");
  // A sender address holding a token checks the same for the from fields.
  AddTextString(&in.HeaderHead, &in.HeaderTail, "From: x%header%@example.org");
  Template tmpl({"Subject: Re: %subject%", "", "Re: %subject% from %from-email%", "%count:hostile%"});
  MGContext out;
  MGInit(0, &out, nullptr, 0);
  // The header is already in memory, so DoVariables skips MGReadHeader and uses these lines.
  ASSERT_EQ(DoVariables(0, &in, tmpl.head, &out, nullptr, nullptr), 0);
  // write_header put the temporary file's name into FileName.
  const std::string path = out.FileName;
  std::string got;
  {
    FILE *file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) got.append(buffer, n);
    std::fclose(file);
  }
  // The counter was read (0) by the template's own token only: the
  // subject's "+hostile" never ran.
  EXPECT_EQ(got, CrLf({"Subject: Re: %count:+hostile% %message% %subject% Bcc: victim@example.net", "",
                       "Re: %count:+hostile% %message% %subject% Bcc: victim@example.net from x%header%@example.org",
                       "0"}));
  // A step of 0 reads without changing; 0 here means the subject's "+hostile" never advanced the
  // counter.
  EXPECT_EQ(UpdateNumber("hostile", 0), 0u);
  MGRelease(0, &in, 0);
  MGRelease(0, &out, 1);
}

// The built subject is 8 + 10×6 + 30×7 = 278 characters. Every outgoing header line must fit in
// 78, with each continuation line starting with a space.
TEST(DoVariables, LongHeaderValuesAreFoldedAtTheLineLength) {
  TemplateHome home;
  std::string subject = "Subject:";
  for (int i = 0; i < 40; ++i) subject += " word" + std::to_string(i);
  const std::string incoming = home.WriteFile("long.eml", {subject, "", "x"});
  Template tmpl({"Subject: Re: %subject%", ""});
  std::string out;
  ASSERT_EQ(Render(tmpl, incoming, nullptr, nullptr, &out), 0);
  size_t lines = 0;
  for (size_t at = 0, end; (end = out.find("\r\n", at)) != std::string::npos; at = end + 2) {
    const std::string line = out.substr(at, end - at);
    // The first empty line ends the header; body lines are not checked.
    if (line.empty()) break;
    EXPECT_LE(line.size(), 78u) << line;
    if (lines++ > 0) {
      EXPECT_EQ(line[0], ' ');
    }
  }
  EXPECT_GT(lines, 1u);
}

// With no template, no header is read or written, so FileName stays empty and only the close
// result is returned. A null incoming context is rejected with kInvalidArgument before any of
// this.
TEST(DoVariables, ANullTemplateOnlyCloses) {
  MGContext in, out;
  MGInit(0, &in, nullptr, 0);
  MGInit(0, &out, nullptr, 0);
  EXPECT_EQ(DoVariables(0, &in, nullptr, &out, nullptr, nullptr), 0);
  EXPECT_STREQ(out.FileName, "");
  EXPECT_EQ(DoVariables(0, nullptr, nullptr, &out, nullptr, nullptr), kInvalidArgument);
  MGRelease(0, &in, 0);
  MGRelease(0, &out, 0);
}

// "+orders" adds 1 per render, and the value persists across calls: 1, 2, 3. "%count:orders%" then
// reads 3, and "-orders" steps back to 2.
TEST(DoVariables, CountersAdvanceOncePerMessage) {
  TemplateHome home;
  const std::string incoming = home.WriteFile("in.eml", kOrder);
  Template step({"", "Order number %count:+orders%"});
  for (const char *want : {"1", "2", "3"}) {
    std::string out;
    ASSERT_EQ(Render(step, incoming, nullptr, nullptr, &out), 0);
    EXPECT_EQ(out, CrLf({"", std::string("Order number ") + want}));
  }
  Template read({"", "%count:orders% then %count:-orders%"});
  std::string out;
  ASSERT_EQ(Render(read, incoming, nullptr, nullptr, &out), 0);
  EXPECT_EQ(out, CrLf({"", "3 then 2"}));
}

// An account store with alice (mailbox bit), bob (without it) and the index files.
class MailboxTest : public ::testing::Test {
 protected:
  // Only alice gets index files; bob exists to be refused for lacking the mailbox bit.
  void SetUp() override {
    ASSERT_TRUE(home_.loaded());
    const std::string domain = Block({"Type=1"});
    ASSERT_EQ(MUMUserAdd("example.org", 0, domain.data(), static_cast<int>(domain.size()), &domain_), 0);
    const std::string alice = Block({"Type=262146"});  // Pop and the mailbox bit
    ASSERT_EQ(MUMUserAdd("alice", domain_, alice.data(), static_cast<int>(alice.size()), &alice_), 0);
    const std::string bob = Block({"Type=2"});
    MUMId bob_id = 0;
    ASSERT_EQ(MUMUserAdd("bob", domain_, bob.data(), static_cast<int>(bob.size()), &bob_id), 0);
    WriteIndex("InBox.idx", "header\r\nm1\r\nm2\r\nm3\r\nm4\r\n");
    WriteIndex("Work.idx", "header\r\n");
    incoming_ = home_.WriteFile("in.eml", kOrder);
  }

  // Each entry ends in NUL and the list ends in one more: {"Type=1"} becomes "Type=1\0\0", 8
  // bytes, all passed as the size.
  static std::string Block(std::initializer_list<const char *> entries) {
    std::string out;
    for (const char *entry : entries) out.append(entry).push_back('\0');
    out.push_back('\0');
    return out;
  }

  void WriteIndex(const char *name, const std::string &text) {
    FileHandleEntry *file = nullptr;
    // The file layer takes the account id, widened to a pointer, as the owner of the file it
    // creates.
    void *owner = reinterpret_cast<void *>(static_cast<uintptr_t>(alice_));
    ASSERT_EQ(FHCreateFile(&file, owner, name, GENERIC_WRITE, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, 0), 0);
    DWORD count = static_cast<DWORD>(text.size());
    ASSERT_EQ(FHWriteFile(file, text.data(), &count), 0);
    ASSERT_EQ(FHCloseFile(file), 0);
  }

  // With an empty header, the output is "\r\n", the line, "\r\n". For "\r\n4\r\n" (5 bytes),
  // substr(2, 1) gives "4".
  std::string Body(const char *line, const char *user, const char *domain = "example.org") {
    Template tmpl({"", line});
    std::string out;
    EXPECT_EQ(Render(tmpl, incoming_, user, domain, &out), 0);
    return out.substr(2, out.size() - 4);  // the line between the empty header and its CR LF
  }

  TemplateHome home_;
  MUMId domain_ = 0;
  MUMId alice_ = 0;
  std::string incoming_;
};

// User names match in any case. ".MBX", ".idx" or no extension name the same index, and ".idx"
// alone means the inbox. Any path separator or ".." gives "[folder error]".
TEST_F(MailboxTest, CountsTheMessagesOfAFolderIndex) {
  struct Case {
    const char *line;
    const char *user;
    const char *want;
  };
  const Case cases[] = {
      {"%mailbox%", "alice", "4"},
      {"%mailbox:InBox%", "ALICE", "4"},
      {"%mailbox:InBox.MBX%", "alice", "4"},
      {"%mailbox:Work.idx%", "alice", "1"},
      {"%mailbox:.idx%", "alice", "4"},
      {"%mailbox:Missing%", "alice", "[folder error]"},
      {"%mailbox:../alice/InBox%", "alice", "[folder error]"},
      {"%mailbox:sub/InBox%", "alice", "[folder error]"},
      {"%mailbox:sub\\InBox%", "alice", "[folder error]"},
      {"%mailbox:..%", "alice", "[folder error]"},
      {"%mailbox%", "bob", "[account disabled]"},
      {"%mailbox%", "nobody", "[unknown account]"},
      {"%mailbox%", "", "[unknown account]"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.line) + " " + c.user);
    EXPECT_EQ(Body(c.line, c.user), c.want);
  }
  // A known user in a domain the store lacks is still an unknown account.
  EXPECT_EQ(Body("%mailbox%", "alice", "nowhere.example"), "[unknown account]");
}

}  // namespace
