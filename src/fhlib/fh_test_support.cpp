// fh_test_support.cpp - scratch directories and the test program's layer start-up.
#include "fhlib/fh_test_support.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "vex/fh.h"
#include "vorrel/registry.h"

namespace vex::fh::test {
namespace {

// ScratchRoot - $VEX_TEST_TMP when set, else the system's temporary directory
std::string ScratchRoot() {
  // An empty VEX_TEST_TMP counts as unset. The chosen root is created if missing, so a new path in
  // the variable works.
  const char *root = std::getenv("VEX_TEST_TMP");
  std::filesystem::path path = root != nullptr && root[0] != '\0' ? root : std::filesystem::temp_directory_path();
  std::filesystem::create_directories(path);
  return path.string();
}

// ProgramEnvironment - one base directory and one registry per test program
class ProgramEnvironment : public ::testing::Environment {
 public:
  // Runs once before any test: it makes the program's base directory, points the registry at a
  // file inside it, then starts the layer on that directory.
  void SetUp() override {
    base_ = std::make_unique<ScratchDir>();
    const std::string registry = *base_ / "registry.db";
    ASSERT_EQ(VorrelSetRegistryPath(registry.c_str()), ERROR_SUCCESS);
    std::string base = base_->path();
    base.pop_back();  // the layer adds the "/" itself
    // FHInitialise keeps only the first base it is given, so this call fixes the base for every
    // test in the program.
    ASSERT_EQ(FHInitialise(base.c_str()), 0);
  }
  void TearDown() override {
    // Open entries each lose one reference before the directory and everything in it are removed.
    FHCloseOpenHandles();
    base_.reset();
  }
  const std::string &base() const { return base_->path(); }

 private:
  std::unique_ptr<ScratchDir> base_;
};

// Registering during static initialisation makes gtest run SetUp before any test. gtest owns the
// object, and the kept pointer serves BaseDirectory.
ProgramEnvironment *const environment =
    static_cast<ProgramEnvironment *>(::testing::AddGlobalTestEnvironment(new ProgramEnvironment));

}  // namespace

ScratchDir::ScratchDir() {
  std::string pattern = ScratchRoot() + "/fhlib-XXXXXX";
  // mkdtemp fills in the XXXXXX in place, so pattern holds the created directory's name
  // afterwards.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern + "/";
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  // Errors are ignored, so a failed removal cannot throw from the destructor.
  std::filesystem::remove_all(path_, ignored);
}

const std::string &BaseDirectory() { return environment->base(); }

void WriteBytes(const std::string &path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadBytes(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string FixturePath(const std::string &name) { return std::string(VEX_FHLIB_TESTDATA) + "/" + name; }

std::string Fixture(const std::string &name) { return ReadBytes(FixturePath(name)); }

int OpenDescriptorCount() {
  int count = 0;
  // The count may include the descriptor used for this listing, which is the same in every call,
  // so tests only compare counts taken this way.
  for ([[maybe_unused]] const auto &entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

}  // namespace vex::fh::test
