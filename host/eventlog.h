// eventlog.h - the host's event log: one line per event, appended.
//
// Line format: "<time> <level> <code> <text>", time in UTC as
// "YYYY-MM-DDTHH:MM:SSZ".  Control characters in the text (a CR or LF from
// a message header, say) become "?", so one event is always one line.
#ifndef VEX_HOST_EVENTLOG_H
#define VEX_HOST_EVENTLOG_H

#include <ctime>
#include <string>
#include <string_view>

namespace vex::host {

// Codes of the host's own events (the module's codes are its own, below 9000).
enum HostEvent {
  kEventHomeCreated = 9000,
  kEventSubmitFailed = 9001,
  kEventModuleFailed = 9002,
  kEventOutboxFailed = 9003,
  kEventSubmitHeld = 9004,       // a message's last submission try failed: it is no longer tried
  kEventTempRemoved = 9005       // stale temporary files were removed
};

// The line for one event, with its "\n".
std::string FormatEvent(std::time_t when, int level, int code, std::string_view text);

// Appends one event to the log at path with a single write, so lines of
// threads and processes never interleave.  False when it could not be written.
bool AppendEvent(const std::string &path, int level, int code, std::string_view text);

}  // namespace vex::host

#endif  // VEX_HOST_EVENTLOG_H
