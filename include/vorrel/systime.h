/*
 * vorrel/systime.h - system time, local time and the time-zone description.
 *
 * Calendar fields follow the proleptic Gregorian calendar; wDayOfWeek counts
 * from Sunday (0) to Saturday (6).  Local time is the process's zone as the C
 * library knows it (the TZ environment variable, else the system's zone); the
 * zone is read afresh on every call, so a change of TZ takes effect at once.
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

/*
 * Bias in minutes: UTC = local time + bias.  In standard time the offset in
 * force is Bias + StandardBias, in daylight time Bias + DaylightBias.
 *
 * StandardDate and DaylightDate say when standard and daylight time begin, in
 * the "day-of-week-in-month" form: wYear 0, wMonth 1-12, wDayOfWeek the
 * weekday, wDay the week of the month 1-5 where 5 means the last such weekday
 * of the month, and wHour, wMinute, wSecond the local clock time (as the
 * clock reads before the change) at which the change happens.  Both are all
 * zero for a zone without daylight time.
 */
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

/* Years a SYSTEMTIME may hold for the file-time conversions. */
#define VORREL_SYSTIME_FIRST_YEAR 1601
#define VORREL_SYSTIME_LAST_YEAR 30827

/* The current time in UTC, to the millisecond, with the day of the week. */
VORREL_API void GetSystemTime(LPSYSTEMTIME time);
/* The current time in the process's local zone, to the millisecond. */
VORREL_API void GetLocalTime(LPSYSTEMTIME time);
/*
 * Describes the process's local zone: the biases, the zone abbreviations as
 * the names (for instance "CET" and "CEST"; cut to 31 characters), and the
 * transition rules taken from the zone's changes in the current year.
 * Returns TIME_ZONE_ID_DAYLIGHT or TIME_ZONE_ID_STANDARD after the state of
 * the clock now for a zone with daylight time, TIME_ZONE_ID_UNKNOWN for a
 * zone without (both dates zero, DaylightBias 0), and TIME_ZONE_ID_INVALID
 * with ERROR_INVALID_PARAMETER for a null info.  A zone whose changes this
 * year cannot be told as one start and one end of daylight time (it gains or
 * drops daylight time this year) is described by its offset now, as a zone
 * without daylight time.
 */
VORREL_API DWORD GetTimeZoneInformation(LPTIME_ZONE_INFORMATION info);
/*
 * Converts a UTC calendar time to 100-nanosecond intervals since 1601-01-01.
 * wDayOfWeek is ignored.  FALSE with ERROR_INVALID_PARAMETER when a field is
 * out of range (year 1601-30827, month 1-12, a day the month has, hour < 24,
 * minute and second < 60, milliseconds < 1000) or a pointer is null.
 */
VORREL_API BOOL SystemTimeToFileTime(const SYSTEMTIME *system, LPFILETIME file);
/*
 * The calendar time of a file time, with the day of the week filled in.
 * FALSE with ERROR_INVALID_PARAMETER for a value above 0x7FFFFFFFFFFFFFFF or
 * a null pointer.
 */
VORREL_API BOOL FileTimeToSystemTime(const FILETIME *file, LPSYSTEMTIME system);
/*
 * Milliseconds of a monotonic clock (time since boot); wraps to 0 after about
 * 49.7 days as on Win32, so compare by unsigned difference.
 */
VORREL_API DWORD GetTickCount(void);

VORREL_END_DECLS

#endif /* VORREL_SYSTIME_H */
