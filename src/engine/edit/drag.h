// Dragging a straight segment sideways with obstacle push, its neighbours
// planned and re-laid, every step clearance-checked.
//
// The bodies: drag.cpp (the drag, the free extent), drag_plan.cpp (the
// neighbour planning), relay.cpp (the re-lay).
#pragma once

#include <cstdint>
#include <vector>

#include "engine/db/pads.h"
#include "engine/db/trc.h"

// Moves the straight segment found at (x0, y0) on the layer so that it
// passes through (x1, y1): 1 moved, 0 when not (the copper is then as
// before).
int trc_drag(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int layer);

// The same for a given straight segment, as a via drag's trial asks for it:
// neither sets nor clears the segment-drag switch. 1 moved, 0 not.
int trc_drag_seg(const trc_handle* segment, int32_t x0, int32_t y0, int32_t x1, int32_t y1);

// Puts the free extent (fx1, fy1)-(fx2, fy2) of the segment (sx1, sy1)-(sx2,
// sy2) on the grid: an end that differs from the segment's own end and lies
// off the grid moves inwards to the grid. Changes the extent in place.
void drag_extent_snap(int32_t sx1, int32_t sy1, int32_t sx2, int32_t sy2, int32_t* fx1,
                      int32_t* fy1, int32_t* fx2, int32_t* fy2, int grid);

// ---- The steps of a segment drag ----------------------------------------------------
//
// Terms: S is the dragged straight segment; it moves perpendicular to the
// axis it is dragged along: axis 1 moves it in x (vertical and, when chosen
// so, diagonal segments), axis 2 in y; the offset is signed. Positions along
// S are its y for axis 1 and its x for axis 2. The corridor is the part
// around the grab point that must stay in the moved segment; the free extent
// is the moved segment's copper-free stretch (on the moved line); the old
// stretch is the free extent moved back by the offset.
//
// Drag mode bits: 1 / 2 end 1 / end 2 needs a leg back to the old line, 4 / 8
// end 1 / end 2 slides along a diagonal neighbour, 16 every segment drag, 32
// the diagonal-end re-lay was done or is not wanted, 64 a drag for a via (the
// via drag lays the traces itself).
constexpr int DRAG_LEG1 = 1;
constexpr int DRAG_LEG2 = 2;
constexpr int DRAG_SLIDE1 = 4;
constexpr int DRAG_SLIDE2 = 8;
constexpr int DRAG_SEGMENT = 16;
constexpr int DRAG_DIAG_DONE = 32;
constexpr int DRAG_FOR_VIA = 64;

// A contact of S with copper of its net: the point and a copy of the
// touching object's handle (valid while the store is unchanged; the re-lay
// looks objects up again by their point).
struct drag_contact {
  int32_t x, y;
  trc_handle h;
  int kind;
  int code;
  int32_t width;
};
// A pad or via on S: a copy of its handle and its centre (a shifted via's
// grid point).
struct drag_pad {
  pad_handle h;
  int32_t x, y;
  bool via;
};

// Everything the planning and the re-lay of one segment share.
struct drag_job {
  trc_handle* seg;  // S (stored)
  int kind, layer;
  uint32_t net;
  int code, flags;
  int32_t w, c;                // S's width and clearance
  int32_t sx1, sy1, sx2, sy2;  // S's ends (trc_seg_ends order)
  int32_t x, y;                // grab point on the moved line
  int32_t lo, hi;              // corridor along S
  int32_t off;
  int axis, mode;
  int32_t fx1, fy1, fx2, fy2;  // free extent (S's end order)
  int32_t mx1, my1, mx2, my2;  // S's ends moved by the offset
  int slide_code[2];           // trace code of the diagonal an end slides along
  // Per end of S: the slide runs inwards, down the diagonal to where it
  // crosses the moved line beyond S's own end; the diagonal is cut back to
  // the moved segment instead of lengthened.
  bool slide_in[2];
  // Per end of the extent (0 the low, 1 the high position): where it was
  // before drag_extent_ok gave S's own end back to it (given_back set).
  int32_t narrowed[2];
  bool given_back[2];
  // The end of a diagonal S that relay_diag_ends joins by a leg across the
  // other axis (0 none), the leg's point on the old line and on the moved
  // line, and whether the leg starts at S's own end (the rest there being
  // shorter than the offset, or none): the moved segment's free part beyond
  // the leg is then trimmed.
  int diag_end;
  int32_t diag_qx, diag_qy, diag_mx, diag_my;
  bool diag_short;
  std::vector<drag_contact> tc;  // trace contacts of S
  std::vector<drag_pad> pc;      // pads and vias on S
};

