#include "libs/graph/hatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "libs/graph/geom.h"
#include "libs/graph/isect.h"
#include "libs/graph/trig.h"
#include "libs/rtl/basetypes.h"
#include "support/graph/graph_fixture.h"

namespace {

struct hline {
  int32_t x1, y1, x2, y2;
  bool operator==(const hline&) const = default;
};

using zt::make_poly;

struct HatchTest : ::testing::Test {
  glist* list = nullptr;
  void add(std::initializer_list<std::pair<int32_t, int32_t>> pts) {
    poly_list_append(&list, make_poly(pts));
  }
  std::vector<hline> hatch(int directions, int32_t spacing, int32_t width) {
    std::vector<hline> out;
    poly_list_hatch(list, directions, spacing, width,
                    [&](int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
                      out.push_back({x1, y1, x2, y2});
                    });
    return out;
  }
  void TearDown() override {
    poly_list_free(&list);
    graph_exit();
  }
};

TEST_F(HatchTest, SquareHorizontal) {
  add({{0, 0}, {100, 0}, {100, 100}, {0, 100}});
  std::vector<hline> expect;
  for (int y = 0; y <= 100; y += 10) expect.push_back({0, y, 100, y});
  EXPECT_EQ(hatch(1, 10, 0), expect);
  EXPECT_EQ(hatch(0, 10, 0), expect);  // no direction means horizontal
}

TEST_F(HatchTest, HoleGivesTwoSpansInItsBand) {
  add({{0, 0}, {100, 0}, {100, 100}, {0, 100}});
  add({{25, 25}, {75, 25}, {75, 75}, {25, 75}});
  std::vector<hline> expect;
  for (int y = 0; y <= 100; y += 10) {
    if (y > 25 && y < 75) {
      expect.push_back({0, y, 25, y});
      expect.push_back({75, y, 100, y});
    } else {
      expect.push_back({0, y, 100, y});
    }
  }
  EXPECT_EQ(hatch(1, 10, 0), expect);
}

TEST_F(HatchTest, InsetShortensAndDropsLines) {
  add({{0, 0}, {100, 0}, {100, 100}, {0, 100}});
  auto lines = hatch(1, 50, 20);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1], (hline{10, 50, 90, 50}));
  EXPECT_TRUE(hatch(1, 10, 200).empty());  // left meets right: nothing left
  EXPECT_TRUE(hatch(1, 10, 201).empty());
}

TEST_F(HatchTest, SpacingBelowOneIsOne) {
  add({{0, 0}, {10, 0}, {10, 4}, {0, 4}});
  EXPECT_EQ(hatch(1, 0, 0).size(), 5u);
  EXPECT_EQ(hatch(1, -7, 0).size(), 5u);
}

// A vertex where the outline passes through the scan line is counted once
// (by the following edge); a vertex where it only touches the line is counted
// by both edges, which leaves an empty span.
TEST_F(HatchTest, VerticesOnTheScanLine) {
  add({{0, 0}, {50, 20}, {100, 0}, {100, 40}, {0, 40}});  // a notch down to (50, 20)
  EXPECT_EQ(hatch(1, 10, 0), (std::vector<hline>{{0, 10, 25, 10},
                                                 {75, 10, 100, 10},
                                                 {0, 20, 50, 20},
                                                 {50, 20, 100, 20},
                                                 {0, 30, 100, 30},
                                                 {0, 40, 100, 40}}));
  poly_list_free(&list);
  add({{0, 0}, {100, 0}, {110, 10}, {100, 20}, {0, 20}});  // passes through (110, 10)
  EXPECT_EQ(hatch(1, 10, 0),
            (std::vector<hline>{{0, 0, 100, 0}, {0, 10, 110, 10}, {0, 20, 100, 20}}));
}

