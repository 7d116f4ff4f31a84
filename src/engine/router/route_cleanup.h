// The clean-up passes over the copper the router laid for a connection. Every
// change is a sideways drag of a straight segment with the interactive
// segment drag (or a via drag), so each step is clearance-checked and the
// neighbouring segments follow; all of it runs in the caller's edit record.
// Only copper that carries the router's mark (TRC_AUTOROUTED) is examined.
//
// Order after a connection routed with success (the run driver calls them):
// route_cleanup2(0) over the routing window, route_cleanup() over the board
// (0 = the user broke off: the run stops), then route_cleanup2(1) over the
// board, which at its end clears the router's marks of straight copper.
//
//  - route_cleanup: jog removal (trc_solv) and, with the Hugging option on
//    and outside the via-reduction pass, hugging (trc_hug): a long run moved
//    one grid step towards neighbouring copper.
//  - route_cleanup2: runs close along a row or column of component pads are
//    moved off the row or have their bends slid onto a pad; vias go onto the
//    pad (pad_rework_seg).
#pragma once

#include <cstdint>
#include <vector>

struct pad_handle;
struct trc_handle;

// ---- The first clean-up ----------------------------------------------------------

// Up to 25 passes over the board while a pass changed something; each pass
// first polls the user break (not with poll 0). 1 when done, 0 when the
// user broke off.
int route_cleanup(int poll = 1);

// Jog removal at one horizontal or vertical segment: a parallel segment of
// the same net within reach (121, or a quarter of the segment's length when
// the cost profile ignores the layers' directions) is folded into it or
// joined onto one line with it. 1 when something changed.
int trc_solv(const trc_handle* segment);

// Folds a (shorter than 120) into the line of its parallel b: the
// perpendicular segment that joins the two lines at one end of a is dragged
// to a's other end, so a has no length left. 1 when folded.
int jog_fold(const trc_handle* a, const trc_handle* b);

// A sideways drag from one point to another with its follow-up move: the
// moved segment is examined again, and a follow-up that would only undo the
// move (or fold the segment just moved) makes the move undone (0). 1 moved.
int jog_drag(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int layer);

// Hugging at one horizontal or vertical segment at least 120 long: moved one
// grid step to the side where copper lies two steps away and the nearer line
// is free. Nothing when the trace code's width plus clearance exceeds the
// grid. 1 when it moved.
int trc_hug(const trc_handle* segment);

// The length of line c (x for a vertical, y for a horizontal direction `kind`)
// over [lo, hi] on the layer where a track of the net and trace code is
// free, probed on the grid from the middle outwards. With direction +1 or
// -1, the part of each free run that is blocked for any net one grid step
// further that way does not count. Nested at most 20 deep (deeper: 0).
int32_t hug_free_len(int kind, int layer, int code, int32_t c, int32_t lo, int32_t hi, uint32_t net,
                     int direction);

// The free run [*a, *b] through position m of a track of the net and code
// laid over [lo, hi] on line c, its ends moved inwards to the grid. 1 when
// the run still holds m and has length.
int hug_probe(int kind, int layer, int code, int32_t c, int32_t m, int32_t lo, int32_t hi,
              uint32_t net, int32_t* a, int32_t* b);

// Moves the segment one grid step towards direction (+1 or -1) where the
// measures call for it, at its middle or else in its lower or upper part. 1
// when it moved.
int hug_move(const trc_handle* segment, int direction);

// ---- The second clean-up ---------------------------------------------------------

// Up to 25 passes over the board (whole = 1) or the routing window (whole =
// 0) while a pass changed something, each giving every straight segment to
// pad_rework_seg; inside an edit record, a pass that stored nothing ends
// them (the next one would be the same pass again). With whole = 1 the loose
// ends of the marked pieces are cut back (trc_route_loose_trim) and the
// router's mark of every straight segment is cleared afterwards.
void route_cleanup2(int whole);

