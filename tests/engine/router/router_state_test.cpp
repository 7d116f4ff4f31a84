/*
 * Checks the router's global state without loading a board: the rounding of diagonal lengths, the
 * option mask with its getters, the condition for marking copper, and the lifetime of the block
 * pools. The tests use plain TEST with no fixture, and the state is global, so the option tests
 * begin from router_opts_default().
 */
#include <gtest/gtest.h>

#include "engine/db/rline.h"
#include "engine/db/router_opts.h"
#include "engine/router/router_pools.h"
#include "libs/pelib/blk.h"
#include "libs/rtl/mem.h"

// The expected values fit a factor of 1.4142, not the exact root: 10000 gives 14142 with no
// remainder, while 7 gives 9.8994 and so 10. 151851 is the largest input whose product with 14142
// fits 32 signed bits; 1000000 goes beyond it.
TEST(RouterState, Sqrt2MulUpRoundsAnyRemainderUp) {
  struct {
    int32_t v, expected;
  } cases[] = {{0, 0}, {100, 142},       {10000, 14142},    {7, 10},
               {1, 2}, {151851, 214748}, {1000000, 1414200}};
  for (const auto& c : cases) EXPECT_EQ(sqrt2_mul_up(c.v), c.expected) << c.v;
}

TEST(RouterState, OptionsLiveInOneMask) {
  router_opts_default();
  // Shift, reduce, bit 16 and the fine step: the mask and the getters agree.
  EXPECT_EQ(router_opts_get(), 85u);
  EXPECT_EQ(router_fine_step_get(), 1);
  EXPECT_EQ(router_bit16_get(), 1);
  EXPECT_EQ(router_shift_get(), 1);
  EXPECT_EQ(router_reduce_get(), 1);
  EXPECT_EQ(route_step_get(), 1);
  EXPECT_EQ(router_backup_time_get(), 30u);
  EXPECT_EQ(route_method_get(), 'O');

  // A positive value is stored as 1, so the getter answers 1 and not 5.
  router_no_vias_set(5);
  EXPECT_EQ(router_no_vias_get(), 1);
  EXPECT_EQ(router_opts_get() & ROUTER_NO_VIAS, ROUTER_NO_VIAS);
  router_shift_set(0);
  EXPECT_EQ(router_shift_get(), 0);
  EXPECT_EQ(router_opts_get() & ROUTER_SHIFT, 0u);
  router_hugging_set(-1);
  EXPECT_EQ(router_hugging_get(), 0);

  // A mask from a design file sets every option.
  router_opts_from_mask(ROUTER_HUGGING | ROUTER_FINE_STEP);
  EXPECT_EQ(router_hugging_get(), 1);
  EXPECT_EQ(router_fine_step_get(), 1);
  EXPECT_EQ(router_reduce_get(), 0);
  EXPECT_EQ(router_opts_get(), ROUTER_HUGGING | ROUTER_FINE_STEP);

  // Old files: four switches, the rest cleared.
  router_opts_from_switches(1, 1, 0, 0);
  EXPECT_EQ(router_opts_get(), ROUTER_SHIFT | ROUTER_LONG_FIRST);
  EXPECT_EQ(router_no_vias_get(), 0);
  EXPECT_EQ(router_fine_step_get(), 0);
  EXPECT_EQ(router_bit16_get(), 0);

  // The fine step: values below 2 become 1.
  route_step_set(0);
  EXPECT_EQ(route_step_get(), 1);
  route_step_set(15);
  EXPECT_EQ(route_step_get(), 15);
  router_opts_default();
  EXPECT_EQ(route_step_get(), 1);
}

TEST(RouterState, CopperIsMarkedOnlyDuringAPlainRun) {
  router_opts_default();
  EXPECT_EQ(autoroute_active(), 0);
  EXPECT_EQ(autoroute_marks_copper(), 0);
  autoroute_flag = 1;
  EXPECT_EQ(autoroute_active(), 1);
  EXPECT_EQ(autoroute_marks_copper(), 1);
  route_win_layer = 3;
  EXPECT_EQ(autoroute_marks_copper(), 0);
  // Back to 0, so that the next refusal can come only from hug_drag_active.
  route_win_layer = 0;
  hug_drag_active = 1;
  EXPECT_EQ(autoroute_marks_copper(), 0);
  router_opts_default();
}

TEST(RouterState, PoolsAreCreatedOnceAndDestroyedWithoutLeak) {
  // Taken before the pools exist, so the final comparison covers the pools themselves and their
  // blocks.
  int64_t base = mem_used();
  router_pools_init();
  blk_pool* lines = line_pool;
  router_pools_init();  // a second call keeps the pools
  EXPECT_EQ(line_pool, lines);
  EXPECT_EQ(line_pool->per_block, 25);
  EXPECT_EQ(start_pool->per_block, 42);
  EXPECT_EQ(open_pool->per_block, 36);
  EXPECT_EQ(via_pt_pool->per_block, 85);
  // This item is never given back: destroying its pool must release it too.
  auto* v = static_cast<via_pt*>(blkget(via_pt_pool));
  v->x = 1;
  line_pool_destroy();
  open_pool_destroy();
  via_pt_pool_destroy();
  start_pool_destroy();
  EXPECT_EQ(line_pool, nullptr);
  EXPECT_EQ(mem_used(), base);
}
