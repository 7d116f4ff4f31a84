/*
 * Checks that freeing a connection list gives its pool blocks back, and that the building flag and
 * stored error positions read back as set.
 */
#include <gtest/gtest.h>

#include "engine/checks/conn.h"
#include "engine/checks/drc_batch.h"
#include "libs/pelib/blk.h"
#include "libs/rtl/mem.h"

TEST(ConnState, ListFreeReturnsEveryRecord) {
  int64_t base = mem_used();
  conn_pools_init();
  EXPECT_EQ(conn_pool->per_block, 32);
  EXPECT_EQ(conn_flood_pool->per_block, 85);
  conn_rec* head = nullptr;
  // 40 records at 32 to a block spill into a second block, so the free has to empty both.
  for (int i = 0; i < 40; ++i) {
    auto* c = static_cast<conn_rec*>(blkget(conn_pool));
    c->next = head;
    head = c;
  }
  EXPECT_EQ(blk_block_count(conn_pool), 2);
  conn_list_free(&head);
  EXPECT_EQ(head, nullptr);
  EXPECT_EQ(blk_block_count(conn_pool), 0);
  conn_list_free(&head);  // empty list
  conn_list_free(nullptr);
  conn_pools_exit();
  EXPECT_EQ(conn_pool, nullptr);
  EXPECT_EQ(mem_used(), base);
}

TEST(ConnState, FlagsAndErrorStore) {
  EXPECT_EQ(conn_building(), 0);
  // The 7 reads back as 1: callers get a plain yes or no.
  conn_building_set(7);
  EXPECT_EQ(conn_building(), 1);
  conn_building_set(0);
  EXPECT_EQ(drc_batch_running(), 0);
  drc_error_add(10, -20);
  drc_error_add(30, 40);
  int32_t x = 0, y = 0;
  EXPECT_TRUE(drc_error_get(0, &x, &y));
  EXPECT_EQ(x, 10);
  EXPECT_EQ(y, -20);
  // Two positions are stored, so index 2 is the first one out of range.
  EXPECT_FALSE(drc_error_get(2, &x, &y));
  drc_errors_clear();
  EXPECT_EQ(drc_error_count(), 0);
}
