/*
 * vex/msg.h - the message context, line reading, header reading and clause
 * search and editing.
 *
 * A message file is an RFC 822 header, an empty line and a body, in CR LF
 * lines; a line holding only "." may end it.  Each message the library reads
 * or writes is held in an MGContext owned by the caller: its file (opened on
 * demand through the file-handle layer, vex/fh.h), its header as a list of
 * physical lines (vex/text.h text-string list) and a line cursor.  A reader
 * sees every line of the header list (edits made in memory included), one
 * empty line, then the body from the file, which is reopened with its own
 * header skipped.
 *
 * Every operation takes a leading LogNo that only prefixes its diagnostics
 * (callers pass 0), except those shown without one.  Results are 0 for
 * success, otherwise a code of vex/codes.h or MGResult below; codes of the
 * file layer (vex/fh.h) are passed through unchanged.  Lines handed out are
 * pointers into the line reader's buffer or into a header-list node, never
 * copies; they stay valid until the next line operation on the same context.
 * Sizes of caller buffers count the terminating NUL; a size below 1 writes
 * nothing.  Nothing here throws.
 */
#ifndef VEX_MSG_H
#define VEX_MSG_H

#include <stdint.h>

#include "vex/codes.h"
#include "vex/export.h"
#include "vex/core.h"
#include "vex/fh.h"
#include "vex/text.h"

/* Result codes of the message library besides those of vex/codes.h. */
enum MGResult {
  /* MGRemoveClause found no clause to remove. */
  kMGNothingRemoved = 72,
  /* The lone "." line that ends a message was reached (MGFileStopAtDot). */
  kMGEndOfMessage = 187
};

/* Flags of MGGetNextFileLine and MGGetNextMsgLineEx; other bits are ignored. */
enum MGLineFlag {
  /* When the file is opened by this call, skip its header first. */
  kMGSkipHeader = 2,
  /* Report the lone "." line as kMGEndOfMessage instead of delivering it. */
  kMGStopAtDot = 16,
  /* Keep the file open at end of file (otherwise it is closed). */
  kMGKeepOpen = 32
};

enum MGLimit {
  /* Index fields of a context (also the most a setter stores, minus one). */
  kMGIndexFieldSize = 256,
  kMGFirstIndexField = 1,
  kMGLastIndexField = 7,
  /* The status list text of a context (status values and flags). */
  kMGStatusListSize = 512,
  /* Work buffer of MGFindClauseFromPosition and MGFindClause. */
  kMGClauseWork = 1024
};

/* Validation flags of MGReadHeader. */
enum MGHeaderFlag {
  /* No "From:" line (mode bit 2 of EnforceRFC822Header). */
  kMGNoOriginator = 2,
  /* No recipient field (mode bit 4). */
  kMGNoRecipient = 4
};

/* Masks of RFCField bits that header validation looks for. */
#define MG_STRICT_RECIPIENT_MASK 0x40000001u /* "Bcc:" and "To:" */
#define MG_RECIPIENT_MASK 0x44180003u        /* also "Cc:", "Resent-Bcc:", "Resent-Cc:", "Resent-To:" */

/*
 * The line cursor's end-of-header mark: a value that designates no node.
 * From here on MGGetNextLine reads the file.  Never dereferenced.
 */
#define MG_END_OF_HEADER ((TextString *)~(uintptr_t)0)

VEX_BEGIN_DECLS

/*
 * One message.  The caller owns the record (it may live on the caller's
 * stack); MGInit fills it before use, MGRelease empties it.  Fields the
 * caller may set directly after MGInit: FileName, Owner, StartOffset,
 * MessageLength and the index fields (or through MGSetIndexField).
 */
typedef struct MGContext {
  int32_t InUse;                        /* 1 from MGInit until MGRelease */
  void *Owner;                          /* Context handed to the file layer with every name */
  char FileName[256];                   /* message file; empty for a reply being composed */
  FileHandleEntry *Handle;              /* open file, or null */
  TextString *HeaderHead;               /* header list: one node per physical line, */
  TextString *HeaderTail;               /*   without the empty line; owned by the context */
  char *LineBuffer;                     /* attached line buffer, or null */
  uint32_t LineBufferSize;              /* its size, 0 when none */
  uint64_t StartOffset;                 /* offset of the message's first byte in the file */
  char Sender[kMGIndexFieldSize];       /* index field 1: envelope sender */
  char Recipient[kMGIndexFieldSize];    /* index field 2: envelope recipient */
  char FromDomain[kMGIndexFieldSize];   /* index field 3: domain of bare originator names */
  char ToDomain[kMGIndexFieldSize];     /* index field 4: domain of bare "To:" names */
  char IndexField5[1];                  /* index field 5: always the empty text */
  char PeerHost[kMGIndexFieldSize];     /* index field 6: host the message came from */
  char LocalHost[kMGIndexFieldSize];    /* index field 7: this host in trace lines */
  char StatusList[kMGStatusListSize];   /* status values and flags as one text */
  int32_t StatusResult;                 /* result of the last status or flag change */
  uint32_t PeerAddress;                 /* IPv4 address of the peer, network byte order */
  uint64_t MessageLength;               /* bytes of the message; 0: up to the end of the file */
  LogCriticalSection ContextLock;       /* created by MGInit, destroyed by MGRelease */
  TextString *LineCursor;               /* null, a header node, or MG_END_OF_HEADER */
} MGContext;

/* ---- Life of a context ---------------------------------------------------- */

/*
 * Fills Ctx with zeros, creates its lock, copies PeerHost (at most 255
 * characters; null leaves it empty) into index field 6 and stores
 * PeerAddress (0: the address of "127.0.0.1").  Returns 0, or
 * kInvalidArgument for a null Ctx.
 */
VEX_API int MGInit(int LogNo, MGContext *Ctx, const char *PeerHost, uint32_t PeerAddress);
/*
 * Releases Ctx once: the in-use word is tested and cleared under the
 * library's lock, so a second call (or one on a context never initialised)
 * returns 0 and does nothing.  Frees the header list, forgets (does not
 * free) the line buffer, destroys the lock and clears the positions, index
 * fields and status.  With DeleteFile set, a named file whose handle is
 * closed is deleted (a failure is only logged) and the name, owner and
 * handle cleared; an open file is neither closed nor deleted and keeps its
 * name: close it first with MGCloseHandle.  Returns 0.
 */
