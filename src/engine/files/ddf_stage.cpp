/*
 * Turns a section letter into a status-line and debug-log message, and picks a path for an unnamed
 * design. The last letter passed in is remembered, so a repeat returns before any lookup or
 * output. The path choice compares file-name stems and does not use that state.
 */
#include "engine/files/ddf_stage.h"

#include <climits>
#include <cstring>
#include <iterator>
#include <string>

#include "engine/db/debuglog.h"
#include "engine/db/design.h"
#include "host/errors.h"
#include "host/pump.h"
#include "host/status.h"
#include "libs/rtl/paths.h"

namespace {

// The section letters and their stage texts.
const char STAGE_LETTERS[] = "PTSCLVNX@0";
const message_id<> STAGE_TEXTS[] = {
    MSG_STAGE_HEADER,    MSG_STAGE_TECHNOLOGY, MSG_STAGE_SHAPES, MSG_STAGE_COMPONENTS,
    MSG_STAGE_TRACES,    MSG_STAGE_VIAS,       MSG_STAGE_NETS,   MSG_STAGE_TEXTS,
    MSG_CENTRING_DESIGN, MSG_DESIGN_LOADED,
};
static_assert(std::size(STAGE_TEXTS) == sizeof STAGE_LETTERS - 1);
int last_stage = 0;

// The file-name part of a path, cut at its first '.'.
std::string name_stem(const std::string& path) {
  std::string name = path_file_part(path.c_str());
  size_t dot = name.find('.');
  // "board.v2.ddf" becomes "board"; ".ddf" becomes empty, which design_default_path treats as
  // unnamed.
  if (dot != std::string::npos) name.resize(dot);
  return name;
}

}  // namespace

void ddf_stage_show(int letter) {
  if (letter == last_stage) return;
  last_stage = letter;
  // Letter 0 must bypass strchr, which would match the string's terminator and give index 10, one
  // past the last text.
  const char* at = letter ? std::strchr(STAGE_LETTERS, letter) : nullptr;
  if (!at) {
    stat_clear();
    return;
  }
  const size_t i = static_cast<size_t>(at - STAGE_LETTERS);
  debug_log_wrap();
  std::string stage = message_text(STAGE_TEXTS[i]);
  // Of the known letters, only '@' and '0' take the padded form.
  std::string text = (letter >= 'A' && letter <= 'Z') ? message_fmt(MSG_READING_STAGE, stage)
                                                      : str_format_string(".. %-25s .. ", stage);
  stat_print_at(0, text.c_str());
  screen_update();
  debug_log("\n%s", text);
}

void ddf_stage_clear() { stat_clear(); }

void ddf_error_report(int result) {
  if (result != 0) show_error(ERR_FILE_ERROR);
}

int design_default_path() {
  std::string name = name_stem(design_path);
  // "x/temp.ddf" has the stem "temp", so it is replaced too.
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
