/*
 * vex/listmgr.h - the list manager: command messages to a domain's
 * list-manager account, list creation, the help reply and the events it logs
 * through the host.
 */
#ifndef VEX_LISTMGR_H
#define VEX_LISTMGR_H

#include "vex/export.h"
#include "vex/host.h"
#include "vex/msg.h"

enum HelpTextSize {
  /* Lines of the help reply; HelpText holds one more slot, a null pointer. */
  kHelpTextLines = 23,
  kHelpTextSlots = 24
};

/* Event codes the list manager logs through the host (level 2). */
enum ListManagerEvent {
  kEventAddListExists = 3344,         /* "addlist - list %s@%s already exists" */
  kEventCreateMemberFile = 3345,      /* "CreateFile %s (%d)" */
  kEventOpenMemberFile = 3346,        /* "OpenFile %s (%d)" */
  kEventCloseMemberFile = 3347,       /* "CloseFile %s (%d)" */
  kEventAddListFailed = 3348,         /* "addlist - failed to add %s@%s (%d)" */
  kEventAddListDomainType = 3349,     /* "addlist - invalid domain type %s@%s" */
  kEventAddListCreated = 3350,        /* "ListManager addlist %s@%s" */
  kEventAddListInvalidName = 3351,    /* "addlist - invalid list name %s@%s" */
  kEventAddListReserved = 3352,       /* "addlist - reserved name %s@%s" */
  kEventAddListAccountExists = 3353,  /* "addlist - %s@%s is an account" */
  kEventAddListNotAllowed = 3354,     /* "addlist - %s may not create lists in %s" */
  kEventNoCommand = 3389,             /* "ListManager %s%s No command" */
  kEventNoReplyAutomatic = 3390,      /* "ListManager no reply to %s: %s" (sender, reason) */
  kEventRequestTooLarge = 3391,       /* "ListManager request from %s too large (%lld bytes)" */
  kEventMallocFailed = 3437,          /* "ListManager Malloc failed" */
  kEventNoPassword = 3558,            /* "ListManager no password %s" */
  kEventBadPassword = 3559            /* "ListManager bad password %s" */
};

VEX_BEGIN_DECLS

/* The help reply: kHelpTextLines lines (the last one empty), then a null pointer. */
VEX_API extern const char *HelpText[kHelpTextSlots];

/*
 * Answers one command message (the request file named by Context): finds
 * the sender's password line, echoes and carries out the command
 * ("addlist", checked through host service 9), and submits a report
 * "Message Processing Results." through host service 0 with the domain's
 * null account as envelope sender and Context's envelope sender as
 * recipient; the report file is deleted afterwards.  A request without a
 * command, or a multipart one, is answered with HelpText.  The host's
 * services are taken from the thread-local slot Context names, on the
 * calling thread.  Returns 0 once the request was processed and the host
 * took the report (whatever the command's outcome, a refusal included).
 * Non-zero, with no report sent, when the header cannot be read (the header
 * reader's code), when a write of the report or of the command's work
 * failed, or when the host refused the report: delivering the same request
 * again then finishes it (see ListManagerAdd).  kInvalidArgument for a null
 * Context.
 */
VEX_API int MessageToManager(HostContext *Context);

/*
 * The "addlist" command: reads its field lines from Request (positioned
 * after the "addlist" line) up to a "members" line, creates the list's
 * account through host service 3, stores its settings through service 5
 * and writes the member lines that follow into the list's "member.txt"
 * (path from service 11).  A list name or domain that does not form a valid
 * address, or that holds a slash, a backslash or "..", is refused before
 * anything is created.  Without a "members" line the list is created with no members.
 * Every outcome is a line written to Reply's open file and a host event.
 * ListManagerAddress is the list's owner when no "listowner" line is given.
 * The list's "Type" setting is first created (service 3) as a claim,
 * "pending " and a fingerprint of the request file: of several requests for
 * one name exactly one wins, the others are refused with "*** list already
 * exists." and write nothing.  The member file is written to a temporary
 * file, flushed and renamed into place; "Type" becomes "8", and the list
 * visible, last.  A failed write leaves the claim, so the same request
 * delivered again completes the list.  Returns 0 when the command ended
 * (created or refused), else the code of the failed write (the reply then
 * holds no outcome line to send); kInvalidArgument for a null argument.
 */
VEX_API int ListManagerAdd(const HostContext *Context, MGContext *Reply, const char *ListManagerAddress,
                           MGContext *Request);

/*
 * The value of a field line: skips as many characters of Line as FieldName
 * has (never past Line's end), then whitespace (space, tab, line feed,
 * vertical tab, form feed, carriage return), copies the rest into Out
 * (OutSize bytes, cut to fit) and removes trailing whitespace.  Returns Out; a null argument or an OutSize below 1
 * writes nothing.
 */
VEX_API char *GetFieldValue(const char *Line, const char *FieldName, char *Out, int OutSize);

VEX_END_DECLS

#endif /* VEX_LISTMGR_H */
