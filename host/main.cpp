// main.cpp - vexhost: the command-line mail host that runs the list-manager module.
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <iostream>
#include <string_view>
#include <vector>

#include "commands.h"
#include "exit_codes.h"

#ifndef VEXHOST_VERSION
#define VEXHOST_VERSION "unknown"
#endif

namespace {

constexpr char kUsage[] =
    "usage: vexhost [--home DIR] COMMAND [OPTIONS] [ARGS]\n"
    "       vexhost --version | help [COMMAND]\n"
    "\n"
    "Commands (each takes --help, and --home DIR to choose the home):\n"
    "  init        create a working home with one domain and an administrator\n"
    "  deliver     hand message files to the list-manager module\n"
    "  lmtp        serve LMTP on a local socket: a mail server delivers to it\n"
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
    {"group", vex::host::RunGroup},       {"lmtp", vex::host::RunLmtp},
};

}  // namespace

// FindCommand - the table entry named word, or nullptr
const Command *FindCommand(std::string_view word) {
  for (const Command &command : kCommands) {
    if (command.name == word) return &command;
  }
  return nullptr;
}

// main - dispatch to the command named by the first word that is not a global option
int main(int argc, char **argv) {
  // Everything vexhost and the plug-ins create (the registry with its WAL and
  // shared-memory files, member files, the outbox) is the owner's alone.
  umask(kPrivateUmask);
  // "--home DIR" may come before the command: it moves behind the command's
  // words (before a lone "--"), where every command takes it.
  std::vector<char *> global;
  int first = 1;
  while (first < argc) {
    const std::string_view word = argv[first];
    if (word.starts_with("--home=")) {
      global.push_back(argv[first++]);
    } else if (word == "--home" && first + 1 < argc) {
      global.push_back(argv[first++]);
      global.push_back(argv[first++]);
    } else {
      break;
    }
  }
  if (first >= argc) {
    std::cerr << kUsage;
    return vex::host::kExitUsage;
  }
  const std::string_view word = argv[first];
  if (word == "--version" || word == "-V") {
    std::cout << "vexhost " << VEXHOST_VERSION << '\n';
    return vex::host::kExitOk;
  }
  if (word == "--help" || word == "-h" || word == "help") {
    // "help CMD" is "CMD --help".
    if (word == "help" && first + 1 < argc) {
      const Command *command = FindCommand(argv[first + 1]);
      if (command == nullptr) {
        std::cerr << "vexhost: unknown command " << argv[first + 1] << "\n" << kUsage;
        return vex::host::kExitUsage;
      }
      char help[] = "--help";
      char *words[] = {argv[first + 1], help, nullptr};
      return command->run(2, words);
    }
    std::cout << kUsage;
    return vex::host::kExitOk;
  }
  const Command *command = FindCommand(word);
  if (command == nullptr) {
    std::cerr << "vexhost: unknown command " << word << "\n" << kUsage;
    return vex::host::kExitUsage;
  }
  std::vector<char *> words(argv + first, argv + argc);
  const auto end_of_options = std::find_if(words.begin() + 1, words.end(),
                                           [](const char *w) { return std::string_view(w) == "--"; });
  words.insert(end_of_options, global.begin(), global.end());
  words.push_back(nullptr);
  return command->run(static_cast<int>(words.size() - 1), words.data());
}
