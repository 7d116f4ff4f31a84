/*
 * Owns the four global record pools; each create and destroy pair works on one pool pointer, where
 * null means not created.
 */
#include "engine/router/router_pools.h"

#include "libs/pelib/blk.h"

blk_pool* start_pool = nullptr;
blk_pool* line_pool = nullptr;
blk_pool* open_pool = nullptr;
blk_pool* via_pt_pool = nullptr;

namespace {

// An existing pool is kept with its records, so calling router_pools_init again replaces nothing.
void create(blk_pool** pool, int size, int per_block) {
  if (!*pool) *pool = blk_create(size, per_block);
}

// Nulling the pointer lets a later create build a new pool; otherwise it would keep the destroyed
// one.
void destroy(blk_pool** pool) {
  blk_destroy(*pool);
  *pool = nullptr;
}

}  // namespace

void start_pool_create() { create(&start_pool, sizeof(start_pt), START_PTS_PER_BLOCK); }
void start_pool_destroy() { destroy(&start_pool); }
void line_pool_create() { create(&line_pool, sizeof(line_rec), LINES_PER_BLOCK); }
void line_pool_destroy() { destroy(&line_pool); }
void open_pool_create() { create(&open_pool, sizeof(open_pt), OPEN_PTS_PER_BLOCK); }
void open_pool_destroy() { destroy(&open_pool); }
void via_pt_pool_create() { create(&via_pt_pool, sizeof(via_pt), VIA_PTS_PER_BLOCK); }
void via_pt_pool_destroy() { destroy(&via_pt_pool); }

void router_pools_init() {
  start_pool_create();
  line_pool_create();
  open_pool_create();
  via_pt_pool_create();
}
