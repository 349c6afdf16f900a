// slapd_fixture.cpp - starting and stopping a private slapd for the tests.
#include "ldapauth/slapd_fixture.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

namespace vex::ldapauth::test {
namespace {

// Absolute tool paths. Start checks kSlapd and kSlapadd with access(X_OK), and the TLS path checks
// kOpenssl, so a host without them gets a why() message instead of a failed exec.
constexpr char kSlapd[] = "/usr/sbin/slapd";
constexpr char kSlapadd[] = "/usr/sbin/slapadd";
constexpr char kSchemaDir[] = "/etc/ldap/schema/";
constexpr char kModuleDir[] = "/usr/lib/ldap";
constexpr char kOpenssl[] = "/usr/bin/openssl";
// kStartWait bounds each start attempt, which is polled every kPoll: 15 s at 50 ms gives up to 300
// checks of the child and its ports. kStopWait is how long Stop waits after SIGTERM before it
// sends SIGKILL.
constexpr auto kStartWait = std::chrono::seconds(15);
constexpr auto kStopWait = std::chrono::seconds(5);
constexpr auto kPoll = std::chrono::milliseconds(50);

// TempRoot - $VEX_TEST_TMP when set, else /tmp
std::string TempRoot() {
  const char *root = std::getenv("VEX_TEST_TMP");
  // An unset and an empty VEX_TEST_TMP both fall back to /tmp. create_directories makes the root
  // if it is missing and does nothing if it exists.
  std::string out = root != nullptr && root[0] != '\0' ? root : "/tmp";
  std::filesystem::create_directories(out);
  return out;
}

// Spawn - run a program with its output in log; the child dies with us
pid_t Spawn(const std::vector<std::string> &args, const std::string &log) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  // Runs only in the child, where fork returned 0. PR_SET_PDEATHSIG has the kernel send SIGTERM
  // when the parent goes, and it survives execv, so an aborted test run leaves no slapd behind.
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  // O_TRUNC means each Spawn empties the log, so a log shared by several Run calls keeps only the
  // latest program's output. If the open fails, the child keeps the parent's stdout and stderr.
  const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd >= 0) {
    dup2(fd, STDOUT_FILENO);
    dup2(fd, STDERR_FILENO);
  }
  std::vector<char *> argv;
  // execv takes char* const[] but does not write through it. The pointers stay valid because the
  // child has its own copy of args.
  for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
  argv.push_back(nullptr);
  execv(argv[0], argv.data());
  // Reached only when execv fails. _exit skips the exit handlers and stdio buffers copied from the
  // parent, and 127 makes Run report failure.
  _exit(127);
}

// Listening - does something accept connections on the port
bool Listening(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0;
  close(fd);
  return ok;
}

// Run - a program to its end; true when it exits 0
bool Run(const std::vector<std::string> &args, const std::string &log) {
  const pid_t pid = Spawn(args, log);
  int status = 0;
  // Blocks until the child ends. A failed fork (pid -1), an exec failure (status 127), death by a
  // signal and a nonzero exit all give false.
  return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// MakeCertificates - a CA, a server certificate it signs for 127.0.0.1, and
// a second CA that signed nothing
bool MakeCertificates(const std::string &folder) {
  const std::string log = folder + "/openssl.log";
  const std::string extensions = folder + "/server.ext";
  std::ofstream(extensions) << "subjectAltName=IP:127.0.0.1\n";
  // && stops at the first failed step, so openssl.log then holds that step's output. The steps run
  // in order: the CA, the unrelated stranger CA, the server key and request, and then the CA
  // signing that request. -CAcreateserial writes the serial file the signing step needs.
  return Run({kOpenssl, "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj", "/CN=vex test CA",
              "-keyout", folder + "/ca.key", "-out", folder + "/ca.crt"},
             log) &&
         Run({kOpenssl, "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj", "/CN=stranger CA",
              "-keyout", folder + "/stranger-ca.key", "-out", folder + "/stranger-ca.crt"},
             log) &&
         Run({kOpenssl, "req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=127.0.0.1", "-keyout",
              folder + "/server.key", "-out", folder + "/server.csr"},
             log) &&
         Run({kOpenssl, "x509", "-req", "-days", "1", "-in", folder + "/server.csr", "-CA", folder + "/ca.crt",
              "-CAkey", folder + "/ca.key", "-CAcreateserial", "-extfile", extensions, "-out", folder + "/server.crt"},
             log);
}

// Config - slapd.conf for one mdb database in folder
std::string Config(const std::string &folder, bool tls) {
  std::string out;
  // Each later schema uses classes and attributes from the earlier ones, so the include order
  // matters.
  for (const char *schema : {"core", "cosine", "inetorgperson", "misc"}) {
    out += std::string("include ") + kSchemaDir + schema + ".schema\n";
  }
  out += "pidfile " + folder + "/slapd.pid\n";
  out += "argsfile " + folder + "/slapd.args\n";
  out += std::string("modulepath ") + kModuleDir + "\nmoduleload back_mdb\n";
  out += "database mdb\nmaxsize 10485760\n";
  out += "suffix \"dc=example,dc=com\"\nrootdn \"cn=admin,dc=example,dc=com\"\n";
  out += "directory " + folder + "/db\n";
  // slapd applies the first access rule whose target matches, so the userPassword rule must come
  // before the catch-all read rule. Anonymous clients may bind with a password, but nobody else
  // can read it.
  out += "access to attrs=userPassword by self write by anonymous auth by * none\n";
  out += "access to * by * read\n";
  // The TLS directives are written only when asked for, since the certificate files exist only
  // after MakeCertificates.
  if (tls) {
    out += "TLSCACertificateFile " + folder + "/ca.crt\n";
    out += "TLSCertificateFile " + folder + "/server.crt\n";
    out += "TLSCertificateKeyFile " + folder + "/server.key\n";
  }
  return out;
}

}  // namespace

