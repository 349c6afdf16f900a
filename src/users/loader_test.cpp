// loader_test.cpp - choosing, checking, binding and releasing the
// user-manager plug-in.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "test_support.h"
#include "users/mum_ops.h"
#include "vex/mum.h"
#include "vorrel/tls.h"

namespace {

using vex::plugintest::Home;
using vex::users::kMUMOperationCount;

// Pointers - the current value of every operation pointer, in binding order
std::vector<void *> Pointers() {
  std::vector<void *> out;
// Each expansion adds one entry per X in VEX_MUM_OPERATIONS, so the order and count follow that
// list, and comparing two of these vectors compares every operation pointer at once.
#define VEX_POINTER_VALUE(Pointer, Export) out.push_back(reinterpret_cast<void *>(Pointer));
  VEX_MUM_OPERATIONS(VEX_POINTER_VALUE)
#undef VEX_POINTER_VALUE
  return out;
}

// StandIns - the pointers as the module starts, before anything is loaded;
// every test asks for them first
const std::vector<void *> &StandIns() {
  // This is a function-local static, filled only on the first call. It must run before any
  // LoadMUMDLL binds the pointers, or it would record plug-in addresses, which is why each test
  // calls StandIns before it loads anything.
  static const std::vector<void *> stand_ins = Pointers();
  return stand_ins;
}

// AllOnStandIns - is every operation pointer on its stand-in
bool AllOnStandIns() { return Pointers() == StandIns(); }

// NoneOnStandIns - is every operation pointer bound to the plug-in
bool NoneOnStandIns() {
  const std::vector<void *> now = Pointers();
  for (size_t i = 0; i < now.size(); ++i) {
    if (now[i] == StandIns()[i]) return false;
  }
  // The loop alone would accept an empty vector, so the size check also requires one entry for
  // each of the kMUMOperationCount operations.
  return now.size() == kMUMOperationCount;
}

TEST(Loader, RegistryChoosesThePlugInFile) {
  struct Case {
    const char *name;
    int type;  // negative: no "MUMDLLType" value at all
    const char *installed;
    int loaded;
  };
  // Type 2 selects qbxuserfile.so, while an absent value, 1 or 7 select qbxuserreg.so. With the
  // other file installed nothing loads: type 2 with only qbxuserreg.so gives 0, no handle and
  // every pointer unchanged.
  const Case cases[] = {
      {"absent value, registry plug-in", -1, "qbxuserreg.so", 1},
      {"absent value, only the file plug-in", -1, "qbxuserfile.so", 0},
      {"1, registry plug-in", 1, "qbxuserreg.so", 1},
      {"1, only the file plug-in", 1, "qbxuserfile.so", 0},
      {"2, file plug-in", 2, "qbxuserfile.so", 1},
      {"2, only the registry plug-in", 2, "qbxuserreg.so", 0},
      {"7, registry plug-in", 7, "qbxuserreg.so", 1},
  };
  StandIns();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Home home;
    home.ChooseType(c.type);
    const std::string installed = c.installed;
    // Installs the build that matches the file name: VEX_PLUGIN_REG for qbxuserreg.so and
    // VEX_PLUGIN_FILE otherwise.
    ASSERT_TRUE(home.Install(installed == "qbxuserreg.so" ? VEX_PLUGIN_REG : VEX_PLUGIN_FILE, installed));
    EXPECT_EQ(LoadMUMDLL(), c.loaded);
    EXPECT_EQ(MUMDLLHandle != nullptr, c.loaded == 1);
    // Binding is all or nothing: a load binds every pointer, and a refused load leaves all of them
    // as StandIns recorded them.
    EXPECT_EQ(c.loaded == 1 ? NoneOnStandIns() : AllOnStandIns(), true);
  }
}

