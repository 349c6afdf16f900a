// manager_test.cpp - command messages through an in-process host: the
// report line for line, the password line, the help reply, multipart
// requests and the submission of the report.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "listmgr/fake_host.h"
#include "vex/codes.h"
#include "vex/config.h"
#include "vex/listmgr.h"
#include "vex/fh.h"

namespace vex::listmgr::test {
namespace {

using Lines = std::vector<std::string>;

// The envelope recipient of every request, and also the address the report's X-ListManager and
// X-Loop fields must carry.
constexpr const char *kManager = "lists@example.com";
constexpr const char *kAdmin = "admin@example.com";
// Stands for the completion line, whose date is checked by pattern.
constexpr const char *kCompleted = "<completed>";

// The date varies, so it is matched by shape: weekday, day, month, four-digit year, time, then an
// optional numeric zone or "GMT".
const std::regex kCompletedLine(R"(Completed processing request on )"
                                R"([A-Z][a-z]{2}, \d{1,2} [A-Z][a-z]{2} \d{4} \d{2}:\d{2}:\d{2}( [+-]\d{4}| GMT)?)");

// WithHeader - a request from the administrator to the list manager
Lines WithHeader(const Lines &body, const Lines &extra_header = {}) {
  // The header ends with an empty line, and any extra header lines go just before it.
  Lines lines = {"From: admin@example.com", "To: lists@example.com", "Subject: lists"};
  lines.insert(lines.end(), extra_header.begin(), extra_header.end());
  lines.push_back("");
  lines.insert(lines.end(), body.begin(), body.end());
  return lines;
}

// HelpReply - the body of a reply to a request without a command, after its echo lines
Lines HelpReply() {
  // Starts with the blank line that ReplyNoCommand writes before the help text, and ends with its
  // closing message; the loop depends on HelpText ending in a null pointer.
  Lines lines = {""};
  for (int i = 0; HelpText[i] != nullptr; ++i) lines.push_back(HelpText[i]);
  lines.insert(lines.end(), {"", "Did not find any command in your message.", "Sending help message.", ""});
  return lines;
}

// Concat - lines after lines
Lines Concat(Lines a, const Lines &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// ExpectLines - the report body line for line; kCompleted matches the completion line
void ExpectLines(const Lines &got, const Lines &want) {
  // When the counts differ, the ASSERT stops before the line-by-line loop and prints every line
  // that was received.
  ASSERT_EQ(got.size(), want.size()) << ::testing::PrintToString(got);
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE("line " + std::to_string(i));
    // kCompleted is a marker, not text: the line in that position is checked against the date
    // pattern.
    if (want[i] == kCompleted) {
      EXPECT_TRUE(std::regex_match(got[i], kCompletedLine)) << got[i];
    } else {
      EXPECT_EQ(got[i], want[i]);
    }
  }
}

// Standard - a host with one list domain and the administrator's password
void Standard(HostState &state) {
  // Every test starts from this state; cases then add settings on top.
  state.settings["example.com\\\\DomainType"] = "1";
  state.passwords[kAdmin] = "secret";
}

TEST(MessageToManager, Replies) {
  struct Case {
    const char *label;
    Lines request;
    const char *envelope_sender;
    Lines body;                               // the report's body
    std::vector<std::pair<int, std::string>> events;
    bool list_created;
  };
  // Lines after "addlist" are never echoed, because RunCommands stops at the first command.
  const Lines kAddList = {"addlist", "domain example.com", "listname staff", "members", "a@example.com"};
  // In the first case, "my password is above" contains the keyword and is skipped in the echo, so
  // "hello" is 1 and "addlist" is 2. In "no command", the empty line after a line was already
  // echoed is echoed as " 2: ". Because the match is exact, " addlist" and "addlist " are echoed,
  // with "%2d: " giving " 1:  addlist", but neither runs.
  const Case cases[] = {
      {"an authorised addlist",
       WithHeader(Concat({"password secret", "hello", "my password is above"}, kAddList)),
       kAdmin,
       {" 1: hello", " 2: addlist", "    Created list staff@example.com.", "", kCompleted, ""},
       {{3350, "ListManager addlist staff@example.com"}},
       true},
      {"a wrong password",
       WithHeader(Concat({"password guess"}, kAddList)),
       kAdmin,
       {" 1: addlist", "    Password for admin@example.com is incorrect.", "", kCompleted, ""},
       {{3559, "ListManager bad password admin@example.com"}},
       false},
      {"no password line",
       WithHeader(kAddList),
       kAdmin,
       {" 1: addlist", "    No password was specified.", "", kCompleted, ""},
       {{3558, "ListManager no password admin@example.com"}},
       false},
      {"no command",
       WithHeader({"password secret", "hello", "", "bye"}),
       kAdmin,
       Concat(Concat({" 1: hello", " 2: ", " 3: bye"}, HelpReply()), {"", kCompleted, ""}),
       {{3389, "ListManager example.com No command"}},
       false},
      {"no body line at all",
       WithHeader({}),
       kAdmin,
       Concat(HelpReply(), {"", kCompleted, ""}),
       {{3389, "ListManager example.com No command"}},
       false},
      {"blank and separator lines before the first command line",
       WithHeader(Concat({"", "--part", "", "- - -", "password secret"}, kAddList)),
       kAdmin,
       {" 1: addlist", "    Created list staff@example.com.", "", kCompleted, ""},
       {{3350, "ListManager addlist staff@example.com"}},
       true},
      {"an indented addlist is echoed but is no command",
       WithHeader({"password secret", " addlist", "addlist "}),
       kAdmin,
       Concat(Concat({" 1:  addlist", " 2: addlist "}, HelpReply()), {"", kCompleted, ""}),
       {{3389, "ListManager example.com No command"}},
       false},
  };
  // Each case gets a fresh FakeHost, so no submission, event or setting carries over from one case
  // to the next.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    FakeHost host;
    HostState &state = host.state();
    Standard(state);
    host.Request(c.request, c.envelope_sender, kManager);
    EXPECT_EQ(MessageToManager(&host.context()), 0);

    // Exactly one report goes out, whether or not the command ran.
    ASSERT_EQ(state.submissions.size(), 1u);
    const Submission &sent = state.submissions[0];
    ExpectLines(BodyLines(sent.content), c.body);
    // With no NullAccount setting, the default "null" gets "@example.com" added.
    EXPECT_EQ(sent.sender, "null@example.com");
    EXPECT_EQ(sent.recipient, c.envelope_sender);
    EXPECT_EQ(sent.context, 0x5eedu);
    // The report's temporary file is gone once it has been submitted.
    EXPECT_FALSE(std::filesystem::exists(sent.path)) << "the report file is deleted after submission";
    EXPECT_EQ(HeaderValue(sent.content, "Subject:"), "Message Processing Results.");
    EXPECT_EQ(HeaderValue(sent.content, "From:"), "\"List Manager\" <lists@example.com>");
    EXPECT_EQ(HeaderValue(sent.content, "X-ListManager:"), kManager);
    EXPECT_EQ(HeaderValue(sent.content, "Reply-To:"), "");
    // Auto-Submitted and X-Loop in the reply let AutomaticReason drop the reply if it ever comes
    // back as a request.
    EXPECT_EQ(HeaderValue(sent.content, "Auto-Submitted:"), "auto-replied");
    EXPECT_EQ(HeaderValue(sent.content, "X-Loop:"), kManager);

    // Every logged event must have level 2; only the code and text are compared with the case.
    std::vector<std::pair<int, std::string>> events;
    for (const Event &e : state.events) {
      EXPECT_EQ(e.level, 2);
      events.emplace_back(e.code, e.text);
    }
    EXPECT_EQ(events, c.events);
    // Whether the list exists is judged by the staff list's Type key among the host settings.
    EXPECT_EQ(state.settings.count("example.com\\staff\\Type"), c.list_created ? 1u : 0u);
  }
}

TEST(MessageToManager, ReportHeaderAndEnvelope) {
  FakeHost host;
  HostState &state = host.state();
  Standard(state);
  state.settings["example.com\\\\NullAccount"] = "nobody";
  // Bare names in the request's fields are completed with the manager's domain.
  host.Request({"From: admin", "To: lists", "Subject: x", "", "hello"}, "envelope@example.org", kManager);
  EXPECT_EQ(MessageToManager(&host.context()), 0);
  ASSERT_EQ(state.submissions.size(), 1u);
  const Submission &sent = state.submissions[0];
  EXPECT_EQ(sent.sender, "nobody@example.com");
  EXPECT_EQ(sent.recipient, "envelope@example.org");
  EXPECT_EQ(HeaderValue(sent.content, "To:"), "\"admin@example.com\" <admin@example.com>");
  EXPECT_EQ(HeaderValue(sent.content, "From:"), "\"List Manager\" <lists@example.com>");
  // A zero from rfind(TempDir, 0) means the path begins with TempDir.
  EXPECT_EQ(sent.path.rfind(TempDir, 0), 0u) << "the report is written in TempDir: " << sent.path;
  // The settings are read in the order MessageToManager asks for them, each key being the domain
  // followed by the setting name.
  EXPECT_EQ(state.reads, (Lines{"example.com\\\\IPAddress", "example.com\\\\NullAccount",
                                "example.com\\\\MaxRequestSize", "example.com\\\\EchoLines",
                                "example.com\\\\EchoBytes"}));
  // Neither the report nor any other file is left in TempDir.
  EXPECT_TRUE(FilesUnder(TempDir).empty());
}

TEST(MessageToManager, AutomaticMailGetsNoReply) {
  struct Case {
    const char *label;
    const char *envelope_sender;
    const char *extra_header;  // null: none
    const char *reason;        // null: answered
  };
  const Case cases[] = {
      {"null sender", "", nullptr, "automatic sender"},
      {"mailer daemon", "MAILER-DAEMON@example.org", nullptr, "automatic sender"},
      {"postmaster", "postmaster@example.org", nullptr, "automatic sender"},
      {"a list's owner", "owner-staff@example.org", nullptr, "automatic sender"},
      {"a list's request address", "staff-request@example.org", nullptr, "automatic sender"},
      {"auto-generated", kAdmin, "Auto-Submitted: auto-generated", "Auto-Submitted"},
      {"auto-replied with a comment", kAdmin, "Auto-Submitted: Auto-Replied (vacation)", "Auto-Submitted"},
      {"Auto-Submitted: no is a person's mail", kAdmin, "Auto-Submitted: no", nullptr},
      {"bulk", kAdmin, "Precedence: bulk", "Precedence"},
      {"junk", kAdmin, "Precedence: Junk", "Precedence"},
      {"list", kAdmin, "Precedence: list", "Precedence"},
      {"first-class precedence is answered", kAdmin, "Precedence: first-class", nullptr},
      {"a list's mail", kAdmin, "List-Id: <staff.example.org>", "List-Id"},
      {"a list's unsubscribe link", kAdmin, "List-Unsubscribe: <mailto:x@example.org>", "List-Unsubscribe"},
      {"our own reply", kAdmin, "X-Loop: LISTS@example.com", "X-Loop"},
      {"another robot's loop mark", kAdmin, "X-Loop: robot@example.org", nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    FakeHost host;
    HostState &state = host.state();
    Standard(state);
    Lines request = {"From: admin@example.com", "To: lists@example.com", "Subject: x"};
    if (c.extra_header != nullptr) request.push_back(c.extra_header);
    // The extra header line, if there is one, sits before the empty line that ends the header.
    request.insert(request.end(), {"", "hello"});
    host.Request(request, c.envelope_sender, kManager);
    EXPECT_EQ(MessageToManager(&host.context()), 0);
    // A refused request sends nothing and still returns 0, so the host does not deliver it again.
    EXPECT_EQ(state.submissions.size(), c.reason == nullptr ? 1u : 0u);
    if (c.reason != nullptr) {
      ASSERT_EQ(state.events.size(), 1u);
      EXPECT_EQ(state.events[0].code, kEventNoReplyAutomatic);
      EXPECT_EQ(state.events[0].text, std::string("ListManager no reply to ") + c.envelope_sender + ": " + c.reason);
    }
  }
}

TEST(MessageToManager, BoundedEcho) {
  FakeHost host;
  HostState &state = host.state();
  Standard(state);
  // EchoLines becomes 3, while EchoBytes keeps its default.
  state.settings["example.com\\\\EchoLines"] = "3";
  Lines request = {"From: admin@example.com", "To: lists@example.com", "Subject: x", ""};
  // Ten body lines, "line0" to "line9", each 5 bytes long, and no command among them.
  for (int i = 0; i < 10; ++i) request.push_back("line" + std::to_string(i));
  host.Request(request, kAdmin, kManager);
  EXPECT_EQ(MessageToManager(&host.context()), 0);
  ASSERT_EQ(state.submissions.size(), 1u);
  const Lines body = BodyLines(state.submissions[0].content);
  ASSERT_GE(body.size(), 5u);
  // The first 3 lines are echoed. The other 7 are counted: 7 × 5 = 35 bytes.
  EXPECT_EQ(Lines(body.begin(), body.begin() + 4),
            (Lines{" 1: line0", " 2: line1", " 3: line2", "    ... 7 more lines (35 bytes) not echoed."}));
  // With no command, the echo is followed by the help reply, which starts with a blank line.
  EXPECT_EQ(body[4], "");  // the help text follows
}

TEST(MessageToManager, PasswordLine) {
  struct Case {
    const char *label;
    Lines lines;
    const char *password;  // as handed to the host's check
  };
  // The keyword's case and the blanks or "=" after it are dropped, but trailing blanks stay. Only
  // the first password line counts. The stored password holds 79 characters plus its terminator,
  // so 100 x's reach the check as 79.
  const Case cases[] = {
      {"plain", {"password secret"}, "secret"},
      {"equals sign", {"password=secret"}, "secret"},
      {"blanks around the equals sign", {"password \t= secret"}, "secret"},
      {"capitals", {"PASSWORD secret"}, "secret"},
      {"indented, tab after the keyword", {" \tPassword\tsecret"}, "secret"},
      {"trailing blanks stay", {"password secret  "}, "secret  "},
      {"the second line is ignored", {"password secret", "password other"}, "secret"},
      {"cut to 79 characters", {"password " + std::string(100, 'x')}, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    FakeHost host;
    HostState &state = host.state();
    Standard(state);
    // "addlist" follows every password line, so the password is always checked exactly once.
    host.Request(WithHeader(Concat(c.lines, {"addlist"})), kAdmin, kManager);
    EXPECT_EQ(MessageToManager(&host.context()), 0);
    // Each entry is the sender and password that were handed to the host's password check.
    ASSERT_EQ(state.checks.size(), 1u);
    EXPECT_EQ(state.checks[0].first, kAdmin);
    EXPECT_EQ(state.checks[0].second, c.password != nullptr ? c.password : std::string(79, 'x'));
    // The password line is never echoed and does not advance the counter.
    ASSERT_EQ(state.submissions.size(), 1u);
    EXPECT_EQ(BodyLines(state.submissions[0].content).at(0), " 1: addlist");
  }
}

TEST(MessageToManager, MultipartGetsTheHelpTextAlone) {
  struct Case {
    const char *label;
    const char *content_type;
  };
  // Both forms must give a non-empty boundary: the quotes are removed in the first, and "BOUNDARY"
  // is matched ignoring case, with the blanks around the value trimmed, in the second.
  const Case cases[] = {
      {"quoted boundary", "Content-Type: multipart/mixed; boundary=\"=_next\""},
      {"bare boundary, blanks after the sign", "Content-Type: multipart/mixed; BOUNDARY= next  "},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    FakeHost host;
    HostState &state = host.state();
    Standard(state);
    // The body holds a valid authorised addlist, but a multipart request is never read for
    // commands.
    host.Request(WithHeader({"--next", "", "password secret", "addlist", "domain example.com", "listname staff",
                             "members", "a@example.com", "--next--"},
                            {c.content_type}),
                 kAdmin, kManager);
    EXPECT_EQ(MessageToManager(&host.context()), 0);
    ASSERT_EQ(state.submissions.size(), 1u);
    Lines help;
    for (int i = 0; HelpText[i] != nullptr; ++i) help.push_back(HelpText[i]);
    // The body is the help text alone, with no echo and no completion line.
    ExpectLines(BodyLines(state.submissions[0].content), help);
    EXPECT_TRUE(state.created.empty());
    EXPECT_TRUE(state.checks.empty());
    EXPECT_TRUE(state.events.empty());
  }
}

TEST(MessageToManager, UnreadableRequestGetsNoReply) {
  struct Case {
    const char *label;
    bool no_path;     // the host names no file
    int enforce;      // EnforceRFC822Header while the request is read
    int want;
  };
  // Either failure comes from reading the header. MessageToManager logs the allocation-failure
  // event, sends nothing and returns the reader's result.
  const Case cases[] = {
      {"no message file", true, 6, kNotFound},
      {"a header line without a colon under strict checking", false, 1, kInvalidArgument},
  };
  // EnforceRFC822Header is a global, so the saved value is put back after each call, before any
  // ASSERT that could end the case.
  const int saved = EnforceRFC822Header;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    FakeHost host;
    HostState &state = host.state();
    Standard(state);
    host.Request({"From: admin@example.com", "To: lists@example.com", "no colon here", "", "password secret",
                  "addlist"},
                 kAdmin, kManager);
    // An empty path leaves the reader no file to open.
    if (c.no_path) host.context().MessagePath[0] = '\0';
    EnforceRFC822Header = c.enforce;
    EXPECT_EQ(MessageToManager(&host.context()), c.want);
    EnforceRFC822Header = saved;
    EXPECT_TRUE(state.submissions.empty());
    EXPECT_TRUE(state.checks.empty());
    ASSERT_EQ(state.events.size(), 1u);
    EXPECT_EQ(state.events[0].code, 3437);
    EXPECT_EQ(state.events[0].text, "ListManager Malloc failed");
    EXPECT_TRUE(FilesUnder(TempDir).empty());
  }
  // A null context is refused before anything is read or logged.
  EXPECT_EQ(MessageToManager(nullptr), kInvalidArgument);
}

TEST(HelpText, TwentyThreeLinesAndANullPointer) {
  // Every entry up to kHelpTextLines is a line, and the null pointer after them ends the loops
  // that print the help text.
  for (int i = 0; i < kHelpTextLines; ++i) EXPECT_NE(HelpText[i], nullptr) << i;
  EXPECT_EQ(HelpText[kHelpTextLines], nullptr);
  EXPECT_STREQ(HelpText[0], "Invalid format for List Manager Message.");
  EXPECT_STREQ(HelpText[14], "[listowner <listowner>]    (optional - sender used by default)");
  EXPECT_STREQ(HelpText[21], "<EOF>");
  EXPECT_STREQ(HelpText[22], "");
}

}  // namespace
}  // namespace vex::listmgr::test
