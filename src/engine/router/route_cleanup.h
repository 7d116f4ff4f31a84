// The first clean-up over the copper the router laid for a connection: short
// jogs between parallel runs of one net are removed by dragging a run (or the
// jog itself) sideways with the interactive segment drag, so every move is
// clearance-checked and the neighbouring segments follow. Only segments that
// carry the router's mark (TRC_AUTOROUTED) are examined.
//
// UNFINISHED and not yet called (the run driver will call it after each
// connection routed): on a Z-shaped jog between two runs the drag moves one
// run onto the other's line but leaves the jog behind as a dangling stub, so
// the follow-up after a move needs more work before a run may use it. The
// hugging moves of this pass (Hugging option) and the second clean-up (pad
// rows and columns, vias onto pads) are still to come.
#pragma once

#include <cstdint>

struct trc_handle;

// Up to 25 passes over the board while a pass changed something; each pass
// first polls the user break. 1 when done, 0 when the user broke off.
int route_cleanup();

// Jog removal at one straight segment: a parallel segment of the same net
// within reach (121, or a quarter of the segment's length when the cost
// profile ignores the layers' directions) is folded into it or joined onto
// one line with it. 1 when something changed.
int trc_solv(const trc_handle* segment);

// A sideways drag from one point to another with its follow-up move: the
// moved segment is examined again and a follow-up that would only undo the
// move makes the move undone (0). 1 moved.
int jog_drag(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int layer);
