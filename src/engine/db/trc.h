// The copper store: every piece of copper of the design, layer by layer.
//
// Straight segments in the four routing directions sit in one tree2d per
// layer and direction, keyed (constant coordinate, low end), so that window
// and directional searches visit only what is near. Any-angle segments
// (vectors), arcs and copper polygons sit in three insertion-ordered lists
// per layer. Other modules reach copper through temporary handles
// (trc_handle) that this module hands out.
//
// A copper object is stored (reachable through a tree or a list, its handle
// without TRC_UNSTORED), detached (the handle carries TRC_UNSTORED and owns
// the record: re-insert it or free it), or built outside the store
// (trc_make_seg, trc_make_arc, trc_dup: free it with trc_free_seg).
//
// Walks of a list may call back into code that removes or frees objects of
// that very list. Every list walk is bracketed by a sweep begin/end pair:
// while a sweep of a list is open, a removed record stays linked with its
// "deleted" mark (walks skip it) and a record freed meanwhile only gets its
// "free" mark; the last sweep end unlinks (and frees) them. These two marks
// live in their own byte (trc_rec::sweep), apart from trc_flags, so no flag
// bit that other modules use (the polygon split mark of the contact lists,
// the autorouter and connection-search bits) is ever taken for a store mark.
//
// While an edit record is open (engine/edit/edit_record.h), every insert,
// removal, re-insert, list detach and head change is recorded with its undo
// (engine/db/journal.h), and records freed meanwhile are kept until the
// record ends. The clearing functions run outside any record.
#pragma once

#include <cstdint>

#include "engine/db/flag_bits.h"
#include "engine/db/layers.h"
#include "engine/db/tech.h"

struct CNODE;
struct blk_pool;
struct garc;
struct gpoly;
struct glist;
struct gseg;

// Copper kinds (the kind byte of a handle; queries take masks of them).
constexpr uint8_t TRC_HOR = 1;    // horizontal, y constant
constexpr uint8_t TRC_VER = 2;    // vertical, x constant
constexpr uint8_t TRC_D45 = 4;    // diagonal, x - y constant
constexpr uint8_t TRC_D135 = 8;   // diagonal, x + y constant
constexpr uint8_t TRC_VEC = 16;   // any-angle segment
constexpr uint8_t TRC_ARC = 32;   // arc
constexpr uint8_t TRC_POLY = 64;  // copper polygon
constexpr uint8_t TRC_STRAIGHT = 15;
constexpr uint8_t TRC_LISTED = 112;
constexpr uint8_t TRC_ALL = 127;
// Kind-byte bit: the record is not in the store and belongs to the handle.
constexpr uint8_t TRC_UNSTORED = 0x80;

constexpr uint16_t TRC_TAG = 0x7EFE;

// The trc_flags bits and the store marks (TRC_SPLIT ... TRC_VARIABLE,
// TRC_MARK_*) are listed with their owners in engine/db/flag_bits.h.

// The board outline's copy on layer 33 carries TRC_CODE_BOARD
// (engine/db/tech.h); it is not counted in use.
constexpr int TRC_LAYERS = LAYER_BOARD + 1;  // index 1..33

// Records per pool block.
constexpr int TRC_SEG_PER_BLOCK = 85;
constexpr int TRC_VEC_PER_BLOCK = 36;
constexpr int TRC_ARC_PER_BLOCK = 64;
constexpr int TRC_POLY_PER_BLOCK = 36;
constexpr int TRC_HANDLE_PER_BLOCK = 36;

// The head every copper record starts with.
struct trc_rec {
  uint32_t net;   // NO_NET for none
  uint8_t code;   // trace code in bits 0-5
  uint8_t flags;  // trc_flags
  uint8_t sweep;  // store marks (TRC_MARK_*)
};

// A straight segment; its constant coordinate and low end are its tree keys.
struct trc_seg : trc_rec {
  int32_t high;  // the larger coordinate along the segment
};

// The head of a list record.
struct trc_listed : trc_rec {
  trc_listed* next;
};

struct trc_vec : trc_listed {
  int32_t x1, y1, x2, y2;  // x1 <= x2 once stored
};

struct trc_arc : trc_listed {
  garc* arc;  // the record's own arc
};

struct trc_poly : trc_listed {
  gpoly* outline;  // drawn by the user
  glist* fill;     // fill contours (even-odd), null before the first pour
  uint16_t spare;  // not set by the store; copied by trc_dup
  uint16_t fill_dist;
  uint8_t fill_pattern;
  uint8_t min_clear;
  uint8_t thermal;  // 1 all; else the sum of 2 standard pads, 4 SMD pads, 8 vias
};

