// nameservice_test.cpp - the look-up wrappers, on inputs that need no name service.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netdb.h>

#include <cstring>
#include <thread>

#include "vex/net.h"

namespace {

TEST(Gethostbyname, DottedNameNeedsNoLookup) {
  int error = -1;
  // The buffer argument is ignored; the record lives in the thread's own slot.
  char unused[8];
  // gethostbyname_r answers a dotted IPv4 text without consulting a name service, so this needs no
  // network.
  hostent *h = Gethostbyname("192.0.2.7", unused, &error);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(h->h_addrtype, AF_INET);
  ASSERT_NE(h->h_addr_list[0], nullptr);
  in_addr in;
  std::memcpy(&in, h->h_addr_list[0], sizeof in);
  EXPECT_STREQ(inet_ntoa(in), "192.0.2.7");
}

// Each thread's record sits in its own thread_local slot, so the other thread gets a different
// pointer and mine still reads 192.0.2.7.
TEST(Gethostbyname, EachThreadKeepsItsOwnRecord) {
  hostent *mine = Gethostbyname("192.0.2.7", nullptr, nullptr);
  ASSERT_NE(mine, nullptr);
  bool distinct = false;
  std::thread other([&] {
    hostent *theirs = Gethostbyname("198.51.100.9", nullptr, nullptr);
    distinct = theirs != nullptr && theirs != mine;
  });
  other.join();
  EXPECT_TRUE(distinct);
  in_addr in;
  std::memcpy(&in, mine->h_addr_list[0], sizeof in);
  EXPECT_STREQ(inet_ntoa(in), "192.0.2.7");
}

TEST(Lookups, BadArgumentsGiveNullAndAnError) {
  int error = 0;
  EXPECT_EQ(Gethostbyname(nullptr, nullptr, &error), nullptr);
  EXPECT_NE(error, 0);
  error = 0;
  EXPECT_EQ(Gethostbyaddr(nullptr, 4, AF_INET, nullptr, &error), nullptr);
  EXPECT_NE(error, 0);
  error = 0;
  EXPECT_EQ(Gethostbyaddr("abcd", -1, AF_INET, nullptr, &error), nullptr);
  EXPECT_NE(error, 0);
  error = -1;
  // Getservbyname with a null name returns null but leaves the error at 0, unlike the host
  // look-ups.
  EXPECT_EQ(Getservbyname(nullptr, "tcp", nullptr, &error), nullptr);
  EXPECT_EQ(error, 0);
}

}  // namespace
