/*
 * vorrel/systime.h - system time, local time and the time-zone description.
 */
#ifndef VORREL_SYSTIME_H
#define VORREL_SYSTIME_H

#include "vorrel/types.h"
#include "vorrel/file.h"

VORREL_BEGIN_DECLS

typedef struct _SYSTEMTIME {
  WORD wYear;
  WORD wMonth;
  WORD wDayOfWeek;
  WORD wDay;
  WORD wHour;
  WORD wMinute;
  WORD wSecond;
  WORD wMilliseconds;
} SYSTEMTIME, *LPSYSTEMTIME;

/* Bias in minutes: UTC = local time + bias. */
typedef struct _TIME_ZONE_INFORMATION {
  LONG Bias;
  WCHAR StandardName[32];
  SYSTEMTIME StandardDate;
  LONG StandardBias;
  WCHAR DaylightName[32];
  SYSTEMTIME DaylightDate;
  LONG DaylightBias;
} TIME_ZONE_INFORMATION, *LPTIME_ZONE_INFORMATION;

#define TIME_ZONE_ID_UNKNOWN 0u
#define TIME_ZONE_ID_STANDARD 1u
#define TIME_ZONE_ID_DAYLIGHT 2u
#define TIME_ZONE_ID_INVALID 0xFFFFFFFFu

VORREL_API void GetSystemTime(LPSYSTEMTIME time);
VORREL_API void GetLocalTime(LPSYSTEMTIME time);
VORREL_API DWORD GetTimeZoneInformation(LPTIME_ZONE_INFORMATION info);
VORREL_API BOOL SystemTimeToFileTime(const SYSTEMTIME *system, LPFILETIME file);
VORREL_API BOOL FileTimeToSystemTime(const FILETIME *file, LPSYSTEMTIME system);
VORREL_API DWORD GetTickCount(void);

VORREL_END_DECLS

#endif /* VORREL_SYSTIME_H */
