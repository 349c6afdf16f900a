// services_test.cpp - the service table as the module sees it.
#include "services.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "eventlog.h"
#include "passwords.h"
#include "test_home.h"
#include "vex/codes.h"

namespace vex::host {
namespace {

// Each test gets a fresh home in its own temporary directory, a store opened on the home's
// registry file, and that pair bound process-wide. TearDown unbinds before the members are
// destroyed, so no entry can reach a freed ServiceState afterwards.
class ServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = std::make_unique<Home>(dir_.path() + "/home");
    std::string error;
    ASSERT_TRUE(home_->MakeFolders(&error)) << error;
    store_ = Store::Open(home_->registry(), &error);
    ASSERT_NE(store_, nullptr) << error;
    state_ = ServiceState{home_.get(), store_.get()};
    // BindServices keeps only the address of state_, so state_ must stay alive, and unchanged,
    // until TearDown binds nullptr.
    BindServices(&state_);
  }
  void TearDown() override { BindServices(nullptr); }

  // Call - a slot through the table, as the module calls it
  template <typename Proc>
  Proc Slot(int slot) {
    // The module sees only an array of untyped entries. Casting one to its slot's own function
    // type calls it exactly as the module would.
    return reinterpret_cast<Proc>(ServiceTable()[slot]);
  }

  // Declared first, so destroyed last: the store and home inside it go before the directory
  // itself.
  test::TempDir dir_;
  std::unique_ptr<Home> home_;
  std::unique_ptr<Store> store_;
  ServiceState state_;
};

TEST_F(ServicesTest, CreateRefusesAnExistingKeyAndKeepsItsValue) {
  auto create = Slot<HostCreateSettingProc>(kHostCreateSettingSlot);
  auto read = Slot<HostReadSettingProc>(kHostReadSettingSlot);
  EXPECT_EQ(create("example.com\\sales\\Type", "8"), kHostOk);
  // The second create with the same key is refused with kHostSettingExists rather than replacing
  // "8".
  EXPECT_EQ(create("example.com\\sales\\Type", "9"), kHostSettingExists);
  // Keys compare without regard to case, as the module's domains and list names do.
  EXPECT_EQ(create("EXAMPLE.com\\Sales\\type", "9"), kHostSettingExists);
  char value[16] = "";
  EXPECT_EQ(read("example.com\\sales\\Type", value, sizeof value), kHostOk);
  EXPECT_STREQ(value, "8");
}