struct trc_handle {
  uint16_t tag;  // TRC_TAG; DEAD_TAG once freed
  uint8_t kind;  // a kind, with TRC_UNSTORED
  uint8_t zero;
  uint32_t layer;  // 1..33
  int32_t a;       // straight kinds: the constant coordinate (y, x, x-y or x+y)
  int32_t b;       // straight kinds: the low end along the segment
  trc_rec* rec;
};

// One list of a layer: insertion order, a tail link, the open-sweep counter
// and the pending-unlink flag.
struct trc_list {
  trc_listed* head;
  trc_listed** tail;  // the last record's next field, or &head when empty
  int32_t sweeps;
  int32_t pending;
};

constexpr int TRC_LIST_VEC = 0;
constexpr int TRC_LIST_ARC = 1;
constexpr int TRC_LIST_POLY = 2;

// Per layer 1..33: the four trees (HOR, VER, D45, D135) and three lists
// (vectors, arcs, polygons).
extern CNODE* trc_trees[TRC_LAYERS][4];
// Per tree: the greatest length (high end minus low end) of a piece entered
// since the tree was last emptied, a bound on every stored piece (removals
// leave it as it is). A range walk that needs pieces reaching a point starts
// that far before it instead of at the first piece of each line.
extern int32_t trc_tree_span[TRC_LAYERS][4];
// The same bound for one line (key a) of tree t of the layer: the greatest
// length of a piece entered on that line since the tree was last emptied.
int32_t trc_line_span(int layer, int t, int32_t a);
extern trc_list trc_lists[TRC_LAYERS][3];
// Stored objects per trace code 0..31.
extern int32_t trc_code_use[32];
// The store-owned handle the store functions fill and return; valid until
// the next store call (copy it with trc_handle_copy to keep it).
extern trc_handle trc_last;

// The pools (null before trc_pools_init).
extern blk_pool* trc_seg_pool;
extern blk_pool* trc_vec_pool;
extern blk_pool* trc_arc_pool;
extern blk_pool* trc_poly_pool;
extern blk_pool* trc_handle_pool;

// Tree index 0..3 of a straight kind, -1 for another kind.
int trc_tree_index(int kind);
// List index 0..2 of a list kind, -1 for another kind.
int trc_list_index(int kind);

// ---- Pools and handles ----------------------------------------------------------

// Creates the five pools (once) and empties every tree and list.
void trc_pools_init();
// Empties the store and destroys the pools (engine exit).
void trc_pools_exit();
// A new handle: tag TRC_TAG, kind 0, everything else 0.
trc_handle* trc_handle_new();
// Frees the record first when the handle owns it (TRC_UNSTORED), then
// stamps DEAD_TAG and returns the handle to its pool. 1, or 0 for null or
// a handle that is not a live TRC_TAG handle of the pool (nothing done).
int trc_handle_free(trc_handle* handle);
trc_handle* trc_handle_copy(trc_handle* destination, const trc_handle* source);

// The coordinates of a point for a straight kind: the line it lies on (the
// tree's outer key: y, x, x - y or x + y) and its position along that line
// (x, y, x + y or x - y).
void trc_line_coords(int kind, int32_t x, int32_t y, int64_t* line, int64_t* along);

// The point of a straight line of one of the four directions whose `line`
// is y, x, x - y or x + y (as trc_line_coords gives it) at `t`: its x (its y
// on a vertical line).
inline void trc_line_point(int kind, int64_t line, int64_t t, int32_t* x, int32_t* y) {
  switch (kind) {
    case TRC_HOR:
      *x = static_cast<int32_t>(t), *y = static_cast<int32_t>(line);
      break;
    case TRC_VER:
      *x = static_cast<int32_t>(line), *y = static_cast<int32_t>(t);
      break;
    case TRC_D45:
      *x = static_cast<int32_t>(t), *y = static_cast<int32_t>(t - line);
      break;
    default:
      *x = static_cast<int32_t>(t), *y = static_cast<int32_t>(line - t);
      break;
  }
}

// ---- Objects outside the store ---------------------------------------------------

// Kind by direction: x1 = x2 VER (also at zero length), y1 = y2 HOR,
// x1-y1 = x2-y2 D45, x1+y1 = x2+y2 D135, else a vector with the points in
// the order given.
trc_handle* trc_make_seg(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int layer, uint32_t net,
                         int code, int flags);
