// The board outline commands with input: the outline as a rectangle from two
// corners, as a polygon of entered points, or as the "BOARD" shape of another
// design file. Each changes the design in one edit record and redraws the
// view; the store changes are in engine/files/board_outline.h.
#pragma once

#include <cstdint>
#include <string>

// Asks message 404 (default Yes); on Yes the board extent becomes the
// normalised rectangle of the two corners and the outline its rectangle.
// 1 when the outline was replaced, 0 when the answer was No.
int board_rect_set(int32_t x0, int32_t y0, int32_t x1, int32_t y1);

// Board rectangle: the first corner (prompt 405), a rubber box to the second
// (prompt 406), then board_rect_set. 1 done, 0 cancelled.
int board_rect_cmd();

// Board polygon: an outline entered point by point (the polygon entry of
// engine/ui/poly_mode.h), message 404 (default Yes), then the outline
// becomes the closed polyline through the points. 1 replaced, 0 cancelled
// or answered No.
int board_poly_cmd();

// Board outline from a design file: the file dialog (title 185), message 404
// (default No) when an outline exists, then the file's "BOARD" shape (status
// 240 while loading). A file without one, or a bad one: error 3, nothing
// changed. Returns 1.
int board_from_file();

// The path board_from_file offers next (empty: the design's path at the
// next use).
const std::string& board_file_path();

// Back to the start state (tests).
void board_outline_cmd_reset();