TEST(Loader, StandInsFailCleanlyWhileNothingIsLoaded) {
  StandIns();
  Home home;
  EXPECT_EQ(LoadMUMDLL(), 0);  // bin/ is empty
  EXPECT_EQ(MUMDLLHandle, nullptr);
  EXPECT_TRUE(AllOnStandIns());
  EXPECT_EQ(MUMEnumStateExIndex, TLS_OUT_OF_INDEXES);
  // The values of 9 are sentinels: each call must return kMUMNotLoaded without writing through its
  // output pointers, and the checks after the calls confirm it.
  MUMId id = 9;
  MUMType type = 9;
  uint32_t version = 9;
  EXPECT_EQ(MUMGetVersion(&version, &version), kMUMNotLoaded);
  EXPECT_EQ(MUMUserFind(nullptr, 0, &id, &type), kMUMNotLoaded);
  EXPECT_EQ(MUMUserDeleteFiles(1), kMUMNotLoaded);
  EXPECT_EQ(MUMSetPrivateId(1, 2), kMUMNotLoaded);
  EXPECT_EQ(id, 9u);
  EXPECT_EQ(type, 9u);
  EXPECT_EQ(version, 9u);
}

TEST(Loader, APlugInLackingOneOperationIsReleased) {
  StandIns();
  Home home;
  // This plug-in carries the registry name but lacks one export. The load must fail and leave no
  // handle, no thread-local slot and every pointer as StandIns recorded them.
  ASSERT_TRUE(home.Install(VEX_PLUGIN_INCOMPLETE, "qbxuserreg.so"));
  EXPECT_EQ(LoadMUMDLL(), 0);
  EXPECT_EQ(MUMDLLHandle, nullptr);
  EXPECT_TRUE(AllOnStandIns());
  EXPECT_EQ(MUMEnumStateExIndex, TLS_OUT_OF_INDEXES);
  EXPECT_EQ(MUMUserFind(nullptr, 0, nullptr, nullptr), kMUMNotLoaded);
}

TEST(Loader, ASymbolicLinkIsRefusedEvenToAGoodPlugIn) {
  StandIns();
  Home home;
  // The real file lies outside bin/ and only a symbolic link carries the expected name, so the
  // refusal comes from the link and not from the plug-in's content.
  const std::string target = home.base() + "qbxuserreg-real.so";
  ASSERT_TRUE(vex::plugintest::CopyFile(VEX_PLUGIN_REG, target));
  ASSERT_EQ(symlink(target.c_str(), (home.bin() + "qbxuserreg.so").c_str()), 0);
  EXPECT_EQ(LoadMUMDLL(), 0);
  EXPECT_EQ(MUMDLLHandle, nullptr);
  EXPECT_TRUE(AllOnStandIns());
}

TEST(Loader, AnExplicitLocationIsUsedAlone) {
  StandIns();
  Home home;
  const std::string elsewhere = home.base() + "elsewhere.so";
  ASSERT_TRUE(vex::plugintest::CopyFile(VEX_PLUGIN_REG, elsewhere));
  // MUMDLLLocation names the plug-in file directly, and the load succeeds from outside bin/.
  std::snprintf(MUMDLLLocation, sizeof(MUMDLLLocation), "%s", elsewhere.c_str());
  EXPECT_EQ(LoadMUMDLL(), 1);
  UnloadMUMDLL();
  // A location that names nothing does not fall back to bin/.
  ASSERT_TRUE(home.Install(VEX_PLUGIN_REG, "qbxuserreg.so"));
  std::snprintf(MUMDLLLocation, sizeof(MUMDLLLocation), "%s", (home.base() + "missing.so").c_str());
  EXPECT_EQ(LoadMUMDLL(), 0);
}

TEST(Loader, UnloadPutsEveryPointerBackAndFreesTheSlot) {
  StandIns();
  Home home;
  ASSERT_TRUE(home.Install(VEX_PLUGIN_REG, "qbxuserreg.so"));
  ASSERT_EQ(LoadMUMDLL(), 1);
  // Loading allocates the thread-local index, which unloading must give back.
  EXPECT_NE(MUMEnumStateExIndex, TLS_OUT_OF_INDEXES);
  uint32_t version = 0;
  EXPECT_EQ(MUMGetVersion(&version, nullptr), 0);
  EXPECT_EQ(version, static_cast<uint32_t>(kMUMInterfaceVersion));
  EXPECT_EQ(UnloadMUMDLL(), 0);
  EXPECT_EQ(MUMDLLHandle, nullptr);
  EXPECT_EQ(MUMEnumStateExIndex, TLS_OUT_OF_INDEXES);
  EXPECT_TRUE(AllOnStandIns());
  EXPECT_EQ(MUMGetVersion(&version, nullptr), kMUMNotLoaded);
  EXPECT_EQ(UnloadMUMDLL(), 0);  // nothing loaded: still 0
}

}  // namespace
