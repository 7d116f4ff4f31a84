// The autorouter's line store: the probe lines kept by the search for one
// connection, per copper layer, side (which of the two search trees) and
// direction, with the coordinate frames of the four directions, the
// conversions between them, point lookups, crossing and window scans, and the
// extent a new line may be looked at over.
//
// Directions are the router's direction bits: 1 horizontal (y constant), 2
// vertical (x constant), 4 the diagonal with v = x - y constant, 8 the
// diagonal with w = x + y constant. A line of direction d is held as its
// constant coordinate c and a stretch of positions along it:
//
//   d   c         position
//   1   y         x
//   2   x         y
//   4   v = x - y w = x + y
//   8   w = x + y v = x - y
//
// A point goes back with x = (v + w) >> 1 and y = (w - v) >> 1 (arithmetic
// shifts, rounding towards minus infinity).
//
// Each (direction, layer, side) holds one two-level point tree: outer key c,
// inner key the low end, data the line_rec (router_pools.h). A line is handled
// through its inner node: the node's key is its low end. Lines with a cost of
// LINE_DEAD_COST or more are dead: no scan reports them, find_store does.
#pragma once

#include <cstdint>

#include "engine/db/cnode.h"
#include "engine/router/router_pools.h"

// Costs at or above this mark a line that must not be used.
constexpr int32_t LINE_DEAD_COST = 2000000000;
// The cost of a stub line.
constexpr int32_t LINE_STUB_COST = 2147483647;
// Stop kind of an end cut by copper (any other non-zero kind: a pad or via).
constexpr uint32_t LINE_STOP_TRACE = 64;

// ---- Directions -----------------------------------------------------------------

// The direction code of bits 6-7 of a line's flags byte: 0 horizontal, 1
// vertical, 2 direction 8, 3 direction 4. -1 for any other direction.
int line_dir_code(int dir);
// The direction bit of a flags byte.
int line_flags_dir(uint8_t flags);
// A flags byte holding the direction (bits 0-5 clear); 0 for a bad direction.
uint8_t line_dir_flags(int dir);
// The direction of a stored line (of its record).
int line_dir(const line_rec* line);
inline line_rec* line_of(const CNODE* node) { return static_cast<line_rec*>(node->data); }
// 1 when the line is dead (cost LINE_DEAD_COST or more).
inline bool line_dead(const line_rec* line) { return line->cost >= LINE_DEAD_COST; }

// ---- Rotated coordinates ----------------------------------------------------------

// The point (x, y) of position `pos` on the line of direction `dir` with
// constant coordinate c, and back: 0 for a bad direction (nothing written).
int line_frame_to_xy(int dir, int32_t c, int32_t pos, int32_t* x, int32_t* y);
int line_xy_to_frame(int dir, int32_t x, int32_t y, int32_t* c, int32_t* pos);
// Whether position `pos` on the line of direction `dir` with constant c is a
// board point: always on a horizontal or vertical line; on a diagonal line
// when c + pos is even (else x and y would be halves, and a piece laid to
// the point would leave the line's direction by a unit).
bool line_pos_on_board(int dir, int32_t c, int32_t pos);
// The board point's position nearest to `pos` on the line within [low,
// high]: `pos` itself when it is one, else one unit towards `toward` (the
// other way when that leaves [low, high]). On an odd grid a diagonal
// position rounded to the grid misses a board point every other step.
int32_t line_board_pos(int dir, int32_t c, int32_t pos, int32_t toward, int32_t low, int32_t high);

// ---- Store ------------------------------------------------------------------------

// A line to be stored: its record (fields parent to layer filled) and its
// low end.
struct line_candidate {
  line_rec* line;
  int32_t low;
};

// Copies the candidate's record into a new pool record (stop fields empty)
// and enters it under (c, low) in the tree of its direction, layer and side.
// The line's inner node, or null when the tree already held a line at (c,
// low), the direction, layer (1..32) or side (0, 1) is bad, or a key lies out
// of the trees' reach (nothing is stored then).
CNODE* store_line(const line_candidate* candidate, int side);
// Fills the stop kinds and handles of a stored line from the limiters of the
// last free-extent query (trc_expand_limits): 64 and a trace handle for
// copper, the object class and a pad handle for a pad or via, 0 and no handle
// otherwise. Handles the line held before are freed. With `entry_end` set,
// an end at the line's entry position records nothing.
void line_set_stops(CNODE* node, int entry_end);
// Frees every stored line with its stop handles and empties every tree.
void free_stores();
// The stored line of the direction, layer and side on exactly c that covers
// the position: the one with the greatest low end among those covering it.
// Null when none; a bad direction also writes the "not implemented" text to
// the standard error stream.
CNODE* find_store(int32_t c, int32_t pos, int dir, int layer, int side);
// The root of the tree of one direction, layer (0..32) and side; null for
// bad arguments.
CNODE* line_store_root(int dir, int layer, int side);
// The via candidates of a stored line at a position, for a via to the layer
// (the caller frees the list with via_pts_free), or null. On the line's own
// layer the point of the line at the position; on another layer, unless
// "No vias" is on, the via places that via_expand finds near that point
// between the line's ends, for the route net, in steps of route_step with
// the fine step on, else of the design grid. Points in the line's frame (x
// and y, or v and w for a diagonal line).
via_pt* line_via_points(const CNODE* node, int32_t pos, int layer);
// line_via_points keeps what it found for the search of one connection
// (the design does not change meanwhile), and so does via_cost_at
// (step_cost.h); free_stores forgets both, and so must whatever changes
// the design while lines are stored. While a path's copper is laid the
// memos are paused: not read, not filled.
void via_points_forget();
void search_memos_pause(bool paused);
bool search_memos_paused();

