// remove.cpp - taking clauses out of a header list: one by name, and every
// request for a read receipt.
#include <string_view>

#include "msg/msg_internal.h"

namespace vex::msg {
namespace {

// Receipt requests that a list or a reply must not pass on.
constexpr std::string_view kReceiptFields[] = {"Return-Receipt-To:", "X-Confirm-Reading-To:", "X-pmrc:", "X-pmrqc:"};

// IsReceiptRequest - the first line of a receipt-request clause
bool IsReceiptRequest(const char *text) {
  const std::string_view line(text);
  for (std::string_view field : kReceiptFields) {
    if (StartsWithNoCase(line, field)) return true;
  }
  return false;
}

}  // namespace

// UnlinkRun - free the nodes First..Stop (exclusive) that follow Previous
void UnlinkRun(TextString **head, TextString **tail, TextString *previous, TextString *first, TextString *stop,
               TextString **cursor) {
  if (previous != nullptr) {
    previous->next = stop;
  } else {
    *head = stop;
  }
  if (stop == nullptr) *tail = previous;
  for (TextString *node = first; node != stop;) {
    TextString *after = node->next;
    // A reader standing on a removed line goes on after the removed run.
    if (cursor != nullptr && *cursor == node) *cursor = previous;
    FreeNode(node);
    node = after;
  }
}

}  // namespace vex::msg

extern "C" {

// MGRemoveClause - remove the first clause named Name
VEX_API int MGRemoveClause(int LogNo, MGContext *Ctx, const char *Name) {
  (void)LogNo;
  if (Ctx == nullptr || Name == nullptr) return kInvalidArgument;
  const std::string_view name(Name);
  TextString *previous = nullptr;
  for (TextString *node = Ctx->HeaderHead; node != nullptr; previous = node, node = node->next) {
    if (!vex::msg::StartsWithNoCase(node->text, name)) continue;
    vex::msg::UnlinkRun(&Ctx->HeaderHead, &Ctx->HeaderTail, previous, node, vex::msg::AfterClause(node),
                        &Ctx->LineCursor);
    return kOk;
  }
  return kMGNothingRemoved;
}

// MGRemoveReceipts - remove every read-receipt request
VEX_API int MGRemoveReceipts(int LogNo, MGContext *Ctx) {
  (void)LogNo;
  if (Ctx == nullptr) return kInvalidArgument;
  TextString *previous = nullptr;
  TextString *node = Ctx->HeaderHead;
  while (node != nullptr) {
    if (!vex::msg::IsReceiptRequest(node->text)) {
      previous = node;
      node = node->next;
      continue;
    }
    TextString *stop = vex::msg::AfterClause(node);
    vex::msg::UnlinkRun(&Ctx->HeaderHead, &Ctx->HeaderTail, previous, node, stop, &Ctx->LineCursor);
    node = stop;
  }
  return kOk;
}

}  // extern "C"
