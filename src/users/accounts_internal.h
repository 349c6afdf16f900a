// accounts_internal.h - what the account operations share: domain facts,
// stored names, whole-block reads and writes, comma lists.
#ifndef VEX_ACCOUNTS_INTERNAL_H
#define VEX_ACCOUNTS_INTERNAL_H

#include <string>
#include <string_view>
#include <vector>

#include "vex/mum.h"

namespace vex::accounts {

constexpr int kLogLevel = 2;
constexpr uint32_t kLogMask = 0x81;

// Facts - what one operation needs of a domain, read once under the section.
// The texts are only terminated, not cleared: every lookup builds one, and
// clearing three name buffers cost more than the rest of its own work.
struct Facts {
  char name[kMUMNameSize];
  uint32_t type = 0;
  uint32_t group_switch = 0;
  char group[kMUMNameSize];
  bool is_virtual = false;   // type 8 and its record's variables were read
  char postfix[kMUMNameSize];
  MUMId base = 0;            // the base domain of a virtual domain
  Facts() { name[0] = group[0] = postfix[0] = '\0'; }
};

// ReadFacts - the domain's facts (and a virtual domain's postfix and base)
Facts ReadFacts(MUMId domain);

// StoredName - the name the plug-in keeps: name, or "name.postfix" in a
// virtual domain; false when it would not fit kMUMNameSize
bool StoredName(std::string_view name, const Facts &facts, char (&out)[kMUMNameSize]);

// Block - one variable block, closed by two NULs whatever the store gave
struct Block {
  char text[kMUMBlockSize + 2] = {};
  int size = 0;
};

// ReadBlock - the record's whole block (MUMUserVarGetAll); 0 or the failure
int ReadBlock(MUMId id, Block &block);
// OpenBlock - the record's block opened for change; 0 or the failure
int OpenBlock(MUMId id, Block &block);
// Variable - the value of name in block, empty when absent
std::string Variable(const Block &block, const char *name);
// TypeOf - the block's "Type" as a number, 0 when absent
MUMType TypeOf(const Block &block);
// SetVariable - name set to value (null deletes) in the open block; false
// when the block would outgrow kMUMBlockSize (the block is then unchanged)
bool SetVariable(Block &block, const char *name, const char *value);
bool SetType(Block &block, MUMType type);

// Comma lists compared ignoring case
bool ListHas(const std::string &list, const char *item);
std::string ListAdd(const std::string &list, const char *item);
std::string ListRemove(const std::string &list, const char *item);

// EqualNoCase - whole texts equal ignoring ASCII case
bool EqualNoCase(const char *a, const char *b);

// LibraryLoaded - a validation library with VerifyUser is loaded
bool LibraryLoaded();

}  // namespace vex::accounts

// MUMEnumContext - where the thread's enumeration stands
struct MUMEnumContext {
  int phase = 0;                // 0 plug-in, 1 system group, 2 validation library
  MUMId caller_domain = 0;      // the domain asked for
  MUMId domain = 0;             // the domain enumerated (a virtual domain's base)
  vex::accounts::Facts facts;
  std::string postfixes;        // the base domain's postfixes, space-separated
  std::string members;          // the group's members, each followed by ":"
  size_t member_cursor = 0;
  bool members_loaded = false;
  char *library_list = nullptr; // the library's users, each followed by ":"
  size_t library_cursor = 0;
  bool library_loaded = false;
  // A group's enumeration (kept apart: the domain enumeration it runs resets the fields above)
  int group_domain_index = 0;
  std::vector<std::string> group_members;
  size_t group_cursor = 0;
};

#endif  // VEX_ACCOUNTS_INTERNAL_H
