/*
 * Returns connection records to their pool and holds the build flag.
 */
#include "engine/db/conn_store.h"

#include "libs/pelib/blk.h"

blk_pool* conn_pool = nullptr;

namespace {

int building = 0;

}  // namespace

void conn_list_free(conn_rec** head) {
  if (!head) return;
  conn_rec* c = *head;
  while (c) {
    // Read before the record is freed.
    conn_rec* next = c->next;
    blk_free(conn_pool, c);
    c = next;
  }
  *head = nullptr;
}

int conn_building() { return building; }
// Any non-zero value is stored as 1.
void conn_building_set(int on) { building = on ? 1 : 0; }