// Lines of every direction lie inside the polygon, and the directions are the
// ones asked for.
TEST_F(HatchTest, EveryDirectionStaysInside) {
  add({{0, 0}, {300, 0}, {300, 100}, {100, 100}, {100, 300}, {0, 300}});  // an L
  gpoly* shape = list->item;
  struct {
    int bit;
    int dx_sign, dy_sign;  // direction of (x2 - x1, y2 - y1)
  } dirs[] = {{1, 1, 0}, {2, 0, 1}, {4, 1, 1}, {8, 1, -1}};
  for (auto d : dirs) {
    auto lines = hatch(d.bit, 20, 0);
    ASSERT_FALSE(lines.empty()) << d.bit;
    for (const hline& l : lines) {
      int64_t dx = int64_t(l.x2) - l.x1, dy = int64_t(l.y2) - l.y1;
      if (d.dx_sign == 0) {
        EXPECT_EQ(dx, 0) << d.bit;
      } else if (d.dy_sign == 0) {
        EXPECT_EQ(dy, 0) << d.bit;
      } else {
        // 45 degrees within the rounding of the rotation.
        EXPECT_LE(std::abs(std::abs(dx) - std::abs(dy)), 2) << d.bit;
        EXPECT_EQ(dx * dy * d.dy_sign >= 0, true) << d.bit << " " << dx << " " << dy;
      }
      int32_t mx = int32_t((int64_t(l.x1) + l.x2) / 2), my = int32_t((int64_t(l.y1) + l.y2) / 2);
      EXPECT_EQ(pnt_in_poly(mx, my, shape), 1)
          << d.bit << ": " << l.x1 << "," << l.y1 << "-" << l.x2 << "," << l.y2;
    }
  }
  // The caller's polygon is unchanged.
  int32_t x1, y1, x2, y2;
  pnt_list_bbox(shape->pnts, &x1, &y1, &x2, &y2);
  EXPECT_EQ(x1, 0);
  EXPECT_EQ(x2, 300);
  EXPECT_EQ(y2, 300);
  EXPECT_EQ(hatch(15, 20, 0).size(), hatch(1, 20, 0).size() + hatch(2, 20, 0).size() +
                                         hatch(4, 20, 0).size() + hatch(8, 20, 0).size());
}

TEST_F(HatchTest, EmptyListDrawsNothing) { EXPECT_TRUE(hatch(15, 10, 0).empty()); }

// A comb of many points: teeth of height `tooth` along the top edge, so that
// the lines of a large list are kept and given again.
gpoly* comb(int teeth, int32_t tooth) {
  gpnt* pts = nullptr;
  pnt_append(&pts, 0, 0);
  pnt_append(&pts, 20 * teeth, 0);
  for (int i = teeth; i > 0; --i) {
    pnt_append(&pts, 20 * i, 100);
    pnt_append(&pts, 20 * i - 10, 100 + tooth);
  }
  pnt_append(&pts, 0, 100);
  gpoly* poly = poly_new(pts);
  pnt_free_list(&pts);
  return poly;
}

// The kept lines of a large list follow every change of its points made in
// place, of its polygons and of the arguments; a hatch started from inside a
// callback gets its own right lines. Each answer is compared with a scan
// after the kept lines were dropped.
TEST_F(HatchTest, KeptLinesFollowTheList) {
  poly_list_append(&list, comb(200, 50));
  auto fresh = [&](int directions, int32_t spacing, int32_t width) {
    poly_list_hatch_forget();
    return hatch(directions, spacing, width);
  };
  const auto first = fresh(3, 7, 0);
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(hatch(3, 7, 0), first);  // given again
  // A point moved in place.
  gpnt* p = list->item->pnts->next->next;
  p->y += 30;
  auto moved = hatch(3, 7, 0);
  EXPECT_NE(moved, first);
  EXPECT_EQ(moved, fresh(3, 7, 0));
  // Other arguments of the same list.
  EXPECT_EQ(hatch(1, 7, 0), fresh(1, 7, 0));
  EXPECT_EQ(hatch(3, 9, 4), fresh(3, 9, 4));
  // A point added and one removed.
  hatch(3, 7, 0);
  pnt_insert(&list->item->pnts, list->item->pnts, 2000, -40);
  EXPECT_EQ(hatch(3, 7, 0), fresh(3, 7, 0));
  hatch(3, 7, 0);
  pnt_remove(&list->item->pnts, list->item->pnts->next);
  EXPECT_EQ(hatch(3, 7, 0), fresh(3, 7, 0));
  // A hole added to the list; then the list freed and another made (it may
  // get the same address).
  hatch(3, 7, 0);
  add({{100, 20}, {300, 20}, {300, 60}, {100, 60}});
  EXPECT_EQ(hatch(3, 7, 0), fresh(3, 7, 0));
  hatch(3, 7, 0);
  poly_list_free(&list);
  poly_list_append(&list, comb(150, 80));
  EXPECT_EQ(hatch(3, 7, 0), fresh(3, 7, 0));

  // From inside a callback: another large list, and the same one.
  glist* other = nullptr;
  poly_list_append(&other, comb(300, 20));
  std::vector<hline> inner_other, inner_same;
  const auto expect_other = [&] {
    std::vector<hline> out;
    poly_list_hatch(other, 2, 11, 0, [&](int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
      out.push_back({x1, y1, x2, y2});
    });
    return out;
  }();
  const auto expect_same = fresh(1, 13, 0);
  std::vector<hline> outer;
  bool once = false;
  poly_list_hatch(list, 1, 13, 0, [&](int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    outer.push_back({x1, y1, x2, y2});
    if (once) return;
    once = true;
    poly_list_hatch(other, 2, 11, 0, [&](int32_t a, int32_t b, int32_t c, int32_t d) {
      inner_other.push_back({a, b, c, d});
    });
    poly_list_hatch(list, 1, 13, 0, [&](int32_t a, int32_t b, int32_t c, int32_t d) {
      inner_same.push_back({a, b, c, d});
    });
  });
  EXPECT_EQ(outer, expect_same);
  EXPECT_EQ(inner_other, expect_other);
  EXPECT_EQ(inner_same, expect_same);
  poly_list_free(&other);
  poly_list_hatch_forget();
}

}  // namespace

