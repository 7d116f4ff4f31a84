// Date and time texts with the library's own directive letters.
//
// The format is expanded by the library formatter (libs/rtl/fmt.h), whose
// justification, width, zero fill and precision apply, with these letters
// after '%' (either case):
//   C year, four digits          D day of the month
//   H hour 1-12 (0 stays 0)      I minute
//   M month name "January"...    O month number
//   P "Midnight" at 0:00, "AM" before noon, "Noon" at 12:00, "PM" after
//   S second                     T hour 0-23
//   W weekday name "Sunday"...   Y year less 1900, from 2000 on less 2000
//   Z "EST"
// "%%" gives '%'; any other letter gives '%' followed by the letter. The
// precision cuts the names ("%.3M" gives "Jan").
#pragma once

#include <cstddef>
#include <cstdint>

// Formats `time` (seconds since 1970) into dst of `size` bytes; returns dst.
char* date_format(char* dst, const char* format, int64_t time, size_t size);
template <size_t N>
char* date_format(char (&dst)[N], const char* format, int64_t time) {
  return date_format(dst, format, time, N);
}
