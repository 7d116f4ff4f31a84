// The bus expansion: which stored lines it handles (root lines with stops,
// lines with a grandparent) and which it leaves to the fall-back, and the
// side flags, which a nested expansion with exchanged flags gives back.
#include "engine/router/bus_expand.h"

#include <gtest/gtest.h>

#include "engine/db/design.h"
#include "engine/db/layers.h"
#include "engine/db/nets.h"
#include "engine/db/pads.h"
#include "engine/db/router_opts.h"
#include "engine/db/text.h"
#include "engine/router/line_store.h"
#include "engine/router/route_conn.h"
#include "engine/router/route_window.h"
#include "support/engine/check_boards.h"

namespace zt {
namespace {

struct BusExpandTest : ::testing::Test {
  board_builder b = check_tech();
  void SetUp() override {
    txt_pool_init();
    router_pools_init();
    grid_size = 25;
    autoroute_half_width = 10;
    autoroute_clear = 5;
    layer_dir[0] = 1;
    layer_dir[1] = 2;
    route_win_layer = 1;
  }
  void TearDown() override { free_stores(); }

  // Stores a line of side 0; its stops are copies of the given pads.
  static CNODE* put(int dir, int layer, int32_t c, int32_t low, int32_t high, int32_t entry,
                    CNODE* parent = nullptr, const pad_handle* low_pad = nullptr,
                    const pad_handle* high_pad = nullptr) {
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
    line_rec* line = line_of(node);
    if (low_pad) {
      line->low_stop = OBJ_PAD;
      line->low_handle = pad_handle_copy(pad_handle_new(), low_pad);
    }
    if (high_pad) {
      line->high_stop = OBJ_PAD;
      line->high_handle = pad_handle_copy(pad_handle_new(), high_pad);
    }
    return node;
  }
};

TEST_F(BusExpandTest, RootLineNeedsAStopWithABoxOnItsLayer) {
  b.net(3).pad(0, -400, fake_cmp(0), 0, TH);
  pad_handle th = pad_last;
  b.net(3).pad(0, 400, fake_cmp(1), 0, SMD, 0, layer_bit(1));
  pad_handle smd = pad_last;
  // Vertical lines on layer 2 between the two pads.
  EXPECT_EQ(bus_expand(put(2, 2, 0, -300, 300, 0, nullptr, &th, &smd), 1, 0), 1);
  EXPECT_EQ(bus_expand(put(2, 2, 25, -300, 300, 0, nullptr, nullptr, &th), 1, 0), 1);
  // The surface pad has no copper on layer 2: no box, nothing to follow.
  EXPECT_EQ(bus_expand(put(2, 2, 50, -300, 300, 0, nullptr, nullptr, &smd), 1, 0), 0);
  EXPECT_EQ(bus_expand(put(2, 2, 75, -300, 300, 0), 1, 0), 0);
  // A direction of its own or no direction: nothing.
  EXPECT_EQ(bus_expand(put(2, 2, 100, -300, 300, 0, nullptr, &th), 2, 0), 0);
  EXPECT_EQ(bus_expand(put(2, 2, 125, -300, 300, 0, nullptr, &th), 3, 0), 0);
}

TEST_F(BusExpandTest, LineWithoutGrandparentIsLeftToTheFallBack) {
  b.net(3).pad(1100, 0, fake_cmp(0), 0, TH);
  pad_handle th = pad_last;
  CNODE* root = put(1, 1, 0, 0, 1000, 0, nullptr, nullptr, &th);
  CNODE* child = put(2, 1, 500, 0, 800, 0, root, &th, &th);
  EXPECT_EQ(bus_expand(child, 1, 0), 0);
}

// G horizontal on y = 0 stopped by a pad at (1100, 0); P of direction 4
// leaves G at x = 900 and L runs horizontally from P's high end at
// (1000, 100). The pad is G's high-end object; whether L reaches past its
// box or not, the expansion answers 1, and the side flags keep their values
// whatever nested expansion ran.
TEST_F(BusExpandTest, GrandparentCaseKeepsTheSideFlags) {
  b.net(3).pad(1100, 0, fake_cmp(0), 0, TH);
  pad_handle th = pad_last;
  CNODE* g = put(1, 1, 0, 0, 1000, 0, nullptr, nullptr, &th);
  CNODE* p = put(4, 1, 900, 900, 1100, 900, g);
  struct {
    int32_t l_high;
    int a, b;
  } cases[] = {{1200, 64, 0}, {1100, 64, 0}, {1200, 0, 64}, {1100, 64, 64}, {1100, 0, 0}};
  int32_t y = 100;
  for (const auto& t : cases) {
    CNODE* l = put(1, 1, y++, 1000, t.l_high, 1000, p);
    route_side_a_set(t.a, 0);
    route_side_b_set(t.b, 0);
    EXPECT_EQ(bus_expand(l, 2, 0), 1) << t.l_high;
    EXPECT_EQ(route_side_a(0), t.a) << t.l_high;
    EXPECT_EQ(route_side_b(0), t.b) << t.l_high;
    EXPECT_EQ(line_of(l)->parent, p) << "the parent comes back";
  }
}

}  // namespace
}  // namespace zt
