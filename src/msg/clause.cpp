// clause.cpp - unfolding a header clause from its continuation lines and
// finding a clause by its field name.
#include <cstring>
#include <string_view>

#include "msg/msg_internal.h"

namespace vex::msg {
namespace {

// ValueAfterName - where the value of a clause named Name begins, or null
// when the unfolded clause is not one of Name's
const char *ValueAfterName(std::string_view name, const char *clause) {
  if (!StartsWithNoCase(std::string_view(clause, strnlen(clause, name.size())), name)) return nullptr;
  std::string_view trimmed = name;
  while (!trimmed.empty() && IsSpace(trimmed.back())) trimmed.remove_suffix(1);
  if (!trimmed.empty() && trimmed.back() == ':') return clause + name.size();
  if (name.empty()) {
    const char *colon = std::strchr(clause, ':');
    return colon != nullptr ? colon + 1 : nullptr;
  }
  // A name given without its colon: the clause must go on with optional
  // white space and at least one colon ("From" does not find "Fromage:").
  const char *at = clause + name.size();
  while (IsSpace(*at)) ++at;
  if (*at != ':') return nullptr;
  while (*at == ':') ++at;
  return at;
}

// CannotMatch - a cheap look at the first line alone: when it already
// disagrees with the name, unfolding the clause can change nothing
bool CannotMatch(std::string_view name, const char *first) {
  for (size_t i = 0; i < name.size(); ++i) {
    if (first[i] == '\0') return false;  // the name may go on in a continuation
    if (Lower(first[i]) != Lower(name[i])) return true;
  }
  return false;
}

}  // namespace
}  // namespace vex::msg

extern "C" {

// MGGetHeaderClause - one clause, unfolded, and the node after it
VEX_API TextString *MGGetHeaderClause(int LogNo, TextString *Node, char *Out, int OutSize) {
  if (Node == nullptr) {
    vex::msg::CopyOut(Out, OutSize, "");
    return nullptr;
  }
  if (Out == nullptr || OutSize < 1) return vex::msg::AfterClause(Node);
  const size_t room = static_cast<size_t>(OutSize) - 1;
  size_t length = strnlen(Node->text, room);
  std::memmove(Out, Node->text, length);
  bool overflow = Node->text[length] != '\0';
  TextString *next = Node->next;
  for (; next != nullptr && vex::msg::IsSpace(next->text[0]); next = next->next) {
    if (overflow) continue;
    const size_t piece = strnlen(next->text, room - length);
    std::memmove(Out + length, next->text, piece);
    length += piece;
    overflow = next->text[piece] != '\0';
  }
  Out[length] = '\0';
  if (overflow) {
    LogMes(&LogInfo, vex::msg::kLogLevel, vex::msg::kLogMask,
           "%d MGGetHeaderClause failed : continuation lines exceeded storage", LogNo);
  }
  return next;
}

// MGFindClauseFromPositionEx - next clause named Name from a position
VEX_API int MGFindClauseFromPositionEx(int LogNo, const char *Name, TextString **Position, int Update, char *Work,
                                       int WorkSize, char *Out, int OutSize) {
  if (Position == nullptr || Name == nullptr || Work == nullptr || WorkSize < 1) return 0;
  const std::string_view name(Name);
  int found = 0;
  TextString *next = nullptr;
  for (TextString *node = *Position; !found && node != nullptr && node->text[0] != '\0'; node = next) {
    if (vex::msg::CannotMatch(name, node->text)) {
      next = vex::msg::AfterClause(node);
      continue;
    }
    next = MGGetHeaderClause(LogNo, node, Work, WorkSize);
    const char *value = vex::msg::ValueAfterName(name, Work);
    if (value == nullptr) continue;
    found = 1;
    if (vex::msg::IsSpace(*value)) ++value;
    vex::msg::CopyOut(Out, OutSize, value);
  }
  if (Update) *Position = next;
  return found;
}

// MGFindClauseFromPosition - the same with a 1024-byte work buffer
VEX_API int MGFindClauseFromPosition(int LogNo, const char *Name, TextString **Position, int Update, char *Out,
                                     int OutSize) {
  char work[kMGClauseWork];
  return MGFindClauseFromPositionEx(LogNo, Name, Position, Update, work, sizeof(work), Out, OutSize);
}

// MGFindClause - a clause anywhere in the header
VEX_API int MGFindClause(int LogNo, MGContext *Ctx, const char *Name, char *Out, int OutSize) {
  if (Ctx == nullptr) return 0;
  TextString *position = Ctx->HeaderHead;
  return MGFindClauseFromPosition(LogNo, Name, &position, 0, Out, OutSize);
}

// MGFindNextClause - the next clause from the line cursor, moving it on
VEX_API int MGFindNextClause(int LogNo, MGContext *Ctx, const char *Name, char *Out, int OutSize) {
  if (Ctx == nullptr || Ctx->LineCursor == MG_END_OF_HEADER) return 0;
  TextString *position = Ctx->LineCursor != nullptr ? Ctx->LineCursor : Ctx->HeaderHead;
  const int found = MGFindClauseFromPosition(LogNo, Name, &position, 1, Out, OutSize);
  // A search that ran past the last header node leaves the cursor at the
  // end-of-header mark, never at null: null means "before the first line",
  // and a caller looping "while found" on a clause in the last line would
  // otherwise find it again for ever.
  Ctx->LineCursor = position != nullptr ? position : MG_END_OF_HEADER;
  return found;
}

}  // extern "C"
