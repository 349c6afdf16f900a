// calendar.cpp - the calendar of typed date values: normalisation, differences,
// date texts and month names.

#include <strings.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <ctime>

#include "dates/dates_internal.h"
#include "vex/codes.h"
#include "vex/dates.h"
#include "vex/text.h"
#include "vorrel/systime.h"

namespace vex::dates {
namespace {

constexpr int64_t kSecondsPerDay = 86400;
constexpr int64_t kSecondsPerHour = 3600;
constexpr int64_t kSecondsPerMinute = 60;
constexpr int64_t kDaysPerEra = 146097;  // 400 Gregorian years
constexpr int kMonthsPerYear = 12;
constexpr int kFirstCountedYear = 1971;  // VarDiff's window of years
constexpr int kLastCountedYear = 2037;
constexpr int kFirstPrintedYear = 1;  // the years a SYSTEMTIME of a date text can hold
constexpr int kLastPrintedYear = 9999;

constexpr const char *kMonthNames[] = {"january", "february", "march",     "april",   "may",      "june",
                                       "july",    "august",   "september", "october", "november", "december"};

// floor_div - division rounding toward minus infinity
int64_t floor_div(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0); }

// days_from_civil - days since 1970-01-01 of a Gregorian date (month 1-12)
int64_t days_from_civil(int64_t year, int64_t month, int64_t day) {
  year -= month <= 2 ? 1 : 0;
  const int64_t era = floor_div(year, 400);
  const int64_t year_of_era = year - era * 400;
  const int64_t day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * kDaysPerEra + day_of_era - 719468;
}

// civil_from_days - the Gregorian date of a day count since 1970-01-01
void civil_from_days(int64_t days, int64_t &year, int64_t &month, int64_t &day) {
  days += 719468;
  const int64_t era = floor_div(days, kDaysPerEra);
  const int64_t day_of_era = days - era * kDaysPerEra;
  const int64_t year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const int64_t shifted_month = (5 * day_of_year + 2) / 153;
  day = day_of_year - (153 * shifted_month + 2) / 5 + 1;
  month = shifted_month < 10 ? shifted_month + 3 : shifted_month - 9;
  year = year_of_era + era * 400 + (month <= 2 ? 1 : 0);
}

// clamp_int - a 64-bit count brought into the int range
int32_t clamp_int(int64_t value) { return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)); }

// carry_time - the time of day in 0..86399 seconds; returns the whole days carried
int64_t carry_time(DateValue &date) {
  const int64_t seconds =
      int64_t{date.Hour} * kSecondsPerHour + int64_t{date.Minute} * kSecondsPerMinute + int64_t{date.Second};
  const int64_t days = floor_div(seconds, kSecondsPerDay);
  const int64_t rest = seconds - days * kSecondsPerDay;
  date.Hour = static_cast<int32_t>(rest / kSecondsPerHour);
  date.Minute = static_cast<int32_t>(rest % kSecondsPerHour / kSecondsPerMinute);
  date.Second = static_cast<int32_t>(rest % kSecondsPerMinute);
  return days;
}

// read_number - the decimal digits at text (after blanks), saturated; 0 when none
int32_t read_number(const char *text) {
  if (text == nullptr) return 0;
  while (*text == ' ' || *text == '\t') ++text;
  int64_t value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) value = std::min<int64_t>(value * 10 + (*text - '0'), INT32_MAX);
  return static_cast<int32_t>(value);
}

// after - the text after the nth occurrence of c (1-based), or null
const char *after(const char *text, char c, int nth) {
  for (const char *p = text; *p != '\0'; ++p) {
    if (*p == c && --nth == 0) return p + 1;
  }
  return nullptr;
}

// decode_packed - year * 65536 + month * 256 + day
DateValue decode_packed(uint32_t packed) {
  DateValue date{};
  date.Year = static_cast<int32_t>(packed >> 16);
  date.Month = static_cast<int32_t>((packed >> 8) & 0xff);
  date.Day = static_cast<int32_t>(packed & 0xff);
  return date;
}

