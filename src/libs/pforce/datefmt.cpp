/*
 * Turns a time value into text by splitting it into calendar fields once and letting the library
 * formatter ask date_hook for the text of a directive. The fields live in date_format's stack
 * frame and reach the hook through its context pointer, so the hook has to be set before
 * str_format_n runs.
 */
#include "libs/pforce/datefmt.h"

#include <cstdio>
#include <cstring>

#include "libs/pforce/date.h"
#include "libs/rtl/fmt.h"

namespace {

struct date_parts {
  int year, month, day, hour, minute, second, weekday;
};

const char* const k_months[12] = {"January",   "February", "March",    "April",
                                  "May",       "June",     "July",     "August",
                                  "September", "October",  "November", "December"};
const char* const k_days[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                               "Thursday", "Friday", "Saturday"};

void put_text(char* out, size_t room, const char* text, int precision) {
  size_t n = strlen(text);
  if (precision >= 0 && static_cast<size_t>(precision) < n) n = static_cast<size_t>(precision);
  // Leaves a byte for the terminator. The caller must pass a room of at least 1, since 0 - 1 wraps
  // to a huge size_t.
  if (n > room - 1) n = room - 1;
  memcpy(out, text, n);
  out[n] = 0;
}

void put_number(char* out, size_t room, int v) { snprintf(out, room, "%d", v); }

int date_hook(void* context, const fmt_directive& dir, const char** format, const fmt_arg* arg,
              char* out, size_t room) {
  const date_parts& d = *static_cast<const date_parts*>(context);
  char letter = dir.letter;
  // Only the local copy is folded to upper case; dir.letter keeps the case as written for the
  // default branch.
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  switch (letter) {
    case 'C':
      put_number(out, room, d.year);
      break;
    case 'D':
      put_number(out, room, d.day);
      break;
    case 'H':
      // 13 becomes 1 and 23 becomes 11, while 12 stays 12.
      put_number(out, room, d.hour > 12 ? d.hour - 12 : d.hour);
      break;
    case 'I':
      put_number(out, room, d.minute);
      break;
    case 'M':
      put_text(out, room, d.month >= 1 && d.month <= 12 ? k_months[d.month - 1] : "",
               dir.precision);
      break;
    case 'O':
      put_number(out, room, d.month);
      break;
    case 'P': {
      const char* text = d.hour < 12 ? "AM" : "PM";
      // The two exact names override AM and PM. Seconds are not looked at, so 12:00:59 is still
      // "Noon" and 12:01:00 is "PM".
      if (d.hour == 0 && d.minute == 0) text = "Midnight";
      if (d.hour == 12 && d.minute == 0) text = "Noon";
      put_text(out, room, text, dir.precision);
      break;
    }
    case 'S':
      put_number(out, room, d.second);
      break;
    case 'T':
      put_number(out, room, d.hour);
      break;
    case 'W':
      put_text(out, room, d.weekday >= 0 && d.weekday <= 6 ? k_days[d.weekday] : "", dir.precision);
      break;
    case 'Y':
      // 1995 gives 95 and 2007 gives a bare 7; a leading zero has to come from the directive's
      // zero fill.
      put_number(out, room, d.year >= 2000 ? d.year - 2000 : d.year - 1900);
      break;
    case 'Z':
      put_text(out, room, "EST", dir.precision);
      break;
    case '%':
      put_text(out, room, "%", -1);
      break;
    // Without this case a zero letter would reach the default branch and print a lone '%'.
    case 0:
      out[0] = 0;
      break;
    default: {
      const char text[3] = {'%', dir.letter, 0};
      put_text(out, room, text, -1);
      break;
    }
  }
  return 0;  // no argument is used
}

}  // namespace

char* date_format(char* dst, const char* format, int64_t time, size_t size) {
  date_parts d{};
  time_to_date(time, &d.year, &d.month, &d.day, &d.hour, &d.minute, &d.second);
  d.weekday = weekday_of_time(time);
  str_format_hook_set(date_hook, &d);
  return str_format_n(dst, size, format ? format : "");
}
