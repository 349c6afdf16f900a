// header_fuzz.cpp - a message file made of the input, read as the list
// manager reads a request: MGReadHeader in every EnforceRFC822Header mode,
// MGFindClause for the fields the manager asks for, MGFindNextClause, and
// every line through MGGetNextLine.
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "vex/codes.h"
#include "vex/config.h"
#include "vex/msg.h"
#include "vex/text.h"

namespace {

constexpr int kModes[] = {0, 1, 2, 4, 6};
constexpr const char *kFields[] = {"From:", "To:", "Reply-To:", "Subject:", "Content-Type:", "", "X-List"};
// A line cap: a message of 64 KiB has far fewer lines; more means a reader
// that does not advance.
constexpr int kMaxLines = 200000;

// ReadMessage - one mode over the file at Path
void ReadMessage(const std::string &path, int mode, int out_size) {
  EnforceRFC822Header = mode;
  MGContext ctx;
  MGInit(0, &ctx, "fuzz.example", 0);
  Strcpy(ctx.FileName, path.c_str(), sizeof ctx.FileName);
  int flags = 0;
  MGReadHeader(0, &ctx, &flags);

  char *out = new char[out_size]();
  for (const char *field : kFields) {
    MGFindClause(0, &ctx, field, out, out_size);
    if (std::strlen(out) >= static_cast<size_t>(out_size)) __builtin_trap();
  }
  MGFromList(0, &ctx);
  // Every walk ends: past the last header node the cursor stays at the
  // end-of-header mark.
  while (MGFindNextClause(0, &ctx, "Received:", out, out_size) == 1) {
  }
  delete[] out;

  int not_open = 0;
  MGInitialiseScan(0, &ctx, &not_open);
  char *line = nullptr;
  int lines = 0;
  while (MGGetNextLine(0, &ctx, &line) == kOk) {
    if (line == nullptr || ++lines > kMaxLines) __builtin_trap();
  }
  MGCloseHandle(0, &ctx);
  MGRelease(0, &ctx, 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > vex::fuzz::kMaxInput) return 0;
  InitialiseMessages();
  const std::string path =
      vex::fuzz::WriteFile("message.eml", std::string_view(reinterpret_cast<const char *>(data), size));
  int out_size = 1;
  for (int mode : kModes) {
    ReadMessage(path, mode, out_size);
    out_size = out_size * 8 + 3;
  }
  ReadMessage(path, 2, kMGClauseWork);
  return 0;
}
