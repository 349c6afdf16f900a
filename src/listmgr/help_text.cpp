// help_text.cpp - the reply to a request without a command, or a multipart one.
//
// The help names the access fields "joinaccess", "listaccess" and
// "postaccess"; the addlist parser reads "joinallow", "listallow" and
// "postallow".  Both spellings are what senders and their scripts know, so
// neither is changed to match the other.
#include "vex/listmgr.h"

extern "C" {

// HelpText - one reply line per entry, ended by a null pointer
VEX_API const char *HelpText[kHelpTextSlots] = {
    "Invalid format for List Manager Message.",
    "",
    "The List Manager supports the following text-only messages.",
    "",
    "i) Create a List.",
    "",
    "password <password>",
    "addlist",
    "domain <domain>",
    "listname <listname>",
    "joinaccess <joinaccess>",
    "listaccess <listaccess>",
    "postaccess <postaccess>",
    "listmanager <listmanager>",
    "[listowner <listowner>]    (optional - sender used by default)",
    "members",
    "<user1@domain1>",
    "<user2@domain2>",
    "<user3@domain3>",
    "...",
    "<usern@domainn>",
    "<EOF>",
    "",
    nullptr,
};

}  // extern "C"