VEX_API int MGRelease(int LogNo, MGContext *Ctx, int DeleteFile);
/* Creates the library's lock once per process; safe to call from any thread.  Returns 0. */
VEX_API int InitialiseMessages(void);
/* Nothing to set up; returns 0. */
VEX_API int MGInitBuffer(void);

/* ---- Index fields ----------------------------------------------------------- */

/*
 * Copies index field Index (1 to 7) into Out (OutSize bytes, cut to fit).
 * Index 5 always reads as the empty text.  kInvalidArgument for a null Ctx,
 * or for an Index outside 1 to 7 (Out then receives the empty text).
 */
VEX_API int MGGetIndexField(int LogNo, MGContext *Ctx, int Index, char *Out, int OutSize);
/*
 * Stores Text (cut to 255 characters; null stores the empty text) in index
 * field Index (1 to 7); index 5 always becomes the empty text.
 * kInvalidArgument for a null Ctx or an Index outside 1 to 7.
 */
VEX_API int MGSetIndexField(int LogNo, MGContext *Ctx, int Index, const char *Text);

/* ---- File ------------------------------------------------------------------ */

/*
 * Opens the message file for reading (shared for reading, it must exist,
 * FileRetryCount retries), moves to StartOffset and opens the line reader
 * (on the attached buffer, or a 4000-byte one).  *Opened (when given) is set
 * to 0, and to 1 when this call opened the file; an open file is left as it
 * is.  kNotFound for an empty file name, else the first failing step's code
 * (a reader that cannot be opened closes the file again).  kInvalidArgument
 * for a null Ctx.
 */
VEX_API int MGOpenHandle(int LogNo, MGContext *Ctx, int *Opened);
/*
 * Closes the line reader and the file when open, and in every case puts the
 * line cursor back before the first header line.  Returns the result of
 * closing the file (0 when nothing was open).
 */
VEX_API int MGCloseHandle(int LogNo, MGContext *Ctx);
/*
 * Attaches a line buffer of Size bytes that every later open of the file
 * uses instead of allocating one; nothing changes when one is attached
 * already.  kOutOfMemory when it cannot be allocated, kInvalidArgument for a
 * null Ctx or a Size below kFHMinLineBuffer (no reader can use it).
 */
VEX_API int MGAttachBuffer(int LogNo, MGContext *Ctx, uint32_t Size);
/* Frees an attached line buffer (the file must not be open on it).  Returns 0. */
VEX_API int MGDetachBuffer(int LogNo, MGContext *Ctx);

/* ---- Positions --------------------------------------------------------------- */

/*
 * *Position receives the reader's logical position (the next line to be
 * read, not the read-ahead) minus StartOffset; 0 when the file is not open.
 * Returns 0 (kInvalidArgument for a null argument).
 */
VEX_API int MGGetMsgPointer(MGContext *Ctx, uint64_t *Position);
/* Moves an open file to StartOffset plus Position.  Returns 0. */
VEX_API int MGSetMsgPointer(MGContext *Ctx, uint64_t Position);
/*
 * Moves an open file back to StartOffset (*NotOpen 0), or sets *NotOpen to
 * 1; in both cases the next MGGetNextLine starts again at the first header
 * line.  Returns 0.
 */
VEX_API int MGInitialiseScan(int LogNo, MGContext *Ctx, int *NotOpen);
/*
 * Moves an open file to StartOffset and sets the cursor to the end-of-header
 * mark, so that the following MGGetNextLine calls read the raw file from the
 * message's first line.  Returns 0.
 */
VEX_API int MGLocateHeader(int LogNo, MGContext *Ctx);
/*
 * As MGLocateHeader, then reads lines with MGGetNextLine up to and including
 * the first empty line (or a lone "." or a failure).  *BodyOffset (when
 * given) receives the position of the line after it relative to StartOffset
 * (0 when the file was closed by the end of file).  Returns the last
 * MGGetNextLine result: 0 when the header ended normally.
 */
VEX_API int MGLocateBody(int LogNo, MGContext *Ctx, uint64_t *BodyOffset);

/* ---- Lines ----------------------------------------------------------------- */

/*
 * The next line of the file into *Line (null unless the result is 0).
 * Flags: kMGSkipHeader, kMGStopAtDot, kMGKeepOpen.  A closed file is opened
 * at StartOffset first (kNotFound for an empty file name; the layer's code
 * when the open fails and the handle stays null; the reader's code when the
 * reader cannot be opened, the handle staying recorded).  With
 * kMGSkipHeader the header is read and dropped up to its empty line; a lone
 * "." there is the message's end (kMGEndOfMessage with kMGStopAtDot, else
 * delivered).  At end of file (kEndOfFile) or a read error the file is
 * closed, and the cursor reset, unless kMGKeepOpen is given.
 */
VEX_API int MGGetNextFileLine(int LogNo, MGContext *Ctx, char **Line, int Flags);
/*
 * The next line of the message.  Without a header list: the file from
 * StartOffset, header and body alike.  With one: each listed line, then the
 * empty text, then the body from the file (reopened with its header skipped
 * when it was closed).  0 while a line is delivered; kEndOfFile (the file is
 * then closed and the next call starts again at the first header line), or
 * another code that ends the reading.
 */
VEX_API int MGGetNextLine(int LogNo, MGContext *Ctx, char **Line);
/*
 * As MGGetNextLine, with Flags plus kMGStopAtDot for lines from the file, and
 * plus kMGSkipHeader when a header list exists.  kMGEndOfMessage at the lone
 * "." line, which is not delivered.
 */
VEX_API int MGGetNextMsgLineEx(int LogNo, MGContext *Ctx, char **Line, int Flags);
/* MGGetNextMsgLineEx with Flags 0. */
VEX_API int MGGetNextMsgLine(int LogNo, MGContext *Ctx, char **Line);
/*
 * Reads the rest of the body (a closed file is opened and its header
 * skipped) for lines 'name = value': leading spaces and tabs, the name
 * (compared without case, ended by "=" or a space), "=".  Out receives the
 * value of the last such line, without its leading spaces and tabs, cut to
 * OutSize; the empty text when there is none.  The file is closed at the
 * end.  Returns 0 (kInvalidArgument for a null argument).
 */
