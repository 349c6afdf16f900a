// format.cpp - user-defined date formats.

#include <cctype>

#include "dates/dates_internal.h"
#include "vex/dates.h"

namespace vex::dates {
namespace {

// Hours from 12 on count as PM, and a 12-hour clock shows 12 where the hour is 0 or 12.
constexpr int kNoon = 12;

// lower - ASCII lower case of a format character
char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// run_of - how many of the characters at p belong to chars (case ignored)
int run_of(const char *p, std::string_view chars) {
  // Counts case-blind from p until a character outside chars or the terminator: run_of("mmm-",
  // "m") is 3.
  int n = 0;
  while (p[n] != '\0' && chars.find(lower(p[n])) != std::string_view::npos) ++n;
  return n;
}

// pick - names[index] when within count, else nothing
// (the index is 64-bit: a month of INT_MIN from a stored date must not
// overflow when shifted to count from 0)
const char *pick(const char *const *names, int count, long long index) {
  // A null table, a negative index or one at or past count gives "". A count of 0 therefore turns
  // the name tokens off.
  if (names == nullptr || index < 0 || index >= count) return "";
  return names[index] != nullptr ? names[index] : "";
}

// Everything one rendering needs.
struct Render {
  // Held by reference, as is the Appender. A Render must not outlive the date or the buffer writer
  // it was built from.
  const DateValue &date;
  const char *const *short_days;
  int n_short_days;
  const char *const *long_days;
  int n_long_days;
  const char *const *short_months;
  int n_short_months;
  const char *const *long_months;
  int n_long_months;
  const char *const *ampm;
  int n_ampm;
  Appender &text;

  // token - render the token at p; returns its length, 0 when none starts there
  int token(const char *p) {
    // Tokens are case-blind, so "DD-MMM-YYYY" renders like "dd-mmm-yyyy".
    const char c = lower(*p);
    // At the last character next is '\0', so no read goes past the format's terminator.
    const char next = p[1] != '\0' ? lower(p[1]) : '\0';
    // weekday counts from Sunday (0) and is printed by the number tokens. from_monday indexes the
    // name tables, which are ordered from Monday.
    const int weekday = GetDayOfWeek(date.Year, date.Month, date.Day);
    const int from_monday = GetDayOfWeekIndex(date.Year, date.Month, date.Day);
    switch (c) {
      case 'a':
        if (next != 'p') return 0;
        // "ap" needs at least two names and consumes two characters even when nothing is written.
        // Hour 0 gives entry 0 and hour 12 gives entry 1.
        if (n_ampm > 1) text.add(pick(ampm, n_ampm, date.Hour >= kNoon ? 1 : 0));
        return 2;
      case 'd':
        switch (next) {
          case 'd': text.format("%02d", date.Day); return 2;
          case 'f': text.add(pick(long_days, n_long_days, from_monday)); return 2;
          case 'w': text.add(pick(short_days, n_short_days, from_monday)); return 2;
          case 'n': text.format("%d", weekday); return 2;
          case 'm':
            // "dm" writes the week of the month and then the weekday number. 3 March 2024 is the
            // first Sunday, giving "1 0".
            text.format("%d %d", GetDayOfWeekOfMonth(date.Year, date.Month, date.Day), weekday);
            return 2;
          // A lone d returns 0, so the caller copies it as text.
          default: return 0;
        }
      case 'h':
        if (next == 'h') {
          text.format("%02d", date.Hour);
          return 2;
        }
        if (next == 't') {
          // For the 12-hour clock, 0 and 12 show as 12, 13 as 01 and 23 as 11.
          const int h = date.Hour % kNoon;
          text.format("%02d", h == 0 ? kNoon : h);
          return 2;
        }
        return 0;
      case 'm': {
        // The whole run of m and i letters is consumed, whichever form is written: "mmmmmm" writes
        // the long month once and uses six characters.
        const int run = run_of(p, "mi");
        // "mi" is checked first, so minutes win over a two-letter month.
        if (next == 'i') {
          text.format("%02d", date.Minute);
        } else if (run_of(p, "m") >= 4) {
          // The 1LL makes the subtraction 64-bit, so a month of INT_MIN gives a negative index
          // rather than overflowing.
          text.add(pick(long_months, n_long_months, date.Month - 1LL));
        } else if (run_of(p, "m") == 3) {
          text.add(pick(short_months, n_short_months, date.Month - 1LL));
        } else if (run_of(p, "m") == 2) {
          text.format("%02d", date.Month);
        } else {
          return 0;
        }
        return run;
      }
      case 's':
        if (next != 's') return 0;
        text.format("%02d", date.Second);
        return 2;
      case 't':
        if (next != 'h') return 0;
        // The suffix is given only for days 1 to 31; any other day writes nothing but still
        // consumes "th".
        text.add(date.Day >= 1 && date.Day <= 31 ? DayTh[date.Day] : "");
        return 2;
      case 'r': {
        // 'r' builds a SYSTEMTIME from the date and renders it as a local time. Each field is cast
        // to WORD, so values outside WORD's range do not pass through unchanged.
        SYSTEMTIME time = {};
        time.wYear = static_cast<WORD>(date.Year);
        time.wMonth = static_cast<WORD>(date.Month);
        time.wDayOfWeek = static_cast<WORD>(weekday);
        time.wDay = static_cast<WORD>(date.Day);
        time.wHour = static_cast<WORD>(date.Hour);
        time.wMinute = static_cast<WORD>(date.Minute);
        time.wSecond = static_cast<WORD>(date.Second);
        char rfc[64];
        // The RFC text is built in its own 64-byte array and then appended, so the caller's size
        // still bounds it.
        text.add(FormatRFCTime(&time, 0, rfc, sizeof rfc));
        return 1;
      }
      case 'v':
        // The fields are printed as stored with a literal Z; no zone is applied.
        text.format("%04d-%02d-%02dT%02d:%02d:%02dZ", date.Year, date.Month, date.Day, date.Hour, date.Minute,
                    date.Second);
        return 1;
      case 'y': {
        const int run = run_of(p, "y");
        if (run < 2) return 0;
        if (run == 2) {
          // Adding 100 before the second modulo keeps negative years in range: year -1 gives -1,
          // then 99, so "99".
          text.format("%02d", ((date.Year % 100) + 100) % 100);
        } else {
          // Three or more y's print at least four digits and consume the whole run.
          text.format("%04d", date.Year);
        }
        return run;
      }
      default:
        return 0;
    }
  }
};

}  // namespace
}  // namespace vex::dates

