/*
 * Checks the conversions between calendar fields and seconds since 1970, the month and weekday
 * helpers, and the current time. Fixed values pin down date_to_time first; the round trips then
 * use it to produce inputs for time_to_date, so an error there can show up in both tests. Expected
 * dates and times are packed into one decimal number, such as 20000229 for 29 February 2000, to
 * compare three fields at once.
 */
#include "libs/pforce/date.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "libs/pforce/clock.h"

TEST(Date, ToTimeTable) {
  EXPECT_EQ(date_to_time(1970, 1, 1, 0, 0, 0), 0);
  EXPECT_EQ(date_to_time(2000, 3, 1, 0, 0, 0), 951868800);
  EXPECT_EQ(date_to_time(2000, 2, 29, 0, 0, 0), 951782400);
  // Short years are expanded: 96 means 1996 and 137 means 1900 + 137 = 2037, while 0 and 1 mean
  // 2000 and 2001.
  EXPECT_EQ(date_to_time(96, 2, 29, 12, 0, 0), date_to_time(1996, 2, 29, 12, 0, 0));
  EXPECT_EQ(date_to_time(0, 6, 1, 0, 0, 0), date_to_time(2000, 6, 1, 0, 0, 0));
  EXPECT_EQ(date_to_time(1, 6, 1, 0, 0, 0), date_to_time(2001, 6, 1, 0, 0, 0));
  EXPECT_EQ(date_to_time(137, 1, 1, 0, 0, 0), date_to_time(2037, 1, 1, 0, 0, 0));
  EXPECT_EQ(date_to_time(1902, 1, 1, 0, 0, 0), -2145916800);
  EXPECT_EQ(date_to_time(2038, 1, 19, 3, 14, 8), int64_t{2147483648});  // past 32 bits
  EXPECT_EQ(date_to_time(2040, 1, 1, 0, 0, 0), 2208988800);
  EXPECT_EQ(date_to_time(2100, 3, 1, 0, 0, 0), 4107542400);  // 2100 is not a leap year
  // Years that stand for nothing count as 1970.
  EXPECT_EQ(date_to_time(1500, 1, 2, 0, 0, 0), 86400);
  // Only the year is replaced. The other fields still count, so second 1 gives 1 here and 2
  // January gives 86400 above.
  EXPECT_EQ(date_to_time(-5, 1, 1, 0, 0, 1), 1);
  // Out-of-range fields count on.
  EXPECT_EQ(date_to_time(1970, 1, 32, 0, 0, 0), date_to_time(1970, 2, 1, 0, 0, 0));
  EXPECT_EQ(date_to_time(1970, 1, 1, 25, 0, 0), 90000);
  EXPECT_EQ(date_to_time(1999, 13, 1, 0, 0, 0), date_to_time(2000, 1, 1, 0, 0, 0));
  // Month 0 is the month before January, so the year steps back too.
  EXPECT_EQ(date_to_time(2000, 0, 1, 0, 0, 0), date_to_time(1999, 12, 1, 0, 0, 0));
}

TEST(Date, FromTimeRoundTrips) {
  int y, mo, d, h, mi, s;
  time_to_date(951782400, &y, &mo, &d, &h, &mi, &s);
  EXPECT_EQ(y * 10000 + mo * 100 + d, 20000229);
  // Outputs that the caller doesn't want may be null, one by one or all together as below.
  time_to_date(951868800, &y, &mo, &d, nullptr, nullptr, nullptr);
  EXPECT_EQ(y * 10000 + mo * 100 + d, 20000301);
  // Needs division that rounds down: -1 / 86400 is 0 in C++, which would give 1 January 1970 with
  // a negative time of day.
  time_to_date(-1, &y, &mo, &d, &h, &mi, &s);  // the second before 1970
  EXPECT_EQ(y * 10000 + mo * 100 + d, 19691231);
  EXPECT_EQ(h * 10000 + mi * 100 + s, 235959);
  time_to_date(0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);

  struct Case {
    int y, mo, d, h, mi, s;
  };
  // The years around 2100 check the century rule: 2096 and 2400 have a 29 February, 2100 goes from
  // 28 February to 1 March.
  for (const Case& c : std::vector<Case>{{1902, 1, 1, 0, 0, 0},
                                         {1969, 12, 31, 23, 59, 59},
                                         {1996, 2, 29, 12, 0, 0},
                                         {2037, 12, 31, 23, 59, 59},
                                         {2038, 1, 19, 3, 14, 8},
                                         {2040, 1, 1, 0, 0, 0},
                                         {2096, 2, 29, 6, 7, 8},
                                         {2100, 2, 28, 0, 0, 0},
                                         {2100, 3, 1, 0, 0, 0},
                                         {2400, 2, 29, 1, 2, 3},
                                         {9999, 12, 31, 23, 59, 59}}) {
    int64_t t = date_to_time(c.y, c.mo, c.d, c.h, c.mi, c.s);
    time_to_date(t, &y, &mo, &d, &h, &mi, &s);
    EXPECT_EQ(y, c.y) << t;
    EXPECT_EQ(mo, c.mo) << t;
    EXPECT_EQ(d, c.d) << t;
    EXPECT_EQ(h * 10000 + mi * 100 + s, c.h * 10000 + c.mi * 100 + c.s) << t;
  }
}

