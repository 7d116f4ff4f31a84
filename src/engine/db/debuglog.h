// The debug log: a trace of file reading and of the end of the run in the
// text file "DEBUG.LOG" in the project folder. It is written only while its
// switch is on; the switch starts off and nothing in the engine turns it on,
// so normally every call returns at once. In extended mode the file is closed
// after every write, so that it survives a crash.
#pragma once

#include "libs/rtl/fmt.h"

constexpr const char* DEBUG_LOG_NAME = "DEBUG.LOG";

// The switches: logging on or off, and extended mode.
void debug_log_set(int on, int extended);
int debug_log_enabled();
// The folder the log is written to (the project folder); empty or null means
// the current folder. The file is opened again in the new folder on the next
// write.
void debug_log_set_dir(const char* dir);
// The full path of the log file.
const char* debug_log_path();

// Appends a literal text (never read as a format).
void debug_log_text(const char* text);
// Appends a text formatted by C's printf rules (str_vformat_c_n: a width is
// a minimum, '*' takes it from an argument). The format is a literal of the
// caller; names, paths and other outside texts go in as "%s" arguments.
void debug_log_v(const char* format, fmt_args args);
template <class... A>
void debug_log(const char* format, const A&... args) {
  if (!debug_log_enabled()) return;
  if constexpr (sizeof...(A) == 0) {
    debug_log_v(format, fmt_args{});
  } else {
    const fmt_arg packed[] = {fmt_pack(args)...};
    debug_log_v(format, fmt_args{packed, sizeof...(A)});
  }
}

// One progress character; a line holds 78 of them.
void debug_log_char(int c);
// The next progress character starts a new line.
void debug_log_wrap();
// The date and time, "  [16 Dec 2026, 09:05:00]".
void debug_log_stamp();
// The closing lines at engine exit: the end stamp, then, when a log was
// written, the status message that names it; the file is closed.
void debug_log_end();

// Back to the state at program start (tests call it between cases).
// The log off and closed, the default folder and name.
void debug_log_reset();
