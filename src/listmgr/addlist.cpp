// addlist.cpp - the "addlist" command: create a mailing list, its settings
// and its first members.
#include <strings.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "listmgr/addlist.h"
#include "listmgr/host_services.h"
#include "listmgr/report.h"
#include "text/chars.h"
#include "vex/addr.h"
#include "vex/codes.h"
#include "vex/listmgr.h"
#include "vex/fh.h"
#include "vex/msg.h"
#include "vex/text.h"
#include "vorrel/file.h"

namespace vex::listmgr {
namespace {

enum AddListSize {
  // One field value of the command.
  kFieldSize = 256,
  // A setting value read back from the host.
  kSettingValueSize = 1024,
  // The member file's line writer.
  kMemberBuffer = 10240,
  // "%d" of the list account's type.
  kNumberText = 16,
  // The claim: "pending " and sixteen hex digits.
  kClaimSize = 32,
  // Read size while the request is fingerprinted.
  kFingerprintBuffer = 16384,
  // ".qbx", the end of every temporary name.
  kTempSuffixLength = 4
};

// The list account's type, and the domain types that may hold lists.
constexpr int kListType = 8;
constexpr long kListDomainType = 1;
constexpr long kMixedDomainType = 8;
// Access values that leave a rule at its default (and unwritten).
constexpr const char *kDefaultAccess = "A";
constexpr const char *kMemberFileName = "member.txt";
constexpr std::string_view kMembersKeyword = "members";
constexpr const char *kFailedLine = "*** Failed to create list.";
// The account type of a list being created holds this and the request's fingerprint.
constexpr const char *kClaimPrefix = "pending ";
constexpr uint64_t kFnvOffset = 0xcbf29ce484222325ULL;
constexpr uint64_t kFnvPrime = 0x100000001b3ULL;

// The command's fields, with their start values.
struct Fields {
  char domain[kFieldSize] = "";
  char listname[kFieldSize] = "";
  char joinallow[kFieldSize] = "A";
  char listallow[kFieldSize] = "A";
  char postallow[kFieldSize] = "A";
  char listmanager[kFieldSize] = "";
  char listowner[kFieldSize] = "";
};

// One field line: the prefix compared (ignoring case), how much of it, and
// the name whose length is skipped before the value.  "listmanager" is
// recognised by its first ten letters but its value starts after eleven.
struct FieldRule {
  const char *name;
  size_t compared;
  char (Fields::*value)[kFieldSize];
};

constexpr FieldRule kFieldRules[] = {
    {"domain", 6, &Fields::domain},           {"listname", 8, &Fields::listname},
    {"joinallow", 9, &Fields::joinallow},     {"listallow", 9, &Fields::listallow},
    {"postallow", 9, &Fields::postallow},     {"listmanager", 10, &Fields::listmanager},
    {"listowner", 9, &Fields::listowner},
    // The help text names the access fields "joinaccess", "listaccess" and
    // "postaccess": whoever follows it must get the rules asked for.
    {"joinaccess", 10, &Fields::joinallow},   {"listaccess", 10, &Fields::listallow},
    {"postaccess", 10, &Fields::postallow},
};

// Names no list may take: mailbox names every domain keeps for people (RFC 2142).
constexpr const char *kRoleNames[] = {"postmaster", "abuse", "hostmaster", "webmaster",
                                      "mailer-daemon", "root", "noc", "security"};
// The domain setting that opens list creation to every account of the home.
constexpr const char *kListCreationOpen = "home";

using text::is_space;

// SkipSpace - first character after leading whitespace
const char *SkipSpace(const char *p) {
  while (is_space(*p)) ++p;
  return p;
}

// ReadFields - the field lines after "addlist"; true when a "members" line ended them
bool ReadFields(MGContext &request, Fields &fields) {
  char *line = nullptr;
  while (MGGetNextLine(0, &request, &line) == kOk) {
    if (line == nullptr) continue;
    const char *text = SkipSpace(line);
    if (strncasecmp(text, kMembersKeyword.data(), kMembersKeyword.size()) == 0) return true;
    for (const FieldRule &rule : kFieldRules) {
      if (strncasecmp(text, rule.name, rule.compared) == 0) {
        char *value = fields.*rule.value;
        GetFieldValue(text, rule.name, value, kFieldSize);
        break;
      }
    }
  }
  return false;
}

// IsSafeListAddress - the list name and domain form an address and cannot leave their key or folder
bool IsSafeListAddress(const Fields &fields) {
  for (const char *part : {fields.listname, fields.domain}) {
    if (std::strpbrk(part, "/\\") != nullptr || std::strstr(part, "..") != nullptr) return false;
    // Control characters never make a list name; "?" is what the message
    // reader makes of a NUL byte, so it is refused with them.
    for (const char *p = part; *p != '\0'; ++p) {
      const auto byte = static_cast<unsigned char>(*p);
      if (byte < 0x20 || byte == 0x7f || byte == '?') return false;
    }
  }
  return IsValidEmailAddress2(fields.listname, fields.domain) != 0;
}

// ListKey - "domain\list\name"
void ListKey(char *key, const Fields &fields, const char *list, const char *name) {
  Snprintf(key, kSettingKeySize, "%s\\%s\\%s", fields.domain, list, name);
}

// AccountKind - "admin", "user", or empty (no such account), as the host's account table says
void AccountKind(const HostContext &host, const char *user, const char *domain, char *kind, int size) {
  char key[kSettingKeySize];
  Snprintf(key, sizeof key, "%s\\%s\\HomeAccount", domain, user);
  kind[0] = '\0';
  HostReadSetting(host, key, kind, size);
}

// MayCreate - the requester may create lists in the list's domain
bool MayCreate(const HostContext &host, const Fields &fields, const char *requester) {
  char user[kAddressPartSize];
  char domain[kAddressPartSize];
  InterpretAddress(requester, user, domain);
  if (user[0] == '\0' || domain[0] == '\0') return false;
  if (strcasecmp(domain, fields.domain) == 0) return true;
  char kind[kSettingValueSize];
  AccountKind(host, user, domain, kind, sizeof kind);
  if (std::strcmp(kind, "admin") == 0) return true;
  char key[kSettingKeySize];
  ListKey(key, fields, "", "ListCreation");
  char setting[kSettingValueSize] = "";
  HostReadSetting(host, key, setting, sizeof setting);
  return strcasecmp(setting, kListCreationOpen) == 0;
}

// IsReservedName - a role name, or the list manager's own account name (the
// host's recipient, and the address the request names, which its sender chose)
bool IsReservedName(const HostContext &host, const char *name, const char *list_manager_address) {
  for (const char *role : kRoleNames) {
    if (strcasecmp(name, role) == 0) return true;
  }
  char served[kHostTextSize];
  CopyHostText(served, host.EnvelopeRecipient);
  for (const char *address : {list_manager_address, static_cast<const char *>(served)}) {
    char user[kAddressPartSize];
    char domain[kAddressPartSize];
    InterpretAddress(address, user, domain);
    if (user[0] != '\0' && strcasecmp(name, user) == 0) return true;
  }
  return false;
}

// ReadNumber - a setting as a base-10 integer; absent reads as 0
long ReadNumber(const HostContext &host, const char *key) {
  char value[kSettingValueSize] = "";
  HostReadSetting(host, key, value, sizeof value);
  return std::strtol(value, nullptr, 10);
}

// WriteSettings - access rules, manager and owner of the new list; 0 or the first failure
int WriteSettings(const HostContext &host, const Fields &fields, const char *list_manager_address) {
  char key[kSettingKeySize];
  const struct {
    const char *name;
    const char *value;
  } access[] = {{"JoinAllow", fields.joinallow}, {"ListAllow", fields.listallow}, {"PostAllow", fields.postallow}};
  for (const auto &rule : access) {
    if (strcasecmp(rule.value, kDefaultAccess) == 0) continue;
    ListKey(key, fields, fields.listname, rule.name);
    if (const int rc = HostWriteSetting(host, key, rule.value); rc != kOk) return rc;
  }
  if (fields.listmanager[0] != '\0') {
    ListKey(key, fields, fields.listname, "ListManager");
    if (const int rc = HostWriteSetting(host, key, fields.listmanager); rc != kOk) return rc;
  }
  ListKey(key, fields, fields.listname, "ListOwner");
  return HostWriteSetting(host, key, fields.listowner[0] != '\0' ? fields.listowner : list_manager_address);
}

// WriteMembers - every remaining request line that holds an "@" becomes a member line; 0 or the first failure
int WriteMembers(MGContext &request, FileHandleEntry *file) {
  char *line = nullptr;
  while (MGGetNextLine(0, &request, &line) == kOk && line != nullptr) {
    const char *member = SkipSpace(line);
    if (std::strchr(member, '@') == nullptr) continue;
    DWORD count = 0;
    if (const int rc = FHWriteFileCR(file, member, &count); rc != kOk) return rc;
  }
  return kOk;
}

// Failed - the closing line of every failure
void Failed(Report &report) { report.Line(kFailedLine); }

// RequestFingerprint - "pending " and a 64-bit FNV-1a of the request's bytes:
// the claim by which a later delivery of the same request knows its own list.
// False when the file cannot be read whole (no claim may stand for it then).
bool RequestFingerprint(const MGContext &request, char *out, size_t size) {
  char path[kPathSize] = "";
  FHGetFilename(request.Owner, request.FileName, path, sizeof path);
  std::FILE *in = std::fopen(path, "rb");
  if (in == nullptr) return false;
  uint64_t hash = kFnvOffset;
  unsigned char buffer[kFingerprintBuffer];
  for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, in)) > 0;) {
    for (size_t i = 0; i < got; ++i) hash = (hash ^ buffer[i]) * kFnvPrime;
  }
  const bool whole = std::ferror(in) == 0;
  std::fclose(in);
  std::snprintf(out, size, "%s%016llx", kClaimPrefix, static_cast<unsigned long long>(hash));
  return whole;
}

