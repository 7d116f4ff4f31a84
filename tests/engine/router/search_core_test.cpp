// The search core: keep-out boxes of the objects that stop a probe line (in
// both frames, against the clearance rule, rounded outward to the grid), the
// conversion of positions between the line frames, and the end of a
// connection's search.
#include "engine/router/search_core.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "engine/db/design.h"
#include "engine/db/layers.h"
#include "engine/db/nets.h"
#include "engine/db/pads.h"
#include "engine/db/router_opts.h"
#include "engine/db/text.h"
#include "engine/engine_life.h"
#include "engine/router/line_store.h"
#include "engine/router/route_conn.h"
#include "support/engine/check_boards.h"
#include "support/engine/recording_device.h"
#include "support/host/scripted_backend.h"

namespace zt {
namespace {

using box4 = std::array<int32_t, 4>;

struct SearchCoreTest : ::testing::Test {
  board_builder b = check_tech();
  void SetUp() override {
    txt_pool_init();
    router_pools_init();
    grid_size = 25;
    autoroute_half_width = 10;
    autoroute_clear = 5;
  }
  void TearDown() override { free_stores(); }

  // The box of a stop object, or {} when obstacle_box refuses it.
  static box4 box_of(const void* stop, uint32_t kind, int layer, int mask) {
    box4 box{-1, -1, -1, -1};
    if (!obstacle_box(stop, kind, layer, mask, box.data())) return {};
    return box;
  }
};

// Code 0 is 20 wide with clearance 10: with a half width of 10 and a
// connection clearance of 5 the centre line keeps max(10, 5) + 10 + 10 = 30
// from a trace's centre line, 43 across the diagonal frame.
TEST_F(SearchCoreTest, TraceBoxesInBothFramesRoundOutward) {
  struct {
    const char* what;
    int32_t x1, y1, x2, y2;
    box4 ortho, diag;
  } cases[] = {
      {"horizontal", 0, 0, 200, 0, {-50, -50, 250, 50}, {-50, -50, 250, 250}},
      // Its own line in the diagonal frame: v = 0, w from 0 to 200.
      {"direction 4", 0, 0, 100, 100, {-50, -50, 150, 150}, {-50, -50, 50, 250}},
      // w = 100, v from -100 to 100.
      {"direction 8", 0, 100, 100, 0, {-50, -50, 150, 150}, {-150, 50, 150, 150}},
      {"rising vector", 0, 0, 100, 30, {-50, -50, 150, 75}, {-75, -50, 150, 175}},
      // Falling: the y values put in order give the same boxes.
      {"falling vector", 0, 30, 100, 0, {-50, -50, 150, 75}, {-75, -50, 150, 175}},
  };
  for (const auto& t : cases) {
    b.on(1).net(2).code(0).seg(t.x1, t.y1, t.x2, t.y2);
    trc_handle h = b.last();
    EXPECT_EQ(box_of(&h, LINE_STOP_TRACE, 1, 1), t.ortho) << t.what;
    EXPECT_EQ(box_of(&h, LINE_STOP_TRACE, 1, 2), t.ortho) << t.what;
    EXPECT_EQ(box_of(&h, LINE_STOP_TRACE, 1, 4), t.diag) << t.what;
    EXPECT_EQ(box_of(&h, LINE_STOP_TRACE, 1, 8), t.diag) << t.what;
    // Not on the layer asked for: no box.
    EXPECT_EQ(box_of(&h, LINE_STOP_TRACE, 2, 1), box4{}) << t.what;
  }
}

TEST_F(SearchCoreTest, TraceClearanceTakesTheLargerRuleAndOnGridValuesStay) {
  b.on(2).net(2).code(1).seg(0, 0, 200, 0);  // 40 wide, clearance 15
  trc_handle h = b.last();
  grid_size = 5;
  struct {
    int32_t conn_clear, half;
    int32_t dist;  // max(15, conn_clear) + 20 + half
  } cases[] = {{5, 10, 45}, {20, 10, 50}, {15, 0, 35}};
  for (const auto& t : cases) {
    autoroute_clear = t.conn_clear;
    autoroute_half_width = t.half;
    EXPECT_EQ(box_of(&h, LINE_STOP_TRACE, 2, 1), (box4{-t.dist, -t.dist, 200 + t.dist, t.dist}))
        << t.conn_clear;
  }
  // An odd distance: 37 is not on the grid of 5, so the box grows to 40.
  autoroute_clear = 17;
  autoroute_half_width = 0;
  EXPECT_EQ(box_of(&h, LINE_STOP_TRACE, 2, 1), (box4{-40, -40, 240, 40}));
  // Without a grid the values stay as computed.
  grid_size = 0;
  EXPECT_EQ(box_of(&h, LINE_STOP_TRACE, 2, 1), (box4{-37, -37, 237, 37}));
}

// An arc's box covers its bulge, not only its end points.
TEST_F(SearchCoreTest, ArcBoxCoversTheWholeArc) {
  b.on(1).net(2).code(0).arc(0, 0, 100, 0, 180 * 64);
  trc_handle h = b.last();
  box4 box = box_of(&h, LINE_STOP_TRACE, 1, 1);
  EXPECT_LE(box[0], -130);
  EXPECT_GE(box[2], 130);
  EXPECT_GE(box[3], 130);
  EXPECT_EQ(stop_edge_kinds(&h, LINE_STOP_TRACE), 0);
}

TEST_F(SearchCoreTest, PadBoxesOnAndOffTheLayer) {
  // Through-hole: 60 across, corner radius 30, clearance 10: the centre line
  // keeps 10 + 30 + 10 = 50 from the centre point (71 across the diagonal).
  b.net(3).pad(1000, 1000, fake_cmp(0), 0, TH);
  pad_handle th = pad_last;
  // Surface pad on layer 1 only: 80 x 60, no corner radius, clearance 8.
  b.net(3).pad(2000, 0, fake_cmp(1), 0, SMD, 0, layer_bit(1));
  pad_handle smd = pad_last;
  struct {
    const char* what;
    const pad_handle* pad;
    int layer, mask;
    box4 want;
  } cases[] = {
      {"th ortho", &th, 1, 1, {950, 950, 1050, 1050}},
      {"th other layer", &th, 2, 2, {950, 950, 1050, 1050}},
      // v = 0, w = 2000 at the centre, 71 either way.
      {"th diagonal", &th, 2, 8, {-75, 1925, 75, 2075}},
      // 18 around (1960, -30)-(2040, 30).
      {"smd ortho", &smd, 1, 2, {1925, -50, 2075, 50}},
      // v from 1930 to 2070, w from 1930 to 2070, grown by 26.
      {"smd diagonal", &smd, 1, 4, {1900, 1900, 2100, 2100}},
      {"smd no copper on 2", &smd, 2, 1, {}},
  };
  for (const auto& t : cases) EXPECT_EQ(box_of(t.pad, OBJ_PAD, t.layer, t.mask), t.want) << t.what;
  EXPECT_EQ(stop_edge_kinds(&th, OBJ_PAD), 15);
  // No stop object, or no frame asked for: nothing.
  EXPECT_EQ(box_of(&th, 0, 1, 1), box4{});
  EXPECT_EQ(box_of(&th, OBJ_PAD, 1, 0), box4{});
}

// Values of one frame as positions along a line of another.
TEST(PosConv, TableOfKindsAndDirections) {
  const int32_t value = 30, c = 100;
  struct {
    int kind;
    int32_t on1, on2, on4, on8;
  } cases[] = {
      {1, value, value, 2 * value - c, 2 * value - c},
      {2, value, value, c + 2 * value, c - 2 * value},
      {4, value - c, value - c, value, value},
      {8, value + c, c - value, value, value},
      {3, -60000, -60000, -60000, -60000},
      {0, -60000, -60000, -60000, -60000},
  };
  for (const auto& t : cases) {
    EXPECT_EQ(pos_conv(value, c, t.kind, 1), t.on1) << t.kind;
    EXPECT_EQ(pos_conv(value, c, t.kind, 2), t.on2) << t.kind;
    EXPECT_EQ(pos_conv(value, c, t.kind, 4), t.on4) << t.kind;
    EXPECT_EQ(pos_conv(value, c, t.kind, 8), t.on8) << t.kind;
  }
  // The converted position names the same board point: x = 30 on the
  // direction-4 line v = 100 is the point (30, -70), w = -40.
  int32_t x, y;
  line_frame_to_xy(4, c, pos_conv(value, c, 1, 4), &x, &y);
  EXPECT_EQ(x, 30);
  EXPECT_EQ(y, -70);
}

TEST_F(SearchCoreTest, ConnectionEndFreesEveryStoredLine) {
  num_layers = 4;
  for (int layer : {1, 3, 4}) {
    line_rec r{};
    r.c = 10 * layer;
    r.high = 500;
    r.flags = line_dir_flags(layer == 3 ? 4 : 1);
    r.layer = static_cast<uint8_t>(layer);
    line_candidate cand{&r, 0};
    ASSERT_NE(store_line(&cand, layer & 1), nullptr);
  }
  route_conn_end();
  for (int dir : {1, 2, 4, 8})
    for (int layer = 1; layer <= 4; ++layer)
      for (int side : {0, 1}) EXPECT_EQ(line_store_root(dir, layer, side), nullptr);
  // A second end on empty stores is harmless.
  route_conn_end();
}

// The connection line drawn in XOR at the start is drawn once more in XOR
// over the same ends, which takes it off the screen.
TEST(RouteConnErase, DrawsTheConnectionLineAgainInXor) {
  scripted_backend host;
  engine_start();
  {
    recording_device rec;
    rec.install();
    route_ends[0] = 100, route_ends[1] = -200, route_ends[2] = 700, route_ends[3] = 50;
    route_conn_erase();
    ASSERT_EQ(rec.summary(), "l:15:3");
    EXPECT_EQ((std::array<int32_t, 4>{rec.calls[0].v[0], rec.calls[0].v[1], rec.calls[0].v[2],
                                      rec.calls[0].v[3]}),
              (std::array<int32_t, 4>{100, -200, 700, 50}));
  }
  engine_exit(0);
}

}  // namespace
}  // namespace zt
