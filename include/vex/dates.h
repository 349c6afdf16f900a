/*
 * vex/dates.h - RFC 822 dates, unique identifiers, weekday arithmetic, date
 * formats and the built-in time-zone table.
 *
 * Times come from the platform as SYSTEMTIME records in local time or UTC.
 * The zone of local date texts comes from the service setting TimeZoneName
 * (vex/config.h: standard name, sign, HHMM, daylight name, for instance
 * "GMT+0000BST"); only its signed offset is written, one hour more while
 * daylight time is in effect.  Every text written into a caller's buffer is
 * bounded by the size given and terminated when that size is at least 1.
 * Everything here may run on any thread.
 */
#ifndef VEX_DATES_H
#define VEX_DATES_H

#include <stdint.h>
#include <time.h>

#include "vex/export.h"
#include "vorrel/systime.h"

enum VexDatesSize {
  /* Month: "" then "Jan" to "Dec". */
  kMonthTexts = 13,
  /* Days: "Sun" to "Sat", then "Sunday". */
  kDayTexts = 8,
  /* DayTh: "" then the suffixes of days 1 to 31. */
  kDayThTexts = 32,
  /* MonthDayOffset and mon_no. */
  kMonthTable = 13,
  /* TimeZoneTable: 93 zones and the closing row. */
  kTimeZoneRows = 94,
  /* Digits of a CreateUDIL identifier (the buffer needs one more). */
  kUdilDigits = 14
};

/* Results of GetSpecifiedTimeZoneInformation. */
enum VexZoneResult {
  kZoneNotFound = -1,
  /* A zone was found; the local clock is in standard time now. */
  kZoneStandard = 1,
  /* A zone was found; the local clock is in daylight time now. */
  kZoneDaylight = 2
};

/*
 * When a zone changes to standard or daylight time: in Month (1-12), the
 * Week-th (1-4; 5: the last) DayOfWeek (0 Sunday) at Hour, as the local clock
 * reads before the change.  All zero for a zone without daylight time.
 */
typedef struct ZoneChange {
  uint16_t Month;
  uint16_t DayOfWeek;
  uint16_t Week;
  uint16_t Hour;
} ZoneChange;

/*
 * One row of a time-zone table.  A year bound of -1 means any year.  Bias in
 * minutes: UTC = local time + Bias (zones east of Greenwich are negative).
 * DaylightBias is -60 (one hour more in daylight time).
 */
typedef struct TimeZoneRow {
  int32_t FirstYear;
  int32_t LastYear;
  const char *Standard;     /* abbreviation, "EST"; null ends a table */
  const char *Daylight;     /* abbreviation, "EDT" (the standard one when no daylight time) */
  int32_t Bias;
  const char *StandardName; /* "Eastern Standard Time" */
  ZoneChange StandardStart;
  int32_t StandardBias;     /* 0 */
  const char *DaylightName;
  ZoneChange DaylightStart;
  int16_t DaylightBias;
  int16_t Reserved;
} TimeZoneRow;

/* A date value: the six words of a typed date value, in this order. */
typedef struct DateValue {
  int32_t Day;
  int32_t Year;
  int32_t Month;
  int32_t Hour;
  int32_t Minute;
  int32_t Second;
} DateValue;

VEX_BEGIN_DECLS

/* Month[1] to Month[12]: "Jan" to "Dec"; Month[0] is "". */
VEX_API extern const char *const Month[kMonthTexts];
/* Days[0] to Days[6]: "Sun" to "Sat"; Days[7] is "Sunday". */
VEX_API extern const char *const Days[kDayTexts];
/* DayTh[1] to DayTh[31]: "st", "nd", "rd" or "th" ("th" for 11 to 13); DayTh[0] is "". */
VEX_API extern const char *const DayTh[kDayThTexts];
/* MonthDayOffset[1] to [12]: the month terms of GetDayOfWeek (January 0 ... December 5); [0] is 0. */
VEX_API extern const int MonthDayOffset[kMonthTable];
/* mon_no[m]: days before month m + 1 in a common year (0, 31, 59, ..., 334, 365). */
VEX_API extern const int mon_no[kMonthTable];
/* The built-in zones, ordered by Bias from -720 to 720, ended by a row with a null Standard. */
VEX_API extern const TimeZoneRow TimeZoneTable[kTimeZoneRows];

/* ---- Date texts -------------------------------------------------------- */

/*
 * Writes Time as "Sat, 1 Jan 2000 09:05:03" into Out (OutSize bytes), then,
 * while the show-bias switch is on, " GMT" when IsUTC is non-zero, else the
 * zone " +HHMM"/" -HHMM" of TimeZoneName, one hour further east when the
 * local clock is in daylight time at Time (an empty zone text: " +0000").
 * A local time in the hour that repeats when daylight time ends is
 * ambiguous; the C library's mktime picks the reading.
 * Weekday and month out of range are written as empty texts.  Returns Out.
 */
VEX_API char *FormatRFCTime(const SYSTEMTIME *Time, int IsUTC, char *Out, int OutSize);
/*
 * The current local time, as FormatRFCTime with IsUTC 0, the zone after the
 * local clock's state now.  Returns Out.
 */
VEX_API char *RFCTime(char *Out, int OutSize);
/* The current UTC time, as FormatRFCTime with IsUTC 1.  Returns Out. */
VEX_API char *RFCSystemTime(char *Out, int OutSize);
/* A given local time, as FormatRFCTime with IsUTC 0.  Returns Out. */
VEX_API char *ConvertSystemToRFCTime(const SYSTEMTIME *Time, char *Out, int OutSize);
/* A given UTC time, as FormatRFCTime with IsUTC 1.  Returns Out. */
VEX_API char *ConvertSystemToRFCSystemTime(const SYSTEMTIME *Time, char *Out, int OutSize);
/* The local time as "09:05:03 Sat, 1 Jan 2000 " (with the trailing space).  Returns Out. */
VEX_API char *CurrentTime(char *Out, int OutSize);
/* Turns the zone of date texts on (non-zero, the initial state) or off. */
VEX_API void RFCTimeShowBias(int Flag);

