// The search core: keep-out boxes of the objects that stop a probe line (in
// both frames, against the clearance rule, rounded outward to the grid), the
// conversion of positions between the line frames, and the end of a
// connection's search.
#include "engine/router/search_core.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <tuple>
#include <vector>

#include "engine/db/design.h"
#include "engine/db/layers.h"
#include "engine/db/nets.h"
#include "engine/db/pads.h"
#include "engine/db/router_opts.h"
#include "engine/db/text.h"
#include "engine/engine_life.h"
#include "engine/router/line_store.h"
#include "engine/router/open_points.h"
#include "engine/router/route_conn.h"
#include "engine/router/route_profile.h"
#include "engine/router/route_run.h"
#include "engine/router/route_window.h"
#include "engine/router/step_cost.h"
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

// ---- The open points a stored line spawns ------------------------------------------

// An open point as (direction byte, constant coordinate, low, high, layer).
using point_row = std::tuple<int, int32_t, int32_t, int32_t, int>;

start_pt far_target{nullptr, 3000, 3000, 3000, 0, 3};
start_pt* one_far_target(int side) { return side == 0 ? &far_target : nullptr; }

// Layer 1 prefers horizontal lines, layer 2 vertical ones; the routing
// window spans (-5000, -5000)-(5000, 5000) and side 0 heads for one target
// far away, so every point on a line's extent gets a finite cost.
struct LineExpandTest : SearchCoreTest {
  void SetUp() override {
    SearchCoreTest::SetUp();
    num_layers = 2;
    layer_dir[0] = 1;
    layer_dir[1] = 2;
    route_win = {-5000, -5000, 5000, 5000};
    route_win_layer = 0;
    route_profile = route_profile_words{1, 1, 1000, 1000, 40, 0};
    via_group_weight = 2;
    autoroute_net = 1;
    step_cost_targets_from(one_far_target);
  }
  void TearDown() override {
    open_lists_free();
    step_cost_targets_from(nullptr);
    SearchCoreTest::TearDown();
  }

  static CNODE* put(int dir, int layer, int32_t c, int32_t low, int32_t high, int32_t entry,
                    CNODE* parent = nullptr) {
    line_rec r{};
    r.parent = parent;
    r.c = c;
    r.high = high;
    r.entry = entry;
    r.flags = line_dir_flags(dir);
    r.layer = static_cast<uint8_t>(layer);
    line_candidate cand{&r, low};
    CNODE* node = store_line(&cand, 0);
    EXPECT_NE(node, nullptr);
    return node;
  }
  static void stop_trace(CNODE* node, int end, const trc_handle& h) {
    line_rec* line = line_of(node);
    (end ? line->high_stop : line->low_stop) = LINE_STOP_TRACE;
    (end ? line->high_handle : line->low_handle) = trc_handle_copy(trc_handle_new(), &h);
  }
  static void stop_pad(CNODE* node, int end, const pad_handle& h) {
    line_rec* line = line_of(node);
    (end ? line->high_stop : line->low_stop) = OBJ_PAD;
    (end ? line->high_handle : line->low_handle) = pad_handle_copy(pad_handle_new(), &h);
  }
  // Side 0's open points, sorted.
  static std::vector<point_row> points() {
    std::vector<point_row> rows;
    for (open_pt* p = open_first(0); p; p = p->next)
      rows.emplace_back(p->dir, p->pos, p->low, p->high, p->layer);
    std::sort(rows.begin(), rows.end());
    return rows;
  }
  static bool has(const std::vector<point_row>& rows, const point_row& row) {
    return std::find(rows.begin(), rows.end(), row) != rows.end();
  }
};