VEX_API int MGFindVariable(int LogNo, MGContext *Ctx, const char *Name, char *Out, int OutSize);

/* ---- Reading headers --------------------------------------------------------- */

/*
 * Reads the header of the message file into the header list, once per
 * context: with a list already present *Flags is set to 0 and 0 returned.
 * The validation mode is EnforceRFC822Header (vex/config.h): 1 strict
 * (every line needs a colon unless it begins with white space: else
 * kInvalidArgument; an originator "From:" or "Sender:" and a "To:" or "Bcc:"
 * are required: else kEndOfFile); otherwise bit 2 sets kMGNoOriginator in
 * *Flags when no "From:" line was seen and bit 4 sets kMGNoRecipient when no
 * field of MG_RECIPIENT_MASK was seen; 0 checks nothing.  The header ends at
 * its empty line, a lone "." or the end of the file (all give 0).  A failure
 * to store a line gives kOutOfMemory; a read error its code; lines read
 * before a failure stay listed.  A file this call opened is closed again.
 * Flags may be null.
 */
VEX_API int MGReadHeader(int LogNo, MGContext *Ctx, int *Flags);
/*
 * Appends header lines read from the file's current position (StartOffset
 * when closed) to the header list without validation, up to the empty line
 * (0), a lone "." or the end of file (kEndOfFile), or a read error (its
 * code); the stopping line is not stored.  The cursor is left at the
 * end-of-header mark, so MGGetNextLine continues with the body.
 */
VEX_API int MGMakeHeader(int LogNo, MGContext *Ctx);
/*
 * Reads the header of a MIME part from wherever the context stands, through
 * MGGetNextMsgLine, into a new list: *Head and *Tail are set to null first
 * and receive the caller-owned list (free it with MGClearSectionHeader).
 * 0 at the part's empty line; kMGEndOfMessage, kEndOfFile, kOutOfMemory or a
 * read error otherwise, with the lines read so far listed.
 */
VEX_API int MGReadSectionHeader(int LogNo, MGContext *Ctx, TextString **Head, TextString **Tail);
/* Frees a section list and sets *Head and *Tail to null (either may be null). */
VEX_API void MGClearSectionHeader(TextString **Head, TextString **Tail);

/* ---- Unfolding and searching ------------------------------------------------- */

/*
 * Copies the clause that begins at Node - its line followed directly by
 * every continuation line (one beginning with white space) as it stands -
 * into Out (OutSize bytes), and returns the first node after the clause.
 * Text that does not fit is cut at OutSize-1 and the remaining continuation
 * lines are passed over (and logged).  A null Node stores the empty text and
 * returns null.
 */
VEX_API TextString *MGGetHeaderClause(int LogNo, TextString *Node, char *Out, int OutSize);
/*
 * Searches clause by clause from *Position up to the list's end or its first
 * empty line, unfolding each into Work (WorkSize bytes).  A clause matches
 * when it begins with Name (case ignored) and: Name ends with a colon
 * (trailing white space of Name ignored); or Name is empty and the clause
 * has a colon (the value follows the first colon); or white space and then
 * one or more colons follow the name in the clause.  On a match one
 * white-space character after the colon is dropped and the rest copied into
 * Out (cut to OutSize); Out is not written otherwise.  With Update set,
 * *Position receives the node after the found clause (after a miss: null,
 * or the empty line that stopped the search).  Returns 1 when found, else 0.
 */
VEX_API int MGFindClauseFromPositionEx(int LogNo, const char *Name, TextString **Position, int Update, char *Work,
                                       int WorkSize, char *Out, int OutSize);
/* MGFindClauseFromPositionEx with a work buffer of kMGClauseWork bytes (longer clauses are cut). */
VEX_API int MGFindClauseFromPosition(int LogNo, const char *Name, TextString **Position, int Update, char *Out,
                                     int OutSize);
/*
 * Searches the whole header list from its head as MGFindClauseFromPosition
 * does; the context is not changed and Out keeps its text when nothing is
 * found.  Returns 1 or 0.
 */
VEX_API int MGFindClause(int LogNo, MGContext *Ctx, const char *Name, char *Out, int OutSize);
/*
 * Searches from the node the line cursor designates (the head when it is
 * null) and moves the cursor to the node after the found clause (as
 * MGFindClauseFromPosition with Update set); a search that runs past the
 * last header node leaves it at the end-of-header mark, so a loop "while
 * found" always ends.  A cursor at the mark finds nothing and stays.
 * Returns 1 or 0.
 */
VEX_API int MGFindNextClause(int LogNo, MGContext *Ctx, const char *Name, char *Out, int OutSize);
/* Searches a section list from Head; a null Head yields 0.  Returns 1 or 0. */
VEX_API int MGFindSectionClause(int LogNo, const char *Name, char *Out, int OutSize, TextString *Head);
/* 1 when a line of the header list begins with "X-List" (case ignored), else 0. */
VEX_API int MGFromList(int LogNo, MGContext *Ctx);

/* ---- Editing ------------------------------------------------------------------ */
/*
 * The editing operations keep head and tail correct.  A line cursor that
 * designated a removed node is moved to the node before the removed ones
 * (null when they began the list), so the next line read continues after
 * them.
 */

/*
 * Removes the first clause whose first line begins with Name (case ignored,
 * over Name's length) with its continuation lines.  0 when removed,
 * kMGNothingRemoved when none matched; kInvalidArgument for a null argument.
 */
VEX_API int MGRemoveClause(int LogNo, MGContext *Ctx, const char *Name);
/*
 * Removes every clause beginning with "Return-Receipt-To:",
 * "X-Confirm-Reading-To:", "X-pmrc:" or "X-pmrqc:" (case ignored), with its
 * continuation lines.  Returns 0.
 */
