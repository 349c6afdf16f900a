// addlist.h - the "addlist" command over a report that its caller submits.
#pragma once

#include "listmgr/report.h"
#include "vex/msg.h"

namespace vex::listmgr {

// Carries out an authorised "addlist" read from Request (positioned after
// the "addlist" line), writing its outcome into Report.  The list is
// claimed, filled and then committed: its account type becomes 8 (and the
// list visible) only through Report's CommitAfterSubmit, once the reply is
// with the host.  A failure a retry can cure goes to Report.Fail; a later
// delivery of the same request finds its own claim and finishes the list.
//
// Requester (the sender whose password was accepted) may create a list only
// in its own domain, unless it administers the home or the domain's
// "ListCreation" setting is "home" (every account of the home).  Names of
// existing accounts, of the list-manager account (ListManagerAddress's local
// part) and the RFC 2142 role names are refused.
void AddList(Report &report, const char *list_manager_address, const char *requester, MGContext &request);

}  // namespace vex::listmgr