// DateFormatString - the date format of a display style
char *DateFormatString(int Style, char *Out, int OutSize) {
  // Entries 0 and 1 are the same, so the fallback matches style 1.
  static constexpr const char *kStyles[] = {"yyyy-mm-dd", "yyyy-mm-dd", "yyyy-dd-mm",
                                            "dd-mm-yyyy", "mm-dd-yyyy", "dd-mmm-yyyy"};
  vex::dates::Appender text(Out, OutSize);
  // Any style outside 1 to 5 falls back to entry 0.
  text.add(Style >= 1 && Style <= 5 ? kStyles[Style] : kStyles[0]);
  return Out;
}

// TimeFormatString - the time format of a 12- or 24-hour clock
char *TimeFormatString(int Is24, char *Out, int OutSize) {
  vex::dates::Appender text(Out, OutSize);
  // Both texts are formats for DateTimeFormat: "hh" for the 24-hour clock, "ht" and "ap" for 12
  // hours.
  text.add(Is24 ? "hh:mi:ss" : "ht:mi:ss ap");
  return Out;
}

// DateTimeFormat - render a date value through a format of tokens
char *DateTimeFormat(const char *Format, const DateValue *Date, const char *const *shortDays, int nShortDays,
                     const char *const *longDays, int nLongDays, const char *const *shortMonths,
                     int nShortMonths, const char *const *longMonths, int nLongMonths,
                     const char *const *ampm, int nAmpm, char *Out, int OutSize) {
  using namespace vex::dates;
  // Built before the null checks, so Out is terminated and empty even when Format or Date is null.
  Appender text(Out, OutSize);
  if (Format == nullptr || Date == nullptr) return Out;
  Render render{*Date,      shortDays,   nShortDays,   longDays, nLongDays, shortMonths, nShortMonths,
                longMonths, nLongMonths, ampm,         nAmpm,    text};
  for (const char *p = Format; *p != '\0';) {
    // A backslash copies the next character literally. A trailing lone backslash is dropped.
    if (*p == '\\') {
      if (p[1] == '\0') break;
      text.add(std::string_view(p + 1, 1));
      p += 2;
      continue;
    }
    const int used = render.token(p);
    if (used > 0) {
      p += used;
    } else {
      // Characters that start no token are copied one at a time, so "at: hh" keeps its "at: ".
      text.add(std::string_view(p, 1));
      ++p;
    }
  }
  return Out;
}
