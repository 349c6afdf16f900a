// init.cpp - "vexhost init": a working home with one domain and one administrator.
#include <sys/stat.h>

#include <filesystem>
#include <iostream>

#include "address.h"
#include "args.h"
#include "commands.h"
#include "eventlog.h"
#include "exit_codes.h"
#include "passwords.h"
#include "platform_setup.h"
#include "setting_keys.h"

namespace vex::host {
namespace {

// Printed alone for --help, and after the parser's error message for a bad command line (exit 64).
constexpr char kUsage[] =
    "usage: vexhost init [--home DIR] [--domain NAME] [--admin LOCAL]\n"
    "                    [--password-file FILE | --password-stdin]\n"
    "                    [--store registry|file] [--plugins DIR] [--force]\n"
    "\n"
    "Creates a working home: registry, base directory with the user-manager\n"
    "plug-ins copied into base/bin/, tmp/, outbox/, events.log, domains/, one\n"
    "domain (type 1, default example.com) and one administrator account\n"
    "(default admin@<domain>).  Without --password-file or --password-stdin a\n"
    "random password is generated and printed once.  An existing home is left\n"
    "alone unless --force is given; --force makes a new registry.db and keeps\n"
    "the outbox, event log and account files.\n";

constexpr char kDefaultDomain[] = "example.com";
constexpr char kDefaultAdmin[] = "admin";
// Written as the domain's type setting under DomainTypeKey; DomainTable in deliver reads it back
// and also uses 1 when the setting is missing.
constexpr char kFirstDomainType[] = "1";
constexpr int kEventLevelInfo = 3;
// Applied to registry.db after it is opened, so it is owner-only even inside a folder made earlier
// with a wider mode.
constexpr mode_t kDatabaseMode = 0600;

// CopyPlugin - a real copy (the plug-in loader refuses links), executable
bool CopyPlugin(const std::string &from, const std::string &to, std::string *error) {
  namespace fs = std::filesystem;
  // Errors come back through ec rather than as exceptions; permissions are replaced only when the
  // copy worked, so ec holds whichever step failed.
  std::error_code ec;
  fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
  if (!ec) fs::permissions(to, fs::perms::owner_all, fs::perm_options::replace, ec);
  if (ec) *error = to + ": " + ec.message();
  return !ec;
}

// RemoveDatabase - registry.db with its WAL files, for --force
void RemoveDatabase(const Home &home) {
  std::error_code ignored;
  // Each name is removed on its own and a missing one is ignored, so no -wal or -shm file of the
  // old database stays beside the new one.
  for (const char *suffix : {"", "-wal", "-shm"}) std::filesystem::remove(home.registry() + suffix, ignored);
}

}  // namespace

// RunInit - make the home
int RunInit(int argc, char **argv) {
  Args args;
  if (!args.Parse(argc, argv, 1,
                  {{"--help", false},
                   {"--home", true},
                   {"--domain", true},
                   {"--admin", true},
                   {"--password-file", true},
                   {"--password-stdin", false},
                   {"--store", true},
                   {"--plugins", true},
                   {"--force", false}})) {
    return Fail(kExitUsage, args.error() + "\n" + kUsage);
  }
  if (args.Has("--help")) {
    std::cout << kUsage;
    return kExitOk;
  }
  if (!args.operands().empty()) return Fail(kExitUsage, std::string("init takes no operands\n") + kUsage);
  if (args.Has("--password-file") && args.Has("--password-stdin")) {
    return Fail(kExitUsage, "give --password-file or --password-stdin, not both");
  }
  const std::string domain = LowerAscii(args.Get("--domain", kDefaultDomain));
  const std::string admin = args.Get("--admin", kDefaultAdmin) + "@" + domain;
  // Both names are checked before any file is touched, so a bad one leaves an existing home as it
  // was.
  if (!IsValidDomain(domain)) return Fail(kExitDataErr, "not a domain name: " + domain);
  if (!IsValidAddress(admin)) return Fail(kExitDataErr, "not an account address: " + admin);
  const std::string store_kind = args.Get("--store", "registry");
  if (store_kind != "registry" && store_kind != "file") return Fail(kExitUsage, "--store is registry or file");
  const unsigned plugin_type = store_kind == "file" ? kFileStore : kRegistryStore;

  const std::string root = ChooseHome(args.Get("--home"));
  if (root.empty()) return Fail(kExitConfig, "no home: give --home or set VEXHOST_HOME");
  const Home home(root);
  // Without --force an existing home ends here with 73; with it, only the registry is replaced
  // further down.
  if (home.Exists() && !args.Has("--force")) {
    return Fail(kExitCantCreate, "a home exists at " + home.root() + " (use --force to replace its registry)");
  }
  const std::string plugin_dir = ChoosePluginDir(args.Get("--plugins"));
  const std::string chosen_plugin = plugin_type == kFileStore ? kFilePlugin : kRegistryPlugin;
  // Only the chosen plug-in must be present here; the other one is copied later when it exists.
  if (plugin_dir.empty() || !std::filesystem::exists(plugin_dir + "/" + chosen_plugin)) {
    return Fail(kExitConfig, "no " + chosen_plugin + " in '" + plugin_dir + "' (give --plugins DIR)");
  }

  // The password comes last among the checks, and before anything is written.
  PasswordSource source{args.Get("--password-file"), args.Has("--password-stdin")};
  std::string password;
  // kRead and kGenerated go on; the three failures map to 66, 65 and 74 before anything is
  // written.
  switch (ReadPassword(source, &password)) {
    case PasswordRead::kMissingFile:
      return Fail(kExitNoInput, "cannot read " + source.file);
    case PasswordRead::kEmpty:
      return Fail(kExitDataErr, "the password is empty");
    case PasswordRead::kFailed:
      return Fail(kExitIoErr, "no random bytes for a password");
    case PasswordRead::kRead:
    case PasswordRead::kGenerated:
      break;
  }
  const std::string hash = HashPassword(password);
  if (hash.empty()) return Fail(kExitDataErr, "the password cannot be hashed");

  // The first write to disk, reached only after every check above has passed.
  if (args.Has("--force")) RemoveDatabase(home);
  std::string error;
  if (!home.MakeFolders(&error)) return Fail(kExitCantCreate, error);
  // The chosen plug-in must copy; the other is skipped when absent, but a failed copy of it also
  // ends init with 73.
  for (const char *plugin : {kRegistryPlugin, kFilePlugin}) {
    const std::string from = plugin_dir + "/" + plugin;
    if (plugin != chosen_plugin && !std::filesystem::exists(from)) continue;
    if (!CopyPlugin(from, home.bin() + plugin, &error)) return Fail(kExitCantCreate, error);
  }
  if (!UseHome(home, &error) || !SetPluginType(plugin_type, &error)) return Fail(kExitIoErr, error);
  auto store = Store::Open(home.registry(), &error);
  if (store == nullptr) return Fail(kExitIoErr, error);
  // Password hashes and every list's settings live here, whatever folder --home named.
  chmod(home.registry().c_str(), kDatabaseMode);
  // Id 0 is replaced by AddDomain with the next free id; kExists is accepted, so only a store
  // failure stops here.
  DomainRow row{0, domain, "", ""};
  if (store->AddDomain(&row) == PutResult::kFailed || !store->WriteSetting(DomainTypeKey(domain), kFirstDomainType)) {
    return Fail(kExitIoErr, "cannot store the domain " + domain);
  }
  const PutResult account = store->AddAccount(admin, hash);
  // An account that already exists gets the new hash, so the password read or printed now is the
  // one that works; either way it is made administrator.
  if (account == PutResult::kFailed || (account == PutResult::kExists && !store->SetAccountHash(admin, hash)) ||
      !store->SetAccountAdmin(admin, true)) {
    return Fail(kExitIoErr, "cannot store the account " + admin);
  }
  // Its result is not checked, so an unwritable log does not turn a finished home into a failure.
  AppendEvent(home.events(), kEventLevelInfo, kEventHomeCreated, "home created: domain " + domain + ", administrator " + admin);

  std::cout << "home:          " << home.root() << '\n'
            << "domain:        " << domain << '\n'
            << "administrator: " << admin << '\n';
  // Neither source given means ReadPassword generated the password, and this is the only place it
  // is shown.
  if (!source.from_stdin && source.file.empty()) {
    std::cout << "password:      " << password << "   (generated; shown this once)\n";
  }
  return kExitOk;
}

}  // namespace vex::host
