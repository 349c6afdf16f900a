// list_admin.cpp - "vexhost list": the lists of a home, their settings and their members.
#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "address.h"
#include "args.h"
#include "commands.h"
#include "exit_codes.h"
#include "outbox.h"
#include "services.h"
#include "setting_check.h"
#include "setting_keys.h"

namespace vex::host {
namespace {

// Printed for --help and appended to every usage error; the operand counts it shows are the ones
// RunList's well_formed check accepts.
constexpr char kListUsage[] =
    "usage: vexhost list list [DOMAIN] [--home DIR]\n"
    "       vexhost list show ADDRESS [--home DIR]\n"
    "       vexhost list remove ADDRESS [--home DIR]\n"
    "       vexhost list members add ADDRESS MEMBER... [--home DIR]\n"
    "       vexhost list members remove ADDRESS MEMBER... [--home DIR]\n"
    "       vexhost list members export ADDRESS [--home DIR]\n"
    "       vexhost list settings set ADDRESS NAME VALUE [--home DIR]\n"
    "\n"
    "list: every list (of one domain), complete or pending.  show: a list's\n"
    "settings (type, access rules, manager, owner) and its members.  remove: the\n"
    "list's settings and its folder.  members: add or remove member lines\n"
    "(\"Name <address>\" or an address), or print the members' addresses.\n"
    "settings set: JoinAllow, ListAllow, PostAllow, ListManager or ListOwner.\n";

// Name of the member file that AccountFilePath resolves for each list; its parent folder is what
// "list remove" deletes whole.
constexpr char kMemberFile[] = "member.txt";
// Last key segment whose presence makes a list exist: FindList requires it exactly, and ListLists
// matches it without regard to case.
constexpr char kTypeValue[] = "Type";
// Access values a list leaves unset mean "A".
constexpr char kAccessDefault[] = "A (default)";
// Owner-only read and write for the temporary file WriteLines creates, which the rename then makes
// the member file.
constexpr unsigned kFileMode = 0600;

// ListRef - a list's address, its key prefix and its member file
struct ListRef {
  // Bare, lowercased address, so every later key and path is built from one spelling whatever case
  // was typed.
  std::string address;
  // Setting key prefix from AccountKeyPrefix(domain, local part); every setting of the list starts
  // with it, and "list remove" deletes by it.
  std::string prefix;
  // Path of the list's member.txt; it may not exist yet.
  std::string members;
};

// FindList - the list at text; an exit code (kExitOk when it is a list of the home)
int FindList(const OpenedHome &opened, const std::string &text, ListRef *list) {
  // The text is reduced by BareAddress and lowercased before any check, so the same list is found
  // however its address was typed.
  list->address = LowerAscii(BareAddress(text));
  if (!IsValidAddress(list->address)) return Fail(kExitDataErr, "not a list address: " + text);
  const size_t at = list->address.rfind('@');
  list->prefix = AccountKeyPrefix(list->address.substr(at + 1), list->address.substr(0, at));
  // Without the prefix plus Type setting the address is not a list, and the command stops with
  // kExitDataErr.
  if (!opened.store->ReadSetting(list->prefix + kTypeValue)) return Fail(kExitDataErr, "no list " + list->address);
  // Any nonzero return from AccountFilePath is reported as a missing member file.
  if (AccountFilePath(*opened.home, list->address.c_str(), kMemberFile, false, &list->members) != 0) {
    return Fail(kExitDataErr, "no member file for " + list->address);
  }
  return kExitOk;
}

// ReadLines - the lines of a file without their CR LF; false (errno set) when it exists and cannot be read
bool ReadLines(const std::string &path, std::vector<std::string> *lines) {
  // Opened binary so line ends reach the loop unchanged and only the CR is stripped by hand.
  std::ifstream in(path, std::ios::binary);
  // A missing file is success with no lines, so the first add to a new list starts from empty; any
  // other open failure returns false with the errno the open left.
  if (!in) return errno == ENOENT;
  std::string line;
  while (std::getline(in, line)) {
    // Strips one trailing CR, so lines written by WriteLines with CR LF read back bare.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines->push_back(line);
  }
  // Reaching end of file sets eof and fail, which is normal; only badbit counts as a read error.
  return !in.bad();
}

// WriteLines - the member file replaced whole: written beside it, flushed, renamed, the folder flushed
std::string WriteLines(const std::string &path, const std::vector<std::string> &lines) {
  const std::string dir = std::filesystem::path(path).parent_path().string();
  // The folder is created first (mode 0700), so a write succeeds even when the list's folder does
  // not exist yet.
  if (!MakeDirectories(dir + "/", 0700)) return dir + ": " + std::strerror(errno);
  // The dot-named temporary file sits in the same folder, so the rename below replaces the member
  // file in one step and readers see the old file or the new one whole.
  const std::string tmp = dir + "/." + UniqueMaildirName();
  // O_EXCL makes the open fail rather than reuse an existing file of that name.
  const int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kFileMode);
  if (fd < 0) return tmp + ": " + std::strerror(errno);
  std::string text;
  // Every line, the last included, ends with CR LF; an empty list gives an empty file.
  for (const std::string &line : lines) text += line + "\r\n";
  bool ok = true;
  // Loops over short writes and retries on EINTR until every byte is written or a real error
  // occurs.
  for (size_t done = 0; ok && done < text.size();) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno != EINTR) ok = false;
    if (n > 0) done += static_cast<size_t>(n);
  }
  ok = ok && fsync(fd) == 0;
  // Saved before close can overwrite errno; it holds the write or fsync error when either failed.
  const int code = errno;
  // close runs even after a failure, so the descriptor is always released, and a failing close
  // also fails the write.
  ok = close(fd) == 0 && ok;
  if (!ok || rename(tmp.c_str(), path.c_str()) != 0) {
    // When the write, fsync and close succeeded, the failure was the rename and errno is current;
    // otherwise the saved code is reported, and the temporary file is removed either way.
    const std::string error = path + ": " + std::strerror(ok ? errno : code);
    unlink(tmp.c_str());
    return error;
  }
  // Flushing the folder makes the rename itself durable; the empty string returned means success.
  SyncDirectory(dir);
  return {};
}

