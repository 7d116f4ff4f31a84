// Whether places lie on the board: inside the board outline as its copy on
// copper layer 33 gives it.
//
// The copy's pieces (straight lines, vectors, arcs) bound the board when
// they close: every end of a piece meets an end of another piece (within 2
// units, as arc ends are rounded). A point is then inside when it lies on a
// piece or when a ray from it crosses the pieces an odd number of times
// (the ray runs half a unit above the point, so it never passes through an
// end of a straight piece), so an outline with cut-outs or notches is
// measured as drawn. A copy that does not close bounds nothing exactly: the
// board extent (board_min, board_max) serves instead. An empty copy (a design
// without an outline), or an open one without an extent, holds every point.
//
//   board_outline_shape s;
//   board_outline_take(&s);            // the copy as it is now
//   if (!board_outline_holds(s, x, y)) ...
//
// A taken shape does not follow later changes of the copy. board_pnt_inside
// takes the copy anew for each point, except while board_outline_keep is on
// (the autorouter's run and the batch design-rule check, which change no
// outline): it then takes it once and tests every point against that.
#pragma once

#include <cstdint>
#include <vector>

struct board_outline_shape {
  enum class bound { none, extent, pieces };
  struct line {
    int32_t x1, y1, x2, y2;
  };
  struct arc {
    int32_t cx, cy, r;
    int32_t start, end;  // 1/64 degree, counter-clockwise, start < end
  };
  bound by = bound::none;
  std::vector<line> lines;
  std::vector<arc> arcs;
  // The box of the pieces (of the extent for bound::extent).
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  // The pieces are the four sides of their box and nothing else: the box
  // alone answers.
  bool box_only = false;
  // Cells over the box (board_outline_index): 1 wholly inside, 2 wholly
  // outside, 0 a piece passes within a unit of it. Empty: not indexed.
  std::vector<uint8_t> cells;
  int cols = 0, rows = 0;
  int64_t cell_w = 1, cell_h = 1;
};

// Takes the outline's copy as it is now.
void board_outline_take(board_outline_shape* out);

// Cuts the box of a taken outline into cells and marks those no piece comes
// near as inside or outside, so that most points and boxes are answered by
// their cells (for a shape that is asked many times).
void board_outline_index(board_outline_shape* s);

// 1 when the point lies inside the outline or on it, 0 outside.
int board_outline_holds(const board_outline_shape& s, int32_t x, int32_t y);

// board_outline_holds over the copy as it is now (as it was when first
// needed, while board_outline_keep is on).
int board_pnt_inside(int32_t x, int32_t y);

// 1 when the box (x1 <= x2, y1 <= y2) surely lies within the outline: the
// outline is a rectangle holding it (or the board extent serves, or there is
// none), or the box lies in cells wholly inside a kept outline. 0 otherwise;
// the caller then measures the outline's pieces. Kept as board_pnt_inside.
int board_box_within(int32_t x1, int32_t y1, int32_t x2, int32_t y2);

// While on, board_pnt_inside keeps the copy it took; each call empties what
// is kept.
void board_outline_keep(int on);
