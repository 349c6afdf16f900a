// fold.cpp - adding a clause to a header list folded at a line length:
// address lists break after a comma, other fields before white space.
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "msg/msg_internal.h"
#include "vex/config.h"

namespace vex::msg {
namespace {

// Folding limit when the service setting is not set.
constexpr int32_t kDefaultMaxLineLen = 78;
// Pieces of ordinary length are built here; longer ones on the heap.
constexpr size_t kPieceWork = kHeaderWork + 2;

// IsBlankOnly - a piece made only of spaces and tabs
bool IsBlankOnly(std::string_view piece) {
  for (char c : piece) {
    if (!IsBlank(c)) return false;
  }
  return true;
}

// Collects the folded pieces of one line at the end of a list.
class Folder {
 public:
  Folder(TextString **head, TextString **tail) : head_(head), tail_(tail) {}

  // Add - store one piece, with a space in front when asked; false when out of memory
  bool Add(std::string_view piece, bool lead_space) {
    if (IsBlankOnly(piece)) return true;
    const size_t length = piece.size() + (lead_space ? 1 : 0);
    char stack[kPieceWork];
    char *text = stack;
    if (length + 1 > sizeof(stack)) {
      text = static_cast<char *>(std::malloc(length + 1));
      if (text == nullptr) return false;
    }
    size_t at = 0;
    if (lead_space) text[at++] = ' ';
    std::memcpy(text + at, piece.data(), piece.size());
    text[length] = '\0';
    const bool added = AddTextString(head_, tail_, text) == kOk;
    if (text != stack) std::free(text);
    if (added) ++count_;
    return added;
  }

  int count() const { return count_; }

 private:
  TextString **head_;
  TextString **tail_;
  int count_ = 0;
};

// FoldInto - cut Line into pieces of at most about MaxLen and add them
int FoldInto(std::string_view line, int maxLen, Folder &folder) {
  if (maxLen < 1) return folder.Add(line, false) ? int{kOk} : int{kOutOfMemory};
  const size_t found = line.find(':');
  const size_t colon = found == std::string_view::npos ? 0 : found;
  bool address_mode = StartsWithNoCase(line, "To:") || StartsWithNoCase(line, "Cc:") || StartsWithNoCase(line, "Bcc:");
  size_t limit = static_cast<size_t>(maxLen);
  size_t start = 0;
  bool first = true;
  while (line.size() - start > limit) {
    const size_t candidate = start + limit;
    size_t cut = 0;  // end of the piece (exclusive); 0 while no break is known
    if (address_mode && line[candidate] != ',' && candidate > colon) {
      size_t at = candidate;
      while (at > colon && line[at] != ',') --at;
      if (line[at] == ',' && at != colon + 1 && at != candidate) {
        cut = at + 1;
      } else {
        address_mode = false;
      }
    }
    if (cut == 0 && candidate > colon) {
      // White space right after the colon is no break: the field name
      // never stands alone on a line.
      size_t at = candidate;
      while (at > colon + 1 && !IsSpace(line[at])) --at;
      if (at > colon + 1) cut = at;
    }
    if (cut <= start) {
      // No break point: cut one short of the limit and keep the shorter
      // limit.  A piece takes at least one character, so limits of 1 and 2
      // still come to an end.
      cut = start + (limit > 1 ? limit - 1 : 1);
      if (limit > 1) --limit;
    }
    const std::string_view piece = line.substr(start, cut - start);
    const bool lead_space = !first && !IsSpace(piece.empty() ? '\0' : piece[0]);
    if (lead_space) ++limit;
    if (!folder.Add(piece, lead_space)) return kOutOfMemory;
    start = cut;
    first = false;
  }
  if (start < line.size()) {
    const std::string_view piece = line.substr(start);
    const bool lead_space = !first && !IsSpace(piece[0]);
    if (!folder.Add(piece, lead_space)) return kOutOfMemory;
  }
  return kOk;
}

}  // namespace

// MaxLineLen - the configured folding limit
int MaxLineLen() {
  int32_t value = kDefaultMaxLineLen;
  GetIntValue(SvcGlobalInts, "MaxLineLen", &value);
  return value;
}

}  // namespace vex::msg

extern "C" {

// MGAddSectionClause - fold a line into a list, at its end or its front
VEX_API int MGAddSectionClause(int LogNo, const char *Line, int MaxLen, int Append, TextString **Head,
                               TextString **Tail) {
  (void)LogNo;
  if (Line == nullptr || Head == nullptr || Tail == nullptr) return kInvalidArgument;
  if (Append) {
    vex::msg::Folder folder(Head, Tail);
    return vex::msg::FoldInto(Line, MaxLen, folder);
  }
  TextString *new_head = nullptr;
  TextString *new_tail = nullptr;
  vex::msg::Folder folder(&new_head, &new_tail);
  const int code = vex::msg::FoldInto(Line, MaxLen, folder);
  if (new_head != nullptr) {
    // The new lines go in front; what was stored before a failure stays.
    new_tail->next = *Head;
    if (*Head == nullptr) *Tail = new_tail;
    *Head = new_head;
  }
  return code;
}

// MGAddHeaderClause - fold a line into the context's header list
VEX_API int MGAddHeaderClause(int LogNo, MGContext *Ctx, const char *Line, int MaxLen, int Append) {
  if (Ctx == nullptr) return kInvalidArgument;
  return MGAddSectionClause(LogNo, Line, MaxLen, Append, &Ctx->HeaderHead, &Ctx->HeaderTail);
}

}  // extern "C"
