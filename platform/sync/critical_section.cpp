// critical_section.cpp - re-entrant locks in caller-owned CRITICAL_SECTION storage.
//
// The section's opaque words hold a recursive pthread mutex: sections are
// often module globals shared with other programs, so the lock must live in
// the caller's storage rather than behind a pointer that needs setting up.
#include <pthread.h>

#include <new>

#include "vorrel/sync.h"

namespace vorrel::sync {
namespace {

static_assert(sizeof(pthread_mutex_t) <= sizeof(CRITICAL_SECTION::Opaque),
              "the re-entrant lock must fit the section's opaque storage");
static_assert(alignof(pthread_mutex_t) <= alignof(uint64_t),
              "the section's opaque storage must be aligned for the lock");

// lock_of - the recursive mutex kept inside a section
pthread_mutex_t* lock_of(LPCRITICAL_SECTION section) {
  return reinterpret_cast<pthread_mutex_t*>(section->Opaque);
}

}  // namespace
}  // namespace vorrel::sync

extern "C" {

VORREL_API void InitializeCriticalSection(LPCRITICAL_SECTION section) {
  *section = CRITICAL_SECTION{};
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(new (section->Opaque) pthread_mutex_t, &attr);
  pthread_mutexattr_destroy(&attr);
}

VORREL_API void EnterCriticalSection(LPCRITICAL_SECTION section) {
  pthread_mutex_lock(vorrel::sync::lock_of(section));
}

VORREL_API BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section) {
  return pthread_mutex_trylock(vorrel::sync::lock_of(section)) == 0 ? TRUE : FALSE;
}

VORREL_API void LeaveCriticalSection(LPCRITICAL_SECTION section) {
  // A thread that does not own the section gets EPERM and changes nothing.
  pthread_mutex_unlock(vorrel::sync::lock_of(section));
}

VORREL_API void DeleteCriticalSection(LPCRITICAL_SECTION section) {
  pthread_mutex_destroy(vorrel::sync::lock_of(section));
  *section = CRITICAL_SECTION{};
}

}  // extern "C"
