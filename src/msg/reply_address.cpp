// reply_address.cpp - the originator and recipient lines of a composed
// header, built from an address text and an optional display name.
#include <cstring>
#include <string_view>

#include "core/module_locks.h"
#include "msg/msg_internal.h"
#include "vex/domain.h"
#include "vex/net.h"

namespace vex::msg {
namespace {

// Where the first name of a domain's name list ends.
constexpr const char *kFirstNameEnd = " :;\t";

// ReduceAddress - the text between "<" and ">", cut to the work size
void ReduceAddress(const char *address, char *out) {
  std::string_view text(address != nullptr ? address : "");
  const size_t open = text.find('<');
  if (open != std::string_view::npos) text.remove_prefix(open + 1);
  text = text.substr(0, text.find('>'));
  CopyOut(out, kMGAddressWork, text);
}

// FirstDomainName - the first name of the first configured domain
void FirstDomainName(char *out) {
  out[0] = '\0';
  // The settings load rewrites the table while it holds this section.
  vex::core::SectionLock lock(vex::core::registry_section());
  if (Domain == nullptr || MaxDomain < 1) return;
  const char *list = Domain[0].NameList;
  if (list == nullptr) return;
  CopyOut(out, kMGAddressWork, std::string_view(list, std::strcspn(list, kFirstNameEnd)));
}

// IsQuoted - a text that both begins and ends with a double quote
bool IsQuoted(std::string_view text) { return text.size() >= 2 && text.front() == '"' && text.back() == '"'; }

}  // namespace
}  // namespace vex::msg

extern "C" {

// MGCreateAddress - one "From:" or "To:" style line
VEX_API int MGCreateAddress(int LogNo, MGContext *Ctx, const char *FieldName, const char *Name, const char *Address,
                            char *Out, int OutSize) {
  (void)LogNo;
  if (Ctx == nullptr || FieldName == nullptr || Out == nullptr) return kInvalidArgument;
  if (OutSize < 1) return kOk;
  // A composed line never outgrows its composition buffer, whatever the caller's size.
  const int size = OutSize < kMGComposeLine ? OutSize : kMGComposeLine;
  char address[kMGAddressWork];
  vex::msg::ReduceAddress(Address, address);
  const char *display = Name != nullptr ? Name : address;

  if (address[0] == '\0') {
    char domain[kMGAddressWork];
    vex::msg::FirstDomainName(domain);
    Snprintf(Out, size, "%s PostMaster <null@%s>", FieldName, domain);
    return kOk;
  }
  char *at = std::strrchr(address, '@');
  if (at != nullptr) {
    if (std::strchr(address, ' ') == nullptr) {
      Snprintf(Out, size, "%s \"%s\" <%s>", FieldName, display, address);
      return kOk;
    }
    // A local part with a space must be quoted in the address proper.
    *at = '\0';
    const char *local = address;
    const char *domain = at + 1;
    if (Name == nullptr) display = local;
    if (vex::msg::IsQuoted(local)) {
      Snprintf(Out, size, "%s %s <%s@%s>", FieldName, display, local, domain);
    } else {
      Snprintf(Out, size, "%s \"%s\" <\"%s\"@%s>", FieldName, display, local, domain);
    }
    return kOk;
  }
  if (IsIPAddress(address)) {
    Snprintf(Out, size, "%s PostMaster <PostMaster@%s>", FieldName, address);
    return kOk;
  }
  // A bare name: the recipient's or the originator's domain completes it.
  const char *domain = vex::msg::StartsWithNoCase(FieldName, "To:") ? Ctx->ToDomain : Ctx->FromDomain;
  if (std::strchr(address, ' ') != nullptr) {
    Snprintf(Out, size, "%s %s <\"%s\"@%s>", FieldName, display, address, domain);
  } else {
    Snprintf(Out, size, "%s %s <%s@%s>", FieldName, display, address, domain);
  }
  return kOk;
}

}  // extern "C"
