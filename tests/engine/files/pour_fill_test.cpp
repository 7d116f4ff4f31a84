// The fill of a pour: cut-outs keep every object of another net at the
// clearance check's distance, thermal spokes join the pads of the pour's net,
// islands without a pad or via of the net are dropped, the holes of an island
// are joined into one contour that covers the same area, and the points per
// circle set the points of the round parts.
#include "engine/files/pour_fill.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/checks/drc_batch.h"
#include "engine/db/drc.h"
#include "engine/db/pads.h"
#include "engine/db/trc.h"
#include "engine/db/trc_query.h"
#include "engine/db/trc_rel.h"
#include "libs/graph/dist.h"
#include "libs/graph/geom.h"
#include "libs/graph/isect.h"
#include "libs/graph/polymerge.h"
#include "libs/rtl/basetypes.h"
#include "support/engine/check_boards.h"

namespace zt {
namespace {

constexpr int POUR = 3;  // the pours' trace code: 8 wide
constexpr int32_t SIDE = 2000;

gpoly* polygon(const std::vector<pt>& points) {
  gpnt* head = nullptr;
  gpnt* tail = nullptr;
  for (const pt& p : points) tail = pnt_insert(&head, tail, p.x, p.y);
  gpoly* p = poly_new(head);
  pnt_free_list(&head);
  return p;
}

gpoly* square(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  return polygon({{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}});
}

int count_points(const glist* list) {
  int n = 0;
  for (const glist* l = list; l; l = l->next) n += list_count(l->item->pnts);
  return n;
}

// Whether (x, y) lies within two units of an edge of the contours.
bool near_an_edge(const glist* contours, int32_t x, int32_t y) {
  for (const glist* l = contours; l; l = l->next)
    for (const gpnt* p = l->item->pnts; p; p = p->next) {
      const gpnt* q = p->next ? p->next : l->item->pnts;
      gseg s{};
      s.tag = GSEG_TAG;
      seg_set(&s, p->x, p->y, q->x, q->y);
      if (pnt_seg_dist2(x, y, &s) < 4) return true;
    }
  return false;
}

struct PourFill : ::testing::Test {
  board_builder b = check_tech(2);
  pour_fill_params params;
  pour_fill_stats stats;
  trc_handle pour{};

  void SetUp() override {
    b.trace_code(POUR, 8, 10);
    drc_marks_init();
    params.layer = 1;
    params.net = 1;
    params.code = POUR;
    params.min_clear = 12;
    params.thermal = 6;
    params.arc_points = 16;
  }

  // Fills the square pour of net 1 on layer 1 and stores it.
  const glist* fill_and_store() {
    gpoly* outline = square(0, 0, SIDE, SIDE);
    glist* fill = pour_fill_build(outline, params, &stats);
    trc_handle* h = trc_store_poly(outline, fill, 1, 1, POUR, 0, 0, 0, params.min_clear, 6);
    EXPECT_NE(h, nullptr);
    if (h) trc_handle_copy(&pour, h);
    return fill;
  }

