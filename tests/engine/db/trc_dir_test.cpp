/*
 * Compares the directional sweeps over straight copper pieces and the distance and crossing
 * functions of contour lists with answers worked out by brute force. For the sweeps, run collects
 * what the callback is given, and the reference filters and sorts a full list of the stored pieces
 * by the same limits. For contours, plain loops over edge pairs serve as reference, and large
 * contours are asked twice, with and without their edge indexes. Random inputs use fixed seeds, so
 * each run repeats the same cases.
 */
#include "engine/db/trc_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/db/cnode.h"
#include "engine/db/design.h"
#include "engine/db/rline.h"
#include "libs/graph/dist.h"
#include "libs/graph/geom.h"
#include "libs/graph/isect.h"
#include "libs/rtl/basetypes.h"
#include "support/engine/board_builder.h"
#include "support/engine/pour_boards.h"

namespace {

// Copies the place of a reported piece: a is the constant coordinate of its line, b its low end
// along the line. It holds values instead of the record, so it stays comparable after a piece is
// removed.
struct seen_seg {
  int kind, layer;
  int32_t a, b;
  bool operator==(const seen_seg&) const = default;
};

std::vector<seen_seg> run(bool plus, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t reach,
                          int32_t margin, int layer, int kinds) {
  std::vector<seen_seg> out;
  auto fn = [](trc_handle* h, void* c) {
    static_cast<std::vector<seen_seg>*>(c)->push_back(
        {h->kind, static_cast<int>(h->layer), h->a, h->b});
    return 0;
  };
  if (plus)
    trc_sweep_plus(x1, y1, x2, y2, reach, margin, layer, kinds, fn, &out);
  else
    trc_sweep_minus(x1, y1, x2, y2, reach, margin, layer, kinds, fn, &out);
  return out;
}

TEST(DirectionalSweep, ReachAndMarginAtTheirLimits) {
  zt::board_builder b;
  // Reach 50 covers y = 0 to 49, so the piece on y = 50 is left out. Margin 10 widens x = 0..100
  // to -10..110 with both ends exclusive: a piece ending at -9 counts, one ending at -10 does not.
  b.seg(105, 49, 200, 49).seg(105, 50, 200, 50).seg(-50, 0, -9, 0).seg(-50, 20, -10, 20);
  b.seg(105, -49, 200, -49).seg(105, -50, 200, -50);
  EXPECT_EQ(run(true, 0, 0, 100, 0, 50, 10, 1, TRC_HOR),
            (std::vector<seen_seg>{{TRC_HOR, 1, 0, -50}, {TRC_HOR, 1, 49, 105}}));
  EXPECT_EQ(run(false, 0, 0, 100, 0, 50, 10, 1, TRC_HOR),
            (std::vector<seen_seg>{{TRC_HOR, 1, 0, -50}, {TRC_HOR, 1, -49, 105}}));
  // On a diagonal the reach is scaled by sqrt(2), rounded up: reach 10
  // reaches lines d = 0 .. 14 (sqrt2_mul_up(10) = 15 is exclusive).
  b.seg(0, -14, 10, -4).seg(0, -15, 10, -5);
  EXPECT_EQ(sqrt2_mul_up(10), 15);
  // The piece from (0,-14) has x - y = 14 and starts at x + y = -14, which gives the expected a
  // and b; the one with x - y = 15 is out.
  EXPECT_EQ(run(true, 0, 0, 5, 5, 10, 0, 1, TRC_D45),
            (std::vector<seen_seg>{{TRC_D45, 1, 14, -14}}));
}

TEST(DirectionalSweep, CallbacksThatRemoveKeepTheOrder) {
  zt::board_builder b;
  b.seg(0, 0, 10, 0).seg(0, 1, 10, 1).seg(20, 1, 30, 1).seg(0, 2, 10, 2);
  // Remove the last piece of the line and answer 2: the next line follows.
  std::vector<seen_seg> out;
  trc_sweep_plus(
      0, 0, 30, 0, 5, 0, 1, TRC_HOR,
      [](trc_handle* h, void* c) {
        auto* o = static_cast<std::vector<seen_seg>*>(c);
        o->push_back({h->kind, int(h->layer), h->a, h->b});
        // The visited piece may be removed through the sweep's own handle, after its fields have
        // been recorded.
        if (h->a == 0) {
          trc_remove(h);
          return 2;
        }
        if (h->a == 1 && h->b == 0) {
          // Remove the next piece of this line through a copy: not reported.
          trc_handle next{};
          next.tag = TRC_TAG, next.kind = TRC_HOR, next.layer = 1, next.a = 1, next.b = 20;
          next.rec = static_cast<trc_rec*>(find2d_data(trc_trees[1][0], 1, 20));
          EXPECT_EQ(trc_remove(&next), 1);
          // After a removal through a copy the record belongs to the caller, who has to free it.
          trc_record_free(&next);
          return -1;
        }
        return 0;
      },
      &out);
  EXPECT_EQ(out, (std::vector<seen_seg>{{1, 1, 0, 0}, {1, 1, 1, 0}, {1, 1, 2, 0}}));
  EXPECT_STREQ(trc_store_check(), "");
  // Stop: result 0.
  EXPECT_EQ(trc_sweep_minus(
                0, 2, 30, 2, 5, 0, 1, TRC_HOR, [](trc_handle*, void*) { return 1; }, nullptr),
            0);
}

TEST(DirectionalSweep, AgreesWithBruteForceInEightDirections) {
  zt::board_builder b;
  b.layers(2);
  std::mt19937 rng(9);
  std::uniform_int_distribution<int> pos(-2000, 2000), len(1, 600), kind(0, 3), layer(1, 2);
  for (int i = 0; i < 3000; ++i) {
    const int32_t x = pos(rng), y = pos(rng), l = len(rng);
    const int dx[4] = {1, 0, 1, 1}, dy[4] = {0, 1, 1, -1};
    const int k = kind(rng);
    // A place may already be taken, so the reference list is read back from the store and not
    // gathered from these calls.
    trc_insert_seg(x, y, x + dx[k] * l, y + dy[k] * l, layer(rng), 1, 0, 0);
  }
  // Everything stored, by walking every tree in key order.
  struct piece {
    int kind, layer;
    int32_t a, b, high;
  };
  std::vector<piece> all;
  trc_for_each(
      0, TRC_STRAIGHT,
      [](trc_handle* h, void* c) {
        static_cast<std::vector<piece>*>(c)->push_back(
            {h->kind, int(h->layer), h->a, h->b, static_cast<trc_seg*>(h->rec)->high});
        return 0;
      },
      &all);
  const int dirs[8][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
  std::uniform_int_distribution<int> reach(0, 300), margin(0, 100), kinds(1, 15), lay(0, 2);
  for (int i = 0; i < 300; ++i) {
    const int32_t x1 = pos(rng), y1 = pos(rng), l = len(rng);
    const auto& d = dirs[i % 8];
    const int32_t x2 = x1 + d[0] * l, y2 = y1 + d[1] * l;
    const int32_t r = reach(rng), m = margin(rng);
    const int ks = kinds(rng), layer_q = lay(rng);
    for (bool plus : {true, false}) {
      std::vector<seen_seg> want;
      for (int kind : {1, 2, 4, 8}) {
        if (!(ks & kind)) continue;
        // Gives a point's constant coordinate c and its position a along a line of that kind. For
        // (5, 3), kind 4 yields c = 2 and a = 8, kind 8 the reverse.
        auto coords = [&](int32_t x, int32_t y, int64_t* c, int64_t* a) {
          if (kind == 1) *c = y, *a = x;
          if (kind == 2) *c = x, *a = y;
          if (kind == 4) *c = x - y, *a = x + y;
          if (kind == 8) *c = x + y, *a = x - y;
        };
        int64_t c1 = 0, a1 = 0, c2 = 0, a2 = 0;
        coords(x1, y1, &c1, &a1);
        coords(x2, y2, &c2, &a2);
        // Moving a distance r square to a diagonal changes x - y or x + y by r * sqrt(2), so reach
        // and margin are scaled for kinds 4 and 8.
        const int64_t rr = kind >= 4 ? sqrt2_mul_up(r) : r, mm = kind >= 4 ? sqrt2_mul_up(m) : m;
        for (int L = (layer_q ? layer_q : 1); L <= (layer_q ? layer_q : 2); ++L) {
          std::vector<piece> hits;
          for (const piece& p : all) {
            if (p.kind != kind || p.layer != L) continue;
            // The plus range runs from the lower end of the query itself up to, but not including,
            // the upper end plus the reach; minus mirrors it. With reach 0 and lines parallel to
            // the query the range is empty, so even the query's own line is not reported.
            const bool line = plus ? (p.a >= std::min(c1, c2) && p.a < std::max(c1, c2) + rr)
                                   : (p.a <= std::max(c1, c2) && p.a > std::min(c1, c2) - rr);
            if (line && p.b < std::max(a1, a2) + mm && p.high > std::min(a1, a2) - mm)
              hits.push_back(p);
          }
          // Lines come in the direction of the sweep, and pieces on one line by ascending low end
          // either way.
          std::sort(hits.begin(), hits.end(), [&](const piece& u, const piece& v) {
            if (u.a != v.a) return plus ? u.a < v.a : u.a > v.a;
            return u.b < v.b;
          });
          // Kind is the outer loop and layer the inner one, and that order is part of what is
          // compared.
          for (const piece& p : hits) want.push_back({p.kind, p.layer, p.a, p.b});
        }
      }
      ASSERT_EQ(run(plus, x1, y1, x2, y2, r, m, layer_q, ks), want)
          << (plus ? "plus" : "minus") << " (" << x1 << "," << y1 << ")-(" << x2 << "," << y2
          << ") reach " << r << " margin " << m << " kinds " << ks << " layer " << layer_q;
    }
  }
}

// ---- Copper areas ------------------------------------------------------------------------

glist* contours(std::initializer_list<std::vector<zt::pt>> polys) {
  // poly_new leaves the points with its caller, hence the free right after it. The returned list
  // is the caller's to release with poly_list_free.
  glist* list = nullptr;
  for (const auto& pts : polys) {
    gpnt* p = nullptr;
    for (const zt::pt& q : pts) pnt_append(&p, q.x, q.y);
    gpoly* g = poly_new(p);
    pnt_free_list(&p);
    poly_list_append(&list, g);
  }
  return list;
}

int count(gpnt* p) {
  int n = 0;
  for (; p; p = p->next) ++n;
  return n;
}

TEST(CopperArea, DistancesAndCrossings) {
  zt::engine_stores_up();
  glist* ring = contours({{{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}}});
  gbox* inside = box_new(400, 400, 600, 600);
  // Distance is measured to the edges, so a box inside the ring gets no 0: it is 400 from each
  // side. Results are squared, 160000 here, and a distance equal to the limit still counts.
  EXPECT_EQ(poly_box_dist(ring, inside, 100), NO_DIST) << "inside, far from every edge";
  EXPECT_EQ(poly_box_dist(ring, inside, 400), 400 * 400);
  gbox* across = box_new(-10, 400, 10, 600);
  EXPECT_EQ(poly_box_dist(ring, across, 0), 0);
  gseg* through = seg_new(-100, 500, 1100, 500);
  gpnt* x = poly_list_seg_crossings(ring, through, 1);
  EXPECT_EQ(count(x), 2);
  pnt_free_list(&x);
  gseg* outside = seg_new(-100, 2000, 1100, 2000);
  EXPECT_EQ(poly_list_seg_crossings(ring, outside, 1), nullptr);
  EXPECT_EQ(poly_list_seg_dist2(ring, outside, 100), NO_DIST) << "beyond c";
  EXPECT_EQ(poly_list_seg_dist2(ring, outside, 1000), 1000 * 1000);
  garc* arc = arc_new(1000, 500, 100, 0, ANGLE_FULL);
  gpnt* ax = poly_list_arc_crossings(ring, arc, 1);
  // The full circle of radius 100 about (1000, 500) cuts the right edge at y = 400 and y = 600.
  EXPECT_EQ(count(ax), 2);
  pnt_free_list(&ax);
  EXPECT_EQ(poly_list_arc_dist2(ring, arc, 10), 0);
  arc_free(arc);
  box_free(inside);
  box_free(across);
  seg_free(through);
  seg_free(outside);
  poly_list_free(&ring);
}

TEST(CopperArea, ListDistancesAgreeWithBruteForce) {
  zt::engine_stores_up();
  std::mt19937 rng(17);
  // Points stay within -3200..3800, so no two are as much as 10000 apart and the limit 20000 used
  // below cuts nothing off.
  std::uniform_int_distribution<int> pos(-3000, 3000), size(10, 800);
  auto random_list = [&] {
    glist* list = nullptr;
    for (int k = 0; k < 3; ++k) {
      gpnt* p = nullptr;
      const int32_t x = pos(rng), y = pos(rng);
      pnt_append(&p, x, y);
      pnt_append(&p, x + size(rng), y + size(rng) / 3);
      pnt_append(&p, x + size(rng) / 2, y + size(rng));
      pnt_append(&p, x - size(rng) / 4, y + size(rng) / 2);
      poly_list_append(&list, poly_new(p));
      pnt_free_list(&p);
    }
    return list;
  };
  for (int i = 0; i < 200; ++i) {
    glist* a = random_list();
    glist* b = random_list();
    // NO_DIST starts the minimum, which relies on its being larger than any squared distance met
    // here.
    int64_t brute = NO_DIST;
    int crossings = 0;
    poly_list_for_each_edge(a, [&](int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
      gseg* e = seg_new(x1, y1, x2, y2);
      poly_list_for_each_edge(b, [&](int32_t u1, int32_t v1, int32_t u2, int32_t v2) {
        gseg* f = seg_new(u1, v1, u2, v2);
        brute = std::min(brute, seg_seg_dist2(e, f));
        if (seg_intersect(e, f, nullptr, nullptr, 1)) ++crossings;
        seg_free(f);
        return 0;
      });
      seg_free(e);
      return 0;
    });
    // With c large enough nothing is skipped; with a small c the answer is
    // exact whenever the true distance is within c, and never below it.
    EXPECT_EQ(poly_list_list_dist2(a, b, 20000), brute);
    const int32_t c = 150;
    const int64_t small = poly_list_list_dist2(a, b, c);
    if (brute <= int64_t{c} * c)
      EXPECT_EQ(small, brute);
    else
      EXPECT_GE(small, brute);
    gpnt* x = poly_list_list_crossings(a, b, 1);
    EXPECT_EQ(count(x), crossings);
    pnt_free_list(&x);
    poly_list_free(&a);
    poly_list_free(&b);
  }
}

// Contours of many points go through their edge indexes: every answer, and
// the order of every crossing list, is that of the walk over every edge.
TEST(CopperArea, LargeContoursAgreeWithThePlainForm) {
  zt::engine_stores_up();
  std::mt19937 rng(23);
  std::uniform_int_distribution<int> pos(-2000, 2000), rad(50, 900), npts(32, 300), wob(-30, 30);
  auto ring = [&] {
    // All coordinates are multiples of 10, so edges often share coordinates with each other and
    // with the queries, which brings exact ties into the comparison.
    gpnt* p = nullptr;
    gpnt* tail = nullptr;
    const int32_t cx = pos(rng) / 10 * 10, cy = pos(rng) / 10 * 10, r = rad(rng);
    const int n = npts(rng);
    for (int i = 0; i < n; ++i) {
      const double a = 6.283185307179586 * i / n, w = 1 + wob(rng) / 100.0;
      tail = pnt_insert(&p, tail, cx + static_cast<int32_t>(r * w * std::cos(a)) / 10 * 10,
                        cy + static_cast<int32_t>(r * w * std::sin(a)) / 10 * 10);
    }
    gpoly* g = poly_new(p);
    pnt_free_list(&p);
    return g;
  };
  auto random_list = [&](int n) {
    glist* list = nullptr;
    for (int k = 0; k < n; ++k) poly_list_append(&list, ring());
    return list;
  };
  // Consumes the crossing list: the points are copied in order, then freed, so comparing the
  // vectors also compares the order.
  auto points = [](gpnt* p) {
    std::vector<std::pair<int32_t, int32_t>> v;
    for (const gpnt* q = p; q; q = q->next) v.push_back({q->x, q->y});
    pnt_free_list(&p);
    return v;
  };
  for (int round = 0; round < 30; ++round) {
    glist* a = random_list(3);
    glist* b = random_list(2);
    for (int q = 0; q < 40; ++q) {
      const int32_t x = pos(rng) / 10 * 10, y = pos(rng) / 10 * 10;
      // Each fourth query has x2 equal to x, giving a vertical segment and a box of no width.
      const int32_t x2 = x + (q % 4 ? pos(rng) / 4 / 10 * 10 : 0), y2 = y + pos(rng) / 4 / 10 * 10;
      const int32_t c = std::uniform_int_distribution<int>(-40, 400)(rng);
      gseg* seg = seg_new(x, y, x2, y2);
      gbox* box = box_new(x, y, x2, y2);
      garc* arc = arc_new(x, y, rad(rng) / 3, pos(rng) * 5, pos(rng) * 5);
      auto all = [&] {
        return std::make_tuple(
            poly_box_dist(a, box, c), poly_list_seg_dist2(a, seg, c),
            poly_list_arc_dist2(a, arc, c), points(poly_list_seg_crossings(a, seg, 1)),
            points(poly_list_seg_crossings(a, seg, 0)), points(poly_list_arc_crossings(a, arc, 1)));
      };
      const auto indexed = all();
      std::decay_t<decltype(indexed)> plain;
      {
        // The plain walk is in force for as long as p lives; the braces end it before the next
        // indexed query.
        const zt::plain_area_tests p;
        plain = all();
      }
      ASSERT_EQ(indexed, plain) << "round " << round << " query " << q;
      // Whether an edge meets the box, told beside the distance within any
      // c from 0 up: what the distance within 0 says.
      for (const int32_t m : {0, 10, 400}) {
        bool meets = false;
        EXPECT_EQ(poly_box_dist(a, box, m, &meets), poly_box_dist(a, box, m));
        EXPECT_EQ(meets, poly_box_dist(a, box, 0) == 0)
            << "round " << round << " query " << q << " c " << m;
      }
      seg_free(seg);
      box_free(box);
      arc_free(arc);
    }
    const int32_t c = std::uniform_int_distribution<int>(0, 300)(rng);
    // Both argument orders are asked, since the order of the crossings may depend on which list
    // comes first.
    auto lists = [&] {
      return std::make_tuple(poly_list_list_dist2(a, b, c), poly_list_list_dist2(b, a, c),
                             points(poly_list_list_crossings(a, b, 1)),
                             points(poly_list_list_crossings(b, a, 1)));
    };
    const auto indexed = lists();
    std::decay_t<decltype(indexed)> plain;
    {
      const zt::plain_area_tests p;
      plain = lists();
    }
    EXPECT_EQ(indexed, plain) << "round " << round;
    poly_list_free(&a);
    poly_list_free(&b);
  }
}

}  // namespace