// One marked straight segment against the component pads within 90 units of
// it: pairs of pads on one row or column are reworked (pad_rework_pair). A
// copper-sweep callback: always lets the sweep go on.
int pad_rework_seg(trc_handle* segment, void* context);

// Whether the pad counts for a segment of the kind on the layer: a diagonal,
// a segment across the layer's direction, or an undrilled pad with copper on
// the layer.
int pad_rework_accept(int layer, int kind, const pad_handle* pad);

// The segment and two pads a and b: reworked against their row (same y, at
// most 120 apart) or their column (same x). 1 when something changed.
int pad_rework_pair(const trc_handle* segment, const pad_handle* a, const pad_handle* b);

// The segment against the line (row: y = line, column: x = line) through
// the pad at position v along it: a segment on the line is moved off it or
// its bend slid onto v; a via under its end moved onto the best pad; any
// other segment is moved one step away from the line. 1 when changed.
int pad_rework(const trc_handle* segment, int32_t line, int32_t v, int column);

// A drag with one retry cut to one grid step, and the follow-up move of
// pad_rework_seg on the moved segment (an undoing one makes the move undone).
// `kind` is the kind of the segment moved. 1 moved.
int pad_rework_drag(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int layer, int kind);

// A via under a segment's end: moved onto the best pad's centre, else one
// step (the grid, at least 30) towards it along the row (column = 0) or the
// column. 1 when it moved.
int via_rework(const pad_handle* via, int layer, int column);

// ---- The pad-exit clean-up of the connection set-up ------------------------------

// The per-segment step: with the exit pad and direction set (1 horizontal:
// the segment is reworked against the pad's column; else its row), a
// segment whose span holds the pad's coordinate is reworked. Marks the
// changed flag; always lets the sweep go on. No router mark needed.
int pad_exit_seg(trc_handle* segment, void* context);
// Sets the exit pad (a copy is kept) and direction for the sweeps of
// pad_exit_seg; pad_exit_end puts the previous best pad back.
void pad_exit_begin(const pad_handle* pad, int direction);
void pad_exit_end();
// The changed flag of the second clean-up's sweeps: cleared before a sweep,
// read after it.
void pad_rework_changed_clear();
int pad_rework_changed();

// A point on each piece the clean-up passes changed since the last clear
// (the piece as it was before the change): the caller measures the copper
// groups there to see that the passes parted nothing.
struct cleanup_moved_at {
  int32_t x, y;
  int layer;
};
void route_cleanup_moves_clear();
const std::vector<cleanup_moved_at>& route_cleanup_moves();

// ---- Making the passes again -------------------------------------------------------
//
// A caller that makes the passes (or the pad-exit sweeps), takes them back
// to measure the copper as it was and then makes them again on that same
// copper lets them replay what they did the first time: the moves are a
// function of the copper, so made again from the same copper they are tried
// in the same order, with the same ends, and end the same way. A move that
// failed the first time left the copper as it found it (its edit level was
// rolled back), so the second time it is not tried again: its outcome is
// read from the record. Every other move is made. The record is followed
// only while the moves come in its order with its ends and outcomes; from
// the first difference on, every move is made.
//
// While it lives, the moves are recorded (record) or replayed (replay); the
// record and mode of an enclosing log are put back at its end.
class route_cleanup_log {
 public:
  route_cleanup_log();
  ~route_cleanup_log();
  route_cleanup_log(const route_cleanup_log&) = delete;
  route_cleanup_log& operator=(const route_cleanup_log&) = delete;
  // Starts a new record of the moves made from now on.
  void record();
  // Replays the record from its first move.
  void replay();
  // Moves recorded, and moves skipped as failed by the replay.
  int recorded() const;
  int skipped() const;
  // Whether the replay met a move the record does not hold where it was.
  bool departed() const;

  struct state;  // the record and its mode (route_cleanup.cpp)

 private:
  state* own_;
  state* saved_;
};

// Vias moved onto a pad since the last call (each one via less for the
// connection); the counter goes back to 0.
int route_cleanup_vias_taken();

// Back to the state at program start (tests call it between cases).
void route_cleanup_reset();
