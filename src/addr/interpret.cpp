// interpret.cpp - split an address text into user and domain.
//
// The parser is lenient by design: every caller (command recipients, reply
// addresses, group members, template variables) wants a user and a domain
// out of whatever a header held, so it strips what it recognises and cuts
// the rest at the first character that cannot belong to the part.

#include <cstring>
#include <string_view>

#include "addr/charsets.h"
#include "vex/addr.h"
#include "vex/codes.h"
#include "vex/text.h"

namespace vex::addr {
namespace {

constexpr std::string_view kNullUser = "null";
// ESMTP parameters that may trail an address on an SMTP command line.
constexpr const char *kEsmtpKeywords[] = {"ENVID=", "TRANSID=", "ORCPT="};

// remove_comments - drop every "(...)" (nested, backslash-escaped parentheses
// not counted; an unclosed one runs to the end)
void remove_comments(char *p) {
  while (char *open = strchr(p, '(')) {
    int depth = 1;
    char *q = open + 1;
    while (*q != '\0' && depth > 0) {
      if (*q == '\\' && (q[1] == '(' || q[1] == ')')) {
        q += 2;
        continue;
      }
      if (*q == '(') ++depth;
      if (*q == ')') --depth;
      ++q;
    }
    memmove(open, q, strlen(q) + 1);
  }
}

// cut_parameters - cut the text at the ESMTP parameters that follow an address
void cut_parameters(char *p) {
  if (strchr(p, '=') == nullptr) {
    return;
  }
  for (const char *keyword : kEsmtpKeywords) {
    if (char *at = Stristr(p, keyword)) {
      *at = '\0';
    }
  }
}

// route_address - pick the route address "<...>" (or '...') out of the text;
// returns the character that closes it
char route_address(char *buffer, char *&p) {
  char closing = '>';
  char *open = strchr(p, '<');
  if (open == nullptr) {
    char *apostrophe = strchr(p, '\'');
    if (apostrophe == nullptr || strchr(apostrophe + 1, '\'') == nullptr) {
      return closing;
    }
    open = apostrophe;
    closing = '\'';
  }
  // The "@" of the route address; a quoted local part may hold "<" or "@".
  char *at = open;
  while (*at != '\0' && *at != '@') {
    if (*at == '"') {
      char *end = strchr(at + 1, '"');
      if (end == nullptr) {
        at += strlen(at);
        break;
      }
      at = end;
    }
    ++at;
  }
  char *last = open;
  for (char *q = open + 1; q < at; ++q) {
    if (*q == '<') last = q;
  }
  memmove(buffer, last + 1, strlen(last + 1) + 1);
  p = buffer;
  return closing;
}

// take_domain - fill DomainOut from S; S loses the "@domain" or "domain\"
void take_domain(char *&s, bool has_at, char *out) {
  while (is_space(*s)) ++s;
  if (has_at) {
    char *at = strchr(s, '@');
    char *d = at + 1;
    while (*d == '@' || is_space(*d)) ++d;
    auto ends = [](char c) { return c == ' ' || c == '(' || c == '"' || c == '\''; };
    while (ends(*d)) ++d;
    char *end = d;
    while (*end != '\0' && !ends(*end)) ++end;
    while (end > d && is_space(end[-1])) --end;
    *at = '\0';
    copy_bounded(out, kAddressPartSize, std::string_view(d, static_cast<size_t>(end - d)));
    out[strcspn(out, "@ ")] = '\0';
  } else if (char *backslash = strchr(s, '\\')) {
    char *end = backslash;
    while (end > s && is_space(end[-1])) --end;
    copy_bounded(out, kAddressPartSize, std::string_view(s, static_cast<size_t>(end - s)));
    s = backslash + 1;
  }
  size_t len = strlen(out);
  while (len > 1 && out[len - 1] == '.') --len;
  out[len] = '\0';
  out[kDomainKeep.span(out)] = '\0';
}

// take_user - fill UserOut from what is left of S
void take_user(const char *s, bool has_at, char *out) {
  while (is_space(*s) || *s == '\'') ++s;
  std::string_view user;
  bool close_quote = false;
  if (*s == '"') {
    const char *close = s + 1;
    while (*close != '\0' && !(*close == '"' && close[-1] != '\\')) ++close;
    if (strchr(s, ' ') == nullptr) {
      user = std::string_view(s + 1, static_cast<size_t>(close - s - 1));
    } else if (*close == '"') {
      user = std::string_view(s, static_cast<size_t>(close - s + 1));
    } else {
      // An unclosed quoted user keeps its blanks; it is closed for the caller.
      user = std::string_view(s);
      close_quote = true;
    }
  } else if (!has_at) {
    size_t n = 0;
    while (s[n] != '\0' && !is_space(s[n]) && s[n] != '"') ++n;
    user = std::string_view(s, n);
  } else {
    // The last word before the "@" (S was cut there).
    const char *end = s + strlen(s);
    while (end > s && (is_space(end[-1]) || end[-1] == '"')) --end;
    const char *start = end;
    while (start > s && !is_space(start[-1])) --start;
    user = std::string_view(start, static_cast<size_t>(end - start));
  }
  copy_bounded(out, kAddressPartSize, user.empty() ? kNullUser : user);
  if (close_quote && out[strlen(out) - 1] != '"') {
    Strcat(out, "\"", kAddressPartSize);
  }
  out[kLocalKeep.span(out)] = '\0';
  // Callers rely on a user: one cut away entirely still reads "null".
  if (out[0] == '\0') copy_bounded(out, kAddressPartSize, kNullUser);
}

}  // namespace
}  // namespace vex::addr

