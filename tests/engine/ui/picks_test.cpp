#include "engine/ui/picks.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "../db/pad_fixture.h"
#include "engine/db/design.h"
#include "engine/db/sizes.h"
#include "engine/db/trc.h"
#include "host/status.h"
#include "libs/pelib/msgcat.h"
#include "libs/rtl/basetypes.h"
#include "support/host/scripted_backend.h"

namespace {

int32_t point_x = 0, point_y = 0;
int point_answer = 3;
message_id<> asked_prompt = MSG_NONE;
int answer_point(message_id<> prompt, int32_t* x, int32_t* y) {
  asked_prompt = prompt;
  *x = point_x;
  *y = point_y;
  return point_answer;
}

// Copper of net 42 along y = 0, x 0..100 (what the copper store would answer).
int copper_along_x_axis(int32_t x, int32_t y, int layer, uint32_t* net) {
  if (y != 0 || x < 0 || x > 100) return 0;
  *net = 42;
  return 1;
}

class Picks : public zt::PadTest {
 protected:
  void SetUp() override {
    zt::PadTest::SetUp();
    stat_alloc();
    // The program's own texts: ERR_NO_PAD_HERE "No pad here",
    // ERR_NO_TRACE_PAD_OR_VIA "No trace, pad or via here".
    ASSERT_EQ(message_file_open(ZUROZA_BUILD_DATA_DIR "/QRV_msg.msg"), 0);
    ASSERT_EQ(error_file_open(ZUROZA_BUILD_DATA_DIR "/QRV_err.msg"), 0);
    pick_point_source_set(answer_point);
    point_answer = 3;
    cur_layer = 1;
  }
  void TearDown() override {
    picks_reset();
    stat_free();
    message_file_close();
    error_file_close();
    zt::PadTest::TearDown();
  }
  void at(int32_t x, int32_t y) {
    point_x = x;
    point_y = y;
  }
  zt::scripted_backend ui;
};

TEST_F(Picks, PadPickFindsThePadUnderThePointOnAnyLayer) {
  comp_pad(500, 500, zt::CODE_SMD, 0, layer_bit(2), 7);
  pad_handle* h = nullptr;
  at(530, 510);
  EXPECT_EQ(pad_pick(MSG_PICK_PAD_OR_VIA, &h), 0);
  EXPECT_EQ(asked_prompt, MSG_PICK_PAD_OR_VIA);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->pad->net, 7u);
  pad_handle_free(h);
  at(700, 700);
  EXPECT_EQ(pad_pick(MSG_PICK_PAD_OR_VIA, &h), -1);
  EXPECT_EQ(h, nullptr);
  EXPECT_NE(ui.status().find("No pad here"), std::string::npos) << ui.status();
  EXPECT_EQ(ui.beeps(), 1);
  point_answer = 1;
  EXPECT_EQ(pad_pick(MSG_PICK_PAD_OR_VIA, &h), 1);
}

TEST_F(Picks, NetPickTakesCopperFirstThenPadsOnTheCurrentLayer) {
  via(50, 0);
  pad_last.pad->net = 5;
  comp_pad(500, 0, zt::CODE_SMD, 0, layer_bit(2), 9);
  uint32_t net = 0;
  at(50, 0);
  EXPECT_EQ(net_pick(MSG_PICK_NET, &net), 0);  // without copper: the via
  EXPECT_EQ(net, 5u);
  pick_copper_net_source_set(copper_along_x_axis);
  EXPECT_EQ(net_pick(MSG_PICK_NET, &net), 0);
  EXPECT_EQ(net, 42u);
  // The SMD pad lies on the bottom layer only.
  at(500, 0);
  EXPECT_EQ(net_pick(MSG_PICK_NET, &net), -1);
  EXPECT_EQ(net, NO_NET);
  EXPECT_NE(ui.status().find("No trace, pad or via here"), std::string::npos) << ui.status();
  cur_layer = 2;
  EXPECT_EQ(net_pick(MSG_PICK_NET, &net), 0);
  EXPECT_EQ(net, 9u);
  point_answer = 1;
  EXPECT_EQ(net_pick(MSG_PICK_NET, &net), 1);
}

// The copper store answers first: a trace within half its track width gives
// its net; inside a copper polygon a via under the point answers for it,
// whatever the polygon's net; an empty board gives -1 and NO_NET.
TEST_F(Picks, NetPickLooksInTheCopperStore) {
  trc_pools_init();
  trc_size_tab[2 * 3] = 20;  // trace code 3: 20 wide
  sizes_recompute();
  ASSERT_NE(trc_insert_seg(0, -1000, 0, 1000, 1, 42, 3, 0), nullptr);
  uint32_t net = 0;
  at(8, 300);  // within 10 of the segment
  EXPECT_EQ(net_pick(MSG_PICK_NET, &net), 0);
  EXPECT_EQ(net, 42u);
  at(15, 300);  // beyond half the width: nothing else there
  EXPECT_EQ(net_pick(MSG_PICK_NET, &net), -1);
  EXPECT_EQ(net, NO_NET);

  gpnt* pts = nullptr;
  for (const auto& [x, y] : {std::pair{2000, 0}, {3000, 0}, {3000, 1000}, {2000, 1000}})
    pnt_append(&pts, x, y);
  gpoly* outline = poly_new(pts);
  pnt_free_list(&pts);
  poly_update_box(outline);
  ASSERT_NE(trc_store_poly(outline, nullptr, 1, 11, 3, 0, 0, 0, 0, 1), nullptr);
  at(2500, 500);  // inside the polygon, nothing under the point
  EXPECT_EQ(net_pick(MSG_PICK_NET, &net), 0);
  EXPECT_EQ(net, 11u);
  via(2500, 500);
  pad_last.pad->net = 5;
  EXPECT_EQ(net_pick(MSG_PICK_NET, &net), 0);
  EXPECT_EQ(net, 5u);  // the via's net, not the polygon's
  trc_store_clear();
  trc_pools_exit();
}

}  // namespace