// now_utc - the current UTC time as a date value
DateValue now_utc() {
  SYSTEMTIME now;
  GetSystemTime(&now);
  DateValue date{};
  date.Year = now.wYear;
  date.Month = now.wMonth;
  date.Day = now.wDay;
  date.Hour = now.wHour;
  date.Minute = now.wMinute;
  date.Second = now.wSecond;
  return date;
}

// seconds_of - a date as UTC seconds within the counted years; the years
// it lay outside them come back in *excess
bool seconds_of(const DateValue &date, int64_t &seconds, int64_t &excess) {
  int64_t year = date.Year;
  int64_t month = date.Month;
  int64_t day = date.Day;
  if (year == 0 && month == 0 && day == 0) {
    SYSTEMTIME today;
    GetLocalTime(&today);
    year = today.wYear;
    month = today.wMonth;
    day = today.wDay;
  }
  const int64_t counted = std::clamp<int64_t>(year, kFirstCountedYear, kLastCountedYear);
  excess = year - counted;
  struct tm tm = {};
  tm.tm_year = static_cast<int>(counted - 1900);
  tm.tm_mon = clamp_int(month - 1);
  tm.tm_mday = clamp_int(day);
  tm.tm_hour = date.Hour;
  tm.tm_min = date.Minute;
  tm.tm_sec = date.Second;
  // Stored dates are UTC: a daylight-time change of the server's zone
  // must not put an hour between two of them.
  const time_t t = timegm(&tm);
  if (t == static_cast<time_t>(-1)) return false;
  seconds = static_cast<int64_t>(t);
  return true;
}

}  // namespace

// correct_duration - carry seconds, minutes and hours into the days
void correct_duration(DateValue &date) { date.Day = clamp_int(int64_t{date.Day} + carry_time(date)); }

// correct_date - the time, then the month, then the day into the calendar
void correct_date(DateValue &date) {
  const int64_t carried = carry_time(date);
  int64_t year = int64_t{date.Year} + floor_div(int64_t{date.Month} - 1, kMonthsPerYear);
  int64_t month = int64_t{date.Month} - 1 - floor_div(int64_t{date.Month} - 1, kMonthsPerYear) * kMonthsPerYear + 1;
  int64_t day = 0;
  // Borrowing from earlier months or moving into later ones, month by
  // month, lands on the day this many days after the month's first.
  const int64_t days = days_from_civil(year, month, 1) + int64_t{date.Day} - 1 + carried;
  civil_from_days(days, year, month, day);
  date.Year = clamp_int(year);
  date.Month = static_cast<int32_t>(month);
  date.Day = static_cast<int32_t>(day);
}

// format_canonical - "%04d-%02d-%02d %02d:%02d:%02d"
void format_canonical(const DateValue &date, char *out, int size) {
  Snprintf(out, size, "%04d-%02d-%02d %02d:%02d:%02d", date.Year, date.Month, date.Day, date.Hour, date.Minute,
           date.Second);
}

// parse_date_text - year-month-day and hour:minute:second, or a packed date
DateValue parse_date_text(const char *text) {
  DateValue date{};
  if (text == nullptr) return date;
  const char *dash = after(text, '-', 1);
  const char *colon = after(text, ':', 1);
  if (dash == nullptr && colon == nullptr) {
    const char *p = text;
    while (*p == ' ' || *p == '\t') ++p;
    uint64_t packed = 0;
    for (; *p >= '0' && *p <= '9'; ++p) packed = std::min<uint64_t>(packed * 10 + (*p - '0'), UINT32_MAX);
    return decode_packed(static_cast<uint32_t>(packed));
  }
  if (dash != nullptr) {
    date.Year = read_number(text);
    date.Month = read_number(dash);
    date.Day = read_number(after(text, '-', 2));
  }
  if (colon != nullptr) {
    const char *space = after(text, ' ', 1);
    date.Hour = read_number(space != nullptr ? space : text);
    date.Minute = read_number(colon);
    date.Second = read_number(after(text, ':', 2));
  }
  return date;
}

}  // namespace vex::dates

