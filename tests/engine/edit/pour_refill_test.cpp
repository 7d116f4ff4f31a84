// Refilling copper polygons: the void distance at its limit, the nets that
// get no void, overlapping polygons of two nets, thermal spokes and solid
// joins, islands, a poured area against an independent raster of the exact
// shapes, far coordinates with large distances, seeded random boards
// against the clearance and connectivity oracles, determinism, the abort,
// and Update All with its question, its pick loop and its texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/checks/conn.h"
#include "engine/db/design.h"
#include "engine/db/drc.h"
#include "engine/db/dump.h"
#include "engine/db/layers.h"
#include "engine/db/nets.h"
#include "engine/db/padgeom.h"
#include "engine/db/pads.h"
#include "engine/db/text.h"
#include "engine/db/trc.h"
#include "engine/db/trc_query.h"
#include "engine/db/trc_rel.h"
#include "engine/disp/redraw.h"
#include "engine/edit/edit_record.h"
#include "engine/edit/pour.h"
#include "engine/edit/pour_void.h"
#include "engine/engine_life.h"
#include "engine/ui/point_input.h"
#include "host/status.h"
#include "libs/graph/dist.h"
#include "libs/graph/geom.h"
#include "libs/graph/isect.h"
#include "libs/graph/polymerge.h"
#include "libs/graph/trig.h"
#include "libs/rtl/basetypes.h"
#include "support/engine/check_boards.h"
#include "support/engine/edit_oracles.h"
#include "support/engine/flag_oracle.h"
#include "support/engine/random_board.h"
#include "support/engine/screen_check.h"
#include "support/engine/scripted_engine_backend.h"
#include "support/engine/session.h"
#include "support/temp_dir.h"

namespace zt {
namespace {

// check_tech: trace code 0 is 20 wide with clearance 10, code 1 40 wide
// with clearance 15. A pour of code 0 (w2 = 10) with minimum clearance 0 so
// keeps 10 + 10 + 10 = 30 from the centre line of a code-0 trace.
class PourRefill : public ::testing::Test {
 protected:
  void SetUp() override {
    poly_refill_reset();  // other tests refill too
    engine_start();
    design_new();
    b = check_tech();
    grid_size = 60;
    drc_marks_init();
    pad_services_set({});
    ui.set_view_mapping(-1200, -1200, 1000);
  }
  void TearDown() override {
    poly_refill_reset();
    engine_exit(0);
  }

  // The stored polygons in list order of each layer.
  static std::vector<trc_handle> polygons() {
    std::vector<trc_handle> out;
    trc_for_each(
        0, TRC_POLY,
        [](trc_handle* h, void* context) {
          static_cast<std::vector<trc_handle>*>(context)->push_back(*h);
          return 0;
        },
        &out);
    return out;
  }
  static trc_poly* rec(const trc_handle& h) { return static_cast<trc_poly*>(h.rec); }

  // A fresh design holding the seeded random board of pours, copper, pads
  // and texts the refill's random tests use; every other board has surface
  // pads turned by 45 and 30 degrees.
  void random_pour_board(uint32_t seed) {
    design_clear();
    b = check_tech();
    random_board_options o;
    o.pad_mix = seed % 2 ? random_pads::plain : random_pads::turned;
    o.th = TH;
    o.smd = SMD;
    o.via = VIA;
    o.cmp = fake_cmp();
    o.copper = 50;
    o.texts = 4;
    o.pour_max = 500;
    random_board(seed, o);
  }
  static const glist* fill_of(const trc_handle& h) { return rec(h)->fill; }

  static void refill_every() {
    std::vector<trc_handle> ps = polygons();
    for (trc_handle& h : ps) poly_refill(&h);
  }
  static void empty_every_fill() {
    std::vector<trc_handle> ps = polygons();
    for (trc_handle& h : ps) trc_poly_fill_set(&h, nullptr);
  }

  static int voids_of(const trc_handle& h) {
    const trc_poly* p = rec(h);
    glist* v =
        poly_void(p->outline, p->net, p->code, p->min_clear, static_cast<int>(h.layer), p->thermal);
    const int n = list_count(v);
    poly_list_free(&v);
    return n;
  }

