// host_services_test.cpp - the service table is looked up on every call, and
// a missing table or slot is a refusal, never a crash.
#include "listmgr/host_services.h"

#include <gtest/gtest.h>

#include <cstring>

#include "vorrel/tls.h"

namespace vex::listmgr {
namespace {

// Count the calls that reach each read function, so the test can tell which table a call went
// through; both counters live for the whole test.
int reads_a = 0;
int reads_b = 0;

// strncpy copies `size` bytes of a longer text and writes no terminator, so the expected "from ta"
// shows that HostReadSetting terminates inside the buffer.
int ReadA(const char *, char *value, int size) {
  ++reads_a;
  std::strncpy(value, "from table A, longer than the buffer", static_cast<size_t>(size));
  return 0;
}

// Writes nothing and returns non-zero; only its call count is checked.
int ReadB(const char *, char *, int) {
  ++reads_b;
  return 56;
}

TEST(HostServices, TableLookedUpAfreshAndMissingServicesRefuse) {
  HostService table_a[kHostServiceCount] = {};
  HostService table_b[kHostServiceCount] = {};
  table_a[kHostReadSettingSlot] = reinterpret_cast<HostService>(ReadA);
  table_b[kHostReadSettingSlot] = reinterpret_cast<HostService>(ReadB);
  HostContext context{};
  // A newly allocated slot holds no table, so every call below refuses until a table is set.
  context.ServiceSlot = TlsAlloc();

  // "default" and its terminator fill all 8 bytes.
  char value[8] = "default";
  HostReadSetting(context, "k", value, sizeof value);
  EXPECT_STREQ(value, "default") << "no table: the default stays";
  EXPECT_EQ(HostCheckPassword(context, "a@b.c", "pw"), kHostNotServed);
  EXPECT_EQ(HostCreateSetting(context, "k", "v"), kHostNotServed);
  EXPECT_EQ(HostSubmit(context, "/x", "", ""), kHostNotServed);
  char path[16] = "stale";
  EXPECT_EQ(HostAccountFile(context, "a@b.c", "member.txt", path, sizeof path), kHostNotServed);
  EXPECT_STREQ(path, "");
  HostLogEvent(context, 1, "%s", "nowhere");
  HostWriteSetting(context, "k", "v");

  // The table goes in after the context already exists; the next call still finds it, because the
  // slot is read on each call.
  TlsSetValue(context.ServiceSlot, table_a);
  HostReadSetting(context, "k", value, sizeof value);
  EXPECT_EQ(reads_a, 1);
  EXPECT_STREQ(value, "from ta") << "a host that fills the whole buffer is cut inside it";
  // A table with the slot empty refuses as well.
  EXPECT_EQ(HostCheckPassword(context, "a@b.c", "pw"), kHostNotServed);

  // After the swap, reads_a stays 1: the old table is not remembered.
  TlsSetValue(context.ServiceSlot, table_b);
  HostReadSetting(context, "k", value, sizeof value);
  EXPECT_EQ(reads_a, 1);
  EXPECT_EQ(reads_b, 1);
  // Empty the slot before freeing it so no table is left behind.
  TlsSetValue(context.ServiceSlot, nullptr);
  TlsFree(context.ServiceSlot);
}

}  // namespace
}  // namespace vex::listmgr
