// dates_internal.h - helpers shared by the date sources and their tests.
#pragma once

#include <cstdint>
#include <string_view>

#include "vex/dates.h"

namespace vex::dates {

// Writes text into a caller's buffer of a given size, cutting what does not
// fit; the buffer is terminated after every append.
class Appender {
 public:
  Appender(char *out, int size) : out_(out), size_(out != nullptr && size > 0 ? size : 0) {
    if (size_ > 0) out_[0] = '\0';
  }

  void add(std::string_view text) {
    for (char c : text) {
      if (used_ + 1 >= size_) break;
      out_[used_++] = c;
    }
    if (size_ > 0) out_[used_] = '\0';
  }

  void add(const char *text) { add(std::string_view(text != nullptr ? text : "")); }

  // Appends a printf-formatted number or text; bounded like add.
  void format(const char *format, ...) __attribute__((format(printf, 2, 3)));

 private:
  char *out_;
  int size_;
  int used_ = 0;
};

// The identifier of CreateUDIL for a given UTC time and counter value.
void format_udil(const SYSTEMTIME &utc, uint32_t counter, char *out, int size);

// The signed offset of a zone text ("GMT+0000BST") in minutes east of UTC;
// false when the text holds no sign.
bool zone_text_minutes(const char *zone, int &minutes);

// Is the local clock in daylight time at the given local calendar time.
bool local_daylight_at(const SYSTEMTIME &local);

// Is the local clock in daylight time now.
bool local_daylight_now();

// The weekday (0 Sunday) of a proleptic Gregorian date of year 1 or later.
int civil_weekday(int year, int month, int day);

// Days of a month of a year (Gregorian).
int days_in_month(int year, int month);


// The canonical date text "%04d-%02d-%02d %02d:%02d:%02d" of a date value.
void format_canonical(const DateValue &date, char *out, int size);

// Reads a date text as VarMakeDate does (the packed form included).
DateValue parse_date_text(const char *text);

// Brings a date into the calendar as VarCorrectDate does.
void correct_date(DateValue &date);

// Carries the time fields of a date into its days as VarCorrectDuration does.
void correct_duration(DateValue &date);

}  // namespace vex::dates
