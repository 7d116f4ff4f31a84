/*
 * Appends text to a log file through one stream that is opened on demand. The public writers test
 * the switch and pass their bytes to write_bytes, which gets the stream from log_file. Switches,
 * path, stream and progress column sit in a single state object, so changing the folder or the
 * mode only has to close the stream, and the next write opens it again.
 */
#include "engine/db/debuglog.h"

#include <cstdio>
#include <string>

#include "libs/pforce/date.h"
#include "libs/pforce/datefmt.h"
#include "libs/rtl/fileopen.h"
#include "libs/rtl/status_sink.h"

namespace {

constexpr int LINE_CHARS = 78;  // progress characters per line

struct log_state {
  bool on = false;
  bool extended = false;
  std::string dir;
  std::string path = DEBUG_LOG_NAME;
  FILE* file = nullptr;
  int column = 0;  // progress characters on the current line
};

// Being a local static, the state is built on first use, so a call made during static
// initialisation already finds it ready.
log_state& state() {
  static log_state s;
  return s;
}

// Clearing the pointer is what makes log_file open the file again; calling this with nothing open
// is harmless.
void close_file() {
  log_state& s = state();
  if (s.file) std::fclose(s.file);
  s.file = nullptr;
}

// Opens the log on the first write (appending to an existing one). Null when
// logging is off or the file cannot be opened; nothing is written then.
FILE* log_file() {
  log_state& s = state();
  if (!s.on) return nullptr;
  // Appended in place: never through a symbolic link planted at its name.
  if (!s.file) s.file = file_open_append_stream(s.path.c_str(), 0644);
  return s.file;
}

void write_bytes(const char* text, size_t n) {
  FILE* f = log_file();
  if (!f) return;
  std::fwrite(text, 1, n, f);
  if (state().extended) {
    std::fflush(f);
    close_file();
  }
}

bool file_exists(const std::string& path) {
  FILE* f = file_open_read(path.c_str());
  if (!f) return false;
  std::fclose(f);
  return true;
}

}  // namespace

void debug_log_set(int on, int extended) {
  log_state& s = state();
  s.on = on != 0;
  s.extended = extended != 0;
  // A stream left open from normal mode is closed here as well; in extended mode none stays open
  // between writes.
  if (!s.on || s.extended) close_file();
}

int debug_log_enabled() { return state().on ? 1 : 0; }

void debug_log_set_dir(const char* dir) {
  log_state& s = state();
  close_file();
  s.dir = dir ? dir : "";
  s.path = s.dir;
  if (!s.path.empty() && s.path.back() != '/') s.path += '/';
  s.path += DEBUG_LOG_NAME;
}

const char* debug_log_path() { return state().path.c_str(); }

void debug_log_text(const char* text) {
  if (!state().on || !text) return;
  write_bytes(text, std::char_traits<char>::length(text));
}

void debug_log_v(const char* format, fmt_args args) {
  if (!state().on || !format) return;
  std::string text = str_vformat_c_string(format, args);
  write_bytes(text.data(), text.size());
}

// Only characters written here advance the column; other log text leaves it alone. After 78 of
// them the next call writes a newline and its character together, and the column becomes 1.
void debug_log_char(int c) {
  log_state& s = state();
  if (!s.on) return;
  char out[2];
  size_t n = 0;
  if (s.column >= LINE_CHARS) {
    out[n++] = '\n';
    s.column = 0;
  }
  s.column++;
  out[n++] = static_cast<char>(c);
  write_bytes(out, n);
}

// Any value of at least LINE_CHARS makes the next debug_log_char break the line first; nothing is
// written now.
void debug_log_wrap() { state().column = LINE_CHARS + 1; }

void debug_log_stamp() {
  if (!state().on) return;
  char stamp[64];
  date_format(stamp, "  [%02D %.3M %C, %02T:%02I:%02S]", time_now());
  debug_log_text(stamp);
}

void debug_log_end() {
  log_state& s = state();
  debug_log_text("\n\nEnded Zenoboard on");
  debug_log_stamp();
  // The writers report no failure, so looking for the file after the first two writes tells
  // whether there is a log to announce.
  if (s.on && file_exists(s.path)) {
    debug_log_text("\n\n");
    status_sink_write(s.extended ? "\r\nExtended log file 'DEBUG.LOG' created\r\n"
                                 : "\r\nLog file 'DEBUG.LOG' created\r\n");
  }
  close_file();
  s.column = 0;
}

void debug_log_reset() {
  // Closing must come first, since replacing the state overwrites the only pointer to the open
  // stream.
  close_file();
  state() = log_state();
}
