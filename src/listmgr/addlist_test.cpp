// addlist_test.cpp - the "addlist" command through an in-process host:
// checks, settings, the member file, and the refusal of unsafe names.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "listmgr/fake_host.h"
#include "vex/codes.h"
#include "vex/fh.h"
#include "vex/listmgr.h"

namespace vex::listmgr::test {
namespace {

using Lines = std::vector<std::string>;
using Pairs = std::vector<std::pair<std::string, std::string>>;

// kManager is the list-manager address, and its local part "lists" may not name a list. kType is
// ListKey's "domain\list\Type" key, which holds first the claim and at last the type 8.
constexpr const char *kManager = "lists@example.com";
constexpr const char *kAdmin = "admin@example.com";
constexpr const char *kType = "example.com\\staff\\Type";

// AddListRequest - an authorised request whose addlist is followed by Lines
Lines AddListRequest(const Lines &after_addlist) {
  // The header, the blank line that ends it, the password that Ready gives kAdmin, then the
  // command. after_addlist follows the "addlist" line.
  Lines lines = {"From: admin@example.com", "To: lists@example.com", "Subject: lists", "", "password secret",
                 "addlist"};
  lines.insert(lines.end(), after_addlist.begin(), after_addlist.end());
  return lines;
}

// RunAddList - one request through the module; the report's lines after the echo
// of "addlist" and before the completion lines
Lines RunAddList(FakeHost &host, const Lines &after_addlist) {
  host.Request(AddListRequest(after_addlist), kAdmin, kManager);
  // A refusal still returns 0 with a report. Failures a retry can cure return non-zero and submit
  // nothing, as FailedWritesLeaveTheRequestForAnotherDelivery shows.
  EXPECT_EQ(MessageToManager(&host.context()), 0);
  if (host.state().submissions.size() != 1) {
    ADD_FAILURE() << "one report expected";
    return {};
  }
  Lines body = BodyLines(host.state().submissions[0].content);
  // " 1: addlist" first; "", the completion line and "" last.
  if (body.size() < 4 || body[0] != " 1: addlist") {
    ADD_FAILURE() << ::testing::PrintToString(body);
    return {};
  }
  // Drops the echo at the front and the blank, completion and blank lines at the end, leaving only
  // addlist's own reply lines.
  return Lines(body.begin() + 1, body.end() - 3);
}

// MemberFile - where the fake host keeps the list's members
std::string MemberFile(FakeHost &host, const std::string &list) {
  // list is the full address, as the module passes it to HostAccountFile together with
  // "member.txt".
  return host.state().account_root + "/" + list + "/member.txt";
}

// Ready - a host whose domain takes lists
void Ready(HostState &state, const char *domain_type = "1") {
  // The key has two backslashes because ListKey with an empty list part yields
  // "domain\\DomainType". Type 1 is one of the two domain types that may hold lists; 8 is the
  // other.
  state.settings["example.com\\\\DomainType"] = domain_type;
  state.passwords[kAdmin] = "secret";
}

// Domain types other than 1 and 8, and an unset one (read as 0), are refused before any claim. An
// existing Type, whether "8" or another request's pending claim, makes the name taken. Each run
// logs exactly one event.
TEST(ListManagerAdd, Outcomes) {
  struct Case {
    const char *label;
    const char *domain_type;  // null: not set
    const char *existing_type;  // the list's Type before the request; null: none
    Lines reply;
    std::pair<int, std::string> event;
    bool claimed;        // slot 3 was asked
    bool member_file;    // the file exists afterwards
  };
  const Lines kOk = {"    Created list staff@example.com."};
  const Case cases[] = {
      {"domain type 1", "1", nullptr, kOk, {3350, "ListManager addlist staff@example.com"}, true, true},
      {"domain type 8", "8", nullptr, kOk, {3350, "ListManager addlist staff@example.com"}, true, true},
      {"domain type 2",
       "2", nullptr,
       {"*** lists not allowed in this domain.", "*** Failed to create list."},
       {3349, "addlist - invalid domain type staff@example.com"}, false, false},
      {"no domain type",
       nullptr, nullptr,
       {"*** lists not allowed in this domain.", "*** Failed to create list."},
       {3349, "addlist - invalid domain type staff@example.com"}, false, false},
      {"the list exists",
       "1", "8",
       {"*** list already exists.", "*** Failed to create list."},
       {3344, "addlist - list staff@example.com already exists"}, false, false},
      {"another request is creating it",
       "1", "pending 0123456789abcdef",
       {"*** list already exists.", "*** Failed to create list."},
       {3344, "addlist - list staff@example.com already exists"}, false, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    FakeHost host;
    HostState &state = host.state();
    Ready(state);
    if (c.domain_type == nullptr) {
      state.settings.erase("example.com\\\\DomainType");
    } else {
      state.settings["example.com\\\\DomainType"] = c.domain_type;
    }
    // A pending claim with a fingerprint other than this request's counts as taken, not as this
    // request's own.
    if (c.existing_type != nullptr) state.settings[kType] = c.existing_type;

    // "joinallow X" differs from the default "A", so a claimed run writes at least one setting
    // before the type.
    EXPECT_EQ(RunAddList(host, {"domain example.com", "listname staff", "joinallow X", "members", "a@example.com"}),
              c.reply);
    ASSERT_EQ(state.events.size(), 1u);
    EXPECT_EQ(state.events[0].code, c.event.first);
    EXPECT_EQ(state.events[0].text, c.event.second);
    // created records HostCreateSetting calls, which addlist makes only for the claim.
    EXPECT_EQ(state.created.size(), c.claimed ? 1u : 0u);
    if (c.claimed) {
      // The claim first, the type last: "8" only once the report was taken.
      EXPECT_EQ(state.created[0].first, kType);
      // rfind(prefix, 0) == 0 means the value starts with "pending "; the hex fingerprint after it
      // is not checked.
      EXPECT_EQ(state.created[0].second.rfind("pending ", 0), 0u) << state.created[0].second;
      EXPECT_EQ(state.written.back(), (std::pair<std::string, std::string>{kType, "8"}));
    } else {
      // A refused request writes nothing, least of all over another's list.
      EXPECT_TRUE(state.written.empty());
    }
    // Only a claimed run writes the member file, since every refusal comes before it.
    EXPECT_EQ(std::filesystem::exists(MemberFile(host, "staff@example.com")), c.member_file);
  }
}

// Each case makes one host call fail with a non-zero code: creating the claim, writing a setting,
// finding the member file's path, or taking the report.
TEST(ListManagerAdd, FailedWritesLeaveTheRequestForAnotherDelivery) {
  struct Case {
    const char *label;
    int create_result;
    int write_result;
    int account_file_result;
    int submit_result;
  };
  const Case cases[] = {
      {"the host cannot create the claim", 29, 0, 0, 0},
      {"a setting cannot be written", 0, 29, 0, 0},
      {"no path for the member file", 0, 0, 123, 0},
      {"the host refuses the report", 0, 0, 0, 29},
  };
  const Lines request = {"domain example.com", "listname staff", "joinallow X", "members", "a@example.com"};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    FakeHost host;
    HostState &state = host.state();
    Ready(state);
    state.create_result = c.create_result;
    state.write_result = c.write_result;
    state.account_file_result = c.account_file_result;
    state.submit_result = c.submit_result;
    host.Request(AddListRequest(request), kAdmin, kManager);
    // The failure goes back to the caller and no reply is submitted, so the request stays to be
    // delivered again.
    EXPECT_NE(MessageToManager(&host.context()), 0);
    EXPECT_TRUE(state.submissions.empty());
    // Never "created" while a write failed, and the list is not visible.
    for (const Event &e : state.events) EXPECT_NE(e.code, 3350) << e.text;
    // Type is absent when the claim failed, or still holds the pending claim. The list becomes
    // visible only with "8".
    EXPECT_TRUE(state.settings.count(kType) == 0 || state.settings.at(kType) != "8");

    // The same request again, the host mended: the list is finished once.
    state.create_result = state.write_result = state.account_file_result = state.submit_result = 0;
    state.events.clear();
    // A claim left by the first run is recognised as this request's own, so the list is finished
    // rather than reported taken. Where no claim was created, the run simply claims anew.
    EXPECT_EQ(RunAddList(host, request), Lines{"    Created list staff@example.com."});
    EXPECT_EQ(state.settings[kType], "8");
    EXPECT_EQ(state.settings["example.com\\staff\\JoinAllow"], "X");
    // Member lines are written with CRLF endings.
    EXPECT_EQ(ReadFile(MemberFile(host, "staff@example.com")), "a@example.com\r\n");
    ASSERT_EQ(state.events.size(), 1u);
    EXPECT_EQ(state.events[0].code, 3350);
    // No temporary member file is left behind.
    EXPECT_TRUE(FilesUnder(TempDir).empty());
  }
}

// Keywords match regardless of case and leading blanks, and values lose surrounding blanks.
// "joinallow a" equals the default "A" regardless of case, so JoinAllow is not written. Member
// lines lose leading blanks but keep trailing ones, and lines without "@" are skipped.
TEST(ListManagerAdd, SettingsAndMembers) {
  FakeHost host;
  HostState &state = host.state();
  Ready(state);
  const Lines reply =
      RunAddList(host, {"  DOMAIN example.com", "\tListName staff  ", "joinallow a", "listallow M", "postallow  p ",
                        "listmanager boss@example.com", "unknown line", "Members", "  <user1@example.com>",
                        "user2@example.com", "no at sign here", "", "\t x@y.org trailing  "});
  EXPECT_EQ(reply, Lines{"    Created list staff@example.com."});
  // The writes come in this order: access rules, manager, owner (kManager by default), then the
  // type once the reply is taken.
  EXPECT_EQ(state.written, (Pairs{{"example.com\\staff\\ListAllow", "M"},
                                  {"example.com\\staff\\PostAllow", "p"},
                                  {"example.com\\staff\\ListManager", "boss@example.com"},
                                  {"example.com\\staff\\ListOwner", kManager},
                                  {kType, "8"}}));
  EXPECT_EQ(ReadFile(MemberFile(host, "staff@example.com")),
            "<user1@example.com>\r\nuser2@example.com\r\nx@y.org trailing  \r\n");
  // The first five reads happen before addlist's own; a refused name shows only these five. Then
  // come DomainType, the list's HomeAccount for the account check, and the Type claim. The
  // requester shares the list's domain, so MayCreate reads nothing.
  EXPECT_EQ(state.reads, (Lines{"example.com\\\\IPAddress", "example.com\\\\NullAccount",
                                "example.com\\\\MaxRequestSize", "example.com\\\\EchoLines",
                                "example.com\\\\EchoBytes", "example.com\\\\DomainType",
                                "example.com\\staff\\HomeAccount", kType}));
}

// A later line for a field overwrites the earlier one. A bare "listmanager" gives an empty value,
// so ListManager is not written, and listowner replaces the default owner.
TEST(ListManagerAdd, LaterFieldLinesWinAndOwnerIsKept) {
  FakeHost host;
  HostState &state = host.state();
  Ready(state);
  const Lines reply = RunAddList(host, {"listname first", "listname staff", "domain example.com",
                                        "listowner  owner@x.org", "listmanager", "members"});
  EXPECT_EQ(reply, Lines{"    Created list staff@example.com."});
  EXPECT_EQ(state.written, (Pairs{{"example.com\\staff\\ListOwner", "owner@x.org"}, {kType, "8"}}));
}

// Without a "members" line the field reader has run to the end. The list still gets a member file,
// but it is empty and no address is read into it.
TEST(ListManagerAdd, WithoutMembersLineTheListStartsEmpty) {
  FakeHost host;
  HostState &state = host.state();
  Ready(state);
  // The header holds addresses: none of them may end up in the member file.
  const Lines reply = RunAddList(host, {"domain example.com", "listname staff", "owner@example.com"});
  EXPECT_EQ(reply, Lines{"    Created list staff@example.com."});
  const std::string members = MemberFile(host, "staff@example.com");
  ASSERT_TRUE(std::filesystem::exists(members));
  EXPECT_EQ(ReadFile(members), "");
}

// The second request differs (postallow X, member b), so its fingerprint differs and the existing
// "8" makes the name taken. No setting is written and the member file keeps its old line.
TEST(ListManagerAdd, SecondRequestForTheSameList) {
  FakeHost host;
  HostState &state = host.state();
  Ready(state);
  const Lines request = {"domain example.com", "listname staff", "members", "a@example.com"};
  EXPECT_EQ(RunAddList(host, request), Lines{"    Created list staff@example.com."});
  // Copies the first run's writes so they can be compared after the second run.
  const Pairs written = state.written;
  state.submissions.clear();
  state.events.clear();
  EXPECT_EQ(RunAddList(host, {"domain example.com", "listname staff", "postallow X", "members", "b@example.com"}),
            (Lines{"*** list already exists.", "*** Failed to create list."}));
  EXPECT_EQ(state.written, written);
  EXPECT_EQ(ReadFile(MemberFile(host, "staff@example.com")), "a@example.com\r\n");
}

// A sender outside the list's domain is refused unless its HomeAccount is "admin" or the list's
// domain has ListCreation "home". Names are compared regardless of case, so "LISTS" matches
// kManager's local part.
TEST(ListManagerAdd, WhoMayCreateAndWhichNames) {
  struct Case {
    const char *label;
    const char *sender;
    std::vector<std::pair<std::string, std::string>> settings;
    const char *listname;
    Lines reply;
    int event;
  };
  const Lines kOk = {"    Created list staff@example.com."};
  const Lines kNotAllowed = {"*** not allowed to create lists in this domain.", "*** Failed to create list."};
  const Lines kReserved = {"*** list name is reserved.", "*** Failed to create list."};
  const Case cases[] = {
      {"an account of the domain", "admin@example.com", {}, "staff", kOk, 3350},
      {"an account of another domain", "user@other.org", {}, "staff", kNotAllowed, 3354},
      {"an administrator of the home", "boss@other.org", {{"other.org\\boss\\HomeAccount", "admin"}}, "staff", kOk,
       3350},
      {"a plain account elsewhere stays refused", "user@other.org", {{"other.org\\user\\HomeAccount", "user"}},
       "staff", kNotAllowed, 3354},
      {"the domain opens lists to the home", "user@other.org", {{"example.com\\\\ListCreation", "home"}}, "staff",
       kOk, 3350},
      {"the list manager's own name", "admin@example.com", {}, "LISTS", kReserved, 3352},
      {"postmaster", "admin@example.com", {}, "postmaster", kReserved, 3352},
      {"abuse", "admin@example.com", {}, "Abuse", kReserved, 3352},
      {"mailer-daemon", "admin@example.com", {}, "mailer-daemon", kReserved, 3352},
      {"an existing account", "admin@example.com", {{"example.com\\staff\\HomeAccount", "user"}}, "staff",
       {"*** an account of that name exists.", "*** Failed to create list."}, 3353},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    FakeHost host;
    HostState &state = host.state();
    Ready(state);
    state.passwords[c.sender] = "secret";
    for (const auto &[key, value] : c.settings) state.settings[key] = value;
    Lines request = AddListRequest({"domain example.com", std::string("listname ") + c.listname, "members", "a@b.org"});
    // The From line is replaced as well, because the requester is taken from the request's From
    // clause and not only from the envelope sender.
    request[0] = std::string("From: ") + c.sender;
    host.Request(request, c.sender, kManager);
    EXPECT_EQ(MessageToManager(&host.context()), 0);
    ASSERT_EQ(state.submissions.size(), 1u);
    const Lines body = BodyLines(state.submissions[0].content);
    ASSERT_GE(body.size(), 4u);
    EXPECT_EQ(Lines(body.begin() + 1, body.end() - 3), c.reply);
    ASSERT_EQ(state.events.size(), 1u);
    EXPECT_EQ(state.events[0].code, c.event) << state.events[0].text;
    // Every refusal comes before the claim, so nothing is created or written.
    if (c.event != 3350) {
      EXPECT_TRUE(state.created.empty());
      EXPECT_TRUE(state.written.empty());
    }
  }
}

// The To line names another address, yet "lists" is still refused, because IsReservedName also
// compares with the local part of the host's envelope recipient.
TEST(ListManagerAdd, TheServedAccountStaysReservedWhateverToSays) {
  FakeHost host;
  HostState &state = host.state();
  Ready(state);
  Lines request = AddListRequest({"domain example.com", "listname lists", "members", "a@b.org"});
  request[1] = "To: someone-else@example.com";
  host.Request(request, kAdmin, kManager);
  EXPECT_EQ(MessageToManager(&host.context()), 0);
  ASSERT_EQ(state.submissions.size(), 1u);
  EXPECT_NE(state.submissions[0].content.find("*** list name is reserved."), std::string::npos);
  EXPECT_TRUE(state.created.empty());
}

// The help text's joinaccess, listaccess and postaccess set the same rules as the allow keywords,
// and "m" is written as given.
TEST(ListManagerAdd, TheHelpTextsAccessKeywords) {
  FakeHost host;
  HostState &state = host.state();
  Ready(state);
  EXPECT_EQ(RunAddList(host, {"domain example.com", "listname staff", "joinaccess M", "ListAccess  m ",
                              "postaccess X", "members"}),
            Lines{"    Created list staff@example.com."});
  EXPECT_EQ(state.settings["example.com\\staff\\JoinAllow"], "M");
  EXPECT_EQ(state.settings["example.com\\staff\\ListAllow"], "m");
  EXPECT_EQ(state.settings["example.com\\staff\\PostAllow"], "X");
}

// Each case fails IsSafeListAddress, through a path separator, "..", a control character, DEL or
// "?". The rest fail the final address check: no list name, no domain, a domain without a dot, or
// an "@" in the name.
TEST(ListManagerAdd, RefusesNamesThatLeaveTheirKeyOrFolder) {
  struct Case {
    const char *label;
    Lines fields;
  };
  const Case cases[] = {
      {"parent folder in the list name", {"domain example.com", "listname ../../etc"}},
      {"dots in the list name", {"domain example.com", "listname a..b"}},
      {"slash in the list name", {"domain example.com", "listname a/b"}},
      {"backslash in the list name", {"domain example.com", "listname a\\Type"}},
      {"backslash in the domain", {"domain example.com\\x", "listname staff"}},
      {"slash in the domain", {"domain example.com/x", "listname staff"}},
      {"parent folder in the domain", {"domain ..example.com", "listname staff"}},
      {"no list name", {"domain example.com"}},
      {"no domain", {"listname staff"}},
      {"a domain without a dot", {"domain localhost", "listname staff"}},
      {"an at sign in the list name", {"domain example.com", "listname a@b"}},
      {"a control character in the list name", {"domain example.com", "listname nul\x01list"}},
      {"a NUL byte as the reader gives it", {"domain example.com", "listname nul?list"}},
      {"a DEL in the domain", {"domain exam\x7fple.com", "listname staff"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    FakeHost host;
    HostState &state = host.state();
    Ready(state);
    Lines fields = c.fields;
    fields.insert(fields.end(), {"members", "a@example.com"});
    EXPECT_EQ(RunAddList(host, fields), (Lines{"*** invalid list name or domain.", "*** Failed to create list."}));
    ASSERT_EQ(state.events.size(), 1u);
    EXPECT_EQ(state.events[0].code, 3351);
    // Nothing reached the settings or the account areas.
    EXPECT_EQ(state.reads, (Lines{"example.com\\\\IPAddress", "example.com\\\\NullAccount",
                                  "example.com\\\\MaxRequestSize", "example.com\\\\EchoLines",
                                  "example.com\\\\EchoBytes"}));
    EXPECT_TRUE(state.created.empty());
    EXPECT_TRUE(state.written.empty());
    // No member file or folder was made under the account root.
    EXPECT_TRUE(FilesUnder(state.account_root).empty());
  }
}

// GetFieldValue skips as many characters as the field name has (fewer if the line is shorter),
// then blanks. It copies at most size - 1 characters and trims trailing blanks, so "domain
// example.com" with size 4 gives "exa".
TEST(GetFieldValue, Values) {
  struct Case {
    const char *label;
    const char *line;
    const char *field;
    int size;
    const char *want;
  };
  const Case cases[] = {
      {"plain", "domain example.com", "domain", 256, "example.com"},
      {"blanks around the value", "domain \t example.com \t\r", "domain", 256, "example.com"},
      {"nothing after the keyword", "domain", "domain", 256, ""},
      {"only blanks after the keyword", "domain   ", "domain", 256, ""},
      {"value glued to the keyword", "listmanagerboss", "listmanager", 256, "boss"},
      {"line shorter than the name", "listmanage", "listmanager", 256, ""},
      {"cut to the buffer", "domain example.com", "domain", 4, "exa"},
      {"one byte", "domain example.com", "domain", 1, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    char out[256];
    // The '#' fill makes a missing terminator show up as a wrong string.
    std::memset(out, '#', sizeof out);
    EXPECT_EQ(GetFieldValue(c.line, c.field, out, c.size), out);
    EXPECT_STREQ(out, c.want);
  }
  char untouched[4] = "abc";
  // An OutSize below 1 returns Out without writing to it.
  GetFieldValue("domain x", "domain", untouched, 0);
  EXPECT_STREQ(untouched, "abc");
}

// Null arguments are refused before any report is made.
TEST(ListManagerAdd, NullArguments) {
  EXPECT_EQ(ListManagerAdd(nullptr, nullptr, nullptr, nullptr), kInvalidArgument);
}

}  // namespace
}  // namespace vex::listmgr::test
