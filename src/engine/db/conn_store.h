// The connection lists' records: each net record (engine/db/nets.h) holds the
// list of its unrouted connections, built and scored by the connection
// builder (engine/checks/conn.h). The records, their pool and the flag that
// a build is running are kept with the stores, so that clearing the nets
// frees the lists and the contact lists know when a build runs.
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

// The pool of connection records (32 per block); the builder creates it
// (conn_pools_init) and destroys it at exit.
constexpr int CONN_RECS_PER_BLOCK = 32;
extern blk_pool* conn_pool;

// Frees a whole connection list and empties its head.
void conn_list_free(conn_rec** head);

// 1 while the connection lists are being built.
int conn_building();
void conn_building_set(int on);
