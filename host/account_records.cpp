// account_records.cpp - accounts, aliases and virtual domains in the
// user-manager plug-in's store, through the module's account operations:
// "vexhost account add|delete|show|alias" and "vexhost domain add --virtual".
#include "account_records.h"

#include <iostream>
#include <vector>

#include "address.h"
#include "commands.h"
#include "exit_codes.h"
#include "module.h"
#include "module_calls.h"
#include "platform_setup.h"
#include "setting_keys.h"
#include "vex/account_lists.h"
#include "vex/accounts.h"
#include "vex/dates.h"
#include "vex/domain.h"
#include "vex/mum.h"
#include "vex/passwords.h"
#include "vex/users.h"

namespace vex::host {
namespace {

// The postfix file of every base domain, in its record's file area.
char kPostfixFileName[] = "postfixes.txt";
// Compared without case in ShowAccount, so a stored "PASSWORD" or "password" variable is masked
// too; StorePassword writes it under this exact spelling.
constexpr char kPasswordVariable[] = "Password";

// AccountCalls - the module's operations these commands use
struct AccountCalls {
  decltype(MUMGetDomainID) *get_domain_id = nullptr;
  decltype(&MUMUserAddEx) add = nullptr;
  decltype(&MUMUserDelByNameEx) del = nullptr;
  decltype(&MUMUserFindEx) find = nullptr;
  decltype(&MUMUserAliasAddEx) alias_add = nullptr;
  decltype(&MUMUserAliasDelEx) alias_del = nullptr;
  decltype(&MUMUserVarGetAllEx) get_all = nullptr;
  decltype(&MUMDecodeType) decode_type = nullptr;
  decltype(&MUMGetCurrentDate) current_date = nullptr;
  decltype(&MUMVarNext) var_next = nullptr;
  decltype(&MUMUserEnumDomainEx) enumerate = nullptr;
  decltype(&MUMAddToGroup) group_add = nullptr;
  decltype(&MUMDelFromGroup) group_remove = nullptr;
  decltype(&MUMUserEnumGroupEx) group_members = nullptr;
  decltype(&MUMUserVarOpenEx) open = nullptr;
  decltype(&MUMUserVarCloseEx) close = nullptr;
  decltype(&MUMVarSet) var_set = nullptr;
  decltype(&EncryptPassword) encrypt = nullptr;
  // Address of the module's exported "Domain" variable. Session::Open points it at its own
  // records_, so the module reads the home's domain table from there.
  DomainRecord **domain = nullptr;
  // Address of the module's exported "MaxDomain" count, kept equal to records_.size() while a
  // Session is open.
  int *max_domain = nullptr;

