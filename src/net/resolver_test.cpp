// resolver_test.cpp - name servers and DNS domain read from fixture resolver files.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "net/net_internal.h"

namespace {

std::string fixture(const char *name) { return std::string(VEX_NET_TESTDATA) + "/" + name; }

TEST(NameServers, FromResolverFile) {
  struct Case {
    const char *file;
    int out_size;
    const char *want;
  };
  const Case cases[] = {
      // Case, tabs, CR LF and a final line without its line end; "nameservers",
      // bare keywords and comments are no name servers.
      {"resolv_servers.conf", 256, "192.0.2.1 192.0.2.2 2001:db8::1 192.0.2.3"},
      // The tail of an over-long line is not read as a line of its own.
      {"resolv_long_line.conf", 256, "192.0.2.1 192.0.2.2"},
      {"resolv_domain_search.conf", 256, "192.0.2.1"},
      {"missing.conf", 256, ""},
      // Bounded by the caller's size.
      {"resolv_servers.conf", 12, "192.0.2.1 1"},
      {"resolv_servers.conf", 1, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.file) + " / " + std::to_string(c.out_size));
    char out[300];
    std::memset(out, 'Z', sizeof out);
    vex::net::NameServersFrom(fixture(c.file).c_str(), out, c.out_size);
    EXPECT_STREQ(out, c.want);
    EXPECT_EQ(out[c.out_size], 'Z');
  }
}

TEST(DomainName, ResolverFileThenHostNameThenSystem) {
  struct Case {
    const char *file;
    const char *host;
    const char *system;
    int out_size;
    const char *want;
  };
  const Case cases[] = {
      // The last "domain" or "search" line wins; a search line gives its list.
      {"resolv_domain_search.conf", "mail.host.example", "sys.example", 256, "a.example b.example"},
      {"resolv_servers.conf", "mail.host.example", "sys.example", 256, "example.org"},
      // No such line: the host name's domain when it has two dots or more.
      {"resolv_no_domain.conf", "mail.host.example", "sys.example", 256, "host.example"},
      {"resolv_no_domain.conf", "a.b.c.d", "sys.example", 256, "b.c.d"},
      {"missing.conf", "mail.host.example", "sys.example", 256, "host.example"},
      // Otherwise the system's domain name, which Linux shows as "(none)" when unset.
      {"resolv_no_domain.conf", "mail.example", "sys.example", 256, "sys.example"},
      {"resolv_no_domain.conf", "mail", "sys.example", 256, "sys.example"},
      {"resolv_no_domain.conf", "mail", "(none)", 256, ""},
      {"resolv_no_domain.conf", "", "", 256, ""},
      {"resolv_no_domain.conf", nullptr, nullptr, 256, ""},
      {"resolv_domain_search.conf", "mail.host.example", "sys.example", 6, "a.exa"},
      {"resolv_no_domain.conf", "mail.host.example", "sys.example", 1, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.file) + " / " + (c.host ? c.host : "(null)") + " / " + std::to_string(c.out_size));
    char out[300];
    std::memset(out, 'Z', sizeof out);
    vex::net::DomainNameFrom(fixture(c.file).c_str(), c.host, c.system, out, c.out_size);
    EXPECT_STREQ(out, c.want);
    EXPECT_EQ(out[c.out_size], 'Z');
  }
}

}  // namespace
