/*
 * vorrel/tls.h - thread-local slots.
 */
#ifndef VORREL_TLS_H
#define VORREL_TLS_H

#include "vorrel/types.h"

VORREL_BEGIN_DECLS

#define TLS_OUT_OF_INDEXES 0xFFFFFFFFu

/* A new slot, null in every thread, or TLS_OUT_OF_INDEXES. */
VORREL_API DWORD TlsAlloc(void);
/* The calling thread's value; null with ERROR_SUCCESS as the last error when it was never set. */
VORREL_API LPVOID TlsGetValue(DWORD index);
VORREL_API BOOL TlsSetValue(DWORD index, LPVOID value);
VORREL_API BOOL TlsFree(DWORD index);

VORREL_END_DECLS

#endif /* VORREL_TLS_H */
