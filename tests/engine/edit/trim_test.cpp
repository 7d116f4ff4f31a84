// Trimming traces back to their contacts: free ends and cut-backs of every
// straight kind, any-angle segments and arcs (tables with negative
// coordinates, through the copper dump), arc cuts across angle 0, a refused
// rest that leaves the store as it was, and seeded random boards where
// trimming every object leaves no net worse connected and no borrowed bit.
#include "engine/edit/trim.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "engine/db/dump.h"
#include "engine/db/layers.h"
#include "engine/db/nets.h"
#include "engine/db/pads.h"
#include "engine/db/trc.h"
#include "engine/db/trc_query.h"
#include "engine/disp/draw.h"
#include "engine/edit/edit_record.h"
#include "engine/engine_life.h"
#include "libs/graph/geom.h"
#include "libs/graph/trig.h"
#include "libs/rtl/basetypes.h"
#include "support/engine/check_boards.h"
#include "support/engine/display_board.h"
#include "support/engine/edit_oracles.h"
#include "support/engine/flag_oracle.h"
#include "support/engine/random_board.h"
#include "support/engine/screen_check.h"
#include "support/engine/scripted_engine_backend.h"

namespace zt {
namespace {

std::vector<trc_handle> copper() {
  std::vector<trc_handle> out;
  trc_for_each(
      0, TRC_ALL,
      [](trc_handle* h, void* context) {
        static_cast<std::vector<trc_handle>*>(context)->push_back(*h);
        return 0;
      },
      &out);
  return out;
}

// The object lines of the copper dump on one layer.
std::string layer_lines(int layer) {
  const std::string all = dump_copper();
  const std::string head = "L" + std::to_string(layer) + " ";
  std::string out;
  size_t at = 0;
  while (at < all.size()) {
    const size_t end = all.find('\n', at);
    const std::string line = all.substr(at, end == std::string::npos ? end : end - at + 1);
    if (line.rfind(head, 0) == 0) out += line;
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return out;
}

// The copper lines of layer 1.
std::string copper_lines() { return layer_lines(1); }

// The layer-1 lines the given segments of net 1, code 0 would dump as: built
// on the spare layer 2 and taken off it again.
std::string copper_of(const std::vector<std::vector<int32_t>>& segs) {
  for (const auto& s : segs) EXPECT_NE(trc_insert_seg(s[0], s[1], s[2], s[3], 2, 1, 0, 0), nullptr);
  std::string lines = layer_lines(2);
  for (size_t at = 0; (at = lines.find("L2 ", at)) != std::string::npos; at += 3)
    lines[at + 1] = '1';
  trc_layer_clear(2);
  return lines;
}

struct TrimTest : ::testing::Test {
  board_builder b = check_tech();
  void via(int32_t x, int32_t y, uint32_t net = 1) {
    ASSERT_NE(pad_new(x, y, nullptr, net, VIA, 0, 0, 0, LAYER_MASK_ALL, PAD_PIN_NONE), nullptr);
  }
  void pad(int32_t x, int32_t y, uint32_t net = 1, int index = 0) {
    ASSERT_NE(pad_new(x, y, fake_cmp(index), net, TH, 0, 0, 0, LAYER_MASK_ALL, 0), nullptr);
  }
};

// A segment running past its last pad loses exactly the overhang; its first
// end, which reaches past its first pad too, loses its overhang as well. The
// same board in each straight direction and at a negative offset.
struct overhang_case {
  const char* name;
  int32_t dx, dy;  // the direction along the segment
  int32_t ox, oy;  // the board's offset
};

class TrimOverhangTest : public TrimTest, public ::testing::WithParamInterface<overhang_case> {};

TEST_P(TrimOverhangTest, RemovesThePartBeyondTheLastContacts) {
  const overhang_case& c = GetParam();
  auto at = [&](int32_t t, int32_t* x, int32_t* y) {
    *x = c.ox + c.dx * t;
    *y = c.oy + c.dy * t;
  };
  int32_t ax, ay, bx, by, px, py, qx, qy;
  at(-200, &ax, &ay);
  at(1300, &bx, &by);
  at(0, &px, &py);
  at(1000, &qx, &qy);
  pad(px, py, 1, 0);
  pad(qx, qy, 1, 1);
  b.on(1).net(1).code(0).seg(ax, ay, bx, by);
  const trc_handle h = b.last();
  EXPECT_EQ(trc_trim_free_ends(&h, 0), 1);
  const std::string want = copper_of({{px, py, qx, qy}});
  EXPECT_EQ(copper_lines(), want);
  // Both ends on pads now: nothing more to cut.
  const std::vector<trc_handle> now = copper();
  ASSERT_EQ(now.size(), 1u);
  EXPECT_EQ(trc_trim_free_ends(&now[0], 0), 0);
  EXPECT_EQ(copper_lines(), want);
  EXPECT_TRUE(no_borrowed_bit_left());
}

INSTANTIATE_TEST_SUITE_P(Kinds, TrimOverhangTest,
                         ::testing::Values(overhang_case{"Hor", 1, 0, 0, 0},
                                           overhang_case{"HorNegative", 1, 0, -9000, -4321},
                                           overhang_case{"Ver", 0, 1, -3000, 2000},
                                           overhang_case{"D45", 1, 1, -5000, -6000},
                                           overhang_case{"D135", 1, -1, 4000, -7000}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TrimTest, ATraceJunctionCountsAsAContact) {
  // Net 1: a horizontal from a pad at (-1000, -500) to (0, -500), running
  // on to (700, -500); a vertical tees in at x = 300.
  pad(-1000, -500);
  b.on(1).net(1).code(0).seg(300, -500, 300, 200);
  b.seg(-1000, -500, 700, -500);
  const trc_handle h = b.last();
  EXPECT_EQ(trc_trim_free_end(&h, 2, 0), 1);
  EXPECT_EQ(copper_lines(), copper_of({{300, -500, 300, 200}, {-1000, -500, 300, -500}}));
  // The vertical's far end touches nothing: all of it beyond the junction
  // would go from side 2, but its first end is the junction and its second
  // end free, so side 1 finds nothing to cut.
  std::vector<trc_handle> now = copper();
  for (const trc_handle& o : now)
    if ((o.kind & 0x7F) == TRC_VER) {
      EXPECT_EQ(trc_trim_free_end(&o, 1, 0), 0);
    }
  EXPECT_TRUE(no_borrowed_bit_left());
}

TEST_F(TrimTest, AFreeTraceGoesWhole) {
  b.on(1).net(1).code(0).seg(-500, -500, -100, -500);
  b.net(2).seg(-500, -300, -100, -300);  // another net beside it is no contact
  const trc_handle h = copper()[0];
  EXPECT_EQ(trc_trim_free_ends(&h, 0), 1);
  EXPECT_EQ(copper().size(), 1u);
}

TEST_F(TrimTest, CutBackFromAPadToTheFirstJunction) {
  // A horizontal starts on a pad at (-2000, -100) and meets a vertical at
  // x = -1600 and another at x = -1200; cutting its first end back removes
  // the piece from the pad to the first junction, though the pad touches
  // the end.
  pad(-2000, -100);
  b.on(1).net(1).code(0).seg(-1600, -100, -1600, 400);
  b.seg(-1200, -100, -1200, 400);
  b.seg(-2000, -100, -800, -100);
  const trc_handle h = b.last();
  EXPECT_EQ(trc_cut_back_ends(&h, 1, 0), 1);
  EXPECT_EQ(
      copper_lines(),
      copper_of({{-1600, -100, -1600, 400}, {-1200, -100, -1200, 400}, {-1600, -100, -800, -100}}));
  // Cutting the second end back (bit 1) of what is left: from x = -800 back
  // to the junction at -1200.
  std::vector<trc_handle> now = copper();
  for (const trc_handle& o : now)
    if ((o.kind & 0x7F) == TRC_HOR) {
      EXPECT_EQ(trc_cut_back_ends(&o, 2, 0), 1);
    }
  EXPECT_EQ(copper_lines(), copper_of({{-1600, -100, -1600, 400},
                                       {-1200, -100, -1200, 400},
                                       {-1600, -100, -1200, -100}}));
  EXPECT_TRUE(no_borrowed_bit_left());
}

TEST_F(TrimTest, CutBackBothEndsFollowsTheRest) {
  // Bit 0 and bit 1: the first end is cut back, then the object found at
  // the second end point (the rest) has its second end cut back.
  b.on(1).net(1).code(0).seg(-300, 0, -300, 500).seg(300, 0, 300, 500);
  b.seg(-600, 0, 600, 0);
  const trc_handle h = b.last();
  EXPECT_EQ(trc_cut_back_ends(&h, 3, 0), 1);
  EXPECT_EQ(copper_lines(),
            copper_of({{-300, 0, -300, 500}, {300, 0, 300, 500}, {-300, 0, 300, 0}}));
}

TEST_F(TrimTest, AnyAngleSegmentTrimmedAtAVia) {
  pad(-1000, -1000);
  via(-400, -700);  // on the line from (-1000, -1000) with slope 1/2
  b.on(1).net(1).code(0).seg(-1000, -1000, 0, -500);
  const trc_handle h = b.last();
  ASSERT_EQ(h.kind & 0x7F, TRC_VEC);
  EXPECT_EQ(trc_trim_free_ends(&h, 0), 1);
  EXPECT_EQ(copper_lines(), copper_of({{-1000, -1000, -400, -700}}));
}

TEST_F(TrimTest, ArcCutBetweenItsOwnEndsRemovesIt) {
  b.on(1).net(1).code(0).arc(-500, -500, 200, 0, 5760);
  const trc_handle h = b.last();
  garc* g = trc_arc_copy(&h);
  int32_t xs, ys, xe, ye;
  arc_end_pnts(g, &xs, &ys, &xe, &ye);
  arc_free(g);
  EXPECT_EQ(trc_arc_cut_between(xs, ys, xe, ye, 1, 1, 0, 0, 0), 1);
  EXPECT_TRUE(copper().empty());
  // No arc through both points: nothing.
  EXPECT_EQ(trc_arc_cut_between(xs, ys, xe, ye, 1, 1, 0, 0, 0), 0);
}

TEST_F(TrimTest, ArcAcrossAngleZeroCutInTheMiddle) {
  // From -90 to +90 degrees; cut from -1000 to +1000 (1/64 degree).
  b.on(1).net(1).code(0).arc(-300, 200, 400, -5760, 11520);
  b.on(2).arc(-300, 200, 400, -5760, 4760).arc(-300, 200, 400, 1000, 4760);
  std::string want = layer_lines(2);
  for (size_t at = 0; (at = want.find("L2 ", at)) != std::string::npos; at += 3) want[at + 1] = '1';
  trc_layer_clear(2);
  const trc_handle h = copper()[0];
  EXPECT_EQ(trc_arc_cut(&h, 1000, -1000, 1, 1, 0, 0, 0), 1);
  EXPECT_EQ(copper_lines(), want);

  // Between two points of the arc: the point below the x axis has the
  // direction angle 23040 - a, taken into the arc's span as -a.
  trc_layer_clear(1);
  b.on(1).arc(-300, 200, 400, -5760, 11520);
  int32_t x1, y1, x2, y2, a1, a2;
  pnt_on_circle(-300, 200, 400, -1000, &x1, &y1);
  pnt_on_circle(-300, 200, 400, 1000, &x2, &y2);
  pnt_dist_angle(-300, 200, x1, y1, nullptr, &a1);
  pnt_dist_angle(-300, 200, x2, y2, nullptr, &a2);
  ASSERT_GT(a1, 11520);
  EXPECT_EQ(trc_arc_cut_between(x1, y1, x2, y2, 1, 1, 0, 0, 0), 1);
  const std::vector<trc_handle> now = copper();
  ASSERT_EQ(now.size(), 2u);
  std::vector<std::pair<int, int>> spans;
  for (const trc_handle& o : now) {
    garc* g = trc_arc_copy(&o);
    spans.emplace_back(g->start, g->end);
    arc_free(g);
  }
  std::sort(spans.begin(), spans.end());
  EXPECT_EQ(spans[0], (std::pair<int, int>{-5760, a1 - 23040}));
  EXPECT_EQ(spans[1], (std::pair<int, int>{a2, 5760}));
}

TEST_F(TrimTest, ArcFreeEndTrimmedAtAVia) {
  // A quarter arc from 0 to 90 degrees around (0, 0), radius 500, with
  // vias at its start and at 45 degrees: the part beyond 45 degrees goes.
  b.on(1).net(1).code(0).arc(0, 0, 500, 0, 5760);
  const trc_handle h = b.last();
  via(500, 0);
  int32_t x, y;
  pnt_on_circle(0, 0, 500, 2880, &x, &y);
  via(x, y);
  EXPECT_EQ(trc_trim_free_end(&h, 2, 0), 1);
  const std::vector<trc_handle> now = copper();
  ASSERT_EQ(now.size(), 1u);
  garc* g = trc_arc_copy(&now[0]);
  EXPECT_EQ(g->start, 0);
  EXPECT_NEAR(g->end, 2880, 2);
  arc_free(g);
}

// The plain cut puts the object back whole when a rest cannot be stored
// (its place on the line is taken): the store is as it was.
TEST_F(TrimTest, RefusedRestLeavesTheStoreUnchanged) {
  b.on(1).net(2).code(0).seg(600, 0, 700, 0);  // another net, starts at 600
  b.net(1).seg(0, 0, 1000, 0);
  const trc_handle h = b.last();
  const std::string before = dump_design();
  EXPECT_EQ(trim_cut_plain(&h, 100, 0, 600, 0, 1, 1, 0, 0, 0, 0), 0);
  EXPECT_EQ(dump_design(), before);
  // Through a trim: a pad at 600 is the first contact, so side 1 would
  // remove 0..600 and put back 600..1000, whose place is taken.
  pad(600, 0);
  const std::string with_pad = dump_design();
  EXPECT_EQ(trc_trim_free_end(&h, 1, 0), 0);
  EXPECT_EQ(dump_design(), with_pad);
  EXPECT_EQ(std::string(trc_store_check()), "");
  EXPECT_TRUE(no_borrowed_bit_left());
}

// Each trim runs on the edit record: a cut is committed once with the copper
// mask; a trim that cuts nothing or is refused is rolled back; inside a
// command's record the trim joins it, and the command's rollback undoes it.
TEST_F(TrimTest, TrimsRunOnTheEditRecord) {
  pad(0, 0);
  pad(1000, 0, 1, 1);
  b.on(1).net(1).code(0).seg(0, 0, 1300, 0);
  const std::string before = dump_design();
  trc_handle h = b.last();
  const uint64_t commits = edit_stats_get().commits, rollbacks = edit_stats_get().rollbacks;
  {
    edit_scope command;
    EXPECT_EQ(trc_trim_free_ends(&h, 0), 1);
    EXPECT_EQ(copper_lines(), copper_of({{0, 0, 1000, 0}}));
    command.rollback();
  }
  EXPECT_EQ(dump_design(), before);
  EXPECT_EQ(edit_depth(), 0);
  h = copper()[0];
  EXPECT_EQ(trc_trim_free_ends(&h, 0), 1);
  EXPECT_EQ(edit_stats_get().commits, commits + 1);  // one outermost commit
  EXPECT_EQ(edit_stats_get().last_mask & OBJ_TRC, OBJ_TRC);
  // Nothing more to cut: rolled back, the store as it was.
  const std::string trimmed = dump_design();
  h = copper()[0];
  EXPECT_EQ(trc_trim_free_ends(&h, 0), 0);
  EXPECT_EQ(dump_design(), trimmed);
  EXPECT_GT(edit_stats_get().rollbacks, rollbacks);
  EXPECT_EQ(edit_depth(), 0);
}

// A cut registered in place of the plain one receives the window.
int calls = 0;
int32_t got[4];
int record_cut(const trc_handle*, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int, uint32_t,
               int, int, int, int) {
  ++calls;
  got[0] = x1, got[1] = y1, got[2] = x2, got[3] = y2;
  return 1;
}

TEST_F(TrimTest, TheRegisteredCutTakesTheWindow) {
  pad(-100, -100);
  b.on(1).net(1).code(0).seg(-100, -100, -100, 400);
  const trc_handle h = b.last();
  calls = 0;
  const trim_cut_along_fn old = trim_cut_along_set(record_cut);
  EXPECT_EQ(trc_trim_free_end(&h, 2, 0), 1);
  trim_cut_along_set(old);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(got[0], -100);
  EXPECT_EQ(got[1], -100);
  EXPECT_EQ(got[2], -100);
  EXPECT_EQ(got[3], 400);
}

// With drawing on, what a trim removes is erased and what it puts back is
// drawn: the view equals a fresh redraw afterwards.
class TrimScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_start();
    display_board(4);
    ui.set_view_mapping(-200, -200, 1000);
    ui.paint();
  }
  void TearDown() override { engine_exit(0); }
  scripted_engine_backend ui;
};

TEST_F(TrimScreen, TrimsDrawWhatTheyChange) {
  pad_handle* v = pad_new(100, 1500, nullptr, 3, 240, 0, 0, 0, LAYER_MASK_ALL, PAD_PIN_NONE);
  ASSERT_NE(v, nullptr);
  pad_draw(v);
  v = pad_new(900, 1500, nullptr, 3, 240, 0, 0, 0, LAYER_MASK_ALL, PAD_PIN_NONE);
  ASSERT_NE(v, nullptr);
  pad_draw(v);
  trc_handle* h = trc_insert_seg(-100, 1500, 1300, 1500, 1, 3, 0, 0);
  ASSERT_NE(h, nullptr);
  const trc_handle seg = *h;
  trc_draw(&seg, 0);
  garc* g = arc_new(600, 800, 300, 0, 11520);
  h = trc_store_arc(g, 1, 3, 0, 0);
  arc_free(g);
  ASSERT_NE(h, nullptr);
  const trc_handle arc = *h;
  trc_draw(&arc, 0);
  ASSERT_EQ(screen_check(ui), "");
  EXPECT_EQ(trc_trim_free_ends(&seg, 1), 1);
  EXPECT_EQ(screen_check(ui), "");
  EXPECT_EQ(trc_arc_cut(&arc, 2000, 4000, 1, 3, 0, 0, 1), 1);
  EXPECT_EQ(screen_check(ui), "");
  EXPECT_TRUE(no_borrowed_bit_left());
}

// Seeded random boards: trimming the free ends of every object never leaves
// a net worse connected, leaves the store sound and no borrowed bit.
class TrimRandomTest : public TrimTest, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(TrimRandomTest, ConnectivityNotWorse) {
  random_board_options o;
  o.kinds = {random_kind::hor,  random_kind::ver, random_kind::d45,
             random_kind::d135, random_kind::vec, random_kind::arc};
  o.pad_mix = random_pads::plain;
  o.th = TH;
  o.smd = SMD;
  o.via = VIA;
  o.cmp = fake_cmp();
  random_board(GetParam(), o);
  const net_groups before = net_groups_now();
  int cut = 0;
  for (const trc_handle& h : copper()) {
    // Objects cut before may be gone: trim only what is still stored.
    bool stored = false;
    for (const trc_handle& n : copper()) stored |= n.rec == h.rec;
    if (!stored) continue;
    cut += trc_trim_free_ends(&h, 0);
    ASSERT_EQ(std::string(trc_store_check()), "");
  }
  EXPECT_GT(cut, 0);
  EXPECT_EQ(connectivity_loss(before, net_groups_now()), "");
  EXPECT_TRUE(no_borrowed_bit_left());
}

// Cutting back removes copper between contacts on purpose, so connectivity
// may get worse; the store stays sound and no borrowed bit is left.
TEST_P(TrimRandomTest, CutBackKeepsTheStoreSound) {
  random_board_options o;
  o.kinds = {random_kind::hor, random_kind::ver, random_kind::d45, random_kind::d135};
  o.pad_mix = random_pads::plain;
  o.th = TH;
  o.smd = SMD;
  o.via = VIA;
  o.cmp = fake_cmp();
  random_board(GetParam(), o);
  int cut = 0;
  for (const trc_handle& h : copper()) {
    bool stored = false;
    for (const trc_handle& n : copper()) stored |= n.rec == h.rec;
    if (!stored) continue;
    cut += trc_cut_back_ends(&h, 3, 0);
    ASSERT_EQ(std::string(trc_store_check()), "");
  }
  EXPECT_GT(cut, 0);
  EXPECT_TRUE(no_borrowed_bit_left());
}

INSTANTIATE_TEST_SUITE_P(Seeds, TrimRandomTest, ::testing::Range(1u, 11u));

}  // namespace
}  // namespace zt
