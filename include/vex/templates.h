/*
 * vex/templates.h - message templates and the named counters they use.
 *
 * A template is a text file loaded into a text-string list (vex/text.h), one
 * node per line.  Its lines up to the first empty line are the header of
 * the message it makes; the empty line separates; the rest is the body.
 * Lines carry variables "%name%" or "%name:argument%" (a name of at most
 * kTemplateNameMax letters, digits, "-" or "_", matched without regard to
 * case), filled from an incoming message (vex/msg.h) and from the account
 * the message concerns.
 *
 * Counters are REG_DWORD values under HKEY_LOCAL_MACHINE
 * "SOFTWARE\Tessaryn\Mail\Counters", one per name; high-water values live
 * under "SOFTWARE\Tessaryn\Mail\Private".  Both are changed only while the
 * named mutex "GetMessageNumber" (hGetMessageNumber, vex/ext.h) is held, so
 * threads and processes never lose an update.
 */
#ifndef VEX_TEMPLATES_H
#define VEX_TEMPLATES_H

#include <stdint.h>

#include "vex/export.h"
#include "vex/msg.h"
#include "vex/text.h"

enum VexTemplateLimit {
  /* Characters of a variable's name. */
  kTemplateNameMax = 31,
  /* Each template line is expanded in a buffer of this size; longer results are cut. */
  kTemplateLineSize = 10240,
  /* Each variable's value is made in a buffer of this size. */
  kTemplateValueSize = 10240,
  /* The folder argument of %mailbox%, terminator included. */
  kTemplateFolderSize = 256,
  /* A counter's name, terminator included. */
  kTemplateCounterSize = 1024,
  /* The line buffer a template is read with. */
  kTemplateReadBuffer = 10240,
  /* Account type bit %mailbox% requires of the account. */
  kTemplateMailboxTypeBit = 0x40000
};

#define TEMPLATE_COUNTER_KEY "SOFTWARE\\Tessaryn\\Mail\\Counters"
#define TEMPLATE_PRIVATE_KEY "SOFTWARE\\Tessaryn\\Mail\\Private"

/* Values that stand in for a variable that cannot be given. */
#define TEMPLATE_NOT_IN_HEADER "[not valid in header]"
#define TEMPLATE_UNKNOWN_ACCOUNT "[unknown account]"
#define TEMPLATE_ACCOUNT_DISABLED "[account disabled]"
#define TEMPLATE_FOLDER_ERROR "[folder error]"

VEX_BEGIN_DECLS

/*
 * Reads the template Directory FileName (the two joined as they stand; a
 * null Directory reads as empty) into the list *Head, *Tail, which the
 * caller passes empty and frees with FreeTextStrings.  The file is opened
 * for reading, shared for reading, with FileRetryCount retries, and read
 * with a kTemplateReadBuffer line buffer (longer lines come in pieces).
 * When its first line is neither empty nor begins with "-" the template has
 * no header: an empty line is put in front, so the whole file is body.  Tag
 * only marks diagnostics.  Returns 0 (an empty file gives an empty list);
 * FHCreateFile's code when the file cannot be opened; kInvalidArgument for
 * a null Head or Tail, a path that does not fit kPathSize, or a line reader
 * that cannot be set up; kOutOfMemory or a read error, with nothing listed.
 */
VEX_API int LoadTemplate(int Tag, const char *Directory, const char *FileName, TextString **Head,
                         TextString **Tail);

/*
 * Builds the message Outgoing (an MGInit context, its header list possibly
 * begun by the caller) from the template list Template, line by line:
 *  - Header part: each line is expanded; a line beginning with "-" loses it
 *    (a lone "-" is dropped); a line holding ": " replaces the field of that
 *    name in Outgoing's header or is added (MGReplaceInHeader), any other
 *    line is appended; both folded at the MaxLineLen setting.
 *  - The first empty line: Outgoing->FileName receives a temporary name
 *    (GetTempName) and the header is written to it (MGWriteHeader, with
 *    Outgoing->Owner).  A template without an empty line gets its header
 *    written when the lines end.
 *  - Body part: each line is expanded and written to the file.
 * Variables (name case ignored; an unknown name, an absent header field or
 * sender makes the token vanish):
 *   subject date from to cc   the incoming header field's whole value;
 *   from-email from-domain    the sender (MGFindSender) as user@domain, its domain;
 *   from-name from-user       the display name of "From:" (else of the sender);
 *   to-email to-domain        "To:" as user@domain, its domain;
 *   to-name to-user           the display name of "To:";
 *   count:NAME                counter NAME unchanged; "+NAME" adds 1, "-NAME" takes 1
 *                             (UpdateNumber), written unsigned;
 *   mailbox[:FOLDER]          body only: the number of messages in the folder's
 *                             index of the account User in Domain
 *                             (TEMPLATE_UNKNOWN_ACCOUNT, TEMPLATE_ACCOUNT_DISABLED
 *                             when the type lacks kTemplateMailboxTypeBit,
 *                             TEMPLATE_FOLDER_ERROR; a FOLDER holding "/", "\" or
 *                             ".." is refused with TEMPLATE_FOLDER_ERROR);
 *   message                   body only: the line becomes the incoming body
 *                             (lone "." lines left out);
 *   header                    the incoming header lines (added to the header, or
 *                             written in the body); the line itself is not used.
 * In the header part %mailbox% and %message% give TEMPLATE_NOT_IN_HEADER.
 * Values are inserted once: text taken from the incoming message or an
 * account is never scanned for variables again (scanning continues after
 * it), and CR and LF in a value become a single space, so a value never
 * adds a line to the header or the body.  A line that does not fit
 * kTemplateLineSize is cut.  A null Template only closes Outgoing.
 * Incoming's header is read first when its list is empty.  Tag only marks
 * diagnostics.
 * Returns the first failure of writing the outgoing message (header or
 * body line, flush), else the result of closing it (MGCloseHandle);
 * kInvalidArgument for a null Incoming or Outgoing.
 */
VEX_API int DoVariables(int Tag, MGContext *Incoming, const TextString *Template, MGContext *Outgoing,
                        const char *User, const char *Domain);

/*
 * Adds Delta (signed, wrapping) to the counter Name and returns the new
 * value; a counter that does not exist or is not a 4-byte REG_DWORD counts
 * as 0.  0 when the mutex cannot be taken, the key cannot be opened or
 * the value cannot be written (the counter is then unchanged).
 */
VEX_API uint32_t UpdateNumber(const char *Name, int32_t Delta);

/*
 * Raises the value Name under the Private key to Value when Value is
 * greater than the value stored there (absent or not a REG_DWORD: 0), and
 * returns the value stored before; 0 when the mutex cannot be taken or the
 * key cannot be opened.
 */
VEX_API uint32_t SetMaxNumber(const char *Name, uint32_t Value);

VEX_END_DECLS

#endif /* VEX_TEMPLATES_H */
