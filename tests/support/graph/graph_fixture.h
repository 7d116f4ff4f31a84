// Fixture and record makers for tests of the geometry library.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <utility>

#include "libs/graph/geom.h"

namespace zt {

// Geometry pools made fresh per test; every record must be back at the end
// and the pools' memory released.
class GraphTest : public ::testing::Test {
 protected:
  int64_t mem_before = 0;
  void SetUp() override;
  void TearDown() override;
};

// A segment, a box and a polygon (the caller frees the polygon with poly_free).
gseg S(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
gbox B(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
gpoly* make_poly(std::initializer_list<std::pair<int32_t, int32_t>> pts);

}  // namespace zt
