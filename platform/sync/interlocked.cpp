// interlocked.cpp - atomic counters shared between threads.
#include "vorrel/sync.h"

extern "C" {

VORREL_API LONG InterlockedIncrement(LONG volatile* value) { return __atomic_add_fetch(value, 1, __ATOMIC_SEQ_CST); }

VORREL_API LONG InterlockedDecrement(LONG volatile* value) { return __atomic_sub_fetch(value, 1, __ATOMIC_SEQ_CST); }

}  // extern "C"
