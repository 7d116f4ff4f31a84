/*
 * Hands out report streams whose safe_file stays in open_reports until closing commits and drops
 * it, and runs an elapsed-time clock in the status line. The clock uses one shared timer:
 * elapsed_start creates it, repeated elapsed_show calls draw it and elapsed_stop deletes it.
 */
#include "engine/checks/report.h"

#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "host/errors.h"
#include "host/pump.h"
#include "host/status.h"
#include "libs/pforce/tmr.h"
#include "libs/rtl/safefile.h"

namespace {

std::map<FILE*, std::unique_ptr<safe_file>> open_reports;

tmr_rec* elapsed_timer = nullptr;
int elapsed_column = 0;
int64_t elapsed_last_shown = -1;

}  // namespace

FILE* report_file_open(const char* path, const char* mode, const char* title) {
  (void)title;
  if (!path || !*path) return nullptr;
  bool append = mode && std::strchr(mode, 'a');
  auto file = std::make_unique<safe_file>();
  if (!file->open(path, append)) return nullptr;
  FILE* stream = file->stream();
  open_reports[stream] = std::move(file);
  return stream;
}

// A null stream skips the closing text and comes back as -1 from report_file_close.
int report_file_end(FILE* stream, const char* path, const char* closing) {
  if (stream && closing && *closing) std::fprintf(stream, "\n\n\n%s", closing);
  return report_file_close(stream, path);
}

int report_file_close(FILE* stream, const char* path) {
  if (!stream) return -1;
  stat_clear();
  bool written;
  auto it = open_reports.find(stream);
  if (it != open_reports.end()) {
    // The commit must come before the erase, which destroys the safe_file; the caller's stream is
    // dead afterwards.
    written = it->second->commit();
    open_reports.erase(it);
  } else {
    // A stream opened elsewhere: close it in place.
    written = !std::ferror(stream);
    if (std::fclose(stream) != 0) written = false;
  }
  // Low disk space shows the error too, but the result depends on the write alone.
  if (!written || disk_space_low(path ? path : "")) show_error(ERR_FILE_ERROR);
  return written ? 0 : -1;
}

int elapsed_start(int column) {
  if (elapsed_timer) tmr_delete(elapsed_timer);
  elapsed_timer = tmr_create(0);
  elapsed_last_shown = -1;
  std::string label = message_text(MSG_PROGRESS_TIME);
  // A negative column puts the clock at the right edge, with 8 cells kept for the time: 80 columns
  // and a 6-character label give column 66.
  if (column < 0) column = stat_cols() - static_cast<int>(label.size()) - 8;
  if (column < 0) column = 0;
  stat_print_at(column, label.c_str());
  int row = 0, col = 0;
  stat_get_pos(&row, &col);
  elapsed_column = col;
  return elapsed_column;
}

void elapsed_show() {
  if (!elapsed_timer) return;
  // The timer counts hundredths: 366100 becomes 3661 seconds, shown as " 1:01:01".
  int64_t seconds = tmr_elapsed(elapsed_timer) / 100;
  stat_printf(0, elapsed_column, "%2d:%02d:%02d", static_cast<int32_t>(seconds / 3600),
              static_cast<int32_t>(seconds / 60 % 60), static_cast<int32_t>(seconds % 60));
  // The screen is updated only when the second changes, however often this is called.
  if (seconds != elapsed_last_shown) {
    screen_update();
    elapsed_last_shown = seconds;
  }
}

int32_t elapsed_stop() {
  if (!elapsed_timer) return 0;
  int64_t seconds = tmr_elapsed(elapsed_timer) / 100;
  tmr_delete(elapsed_timer);
  elapsed_timer = nullptr;
  return static_cast<int32_t>(seconds);
}

void report_reset() {
  open_reports.clear();  // unfinished reports are dropped; the old files stay
  tmr_delete(elapsed_timer);
  elapsed_timer = nullptr;
  elapsed_column = 0;
  elapsed_last_shown = -1;
}
