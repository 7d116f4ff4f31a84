/*
 * Replaces the board outline by one of three routes: two corners, an entered polygon, or a shape
 * read from another design file. Each route gets its input and a Yes to the replace question, then
 * changes the stores inside an edit_scope opened beforehand. Success commits the record and
 * redraws; a failed polygon or file load rolls it back. The file route also keeps its last chosen
 * path between calls.
 */
#include "engine/ui/board_outline_cmd.h"

#include <string>

#include "engine/db/cmp_pads.h"
#include "engine/db/design.h"
#include "engine/db/nets.h"
#include "engine/db/shape.h"
#include "engine/db/units.h"
#include "engine/disp/redraw.h"
#include "engine/edit/edit_record.h"
#include "engine/edit/poly_edit.h"
#include "engine/edit/pour.h"
#include "engine/files/board_outline.h"
#include "engine/ui/modes.h"
#include "engine/ui/point_input.h"
#include "engine/ui/poly_mode.h"
#include "host/crsh.h"
#include "host/errors.h"
#include "host/gfx.h"
#include "host/prompts.h"
#include "host/status.h"
#include "libs/pelib/msgcat.h"

namespace {

// The rubber box's colour (the block colour).
constexpr int BOARD_BOX_COLOUR = 7;

std::string file_path;
// Tells a path not yet seeded from design_path apart from one that is merely empty.
bool file_path_set = false;

void no_cursor_hook(int32_t, int32_t) {}

void histograms_free() {
  if (const auto fn = redraw_hooks_get().histo_free) fn();
}

// An answer other than 'Y' counts as No.
bool yes(message_id<> question, int default_answer) {
  int answer = default_answer;
  ask_yes_no_msg(question, &answer);
  return answer == 'Y';
}

}  // namespace

int board_rect_set(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  if (!yes(MSG_REPLACE_BOARD_OUTLINE, 'Y')) return 0;
  edit_scope record;
  histograms_free();
  // Corners may come in either order: (500,100) and (200,300) give min (200,100) and max
  // (500,300).
  board_min = {x0 < x1 ? x0 : x1, y0 < y1 ? y0 : y1};
  board_max = {x0 < x1 ? x1 : x0, y0 < y1 ? y1 : y0};
  net_extents_recompute();
  design_changed(OBJ_BOARD);
  board_outline_rect();
  record.commit();
  redraw_screen();
  return 1;
}

int board_rect_cmd() {
  // Read once, so the hook is removed at the end exactly when it was installed here.
  const bool numeric = numeric_cursor_get() != 0;
  if (!numeric) crsh_set_cursor_hook(no_cursor_hook);
  keys_reset();  // F7 to F10 zoom and pan
  int result = 0;
  int32_t x0 = board_min.x, y0 = board_min.y;
  if (get_point(MSG_BOARD_OUTLINE_FIRST_CORNER, &x0, &y0) != POINT_CANCEL) {
    crsh_box_color_set(BOARD_BOX_COLOUR);
    crsh_box_begin(x0, y0);
    int32_t x1 = x0, y1 = y0;
    const int r = get_point(MSG_BOARD_OUTLINE_SECOND_CORNER, &x1, &y1);
    crsh_box_remove();
    if (r != POINT_CANCEL) {
      // The answer is not passed on: two given corners return 1 even after a No.
      board_rect_set(x0, y0, x1, y1);
      result = 1;
    }
  }
  keys_reset();
  if (!numeric) {
    crsh_set_cursor_hook(nullptr);
    status_pos_clear();
  }
  crsh_remove_all();
  return result;
}

int board_poly_cmd() {
  if (!poly_enter(0)) return 0;
  int result = 0;
  if (yes(MSG_REPLACE_BOARD_OUTLINE, 'Y')) {
    edit_scope record;
    histograms_free();
    design_changed(OBJ_BOARD);
    // Zero means success here.
    if (board_outline_from_points(poly_points()) == 0) {
      record.commit();
      result = 1;
    } else {
      record.rollback();
    }
  }
  poly_points_clear();
  if (result) redraw_screen();
  return result;
}

int board_from_file() {
  if (!file_path_set) {
    file_path = design_path;
    file_path_set = true;
  }
  // The dialog edits a copy, so cancelling keeps the remembered path. A chosen path stays
  // remembered even if the question or the load then fails.
  std::string path = file_path;
  if (file_choose(path, pcbs_folder.c_str(), ".ddf", 0, MSG_OPEN_DESIGN_FILE) != 0) return 1;
  file_path = path;
  if (find_shape(BOARD_SHAPE_NAME) && !yes(MSG_REPLACE_BOARD_OUTLINE, 'N')) return 1;
  stat_print_at(0, message_fmt(MSG_WORKING).c_str());
  gfx_flush();
  edit_scope record;
  if (board_outline_load(path.c_str()) != 0) {
    record.rollback();
    stat_clear();
    show_error(ERR_SHAPE_NOT_FOUND);
    return 1;
  }
  histograms_free();
  design_changed(OBJ_BOARD);
  record.commit();
  stat_clear();
  redraw_screen();
  return 1;
}

const std::string& board_file_path() { return file_path; }

void board_outline_cmd_reset() {
  file_path.clear();
  file_path_set = false;
}
