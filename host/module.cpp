// module.cpp - loading the list-manager module and filling its domain table.
#include "module.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "vex/domain.h"
#include "vex/ext.h"
#include "vorrel/module.h"

namespace vex::host {
namespace {

// Both sides agree on this size for the directory globals (vex/fh.h).
constexpr size_t kTempDirSize = 256;
// The version word packs major*1000000 + minor*10000 + build.
constexpr uint32_t kVersionMajorUnit = 1000000;
constexpr uint32_t kVersionMinorUnit = 10000;

// LoaderError - the platform loader's reason for the last failure
std::string LoaderError() {
  char text[512] = "";
  VorrelGetModuleErrorA(text, sizeof text);
  return text;
}

// CopyBounded - NUL-terminated copy into a fixed field
void CopyBounded(char *out, size_t size, const std::string &text) {
  const size_t n = std::min(text.size(), size - 1);
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

}  // namespace

// Module::Load - load, bind, fill, attach
std::unique_ptr<Module> Module::Load(const std::string &path, const std::vector<DomainEntry> &domains,
                                     const std::string &temp_dir, std::string *error) {
  std::unique_ptr<Module> module(new Module());
  module->handle_ = LoadLibraryA(path.c_str());
  if (module->handle_ == nullptr) {
    *error = "cannot load " + path + ": " + LoaderError();
    return nullptr;
  }
  HMODULE handle = module->handle_;
  module->mail_ = reinterpret_cast<MailExtensionProc>(GetProcAddress(handle, "MailExtension"));
  module->dll_main_ = reinterpret_cast<DllMainProc>(GetProcAddress(handle, "DllMain"));
  module->version_ = reinterpret_cast<GetExtensionVersionProc>(GetProcAddress(handle, "GetExtensionVersion"));
  module->domain_ = reinterpret_cast<void **>(GetProcAddress(handle, "Domain"));
  module->max_domain_ = reinterpret_cast<int *>(GetProcAddress(handle, "MaxDomain"));
  const char *missing = module->mail_ == nullptr         ? "MailExtension"
                        : module->dll_main_ == nullptr   ? "DllMain"
                        : module->domain_ == nullptr     ? "Domain"
                        : module->max_domain_ == nullptr ? "MaxDomain"
                                                         : nullptr;
  if (missing != nullptr) {
    *error = path + " does not export " + missing;
    return nullptr;
  }
  if (!module->FillDomains(domains, error)) return nullptr;
  // Reply files are named in TempDir; the module leaves it to its host.
  if (auto *dir = reinterpret_cast<char *>(GetProcAddress(handle, "TempDir")); dir != nullptr) {
    CopyBounded(dir, kTempDirSize, temp_dir);
  }
  module->dll_main_(handle, kDllProcessAttach, nullptr);
  module->attached_ = true;
  return module;
}

// Module::FillDomains - one DomainRecord per domain, owned by the host
bool Module::FillDomains(const std::vector<DomainEntry> &domains, std::string *error) {
  if (domains.empty()) return true;
  auto *records = static_cast<DomainRecord *>(std::calloc(domains.size(), sizeof(DomainRecord)));
  if (records == nullptr) {
    *error = "out of memory for the domain table";
    return false;
  }
  table_ = records;
  for (size_t i = 0; i < domains.size(); ++i) {
    const DomainEntry &entry = domains[i];
    char *names = strdup(entry.names.c_str());
    if (names == nullptr) {
      *error = "out of memory for the domain table";
      return false;
    }
    name_lists_.push_back(names);
    DomainRecord &record = records[i];
    record.Type = entry.type;
    record.Id = entry.id;
    record.NameList = names;
    CopyBounded(record.Name, sizeof record.Name, entry.name);
    CopyBounded(record.IPAddress, sizeof record.IPAddress, entry.ip);
  }
  *domain_ = records;
  *max_domain_ = static_cast<int>(domains.size());
  return true;
}

// Module::~Module - detach, unload, then free what the module read
Module::~Module() {
  if (attached_) dll_main_(handle_, kDllProcessDetach, nullptr);
  if (domain_ != nullptr && table_ != nullptr) {
    *max_domain_ = 0;
    *domain_ = nullptr;
  }
  if (handle_ != nullptr) FreeLibrary(handle_);
  std::free(table_);
  for (char *names : name_lists_) std::free(names);
}

// Module::ThreadAttach - a worker thread starts
void Module::ThreadAttach() const { dll_main_(handle_, kDllThreadAttach, nullptr); }

// Module::ThreadDetach - a worker thread ends
void Module::ThreadDetach() const { dll_main_(handle_, kDllThreadDetach, nullptr); }

// Module::Describe - description and version from the module's own record
std::string Module::Describe() const {
  if (version_ == nullptr) return {};
  auto record = std::make_unique<ExtensionVersion>();
  if (version_(record.get()) != 0) return {};
  const uint32_t word = record->Version;
  record->Description[sizeof record->Description - 1] = '\0';
  return std::string(record->Description) + " (version " + std::to_string(word / kVersionMajorUnit) + "." +
         std::to_string(word / kVersionMinorUnit % 100) + "." + std::to_string(word % kVersionMinorUnit) + ")";
}

}  // namespace vex::host