VEX_API int MGRemoveReceipts(int LogNo, MGContext *Ctx);
/*
 * Folds Line at MaxLen characters (below 1: not folded) and adds the pieces
 * at the end of the list (Append non-zero) or in front of its first line.
 * Breaks fall before white space after the field's colon; in a "To:", "Cc:"
 * or "Bcc:" line first after a comma.  A piece with no break point is cut at
 * the limit minus one; a later piece not beginning with white space gets one
 * space in front.  Pieces of only spaces and tabs are dropped.  0, or
 * kOutOfMemory (the pieces stored so far stay), kInvalidArgument for a null
 * argument.
 */
VEX_API int MGAddSectionClause(int LogNo, const char *Line, int MaxLen, int Append, TextString **Head,
                               TextString **Tail);
/* MGAddSectionClause on the context's header list. */
VEX_API int MGAddHeaderClause(int LogNo, MGContext *Ctx, const char *Line, int MaxLen, int Append);
/*
 * Finds the first line equal to Line over a length (case ignored): with
 * ByName, Line up to and including its first colon (all of it without one);
 * otherwise CompareLength.  None: Line is folded and appended.  Found and
 * Replace zero: nothing changes.  Found and Replace set: the clause and its
 * continuation lines give way to Line folded at MaxLen, in the same place;
 * a *Cursor (when Cursor is given) on a removed line moves to the new last
 * line.  0, kOutOfMemory, kInvalidArgument for a null argument.
 */
VEX_API int MGReplaceSectionClause(int LogNo, const char *Line, int ByName, int CompareLength, int MaxLen,
                                   int Replace, TextString **Head, TextString **Tail, TextString **Cursor);
/* MGReplaceSectionClause on the context's header list and line cursor. */
VEX_API int MGReplaceInHeaderEx(int LogNo, MGContext *Ctx, const char *Line, int ByName, int CompareLength,
                                int MaxLen, int Replace);
/* MGReplaceInHeaderEx with MaxLen from the service setting MaxLineLen. */
VEX_API int MGReplaceInHeader(int LogNo, MGContext *Ctx, const char *Line, int ByName, int CompareLength,
                              int Replace);

/* ---- Field tables ------------------------------------------------------------- */

/* A row of RFCField: the field name with its colon, its length, and 1 << row. */
typedef struct RFCFieldEntry {
  const char *Name;
  int32_t Length;
  uint32_t Value;
} RFCFieldEntry;

/* A row of MIMEField and MIMEContentField: the field name with its colon and a flag value. */
typedef struct MIMEFieldEntry {
  const char *Name;
  uint32_t Value;
} MIMEFieldEntry;

enum MGFieldTableSize { kRFCFieldCount = 32, kMIMEFieldCount = 6, kMIMEContentFieldCount = 5 };

/* The RFC 822 and MIME field names known to the library, in alphabetical
 * order; "Content-" and "X-" (rows 3 and 31) are prefixes without a colon. */
VEX_API extern const RFCFieldEntry RFCField[kRFCFieldCount];
/* "Content-Base:" 16, "Content-Disposition:" 32, "Content-ID:" 64,
 * "Content-Transfer-Encoding:" 128, "Content-Type:" 256, "MIME-Version:" 0x8000. */
VEX_API extern const MIMEFieldEntry MIMEField[kMIMEFieldCount];
/* The first five rows of MIMEField. */
VEX_API extern const MIMEFieldEntry MIMEContentField[kMIMEContentFieldCount];

/* 0 when Line's text up to and including its first colon is a row of RFCField (case ignored), else kInvalidArgument. */
VEX_API int RFC822IsHeaderField(const char *Line);
/*
 * 0 when Line's field name with its colon is a row of RFCField whose bit is
 * set in Mask; *Bit (when given) receives the row's value.  With exactly one
 * bit in Mask, Line is compared (case ignored) with that row's name over the
 * length of Line's name and colon, and *Bit receives Mask.
 * kInvalidArgument for no colon, a Mask of 0 or no match.
 */
VEX_API int RFC822MatchHeaderField(const char *Line, uint32_t Mask, uint32_t *Bit);
/* 0 when Line's field name is a row of MIMEField (case ignored); *Value (when given) its value.  Else kInvalidArgument. */
VEX_API int RFC822MatchMIMEField(const char *Line, uint32_t *Value);
/* As RFC822MatchMIMEField over MIMEContentField. */
VEX_API int RFC822MatchMIMEContentField(const char *Line, uint32_t *Value);
/* The tables are constant: both return 0. */
VEX_API int RFC822LoadGlobals(void);
VEX_API int RFC822UnloadGlobals(void);

/* ---- Reply composition and header writing ---------------------------------- */
/*
 * A reply is composed in a context of its own: MGInit, a temporary file
 * name (GetTempName, vex/fh.h) in FileName, MGCreateHeader, the optional
 * "Reply-To:" and "Received:" lines, further lines appended to the header
 * list by the caller, then MGWriteHeader, which leaves the file open with
 * its line writer for the body.
 *
 * The installation identifier of trace lines is the REG_SZ value
 * "InstallationId" under HKEY_LOCAL_MACHINE\SOFTWARE\Tessaryn\Mail\Parameters,
 * cut at its first blank or control character and to
 * kMGInstallationIdSize - 1 characters; "vexmgr" when the value is absent
 * or that leaves it empty.
 */

enum MGReplySize {
  /* Buffer of a composed "From:", "To:", "Subject:", "Date:", "Message-Id:" or "X-Mailer:" line. */
  kMGComposeLine = 10304,
  /* Buffer of a composed "Received:" or "Reply-To:" line, and of each unfolded clause searched. */
  kMGReplyLine = 10240,
  /* Work copy of an address: longer addresses are cut to 255 characters. */
  kMGAddressWork = 256,
  /* Date texts and unique identifiers of composed lines. */
  kMGDateSize = 128,
  /* Installation identifier of trace lines, terminator included. */
  kMGInstallationIdSize = 64
};

/* Product identity written into "X-Mailer:" and "Received:" lines: v19.05.4233. */
enum MGProductVersion { kMGVersionMajor = 19, kMGVersionMinor = 5, kMGVersionBuild = 4233 };
#define MG_MAILER_PRODUCT "Halvern Messaging Services"
#define MG_TRACE_PRODUCT "Kelm"
#define MG_INSTALLATION_KEY "SOFTWARE\\Tessaryn\\Mail\\Parameters"
#define MG_INSTALLATION_VALUE "InstallationId"
#define MG_DEFAULT_INSTALLATION_ID "vexmgr"

