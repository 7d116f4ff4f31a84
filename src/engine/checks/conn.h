// Unrouted connections of the nets: the connection records, their pools, the
// builder's state flag and the board counters of the last build.
//
// What a build works with (the width term of the net, the connections kept
// so far, the flood queues and the objects the floods marked) lives on the
// stack of the build or the test; the floods borrow the PAD_VISITED and
// TRC_VISITED bits of the records they reach and clear them before they
// return, so a flood cannot run inside another flood, but any query can run
// inside a build and a build inside any query.
#pragma once

#include <cstdint>

#include "engine/db/conn_store.h"

struct blk_pool;
struct pad_handle;

// Record pools of the connection lists: connection records (conn_pool,
// engine/db/conn_store.h) and the flood queue items (85 per block) of the
// connection tests outside a build (a build's floods queue the numbers of
// the objects they reach in an array of their own).
constexpr int CONN_FLOOD_PER_BLOCK = 85;
extern blk_pool* conn_flood_pool;
void conn_pools_init();
void conn_pools_exit();

// Board counters of the last build.
extern uint32_t conn_pins;       // pads taken into the build
extern uint32_t conn_pins_free;  // pads left out (no net, or outside the requested scope)
extern uint32_t conn_vias;       // vias met in the pad tree
// Connections needed: one per chaining step, one per pad of a plane net
// (standing on its plane, or needing a plane connection).
extern uint32_t conn_total;
extern uint32_t conn_open;      // connections kept open
extern uint32_t conn_open_sel;  // connections kept open while routing selected nets

// Net numbers of the scope argument.
constexpr uint32_t CONN_ALL_NETS = 65535;     // NO_NET: every net
constexpr uint32_t CONN_ROUTE_SCOPE = 65534;  // ANY_NET: the autorouter's scope

// End-word bits.
constexpr uint16_t CONN_LAYER_MASK = 0x3F;  // layer of the end, 0 on a pad
constexpr uint16_t CONN_MARK = 0x40;        // chaining mark / bus-class end
constexpr uint16_t CONN_FAILED = 0x80;      // failed to route
// Length of a connection whose end 2 is not chosen yet.
constexpr int32_t CONN_NO_LENGTH = 0x7FFFFFFF;

// ---- Building and checking ---------------------------------------------------------

// Builds the connection lists of one net, of every net (65535) or of the pads
// in the autorouter's scope (65534). Returns 1 when done (at once when the
// lists are current and the request is not 65534), 0 when the user broke off:
// every affected list is then empty and conn_dirty is set. Sets the counters.
int conn_build(uint32_t net);
// Whether the connection's ends are joined by copper now: 1 joined; 0 open,
// its ends then moved to the nearest approach points (pads, vias or points on
// straight segments). Kept connections are not followed.
int conn_recheck(conn_rec* conn, uint32_t net);

// A new record with next = null (fields in the order of the record).
conn_rec* conn_new(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint16_t end1, uint16_t end2,
                   int32_t length, int16_t score);
// Returns one record to its pool.
void conn_free(conn_rec* conn);
// Frees the lists of one net, or of every net for 65535 and 65534; while the
// router routes selected nets the lists of unselected nets stay.
void conn_free_lists(uint32_t net);
// The same under its other name.
inline void conn_free_net(uint32_t net) { conn_free_lists(net); }

// Clears the flood marks of every pad, via and copper object.
void conn_marks_reset();

// The width term W of a net's scores is the track width plus twice the
// clearance of the net's default trace code.
//
// Scores the candidate point against end 1 (which = 1; a winner becomes end
// 2) or against end 2 (which = 0; a winner becomes end 1) for a net of width
// term W: 1 when taken.
int conn_score(conn_rec* conn, int32_t x, int32_t y, int which, int32_t width);
// The list order: 1 when b goes before a (greater score, or the same score
// and a smaller length).
int conn_cmp(const conn_rec* a, const conn_rec* b);
// Inserts the record before the first record it goes before.
void conn_insert_sorted(conn_rec** head, conn_rec* conn);

// ---- Steps of a build (for the router and tests) ------------------------------------

// One net's gathered pad records into its sorted connection list (width: the
// net's W).
conn_rec* conn_net_make(conn_rec* list, int32_t width);
// Plane connections of a net with a plane layer: 1 when the net owns one.
int conn_plane_split(conn_rec** list, int32_t width);
// n - 1 chained connections out of n pad records, sorted.
conn_rec* conn_chain(conn_rec* list, int32_t width);
// Whether the connection's ends are joined; moves them to better points when
// not. With early stop the flood ends as soon as it joins. The flood follows
// the connections of the list `kept` (null: none) as if they were copper,
// and leaves no mark set.
int conn_test(conn_rec* conn, int early_stop, int32_t width, conn_rec* kept);
// The single pad of a list joined to the nearest pad or via of its net: 1.
int conn_add_nearest_pad(conn_rec* list);
// Whether a pad lies in the autorouter's current scope.
int conn_pad_in_scope(const pad_handle* pad);

// Whether a build of every net's lists has its contact lists walk a copy of
// the trees sorted by net (engine/db/contact_batch.h; on at start). Off,
// every list walks the store's trees: the same lists, more slowly (for the
// tests and benchmarks that compare the two). Returns the previous setting.
int conn_batch_contacts_set(int on);

// Back to the state at program start (tests call it between cases).
// Pools destroyed, counters zero, the copy by net on.
void conn_reset();
