/*
 * Checks two things derived from the stored board objects: the largest trace width and clearance
 * in use, and the searches that return the object nearest to a point or line. A builder writes the
 * boards into the global trace store and size table, and the tests read those globals or call the
 * finders, freeing the handles they get. Small placed boards pin down ties, filters and limits;
 * random boards compare the point search with a plain scan of the same objects.
 */
#include "engine/db/sizes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "engine/db/tech.h"
#include "engine/db/trc.h"
#include "libs/graph/geom.h"
#include "libs/rtl/basetypes.h"
#include "support/engine/board_builder.h"

namespace {

int32_t max_width() { return trc_size_tab[TRC_MAX_WIDTH]; }
int32_t max_clear() { return trc_size_tab[TRC_MAX_CLEARANCE]; }

TEST(UsedSizes, TraceMaximaFollowInsertsRemovalsAndTechnologyEdits) {
  zt::board_builder b;
  b.trace_code(1, 20, 10).trace_code(2, 40, 8).trace_code(3, 30, 25);
  EXPECT_EQ(max_width(), 0) << "nothing in use: the defaults' maxima do not stay";
  EXPECT_EQ(max_clear(), 0);
  b.code(1).seg(0, 0, 10, 0);
  EXPECT_EQ(max_width(), 20);
  EXPECT_EQ(max_clear(), 10);
  b.code(2).seg(0, 10, 10, 10);
  b.code(3).arc(0, 0, 50, 0, 100);
  b.code(1).seg(0, 20, 10, 20);
  EXPECT_EQ(max_width(), 40);
  EXPECT_EQ(max_clear(), 25);
  // The handles come in order of insertion: 0 and 3 are the code 1 traces, 1 is the code 2 trace,
  // 2 the arc.
  std::vector<trc_handle> h = b.stored();

  // Code 1 going out of use holds no maximum: no recompute.
  int64_t runs = trc_size_recompute_count();
  // Only the second pass takes code 1 out of use. Its 20 and 10 lie below the maxima 40 and 25, so
  // neither can change.
  for (size_t i : {size_t{0}, size_t{3}}) {
    ASSERT_EQ(trc_remove(&h[i]), 1);
    trc_record_free(&h[i]);
  }
  EXPECT_EQ(trc_size_recompute_count(), runs);
  // Code 2 held the largest width: both maxima recomputed over codes in use.
  ASSERT_EQ(trc_remove(&h[1]), 1);
  EXPECT_EQ(trc_size_recompute_count(), runs + 1);
  EXPECT_EQ(max_width(), 30);
  EXPECT_EQ(max_clear(), 25);
  // Only the removal was done for this handle, not trc_record_free, so its record can go back in.
  ASSERT_EQ(trc_reinsert(&h[1]), 1);
  EXPECT_EQ(max_width(), 40);

  // A technology edit recomputes at once: shrinking and growing both follow.
  b.trace_code(2, 12, 3);
  EXPECT_EQ(max_width(), 30);
  // Codes 2 and 3 are in use with widths 12 and 99 and clearances 3 and 1, so each maximum comes
  // from a different code.
  b.trace_code(3, 99, 1);
  EXPECT_EQ(max_width(), 99);
  EXPECT_EQ(max_clear(), 3);
  // So does an edit of a pad field, through the same hook.
  runs = trc_size_recompute_count();
  ASSERT_EQ(tech_set(5, PAD_GROUP_TOP, TECH_X2, 70), 1);
  EXPECT_EQ(trc_size_recompute_count(), runs + 1);
  // And resetting the defaults.
  tech_defaults();
  // Codes 2 and 3 still have objects, so only their default widths count; a code's width sits at
  // index twice the code.
  EXPECT_EQ(max_width(), std::max(trc_size_tab[2 * 2], trc_size_tab[2 * 3]));

  sizes_reset();
  EXPECT_EQ(max_width(), 0);
  EXPECT_EQ(search_margin, 0);
}

// Two horizontal pieces 10 above and below the origin, a polygon with a
// 40-wide trace 20 units from a point inside it, a vector and a straight
// piece along one line.
class Finders : public ::testing::Test {
 protected:
  void SetUp() override {
    b.trace_code(0, 0, 10).trace_code(1, 40, 10).trace_code(2, 8, 10);
    b.on(1).net(1).code(2).seg(-50, 10, 50, 10).net(2).seg(-50, -10, 50, -10);
    b.on(2).net(5).code(0).poly({{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}});
    b.net(6).code(1).seg(400, 520, 600, 520);
    b.on(3).net(8).code(2).seg(0, 0, 300, 100).seg(0, 0, 150, 0);
  }
  static int32_t y_of(const trc_handle* h) {
    int32_t x1, y1, x2, y2;
    trc_seg_ends(h, &x1, &y1, &x2, &y2);
    return y1;
  }
  zt::board_builder b;
};

TEST_F(Finders, NearTakesTheFirstOfEqualsAndLineTheLast) {
  trc_handle* h = trc_find_near(0, 0, 100, 1, TRC_ALL);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(y_of(h), 10) << "lines are met from the highest y down";
  trc_handle_free(h);
  // Distance runs to the centre line: the pieces are 8 wide, so their edges are 6 from the origin,
  // yet radius 9 misses them at 10.
  EXPECT_EQ(trc_find_near(0, 0, 9, 1, TRC_ALL), nullptr) << "outside the radius";
  h = trc_find_line(-50, 0, 50, 0, 20, 1, TRC_ALL);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(y_of(h), -10);
  trc_handle_free(h);
  EXPECT_EQ(trc_find_line(-50, 0, 50, 60, 20, 1, TRC_ALL), nullptr) << "one end too far";
  // Layer 0 is every layer.
  h = trc_find_near(500, 530, 50, LAYER_ALL, TRC_HOR);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->layer, 2u);
  trc_handle_free(h);
}