// Show - settings and member lines
int Show(const ListRef &list, Store &store) {
  std::cout << "list " << list.address << '\n';
  // Access rules the list does not store are printed with the default first; stored ones appear in
  // the loop below.
  for (const char *access : {"JoinAllow", "ListAllow", "PostAllow"}) {
    if (!store.ReadSetting(list.prefix + access)) std::cout << "  " << access << " = " << kAccessDefault << '\n';
  }
  for (const auto &[key, value] : store.SettingsWithPrefix(list.prefix)) {
    // Every stored key of the list, Type included, is printed without its prefix.
    std::cout << "  " << key.substr(list.prefix.size()) << " = " << value << '\n';
  }
  std::vector<std::string> lines;
  // A missing member file is reported as no members, not as an error.
  if (!std::filesystem::exists(list.members)) {
    std::cout << "members: none (no " << list.members << ")\n";
    return kExitOk;
  }
  if (!ReadLines(list.members, &lines)) return Fail(kExitIoErr, list.members + ": " + std::strerror(errno));
  std::cout << "members (" << list.members << "):\n";
  for (const std::string &line : lines) std::cout << "  " << line << '\n';
  return kExitOk;
}

// ListLists - every "<domain>\<list>\Type" of the home, or of one domain
int ListLists(const std::vector<std::string> &words, Store &store) {
  // With a domain operand only keys under "domain\" are scanned, lowercased to match stored keys;
  // otherwise every setting is.
  const std::string prefix = words.size() == 2 ? LowerAscii(words[1]) + "\\" : "";
  for (const auto &[key, value] : store.SettingsWithPrefix(prefix)) {
    const size_t first = key.find('\\');
    const size_t last = key.rfind('\\');
    // Keeps only keys with exactly two backslashes and a non-empty middle: "example.org\news\Type"
    // gives first 11 and last 16 and passes, while "example.org\Type", "example.org\\Type" and
    // four-segment keys are skipped.
    if (first == last || last == first + 1 || key.find('\\', first + 1) != last) continue;
    if (strcasecmp(key.substr(last + 1).c_str(), kTypeValue) != 0) continue;
    std::cout << key.substr(first + 1, last - first - 1) << '@' << key.substr(0, first)
              << (value.rfind("pending", 0) == 0 ? "\tpending" : "\tcomplete") << '\n';
  }
  return kExitOk;
}

