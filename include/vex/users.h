/*
 * vex/users.h - user management built on the user-manager plug-in: the
 * account variable blocks.
 *
 * A variable block holds every setting of one account: a run of
 * NUL-terminated entries, each the variable's name, "=" and its value,
 * closed by one empty entry (so a non-empty block ends in two NUL bytes).
 * Names are matched without regard to case on the text up to and including
 * "="; values are plain text, numbers in decimal, dates as
 * "%04d-%02d-%02d %02d:%02d:%02d" (UTC).
 *
 * Blocks are handled in buffers of kVarBlockSize bytes.  Operations that are
 * given a size never read or write past it; the others read a block only up
 * to its empty entry and never past its first kVarBlockSize bytes, so a
 * block that lacks its empty entry ends there.  An entry cut by that limit
 * (no NUL before it) is not part of the block.  Every operation here is a
 * pure function of its arguments.
 */
#ifndef VEX_USERS_H
#define VEX_USERS_H

#include "vex/export.h"

enum VexVarSize {
  /* Working size of a variable block. */
  kVarBlockSize = 10240,
  /* Working copy of each comma list that MergeAliases splits. */
  kAliasListWork = 4096,
  /* Items taken from each comma list by MergeAliases. */
  kAliasListItems = 200,
  /* New entries that take part in MergeVariables' matching. */
  kMergeNewEntries = 200
};

enum VexVarResult {
  /* MUMVarNext, MUMVarNextLike: no entry follows (the position is reset). */
  kVarEndOfBlock = 52,
  /* MUMVarGet: no such variable. */
  kVarNotFound = 110
};

VEX_BEGIN_DECLS

/*
 * Finds the first entry of Block named Name (ignoring case) and stores in
 * *Value a pointer to its value inside Block.  Returns 0, or kVarNotFound
 * with *Value null (also for a null Block or Name, or a Name of
 * kVarBlockSize characters or more).  Value may be null.
 */
VEX_API int MUMVarGet(char *Block, const char *Name, char **Value);

/*
 * Copies the value of the first entry named Name into Out (Size bytes,
 * always terminated when Size > 0; a longer value is cut).  Returns 1 when
 * found, else 0 (Out untouched).
 */
VEX_API int MUMVarFind(const char *Block, const char *Name, char *Out, int Size);

/*
 * Builds in Out (Size bytes) Block with the variable Name set to Value:
 * every entry named Name is replaced by "Name=Value", or dropped when Value
 * is null; when none is named Name, "Name=Value" is appended.  An empty
 * Name copies Block unchanged.  An entry is written only while the entries
 * written stay below Size - 1 bytes; one that does not fit is left out.  The
 * result is closed by its empty entry (an empty result by two NULs when
 * Size allows).  Block is read as described above and must not overlap Out.
 * Returns the number of bytes of the entries written, the closing empty
 * entry not counted (0 for an empty result; 0 and nothing written when
 * Size < 1).
 */
VEX_API int UpdateVariable(char *Out, int Size, const char *Block, const char *Name, const char *Value);

/*
 * Sets (or, with a null Value, deletes) the variable Name in Block, a buffer
 * of Size bytes, as UpdateVariable does; Block is read only within its Size
 * bytes.  Entries that do not fit are dropped.  Always returns 0.
 */
VEX_API int MUMVarSet(char *Block, int Size, const char *Name, const char *Value);

/*
 * Iterates over the entries of Block.  *Position null starts at the first
 * entry; otherwise it is where the previous call left it.  *Entry receives
 * the entry and *Value a pointer just after its "=" (null when the entry has
 * no "=").  Returns 0 with *Position on the next entry when another
 * non-empty entry follows; kVarEndOfBlock with *Position reset to null when
 * the returned entry is the last or has no "=".  With no entry at the
 * position (an empty block, a null Block, a position outside the block's
 * first kVarBlockSize bytes) *Entry and *Value are null and the result is
 * kVarEndOfBlock.  Null Position, Entry or Value: kVarEndOfBlock, nothing
 * stored.
 */
VEX_API int MUMVarNext(char *Block, char **Position, char **Entry, char **Value);

/*
 * As MUMVarNext, but returns only entries whose name (the text before "=",
 * the whole entry when it has none, at most kVarBlockSize - 1 characters)
 * matches Pattern (WildCardMatch of vex/text.h, ignoring case).  *Value
 * points just after the "=" (to the entry's end when it has none); *Position
 * moves after the entry.  Returns 0, or kVarEndOfBlock with *Position reset
 * to null (and *Entry, *Value null) when no further entry matches.
 */
VEX_API int MUMVarNextLike(char *Block, const char *Pattern, char **Position, char **Entry, char **Value);

/*
 * Appends Entry ("name=value") to Block, a buffer of Size bytes.  An empty
 * Entry changes nothing (0).  When the block's length plus the entry's
 * length plus 2 reaches Size, nothing is written and that needed size is
 * returned; otherwise the entry is appended and closed by two NUL bytes, and
 * the result is 0.
 */
VEX_API int AddOption(char *Block, const char *Entry, int Size);

/*
 * Merges the blocks New and Old into Out, a buffer of kVarBlockSize bytes.
 * An empty Old gives New; an empty New gives Old.  Otherwise: every entry of
 * Old in order, then the entries of New that no Old entry took.  An Old
 * entry takes the first untaken New entry with the same text; an Old
 * "Aliases=" or "Password=" entry takes the first untaken New entry of that
 * name, whatever its value (so the old aliases and password win).  Only the
 * first kMergeNewEntries entries of New can be taken; later ones are always
 * appended.  Entries that would not fit in kVarBlockSize bytes (with the
 * closing empty entry) are left out.  Out must not overlap New or Old.
 * Returns the number of bytes of the entries written, as UpdateVariable.
 */
VEX_API int MergeVariables(char *Out, const char *New, const char *Old);

/*
 * Merges the comma lists Old and New into Out (Size bytes): the items of
 * Old in order, then the items of New equal (ignoring case) to no item of
 * Old, joined with ",", followed by an extra NUL.  A null New gives Old, a
 * null Old gives New, both null an empty text.  Each list is taken up to
 * kAliasListWork - 1 characters and split into at most kAliasListItems items
 * (the last item keeps the rest of the list); empty items are skipped.  An
 * item that would not fit (with both NULs) is left out.  Returns 0.
 */
VEX_API int MergeAliases(char *Out, int Size, const char *Old, const char *New);

/*
 * The account's directory from Block into Out (Size bytes, always
 * terminated when Size > 0): "HomeDir" with one "/" added when it does not
 * end in one; when HomeDir is absent or empty, the part of "Mailbox" up to
 * and including its last "/"; else empty.  Returns 0.
 */
VEX_API int MUMVarGetPath(const char *Block, char *Out, int Size);

/*
 * The account's mailbox file from Block into Out (Size bytes, always
 * terminated when Size > 0): "Mailbox", or "InBox.mbx" when absent or
 * empty; a name that is not fully specified (IsFullySpecifiedPath of
 * vex/fh.h) follows the directory of MUMVarGetPath.  ".mbx" is appended
 * unless the name already ends in it (ignoring case).  A result longer than
 * Size - 1 is cut.  Returns 0.
 */
VEX_API int MUMVarGetMailbox(const char *Block, char *Out, int Size);

VEX_END_DECLS

#endif /* VEX_USERS_H */
