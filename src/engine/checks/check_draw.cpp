/*
 * Connects the checks to the drawing code by filling three hook tables, mostly with small
 * adapters. Item requests arrive as flag bits and become item numbers before the display flags are
 * touched; redraw requests run the other way, from the pipeline to the functions that draw the
 * marks.
 */
#include "engine/checks/check_draw.h"

#include <bit>
#include <cstdint>

#include "engine/checks/check_disp.h"
#include "engine/checks/concheck.h"
#include "engine/checks/conn.h"
#include "engine/checks/drc_batch.h"
#include "engine/db/drc.h"
#include "engine/disp/disp_state.h"
#include "engine/disp/draw.h"
#include "engine/disp/rats.h"
#include "engine/disp/redraw.h"
#include "host/crsh.h"

namespace {

// The checks name their items by their bit in the display flags.
int item_of(uint32_t bit) {
  // Zero, several bits, or an index not below DISP_ITEMS give -1, on which item_get returns 0 and
  // item_set changes nothing. For example, 0x4000 has 14 trailing zeros, so its index is 14.
  if (bit == 0 || !std::has_single_bit(bit)) return -1;
  const int item = std::countr_zero(bit);
  return item < DISP_ITEMS ? item : -1;
}

int item_get(uint32_t bit) {
  const int item = item_of(bit);
  return item >= 0 ? disp_flag(item) : 0;
}

void item_set(uint32_t bit, int on) {
  const int item = item_of(bit);
  if (item >= 0) disp_flag_set(item, on);
}

void circle(int32_t x, int32_t y, int32_t radius, int colour, int rop) {
  draw_circle(x, y, radius, colour, 0, 0, rop);
}

double units_per_pixel() { return view_scale; }

void cross(int32_t x, int32_t y, int32_t half, int colour, int rop) {
  draw_cross(x, y, half, colour, rop);
}

void cursor_hide() { crsh_hide(); }

void batch_marks() { drc_errors_draw(); }

void conn_marks() { concheck_marks_draw(CONN_ALL_NETS); }

}  // namespace

void check_draw_connect() {
  drc_draw_hooks marker_hooks;
  marker_hooks.circle = circle;
  marker_hooks.view_scale = units_per_pixel;
  drc_draw_hooks_set(marker_hooks);

  check_disp_hooks check_hooks;
  check_hooks.item_get = item_get;
  check_hooks.item_set = item_set;
  check_hooks.flags_drawn = disp_flags_drawn;
  check_hooks.cursor_hide = cursor_hide;
  check_hooks.cross = cross;
  check_hooks.bracket = rat_bracket_draw;
  check_disp_hooks_set(check_hooks);

  // Read, changed in two fields and written back, so that the other redraw hooks survive.
  redraw_hooks hooks = redraw_hooks_get();
  hooks.drc_marks_draw = batch_marks;
  hooks.conn_marks_draw = conn_marks;
  redraw_hooks_set(hooks);
}
