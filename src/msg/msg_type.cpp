// msg_type.cpp - the media type and the multipart boundary of a message,
// read from the header at the file's current position, after which the
// file is put back where it stood.
#include <memory>
#include <cstring>
#include <new>
#include <string_view>

#include "msg/context_file.h"
#include "msg/message_io.h"
#include "msg/msg_internal.h"

namespace vex::msg {
namespace {

// The media types with a code of their own, in the order they are tried.
struct MediaType {
  std::string_view name;
  int code;
};
constexpr MediaType kMediaTypes[] = {{"TEXT", 0},  {"MULTIPART", 2}, {"MESSAGE", 3},    {"IMAGE", 4},
                                     {"AUDIO", 5}, {"VIDEO", 6},     {"APPLICATION", 7}};
constexpr int kOtherType = 8;

// The "Content-Type:" value of a header, unfolded; the work buffers are
// large, so they live on the heap.
struct ContentType {
  char work[kHeaderWork];
  char value[kHeaderWork];
};

// The context's reading state, put back when the measurement is done.
class KeepPlace {
 public:
  explicit KeepPlace(MGContext *ctx)
      : ctx_(ctx), open_(ctx->Handle != nullptr), position_(Position(ctx)), cursor_(ctx->LineCursor) {}
  ~KeepPlace() {
    if (open_) {
      MGSetMsgPointer(ctx_, position_);
    } else if (ctx_->Handle != nullptr) {
      MGCloseHandle(0, ctx_);
    }
    ctx_->LineCursor = cursor_;
  }
  KeepPlace(const KeepPlace &) = delete;
  KeepPlace &operator=(const KeepPlace &) = delete;