/* Flags of MGCreateReceivedLine and MGInsertReceivedLine. */
enum MGReceivedFlag {
  /* Never write the "for" part, even with a for-address given. */
  kMGReceivedNoFor = 16
};

/*
 * Appends six lines to the header list, unfolded, in this order:
 * MGCreateAddress "From:" with FromName and FromAddress; MGCreateAddress
 * "To:" with no name and ToAddress; "Subject: " Subject; "Date: " the
 * current local time (RFCTime, vex/dates.h); "Message-Id: <udil@host>" with
 * a fresh CreateUDIL identifier and the host name SetLocalHostname (vex/net.h)
 * gives for FromAddress's domain with the ShowRealHost setting as flags;
 * "X-Mailer: Halvern Messaging Services v19.05.4233".  Null texts read as
 * empty.  0; kOutOfMemory when a line cannot be stored (the lines stored
 * before it stay); kInvalidArgument for a null Ctx.
 */
VEX_API int MGCreateHeader(int LogNo, MGContext *Ctx, const char *FromName, const char *FromAddress,
                           const char *ToAddress, const char *Subject);
/*
 * Writes one originator or recipient line into Out (OutSize bytes, cut to
 * fit; the line is at most kMGComposeLine - 1 characters).  Address (null
 * reads as empty) is reduced to the text between its first "<" and the next
 * ">" (without "<": all of it, cut at a ">"), at most 255 characters; the
 * display name is Name, or the reduced address when Name is null.  With F
 * for FieldName and D for the display name:
 *   empty address:             'F PostMaster <null@first>' - the first name
 *                              of the first domain of the domain table (read
 *                              under UpdateRegistrySection; empty when the
 *                              table is empty)
 *   "@" and a space:           split at the last "@" into local part and
 *                              domain (D defaults to the local part):
 *                              'F D <local@domain>' when the local part is
 *                              double-quoted, else 'F "D" <"local"@domain>'
 *   "@" and no space:          'F "D" <address>'
 *   no "@", an IPv4 address:   'F PostMaster <PostMaster@address>'
 *   no "@", a bare name:       'F D <name@domain>', the name double-quoted
 *                              when it holds a space; the domain is index
 *                              field 4 when F begins with "To:" (case
 *                              ignored), else index field 3.
 * Returns 0; kInvalidArgument for a null Ctx, FieldName or Out.
 */
VEX_API int MGCreateAddress(int LogNo, MGContext *Ctx, const char *FieldName, const char *Name, const char *Address,
                            char *Out, int OutSize);
/*
 * Writes into Out (OutSize bytes, cut to fit) "Reply-To: <Address>" when
 * Address is not empty, else "Reply-To: <null@from-domain>" when index
 * field 3 is not empty, else the empty text.  Returns 0; kInvalidArgument
 * for a null Ctx or Out.
 */
VEX_API int MGCreateReplyToLine(int LogNo, MGContext *Ctx, const char *Address, char *Out, int OutSize);
/*
 * Builds the line of MGCreateReplyToLine: a non-empty one replaces the
 * header's "Reply-To:" clause in place, or is appended when there is none,
 * folded at the MaxLineLen setting (MGReplaceInHeader); an empty one removes
 * the "Reply-To:" clause.  The result of that step: 0, kOutOfMemory, or
 * kMGNothingRemoved when there was nothing to remove.  kInvalidArgument for
 * a null Ctx.
 */
VEX_API int MGInsertReplyToLine(int LogNo, MGContext *Ctx, const char *Address);
/*
 * Writes one "Received:" trace line into Out (OutSize bytes, cut to fit; at
 * most kMGReplyLine - 1 characters):
 *   'Received: from S (S [peer]) by R (Kelm 19.05.4233/I) with ESMTP id Id for F; Date'
 * where S is index field 6 (Hostname of vex/net.h when empty), R index
 * field 7 (set to Hostname first when empty), peer the context's peer
 * address in dotted decimal, I the installation identifier, Date the given
 * text or the current local time (RFCTime) when Date is null.  When S is an
 * IPv4 address the "(S [peer])" part is left out.  The " for F" part is
 * written only when ForAddress is not empty and Flags lacks
 * kMGReceivedNoFor.  A null Id reads as empty.  Returns 0; kInvalidArgument
 * for a null Ctx or Out.
 */
VEX_API int MGCreateReceivedLine(int LogNo, MGContext *Ctx, const char *ForAddress, const char *Id, const char *Date,
                                 char *Out, int OutSize, int Flags);
/*
 * Puts a trace line for the context's message (MGCreateReceivedLine; the id
 * is the last path component of FileName, less a final ".mbx" or ".qbx" in
 * any case) in front of the header list, folded at the MaxLineLen setting.
 * The line cursor is left where it was.  0; kNotFound for a null Ctx or an
 * empty FileName; kOutOfMemory when a line cannot be stored (the list is
 * then as it was).
 */
VEX_API int MGInsertReceivedLine(int LogNo, MGContext *Ctx, const char *ForAddress, const char *Date, int Flags);

/*
 * The address to answer, into Out (OutSize bytes, cut to fit).  The header
 * list is searched clause by clause (each unfolded into kMGReplyLine bytes)
 * from its head to its end or its first empty line; names are compared
 * without case.  "Reply-To:" (only with UseReplyTo set) is taken and ends
 * the search; "Reply:" is taken; "From:" is taken unless a "Reply:" came
 * before; "Sender:" is taken only before any "Reply:" or "From:".  A later
 * taken clause overrides an earlier one.  A clause gives "user@domain" of
 * InterpretAddress (vex/addr.h), the user alone when there is no domain,
 * and nothing when the user is "null" (case ignored) and there is no
 * domain.  When nothing is found Out receives index field 1 (the envelope
 * sender).  Returns 0; kInvalidArgument for a null Ctx or Out (a non-null
 * Out is emptied).
 */
