/*
 * vorrel/tls.h - thread-local slots.
 *
 * A slot is an index shared by all threads; each thread sees its own pointer
 * value in it.  The layer offers TLS_MINIMUM_AVAILABLE + 1024 slots, as Win32
 * does, and gives out the lowest free index first (0 is a valid index).
 */
#ifndef VORREL_TLS_H
#define VORREL_TLS_H

#include "vorrel/types.h"

VORREL_BEGIN_DECLS

#define TLS_OUT_OF_INDEXES 0xFFFFFFFFu
#define TLS_MINIMUM_AVAILABLE 64u
/* Number of slots the process can hold at once. */
#define VORREL_TLS_SLOT_COUNT 1088u

/*
 * A new slot, whose value is null in every thread (also in threads started
 * before the call, and also when the index was used and freed before).
 * TLS_OUT_OF_INDEXES with ERROR_NO_MORE_ITEMS when all slots are taken.
 */
VORREL_API DWORD TlsAlloc(void);
/*
 * The calling thread's value of the slot; null with ERROR_SUCCESS as the last
 * error when this thread never set it.  The last error is set to
 * ERROR_SUCCESS on every success, so a caller can tell a stored null from a
 * failure.  Null with ERROR_INVALID_PARAMETER for an index that is not
 * allocated.
 */
VORREL_API LPVOID TlsGetValue(DWORD index);
/*
 * Stores value in the calling thread's copy of the slot.  The layer never
 * frees value.  FALSE with ERROR_INVALID_PARAMETER for an index that is not
 * allocated, ERROR_NOT_ENOUGH_MEMORY when the thread's slot array cannot grow.
 */
VORREL_API BOOL TlsSetValue(DWORD index, LPVOID value);
/*
 * Releases the slot in all threads; the values stored in it are forgotten,
 * not freed.  FALSE with ERROR_INVALID_PARAMETER for an index that is not
 * allocated.
 */
VORREL_API BOOL TlsFree(DWORD index);

VORREL_END_DECLS

#endif /* VORREL_TLS_H */