// FreeLoopbackPort - bind port 0 and take what the system chose
int FreeLoopbackPort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  int port = 0;
  // Binding to port 0 makes the kernel pick a free port, which getsockname reads back; any failure
  // returns 0. The socket is closed before returning, so the port is only free at that moment, not
  // reserved, which is why Start retries.
  if (bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  close(fd);
  return port;
}

// Slapd::Start - folder, config, database, server; wait until it listens
bool Slapd::Start(const std::string &ldif, bool tls) {
  // The tools are checked before anything is created, so a host without slapd gets no temporary
  // folder.
  if (access(kSlapd, X_OK) != 0 || access(kSlapadd, X_OK) != 0) {
    why_ = "slapd is not installed (scripts/setup installs slapd and ldap-utils)";
    return false;
  }
  std::string pattern = TempRoot() + "/slapd.XXXXXX";
  // mkdtemp replaces the XXXXXX in place, which needs the writable buffer that std::string::data()
  // gives.
  if (mkdtemp(pattern.data()) == nullptr) {
    why_ = "no temporary folder";
    return false;
  }
  folder_ = pattern;
  std::filesystem::create_directories(folder_ + "/db");
  const std::string config = folder_ + "/slapd.conf";
  // Early failures return without calling Stop: no process exists yet, and folder_ stays on disk
  // with the logs that why_ points to.
  if (tls && (access(kOpenssl, X_OK) != 0 || !MakeCertificates(folder_))) {
    why_ = "no test certificates (scripts/setup installs openssl): see " + folder_ + "/openssl.log";
    return false;
  }
  // The config is written before slapadd runs, because slapadd reads the same file for the schemas
  // and the database directory.
  std::ofstream(config) << Config(folder_, tls);
  // slapadd loads the LDIF offline into db/ before slapd ever opens it.
  if (!Run({kSlapadd, "-f", config, "-l", ldif}, folder_ + "/slapadd.log")) {
    why_ = "slapadd failed: see " + folder_ + "/slapadd.log";
    return false;
  }
  int status = 0;
  // A port taken between the probe and slapd's bind makes slapd exit: try again.
  for (int attempt = 0; attempt < 5; ++attempt) {
    port_ = FreeLoopbackPort();
    // Without TLS, ldaps_port_ stays 0, so ldaps_uri() only means something when tls was asked
    // for.
    ldaps_port_ = tls ? FreeLoopbackPort() : 0;
    const std::string listeners = tls ? uri() + " " + ldaps_uri() : uri();
    // "-d 0" keeps slapd in the foreground, so pid_ is the server itself and waitpid sees it exit.
    // -h takes one listener URL, or both separated by a space.
    pid_ = Spawn({kSlapd, "-d", "0", "-h", listeners, "-f", config}, folder_ + "/slapd.log");
    const auto deadline = std::chrono::steady_clock::now() + kStartWait;
    while (std::chrono::steady_clock::now() < deadline) {
      // waitpid returning pid_ means slapd exited, for example because a listener could not bind.
      // Setting pid_ to -1 ends this attempt, and the loop retries with new ports.
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        break;
      }
      if (Listening(port_) && (!tls || Listening(ldaps_port_))) return true;
      std::this_thread::sleep_for(kPoll);
    }
    // A slapd still running after the deadline did not lose a port race, so retrying would not
    // help; Stop below kills it.
    if (pid_ > 0) break;
  }
  // why_ is set before Stop so that Stop keeps the folder and its logs.
  why_ = "slapd did not start: see " + folder_ + "/slapd.log";
  Stop();
  return false;
}

// Slapd::Stop - SIGTERM, a bounded wait, then SIGKILL; remove the folder
void Slapd::Stop() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + kStopWait;
    int status = 0;
    // A WNOHANG wait returning 0 means the server is still running. The reaped pid or an error
    // ends the wait.
    while (waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() >= deadline) {
        kill(pid_, SIGKILL);
        // The blocking waitpid after SIGKILL reaps the process, so no zombie is left.
        waitpid(pid_, &status, 0);
        break;
      }
      std::this_thread::sleep_for(kPoll);
    }
    // Resetting pid_ and clearing folder_ make a second Stop, such as the destructor's after an
    // explicit Stop, do nothing.
    pid_ = -1;
  }
  // The folder is removed only when no failure was recorded. The error_code overload keeps
  // remove_all from throwing.
  if (!folder_.empty() && why_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  folder_.clear();
}

}  // namespace vex::ldapauth::test
