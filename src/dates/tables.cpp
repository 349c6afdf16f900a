// tables.cpp - month and day names and the month tables of date arithmetic.

#include "vex/dates.h"

extern "C" {

// Index 0 is empty so months 1 to 12 index directly.
const char *const Month[kMonthTexts] = {"",    "Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Weekday 0 is Sunday, as GetDayOfWeek returns; slot 7 holds the full name.
const char *const Days[kDayTexts] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sunday"};

const char *const DayTh[kDayThTexts] = {
    "",   "st", "nd", "rd", "th", "th", "th", "th", "th", "th", "th", "th", "th", "th", "th", "th",
    "th", "th", "th", "th", "th", "st", "nd", "rd", "th", "th", "th", "th", "th", "th", "th", "st"};

const int MonthDayOffset[kMonthTable] = {0, 0, 3, 3, 6, 1, 4, 6, 2, 5, 0, 3, 5};

// mon_no[m - 1] counts the days before month m in a common year.
const int mon_no[kMonthTable] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};

}  // extern "C"
