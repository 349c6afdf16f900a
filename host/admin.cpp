// admin.cpp - "vexhost domain|account|setting": looking after the home's records (lists: list_admin.cpp).
#include <cstdlib>
#include <fstream>
#include <iostream>

#include "account_records.h"
#include "address.h"
#include "args.h"
#include "commands.h"
#include "exit_codes.h"
#include "passwords.h"
#include "services.h"
#include "setting_check.h"
#include "setting_keys.h"
#include "vex/domain.h"

namespace vex::host {
namespace {

// Printed on --help and after every usage error of "domain". In the C string "\\\\" is two
// backslashes, so the type key reads NAME, an empty name, then DomainType.
constexpr char kDomainUsage[] =
    "usage: vexhost domain add NAME [--type N] [--ip ADDRESS] [--alias NAME]... [--home DIR]\n"
    "       vexhost domain add NAME --virtual BASE --postfix P [--home DIR]\n"
    "       vexhost domain list [--home DIR]\n"
    "\n"
    "add: a new domain with the next id.  --type is the domain type: 1 ordinary\n"
    "(the default), 2 or 4 single-account, 8 virtual; lists are allowed in types\n"
    "1 and 8.  The type is kept as the setting NAME\\\\DomainType.\n"
    "--virtual: a virtual domain (type 8) whose accounts the user store keeps in\n"
    "the domain BASE under their name, \".\" and the postfix P (one label).\n"
    "list: id, name, type, IP address and aliases of every domain.\n";
// "account" shares its usage text with the account-record commands, so both print the same help.
constexpr const char *kAccountUsage = kAccountRecordUsage;
// A domain-wide key has two backslashes in a row because its name part is empty. In C++ source
// that is written "example.com\\\\IPAddress".
constexpr char kSettingUsage[] =
    "usage: vexhost setting get KEY [--home DIR]\n"
    "       vexhost setting set KEY VALUE [--home DIR]\n"
    "       vexhost setting list [PREFIX] [--home DIR]\n"
    "\n"
    "The module's keys are domain\\name\\value (a domain-wide value has an empty\n"
    "name: example.com\\\\IPAddress); keys without a backslash are the host's own:\n"
    "SubmitCommand (the submission command) and ModulePath (the module to load).\n"
    "Keys compare without regard to case.  set refuses a key nothing reads and a\n"
    "value of the wrong kind, and names the known keys.\n";

// ParseOrHelp - parse a subcommand's options; -1 to go on, else the exit code
int ParseOrHelp(Args &args, int argc, char **argv, std::initializer_list<OptionSpec> specs, const char *usage) {
  // Parsing starts at argv[1], because argv[0] is the command's name. The sentinel -1 works
  // because every exit code is zero or more, and callers test "parsed >= 0". --help is checked
  // before the subcommand, so "setting --help" prints the usage and exits 0 even with no
  // subcommand.
  if (!args.Parse(argc, argv, 1, specs)) return Fail(kExitUsage, args.error() + "\n" + usage);
  if (args.Has("--help")) {
    std::cout << usage;
    return kExitOk;
  }
  if (args.operands().empty()) return Fail(kExitUsage, std::string("missing subcommand\n") + usage);
  return -1;
}

// PasswordFor - the password option of account add/passwd; exit code
int PasswordFor(const Args &args, std::string *hash, bool *generated, std::string *password) {
  // Both sources are refused before anything is read, so a usage error never consumes standard
  // input.
  if (args.Has("--password-file") && args.Has("--password-stdin")) {
    return Fail(kExitUsage, "give --password-file or --password-stdin, not both");
  }
  // An absent --password-file gives an empty file name. When neither source is given, ReadPassword
  // reports kGenerated, and the flag tells the caller to show that password once.
  PasswordSource source{args.Get("--password-file"), args.Has("--password-stdin")};
  switch (ReadPassword(source, password)) {
    case PasswordRead::kMissingFile:
      return Fail(kExitNoInput, "cannot read " + source.file);
    case PasswordRead::kEmpty:
      return Fail(kExitDataErr, "the password is empty");
    case PasswordRead::kFailed:
      return Fail(kExitIoErr, "no random bytes for a password");
    case PasswordRead::kGenerated:
      *generated = true;
      break;
    case PasswordRead::kRead:
      break;
  }
  *hash = HashPassword(*password);
  return hash->empty() ? Fail(kExitDataErr, "the password cannot be hashed") : kExitOk;
}

// DomainAdd - "domain add NAME"
int DomainAdd(const Args &args, OpenedHome &opened) {
  // Each check runs before anything is written, and in this order: operand count, then the
  // lower-cased name, then the aliases. Validation happens before lower-casing, which is harmless
  // because IsValidDomain accepts both cases. For example, "--alias A.example --alias b.example"
  // gives aliases "a.example b.example", joined by single spaces.
  Store &store = *opened.store;
  if (args.operands().size() != 2) return Fail(kExitUsage, kDomainUsage);
  DomainRow row{0, LowerAscii(args.operands()[1]), args.Get("--ip"), ""};
  if (!IsValidDomain(row.name)) return Fail(kExitDataErr, "not a domain name: " + row.name);
  for (const std::string &alias : args.All("--alias")) {
    if (!IsValidDomain(alias)) return Fail(kExitDataErr, "not a domain name: " + alias);
    row.aliases += (row.aliases.empty() ? "" : " ") + LowerAscii(alias);
  }
  // Either option makes the domain virtual. It then needs both options and no --type, so
  // "--postfix p" alone exits with EX_USAGE.
  const bool is_virtual = args.Has("--virtual") || args.Has("--postfix");
  if (is_virtual && (!args.Has("--virtual") || !args.Has("--postfix") || args.Has("--type"))) {
    return Fail(kExitUsage, "--virtual BASE and --postfix P go together, without --type");
  }
  // The type is compared as text, so only the exact strings "1", "2", "4" and "8" pass. "3" and
  // "01" are usage errors. A virtual domain is always "8", and the default is "1".
  const std::string type = is_virtual ? "8" : args.Get("--type", "1");
  if (type != "1" && type != "2" && type != "4" && type != "8") {
    return Fail(kExitUsage, "--type is 1, 2, 4 or 8");
  }
  // An empty address is allowed and stored as empty. Otherwise the text must be IPv4 and shorter
  // than kDomainIPSize.
  if (!row.ip.empty() && !IsIPv4Address(row.ip)) return Fail(kExitDataErr, "not an IPv4 address: " + row.ip);
  if (row.ip.size() >= kDomainIPSize) return Fail(kExitDataErr, "IP address text too long: " + row.ip);
  // The name is checked before the virtual setup, so a duplicate domain leaves nothing behind.
  if (store.FindDomain(row.name)) return Fail(kExitDataErr, "domain exists: " + row.name);
  // The virtual setup runs before the domain row is stored. Any code other than kExitOk, such as a
  // postfix already taken, ends the command.
  if (is_virtual) {
    const int rc = AddVirtualDomain(args, opened, row.name, LowerAscii(args.Get("--virtual")), args.Get("--postfix"));
    if (rc != kExitOk) return rc;
  }
  // AddDomain fills in row.id, which the success line prints. kExists is handled again for a row
  // added after FindDomain looked.
  switch (store.AddDomain(&row)) {
    case PutResult::kExists:
      return Fail(kExitDataErr, "domain exists: " + row.name);
    case PutResult::kFailed:
      return Fail(kExitIoErr, "cannot store the domain " + row.name);
    case PutResult::kCreated:
      break;
  }
  // The type lives as a setting, not in the domain row, and is written only after the row exists.
  if (!store.WriteSetting(DomainTypeKey(row.name), type)) return Fail(kExitIoErr, "cannot store the domain type");
  std::cout << "domain " << row.name << " added (id " << row.id << ", type " << type << ")\n";
  return kExitOk;
}

// DomainList - "domain list"
int DomainList(Store &store) {
  for (const DomainRow &row : store.Domains()) {
    const auto type = store.ReadSetting(DomainTypeKey(row.name));
    std::cout << row.id << '\t' << row.name << "\ttype " << type.value_or("1") << '\t'
              << (row.ip.empty() ? "-" : row.ip) << '\t' << row.aliases << '\n';
  }
  return kExitOk;
}

}  // namespace

// RunDomain - domain add|list
int RunDomain(int argc, char **argv) {
  // The spec list must name every option any domain verb reads. Any other option is refused by
  // Parse as unknown.
  Args args;
  const int parsed = ParseOrHelp(
      args, argc, argv,
      {{"--help", false}, {"--home", true}, {"--type", true}, {"--ip", true}, {"--alias", true}, {"--virtual", true},
       {"--postfix", true}, {"--module", true}},
      kDomainUsage);
  // A value of 0 or more means help was printed or parsing failed, so the command ends here.
  if (parsed >= 0) return parsed;
  OpenedHome opened;
  // The home is opened only after parsing, so "domain --help" works where no home exists.
  if (const int rc = OpenExistingHome(args.Get("--home"), &opened); rc != kExitOk) return rc;
  // ParseOrHelp has already refused an empty operand list, so operands()[0] exists.
  const std::string &verb = args.operands()[0];
  if (verb == "add") return DomainAdd(args, opened);
  // "list" takes no further operand. Every other verb or shape, such as "domain remove x", falls
  // through to the usage error.
  if (verb == "list" && args.operands().size() == 1) return DomainList(*opened.store);
  return Fail(kExitUsage, kDomainUsage);
}

// RunAccount - account add|passwd
int RunAccount(int argc, char **argv) {
  // The option list covers both the host-side verbs and the account-record verbs, because one
  // Parse call serves all of them.
  Args args;
  const int parsed = ParseOrHelp(
      args, argc, argv,
      {{"--help", false}, {"--home", true}, {"--admin", false}, {"--password-file", true}, {"--password-stdin", false},
       {"--type", true}, {"--module", true}, {"--virtual", false}},
      kAccountUsage);
  if (parsed >= 0) return parsed;
  const std::string &verb = args.operands()[0];
  // These verbs work only on the user-store records and never touch the host_accounts table.
  // "list" goes to RunAccountList and the others to RunAccountRecord.
  if (verb == "delete" || verb == "show" || verb == "alias" || verb == "list") {
    OpenedHome opened;
    if (const int rc = OpenExistingHome(args.Get("--home"), &opened); rc != kExitOk) return rc;
    return verb == "list" ? RunAccountList(args, opened) : RunAccountRecord(args, opened, "");
  }
  // add and passwd take exactly one operand, the address.
  if ((verb != "add" && verb != "passwd") || args.operands().size() != 2) return Fail(kExitUsage, kAccountUsage);
  const std::string address = BareAddress(args.operands()[1]);
  if (!IsValidAddress(address)) return Fail(kExitDataErr, "not an account address: " + address);
  OpenedHome opened;
  if (const int rc = OpenExistingHome(args.Get("--home"), &opened); rc != kExitOk) return rc;
  Store &store = *opened.store;
  // The domain is the text after the last "@", the same split that IsValidAddress uses.
  const std::string domain = address.substr(address.rfind('@') + 1);
  if (!store.FindDomain(domain)) return Fail(kExitDataErr, "the home does not serve the domain " + domain);
  // Whether the account exists is decided only by the host_accounts table.
  const bool exists = store.AccountHash(address).has_value();
  if (verb == "add" && exists) return Fail(kExitDataErr, "account exists: " + address);
  if (verb == "passwd" && !exists) return Fail(kExitDataErr, "no account " + address);

  std::string hash;
  std::string password;
  bool generated = false;
  // The password is read or generated only after the existence checks, so a refused command
  // neither consumes standard input nor prints a password.
  if (const int rc = PasswordFor(args, &hash, &generated, &password); rc != kExitOk) return rc;
  // The user-store record is written first, with --type for add. If that step fails, the host
  // table is left unchanged.
  if (verb == "add") {
    if (const int rc = RunAccountRecord(args, opened, args.Get("--type"), password); rc != kExitOk) return rc;
  } else if (const int rc = SetAccountPassword(args, opened, address, password); rc != kExitOk) {
    return rc;
  }
  // For add, only kCreated counts as stored, so an account added by someone else in the meantime
  // is reported as a failure.
  const bool stored = verb == "add" ? store.AddAccount(address, hash) == PutResult::kCreated
                                    : store.SetAccountHash(address, hash);
  // --admin only ever sets the flag. Nothing here clears it.
  if (!stored || (args.Has("--admin") && !store.SetAccountAdmin(address, true))) {
    return Fail(kExitIoErr, "cannot store the account " + address);
  }
  std::cout << (verb == "add" ? "account " : "password changed for ") << address << (verb == "add" ? " added\n" : "\n");
  // A generated password appears only on standard output and only after everything was stored.
  if (generated) std::cout << "password: " << password << "   (generated; shown this once)\n";
  return kExitOk;
}

// RunSetting - setting get|set|list
int RunSetting(int argc, char **argv) {
  // "setting" accepts only --help and --home.
  Args args;
  const int parsed = ParseOrHelp(args, argc, argv, {{"--help", false}, {"--home", true}}, kSettingUsage);
  if (parsed >= 0) return parsed;
  const std::vector<std::string> &words = args.operands();
  const std::string &verb = words[0];
  // Word counts include the verb. "get KEY" is 2 words, "set KEY VALUE" is 3, and "list [PREFIX]"
  // is 1 or 2.
  const bool well_formed = (verb == "get" && words.size() == 2) || (verb == "set" && words.size() == 3) ||
                           (verb == "list" && words.size() <= 2);
  if (!well_formed) return Fail(kExitUsage, kSettingUsage);
  OpenedHome opened;
  if (const int rc = OpenExistingHome(args.Get("--home"), &opened); rc != kExitOk) return rc;
  Store &store = *opened.store;
  if (verb == "get") {
    const auto value = store.ReadSetting(words[1]);
    if (!value) return Fail(kExitDataErr, "no value for " + words[1]);
    std::cout << *value << '\n';
  } else if (verb == "set") {
    // CheckSetting returns an empty string for an accepted key and value, otherwise the message to
    // print. It runs before the write, so a misspelt key such as "SubmitComand" is never stored.
    if (const std::string wrong = CheckSetting(words[1], words[2]); !wrong.empty()) return Fail(kExitDataErr, wrong);
    if (!store.WriteSetting(words[1], words[2])) return Fail(kExitIoErr, "cannot store " + words[1]);
  } else {
    // Without an operand the prefix is empty. Each pair is printed as key=value on its own line.
    for (const auto &[key, value] : store.SettingsWithPrefix(words.size() == 2 ? words[1] : "")) {
      std::cout << key << '=' << value << '\n';
    }
  }
  return kExitOk;
}

}  // namespace vex::host