extern "C" {

// VarCorrectDuration - carry the time of a date value into its days
VEX_API int VarCorrectDuration(Var *Value) {
  if (Value != nullptr && Value->Type == kVarDate) vex::dates::correct_duration(Value->Value.Date);
  return kOk;
}

// VarCorrectDate - bring a date value into the calendar
VEX_API int VarCorrectDate(Var *Value) {
  if (Value != nullptr && Value->Type == kVarDate) vex::dates::correct_date(Value->Value.Date);
  return kOk;
}

// VarDiff - B minus A for integers, seconds from A to B for dates
VEX_API int VarDiff(const Var *A, const Var *B, int32_t *Difference) {
  using namespace vex::dates;
  int32_t result = 0;
  int code = kInvalidArgument;
  if (A != nullptr && B != nullptr && A->Type == B->Type) {
    if (A->Type == kVarInteger) {
      result = static_cast<int32_t>(static_cast<uint32_t>(B->Value.Integer) - static_cast<uint32_t>(A->Value.Integer));
      code = kOk;
    } else if (A->Type == kVarDate) {
      int64_t a = 0, b = 0, excess_a = 0, excess_b = 0;
      if (seconds_of(A->Value.Date, a, excess_a) && seconds_of(B->Value.Date, b, excess_b)) {
        result = clamp_int(b - a + (excess_b - excess_a) * kVarYearSeconds);
        code = kOk;
      }
    }
  }
  if (Difference != nullptr) *Difference = result;
  return code;
}

// VarDateToRFCTime - a date value as an RFC 822 date in UTC
VEX_API int VarDateToRFCTime(const Var *Value, char *Out, int OutSize) {
  using namespace vex::dates;
  if (Out != nullptr && OutSize > 0) Out[0] = '\0';
  if (Value == nullptr || Value->Type != kVarDate) return kInvalidArgument;
  DateValue date = Value->Value.Date;
  correct_date(date);
  SYSTEMTIME time = {};
  time.wYear = static_cast<WORD>(std::clamp(date.Year, kFirstPrintedYear, kLastPrintedYear));
  time.wMonth = static_cast<WORD>(date.Month);
  time.wDay = static_cast<WORD>(date.Day);
  time.wHour = static_cast<WORD>(date.Hour);
  time.wMinute = static_cast<WORD>(date.Minute);
  time.wSecond = static_cast<WORD>(date.Second);
  time.wDayOfWeek = static_cast<WORD>(civil_weekday(time.wYear, time.wMonth, time.wDay));
  FormatRFCTime(&time, 1, Out, OutSize);
  return kOk;
}

// VarCheckDateTimeExpired - has the moment of a date text come
VEX_API int VarCheckDateTimeExpired(const char *Text) {
  using namespace vex::dates;
  if (Text == nullptr) return 1;
  Var now = {};
  Var when = {};
  now.Type = kVarDate;
  now.Value.Date = now_utc();
  when.Type = kVarDate;
  when.Value.Date = parse_date_text(Text);
  int32_t ahead = 0;
  if (VarDiff(&now, &when, &ahead) != kOk) return 1;
  return ahead <= 0 ? 1 : 0;
}

// FindMonth - the number of an English month name
VEX_API int FindMonth(const char *Name) {
  if (Name == nullptr) return -1;
  for (int i = 0; i < 12; ++i) {
    const char *full = vex::dates::kMonthNames[i];
    if (strcasecmp(Name, full) == 0 || (strlen(Name) == 3 && strncasecmp(Name, full, 3) == 0)) return i + 1;
  }
  return -1;
}

// MUMGetCurrentDate - the current UTC time as canonical date text
VEX_API int MUMGetCurrentDate(char *Out, int OutSize) {
  vex::dates::format_canonical(vex::dates::now_utc(), Out, OutSize);
  return kOk;
}

// MUMDecodeDate - a packed date as canonical date text
VEX_API int MUMDecodeDate(char *Out, uint32_t Packed, int OutSize) {
  vex::dates::format_canonical(vex::dates::decode_packed(Packed), Out, OutSize);
  return kOk;
}

}  // extern "C"
