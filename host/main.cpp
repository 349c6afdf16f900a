// main.cpp - vexhost: the command-line mail host that runs the list-manager module.
#include <sys/stat.h>

#include <cstring>
#include <iostream>
#include <string_view>

#include "commands.h"
#include "exit_codes.h"

namespace {

constexpr char kUsage[] =
    "usage: vexhost COMMAND [OPTIONS] [ARGS]\n"
    "\n"
    "Commands (each takes --help, and --home DIR to choose the home):\n"
    "  init        create a working home with one domain and an administrator\n"
    "  deliver     hand message files to the list-manager module\n"
    "  domain      add or list the domains the home serves\n"
    "  account     add an account or change its password\n"
    "  setting     read or write a setting\n"
    "  list        show a list's settings and members\n"
    "  outbox      list the messages still to be sent, or send them\n"
    "  template    render a template from a message, to try it\n"
    "  counter     show or advance a template counter\n"
    "  group       add or remove a group's members, or list them\n"
    "\n"
    "The home is --home DIR, else $VEXHOST_HOME, else $HOME/.vexhost.\n";

constexpr mode_t kPrivateUmask = 077;

struct Command {
  std::string_view name;
  int (*run)(int argc, char **argv);
};

constexpr Command kCommands[] = {
    {"init", vex::host::RunInit},         {"deliver", vex::host::RunDeliver}, {"domain", vex::host::RunDomain},
    {"account", vex::host::RunAccount},   {"setting", vex::host::RunSetting}, {"list", vex::host::RunList},
    {"outbox", vex::host::RunOutbox},
    {"template", vex::host::RunTemplate}, {"counter", vex::host::RunCounter},
    {"group", vex::host::RunGroup},
};

}  // namespace

// main - dispatch to the command named by the first word
int main(int argc, char **argv) {
  // Everything vexhost and the plug-ins create (the registry with its WAL and
  // shared-memory files, member files, the outbox) is the owner's alone.
  umask(kPrivateUmask);
  if (argc < 2) {
    std::cerr << kUsage;
    return vex::host::kExitUsage;
  }
  const std::string_view word = argv[1];
  if (word == "--help" || word == "-h" || word == "help") {
    std::cout << kUsage;
    return vex::host::kExitOk;
  }
  for (const Command &command : kCommands) {
    if (command.name == word) return command.run(argc - 1, argv + 1);
  }
  std::cerr << "vexhost: unknown command " << word << "\n" << kUsage;
  return vex::host::kExitUsage;
}
