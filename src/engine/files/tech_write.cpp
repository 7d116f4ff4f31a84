/*
 * Turns the design's technology tables into text and puts that text on disk. The text is built
 * whole in memory, with sizes, tolerance, drills and trace values range-checked on the way, so a
 * refused value stops the export before the target file is touched. The menu command picks the
 * path and calls the file step, which calls the text step. Whichever step fails shows its own
 * error, so its callers only pass the failure on.
 */
#include "engine/files/tech_write.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "engine/db/design.h"
#include "engine/db/tech.h"
#include "engine/files/design_export.h"
#include "host/backend.h"
#include "host/errors.h"
#include "host/prompts.h"
#include "host/status.h"
#include "libs/pelib/msgcat.h"
#include "libs/rtl/basetypes.h"
#include "libs/rtl/paths.h"
#include "libs/rtl/safefile.h"

namespace {

bool in_range(int64_t v, int64_t lo, int64_t hi) { return v >= lo && v <= hi; }

// Appends one line; the formats hold integer directives only, which the C
// library writes the same in every locale.
template <typename... Args>
void put(std::string* out, const char* format, Args... args) {
  char line[160];
  const int n = std::snprintf(line, sizeof line, format, args...);
  // snprintf returns the length the whole text would need, even when it had to cut it, so the
  // count is capped at the 159 characters the buffer can hold.
  if (n > 0) out->append(line, std::min(static_cast<size_t>(n), sizeof line - 1));
}

int refuse(const std::string& which) {
  show_error(ERR_SAVE_BAD_VALUE, std::string("the technology"), which);
  return TECH_WRITE_REFUSED;
}

}  // namespace

int tech_write_text(std::string* out) {
  out->clear();
  out->append("*V 4 80\n");
  if (!tech_tables_exist()) return TECH_WRITE_OK;
  for (int g = 0; g < PAD_GROUPS; ++g)
    for (int c = 0; c < PAD_CODES; ++c) {
      const pad_shape& p = pad_shape_get(g, c);
      // Both ends are allowed: 32767 passes, while 32768 is refused with its pad code, group and
      // value in the message.
      for (int32_t v : {p.x1, p.x2, p.y, p.corner, p.clearance})
        if (!in_range(v, INT16_MIN, INT16_MAX)) {
          show_error(ERR_SAVE_PAD_SIZE, c, g, v);
          return TECH_WRITE_REFUSED;
        }
      put(out, "*P%d %d,%d,%d,%d,%d,%d,%u,%u,%u,%u\n", g, c, p.x1, p.x2, p.y, p.corner, p.clearance,
          static_cast<unsigned>(p.dcode_h), static_cast<unsigned>(p.dcode_v),
          static_cast<unsigned>(p.thermal_h), static_cast<unsigned>(p.thermal_v));
    }
  if (!in_range(drill_tolerance, 0, WORLD_LIMIT)) return refuse("drill tolerance");
  put(out, "*C %d\n", drill_tolerance);
  for (int c = 0; c < PAD_CODES; ++c) {
    const int32_t d = drill_diameter(c);
    if (!in_range(d, 0, WORLD_LIMIT)) return refuse("drill of pad code " + std::to_string(c));
    put(out, "*D %d,%d\n", c, d);
  }
  for (int c = 0; c < TRC_CODES; ++c) {
    const int32_t w = trc_code_width(c), clr = trc_code_clearance(c);
    // Either value out of range refuses the export; the message names the trace code but not which
    // of the two failed.
    if (!in_range(w, 0, WORLD_LIMIT) || !in_range(clr, 0, WORLD_LIMIT))
      return refuse("trace code " + std::to_string(c));
    put(out, "*T %d,%d,%d\n", c, w, clr);
  }
  return TECH_WRITE_OK;
}

int tech_write_file(const std::string& path) {
  std::string text;
  if (tech_write_text(&text) != TECH_WRITE_OK) return TECH_WRITE_REFUSED;
  // Cleared so that an error left by an earlier call is not reported as this one's. An empty path
  // never reaches file_replace, leaves errno at 0 and is therefore reported as EIO.
  errno = 0;
  if (path.empty() || !file_replace(path, text)) {
    // Copied before show_write_refusal runs, since calls made there may change errno.
    const int error = errno;
    if (!show_write_refusal())
      show_error(ERR_SAVE_FAILED, path, std::string(std::strerror(error ? error : EIO)));
    return TECH_WRITE_FAILED;
  }
  return TECH_WRITE_OK;
}

int tech_export_cmd() {
  std::string path = export_offered_path(".tec");
  file_dialog_request request;
  request.save = true;
  request.title = message_text(MSG_EXPORT_DESIGN_RULES_TITLE);
  request.filter = file_filter_build(".tec");
  request.folder = design_folder();
  request.default_ext = "tec";
  if (host_ui().file_dialog(request, path) != ID_OK) return 0;
  if (tech_write_file(path) != TECH_WRITE_OK) return 0;
  stat_print(message_fmt(MSG_EXPORT_FILE_WRITTEN, path).c_str());
  return 1;
}
