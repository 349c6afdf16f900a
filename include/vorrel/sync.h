/*
 * vorrel/sync.h - critical sections, named mutexes, interlocked counters, sleeping.
 *
 * Critical sections are re-entrant for the thread that owns them.  A named
 * mutex serialises every thread and every process that opens the same name;
 * it is recursive for its owning thread, as on Win32.
 */
#ifndef VORREL_SYNC_H
#define VORREL_SYNC_H

#include "vorrel/types.h"
#include "vorrel/file.h"

VORREL_BEGIN_DECLS

/* Opaque storage, large enough for the layer's re-entrant lock. */
typedef struct _CRITICAL_SECTION {
  void *DebugInfo;
  LONG LockCount;
  LONG RecursionCount;
  HANDLE OwningThread;
  HANDLE LockSemaphore;
  uintptr_t SpinCount;
  uint64_t Opaque[8];
} CRITICAL_SECTION, *LPCRITICAL_SECTION;

VORREL_API void InitializeCriticalSection(LPCRITICAL_SECTION section);
VORREL_API void EnterCriticalSection(LPCRITICAL_SECTION section);
VORREL_API BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section);
VORREL_API void LeaveCriticalSection(LPCRITICAL_SECTION section);
VORREL_API void DeleteCriticalSection(LPCRITICAL_SECTION section);

#define INFINITE 0xFFFFFFFFu
#define WAIT_OBJECT_0 0u
#define WAIT_ABANDONED 0x80u
#define WAIT_TIMEOUT 0x102u
#define WAIT_FAILED 0xFFFFFFFFu

/*
 * Creates or opens the mutex called name (null: an unnamed one for this
 * process).  When it already existed the handle is returned and the last
 * error is ERROR_ALREADY_EXISTS.
 */
VORREL_API HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES security, BOOL initial_owner, LPCSTR name);
/* WAIT_OBJECT_0, WAIT_ABANDONED (its last owner ended without releasing it), WAIT_TIMEOUT or WAIT_FAILED. */
VORREL_API DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
VORREL_API BOOL ReleaseMutex(HANDLE mutex);

VORREL_API LONG InterlockedIncrement(LONG volatile *value);
VORREL_API LONG InterlockedDecrement(LONG volatile *value);
VORREL_API void Sleep(DWORD milliseconds);
VORREL_API DWORD GetCurrentThreadId(void);
VORREL_API DWORD GetCurrentProcessId(void);

VORREL_END_DECLS

#endif /* VORREL_SYNC_H */