VEX_API int MGFindSender(int LogNo, MGContext *Ctx, int UseReplyTo, char *Out, int OutSize);
/*
 * The reply address, into Out (OutSize bytes, cut to fit).  Searched as
 * MGFindSender with UseReplyTo set, but "Sender:" is never considered.  A
 * clause without user or domain gives the empty text; otherwise
 * '"name" <user@domain>' with WithName set (the display name of
 * InterpretNameEx, vex/addr.h, with its encoded words decoded into Charset,
 * null for none: MIMEDecodeRFC1522LineEx of vex/mime.h), else 'user@domain'.
 * With FallBack set an empty result becomes index field 1.  Returns 0;
 * kInvalidArgument for a null Ctx or Out (a non-null Out is emptied).
 */
VEX_API int MGFindReplyToEx(int LogNo, MGContext *Ctx, int FallBack, int WithName, const char *Charset, char *Out,
                            int OutSize);
/* MGFindReplyToEx with WithName set and no charset. */
VEX_API int MGFindReplyTo(int LogNo, MGContext *Ctx, int FallBack, char *Out, int OutSize);

/*
 * Writes the header list to the end of a file and leaves the file open with
 * its line writer for the body.  With a null Handle, FileName (non-empty)
 * is opened or created through the file layer with Owner: read and write,
 * not shared, FileRetryCount retries; a null or empty FileName, or a failed
 * create, sets Ctx->Handle to null and returns kFileNotOpen.  The line
 * writer is opened on the context's line buffer (kFHDefaultLineBuffer bytes
 * when it has none); when that fails Ctx->Handle is set to the handle (the
 * caller closes it) and the writer's code returned.  Each listed line is
 * written with CR LF, then one empty line; *ByteCount (when ByteCount is
 * given) is only added to, by the bytes each write reports (length + 2).
 * An empty list writes nothing, not even the empty line.  The first failing
 * write's code, or 0; in both cases Ctx->Handle holds the open file and the
 * caller writes the body with FHWriteFileCR, then closes the writer
 * (FHCloseFileCR) and the file (FHCloseFile).  kInvalidArgument for a null
 * Ctx.
 */
VEX_API int MGWriteHeader(int LogNo, FileHandleEntry *Handle, void *Owner, const char *FileName, MGContext *Ctx,
                          DWORD *ByteCount);

/* ---- Writing, moving, flushing, piping and copying messages -------------- */
/*
 * A written message is its header (the edited header list, or the raw
 * header of the file when there is no list) with CR LF after every line,
 * then the data of the file from the empty line that ends the raw header
 * (copied as it lies, never parsed), then the end-of-message marker
 * CR LF "." CR LF, which is appended only when the data does not already
 * end with it.  Byte counts are 64-bit and owned by the caller.  Between
 * two plain files the steps before the last are copied by the system in one
 * go; what is written, counted and reported, and where both files stand
 * afterwards, are the same as step by step.
 */

enum MGWriteSize {
  /* Body bytes a copy step takes while more remain ... */
  kMGCopyChunk = 1952,
  /* ... unless fewer than this would be left, which go into the same step. */
  kMGCopyMinRest = 1024,
  /* Copy buffer: the largest step plus the appended "." CR LF, with room to spare. */
  kMGCopyBuffer = 4048,
  /* Line buffer lent to a context without one for MGFileToPipe. */
  kMGPipeLineBuffer = 10240,
  /* Block of MGWriteFromAndToSameFile when the FolderBlockSize setting is unset or below 1. */
  kMGDefaultFolderBlock = 32768
};

/* The end-of-message marker, and the "." CR LF that completes a body ending in CR LF. */
#define MG_END_OF_MESSAGE "\r\n.\r\n"
#define MG_DOT_LINE ".\r\n"

/*
 * Writes the message of Ctx at the 64-bit offset OffsetHigh:OffsetLow of the
 * file open as Handle, or, with a null Handle, of FileName, opened or
 * created through the file layer with Owner (read and write, not shared,
 * FileRetryCount retries) and closed again at the end.  *ByteCount is set
 * to 0 first, then counts the header lines with their CR LF and the copied
 * data less its final "." CR LF; a message without a file to copy counts
 * its header lines only.  The header is read from the first listed line
 * (the line cursor is reset).  A header that a lone "." ends (no empty
 * line) is written followed by that "." line, and nothing of what follows
 * it in the file.  Data that ends without a
 * line ending gets CR LF before the "." line.  When Handle is the context's
 * own open handle the message is moved in place instead
 * (MGWriteFromAndToSameFile).  CloseSource non-zero closes the message file
 * afterwards.  0; kFileNotOpen for a null or empty FileName or a failed
 * create; otherwise the first failing read, write or close; a partly
 * written file is left in place.  kInvalidArgument for a null Ctx or
 * ByteCount.
 */
VEX_API int MGWriteToFileEx(int LogNo, FileHandleEntry *Handle, void *Owner, const char *FileName, DWORD OffsetLow,
                            DWORD OffsetHigh, MGContext *Ctx, uint64_t *ByteCount, int CloseSource);
/* MGWriteToFileEx with CloseSource 1. */
VEX_API int MGWriteToFile(int LogNo, FileHandleEntry *Handle, void *Owner, const char *FileName, DWORD OffsetLow,
                          DWORD OffsetHigh, MGContext *Ctx, uint64_t *ByteCount);
/*
 * Moves the context's message, which lies at StartOffset of the file open
 * (for writing) as Handle, to Offset, which lies before it: the header list
 * is written at Offset with CR LF after every line, then the rest of the
 * message (MessageLength, or up to the end of the file when that is 0, less
 * the header list's length) is moved in blocks of the FolderBlockSize
 * setting, each written behind what was read.  The header list must be the
 * one read from the file, unchanged.  *ByteCount (set to 0 first) counts the
 * moved bytes, not the header.  A line reader open on Handle is reopened,
 * so it holds nothing of the old bytes.  0; kOutOfMemory (nothing written);
 * the first failing seek, read or write; kInvalidArgument for a null
 * argument or an Offset after StartOffset.
 */
