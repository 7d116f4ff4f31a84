// Pushing a segment to the other active layer: between through-hole pads
// (no vias), next to a surface pad (the stretch stops where a via fits), a
// via on the segment that becomes useless or is widened, four layers (the
// via codes of the spans), the planning steps, refusals that leave the
// design as it was, and seeded random pushes against the editing oracles.
#include "engine/edit/layer_push.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/db/contacts.h"
#include "engine/db/design.h"
#include "engine/db/layers.h"
#include "engine/db/sizes.h"
#include "engine/db/tech.h"
#include "engine/edit/edit_record.h"
#include "engine/edit/via_edit.h"
#include "trace_bulk_fixture.h"
#include "via_test_boards.h"

namespace zt {
namespace {

using strings = std::vector<std::string>;

class LayerPush : public TraceBulk {
 protected:
  void SetUp() override {
    TraceBulk::SetUp();
    route_layer_1 = 1;
    route_layer_2 = 2;
  }
  // Pushes and checks what every push must leave behind.
  int push(int32_t x, int32_t y, int layer) {
    const std::string before = dump();
    const int r = trc_layer_push(x, y, layer);
    if (!r) {
      EXPECT_EQ(dump(), before) << "a refused push changed the design";
    }
    EXPECT_TRUE(no_borrowed_bit_left());
    EXPECT_EQ(joinable_pairs(), "");
    return r;
  }
};

TEST_F(LayerPush, BetweenThroughHolePadsTheSegmentMovesWithoutVias) {
  b.net(1).pad(-600, 0, fake_cmp(0), 0, TH).pad(600, 0, fake_cmp(1), 0, TH);
  b.on(1).seg(-600, 0, 600, 0);
  ui.paint();
  conn_dirty = 0;
  EXPECT_EQ(push(0, 10, 1), 1);
  EXPECT_EQ(pieces(), (strings{"L2 N1 (-600,0)-(600,0)"}));
  EXPECT_EQ(pads_now().size(), 2u);
  EXPECT_EQ(conn_dirty, 1);
  EXPECT_EQ(screen_check(ui), "");
  // And back from layer 2 to layer 1.
  EXPECT_EQ(push(0, 0, 2), 1);
  EXPECT_EQ(pieces(), (strings{"L1 N1 (-600,0)-(600,0)"}));
  EXPECT_EQ(screen_check(ui), "");
}

TEST_F(LayerPush, TheStretchEndsWhereTheTargetLayerIsTaken) {
  b.net(1).pad(-600, 0, fake_cmp(0), 0, TH).pad(600, 0, fake_cmp(1), 0, TH);
  b.on(1).seg(-600, 0, 600, 0);
  b.net(2).on(2).seg(300, -300, 300, 300);  // net 2 crosses on layer 2 at x = 300
  ui.paint();
  EXPECT_EQ(push(0, 0, 1), 1);
  // Layer 2 takes the part up to the last grid point before the crossing;
  // a via joins the two layers there.
  EXPECT_EQ(pieces(), (strings{"L1 N1 (240,0)-(600,0)", "L2 N1 (-600,0)-(240,0)",
                               "L2 N2 (300,-300)-(300,300)"}));
  EXPECT_EQ(pads_now(),
            (strings{"(-600,0) c1 t0 m4294967295 f0 N1 pad", "(240,0) c240 t0 m3 f0 N1 via",
                     "(600,0) c1 t0 m4294967295 f0 N1 pad"}));
  EXPECT_EQ(screen_check(ui), "");
}

// A via of the net beside the place where the stretch would end takes that
// place: the new via goes to the grid point before it instead of over it.
TEST_F(LayerPush, TheStretchDoesNotEndOverAViaOfItsNet) {
  b.net(1).pad(-600, 0, fake_cmp(0), 0, TH).pad(600, 0, fake_cmp(1), 0, TH);
  b.on(1).seg(-600, 0, 600, 0).via(255, 28, VIA);
  b.net(2).on(2).seg(300, -300, 300, 300);
  ui.paint();
  const net_groups groups = net_groups_now();
  EXPECT_EQ(push(0, 0, 1), 1);
  EXPECT_EQ(overlapping_vias(), "");
  EXPECT_EQ(pieces(), (strings{"L1 N1 (180,0)-(600,0)", "L2 N1 (-600,0)-(180,0)",
                               "L2 N2 (300,-300)-(300,300)"}));
  const strings p = pads_now();
  EXPECT_NE(std::find(p.begin(), p.end(), "(180,0) c240 t0 m3 f0 N1 via"), p.end())
      << ::testing::PrintToString(p);
  EXPECT_EQ(connectivity_loss(groups, net_groups_now()), "");
  EXPECT_EQ(screen_check(ui), "");
}

TEST_F(LayerPush, ADiagonalSegmentIsPushedAlongItsLine) {
  b.net(1).pad(-600, -600, fake_cmp(0), 0, TH).pad(600, 600, fake_cmp(1), 0, TH);
  b.on(1).seg(-600, -600, 600, 600);
  b.net(2).on(2).seg(300, -300, 300, 900);  // crosses the diagonal on layer 2 at x = 300
  ui.paint();
  const net_groups groups = net_groups_now();
  EXPECT_EQ(push(0, 10, 1), 1);
  strings net1;
  for (const std::string& p : pieces())
    if (p.find(" N1 ") != std::string::npos) net1.push_back(p);
  EXPECT_EQ(net1, (strings{"L1 N1 (240,240)-(600,600)", "L2 N1 (-600,-600)-(240,240)"}));
  const strings p = pads_now();
  EXPECT_NE(std::find(p.begin(), p.end(), "(240,240) c240 t0 m3 f0 N1 via"), p.end())
      << ::testing::PrintToString(p);
  EXPECT_EQ(connectivity_loss(groups, net_groups_now()), "");
  EXPECT_EQ(screen_check(ui), "");
}

TEST_F(LayerPush, NextToASurfacePadTheStretchStopsWhereAViaFits) {
  b.net(1).pad(-600, 0, fake_cmp(0), 0, SMD, 0, layer_bit(1)).pad(600, 0, fake_cmp(1), 0, TH);
  b.on(1).seg(-600, 0, 600, 0);
  ui.paint();
  const net_groups groups_before = net_groups_now();
  EXPECT_EQ(push(0, 0, 1), 1);
  // The surface pad keeps its piece on layer 1 up to the first grid point
  // where a via fits beside it.
  EXPECT_EQ(pieces(), (strings{"L1 N1 (-600,0)-(-540,0)", "L2 N1 (-540,0)-(600,0)"}));
  EXPECT_EQ(pads_now(), (strings{"(-540,0) c240 t0 m3 f0 N1 via", "(-600,0) c2 t0 m1 f0 N1 pad",
                                 "(600,0) c1 t0 m4294967295 f0 N1 pad"}));
  EXPECT_EQ(connectivity_loss(groups_before, net_groups_now()), "");
  EXPECT_EQ(screen_check(ui), "");
}

TEST_F(LayerPush, AViaThatBecomesUselessDisappears) {
  b.net(1).pad(-600, 0, fake_cmp(0), 0, TH).pad(600, 0, fake_cmp(1), 0, TH);
  b.on(1).seg(-600, 0, 600, 0).via(0, 0, VIA);
  ui.paint();
  EXPECT_EQ(push(120, 0, 1), 1);
  EXPECT_EQ(pieces(), (strings{"L2 N1 (-600,0)-(600,0)"}));
  EXPECT_EQ(pads_now().size(), 2u) << ::testing::PrintToString(pads_now());
  EXPECT_EQ(screen_check(ui), "");
}

TEST_F(LayerPush, OnFourLayersNewViasGetTheCodeOfTheirSpan) {
  struct row {
    int to;  // the second routing layer
    strings vias;
  };
  const row rows[] = {
      // Top to bottom: the whole stack (type 2), code 240.
      {2, {"(-540,0) c240 t2 m15 f0 N1 via", "(540,0) c240 t2 m15 f0 N1 via"}},
      // Top to the first inner layer (layer 4): half the stack (type 0), 248.
      {4, {"(-540,0) c248 t0 m9 f0 N1 via", "(540,0) c248 t0 m9 f0 N1 via"}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.to);
    trc_store_clear();
    pad_store_clear();
    four_layers();
    b.layers(4);
    route_layer_2 = r.to;
    b.net(1).pad(-600, 0, fake_cmp(0), 0, SMD, 0, layer_bit(1));
    b.pad(600, 0, fake_cmp(1), 0, SMD, 0, layer_bit(1));
    b.on(1).seg(-600, 0, 600, 0);
    ui.paint();
    EXPECT_EQ(push(0, 0, 1), 1);
    const std::string l = "L" + std::to_string(r.to);
    EXPECT_EQ(pieces(), (strings{"L1 N1 (-600,0)-(-540,0)", "L1 N1 (540,0)-(600,0)",
                                 l + " N1 (-540,0)-(540,0)"}));
    strings vias;
    for (const std::string& p : pads_now())
      if (p.find(" via") != std::string::npos) vias.push_back(p);
    EXPECT_EQ(vias, r.vias);
    EXPECT_EQ(screen_check(ui), "");
  }
}

TEST_F(LayerPush, AViaStillConnectedElsewhereIsWidenedToTheTargetLayer) {
  four_layers();
  b.layers(4);
  // The via spans layers 1 and 4 (type 0) and carries a trace on layer 4.
  b.net(1).pad(-600, 0, fake_cmp(0), 0, TH).pad(600, 0, fake_cmp(1), 0, TH);
  b.pad(0, 600, fake_cmp(2), 0, TH);
  b.on(1).seg(-600, 0, 600, 0).on(4).seg(0, 0, 0, 600).via(0, 0, 248, 0);
  ui.paint();
  const net_groups groups_before = net_groups_now();
  EXPECT_EQ(push(120, 0, 1), 1);
  EXPECT_EQ(pieces(), (strings{"L2 N1 (-600,0)-(600,0)", "L4 N1 (0,0)-(0,600)"}));
  const strings p = pads_now();
  EXPECT_NE(std::find(p.begin(), p.end(), "(0,0) c240 t2 m15 f0 N1 via"), p.end())
      << ::testing::PrintToString(p);
  EXPECT_EQ(connectivity_loss(groups_before, net_groups_now()), "");
  EXPECT_EQ(screen_check(ui), "");
}

TEST_F(LayerPush, FindingAViaPositionStepsTowardsThePushPoint) {
  b.net(1).on(1).seg(-600, 0, 600, 0);
  b.net(2).on(2).seg(-620, -300, -620, 300);  // no via fits at x = -600
  struct row {
    int32_t from;  // the starting point on the segment
    int32_t push;  // the push point
    int direction;
    int result;
    int32_t x;  // where it ends
  };
  const row rows[] = {
      {-600, 0, 1, 1, -540},     // one grid step on
      {-600, -480, 1, 1, -540},  // the step just before the push point
      {-600, -540, 1, 0, -600},  // reaching the push point: none
      {-590, 0, 1, 1, -540},     // off the grid: the grid point behind it first
      {-610, 0, 1, 1, -540},     // snapped beyond it: one step back first
      {300, 0, 0, 1, 300},       // fits where it is
  };
  trc_handle* t = trc_find_near(0, 0, 1, 1, TRC_HOR);
  ASSERT_NE(t, nullptr);
  for (const row& r : rows) {
    SCOPED_TRACE(r.from);
    SCOPED_TRACE(r.push);
    int32_t x = r.from, y = 0;
    EXPECT_EQ(push_via_find(t, &x, &y, r.push, 0, 1, 2, r.direction), r.result);
    if (r.result) {
      EXPECT_EQ(x, r.x);
      EXPECT_EQ(y, 0);
    }
  }
  trc_handle_free(t);
}

TEST_F(LayerPush, Refusals) {
  b.net(1).pad(-600, 0, fake_cmp(0), 0, TH).pad(600, 0, fake_cmp(1), 0, TH);
  b.on(1).seg(-600, 0, 600, 0);
  b.net(2).on(2).seg(-700, 0, 700, 0);  // layer 2 taken along the whole segment
  ui.paint();
  const uint64_t commits = edit_stats_get().commits;
  EXPECT_EQ(push(0, 0, 1), 0);
  EXPECT_EQ(push(0, 200, 1), 0);  // no segment near the point
  EXPECT_EQ(push(0, 0, 3), 0);    // no such layer
  EXPECT_EQ(edit_stats_get().commits, commits);
  EXPECT_EQ(screen_check(ui), "");
}

// ---- Seeded random boards ----------------------------------------------------------

class LayerPushRandom : public LayerPush, public ::testing::WithParamInterface<random_case> {};

// A random point on a random straight segment of the routing layers.
struct pick {
  int32_t x, y;
  int layer;
};
bool random_pick(std::mt19937& rng, pick* out) {
  std::vector<trc_handle> segs;
  for (int layer : {1, 2}) {
    trc_for_each(
        layer, TRC_STRAIGHT,
        [](trc_handle* h, void* context) {
          static_cast<std::vector<trc_handle>*>(context)->push_back(*h);
          return 0;
        },
        &segs);
  }
  if (segs.empty()) return false;
  const trc_handle& h = segs[rng() % segs.size()];
  int32_t x1, y1, x2, y2;
  trc_seg_ends(&h, &x1, &y1, &x2, &y2);
  const int64_t steps =
      std::max<int64_t>(1, std::max(std::llabs(int64_t(x2) - x1), std::llabs(int64_t(y2) - y1)));
  const int64_t k = static_cast<int64_t>(rng() % static_cast<uint64_t>(steps + 1));
  out->x = static_cast<int32_t>(x1 + (int64_t(x2) - x1) * k / steps);
  out->y = static_cast<int32_t>(y1 + (int64_t(y2) - y1) * k / steps);
  out->layer = static_cast<int>(h.layer);
  return true;
}

TEST_P(LayerPushRandom, NoViolationNoLostConnectionNoBitLeft) {
  const random_case c = GetParam();
  random_via_board(c.seed, c.layers, c.layer_changes);
  std::mt19937 rng(c.seed);
  ui.paint();
  const auto lines = [](const std::string& t) { return std::count(t.begin(), t.end(), '\n'); };
  int pushed = 0;
  for (int step = 0; step < 6; ++step) {
    SCOPED_TRACE(step);
    pick p;
    if (!random_pick(rng, &p)) break;
    const drc_findings before = findings();
    const net_groups groups = net_groups_now();
    const std::string joinable_text = joinable_pairs();
    const auto joinable_before = lines(joinable_text);
    const std::string overlapping = overlapping_vias();
    const std::string dump_before = dump();
    const int r = trc_layer_push(p.x, p.y, p.layer);
    if (r == 0) {
      EXPECT_EQ(dump(), dump_before);
    } else {
      ++pushed;
      const drc_findings after = findings();
      EXPECT_EQ(moved_findings(before, after), "")
          << "push at (" << p.x << "," << p.y << ") on " << p.layer << "\n"
          << dump_before << "----\n"
          << dump() << "====\n"
          << after.report;
    }
    EXPECT_EQ(connectivity_loss(groups, net_groups_now()), "")
        << "push at (" << p.x << "," << p.y << ") on " << p.layer << "\n"
        << dump_before << "----\n"
        << dump();
    EXPECT_LE(lines(joinable_pairs()), joinable_before)
        << "push at (" << p.x << "," << p.y << ") on " << p.layer << ": "
        << new_lines(joinable_text, joinable_pairs());
    EXPECT_EQ(new_lines(overlapping, overlapping_vias()), "")
        << "push at (" << p.x << "," << p.y << ") on " << p.layer << "\n"
        << dump_before << "----\n"
        << dump();
    EXPECT_TRUE(no_borrowed_bit_left());
  }
  EXPECT_GT(pushed, 0) << "nothing pushed";
}

// The screen after every push equals a fresh redraw (no batch check here: it
// changes what a redraw shows).
class LayerPushScreen : public LayerPush, public ::testing::WithParamInterface<random_case> {};

TEST_P(LayerPushScreen, TheScreenFollowsEveryPush) {
  const random_case c = GetParam();
  random_via_board(c.seed, c.layers, c.layer_changes);
  std::mt19937 rng(c.seed + 100);
  ui.paint();
  for (int step = 0; step < 8; ++step) {
    SCOPED_TRACE(step);
    pick p;
    if (!random_pick(rng, &p)) break;
    if (trc_layer_push(p.x, p.y, p.layer)) {
      EXPECT_EQ(screen_check(ui), "") << "push at (" << p.x << "," << p.y << ") on " << p.layer;
    } else {
      // A push refused after it began was rolled back, and the rollback asked
      // the front end for a full redraw: the view repaints.
      ui.paint();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, LayerPushRandom, ::testing::ValuesIn(random_cases()), case_name);
INSTANTIATE_TEST_SUITE_P(Seeds, LayerPushScreen, ::testing::ValuesIn(screen_cases()), case_name);

}  // namespace
}  // namespace zt