  // Whether (x, y) is copper of the polygon's fill (even-odd).
  static bool in_fill(const trc_handle& h, int32_t x, int32_t y) {
    const glist* f = fill_of(h);
    return f && pnt_in_poly_list(x, y, nullptr, f);
  }

  static std::string dump() { return dump_copper() + dump_pads(); }
  drc_findings findings() { return drc_findings_now(dir.path().string()); }

  scripted_engine_backend ui;
  board_builder b;
  TempDir dir;
};

TEST_F(PourRefill, AnObjectGetsAVoidUpToItsVoidDistanceAndNotOneUnitFurther) {
  struct row {
    const char* what;
    int32_t gap;  // from the outline's top edge to the object
    int voids;
  };
  // d = 30 for a code-0 trace; a pad box gets rad + w2 + max(min, cl).
  const row rows[] = {{"trace at d + 1", 31, 0}, {"trace at d", 30, 1}, {"trace at d - 10", 20, 1}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    trc_store_clear();
    b.on(1).net(1).code(0).poly({{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}});
    b.net(2).seg(100, 1000 + r.gap, 900, 1000 + r.gap);
    EXPECT_EQ(voids_of(polygons()[0]), r.voids);
  }
}

// The first void an object gets starts the connect passes, which void the
// near neighbours it reaches by the merge test (squared distance s below
// 4D/3 + 1 with D = (dA + dB)^2, 4D when an arc takes part; a pad as A
// counts four times its void distance) ahead of their own sweep. A
// neighbour past the bound is voided by its own sweep, as a group of its
// own. Either way every near object has one void and the voids are the
// same: the refill's answer does not depend on the step that found them.
TEST_F(PourRefill, TheConnectPassesVoidTheNeighboursTheMergeTestReaches) {
  struct row {
    const char* what;
    void (*build)(board_builder&);
    int64_t groups, by_connect;
  };
  // Code-0 copper has d = 30, a via of net 2 d = 20 + 10 + 6 = 36.
  const row rows[] = {
      {"traces 69 apart (s = 4761 < 4801)",
       [](board_builder& bb) { bb.seg(200, 500, 800, 500).seg(200, 569, 800, 569); }, 1, 1},
      {"traces 70 apart (s = 4900)",
       [](board_builder& bb) { bb.seg(200, 500, 800, 500).seg(200, 570, 800, 570); }, 2, 0},
      {"a chain of three traces 60 apart",
       [](board_builder& bb) {
         bb.seg(200, 500, 800, 500).seg(200, 560, 800, 560).seg(200, 620, 800, 620);
       },
       1, 2},
      // A wide trace far off widens the copper sweeps' margin to 65, so
      // the window of the trace (its extent grown by 30) reaches the arc.
      {"an arc 90 from a trace (s = 8100 < 4D = 14400)",
       [](board_builder& bb) {
         bb.code(1).seg(9000, 9000, 9100, 9000).code(0);
         bb.seg(550, 410, 650, 410).arc(500, 500, 100, 0, ANGLE_90);
       },
       1, 1},
      {"a trace 90 from a trace",
       [](board_builder& bb) {
         bb.code(1).seg(9000, 9000, 9100, 9000).code(0);
         bb.seg(550, 410, 650, 410).seg(550, 500, 650, 500);
       },
       2, 0},
      {"a via 76 from a trace (D = 66^2)",
       [](board_builder& bb) { bb.seg(200, 500, 800, 500).via(500, 576, VIA); }, 1, 1},
      {"a via 77 from a trace",
       [](board_builder& bb) { bb.seg(200, 500, 800, 500).via(500, 577, VIA); }, 2, 0},
      {"vias 207 apart (dA = 4 x 36)",
       [](board_builder& bb) { bb.via(500, 500, VIA).via(707, 500, VIA); }, 1, 1},
      {"vias 208 apart", [](board_builder& bb) { bb.via(500, 500, VIA).via(708, 500, VIA); }, 2, 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    trc_store_clear();
    pad_store_clear();
    b.on(1).net(1).code(0).poly({{0, 0}, {2000, 0}, {2000, 2000}, {0, 2000}});
    b.net(2);
    r.build(b);
    const trc_handle h = polygons()[0];
    const int n = voids_of(h);
    const poly_void_stats st = poly_void_last_stats();
    EXPECT_EQ(st.groups, r.groups);
    EXPECT_EQ(st.by_connect, r.by_connect);
    EXPECT_EQ(st.voids, st.near);
    EXPECT_EQ(st.voids, r.groups + r.by_connect);
    EXPECT_EQ(st.far, 0);
    EXPECT_GE(n, 1);
  }
}

// The connect passes decide only which voids go together: without them
// every near object gets the very same void, in the same order.
TEST_F(PourRefill, TheConnectPassesNeverChangeTheVoids) {
  for (uint32_t seed = 1; seed <= 6; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    random_pour_board(seed);
    for (const trc_handle& h : polygons()) {
      const trc_poly* p = rec(h);
      auto shapes = [&](bool passes) {
        std::vector<std::vector<std::pair<int32_t, int32_t>>> out;
        for (gpoly* v : poly_void_shapes(p->outline, p->net, p->code, p->min_clear,
                                         static_cast<int>(h.layer), 1, nullptr, passes)) {
          out.emplace_back();
          for (const gpnt* q = v->pnts; q; q = q->next) out.back().emplace_back(q->x, q->y);
          poly_free(v);
        }
        return out;
      };
      const auto with = shapes(true);
      const poly_void_stats grouped = poly_void_last_stats();
      const auto without = shapes(false);
      const poly_void_stats alone = poly_void_last_stats();
      EXPECT_EQ(with, without);
      EXPECT_EQ(alone.passes, 0);
      EXPECT_EQ(alone.by_connect, 0);
      EXPECT_EQ(alone.groups, alone.voids);
      EXPECT_EQ(alone.voids, grouped.voids);
    }
  }
}

TEST_F(PourRefill, NetsThatGetNoVoid) {
  struct row {
    const char* what;
    uint32_t pour_net, trace_net;
    int voids;
  };
  const row rows[] = {{"own net", 1, 1, 0},
                      {"a netless pour and netless copper", NO_NET, NO_NET, 0},
                      {"a netless pour and copper of a net", NO_NET, 2, 1},
                      {"a pour of a net and netless copper", 1, NO_NET, 1}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    trc_store_clear();
    b.on(1).net(r.pour_net).code(0).poly({{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}});
    b.net(r.trace_net).seg(100, 500, 900, 500);
    EXPECT_EQ(voids_of(polygons()[0]), r.voids);
  }
}

TEST_F(PourRefill, TheLaterOfTwoOverlappingPolygonsKeepsClearOfTheEarlier) {
  b.on(1).net(1).code(0).poly({{0, 0}, {600, 0}, {600, 600}, {0, 600}});
  b.net(2).poly({{400, 400}, {1000, 400}, {1000, 1000}, {400, 1000}});
  refill_every();
  const std::vector<trc_handle> ps = polygons();
  ASSERT_EQ(ps.size(), 2u);
  // The earlier one fills over the later one's area.
  EXPECT_TRUE(in_fill(ps[0], 500, 500));
  EXPECT_FALSE(in_fill(ps[1], 500, 500));
  // The later one keeps d + 2 = 32 from the earlier one's outline.
  EXPECT_FALSE(in_fill(ps[1], 631, 500));
  EXPECT_TRUE(in_fill(ps[1], 634, 500));
  EXPECT_FALSE(in_fill(ps[1], 500, 631));
  // The corner is cut square to its bisector, d + 2 from the corner.
  EXPECT_FALSE(in_fill(ps[1], 622, 622));
  EXPECT_TRUE(in_fill(ps[1], 626, 626));
  EXPECT_TRUE(in_fill(ps[1], 900, 900));
  EXPECT_EQ(voids_of(ps[0]), 0);
  EXPECT_EQ(voids_of(ps[1]), 1);
}

TEST_F(PourRefill, OwnNetViasGetSpokesOrASolidJoinByTheSwitch) {
  struct row {
    const char* what;
    int thermal;
    bool spokes;
  };
  const row rows[] = {{"every pad and via", 1, true},
                      {"vias switch on", 8, true},
                      {"vias switch off", 6, false},
                      {"no switch", 0, false}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    trc_store_clear();
    pad_store_clear();
    b.on(1).net(1).code(0).poly({{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}}, {}, 0, 0, 0,
                                r.thermal);
    b.via(500, 500, VIA);
    b.net(2).via(200, 200, VIA);
    trc_handle h = polygons()[0];
    poly_refill(&h);
    // The via of net 2 (radius 20, clearance 6) keeps rad + w2 + 6 = 36.
    EXPECT_FALSE(in_fill(h, 200, 235));
    EXPECT_TRUE(in_fill(h, 200, 280));
    // Around the own via: the gap ring (radius 36) is empty but for the
    // spokes along the axes; with a solid join the ring is copper.
    EXPECT_EQ(in_fill(h, 525, 525), !r.spokes);  // diagonal, in the gap
    EXPECT_TRUE(in_fill(h, 500, 530));           // on the spoke's axis or solid
    EXPECT_TRUE(in_fill(h, 500, 470));
    EXPECT_TRUE(in_fill(h, 470, 500));
    EXPECT_TRUE(in_fill(h, 530, 500));
    EXPECT_FALSE(in_fill(h, 500, 500));  // the centre is a void either way (under the via)
    // The via is connected to the pour, the other one clear of it.
    pad_handle* own = pad_find_near(500, 500, 1, 1);
    pad_handle* other = pad_find_near(200, 200, 1, 1);
    ASSERT_TRUE(own && other);
    EXPECT_EQ(trc_pad_relation(&h, own), 2);
    EXPECT_EQ(trc_pad_relation(&h, other), 0);
    pad_handle_free(own);
    pad_handle_free(other);
  }
}

TEST_F(PourRefill, OwnNetPadsJoinThePourAndOtherNetPadsStayClear) {
  // A drilled pad, a surface pad, and a surface pad turned by 45 degrees
  // (voided as its axis: slots from the pad outline) of the pour's net,
  // and the same of another net; every thermal code.
  for (int thermal : {1, 2, 4, 6, 0}) {
    SCOPED_TRACE("thermal " + std::to_string(thermal));
    trc_store_clear();
    pad_store_clear();
    b.on(1).net(1).code(0).poly({{0, 0}, {1200, 0}, {1200, 1000}, {0, 1000}}, {}, 0, 0, 0, thermal);
    b.pad(200, 250, fake_cmp(), 1, TH).pad(500, 250, fake_cmp(), 2, SMD);
    b.pad(800, 250, fake_cmp(), 3, SMD, ANGLE_45);
    b.net(2).pad(200, 700, fake_cmp(), 4, TH).pad(500, 700, fake_cmp(), 5, SMD);
    b.pad(800, 700, fake_cmp(), 6, SMD, ANGLE_45);
    trc_handle h = polygons()[0];
    poly_refill(&h);
    const struct {
      int32_t x, y;
      int relation;
    } expect[] = {{200, 250, 2}, {500, 250, 2}, {800, 250, 2},
                  {200, 700, 0}, {500, 700, 0}, {800, 700, 0}};
    for (const auto& e : expect) {
      SCOPED_TRACE("pad at " + std::to_string(e.x) + ", " + std::to_string(e.y));
      pad_handle* p = pad_find_near(e.x, e.y, 1, 1);
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(trc_pad_relation(&h, p), e.relation);
      pad_handle_free(p);
    }
  }
}

TEST_F(PourRefill, IslandsAreKept) {
  // A trace of another net right across the pour cuts it in two; both
  // halves stay, also the one that reaches no pad of the net.
  b.on(1).net(1).code(0).poly({{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}});
  b.net(2).seg(-100, 500, 1100, 500);
  trc_handle h = polygons()[0];
  poly_refill(&h);
  EXPECT_EQ(list_count(fill_of(h)), 2);
  EXPECT_TRUE(in_fill(h, 500, 200));
  EXPECT_TRUE(in_fill(h, 500, 800));
  EXPECT_FALSE(in_fill(h, 500, 500));
}

// Surface pads of the pour's net inside a ring of another net's copper,
// joined only through the pour: its fill before the refill is a box over
// them. The ring's voids overlap one another all round, so the copper they
// enclose takes no void; the refill keeps that island when it joins two
// pieces of the net or more, and the pads stay joined. The island is then a
// contour of its own, not inside the outline's, so that a pad outside the
// ring is not taken as joined to it. An enclosed island that joins less
// goes. A refill opens a connection the old fill made only where the rules
// leave no copper for it (a trace of the other net between the pads, or the
// ring between a pad inside and one outside), and then the design-rule check
// of the board before names the clearance the old fill broke: the polygon
// and the other net's trace.
void square_of_traces(board_builder& bb) {
  bb.seg(400, 400, 1600, 400).seg(1600, 400, 1600, 1600);
  bb.seg(1600, 1600, 400, 1600).seg(400, 1600, 400, 400);
}

TEST_F(PourRefill, ARefillNeverOpensAConnectionThePourJoinedBefore) {
  struct row {
    const char* what;
    void (*ring)(board_builder&);  // the other net's copper
    std::vector<pt> pads;
    int32_t fill1, fill2;  // the fill before the refill: the box fill1..fill2 both ways
    unsigned open;         // open connections after the refill
    const char* broken;    // the other net's trace the old fill ran over, or null
    bool inside;           // whether the ring's inside is copper after the refill
  };
  const row rows[] = {
      {"a ring of traces",
       square_of_traces,
       {{800, 1000}, {1200, 1000}},
       500,
       1500,
       0,
       nullptr,
       true},
      // Vias 60 apart: voids of radius 36 overlap their neighbours'.
      {"a ring of vias",
       [](board_builder& bb) {
         for (int32_t t = 400; t < 1600; t += 60)
           bb.via(t, 400, VIA).via(1600, t, VIA).via(2000 - t, 1600, VIA).via(400, 2000 - t, VIA);
       },
       {{800, 1000}, {1200, 1000}},
       500,
       1500,
       0,
       nullptr,
       true},
      {"a trace of the other net between the pads",
       [](board_builder& bb) { square_of_traces(bb.seg(1000, 400, 1000, 1600)); },
       {{800, 1000}, {1200, 1000}},
       500,
       1500,
       1,
       "|  S 4720, S 2740 :: S 4720, S 3940",
       false},
      {"two pads inside the ring, one outside",
       square_of_traces,
       {{800, 1000}, {1200, 1000}, {200, 1000}},
       100,
       1900,
       1,
       "|  S 4120, S 2740 :: S 4120, S 3940",
       true},
      {"one pad inside the ring, one outside",
       square_of_traces,
       {{800, 1000}, {200, 1000}},
       100,
       1900,
       1,
       "|  S 4120, S 2740 :: S 4120, S 3940",
       false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    design_clear();
    b = check_tech();
    const uint32_t own = net_new("P", 0), other = net_new("Q", 0);
    b.on(1).net(own).code(0).poly(
        {{0, 0}, {2000, 0}, {2000, 2000}, {0, 2000}},
        {{{r.fill1, r.fill1}, {r.fill2, r.fill1}, {r.fill2, r.fill2}, {r.fill1, r.fill2}}});
    int pin = 0;
    for (const pt& p : r.pads) b.pad(p.x, p.y, fake_cmp(), pin++, SMD, 0, layer_bit(1));
    b.net(other);
    r.ring(b);
    conn_dirty = 1;
    ASSERT_EQ(conn_build(CONN_ALL_NETS), 1);
    ASSERT_EQ(conn_open, 0u);
    const drc_findings before = findings();
    refill_every();
    const drc_findings after = findings();
    EXPECT_EQ(after.passed, 1) << after.report;
    conn_dirty = 1;
    ASSERT_EQ(conn_build(CONN_ALL_NETS), 1);
    EXPECT_EQ(conn_open, r.open);
    EXPECT_EQ(in_fill(polygons()[0], 1000, 700), r.inside);
    EXPECT_TRUE(in_fill(polygons()[0], 200, 200));
    // No contour of the fill lies inside another's outline.
    for (const glist* g = fill_of(polygons()[0]); g; g = g->next) {
      for (const glist* o = fill_of(polygons()[0]); o; o = o->next) {
        if (o == g || poly_orientation(g->item) != poly_orientation(o->item)) continue;
        EXPECT_NE(pnt_in_poly_test(g->item->pnts->x, g->item->pnts->y, o->item, 0), 1);
      }
    }
    if (!r.broken) {
      EXPECT_EQ(before.passed, 1) << before.report;
      continue;
    }
    const std::vector<std::string>& f = before.items;
    const std::string layer = "Errors in layer Top: ";
    EXPECT_NE(std::find(f.begin(), f.end(), layer + "p  S 3720, S 2340 :: S 5720, S 4340"), f.end())
        << before.report;
    EXPECT_NE(std::find(f.begin(), f.end(), layer + r.broken), f.end()) << before.report;
  }
}

// The poured area of a pour with a trace, an any-angle trace and a via of
// other nets against a raster of the exact zones (a point is copper when it
// lies in the outline and at least the void distance from every object).
// Voids are polygons around the true round shapes, so the fill may only be
// smaller, by at most a band along each zone as wide as the largest distance
// of a void's vertex beyond its zone (the error of the polylines).
TEST_F(PourRefill, ThePouredAreaMatchesARasterOfTheExactShapes) {
  struct zone {
    double ax, ay, bx, by, d;
  };
  // d: 10 + 10 + 10 for code 0; 4 more for the any-angle piece; the via
  // (radius 20, clearance 6) 20 + 10 + 6.
  const zone zones[] = {
      {-50, 150, 200, 150, 30}, {250, 40, 330, 101, 34}, {300, 230, 300, 230, 36}};
  b.on(1).net(1).code(0).poly({{0, 0}, {400, 0}, {400, 300}, {0, 300}});
  b.net(2).seg(-50, 150, 200, 150);
  b.net(3).vec(250, 40, 330, 101);
  b.net(2).via(300, 230, VIA);
  trc_handle h = polygons()[0];
  poly_refill(&h);
  ASSERT_NE(fill_of(h), nullptr);
  auto dist = [](double px, double py, const zone& z) {
    const double dx = z.bx - z.ax, dy = z.by - z.ay, l2 = dx * dx + dy * dy;
    double t = l2 > 0 ? ((px - z.ax) * dx + (py - z.ay) * dy) / l2 : 0.0;
    t = std::fmax(0.0, std::fmin(1.0, t));
    return std::hypot(z.ax + t * dx - px, z.ay + t * dy - py);
  };
  // The polylines' error: how far a void's vertices lie beyond their zone.
  double err = 0;
  {
    const trc_poly* p = rec(h);
    glist* v = poly_void(p->outline, p->net, p->code, p->min_clear, 1, p->thermal);
    ASSERT_EQ(list_count(v), 3);
    for (const glist* g = v; g; g = g->next)
      for (const gpnt* q = g->item->pnts; q; q = q->next) {
        double beyond = 1e9;
        for (const zone& z : zones) beyond = std::fmin(beyond, dist(q->x, q->y, z) - z.d);
        EXPECT_GE(beyond, 0.0) << "a vertex inside its zone";
        err = std::fmax(err, beyond);
      }
    poly_list_free(&v);
  }
  EXPECT_LT(err, 10.0);
  double perimeter = 0;
  for (const zone& z : zones)
    perimeter += 2 * std::hypot(z.bx - z.ax, z.by - z.ay) + 2 * M_PI * z.d;
  int64_t exact = 0, poured = 0, poured_in_zone = 0;
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 400; ++x) {
      bool copper = true;
      for (const zone& z : zones) copper = copper && dist(x, y, z) >= z.d;
      const bool filled = pnt_in_poly_list(x, y, nullptr, fill_of(h)) != 0;
      exact += copper;
      poured += filled;
      if (filled && !copper) ++poured_in_zone;
    }
  EXPECT_EQ(poured_in_zone, 0);
  EXPECT_LE(poured, exact);
  EXPECT_GE(poured, exact - static_cast<int64_t>(perimeter * (err + 1)));
}

TEST_F(PourRefill, FarCoordinatesLargeDistancesAndSharpCornersStaySound) {
  b.trace_code(3, 2000, 255);
  // A sharp triangle of net 2 first, then a big pour of net 1 with a wide
  // trace code and the largest minimum clearance near the working area's
  // corners, and wide traces.
  b.on(1).net(2).code(0).poly({{-20000, -20000}, {-10000, -19000}, {-20000, -18500}});
  // An earlier polygon with points in line and a notch folding straight
  // back: no division by a zero length or a zero angle.
  b.on(1).net(3).code(0).poly({{-12000, 10000},
                               {-11000, 10000},
                               {-10000, 10000},
                               {-10000, 11000},
                               {-11000, 11000},
                               {-11000, 12000},
                               {-11000, 11000},
                               {-12000, 11000}});
  b.on(1).net(1).code(3).poly({{-26000, -26000}, {26000, -26000}, {26000, 26000}, {-26000, 26000}},
                              {}, 0, 0, 255, 1);
  b.net(2).code(3).seg(-25000, 25000, 25000, 25000).vec(-25000, -25000, 24999, 24001);
  b.net(1).via(0, 0, VIA);
  const int64_t failures = poly_trace_failures;
  refill_every();
  EXPECT_EQ(poly_trace_failures, failures);
  const std::vector<trc_handle> ps = polygons();
  ASSERT_EQ(ps.size(), 3u);
  const trc_poly* big = rec(ps[2]);
  EXPECT_FALSE(in_fill(ps[2], -11000, 10500));
  EXPECT_FALSE(in_fill(ps[2], -11000, 12000 + 1000));
  EXPECT_TRUE(in_fill(ps[2], -11000, 12000 + 1400));
  EXPECT_TRUE(in_fill(ps[2], -9000 + 300, 10500));
  ASSERT_NE(big->fill, nullptr);
  // The fill keeps d + 2 = 10 + 1000 + 255 + 2 from the triangle's outline
  // (its tip included, where the corner is cut), less a unit of rounding,
  // measured from every vertex of the fill contours.
  const int64_t d = 10 + 1000 + 255 + 1;
  for (const glist* g = big->fill; g; g = g->next)
    for (const gpnt* p = g->item->pnts; p; p = p->next) {
      if (pnt_in_poly(p->x, p->y, rec(ps[0])->outline)) ADD_FAILURE() << "in the triangle";
      ASSERT_GE(pnt_poly_dist2(p->x, p->y, rec(ps[0])->outline), d * d)
          << "(" << p->x << ", " << p->y << ")";
    }
  const std::string once = dump();
  refill_every();
  EXPECT_EQ(dump(), once);
}

TEST_F(PourRefill, RandomBoardsKeepClearanceAndConnectThermalsAndRefillTheSameTwice) {
  for (uint32_t seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    random_pour_board(seed);
    std::vector<trc_handle> ps = polygons();
    ASSERT_FALSE(ps.empty());
    for (trc_handle& h : ps) rec(h)->thermal = static_cast<uint8_t>(seed % 3 == 0 ? 6 : 1);
    // Before: no pour has copper yet.
    empty_every_fill();
    const drc_findings before = findings();
    const net_groups groups = net_groups_now();
    const int64_t failures = poly_trace_failures;
    {
      edit_scope record;
      poly_refill_all();
      record.commit();
    }
    EXPECT_EQ(poly_trace_failures, failures);
    EXPECT_EQ(new_violations(before, findings()), "");
    // Pours join their nets' pads and copper: never a group lost.
    EXPECT_EQ(connectivity_loss(groups, net_groups_now()), "");
    EXPECT_TRUE(no_borrowed_bit_left());
    const std::string once = dump();
    poly_refill_all();
    EXPECT_EQ(dump(), once);
  }
}

TEST_F(PourRefill, TheRefillIsOneEditRecordThatRollsBack) {
  b.on(1).net(1).code(0).poly({{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}},
                              {{{0, 0}, {10, 0}, {10, 10}}});
  b.net(2).seg(100, 500, 900, 500);
  const std::string before = dump();
  {
    edit_scope record;
    trc_handle h = polygons()[0];
    poly_refill(&h);
    EXPECT_NE(dump(), before);
    record.rollback();
  }
  EXPECT_EQ(dump(), before);
  conn_dirty = 0;
  trc_handle h = polygons()[0];
  poly_refill(&h);
  EXPECT_EQ(conn_dirty, 1);
  EXPECT_EQ(edit_stats_get().last_mask & OBJ_TRC, OBJ_TRC);
}

TEST_F(PourRefill, AnAbortPendingSkipsThePolygonAndOtherKindsAreLeftAlone) {
  b.on(1).net(1).code(0).poly({{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}});
  b.net(2).seg(100, 500, 900, 500);
  const std::string before = dump();
  ui.abort();
  trc_handle h = polygons()[0];
  poly_refill(&h);
  EXPECT_EQ(dump(), before);
  EXPECT_EQ(poly_refill_count(), 0);
  trc_handle seg = b.last();
  poly_refill(&seg);
  poly_refill(nullptr);
  EXPECT_EQ(dump(), before);
  poly_refill(&h);
  EXPECT_EQ(poly_refill_count(), 1);
  EXPECT_NE(dump(), before);
}

// The commands redraw the whole view: the surface is cleared and a repaint
// asked of the front end, which the test makes.
class PourUpdateAll : public PourRefill {
 protected:
  std::string repainted_screen() {
    const std::vector<std::string> h = ui.hooks();
    if (std::find(h.begin(), h.end(), "view_refresh") == h.end()) return "no repaint asked";
    ui.paint();
    return screen_check(ui);
  }
};

TEST_F(PourUpdateAll, NoPolygonSaysSo) {
  command_session s(ui);
  EXPECT_EQ(s.run([] { return poly_update_all(); }), 1);
  EXPECT_TRUE(s.shown(MSG_NO_COPPER_POLYGONS, message_channel::status));
  EXPECT_EQ(poly_refill_count(), 0);
}

TEST_F(PourUpdateAll, OnePolygonIsRefilledWithoutAQuestion) {
  b.on(1).net(1).code(0).poly({{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}});
  b.net(2).seg(100, 500, 900, 500);
  ui.paint();
  command_session s(ui);
  EXPECT_EQ(s.run([] { return poly_update_all(); }), 1);
  EXPECT_TRUE(ui.questions().empty());
  EXPECT_EQ(poly_refill_count(), 1);
  EXPECT_TRUE(s.shown(MSG_POLYGON_NUMBER));
  EXPECT_TRUE(s.shown(MSG_BUILDING_VOIDS));
  EXPECT_TRUE(s.shown(MSG_SUBTRACTING_VOIDS));
  EXPECT_EQ(std::string(stat_text()), "");
  // The progress: the polygon's number, the step and its counter.
  const std::vector<std::string> texts = ui.status_texts();
  for (const char* want : {"Polygon 1: Building voids 1", "Polygon 1: Subtracting voids 1"})
    EXPECT_NE(std::find(texts.begin(), texts.end(), want), texts.end()) << want;
  // The outline and the trace's void as a hole.
  EXPECT_EQ(list_count(fill_of(polygons()[0])), 2);
  EXPECT_TRUE(in_fill(polygons()[0], 500, 200));
  EXPECT_FALSE(in_fill(polygons()[0], 500, 500));
  EXPECT_GE(ui.beeps(), 1);
  EXPECT_EQ(repainted_screen(), "");
}

TEST_F(PourUpdateAll, SeveralPolygonsAskFirstAndNoRefillsThePickedOnes) {
  b.on(1).net(1).code(0).poly({{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}});
  b.net(3).poly({{2000, 0}, {3000, 0}, {3000, 1000}, {2000, 1000}});
  b.net(2).seg(100, 500, 900, 500).seg(2100, 500, 2900, 500);
  ui.paint();
  {
    command_session s(ui);
    ui.yes();
    EXPECT_EQ(s.run([] { return poly_update_all(); }), 1);
    EXPECT_TRUE(s.shown(MSG_REFILL_ALL_POLYGONS));
    EXPECT_EQ(poly_refill_count(), 2);
    EXPECT_EQ(repainted_screen(), "");
  }
  empty_every_fill();
  poly_refill_reset();
  {
    // No: the polygon under each point; nothing there: error 107.
    command_session s(ui);
    ui.no().click(500, 200).click(1500, 200).key(KEY_ESC);
    EXPECT_EQ(s.run([] { return poly_update_all(); }), 1);
    EXPECT_TRUE(s.shown(MSG_REFILL_PICK_POLYGON));
    EXPECT_TRUE(s.shown(ERR_NO_POLYGON_HERE));
    EXPECT_EQ(poly_refill_count(), 1);
    const std::vector<trc_handle> ps = polygons();
    EXPECT_NE(fill_of(ps[0]), nullptr);
    EXPECT_EQ(fill_of(ps[1]), nullptr);
    EXPECT_EQ(repainted_screen(), "");
  }
}

}  // namespace
}  // namespace zt
