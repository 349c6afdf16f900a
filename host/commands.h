// commands.h - vexhost's commands.  Each takes the words after "vexhost"
// (argv[0] is the command's name) and returns a sysexits.h exit code.
#ifndef VEX_HOST_COMMANDS_H
#define VEX_HOST_COMMANDS_H

#include <memory>
#include <string>

#include "home.h"
#include "store.h"

namespace vex::host {

int RunInit(int argc, char **argv);
int RunDeliver(int argc, char **argv);
int RunDomain(int argc, char **argv);
int RunAccount(int argc, char **argv);
int RunSetting(int argc, char **argv);
int RunList(int argc, char **argv);
int RunOutbox(int argc, char **argv);
int RunTemplate(int argc, char **argv);  // template_command.cpp
int RunCounter(int argc, char **argv);   // counter_command.cpp
int RunGroup(int argc, char **argv);     // account_records.cpp
int RunLmtp(int argc, char **argv);      // lmtp_command.cpp

// ---- shared by the commands (command_support.cpp)

// The host setting naming the module to load, when no option or variable does.
inline constexpr char kModulePathKey[] = "ModulePath";

// An initialised home and its store.
struct OpenedHome {
  std::unique_ptr<Home> home;
  std::unique_ptr<Store> store;
};
// Opens the home chosen by option (ChooseHome).  kExitOk, or kExitConfig
// with a message on standard error when there is no initialised home.
int OpenExistingHome(const std::string &option, OpenedHome *out);

// The module to load: option, $VEXHOST_MODULE, the home's "ModulePath" setting,
// ../lib/vex/vexmgr.so beside an installed vexhost, the build's vexmgr.so.
std::string ChooseModule(const std::string &option, Store &store);
// Where init finds the plug-ins: option, $VEXHOST_PLUGINS, ../lib/vex beside an
// installed vexhost, the build's plugins folder.
std::string ChoosePluginDir(const std::string &option);

// "vexhost: " + message on standard error; returns code.
int Fail(int code, const std::string &message);

}  // namespace vex::host

#endif  // VEX_HOST_COMMANDS_H
