// account_records.h - accounts, aliases and virtual domains in the
// user-manager plug-in's store (account_records.cpp).
#ifndef VEX_HOST_ACCOUNT_RECORDS_H
#define VEX_HOST_ACCOUNT_RECORDS_H

#include <string>

#include "args.h"
#include "commands.h"

namespace vex::host {

inline constexpr char kAccountRecordUsage[] =
    "usage: vexhost account add ADDRESS [--admin] [--type N] [--password-file FILE | --password-stdin] [--home DIR]\n"
    "       vexhost account delete ADDRESS [--home DIR]\n"
    "       vexhost account show ADDRESS [--home DIR]\n"
    "       vexhost account list DOMAIN [--virtual] [--home DIR]\n"
    "       vexhost account alias add|delete ADDRESS ALIAS [--home DIR]\n"
    "       vexhost account passwd ADDRESS [--password-file FILE | --password-stdin] [--home DIR]\n"
    "\n"
    "add: a new account: its record in the user store (type N, default 2, a\n"
    "mailbox) and its password (--admin: an administrator of the home, who may\n"
    "create lists in every domain); passwd: a new password, set in the user store\n"
    "(local reversible form) and as the home's one-way hash.  Without\n"
    "--password-file or --password-stdin a random password is generated and\n"
    "printed once.  Only a one-way hash of the password is stored.\n"
    "delete: the account's record (an account that others' aliases stand for\n"
    "stays as a pure alias; a group member is refused).  show: its type and\n"
    "variables (never the password).  alias: ALIAS (a name, or an address in\n"
    "the same domain) stands for ADDRESS, or no longer does.  list: every\n"
    "account of DOMAIN with its type (system-group members and directory users\n"
    "included); --virtual also shows the accounts of its virtual domains.\n"
    "Names longer than 255 characters, also with a virtual domain's postfix,\n"
    "are refused.  --module PATH chooses the module.\n"
    "\n"
    "Exit: 0 done, 64 usage, 65 bad or unknown name, 78 no home or no module.\n";

inline constexpr char kGroupUsage[] =
    "usage: vexhost group add GROUP ADDRESS [--home DIR]\n"
    "       vexhost group remove GROUP ADDRESS [--home DIR]\n"
    "       vexhost group members GROUP [--home DIR]\n"
    "\n"
    "GROUP is the address of a group account (type 16384).  add/remove: the\n"
    "account ADDRESS (a name, or an address of the group's domain) joins or\n"
    "leaves it: its member file, the account's Group and the group's\n"
    "NumberMembers change together.  members: one address per line;\n"
    "everyone@DOMAIN lists every account of the domain, allusers@DOMAIN every\n"
    "account of every domain.  --module PATH chooses the module.\n"
    "\n"
    "Exit: 0 done, 64 usage, 65 bad or unknown group or member, 78 no home or no module.\n";

// add (the store's record), delete, show, alias add|delete; an exit code
// (add: the account gets password in the local form of vex/passwords.h)
int RunAccountRecord(const Args &args, OpenedHome &opened, const std::string &type_option,
                     const std::string &password = "");
// passwd: the store's password of an account that has a record; an exit code
int SetAccountPassword(const Args &args, OpenedHome &opened, const std::string &address, const std::string &password);
// list DOMAIN [--virtual]; an exit code
int RunAccountList(const Args &args, OpenedHome &opened);
// domain add NAME --virtual BASE --postfix P: the domain's record; an exit code
int AddVirtualDomain(const Args &args, OpenedHome &opened, const std::string &name, const std::string &base,
                     const std::string &postfix);

}  // namespace vex::host

#endif  // VEX_HOST_ACCOUNT_RECORDS_H
