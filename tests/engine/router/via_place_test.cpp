// Via places: candidate via points on stored lines turned into open points
// for lines on another layer.
#include "engine/router/via_place.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/db/design.h"
#include "engine/db/text.h"
#include "engine/router/line_store.h"
#include "engine/router/via_expand.h"
#include "support/engine/check_boards.h"

namespace zt {
namespace {

struct ViaPlaceTest : ::testing::Test {
  board_builder b = check_tech();
  void SetUp() override {
    txt_pool_init();
    router_pools_init();
    grid_size = 50;
    via_place_reset();
  }
  void TearDown() override { free_stores(); }

  static CNODE* put(int dir, int layer, int side, int32_t c, int32_t low, int32_t high,
                    CNODE* parent = nullptr) {
    line_rec r{};
    r.parent = parent;
    r.c = c;
    r.high = high;
    r.entry = low;
    r.cost = 10;
    r.flags = line_dir_flags(dir);
    r.layer = static_cast<uint8_t>(layer);
    line_candidate cand{&r, low};
    return store_line(&cand, side);
  }
};

// New lines in the carrying line's own direction cannot be launched from it:
// the "not implemented" text and no point.
TEST_F(ViaPlaceTest, OwnDirectionIsRefused) {
  CNODE* h = put(1, 1, 0, 0, -500, 500);
  ASSERT_NE(h, nullptr);
  via_pt* list = nullptr;
  via_pts_append(&list, 0, 0);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(place_via_pnts(list, h, 0, -100, 100, 2, 1, 0, 3), 0);
  const std::string text = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(text.rfind(" function place_via_pnts in file Pcbrt11 at line ", 0), 0u) << text;
  via_pts_free(list);
}

}  // namespace
}  // namespace zt