// Times outside years 1..9999 show the nearest end of that range, and the
// extremes of the time type compute without overflow.
TEST(Date, FromTimeClampsToYears1To9999) {
  struct Case {
    int64_t t;
    // Leading zeros vanish in the packed form: 10101 is 1 January of year 1, and an hms of 1 is
    // 00:00:01.
    int ymd, hms;
  };
  for (const Case& c : std::vector<Case>{
           {INT64_MIN, 10101, 0},
           {INT64_MIN + 1, 10101, 0},
           {-62135596801, 10101, 0},
           {-62135596800, 10101, 0},
           {-62135596799, 10101, 1},
           {253402300799, 99991231, 235959},
           {253402300800, 99991231, 235959},
           {INT64_MAX, 99991231, 235959},
       }) {
    // Starting at -1 makes an output that was never written show up in the comparison.
    int y = -1, mo = -1, d = -1, h = -1, mi = -1, s = -1;
    time_to_date(c.t, &y, &mo, &d, &h, &mi, &s);
    EXPECT_EQ(y * 10000 + mo * 100 + d, c.ymd) << c.t;
    EXPECT_EQ(h * 10000 + mi * 100 + s, c.hms) << c.t;
  }
  EXPECT_EQ(date_to_time(9999, 12, 31, 23, 59, 59), 253402300799);
}

TEST(Date, MonthsAndWeekdays) {
  EXPECT_EQ(days_in_month(2, 2000), 29);
  EXPECT_EQ(days_in_month(2, 1999), 28);
  EXPECT_EQ(days_in_month(3, 2000), 31);
  EXPECT_EQ(days_in_month(2, 2100), 28);
  EXPECT_EQ(days_in_month(13, 2000), 0);
  EXPECT_EQ(days_before_month(1, 2000), 0);
  EXPECT_EQ(days_before_month(3, 1999), 59);
  EXPECT_EQ(days_before_month(3, 2000), 60);
  EXPECT_EQ(days_before_month(13, 2000), 366);
  EXPECT_EQ(days_before_month(13, 1999), 365);
  // Months past 12 give the length of the whole year, and month 0 gives 0, so out-of-range months
  // don't index past a table.
  EXPECT_EQ(days_before_month(20, 1999), 365);
  EXPECT_EQ(days_before_month(0, 1999), 0);

  EXPECT_EQ(weekday_of_time(0), 4);                                   // Thursday
  EXPECT_EQ(weekday_of_time(date_to_time(2000, 1, 1, 12, 0, 0)), 6);  // Saturday
  EXPECT_EQ(weekday_of_time(date_to_time(2040, 1, 1, 0, 0, 0)), 0);   // Sunday
  EXPECT_EQ(weekday_of_time(-1), 3);                                  // Wednesday 31 Dec 1969
  // Exactly seven days before the epoch is a Thursday again. A plain remainder would go wrong
  // here, as (4 - 7) % 7 is -3 in C++.
  EXPECT_EQ(weekday_of_time(-86400 * 7), 4);
}

TEST(Date, NowReadsTheWallClock) {
  fake_clock::install(0, 2208988800);
  EXPECT_EQ(time_now(), 2208988800);
  fake_clock::advance(250);
  // advance counts hundredths, so 250 adds two whole seconds to the wall clock; the remaining 50
  // don't appear in time_now_hundredths.
  EXPECT_EQ(time_now(), 2208988802);
  EXPECT_EQ(time_now_hundredths(), 0);
  // Must come before the last check, which reads the machine's real clock.
  fake_clock::uninstall();
  EXPECT_GT(time_now(), date_to_time(2020, 1, 1, 0, 0, 0));
}
