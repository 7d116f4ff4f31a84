// Window queries of the pad tree and the test whether a pad has copper on a
// layer.
#pragma once

#include <cstdint>

struct pad_rec;
struct pad_handle;

// Non-zero when the pad or via has copper on the layer.
// Component pad: with the through flag, a pad whose code has a drill hole
// counts on every layer; on layers 1 and 2 its mask bit decides; on any other
// layer it counts when its mask has an inner-layer bit (the inner layers act
// as one group). Via: with the through flag, a layer within its via type's
// span counts; otherwise its mask bit decides; layer 0 gives 0.
int pad_on_layer(const pad_rec* pad, int layer, int through);

// fn(handle, context) for the pads and vias with copper on the layer (0: any)
// near the segment (x1, y1)-(x2, y2), or inside the box with those corners,
// grown by the margin. The window is clamped to the working area; a 45-degree segment
// (not in box mode) also keeps its candidates within the rotated corridor.
// Columns are visited from the window's high x downwards, each column from
// low y upwards. On a layer other than 0 a component pad counts when its code
// has a drill hole or its mask has the layer's bit, a via when the layer lies
// within its type's span.
//
// The handle lives on the stack for that one call. fn answers 0 to go on, 1
// to stop, -1 after it removed pads (the walk looks its column up again).
// When fn took the pad out of the tree through that very handle (pad_remove
// sets PAD_UNSTORED on it), the record is freed after the call; to keep the
// record, fn copies the handle first and removes through the copy.
//
// Every sweep keeps what it works with on its own stack: fn may start any
// other sweep or query, also of the pad tree.
using pad_sweep_fn = int (*)(pad_handle* handle, void* context);
void pad_sweep(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int box, int32_t margin, int layer,
               pad_sweep_fn fn, void* context);

// The pads of a sweep from another source than the pad tree: a subset of its
// pads (such as the pads of one net) that does not change while the sweep
// runs. The window, the tests and the order stay those of pad_sweep, so that
// the sweep reports what pad_sweep reports of that subset, in the same order.
struct pad_point_source {
  using point_fn = int (*)(int32_t x, int32_t y, pad_rec* rec, void* context);
  virtual ~pad_point_source() = default;
  // fn(x, y, record, context) for the pads with x in [x_lo, x_hi] and y in
  // [y_lo, y_hi]: columns from the greatest x down, each from the least y up.
  // Stops when fn answers 1.
  virtual void walk(int32_t x_lo, int32_t x_hi, int32_t y_lo, int32_t y_hi, point_fn fn,
                    void* context) const = 0;
};
// pad_sweep with the pads taken from the source (null: the pad tree).
void pad_sweep_in(const pad_point_source* source, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                  int box, int32_t margin, int layer, pad_sweep_fn fn, void* context);

// ---- Directional sweeps --------------------------------------------------------------
//
// Pads and vias on one side of a start point, nearest first, for the searches
// that look from a pad, a via or a trace end towards one end of its shape.
// The class names the direction as the copper kinds do: 1 horizontal, 2
// vertical, 4 the diagonal with x - y constant, 8 the diagonal with x + y
// constant; any other class finds nothing.
//
// Layer filter over a layer mask: a component pad whose code has a drill hole
// always passes, one without when its mask meets the layer mask; a via when
// its type's span meets the layer mask.
//
// fn(handle, context) gets a stack handle as in pad_sweep (a record fn took
// out of the tree through that very handle is freed after the call). It
// answers 0 to go on, 1 to stop; any other answer says that fn changed the
// tree. The sweeps hold no tree node across a callback: every column and
// every next pad is found again by key from the root, and a column that is
// gone hands over to the next one. Pads inserted ahead of the sweep may be
// visited. Both return 0 when fn stopped the sweep, else 1.
//
// pad_sweep_plus:
//   class 1: columns x from x (inclusive) up to x2 + reach (exclusive),
//     ascending; in each column the pads with y from y2 upwards while below
//     y2 + reach, then from y2 - 1 downwards while above y2 - reach.
//   class 2: the pads with x strictly within reach of x and y from y
//     (inclusive) up to y2 + reach (exclusive), by ascending y; at equal y the
//     nearer column first, the column right of x before the one left of it at
//     the same distance (x itself counts as right).
//   classes 4 and 8: columns as for class 1; in each column, around the point
//     yd of the class's diagonal through (x2, y2) at that x, the pads from yd
//     upwards while y < yd + reach' + pad_half_height(pad), then from yd - 1
//     downwards while y > yd - reach' - pad_half_height(pad), with reach' =
//     reach x 1.4142 rounded to nearest. A pad whose own half height brings
//     it in range is found even when a higher pad before it is not.
// pad_sweep_minus mirrors it: class 1, 4 and 8 columns from x downwards to
// x2 - reach (exclusive); class 2 y from y downwards to y2 - reach
// (exclusive), by descending y.
using pad_dir_fn = pad_sweep_fn;
int pad_sweep_plus(int32_t x, int32_t y, int32_t x2, int32_t y2, int32_t reach, int dir_class,
                   uint32_t layer_mask, pad_dir_fn fn, void* context);
int pad_sweep_minus(int32_t x, int32_t y, int32_t x2, int32_t y2, int32_t reach, int dir_class,
                    uint32_t layer_mask, pad_dir_fn fn, void* context);

// While on, the sweeps keep the pad tree as sorted arrays and walk those
// instead of the tree's nodes. A pad entered into or taken out of the tree
// is entered into or taken out of the arrays as well (pad_sweep_follow);
// after any other change the next sweep makes them again, and a step after
// a callback's change goes to the tree. What the sweeps report, and in which
// order, does not change. The batch check and Route All turn it on while
// they run; off (and at every call) the arrays are released.
void pad_sweep_keep(int on);

// Told by the pad store right after it entered (entered 1) or took out
// (entered 0) the record at (x, y) and counted the change in
// pad_tree_generation(): the kept arrays follow that one change.
void pad_sweep_follow(pad_rec* rec, int32_t x, int32_t y, int entered);

// Half the largest height (Y + 1) / 2 of the pad's code over the layer groups
// the mask touches: bit 0 the top group, bit 1 the bottom group, any other
// bit the inner group. 0 for a null pad, an empty mask or no tables.
int32_t pad_half_height(const pad_rec* pad, uint32_t layer_mask);
