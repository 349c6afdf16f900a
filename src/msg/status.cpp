// status.cpp - the status list of a message: one text of entries, each
// ended by a comma, that are flags ("SEEN,") or keyed values ("FSTO=x,").
// Cached folder values go first when the list runs out of room.
#include <cstring>
#include <string_view>

#include "msg/msg_internal.h"

namespace vex::msg {
namespace {

// Values a folder listing caches in the list; each can be computed again
// from the message.
constexpr const char *kCachedFolderValues[] = {"FSTO",   "FSFRM", "FSSBJ",  "FSQRTN",  "FSALRM",
                                               "FSDT",   "FSATT", "FSPRTY", "IMAPDOTS"};

// Length - the list's text, never read past Size (an unterminated list is
// cut at its last byte)
size_t Length(char *list, int size) {
  const size_t length = strnlen(list, static_cast<size_t>(size));
  if (length < static_cast<size_t>(size)) return length;
  list[size - 1] = '\0';
  return static_cast<size_t>(size) - 1;
}

// FindKey - the first place where Key and "=" stand (case ignored), also
// inside a longer key; npos when none
size_t FindKey(std::string_view list, std::string_view key) {
  if (list.size() <= key.size()) return std::string_view::npos;
  for (size_t at = 0; at + key.size() < list.size(); ++at) {
    if (list[at + key.size()] == '=' && StartsWithNoCase(list.substr(at), key)) return at;
  }
  return std::string_view::npos;
}

// Separator - a comma in front of a new entry when the list does not end with one
const char *Separator(std::string_view list) { return !list.empty() && list.back() != ',' ? "," : ""; }

// Room - characters that may still be added
size_t Room(size_t length, int size) {
  return static_cast<size_t>(size) > length + 1 ? static_cast<size_t>(size) - length - 1 : 0;
}

// Append - the entry's pieces behind the list (room was checked)
void Append(char *list, size_t length, std::initializer_list<std::string_view> pieces) {
  char *end = list + length;
  for (std::string_view piece : pieces) {
    std::memcpy(end, piece.data(), piece.size());
    end += piece.size();
  }
  *end = '\0';
}

// FlagAt - Flag stands at Text as an entry: exactly (followed by a comma or
// the end), or, for a flag holding a comma, at the entry's start
bool FlagAt(const char *text, std::string_view flag, bool ignoreCase, bool hasComma) {
  const bool same = ignoreCase ? StartsWithNoCase(text, flag) : std::strncmp(text, flag.data(), flag.size()) == 0;
  if (!same) return false;
  return hasComma || text[flag.size()] == ',' || text[flag.size()] == '\0';
}

// Entry - the N-th entry (from 1) without its comma; false when there are fewer
bool Entry(std::string_view list, int n, std::string_view *entry) {
  if (n < 1) return false;
  size_t start = 0;
  for (int index = 1; start < list.size(); ++index) {
    const size_t comma = list.find(',', start);
    const size_t end = comma == std::string_view::npos ? list.size() : comma;
    if (index == n) {
      *entry = list.substr(start, end - start);
      return true;
    }
    start = end + 1;
  }
  return false;
}

}  // namespace
}  // namespace vex::msg