// InterpretAddress - split an address text into user and domain
int InterpretAddress(const char *Address, char *UserOut, char *DomainOut) {
  using namespace vex::addr;
  if (UserOut == nullptr && DomainOut == nullptr) {
    return kInvalidArgument;
  }
  if (UserOut != nullptr) UserOut[0] = '\0';
  if (DomainOut != nullptr) DomainOut[0] = '\0';
  int flag = 0;
  if (Address == nullptr || Address[0] == '\0') {
    return kAddrEmpty;
  }
  char buffer[kAddrWork];
  Strcpy(buffer, Address, kAddrWork);
  char *p = SkipPhrase(buffer, 1, &flag);
  flag = 0;  // a phrase before the address is normal in a header

  size_t len = strlen(p);
  if (len >= 2 && p[0] == '<' && p[len - 1] == '>') {
    p[len - 1] = '\0';
    ++p;
  }
  // Null path: "<>" or nothing at all.
  if (*p == '\0' || strstr(p, "<>") != nullptr) {
    if (*p == '\0') flag = 1;
    memcpy(buffer, kNullUser.data(), kNullUser.size());
    buffer[kNullUser.size()] = '\0';
    p = buffer;
  }
  remove_comments(p);
  cut_parameters(p);
  const char closing = route_address(buffer, p);
  if (char *close = strchr(p, closing)) {
    *close = '\0';
  }
  // Source route: '@a,@b:user@host'.
  if (char *colon = strchr(p, ':')) {
    p = colon + 1;
  }
  if (*p == '\0') {
    return kAddrEmpty;
  }
  char *s = SkipPhrase(p, 1, &flag);
  if (*s == '@' || strchr(s, '@') == nullptr) {
    s = p;
  }
  const bool has_at = strchr(s, '@') != nullptr;
  if (DomainOut != nullptr) {
    take_domain(s, has_at, DomainOut);
  } else if (char *at = strchr(s, '@')) {
    *at = '\0';
  }
  if (UserOut != nullptr) {
    take_user(s, has_at, UserOut);
  }
  return flag ? static_cast<int>(kAddrWarning) : static_cast<int>(kOk);
}
