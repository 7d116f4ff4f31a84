/*
 * Walks the board shape's outline once with a single cursor and hands each piece to the display's
 * drawing calls.
 */
#include "engine/disp/board_outline_draw.h"

#include <algorithm>
#include <cstdint>

#include "engine/db/shape.h"
#include "engine/db/shp_geom.h"
#include "engine/db/tech.h"
#include "engine/disp/disp_state.h"
#include "engine/disp/draw.h"
#include "engine/files/board_outline.h"

void board_outline_draw() {
  const shape_rec* board = board_shape_get();
  if (!board) return;
  const bool visual = disp_flag(DISP_VISUAL_CLEARANCE) != 0;
  // A negative clearance counts as 0, which keeps the stroke width from going negative.
  const int32_t clearance = std::max(0, trc_code_clearance(TRC_CODE_BOARD));
  shp_outline_walk walk = shp_outline_begin(board, 0);
  shp_line l{};
  while (shp_outline_next_line(&walk, &l)) {
    draw_line(l.x1, l.y1, l.x2, l.y2, 0, COLOUR_BOARD_OUTLINE, 0, 1, 0);
    // Doubled because a stroke centred on the line shows half its width on either side: a
    // clearance of 12 needs 24.
    if (visual) draw_line(l.x1, l.y1, l.x2, l.y2, 2 * clearance, COLOUR_CLEARANCE, 0, 1, 0);
  }
  // Continues the same walk, so the arcs must be read after the lines have run out.
  shp_arc_values a{};
  while (shp_outline_next_arc(&walk, &a)) {
    draw_arc(a.cx, a.cy, a.r, a.start, a.sweep, 0, COLOUR_BOARD_OUTLINE, 0, 1, 0);
    if (visual)
      draw_arc(a.cx, a.cy, a.r, a.start, a.sweep, 2 * clearance, COLOUR_CLEARANCE, 0, 1, 0);
  }
}
