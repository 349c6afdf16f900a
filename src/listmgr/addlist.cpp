// addlist.cpp - the "addlist" command: create a mailing list, its settings
// and its first members.
#include <strings.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "listmgr/host_services.h"
#include "listmgr/report.h"
#include "text/chars.h"
#include "vex/addr.h"
#include "vex/codes.h"
#include "vex/listmgr.h"
#include "vex/fh.h"
#include "vex/msg.h"
#include "vex/text.h"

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
  kNumberText = 16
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
};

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
  }
  return IsValidEmailAddress2(fields.listname, fields.domain) != 0;
}

// ReadNumber - a setting as a base-10 integer; absent reads as 0
long ReadNumber(const HostContext &host, const char *key) {
  char value[kSettingValueSize] = "";
  HostReadSetting(host, key, value, sizeof value);
  return std::strtol(value, nullptr, 10);
}

// ListKey - "domain\list\name"
void ListKey(char *key, const Fields &fields, const char *list, const char *name) {
  Snprintf(key, kSettingKeySize, "%s\\%s\\%s", fields.domain, list, name);
}

// WriteSettings - access rules, manager and owner of the new list
void WriteSettings(const HostContext &host, const Fields &fields, const char *list_manager_address) {
  char key[kSettingKeySize];
  const struct {
    const char *name;
    const char *value;
  } access[] = {{"JoinAllow", fields.joinallow}, {"ListAllow", fields.listallow}, {"PostAllow", fields.postallow}};
  for (const auto &rule : access) {
    if (strcasecmp(rule.value, kDefaultAccess) == 0) continue;
    ListKey(key, fields, fields.listname, rule.name);
    HostWriteSetting(host, key, rule.value);
  }
  if (fields.listmanager[0] != '\0') {
    ListKey(key, fields, fields.listname, "ListManager");
    HostWriteSetting(host, key, fields.listmanager);
  }
  ListKey(key, fields, fields.listname, "ListOwner");
  HostWriteSetting(host, key, fields.listowner[0] != '\0' ? fields.listowner : list_manager_address);
}

// WriteMembers - every remaining request line that holds an "@" becomes a member line
void WriteMembers(MGContext &request, FileHandleEntry *file) {
  char *line = nullptr;
  while (MGGetNextLine(0, &request, &line) == kOk && line != nullptr) {
    const char *member = SkipSpace(line);
    if (std::strchr(member, '@') == nullptr) continue;
    DWORD count = 0;
    FHWriteFileCR(file, member, &count);
  }
}

// Failed - the closing line of every failure
int Failed(Report &report) {
  report.Line(kFailedLine);
  return kOk;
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

// ListManagerAdd - carry out an authorised "addlist"
VEX_API int ListManagerAdd(const HostContext *Context, MGContext *Reply, const char *ListManagerAddress,
                           MGContext *Request) {
  using namespace vex::listmgr;
  if (Context == nullptr || Reply == nullptr || Request == nullptr) return kInvalidArgument;
  const HostContext &host = *Context;
  Report report(host, *Reply);
  if (ListManagerAddress == nullptr) ListManagerAddress = "";

  Fields fields;
  const bool members_follow = ReadFields(*Request, fields);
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

  ListKey(key, fields, list, "Type");
  if (ReadNumber(host, key) != 0) {
    report.Refuse("*** list already exists.", kEventAddListExists, "addlist - list %s@%s already exists", list, domain);
    return Failed(report);
  }

  char type[kNumberText];
  Snprintf(type, sizeof type, "%d", kListType);
  const int created = HostCreateSetting(host, key, type);
  // Written whatever the creation gave: a refused list keeps the settings
  // it asked for, as administrators of this command have always found.
  WriteSettings(host, fields, ListManagerAddress);
  if (created != 0) {
    report.Refuse("*** could not create list.", kEventAddListFailed, "addlist - failed to add %s@%s (%d)", list, domain,
                  created);
    return Failed(report);
  }

  char address[kSettingKeySize];
  Snprintf(address, sizeof address, "%s@%s", list, domain);
  char path[kPathSize];
  int result = HostAccountFile(host, address, kMemberFileName, path, sizeof path);
  FileHandleEntry *file = nullptr;
  if (result == kOk) {
    result = FHCreateFile(&file, nullptr, path, GENERIC_WRITE, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                          FileRetryCount);
  }
  if (file == nullptr) {
    report.Refuse("*** Failed to create member file.", kEventCreateMemberFile, "CreateFile %s (%d)", path, result);
    if (result != kOk) return Failed(report);
  } else {
    const int opened = FHOpenFileCR(file, nullptr, kMemberBuffer);
    if (opened != kOk) {
      report.Refuse("*** Failed to write member file.", kEventOpenMemberFile, "OpenFile %s (%d)", path, opened);
    } else {
      // Without a "members" line the reader has run to the end and would
      // start again at the header: the list then starts with no members.
      if (members_follow) WriteMembers(*Request, file);
      FHCloseFileCR(file);
    }
    const int closed = FHCloseFile(file);
    if (closed != kOk) {
      HostLogEvent(host, kEventCloseMemberFile, "CloseFile %s (%d)", path, closed);
      return Failed(report);
    }
  }

  report.Format("    Created list %s@%s.", list, domain);
  HostLogEvent(host, kEventAddListCreated, "ListManager addlist %s@%s", list, domain);
  return kOk;
}

}  // extern "C"
