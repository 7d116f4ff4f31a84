/*
 * Keeps one status text in memory and mirrors it to pane 0 of the main window. Printing, clearing
 * and filling on row 0 end in put_text, which edits the text and lets show_status repaint it when
 * it changed; text for another row becomes an error box. The progress line is built from the same
 * calls, reading counters through bound pointers, and needs stat_progress_begin before
 * stat_progress_show because the value columns are measured there. The disk space check and the
 * missing-file exit share none of that text, but go through replaceable function pointers that
 * status_reset puts back.
 */
#include "host/status.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "host/backend.h"
#include "host/errors.h"
#include "host/gfx.h"
#include "host/prompts.h"
#include "libs/rtl/mem.h"
#include "libs/rtl/status_sink.h"

namespace {

constexpr int ROWS = 24;
constexpr int COLS = 255;
constexpr size_t TEXT_MAX = COLS - 1;  // characters of the status text
constexpr size_t LINE_BYTES = COLS + 5;

std::string status_text;               // row 0
std::string shown_text;                // what pane 0 was last given
const host_ui_if* shown_on = nullptr;  // and on which back end
int current_colour = 0;
// Owned here: allocated on first use by line_buffer, released by stat_free, and allocated again if
// used after that.
char* line_text[2] = {nullptr, nullptr};

// Progress line.
uint32_t no_route_mode = 0;
uint32_t zero_counters[4] = {0, 0, 0, 0};
stat_progress_source progress = {&no_route_mode, &zero_counters[0], &zero_counters[1],
                                 &zero_counters[2], &zero_counters[3]};
int value_col[3] = {0, 0, 0};
stat_elapsed_hooks elapsed;

stat_refresh_fn refresh_hook = nullptr;

// Returns -1 when the query fails or the library reports the size as unknown, which disk_space_low
// counts as low.
int64_t filesystem_space(const std::string& folder) {
  std::error_code ec;
  std::filesystem::space_info si = std::filesystem::space(folder, ec);
  if (ec || si.available == static_cast<std::uintmax_t>(-1)) return -1;
  return static_cast<int64_t>(si.available);
}
disk_space_fn space_query = filesystem_space;

// Until the engine registers its exit, a missing data file ends the process.
int process_exit(int status) { std::exit(status); }
stat_exit_fn default_exit = process_exit;
stat_exit_fn exit_handler = process_exit;

// Pane 0 follows the status text; an unchanged text is not repainted.
void show_status() {
  host_ui_if& ui = host_ui();
  // Leaves before the shown text is recorded, so the first call after a window exists still
  // paints.
  if (!ui.has_main_window()) return;
  // The back end's address is compared too, so a newly installed one gets the text even if it has
  // not changed.
  if (shown_on == &ui && shown_text == status_text) return;
  shown_text = status_text;
  shown_on = &ui;
  ui.status_pane_set(0, status_text.c_str());
}

// The position a column gives on row 0.
size_t row0_pos(int col) {
  // Column -1 appends. Columns of 255 and up, and other negative ones, fall back to 0, while 254
  // passes through and leaves no room for text.
  if (col == -1) return status_text.size();
  if (col >= COLS || col < 0) return 0;
  return static_cast<size_t>(col);
}

// Writes a text as it stands at (row, col): row 0 replaces the status text
// from the position on; any other row shows the text in an error box.
void put_text(int row, int col, const char* text) {
  // The text must not point into status_text, which is cut at the position before the new
  // characters are added.
  if (!text) text = "";
  if (row != 0) {
    // An empty text (a cleared row) has nothing to show.
    if (*text) msgbox_error(text, nullptr);
    return;
  }
  size_t pos = row0_pos(col);
  if (pos > TEXT_MAX) pos = TEXT_MAX;
  // Pads a gap with spaces: "abc" printed at column 5 gets two before the new text.
  if (pos > status_text.size()) status_text.append(pos - status_text.size(), ' ');
  size_t n = std::strlen(text);
  if (n > TEXT_MAX - pos) n = TEXT_MAX - pos;
  // Whatever stood after the position is dropped, so a line made of several pieces has to be
  // printed from left to right.
  status_text.resize(pos);
  status_text.append(text, n);
  show_status();
}

char* line_buffer(int i) {
  if (!line_text[i]) stat_alloc();
  return line_text[i];
}

// Writes a text into a line buffer (cut to the buffer).
void line_set(int i, const char* text) {
  char* b = line_buffer(i);
  std::strncpy(b, text, LINE_BYTES - 1);
  // strncpy writes no terminator when the text fills the whole count.
  b[LINE_BYTES - 1] = '\0';
}

void write_scope_label() {
  const message_id<>* label = nullptr;
  // Only the low four bits pick the scope, and just one may be set: 0x12 gives 2, selected nets,
  // while 0 or 3 prints no label.
  switch (*progress.route_mode & 15u) {
    case 1:
      label = &MSG_SCOPE_ALL_NETS;
      break;
    case 2:
      label = &MSG_SCOPE_SELECTED_NETS;
      break;
    case 4:
      label = &MSG_SCOPE_WINDOW;
      break;
    case 8:
      label = &MSG_SCOPE_COMPONENT;
      break;
    default:
      break;
  }
  if (label) stat_print_at(0, message_text(*label));
}

int text_len() { return static_cast<int>(status_text.size()); }

}  // namespace

