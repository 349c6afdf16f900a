// fuzz_support.cpp - scratch folder, file layer and registry of the fuzz targets.
#include "fuzz_support.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "vex/fh.h"
#include "vex/text.h"
#include "vorrel/registry.h"

namespace vex::fuzz {
namespace {

std::string *scratch = nullptr;

// RemoveScratch - at exit: the folder and all the files the targets made
void RemoveScratch() {
  if (scratch == nullptr) return;
  std::error_code ignored;
  std::filesystem::remove_all(*scratch, ignored);
}

// MakeScratch - a private folder under $TMPDIR (or /tmp), ending in "/"
std::string MakeScratch() {
  const char *root = std::getenv("TMPDIR");
  std::string pattern = std::string(root != nullptr && root[0] != '\0' ? root : "/tmp") + "/vex-fuzz-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    std::perror("vex-fuzz: mkdtemp");
    std::abort();
  }
  return pattern + "/";
}

}  // namespace

// Scratch - the one-time set-up of the process
const std::string &Scratch() {
  if (scratch != nullptr) return *scratch;
  scratch = new std::string(MakeScratch());
  std::atexit(RemoveScratch);
  VorrelSetRegistryPath((*scratch + "registry.db").c_str());
  FHInitialise(scratch->c_str());
  std::filesystem::create_directories(*scratch + "tmp");
  Strcpy(TempDir, (*scratch + "tmp/").c_str(), sizeof TempDir);
  FileRetryCount = 0;
  return *scratch;
}

// WriteFile - the input as a file of the scratch folder
std::string WriteFile(const std::string &name, std::string_view data) {
  const std::string path = Scratch() + name;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
  out.close();
  if (!out) {
    std::fprintf(stderr, "vex-fuzz: cannot write %s\n", path.c_str());
    std::abort();
  }
  return path;
}

// Split - NUL-separated parts
std::vector<std::string> Split(std::string_view data, size_t count) {
  std::vector<std::string> parts;
  while (parts.size() + 1 < count) {
    const size_t nul = data.find('\0');
    if (nul == std::string_view::npos) break;
    parts.emplace_back(data.substr(0, nul));
    data.remove_prefix(nul + 1);
  }
  parts.emplace_back(data);
  parts.resize(count);
  return parts;
}

// Byte - the next selector byte
uint8_t Reader::Byte() {
  if (pos_ >= data_.size()) return 0;
  return static_cast<uint8_t>(data_[pos_++]);
}

// Take - the next N bytes
std::string_view Reader::Take(size_t n) {
  const std::string_view taken = data_.substr(pos_, n);
  pos_ += taken.size();
  return taken;
}

}  // namespace vex::fuzz
