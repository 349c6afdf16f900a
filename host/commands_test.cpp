// commands_test.cpp - vexhost's commands, run as a person runs them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sysexits.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <map>

#include "home.h"
#include "passwords.h"
#include "setting_keys.h"
#include "store.h"
#include "test_home.h"
#include "vorrel/registry.h"

// Needed to copy the test's own environment into each spawned vexhost.
extern char **environ;

namespace vex::host {
namespace {

// code stays -1 when posix_spawn fails. out and err hold the child's standard output and standard
// error as read back from their files.
struct Result {
  int code = -1;
  std::string out;
  std::string err;
};

// Every test gets its own TempDir, with the home, the password file and the redirected streams
// inside it, and runs the real vexhost binary as a separate process.
class CommandsTest : public ::testing::Test {
 protected:
  // One command line, its exit code and a text expected in its standard output (or null).
  struct CommandCase {
    const char *name;
    std::vector<std::string> words;
    int code;
    // When output is non-null it must occur somewhere in standard output. When it is null, only
    // the exit code is checked.
    const char *output;
  };

  // RunCases - each case's words with Tail appended, in order
  template <size_t N>
  void RunCases(const CommandCase (&cases)[N], const std::vector<std::string> &tail) {
    // The cases run in order against one home, and later cases rely on earlier ones. For example,
    // "account exists" follows "add an account".
    for (const CommandCase &c : cases) {
      SCOPED_TRACE(c.name);
      std::vector<std::string> words = c.words;
      // The tail goes after the case's own words, so options such as --home follow the operands,
      // which Args accepts.
      words.insert(words.end(), tail.begin(), tail.end());
      const Result r = Run(words);
      EXPECT_EQ(r.code, c.code) << r.err;
      if (c.output != nullptr) {
        EXPECT_NE(r.out.find(c.output), std::string::npos) << r.out;
      }
    }
  }