/*
 * Writes a unique identifier of kUdilDigits digits into Out: the UTC hour,
 * minute, second (two digits each), millisecond (three) and a process-wide
 * counter, incremented atomically for each call, modulo 100000 (five).
 * Returns Out.
 */
VEX_API char *CreateUDIL(char *Out, int OutSize);

/* ---- Arithmetic -------------------------------------------------------- */

/*
 * The weekday of a date, 0 Sunday to 6 Saturday, by the suite's formula:
 * year + floor((year - 1993) / 4) - 1996 + MonthDayOffset[month] + day, one
 * more from March in a year divisible by 4, modulo 7.  It treats every year
 * divisible by 4 as a leap year, so it holds from 1901 to 2099.  A month
 * outside 1 to 12 counts as January.
 */
VEX_API int GetDayOfWeek(int year, int month, int day);
/* The weekday counted from Monday: Monday 0 to Sunday 6. */
VEX_API int GetDayOfWeekIndex(int year, int month, int day);
/* The week of the month of day: day / 7 rounded up (1 to 5). */
VEX_API int GetDayOfWeekOfMonth(int year, int month, int day);
/*
 * Hours since 1994: (day + mon_no[month - 1] + (int)((year - 1994) * 365.25))
 * * 24 + hour (a month outside 1 to 12 adds no days).
 */
VEX_API int OurTime(const SYSTEMTIME *Time);
/* OurTime of the current UTC time. */
VEX_API int OurCurrentTime(void);
/* Month[n], or "" for n outside 0 to 12. */
VEX_API const char *GetMonth(int n);
/* localtime_r and gmtime_r: fill *Tm from *Time; Tm, or null on failure. */
VEX_API struct tm *LocalTime(const time_t *Time, struct tm *Tm);
VEX_API struct tm *GMTime(const time_t *Time, struct tm *Tm);
/*
 * The local offset from UTC at Time in seconds (local minus UTC: east
 * positive); *IsDst (may be null) receives 1 when local time is daylight
 * time at Time, else 0.
 */
VEX_API int GetBias(time_t Time, int *IsDst);

/* ---- Formats ----------------------------------------------------------- */

/*
 * The date format of a style: 1 "yyyy-mm-dd", 2 "yyyy-dd-mm", 3 "dd-mm-yyyy",
 * 4 "mm-dd-yyyy", 5 "dd-mmm-yyyy", any other "yyyy-mm-dd".  Returns Out.
 */
VEX_API char *DateFormatString(int Style, char *Out, int OutSize);
/* "hh:mi:ss" when Is24 is non-zero, else "ht:mi:ss ap".  Returns Out. */
VEX_API char *TimeFormatString(int Is24, char *Out, int OutSize);
/*
 * Renders Date through Format into Out (OutSize bytes).  Tokens, case
 * ignored: ap (ampm[0] before noon, ampm[1] from noon; only with nAmpm > 1),
 * dd, df (longDays[weekday from Monday]), dw (shortDays[same]), dn (weekday,
 * 0 Sunday), dm (week of month and weekday number, "%d %d"), hh (0-23), ht
 * (1-12), mm, mmm (shortMonths[month - 1]), mmmm (longMonths[month - 1]), mi,
 * ss, th (ordinal suffix of the day), r (the RFC 822 local form), v
 * ("%04d-%02d-%02dT%02d:%02d:%02dZ"), yy (two digits), yyy or more (four
 * digits).  A run of "m" and "i" is one token, as is a run of "y".  A
 * backslash makes the next character literal; anything else is copied.  A
 * name whose index lies outside its array's count (or is null) writes
 * nothing.  Returns Out.
 */
VEX_API char *DateTimeFormat(const char *Format, const DateValue *Date, const char *const *shortDays,
                             int nShortDays, const char *const *longDays, int nLongDays,
                             const char *const *shortMonths, int nShortMonths,
                             const char *const *longMonths, int nLongMonths, const char *const *ampm,
                             int nAmpm, char *Out, int OutSize);

/* ---- Time zones -------------------------------------------------------- */

/*
 * Fills *Info (cleared first) with a zone row and tells the state of the
 * local clock now.  With a Table of Count rows: its first row whose years
 * cover Year.  Otherwise ZoneText ("EST-0500EDT": name, sign, HHMM, daylight
 * name) selects the first row of TimeZoneTable with that bias, that daylight
 * abbreviation (any, when the text names none) and years covering Year.
 * Returns kZoneDaylight or kZoneStandard, or kZoneNotFound (also for an empty
 * or null ZoneText and a null Info).
 */
VEX_API int GetSpecifiedTimeZoneInformation(const char *ZoneText, int Count, const TimeZoneRow *Table,
                                            int Year, TimeZoneRow *Info);
/*
 * The offset of a zone from UTC in minutes, east positive: the negated bias
 * of Table's first row covering Year (its first row when none does and it
 * has two rows or more), replaced by the signed HHMM of ZoneText when it has
 * one; then one hour more when the zone found by
 * GetSpecifiedTimeZoneInformation is in daylight time at Date (a local date
 * of the zone; null: when the local clock is in daylight time now).
 */
VEX_API int GetTimeZoneOffset(const char *ZoneText, int Count, const TimeZoneRow *Table, int Year,
                              const DateValue *Date);

VEX_END_DECLS

#endif /* VEX_DATES_H */
