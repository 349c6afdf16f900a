// exit_codes.h - the exit codes of vexhost's commands (sysexits.h values).
#ifndef VEX_HOST_EXIT_CODES_H
#define VEX_HOST_EXIT_CODES_H

#include <sysexits.h>

namespace vex::host {

enum ExitCode : int {
  kExitOk = EX_OK,                // 0: done
  kExitUsage = EX_USAGE,          // 64: wrong command line
  kExitDataErr = EX_DATAERR,      // 65: bad input (names, addresses, passwords, unknown records)
  kExitNoInput = EX_NOINPUT,      // 66: an input file is missing or unreadable
  kExitCantCreate = EX_CANTCREAT, // 73: an output (the home) exists or cannot be made
  kExitIoErr = EX_IOERR,          // 74: reading or writing failed
  kExitTempFail = EX_TEMPFAIL,    // 75: the module failed on a message; try again later
  kExitConfig = EX_CONFIG         // 78: no home, no module, missing plug-ins or domains
};

}  // namespace vex::host

#endif  // VEX_HOST_EXIT_CODES_H
