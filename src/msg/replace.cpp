// replace.cpp - putting a clause in the place of an existing one, or
// appending it when there is none.
#include <cstring>

#include "msg/msg_internal.h"

extern "C" {

// MGReplaceSectionClause - replace a clause in place, or add it
VEX_API int MGReplaceSectionClause(int LogNo, const char *Line, int ByName, int CompareLength, int MaxLen,
                                   int Replace, TextString **Head, TextString **Tail, TextString **Cursor) {
  if (Line == nullptr || Head == nullptr || Tail == nullptr) return kInvalidArgument;
  size_t length = CompareLength > 0 ? static_cast<size_t>(CompareLength) : 0;
  if (ByName) {
    const char *colon = std::strchr(Line, ':');
    length = colon != nullptr ? static_cast<size_t>(colon - Line) + 1 : std::strlen(Line);
  }
  TextString *previous = nullptr;
  TextString *found = *Head;
  while (found != nullptr && !vex::msg::EqualOverNoCase(found->text, Line, length)) {
    previous = found;
    found = found->next;
  }
  if (found == nullptr) return MGAddSectionClause(LogNo, Line, MaxLen, 1, Head, Tail);
  if (!Replace) return kOk;

  // Take the old clause out with its continuation lines, remembering
  // whether a reader stood on it, and fold the new one onto what precedes it.
  TextString *rest = vex::msg::AfterClause(found);
  TextString *old_tail = rest != nullptr ? *Tail : nullptr;
  bool reader_on_old = false;
  for (TextString *node = found; Cursor != nullptr && node != rest; node = node->next) {
    if (*Cursor == node) reader_on_old = true;
  }
  vex::msg::UnlinkRun(Head, Tail, previous, found, rest, nullptr);
  if (previous != nullptr) {
    previous->next = nullptr;
    *Tail = previous;
  } else {
    *Head = nullptr;
    *Tail = nullptr;
  }
  const int code = MGAddSectionClause(LogNo, Line, MaxLen, 1, Head, Tail);
  // A reader on the old clause goes on after the new one.
  if (reader_on_old) *Cursor = *Tail;
  if (rest != nullptr) {
    if (*Tail != nullptr) {
      (*Tail)->next = rest;
    } else {
      *Head = rest;
    }
    *Tail = old_tail;
  }
  if (code != kOk) {
    LogMes(&LogInfo, vex::msg::kLogLevel, vex::msg::kLogMask, "%d MGReplaceSectionClause failed : %d", LogNo, code);
  }
  return code;
}

// MGReplaceInHeaderEx - replace or add a clause of the context's header
VEX_API int MGReplaceInHeaderEx(int LogNo, MGContext *Ctx, const char *Line, int ByName, int CompareLength,
                                int MaxLen, int Replace) {
  if (Ctx == nullptr) return kInvalidArgument;
  return MGReplaceSectionClause(LogNo, Line, ByName, CompareLength, MaxLen, Replace, &Ctx->HeaderHead,
                                &Ctx->HeaderTail, &Ctx->LineCursor);
}

// MGReplaceInHeader - the same, folded at the configured line length
VEX_API int MGReplaceInHeader(int LogNo, MGContext *Ctx, const char *Line, int ByName, int CompareLength,
                              int Replace) {
  return MGReplaceInHeaderEx(LogNo, Ctx, Line, ByName, CompareLength, vex::msg::MaxLineLen(), Replace);
}

}  // extern "C"
