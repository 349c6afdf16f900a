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

#include <stddef.h>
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

/* ---- Typed values --------------------------------------------------------- */

enum VexVarType {
  kVarText = 1,
  kVarInteger = 2,
  kVarDate = 3,
  kVarFileHandle = 4,
  kVarMsgHandle = 5,
  kVarFolderHandle = 6,
  kVarListMemberDbHandle = 7,
  kVarListMemberHandle = 8,
  kVarVCardHandle = 9,
  kVarCalendarHandle = 10
  /* Any other type is a truth value held in Value.Word. */
};

enum VexTypedVarSize {
  /* The name of a typed value, terminator included when it fits. */
  kVarNameSize = 128,
  /* Buffer that holds every canonical date text: "%04d-%02d-%02d %02d:%02d:%02d"
   * of any six int values. */
  kVarDateTextSize = 80,
  /* The longest text ConvertToMMLDate reads; the rest is ignored. */
  kMMLDateInput = 1023,
  /* Words ConvertToMMLDate splits a text into. */
  kMMLDateWords = 10,
  /* Seconds added per year when VarDiff meets a date outside 1971 to 2037. */
  kVarYearSeconds = 31557600
};

/*
 * A typed value.  Type selects the member of Value: kVarText Text (a heap
 * copy owned by the value, or null), kVarInteger Integer, kVarDate Date, the
 * handle types and truth values Word.  Name holds kVarNameSize bytes and is
 * not terminated when a name fills it.
 */
typedef struct Var {
  char Name[kVarNameSize];
  uint8_t Type;
  union {
    char *Text;
    int32_t Integer;
    uint32_t Word;
    DateValue Date;
  } Value;
} Var;

VEX_STATIC_ASSERT(sizeof(DateValue) == 24, "a date value is six 32-bit words");
VEX_STATIC_ASSERT(offsetof(Var, Type) == 128, "the type follows the 128-byte name");
VEX_STATIC_ASSERT(offsetof(Var, Value) % sizeof(void *) == 0, "the value words are pointer-aligned");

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

/* ---- Typed values --------------------------------------------------------
 * Canonical date text: "%04d-%02d-%02d %02d:%02d:%02d" (year, month, day,
 * hour, minute, second).  A packed date is year * 65536 + month * 256 + day.
 * Stored dates are UTC.  Text results are written into Out (OutSize bytes,
 * cut to fit and terminated when OutSize is at least 1).
 */

/*
 * Fills *Value: Name copied (a name of kVarNameSize characters or more fills
 * all kVarNameSize bytes, unterminated, and the result is kVarNameSize, else
 * 0), Type set.  kVarInteger stores (int32_t)(intptr_t)Data as the number;
 * kVarText stores a heap copy of the text Data (null stays null); kVarDate
 * reads the text Data as VarMakeDate reads a text; other types store 0.  A
 * copy that cannot be allocated leaves a null text (the result is then
 * kOutOfMemory).  kInvalidArgument for a null Value.
 */
VEX_API int VarCreate(Var *Value, const char *Name, int Type, const void *Data);
/* Frees the text of a text value; Value.Text becomes null.  Returns 0. */
VEX_API int VarDestroy(Var *Value);
/*
 * Gives Target the type and value of Source (a text is duplicated; Target's
 * own old text is freed).  0, kOutOfMemory (Target then holds a null text),
 * kInvalidArgument for a null argument.
 */
VEX_API int VarReplace(const Var *Source, Var *Target);
/* VarReplace, and the name too. */
VEX_API int VarCopy(const Var *Source, Var *Target);
/*
 * The value as text: a text as it is ("<EMPTY-STRING>" when null), an
 * integer in decimal, a date as its canonical text, the handle types as
 * "<FILE-HANDLE>", "<MSG-HANDLE>", "<FOLDER-HANDLE>", "<LISTMEMBERDB-HANDLE>",
 * "<LISTMEMBER-HANDLE>", "<VCARD-HANDLE>", "<CALENDAR-HANDLE>", a truth value
 * "TRUE" (non-zero word) or "FALSE".  Returns Out.
 */
VEX_API char *VarPrint(const Var *Value, char *Out, int OutSize);
/*
 * -1 when the types differ or are not text, integer or date.  Otherwise 1,
 * 0 or -1 as A is greater than, equal to or less than B: integers by number;
 * dates field by field in the order of the canonical text (year, month,
 * day, hour, minute, second), which is the order of their texts for dates
 * within the calendar; texts ignoring case, a null text before any other.
 */
VEX_API int VarCompare(const Var *A, const Var *B);
/*
 * *Difference (may be null) receives B minus A for two integers (wrapping),
 * or the seconds from date A to date B for two dates, limited to the signed
 * 32-bit range.  A date is counted with its year limited to 1971 to 2037
 * and kVarYearSeconds for each year it lay outside; a date whose day, month
 * and year are all 0 is today's local date at its time of day.  Dates are
 * counted as UTC calendar times (no daylight-time hour between them).
 * 0, or kInvalidArgument (difference 0) for any other pair or a date the C
 * library cannot convert.
 */
