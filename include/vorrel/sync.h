/*
 * vorrel/sync.h - critical sections, named mutexes, interlocked counters, sleeping.
 *
 * Critical sections are re-entrant for the thread that owns them.  A named
 * mutex serialises every thread and every process that opens the same name;
 * it is recursive for its owning thread, as on Win32.
 *
 * Named mutexes meet between processes through lock files in the directory
 * $VORREL_LOCKDIR, or /tmp/vorrel-<uid> (created with mode 0700, refused when
 * another user owns it) when that is unset.  Processes that share a mutex
 * must therefore share that directory; point $VORREL_LOCKDIR at one place
 * when they run as different users.  The files stay behind when the last
 * handle closes and are reused; they are harmless to delete while no process
 * has the mutex open.
 *
 * fork(): the child starts with every mutex of its parent free and unowned
 * (its handles stay valid); ownership is never inherited.
 */
#ifndef VORREL_SYNC_H
#define VORREL_SYNC_H

#include "vorrel/types.h"
#include "vorrel/file.h"

VORREL_BEGIN_DECLS

/*
 * Caller-owned storage of a re-entrant lock (a recursive pthread mutex lives
 * in Opaque).  Initialise before first use and delete after last use; the
 * storage must not be copied or moved while initialised.
 */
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
/* Blocks until the calling thread owns the section; an owner enters again at once. */
VORREL_API void EnterCriticalSection(LPCRITICAL_SECTION section);
/* TRUE when the section was entered (or re-entered) without waiting, else FALSE. */
VORREL_API BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section);
/* Undoes one Enter; each Enter needs one Leave.  A non-owner's Leave does nothing. */
VORREL_API void LeaveCriticalSection(LPCRITICAL_SECTION section);
/* The section must not be owned; it may be initialised again afterwards. */
VORREL_API void DeleteCriticalSection(LPCRITICAL_SECTION section);

#define INFINITE 0xFFFFFFFFu
#define WAIT_OBJECT_0 0u
#define WAIT_ABANDONED 0x80u
#define WAIT_TIMEOUT 0x102u
#define WAIT_FAILED 0xFFFFFFFFu

/*
 * Creates or opens the mutex called name (null or "": an unnamed one for this
 * process; names are case-sensitive).  security is ignored.  When the name
 * was already open in this or another process, the handle is returned, the
 * last error is ERROR_ALREADY_EXISTS and initial_owner is ignored; otherwise
 * the last error is ERROR_SUCCESS and with initial_owner the calling thread
 * owns the new mutex once.  Close the handle with CloseHandle; closing does
 * not release ownership.  NULL on failure: ERROR_FILENAME_EXCED_RANGE for a
 * name whose lock file name would pass 255 bytes (characters other than
 * letters, digits, "-", "_" and "." take three bytes), ERROR_ACCESS_DENIED
 * or another file error when the lock directory is unusable.
 */
VORREL_API HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES security, BOOL initial_owner, LPCSTR name);
/*
 * Waits up to milliseconds (0: only tries; INFINITE: no limit) for the mutex
 * and makes the calling thread its owner; an owner's wait succeeds at once
 * and must be matched by one more ReleaseMutex.  Returns WAIT_OBJECT_0,
 * WAIT_ABANDONED (owned as well, but its last owner thread or process ended
 * without releasing it), WAIT_TIMEOUT, or WAIT_FAILED with the last error
 * (ERROR_INVALID_HANDLE for anything but a mutex handle).
 */
VORREL_API DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
/* Undoes one successful wait; FALSE with ERROR_NOT_OWNER when the calling thread does not own it. */
VORREL_API BOOL ReleaseMutex(HANDLE mutex);

/* Atomic +1 / -1 (wrapping), returning the new value. */
VORREL_API LONG InterlockedIncrement(LONG volatile *value);
VORREL_API LONG InterlockedDecrement(LONG volatile *value);
/* Sleeps at least milliseconds; 0 yields the processor, INFINITE never returns. */
VORREL_API void Sleep(DWORD milliseconds);
/* The kernel's id of the calling thread (unique among live threads of the system). */
VORREL_API DWORD GetCurrentThreadId(void);
VORREL_API DWORD GetCurrentProcessId(void);

VORREL_END_DECLS

#endif /* VORREL_SYNC_H */
