#include "engine/checks/conn.h"

#include "libs/pelib/blk.h"

blk_pool* conn_pool = nullptr;
blk_pool* conn_flood_pool = nullptr;

uint32_t conn_pins = 0;
uint32_t conn_pins_free = 0;
uint32_t conn_vias = 0;
uint32_t conn_total = 0;
uint32_t conn_open = 0;
uint32_t conn_open_sel = 0;

namespace {
int building = 0;
}

// Size of a flood queue item: next pointer, kind, and a copy of an object
// handle (pad or copper handle; both fit in this many bytes).
constexpr int CONN_FLOOD_ITEM_BYTES = 64;

void conn_pools_init() {
  if (!conn_pool) conn_pool = blk_create(sizeof(conn_rec), CONN_RECS_PER_BLOCK);
  if (!conn_flood_pool) conn_flood_pool = blk_create(CONN_FLOOD_ITEM_BYTES, CONN_FLOOD_PER_BLOCK);
}

void conn_pools_exit() {
  blk_destroy(conn_pool);
  conn_pool = nullptr;
  blk_destroy(conn_flood_pool);
  conn_flood_pool = nullptr;
}

void conn_list_free(conn_rec** head) {
  if (!head) return;
  conn_rec* c = *head;
  while (c) {
    conn_rec* next = c->next;
    blk_free(conn_pool, c);
    c = next;
  }
  *head = nullptr;
}

int conn_building() { return building; }
void conn_building_set(int on) { building = on ? 1 : 0; }

void conn_reset() {
  conn_pools_exit();
  conn_pins = conn_pins_free = conn_vias = 0;
  conn_total = conn_open = conn_open_sel = 0;
  building = 0;
}