VEX_API int MGWriteFromAndToSameFile(FileHandleEntry *Handle, uint64_t Offset, MGContext *Ctx, uint64_t *ByteCount);
/*
 * Writes the message with its edited header to a new temporary file in the
 * directory of FileName (in TempDir without a FileName; created with the
 * context's Owner), flushed to the disk, then either moves it over
 * FileName (KeepTemporary zero; the move replaces the file and is flushed
 * to the disk too, so after a crash the file holds the old message or the
 * new one) or makes it the context's
 * FileName, the old file untouched (KeepTemporary non-zero).  The message
 * file is closed.  With KeepHeader zero the header list is then freed and
 * the line cursor reset.  StartOffset is not changed.  Reserved is ignored.
 * Without a header list nothing happens and 0 is returned.  A failed write
 * removes the temporary file and leaves the context and its file as they
 * were; a failed move is logged, leaves the temporary file in place and the
 * context unchanged, and returns its code.  kInvalidArgument for a null Ctx.
 */
VEX_API int MGFlushToFile(int LogNo, int Reserved, MGContext *Ctx, int KeepHeader, int KeepTemporary);
/*
 * Sends the message line by line to Pipe, a raw platform handle, through
 * the line writer PipeWriter (bound to Pipe by OpenFileCR; WriteFileCR adds
 * CR LF), then the line "." that ends it, as an SMTP DATA reader expects.
 * A message file keeps the transparency dots of its body (a body line "."
 * is stored as ".."), so its lines go out as they are stored, and the
 * stored lone "." is the end of the message: nothing after it is sent.
 * Lines come from the first header line (the edited header list first, when
 * there is one).  *ByteCount (when given; set to 0 first) counts the bytes
 * handed to the writer for the message's lines, not the final "." line.  A
 * context without a line buffer is lent one of kMGPipeLineBuffer bytes for
 * the call; a message file this call opened is closed again.  The writer is
 * not flushed.  0; kOutOfMemory for a null PipeWriter, one without a
 * buffer, or when no buffer can be lent; kFileNotOpen for an invalid Pipe;
 * else the first failing read or write.  kInvalidArgument for a null Ctx.
 */
VEX_API int MGFileToPipe(int LogNo, HANDLE Pipe, FileCR *PipeWriter, MGContext *Ctx, uint64_t *ByteCount);
/*
 * Makes Copy (initialised here with MGInit and Source's peer host and
 * address) a context for a copy of Source's message: a fresh temporary name
 * (GetTempName) as its FileName, Source's file copied there through the file
 * layer (from Source's Owner to no owner, replacing any file of that name),
 * Source's StartOffset and MessageLength, and a copy of every line of
 * Source's header list.  Copy's line cursor starts before its first header
 * line.  Index fields and the status list are not copied.  The result of the
 * file copy when it fails, else 0 or kOutOfMemory; kInvalidArgument for a
 * null argument.  The caller releases Copy (MGRelease with DeleteFile set
 * removes the copied file).
 */
VEX_API int MGCopy(int LogNo, MGContext *Source, MGContext *Copy);

/* ---- Status list, media type and sizes ------------------------------------- */
/*
 * The status list (StatusList of a context, kMGStatusListSize bytes, at
 * most 511 characters) is a text of entries, each ended by a comma: a flag
 * is a name ("SEEN,"), a keyed value is 'key=value,'.  A list set from
 * outside that does not end with a comma gets one in front of the next
 * entry added.  Keys and flags are compared without case unless said
 * otherwise.  The cached folder values are the keyed values "FSTO",
 * "FSFRM", "FSSBJ", "FSQRTN", "FSALRM", "FSDT", "FSATT", "FSPRTY" and
 * "IMAPDOTS": they can be computed again from the message, so they are
 * dropped first when the list runs out of room.  The primitives take the
 * list and its Size in bytes (a list not terminated within Size is cut at
 * its last byte); null arguments give 0.
 */

/*
 * Removes any entry of Key, then appends 'key=value,' (a null Value reads
 * as empty).  The entry is written only while the room, Size less the
 * list's length less 1, exceeds the key's and the value's lengths plus 3;
 * when it does not, the cached folder values are dropped first.  1 when
 * written; 0 when it still does not fit (the old entry of Key is gone all
 * the same).
 */
VEX_API int MGSetStatusValue(char *List, int Size, const char *Key, const char *Value);
/*
 * Removes the first entry where Key followed by "=" occurs (case ignored,
 * anywhere in the list, so also inside a longer key ending in Key), up to
 * and including its comma (the whole entry, when Key ends inside a longer
 * key).  1 when removed; when no comma follows, the
 * list is cut at that entry and 0 returned; 0 when Key does not occur.
 */
VEX_API int MGUnSetStatusValue(char *List, int Size, const char *Key);
/*
 * Removes Flag, then appends 'flag,'; when the room (Size - length - 1)
 * is not above the flag's length plus 2, the cached folder values are
 * dropped first.  1 when written, 0 when it still does not fit.
 */
VEX_API int MGSetFlag(char *List, int Size, const char *Flag);
/* Removes the first 'flag,' at the list's start or after a comma (case ignored).  1 when removed, else 0. */
VEX_API int MGUnsetFlag(char *List, int Size, const char *Flag);
/*
 * 1 when List holds Flag, else 0 (also for an empty list): an entry that is
 * exactly Flag, or, for a Flag holding a comma, an entry that begins with
 * it.  The first entry is compared without case, later ones with case.
 */
VEX_API int MGIsFlag(const char *List, const char *Flag);
/* Removes the first entry of each cached folder value.  Returns how many were removed. */
VEX_API int MGPurgeCachedFolderValues(char *List, int Size);

/*
 * The primitives on the context's status list (kMGStatusListSize bytes);
 * the result is also stored in StatusResult.  0 for a null Ctx.
 */
VEX_API int MGSetMsgStatusValue(MGContext *Ctx, const char *Key, const char *Value);
VEX_API int MGUnSetMsgStatusValue(MGContext *Ctx, const char *Key);
VEX_API int MGUnsetMsgFlag(MGContext *Ctx, const char *Flag);
/* 0 (StatusResult untouched) when the flag is held already; otherwise MGSetFlag as above. */
VEX_API int MGSetMsgFlag(MGContext *Ctx, const char *Flag);
/* MGIsFlag on the context's list. */
VEX_API int MGIsMsgFlag(MGContext *Ctx, const char *Flag);
/*
 * Out (OutSize bytes, cut to fit) receives the value after the first place
 * where Key and "=" occur (as MGUnSetStatusValue finds it) up to the next
 * comma or the end: 1; else Out is empty and 0 returned.
 */
