// varblock_merge.cpp - merging two variable blocks, and two comma lists of names.
#include <cstring>
#include <string_view>

#include "users/varblock_internal.h"
#include "vex/codes.h"
#include "vex/text.h"
#include "vex/users.h"

namespace vex::users {
namespace {

// Variables whose old value always wins over a new one.
constexpr std::string_view kKeptVariables[] = {"Aliases=", "Password="};

// starts_ignoring_case - whether text begins with prefix, ignoring case
bool starts_ignoring_case(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && equal_ignoring_case(text.substr(0, prefix.size()), prefix);
}

// takes - whether an old entry takes a new one: same text, or the same kept variable
bool takes(std::string_view old_entry, std::string_view new_entry) {
  for (std::string_view kept : kKeptVariables) {
    if (starts_ignoring_case(old_entry, kept)) {
      return starts_ignoring_case(new_entry, kept);
    }
  }
  return old_entry == new_entry;
}

// copy_block - a whole block into the writer, entry by entry
size_t copy_block(BlockWriter &writer, const char *block) {
  for_each_entry(block, kVarBlockSize, [&](std::string_view entry, size_t) {
    writer.add(entry);
    return true;
  });
  return writer.finish();
}

// AliasWriter - joins list items with "," into a caller's buffer, keeping room for both NULs
class AliasWriter {
 public:
  AliasWriter(char *out, size_t size) : out_(out), size_(size) {}

  // Adds one item when it fits with its separator and both NULs.
  void add(std::string_view item) {
    const size_t bytes = item.size() + (length_ > 0 ? 1 : 0);
    if (size_ < 2 || bytes > size_ - 2 - length_) {
      return;
    }
    if (length_ > 0) {
      out_[length_++] = ',';
    }
    memcpy(out_ + length_, item.data(), item.size());
    length_ += item.size();
  }

  // Ends the text with its NUL and the extra one.
  void finish() {
    out_[length_] = '\0';
    if (length_ + 1 < size_) {
      out_[length_ + 1] = '\0';
    }
  }

 private:
  char *out_;
  size_t size_;
  size_t length_ = 0;
};

// AliasList - a comma list copied into a work buffer and split into items
struct AliasList {
  char work[kAliasListWork];
  char *items[kAliasListItems];
  int count = 0;

  explicit AliasList(const char *list) {
    Strcpy(work, list, kAliasListWork);
    count = kAliasListItems;
    if (ParseLine(work, items, &count, ",", 0) == kInvalidArgument) {
      count = 0;
    }
  }

  // holds - whether an item equal to text (ignoring case) is in the list
  bool holds(std::string_view text) const {
    for (int i = 0; i < count; ++i) {
      if (equal_ignoring_case(items[i], text)) {
        return true;
      }
    }
    return false;
  }
};

}  // namespace
}  // namespace vex::users

using vex::users::BlockWriter;
using vex::users::entry_at;
using vex::users::for_each_entry;

extern "C" {

// MergeVariables - old entries first, then the new ones the old did not take
VEX_API int MergeVariables(char *Out, const char *New, const char *Old) {
  if (Out == nullptr) {
    return 0;
  }
  BlockWriter writer(Out, kVarBlockSize);
  if (entry_at(Old, kVarBlockSize, 0).empty()) {
    return static_cast<int>(vex::users::copy_block(writer, New));
  }
  if (entry_at(New, kVarBlockSize, 0).empty()) {
    return static_cast<int>(vex::users::copy_block(writer, Old));
  }
  bool taken[kMergeNewEntries] = {};
  for_each_entry(Old, kVarBlockSize, [&](std::string_view old_entry, size_t) {
    writer.add(old_entry);
    size_t index = 0;
    for_each_entry(New, kVarBlockSize, [&](std::string_view new_entry, size_t) {
      if (index >= kMergeNewEntries) {
        return false;
      }
      if (!taken[index] && vex::users::takes(old_entry, new_entry)) {
        taken[index] = true;
        return false;
      }
      ++index;
      return true;
    });
    return true;
  });
  size_t index = 0;
  for_each_entry(New, kVarBlockSize, [&](std::string_view new_entry, size_t) {
    if (index >= kMergeNewEntries || !taken[index]) {
      writer.add(new_entry);
    }
    ++index;
    return true;
  });
  return static_cast<int>(writer.finish());
}

// MergeAliases - old items, then the new items that are not among them
VEX_API int MergeAliases(char *Out, int Size, const char *Old, const char *New) {
  if (Out == nullptr || Size < 1) {
    return kOk;
  }
  vex::users::AliasWriter writer(Out, static_cast<size_t>(Size));
  if (Old == nullptr || New == nullptr) {
    // One list alone is the result as it stands, cut so that both NULs fit.
    const char *only = Old != nullptr ? Old : New;
    if (only != nullptr && Size >= 2) {
      writer.add(std::string_view(only, strnlen(only, static_cast<size_t>(Size) - 2)));
    }
    writer.finish();
    return kOk;
  }
  const vex::users::AliasList old_list(Old);
  const vex::users::AliasList new_list(New);
  for (int i = 0; i < old_list.count; ++i) {
    writer.add(old_list.items[i]);
  }
  for (int i = 0; i < new_list.count; ++i) {
    if (!old_list.holds(new_list.items[i])) {
      writer.add(new_list.items[i]);
    }
  }
  writer.finish();
  return kOk;
}

}  // extern "C"
