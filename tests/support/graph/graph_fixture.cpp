/*
 * Gives each geometry test its own pools and builds records for it. SetUp() and TearDown() bracket
 * the test with a memory count, so a record or edge index left behind fails the test that left it.
 */
#include "support/graph/graph_fixture.h"

#include "libs/graph/edgeidx.h"
#include "libs/pelib/blk.h"
#include "libs/rtl/mem.h"

namespace zt {

void GraphTest::SetUp() {
  // Taken before graph_init(), so the pools' own memory is part of what must be given back.
  mem_before = mem_used();
  edge_index_enabled = true;
  graph_init();
}

void GraphTest::TearDown() {
  // The counts must be read before graph_exit(), after which the pool pointers are expected to be
  // null.
  for (blk_pool* p :
       {gseg_pool, garc_pool, gbox_pool, gcirc_pool, gpoly_pool, gpnt_pool, glist_pool})
    EXPECT_EQ(blk_block_count(p), 0) << "a record was not freed";
  graph_exit();
  EXPECT_EQ(edge_index_count(), 0) << "graph_exit frees every edge index";
  EXPECT_EQ(gseg_pool, nullptr);
  EXPECT_EQ(glist_pool, nullptr);
  EXPECT_EQ(mem_used(), mem_before);
}

gseg S(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  gseg s;
  s.tag = GSEG_TAG;
  seg_set(&s, x1, y1, x2, y2);
  return s;
}

gbox B(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  gbox b{};
  b.tag = GBOX_TAG;
  b.x1 = x1;
  b.y1 = y1;
  b.x2 = x2;
  b.y2 = y2;
  return b;
}

gpoly* make_poly(std::initializer_list<std::pair<int32_t, int32_t>> pts) {
  gpnt* head = nullptr;
  for (auto [x, y] : pts) pnt_append(&head, x, y);
  gpoly* p = poly_new(head);
  pnt_free_list(&head);
  return p;
}

}  // namespace zt