  // The && chain stops at the first symbol that fails to bind, leaving its message in error and
  // every later member still nullptr. Session::Open gives up on false, so no call is made through
  // a partly bound set.
  bool Bind(const ModuleCalls &calls, std::string *error) {
    return calls.Bind("MUMGetDomainID", &get_domain_id, error) && calls.Bind("MUMUserAddEx", &add, error) &&
           calls.Bind("MUMUserDelByNameEx", &del, error) && calls.Bind("MUMUserFindEx", &find, error) &&
           calls.Bind("MUMUserAliasAddEx", &alias_add, error) && calls.Bind("MUMUserAliasDelEx", &alias_del, error) &&
           calls.Bind("MUMUserVarGetAllEx", &get_all, error) && calls.Bind("MUMDecodeType", &decode_type, error) &&
           calls.Bind("MUMGetCurrentDate", &current_date, error) && calls.Bind("MUMVarNext", &var_next, error) &&
           calls.Bind("MUMUserEnumDomainEx", &enumerate, error) && calls.Bind("MUMAddToGroup", &group_add, error) &&
           calls.Bind("MUMDelFromGroup", &group_remove, error) &&
           calls.Bind("MUMUserEnumGroupEx", &group_members, error) && calls.Bind("MUMUserVarOpenEx", &open, error) &&
           calls.Bind("MUMUserVarCloseEx", &close, error) && calls.Bind("MUMVarSet", &var_set, error) &&
           calls.Bind("EncryptPassword", &encrypt, error) &&
           calls.Bind("Domain", domain_slot(), error) && calls.Bind("MaxDomain", &max_domain, error);
  }
  // Bind takes a pointer to the member it fills. For the "Domain" variable that member is itself a
  // DomainRecord**, so the slot is a DomainRecord***.
  DomainRecord ***domain_slot() { return &domain; }
};

// Session - the module started on the home, its operations bound, and a
// domain table holding the plug-in's IDs of the home's domains
class Session {
 public:
  // The steps run in order: UseHome, load the module, open the same library again to bind its
  // symbols, then build the domain table from the home's store. A domain with no type setting
  // counts as type 1. Any failure before the table is built returns kExitConfig.
  int Open(const Args &args, OpenedHome &opened) {
    std::string error;
    if (!UseHome(*opened.home, &error)) return Fail(kExitConfig, error);
    const std::string path = ChooseModule(args.Get("--module"), *opened.store);
    module_ = Module::Load(path, {}, opened.home->tmp(), &error);
    if (module_ == nullptr) return Fail(kExitConfig, error);
    library_ = ModuleCalls::Open(path, &error);
    if (library_ == nullptr || !calls_.Bind(*library_, &error)) return Fail(kExitConfig, error);
    for (const DomainRow &row : opened.store->Domains()) {
      DomainRecord record{};
      const auto type = opened.store->ReadSetting(DomainTypeKey(row.name));
      record.Type = static_cast<uint32_t>(std::stoul(type.value_or("1")));
      record.PostfixFile = kPostfixFileName;
      MUMId id = 0;
      // A non-zero answer means the plug-in's store has no ID for the domain yet.
      if ((*calls_.get_domain_id)(row.name.c_str(), &id, nullptr) != 0) {
        // A domain the plug-in's store does not know yet gets its record.
        const std::string block = "Type=" + std::to_string(record.Type) + std::string(1, '\0') + '\0';
        // A virtual domain the plug-in does not know, or one whose add fails, is skipped. It gets
        // no record, so DomainId returns 0 for it and the commands report it as not served.
        if (record.Type == kDomainVirtual ||
            calls_.add(row.name.c_str(), 0, block.data(), static_cast<int>(block.size()), &id) != 0) {
          continue;
        }
      }
      // When the domain was just added, id is the value add wrote back; otherwise it is the one
      // MUMGetDomainID found.
      record.Id = id;
      // Copies at most sizeof(Name) - 1 bytes. The record was value-initialised, so the name stays
      // NUL-terminated even when longer names are cut.
      row.name.copy(record.Name, sizeof(record.Name) - 1);
      records_.push_back(record);
    }
    *calls_.domain = records_.data();
    *calls_.max_domain = static_cast<int>(records_.size());
    return kExitOk;
  }
  // The body runs before records_ is destroyed. It clears the module's table pointer and count so
  // the module is not left pointing into the freed vector.
  ~Session() {
    if (calls_.domain != nullptr) {
      *calls_.max_domain = 0;
      *calls_.domain = nullptr;
    }
  }
  const AccountCalls &calls() const { return calls_; }
  // DomainId - the plug-in's ID of a domain the home serves; 0 when none
  MUMId DomainId(const std::string &name) const {
    // Linear, case-insensitive search; the first matching record's ID wins.
    for (const DomainRecord &record : records_) {
      if (LowerAscii(record.Name) == LowerAscii(name)) return record.Id;
    }
    return 0;
  }

