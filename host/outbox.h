// outbox.h - the outbox Maildir and the submission command.
#ifndef VEX_HOST_OUTBOX_H
#define VEX_HOST_OUTBOX_H

#include <string>
#include <string_view>
#include <vector>

namespace vex::host {

enum class StoreResult { kStored, kAlreadyStored, kFailed };

// Copies the message file source into the Maildir at maildir (ending in
// "/", with tmp/, new/ and cur/) as new/<name>: written in tmp/ under a
// unique name, flushed (fsync), renamed into new/ and the folder flushed, so
// a crash leaves the whole message or none.  A "Return-Path: <sender>"
// line goes in front (no "Delivered-To:", which a delivery agent would take
// for a loop; recipient is not written into the file) and every CR LF of the
// message becomes LF, the local line end Maildir readers expect.  When a
// message of that name is in new/ or cur/ already nothing is written
// (kAlreadyStored).  kFailed with *error set leaves nothing in new/.
StoreResult StoreInMaildir(const std::string &maildir, const std::string &name, const std::string &source,
                           std::string_view sender, std::string_view recipient, std::string *error);

// StoreInMaildir under a UniqueMaildirName(); true with *delivered set to the file in new/.
bool DeliverToMaildir(const std::string &maildir, const std::string &source, std::string_view sender,
                      std::string_view recipient, std::string *delivered, std::string *error);

// True when new/<name>, or cur/<name> with or without its ":2," flags, exists.
bool StoredInMaildir(const std::string &maildir, const std::string &name);

// Moves new/<name> to cur/<name>:2,S (seen: sent) and flushes cur/.
bool MarkSent(const std::string &maildir, const std::string &name, std::string *error);

// Flushes a folder, so the renames and creations in it are on the disk.
bool SyncDirectory(const std::string &dir);

// A unique Maildir file name: "<seconds>.M<microseconds>P<pid>Q<count>.<host>".
std::string UniqueMaildirName();

// The name of the index-th message submitted while one request was handled:
// "R<request id>.<index>.<host>".  The same request always gives the same names.
std::string RequestMaildirName(std::string_view request_id, unsigned index);

// The argument vector of the submission command, a template such as
// "/usr/sbin/sendmail -i -f {sender} -- {recipient}": its words (split at
// blanks; no quoting, no shell) with "{sender}" and "{recipient}" replaced
// wherever they occur by the envelope's addresses, each word one argument
// whatever the addresses hold.  An empty sender is filled in as "<>", the
// null sender as sendmail takes it after -f.  A command with neither
// placeholder gets "--", the sender and the recipient appended as separate
// arguments (either may be empty).  Empty when command has no word.
std::vector<std::string> SubmissionArgv(std::string_view command, std::string_view sender,
                                        std::string_view recipient);

// The submission command's time limit when no setting gives one.
inline constexpr long kDefaultSubmitTimeoutSeconds = 60;

// Runs argv[0] (a path, or a name looked up in PATH) without a shell, in a
// process group of its own, with the file input as its standard input (past
// the leading "Return-Path:" and "Delivered-To:" lines the outbox puts in
// front, so the submitted copy carries neither), and
// waits for it at most timeout_seconds; past that the group is killed
// (SIGKILL).  True when it ran and exited with 0; false with *error
// describing what went wrong.
bool RunSubmission(const std::vector<std::string> &argv, const std::string &input, std::string *error,
                   long timeout_seconds = kDefaultSubmitTimeoutSeconds);

}  // namespace vex::host

#endif  // VEX_HOST_OUTBOX_H