namespace {

// The crossing of a scan line with an edge is the edge's x rounded to the
// nearest (halves upward), also where the differences pass 2^31 (a polygon
// across most of the coordinate range) and where they stay small; each line
// between the vertices' rows is checked against the exact quotient.
TEST_F(HatchTest, CrossingsRoundToTheNearestAtAnySize) {
  struct corner {
    int64_t x, y;
  };
  auto x_on = [](corner p, corner q, int64_t y) {
    return p.x + static_cast<int64_t>(
                     div_near128(static_cast<__int128>(q.x - p.x) * (y - p.y), q.y - p.y));
  };
  struct tri {
    corner a, b, c;
    int32_t spacing;
  };
  for (const tri& t : {tri{{-2100000000, -2100000000},
                           {2100000000, -2099999993},
                           {-2099999999, 2100000000},
                           300000007},
                       tri{{-2100000000, -1000}, {2100000000, -993}, {-2099999999, 1000}, 7},
                       tri{{0, 0}, {1000, 3}, {337, 1001}, 3}}) {
    poly_list_free(&list);
    add({{int32_t(t.a.x), int32_t(t.a.y)},
         {int32_t(t.b.x), int32_t(t.b.y)},
         {int32_t(t.c.x), int32_t(t.c.y)}});
    size_t checked = 0;
    for (const hline& l : hatch(1, t.spacing, 0)) {
      ASSERT_EQ(l.y1, l.y2);
      const int64_t y = l.y1;
      if (y <= t.b.y || y >= t.c.y) continue;
      // Edges in the polygon's order: b to c on one side, c to a on the other.
      const int64_t u = x_on(t.b, t.c, y), v = x_on(t.c, t.a, y);
      EXPECT_EQ(l.x1, std::min(u, v)) << y;
      EXPECT_EQ(l.x2, std::max(u, v)) << y;
      ++checked;
    }
    EXPECT_GT(checked, 2u);
  }
}

}  // namespace

