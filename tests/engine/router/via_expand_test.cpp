// The free stretch of a probe line in the four frames (a fixed fixture in
// each direction, and seeded random boards checked with the clearance check:
// every stretch found is clear and each cut end fails one lattice step
// further), the stop objects it leaves for the stored line, and the via
// point lists.
#include "engine/router/via_expand.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "engine/db/drc.h"
#include "engine/db/dump.h"
#include "engine/db/text.h"
#include "engine/router/line_store.h"
#include "libs/pelib/blk.h"
#include "support/engine/check_boards.h"
#include "support/engine/flag_oracle.h"
#include "support/engine/random_board.h"

namespace zt {
namespace {

struct ProbeExtentTest : ::testing::Test {
  board_builder b = check_tech();
  void SetUp() override {
    txt_pool_init();
    router_pools_init();
  }
  void TearDown() override { free_stores(); }
};

// Two traces of net 2 across y = 200 and y = -300 (code 0: 20 wide,
// clearance 10): a code-0 track of net 1 keeps 30 from each. Each direction
// of probe through (ox, oy), in its own frame.
TEST_F(ProbeExtentTest, StretchInEachFrameStopsShortOfForeignCopper) {
  for (const auto& [ox, oy] : {std::pair{0, 0}, std::pair{-7000, -4000}, std::pair{5000, -12344}}) {
    b.on(1).net(2).code(0).seg(ox - 500, oy + 200, ox + 500, oy + 200);
    b.seg(ox - 500, oy - 300, ox + 500, oy - 300);
    probe_net_set(1, 0);
    struct {
      int d;
      int32_t lo, hi;          // looked at, relative to the point's position
      int ok;
      int32_t want_lo, want_hi;  // relative to the point's position
    } cases[] = {
        {2, -1000, 1000, 1, -270, 170},
        {4, -2000, 2000, 1, -540, 340},   // w = x + y: (t, t) steps w by 2
        {8, -2000, 2000, 1, -340, 540},   // v = x - y: (t, -t)
        {1, -800, 800, 1, -800, 800},     // parallel: free over its length
        {2, -100, 100, 1, -100, 100},     // nothing in reach
        {2, 180, 400, 0, 180, 400},       // the point itself is too close
    };
    for (const auto& t : cases) {
      int32_t c, p;
      line_xy_to_frame(t.d, ox, oy, &c, &p);
      if (t.ok == 0) {
        // A point within the keep-out of the upper trace.
        line_xy_to_frame(t.d, ox, oy + 190, &c, &p);
      }
      int32_t lo = p + t.lo, hi = p + t.hi;
      if (t.ok == 0) lo = p - 10, hi = p + 10;
      EXPECT_EQ(probe_extent(c, p, &lo, &hi, t.d, 1, 0), t.ok) << t.d << " at " << ox;
      if (t.ok) {
        EXPECT_EQ(lo, p + t.want_lo) << t.d << " at " << ox;
        EXPECT_EQ(hi, p + t.want_hi) << t.d << " at " << ox;
      } else {
        EXPECT_EQ(std::make_pair(lo, hi), std::make_pair(p - 10, p + 10));
      }
    }
    // The traces' own net passes them.
    probe_net_set(2, 0);
    int32_t lo = oy - 1000, hi = oy + 1000;
    EXPECT_EQ(probe_extent(ox, oy, &lo, &hi, 2, 1, 0), 1);
    EXPECT_EQ(std::make_pair(lo, hi), std::make_pair(oy - 1000, oy + 1000));
  }
  // Not a direction: 0, nothing changed.
  int32_t lo = -5, hi = 5;
  EXPECT_EQ(probe_extent(0, 0, &lo, &hi, 3, 1, 0), 0);
  EXPECT_EQ(std::make_pair(lo, hi), std::make_pair(-5, 5));
  EXPECT_TRUE(no_borrowed_bit_left());
}

// The stops of a stored line come from the copper that cut the last stretch;
// an end at the entry position records nothing when asked.
TEST_F(ProbeExtentTest, StoredLineTakesTheStopsOfItsStretch) {
  b.on(1).net(2).code(0).seg(-500, 200, 500, 200);
  b.via(0, -300, VIA);
  probe_net_set(1, 0);
  int32_t lo = -1000, hi = 1000;
  ASSERT_EQ(probe_extent(0, 0, &lo, &hi, 2, 1, 0), 1);
  EXPECT_EQ(hi, 170);
  for (int entry_end : {0, 1}) {
    line_rec r{};
    r.c = 0;
    r.high = hi;
    r.entry = entry_end ? hi : 0;
    r.cost = 5;
    r.flags = line_dir_flags(2);
    r.layer = 1;
    line_candidate cand{&r, lo + entry_end};
    CNODE* n = store_line(&cand, entry_end);
    ASSERT_NE(n, nullptr);
    line_set_stops(n, entry_end);
    const line_rec* s = line_of(n);
    EXPECT_NE(s->low_stop, 0u) << entry_end;
    EXPECT_NE(s->low_stop, LINE_STOP_TRACE) << entry_end;  // the via
    EXPECT_NE(s->low_handle, nullptr);
    if (entry_end) {
      EXPECT_EQ(s->high_stop, 0u);
      EXPECT_EQ(s->high_handle, nullptr);
    } else {
      EXPECT_EQ(s->high_stop, LINE_STOP_TRACE);
      ASSERT_NE(s->high_handle, nullptr);
      EXPECT_EQ(static_cast<trc_handle*>(s->high_handle)->kind, TRC_HOR);
    }
    // Setting the stops again replaces the handles (no leak, no double free).
    line_set_stops(n, entry_end);
  }
  free_stores();
  EXPECT_TRUE(no_borrowed_bit_left());
}

class ProbeExtentRandomTest : public ProbeExtentTest,
                              public ::testing::WithParamInterface<uint32_t> {};

TEST_P(ProbeExtentRandomTest, StretchesAreClearAndMaximal) {
  random_board_options o;
  o.kinds = {random_kind::hor, random_kind::ver, random_kind::d45, random_kind::d135,
             random_kind::vec};
  o.copper = 40;
  o.pads = 15;
  o.th = TH;
  o.smd = SMD;
  o.via = VIA;
  o.long_smd = SMD;
  o.asym_smd = SMD;
  o.cmp = fake_cmp();
  random_board(GetParam(), o);
  const std::string before = dump_design();
  std::mt19937 rng(GetParam() * 131u + 7);
  auto uni = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  const uint32_t net = 9;  // a net the board does not use
  probe_net_set(net, 0);
  int found = 0, cut = 0;
  for (int i = 0; i < 300; ++i) {
    const int d = 1 << uni(0, 3);
    const int32_t x = uni(-600, 600), y = uni(-600, 600);
    const int layer = uni(1, 2);
    int32_t c, p;
    line_xy_to_frame(d, x, y, &c, &p);
    const int step = (d == 4 || d == 8) ? 2 : 1;  // one lattice point along the line
    int32_t lo = p - step * uni(0, 500), hi = p + step * uni(0, 500);
    const int32_t in_lo = lo, in_hi = hi;
    if (!probe_extent(c, p, &lo, &hi, d, layer, 0)) continue;
    ++found;
    SCOPED_TRACE(::testing::Message() << "case " << i << " d " << d << " point " << x << ","
                                      << y << " layer " << layer);
    EXPECT_LE(lo, p);
    EXPECT_GE(hi, p);
    EXPECT_GE(lo, in_lo);
    EXPECT_LE(hi, in_hi);
    int32_t x1, y1, x2, y2;
    line_frame_to_xy(d, c, lo, &x1, &y1);
    line_frame_to_xy(d, c, hi, &x2, &y2);
    EXPECT_EQ(drc_check_seg(x1, y1, x2, y2, layer, net, 0), 1);
    // A cut end fails one lattice point further (unless the working area cut it).
    if (lo > in_lo) {
      ++cut;
      line_frame_to_xy(d, c, lo - step, &x1, &y1);
      EXPECT_EQ(drc_check_seg(x1, y1, x2, y2, layer, net, 0), 0) << "low end " << lo;
      line_frame_to_xy(d, c, lo, &x1, &y1);
    }
    if (hi < in_hi) {
      ++cut;
      line_frame_to_xy(d, c, hi + step, &x2, &y2);
      EXPECT_EQ(drc_check_seg(x1, y1, x2, y2, layer, net, 0), 0) << "high end " << hi;
    }
  }
  EXPECT_GT(found, 10);
  EXPECT_GT(cut, 10);
  EXPECT_EQ(dump_design(), before);
  EXPECT_TRUE(no_borrowed_bit_left());
}

INSTANTIATE_TEST_SUITE_P(Seeds, ProbeExtentRandomTest, ::testing::Range(1u, 7u));

TEST(ViaPoints, ListsAppendInOrderAndGoBackToThePool) {
  router_pools_init();
  via_pt* list = nullptr;
  via_pts_free(list);  // null is accepted
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < 200; ++i) via_pts_append(&list, i, -i);
    int i = 0;
    for (via_pt* p = list; p; p = p->next, ++i) EXPECT_EQ(std::make_pair(p->x, p->y), std::make_pair(i, -i));
    EXPECT_EQ(i, 200);
    EXPECT_EQ(blk_block_count(via_pt_pool), 3);  // 85 to a block
    via_pts_free(list);
    list = nullptr;
  }
}

}  // namespace
}  // namespace zt
