// variable.cpp - 'name = value' lines in a message body (settings sent by
// mail are written this way).
#include <string_view>

#include "msg/msg_internal.h"

extern "C" {

// MGFindVariable - value of the last body line that sets Name
VEX_API int MGFindVariable(int LogNo, MGContext *Ctx, const char *Name, char *Out, int OutSize) {
  vex::msg::CopyOut(Out, OutSize, "");
  if (Ctx == nullptr || Name == nullptr) return kInvalidArgument;
  const std::string_view name(Name);
  char *line = nullptr;
  while (MGGetNextFileLine(LogNo, Ctx, &line, kMGSkipHeader) == kOk) {
    // Lines were examined in a work copy of kHeaderWork bytes: text past it
    // takes no part in finding the name.
    std::string_view text(line, strnlen(line, kHeaderWork - 1));
    size_t at = 0;
    while (at < text.size() && vex::msg::IsBlank(text[at])) ++at;
    std::string_view key = text.substr(at);
    key = key.substr(0, key.find('='));
    key = key.substr(0, key.find(' '));
    if (key.size() != name.size() || !vex::msg::StartsWithNoCase(key, name)) continue;
    const char *equals = std::strchr(line, '=');
    if (equals == nullptr) continue;
    const char *value = equals + 1;
    while (vex::msg::IsBlank(*value)) ++value;
    vex::msg::CopyOut(Out, OutSize, value);
  }
  return kOk;
}

}  // extern "C"