TEST_F(Finders, NetAndCodeFilters) {
  struct row {
    uint32_t net;
    int code;
    int32_t expect_y;  // 0: none
  } rows[] = {
      {NO_NET, -1, 10}, {1, -1, 10},    {2, -1, -10}, {3, -1, 0},
      {NO_NET, 2, 10},  {NO_NET, 1, 0}, {2, 2, -10},  {2, 66, -10},  // compared in bits 0-5
  };
  // Net 3 has no object and code 1 is absent from layer 1, hence two rows without a result. Code
  // 66 matches code 2 because 66 - 64 = 2.
  for (const row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.net << " " << r.code);
    trc_handle* h = trc_find_near_net(0, 0, 100, 1, r.net, r.code, TRC_ALL);
    if (r.expect_y == 0) {
      EXPECT_EQ(h, nullptr);
      continue;
    }
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(y_of(h), r.expect_y);
    trc_handle_free(h);
  }
}

TEST_F(Finders, PickPrefersTheTraceOverThePolygon) {
  trc_handle* h = trc_pick(500, 500, 100, 5, 2, TRC_ALL);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->kind, TRC_HOR) << "20 from a 40-wide trace";
  trc_handle_free(h);
  h = trc_pick(500, 300, 100, 5, 2, TRC_ALL);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->kind, TRC_POLY) << "inside the polygon, far from the trace";
  trc_handle_free(h);
  // TRC_HOR leaves out the polygon around this point. The limit is the larger of half the trace
  // width, 20, and the fourth argument, so at distance 23 a 5 misses and a 30 finds.
  EXPECT_EQ(trc_pick(500, 497, 100, 5, 2, TRC_HOR), nullptr) << "23 > half the width";
  h = trc_pick(500, 497, 100, 30, 2, TRC_HOR);
  EXPECT_NE(h, nullptr) << "the minimum pick radius widens the limit";
  trc_handle_free(h);
  EXPECT_EQ(trc_pick(-500, -500, 100, 5, 2, TRC_ALL), nullptr);
}

TEST_F(Finders, PolygonInteriorIsDistanceZero) {
  // The nearest edge is 300 away, far beyond the radius of 10, so a distance measured to the
  // outline would find nothing.
  trc_handle* h = trc_find_near(500, 300, 10, 2, TRC_ALL);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->kind, TRC_POLY);
  EXPECT_EQ(trc_pnt_dist2(h, 500, 300), 0);
  trc_handle_free(h);
}

TEST_F(Finders, LineAnySeesVectorsOnly) {
  // Both pieces qualify: the straight one lies on the query line, and the vector is about 47 from
  // its far end, within 60. The plain search takes the nearer; the other passes over it for the
  // vector.
  trc_handle* h = trc_find_line(0, 0, 150, 0, 60, 3, TRC_ALL);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->kind, TRC_HOR);
  trc_handle_free(h);
  h = trc_find_line_any(0, 0, 150, 0, 60, 3);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->kind, TRC_VEC);
  trc_handle_free(h);
}

