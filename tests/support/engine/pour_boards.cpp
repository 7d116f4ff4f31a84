/*
 * Lays random many-pointed copper pours over a box, one a layer, and offers a scoped switch that
 * turns the contour edge index off. Each pour gathers an outer ring, its holes and a small island
 * in one fill list, which is stored together with a plain rectangular outline.
 */
#include "support/engine/pour_boards.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <utility>

#include "engine/db/trc.h"
#include "libs/graph/edgeidx.h"
#include "libs/graph/geom.h"

namespace zt {

namespace {

using point_list = std::vector<std::pair<int32_t, int32_t>>;

gpoly* contour(const point_list& pts) {
  gpnt* head = nullptr;
  gpnt* tail = nullptr;
  for (auto [x, y] : pts) tail = pnt_insert(&head, tail, x, y);
  gpoly* p = poly_new(head);
  // The point list only serves to build the polygon and ends here; the caller gets the polygon
  // alone.
  pnt_free_list(&head);
  return p;
}

}  // namespace

void random_pours(uint32_t seed, int layers, const std::vector<uint32_t>& nets, int32_t x1,
                  int32_t y1, int32_t x2, int32_t y2) {
  // The product wraps in unsigned arithmetic, and since 7919 is odd, different seeds stay
  // different.
  std::mt19937 rng(seed * 7919u + 13u);
  auto uni = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  // Rounds to the nearest multiple of 10: 47.3 becomes 50.
  auto snap = [](double v) { return static_cast<int32_t>(std::lround(v / 10.0)) * 10; };
  // A ring of n points about (cx, cy) with radii rx and ry, each radius
  // changed by up to `wobble` percent.
  auto ring = [&](double cx, double cy, double rx, double ry, int n, int wobble) {
    point_list pts;
    for (int i = 0; i < n; ++i) {
      const double a = 6.283185307179586 * i / n;
      // A wobble of 8 gives factors from 0.92 to 1.08.
      const double w = 1.0 + uni(-wobble, wobble) / 100.0;
      int32_t x = snap(cx + rx * w * std::cos(a)), y = snap(cy + ry * w * std::sin(a));
      const int k = uni(0, 9);
      if (k == 0 && !pts.empty()) x = pts.back().first;   // a vertical edge
      if (k == 1 && !pts.empty()) y = pts.back().second;  // a horizontal edge
      pts.push_back({x, y});
      if (k == 2) pts.push_back({x, y});  // a repeated point
    }
    return pts;
  };
  const double cx = (double(x1) + x2) / 2, cy = (double(y1) + y2) / 2;
  const double rx = (double(x2) - x1) / 2, ry = (double(y2) - y1) / 2;
  const double r = std::min(rx, ry);
  for (int layer = 1; layer <= layers; ++layer) {
    glist* fill = nullptr;
    poly_list_append(&fill, contour(ring(cx, cy, rx, ry, 200, 8)));
    const int holes = uni(3, 6);
    double hx0 = cx, hy0 = cy;
    for (int h = 0; h < holes; ++h) {
      const double hx = cx + uni(-60, 60) / 100.0 * rx, hy = cy + uni(-60, 60) / 100.0 * ry;
      const double hr = uni(10, 25) / 100.0 * r;
      if (h == 0) hx0 = hx, hy0 = hy;
      poly_list_append(&fill,
                       contour(ring(hx, hy, hr, hr * uni(60, 140) / 100.0, uni(40, 120), 20)));
    }
    // Centred on the first hole. That hole's radius is at least 0.1 r, times 0.6 for the flattest
    // shape and 0.8 for the wobble, so 0.048 r, still more than the island's 0.04 r before
    // snapping.
    poly_list_append(&fill, contour(ring(hx0, hy0, 0.04 * r, 0.04 * r, 32, 0)));
    gpoly* outline = contour({{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}});
    const uint32_t net = nets[static_cast<size_t>(uni(0, static_cast<int>(nets.size()) - 1))];
    // When the store refuses the pour, the outline and the fill list are still ours to free.
    if (!trc_store_poly(outline, fill, layer, net, uni(0, 1), 0, 0, 0, uni(0, 20), 1)) {
      poly_free(outline);
      poly_list_free(&fill);
    }
  }
}

plain_area_tests::plain_area_tests() { edge_index_enabled = false; }
plain_area_tests::~plain_area_tests() { edge_index_enabled = true; }

}  // namespace zt