  bool copper_at(int32_t x, int32_t y) const {
    const auto* p = static_cast<const trc_poly*>(pour.rec);
    return pnt_in_poly_list(x, y, p->outline, p->fill) != 0;
  }
};

std::vector<pad_handle> all_pads() {
  std::vector<pad_handle> v;
  pad_for_each(
      [](pad_handle* h, void* sink) {
        static_cast<std::vector<pad_handle>*>(sink)->push_back(*h);
        return 0;
      },
      &v);
  return v;
}

TEST_F(PourFill, CutOutsKeepTheClearanceAndSpokesJoinThePadsOfTheNet) {
  // Copper of net 2 of every kind, pads and vias of nets 2 and 3 and of no
  // net, and pads and a via of the pour's net.
  b.on(1).net(2).seg(300, 300, 900, 300).seg(300, 500, 700, 900).vec(1000, 300, 1400, 520);
  b.arc(1500, 1400, 100, 0, ANGLE_180);
  b.via(600, 1200, VIA).pad(1200, 1200, fake_cmp(0), 0, TH);
  b.net(3).pad(1650, 700, fake_cmp(1), 0, SMD, 0, 1u);
  b.pad(1650, 1000, fake_cmp(5), 0, SMD, ANGLE_45, 1u);  // turned: cut around its turned box
  b.net(NO_NET).pad(1700, 300, fake_cmp(2), 0, TH);
  b.net(1).pad(400, 1600, fake_cmp(3), 0, TH).pad(900, 1600, fake_cmp(4), 0, SMD, 0, 1u);
  b.via(1300, 1700, VIA);
  const int64_t failures = poly_trace_failures;
  const glist* fill = fill_and_store();
  ASSERT_NE(fill, nullptr);
  EXPECT_EQ(poly_trace_failures, failures);
  EXPECT_EQ(stats.failures, 0);
  EXPECT_EQ(stats.thermals, 2);  // the two pads; the via of the net is solid
  // One island, its holes joined into its one contour.
  EXPECT_EQ(stats.islands, 1);
  EXPECT_EQ(list_count(fill), 1);
  EXPECT_EQ(stats.points, count_points(fill));

  // Every object of another net is apart from the pour; the pads and via
  // of its net are joined to it.
  for (const trc_handle& h : b.stored()) {
    if (h.kind == TRC_POLY) continue;
    EXPECT_EQ(trc_overlap(&pour, &h), REL_APART) << int(h.kind);
  }
  for (const pad_handle& p : all_pads())
    EXPECT_EQ(trc_pad_relation(&pour, &p), p.pad->net == 1 ? REL_CONNECTED : REL_APART)
        << p.x << "," << p.y;
  // The clearance check finds nothing, from the pour's side or the pads'.
  drc_batch_running_set(1);
  EXPECT_EQ(drc_check_trc(&pour), 1);
  drc_batch_running_set(0);
  for (const pad_handle& p : all_pads()) EXPECT_EQ(drc_check_pad(&p, 0), 1) << p.x << "," << p.y;

  // The through-hole pad of the net has a gap around it with a spoke along
  // each axis; the via of the net sits in solid copper.
  const int32_t gap = 30 + 4 + 12 + 2;  // corner, half the pour's width, clearance, margin
  EXPECT_FALSE(copper_at(400 + gap / 2 + 10, 1600 + gap / 2 + 10));
  EXPECT_TRUE(copper_at(400 + gap, 1600));
  EXPECT_TRUE(copper_at(400, 1600 - gap));
  EXPECT_TRUE(copper_at(400, 1600));
  EXPECT_TRUE(copper_at(1300 + 30, 1700 + 30));
}

TEST_F(PourFill, IslandsWithoutAPadOrViaOfTheNetAreDropped) {
  // Two traces of net 2 across the whole pour cut it into three strips; a
  // via of the pour's net stands in the middle one.
  b.on(1).net(2).seg(-100, 700, SIDE + 100, 700).seg(-100, 1300, SIDE + 100, 1300);
  b.net(1).via(1000, 1000, VIA);
  const glist* fill = fill_and_store();
  ASSERT_NE(fill, nullptr);
  EXPECT_EQ(stats.islands, 1);
  EXPECT_EQ(stats.islands_dropped, 2);
  EXPECT_EQ(list_count(fill), 1);
  EXPECT_TRUE(copper_at(500, 1000));
  EXPECT_FALSE(copper_at(500, 300));
  EXPECT_FALSE(copper_at(500, 1700));

  params.keep_islands = true;
  gpoly* outline = square(0, 0, SIDE, SIDE);
  glist* kept = pour_fill_build(outline, params, &stats);
  EXPECT_EQ(stats.islands, 3);
  EXPECT_EQ(stats.islands_dropped, 0);
  EXPECT_EQ(list_count(kept), 3);
  EXPECT_TRUE(pnt_in_poly_list(500, 300, outline, kept));
  poly_list_free(&kept);
  poly_free(outline);
}

TEST_F(PourFill, PointsPerCircleSetThePointsOfTheRoundParts) {
  b.on(1).net(2).via(1000, 1000, VIA);
  b.net(1).via(200, 200, VIA);  // the net's via keeps the copper (solid, no cut-out)
  // The square's four corners, the ring of the via's cut-out and the three
  // points of the bridge that joins it.
  for (int n : {16, 64}) {
    params.arc_points = n;
    gpoly* outline = square(0, 0, SIDE, SIDE);
    glist* fill = pour_fill_build(outline, params, &stats);
    EXPECT_EQ(count_points(fill), 4 + n + 3) << n;
    EXPECT_EQ(stats.points, 4 + n + 3);
    poly_list_free(&fill);
    poly_free(outline);
  }
}

// Sets of contours as polygon subtraction leaves them, joined: the area at
// every sample point is the same, with one contour per island.
TEST(PourFillFracture, JoinedContoursHoldTheSameArea) {
  engine_stores_up();
  struct row {
    const char* what;
    std::vector<std::vector<pt>> contours;
    int islands;
  };
  const std::vector<row> rows = {
      {"one hole",
       {{{0, 0}, {400, 0}, {400, 400}, {0, 400}}, {{100, 100}, {200, 100}, {200, 200}}},
       1},
      {"holes in a row on one line",
       {{{0, 0}, {600, 0}, {600, 300}, {0, 300}},
        {{100, 100}, {150, 50}, {200, 100}, {150, 150}},
        {{300, 100}, {350, 50}, {400, 100}, {350, 150}},
        {{450, 100}, {500, 50}, {550, 100}, {500, 150}}},
       1},
      // A hole whose lowest vertex lies on the line of a later hole's
      // leftmost vertex: a ray along that line only grazes it.
      {"grazing a vertex",
       {{{0, 0}, {600, 0}, {600, 400}, {0, 400}},
        {{100, 200}, {150, 150}, {200, 200}, {150, 250}},
        {{300, 150}, {400, 100}, {500, 150}, {400, 300}}},
       1},
      {"two islands, one with a hole",
       {{{0, 0}, {300, 0}, {300, 300}, {0, 300}},
        {{400, 0}, {700, 0}, {700, 300}, {400, 300}},
        {{500, 100}, {600, 100}, {600, 200}, {500, 200}}},
       2},
      {"an island in a hole",
       {{{0, 0}, {800, 0}, {800, 800}, {0, 800}},
        {{100, 100}, {700, 100}, {700, 700}, {100, 700}},
        {{200, 200}, {600, 200}, {600, 600}, {200, 600}},
        {{300, 300}, {500, 300}, {500, 500}, {300, 500}}},
       2},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    glist* in = nullptr;
    for (auto it = r.contours.rbegin(); it != r.contours.rend(); ++it)
      poly_list_push(&in, polygon(*it));
    glist* out = pour_fill_fracture(in);
    EXPECT_EQ(list_count(out), r.islands);
    // Sample points off the edges (the tests count a point on an outline as
    // inside it, so points within two units of an edge are left out).
    gpoly* box = square(-10, -10, 810, 810);
    int differing = 0, sampled = 0;
    for (int32_t y = -5; y < 810; y += 10)
      for (int32_t x = -7; x < 810; x += 10) {
        if (near_an_edge(in, x, y)) continue;
        ++sampled;
        differing +=
            (pnt_in_poly_list(x, y, box, in) != 0) != (pnt_in_poly_list(x, y, box, out) != 0);
      }
    EXPECT_GT(sampled, 4000);
    EXPECT_EQ(differing, 0);
    poly_free(box);
    poly_list_free(&in);
    poly_list_free(&out);
  }
}

}  // namespace
}  // namespace zt
