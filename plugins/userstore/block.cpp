// block.cpp - names and variable blocks as the store keeps them.
#include <cstdlib>
#include <cstring>

#include "userstore/store.h"

namespace vex::plugin {

// ValidName - a record name the store and the file areas accept
bool ValidName(std::string_view name) {
  if (name.empty() || name.size() >= kMUMNameSize || name == "." || name == "..") return false;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || byte < 0x20 || byte == 0x7f) return false;
  }
  return true;
}

// Lower - ASCII lower case
std::string Lower(std::string_view text) {
  std::string out(text);
  for (char &c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// SameName - equal ignoring ASCII case
bool SameName(std::string_view a, std::string_view b) { return a.size() == b.size() && Lower(a) == Lower(b); }

// NormaliseBlock - a caller's block in stored form, or nullopt when too big
std::optional<std::string> NormaliseBlock(const char *block, int size) {
  std::string out;
  if (block != nullptr && size > 0) {
    const char *end = block + size;
    const char *entry = block;
    while (entry < end && *entry != '\0') {
      const void *nul = std::memchr(entry, '\0', static_cast<size_t>(end - entry));
      // An entry cut by the size has no terminator of its own: it is kept and
      // closed, since the size is all the caller vouched for.
      const char *stop = nul != nullptr ? static_cast<const char *>(nul) : end;
      out.append(entry, static_cast<size_t>(stop - entry));
      out.push_back('\0');
      entry = stop + 1;
    }
  }
  out.push_back('\0');
  if (out.size() > kMUMBlockSize - 1) return std::nullopt;
  return out;
}

namespace {

// ForEachEntry - call f(entry) for every entry before the closing one
template <typename F>
void ForEachEntry(std::string_view block, F f) {
  size_t at = 0;
  while (at < block.size() && block[at] != '\0') {
    size_t nul = block.find('\0', at);
    if (nul == std::string_view::npos) nul = block.size();
    f(block.substr(at, nul - at));
    at = nul + 1;
  }
}

// EntryNamed - does entry begin with name and "=" (ignoring case)
bool EntryNamed(std::string_view entry, std::string_view name) {
  return entry.size() > name.size() && entry[name.size()] == '=' && SameName(entry.substr(0, name.size()), name);
}

}  // namespace

// BlockGet - value of the first entry named name
std::optional<std::string_view> BlockGet(std::string_view block, std::string_view name) {
  std::optional<std::string_view> found;
  ForEachEntry(block, [&](std::string_view entry) {
    if (!found && EntryNamed(entry, name)) found = entry.substr(name.size() + 1);
  });
  return found;
}

// BlockSet - replace, add or remove the entries named name
std::string BlockSet(std::string_view block, std::string_view name, const char *value) {
  std::string out;
  bool placed = false;
  ForEachEntry(block, [&](std::string_view entry) {
    if (!EntryNamed(entry, name)) {
      out.append(entry);
      out.push_back('\0');
      return;
    }
    if (value == nullptr) return;
    out.append(name);
    out.push_back('=');
    out.append(value);
    out.push_back('\0');
    placed = true;
  });
  if (value != nullptr && !placed) {
    out.append(name);
    out.push_back('=');
    out.append(value);
    out.push_back('\0');
  }
  out.push_back('\0');
  return out;
}

// BlockType - the decimal "Type" of a block, as the module writes it with "%d"
MUMType BlockType(std::string_view block) {
  const std::optional<std::string_view> text = BlockGet(block, "Type");
  if (!text) return 0;
  const std::string digits(*text);
  return static_cast<MUMType>(std::strtoll(digits.c_str(), nullptr, 10));
}

// CopyBlockOut - a stored block into a caller's buffer
int CopyBlockOut(std::string_view block, char *out, int *size) {
  if (size == nullptr) return kMUMBadName;
  const int capacity = *size;
  *size = static_cast<int>(block.size());
  if (out == nullptr || capacity < static_cast<int>(block.size())) {
    if (out != nullptr && capacity >= 1) out[0] = '\0';
    if (out != nullptr && capacity >= 2) out[1] = '\0';
    return kMUMBufferTooSmall;
  }
  std::memcpy(out, block.data(), block.size());
  // Readers that scan for two NUL bytes find them even in an empty block.
  if (capacity > static_cast<int>(block.size())) out[block.size()] = '\0';
  return 0;
}

// CopyText - bounded, terminated copy into a caller's buffer
void CopyText(std::string_view text, char *out, int size) {
  if (out == nullptr || size < 1) return;
  const size_t n = text.size() < static_cast<size_t>(size - 1) ? text.size() : static_cast<size_t>(size - 1);
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

}  // namespace vex::plugin
