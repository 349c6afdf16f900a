// queue.h - the outbox as a queue: submission with tries, and clean-up.
//
// Every message the module submits is stored in the outbox Maildir
// (outbox/new/) with its envelope recorded in the store (host_outbox).
// When the host setting "SubmitCommand" is set, a message in new/ is one
// still to be sent: the command is tried at once, again before every later
// "deliver", and by "vexhost outbox flush"; once it succeeds the message
// moves to cur/ (flag S) and its record goes.  After "SubmitTries" failed
// tries a message is held: it stays in new/ and is no longer tried.
#ifndef VEX_HOST_QUEUE_H
#define VEX_HOST_QUEUE_H

#include <string>
#include <vector>

#include "home.h"
#include "store.h"

namespace vex::host {

// Host settings (no backslash: the module cannot reach them).
inline constexpr char kSubmitTimeoutKey[] = "SubmitTimeout";  // seconds, default 60
inline constexpr char kSubmitTriesKey[] = "SubmitTries";      // default 10
inline constexpr char kTempMaxAgeKey[] = "TempMaxAge";        // seconds, default 86400
inline constexpr long kDefaultSubmitTries = 10;
inline constexpr long kDefaultTempMaxAgeSeconds = 86400;

// A host setting as a positive number, fallback when unset or not one.
long NumberSetting(Store &store, const char *key, long fallback);

// Each message in outbox/new/, oldest first, with its record (a message without
// one gets its envelope from its Return-Path: and Delivered-To: lines; with
// no recipient it is held, never sent).
std::vector<OutboxRow> QueuedMessages(const Home &home, Store &store);

// Tries the submission command once on one message: sent, it moves to cur/
// and its record goes; failed, the try is counted and event 9001 logged
// (9005 when it was the last try).  True when sent.
bool SendQueued(const Home &home, Store &store, const std::string &command, const OutboxRow &message);

struct FlushCount {
  int sent = 0;
  int failed = 0;
  int held = 0;
};
// Tries every queued message that is not held; with stop_at_failure the
// first failure ends the round (the command is likely down: one time limit
// is enough to wait for).  Nothing when "SubmitCommand" is unset.
FlushCount FlushQueue(const Home &home, Store &store, bool stop_at_failure);

// Removes files older than "TempMaxAge" from tmp/ and outbox/tmp/, as
// Maildir readers do with what a crash left there.  The count removed.
int CleanTemporaryFiles(const Home &home, Store &store);

}  // namespace vex::host

#endif  // VEX_HOST_QUEUE_H
