// The autorouter's record pools and the records they hold. Created once at
// engine start (start points, stored lines, open points, via points, in that
// order) and destroyed at engine exit.
#pragma once

#include <cstdint>

struct blk_pool;
struct CNODE;
using tree2d_node = CNODE;  // a node of a two-level point tree (engine/db/cnode.h)

// A target of one side of a connection: a point, or a stretch of trace.
struct start_pt {
  start_pt* next;
  int32_t a;     // x of a point; the constant coordinate of a stretch
  int32_t b;     // y of a point; the low end of a stretch
  int32_t c;     // y of a point; the high end of a stretch
  uint8_t kind;  // 0 point, else the stretch's direction bit (1 horizontal, 2 vertical)
  uint32_t layer_mask;
};

// A stored probe line.
struct line_rec {
  tree2d_node* parent;  // store entry of the line this one was launched from; null for a root
  int32_t c;            // constant coordinate
  int32_t high;         // largest position along the line (the low end is the node's key)
  int32_t entry;        // position at which the line was entered from its parent
  int32_t cost;         // search cost at the entry point; >= 2,000,000,000 marks a dead line
  uint8_t flags;        // bits 6-7 direction code, bits 0-5 start copper layer of a root line
  uint8_t layer;        // 1..32
  uint32_t low_stop;    // what ends the line at its low end (0 nothing, 64 a trace, else a pad)
  uint32_t high_stop;
  void* low_handle;  // copy of the trace or pad handle at the low end, owned by the record
  void* high_handle;
};

// A point of an open list.
struct open_pt {
  open_pt* next;
  tree2d_node* node;  // node of the line carrying the point
  int32_t pos;
  int32_t low, high;
  uint8_t layer;
  uint8_t dir;  // bits 0-5 direction, bit 6 via point, bit 7 meeting point
  int32_t cost;
};

// A candidate via position.
struct via_pt {
  via_pt* next;
  int32_t x, y;
};

constexpr int START_PTS_PER_BLOCK = 42;
constexpr int LINES_PER_BLOCK = 25;
constexpr int OPEN_PTS_PER_BLOCK = 36;
constexpr int VIA_PTS_PER_BLOCK = 85;

extern blk_pool* start_pool;
extern blk_pool* line_pool;
extern blk_pool* open_pool;
extern blk_pool* via_pt_pool;

void start_pool_create();
void start_pool_destroy();
void line_pool_create();
void line_pool_destroy();
void open_pool_create();
void open_pool_destroy();
void via_pt_pool_create();
void via_pt_pool_destroy();

// Creates the four pools in their order.
void router_pools_init();