// Claim - take the list name for this request.  kClaimed (also when an
// earlier delivery of the same request took it), kTaken, or a retryable failure in *error
enum class ClaimResult { kClaimed, kTaken, kFailed };
ClaimResult Claim(const HostContext &host, const char *type_key, const char *claim, int *error) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    char value[kSettingValueSize] = "";
    HostReadSetting(host, type_key, value, sizeof value);
    if (value[0] != '\0') return std::strcmp(value, claim) == 0 ? ClaimResult::kClaimed : ClaimResult::kTaken;
    const int created = HostCreateSetting(host, type_key, claim);
    if (created == kOk) return ClaimResult::kClaimed;
    // Another request was first between the read and the create: read its claim.
    if (created != kHostSettingExists) {
      *error = created;
      return ClaimResult::kFailed;
    }
  }
  return ClaimResult::kTaken;
}

// MemberTempName - a temporary name in TempDir that no other file shares: the
// counter behind GetTempName repeats when the registry cannot be written, so
// the process and a count of its own go into the name as well
void MemberTempName(char *out, size_t size) {
  static std::atomic<unsigned> count{0};
  char base[kPathSize];
  GetTempName(base, sizeof base);
  const size_t length = std::strlen(base);
  const size_t stem = length > kTempSuffixLength ? length - kTempSuffixLength : length;
  std::snprintf(out, size, "%.*s-%ld-%u%s", static_cast<int>(stem), base, static_cast<long>(getpid()),
                count.fetch_add(1) + 1, base + stem);
}

