// varblock_internal.h - walking and building variable blocks within their bounds.
//
// Every block operation goes through these helpers, so none of them reads a
// block past its limit or writes a result past the caller's size.
#pragma once

#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <string_view>

#include "vex/text.h"
#include "vex/users.h"

namespace vex::users {

// The entry that starts at offset, or an empty view at the closing empty
// entry, past the limit, or where the entry is cut by the limit (no NUL).
inline std::string_view entry_at(const char *block, size_t limit, size_t offset) {
  if (block == nullptr || offset >= limit) {
    return {};
  }
  const char *start = block + offset;
  const void *nul = memchr(start, '\0', limit - offset);
  if (nul == nullptr) {
    return {};
  }
  return {start, static_cast<size_t>(static_cast<const char *>(nul) - start)};
}

// Calls visit(entry, offset) for each entry of the block, in order; stops early when visit returns false.
template <typename Visit>
size_t for_each_entry(const char *block, size_t limit, Visit visit) {
  size_t offset = 0;
  for (std::string_view entry = entry_at(block, limit, offset); !entry.empty();
       entry = entry_at(block, limit, offset)) {
    if (!visit(entry, offset)) {
      return offset;
    }
    offset += entry.size() + 1;
  }
  return offset;
}

// Length of the block's entries: the offset of its closing empty entry (or of the cut).
inline size_t block_length(const char *block, size_t limit) {
  return for_each_entry(block, limit, [](std::string_view, size_t) { return true; });
}

// Equal ignoring ASCII case, through the library's case table.
inline bool equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (size_t i = 0; i < a.size(); ++i) {
    if (downCaseArray[static_cast<unsigned char>(a[i])] != downCaseArray[static_cast<unsigned char>(b[i])]) {
      return false;
    }
  }
  return true;
}

// True when entry is "name=..." with name compared ignoring case.
inline bool entry_named(std::string_view entry, std::string_view name) {
  return entry.size() > name.size() && entry[name.size()] == '=' &&
         equal_ignoring_case(entry.substr(0, name.size()), name);
}

// The value of the first entry named name (a view into the block), or no value.
inline bool find_value(const char *block, size_t limit, std::string_view name, std::string_view *value) {
  bool found = false;
  for_each_entry(block, limit, [&](std::string_view entry, size_t) {
    if (entry_named(entry, name)) {
      *value = entry.substr(name.size() + 1);
      found = true;
      return false;
    }
    return true;
  });
  return found;
}

// A result block under construction in a caller's buffer of size bytes.  An
// entry goes in only while the entries stay below size - 1 bytes, so the
// closing empty entry always fits.
class BlockWriter {
 public:
  BlockWriter(char *out, size_t size) : out_(out), size_(size) {}

  // Adds one entry made of the given parts; false (nothing written) when it does not fit.
  bool add(std::string_view first, std::string_view second = {}, std::string_view third = {}) {
    const size_t bytes = first.size() + second.size() + third.size() + 1;
    if (size_ < 2 || bytes >= size_ - 1 - length_) {
      return false;
    }
    char *at = out_ + length_;
    for (std::string_view part : {first, second, third}) {
      // An empty view may have no storage at all.
      if (!part.empty()) {
        memcpy(at, part.data(), part.size());
        at += part.size();
      }
    }
    *at = '\0';
    length_ += bytes;
    return true;
  }

  // Closes the block with its empty entry (an empty block gets a second NUL, when it fits); returns
  // the entries' length.
  size_t finish() {
    if (size_ >= 1) {
      out_[length_] = '\0';
    }
    if (length_ == 0 && size_ >= 2) {
      out_[1] = '\0';
    }
    return length_;
  }

 private:
  char *out_;
  size_t size_;
  size_t length_ = 0;
};

// Builds block with name set to value (null: deleted) into out; the worker of UpdateVariable and MUMVarSet.
size_t update_block(char *out, size_t size, const char *block, size_t limit, const char *name, const char *value);

}  // namespace vex::users
