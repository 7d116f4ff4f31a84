// The ratsnest: for each net, thin lines between pads that still need a
// connection, and the rat point store the lines are found with.
//
// The lines of a net: its component pads (vias never take part) are taken in
// the pad store's walk order (pad_for_each_interruptible); every pad that is
// not connected on any of its layers is joined to the nearest pad of the net
// that came before it in that order, and then every pad of the net, connected
// or not, joins the store of earlier pads. So the ratsnest is a chain of
// nearest predecessors, not a spanning tree. Distances are squared, in 64
// bits; of equally near earlier pads the first in the store's own order (x
// ascending, then y ascending) wins. A line from a pad to its predecessor
// along one row or column is drawn as a small bracket so that it does not
// hide behind a trace.
//
// All nets at once: one walk over the pad store puts every pad into its
// net's bucket (keeping the walk order), and the nearest earlier pad is found
// in the rat point store by a window search that grows until it is sure; the
// lines are the same as those of one rat_net_draw per net, at a cost near
// pads x log pads instead of nets x pads plus pins squared per net.
#pragma once

#include <cstdint>
#include <vector>

struct pad_handle;

// ---- Rat point store --------------------------------------------------------------
// A two-level point tree of (x, y) keys without data. The ratsnest of a net
// fills it and empties it afterwards.

constexpr uint16_t RAT_TAG = 0x7EFC;

// A point handed to a store walk, or a stand-alone point from the heap.
struct rat_pnt {
  uint16_t tag;  // RAT_TAG; DEAD_TAG once freed
  int32_t x;
  int32_t y;
};

// Adds a point (a point already stored stays once; keys beyond the tree's
// reach of +-54000 are refused as an internal error).
void rat_store_add(int32_t x, int32_t y);
// Empties the store.
void rat_store_clear();
// fn(point, context) for every stored point, x ascending, then y ascending,
// with a temporary rat_pnt on the stack (the callback copies it to keep it).
// The answer of fn is ignored.
using rat_walk_fn = int (*)(rat_pnt* point, void* context);
void rat_store_walk(rat_walk_fn fn, void* context);
// The number of stored points.
int rat_store_count();
// The stored point nearest to (x, y) by the 64-bit squared distance, the
// first in walk order of equally near ones: 1 with (*nx, *ny), 0 when the
// store is empty. A window around (x, y) grows until the best point inside
// it is nearer than anything outside can be.
int rat_store_nearest(int32_t x, int32_t y, int32_t* nx, int32_t* ny);

// A heap point with its tag set (the caller frees it with rat_pnt_free).
rat_pnt* rat_pnt_new();
// Stamps DEAD_TAG and frees; null is ignored.
void rat_pnt_free(rat_pnt* p);
// Copies the point; returns the destination.
rat_pnt* rat_pnt_copy(rat_pnt* dst, const rat_pnt* src);

// ---- Lines ----------------------------------------------------------------------

// One ratsnest line: from the unconnected pad (x1, y1) to its nearest earlier
// pad (x2, y2).
struct rat_line {
  uint32_t net;
  int32_t x1, y1, x2, y2;
};

// The lines of one net, appended to out in walk order. Returns 1, or 0 when
// the user broke the pad walk (out then holds the lines of the pads visited
// before the break, as drawing them one by one would have).
int rat_net_lines(uint32_t net, std::vector<rat_line>* out);
// The lines of the nets 0 .. net_count - 1, net by net in ascending number,
// each in walk order. Returns 1, or 0 (and no lines) when the user broke the
// pad walk.
int rat_all_lines(std::vector<rat_line>* out);

// ---- Drawing --------------------------------------------------------------------
// rop: the raster-operation word (0 draw, 2 erase, bit 0 XOR, 8 overwrite).
// The lines of the ratsnest get the XOR bit unless the "Rats nest" draw mode
// is solid.

// The ratsnest of one net. NO_NET: error 16 and nothing drawn.
void rat_net_draw(uint32_t net, int rop);
// The same, then the net's copper on every layer in the highlighted form:
// drawn when rop is 0, erased otherwise.
void rat_net_draw_traces(uint32_t net, int rop);
// rat_net_draw for every net of a selective-display list, in list order (a
// net listed twice is drawn twice). One walk of the pad store serves all; a
// break during it draws nothing.
void rat_list_draw(const std::vector<uint32_t>& list, int rop);
// One abort_poll to drop a pending break, then the ratsnest of the nets
// 0 .. net_count - 1, stopping after a net when the user breaks. A break
// during the one pad walk draws nothing.
void rat_all_draw(int rop);
// rat_bracket_draw in the "Rats nest color".
void rat_line_draw(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int rop);
// Width 0, colour mode 0, style 1. Same x, different y: with lo and hi the
// smaller and larger y, leg = (hi - lo) / 4, at most 45, and 0 below 9;
// three lines (x, lo)-(x + leg, lo + leg)-(x + leg, hi - leg)-(x, hi). Same
// y, different x: the mirror image with the legs towards +y. The same point:
// nothing. Otherwise one straight line.
void rat_bracket_draw(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int colour, int rop);
// The leg of a bracket over a span (the distance of its two ends).
int32_t rat_bracket_leg(int64_t span);

// ---- Services ------------------------------------------------------------------
// What the ratsnest and the net highlight use of the connection test and the
// drawing, replaceable one by one (tests give a connection stub). A null
// entry takes the engine's own: pad_is_connected, the "Rats nest" draw mode,
// trc_draw / trc_erase highlighted over the net's copper on every layer, and
// pad_mark_draw.
struct rat_services {
  // 1 when the pad is connected on at least one of its layers.
  int (*pad_connected)(const pad_handle* pad) = nullptr;
  // The XOR bit (1) unless the "Rats nest" draw mode is solid (0).
  int (*rats_xor)() = nullptr;
  // The net's copper on every layer in the highlighted form: drawn (erase 0)
  // or erased (erase 1).
  void (*net_copper_draw)(uint32_t net, int erase) = nullptr;
  // The net-highlight mark of a pad (colour select 0: "Rats nest color").
  void (*pad_mark_draw)(const pad_handle* pad, int colour_select, int rop) = nullptr;
};
// Installs the services; returns the previous ones.
rat_services rat_services_set(const rat_services& services);
const rat_services& rat_services_get();
// The connection test and the pad mark through the services.
int rat_pad_connected(const pad_handle* pad);
void rat_pad_mark_draw(const pad_handle* pad, int colour_select, int rop);

// Registers the ratsnest as the redraw pipeline's ratsnest step (the listed
// nets of the selective display, or every net). The display's start-up
// connection runs it.
void rats_connect();

// Back to the start state (tests, engine reset): the store emptied (its nodes
// go with the node pool), the services cleared.
void rats_reset();
