// charset_table.cpp - the charset-to-code-page table and its file.
//
// The hosting program names a site file of "<code page> <charset>" lines;
// each line becomes an entry at the front of its hash bucket, so a later
// line for the same name wins.
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>

#include "charset/ascii.h"
#include "vex/charset.h"
#include "vex/codes.h"
#include "vex/fh.h"

extern "C" {
VEX_API CodePageEntry* CodePageHashTbl[kCharsetBuckets] = {};
}

namespace vex::charset {
namespace {

constexpr std::string_view kWindowsPrefix = "windows-";
// The charset file is site data that no other process holds open: one
// attempt, so a missing file is reported at once.
constexpr int kCharsetFileRetries = 0;

// lower_name - the table form of a name: lower case, cut to the entry size.
void lower_name(std::string_view name, char (&out)[kCharsetNameSize]) {
  size_t n = name.size() < kCharsetNameSize - 1 ? name.size() : kCharsetNameSize - 1;
  for (size_t i = 0; i < n; ++i) out[i] = ascii_lower(name[i]);
  out[n] = '\0';
}

// parse_code_page - leading decimal digits as a code page (0 when none).
unsigned int parse_code_page(std::string_view text) {
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    value = value * 10 + static_cast<unsigned>(c - '0');
    // Larger numbers name no code page; stop before the value wraps.
    if (value > 0xFFFFFFFFu) return 0;
  }
  return static_cast<unsigned int>(value);
}

// add_entry - a new entry at the front of its bucket; false when out of memory.
bool add_entry(std::string_view name, unsigned int code_page) {
  auto* entry = new (std::nothrow) CodePageEntry{};
  if (entry == nullptr) return false;
  lower_name(name, entry->Name);
  entry->Kind = kCharsetEntryLoaded;
  entry->CodePage = code_page;
  CodePageEntry*& bucket = CodePageHashTbl[hash_fn(entry->Name, kCharsetBuckets)];
  entry->Next = bucket;
  bucket = entry;
  return true;
}

// FileReader - an open file with its line buffer, closed on every path.
class FileReader {
 public:
  explicit FileReader(FileHandleEntry* handle) : handle_(handle) {}
  FileReader(const FileReader&) = delete;
  FileReader& operator=(const FileReader&) = delete;
  ~FileReader() {
    if (line_open_) FHCloseFileCR(handle_);
    FHCloseFile(handle_);
  }
  int open_lines() {
    int rc = FHOpenFileCR(handle_, nullptr, kCharsetLineBuffer);
    line_open_ = rc == kOk;
    return rc;
  }
  int next(char** line) { return FHReadFileCR(handle_, line); }

 private:
  FileHandleEntry* handle_;
  bool line_open_ = false;
};

}  // namespace
}  // namespace vex::charset

using namespace vex::charset;

// LoadCharsetToCodePageTable - add the entries of a charset file.
int LoadCharsetToCodePageTable(const char* FileName) {
  FileHandleEntry* handle = nullptr;
  int rc = FHCreateFile(&handle, nullptr, FileName, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING,
                        FILE_ATTRIBUTE_NORMAL, kCharsetFileRetries);
  if (rc != kOk) return rc;
  FileReader file(handle);
  rc = file.open_lines();
  if (rc != kOk) return rc;
  int result = kOk;
  char* line = nullptr;
  while (file.next(&line) == kOk) {
    std::string_view text(line);
    size_t space = text.find(' ');
    if (space == std::string_view::npos) continue;
    if (!add_entry(text.substr(space + 1), parse_code_page(text.substr(0, space)))) result = kOutOfMemory;
  }
  return result;
}

// UnloadCharsetToCodePageTable - free every entry.
void UnloadCharsetToCodePageTable(void) {
  for (CodePageEntry*& bucket : CodePageHashTbl) {
    CodePageEntry* entry = bucket;
    bucket = nullptr;
    while (entry != nullptr) {
      CodePageEntry* next = entry->Next;
      delete entry;
      entry = next;
    }
  }
}

// GetCodePageFromCharset - the table's code page for a name.
int GetCodePageFromCharset(const char* Name, unsigned int* CodePage) {
  if (Name == nullptr) return kCharsetNotFound;
  std::string_view name(Name);
  // No stored name is longer than an entry holds, so a longer one is absent
  // (rather than matching the entry of its first 127 characters).
  if (name.size() >= kCharsetNameSize) return kCharsetNotFound;
  char key[kCharsetNameSize];
  lower_name(name, key);
  for (const CodePageEntry* e = CodePageHashTbl[hash_fn(key, kCharsetBuckets)]; e != nullptr; e = e->Next) {
    if (strcmp(e->Name, key) == 0) {
      if (CodePage != nullptr) *CodePage = e->CodePage;
      return kOk;
    }
  }
  return kCharsetNotFound;
}

// ConvertCharsetToCodePage - table entry, else the fixed code pages.
unsigned int ConvertCharsetToCodePage(const char* Name) {
  if (Name == nullptr || *Name == '\0') return kCodePageDefault;
  unsigned int code_page = kCodePageDefault;
  if (GetCodePageFromCharset(Name, &code_page) == kOk) return code_page;
  std::string_view name(Name);
  if (iequals(name, "utf-8")) return kCodePageUtf8;
  if (iequals(name, "utf-7")) return kCodePageUtf7;
  if (istarts_with(name, kWindowsPrefix)) return parse_code_page(name.substr(kWindowsPrefix.size()));
  return kCodePageDefault;
}
