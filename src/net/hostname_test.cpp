// hostname_test.cpp - the host name chosen for a mail domain.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "vex/net.h"

namespace {

// Sets the machine's names for one test and restores them afterwards.
class HostnameTest : public ::testing::Test {
 protected:
  // SetUp snapshots both global name buffers byte for byte before any case rewrites them. TearDown
  // copies the same number of bytes back, so later tests see the machine's names unchanged.
  void SetUp() override {
    std::memcpy(saved_host_, Hostname, sizeof saved_host_);
    std::memcpy(saved_real_, RealDomain, sizeof saved_real_);
  }
  void TearDown() override {
    std::memcpy(Hostname, saved_host_, sizeof saved_host_);
    std::memcpy(RealDomain, saved_real_, sizeof saved_real_);
  }
  // An ASSERT_ inside a helper only returns from set_names, so an overlong name stops the copy but
  // not the calling test. The size checks keep each strcpy, terminator included, inside its
  // destination array.
  static void set_names(const std::string &host, const std::string &real) {
    ASSERT_LT(host.size(), sizeof Hostname);
    ASSERT_LT(real.size(), sizeof RealDomain);
    std::strcpy(Hostname, host.c_str());
    std::strcpy(RealDomain, real.c_str());
  }

 private:
  // Copies of Hostname and RealDomain, taken in SetUp and written back in TearDown.
  char saved_host_[kHostnameSize];
  char saved_real_[kRealDomainSize];
};

TEST_F(HostnameTest, ChoosesTheNameForADomain) {
  struct Case {
    const char *host;
    const char *real;
    const char *domain;  // null: no domain at all
    int flags;
    // Size handed to SetLocalHostname; the local buffer is 300 bytes, so any write at
    // out[out_size] lands on the 'Z' sentinel and is caught.
    int out_size;
    const char *want;
  };
  // The domain is cut at ';', ':', space or tab, and a leading ';' leaves no domain, so only the
  // host remains. A dotted address is bracketed. A host already ending in the domain, compared
  // without case, is kept as it is. Size 8 yields "mail.ex": 7 characters plus the terminator.
  const Case cases[] = {
      {"mail", "", "example.org", 0, 256, "mail.example.org"},
      {"mail.example.org", "", "example.org", 0, 256, "mail.example.org"},
      {"MAIL.Example.ORG", "", "example.org", 0, 256, "MAIL.Example.ORG"},
      {"mail.example.org", "", "EXAMPLE.org", 0, 256, "mail.example.org"},
      {"example.org", "", "mail.example.org", 0, 256, "example.org.mail.example.org"},
      {"", "", "example.org", 0, 256, "example.org"},
      {"mail", "", "", 0, 256, "mail"},
      {"mail", "", nullptr, 0, 256, "mail"},
      {"", "", "", 0, 256, ""},
      {"mail", "", "10.0.0.1", 0, 256, "[10.0.0.1]"},
      {"mail", "", "[10.0.0.1]", 0, 256, "[10.0.0.1]"},
      {"mail", "", "[10.0.0.1", 0, 256, "[10.0.0.1]"},
      {"mail", "", "10.0.0.1:25", 0, 256, "[10.0.0.1]"},
      {"mail", "", "example.org;x", 0, 256, "mail.example.org"},
      {"mail", "", "example.org:25", 0, 256, "mail.example.org"},
      {"mail", "", "example.org more", 0, 256, "mail.example.org"},
      {"mail", "", "example.org\tmore", 0, 256, "mail.example.org"},
      {"mail", "", ";example.org", 0, 256, "mail"},
      // Bit 0 asks for the host-chosen name, when there is one.
      {"mail", "real.test", "example.org", 1, 256, "mail.real.test"},
      {"mail", "real.test", "example.org", 3, 256, "mail.real.test"},
      {"mail", "real.test", "example.org", 2, 256, "mail.example.org"},
      {"mail", "", "example.org", 1, 256, "mail.example.org"},
      {"mail", "192.168.1.1", "example.org", 1, 256, "[192.168.1.1]"},
      // Every write is bounded by the caller's size.
      {"mail", "", "example.org", 0, 8, "mail.ex"},
      {"mail", "", "example.org", 0, 5, "mail"},
      {"mail", "", "example.org", 0, 1, ""},
      {"mail", "", "10.0.0.1", 0, 5, "[10."},
      {"mail", "", "10.0.0.1", 0, 1, ""},
      {"mail.example.org", "", "example.org", 0, 6, "mail."},
  };
  for (const Case &c : cases) {
    // Labels each failure with the case's inputs; a null domain is printed as "(null)" because
    // std::string cannot be built from a null pointer.
    SCOPED_TRACE(std::string(c.host) + " / " + c.real + " / " + (c.domain ? c.domain : "(null)") + " / " +
                 std::to_string(c.flags) + " / " + std::to_string(c.out_size));
    set_names(c.host, c.real);
    char out[300];
    // Fills every byte with 'Z', so out[out_size] still reads 'Z' only if nothing wrote past the
    // caller's size.
    std::memset(out, 'Z', sizeof out);
    // The function hands back the buffer it was given.
    EXPECT_EQ(SetLocalHostname(out, c.out_size, c.domain, c.flags), out);
    EXPECT_STREQ(out, c.want);
    EXPECT_EQ(out[c.out_size], 'Z') << "wrote past the caller's size";
  }
}

TEST_F(HostnameTest, LongNamesAreCutNotOverrun) {
  // Both names are filled to one short of their arrays' sizes, so each terminator still fits.
  set_names(std::string(kHostnameSize - 1, 'h'), std::string(kRealDomainSize - 1, 'r'));
  std::string domain(1000, 'd');
  char out[256 + 1];
  out[256] = 'Z';
  SetLocalHostname(out, 256, domain.c_str(), 0);
  // Host, dot and a 1000-character domain are far longer than the buffer, so the result is cut to
  // 255 characters plus the terminator.
  EXPECT_EQ(std::strlen(out), 255u);
  // The prefix must equal 149 'h' characters and the dot: the 150 compared bytes force
  // kHostnameSize - 1 to be 149.
  EXPECT_EQ(std::string(out, 150), std::string(kHostnameSize - 1, 'h') + ".");
  EXPECT_EQ(out[256], 'Z');
  SetLocalHostname(out, 256, domain.c_str(), 1);
  // With flag 1 the real domain replaces the requested one. After the host and dot, the remaining
  // 105 characters are all 'r', because 150 + 105 = 255.
  EXPECT_EQ(std::string(out + 150, 105), std::string(105, 'r'));
}

TEST_F(HostnameTest, NullOrEmptyBufferIsLeftAlone) {
  set_names("mail", "");
  // A null buffer yields null.
  EXPECT_EQ(SetLocalHostname(nullptr, 10, "example.org", 0), nullptr);
  char out[4] = "abc";
  // A size of 0 writes nothing, not even a terminator, so the old text survives.
  SetLocalHostname(out, 0, "example.org", 0);
  EXPECT_STREQ(out, "abc");
}

}  // namespace