// The recursive core: moves S by `off` along the axis so that the corridor
// around (x, y) (below / above units along S) stays in the moved segment,
// pushing one obstacle of another net aside when S does not fit. 1 moved
// (or, with DRAG_FOR_VIA, could move), 0 not (nothing changed).
int trc_drag_move(const trc_handle* segment, int32_t x, int32_t y, int32_t below, int32_t above,
                  int32_t off, int axis, int mode);

// Whether the free extent of the job is usable: it holds the corridor with a
// grid step to spare at one end and is at least a grid step long (or is the
// whole moved segment). 1 or 0. An extent that does not hold the corridor
// (snapping moved an end past the grab point) is usable as it is when it is
// at least a grid step long, else not. On the way, an end of the extent that was
// narrowed short of S's own end, where S joins a diagonal of its net, gets
// the moved end back (an end not yet given a leg or a slide, and only where
// the moved line out to it is clear): for a diagonal S at once, for a
// horizontal or vertical S when the diagonal's line meets the moved line at
// or beyond the narrowed end, so that the end can slide along it.
int drag_extent_ok(drag_job* job);

// The neighbour planning: narrows the free extent so that every trace, pad
// and via touching the moving stretch can be joined to the moved segment
// again, and sets the mode bits 0-3. Only clearance checks; nothing stored
// (S is lifted out and put back around the pad legs). 1 or 0.
int drag_neighbours(drag_job* job);
// The traces teeing into the moving stretch: a perpendicular leg per
// contact, or the diagonal connection of drag_leg_diag, or the extent ends
// short of the contact. 1, or 0 when the extent no longer holds the corridor.
int drag_trace_legs(drag_job* job);
// For a horizontal or vertical S and a diagonal neighbour touching it at
// (cx, cy): 1 when the neighbour can reach the moved line along its own line
// (or the moved line can reach the neighbour) with every piece clear.
int drag_leg_diag(const drag_job* job, const trc_handle* neighbour, int32_t cx, int32_t cy);
// Pads and vias on the moving stretch: a via that can follow, a leg, or the
// extent ends one unit before the pad. 1 or 0 as drag_trace_legs.
int drag_pad_legs(drag_job* job);
// The two ends of S: which need a leg (bits 1, 2) and which slide along a
// diagonal neighbour (bits 4, 8; the extent's end moved onto the
// diagonal). Non-zero when a leg is needed.
int drag_end_meets(drag_job* job);
// Puts the leg of each end flagged 1 or 2 at the first position, from that
// end inwards in grid steps, whose leg is clear. 0 when none short of the
// corridor.
int drag_legs_place(drag_job* job);
// With an obstacle lifted out: the smallest extent around the corridor whose
// two end legs are clear. 1 or 0.
int drag_obstacle_fit(drag_job* job);

// The re-lay of a planned drag: the old stretch retraced away, the moved
// segment and its legs added, the contacts joined again. 1 done, 0 a store
// refused a piece (the caller rolls back).
int relay_general(drag_job* job);
// For a diagonal S: the end where the leg along the move would fold back
// onto what stays there (end 2 when the offset is positive and S moves in x
// or is a 45-degree segment, or the offset is negative, S moves in y and is
// a 135-degree segment; end 1 otherwise) is joined by a leg across the other
// axis instead, so the trace bends by 45 degrees. The leg starts on the rest
// of S one offset back from the old end, the rest cut back to it; when the
// rest is shorter than the offset (or none is left and traces or a pad there need
// the end), it starts at S's own end and meets the moved segment inside, the
// moved segment's free part beyond it trimmed. Not at a via (it follows), nor
// where a via being dragged sat. 1 done, 0 when the general re-lay must do
// it (nothing changed then).
int relay_diag_ends(drag_job* job);
// The end of a diagonal S where a leg along the move folds back (1 or 2; 0
// for a straight S).
int drag_fold_end(const drag_job* job);
// The contact passes of the re-lay: every trace and every pad or via that
// touched the old stretch joined to the moved segment. 1, or 0 when a store
// refused a piece.
int relay_trace_contacts(drag_job* job);
int relay_pad_contacts(drag_job* job);
// A diagonal neighbour that was not re-laid by its kind: lengthened along
// its own line to the moved line when that is clear. 1 when it added.
int relay_diag_extend(drag_job* job, int32_t cx, int32_t cy, const trc_handle* neighbour);
// A diagonal neighbour of a horizontal or vertical moved segment: cut back
// to the moved line where it crosses it, replaced by a straight piece from
// its far end where it lies wholly between the old and the moved line, bent
// to the moved line (its own line lengthened, or the moved line lengthened to
// it), or, near an end of the old stretch and leaning in over it from behind
// the move, dragged with the segment by the same offset. 1 when joined, 0
// when the caller stubs it.
int relay_diag_neighbour(drag_job* job, int32_t cx, int32_t cy, const trc_handle* neighbour);

// Back to the start state (tests): no drag in progress, the counters 0.
void drag_reset();
// How deep the pushes of the last drag went (tests).
int drag_last_depth();
