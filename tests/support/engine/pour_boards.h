// Pours whose fill contours have many points, for the comparisons of the
// area tests through the contours' edge indexes with the walk over every
// edge (libs/graph/edgeidx.h).
#pragma once

#include <cstdint>
#include <vector>

namespace zt {

// On each layer 1..layers a copper polygon of one of the nets (trace code 0
// or 1, minimum clearance 0..20) over the box x1..x2, y1..y2, filled with a
// wavy ring round the box (about 200 points), three to six holes of 40 to
// 120 points and an island of 32 points in the first hole. The points lie on
// a grid of 10; some repeat or lie in line with their neighbours, so vertices
// and edges share coordinates with the board's pads and copper. The same
// pours for the same seed.
void random_pours(uint32_t seed, int layers, const std::vector<uint32_t>& nets, int32_t x1,
                  int32_t y1, int32_t x2, int32_t y2);

// While it lives, the area tests walk every edge of a contour instead of
// using its edge index (edge_index_enabled off): the plain form.
struct plain_area_tests {
  plain_area_tests();
  ~plain_area_tests();
  plain_area_tests(const plain_area_tests&) = delete;
  plain_area_tests& operator=(const plain_area_tests&) = delete;
};

}  // namespace zt
