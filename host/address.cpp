// address.cpp - account addresses and the names the host accepts in paths.
#include "address.h"

#include <algorithm>

namespace vex::host {
namespace {

constexpr size_t kMaxDomain = 253;
constexpr size_t kMaxLabel = 63;
constexpr size_t kMaxLocal = 64;

// IsAlnum - ASCII letter or digit, whatever the locale
bool IsAlnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// IsAtext - a local-part character (RFC 5322 atext without "/")
bool IsAtext(char c) {
  // "/" is atext in mail, but it would split the account's directory name.
  static constexpr std::string_view kSpecials = "!#$%&'*+-=?^_`{|}~";
  return IsAlnum(c) || kSpecials.find(c) != std::string_view::npos;
}

// IsValidLabel - one domain label
bool IsValidLabel(std::string_view label) {
  if (label.empty() || label.size() > kMaxLabel || label.front() == '-' || label.back() == '-') return false;
  return std::all_of(label.begin(), label.end(), [](char c) { return IsAlnum(c) || c == '-'; });
}

}  // namespace

// IsValidDomain - labels of letters, digits and hyphens
bool IsValidDomain(std::string_view domain) {
  if (domain.empty() || domain.size() > kMaxDomain) return false;
  size_t start = 0;
  while (true) {
    const size_t dot = domain.find('.', start);
    if (!IsValidLabel(domain.substr(start, dot - start))) return false;
    if (dot == std::string_view::npos) return true;
    start = dot + 1;
  }
}

// IsValidAddress - dot-atom local part, "@", domain
bool IsValidAddress(std::string_view address) {
  const size_t at = address.rfind('@');
  if (at == std::string_view::npos) return false;
  const std::string_view local = address.substr(0, at);
  if (local.empty() || local.size() > kMaxLocal || local.front() == '.' || local.back() == '.' ||
      local.find("..") != std::string_view::npos) {
    return false;
  }
  if (!std::all_of(local.begin(), local.end(), [](char c) { return IsAtext(c) || c == '.'; })) return false;
  return IsValidDomain(address.substr(at + 1));
}

// BareAddress - the address of "Name <addr>" or of a plain text
std::string BareAddress(std::string_view text) {
  const size_t open = text.rfind('<');
  if (open != std::string_view::npos) {
    const size_t close = text.find('>', open);
    if (close != std::string_view::npos) text = text.substr(open + 1, close - open - 1);
  }
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(" \t\r\n");
  return std::string(text.substr(first, last - first + 1));
}

// LowerAscii - lower-case copy
std::string LowerAscii(std::string_view text) {
  std::string out(text);
  for (char &c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// IsSafeFileName - one path component that stays inside its directory
bool IsSafeFileName(std::string_view name) {
  if (name.empty() || name == "." || name.find("..") != std::string_view::npos) return false;
  return std::none_of(name.begin(), name.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return c == '/' || c == '\\' || byte < 0x20 || byte == 0x7f;
  });
}

}  // namespace vex::host
