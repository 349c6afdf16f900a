// var_block_fuzz.cpp - account variable blocks made of the input: the
// iterators MUMVarNext and MUMVarNextLike, MUMVarSet, MUMVarGet,
// MergeVariables and MergeAliases.  Blocks lie in kVarBlockSize buffers,
// padded with NULs (a closed block) or with letters (a block that lacks its
// empty entry and must be cut at the buffer's end).
//
// Input: a selector byte, lengths of name, value and pattern, those three
// texts, two bytes placing the split between the old and the new block,
// then the blocks' bytes.
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "vex/users.h"

namespace {

// Entries a block of kVarBlockSize bytes can hold, and then some.
constexpr int kMaxEntries = kVarBlockSize;

// Block - Bytes in a kVarBlockSize buffer, padded as the selector says
std::vector<char> Block(std::string_view bytes, bool closed) {
  std::vector<char> block(kVarBlockSize, closed ? '\0' : 'v');
  std::memcpy(block.data(), bytes.data(), std::min(bytes.size(), block.size()));
  return block;
}

// Inside - trap unless P (when set) lies inside Block
void Inside(const std::vector<char> &block, const char *p) {
  if (p != nullptr && (p < block.data() || p >= block.data() + block.size())) __builtin_trap();
}

// Iterate - walk the block with MUMVarNext or MUMVarNextLike
void Iterate(std::vector<char> &block, const char *pattern) {
  char *position = nullptr;
  char *entry = nullptr;
  char *value = nullptr;
  for (int i = 0; i < kMaxEntries; ++i) {
    const int result = pattern == nullptr ? MUMVarNext(block.data(), &position, &entry, &value)
                                          : MUMVarNextLike(block.data(), pattern, &position, &entry, &value);
    Inside(block, entry);
    Inside(block, value);
    Inside(block, position);
    if (result != 0) return;
  }
  __builtin_trap();  // the iteration never ended
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > vex::fuzz::kMaxInput) return 0;
  vex::fuzz::Reader reader(data, size);
  const uint8_t selector = reader.Byte();
  const size_t name_length = reader.Byte() % 64;
  const size_t value_length = reader.Byte();
  const size_t pattern_length = reader.Byte() % 32;
  const std::string name(reader.Take(name_length));
  const std::string value(reader.Take(value_length));
  const std::string pattern(reader.Take(pattern_length));
  const size_t split_at = static_cast<size_t>(reader.Byte()) << 8 | reader.Byte();
  const std::string_view rest = reader.Rest();
  const std::string_view old_bytes = rest.substr(0, std::min(split_at, rest.size()));
  const std::string_view new_bytes = rest.substr(old_bytes.size());
  const bool closed = (selector & 1) != 0;

  std::vector<char> old_block = Block(old_bytes, closed);
  std::vector<char> new_block = Block(new_bytes, (selector & 2) != 0);
  Iterate(old_block, nullptr);
  Iterate(old_block, pattern.c_str());
  char *found = nullptr;
  MUMVarGet(old_block.data(), name.c_str(), &found);
  Inside(old_block, found);
  char copy[64];
  MUMVarFind(old_block.data(), name.c_str(), copy, sizeof copy);

  // Merging reads both blocks before any change.
  std::vector<char> merged(kVarBlockSize);
  MergeVariables(merged.data(), new_block.data(), old_block.data());
  Iterate(merged, nullptr);

  // A set into a buffer of a size chosen by the input.
  const int set_size = (selector & 4) != 0 ? kVarBlockSize : static_cast<int>(selector >> 3);
  std::vector<char> set_block(old_block.begin(), old_block.begin() + std::max(set_size, 1));
  MUMVarSet(set_block.data(), set_size, name.c_str(), (selector & 8) != 0 ? nullptr : value.c_str());
  if (set_size == kVarBlockSize) Iterate(set_block, nullptr);

  std::vector<char> aliases(static_cast<size_t>(selector) + 1);
  const std::string old_list(old_bytes.substr(0, old_bytes.find('\0')));
  const std::string new_list(new_bytes.substr(0, new_bytes.find('\0')));
  MergeAliases(aliases.data(), static_cast<int>(aliases.size()), old_list.c_str(), new_list.c_str());
  MergeAliases(aliases.data(), static_cast<int>(aliases.size()), nullptr, new_list.c_str());
  return 0;
}
