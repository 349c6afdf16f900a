// computer_name.cpp - GetComputerNameA.
//
// The name is the first label of the host name (the text before the first
// dot), in the case the system gives it.  Win32 gives the NetBIOS name,
// upper case and at most 15 characters; the library puts this name into mail
// headers, where the host's own spelling is the one wanted, so neither the
// upper-casing nor the cut is copied.
#include <unistd.h>

#include <cstring>

#include "core/object.h"
#include "vorrel/file.h"

namespace {

constexpr size_t kHostNameSize = 256;  // more than HOST_NAME_MAX (64) plus NUL

}  // namespace

extern "C" {

// GetComputerNameA - this machine's short name
VORREL_API BOOL GetComputerNameA(LPSTR buffer, LPDWORD size) {
  if (size == nullptr) return vorrel::fail(ERROR_INVALID_PARAMETER);
  char host[kHostNameSize];
  if (::gethostname(host, sizeof host) != 0) return vorrel::fail_errno();
  host[sizeof host - 1] = '\0';
  size_t length = std::strcspn(host, ".");
  if (buffer == nullptr || *size <= length) {
    *size = static_cast<DWORD>(length + 1);
    return vorrel::fail(ERROR_BUFFER_OVERFLOW);
  }
  std::memcpy(buffer, host, length);
  buffer[length] = '\0';
  *size = static_cast<DWORD>(length);
  return TRUE;
}

}  // extern "C"
