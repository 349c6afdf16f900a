// varblock_iter.cpp - walking the entries of a block, all of them or those whose name matches a pattern.
#include <cstring>
#include <string_view>

#include "users/varblock_internal.h"
#include "vex/codes.h"
#include "vex/text.h"
#include "vex/users.h"

namespace vex::users {
namespace {

// start_offset - where a walk resumes: the block's start, or the position if it lies inside the block
bool start_offset(const char *block, const char *position, size_t *offset) {
  if (position == nullptr) {
    *offset = 0;
    return true;
  }
  // A position outside the block cannot come from an earlier call on it.
  if (position < block || position >= block + kVarBlockSize) {
    return false;
  }
  *offset = static_cast<size_t>(position - block);
  return true;
}

// end_walk - reset the position and report the end of the block
int end_walk(char **position, char **entry, char **value) {
  *position = nullptr;
  *entry = nullptr;
  *value = nullptr;
  return kVarEndOfBlock;
}

}  // namespace
}  // namespace vex::users

using vex::users::end_walk;
using vex::users::entry_at;
using vex::users::start_offset;

extern "C" {

// MUMVarNext - the entry at the position, and whether another follows
VEX_API int MUMVarNext(char *Block, char **Position, char **Entry, char **Value) {
  if (Position == nullptr || Entry == nullptr || Value == nullptr) {
    return kVarEndOfBlock;
  }
  size_t offset = 0;
  if (Block == nullptr || !start_offset(Block, *Position, &offset)) {
    return end_walk(Position, Entry, Value);
  }
  const std::string_view entry = entry_at(Block, kVarBlockSize, offset);
  if (entry.empty()) {
    return end_walk(Position, Entry, Value);
  }
  char *start = Block + offset;
  *Entry = start;
  char *equals = static_cast<char *>(memchr(start, '=', entry.size()));
  if (equals == nullptr) {
    *Value = nullptr;
    *Position = nullptr;
    return kVarEndOfBlock;
  }
  *Value = equals + 1;
  const size_t next = offset + entry.size() + 1;
  if (entry_at(Block, kVarBlockSize, next).empty()) {
    *Position = nullptr;
    return kVarEndOfBlock;
  }
  *Position = Block + next;
  return kOk;
}

// MUMVarNextLike - the next entry whose name matches a wildcard pattern
VEX_API int MUMVarNextLike(char *Block, const char *Pattern, char **Position, char **Entry, char **Value) {
  if (Position == nullptr || Entry == nullptr || Value == nullptr) {
    return kVarEndOfBlock;
  }
  size_t offset = 0;
  if (Block == nullptr || Pattern == nullptr || !start_offset(Block, *Position, &offset)) {
    return end_walk(Position, Entry, Value);
  }
  char name[kVarBlockSize];
  for (std::string_view entry = entry_at(Block, kVarBlockSize, offset); !entry.empty();
       entry = entry_at(Block, kVarBlockSize, offset)) {
    const size_t equals = entry.find('=');
    const size_t name_length = equals == std::string_view::npos ? entry.size() : equals;
    // The block itself is at most kVarBlockSize bytes, so a name always fits.
    memcpy(name, entry.data(), name_length);
    name[name_length] = '\0';
    if (WildCardMatch(name, Pattern) != 0) {
      char *start = Block + offset;
      *Entry = start;
      *Value = equals == std::string_view::npos ? start + entry.size() : start + equals + 1;
      *Position = start + entry.size() + 1;
      return kOk;
    }
    offset += entry.size() + 1;
  }
  return end_walk(Position, Entry, Value);
}

}  // extern "C"
