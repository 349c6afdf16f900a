// postfix.cpp - the postfix file of a base domain: registering, releasing
// and loading the postfixes of its virtual domains, and stripping one from
// an account name.
//
// A change copies the file line by line into a temporary file, with the
// postfix put in its sorted place or left out, and publishes the copy with
// one replacing move once every line is written and both files are closed
// cleanly.  Any failure before that deletes the copy: the postfix file is
// replaced whole or not at all.
#include "vex/postfix.h"

#include <strings.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/module_locks.h"
#include "vex/codes.h"
#include "vex/core.h"
#include "vex/domain.h"
#include "vex/fh.h"
#include "vex/mum.h"
#include "vex/text.h"

namespace vex::users {
namespace {

constexpr int kLogLevel = 2;
constexpr uint32_t kLogMask = 0x81;
constexpr DWORD kShareNone = 0;
constexpr int kNoRetries = 0;

enum class Change { kAdd, kRemove };

// ValidPostfix - one label: nothing that could leave the domain's file area
// or break the one-postfix-per-line file
bool ValidPostfix(const char *postfix) {
  if (postfix == nullptr || postfix[0] == '\0') return false;
  if (std::strstr(postfix, "..") != nullptr) return false;
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(postfix); *p != '\0'; ++p) {
    if (*p == '/' || *p == '\\' || *p == ' ' || *p < 0x20 || *p == 0x7f) return false;
  }
  return true;
}

// PostfixFileName - the domain's postfix-file name from the domain table
// (the first record for an ID the table lacks); caller holds UpdateRegistrySection
void PostfixFileName(MUMId domain, char *out, int size) {
  out[0] = '\0';
  if (Domain == nullptr || MaxDomain <= 0) return;
  const DomainRecord *record = &Domain[0];
  for (int i = 0; i < MaxDomain; ++i) {
    if (Domain[i].Id == domain) {
      record = &Domain[i];
      break;
    }
  }
  const char *name = record->PostfixFile;
  if (name != nullptr) Strcpy(out, name, size);
}

// OwnRecordContext - the file-layer context of the domain's own record
int OwnRecordContext(MUMId domain, void **context) {
  MUMId own = 0;
  const int result = MUMUserFind("", domain, &own, nullptr);
  *context = reinterpret_cast<void *>(static_cast<uintptr_t>(own));
  return result;
}

// A file opened for line I/O, closed (line buffer, then file) when it goes.
class LineFile {
 public:
  explicit LineFile(const char *name) : name_(name) {}
  ~LineFile() { Close(); }
  LineFile(const LineFile &) = delete;
  LineFile &operator=(const LineFile &) = delete;

  // Open - create or open the file and its line buffer; failures logged
  int Open(void *context, DWORD access, DWORD share, DWORD disposition) {
    int result = FHCreateFile(&handle_, context, name_, access, share, disposition, FILE_ATTRIBUTE_NORMAL, kNoRetries);
    if (result != 0) {
      handle_ = nullptr;
      LogMes(&LogInfo, kLogLevel, kLogMask, "CreateFile %s (%d)", name_, result);
      return result;
    }
    result = FHOpenFileCR(handle_, buffer_, sizeof(buffer_));
    if (result != 0) {
      LogMes(&LogInfo, kLogLevel, kLogMask, "OpenFile %s (%d)", name_, result);
      return result;
    }
    line_open_ = true;
    return 0;
  }

  // Close - flush and close; the first failure, logged
  int Close() {
    if (handle_ == nullptr) return 0;
    int result = line_open_ ? FHCloseFileCR(handle_) : 0;
    const int closed = FHCloseFile(handle_);
    if (result == 0) result = closed;
    if (result != 0) LogMes(&LogInfo, kLogLevel, kLogMask, "CloseFile %s (%d)", name_, result);
    handle_ = nullptr;
    line_open_ = false;
    return result;
  }

  FileHandleEntry *handle() const { return handle_; }