 private:
  // Keeps the loaded module alive for the Session's lifetime.
  std::unique_ptr<Module> module_;
  // A second handle on the module's file, used only to look up the functions and variables in
  // calls_.
  std::unique_ptr<ModuleCalls> library_;
  AccountCalls calls_;
  // Owned storage behind *calls_.domain. Its size is fixed once Open publishes records_.data().
  std::vector<DomainRecord> records_;
};

// Split - an address's name and domain
void Split(std::string address, std::string *name, std::string *domain) {
  // With no '@', npos + 1 wraps to 0, so both name and domain receive the whole address. The
  // callers shown pass addresses already checked by IsValidAddress, or test for '@' first.
  const size_t at = address.rfind('@');
  *domain = address.substr(at + 1);
  *name = address.substr(0, at);
}

// ValidName - an account or alias name the store can keep whole
bool ValidName(const std::string &name) {
  return !name.empty() && name.size() < kMUMNameSize && IsValidAddress(name + "@a.example");
}

// Explain - a module result as words
std::string Explain(int code) {
  // Any code not listed falls through to the default, which prints the raw number.
  switch (code) {
    case kMUMAccountNotFound:
      return "no such account";
    case kMUMAccountExists:
      return "the account exists";
    case kMUMBadName:
      return "the name is refused (too long with the domain's postfix, or not allowed)";
    case kAccountInGroup:
      return "the account still belongs to a group";
    case 158:
      return "the postfix is taken in the base domain";
    case kGroupNotFound:
      return "no such group (a group is an account of type 16384; allusers and everyone cannot be changed)";
    case kMemberNotFound:
      return "no such member, or an account that cannot be a member (a list, a robot)";
    default:
      return "the module answered " + std::to_string(code);
  }
}

// ShowAccount - type and variables, never the password
int ShowAccount(const AccountCalls &calls, const std::string &name, MUMId domain, const std::string &address) {
  MUMId id = 0;
  MUMType type = 0;
  const int found = calls.find(name.c_str(), domain, 0, &id, &type);
  if (found != 0) return Fail(kExitDataErr, address + ": " + Explain(found));
  char kinds[256];
  calls.decode_type(kinds, type, sizeof(kinds));
  std::cout << address << "\ttype " << type << kinds << '\n';
  // An account with no ID has no variable block; only its type line is printed.
  if (id == 0) return kExitOk;
  // get_all is told kMUMBlockSize, so the extra byte stays NUL past anything it writes, and the
  // var_next walk finds a terminator.
  std::vector<char> block(kMUMBlockSize + 1, '\0');
  int size = kMUMBlockSize;
  if (calls.get_all(id, 0, block.data(), &size) != 0 || size == 0) return kExitOk;
  char *position = nullptr;
  char *entry = nullptr;
  char *value = nullptr;
  int more = 0;
  // var_next returns non-zero on the last entry, and an empty entry marks the block's end; either
  // one stops the loop. "Password=abc" prints as "Password=(set)". An entry without '=' is
  // compared whole as the variable name.
  do {
    more = calls.var_next(block.data(), &position, &entry, &value);
    if (entry == nullptr || entry[0] == '\0') break;
    const std::string text = entry;
    const std::string variable = text.substr(0, text.find('='));
    std::cout << "  " << (LowerAscii(variable) == LowerAscii(kPasswordVariable) ? variable + "=(set)" : text) << '\n';
  } while (more == 0);
  return kExitOk;
}

// ListAccounts - every account of the domain, one "name<TAB>type kinds" line each
int ListAccounts(const AccountCalls &calls, MUMId domain, bool include_virtual) {
  // A zero handle starts the enumeration, and each call advances it. kMUMEndOfEnum is the normal
  // end; any other non-zero result is reported as a failure.
  MUMId handle = 0;
  char name[kMUMNameSize];
  MUMType type = 0;
  int result = 0;
  while ((result = calls.enumerate(&handle, name, domain, include_virtual ? 1 : 0, 0, &type)) == 0) {
    char kinds[256];
    calls.decode_type(kinds, type, sizeof(kinds));
    std::cout << name << "\ttype " << type << kinds << '\n';
  }
  return result == kMUMEndOfEnum ? kExitOk : Fail(kExitIoErr, "listing stopped: " + Explain(result));
}

}  // namespace

// RunAccountList - list DOMAIN [--virtual]
int RunAccountList(const Args &args, OpenedHome &opened) {
  // The operands are "list DOMAIN". The domain is lowercased and checked before the Session loads
  // the module, so bad input costs no module start.
  const std::vector<std::string> &words = args.operands();
  if (words.size() != 2) return Fail(kExitUsage, kAccountRecordUsage);
  const std::string domain_name = LowerAscii(words[1]);
  if (!IsValidDomain(domain_name)) return Fail(kExitDataErr, "not a domain name: " + words[1]);
  Session session;
  if (const int rc = session.Open(args, opened); rc != kExitOk) return rc;
  const MUMId domain = session.DomainId(domain_name);
  if (domain == 0) return Fail(kExitDataErr, "the home does not serve the domain " + domain_name);
  return ListAccounts(session.calls(), domain, args.Has("--virtual"));
}

// RunGroup - group add|remove GROUP ADDRESS, group members GROUP
int RunGroup(int argc, char **argv) {
  Args args;
  if (!args.Parse(argc, argv, 1, {{"--help", false}, {"--home", true}, {"--module", true}})) {
    return Fail(kExitUsage, args.error() + "\n" + kGroupUsage);
  }
  if (args.Has("--help")) {
    std::cout << kGroupUsage;
    return kExitOk;
  }
  const std::vector<std::string> &words = args.operands();
  // add and remove take GROUP and ADDRESS; members takes only GROUP. Any other shape is a usage
  // error.
  const bool change = words.size() == 3 && (words[0] == "add" || words[0] == "remove");
  const bool members = words.size() == 2 && words[0] == "members";
  if (!change && !members) return Fail(kExitUsage, kGroupUsage);
  const std::string group = BareAddress(words[1]);
  if (!IsValidAddress(group)) return Fail(kExitDataErr, "not a group address: " + words[1]);
  std::string member;
  if (change) {
    std::string member_domain;
    std::string group_name;
    std::string group_domain;
    Split(group, &group_name, &group_domain);
    member = words[2];
    if (member.find('@') != std::string::npos) {
      const std::string address = BareAddress(member);
      if (!IsValidAddress(address)) return Fail(kExitDataErr, "not a member address: " + member);
      Split(address, &member, &member_domain);
      if (LowerAscii(member_domain) != LowerAscii(group_domain)) {
        return Fail(kExitDataErr, "a member belongs to the group's domain: " + words[2]);
      }
    }
    if (!ValidName(member)) return Fail(kExitDataErr, "not a member name: " + words[2]);
  }
  OpenedHome opened;
  if (const int rc = OpenExistingHome(args.Get("--home"), &opened); rc != kExitOk) return rc;
  Session session;
  if (const int rc = session.Open(args, opened); rc != kExitOk) return rc;
  const AccountCalls &calls = session.calls();
  if (change) {
    const int result = words[0] == "add" ? calls.group_add(nullptr, member.c_str(), group.c_str())
                                         : calls.group_remove(nullptr, member.c_str(), group.c_str());
    if (result != 0) return Fail(kExitDataErr, group + ": " + Explain(result));
    std::cout << member << (words[0] == "add" ? " is a member of " : " is no member of ") << group << '\n';
    return kExitOk;
  }
  MUMId handle = 0;
  char address[kMUMNameSize];
  MUMType type = 0;
  int result = 0;
  // Same enumeration contract as ListAccounts: a zero handle starts it, and kMUMEndOfEnum ends it
  // without error.
  while ((result = calls.group_members(group.c_str(), &handle, address, sizeof(address), &type)) == 0) {
    std::cout << address << '\n';
  }
  return result == kMUMEndOfEnum ? kExitOk : Fail(kExitDataErr, group + ": " + Explain(result));
}

// StorePassword - the account's "Password" in the local reversible form, set
// by the administrator (no old password asked)
int StorePassword(const AccountCalls &calls, MUMId domain, const std::string &name, const std::string &password) {
  MUMId id = 0;
  MUMType type = 0;
  // A find that succeeds but yields ID 0 is treated as a missing account.
  int result = calls.find(name.c_str(), domain, 1, &id, &type);
  if (result != 0 || id == 0) return result != 0 ? result : static_cast<int>(kMUMAccountNotFound);
  // open is told kMUMBlockSize, so the two extra bytes stay NUL past the block's end.
  std::vector<char> block(kMUMBlockSize + 2, '\0');
  int size = kMUMBlockSize;
  if ((result = calls.open(id, type, kMUMVarChange, block.data(), &size)) != 0) return result;
  char local[kPasswordEncodedSize];
  calls.encrypt(password.c_str(), local);
  char date[kVarDateTextSize];
  calls.current_date(date, sizeof(date));
  // Each var_set is limited to kMUMBlockSize. PasswordExpiryState is given a null value. The
  // changed block only reaches the store through close, whose result is returned.
  calls.var_set(block.data(), kMUMBlockSize, kPasswordVariable, local);
  calls.var_set(block.data(), kMUMBlockSize, "PasswordChangeDate", date);
  calls.var_set(block.data(), kMUMBlockSize, "PasswordExpiryState", nullptr);
  return calls.close(id, block.data());
}

// SetAccountPassword - passwd: the store's password of the account
int SetAccountPassword(const Args &args, OpenedHome &opened, const std::string &address, const std::string &password) {
  std::string name;
  std::string domain_name;
  Split(address, &name, &domain_name);
  Session session;
  if (const int rc = session.Open(args, opened); rc != kExitOk) return rc;
  const MUMId domain = session.DomainId(domain_name);
  // An unserved domain is mapped to kMUMAccountNotFound, so it takes the same quiet path as an
  // account without a record.
  const int result = domain == 0 ? static_cast<int>(kMUMAccountNotFound)
                                 : StorePassword(session.calls(), domain, name, password);
  // A home made before accounts had records keeps only the host's hash.
  if (result == kMUMAccountNotFound) return kExitOk;
  return result == 0 ? kExitOk : Fail(kExitIoErr, address + ": " + Explain(result));
}

// RunAccountRecord - add (the record), delete, show, alias add|delete
int RunAccountRecord(const Args &args, OpenedHome &opened, const std::string &type_option, const std::string &password) {
  const std::vector<std::string> &words = args.operands();
  // words[0] is the verb. For "alias", words[1] is add or delete, words[2] the account and
  // words[3] the alias.
  const std::string &verb = words[0];
  const bool alias = verb == "alias";
  if (alias && (words.size() != 4 || (words[1] != "add" && words[1] != "delete"))) {
    return Fail(kExitUsage, kAccountRecordUsage);
  }
  if (!alias && words.size() != 2) return Fail(kExitUsage, kAccountRecordUsage);
  const std::string address = BareAddress(words[alias ? 2 : 1]);
  if (!IsValidAddress(address)) return Fail(kExitDataErr, "not an account address: " + address);
  std::string name;
  std::string domain_name;
  Split(address, &name, &domain_name);
  if (!ValidName(name)) {
    return Fail(kExitDataErr, "an account name has 1 to " + std::to_string(kMUMNameSize - 1) + " characters: " + name);
  }
  std::string alias_name;
  if (alias) {
    alias_name = words[3].find('@') == std::string::npos ? words[3] : BareAddress(words[3]);
    std::string alias_domain = domain_name;
    if (alias_name.find('@') != std::string::npos) Split(alias_name, &alias_name, &alias_domain);
    if (LowerAscii(alias_domain) != LowerAscii(domain_name)) {
      return Fail(kExitDataErr, "an alias lives in its account's domain: " + words[3]);
    }
    if (!ValidName(alias_name)) return Fail(kExitDataErr, "not an alias name: " + words[3]);
  }
  // The type defaults to 2. --type must be digits that stoul consumes whole: "12x" stops at used =
  // 2, not 3, and is refused, as is "0". A thrown parse error sets used to 0 and is refused the
  // same way. The type is parsed for every verb but used only by add.
  uint32_t type = 2;
  if (!type_option.empty()) {
    size_t used = 0;
    try {
      type = static_cast<uint32_t>(std::stoul(type_option, &used));
    } catch (...) {
      used = 0;
    }
    if (used != type_option.size() || type == 0) return Fail(kExitUsage, "--type is a non-zero account type number");
  }

  Session session;
  if (const int rc = session.Open(args, opened); rc != kExitOk) return rc;
  const MUMId domain = session.DomainId(domain_name);
  if (domain == 0) return Fail(kExitDataErr, "the home does not serve the domain " + domain_name);
  const AccountCalls &calls = session.calls();
  int result = 0;
  // show needs none of the type or password handling and returns its own exit code.
  if (verb == "show") return ShowAccount(calls, name, domain, address);
  if (verb == "add") {
    char date[kVarDateTextSize];
    calls.current_date(date, sizeof(date));
    // Here the left side is a std::string, so appending '\0' adds a real NUL. The result is
    // "Type=2", NUL, "DateCreated=<date>", NUL, then an optional Password entry, then the closing
    // empty entry added below.
    std::string block = "Type=" + std::to_string(type) + '\0' + "DateCreated=" + date + '\0';
    if (!password.empty()) {
      char local[kPasswordEncodedSize];
      calls.encrypt(password.c_str(), local);
      block += std::string("Password=") + local + '\0';
    }
    block += '\0';
    // The size includes the closing NUL, so the store sees the empty entry that ends the block.
    result = calls.add(name.c_str(), domain, block.data(), static_cast<int>(block.size()), nullptr);
  } else if (verb == "delete") {
    result = calls.del(name.c_str(), domain);
  } else if (words[1] == "add") {
    result = calls.alias_add(name.c_str(), domain, alias_name.c_str());
  } else {
    result = calls.alias_del(name.c_str(), domain, alias_name.c_str());
  }
  if (result != 0) return Fail(kExitDataErr, address + ": " + Explain(result));
  if (verb == "add") std::cout << "account " << address << " added to the user store\n";
  if (verb == "delete") std::cout << "account " << address << " deleted\n";
  if (alias) {
    std::cout << "alias " << alias_name << "@" << domain_name << (words[1] == "add" ? " added to " : " removed from ")
              << address << '\n';
  }
  return kExitOk;
}

// AddVirtualDomain - the virtual domain's record in the plug-in's store
int AddVirtualDomain(const Args &args, OpenedHome &opened, const std::string &name, const std::string &base,
                     const std::string &postfix) {
  if (!IsValidDomain(base)) return Fail(kExitDataErr, "not a domain name: " + base);
  // The postfix must be 1 to 63 characters from lowercase letters, digits and '-'; uppercase
  // letters are refused, not folded.
  const bool label = !postfix.empty() && postfix.size() < 64 &&
                     postfix.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-") == std::string::npos;
  if (!label) return Fail(kExitDataErr, "a postfix is one label of letters, digits and hyphens: " + postfix);
  // The base domain must be one the home's own store lists, checked before the module is loaded.
  if (!opened.store->FindDomain(base)) return Fail(kExitDataErr, "the home does not serve the base domain " + base);
  Session session;
  if (const int rc = session.Open(args, opened); rc != kExitOk) return rc;
  // Type 8 with the base lowercased. The block ends with the empty entry, and it is added with
  // domain ID 0, like the base domains Session::Open adds.
  const std::string block = "Type=8" + std::string(1, '\0') + "BaseDomain=" + LowerAscii(base) + '\0' +
                            "PostFix=" + postfix + '\0' + '\0';
  const int result = session.calls().add(name.c_str(), 0, block.data(), static_cast<int>(block.size()), nullptr);
  if (result != 0) return Fail(kExitDataErr, "virtual domain " + name + ": " + Explain(result));
  return kExitOk;
}

}  // namespace vex::host
