// The clearance test of every piece and via the router stores, for the net
// and trace code of the connection being routed (autoroute_net,
// autoroute_code): the test the online check applies to a hand-routed piece
// (drc_check_seg, drc_check_via: pads and vias, copper of other nets, the
// board outline and board texts), and beside it the copper areas of other
// nets, which the online check leaves to the batch check. Nothing refills a
// pour after a run, so copper laid into another net's pour would stay a
// violation; the router keeps out of pours as out of any other copper.
//
// The search only offers places it measured free, so a refusal here is a
// fault of the search: the path is rolled back and the connection counted
// failed. The refusals are counted for the tests and the benchmark.
#pragma once

#include <cstdint>

struct pad_handle;
struct trc_handle;

// 1 when a piece of the route net and code from (x1, y1) to (x2, y2) on the
// layer keeps every clearance; 0 otherwise.
int route_seg_clear(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int layer);
// 1 when a via of the route net with the pad code, rotation (1/64 degree),
// layer mask and via type at (x, y) keeps every clearance; 0 otherwise.
int route_via_clear(int32_t x, int32_t y, int code, int rot, uint32_t mask, int type);

// The copper-area part alone. 1 when the layer holds a copper area at all
// (every other test can then be skipped).
bool route_pours_on(int layer);
// 1 when the piece, or the via on every layer of its mask, keeps clear of
// the copper areas of other nets.
int route_pour_clear_seg(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int layer, uint32_t net,
                         int code);
int route_pour_clear_via(int32_t x, int32_t y, uint32_t net, int code, int rot, uint32_t mask,
                         int type);

// 1 when a copper area lies on the layer within `margin` of the box (x1,
// y1)-(x2, y2), whatever its net. The clean-up passes and the way out of a
// pad move copper with the editing drags, whose check leaves copper areas
// to the batch check: near an area they leave the copper where it is.
int route_pour_near(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int layer, int32_t margin);

// ---- Nothing split --------------------------------------------------------
//
// The clean-up passes and the way out of a pad move copper that is routed
// already (of the route net and of others) with segment drags; a move that
// leaves a pad or via apart from the copper it was joined to is taken back.
// A group is measured by the pads and vias its copper reaches (a flood over
// the contact lists; the borrowed flood marks are not used, so it runs
// inside the router's floods too).

// While one lives, the group measures below keep the contact lists they
// build and give them again, so that several measures of one group (from
// different pieces of it) build each list once. For a caller that changes
// no copper, pad or via while it lives. Not used on a design with copper
// areas (their contact lists split and join the areas' fills).
class route_group_batch {
 public:
  route_group_batch();
  ~route_group_batch();
  route_group_batch(const route_group_batch&) = delete;
  route_group_batch& operator=(const route_group_batch&) = delete;

 private:
  bool owner_;
};

// While one lives (the outermost of nested ones), the batches opened in its
// life keep their contact lists for the batches after them: the copper and
// pad stores tell it every object they enter, take out or change, and a
// batch first drops the kept lists of the objects near one of them (in the
// cells of a grid within reach of it: their contacts may have changed; a
// pad changed in place drops every list). For callers that measure the
// same groups again after a few moves (the clean-up's check, Route All):
// the lists away from the moves are built once.
class route_group_memory {
 public:
  route_group_memory();
  ~route_group_memory();
  route_group_memory(const route_group_memory&) = delete;
  route_group_memory& operator=(const route_group_memory&) = delete;

 private:
  bool owner_;
};

// The pads and vias in the copper group of the pad (the pad itself
// included).
int route_group_pads(const pad_handle* pad);
// A pad or via of the copper group of the object, for measuring the group
// again after a move (*anchor gets a copy: a component pad when the group
// holds one), and the group's pads and vias; 0 when it holds none.
int route_group_anchor(const trc_handle* object, pad_handle* anchor);
// The same for the group at a point: the pad or via there, else the copper
// of the layer within 1 unit.
int route_group_at(int32_t x, int32_t y, int layer, pad_handle* anchor);
// The group of an anchor measured again: 0 when the anchor is gone.
int route_group_again(const pad_handle& anchor);

// Pieces and vias refused at storing since the last reset.
struct route_guard_counts {
  uint32_t pieces = 0;
  uint32_t vias = 0;
};
const route_guard_counts& route_guard_counts_get();
void route_guard_refused_piece();
void route_guard_refused_via();
void route_guard_reset();