 private:
  MGContext *ctx_;
  bool open_;
  uint64_t position_;
  TextString *cursor_;
};

// ReadContentType - the header from where the file stands (a closed file
// from StartOffset) and its "Content-Type:" value ("" when there is none);
// 0 when the header ended with its empty line, else the reading's code
int ReadContentType(int logNo, MGContext *ctx, ContentType *type) {
  TextString *head = nullptr;
  TextString *tail = nullptr;
  char *line = nullptr;
  int code;
  for (;;) {
    code = MGGetNextFileLine(logNo, ctx, &line, kMGKeepOpen);
    if (code != kOk || line[0] == '\0') break;
    if (IsEndLine(line)) {
      code = kEndOfFile;
      break;
    }
    code = AddTextString(&head, &tail, line);
    if (code != kOk) break;
  }
  type->value[0] = '\0';
  if (code == kOk) {
    TextString *position = head;
    MGFindClauseFromPositionEx(logNo, "Content-Type:", &position, 0, type->work, sizeof type->work, type->value,
                               sizeof type->value);
  }
  FreeTextStrings(&head, &tail);
  return code;
}

// Token - the text from Text up to a space, tab, ";" or the end
std::string_view Token(std::string_view text) {
  const size_t end = text.find_first_of(" \t;");
  return text.substr(0, end);
}

// SkipBlanks - past spaces and tabs
std::string_view SkipBlanks(std::string_view text) {
  size_t at = 0;
  while (at < text.size() && IsBlank(text[at])) ++at;
  return text.substr(at);
}

// CopyCase - Text into Out (cut to fit), in upper or lower case
void CopyCase(char *out, int outSize, std::string_view text, bool upper) {
  if (out == nullptr || outSize < 1) return;
  const size_t n = text.size() < static_cast<size_t>(outSize) - 1 ? text.size() : static_cast<size_t>(outSize) - 1;
  for (size_t i = 0; i < n; ++i) {
    const char c = text[i];
    out[i] = upper ? static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c)
                   : static_cast<char>(Lower(c));
  }
  out[n] = '\0';
}

// Classify - type text, subtype and code of a "Content-Type:" value
int Classify(std::string_view value, char *type, int typeSize, char *subtype, int subtypeSize) {
  CopyOut(type, typeSize, "TEXT");
  CopyOut(subtype, subtypeSize, "PLAIN");
  value = SkipBlanks(value);
  const std::string_view name = value.substr(0, value.find_first_of("/ \t;"));
  if (name.empty()) return 0;
  const MediaType *found = nullptr;
  for (const MediaType &known : kMediaTypes) {
    // The whole name must agree: "textual/x" is no text type.
    if (name.size() == known.name.size() && StartsWithNoCase(name, known.name)) {
      found = &known;
      break;
    }
  }
  const int code = found != nullptr ? found->code : kOtherType;
  const bool slash = name.size() < value.size() && value[name.size()] == '/';
  if (code == kOtherType) {
    if (!slash) return 0;
    CopyCase(type, typeSize, name, false);
  } else {
    CopyOut(type, typeSize, found->name);
  }
  if (slash) CopyCase(subtype, subtypeSize, Token(value.substr(name.size() + 1)), true);
  return code;
}

// Boundary - the first "boundary" parameter's value, without its quotes
std::string_view Boundary(const char *value) {
  for (const char *semicolon = std::strchr(value, ';'); semicolon != nullptr; semicolon = std::strchr(semicolon + 1, ';')) {
    std::string_view parameter = SkipBlanks(semicolon + 1);
    constexpr std::string_view kName = "boundary";
    if (!StartsWithNoCase(parameter, kName)) continue;
    const std::string_view rest = SkipBlanks(parameter.substr(kName.size()));
    // The name must end there: "boundaryx=" names another parameter.
    if (rest.empty() || rest[0] != '=') continue;
    const char *starts[2] = {nullptr, nullptr};
    int lengths[2] = {0, 0};
    int count = 2;
    // Quotes are honoured, so a quoted boundary keeps its spaces and ";".
    ParseLineRo(SkipBlanks(rest.substr(1)).data(), starts, lengths, &count, "; \t", kParseQuotes);
    if (count < 1) return "";
    std::string_view boundary(starts[0], static_cast<size_t>(lengths[0]));
    if (!boundary.empty() && boundary[0] == '"') {
      boundary.remove_prefix(1);
      if (!boundary.empty() && boundary.back() == '"') boundary.remove_suffix(1);
    }
    return boundary;
  }
  return "";
}

// WithContentType - read the header where the file stands and hand its
// "Content-Type:" value to Use; the file is put back afterwards.  The
// reading's code, kOutOfMemory, or 0 after Use.
template <typename Use>
int WithContentType(int logNo, MGContext *ctx, Use use) {
  std::unique_ptr<ContentType> content(new (std::nothrow) ContentType);
  if (content == nullptr) return kOutOfMemory;
  KeepPlace place(ctx);
  const int read = ReadContentType(logNo, ctx, content.get());
  if (read == kOk) use(content->value);
  return read;
}

}  // namespace
}  // namespace vex::msg

extern "C" {

// MGGetMsgType - media type, subtype and code from "Content-Type:"
VEX_API int MGGetMsgType(int LogNo, MGContext *Ctx, char *Type, int TypeSize, char *Subtype, int SubtypeSize,
                         int *Code) {
  if (Code != nullptr) *Code = 0;
  if (Ctx == nullptr) return kInvalidArgument;
  return vex::msg::WithContentType(LogNo, Ctx, [&](const char *value) {
    const int code = vex::msg::Classify(value, Type, TypeSize, Subtype, SubtypeSize);
    if (Code != nullptr) *Code = code;
  });
}

// MGGetMsgBoundary - the multipart boundary, into kHeaderWork bytes
VEX_API int MGGetMsgBoundary(int LogNo, MGContext *Ctx, char *Boundary) {
  vex::msg::CopyOut(Boundary, kHeaderWork, "");
  if (Ctx == nullptr) return kInvalidArgument;
  return vex::msg::WithContentType(
      LogNo, Ctx, [&](const char *value) { vex::msg::CopyOut(Boundary, kHeaderWork, vex::msg::Boundary(value)); });
}

}  // extern "C"
