// varblock.cpp - reading, setting and appending the variables of an account's block.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

#include "users/varblock_internal.h"
#include "vex/codes.h"
#include "vex/users.h"

namespace vex::users {

// update_block - copy the block with every entry of name replaced or dropped
size_t update_block(char *out, size_t size, const char *block, size_t limit, const char *name, const char *value) {
  BlockWriter writer(out, size);
  const std::string_view wanted = name != nullptr ? name : "";
  if (wanted.empty()) {
    for_each_entry(block, limit, [&](std::string_view entry, size_t) {
      writer.add(entry);
      return true;
    });
    return writer.finish();
  }
  const std::string_view text = value != nullptr ? value : "";
  bool matched = false;
  for_each_entry(block, limit, [&](std::string_view entry, size_t) {
    if (!entry_named(entry, wanted)) {
      writer.add(entry);
    } else {
      matched = true;
      if (value != nullptr) {
        writer.add(wanted, "=", text);
      }
    }
    return true;
  });
  if (!matched && value != nullptr) {
    writer.add(wanted, "=", text);
  }
  return writer.finish();
}

}  // namespace vex::users

using vex::users::find_value;

extern "C" {

// MUMVarGet - pointer to a variable's value inside the block
VEX_API int MUMVarGet(char *Block, const char *Name, char **Value) {
  if (Value != nullptr) {
    *Value = nullptr;
  }
  if (Name == nullptr || strnlen(Name, kVarBlockSize) >= kVarBlockSize) {
    return kVarNotFound;
  }
  std::string_view value;
  if (!find_value(Block, kVarBlockSize, Name, &value)) {
    return kVarNotFound;
  }
  if (Value != nullptr) {
    *Value = Block + (value.data() - Block);
  }
  return kOk;
}

// MUMVarFind - bounded copy of a variable's value
VEX_API int MUMVarFind(const char *Block, const char *Name, char *Out, int Size) {
  std::string_view value;
  if (Name == nullptr || !find_value(Block, kVarBlockSize, Name, &value)) {
    return 0;
  }
  if (Out != nullptr && Size > 0) {
    const size_t n = value.size() < static_cast<size_t>(Size) ? value.size() : static_cast<size_t>(Size) - 1;
    memcpy(Out, value.data(), n);
    Out[n] = '\0';
  }
  return 1;
}

// UpdateVariable - the block with one variable set or deleted, built in Out
VEX_API int UpdateVariable(char *Out, int Size, const char *Block, const char *Name, const char *Value) {
  if (Out == nullptr || Size < 1) {
    return 0;
  }
  return static_cast<int>(vex::users::update_block(Out, static_cast<size_t>(Size), Block, kVarBlockSize, Name, Value));
}

// MUMVarSet - set or delete one variable of the block in place
VEX_API int MUMVarSet(char *Block, int Size, const char *Name, const char *Value) {
  if (Block == nullptr || Size < 1) {
    return kOk;
  }
  const size_t size = static_cast<size_t>(Size);
  // The new block is built beside the old one, which it is read from.
  char local[kVarBlockSize];
  std::unique_ptr<char, decltype(&free)> heap(nullptr, &free);
  char *work = local;
  if (size > sizeof local) {
    heap.reset(static_cast<char *>(malloc(size)));
    if (heap == nullptr) {
      return kOk;  // No room to build the change in: the block stays as it was.
    }
    work = heap.get();
  }
  const size_t length = vex::users::update_block(work, size, Block, size, Name, Value);
  // The entries and their closing empty entry; an empty block keeps its second NUL when it fits.
  memcpy(Block, work, length == 0 && size >= 2 ? 2 : length + 1);
  return kOk;
}

// AddOption - append a ready-made entry when it fits
VEX_API int AddOption(char *Block, const char *Entry, int Size) {
  if (Block == nullptr || Entry == nullptr || *Entry == '\0') {
    return 0;
  }
  const size_t limit = Size > 0 ? static_cast<size_t>(Size) : 0;
  const size_t length = vex::users::block_length(Block, limit);
  const size_t entry_length = strlen(Entry);
  const size_t needed = length + entry_length + 2;
  if (Size < 1 || needed >= limit) {
    return needed > static_cast<size_t>(INT32_MAX) ? INT32_MAX : static_cast<int>(needed);
  }
  memcpy(Block + length, Entry, entry_length);
  Block[length + entry_length] = '\0';
  Block[length + entry_length + 1] = '\0';
  return 0;
}

}  // extern "C"
