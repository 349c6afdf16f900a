// status_list_fuzz.cpp - a status list set from the input, then flags and
// keyed values from the input set, removed and read back through every
// primitive and context operation.  The list must stay terminated within
// its size, and what was set must be found.
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "vex/msg.h"

namespace {

// Plain - letters and digits only (no separator, no case folding beyond ASCII)
bool Plain(const std::string &text) {
  for (char c : text) {
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

// Check - the list is a text of at most 511 characters
void Check(const MGContext &ctx) {
  if (strnlen(ctx.StatusList, sizeof ctx.StatusList) >= sizeof ctx.StatusList) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > vex::fuzz::kMaxInput) return 0;
  vex::fuzz::Reader input(data, size);
  MGContext ctx;
  MGInit(0, &ctx, nullptr, 0);
  // The list as another program may have stored it: any bytes, cut to fit.
  const std::string_view initial = input.Take(input.Byte() * 2u);
  Strcpy(ctx.StatusList, std::string(initial).c_str(), sizeof ctx.StatusList);
  Check(ctx);
  char out[64];
  while (!input.Rest().empty()) {
    const uint8_t op = input.Byte();
    // Texts end at their first NUL, as the C callers' texts do.
    const std::string a = std::string(input.Take(input.Byte() % 40)).c_str();
    const std::string b = std::string(input.Take(input.Byte() % 300)).c_str();
    switch (op % 8) {
      case 0:
        // A value set under a key of plain letters, when no earlier place of
        // the list holds the key and "=", is read back as set.
        if (MGSetMsgStatusValue(&ctx, a.c_str(), b.c_str()) == 1 && Plain(a) && Plain(b)) {
          const size_t length = std::strlen(ctx.StatusList);
          const char *first = strcasestr(ctx.StatusList, (a + "=").c_str());
          if (first == ctx.StatusList + length - a.size() - b.size() - 2) {
            if (MGGetMsgStatusValue(&ctx, a.c_str(), out, sizeof out) != 1) __builtin_trap();
            if (std::strncmp(out, b.c_str(), sizeof out - 1) != 0) __builtin_trap();
          }
        }
        break;
      case 1: MGUnSetMsgStatusValue(&ctx, a.c_str()); break;
      case 2:
        // A flag without comma that was set is held.
        if (MGSetMsgFlag(&ctx, a.c_str()) == 1 && !a.empty() && Plain(a) &&
            MGIsMsgFlag(&ctx, a.c_str()) != 1) {
          __builtin_trap();
        }
        break;
      case 3: MGUnsetMsgFlag(&ctx, a.c_str()); break;
      case 4: MGIsMsgFlag(&ctx, a.c_str()); break;
      case 5: MGGetMsgFlag(&ctx, static_cast<int>(b.size() % 20) - 2, out, static_cast<int>(a.size() % sizeof out)); break;
      case 6: MGPurgeCachedFolderValues(ctx.StatusList, sizeof ctx.StatusList); break;
      default: {
        // The primitives on a smaller list inside the context's one.
        const int small = static_cast<int>(b.size() % sizeof ctx.StatusList) + 1;
        MGSetStatusValue(ctx.StatusList, small, a.c_str(), b.c_str());
        MGSetFlag(ctx.StatusList, small, a.c_str());
        if (strnlen(ctx.StatusList, static_cast<size_t>(small)) >= static_cast<size_t>(small)) __builtin_trap();
        break;
      }
    }
    Check(ctx);
  }
  MGRelease(0, &ctx, 0);
  return 0;
}