// A horizontal root line on layer 2 (which prefers vertical lines) opens
// only vertical lines at its ends: the far end from where it was entered,
// both ends when entered in its middle. With free directions it is treated
// as a line in its layer's direction: one more point at its low end, and the
// places nearest the target.
TEST_F(LineExpandTest, RootLineAgainstItsLayersDirectionOpensItsEnds) {
  struct {
    int32_t entry;
    int free_dir;
    std::vector<point_row> want;
  } cases[] = {
      {-500, 0, {{2, 500, -5000, 5000, 2}}},
      {500, 0, {{2, -500, -5000, 5000, 2}}},
      {0, 0, {{2, -500, -5000, 5000, 2}, {2, 500, -5000, 5000, 2}}},
      // ... and, nearest the target, the turn and via places of the
      // free directions.
      {0, 1, {{2, -500, -5000, 5000, 2}, {2, 500, -5000, 5000, 1}, {2, 500, -5000, 5000, 2}}},
  };
  int32_t y = 0;
  for (const auto& t : cases) {
    route_profile.free_dir = t.free_dir;
    y += 100;
    line_expand(put(1, 2, y, -500, 500, t.entry), 0);
    EXPECT_EQ(points(), t.want) << t.entry << " free " << t.free_dir;
    open_lists_free();
  }
}

// A line whose parent lies on another layer opens its lines on the parent's
// layer, only where a via can join the two layers (the parent at x = -700 is
// kept off L's ends: a point on a line of its own tree is refused).
TEST_F(LineExpandTest, LaunchOnTheParentsLayerNeedsAVia) {
  CNODE* p = put(2, 1, -700, -1000, 1000, 0);
  line_expand(put(1, 2, 0, -500, 500, 0, p), 0);
  EXPECT_EQ(points(),
            (std::vector<point_row>{{2, -500, -5000, 5000, 1}, {2, 500, -5000, 5000, 1}}));
  open_lists_free();
  router_no_vias_set(1);
  line_expand(put(1, 2, 100, -500, 500, 0, p), 0);
  EXPECT_EQ(points(), std::vector<point_row>{});
}

// A diagonal line with a parent, against its layer's direction, entered at
// one end: one point where it meets the edge of the parent's stop object's
// keep-out box named by the entered end, the new direction and its own
// direction; the far end when the parent has no such stop.
TEST_F(LineExpandTest, DiagonalAgainstDirectionMeetsTheParentsStopBox) {
  // Pads around (1100, -300) and (-200, 200): boxes +-50 on the grid of 25.
  b.net(3).pad(1100, -300, fake_cmp(0), 0, TH);
  pad_handle right = pad_last;
  b.net(3).pad(-200, 200, fake_cmp(1), 0, TH);
  pad_handle left = pad_last;
  {
    // P horizontal on y = 0 (new lines horizontal); L of direction 8 on
    // w = 600 entered at its low end (600, 0), running down to (1050, -450).
    // The parent's high-end stop's y min (-350) meets L at v = 1300.
    CNODE* p = put(1, 1, 0, 0, 1000, 0);
    stop_pad(p, 1, right);
    line_expand(put(8, 1, 600, 600, 1500, 600, p), 0);
    EXPECT_EQ(points(), (std::vector<point_row>{{1, -350, -5000, 5000, 1}}));
    open_lists_free();
    // Without that stop: L's high end, at y = -450.
    CNODE* bare = put(1, 1, 20, 0, 1000, 0);
    line_expand(put(8, 1, 620, 620, 1520, 620, bare), 0);
    EXPECT_EQ(points(), (std::vector<point_row>{{1, -450, -5000, 5000, 1}}));
    open_lists_free();
  }
  {
    // P vertical on x = 0 (new lines vertical); L of direction 4 on v = -500
    // entered at its high end (0, 500). The parent's low-end stop's x min
    // (-250) meets L at w = 0.
    CNODE* p = put(2, 1, 0, 0, 1000, 0);
    stop_pad(p, 0, left);
    line_expand(put(4, 1, -500, -300, 500, 500, p), 0);
    EXPECT_EQ(points(), (std::vector<point_row>{{2, -250, -5000, 5000, 1}}));
  }
}