trc_handle* trc_make_arc(const garc* arc, int layer, uint32_t net, int code, int flags);
// Frees the record (an arc with its arc, a polygon with its outline and fill
// contours) and the handle.
void trc_free_seg(trc_handle* handle);
// A new object outside the store equal to the given one (polygons: deep
// copies of the outline and the fill contours, in the same order). Null for
// null or a kind outside the seven.
trc_handle* trc_dup(const trc_handle* handle);

// ---- Storing (each returns &trc_last, or null when nothing was stored) ----------

// Zero length stores nothing. Flag bit 4 follows autoroute_marks_copper.
trc_handle* trc_insert_seg(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int layer, uint32_t net,
                           int code, int flags);
// Refused (null, nothing kept) when (key a, low end) is taken on the layer's
// tree of the kind.
trc_handle* trc_store_seg(int kind, int32_t a, int32_t end1, int32_t end2, int layer, uint32_t net,
                          int code, int flags);
trc_handle* trc_store_vec(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int layer, uint32_t net,
                          int code, int flags);
// The record gets its own copy of the arc.
trc_handle* trc_store_arc(const garc* arc, int layer, uint32_t net, int code, int flags);
// The record takes over the outline and the fill contour list.
trc_handle* trc_store_poly(gpoly* outline, glist* fill, int layer, uint32_t net, int code,
                           int flags, int fill_pattern, int fill_dist, int min_clear, int thermal);

// ---- Removing and putting back ---------------------------------------------------

// Takes the object out of the store: 1, and the handle owns the record
// (TRC_UNSTORED); 0 when it was not stored.
int trc_remove(trc_handle* handle);
// Puts a removed object back: 1, or 0 when its place is taken now (straight
// kinds) or it is stored already.
int trc_reinsert(trc_handle* handle);
// The same, a vector, arc or polygon linked right after `after` in its
// layer's list (at the head for null) when `after` is linked there, else
// appended as by trc_reinsert. Other kinds as trc_reinsert.
int trc_reinsert_after(trc_handle* handle, const trc_listed* after);
// Unlinks a vector, arc or polygon from its list at once (block
// operations): 1, or 0 while a sweep of that list is open or when the
// record is not linked. The use counts are left alone.
int trc_list_detach(trc_handle* handle);
// Frees the record of a detached object (at the deferred unlink when it is
// still linked in a list under an open sweep). The handle then points at
// nothing. 1, or 0 when the record is still stored.
int trc_record_free(trc_handle* handle);

// ---- Changing a stored object ------------------------------------------------------

// Gives the object a net, a trace code (bits 0-5) and the flags byte; a
// stored object moves its use count from the old code to the new one. The
// edit record keeps the old values. 1, or 0 for null or a dead handle.
int trc_head_set(trc_handle* handle, uint32_t net, int code, int flags);

// ---- The router's marks on straight pieces ------------------------------------------

// A box per layer that holds every straight piece of the layer carrying the
// router's mark (TRC_AUTOROUTED), and perhaps more: it grows as a marked
// straight piece enters a tree (stored or put back) or a stored one takes
// the mark, and only trc_marked_box_clear makes it smaller. From start-up,
// a load or a reset until the first clear it is the whole world. 0 when no
// straight piece of the layer can carry the mark (or the layer is out of
// range); else 1 with the box.
int trc_marked_box(int layer, int32_t* x1, int32_t* y1, int32_t* x2, int32_t* y2);
// Empties the layer's box: for a caller that has just taken the mark off
// every straight piece of the layer.
void trc_marked_box_clear(int layer);

// Gives a polygon new fill contours (the pour's result; the record takes the
// list over, null for none) and frees the old ones, which the edit record
// keeps until its commit so that a rollback puts them back. 1, or 0 for null,
// a dead handle or another kind (the list is then freed).
int trc_poly_fill_set(trc_handle* handle, glist* fill);

// ---- Sweeps over the lists -------------------------------------------------------

void trc_vec_sweep_begin(int layer);
void trc_vec_sweep_end(int layer);
void trc_arc_sweep_begin(int layer);
void trc_arc_sweep_end(int layer);
void trc_poly_sweep_begin(int layer);
void trc_poly_sweep_end(int layer);

