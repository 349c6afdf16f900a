// date_text.cpp - the date normaliser: the date forms of mail headers and web
// forms turned into "yyyy-mm-dd[ time[ zone]]".

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "dates/dates_internal.h"
#include "vex/codes.h"
#include "vex/dates.h"
#include "vex/text.h"

namespace vex::dates {
namespace {

constexpr int kWorkSize = kMMLDateInput + 1;
constexpr size_t kTimeText = 8;      // "hh:mm:ss"; an ISO time is cut there
constexpr size_t kCompactDate = 8;   // "yyyymmdd"
constexpr size_t kCompactStamp = 12; // "yyyymmddhhmm"
constexpr size_t kCompactTime = 6;   // "hhmmss"
constexpr size_t kFullYear = 4;
constexpr size_t kMaxDayDigits = 2;
constexpr int kCenturyPivot = 80;    // two-digit years below it are 20xx

using std::string_view;

// The pieces of a date text before they are checked.
struct Pieces {
  string_view day, month, year;
  std::string time, zone;
  bool names = false;  // month names may stand in the day or month place
};

bool all_digits(string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// number - a string of at most nine digits as an int
int number(string_view s) {
  int n = 0;
  for (char c : s.substr(0, 9)) n = n * 10 + (c - '0');
  return n;
}

// split3 - a word cut at any of separators into exactly three parts
bool split3(string_view word, const char *separators, string_view parts[3]) {
  int n = 0;
  size_t start = 0;
  for (size_t i = 0; i <= word.size(); ++i) {
    if (i == word.size() || std::strchr(separators, word[i]) != nullptr) {
      if (n == 3) return false;
      parts[n++] = word.substr(start, i - start);
      start = i + 1;
    }
  }
  return n == 3;
}

// iso_t - where the "T" between an ISO date and its time stands (after a digit), or npos
size_t iso_t(string_view word) {
  for (size_t i = 1; i < word.size(); ++i) {
    if (word[i] == 'T' && word[i - 1] >= '0' && word[i - 1] <= '9') return i;
  }
  return string_view::npos;
}

// compact_date - "yyyymmdd" into its pieces
void compact_date(string_view word, Pieces &p) {
  p.year = word.substr(0, 4);
  p.month = word.substr(4, 2);
  p.day = word.substr(6, 2);
}

// iso_zone - "Z", "+hh", "+hhmm" or "+hh:mm" as a mail zone; empty otherwise
std::string iso_zone(string_view rest) {
  if (rest == "Z" || rest == "z") return "+0000";
  if (rest.empty() || (rest[0] != '+' && rest[0] != '-')) return {};
  std::string digits;
  for (char c : rest.substr(1)) {
    if (c == ':') continue;
    if (c < '0' || c > '9') return {};
    digits += c;
  }
  if (digits.size() == 2) digits += "00";
  if (digits.size() != 4) return {};
  return rest[0] + digits;
}

// iso_time - the time after an ISO "T": at most eight characters of digits
// and colons ("hhmmss" written with colons), then an optional fraction of a
// second (dropped) and zone
void iso_time(string_view text, Pieces &p) {
  size_t n = 0;
  while (n < text.size() && n < kTimeText && ((text[n] >= '0' && text[n] <= '9') || text[n] == ':')) ++n;
  string_view time = text.substr(0, n);
  if (time.size() == kCompactTime && all_digits(time)) {
    p.time = std::string(time.substr(0, 2)) + ":" + std::string(time.substr(2, 2)) + ":" +
             std::string(time.substr(4, 2));
  } else {
    p.time = std::string(time.empty() ? text.substr(0, kTimeText) : time);
    if (time.empty()) return;
  }
  string_view rest = text.substr(n);
  if (!rest.empty() && (rest[0] == '.' || rest[0] == ',')) {
    size_t i = 1;
    while (i < rest.size() && rest[i] >= '0' && rest[i] <= '9') ++i;
    rest.remove_prefix(i);
  }
  p.zone = iso_zone(rest);
}

// one_word - the forms written as one word
bool one_word(string_view word, Pieces &p) {
  const size_t t = iso_t(word);
  if (t == string_view::npos) {
    if (word.find_first_of("/-") != string_view::npos) {
      string_view parts[3];
      if (!split3(word, "/-", parts)) return false;
      p.day = parts[0];
      p.month = parts[1];
      p.year = parts[2];
      p.names = true;
      return true;
    }
    if (!all_digits(word) || (word.size() != kCompactDate && word.size() != kCompactStamp)) return false;
    compact_date(word, p);
    if (word.size() == kCompactStamp) p.time = std::string(word.substr(kCompactDate));
    return true;
  }
  const string_view date = word.substr(0, t);
  string_view parts[3];
  if (split3(date, "-", parts)) {
    p.year = parts[0];
    p.month = parts[1];
    p.day = parts[2];
  } else if (date.size() == kCompactDate && all_digits(date)) {
    compact_date(date, p);
  } else {
    return false;
  }
  iso_time(word.substr(t + 1), p);
  return true;
}

// dashed_date - a date word holding "-": day, month, year in some order
bool dashed_date(string_view word, Pieces &p) {
  string_view parts[3];
  if (word.find('-') == string_view::npos || !split3(word, "/-", parts)) return false;
  p.day = parts[0];
  p.month = parts[1];
  p.year = parts[2];
  p.names = true;
  return true;
}

// mail_form - "[Wdy,] d Mon yy[yy] [time [zone]]"
bool mail_form(char **w, int n, Pieces &p) {
  int next = 1;
  string_view first = w[0];
  const size_t comma = first.find(',');
  if (comma == string_view::npos) {
    p.day = first;
  } else if (comma + 1 < first.size()) {
    p.day = first.substr(comma + 1);
  } else {
    p.day = w[1];
    next = 2;
  }
  if (next + 1 >= n) return false;
  p.month = w[next];
  p.year = w[next + 1];
  if (next + 2 < n) p.time = w[next + 2];
  if (next + 3 < n) p.zone = w[next + 3];
  p.names = true;
  return true;
}

// gather - the pieces of a text split into words, by the number of words
bool gather(char **w, int n, Pieces &p) {
  switch (n) {
    case 1:
      return one_word(w[0], p);
    case 2:
      if (!dashed_date(w[0], p)) return false;
      p.time = w[1];
      return true;
    case 3:
      if (dashed_date(w[0], p)) {
        p.time = w[1];
        p.zone = w[2];
        return true;
      }
      p.day = w[0];
      p.month = w[1];
      p.year = w[2];
      p.names = true;
      return true;
    default:
      return n >= 4 && mail_form(w, n, p);
  }
}

// month_of - 1 to 12 for a month name (when names are allowed) or number; 0 otherwise
int month_of(string_view word, bool names) {
  if (names) {
    const std::string name(word);
    const int m = FindMonth(name.c_str());
    if (m > 0) return m;
  }
  if (!all_digits(word) || word.size() > kMaxDayDigits) return 0;
  const int m = number(word);
  return m >= 1 && m <= 12 ? m : 0;
}

// normalise - year, month and day settled; false when the text is no date
bool normalise(Pieces &p, int &year, int &month, int &day) {
  if (p.day.size() == kFullYear && p.year.size() != kFullYear) std::swap(p.day, p.year);
  const int in_month = month_of(p.month, p.names);
  const int in_day = month_of(p.day, p.names);
  const bool month_named = p.names && in_month > 0 && !all_digits(p.month);
  const bool day_named = p.names && in_day > 0 && !all_digits(p.day);
  if (month_named) {
    month = in_month;
  } else if (day_named || (in_month == 0 && in_day > 0)) {
    month = in_day;
    std::swap(p.day, p.month);
  } else if (in_month > 0) {
    month = in_month;
  } else {
    return false;
  }
  if (!all_digits(p.day) || p.day.size() > kMaxDayDigits) return false;
  if (!all_digits(p.year) || p.year.size() > kFullYear) return false;
  day = number(p.day);
  year = number(p.year);
  if (p.year.size() != kFullYear) year += year < kCenturyPivot ? 2000 : 1900;
  return true;
}

// two_digits - the number of exactly two digits at text, or -1
int two_digits(string_view text) { return text.size() >= 2 && all_digits(text.substr(0, 2)) ? number(text.substr(0, 2)) : -1; }

// valid_time - "hh:mm", "hh:mm:ss" or "hhmm" within the day
bool valid_time(string_view time) {
  int hour = -1, minute = -1, second = 0;
  if (time.size() == 4 && all_digits(time)) {
    hour = number(time.substr(0, 2));
    minute = number(time.substr(2, 2));
  } else {
    const size_t colon = time.find(':');
    if (colon == string_view::npos || colon == 0 || colon > 2 || !all_digits(time.substr(0, colon))) return false;
    hour = number(time.substr(0, colon));
    string_view rest = time.substr(colon + 1);
    minute = two_digits(rest);
    if (rest.size() == 5 && rest[2] == ':') {
      second = two_digits(rest.substr(3));
    } else if (rest.size() != 2) {
      return false;
    }
  }
  return hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 && second <= 59;
}

}  // namespace
}  // namespace vex::dates

extern "C" {

// ConvertToMMLDate - one canonical text for the date forms of mail and forms
VEX_API char *ConvertToMMLDate(char *Out, const char *Text, int OutSize) {
  using namespace vex::dates;
  if (Out == nullptr || OutSize < 1) return Out;
  if (Text == nullptr) {
    Out[0] = '\0';
    return Out;
  }
  char work[kWorkSize];
  Strcpy(work, Text, sizeof work);
  char *words[kMMLDateWords];
  int count = kMMLDateWords;
  Pieces pieces;
  int year = 0, month = 0, day = 0;
  if (ParseLine(work, words, &count, " ", 0) < 0 || count < 1 || !gather(words, count, pieces) ||
      !normalise(pieces, year, month, day)) {
    if (Out != Text) Strcpy(Out, Text, OutSize);
    return Out;
  }
  if (pieces.time.empty()) {
    Snprintf(Out, OutSize, "%04d-%02d-%02d", year, month, day);
  } else if (pieces.zone.empty()) {
    Snprintf(Out, OutSize, "%04d-%02d-%02d %s", year, month, day, pieces.time.c_str());
  } else {
    Snprintf(Out, OutSize, "%04d-%02d-%02d %s %s", year, month, day, pieces.time.c_str(), pieces.zone.c_str());
  }
  return Out;
}

// IsValidMMLDate - a date and a time of the calendar
VEX_API int IsValidMMLDate(const char *Text) {
  using namespace vex::dates;
  if (Text == nullptr) return 0;
  char out[kWorkSize];
  ConvertToMMLDate(out, Text, sizeof out);
  const std::string_view text(out);
  // "yyyy-mm-dd time[ zone]": the year has at least four digits.
  const size_t dash = text.find('-');
  if (dash == std::string_view::npos || dash < 4 || !all_digits(text.substr(0, dash))) return 0;
  std::string_view rest = text.substr(dash);
  if (rest.size() < 7 || rest[0] != '-' || rest[3] != '-' || rest[6] != ' ') return 0;
  const int month = two_digits(rest.substr(1));
  const int day = two_digits(rest.substr(4));
  const int year = number(text.substr(0, std::min<size_t>(dash, 9)));
  if (month < 1 || month > 12 || day < 1 || day > days_in_month(year, month)) return 0;
  std::string_view time = rest.substr(7);
  time = time.substr(0, time.find(' '));
  return valid_time(time) ? 1 : 0;
}

}  // extern "C"
