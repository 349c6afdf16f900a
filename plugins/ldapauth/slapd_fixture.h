// slapd_fixture.h - a real OpenLDAP server for the tests: slapd with an mdb
// database loaded from an LDIF, in a temporary folder, listening on a free
// loopback port.  It is stopped (and its folder removed) when the object
// goes, and dies with the test process should that end first.
#ifndef VEX_LDAPAUTH_SLAPD_FIXTURE_H
#define VEX_LDAPAUTH_SLAPD_FIXTURE_H

#include <sys/types.h>

#include <string>

namespace vex::ldapauth::test {

class Slapd {
 public:
  Slapd() = default;
  ~Slapd() { Stop(); }
  Slapd(const Slapd &) = delete;
  Slapd &operator=(const Slapd &) = delete;

  // Start - load ldif (suffix dc=example,dc=com) and serve it; with tls, also
  // StartTLS with a certificate for 127.0.0.1 from a fresh CA (ca_file()).
  // False with why() on failure.
  bool Start(const std::string &ldif, bool tls = false);
  // Stop - terminate the server and remove its folder
  void Stop();

  std::string uri() const { return "ldap://127.0.0.1:" + std::to_string(port_) + "/"; }
  // With tls, the same directory over TLS from the first byte.
  std::string ldaps_uri() const { return "ldaps://127.0.0.1:" + std::to_string(ldaps_port_) + "/"; }
  const std::string &folder() const { return folder_; }
  std::string ca_file() const { return folder_ + "/ca.crt"; }
  // A CA that signed nothing the server shows.
  std::string stranger_ca_file() const { return folder_ + "/stranger-ca.crt"; }
  const std::string &why() const { return why_; }

 private:
  std::string folder_;
  pid_t pid_ = -1;
  int port_ = 0;
  int ldaps_port_ = 0;
  std::string why_;
};

// FreeLoopbackPort - a port nothing listens on at the moment
int FreeLoopbackPort();

}  // namespace vex::ldapauth::test

#endif  // VEX_LDAPAUTH_SLAPD_FIXTURE_H