// Calls fn(record) for each linked record of a layer's list that is not
// marked deleted, in list order, inside a sweep of that list; records
// appended meanwhile are not visited. fn answers 0 to go on, 1 to stop.
// Returns 1 when stopped.
using trc_list_fn = int (*)(trc_listed* record, void* context);
int trc_list_walk(int layer, int list, trc_list_fn fn, void* context);
// The same over the records whose box meets the box (x1, y1)-(x2, y2): a
// vector's end points, an arc's whole circle, a polygon's outline box. Each
// list keeps an index of those boxes (made on the first such walk after a
// record left the list), so such a walk looks only at the records near the
// box, in list order. A stored record's geometry (a polygon's outline
// included) is never changed in place: edits take it out and store it
// again (trc_store_check tells).
int trc_list_walk_box(int layer, int list, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                      trc_list_fn fn, void* context);
// How many times a vector or arc list was linked into, unlinked from or
// emptied since start (a record marked removed under an open sweep stays
// linked and is not counted): a copy of those lists made at one count holds
// the same records, in list order, while the count stays.
uint64_t trc_vec_arc_change_count();

// ---- Clearing --------------------------------------------------------------------

// Free every record of the list, empty it, reset its counter and flag.
void trc_vec_list_clear(int layer);
void trc_arc_list_clear(int layer);
// Removes and frees every polygon of the layer.
void trc_poly_delete_layer(int layer);
// Frees the layer's four trees and three lists.
void trc_layer_clear(int layer);
// trc_layer_clear of layers 1..33, then every use count 0.
void trc_store_clear();

// ---- Use counts ------------------------------------------------------------------

// The store calls these when a code's count goes 0 -> 1 and 1 -> 0. They are
// the used sizes' trc_size_first_use and trc_size_last_use (engine/db/sizes.h)
// unless a test puts its own in their place (a null entry: nothing is
// called). Returns the previous ones.
struct trc_use_hooks {
  void (*first_use)(int code) = nullptr;
  void (*last_use)(int code) = nullptr;
};
trc_use_hooks trc_use_hooks_set(const trc_use_hooks& hooks);

// ---- Change watch ----------------------------------------------------------------

// The store tells its watchers (the segment drag's final check, the edit
// record's redraw of what changed) of each segment, vector or arc record it
// enters (inserted or put back; change 1, after the entry), takes out
// (change 0, before the removal; also a list detach) and gives a new head
// (change 2, before the change), the undo steps of a rollback included.
// Watchers added with `polygons` are told of copper areas too (also of new
// fill contours, change 2), except while the contact lists split and merge
// them (trc_watch_polygons_hold). At most four watchers at once; adding one
// that is listed again only sets its polygons switch.
using trc_watch_fn = void (*)(const trc_handle* handle, int change);
void trc_watch_add(trc_watch_fn fn, bool polygons = false);
void trc_watch_remove(trc_watch_fn fn);
// While held (1 holds, 0 releases; nested holds count), copper areas are
// not told: the contact lists' splits are no change of the design.
void trc_watch_polygons_hold(int on);

// ---- Geometry of one object ------------------------------------------------------

// The end points (smaller x first, on equal x the smaller y) of a straight
// segment, a vector or an arc: 1, or 0 for another kind.
int trc_seg_ends(const trc_handle* handle, int32_t* x1, int32_t* y1, int32_t* x2, int32_t* y2);
// 0 with the end points for kinds 1..16; 1 with the bounding box of an arc
// or a polygon outline (and for an unknown kind, with nothing set).
int trc_extent(const trc_handle* handle, int32_t* x1, int32_t* y1, int32_t* x2, int32_t* y2);
// A new gseg over the end points (the caller frees it); null for arcs and
// polygons.
gseg* trc_to_seg(const trc_handle* handle);
// A new garc equal to the object's arc; null for another kind.
garc* trc_arc_copy(const trc_handle* handle);
// Replaces (x, y) by the nearest point of the segment or arc.
void trc_nearest_pnt(const trc_handle* handle, int32_t* x, int32_t* y);
int32_t trc_x_at_y(int32_t x0, int32_t y0, int kind, int32_t y);
int32_t trc_y_at_x(int32_t x0, int32_t y0, int kind, int32_t x);

// The callback of the copper queries (engine/db/trc_query.h): fn(handle,
// context) answers 0 to go on and 1 to stop.
using trc_walk_fn = int (*)(trc_handle* handle, void* context);

// ---- Checks and reset ------------------------------------------------------------

// Checks the store's invariants: tree keys against records, list tails,
// marks left behind, use counts against the stored objects. An empty text
// when all hold, else the first broken one.
const char* trc_store_check();

// Back to the start state (tests): the store emptied, pools destroyed,
// counts, hooks and trc_last cleared.
void trc_store_reset();