// WriteMemberFile - the member lines into a temporary file, flushed and renamed
// over the list's member file, so the list has the old file or the whole new one
int WriteMemberFile(Report &report, const char *path, MGContext &request, bool members_follow) {
  char temp[kPathSize];
  MemberTempName(temp, sizeof temp);
  FileHandleEntry *file = nullptr;
  // CREATE_NEW: a temporary name in use by another delivery is a failure, not a shared file.
  int result = FHCreateFile(&file, nullptr, temp, GENERIC_WRITE, 0, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, FileRetryCount);
  if (file == nullptr) {
    report.Refuse("*** Failed to create member file.", kEventCreateMemberFile, "CreateFile %s (%d)", temp, result);
    return result != kOk ? result : kFHWriteFailed;
  }
  result = FHOpenFileCR(file, nullptr, kMemberBuffer);
  if (result != kOk) {
    report.Refuse("*** Failed to write member file.", kEventOpenMemberFile, "OpenFile %s (%d)", temp, result);
  } else {
    // Without a "members" line the reader has run to the end and would
    // start again at the header: the list then starts with no members.
    if (members_follow) result = WriteMembers(request, file);
    const int closed = FHCloseFileCR(file);
    if (result == kOk) result = closed;
    if (result == kOk && !FlushFileBuffers(FHGetRealHandle(file))) result = kFHWriteFailed;
  }
  const int closed = FHCloseFile(file);
  if (closed != kOk) HostLogEvent(report.host(), kEventCloseMemberFile, "CloseFile %s (%d)", temp, closed);
  if (result == kOk) result = closed;
  if (result == kOk) result = FHMoveFile(nullptr, temp, nullptr, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  if (result != kOk) FHDeleteFile(nullptr, temp);
  return result;
}

}  // namespace
}  // namespace vex::listmgr

extern "C" {

// GetFieldValue - the value after a field's keyword, without surrounding whitespace
VEX_API char *GetFieldValue(const char *Line, const char *FieldName, char *Out, int OutSize) {
  if (Line == nullptr || FieldName == nullptr || Out == nullptr || OutSize < 1) return Out;
  // A line shorter than the name (a "listmanage" line) has no value: stop at its end.
  const char *p = Line + strnlen(Line, std::strlen(FieldName));
  p = vex::listmgr::SkipSpace(p);
  Strcpy(Out, p, OutSize);
  size_t length = std::strlen(Out);
  while (length > 0 && vex::text::is_space(Out[length - 1])) Out[--length] = '\0';
  return Out;
}

// ListManagerAdd - carry out an authorised "addlist", committing the list at once
VEX_API int ListManagerAdd(const HostContext *Context, MGContext *Reply, const char *ListManagerAddress,
                           MGContext *Request) {
  using namespace vex::listmgr;
  if (Context == nullptr || Reply == nullptr || Request == nullptr) return kInvalidArgument;
  Report report(*Context, *Reply);
  // The requester is the request's sender, as the command processor finds it.
  char requester[kPathSize];
  CopyHostText(requester, Context->EnvelopeSender);
  MGFindClause(0, Request, "From:", requester, sizeof requester);
  AddList(report, ListManagerAddress != nullptr ? ListManagerAddress : "", requester, *Request);
  return report.Commit();
}

}  // extern "C"

