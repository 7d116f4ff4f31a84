#include "libs/pforce/date.h"

#include "libs/pforce/clock.h"

namespace {

constexpr int64_t SECONDS_PER_DAY = 86400;

// The range time_to_date shows: 1 January of year 1, 00:00:00, to
// 31 December 9999, 23:59:59.
constexpr int64_t TIME_FIRST = -62135596800;
constexpr int64_t TIME_LAST = 253402300799;

// Days before the first of each month (index 1..13) in a common year.
constexpr int DAYS_BEFORE[14] = {0, 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};

int64_t floor_div(int64_t a, int64_t b) {
  int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// Leap days in the years 1..y (y >= 0 here; floor division keeps it right below).
int64_t leaps_through(int64_t y) { return floor_div(y, 4) - floor_div(y, 100) + floor_div(y, 400); }

// Days from 1 January 1970 to 1 January of year y.
int64_t days_before_year(int64_t y) {
  return 365 * (y - 1970) + leaps_through(y - 1) - leaps_through(1969);
}

int year_of(int year) {
  if (year >= 1902 && year <= 9999) return year;
  if (year >= 2 && year <= 137) return 1900 + year;
  if (year == 0 || year == 1) return 2000 + year;
  return 1970;
}

}  // namespace

int64_t time_now() { return clock_wall_seconds(); }

int time_now_hundredths() { return 0; }

int year_is_leap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0 ? 1 : 0; }

int days_before_month(int month, int year) {
  if (month < 1) return 0;
  if (month > 13) month = 13;
  return DAYS_BEFORE[month] + (month >= 3 && year_is_leap(year) ? 1 : 0);
}

int days_in_month(int month, int year) {
  if (month < 1 || month > 12) return 0;
  return days_before_month(month + 1, year) - days_before_month(month, year);
}

int64_t date_to_time(int year, int month, int day, int hour, int minute, int second) {
  int64_t y = year_of(year);
  // A month outside 1..12 carries into the year.
  int64_t m0 = static_cast<int64_t>(month) - 1;
  y += floor_div(m0, 12);
  int m = static_cast<int>(m0 - 12 * floor_div(m0, 12)) + 1;
  int64_t days = days_before_year(y) + days_before_month(m, static_cast<int>(y)) + day - 1;
  return ((days * 24 + hour) * 60 + minute) * 60 + second;
}

void time_to_date(int64_t time, int* year, int* month, int* day, int* hour, int* minute,
                  int* second) {
  if (time < TIME_FIRST) time = TIME_FIRST;
  if (time > TIME_LAST) time = TIME_LAST;
  int64_t days = floor_div(time, SECONDS_PER_DAY);
  int64_t r = time - days * SECONDS_PER_DAY;
  // Civil date from days since 1970 over 400-year eras (the Gregorian cycle).
  int64_t z = days + 719468;  // days since 1 March of year 0
  int64_t era = floor_div(z, 146097);
  int64_t doe = z - era * 146097;
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t y = yoe + era * 400;
  int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  int64_t mp = (5 * doy + 2) / 153;
  int64_t d = doy - (153 * mp + 2) / 5 + 1;
  int64_t m = mp < 10 ? mp + 3 : mp - 9;
  if (m <= 2) ++y;
  if (year) *year = static_cast<int>(y);
  if (month) *month = static_cast<int>(m);
  if (day) *day = static_cast<int>(d);
  if (hour) *hour = static_cast<int>(r / 3600);
  if (minute) *minute = static_cast<int>(r / 60 % 60);
  if (second) *second = static_cast<int>(r % 60);
}

int weekday_of_time(int64_t time) {
  int64_t w = (floor_div(time, SECONDS_PER_DAY) + 4) % 7;
  return static_cast<int>(w < 0 ? w + 7 : w);
}
