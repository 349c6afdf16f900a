/*
 * vex/postfix.h - mailbox postfixes of virtual domains.
 *
 * A virtual domain keeps its accounts inside a base domain under names that
 * end in "." and the virtual domain's postfix.  Each base domain keeps a
 * postfix file listing the postfixes its virtual domains have claimed: one
 * postfix per line, lower case, in ascending byte order.  The file's name is
 * the PostfixFile of the domain's record in the domain table (vex/domain.h;
 * a domain ID not in the table uses the first record); it lies in the file
 * area of the domain's own account record (MUMUserFind with the empty name,
 * vex/mum.h).
 *
 * A change writes the whole new list to a temporary file (GetTempName) and
 * moves it over the postfix file, so the file is either replaced whole or
 * left untouched; the temporary file is deleted whenever the move is not
 * made.  Changes and loads run under UpdateRegistrySection from the first
 * lookup to the last move; the files are opened without retries, the
 * postfix file shared for reading only and the temporary file not shared.
 *
 * A postfix is one label: an empty one, or one holding "/", "\", "..", a
 * space or a control character, is refused with kInvalidArgument before any
 * file is touched.
 */
#ifndef VEX_POSTFIX_H
#define VEX_POSTFIX_H

#include "vex/export.h"
#include "vex/mum.h"

enum PostfixResult {
  /* AddPostFix: the postfix is registered already (in any case). */
  kPostfixExists = 158
};

enum PostfixLimit {
  /* Line buffers of the postfix file and the temporary file. */
  kPostfixLineBuffer = 10240
};

VEX_BEGIN_DECLS

/*
 * Registers Postfix (lowered in place) in DomainId's postfix file at its
 * sorted place.  0, kPostfixExists (file untouched), kInvalidArgument,
 * kNotFound when the domain's record has no postfix-file name, or the
 * plug-in's or the file layer's code (file untouched).  A missing postfix
 * file is created.
 */
VEX_API int AddPostFix(MUMId DomainId, char *Postfix);
/*
 * Releases Postfix (lowered in place): the file is rewritten without its
 * first line equal to Postfix.  0 also when no line is equal; otherwise as
 * AddPostFix (the postfix file must exist).
 */
VEX_API int RemovePostFix(MUMId DomainId, char *Postfix);
/*
 * DomainId's postfixes as one text, separated by single spaces, into *List
 * (newly allocated; the caller releases it with free).  *List stays null
 * when the file cannot be opened (result 0) or holds no postfix.  Returns
 * 0, the plug-in's code when the domain has no own record, or the file
 * layer's code of a failed read (*List null).
 */
VEX_API int LoadPostFixes(MUMId DomainId, char **List);
/*
 * When Name ends in "." and Postfix (ignoring case) and is longer than
 * that, cuts Name at that "." and returns 0; otherwise leaves Name and
 * returns kInvalidArgument (also for a null argument or an empty Postfix).
 */
VEX_API int MUMStripPostfix(char *Name, const char *Postfix);

VEX_END_DECLS

#endif /* VEX_POSTFIX_H */