namespace vex::listmgr {

// AddList - claim, settings, member file; the list's type is committed after the reply
void AddList(Report &report, const char *list_manager_address, const char *requester, MGContext &request) {
  const HostContext &host = report.host();
  Fields fields;
  const bool members_follow = ReadFields(request, fields);
  const char *list = fields.listname;
  const char *domain = fields.domain;

  // The name and domain become setting keys and part of the member file's
  // path: refuse anything that could reach another key or folder.
  if (!IsSafeListAddress(fields)) {
    report.Refuse("*** invalid list name or domain.", kEventAddListInvalidName, "addlist - invalid list name %s@%s",
                  list, domain);
    return Failed(report);
  }

  char key[kSettingKeySize];
  ListKey(key, fields, "", "DomainType");
  const long domain_type = ReadNumber(host, key);
  if (domain_type != kListDomainType && domain_type != kMixedDomainType) {
    report.Refuse("*** lists not allowed in this domain.", kEventAddListDomainType,
                  "addlist - invalid domain type %s@%s", list, domain);
    return Failed(report);
  }

  // Who may create lists here, and which names stay free of lists.
  if (!MayCreate(host, fields, requester)) {
    report.Refuse("*** not allowed to create lists in this domain.", kEventAddListNotAllowed,
                  "addlist - %s may not create lists in %s", requester, domain);
    return Failed(report);
  }
  if (IsReservedName(host, list, list_manager_address)) {
    report.Refuse("*** list name is reserved.", kEventAddListReserved, "addlist - reserved name %s@%s", list, domain);
    return Failed(report);
  }
  char kind[kSettingValueSize];
  AccountKind(host, list, domain, kind, sizeof kind);
  if (kind[0] != '\0') {
    report.Refuse("*** an account of that name exists.", kEventAddListAccountExists, "addlist - %s@%s is an account",
                  list, domain);
    return Failed(report);
  }

  // The list's type is created once, atomically, as this request's claim:
  // of several requests for one name exactly one wins, and the others write
  // nothing (a list someone else owns is never changed).
  char claim[kClaimSize];
  if (!RequestFingerprint(request, claim, sizeof claim)) {
    HostLogEvent(host, kEventAddListFailed, "addlist - failed to add %s@%s (%d)", list, domain, kFileNotOpen);
    return report.Fail(kFileNotOpen);
  }
  ListKey(key, fields, list, "Type");
  int error = kOk;
  switch (Claim(host, key, claim, &error)) {
    case ClaimResult::kClaimed:
      break;
    case ClaimResult::kTaken:
      report.Refuse("*** list already exists.", kEventAddListExists, "addlist - list %s@%s already exists", list,
                    domain);
      return Failed(report);
    case ClaimResult::kFailed:
      HostLogEvent(host, kEventAddListFailed, "addlist - failed to add %s@%s (%d)", list, domain, error);
      return report.Fail(error);
  }

  if (const int rc = WriteSettings(host, fields, list_manager_address); rc != kOk) {
    HostLogEvent(host, kEventAddListFailed, "addlist - failed to add %s@%s (%d)", list, domain, rc);
    return report.Fail(rc);
  }

  char address[kSettingKeySize];
  Snprintf(address, sizeof address, "%s@%s", list, domain);
  char path[kPathSize];
  int result = HostAccountFile(host, address, kMemberFileName, path, sizeof path);
  if (result != kOk) {
    report.Refuse("*** Failed to create member file.", kEventCreateMemberFile, "CreateFile %s (%d)", path, result);
    return report.Fail(result);
  }
  if (const int rc = WriteMemberFile(report, path, request, members_follow); rc != kOk) return report.Fail(rc);

  report.Format("    Created list %s@%s.", list, domain);
  char type[kNumberText];
  Snprintf(type, sizeof type, "%d", kListType);
  char event[kEventTextSize];
  Snprintf(event, sizeof event, "ListManager addlist %s@%s", list, domain);
  report.CommitAfterSubmit(key, type, kEventAddListCreated, event);
}

}  // namespace vex::listmgr
