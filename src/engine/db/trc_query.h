// Copper queries: every copper object near a segment or inside a window, and
// every copper object of some kinds, whatever part of the store holds it.
//
// The callback gets a trc_handle that lives on the stack for that one call
// (tag TRC_TAG, kind, layer; straight kinds also their tree keys). It copies
// the handle (trc_handle_copy) to keep it and never frees it.
//
// Removing during a query: the callback may take the object it was given out
// of the store with trc_remove on that very handle; the query frees the
// record once the callback has returned. A callback that wants to KEEP a
// removed object (to put it back or move it) must copy the handle first and
// remove through the copy: the query then sees a stored handle and leaves the
// record alone. The callback may also remove and free other objects: removed
// tree nodes stay readable until the tree phase ends and removed list records
// stay linked (and are skipped) until the last sweep of their list ends.
//
// Inserting during a query: an object appended to a list is not visited by
// the list phase in progress. The tree phases find their place again by key
// after every callback, so a straight piece inserted ahead of the walk (a
// greater line key in the order of the walk, or a greater low end on the
// current line) is visited; a callback that inserts must not rely on it
// being skipped.
//
// Queries nest: all state of a query lives in its own call, so a callback may
// start another query (also on the same trees and lists).
#pragma once

#include <cstdint>

#include "engine/db/trc.h"

struct CNODE;

// Callback answers of the queries.
constexpr int TRC_GO_ON = 0;
constexpr int TRC_STOP = 1;
// Any answer other than 0 and 1 means "the store changed": the walk finds its
// place again by key (it always does; the answer is accepted for callers
// that state it).
constexpr int TRC_CHANGED = -1;

// ---- Range walk of a tree2d -------------------------------------------------------

// fn(outer node, inner node, context) for the points with outer key in
// [a_lo, a_hi] (descending) and inner key in [b_lo, b_hi] (ascending). The
// tree is given by the address of its root, which the callback may change
// (insert or delete points): after every callback the walk looks the current
// outer key up again from the root and goes on with the least inner key above
// the one just visited; no node pointer is held across a callback. Answers:
// 0 go on, 1 stop the whole walk, 2 leave the current outer key, anything
// else go on. Node freeing is deferred for the walk (nested walks keep their
// own deferral). Returns 1 when it ran through, 0 when fn stopped it.
using tree2d_range_fn = int (*)(CNODE* outer, CNODE* inner, void* context);
int tree2d_range_walk(CNODE* const* tree, int32_t a_lo, int32_t a_hi, int32_t b_lo, int32_t b_hi,
                      tree2d_range_fn fn, void* context);

// ---- Sweeps -----------------------------------------------------------------------

// fn(handle, context) for the copper of the kinds in the mask on the layer
// (0: every layer 1..num_layers in ascending order; 1..33 that layer) near
// the segment (x1, y1)-(x2, y2) within the margin, or, with box set, inside
// the box with those corners grown by the margin.
//
// Modes: a box, a point, a horizontal or a vertical segment is a window query
// over W = the corners' box grown by the margin (clamped to the working
// area), kinds in the order HOR, VER, D45, D135, vectors, arcs, polygons. A
// 45-degree segment is a corridor query in rotated coordinates d = x - y,
// s = x + y over R = the end points' (d, s) box grown by twice the margin,
// kinds D45, D135, HOR, VER, vectors, arcs, polygons. Any other segment: HOR
// and VER as a window over its box, the diagonals as a corridor over its end
// points, the vectors and arcs whose box meets the window (a vector's end
// points, an arc's whole circle), polygons by the window. Vectors and arcs
// of a corridor are those whose box meets the x/y box that spans it.
//
// Straight kinds: lines from the greatest key down; along a line from the
// least low end up. Lists in list order. Diagonals in a window and straight
// pieces in a corridor are reported by their spans, not their exact
// geometry: callers measure what they need.
//
// fn answers 0 to go on and 1 to stop the query (on every layer); any other
// answer is taken as "the store changed" and the query goes on. Returns 0
// when fn stopped the query, else 1.
int trc_sweep(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int box, int32_t margin, int layer,
              int kinds, trc_walk_fn fn, void* context);

// The straight pieces of a sweep from another source than the store's trees:
// a subset of them (such as the pieces of one net) that does not change
// while the sweep runs. The sweep's windows, tests and order stay those of
// trc_sweep, so that it reports what trc_sweep reports of that subset, in the
// same order.
struct trc_piece_source {
  using piece_fn = int (*)(int32_t a, int32_t b, trc_seg* seg, void* context);
  virtual ~trc_piece_source() = default;
  // fn(line key, low end, record, context) for the pieces of tree t (0 HOR,
  // 1 VER, 2 D45, 3 D135) of the layer with line key in [a_lo, a_hi] and low
  // end in [b_lo, b_hi]: lines from the greatest key down, along each line
  // from the least low end up. With bounded set, pieces whose high end lies
  // below `need` may be left out (the sweep rejects them). Stops when fn
  // answers 1 and returns 0 then; else 1.
  virtual int walk(int layer, int t, int32_t a_lo, int32_t a_hi, int32_t b_lo, int32_t b_hi,
                   bool bounded, int32_t need, piece_fn fn, void* context) const = 0;
  // A source may also stand for the vector (list TRC_LIST_VEC) or arc list
  // (TRC_LIST_ARC) of a layer: what trc_list_walk_box reports of its subset
  // of that list, in list order. False when it holds no copy of that list
  // (the store's list is walked); fn stopping the walk is the caller's to
  // note.
  virtual bool walk_list(int /*layer*/, int /*list*/, int32_t /*x1*/, int32_t /*y1*/,
                         int32_t /*x2*/, int32_t /*y2*/, trc_list_fn /*fn*/,
                         void* /*context*/) const {
    return false;
  }
};
// trc_sweep with the straight pieces (and the vectors and arcs, where the
// source holds them) taken from the source (null: the store's trees and
// lists); polygons come from the store's lists.
int trc_sweep_in(const trc_piece_source* source, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                 int box, int32_t margin, int layer, int kinds, trc_walk_fn fn, void* context);

// trc_sweep of the window (box, no margin) of the straight kinds, for a
// callback that acts only on pieces carrying the router's mark
// (TRC_AUTOROUTED): each layer's trees are walked only over that layer's
// marked box (trc_marked_box), read again after every callback, so that a
// marked piece stored by a callback is met where the whole walk would meet
// it. Every marked piece trc_sweep reports is reported, in the same order;
// of the others, only some.
int trc_sweep_marked(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int layer, int kinds,
                     trc_walk_fn fn, void* context);

// fn(handle, context) for every object of the kinds on the layer (0: every
// layer 1..num_layers): the trees HOR, VER, D45, D135 (constant coordinate
// ascending, along each line alternately ascending and descending), then
// vectors, arcs and polygons in list order. The mask TRC_VEC alone does not
// touch the trees. fn's answer is ignored. fn may remove the object it is
// given and others, as in trc_sweep.
void trc_for_each(int layer, int kinds, trc_walk_fn fn, void* context);
// The same, with the user break (abort_poll) tested during the walk: a break
// ends only the tree or list walk in progress; the next kind follows.
void trc_for_each_interruptible(int layer, int kinds, trc_walk_fn fn, void* context);