TEST_F(ServicesTest, ReadOverwritesTheBufferOnlyWhenTheKeyHoldsAValue) {
  // In C++ this key is `d\\NullAccount`: it holds backslashes, so it is a module key. Its last
  // part is not HomeAccount, so reads go to the settings, not the account table.
  ASSERT_TRUE(store_->WriteSetting("d\\\\NullAccount", "nobody"));
  auto read = Slot<HostReadSettingProc>(kHostReadSettingSlot);
  struct Case {
    const char *name;
    const char *key;
    int size;
    int rc;
    const char *expect;  // buffer after the call; null: as the caller left it
  } cases[] = {
      {"absent key keeps the default", "d\\\\IPAddress", 64, kNotFound, nullptr},
      {"value fits", "d\\\\NullAccount", 64, kHostOk, "nobody"},
      {"value exactly fits", "d\\\\NullAccount", 7, kHostOk, "nobody"},
      {"value cut to the size", "d\\\\NullAccount", 4, kHostOk, "nob"},
      {"size 1 gives an empty text", "d\\\\NullAccount", 1, kHostOk, ""},
      {"size 0 writes nothing", "d\\\\NullAccount", 0, kInvalidArgument, nullptr},
      {"negative size writes nothing", "d\\\\NullAccount", -5, kInvalidArgument, nullptr},
      {"host key is not the module's", "SubmitCommand", 64, kInvalidArgument, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Exactly the size given, on the heap, so a copy past it is caught by the sanitizers.
    const size_t allocated = c.size > 0 ? static_cast<size_t>(c.size) : 8;
    auto buffer = std::make_unique<char[]>(allocated);
    // snprintf fits "default" into the buffer (for size 4 it leaves "def"), so `before` is exactly
    // what a refused read must leave.
    std::snprintf(buffer.get(), allocated, "%s", "default");
    const std::string before = buffer.get();
    EXPECT_EQ(read(c.key, buffer.get(), c.size), c.rc);
    EXPECT_EQ(std::string(buffer.get()), c.expect != nullptr ? c.expect : before);
  }
}

TEST_F(ServicesTest, WriteReplacesAndHostKeysAreOutOfReach) {
  auto write = Slot<HostWriteSettingProc>(kHostWriteSettingSlot);
  auto create = Slot<HostCreateSettingProc>(kHostCreateSettingSlot);
  EXPECT_EQ(write("example.com\\sales\\ListOwner", "a@example.com"), kHostOk);
  EXPECT_EQ(write("example.com\\sales\\ListOwner", "b@example.com"), kHostOk);
  // The second write replaced the first value, unlike create.
  EXPECT_EQ(store_->ReadSetting("example.com\\sales\\ListOwner").value_or(""), "b@example.com");
  // A message must not be able to set the submission command.
  EXPECT_EQ(write(kSubmitCommandKey, "/bin/evil"), kInvalidArgument);
  EXPECT_EQ(create(kSubmitCommandKey, "/bin/evil"), kInvalidArgument);
  EXPECT_FALSE(store_->ReadSetting(kSubmitCommandKey).has_value());
}

TEST_F(ServicesTest, AccountKindIsReadOnly) {
  auto read = Slot<HostReadSettingProc>(kHostReadSettingSlot);
  auto write = Slot<HostWriteSettingProc>(kHostWriteSettingSlot);
  auto create = Slot<HostCreateSettingProc>(kHostCreateSettingSlot);
  ASSERT_EQ(store_->AddAccount("boss@example.com", "$6$x$y"), PutResult::kCreated);
  ASSERT_EQ(store_->AddAccount("user@example.com", "$6$x$y"), PutResult::kCreated);
  ASSERT_TRUE(store_->SetAccountAdmin("boss@example.com", true));
  struct Case {
    const char *key;
    int rc;
    const char *expect;
  } cases[] = {
      {"example.com\\boss\\HomeAccount", kHostOk, "admin"},
      {"EXAMPLE.COM\\Boss\\homeaccount", kHostOk, "admin"},
      {"example.com\\user\\HomeAccount", kHostOk, "user"},
      {"example.com\\nobody\\HomeAccount", kNotFound, "default"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.key);
    char buffer[16] = "default";
    EXPECT_EQ(read(c.key, buffer, sizeof buffer), c.rc);
    EXPECT_STREQ(buffer, c.expect);
  }
  // A request cannot make anyone an administrator.
  EXPECT_EQ(write("example.com\\user\\HomeAccount", "admin"), kInvalidArgument);
  // Both write and create refuse any key naming HomeAccount, so the account table keeps its admin
  // flags. No account is made for "nobody".
  EXPECT_EQ(create("example.com\\nobody\\HomeAccount", "admin"), kInvalidArgument);
  EXPECT_EQ(store_->AccountIsAdmin("user@example.com"), std::optional<bool>(false));
  EXPECT_EQ(store_->AccountIsAdmin("nobody@example.com"), std::nullopt);
}

TEST_F(ServicesTest, LogEventAppendsOneLinePerEvent) {
  auto log = Slot<HostLogEventProc>(kHostLogEventSlot);
  EXPECT_EQ(log(2, 3350, "ListManager addlist sales@example.com"), kHostOk);
  EXPECT_EQ(log(2, 3559, "ListManager bad password x\r\nforged 2 1 line"), kHostOk);
  const std::string text = test::ReadFile(home_->events());
  ASSERT_EQ(std::count(text.begin(), text.end(), '\n'), 2) << text;
  const size_t second = text.find('\n') + 1;
  // "YYYY-MM-DDTHH:MM:SSZ level code text"
  EXPECT_EQ(text.substr(20, second - 20), " 2 3350 ListManager addlist sales@example.com\n");
  EXPECT_EQ(text.substr(second + 20), " 2 3559 ListManager bad password x??forged 2 1 line\n");
}

TEST_F(ServicesTest, PasswordCheck) {
  // The account gets a real hash, so the rows exercise VerifyPassword rather than a malformed
  // hash.
  ASSERT_EQ(store_->AddAccount("admin@example.com", HashPassword("s3cret pass")), PutResult::kCreated);
  auto check = Slot<HostCheckPasswordProc>(kHostCheckPasswordSlot);
  struct Case {
    const char *name;
    const char *address;
    const char *password;
    int rc;
  } cases[] = {
      {"right password", "admin@example.com", "s3cret pass", kHostOk},
      {"address in another case", "Admin@EXAMPLE.com", "s3cret pass", kHostOk},
      {"address with a display name", "Admin <admin@example.com>", "s3cret pass", kHostOk},
      {"wrong password", "admin@example.com", "s3cret", kHostWrongPassword},
      {"trailing blank is part of the password", "admin@example.com", "s3cret pass ", kHostWrongPassword},
      {"empty password", "admin@example.com", "", kHostWrongPassword},
      {"unknown account", "root@example.com", "s3cret pass", kHostWrongPassword},
      {"null password", "admin@example.com", nullptr, kHostWrongPassword},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(check(c.address, c.password), c.rc);
  }
  // Only the one-way hash is stored.
  const std::string hash = store_->AccountHash("admin@example.com").value_or("");
  EXPECT_EQ(hash.find("s3cret"), std::string::npos);
  EXPECT_EQ(hash.rfind("$y$", 0), 0u) << hash;
}

// Every row must be refused with kHostInvalidName. The caller's buffer must be emptied, since
// AccountFile clears path[0] before it checks anything.
TEST_F(ServicesTest, AccountFileRefusesNamesOutsideTheAccount) {
  auto file = Slot<HostAccountFileProc>(kHostAccountFileSlot);
  struct Case {
    const char *name;
    const char *address;
    const char *file;
  } cases[] = {
      {"slash in the file", "sales@example.com", "../member.txt"},
      {"slash alone", "sales@example.com", "a/b"},
      {"backslash", "sales@example.com", "a\\b"},
      {"dot dot", "sales@example.com", ".."},
      {"dot dot inside", "sales@example.com", "a..b"},
      {"dot", "sales@example.com", "."},
      {"empty file", "sales@example.com", ""},
      {"control character", "sales@example.com", "member\n.txt"},
      {"delete character", "sales@example.com", "member\x7f"},
      {"slash in the local part", "../x@example.com", "member.txt"},
      {"backslash in the local part", "a\\b@example.com", "member.txt"},
      {"dot dot in the local part", "a..b@example.com", "member.txt"},
      {"dot dot as the domain", "sales@..", "member.txt"},
      {"slash in the domain", "sales@example.com/..", "member.txt"},
      {"no at sign", "sales", "member.txt"},
      {"empty local part", "@example.com", "member.txt"},
      {"empty domain", "sales@", "member.txt"},
      {"control in the address", "sa\tles@example.com", "member.txt"},
      {"null address", nullptr, "member.txt"},
      {"null file", "sales@example.com", nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    char path[256] = "untouched";
    EXPECT_EQ(file(c.address, c.file, path, sizeof path), kHostInvalidName);
    EXPECT_STREQ(path, "");
  }
  // No row may have created a directory outside the account tree, such as one for the "x" local
  // part.
  EXPECT_FALSE(std::filesystem::exists(home_->root() + "/x")) << "nothing was made outside domains/";
}

TEST_F(ServicesTest, AccountFileMakesTheAccountFolder) {
  auto file = Slot<HostAccountFileProc>(kHostAccountFileSlot);
  char path[256];
  // The address is lower-cased, and the account's directories are made on the way to the path.
  ASSERT_EQ(file("Sales@Example.COM", "member.txt", path, sizeof path), kHostOk);
  EXPECT_EQ(std::string(path), home_->domains() + "example.com/sales/member.txt");
  EXPECT_TRUE(std::filesystem::is_directory(home_->domains() + "example.com/sales"));

  // A buffer one byte short gets nothing at all, not a cut path.
  const int needed = static_cast<int>(std::strlen(path)) + 1;
  char small[256] = "untouched";
  EXPECT_EQ(file("sales@example.com", "member.txt", small, needed - 1), kHostBufferTooSmall);
  EXPECT_STREQ(small, "");
  EXPECT_EQ(file("sales@example.com", "member.txt", small, needed), kHostOk);
}

TEST_F(ServicesTest, UnusedSlotsAnswerNotServed) {
  // Each of the five unused slots is wired to the same entry, which only answers kHostNotServed.
  for (int slot : {kHostUnusedSlot2, kHostUnusedSlot6, kHostUnusedSlot7, kHostUnusedSlot8, kHostUnusedSlot10}) {
    SCOPED_TRACE(slot);
    EXPECT_EQ(Slot<HostUnusedProc>(slot)(), kHostNotServed);
  }
}

TEST_F(ServicesTest, SubmitKeepsTheMessageInTheOutbox) {
  const std::string reply = home_->tmp() + "reply.qbx";
  test::WriteFile(reply, "From: listmanager@example.com\r\nTo: admin@example.com\r\n\r\nbody\r\n");
  auto submit = Slot<HostSubmitProc>(kHostSubmitSlot);
  // No SubmitCommand is set, so SubmitMessage stores and records the message but tries no command.
  // The context argument, 7 here, is ignored.
  EXPECT_EQ(submit(reply.c_str(), "null@example.com", "admin@example.com", 7), kHostOk);
  // The caller deletes its file at once; the outbox copy stays.
  std::remove(reply.c_str());
  const auto delivered = test::FilesIn(home_->outbox() + "new");
  ASSERT_EQ(delivered.size(), 1u);
  // The stored copy has LF line ends and a Return-Path line, built from the sender, in front of
  // the caller's text.
  EXPECT_EQ(test::ReadFile(delivered[0]),
            "Return-Path: <null@example.com>\n"
            "From: listmanager@example.com\nTo: admin@example.com\n\nbody\n");
  // The copy must leave nothing behind in the outbox's tmp/ folder.
  EXPECT_TRUE(test::FilesIn(home_->outbox() + "tmp").empty());
  // A source file that cannot be read is refused with kHostWriteFault, and nothing is left queued
  // for it.
  EXPECT_EQ(submit("/nonexistent/reply.qbx", "", "", 0), kHostWriteFault);
}

TEST_F(ServicesTest, SubmissionCommandGetsTheEnvelopeAsArgumentsWithoutAShell) {
  // The command records its arguments, one per line, and its standard input.
  const std::string script = dir_.path() + "/submit.sh";
  const std::string record = dir_.path() + "/argv.txt";
  const std::string input = dir_.path() + "/stdin.txt";
  test::WriteFile(script,
                  "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > " + record + "\ncat > " + input + "\n",
                  0700);
  // The blanks and the tab only separate words. The recorded arguments come out as "-i", "-x",
  // then "--" ahead of the sender and recipient.
  ASSERT_TRUE(store_->WriteSetting(kSubmitCommandKey, script + "  -i\t-x"));
  const std::string reply = home_->tmp() + "reply.qbx";
  test::WriteFile(reply, "Subject: hi\n\nbody\n");
  // Shell characters in an address stay one literal argument.
  const std::string sender = "a;touch " + dir_.path() + "/pwned@example.com";
  ASSERT_EQ(Slot<HostSubmitProc>(kHostSubmitSlot)(reply.c_str(), sender.c_str(), "$(id)@example.com", 0), kHostOk);
  EXPECT_EQ(test::ReadFile(record), "-i\n-x\n--\n" + sender + "\n$(id)@example.com\n");
  // The submitted copy carries none of the outbox's envelope lines.
  EXPECT_EQ(test::ReadFile(input), "Subject: hi\n\nbody\n");
  // No "pwned" file exists, so the ";" in the sender ran nothing.
  EXPECT_FALSE(std::filesystem::exists(dir_.path() + "/pwned@example.com"));
}

TEST_F(ServicesTest, FailedSubmissionCommandIsLoggedAndTheMessageKept) {
  // /bin/false exits non-zero, so the one try in SubmitMessage fails. The call still answers
  // kHostOk: the message stays queued in new/, and event 9001 is logged at level 1.
  ASSERT_TRUE(store_->WriteSetting(kSubmitCommandKey, "/bin/false"));
  const std::string reply = home_->tmp() + "reply.qbx";
  test::WriteFile(reply, "Subject: hi\n\nbody\n");
  EXPECT_EQ(Slot<HostSubmitProc>(kHostSubmitSlot)(reply.c_str(), "a@example.com", "b@example.com", 0), kHostOk);
  EXPECT_EQ(test::FilesIn(home_->outbox() + "new").size(), 1u);
  EXPECT_NE(test::ReadFile(home_->events()).find(" 1 9001 submission of "), std::string::npos);
}

// With no state bound, every entry refuses. ReadSetting also leaves the caller's default
// untouched.
TEST(ServicesUnbound, EveryEntryRefusesWithoutAHome) {
  BindServices(nullptr);
  char buffer[8] = "default";
  // /etc/hostname is a readable file, so the refusal comes from the missing binding, not from the
  // path.
  EXPECT_NE(SubmitMessage("/etc/hostname", "", "", 0), kHostOk);
  EXPECT_NE(LogEvent(2, 1, "x"), kHostOk);
  EXPECT_NE(CreateSetting("a\\b\\c", "1"), kHostOk);
  EXPECT_NE(ReadSetting("a\\b\\c", buffer, sizeof buffer), kHostOk);
  EXPECT_STREQ(buffer, "default");
  EXPECT_NE(WriteSetting("a\\b\\c", "1"), kHostOk);
  EXPECT_NE(CheckPassword("a@b.c", "x"), kHostOk);
  EXPECT_NE(AccountFile("a@b.c", "member.txt", buffer, sizeof buffer), kHostOk);
}

}  // namespace
}  // namespace vex::host
