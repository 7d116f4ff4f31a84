/*
 * Checks date_format, which fills a printf-like format with parts of a time, including widths and
 * precisions. Times are built with date_to_time, and fmt supplies the buffer.
 */
#include "libs/pforce/datefmt.h"

#include <gtest/gtest.h>

#include "libs/pforce/date.h"
#include "libs/rtl/fmt.h"

namespace {

std::string fmt(const char* format, int64_t t) {
  char buf[128];
  return date_format(buf, format, t);
}

TEST(DateFormat, Letters) {
  const int64_t t = date_to_time(2025, 3, 7, 9, 5, 4);  // a Friday
  EXPECT_EQ(fmt("%02T:%02I", t), "09:05");
  EXPECT_EQ(fmt("%C-%O-%D %S", t), "2025-3-7 4");
  EXPECT_EQ(fmt("%M %W %Y %Z", t), "March Friday 25 EST");
  EXPECT_EQ(fmt("%m %w", t), "March Friday");  // letters in either case
  EXPECT_EQ(fmt("[%02D %.3M %C, %02T:%02I:%02S]", t), "[07 Mar 2025, 09:05:04]");
  EXPECT_EQ(fmt("%Y", date_to_time(1999, 1, 1, 0, 0, 0)), "99");
  // An unknown letter is copied with its percent sign, and %-5H pads "9" with four blanks on the
  // right.
  EXPECT_EQ(fmt("%q %% %-5H|", t), "%q % 9    |");
}

TEST(DateFormat, HourAndPartOfDay) {
  const auto at = [](int h, int m) { return date_to_time(2000, 1, 1, h, m, 0); };
  EXPECT_EQ(fmt("%P", at(0, 0)), "Midnight");
  EXPECT_EQ(fmt("%P %H", at(0, 1)), "AM 0");
  EXPECT_EQ(fmt("%P", at(11, 59)), "AM");
  EXPECT_EQ(fmt("%P", at(12, 0)), "Noon");
  // %H is the 12-hour form, yet the hour after midnight shows 0, not 12.
  EXPECT_EQ(fmt("%P %H", at(12, 1)), "PM 12");
  EXPECT_EQ(fmt("%P %H %T", at(23, 0)), "PM 11 23");
}

TEST(DateFormat, OutputIsBoundedAndLaterCallsAreStandard) {
  char small[6];
  // Six bytes hold five letters and the closing NUL.
  EXPECT_STREQ(date_format(small, "%M", date_to_time(2000, 9, 1, 0, 0, 0)), "Septe");
  // The letters apply to the one call only.
  char buf[32];
  EXPECT_STREQ(str_format(buf, "%d", 7), "7");
}

}  // namespace
