// The board outline: the shape named "BOARD" (one that no component uses),
// whose outline polylines and arcs are the board edge. Storing it makes its
// extent the board extent and copies the outline into copper layer 33 (the
// board hook that start-up registers, engine/edit/board_outline_copper.h).
//
// These are the store changes without input; the commands that ask for
// corners, points or a file are in engine/ui/board_outline_cmd.h.
#pragma once

#include <cstdint>

struct gpnt;
struct shape_rec;

// The outline shape's name.
inline constexpr const char* BOARD_SHAPE_NAME = "BOARD";

// A new "BOARD" shape: the rectangle over the board extent (board_min,
// board_max) as one closed polyline of five vertices, the name text at the
// extent's centre. Stored through shape_store (so the board hook runs);
// returns the stored record.
shape_rec* board_outline_rect();

// The "BOARD" shape, made by board_outline_rect when the design has none.
shape_rec* board_shape_get();

// Makes sure the design has a "BOARD" shape (the loader at its finish and a
// new design), so that drawing the outline never changes the design. The
// modified flag stays as it was and the nets' pin extents are left as the
// loader or the new design made them (a new design also keeps the front
// end's document unmarked: engine_life runs it in a dropped record). The board extent becomes the
// shape's (an odd x corner moves to the even vertex the shape stores), as on every store of the
// outline, so that a saved design reads back with the same extent.
void board_outline_ensure();

// While set, storing the "BOARD" shape builds its copper and sets the board
// extent but leaves the nets' pin extents alone (board_outline_ensure).
extern int board_outline_keep_pins;

// The outline becomes the closed polyline through the points (n points give
// n + 1 vertices, the last equal to the first). With fewer than three points
// nothing is stored and the result is 0 when a "BOARD" shape exists, 1
// otherwise; else 0 when the shape exists afterwards (1 when the work area
// refused the points).
int board_outline_from_points(const gpnt* points);

// Loads the "BOARD" shape of another design file (at the file's own
// coordinates, without its re-centring): 0 stored, non-zero when the file or
// its "BOARD" shape is missing or bad (the outline then stays as it was).
int board_outline_load(const char* path);
