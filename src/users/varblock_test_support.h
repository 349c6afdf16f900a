// varblock_test_support.h - building and reading variable blocks in tests.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vex::users::test {

// A block from its entries: each entry, its NUL, then the closing NUL.
inline std::string make_block(const std::vector<std::string> &entries) {
  std::string block;
  for (const std::string &entry : entries) {
    block += entry;
    block += '\0';
  }
  block += '\0';
  return block;
}

// The entries of a block up to its empty entry (at most size bytes read).
inline std::vector<std::string> entries_of(const char *block, size_t size) {
  std::vector<std::string> entries;
  size_t offset = 0;
  while (offset < size && block[offset] != '\0') {
    const std::string_view rest(block + offset, size - offset);
    const size_t nul = rest.find('\0');
    if (nul == std::string_view::npos) {
      entries.emplace_back("<unterminated>");
      break;
    }
    entries.emplace_back(rest.substr(0, nul));
    offset += nul + 1;
  }
  return entries;
}

}  // namespace vex::users::test
