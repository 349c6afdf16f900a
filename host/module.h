// module.h - the list-manager module as the host loads and calls it.
#ifndef VEX_HOST_MODULE_H
#define VEX_HOST_MODULE_H

#include <memory>
#include <string>
#include <vector>

#include "vex/host.h"

namespace vex::host {

// One domain as the host hands it to the module's domain table.
struct DomainEntry {
  uint32_t type = 1;
  uint32_t id = 0;
  std::string name;
  std::string names;  // primary name and aliases, separated by spaces
  std::string ip;
};

// A loaded module: bound entry points, the domain table it reads, the
// process attach notification sent.  Destruction sends the detach
// notification, unloads it, and frees the table afterwards.
class Module {
 public:
  // Loads the shared object at path with the platform's LoadLibraryA and
  // binds MailExtension, DllMain, Domain and MaxDomain (required),
  // GetExtensionVersion and TempDir (used when present).  Fills the domain
  // table and TempDir (temp_dir, ending in "/"), then sends the process
  // attach notification.  Null with *error set on failure.
  static std::unique_ptr<Module> Load(const std::string &path, const std::vector<DomainEntry> &domains,
                                      const std::string &temp_dir, std::string *error);
  ~Module();
  Module(const Module &) = delete;
  Module &operator=(const Module &) = delete;

  // MailExtension's result for one message (0 success).
  int Mail(HostContext *context) const { return mail_(context); }
  // Thread attach and detach notifications, for the host's worker threads.
  void ThreadAttach() const;
  void ThreadDetach() const;
  // "description (version a.b.c)" from GetExtensionVersion; empty when the module has none.
  std::string Describe() const;

 private:
  Module() = default;
  bool FillDomains(const std::vector<DomainEntry> &domains, std::string *error);

  void *handle_ = nullptr;
  MailExtensionProc mail_ = nullptr;
  DllMainProc dll_main_ = nullptr;
  GetExtensionVersionProc version_ = nullptr;
  void **domain_ = nullptr;  // the module's "Domain" (DomainRecord *)
  int *max_domain_ = nullptr;
  void *table_ = nullptr;    // our DomainRecord array
  std::vector<char *> name_lists_;
  bool attached_ = false;
};

}  // namespace vex::host

#endif  // VEX_HOST_MODULE_H
