// lmtp_listen_test.cpp - which addresses the LMTP intake listens on, and its socket file.
#include "lmtp_listen.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <string>

#include "test_home.h"

namespace vex::host::lmtp {
namespace {

TEST(LmtpListen, AddressesTakenAndRefused) {
  struct Case {
    std::string_view text;
    bool taken;
    ListenAddress::Kind kind;
    int family;
    int port;
  };
  const Case cases[] = {
      {"/var/lib/vexhost/lmtp.sock", true, ListenAddress::Kind::kUnix, AF_UNIX, 0},
      {"127.0.0.1:2403", true, ListenAddress::Kind::kTcp, AF_INET, 2403},
      {"127.1.2.3:24", true, ListenAddress::Kind::kTcp, AF_INET, 24},
      {"[::1]:65535", true, ListenAddress::Kind::kTcp, AF_INET6, 65535},
      // Beyond the machine, or not an address at all.
      {"0.0.0.0:24", false, ListenAddress::Kind::kTcp, 0, 0},
      {"192.168.1.5:24", false, ListenAddress::Kind::kTcp, 0, 0},
      {"[::]:24", false, ListenAddress::Kind::kTcp, 0, 0},
      {"[::ffff:127.0.0.1]:24", false, ListenAddress::Kind::kTcp, 0, 0},
      {"localhost:24", false, ListenAddress::Kind::kTcp, 0, 0},
      {"127.0.0.1", false, ListenAddress::Kind::kTcp, 0, 0},
      {"127.0.0.1:0", false, ListenAddress::Kind::kTcp, 0, 0},
      {"127.0.0.1:65536", false, ListenAddress::Kind::kTcp, 0, 0},
      {"127.0.0.1:24x", false, ListenAddress::Kind::kTcp, 0, 0},
      {"::1:24", false, ListenAddress::Kind::kTcp, 0, 0},
      {"lmtp.sock", false, ListenAddress::Kind::kUnix, 0, 0},
      {"", false, ListenAddress::Kind::kUnix, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.text));
    ListenAddress address;
    const std::string error = ParseListenAddress(c.text, &address);
    EXPECT_EQ(error.empty(), c.taken) << error;
    if (!c.taken) continue;
    EXPECT_EQ(address.kind, c.kind);
    EXPECT_EQ(address.address.ss_family, c.family);
    if (c.family == AF_INET) {
      EXPECT_EQ(ntohs(reinterpret_cast<const sockaddr_in &>(address.address).sin_port), c.port);
    }
    if (c.family == AF_INET6) {
      EXPECT_EQ(ntohs(reinterpret_cast<const sockaddr_in6 &>(address.address).sin6_port), c.port);
    }
  }
  ListenAddress address;
  EXPECT_FALSE(ParseListenAddress("/" + std::string(sizeof(sockaddr_un{}.sun_path), 'x'), &address).empty());
}

class LmtpSocketFile : public ::testing::Test {
 protected:
  void SetUp() override { path_ = dir_.path() + "/lmtp.sock"; }
  // Open - the listener at path_, or -1 with error_ set
  int Open() {
    ListenAddress address;
    EXPECT_EQ(ParseListenAddress(path_, &address), "");
    return OpenListener(address, &error_);
  }
  test::TempDir dir_;
  std::string path_;
  std::string error_;
};

TEST_F(LmtpSocketFile, MadeForOwnerAndGroup) {
  const int fd = Open();
  ASSERT_GE(fd, 0) << error_;
  struct stat info {};
  ASSERT_EQ(stat(path_.c_str(), &info), 0);
  EXPECT_TRUE(S_ISSOCK(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0660u);
  close(fd);
}

TEST_F(LmtpSocketFile, StaleSocketReplacedLiveOneAndOtherFilesKept) {
  // A socket nobody listens on any more (a server that was killed).
  int fd = Open();
  ASSERT_GE(fd, 0) << error_;
  close(fd);
  fd = Open();
  ASSERT_GE(fd, 0) << error_;
  // While it listens, a second server is refused and the file stays.
  EXPECT_EQ(Open(), -1);
  EXPECT_NE(error_.find("another server"), std::string::npos) << error_;
  close(fd);
  unlink(path_.c_str());
  // A file that is no socket is never removed.
  test::WriteFile(path_, "keep me");
  EXPECT_EQ(Open(), -1);
  EXPECT_NE(error_.find("not a socket"), std::string::npos) << error_;
  EXPECT_EQ(test::ReadFile(path_), "keep me");
}

}  // namespace
}  // namespace vex::host::lmtp
