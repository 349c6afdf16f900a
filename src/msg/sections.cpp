// sections.cpp - the header of one MIME part, read into a list of its own.
#include "msg/msg_internal.h"

extern "C" {

// MGReadSectionHeader - a part's header from where the context stands
VEX_API int MGReadSectionHeader(int LogNo, MGContext *Ctx, TextString **Head, TextString **Tail) {
  if (Head == nullptr || Tail == nullptr) return kInvalidArgument;
  *Head = nullptr;
  *Tail = nullptr;
  if (Ctx == nullptr) return kInvalidArgument;
  char *line = nullptr;
  int code;
  while ((code = MGGetNextMsgLine(LogNo, Ctx, &line)) == kOk && line[0] != '\0') {
    code = AddTextString(Head, Tail, line);
    if (code != kOk) break;
  }
  return code;
}

// MGClearSectionHeader - free a part's header list
VEX_API void MGClearSectionHeader(TextString **Head, TextString **Tail) {
  if (Head == nullptr) {
    if (Tail != nullptr) *Tail = nullptr;
    return;
  }
  FreeTextStrings(Head, Tail);
}

// MGFindSectionClause - a clause of a part's header
VEX_API int MGFindSectionClause(int LogNo, const char *Name, char *Out, int OutSize, TextString *Head) {
  if (Head == nullptr) return 0;
  TextString *position = Head;
  return MGFindClauseFromPosition(LogNo, Name, &position, 0, Out, OutSize);
}

}  // extern "C"
