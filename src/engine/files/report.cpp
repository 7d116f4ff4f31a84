/*
 * Hands callers plain FILE* streams for reports while a table here keeps the object behind each
 * stream until it is closed. The report_open and report_close pair adds one current path on top of
 * the general open and close, so it serves one report at a time. Separately, a single timer feeds
 * a clock field on the status line: elapsed_start places it, elapsed_show redraws it and
 * elapsed_stop ends it. All of this is file-wide state, which report_reset clears.
 */
#include "engine/files/report.h"

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/db/design.h"
#include "host/errors.h"
#include "host/pump.h"
#include "host/status.h"
#include "libs/pforce/tmr.h"
#include "libs/rtl/paths.h"
#include "libs/rtl/safefile.h"

namespace {

// Owns the safe_file behind each open stream; erasing an entry destroys it, so commit has to come
// first.
std::map<FILE*, std::unique_ptr<safe_file>> open_reports;

// Set from report_open to report_close, whereas last_report_path outlives the close so that the
// report can still be found.
std::string working_path;
std::string last_report_path;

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

int report_file_end(FILE* stream, const char* path, const char* closing) {
  return report_file_close(stream, path, closing);
}

int report_file_close(FILE* stream, const char* path, const char* footer) {
  if (!stream) return -1;
  if (footer && *footer) std::fprintf(stream, "\n\n\n%s", footer);
  stat_clear();
  bool written;
  auto it = open_reports.find(stream);
  if (it != open_reports.end()) {
    written = it->second->commit();
    open_reports.erase(it);
  } else {
    // A stream opened elsewhere: close it in place.
    written = !std::ferror(stream);
    // fclose flushes buffered text and can be the first call to fail; ferror is read before it
    // because the stream is invalid afterwards.
    if (std::fclose(stream) != 0) written = false;
  }
  // Low disk space alone shows the error but still returns 0.
  if (!written || disk_space_low(path ? path : "")) show_error(ERR_FILE_ERROR);
  return written ? 0 : -1;
}

FILE* report_open(const char* extension, const char* title) {
  if (design_path.empty()) {
    show_error(ERR_DESIGN_UNNAMED);
    return nullptr;
  }
  // Room for the whole path plus the extension: "board" with ".con" gets 5 + 4 + 2 = 11 bytes and
  // needs 10 with its terminator.
  std::vector<char> buffer(design_path.size() + std::strlen(extension ? extension : "") + 2);
  std::memcpy(buffer.data(), design_path.c_str(), design_path.size() + 1);
  path_set_ext(buffer.data(), extension ? extension : "", buffer.size());
  working_path = buffer.data();
  FILE* stream = report_file_open(working_path.c_str(), "w", title);
  if (!stream) {
    const std::string text =
        message_fmt(MSG_CANNOT_OPEN_FILE, std::string(title ? title : ""), working_path);
    stat_print_at(0, text.c_str());
    screen_update();
    working_path.clear();
    return nullptr;
  }
  last_report_path = working_path;
  return stream;
}

int report_close(FILE* stream) {
  if (!stream) return -1;
  const int r = report_file_close(stream, working_path.c_str(), nullptr);
  // Cleared only now, since the close was still reading the path through its pointer.
  working_path.clear();
  return r;
}

const char* report_path() { return last_report_path.c_str(); }

int elapsed_start(int column) {
  if (elapsed_timer) tmr_delete(elapsed_timer);
  elapsed_timer = tmr_create(0);
  elapsed_last_shown = -1;
  std::string label = message_text(MSG_PROGRESS_TIME);
  // With 80 columns and a 10-character label this gives 62, so the 8-character time fills columns
  // 72 to 79.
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
  // The timer counts hundredths of a second: 372500 gives 3725 seconds, shown as " 1:02:05".
  int64_t seconds = tmr_elapsed(elapsed_timer) / 100;
  stat_printf(0, elapsed_column, "%2d:%02d:%02d", static_cast<int32_t>(seconds / 3600),
              static_cast<int32_t>(seconds / 60 % 60), static_cast<int32_t>(seconds % 60));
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
  open_reports.clear();
  working_path.clear();
  last_report_path.clear();  // unfinished reports are dropped; the old files stay
  tmr_delete(elapsed_timer);
  elapsed_timer = nullptr;
  elapsed_column = 0;
  elapsed_last_shown = -1;
}