VEX_API int VarDiff(const Var *A, const Var *B, int32_t *Difference);
/*
 * Turns the value into a text: an integer its decimal text, a date its
 * canonical text, an empty text null, any other type "TRUE" when its word
 * is non-zero, else null.  0, or kOutOfMemory (the value is unchanged).
 */
VEX_API int VarMakeString(Var *Value);
/*
 * Turns the value into an integer and returns it: a text "TRUE" 1, "FALSE" 0
 * (case ignored), otherwise its leading decimal number (leading blanks and
 * one sign allowed, limited to the 32-bit range; 0 when there is none); the
 * text is freed.  A date gives its day; other types 1 or 0 by their word.
 */
VEX_API int VarMakeInteger(Var *Value);
/*
 * Turns the value into a date.  A text holding neither "-" nor ":" is a
 * packed date number (as MUMDecodeDate).  Otherwise, when it holds "-", the
 * number at its start is the year, the one after the first "-" the month,
 * the one after the second "-" the day; when it holds ":", the number after
 * the first space (at the start when there is none) is the hour, the one
 * after the first ":" the minute, the one after the second ":" the second.
 * Missing parts are 0; the text is freed.  An integer N becomes day N of
 * month 0 of year 0, normalised by VarCorrectDate.  Other types become the
 * all-zero date.  Returns 0.
 */
VEX_API int VarMakeDate(Var *Value);
/*
 * Normalises the time of a date value: seconds outside 0 to 59 carry into
 * minutes, minutes outside 0 to 59 into hours, hours outside 0 to 23 into
 * days (borrowing downwards for negative fields).  Other types are left
 * alone.  Returns 0.
 */
VEX_API int VarCorrectDuration(Var *Value);
/*
 * VarCorrectDuration, then the calendar: a month outside 1 to 12 carries
 * into the year, a day below 1 reaches back into earlier months and a day
 * past its month's end on into later ones (Gregorian leap years).  A year
 * that would leave the int range stops at its end.  Returns 0.
 */
VEX_API int VarCorrectDate(Var *Value);
/*
 * Writes a date value, normalised as VarCorrectDate does (the value itself
 * is not changed), as an RFC 822 date in UTC with its weekday:
 * FormatRFCTime with IsUTC set.  Years outside 1 to 9999 are written at
 * that bound.  0, or kInvalidArgument for any other type (Out emptied).
 */
VEX_API int VarDateToRFCTime(const Var *Value, char *Out, int OutSize);
/*
 * 1 when the date Text (read as VarMakeDate reads a text) is not later than
 * the current UTC time, or cannot be compared (null); 0 otherwise.
 */
VEX_API int VarCheckDateTimeExpired(const char *Text);
/* 1 to 12 for "Jan" to "Dec" or "January" to "December", case ignored; -1 otherwise. */
VEX_API int FindMonth(const char *Name);
/* The current UTC time as canonical date text.  Returns 0. */
VEX_API int MUMGetCurrentDate(char *Out, int OutSize);
/* The packed date Packed as canonical date text at 00:00:00.  Returns 0. */
VEX_API int MUMDecodeDate(char *Out, uint32_t Packed, int OutSize);
/*
 * Normalises a date written in one of the forms met in mail and web forms
 * into "yyyy-mm-dd", "yyyy-mm-dd TIME" or "yyyy-mm-dd TIME ZONE" (the year
 * with at least four digits; TIME and ZONE as written), or copies Text
 * unchanged when it is in none of them.  At most kMMLDateInput characters
 * of Text are read, split at spaces into at most kMMLDateWords words:
 *   one word:     "d/m/y", "d-m-y" (or "y-m-d", and month names), "yyyymmdd",
 *                 "yyyymmddhhmm" (time "hhmm");
 *                 "yyyy-mm-ddTtime" or "yyyymmddThhmmss" (ISO 8601: the
 *                 time cut at eight characters, "hhmmss" written "hh:mm:ss";
 *                 a "Z" or "+hh:mm" after it becomes the zone "+0000" or
 *                 "+hhmm"; fractions of a second are dropped);
 *   two words:    a date with "-" as above, and the time;
 *   three words:  date with "-", time and zone; or day, month and year;
 *   four or more: the mail form "[Wdy,] d Mon yy[yy] time [zone]".
 * A day of four characters with a year that has not is swapped with it; a
 * year not of four digits gets 2000 added below 80, else 1900.  A month
 * name in the month or the day place is taken (swapping them); otherwise
 * the month must be 1 to 12, else a day of 1 to 12 is swapped with it (the
 * US order).  Day and year must be numbers.  Returns Out.
 */
VEX_API char *ConvertToMMLDate(char *Out, const char *Text, int OutSize);
/*
 * 1 when ConvertToMMLDate gives Text a date and a time ("hh:mm" or
 * "hh:mm:ss") that name a real moment of the calendar (day within its
 * month, hour 0-23, minute and second 0-59), else 0.
 */
VEX_API int IsValidMMLDate(const char *Text);

VEX_END_DECLS

#endif /* VEX_DATES_H */
