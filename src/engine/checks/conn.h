// Unrouted connections of the nets: the connection records, their pools, the
// builder's state flags and the board counters of the last build.
#pragma once

#include <cstdint>

struct blk_pool;

// One unrouted connection of a net, kept in a list hanging from its net record
// (descending score, then ascending length).
struct conn_rec {
  conn_rec* next;
  int32_t x1, y1;  // end 1
  int32_t x2, y2;  // end 2; NO_POINT while not chosen
  int32_t length;  // |dx| + |dy| as last scored; 0x7FFFFFFF while end 2 is unknown
  uint16_t
      end1;  // bits 0-5 layer of end 1 (0: on a pad), bit 6 chaining/bus mark, bit 7 failed mark
  uint16_t end2;  // the same for end 2
  int16_t score;  // larger is better
};

// Record pools of the connection lists: connection records (32 per block) and
// the flood queue items of the builder (85 per block).
constexpr int CONN_RECS_PER_BLOCK = 32;
constexpr int CONN_FLOOD_PER_BLOCK = 85;
extern blk_pool* conn_pool;
extern blk_pool* conn_flood_pool;
void conn_pools_init();
void conn_pools_exit();

// Frees a whole connection list and empties its head.
void conn_list_free(conn_rec** head);

// 1 while the connection lists are being built.
int conn_building();
void conn_building_set(int on);

// Board counters of the last build.
extern uint32_t conn_pins;       // pads taken into the build
extern uint32_t conn_pins_free;  // pads left out (no net, or outside the requested scope)
extern uint32_t conn_vias;       // vias met in the pad tree
extern uint32_t conn_total;      // connections needed
extern uint32_t conn_open;       // connections kept open
extern uint32_t conn_open_sel;   // connections kept open while routing selected nets

// Back to the state at program start (tests call it between cases).
// Pools destroyed, counters zero.
void conn_reset();
