// The stores a benchmark without the engine's start-up needs: the geometry
// and node pools, the copper and pad pools, the technology tables with their
// defaults (and the used sizes following them), the net table, the
// component and attribute pools, on two layers.
#pragma once

#include "engine/db/att.h"
#include "engine/db/cmp.h"
#include "engine/db/cnode.h"
#include "engine/db/design.h"
#include "engine/db/nets.h"
#include "engine/db/pads.h"
#include "engine/db/sizes.h"
#include "engine/db/tech.h"
#include "engine/db/trc.h"
#include "libs/graph/geom.h"

inline void bench_stores_up() {
  graph_init();
  cnode_pool_create(1024);
  trc_pools_init();
  pad_pools_init();
  tech_recompute_hook_set(sizes_recompute);
  tech_alloc();
  num_layers = 2;
  net_pool_create();
  cmp_pool_create();
  att_pool_create();
}