namespace {

// The hatch lines by their definition, row by row: every edge of every
// polygon is tried on every line (no sorting, no active list, no edges left
// out), with the same rules for a vertex on a line and the same rounding.
std::vector<hline> hatch_by_rows(const glist* list, int directions, int32_t spacing,
                                 int32_t width) {
  std::vector<hline> out;
  if (directions == 0) directions = 1;
  const int64_t step = spacing < 1 ? 1 : spacing, inset = width >> 1;
  const std::pair<int, int32_t> turns[] = {{1, 0}, {2, ANGLE_90}, {4, ANGLE_315}, {8, ANGLE_45}};
  for (const auto& [bit, angle] : turns) {
    if (!(directions & bit)) continue;
    std::vector<std::vector<std::pair<int64_t, int64_t>>> polys;
    int64_t ymin = INT64_MAX, ymax = INT64_MIN;
    for (const glist* node = list; node; node = node->next) {
      polys.emplace_back();
      for (const gpnt* p = node->item->pnts; p; p = p->next) {
        int32_t x = p->x, y = p->y;
        if (angle != 0) rotate_point(&x, &y, angle);
        polys.back().push_back({x, y});
        ymin = std::min<int64_t>(ymin, y);
        ymax = std::max<int64_t>(ymax, y);
      }
    }
    for (int64_t y = ymin; y <= ymax; y += step) {
      std::vector<int64_t> xs;
      for (const auto& pts : polys) {
        const size_t m = pts.size();
        for (size_t i = 0; i < m; ++i) {
          const auto [px, py] = pts[i];
          const auto [qx, qy] = pts[(i + 1) % m];
          if (py == qy || y < std::min(py, qy) || y > std::max(py, qy)) continue;
          if (y == qy) {
            // Passing through q: counted by the following edge.
            int64_t ry = qy;
            for (size_t k = 2; k <= m + 1 && ry == qy; ++k) ry = pts[(i + k) % m].second;
            if ((py < qy && ry > qy) || (py > qy && ry < qy)) continue;
          }
          xs.push_back(px + static_cast<int64_t>(
                                div_near128(static_cast<__int128>(qx - px) * (y - py), qy - py)));
        }
      }
      std::sort(xs.begin(), xs.end());
      for (size_t i = 0; i < xs.size(); i += 2) {
        const int64_t left = xs[i] + inset;
        const int64_t right = (i + 1 < xs.size() ? xs[i + 1] : xs[0]) - inset;
        if (!(left < right)) continue;
        int32_t x1 = int32_t(left), y1 = int32_t(y), x2 = int32_t(right), y2 = int32_t(y);
        if (angle != 0) {
          rotate_point_inverse(&x1, &y1, angle);
          rotate_point_inverse(&x2, &y2, angle);
        }
        out.push_back({x1, y1, x2, y2});
      }
    }
  }
  return out;
}

// Random outlines of many short edges (a fill's outline under a coarse
// hatch: most edges meet no line), with holes, horizontal edges and
// vertices on the lines, hatched fresh and from the kept lines: the same
// lines as the row-by-row definition.
TEST_F(HatchTest, RandomOutlinesMatchTheRowByRowDefinition) {
  std::mt19937 rng(4711);
  auto below = [&](int n) { return static_cast<int32_t>(rng() % static_cast<uint32_t>(n)); };
  for (int round = 0; round < 60; ++round) {
    poly_list_free(&list);
    const int polys = 1 + below(3);
    const int32_t grain = round % 3 == 0 ? 1 : 10;  // 10: many vertices on the lines
    for (int k = 0; k < polys; ++k) {
      // A star-shaped walk round a centre, radius jittered point by point.
      const int n = 3 + below(round % 2 ? 400 : 12);
      const int32_t cx = below(2000) * grain, cy = below(2000) * grain;
      std::vector<std::pair<int32_t, int32_t>> pts;
      for (int i = 0; i < n; ++i) {
        const double a = 6.283185307179586 * i / n;
        const double r = (300 + below(200)) * grain;
        pts.push_back({cx + int32_t(r * std::cos(a)) / grain * grain,
                       cy + int32_t(r * std::sin(a)) / grain * grain});
        if (below(4) == 0) pts.push_back({pts.back().first + 5 * grain, pts.back().second});
      }
      gpnt* chain = nullptr;
      for (auto [x, y] : pts) pnt_append(&chain, x, y);
      poly_list_append(&list, poly_new(chain));
      pnt_free_list(&chain);
    }
    const int directions = 1 + below(15);
    const int32_t spacing = (round % 4 == 0 ? 1 + below(20) : 40 + below(400)) * grain;
    const int32_t width = below(3) == 0 ? below(60) : 0;
    const auto expect = hatch_by_rows(list, directions, spacing, width);
    poly_list_hatch_forget();
    EXPECT_EQ(hatch(directions, spacing, width), expect) << "round " << round;
    EXPECT_EQ(hatch(directions, spacing, width), expect) << "round " << round << ", kept";
  }
}

}  // namespace
