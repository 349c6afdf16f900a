// message_measure_fuzz.cpp - a message file made of the input, measured and
// written out: type and boundary (into a guarded buffer of the documented
// size), lengths with every flag, size, dotted lines, MIME part counts, then
// MGWriteToFile and MGFileToPipe.  Every written message must end with its
// end line, and nothing may be written past a caller's buffer.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "vex/codes.h"
#include "vex/fh.h"
#include "vex/msg.h"

namespace {

constexpr int kFlags[] = {0, kMGLengthHeaderOnly, kMGLengthBodyOnly, kMGLengthWithoutDots,
                          kMGLengthBodyOnly | kMGLengthWithoutDots};

// EndsWith - Text ends with End
bool EndsWith(const std::string &text, std::string_view end) {
  return text.size() >= end.size() && std::string_view(text).substr(text.size() - end.size()) == end;
}

// ReadBack - the bytes of a file
std::string ReadBack(const std::string &path) {
  std::string text;
  if (FILE *in = std::fopen(path.c_str(), "rb")) {
    char block[4096];
    size_t got;
    while ((got = std::fread(block, 1, sizeof block, in)) > 0) text.append(block, got);
    std::fclose(in);
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > vex::fuzz::kMaxInput) return 0;
  InitialiseMessages();
  const std::string path =
      vex::fuzz::WriteFile("message.eml", std::string_view(reinterpret_cast<const char *>(data), size));
  MGContext ctx;
  MGInit(0, &ctx, nullptr, 0);
  Strcpy(ctx.FileName, path.c_str(), sizeof ctx.FileName);

  // Left as they are when the header ends with a lone "." or the file does.
  char type[8] = "";
  char subtype[8] = "";
  int code = 0;
  MGGetMsgType(0, &ctx, type, sizeof type, subtype, sizeof subtype, &code);
  if (std::strlen(type) >= sizeof type || std::strlen(subtype) >= sizeof subtype) __builtin_trap();
  std::vector<char> boundary(kHeaderWork + 8, 'G');
  MGGetMsgBoundary(0, &ctx, boundary.data());
  for (size_t i = kHeaderWork; i < boundary.size(); ++i) {
    if (boundary[i] != 'G') __builtin_trap();
  }
  if (ctx.Handle != nullptr) __builtin_trap();  // put back: closed as found

  uint64_t octets = 0;
  uint64_t lines = 0;
  for (int flags : kFlags) MGGetLength(0, &ctx, &octets, &lines, flags);
  uint64_t measured = 0;
  MGGetSize(0, &ctx, &measured);
  MGCalcNumDots(0, &ctx, &measured);
  MGReadHeader(0, &ctx, nullptr);
  uint64_t dots = 0;
  MGCalcNumOctetsAndLines(0, &ctx, boundary.data(), 0, 0, &octets, &lines, &dots);
  MGCalcNumOctetsAndLines(0, &ctx, boundary.data(), 1, 0, &octets, &lines, &dots);
  MGCalcNumHdrOctetsAndLines(ctx.HeaderHead, boundary.data(), 1, &octets, &lines);
  MGCloseHandle(0, &ctx);

  const std::string out = vex::fuzz::Scratch() + "written.eml";
  std::remove(out.c_str());
  uint64_t count = 0;
  if (MGWriteToFile(0, nullptr, nullptr, out.c_str(), 0, 0, &ctx, &count) == kOk) {
    const std::string written = ReadBack(out);
    if (!EndsWith(written, ".\r\n")) __builtin_trap();
  }

  const std::string piped = vex::fuzz::Scratch() + "piped.txt";
  HANDLE pipe = CreateFileA(piped.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (pipe != INVALID_HANDLE_VALUE) {
    FileCR writer{};
    if (OpenFileCR(0, pipe, &writer) == kOk) {
      const int sent = MGFileToPipe(0, pipe, &writer, &ctx, &count);
      CloseFileCR(0, pipe, &writer);
      CloseHandle(pipe);
      if (sent == kOk && !EndsWith(ReadBack(piped), ".\r\n")) __builtin_trap();
    } else {
      CloseHandle(pipe);
    }
  }
  if (ctx.LineBuffer != nullptr) __builtin_trap();  // the lent buffer went back
  MGRelease(0, &ctx, 0);
  return 0;
}