// The finders against a scan of every stored object, on seeded random boards.
TEST(FindersRandom, NearAgreesWithABruteForceScan) {
  int hits = 0, misses = 0;
  for (unsigned seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE(seed);
    zt::board_builder b;
    b.layers(4);
    for (int c = 0; c < 4; ++c) b.trace_code(c, 10 + 10 * c, 5);
    std::mt19937 rng(seed);
    auto coord = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    std::vector<trc_handle> objects;
    for (int i = 0; i < 300; ++i) {
      const int layer = coord(1, 4);
      const uint32_t net = static_cast<uint32_t>(coord(1, 5));
      const int code = coord(0, 3);
      const int32_t x = coord(-2000, 2000), y = coord(-2000, 2000), len = coord(1, 400);
      const trc_handle* h = nullptr;
      switch (coord(0, 7)) {
        case 0:
          h = trc_insert_seg(x, y, x + len, y, layer, net, code, 0);
          break;
        case 1:
          h = trc_insert_seg(x, y, x, y - len, layer, net, code, 0);
          break;
        case 2:
          h = trc_insert_seg(x, y, x + len, y + len, layer, net, code, 0);
          break;
        case 3:
          h = trc_insert_seg(x, y, x - len, y + len, layer, net, code, 0);
          break;
        case 4:
        case 5:
          h = trc_insert_seg(x, y, x + coord(-400, 400), y + coord(-400, 400), layer, net, code, 0);
          break;
        case 6: {
          garc* a = arc_new(x, y, len, coord(0, ANGLE_FULL), coord(-ANGLE_FULL, ANGLE_FULL));
          h = trc_store_arc(a, layer, net, code, 0);
          arc_free(a);
          break;
        }
        default: {
          b.on(layer).net(net).code(code).poly(
              {{x, y}, {x + len, y}, {x + len / 2, y + len}, {x + coord(0, 50), y + len / 3}});
          h = &trc_last;
          break;
        }
      }
      // The handle is copied because trc_last is one variable, whose address is the same for each
      // polygon. An insertion that gave null stays out of the scan.
      if (h) objects.push_back(*h);
    }
    ASSERT_STREQ(trc_store_check(), "");
    for (int q = 0; q < 150; ++q) {
      // Layer 0 means no layer filter. When q is a multiple of 6 there is no net or code filter
      // either.
      const int32_t x = coord(-2200, 2200), y = coord(-2200, 2200), r = coord(0, 300);
      const int layer = coord(0, 4);
      const uint32_t net = q % 3 == 0 ? NO_NET : static_cast<uint32_t>(coord(1, 5));
      const int code = q % 2 == 0 ? -1 : coord(0, 3);
      int64_t best = INT64_MAX;
      for (const trc_handle& o : objects) {
        if (layer != 0 && static_cast<int>(o.layer) != layer) continue;
        if (net != NO_NET && o.rec->net != net) continue;
        if (code != -1 && o.rec->code != code) continue;
        best = std::min(best, trc_pnt_dist2(&o, x, y));
      }
      trc_handle* h = trc_find_near_net(x, y, r, layer, net, code, TRC_ALL);
      SCOPED_TRACE(testing::Message() << "query " << q << " at " << x << "," << y << " r " << r);
      // The radius is inclusive: with r 100 a best of 10000 is a hit. If no object passed the
      // filters, best is still INT64_MAX and the query is a miss.
      if (best > int64_t{r} * r) {
        ++misses;
        EXPECT_EQ(h, nullptr);
      } else {
        ++hits;
        ASSERT_NE(h, nullptr);
        // Distances are compared, not objects, since several may be equally near and the scan does
        // not say which one the finder takes.
        EXPECT_EQ(trc_pnt_dist2(h, x, y), best);
        EXPECT_TRUE(net == NO_NET || h->rec->net == net);
        EXPECT_TRUE(code == -1 || h->rec->code == code);
        EXPECT_TRUE(layer == 0 || static_cast<int>(h->layer) == layer);
      }
      trc_handle_free(h);
    }
    trc_store_clear();
  }
  // Both outcomes were tried often.
  EXPECT_GT(hits, 200);
  EXPECT_GT(misses, 200);
}

}  // namespace
