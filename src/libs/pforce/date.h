// The wall clock and calendar dates, in 64-bit seconds since 1 January 1970
// (UTC, no leap seconds).
//
// The calendar is the Gregorian one; for 1901..2099 it equals the simple
// "every fourth year" rule the program's files were written with.
#pragma once

#include <cstdint>

// Seconds since 1970 from the wall clock (injectable, see clock.h).
int64_t time_now();
// The hundredths of the present second: always 0 (the wall clock gives whole
// seconds; intervals are measured with the timers of tmr.h).
int time_now_hundredths();

// Seconds since 1970 of a date and time. Years: 1902..9999 stand for
// themselves; 2..137 mean 1900 + year; 0 and 1 mean 2000 and 2001; any other
// year counts as 1970. Out-of-range fields are not refused: days, hours,
// minutes and seconds count on arithmetically, and a month outside 1..12
// carries into the year.
int64_t date_to_time(int year, int month, int day, int hour, int minute, int second);
// The date and time of a time value; any output pointer may be null. Times
// before 1 January of year 1 give its first second, times after the end of
// 9999 its last second.
void time_to_date(int64_t time, int* year, int* month, int* day, int* hour, int* minute,
                  int* second);
// 0 (Sunday) .. 6 (Saturday).
int weekday_of_time(int64_t time);

// Days of the year before the first of `month` (1..13; 13 gives the length of
// the year). Months below 1 give 0, above 13 the length of the year.
int days_before_month(int month, int year);
// Days of the month (1..12).
int days_in_month(int month, int year);
// Nonzero for a leap year.
int year_is_leap(int year);