// Back to the start state (tests, engine reset): every tree forgotten (the
// pools they came from are destroyed with the engine).
void line_store_reset();

// ---- Geometry of stored lines ------------------------------------------------------

// The end points of a stored line, (x1, y1) at the low end.
void line_ends(const CNODE* node, int32_t* x1, int32_t* y1, int32_t* x2, int32_t* y2);
// The named coordinate of the line's point with the given other coordinate;
// NO_POINT (with the "not implemented" text) when that coordinate does not
// fix a point of such a line.
int32_t line_get_x(const line_rec* line, int32_t y);
int32_t line_get_y(const line_rec* line, int32_t x);
int32_t line_get_v(const line_rec* line, int32_t w);
int32_t line_get_w(const line_rec* line, int32_t v);
// The position along the line where it meets the line of direction dir2 on
// constant coordinate c2.
int32_t line_cross_pos(const line_rec* line, int32_t c2, int dir2);
// Turns the position *a along the line into the frame of dir2: *a becomes
// the constant coordinate of the dir2 line through that point and *b the
// point's position along it. 0 (nothing changed) when dir2 is the line's own
// direction or not a direction.
int line_conv_pnt(const line_rec* line, int32_t* a, int32_t* b, int dir2);
// The point where two stored lines touch: 1 with (x, y), or 0.
int line_meet_pnt(const CNODE* a, const CNODE* b, int32_t* x, int32_t* y);
// a rounded to the nearest multiple of g (> 0), halves away from zero.
int32_t grid_round(int32_t a, int32_t g);

// ---- Scans ---------------------------------------------------------------------------

// Callbacks answer 0 to stop the scan, non-zero to go on. Dead lines are
// never passed. A callback may store new lines (lines stored during a scan
// may or may not be reported by it) but must not call free_stores.
using line_scan_fn = int (*)(CNODE* node, void* context);
using line_cross_fn = int (*)(CNODE* node, int32_t x, int32_t y, void* context);

// Every live line of the side, of each direction of the mask (1, 2, 4, 8 in
// turn), on every layer 1..num_layers in ascending order, that meets the
// given line, with the meeting point. 0 when the callback stopped it, else 1.
int scan_crossing_lines(const CNODE* node, int dir_mask, int side, line_cross_fn fn, void* context);
// Every live line of one direction and side whose c lies between c_from and
// c_to and which overlaps [low, high]; layer 0 means every layer 1..num_layers.
// The up form walks c upwards, the down form downwards (either bound may be
// the larger); within one c the lines come by descending low end. 0 when the
// callback stopped it, else 1.
int scan_store_box_up(int dir, int32_t c_from, int32_t c_to, int32_t low, int32_t high, int layer,
                      int side, line_scan_fn fn, void* context);
int scan_store_box_down(int dir, int32_t c_from, int32_t c_to, int32_t low, int32_t high, int layer,
                        int side, line_scan_fn fn, void* context);
// The live lines of the three directions other than d within the board
// rectangle enclosing the box (c from c_from to c_to, positions low to high)
// given in the frame of d. 0 when the callback stopped it, else 1.
int scan_stretch_up(int32_t c_from, int32_t c_to, int32_t low, int32_t high, int d, int layer,
                    int side, line_scan_fn fn, void* context);
int scan_stretch_down(int32_t c_from, int32_t c_to, int32_t low, int32_t high, int d, int layer,
                      int side, line_scan_fn fn, void* context);

// ---- Extent of a new line --------------------------------------------------------

// 1 when (x, y) lies in the routing window route_win (route_window.h; bounds
// included).
int in_route_window(int32_t x, int32_t y);
// The stretch of positions over which a new line of the direction through
// (c, pos) may be looked at: inside the routing window when the point is in
// it; the point alone while a bus connection is routed; inside the board when
// the direction is the layer's preferred one; else 120 either side.
void line_extent(int dir, int layer, int32_t c, int32_t pos, int32_t* low, int32_t* high);
