// block_test.cpp - the plug-in's operations agree with the module's
// pointers, and its block helpers keep blocks exactly.
#include <gtest/gtest.h>

#include <string>
#include <type_traits>

#include "vex/mum.h"
// After the module's full header: the plug-in's header then adds only its
// namespaced functions, whose types are compared below.
#include "userstore/operations.h"
#include "userstore/store.h"

namespace {

// Each use compiles to a static_assert that the address of the plug-in's namespaced function has
// exactly the type of the module's global named by Pointer. A mismatch in any parameter or return
// type stops the build with a message naming both.
#define VEX_AGREE(Pointer, Function)                                                    \
  static_assert(std::is_same_v<decltype(&vex::plugin::Function), decltype(::Pointer)>, \
                #Function " differs from the module's pointer " #Pointer);
// Names usually match one to one; the private-ID pair is checked against MUMSetPrivateIdProc and
// MUMGetPrivateIdProc, which the plug-in defines under those names.
VEX_AGREE(MUMGetVersion, MUMGetVersion)
VEX_AGREE(MUMReload, MUMReload)
VEX_AGREE(MUMInitialiseCallback, MUMInitialiseCallback)
VEX_AGREE(MUMEnableCallback, MUMEnableCallback)
VEX_AGREE(MUMDeleteCallback, MUMDeleteCallback)
VEX_AGREE(MUMSendNotification, MUMSendNotification)
VEX_AGREE(MUMSendNotificationToAll, MUMSendNotificationToAll)
VEX_AGREE(MUMGetDomainCount, MUMGetDomainCount)
VEX_AGREE(MUMGetDomainID, MUMGetDomainID)
VEX_AGREE(MUMEnumDomainID, MUMEnumDomainID)
VEX_AGREE(MUMUserAdd, MUMUserAdd)
VEX_AGREE(MUMUserFind, MUMUserFind)
VEX_AGREE(MUMUserDelByName, MUMUserDelByName)
VEX_AGREE(MUMUserDel, MUMUserDel)
VEX_AGREE(MUMUserEnum, MUMUserEnum)
VEX_AGREE(MUMUserEnumDomain, MUMUserEnumDomain)
VEX_AGREE(MUMUserVarOpen, MUMUserVarOpen)
VEX_AGREE(MUMUserVarGet, MUMUserVarGet)
VEX_AGREE(MUMUserVarSet, MUMUserVarSet)
VEX_AGREE(MUMUserVarGetAll, MUMUserVarGetAll)
VEX_AGREE(MUMUserVarSetAll, MUMUserVarSetAll)
VEX_AGREE(MUMUserVarDel, MUMUserVarDel)
VEX_AGREE(MUMUserVarClose, MUMUserVarClose)
VEX_AGREE(MUMCreateFile, MUMCreateFile)
VEX_AGREE(MUMReadFile, MUMReadFile)
VEX_AGREE(MUMWriteFile, MUMWriteFile)
VEX_AGREE(MUMCloseFile, MUMCloseFile)
VEX_AGREE(MUMOpenFileCR, MUMOpenFileCR)
VEX_AGREE(MUMReadFileCR, MUMReadFileCR)
VEX_AGREE(MUMWriteFileCR, MUMWriteFileCR)
VEX_AGREE(MUMFlushFileCR, MUMFlushFileCR)
VEX_AGREE(MUMCloseFileCR, MUMCloseFileCR)
VEX_AGREE(MUMSetFilePointer, MUMSetFilePointer)
VEX_AGREE(MUMSetFilePointerEx, MUMSetFilePointerEx)
VEX_AGREE(MUMGetFileSize, MUMGetFileSize)
VEX_AGREE(MUMGetFileSizeEx, MUMGetFileSizeEx)
VEX_AGREE(MUMCompress, MUMCompress)
VEX_AGREE(MUMDeleteDirectory, MUMDeleteDirectory)
VEX_AGREE(MUMDeleteFile, MUMDeleteFile)
VEX_AGREE(MUMCopyFile, MUMCopyFile)
VEX_AGREE(MUMMoveFile, MUMMoveFile)
VEX_AGREE(MUMGetFileTime, MUMGetFileTime)
VEX_AGREE(MUMSetFileTime, MUMSetFileTime)
VEX_AGREE(MUMGetFileAttributes, MUMGetFileAttributes)
VEX_AGREE(MUMSetFileAttributes, MUMSetFileAttributes)
VEX_AGREE(MUMCreateDirectory, MUMCreateDirectory)
VEX_AGREE(MUMFindFirstFile, MUMFindFirstFile)
VEX_AGREE(MUMFindNextFile, MUMFindNextFile)
VEX_AGREE(MUMFindClose, MUMFindClose)
VEX_AGREE(MUMSetEndOfFile, MUMSetEndOfFile)
VEX_AGREE(MUMGetUserCount, MUMGetUserCount)
VEX_AGREE(MUMUserAliasAdd, MUMUserAliasAdd)
VEX_AGREE(MUMUserAliasDel, MUMUserAliasDel)
VEX_AGREE(MUMGetFilename, MUMGetFilename)
VEX_AGREE(MUMInterpretUserID, MUMInterpretUserID)
VEX_AGREE(MUMSetPrivateId, MUMSetPrivateIdProc)
VEX_AGREE(MUMGetPrivateId, MUMGetPrivateIdProc)
VEX_AGREE(MUMUserDeleteFiles, MUMUserDeleteFiles)
#undef VEX_AGREE

using namespace std::string_literals;

TEST(PlugInBlocks, CallersBlocksAreKeptUpToTheirClosingEntry) {
  struct Case {
    const char *name;
    std::string given;
    int size;
    std::string stored;
  };
  // In "size cuts inside an entry", the 9 bytes hold "Type=1\0" plus "A=" with no NUL. "A=" is
  // kept and closed, then the closing NUL is added. In "empty block" the first byte is already
  // NUL, so only the closing NUL is stored.
  const Case cases[] = {
      {"closed block", "Type=1\0A=b\0\0junk"s, 17, "Type=1\0A=b\0\0"s},
      {"size cuts inside an entry", "Type=1\0A=bcd\0\0"s, 9, "Type=1\0A=\0\0"s},
      {"no closing entry within the size", "Type=1\0"s, 7, "Type=1\0\0"s},
      {"empty block", "\0\0"s, 2, "\0"s},
      {"no block at all", ""s, 0, "\0"s},
  };
  // SCOPED_TRACE puts the case's name on any failure inside the loop, so a failing row can be
  // identified.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<std::string> stored = vex::plugin::NormaliseBlock(c.given.data(), c.size);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(*stored, c.stored);
  }
  // kMUMBlockSize bytes with no NUL become one entry plus its terminator and the closing NUL. That
  // is kMUMBlockSize+2 bytes, past the kMUMBlockSize-1 limit, so NormaliseBlock returns nullopt.
  const std::string huge(kMUMBlockSize, 'x');
  EXPECT_FALSE(vex::plugin::NormaliseBlock(huge.data(), static_cast<int>(huge.size())).has_value());
}

TEST(PlugInBlocks, SetReplacesEveryEntryOfTheNameAndKeepsTheRest) {
  struct Case {
    const char *name;
    std::string block;
    const char *variable;
    const char *value;
    std::string result;
  };
  // Every entry whose name matches ignoring case is replaced where it stands and rewritten with
  // the caller's spelling. A null value drops those entries instead. "Types=1" is not a "Type"
  // entry, because a match needs '=' straight after the name, so the new value is appended.
  const Case cases[] = {
      {"replace, any case", "Type=1\0group=a\0Group=b\0\0"s, "Group", "c", "Type=1\0Group=c\0Group=c\0\0"s},
      {"delete", "Type=1\0Group=a\0\0"s, "GROUP", nullptr, "Type=1\0\0"s},
      {"append", "Type=1\0\0"s, "Mailbox", "x.mbx", "Type=1\0Mailbox=x.mbx\0\0"s},
      {"prefix is another name", "Types=1\0\0"s, "Type", "2", "Types=1\0Type=2\0\0"s},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(vex::plugin::BlockSet(c.block, c.variable, c.value), c.result);
  }
  // strtoll reads "-2147483648" and the cast to MUMType gives 0x80000000. A block with only
  // "Types" has no "Type" entry, so BlockType falls back to 0.
  EXPECT_EQ(vex::plugin::BlockType("Type=-2147483648\0\0"s), 0x80000000u);
  EXPECT_EQ(vex::plugin::BlockType("Types=3\0\0"s), 0u);
}

TEST(PlugInBlocks, NamesWithPathOrControlCharactersAreRefused) {
  struct Case {
    const char *name;
    bool valid;
  };
  // Empty names, "." and "..", slashes of either kind, bytes below 0x20 and 0x7f are all refused.
  // Dots and dashes inside a name are accepted.
  const Case cases[] = {{"alice", true},  {"a.b-c", true},  {"", false},    {".", false},  {"..", false},
                        {"a/b", false},   {"a\\b", false},  {"a\nb", false}, {"a\x7f", false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(vex::plugin::ValidName(c.name), c.valid);
  }
  // A name must be shorter than kMUMNameSize. A name of kMUMNameSize-1 bytes still fits whole with
  // its terminator when CopyText copies it into a kMUMNameSize buffer.
  EXPECT_FALSE(vex::plugin::ValidName(std::string(kMUMNameSize, 'a')));
  EXPECT_TRUE(vex::plugin::ValidName(std::string(kMUMNameSize - 1, 'a')));
}

}  // namespace