int stat_rows() { return ROWS; }
int stat_cols() { return COLS; }

void stat_vprint(int row, int col, int width, int colour, const char* format, fmt_args args) {
  char buf[COLS + 1];
  str_vformat_n(buf, sizeof buf, format ? format : "", args);
  put_text(row, col, buf);
}

void stat_print_at(int col, const char* text) { put_text(0, col, text); }
void stat_print(const char* text) { stat_print_at(0, text); }

void stat_print_color(int col, int colour, const char* text) {
  int old = stat_color_set(colour);
  stat_print_at(col, text);
  stat_color_set(old);
}

void stat_clear_row(int row) { put_text(row, 0, ""); }

void stat_clear_line0() {
  line_set(0, "");
  put_text(0, 0, line_buffer(0));
}

void stat_clear_line1() {
  line_set(1, " ");
  put_text(0, 0, line_buffer(1));
}

void stat_clear() {
  line_set(0, "");
  line_set(1, " ");
  put_text(0, 0, line_buffer(0));
  stat_show_blank();
}

void stat_show_blank() { stat_message(" "); }

void stat_show_line1() {
  const char* l = line_buffer(1);
  if (*l) put_text(0, 0, l);
}

void stat_blank(int n) { stat_fill(0, 0, n, ' '); }

void stat_fill(int row, int col, int n, int ch) {
  stat_fill_color(row, col, n, current_colour, ch);
}

// Overwrites in place and keeps what follows, unlike put_text: filling 2 characters of '-' at
// column 1 turns "ABCDE" into "A--DE". Zero or negative n fills nothing.
void stat_fill_color(int row, int col, int n, int colour, int ch) {
  if (row != 0) return;
  // Works on a copy because put_text empties status_text before it appends.
  std::string t = status_text;
  size_t pos = row0_pos(col);
  if (pos > TEXT_MAX) pos = TEXT_MAX;
  if (pos > t.size()) t.append(pos - t.size(), ' ');
  size_t count = n > 0 ? static_cast<size_t>(n) : 0;
  if (count > TEXT_MAX - pos) count = TEXT_MAX - pos;
  if (pos + count > t.size()) t.resize(pos + count);
  std::memset(&t[pos], static_cast<unsigned char>(ch), count);
  // The whole text is written back as it stands ('%' in it stays literal).
  int old = stat_color_set(colour);
  put_text(0, 0, t.c_str());
  stat_color_set(old);
}

void stat_get_pos(int* row, int* col) {
  if (row) *row = 0;
  if (col) *col = text_len() + 1;
}

const char* stat_text() { return status_text.c_str(); }

int stat_color_set(int colour) {
  int old = current_colour;
  current_colour = colour;
  return old;
}

void stat_alloc() {
  for (char*& l : line_text)
    if (!l) l = static_cast<char*>(MEM_ALLOC(LINE_BYTES));
}

void stat_free() {
  for (char*& l : line_text) {
    mem_free(l);
    l = nullptr;
  }
}

// ---- Progress ------------------------------------------------------------------

void stat_progress_bind(const stat_progress_source& source) {
  // A null member falls back to the local variable, so the pointers can be followed without a
  // check.
  progress.route_mode = source.route_mode ? source.route_mode : &no_route_mode;
  progress.total = source.total ? source.total : &zero_counters[0];
  progress.left = source.left ? source.left : &zero_counters[1];
  progress.left_selected = source.left_selected ? source.left_selected : &zero_counters[2];
  progress.third = source.third ? source.third : &zero_counters[3];
}

void stat_elapsed_hooks_set(const stat_elapsed_hooks& hooks) { elapsed = hooks; }

// Prints the labels once to find where the numbers go. A label ending at column 9 gives a length
// of 10 and a value at column 12, after two spaces.
void stat_progress_begin() {
  stat_clear_row(0);
  write_scope_label();
  value_col[0] = text_len() + 2;
  stat_print_at(19, message_text(MSG_PROGRESS_OPEN));
  value_col[1] = text_len() + 2;
  stat_print_at(37, message_text(MSG_PROGRESS_VIAS));
  value_col[2] = text_len() + 2;
  if (elapsed.start) elapsed.start(50);
}

