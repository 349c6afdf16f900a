// home.h - the home folder: where every store of the host lives.
//
//   <home>/registry.db   platform registry and the host's tables (store.h)
//   <home>/base/         the module's BaseDir; base/bin/ holds the plug-ins
//   <home>/tmp/          the module's TempDir (reply files while they are written)
//   <home>/outbox/       Maildir (tmp/, new/, cur/) of submitted messages
//   <home>/events.log    event log, one "time level code text" line per event
//   <home>/domains/      <domain>/<account>/<file>: each account's files
//   <home>/locks/        lock files of the platform's named mutexes
#ifndef VEX_HOST_HOME_H
#define VEX_HOST_HOME_H

#include <string>
#include <string_view>

namespace vex::host {

class Home {
 public:
  // root without a trailing "/" (one is dropped); relative roots are made absolute.
  explicit Home(std::string_view root);

  const std::string &root() const { return root_; }
  std::string registry() const { return root_ + "/registry.db"; }
  std::string base() const { return root_ + "/base/"; }
  std::string bin() const { return root_ + "/base/bin/"; }
  std::string tmp() const { return root_ + "/tmp/"; }
  std::string outbox() const { return root_ + "/outbox/"; }
  std::string events() const { return root_ + "/events.log"; }
  std::string domains() const { return root_ + "/domains/"; }
  std::string locks() const { return root_ + "/locks"; }

  // True when the home has been initialised (its registry.db exists).
  bool Exists() const;
  // Creates every folder of the layout (mode 0700 for new ones).  False with
  // *error set when one cannot be made.
  bool MakeFolders(std::string *error) const;

 private:
  std::string root_;
};

// The home to use: option when not empty, else $VEXHOST_HOME, else
// $HOME/.vexhost.  Empty when none of them is set.
std::string ChooseHome(std::string_view option);

// Creates dir and its missing parents with mode (for new ones).  True when it exists afterwards.
bool MakeDirectories(const std::string &dir, unsigned mode);

}  // namespace vex::host

#endif  // VEX_HOST_HOME_H