  // Run - vexhost with words, standard input text and extra environment; never the real $HOME
  Result Run(std::vector<std::string> words, const std::string &input = "",
             const std::map<std::string, std::string> &env = {}) {
    // The binary's path becomes argv[0], and posix_spawn also uses it as the file to run, without
    // a PATH search.
    words.insert(words.begin(), VEXHOST_BINARY);
    std::vector<char *> argv;
    for (std::string &word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    std::vector<std::string> environment;
    // HOME and every VEXHOST_ variable are dropped, so the developer's own settings cannot choose
    // the home or the module.
    for (char **e = environ; *e != nullptr; ++e) {
      const std::string entry = *e;
      if (entry.rfind("HOME=", 0) == 0 || entry.rfind("VEXHOST_", 0) == 0) continue;
      environment.push_back(entry);
    }
    // HOME points inside the temporary folder, so a command that falls back on $HOME/.vexhost
    // finds no home there.
    environment.push_back("HOME=" + dir_.path() + "/user");
    // Extra variables are appended after the copied ones.
    for (const auto &[name, value] : env) environment.push_back(name + "=" + value);
    std::vector<char *> envp;
    for (std::string &entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);

    // The input file is rewritten on every call. With the default empty input the child reads
    // end-of-file at once instead of waiting on the terminal.
    const std::string in = dir_.path() + "/stdin", out = dir_.path() + "/stdout", err = dir_.path() + "/stderr";
    test::WriteFile(in, input);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
    // O_TRUNC makes each run's output start empty, so the previous command's text is never read
    // back.
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t child = -1;
    Result result;
    if (posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0) {
      int status = 0;
      waitpid(child, &status, 0);
      // A child killed by a signal is reported as 128 plus the signal number, as shells do.
      result.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    // The files are read only after waitpid, when the child has finished writing.
    result.out = test::ReadFile(out);
    result.err = test::ReadFile(err);
    return result;
  }

  // Init - a fresh home with the demo password
  void Init() {
    // The password file ends in a newline, and the tests that follow expect "demo password"
    // without it.
    test::WriteFile(password_file_, "demo password\n");
    const Result r = Run({"init", "--home", home_.root(), "--password-file", password_file_});
    ASSERT_EQ(r.code, 0) << r.err;
  }

  // Deliver - deliver through the fake module
  Result Deliver(std::vector<std::string> words, const std::string &input = "") {
    // The fixed deliver prefix comes first, and the caller's words follow as the message operands.
    words.insert(words.begin(), {"deliver", "--home", home_.root(), "--module", VEXHOST_FAKE_MODULE});
    return Run(words, input);
  }

  // Opens the home's registry directly, bypassing vexhost, and returns nullptr when it cannot.
  std::unique_ptr<Store> OpenStore() {
    std::string error;
    return Store::Open(home_.registry(), &error);
  }

  // dir_ is declared before home_ and password_file_, so it is constructed first and its path is
  // ready when their initialisers read it.
  test::TempDir dir_;
  Home home_{dir_.path() + "/home"};
  std::string password_file_ = dir_.path() + "/password";
};

TEST_F(CommandsTest, InitMakesAWorkingHome) {
  Init();
  for (const std::string &dir : {home_.bin(), home_.tmp(), home_.outbox() + "new", home_.outbox() + "tmp",
                                 home_.outbox() + "cur", home_.domains(), home_.locks()}) {
    SCOPED_TRACE(dir);
    EXPECT_TRUE(std::filesystem::is_directory(dir));
  }
  // The plug-ins are copies: the module's loader refuses links.
  const auto plugin = std::filesystem::symlink_status(home_.bin() + "qbxuserreg.so");
  // symlink_status does not follow links, so a regular file here proves the plug-in was copied.
  EXPECT_EQ(plugin.type(), std::filesystem::file_type::regular);
  EXPECT_TRUE(std::filesystem::exists(home_.events()));

  auto store = OpenStore();
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(store->ReadSetting(DomainTypeKey("example.com")).value_or(""), "1");
  ASSERT_EQ(store->Domains().size(), 1u);
  EXPECT_EQ(store->Domains()[0].name, "example.com");
  EXPECT_TRUE(VerifyPassword("demo password", store->AccountHash("admin@example.com").value_or("")));

  // The registry values the module reads at start.
  ASSERT_EQ(VorrelSetRegistryPath(home_.registry().c_str()), ERROR_SUCCESS);
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Tessaryn\\Mail\\Parameters", &key), ERROR_SUCCESS);
  char base[256] = "";
  // size goes in as the buffer's capacity in bytes and comes back as the length actually written.
  DWORD size = sizeof base;
  EXPECT_EQ(RegQueryValueExA(key, "BaseDir", nullptr, nullptr, reinterpret_cast<BYTE *>(base), &size), ERROR_SUCCESS);
  EXPECT_EQ(std::string(base), home_.base());
  RegCloseKey(key);
  ASSERT_EQ(RegOpenKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Tessaryn\\Mail\\Private", &key), ERROR_SUCCESS);
  DWORD type = 0;
  size = sizeof type;
  EXPECT_EQ(RegQueryValueExA(key, "MUMDLLType", nullptr, nullptr, reinterpret_cast<BYTE *>(&type), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(type, 1u);
  RegCloseKey(key);
  VorrelSetRegistryPath(nullptr);
}

// A second init without --force exits with EX_CANTCREAT. With --force and --domain the home is
// made again, and only lists.org remains as a domain.
TEST_F(CommandsTest, InitRefusesAnExistingHomeWithoutForce) {
  Init();
  EXPECT_EQ(Run({"init", "--home", home_.root(), "--password-file", password_file_}).code, EX_CANTCREAT);
  const Result forced =
      Run({"init", "--home", home_.root(), "--password-file", password_file_, "--force", "--domain", "lists.org"});
  ASSERT_EQ(forced.code, 0) << forced.err;
  auto store = OpenStore();
  ASSERT_EQ(store->Domains().size(), 1u);
  EXPECT_EQ(store->Domains()[0].name, "lists.org");
}

TEST_F(CommandsTest, InitPasswordSources) {
  struct Case {
    const char *name;
    std::vector<std::string> words;
    std::string input;
    int code;
    bool printed;  // the password appears on standard output
  } cases[] = {
      {"generated and printed once", {}, "", 0, true},
      {"from standard input", {"--password-stdin"}, "from stdin\n", 0, false},
      {"empty standard input", {"--password-stdin"}, "", EX_DATAERR, false},
      {"missing file", {"--password-file", "/nonexistent/password"}, "", EX_NOINPUT, false},
      {"both sources", {"--password-stdin", "--password-file", "x"}, "", EX_USAGE, false},
      {"bad domain", {"--domain", "bad..domain"}, "", EX_DATAERR, false},
      {"bad administrator", {"--admin", "a/b"}, "", EX_DATAERR, false},
      {"no plug-ins", {"--plugins", "/nonexistent"}, "", EX_CONFIG, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(home_.root());
    std::vector<std::string> words = {"init", "--home", home_.root(), "--admin", "boss"};
    words.insert(words.end(), c.words.begin(), c.words.end());
    const Result r = Run(words, c.input);
    EXPECT_EQ(r.code, c.code) << r.err;
    if (c.code != 0) {
      // A refused init must leave no home behind, whichever check refused it.
      EXPECT_FALSE(home_.Exists()) << "a refused init writes nothing";
      continue;
    }
    auto store = OpenStore();
    const std::string hash = store->AccountHash("boss@example.com").value_or("");
    const size_t at = r.out.find("password:");
    EXPECT_EQ(at != std::string::npos, c.printed) << r.out;
    if (c.printed) {
      EXPECT_EQ(r.out.find("password:", at + 1), std::string::npos) << "printed once";
      // 9 is the length of "password:". The test then skips the blanks and takes 20 characters,
      // the length this test expects of a generated password.
      const std::string printed = r.out.substr(at + 9);
      const std::string password = printed.substr(printed.find_first_not_of(' '), 20);
      EXPECT_TRUE(VerifyPassword(password, hash));
      // The generated password must never reach the events log.
      EXPECT_EQ(test::ReadFile(home_.events()).find(password), std::string::npos);
    } else {
      // Only the standard-input case reaches here with exit code 0 and no printed password.
      EXPECT_TRUE(VerifyPassword("from stdin", hash));
    }
  }
}

TEST_F(CommandsTest, DeliverHandsTheMessageToTheModule) {
  Init();
  const std::string message = dir_.path() + "/good.eml";
  // The message has CRLF line ends, but the reply must use LF only, begin with the Return-Path
  // line and carry no Delivered-To header.
  test::WriteFile(message, "From: Admin <admin@example.com>\r\nTo: listmanager@example.com\r\n\r\naddlist\r\n");
  const Result r = Deliver({message});
  ASSERT_EQ(r.code, 0) << r.err;
  const auto outbox = test::FilesIn(home_.outbox() + "new");
  ASSERT_EQ(outbox.size(), 1u);
  const std::string reply = test::ReadFile(outbox[0]);
  EXPECT_EQ(reply.rfind("Return-Path: <null@example.com>\nFrom:", 0), 0u) << reply;
  EXPECT_EQ(reply.find('\r'), std::string::npos) << reply;
  EXPECT_EQ(reply.find("Delivered-To:"), std::string::npos) << reply;
  EXPECT_NE(reply.find("To: admin@example.com"), std::string::npos);
  // The module's reply file in TempDir is gone; the host's copy stays.
  EXPECT_TRUE(test::FilesIn(home_.tmp()).empty());
  EXPECT_NE(test::ReadFile(home_.events())
                .find(" 2 3350 fake listmanager@example.com from admin@example.com domains=1 first=example.com type=1\n"),
            std::string::npos);
}

// A body of "FAIL" makes the fake module fail. The outbox is emptied before each case, so the
// reply count belongs to that case alone.
TEST_F(CommandsTest, DeliverExitCodes) {
  Init();
  const std::string good = dir_.path() + "/good.eml";
  const std::string failing = dir_.path() + "/fail.eml";
  test::WriteFile(good, "From: admin@example.com\n\naddlist\n");
  test::WriteFile(failing, "From: admin@example.com\n\nFAIL\n");
  struct Case {
    const char *name;
    std::vector<std::string> words;
    int code;
    size_t replies;
  } cases[] = {
      {"one good file", {good}, 0, 1},
      {"missing file", {dir_.path() + "/missing.eml"}, EX_NOINPUT, 0},
      {"module fails", {failing}, EX_TEMPFAIL, 0},
      {"good, missing and failing: the worst code", {good, dir_.path() + "/missing.eml", failing}, EX_TEMPFAIL, 1},
      {"bad thread count", {"--threads", "0", good}, EX_USAGE, 0},
      {"unknown option", {"--bogus", good}, EX_USAGE, 0},
      {"recipient too long", {"--recipient", std::string(300, 'a'), good}, EX_USAGE, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string &file : test::FilesIn(home_.outbox() + "new")) std::filesystem::remove(file);
    const Result r = Deliver(c.words);
    EXPECT_EQ(r.code, c.code) << r.err;
    EXPECT_EQ(test::FilesIn(home_.outbox() + "new").size(), c.replies);
  }
}

// Without a home, deliver fails with EX_CONFIG before any module is tried. After init, a missing
// library and a library without the entry points both give EX_CONFIG.
TEST_F(CommandsTest, DeliverNeedsAHomeAndAModule) {
  const std::string message = dir_.path() + "/good.eml";
  test::WriteFile(message, "From: admin@example.com\n\naddlist\n");
  EXPECT_EQ(Deliver({message}).code, EX_CONFIG) << "no home";
  Init();
  EXPECT_EQ(Run({"deliver", "--home", home_.root(), "--module", dir_.path() + "/none.so", message}).code, EX_CONFIG);
  // A library without the entry points is no module.
  EXPECT_EQ(Run({"deliver", "--home", home_.root(), "--module", VEXHOST_NOT_A_MODULE, message}).code, EX_CONFIG);
}

TEST_F(CommandsTest, DeliverReadsStandardInputAndCleansUp) {
  Init();
  // "-" reads the message from standard input. The message has no From line, so --sender supplies
  // the address that the reply goes to.
  const Result r = Deliver({"--sender", "other@example.org", "-"}, "Subject: no from line\n\naddlist\n");
  ASSERT_EQ(r.code, 0) << r.err;
  const auto outbox = test::FilesIn(home_.outbox() + "new");
  ASSERT_EQ(outbox.size(), 1u);
  EXPECT_NE(test::ReadFile(outbox[0]).find("other@example.org"), std::string::npos);
  EXPECT_TRUE(test::FilesIn(home_.tmp()).empty()) << "the spooled copy is removed";
}

// An empty message is refused the same way from a file and from standard input: EX_DATAERR, no
// reply and no spooled copy left.
TEST_F(CommandsTest, AnEmptyMessageIsRefusedWithoutAReply) {
  Init();
  const std::string empty = dir_.path() + "/empty.eml";
  test::WriteFile(empty, "");
  for (const std::vector<std::string> &words : {std::vector<std::string>{empty}, std::vector<std::string>{"-"}}) {
    SCOPED_TRACE(words[0]);
    const Result r = Deliver(words, "");
    EXPECT_EQ(r.code, EX_DATAERR) << r.err;
    EXPECT_NE(r.err.find("empty message"), std::string::npos) << r.err;
    EXPECT_TRUE(test::FilesIn(home_.outbox() + "new").empty());
    EXPECT_TRUE(test::FilesIn(home_.tmp()).empty());
  }
}

// Eight messages shared among four threads. Each sender must appear in the events log, which shows
// that none was lost.
TEST_F(CommandsTest, DeliverWithSeveralThreads) {
  Init();
  std::vector<std::string> words = {"--threads", "4"};
  for (int i = 0; i < 8; ++i) {
    const std::string file = dir_.path() + "/m" + std::to_string(i) + ".eml";
    test::WriteFile(file, "From: user" + std::to_string(i) + "@example.com\n\naddlist\n");
    words.push_back(file);
  }
  const Result r = Deliver(words);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(test::FilesIn(home_.outbox() + "new").size(), 8u);
  const std::string events = test::ReadFile(home_.events());
  for (int i = 0; i < 8; ++i) {
    EXPECT_NE(events.find("from user" + std::to_string(i) + "@example.com "), std::string::npos) << i;
  }
}

// After Init the password file is rewritten to "second", so "account add" and "account passwd"
// both use it. The final checks confirm the administrator's new password and the stored type "2".
TEST_F(CommandsTest, Administration) {
  Init();
  const std::string root = home_.root();
  test::WriteFile(password_file_, "second\n");
  const CommandCase cases[] = {
      {"add a single-account domain", {"domain", "add", "Single.Example", "--type", "2", "--ip", "192.0.2.1"}, 0, "id 2"},
      {"domain exists", {"domain", "add", "single.example"}, EX_DATAERR, nullptr},
      {"bad domain type", {"domain", "add", "x.example", "--type", "3"}, EX_USAGE, nullptr},
      {"list domains", {"domain", "list"}, 0, "2\tsingle.example\ttype 2\t192.0.2.1"},
      {"add an account", {"account", "add", "sales@single.example", "--password-file", password_file_}, 0, nullptr},
      {"account exists", {"account", "add", "sales@single.example", "--password-file", password_file_}, EX_DATAERR, nullptr},
      {"account in an unknown domain", {"account", "add", "x@unknown.example"}, EX_DATAERR, nullptr},
      {"new password", {"account", "passwd", "admin@example.com", "--password-file", password_file_}, 0, nullptr},
      {"password of no account", {"account", "passwd", "nobody@example.com"}, EX_DATAERR, nullptr},
      {"set a setting", {"setting", "set", "example.com\\\\IPAddress", "192.0.2.9"}, 0, nullptr},
      {"get it in another case", {"setting", "get", "EXAMPLE.COM\\\\ipaddress"}, 0, "192.0.2.9\n"},
      {"missing setting", {"setting", "get", "example.com\\\\NullAccount"}, EX_DATAERR, nullptr},
      {"list settings", {"setting", "list", "example.com\\\\"}, 0, "example.com\\\\IPAddress=192.0.2.9"},
      {"no such list", {"list", "show", "sales@example.com"}, EX_DATAERR, nullptr},
      {"unknown verb", {"domain", "remove", "x"}, EX_USAGE, nullptr},
      {"help", {"setting", "--help"}, 0, "usage: vexhost setting"},
      {"a misspelt key", {"setting", "set", "SubmitComand", "/bin/true"}, EX_DATAERR, nullptr},
      {"a value of the wrong kind", {"setting", "set", "example.com\\DomainType", "banana"}, EX_DATAERR, nullptr},
      {"not an IP address", {"domain", "add", "y.example", "--ip", "999.1.1.1"}, EX_DATAERR, nullptr},
  };
  // Appending --home after every case's words also checks that options may follow the operands.
  RunCases(cases, {"--home", root});
  auto store = OpenStore();
  EXPECT_TRUE(VerifyPassword("second", store->AccountHash("admin@example.com").value_or("")));
  EXPECT_EQ(store->ReadSetting(DomainTypeKey("single.example")).value_or(""), "2");
}

// --home may come before the command name, both as two words and in the "=" form.
TEST_F(CommandsTest, TheHomeMayComeBeforeTheCommand) {
  Init();
  for (const std::vector<std::string> &words : std::vector<std::vector<std::string>>{
           {"--home", home_.root(), "domain", "list"}, {"--home=" + home_.root(), "domain", "list"}}) {
    const Result r = Run(words);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("example.com"), std::string::npos) << r.out;
  }
}

// root is exempt from permission bits, so the chmod part runs only for other users. The mode is
// restored before the checks so the TempDir can still be removed.
TEST_F(CommandsTest, AHomeThatCannotBeReadSaysWhy) {
  Init();
  if (geteuid() != 0) {
    chmod(home_.root().c_str(), 0);
    const Result r = Run({"domain", "list", "--home", home_.root()});
    chmod(home_.root().c_str(), 0700);
    EXPECT_EQ(r.code, EX_IOERR);
    EXPECT_NE(r.err.find("Permission denied"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("no home"), std::string::npos) << r.err;
  }
  // Also for root: a registry that cannot be looked at is not a missing home.
  std::filesystem::rename(home_.registry(), home_.registry() + ".saved");
  // A link that points at itself makes stat fail with ELOOP, and that must be reported as an I/O
  // error rather than "no home", even for root.
  std::filesystem::create_symlink(home_.registry(), home_.registry());
  const Result r = Run({"domain", "list", "--home", home_.root()});
  EXPECT_EQ(r.code, EX_IOERR);
  EXPECT_NE(r.err.find(home_.registry() + ": " + std::strerror(ELOOP)), std::string::npos) << r.err;
}

// The list's settings and member file are written directly into the home. Unset access rules are
// shown with "(default)", and the mixed-case address still finds the list.
TEST_F(CommandsTest, ListShowsSettingsAndMembers) {
  Init();
  {
    auto store = OpenStore();
    store->WriteSetting("example.com\\sales\\Type", "8");
    store->WriteSetting("example.com\\sales\\PostAllow", "M");
    store->WriteSetting("example.com\\sales\\ListOwner", "admin@example.com");
  }
  MakeDirectories(home_.domains() + "example.com/sales", 0700);
  test::WriteFile(home_.domains() + "example.com/sales/member.txt", "<user1@example.org>\r\nuser2@example.net\r\n");
  const Result r = Run({"list", "show", "Sales@Example.com", "--home", home_.root()});
  ASSERT_EQ(r.code, 0) << r.err;
  for (const char *line : {"  JoinAllow = A (default)\n", "  ListAllow = A (default)\n", "  PostAllow = M\n",
                           "  Type = 8\n", "  ListOwner = admin@example.com\n", "  <user1@example.org>\n",
                           "  user2@example.net\n"}) {
    EXPECT_NE(r.out.find(line), std::string::npos) << line << r.out;
  }
}

// A Type beginning "pending" makes "half" show as pending beside the complete "sales". Removing
// sales must leave half's settings.
TEST_F(CommandsTest, ListAdministration) {
  Init();
  {
    auto store = OpenStore();
    store->WriteSetting("example.com\\sales\\Type", "8");
    store->WriteSetting("example.com\\sales\\ListOwner", "admin@example.com");
    store->WriteSetting("example.com\\half\\Type", "pending 00ff");
  }
  const std::string members = home_.domains() + "example.com/sales/member.txt";
  MakeDirectories(home_.domains() + "example.com/sales/", 0700);
  test::WriteFile(members, "<user1@example.org>\r\nAnn <ann@example.net>\r\n");
  struct Case {
    const char *name;
    std::vector<std::string> words;
    int code;
    const char *output;
  } cases[] = {
      {"every list", {"list", "list"}, 0, "half@example.com\tpending\nsales@example.com\tcomplete\n"},
      {"one domain", {"list", "list", "other.example"}, 0, ""},
      {"add members", {"list", "members", "add", "sales@example.com", "Bob <bob@example.org>", "ANN@example.net"}, 0,
       "1 added, 3 members\n"},
      {"not an address", {"list", "members", "add", "sales@example.com", "bob"}, EX_DATAERR, nullptr},
      {"remove a member", {"list", "members", "remove", "sales@example.com", "user1@EXAMPLE.org"}, 0,
       "1 removed, 2 members\n"},
      {"export", {"list", "members", "export", "sales@example.com"}, 0, "ann@example.net\nbob@example.org\n"},
      {"set an access rule", {"list", "settings", "set", "sales@example.com", "PostAllow", "M"}, 0, ""},
      {"a setting no list has", {"list", "settings", "set", "sales@example.com", "Colour", "M"}, EX_DATAERR, nullptr},
      {"no such list", {"list", "members", "export", "none@example.com"}, EX_DATAERR, nullptr},
      {"remove the list", {"list", "remove", "sales@example.com"}, 0, "list sales@example.com removed\n"},
      {"gone", {"list", "show", "sales@example.com"}, EX_DATAERR, nullptr},
      {"help of a subcommand", {"list", "members", "add", "-h"}, 0, nullptr},
      {"unknown verb", {"list", "rename", "sales@example.com"}, EX_USAGE, nullptr},
  };
  // Unlike RunCases, this loop compares the whole of standard output exactly, not just a
  // substring.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> words = c.words;
    words.insert(words.end(), {"--home", home_.root()});
    const Result r = Run(words);
    EXPECT_EQ(r.code, c.code) << r.err;
    if (c.output != nullptr) {
      EXPECT_EQ(r.out, c.output);
    }
    if (std::string(c.name) == "set an access rule") {
      EXPECT_EQ(OpenStore()->ReadSetting("example.com\\sales\\PostAllow").value_or(""), "M");
    }
    if (std::string(c.name) == "remove a member") {
      EXPECT_EQ(test::ReadFile(members), "Ann <ann@example.net>\r\nBob <bob@example.org>\r\n");
    }
  }
  EXPECT_FALSE(std::filesystem::exists(home_.domains() + "example.com/sales"));
  EXPECT_TRUE(OpenStore()->SettingsWithPrefix("example.com\\sales\\").empty());
  EXPECT_TRUE(OpenStore()->ReadSetting("example.com\\half\\Type").has_value());
}

// Running with no words, or with an unknown command, is a usage error. --help and "help CMD" exit
// 0 and print that command's usage. The output of --version begins "vexhost ".
TEST_F(CommandsTest, UsageAndHelp) {
  EXPECT_EQ(Run({}).code, EX_USAGE);
  EXPECT_EQ(Run({"frobnicate"}).code, EX_USAGE);
  EXPECT_EQ(Run({"--help"}).code, 0);
  for (const char *command : {"init", "deliver", "domain", "account", "setting", "list"}) {
    SCOPED_TRACE(command);
    const Result r = Run({command, "--help"});
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(r.out.find(std::string("usage: vexhost ") + command), std::string::npos) << r.out;
  }
  // -h on a command and its subcommands, help CMD, --version.
  for (const std::vector<std::string> &words : std::vector<std::vector<std::string>>{
           {"list", "show", "-h"}, {"setting", "set", "-h"}, {"outbox", "-h"}, {"help", "list"}}) {
    SCOPED_TRACE(words[0] + " " + words[1]);
    const Result r = Run(words);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("usage: vexhost " + std::string(words[0] == "help" ? words[1] : words[0])), std::string::npos)
        << r.out;
  }
  EXPECT_EQ(Run({"help", "frobnicate"}).code, EX_USAGE);
  const Result version = Run({"--version"});
  EXPECT_EQ(version.code, 0);
  EXPECT_EQ(version.out.rfind("vexhost ", 0), 0u) << version.out;
  // Without --home or VEXHOST_HOME the home is $HOME/.vexhost (here the test's own folder).
  EXPECT_EQ(Run({"domain", "list"}).code, EX_CONFIG);
  test::WriteFile(password_file_, "pw\n");
  EXPECT_EQ(Run({"init", "--password-file", password_file_}, "", {{"VEXHOST_HOME", home_.root()}}).code, 0);
  EXPECT_TRUE(home_.Exists());
}

// The example messages run through the real module, in this order against one home, so each reply
// depends on the requests before it.
TEST_F(CommandsTest, ExamplesGetTheAnswersTheirReadmeGives) {
  const std::string examples = VEXHOST_EXAMPLES;
  ASSERT_EQ(Run({"init", "--home", home_.root(), "--password-file", examples + "/demo-password"}).code, 0);
  ASSERT_EQ(Run({"domain", "add", "single.example", "--type", "2", "--home", home_.root()}).code, 0);
  struct Case {
    const char *file;
    const char *answer;
  } cases[] = {
      {"good_addlist.eml", "    Created list sales@example.com."},
      {"existing_list.eml", "*** list already exists."},
      {"wrong_password.eml", "    Password for admin@example.com is incorrect."},
      {"no_password.eml", "    No password was specified."},
      {"no_command.eml", "Did not find any command in your message."},
      {"multipart.eml", "The List Manager supports the following text-only messages."},
      {"lists_not_allowed.eml", "*** lists not allowed in this domain."},
  };
  // Through the real module, in order: the second request meets the list the first made.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.file);
    for (const std::string &file : test::FilesIn(home_.outbox() + "new")) std::filesystem::remove(file);
    const Result r = Run({"deliver", "--home", home_.root(), "--module", VEXHOST_MODULE, examples + "/" + c.file});
    ASSERT_EQ(r.code, 0) << r.err;
    const auto replies = test::FilesIn(home_.outbox() + "new");
    ASSERT_EQ(replies.size(), 1u);
    const std::string reply = test::ReadFile(replies[0]);
    EXPECT_NE(reply.find(c.answer), std::string::npos) << reply;
    EXPECT_NE(reply.find("Subject: Message Processing Results."), std::string::npos) << reply;
  }
  // The list that the first example created must now hold three members in this order, plus its
  // PostAllow rule.
  const Result list = Run({"list", "show", "sales@example.com", "--home", home_.root()});
  EXPECT_NE(list.out.find("  <user1@example.org>\n  user2@example.net\n  Carol Example <carol@example.com>\n"),
            std::string::npos)
      << list.out;
  EXPECT_NE(list.out.find("  PostAllow = M\n"), std::string::npos) << list.out;
}

// The examples that should succeed contain "password" followed by the demo password. The
// wrong-password and no-password examples must not contain it at all.
TEST_F(CommandsTest, ExamplesCarryTheDemoPassword) {
  const std::string examples = VEXHOST_EXAMPLES;
  std::string password = test::ReadFile(examples + "/demo-password");
  ASSERT_FALSE(password.empty());
  // Only the first line counts, without its newline, as the init commands read it.
  password = password.substr(0, password.find('\n'));
  for (const char *name : {"good_addlist.eml", "existing_list.eml", "no_command.eml", "multipart.eml",
                           "lists_not_allowed.eml"}) {
    SCOPED_TRACE(name);
    EXPECT_NE(test::ReadFile(examples + "/" + name).find("password " + password), std::string::npos);
  }
  for (const char *name : {"wrong_password.eml", "no_password.eml"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(test::ReadFile(examples + "/" + name).find(password), std::string::npos);
  }
  ASSERT_EQ(Run({"init", "--home", home_.root(), "--password-file", examples + "/demo-password"}).code, 0);
  EXPECT_TRUE(VerifyPassword(password, OpenStore()->AccountHash("admin@example.com").value_or("")));
  struct stat info {};
  ASSERT_EQ(stat(home_.registry().c_str(), &info), 0);
  // init leaves the registry readable and writable by its owner alone.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// The template is rendered twice. "%count:+orders%" raises the orders counter each time, so the
// header reads 1 and then 2. The output has CRLF line ends.
TEST_F(CommandsTest, TemplateRenderWritesTheOutgoingMessage) {
  Init();
  const std::string tmpl = dir_.path() + "/reply.txt", message = dir_.path() + "/in.eml";
  test::WriteFile(tmpl, "-Subject: Re: %subject%\n-X-Order: %count:+orders%\n\nDear %from-name%,\n%message%\n");
  test::WriteFile(message, "From: Ann Smith <ann@example.org>\r\nSubject: Hello\r\n\r\nbody line\r\n.\r\n");
  for (const char *order : {"1", "2"}) {
    const Result r = Run({"template", "render", "--home", home_.root(), "--module", VEXHOST_MODULE, tmpl, message});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, std::string("Subject: Re: Hello\r\nX-Order: ") + order +
                         "\r\n\r\nDear Ann Smith,\r\nbody line\r\n");
  }
  EXPECT_TRUE(test::FilesIn(home_.tmp()).empty());  // the outgoing file is gone again
  // A missing message gives EX_NOINPUT. The unknown option --user and the unknown verb "show" give
  // EX_USAGE.
  EXPECT_EQ(Run({"template", "render", "--home", home_.root(), tmpl, dir_.path() + "/none.eml"}).code, EX_NOINPUT);
  EXPECT_EQ(Run({"template", "render", "--home", home_.root(), "--user", "admin", tmpl, message}).code, EX_USAGE);
  EXPECT_EQ(Run({"template", "show", tmpl, message}).code, EX_USAGE);
}

// Groups through the module: members join, are listed and leave.
TEST_F(CommandsTest, GroupMembers) {
  Init();
  test::WriteFile(password_file_, "second\n");
  const CommandCase cases[] = {
      {"a group account", {"account", "add", "staff@example.com", "--type", "16384", "--password-file", password_file_}, 0, nullptr},
      {"a member", {"account", "add", "bob@example.com", "--password-file", password_file_}, 0, nullptr},
      {"join", {"group", "add", "staff@example.com", "bob"}, 0, "bob is a member of staff@example.com"},
      {"members", {"group", "members", "staff@example.com"}, 0, "bob@example.com\n"},
      {"the account shows it", {"account", "show", "bob@example.com"}, 0, "Group=staff"},
      {"the password is set", {"account", "show", "bob@example.com"}, 0, "Password=(set)"},
      {"a new one", {"account", "passwd", "bob@example.com", "--password-file", password_file_}, 0, "password changed"},
      {"no such group", {"group", "add", "nogroup@example.com", "bob"}, EX_DATAERR, nullptr},
      {"allusers cannot change", {"group", "add", "allusers@example.com", "bob"}, EX_DATAERR, nullptr},
      {"member of another domain", {"group", "add", "staff@example.com", "bob@other.example"}, EX_DATAERR, nullptr},
      {"everyone", {"group", "members", "everyone@example.com"}, 0, "bob@example.com"},
      {"a member is not deleted", {"account", "delete", "bob@example.com"}, EX_DATAERR, nullptr},
      {"leave", {"group", "remove", "staff@example.com", "bob@example.com"}, 0, nullptr},
      {"no members", {"group", "members", "staff@example.com"}, 0, ""},
      {"usage", {"group", "add", "staff@example.com"}, EX_USAGE, nullptr},
      {"help", {"group", "--help"}, 0, "vexhost group members"},
  };
  RunCases(cases, {"--home", home_.root(), "--module", VEXHOST_MODULE});
}

// Accounts, aliases and a virtual domain in the user store through the module.
TEST_F(CommandsTest, AccountRecordsAliasesAndVirtualDomains) {
  Init();
  test::WriteFile(password_file_, "second\n");
  const std::string long_name(250, 'a');
  const CommandCase cases[] = {
      {"add", {"account", "add", "bob@example.com", "--password-file", password_file_}, 0, "added"},
      {"show", {"account", "show", "BOB@example.com"}, 0, "type 2"},
      {"add an alias", {"account", "alias", "add", "bob@example.com", "Robert"}, 0, nullptr},
      {"the account lists it", {"account", "show", "bob@example.com"}, 0, "Aliases=Robert"},
      {"the alias stands for it", {"account", "show", "robert@example.com"}, 0, "AliasOf=bob"},
      {"alias of nobody", {"account", "alias", "add", "nobody@example.com", "x"}, EX_DATAERR, nullptr},
      {"alias in another domain", {"account", "alias", "add", "bob@example.com", "x@other.example"}, EX_DATAERR, nullptr},
      {"virtual domain", {"domain", "add", "virt.example", "--virtual", "example.com", "--postfix", "vt"}, 0, "type 8"},
      {"postfix taken", {"domain", "add", "virt2.example", "--virtual", "example.com", "--postfix", "VT"}, EX_DATAERR, nullptr},
      {"bad postfix", {"domain", "add", "virt3.example", "--virtual", "example.com", "--postfix", "a/b"}, EX_DATAERR, nullptr},
      {"postfix alone", {"domain", "add", "virt4.example", "--postfix", "p"}, EX_USAGE, nullptr},
      {"virtual account", {"account", "add", "carol@virt.example", "--password-file", password_file_}, 0, nullptr},
      {"found in its domain", {"account", "show", "carol@virt.example"}, 0, "type 2"},
      {"not in the base domain", {"account", "show", "carol@example.com"}, EX_DATAERR, nullptr},
      {"too long with the postfix", {"account", "add", long_name + "@virt.example", "--password-file", password_file_}, EX_DATAERR, nullptr},
      {"list the domain", {"account", "list", "example.com"}, 0, "bob\ttype 3"},
      {"virtual domain's list", {"account", "list", "virt.example"}, 0, "carol\ttype 2"},
      {"shown when asked", {"account", "list", "example.com", "--virtual"}, 0, "carol.vt\ttype 2"},
      {"list of no domain", {"account", "list", "nowhere.example"}, EX_DATAERR, nullptr},
      {"delete the alias", {"account", "alias", "delete", "bob@example.com", "robert"}, 0, nullptr},
      {"the alias is gone", {"account", "show", "robert@example.com"}, EX_DATAERR, nullptr},
      {"delete", {"account", "delete", "bob@example.com"}, 0, "deleted"},
      {"deleted", {"account", "show", "bob@example.com"}, EX_DATAERR, nullptr},
      {"delete again", {"account", "delete", "bob@example.com"}, EX_DATAERR, nullptr},
      {"bad name", {"account", "delete", "a b@example.com"}, EX_DATAERR, nullptr},
      {"usage", {"account", "alias", "bob@example.com"}, EX_USAGE, nullptr},
      {"help", {"account", "--help"}, 0, "vexhost account alias"},
  };
  RunCases(cases, {"--home", home_.root(), "--module", VEXHOST_MODULE});
  // A virtual domain's accounts stay out of its base domain's list.
  const Result base = Run({"account", "list", "example.com", "--home", home_.root(), "--module", VEXHOST_MODULE});
  EXPECT_EQ(base.out.find("carol"), std::string::npos) << base.out;
}

// A new counter reads 0, and "add" without an amount adds 1. "--" is needed before "-2", because
// Args would otherwise take "-2" as an unknown option. A non-number or an oversized amount is a
// usage error.
TEST_F(CommandsTest, CounterGetAndAdd) {
  Init();
  const auto counter = [&](std::vector<std::string> words) {
    words.insert(words.begin(), {"counter", "--home", home_.root(), "--module", VEXHOST_MODULE});
    return Run(words);
  };
  EXPECT_EQ(counter({"get", "orders"}).out, "0\n");
  EXPECT_EQ(counter({"add", "orders"}).out, "1\n");
  EXPECT_EQ(counter({"add", "orders", "41"}).out, "42\n");
  EXPECT_EQ(counter({"add", "--", "orders", "-2"}).out, "40\n");
  EXPECT_EQ(counter({"get", "orders"}).out, "40\n");
  EXPECT_EQ(counter({"add", "orders", "x"}).code, EX_USAGE);
  EXPECT_EQ(counter({"add", "orders", "4294967296"}).code, EX_USAGE);
  EXPECT_EQ(counter({"get"}).code, EX_USAGE);
}

}  // namespace
}  // namespace vex::host