// Members - add, remove or export member lines
int Members(const std::vector<std::string> &words, const ListRef &list) {
  const std::string &verb = words[1];
  std::vector<std::string> lines;
  // The file is read before any verb is handled; a missing file gives no lines.
  if (!ReadLines(list.members, &lines)) return Fail(kExitIoErr, list.members + ": " + std::strerror(errno));
  if (verb == "export") {
    for (const std::string &line : lines) {
      // Export prints each valid bare address as written in the file, skipping lines that hold
      // none.
      const std::string address = BareAddress(line);
      if (IsValidAddress(address)) std::cout << address << '\n';
    }
    return kExitOk;
  }
  size_t changed = 0;
  // Member operands begin at words[3], after "members", the verb and the list address.
  for (size_t i = 3; i < words.size(); ++i) {
    const std::string address = LowerAscii(BareAddress(words[i]));
    // One bad operand fails the whole command before anything is written, so earlier operands of
    // the same call are not saved either.
    if (!IsValidAddress(address) || words[i].find_first_of("\r\n") != std::string::npos) {
      return Fail(kExitDataErr, "not a member address: " + words[i]);
    }
    const auto same = [&](const std::string &line) { return LowerAscii(BareAddress(line)) == address; };
    // Add keeps the operand as typed and skips any address already present, including one added
    // earlier in the same call.
    if (verb == "add" && std::none_of(lines.begin(), lines.end(), same)) {
      lines.push_back(words[i]);
      ++changed;
    } else if (verb == "remove") {
      const size_t before = lines.size();
      // Remove drops every matching line, so duplicates in the file all go and the count can
      // exceed the operands.
      lines.erase(std::remove_if(lines.begin(), lines.end(), same), lines.end());
      changed += before - lines.size();
    }
  }
  // The file is rewritten only when something changed.
  if (changed > 0) {
    if (const std::string error = WriteLines(list.members, lines); !error.empty()) return Fail(kExitIoErr, error);
  }
  // For example "1 added, 3 members"; the count is printed even when nothing changed.
  std::cout << changed << (verb == "add" ? " added" : " removed") << ", " << lines.size() << " members\n";
  return kExitOk;
}

}  // namespace

// RunList - list list|show|remove|members|settings
int RunList(int argc, char **argv) {
  Args args;
  if (!args.Parse(argc, argv, 1, {{"--help", false}, {"--home", true}})) {
    return Fail(kExitUsage, args.error() + "\n" + kListUsage);
  }
  if (args.Has("--help")) {
    std::cout << kListUsage;
    return kExitOk;
  }
  const std::vector<std::string> &words = args.operands();
  const std::string verb = words.empty() ? "" : words[0];
  const std::string sub = words.size() > 1 ? words[1] : "";
  // Operand counts include the verb: "members add LIST MEMBER" is four words, "settings set LIST
  // NAME VALUE" five.
  const bool well_formed =
      (verb == "list" && words.size() <= 2) || ((verb == "show" || verb == "remove") && words.size() == 2) ||
      (verb == "members" && (sub == "add" || sub == "remove") && words.size() >= 4) ||
      (verb == "members" && sub == "export" && words.size() == 3) ||
      (verb == "settings" && sub == "set" && words.size() == 5);
  if (!well_formed) return Fail(kExitUsage, kListUsage);
  OpenedHome opened;
  // The home is opened only after the operands pass, so a usage error never touches the store.
  if (const int rc = OpenExistingHome(args.Get("--home"), &opened); rc != kExitOk) return rc;
  Store &store = *opened.store;
  if (verb == "list") return ListLists(words, store);
  ListRef list;
  // The list address is the second operand for show and remove, and the third for members and
  // settings.
  if (const int rc = FindList(opened, verb == "show" || verb == "remove" ? words[1] : words[2], &list); rc != kExitOk) {
    return rc;
  }
  if (verb == "show") return Show(list, store);
  if (verb == "members") return Members(words, list);
  if (verb == "settings") {
    // The setting name is appended to the list's prefix, and CheckSetting must accept key and
    // value before anything is stored.
    const std::string key = list.prefix + words[3];
    if (const std::string wrong = CheckSetting(key, words[4]); !wrong.empty()) return Fail(kExitDataErr, wrong);
    if (!store.WriteSetting(key, words[4])) return Fail(kExitIoErr, "cannot store " + key);
    return kExitOk;
  }
  // remove: the settings first, so a half-done removal leaves no list with a missing folder.
  if (!store.DeleteSettingsWithPrefix(list.prefix)) return Fail(kExitIoErr, "cannot remove the settings of " + list.address);
  std::error_code error;
  // Removes the member file's parent folder and all in it; the error_code form reports a failure
  // instead of throwing.
  std::filesystem::remove_all(std::filesystem::path(list.members).parent_path(), error);
  if (error) return Fail(kExitIoErr, list.members + ": " + error.message());
  std::cout << "list " << list.address << " removed\n";
  return kExitOk;
}

}  // namespace vex::host
