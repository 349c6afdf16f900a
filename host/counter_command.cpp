// counter_command.cpp - "vexhost counter": read or advance a named counter
// of the module's templates.
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <iostream>

#include "args.h"
#include "commands.h"
#include "exit_codes.h"
#include "module_calls.h"
#include "platform_setup.h"
#include "vex/templates.h"

namespace vex::host {
namespace {

constexpr char kUsage[] =
    "usage: vexhost counter [--home DIR] [--module PATH] get NAME\n"
    "       vexhost counter [--home DIR] [--module PATH] add NAME [DELTA]\n"
    "\n"
    "Shows the counter NAME that templates read with %count:NAME%, or adds\n"
    "DELTA (default 1) to it and shows the new value.  A negative DELTA\n"
    "follows \"--\": vexhost counter add -- NAME -5\n"
    "\n"
    "Exit: 0 done, 64 usage, 78 no home or no module.\n";

// ParseDelta - a signed 32-bit decimal
bool ParseDelta(const std::string &text, int32_t *delta) {
  // An empty DELTA is rejected here because strtoll would otherwise report 0 with end at the
  // terminator and pass every later check.
  if (text.empty()) return false;
  char *end = nullptr;
  // strtoll sets errno only on failure, so it is cleared first; a stale value would reject a valid
  // DELTA.
  errno = 0;
  const long long value = std::strtoll(text.c_str(), &end, 10);
  // Trailing text such as "5x" leaves end short of the terminator; "3000000000" fits a long long
  // but exceeds INT32_MAX, so both fail.
  if (*end != '\0' || errno != 0 || value < INT32_MIN || value > INT32_MAX) return false;
  *delta = static_cast<int32_t>(value);
  return true;
}

}  // namespace

// RunCounter - get or add
int RunCounter(int argc, char **argv) {
  Args args;
  if (!args.Parse(argc, argv, 1, {{"--help", false}, {"--home", true}, {"--module", true}})) {
    return Fail(kExitUsage, args.error() + "\n" + kUsage);
  }
  if (args.Has("--help")) {
    std::cout << kUsage;
    return kExitOk;
  }
  const auto &words = args.operands();
  // get takes exactly NAME, while add also accepts an optional DELTA: "add hits 5" has three words
  // and sets add.
  const bool get = words.size() == 2 && words[0] == "get";
  const bool add = (words.size() == 2 || words.size() == 3) && words[0] == "add";
  if (!get && !add) return Fail(kExitUsage, std::string("expected get NAME or add NAME [DELTA]\n") + kUsage);
  const std::string &name = words[1];
  // A name must be shorter than kTemplateCounterSize, so its longest length is
  // kTemplateCounterSize - 1.
  if (name.empty() || name.size() >= kTemplateCounterSize) {
    return Fail(kExitUsage, "a counter name has 1 to " + std::to_string(kTemplateCounterSize - 1) + " characters");
  }
  // get sends a delta of 0 through the same UpdateNumber call that add uses.
  int32_t delta = add ? 1 : 0;
  if (add && words.size() == 3 && !ParseDelta(words[2], &delta)) {
    return Fail(kExitUsage, "DELTA is a whole number from " + std::to_string(INT32_MIN) + " to " +
                                std::to_string(INT32_MAX));
  }

  OpenedHome opened;
  // Any non-OK code from opening the home becomes this command's exit code.
  if (const int rc = OpenExistingHome(args.Get("--home"), &opened); rc != kExitOk) return rc;
  std::string error;
  if (!UseHome(*opened.home, &error)) return Fail(kExitConfig, error);
  // The counters need only the registry and the mutex: no start-up of the module.
  const auto calls = ModuleCalls::Open(ChooseModule(args.Get("--module"), *opened.store), &error);
  decltype(UpdateNumber) *update = nullptr;
  // Bind gives update the signature of UpdateNumber, so it can be called directly.
  if (calls == nullptr || !calls->Bind("UpdateNumber", &update, &error)) return Fail(kExitConfig, error);
  // Prints the value UpdateNumber returns, one line per run.
  std::cout << update(name.c_str(), delta) << '\n';
  return kExitOk;
}

}  // namespace vex::host
