// resolver.cpp - name servers and DNS domain from the resolver configuration.

#include <strings.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>

#include "net/net_internal.h"
#include "vex/net.h"
#include "vex/text.h"

namespace vex::net {
namespace {

// What the system reports as its domain name when it has none.
constexpr std::string_view kNoSystemDomain = "(none)";

// Host names as the system gives them, terminator included.
constexpr size_t kSystemNameSize = 256;

constexpr const char *kBlanks = " \t";
constexpr const char *kLineEnd = " \t\r\n";

// FileCloser - closes a resolver file when its reader goes
struct FileCloser {
  void operator()(std::FILE *f) const { std::fclose(f); }
};

// ResolverLines - the lines of a resolver file, each cut to kResolverLineSize - 1 characters
class ResolverLines {
 public:
  explicit ResolverLines(const char *path) : file_(std::fopen(path, "r")) {}

  // next - the next line, without the rest of an over-long one; null at the end
  char *next() {
    if (!file_ || std::fgets(line_, sizeof line_, file_.get()) == nullptr) {
      return nullptr;
    }
    if (std::strchr(line_, '\n') == nullptr) {
      // The tail of a long line is not a line of its own: skip it.
      int c;
      while ((c = std::fgetc(file_.get())) != EOF && c != '\n') {
      }
    }
    return line_;
  }

 private:
  std::unique_ptr<std::FILE, FileCloser> file_;
  char line_[kResolverLineSize];
};

// keyword_value - the value of a "keyword value" line, trimmed; null when the line is another
char *keyword_value(char *line, std::string_view keyword) {
  line += std::strspn(line, kBlanks);
  if (strncasecmp(line, keyword.data(), keyword.size()) != 0) {
    return nullptr;
  }
  char *rest = line + keyword.size();
  size_t gap = std::strspn(rest, kBlanks);
  if (gap == 0) {
    return nullptr;  // "nameservers", or the keyword alone
  }
  rest += gap;
  size_t len = std::strlen(rest);
  while (len > 0 && std::strchr(kLineEnd, rest[len - 1]) != nullptr) {
    --len;
  }
  rest[len] = '\0';
  return rest;
}

}  // namespace

// NameServersFrom - the "nameserver" values of a resolver file, space-separated
void NameServersFrom(const char *path, char *out, int out_size) {
  if (out == nullptr || out_size <= 0) {
    return;
  }
  out[0] = '\0';
  ResolverLines lines(path);
  while (char *line = lines.next()) {
    char *value = keyword_value(line, "nameserver");
    if (value == nullptr || *value == '\0') {
      continue;
    }
    if (out[0] != '\0') {
      Strcat(out, " ", out_size);
    }
    Strcat(out, value, out_size);
  }
}

// DomainNameFrom - the resolver file's domain, else the host name's, else the system's
void DomainNameFrom(const char *path, const char *host_name, const char *system_domain, char *out,
                    int out_size) {
  if (out == nullptr || out_size <= 0) {
    return;
  }
  out[0] = '\0';
  ResolverLines lines(path);
  while (char *line = lines.next()) {
    char *value = keyword_value(line, "domain");
    if (value == nullptr) {
      value = keyword_value(line, "search");
    }
    if (value != nullptr) {
      Strcpy(out, value, out_size);
    }
  }
  if (out[0] != '\0') {
    return;
  }
  const char *host = host_name != nullptr ? host_name : "";
  const char *first_dot = std::strchr(host, '.');
  if (first_dot != nullptr && std::strchr(first_dot + 1, '.') != nullptr) {
    Strcpy(out, first_dot + 1, out_size);
    return;
  }
  if (system_domain != nullptr && kNoSystemDomain != system_domain) {
    Strcpy(out, system_domain, out_size);
  }
}

}  // namespace vex::net

// GetNameServers - the machine's name servers
void GetNameServers(char *Out, int OutSize) {
  vex::net::NameServersFrom(vex::net::kResolverFile, Out, OutSize);
}

// GetDomainName - the machine's DNS domain
void GetDomainName(char *Out, int OutSize) {
  char host[vex::net::kSystemNameSize] = {};
  if (gethostname(host, sizeof host - 1) != 0) {
    host[0] = '\0';
  }
  utsname system{};
  const char *domain = "";
  if (uname(&system) == 0) {
    domain = system.domainname;
  }
  vex::net::DomainNameFrom(vex::net::kResolverFile, host, domain, Out, OutSize);
}
