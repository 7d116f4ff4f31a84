// The status line and the autorouter's progress line.
//
// The engine writes its prompts, progress and notices as if to a text screen
// of 24 rows and 255 columns. Row 0 is one status text (at most 254
// characters), shown in pane 0 of the main frame's status bar whenever it
// changes; any other row is shown as an error message box. Colours are
// accepted and kept but not shown.
//
// Writers that take a format use it with the formatter's type-safe argument
// list (libs/rtl/fmt.h); writers that take a text write it as it stands, so
// names and paths holding '%' are never read as formats.
#pragma once

#include <cstdint>
#include <string>

#include "libs/rtl/fmt.h"

// The screen: 24 rows of 255 columns.
int stat_rows();
int stat_cols();

// ---- Writers (col -1 appends at the end of the status text; col 255 or more
// means column 0) --------------------------------------------------------------

// The common writer: formats (at most 255 characters), then writes the result
// at (row, col). Width and colour are not used.
void stat_vprint(int row, int col, int width, int colour, const char* format, fmt_args args);

template <class... A>
void stat_cprintf(int row, int col, int colour, const char* format, const A&... args) {
  if constexpr (sizeof...(A) == 0) {
    stat_vprint(row, col, 0, colour, format, fmt_args{});
  } else {
    const fmt_arg packed[] = {fmt_pack(args)...};
    stat_vprint(row, col, 0, colour, format, fmt_args{packed, sizeof...(A)});
  }
}
template <class... A>
void stat_printf(int row, int col, const char* format, const A&... args) {
  stat_cprintf(row, col, 0, format, args...);
}
// Formats, then writes at the end of the status text.
template <class... A>
void stat_append(const char* format, const A&... args) {
  stat_cprintf(0, -1, 0, format, args...);
}
// Formats and replaces the whole status text.
template <class... A>
void stat_message(const char* format, const A&... args) {
  stat_cprintf(0, 0, 0, format, args...);
}
// The engine's debug print: switched off, writes nothing.
template <class... A>
void stat_trace(const char*, const A&...) {}

// Writes a text as it stands at a column of row 0 (in the current colour).
void stat_print_at(int col, const char* text);
// stat_print_at(0, text).
void stat_print(const char* text);
// Sets the colour, writes the text, restores the colour.
void stat_print_color(int col, int colour, const char* text);

// ---- Clearing and filling ----------------------------------------------------------

// Writes an empty text at column 0 of the row: for row 0 the status text
// becomes empty; other rows show nothing.
void stat_clear_row(int row);
// The status text becomes empty and is shown.
void stat_clear_line0();
// The status text becomes one blank and is shown; line text 1 holds one blank.
void stat_clear_line1();
// The status text becomes empty, then stat_show_blank.
void stat_clear();
// stat_message(" ").
void stat_show_blank();
// When line text 1 is not empty, writes it at column 0.
void stat_show_line1();
// The first n columns of the status text become blanks.
void stat_blank(int n);
// Row 0 only: writes the character into n columns from col; the gap before
// col is filled with blanks, the count is cut so that col + n stays below
// 255, and the text after the filled columns stays. Other rows: nothing.
void stat_fill(int row, int col, int n, int ch);
void stat_fill_color(int row, int col, int n, int colour, int ch);
// Row 0 and the column just after the status text (its length plus 1).
void stat_get_pos(int* row, int* col);
// The status text.
const char* stat_text();
// Sets the current colour; returns the previous one.
int stat_color_set(int colour);
// The two line texts the clear operations build their texts in (counted
// memory); allocated on first use, freed at engine exit.
void stat_alloc();
void stat_free();

// ---- The autorouter's progress line ---------------------------------------------

// The autorouter's run word and the connection builder's board counters that
// the progress line shows. The engine binds its variables at start-up; until
// then the line reads zeros.
struct stat_progress_source {
  const uint32_t* route_mode =
      nullptr;                // low four bits: 1 all, 2 selected nets, 4 window, 8 component
  uint32_t* total = nullptr;  // connections in all (pins taken into the build)
  uint32_t* left = nullptr;   // connections left open
  uint32_t* left_selected = nullptr;  // connections left in the selected nets
  uint32_t* third = nullptr;          // the count the router advances (vias)
};
void stat_progress_bind(const stat_progress_source& source);

// The elapsed-time field of the checks: start(column) -> the column of the
// time, show() writes the time, stop() -> whole seconds. Registered by the
// module that owns them; null entries do nothing (stop gives 0).
struct stat_elapsed_hooks {
  int (*start)(int column) = nullptr;
  void (*show)() = nullptr;
  int (*stop)() = nullptr;
};
void stat_elapsed_hooks_set(const stat_elapsed_hooks& hooks);

// Lays out the progress line: scope label, the labels MSG_PROGRESS_OPEN and
// MSG_PROGRESS_VIAS at columns 19 and 37, and the elapsed time from column 50.
void stat_progress_begin();
// Subtracts connections from the two left counters, adds count to the third
// counter, then redraws.
void stat_progress_step(int connections, int count);
// Redraws the progress line (the percentage done for scope 1, computed in 64 bits).
void stat_progress_show();
// Replaces the line by MSG_ROUTING_TIME and the elapsed routing time h:mm:ss.
void stat_progress_time();

// ---- Other services ---------------------------------------------------------------

// Routes the general libraries' status messages (status_sink_write) to status
// row 0, written as they stand. Called once the status line exists.
void stat_sink_connect();

// After a mode or layer change: the rubber-band colour follows the current
// layer (through the registered hook), the drawing is flushed, and the view
// updates its status panes and trace bar.
void stat_refresh();
// The hook that sets the rubber-band colour from the current layer's colour;
// trace mode registers it at start-up (trace_mode_connect). Returns the
// previous hook.
using stat_refresh_fn = void (*)();
stat_refresh_fn stat_refresh_hook_set(stat_refresh_fn fn);

// True when the file system holding the path has less than 262145 bytes free,
// or when the query fails. The nearest existing folder of the path is asked
// (the current folder for an empty or relative path without one).
bool disk_space_low(const char* path);
// The query behind disk_space_low: free bytes available at an existing folder,
// or -1 on failure. Tests replace it; null restores the file-system query.
using disk_space_fn = int64_t (*)(const std::string& folder);
disk_space_fn disk_space_query_set(disk_space_fn fn);

// A data file the program cannot run without is missing: the error tune,
// a warning box "Bad or missing file: %s" with the name, then the exit
// handler with status 1 (the registered default: the engine's exit, which
// ends the process). Returns only when a replaced handler returns.
void missing_file_exit(const char* name);
using stat_exit_fn = int (*)(int status);
// Replaces the exit handler (tests); null restores the default. Returns the previous one.
stat_exit_fn missing_file_exit_handler_set(stat_exit_fn fn);
// The default exit handler, registered by the engine at start-up; null
// restores ending the process with std::exit.
void missing_file_exit_default_set(stat_exit_fn fn);

// Back to the state at program start (tests call it between cases).
// Empty status line and progress source, default hooks, line texts freed.
void status_reset();
