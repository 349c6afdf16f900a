// log_section.cpp - critical sections that remember their holder, so that a
// caller can give back exactly the levels it took (or all of them at once).
#include "vex/core.h"

extern "C" {

// LogInitializeCriticalSection - make the section ready, free and unowned
VEX_API void LogInitializeCriticalSection(LogCriticalSection *Section) {
  if (Section == nullptr) return;
  InitializeCriticalSection(&Section->Section);
  Section->Count = 0;
  Section->Owner = 0;
}

// LogDeleteCriticalSection - destroy the section
VEX_API void LogDeleteCriticalSection(LogCriticalSection *Section) {
  if (Section == nullptr) return;
  DeleteCriticalSection(&Section->Section);
  Section->Count = 0;
  Section->Owner = 0;
}

// LogEnterCriticalSection - block until held, then count the hold for Owner
VEX_API int LogEnterCriticalSection(uint32_t Owner, int32_t A, int32_t B, LogCriticalSection *Section) {
  (void)A;
  (void)B;
  if (Section == nullptr) return 1;
  EnterCriticalSection(&Section->Section);
  Section->Owner = Owner;
  ++Section->Count;
  return 1;
}

// LogLeaveCriticalSection - give back one level; the count moves only for its owner
VEX_API void LogLeaveCriticalSection(uint32_t Owner, int32_t A, int32_t B, LogCriticalSection *Section) {
  (void)A;
  (void)B;
  if (Section == nullptr) return;
  if (Section->Owner == Owner && Section->Count > 0) {
    if (--Section->Count == 0) Section->Owner = 0;
  }
  LeaveCriticalSection(&Section->Section);
}

// LogFreeCriticalSection - the owner gives back every level it holds
VEX_API void LogFreeCriticalSection(uint32_t Owner, int32_t A, int32_t B, LogCriticalSection *Section) {
  (void)A;
  (void)B;
  if (Section == nullptr) return;
  if (Section->Owner != Owner || Section->Count < 1) return;
  // The fields are left as they stand: the caller is giving the section up
  // for good (unwinding after a failure) and nobody reads them afterwards.
  for (int32_t level = Section->Count; level > 0; --level) LeaveCriticalSection(&Section->Section);
}

// LogAbandonCriticalSection - release a hold that may or may not be ours
VEX_API void LogAbandonCriticalSection(uint32_t Owner, int32_t A, int32_t B, LogCriticalSection *Section) {
  if (Section == nullptr) return;
  if (TryEnterCriticalSection(&Section->Section)) {
    LogLeaveCriticalSection(Owner, A, B, Section);
  } else if (Section->Owner == Owner) {
    LogLeaveCriticalSection(Owner, A, B, Section);
  }
}

}  // extern "C"
