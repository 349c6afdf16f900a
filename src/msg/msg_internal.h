// msg_internal.h - small pieces shared by the message library's files: case
// and white-space tests, bounded copies, list-node surgery and logging.
#ifndef VEX_MSG_MSG_INTERNAL_H
#define VEX_MSG_MSG_INTERNAL_H

#include <cstddef>
#include <cstring>
#include <string_view>

#include "text/chars.h"
#include "vex/codes.h"
#include "vex/core.h"
#include "vex/msg.h"
#include "vex/text.h"

namespace vex::msg {

// Category of the library's diagnostic lines.
constexpr uint32_t kLogMask = 0x81;
constexpr int kLogLevel = 2;

// Header folding and unfolding use the C locale's white space; settings and
// variable lines only spaces and tabs.
inline bool IsSpace(char c) { return text::is_space(c); }
inline bool IsBlank(char c) { return text::is_blank(c); }

inline unsigned char Lower(char c) { return downCaseArray[static_cast<unsigned char>(c)]; }

// True when Text begins with Prefix, case ignored.
inline bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (Lower(text[i]) != Lower(prefix[i])) return false;
  }
  return true;
}

// True when two NUL-terminated texts agree over Length characters, case
// ignored; both ending early at the same place counts as agreeing.
inline bool EqualOverNoCase(const char *a, const char *b, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    const unsigned char x = Lower(a[i]);
    if (x != Lower(b[i])) return false;
    if (x == '\0') return true;
  }
  return true;
}

// Copies Text into Out (OutSize bytes), cut to fit and terminated; nothing
// for a null Out or a size below 1.
inline void CopyOut(char *out, int outSize, std::string_view text) {
  if (out == nullptr || outSize < 1) return;
  const size_t n = text.size() < static_cast<size_t>(outSize) - 1 ? text.size() : static_cast<size_t>(outSize) - 1;
  std::memmove(out, text.data(), n);
  out[n] = '\0';
}

// Frees one node that is no longer linked into any list.
inline void FreeNode(TextString *node) {
  node->next = nullptr;
  FreeTextStrings(&node, nullptr);
}

// Removes the nodes from First up to (not including) Stop, which follow
// Previous (null: First is the head), keeping head and tail correct.  A
// cursor on a removed node moves to Previous.
void UnlinkRun(TextString **head, TextString **tail, TextString *previous, TextString *first, TextString *stop,
               TextString **cursor);

// The first node after the clause that begins at Node: continuation lines
// are those beginning with white space.
inline TextString *AfterClause(TextString *node) {
  TextString *next = node->next;
  while (next != nullptr && IsSpace(next->text[0])) next = next->next;
  return next;
}

// Opens or creates FileName with Owner, read and write, not shared,
// FileRetryCount retries.  kFileNotOpen for a null or empty name or a
// failed create (*Handle null); *LayerCode (when given) receives the file
// layer's own code of the create.
int CreateForWriting(void *owner, const char *fileName, FileHandleEntry **handle, int *layerCode = nullptr);

// The folding limit of inserted and replaced clauses (the service setting MaxLineLen).
int MaxLineLen();

}  // namespace vex::msg

#endif  // VEX_MSG_MSG_INTERNAL_H