// Both remaining counts drop whatever the scope is; a negative number of connections raises them
// again.
void stat_progress_step(int connections, int count) {
  *progress.left -= connections;
  *progress.left_selected -= connections;
  *progress.third += count;
  stat_progress_show();
}

void stat_progress_show() {
  const unsigned scope = *progress.route_mode & 15u;
  stat_clear_row(0);
  write_scope_label();
  if (scope == 1) {
    const int64_t total = *progress.total;
    const int64_t left = *progress.left;
    // Hundredths of a percent: total 300 with 100 left gives 200 * 10000 / 300 = 6666, shown as
    // 66.66%. The 64-bit values keep the product from overflowing, and a total of 0 shows 100.00%.
    const int64_t p = total == 0 ? 10000 : (total - left) * 10000 / total;
    stat_printf(0, value_col[0], "%3d.%02d%%", p / 100, p % 100);
  }
  stat_print_at(19, message_text(MSG_PROGRESS_OPEN));
  stat_printf(0, value_col[1], "%5d", scope == 2 ? *progress.left_selected : *progress.left);
  stat_print_at(37, message_text(MSG_PROGRESS_VIAS));
  stat_printf(0, value_col[2], "%4d", *progress.third);
  stat_print_at(50, message_text(MSG_PROGRESS_TIME));
  if (elapsed.show) elapsed.show();
}

void stat_progress_time() {
  stat_clear_row(0);
  int s = elapsed.stop ? elapsed.stop() : 0;
  stat_print_at(0, message_text(MSG_ROUTING_TIME));
  // 3725 seconds comes out as 1:02:05; without a stop hook the time is zero.
  stat_append(" %2d:%02d:%02d", s / 3600, (s / 60) % 60, s % 60);
}

// ---- Other services ------------------------------------------------------------

void stat_sink_connect() {
  status_sink_set([](const char* text) { stat_print_at(0, text); });
}

stat_refresh_fn stat_refresh_hook_set(stat_refresh_fn fn) {
  stat_refresh_fn old = refresh_hook;
  refresh_hook = fn;
  return old;
}

void stat_refresh() {
  // Runs ahead of the flush, so drawing the hook leaves pending goes out with it.
  if (refresh_hook) refresh_hook();
  gfx_flush();
  host_hooks().update_status_bar();
}

disk_space_fn disk_space_query_set(disk_space_fn fn) {
  disk_space_fn old = space_query;
  space_query = fn ? fn : filesystem_space;
  return old;
}

bool disk_space_low(const char* path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path p = (path && *path) ? fs::path(path) : fs::path(".");
  // Made absolute so that the walk up the parents can reach an existing folder; a bare file name
  // has an empty parent.
  if (p.is_relative()) {
    fs::path cwd = fs::current_path(ec);
    if (ec) return true;
    p = cwd / p;
  }
  // The nearest existing folder: the path itself when it is a folder, else
  // its parents in turn.
  for (;;) {
    if (fs::is_directory(p, ec)) break;
    fs::path parent = p.parent_path();
    // The root is its own parent, which ends the loop; finding no folder counts as low space.
    if (parent.empty() || parent == p) return true;
    p = parent;
  }
  int64_t free_bytes = space_query(p.string());
  // 262144 free bytes is still low, 262145 is enough.
  return free_bytes < 0 || free_bytes < 262145;
}

void missing_file_exit_default_set(stat_exit_fn fn) {
  // Must be compared before default_exit changes. A handler that differs from the old default
  // stays installed.
  const bool following = exit_handler == default_exit;
  default_exit = fn ? fn : process_exit;
  if (following) exit_handler = default_exit;
}

stat_exit_fn missing_file_exit_handler_set(stat_exit_fn fn) {
  stat_exit_fn old = exit_handler;
  exit_handler = fn ? fn : default_exit;
  return old;
}

// An installed handler may return, and control then goes back to the caller.
void missing_file_exit(const char* name) {
  beep_tune(0);
  std::string text = str_format_string("Bad or missing file: %s", name ? name : "");
  msgbox_warning(text.c_str(), nullptr);
  exit_handler(1);
}

void status_reset() {
  stat_free();
  status_text.clear();
  shown_text.clear();
  // Forgetting the back end makes the next show_status send its text even if that is empty.
  shown_on = nullptr;
  current_colour = 0;
  no_route_mode = 0;
  for (uint32_t& c : zero_counters) c = 0;
  progress = {&no_route_mode, &zero_counters[0], &zero_counters[1], &zero_counters[2],
              &zero_counters[3]};
  for (int& c : value_col) c = 0;
  elapsed = stat_elapsed_hooks();
  refresh_hook = nullptr;
  space_query = filesystem_space;
  default_exit = process_exit;
  exit_handler = process_exit;
}