VEX_API int MGGetMsgStatusValue(MGContext *Ctx, const char *Key, char *Out, int OutSize);
/* Out receives the N-th entry (from 1) without its comma: 1; 0 (Out empty) when there are fewer or N < 1. */
VEX_API int MGGetMsgFlag(MGContext *Ctx, int N, char *Out, int OutSize);

/* Media type codes of MGGetMsgType (1 is never given). */
enum MGMsgType {
  kMGTypeText = 0,
  kMGTypeMultipart = 2,
  kMGTypeMessage = 3,
  kMGTypeImage = 4,
  kMGTypeAudio = 5,
  kMGTypeVideo = 6,
  kMGTypeApplication = 7,
  /* Any other type written with a "/". */
  kMGTypeOther = 8
};

/*
 * Reads the header from where the open file stands (a closed file from
 * StartOffset) and classifies its "Content-Type:" (unfolded into
 * kHeaderWork bytes).  Type receives "TEXT", "MULTIPART", "MESSAGE",
 * "IMAGE", "AUDIO", "VIDEO" or "APPLICATION" for a type of that name (case
 * ignored, the whole name), with its code; any other name followed by "/"
 * gives that name in lower case and kMGTypeOther; everything else "TEXT"
 * and 0.  Subtype receives the text after the "/" up to a space, tab, ";"
 * or the end, in upper case ("PLAIN" without a "/").  Both are cut to their
 * sizes.  The file, and the line cursor, are put back where they were (a
 * file this call opened is closed).  0 when the header ended with its empty
 * line; otherwise the reading's code (kEndOfFile for a lone "." or the end
 * of the file) with Type and Subtype untouched and *Code 0.
 * kInvalidArgument for a null Ctx, kOutOfMemory.
 */
VEX_API int MGGetMsgType(int LogNo, MGContext *Ctx, char *Type, int TypeSize, char *Subtype, int SubtypeSize,
                         int *Code);
/*
 * As MGGetMsgType reads the header: Boundary (kHeaderWork bytes, at most
 * kHeaderWork - 1 characters are written) receives the value of the first
 * "boundary" parameter of "Content-Type:" (the name exactly, case ignored),
 * up to a ";", space or tab outside double quotes, without its surrounding
 * double quotes; the empty text when there is none or the header cannot be
 * read.  Results as MGGetMsgType.
 */
VEX_API int MGGetMsgBoundary(int LogNo, MGContext *Ctx, char *Boundary);

/* Flags of MGGetLength. */
enum MGLengthFlag {
  kMGLengthHeaderOnly = 1,
  kMGLengthBodyOnly = 2,
  /* Body lines that begin with "." count one octet less (their transparency dot). */
  kMGLengthWithoutDots = 4
};

/*
 * Octets and lines of the message as CR LF lines (each line its length
 * plus 2, and 1): the header (the header list, or the raw header without
 * one), the empty line, and the body up to and including the lone "." that
 * ends it (or the end of the file).  kMGLengthHeaderOnly counts the header
 * lines only, kMGLengthBodyOnly the body only (never the raw header, open
 * file or not); the empty line counts only with neither.  The file is read
 * from StartOffset; one this call opened is closed again; the line cursor is
 * reset.  0, or a read failure other than the end of the file.  Null
 * outputs are allowed; kInvalidArgument for a null Ctx.
 */
VEX_API int MGGetLength(int LogNo, MGContext *Ctx, uint64_t *Octets, uint64_t *Lines, int Flags);
/*
 * Bytes the message would take written with its edited header: without a
 * FileName the size of the open file (0 when closed); otherwise the header
 * list's lines up to its first empty line (each length plus 2; the raw
 * header's length without a list) plus the message's span in its file
 * (MessageLength, or up to the end of the file when 0) less the raw
 * header's length.  A context without a line buffer is lent one for the
 * call; a file this call opened is closed again.  0, or a read failure
 * other than the end of the file; kInvalidArgument for a null argument.
 */
VEX_API int MGGetSize(int LogNo, MGContext *Ctx, uint64_t *Size);
/*
 * *Count receives the number of lines from StartOffset that begin with "."
 * before the lone "." that ends the message.  0 (also at the end of the
 * file), or another read failure; kInvalidArgument for a null argument.
 */
VEX_API int MGCalcNumDots(int LogNo, MGContext *Ctx, uint64_t *Count);
/*
 * Counts a MIME part from where the context stands, reading with
 * MGGetNextMsgLineEx and Flags, up to the lone "." that ends the message,
 * the end of the file or a delimiter line, which is not counted: with Last
 * set the closing delimiter ("--" Boundary "--" and nothing more), else,
 * with a non-empty Boundary, any line beginning with "--" Boundary.  Each
 * line adds its length plus 2 octets and 1 line; one beginning with "."
 * counts one octet less and adds 1 to *Dots.  The outputs are set, not
 * added to (Dots may be null).  The file and the line cursor are put back
 * unless the end of the file was reached.  0, or a read failure;
 * kInvalidArgument for a null Ctx.
 */
VEX_API int MGCalcNumOctetsAndLines(int LogNo, MGContext *Ctx, const char *Boundary, int Last, int Flags,
                                    uint64_t *Octets, uint64_t *Lines, uint64_t *Dots);
/*
 * The same counts over a section list: with Last set every line up to the
 * closing delimiter, whose length (without line end) is added to *Octets;
 * otherwise with a non-empty Boundary every line up to one beginning with
 * "--" Boundary, less 2 octets and 1 line when anything was counted (the
 * line end before a delimiter belongs to it); with an empty Boundary every
 * line.  The outputs are set, not added to.  0; kInvalidArgument for a null
 * output.
 */
VEX_API int MGCalcNumHdrOctetsAndLines(TextString *Head, const char *Boundary, int Last, uint64_t *Octets,
                                       uint64_t *Lines);

VEX_END_DECLS

#endif /* VEX_MSG_H */
