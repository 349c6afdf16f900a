// values.cpp - the values of template variables: header fields, sender and
// recipient, counters, mailbox sizes, the incoming body and header.

#include <strings.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "core/module_locks.h"
#include "templates/templates_internal.h"
#include "vex/addr.h"
#include "vex/codes.h"
#include "vex/fh.h"
#include "vex/msg.h"
#include "vex/accounts.h"
#include "vex/mum.h"
#include "vex/text.h"
#include "vorrel/file.h"

namespace vex::templates {
namespace {

constexpr std::string_view kDefaultFolder = "InBox";
constexpr std::string_view kIndexSuffix = ".idx";
constexpr std::string_view kMailSuffix = ".mbx";

// Which value a variable name asks for.
enum class Kind {
  kField, kFromEmail, kFromDomain, kFromName, kToEmail, kToDomain, kToName,
  kCount, kMailbox, kMessage, kHeader
};

struct Variable {
  std::string_view name;
  Kind kind;
  const char *field;  // the header field of kField
};

constexpr Variable kVariables[] = {
    {"subject", Kind::kField, "Subject:"}, {"date", Kind::kField, "Date:"},
    {"from", Kind::kField, "From:"},       {"to", Kind::kField, "To:"},
    {"cc", Kind::kField, "Cc:"},           {"from-email", Kind::kFromEmail, nullptr},
    {"from-domain", Kind::kFromDomain, nullptr}, {"from-name", Kind::kFromName, nullptr},
    {"from-user", Kind::kFromName, nullptr},     {"to-email", Kind::kToEmail, nullptr},
    {"to-domain", Kind::kToDomain, nullptr},     {"to-name", Kind::kToName, nullptr},
    {"to-user", Kind::kToName, nullptr},         {"count", Kind::kCount, nullptr},
    {"mailbox", Kind::kMailbox, nullptr},        {"message", Kind::kMessage, nullptr},
    {"header", Kind::kHeader, nullptr},
};

// A value buffer of kTemplateValueSize bytes, on the heap: template lines
// are expanded on the host's threads, whose stacks are not ours to spend.
struct Buffer {
  std::unique_ptr<char[]> text{new char[kTemplateValueSize]};
  Buffer() { text[0] = '\0'; }
  char *get() { return text.get(); }
};

// find_field - the whole value of an incoming header field; false when absent
bool find_field(Expansion &run, const char *field, std::string &value) {
  Buffer work, out;
  TextString *position = run.in->HeaderHead;
  if (!MGFindClauseFromPositionEx(run.tag, field, &position, 0, work.get(), kTemplateValueSize, out.get(),
                                  kTemplateValueSize)) {
    return false;
  }
  value = out.get();
  return true;
}

// find_sender - the sender of the incoming message; false when there is none
bool find_sender(Expansion &run, std::string &value) {
  Buffer out;
  if (MGFindSender(run.tag, run.in, 0, out.get(), kTemplateValueSize) != kOk || out.get()[0] == '\0') return false;
  value = out.get();
  return true;
}

// address_parts - "user@domain" (the user alone without a domain) or the domain of an address
bool address_parts(const std::string &address, bool domain_only, std::string &value) {
  char user[kAddressPartSize];
  char domain[kAddressPartSize];
  const int code = InterpretAddress(address.c_str(), user, domain);
  if (code != kOk && code != kAddrWarning) return false;
  if (domain_only) {
    value = domain;
  } else {
    value = user;
    if (domain[0] != '\0') value.append("@").append(domain);
  }
  return true;
}

// display_name - the display name of an address text; false for a text
// that names nobody (its stand-in "null@null" is no name to greet)
bool display_name(const std::string &text, std::string &value) {
  Buffer out;
  if (InterpretName(text.c_str(), out.get(), kTemplateValueSize) != kOk) return false;
  value = out.get();
  return true;
}

// counter - read or step a counter named by the argument
bool counter(std::string_view argument, std::string &value) {
  int32_t delta = 0;
  if (!argument.empty() && (argument[0] == '+' || argument[0] == '-')) {
    delta = argument[0] == '+' ? 1 : -1;
    argument.remove_prefix(1);
  }
  if (argument.empty()) return false;
  const std::string name(argument.substr(0, kTemplateCounterSize - 1));
  value = std::to_string(UpdateNumber(name.c_str(), delta));
  return true;
}

// copy_body - the incoming body, without its lone "." lines, into the outgoing body
void copy_body(Expansion &run) {
  int not_open = 0;
  MGInitialiseScan(run.tag, run.in, &not_open);
  bool header = true;
  char *line = nullptr;
  while (run.error == kOk && MGGetNextLine(run.tag, run.in, &line) == kOk) {
    if (header) {
      header = line[0] != '\0';
      continue;
    }
    if (line[0] == '.' && line[1] == '\0') continue;
    run.write_line(line);
  }
  if (not_open) MGCloseHandle(run.tag, run.in);
}

// copy_header - the incoming header lines into the outgoing header or body
void copy_header(Expansion &run) {
  for (const TextString *node = run.in->HeaderHead; node != nullptr && node->text[0] != '\0'; node = node->next) {
    if (run.body) {
      run.write_line(node->text);
    } else if (const int code = AddTextString(&run.out->HeaderHead, &run.out->HeaderTail, node->text);
               code != kOk) {
      run.fail(code);
    }
  }
}

// ends_with_no_case - does text end in suffix, case ignored
bool ends_with_no_case(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() &&
         strncasecmp(text.data() + text.size() - suffix.size(), suffix.data(), suffix.size()) == 0;
}

}  // namespace

// mailbox_count - messages in an account's folder index: its lines less the header line
std::string mailbox_count(const char *user, const char *domain, std::string_view folder) {
  // The folder names a file of the account's own area, nothing outside it.
  if (folder.size() >= kTemplateFolderSize || folder.find_first_of("/\\") != std::string_view::npos ||
      folder.find("..") != std::string_view::npos) {
    return TEMPLATE_FOLDER_ERROR;
  }
  if (ends_with_no_case(folder, kMailSuffix) || ends_with_no_case(folder, kIndexSuffix)) {
    folder.remove_suffix(kIndexSuffix.size());
  }
  const std::string index = std::string(folder.empty() ? kDefaultFolder : folder) + std::string(kIndexSuffix);
  // An empty name would find the domain's own record.
  if (user == nullptr || user[0] == '\0' || domain == nullptr || domain[0] == '\0') return TEMPLATE_UNKNOWN_ACCOUNT;
  MUMId domain_id = 0;
  int code = 0;
  {
    const core::SectionLock lock(core::registry_section());
    code = MUMGetDomainID(domain, &domain_id, nullptr);
  }
  MUMId id = 0;
  MUMType type = 0;
  if (code != kOk || MUMUserFindEx(user, domain_id, 0, &id, &type) != kOk || id == 0) return TEMPLATE_UNKNOWN_ACCOUNT;
  if ((type & kTemplateMailboxTypeBit) == 0) return TEMPLATE_ACCOUNT_DISABLED;
  FileHandleEntry *file = nullptr;
  void *owner = reinterpret_cast<void *>(static_cast<uintptr_t>(id));
  if (FHCreateFile(&file, owner, index.c_str(), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                   FileRetryCount) != kOk) {
    return TEMPLATE_FOLDER_ERROR;
  }
  long lines = 0;
  code = FHOpenFileCR(file, nullptr, 0);
  char *line = nullptr;
  while (code == kOk && (code = FHReadFileCR(file, &line)) == kOk) ++lines;
  FHCloseFileCR(file);
  FHCloseFile(file);
  if (code != kEndOfFile) return TEMPLATE_FOLDER_ERROR;
  return std::to_string(lines >= 2 ? lines - 1 : lines);
}

// variable_value - what one variable stands for
Outcome variable_value(Expansion &run, std::string_view name, std::string_view argument, std::string &value) {
  const Variable *found = nullptr;
  for (const Variable &v : kVariables) {
    if (v.name == name) found = &v;
  }
  if (found == nullptr) return Outcome::kRemove;
  std::string text;
  bool ok = false;
  switch (found->kind) {
    case Kind::kField:
      ok = find_field(run, found->field, value);
      break;
    case Kind::kFromEmail:
    case Kind::kFromDomain:
      ok = find_sender(run, text) && address_parts(text, found->kind == Kind::kFromDomain, value);
      break;
    case Kind::kFromName:
      ok = (find_field(run, "From:", text) || find_sender(run, text)) && display_name(text, value);
      break;
    case Kind::kToEmail:
    case Kind::kToDomain:
      ok = find_field(run, "To:", text) && address_parts(text, found->kind == Kind::kToDomain, value);
      break;
    case Kind::kToName:
      ok = find_field(run, "To:", text) && display_name(text, value);
      break;
    case Kind::kCount:
      ok = counter(argument, value);
      break;
    case Kind::kMailbox:
      value = run.body ? mailbox_count(run.user, run.domain, argument) : TEMPLATE_NOT_IN_HEADER;
      ok = true;
      break;
    case Kind::kMessage:
      if (!run.body) {
        value = TEMPLATE_NOT_IN_HEADER;
        return Outcome::kInsert;
      }
      copy_body(run);
      return Outcome::kLine;
    case Kind::kHeader:
      copy_header(run);
      return Outcome::kLine;
  }
  return ok ? Outcome::kInsert : Outcome::kRemove;
}

}  // namespace vex::templates