 private:
  const char *name_;
  FileHandleEntry *handle_ = nullptr;
  bool line_open_ = false;
  char buffer_[kPostfixLineBuffer];
};

// Copy - the postfix file's lines into the temporary file with postfix
// inserted in its sorted place or its first occurrence left out
int Copy(LineFile &in, LineFile &out, const char *postfix, Change change) {
  bool done = false;
  for (;;) {
    char *line = nullptr;
    int result = FHReadFileCR(in.handle(), &line);
    if (result == kEndOfFile) break;
    if (result != 0) return result;
    if (!done) {
      const int order = std::strcmp(line, postfix);
      if (change == Change::kAdd) {
        if (order == 0) return kPostfixExists;
        if (order > 0) {
          if ((result = FHWriteFileCR(out.handle(), postfix, nullptr)) != 0) return result;
          done = true;
        }
      } else if (order == 0) {
        done = true;
        continue;
      }
    }
    if ((result = FHWriteFileCR(out.handle(), line, nullptr)) != 0) return result;
  }
  if (change == Change::kAdd && !done) return FHWriteFileCR(out.handle(), postfix, nullptr);
  return 0;
}

// Rewrite - AddPostFix and RemovePostFix
int Rewrite(MUMId domain, char *postfix, Change change) {
  if (!ValidPostfix(postfix)) return kInvalidArgument;
  strlwr(postfix);
  vex::core::SectionLock lock(vex::core::registry_section());
  // The temporary file's full name: a relative one would be taken by the
  // plug-in's move as relative to the process's working directory.
  char temp_name[kPathSize];
  char temp[kPathSize];
  FHGetFilename(nullptr, GetTempName(temp_name, sizeof(temp_name)), temp, sizeof(temp));
  char name[kPathSize];
  PostfixFileName(domain, name, sizeof(name));
  void *context = nullptr;
  int result = OwnRecordContext(domain, &context);
  if (result == 0 && name[0] == '\0') result = kNotFound;
  if (result == 0) {
    LineFile in(name);
    LineFile out(temp);
    result = in.Open(context, GENERIC_READ, FILE_SHARE_READ, change == Change::kAdd ? OPEN_ALWAYS : OPEN_EXISTING);
    // A temporary file left behind by a crash must not lend its lines to this one.
    if (result == 0) result = out.Open(nullptr, GENERIC_WRITE, kShareNone, CREATE_ALWAYS);
    if (result == 0) result = Copy(in, out, postfix, change);
    const int closed_in = in.Close();
    const int closed_out = out.Close();
    if (result == 0) result = closed_in != 0 ? closed_in : closed_out;
    if (result == 0) {
      result = FHMoveFile(nullptr, temp, context, name, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
      if (result == 0) return 0;
      LogMes(&LogInfo, kLogLevel, kLogMask, "MoveFile %s (%d)", name, result);
    }
  }
  FHDeleteFile(nullptr, temp);
  return result;
}

}  // namespace
}  // namespace vex::users

using namespace vex::users;

extern "C" {

// AddPostFix - register a postfix in the base domain's file
VEX_API int AddPostFix(MUMId DomainId, char *Postfix) { return Rewrite(DomainId, Postfix, Change::kAdd); }

// RemovePostFix - release a postfix
VEX_API int RemovePostFix(MUMId DomainId, char *Postfix) { return Rewrite(DomainId, Postfix, Change::kRemove); }

// LoadPostFixes - the domain's postfixes as one space-separated text
VEX_API int LoadPostFixes(MUMId DomainId, char **List) {
  if (List == nullptr) return kInvalidArgument;
  *List = nullptr;
  vex::core::SectionLock lock(vex::core::registry_section());
  void *context = nullptr;
  int result = OwnRecordContext(DomainId, &context);
  if (result != 0) return result;
  char name[kPathSize];
  PostfixFileName(DomainId, name, sizeof(name));
  if (name[0] == '\0') return 0;
  LineFile in(name);
  // A domain without a postfix file simply has no postfixes; a file that
  // opens but cannot be read is a failure.
  if ((result = in.Open(context, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING)) != 0) {
    return in.handle() == nullptr ? 0 : result;
  }
  char *list = nullptr;
  int capacity = 0;
  int length = 0;
  for (;;) {
    char *line = nullptr;
    result = FHReadFileCR(in.handle(), &line);
    if (result == kEndOfFile) {
      result = 0;
      break;
    }
    if (result == 0 && line[0] != '\0') {
      result = AddStringGrow(&list, &capacity, &length, line);
      if (result == 0) result = AddStringGrow(&list, &capacity, &length, " ");
    }
    if (result != 0) break;
  }
  const int closed = in.Close();
  if (result == 0) result = closed;
  if (result != 0) {
    std::free(list);
    return result;
  }
  if (list != nullptr && length > 0) list[length - 1] = '\0';
  *List = list;
  return 0;
}

// MUMStripPostfix - cut ".postfix" off an account name
VEX_API int MUMStripPostfix(char *Name, const char *Postfix) {
  if (Name == nullptr || Postfix == nullptr || Postfix[0] == '\0') return kInvalidArgument;
  const size_t n = std::strlen(Name);
  const size_t p = std::strlen(Postfix);
  if (n <= p || Name[n - p - 1] != '.' || strcasecmp(Name + n - p, Postfix) != 0) return kInvalidArgument;
  Name[n - p - 1] = '\0';
  return 0;
}

}  // extern "C"