extern "C" {

// MGUnSetStatusValue - remove the first "key=value," entry
VEX_API int MGUnSetStatusValue(char *List, int Size, const char *Key) {
  if (List == nullptr || Size < 1 || Key == nullptr) return 0;
  const size_t length = vex::msg::Length(List, Size);
  const std::string_view list(List, length);
  const size_t found = vex::msg::FindKey(list, Key);
  if (found == std::string_view::npos) return 0;
  // A key found inside a longer one takes its whole entry along: cutting
  // from the match would leave the front of that key behind as a flag.
  const size_t before = list.rfind(',', found);
  const size_t at = before == std::string_view::npos ? 0 : before + 1;
  const size_t comma = list.find(',', found);
  if (comma == std::string_view::npos) {
    List[at] = '\0';
    return 0;
  }
  std::memmove(List + at, List + comma + 1, length - comma);  // the terminator comes along
  return 1;
}

// MGSetStatusValue - replace or add "key=value,"
VEX_API int MGSetStatusValue(char *List, int Size, const char *Key, const char *Value) {
  if (List == nullptr || Size < 1 || Key == nullptr) return 0;
  if (Value == nullptr) Value = "";
  MGUnSetStatusValue(List, Size, Key);
  const size_t key = std::strlen(Key);
  const size_t value = std::strlen(Value);
  size_t length = vex::msg::Length(List, Size);
  // Cached values are dropped whenever the entry would not fit, not only
  // when the key alone would not: they can always be computed again.
  if (vex::msg::Room(length, Size) <= key + value + 3) {
    MGPurgeCachedFolderValues(List, Size);
    length = vex::msg::Length(List, Size);
  }
  if (vex::msg::Room(length, Size) <= key + value + 3) return 0;
  vex::msg::Append(List, length, {vex::msg::Separator({List, length}), Key, "=", Value, ","});
  return 1;
}

// MGUnsetFlag - remove the first "flag," entry
VEX_API int MGUnsetFlag(char *List, int Size, const char *Flag) {
  if (List == nullptr || Size < 1 || Flag == nullptr) return 0;
  const size_t length = vex::msg::Length(List, Size);
  const size_t flag = std::strlen(Flag);
  for (size_t at = 0; at + flag < length; ++at) {
    if ((at == 0 || List[at - 1] == ',') && List[at + flag] == ',' &&
        vex::msg::StartsWithNoCase({List + at, flag}, {Flag, flag})) {
      std::memmove(List + at, List + at + flag + 1, length - at - flag);
      return 1;
    }
  }
  return 0;
}

// MGSetFlag - add "flag,", once
VEX_API int MGSetFlag(char *List, int Size, const char *Flag) {
  if (List == nullptr || Size < 1 || Flag == nullptr) return 0;
  MGUnsetFlag(List, Size, Flag);
  const size_t flag = std::strlen(Flag);
  size_t length = vex::msg::Length(List, Size);
  if (vex::msg::Room(length, Size) <= flag + 2) {
    MGPurgeCachedFolderValues(List, Size);
    length = vex::msg::Length(List, Size);
    if (vex::msg::Room(length, Size) <= flag + 2) return 0;
  }
  vex::msg::Append(List, length, {vex::msg::Separator({List, length}), Flag, ","});
  return 1;
}

// MGIsFlag - the list holds the flag
VEX_API int MGIsFlag(const char *List, const char *Flag) {
  if (List == nullptr || Flag == nullptr || List[0] == '\0') return 0;
  const std::string_view flag(Flag);
  const bool hasComma = flag.find(',') != std::string_view::npos;
  if (vex::msg::FlagAt(List, flag, true, hasComma)) return 1;
  // Later entries are found by a search that respects case.
  for (const char *at = std::strstr(List + 1, Flag); at != nullptr; at = std::strstr(at + 1, Flag)) {
    if (at[-1] == ',' && vex::msg::FlagAt(at, flag, false, hasComma)) return 1;
    if (flag.empty()) break;
  }
  return 0;
}

// MGPurgeCachedFolderValues - drop the values a folder listing can recompute
VEX_API int MGPurgeCachedFolderValues(char *List, int Size) {
  int removed = 0;
  for (const char *key : vex::msg::kCachedFolderValues) removed += MGUnSetStatusValue(List, Size, key);
  return removed;
}

// MGSetMsgStatusValue - MGSetStatusValue on the context's list
VEX_API int MGSetMsgStatusValue(MGContext *Ctx, const char *Key, const char *Value) {
  if (Ctx == nullptr) return 0;
  Ctx->StatusResult = MGSetStatusValue(Ctx->StatusList, kMGStatusListSize, Key, Value);
  return Ctx->StatusResult;
}

// MGUnSetMsgStatusValue - MGUnSetStatusValue on the context's list
VEX_API int MGUnSetMsgStatusValue(MGContext *Ctx, const char *Key) {
  if (Ctx == nullptr) return 0;
  Ctx->StatusResult = MGUnSetStatusValue(Ctx->StatusList, kMGStatusListSize, Key);
  return Ctx->StatusResult;
}

// MGSetMsgFlag - set a flag the context does not hold yet
VEX_API int MGSetMsgFlag(MGContext *Ctx, const char *Flag) {
  if (Ctx == nullptr) return 0;
  if (MGIsFlag(Ctx->StatusList, Flag)) return 0;
  Ctx->StatusResult = MGSetFlag(Ctx->StatusList, kMGStatusListSize, Flag);
  return Ctx->StatusResult;
}

// MGUnsetMsgFlag - MGUnsetFlag on the context's list
VEX_API int MGUnsetMsgFlag(MGContext *Ctx, const char *Flag) {
  if (Ctx == nullptr) return 0;
  Ctx->StatusResult = MGUnsetFlag(Ctx->StatusList, kMGStatusListSize, Flag);
  return Ctx->StatusResult;
}

// MGIsMsgFlag - MGIsFlag on the context's list
VEX_API int MGIsMsgFlag(MGContext *Ctx, const char *Flag) {
  return Ctx != nullptr ? MGIsFlag(Ctx->StatusList, Flag) : 0;
}

// MGGetMsgStatusValue - the value of the first "key=" entry
VEX_API int MGGetMsgStatusValue(MGContext *Ctx, const char *Key, char *Out, int OutSize) {
  vex::msg::CopyOut(Out, OutSize, "");
  if (Ctx == nullptr || Key == nullptr) return 0;
  const std::string_view list(Ctx->StatusList, vex::msg::Length(Ctx->StatusList, kMGStatusListSize));
  const std::string_view key(Key);
  const size_t at = vex::msg::FindKey(list, key);
  if (at == std::string_view::npos) return 0;
  const std::string_view rest = list.substr(at + key.size() + 1);
  vex::msg::CopyOut(Out, OutSize, rest.substr(0, rest.find(',')));
  return 1;
}

// MGGetMsgFlag - the N-th entry of the context's list
VEX_API int MGGetMsgFlag(MGContext *Ctx, int N, char *Out, int OutSize) {
  vex::msg::CopyOut(Out, OutSize, "");
  if (Ctx == nullptr) return 0;
  const std::string_view list(Ctx->StatusList, vex::msg::Length(Ctx->StatusList, kMGStatusListSize));
  std::string_view entry;
  if (!vex::msg::Entry(list, N, &entry)) return 0;
  vex::msg::CopyOut(Out, OutSize, entry);
  return 1;
}

}  // extern "C"
