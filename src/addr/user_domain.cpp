// user_domain.cpp - is an address's domain one of the server's own domains.
//
// The domain table belongs to the hosting program and is rewritten while the
// settings load, which holds UpdateRegistrySection; every read here happens
// under that section.

#include <strings.h>

#include <cstring>
#include <string_view>

#include "addr/charsets.h"
#include "core/module_locks.h"
#include "vex/addr.h"
#include "vex/codes.h"
#include "vex/domain.h"
#include "vex/core.h"
#include "vex/net.h"
#include "vex/text.h"

namespace vex::addr {
namespace {

constexpr std::string_view kNameListSeparators = " \t:;,";

// Walks the entries of a record's name list.
class NameListReader {
 public:
  explicit NameListReader(const char *list) : rest_(list != nullptr ? list : "") {}

  // The next entry, or an empty view when the list is used up.
  std::string_view next() {
    size_t start = rest_.find_first_not_of(kNameListSeparators);
    if (start == std::string_view::npos) {
      rest_ = {};
      return {};
    }
    rest_.remove_prefix(start);
    size_t end = rest_.find_first_of(kNameListSeparators);
    std::string_view entry = rest_.substr(0, end);
    rest_.remove_prefix(entry.size());
    return entry;
  }

 private:
  std::string_view rest_;
};

// primary_name - copy the first entry of a record's name list into out
void primary_name(const DomainRecord &record, char *out) {
  if (out != nullptr) {
    copy_bounded(out, kAddressPartSize, NameListReader(record.NameList).next());
  }
}

enum class Match { kNone, kFound, kExcluded };

// match_record - does the domain match the record's names, or an exclusion
Match match_record(const DomainRecord &record, const char *domain) {
  NameListReader reader(record.NameList);
  Match result = Match::kNone;
  char pattern[kAddrWork];
  for (std::string_view entry = reader.next(); !entry.empty(); entry = reader.next()) {
    const bool exclusion = entry.front() == '!';
    if (exclusion) entry.remove_prefix(1);
    copy_bounded(pattern, sizeof pattern, entry);
    if (WildCardMatch(domain, pattern)) {
      if (exclusion) return Match::kExcluded;
      result = Match::kFound;  // a later exclusion of the same record still wins
    }
  }
  return result;
}

// domain_of - the domain of an address, cut as the table compares it; false when it has none
bool domain_of(const char *address, char *work, char *&domain) {
  Strcpy(work, address, kAddrWork);
  size_t len = strlen(work);
  if (len > 0 && work[len - 1] == '.') work[len - 1] = '\0';
  if (char *at = strchr(work, '@')) {
    domain = at + 1;
  } else if (char *backslash = strchr(work, '\\')) {
    *backslash = '\0';
    domain = work;
  } else {
    return false;
  }
  size_t n = 0;
  while (domain[n] != '\0' && !is_space(domain[n])) ++n;
  domain[n] = '\0';
  if (IsIPAddress(domain)) {
    if (domain[0] == '[') ++domain;
    n = strlen(domain);
    if (n > 0 && domain[n - 1] == ']') domain[n - 1] = '\0';
  }
  domain[kDomainKeep.span(domain)] = '\0';
  return domain[0] != '\0';
}

}  // namespace
}  // namespace vex::addr

// UserDomain - is the address's domain one of the server's domains
int UserDomain(const char *Address, char *DomainOut, int *IndexOut) {
  using namespace vex::addr;
  int index_sink = 0;
  int &index = IndexOut != nullptr ? *IndexOut : index_sink;
  index = 0;
  if (DomainOut != nullptr) DomainOut[0] = '\0';
  if (Address == nullptr) {
    return 0;
  }
  char work[kAddrWork];
  char *domain = nullptr;
  if (!domain_of(Address, work, domain)) {
    return 0;
  }
  vex::core::SectionLock lock(vex::core::registry_section());
  const int count = Domain != nullptr ? MaxDomain : 0;
  bool excluded = false;
  for (int i = 0; i < count && !excluded; ++i) {
    const Match match = match_record(Domain[i], domain);
    if (match == Match::kFound) {
      index = i;
      primary_name(Domain[i], DomainOut);
      return 1;
    }
    excluded = match == Match::kExcluded;
  }
  if (!excluded && IsIPAddress(domain)) {
    for (int i = 0; i < count; ++i) {
      const char *ip = Domain[i].IPAddress;
      if (strncmp(ip, domain, kDomainIPSize) == 0 && memchr(ip, '\0', kDomainIPSize) != nullptr) {
        index = i;
        primary_name(Domain[i], DomainOut);
        return 1;
      }
    }
  }
  if (count > 0 && (strcasecmp(domain, "localhost") == 0 || strcasecmp(domain, "127.0.0.1") == 0)) {
    primary_name(Domain[0], DomainOut);
    return 1;
  }
  if (DomainOut != nullptr) copy_bounded(DomainOut, kAddressPartSize, domain);
  return 0;
}
