// The checks' marks in the running display: the display items the checks
// switch, and the batch check's error positions and the connectivity marks
// drawn by the redraw pipeline while their items are on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/checks/check_disp.h"
#include "engine/checks/drc_batch.h"
#include "engine/db/drc.h"
#include "engine/disp/disp_state.h"
#include "engine/disp/redraw.h"
#include "engine/engine_life.h"
#include "support/engine/recording_device.h"
#include "support/host/scripted_backend.h"

namespace {

struct CheckDraw : ::testing::Test {
  zt::scripted_backend host;
  void SetUp() override {
    engine_start();
    view_scale = 4;
  }
  void TearDown() override { engine_exit(0); }
};

TEST_F(CheckDraw, TheChecksItemsAreTheDisplayFlags) {
  EXPECT_EQ(check_item_on(DISP_DRC_ERROR), 0);
  check_item_set(DISP_DRC_ERROR, 1);
  EXPECT_EQ(disp_flag(DISP_DRC_ERRORS), 1);
  EXPECT_EQ(check_item_on(DISP_DRC_ERROR), 1);
  disp_flag_set(DISP_CONN_ERRORS, 1);
  EXPECT_EQ(check_item_on(DISP_CONN_ERROR), 1);
  // Not a single item: nothing switched.
  check_item_set(DISP_DRC_ERROR | DISP_CONN_ERROR, 0);
  EXPECT_EQ(disp_flag(DISP_DRC_ERRORS), 1);
}

TEST_F(CheckDraw, ARedrawShowsTheBatchErrorPositionsWhileTheirItemIsOn) {
  drc_error_add(100, 200);
  drc_error_add(-400, 0);
  zt::recording_device rec;
  rec.install();
  // The circles at the two positions, as "x,y rRADIUS opFLAGS".
  auto marks = [&]() {
    std::vector<std::string> found;
    for (const zt::recorded_call& c : rec.calls)
      if (c.kind == 'a' && c.colour == CHECK_MARK_COLOUR && (c.v[0] == 100 || c.v[0] == -400))
        found.push_back(std::to_string(c.v[0]) + "," + std::to_string(c.v[1]) + " r" +
                        std::to_string(c.v[2]) + " op" + std::to_string(c.rop_flags));
    return found;
  };
  redraw_region(-3000, -3000, 3000, 3000);
  EXPECT_TRUE(marks().empty());
  check_item_set(DISP_DRC_ERROR, 1);
  rec.clear();
  redraw_region(-3000, -3000, 3000, 3000);
  // Two circles a position: the inner (3/4) erased first, then the outer
  // (7 x the view's scale) drawn.
  const std::vector<std::string> expected = {"-400,0 r21 op2", "-400,0 r28 op0", "100,200 r21 op2",
                                             "100,200 r28 op0"};
  EXPECT_EQ(marks(), expected);
  EXPECT_EQ(drc_draw_hooks_get().view_scale(), 4.0);
}

}  // namespace
