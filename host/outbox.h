// outbox.h - the outbox Maildir and the submission command.
#ifndef VEX_HOST_OUTBOX_H
#define VEX_HOST_OUTBOX_H

#include <string>
#include <string_view>
#include <vector>

namespace vex::host {

// Copies the message file source into the Maildir at maildir (ending in
// "/", with tmp/ and new/): written in tmp/ under a unique name, flushed,
// then renamed into new/.  "Return-Path: <sender>" and "Delivered-To:
// <recipient>" lines, with the message's own line ending, go in front, as a
// delivery agent records the envelope.  True with *delivered set to the
// file in new/; false with *error set otherwise (nothing is left in new/).
bool DeliverToMaildir(const std::string &maildir, const std::string &source, std::string_view sender,
                      std::string_view recipient, std::string *delivered, std::string *error);

// A unique Maildir file name: "<seconds>.M<microseconds>P<pid>Q<count>.<host>".
std::string UniqueMaildirName();

// The argument vector of the submission command: the command's words (split
// at blanks; no quoting, no shell), then "--", the sender and the recipient
// as separate arguments (either may be empty).  Empty when command has no word.
std::vector<std::string> SubmissionArgv(std::string_view command, std::string_view sender,
                                        std::string_view recipient);

// Runs argv[0] (a path, or a name looked up in PATH) without a shell, with
// the file input as its standard input, and waits for it.  True when it ran
// and exited with 0; false with *error describing what went wrong.
bool RunSubmission(const std::vector<std::string> &argv, const std::string &input, std::string *error);

}  // namespace vex::host

#endif  // VEX_HOST_OUTBOX_H
