// clause_edit_fuzz.cpp - the header editors over a header made of the
// input: MGAddSectionClause, MGReplaceSectionClause (by name and by
// length), MGReplaceInHeader and MGRemoveClause, at several folding limits
// set through the MaxLineLen setting.  The list must stay well formed:
// head and tail agree, and every node's text is terminated.
//
// Input: a selector byte (limit and flags), then NUL-separated parts: the
// header lines (CR LF or LF separated), the line to add, the line to
// replace with, the name to remove.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "vex/codes.h"
#include "vex/config.h"
#include "vex/msg.h"
#include "vex/text.h"

namespace {

constexpr int kLimits[] = {0, 1, 2, 5, 20, 78, 998};

// CheckList - head, tail and the links agree
void CheckList(TextString *head, TextString *tail) {
  if ((head == nullptr) != (tail == nullptr)) __builtin_trap();
  TextString *last = nullptr;
  for (TextString *node = head; node != nullptr; node = node->next) {
    (void)std::strlen(node->text);
    last = node;
  }
  if (last != tail) __builtin_trap();
}

// AddLines - the header part of the input as a list, one node per line
void AddLines(std::string_view text, TextString **head, TextString **tail) {
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string line(text.substr(0, end));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    AddTextString(head, tail, line.c_str());
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > vex::fuzz::kMaxInput) return 0;
  InitialiseMessages();
  vex::fuzz::Reader reader(data, size);
  const uint8_t selector = reader.Byte();
  const int limit = kLimits[selector % (sizeof kLimits / sizeof kLimits[0])];
  const int append = (selector >> 3) & 1;
  const int by_name = (selector >> 4) & 1;
  const int replace = (selector >> 5) & 1;
  const int compare_length = selector >> 6;
  const auto parts = vex::fuzz::Split(reader.Rest(), 4);

  SetIntValue(SvcGlobalInts, "MaxLineLen", limit);

  TextString *head = nullptr;
  TextString *tail = nullptr;
  AddLines(parts[0], &head, &tail);
  CheckList(head, tail);
  MGAddSectionClause(0, parts[1].c_str(), limit, append, &head, &tail);
  CheckList(head, tail);
  TextString *cursor = head;
  MGReplaceSectionClause(0, parts[2].c_str(), by_name, compare_length, limit, replace, &head, &tail, &cursor);
  CheckList(head, tail);
  MGClearSectionHeader(&head, &tail);

  // The same edits on a context's list, with the limit from the setting.
  MGContext ctx;
  MGInit(0, &ctx, nullptr, 0);
  AddLines(parts[0], &ctx.HeaderHead, &ctx.HeaderTail);
  ctx.LineCursor = ctx.HeaderTail;
  MGAddHeaderClause(0, &ctx, parts[1].c_str(), limit, append);
  MGReplaceInHeader(0, &ctx, parts[2].c_str(), by_name, compare_length, replace);
  CheckList(ctx.HeaderHead, ctx.HeaderTail);
  MGRemoveClause(0, &ctx, parts[3].c_str());
  CheckList(ctx.HeaderHead, ctx.HeaderTail);
  MGRemoveReceipts(0, &ctx);
  CheckList(ctx.HeaderHead, ctx.HeaderTail);
  // The cursor must still designate a node of the list (or none).
  if (ctx.LineCursor != nullptr && ctx.LineCursor != MG_END_OF_HEADER) {
    bool found = false;
    for (TextString *node = ctx.HeaderHead; node != nullptr; node = node->next) found = found || node == ctx.LineCursor;
    if (!found) __builtin_trap();
  }
  MGRelease(0, &ctx, 0);

  SetIntValue(SvcGlobalInts, "MaxLineLen", 0);
  return 0;
}
