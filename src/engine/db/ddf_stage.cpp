/*
 * Turns stage letters into a status line and a debug log entry, and gives an unnamed design a
 * default path. The last letter shown is kept between calls, so repeating it does nothing.
 */
#include "engine/db/ddf_stage.h"

#include <climits>
#include <cstring>
#include <string>

#include "engine/db/debuglog.h"
#include "engine/db/design.h"
#include "host/errors.h"
#include "host/pump.h"
#include "host/status.h"
#include "libs/rtl/paths.h"

namespace {

const char STAGE_LETTERS[] = "PTSCLVNX@0";
int last_stage = 0;

// The file-name part of a path, cut at its first '.'.
std::string name_stem(const std::string& path) {
  std::string name = path_file_part(path.c_str());
  size_t dot = name.find('.');
  if (dot != std::string::npos) name.resize(dot);
  return name;
}

}  // namespace

void ddf_stage_show(int letter) {
  if (letter == last_stage) return;
  last_stage = letter;
  // Letter 0 is tested first because strchr would otherwise match the string's terminator and
  // yield an index past the last stage.
  const char* at = letter ? std::strchr(STAGE_LETTERS, letter) : nullptr;
  if (!at) {
    stat_clear();
    return;
  }
  // The letter's position selects its message: 'S' is at index 2, so it takes message 669.
  int i = static_cast<int>(at - STAGE_LETTERS);
  debug_log_wrap();
  std::string stage = message_text(667 + i);
  std::string text = (letter >= 'A' && letter <= 'Z') ? message_fmt(666, stage)
                                                      : str_format_string(".. %-25s .. ", stage);
  stat_print_at(0, text.c_str());
  screen_update();
  debug_log("\n%s", text);
}

void ddf_stage_clear() { stat_clear(); }

void ddf_error_report(int result) {
  if (result != 0) show_error(62, 0, 1);
}

// A stem of "temp" counts as unnamed, so a placement file read later can still supply the name. On
// -1 design_path is unchanged.
int design_default_path() {
  std::string name = name_stem(design_path);
  if (!name.empty() && name != "temp") return 0;
  name = plc_path.empty() ? std::string() : name_stem(plc_path);
  if (name.empty()) name = "temp";
  char path[PATH_MAX];
  if (path_join(path, name.c_str(), pcbs_folder.c_str()) != 0) return -1;
  if (path_default_ext(path, ".ddf") != 0) return -1;
  design_path = path;
  return 0;
}

void ddf_stage_reset() { last_stage = 0; }
