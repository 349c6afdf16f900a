// thread.cpp - thread and process identity, sleeping.
#include <sched.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "vorrel/sync.h"

namespace vorrel::sync {
namespace {

constexpr long kMillisPerSecond = 1000;
constexpr long kNanosPerMilli = 1000000;

// sleep_full - sleep the whole interval, resuming after signals
void sleep_full(timespec left) {
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

}  // namespace
}  // namespace vorrel::sync

extern "C" {

VORREL_API void Sleep(DWORD milliseconds) {
  if (milliseconds == 0) {
    sched_yield();  // gives up the rest of the time slice, as on Win32
    return;
  }
  if (milliseconds == INFINITE) {
    for (;;) pause();
  }
  timespec ts;
  ts.tv_sec = static_cast<time_t>(milliseconds / vorrel::sync::kMillisPerSecond);
  ts.tv_nsec = static_cast<long>(milliseconds % vorrel::sync::kMillisPerSecond) * vorrel::sync::kNanosPerMilli;
  vorrel::sync::sleep_full(ts);
}

// Kernel thread ids, not cached: a forked child's thread has an id of its own.
VORREL_API DWORD GetCurrentThreadId(void) { return static_cast<DWORD>(gettid()); }

VORREL_API DWORD GetCurrentProcessId(void) { return static_cast<DWORD>(getpid()); }

}  // extern "C"