// The direction of the new lines, seen in the hug line along a straight
// trace of that direction that stops the line at its high end (a via point
// on the box edge facing the line).
TEST_F(LineExpandTest, DirectionOfNewLinesByParentAndLayer) {
  b.on(1).net(2).code(0).seg(400, -100, 400, 100);
  trc_handle vertical = b.last();
  b.on(2).seg(-100, 400, 100, 400);
  trc_handle horizontal = b.last();
  b.on(2).seg(100, -300, 300, -100);  // direction 4, v = 400
  trc_handle d45 = b.last();
  struct {
    const char* what;
    int layer_pref;  // of L's layer
    int parent_dir;  // 0: a root line
    int dir, layer;
    int32_t c, high;
    const trc_handle* stop;
    point_row want;
  } cases[] = {
      {"root on its own direction",
       1,
       0,
       1,
       1,
       0,
       350,
       &vertical,
       {2 | OPEN_VIA, 350, -150, 150, 1}},
      {"diagonal parent, orthogonal layer",
       1,
       4,
       1,
       1,
       0,
       350,
       &vertical,
       {2 | OPEN_VIA, 350, -150, 150, 1}},
      {"orthogonal parent and layer",
       2,
       1,
       2,
       2,
       0,
       350,
       &horizontal,
       {1 | OPEN_VIA, 350, -150, 150, 2}},
      {"orthogonal parent, diagonal layer",
       8,
       1,
       8,
       2,
       0,
       350,
       &d45,
       {4 | OPEN_VIA, 350, -250, 250, 2}},
      {"diagonal root on its own direction",
       8,
       0,
       8,
       2,
       0,
       350,
       &d45,
       {4 | OPEN_VIA, 350, -250, 250, 2}},
  };
  for (const auto& t : cases) {
    layer_dir[t.layer - 1] = static_cast<uint8_t>(t.layer_pref);
    CNODE* parent = t.parent_dir ? put(t.parent_dir, t.layer, -300, -300, 300, -300) : nullptr;
    CNODE* l = put(t.dir, t.layer, t.c, -300, t.high, -300, parent);
    stop_trace(l, 1, *t.stop);
    line_expand(l, 0);
    std::vector<point_row> rows = points();
    EXPECT_TRUE(has(rows, t.want)) << t.what;
    EXPECT_EQ(std::count_if(rows.begin(), rows.end(),
                            [&](const point_row& r) { return std::get<0>(r) & OPEN_VIA; }),
              1)
        << t.what;
    open_lists_free();
    free_stores();
  }
}

// A vertical line on layer 2 between a pad below it and an any-angle trace
// above it: hug lines along the pad's keep-out box (the horizontal edge facing
// the line, and the two upper diagonal edges when they cross the line at or
// below its entry), none along the trace.
TEST_F(LineExpandTest, HugPointsAlongThePadNotTheAnyAngleTrace) {
  b.net(3).pad(0, -400, fake_cmp(0), 0, TH);
  pad_handle pad = pad_last;
  b.on(2).net(2).code(0).seg(-100, 400, 100, 430);
  trc_handle vec = b.last();
  int32_t vec_box[4];
  ASSERT_EQ(obstacle_box(&vec, LINE_STOP_TRACE, 2, 1, vec_box), 1);
  const point_row horizontal{1 | OPEN_VIA, -350, -50, 50, 2};
  // The pad's diagonal box: v 325..475, w -475..-325.
  const point_row along_v_min{4 | OPEN_VIA, 325, -425, -325, 2};
  const point_row along_w_max{8 | OPEN_VIA, -325, 325, 425, 2};
  struct {
    int32_t entry;
    bool diagonals;  // the diagonal edges cross at y = -325
  } cases[] = {{0, true}, {-325, true}, {-340, false}};
  int32_t x = 0;
  for (const auto& t : cases) {
    CNODE* l = put(2, 2, x, -350, vec_box[1], t.entry);
    stop_pad(l, 0, pad);
    stop_trace(l, 1, vec);
    line_expand(l, 0);
    std::vector<point_row> rows = points();
    EXPECT_TRUE(has(rows, horizontal)) << t.entry;
    EXPECT_EQ(has(rows, along_v_min), t.diagonals) << t.entry;
    EXPECT_EQ(has(rows, along_w_max), t.diagonals) << t.entry;
    // (The layer-1 line at the high end is the via place towards the target.)
    for (const point_row& r : rows)
      if (std::get<4>(r) == 2) {
        EXPECT_NE(std::get<1>(r), vec_box[1]) << "a hug line along the any-angle trace";
      }
    open_lists_free();
    free_stores();
  }
  // While a bus connection is routed there are no hug points.
  route_win_layer = 2;
  CNODE* l = put(2, 2, 0, -350, vec_box[1], 0);
  stop_pad(l, 0, pad);
  line_expand_near(l, 0, 1, 0);
  for (const point_row& r : points()) EXPECT_FALSE(std::get<0>(r) & OPEN_VIA);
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
