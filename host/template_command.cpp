// template_command.cpp - "vexhost template render": the message a template
// makes from an incoming message, on standard output, so an administrator
// can try a template before the server uses it.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>

#include "args.h"
#include "commands.h"
#include "exit_codes.h"
#include "module.h"
#include "module_calls.h"
#include "platform_setup.h"
#include "vex/msg.h"
#include "vex/templates.h"
#include "vex/text.h"

namespace vex::host {
namespace {

constexpr char kUsage[] =
    "usage: vexhost template render [--home DIR] [--module PATH] [--user USER --domain DOMAIN]\n"
    "                               TEMPLATE MESSAGE\n"
    "\n"
    "Fills the template file TEMPLATE from the message file MESSAGE and the\n"
    "account USER@DOMAIN (for %mailbox%) and writes the outgoing message to\n"
    "standard output.  %count:+NAME% advances the home's counter NAME.\n"
    "\n"
    "Exit: 0 written, 64 usage, 66 a file is missing, 74 the message could not\n"
    "be built, 78 no home or no module.\n";

// The library functions the command calls.
struct Calls {
  decltype(LoadTemplate) *load = nullptr;
  decltype(DoVariables) *fill = nullptr;
  decltype(MGInit) *init = nullptr;
  decltype(MGRelease) *release = nullptr;
  decltype(FreeTextStrings) *free_lines = nullptr;

  bool Bind(const ModuleCalls &module, std::string *error) {
    return module.Bind("LoadTemplate", &load, error) && module.Bind("DoVariables", &fill, error) &&
           module.Bind("MGInit", &init, error) && module.Bind("MGRelease", &release, error) &&
           module.Bind("FreeTextStrings", &free_lines, error);
  }
};

// FullPath - an existing file's absolute path (the library reads relative
// names against its base directory); empty when it does not exist
std::string FullPath(const std::string &path) {
  char resolved[PATH_MAX];
  return realpath(path.c_str(), resolved) != nullptr ? resolved : "";
}

// Render - template and message into the outgoing file, copied to standard output
int Render(const Calls &calls, const std::string &tmpl, const std::string &message, const std::string &user,
           const std::string &domain) {
  TextString *head = nullptr;
  TextString *tail = nullptr;
  if (const int code = calls.load(0, "", tmpl.c_str(), &head, &tail); code != 0) {
    return Fail(kExitNoInput, "cannot read the template " + tmpl + " (" + std::to_string(code) + ")");
  }
  MGContext in;
  MGContext out;
  calls.init(0, &in, nullptr, 0);
  calls.init(0, &out, nullptr, 0);
  std::snprintf(in.FileName, sizeof in.FileName, "%s", message.c_str());
  const int code = calls.fill(0, &in, head, &out, user.empty() ? nullptr : user.c_str(),
                              domain.empty() ? nullptr : domain.c_str());
  calls.free_lines(&head, &tail);
  int result = kExitOk;
  if (code != 0) {
    result = Fail(kExitIoErr, "the message could not be built (" + std::to_string(code) + ")");
  } else {
    std::ifstream built(out.FileName, std::ios::binary);
    std::cout << built.rdbuf();
    std::cout.flush();
    if (!built || !std::cout) result = Fail(kExitIoErr, "cannot copy the built message to standard output");
  }
  calls.release(0, &in, 0);
  calls.release(0, &out, 1);  // the outgoing file was only for this
  return result;
}

}  // namespace

// RunTemplate - render
int RunTemplate(int argc, char **argv) {
  Args args;
  if (!args.Parse(argc, argv, 1,
                  {{"--help", false}, {"--home", true}, {"--module", true}, {"--user", true}, {"--domain", true}})) {
    return Fail(kExitUsage, args.error() + "\n" + kUsage);
  }
  if (args.Has("--help")) {
    std::cout << kUsage;
    return kExitOk;
  }
  const auto &words = args.operands();
  if (words.size() != 3 || words[0] != "render") return Fail(kExitUsage, std::string("expected render TEMPLATE MESSAGE\n") + kUsage);
  if (args.Has("--user") != args.Has("--domain")) return Fail(kExitUsage, "--user and --domain go together");
  const std::string tmpl = FullPath(words[1]);
  const std::string message = FullPath(words[2]);
  if (tmpl.empty()) return Fail(kExitNoInput, "no template file " + words[1]);
  if (message.empty()) return Fail(kExitNoInput, "no message file " + words[2]);
  if (tmpl.size() >= kPathSize || message.size() >= kPathSize) {
    return Fail(kExitUsage, "file paths are limited to " + std::to_string(kPathSize - 1) + " characters");
  }

  OpenedHome opened;
  if (const int rc = OpenExistingHome(args.Get("--home"), &opened); rc != kExitOk) return rc;
  std::string error;
  if (!UseHome(*opened.home, &error)) return Fail(kExitConfig, error);
  const std::string path = ChooseModule(args.Get("--module"), *opened.store);
  // Started as for mail, so that %mailbox% finds the accounts through the plug-in.
  const auto module = Module::Load(path, {}, opened.home->tmp(), &error);
  if (module == nullptr) return Fail(kExitConfig, error);
  const auto library = ModuleCalls::Open(path, &error);
  Calls calls;
  if (library == nullptr || !calls.Bind(*library, &error)) return Fail(kExitConfig, error);
  return Render(calls, tmpl, message, args.Get("--user"), args.Get("--domain"));
}

}  // namespace vex::host
