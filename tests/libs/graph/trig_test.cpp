#include "libs/graph/trig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>

#include "libs/rtl/basetypes.h"

namespace {

// The tables are checked in as literals; they must be the rounded formula.
TEST(TrigTables, MatchTheRoundedFormula) {
  for (int k = 0; k <= 90; ++k) {
    double rad = k * M_PI / 180.0;
    EXPECT_EQ(trig_sin_tab[k], std::lround(std::sin(rad) * 10000.0)) << "sin " << k;
    if (k < 90) {
      EXPECT_EQ(trig_tan_tab[k], std::lround(std::tan(rad) * 10000.0)) << "tan " << k;
    }
  }
  EXPECT_EQ(trig_tan_tab[90], TRIG_TAN_CAP);
  EXPECT_EQ(trig_tan_tab[88], 286363);
  EXPECT_EQ(trig_tan_tab[89], 572900);
}

TEST(DivNear, HalvesGoTowardPlusInfinity) {
  struct Case {
    int64_t n, d, q;
  } cases[] = {
      {15, 10, 2},   {-15, 10, -1}, {-16, 10, -2},       {-14, 10, -1},       {-5, 10, 0},
      {5, 10, 1},    {0, 7, 0},     {-15000, 10000, -1}, {-15001, 10000, -2}, {15, -10, -1},
      {-15, -10, 2}, {7, 3, 2},     {-7, 3, -2},         {-4, 3, -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(div_near(c.n, c.d), c.q) << c.n << "/" << c.d;
    EXPECT_EQ(static_cast<int64_t>(div_near128(c.n, c.d)), c.q) << c.n << "/" << c.d;
  }
  // No intermediate sum overflows at the ends of the range.
  EXPECT_EQ(div_near(INT64_MAX, 2), 4611686018427387904LL);
  EXPECT_EQ(div_near(INT64_MIN + 1, 2), -4611686018427387903LL);
  EXPECT_EQ(div_near(INT64_MAX - 1, INT64_MAX), 1);
  EXPECT_EQ(div_near(INT64_MIN, -1 - INT64_MIN / 4), -4);
  EXPECT_EQ(div_near(INT64_MIN, -2), 4611686018427387904LL);
  // 128-bit numerators beyond the 64-bit range.
  __int128 big = static_cast<__int128>(INT64_MAX) * 1000 + 500;
  EXPECT_TRUE(div_near128(big, 1000) == static_cast<__int128>(INT64_MAX) + 1);
  EXPECT_TRUE(div_near128(-big, 1000) == -static_cast<__int128>(INT64_MAX));
}

TEST(Isqrt100, KnownValuesAndScales) {
  EXPECT_EQ(isqrt100(0), 0);
  EXPECT_EQ(isqrt100(-5), 0);
  EXPECT_EQ(isqrt100(1), 100);
  EXPECT_EQ(isqrt100(2), 141);
  EXPECT_EQ(isqrt100(10000), 10000);
  // Each scale range (x100, x10, x1) stays within one step of the true root,
  // up to and beyond the 32-bit range.
  const int64_t values[] = {214748,     214749,     1000000,
                            21474836,   21474837,   2147483647,
                            2147483648, 5832000000, 4611686014132420609,
                            INT64_MAX};
  for (int64_t n : values) {
    double exact = std::sqrt(static_cast<long double>(n)) * 100.0;
    double step = n <= 214748 ? 1 : n < 21474837 ? 10 : 100;
    EXPECT_NEAR(static_cast<double>(isqrt100(n)), exact, 2 * step + exact * 1e-15) << n;
  }
}

TEST(Isin, KnownValuesAndSymmetry) {
  EXPECT_EQ(isin(ANGLE_90), 10000);
  EXPECT_EQ(isin(ANGLE_180), 0);
  EXPECT_EQ(isin(-ANGLE_90), -10000);
  EXPECT_EQ(isin(32), 88);
  EXPECT_EQ(isin(0), 0);
  EXPECT_EQ(icos(0), 10000);
  EXPECT_EQ(icos(ANGLE_180), -10000);
  EXPECT_EQ(icos(ANGLE_90), 0);
  EXPECT_EQ(icos(2147483647), icos(2147483647 % ANGLE_FULL));
  for (int a = -ANGLE_FULL; a <= ANGLE_FULL; a += 7) {
    EXPECT_EQ(isin(a + ANGLE_FULL), isin(a)) << a;
    EXPECT_EQ(isin(-a), -isin(a)) << a;
    // Linear interpolation between whole degrees stays within 2.
    EXPECT_NEAR(isin(a), 10000 * std::sin(a / 64.0 * M_PI / 180.0), 2.0) << a;
  }
}

TEST(Iatan2, KnownValuesAndInverseOfTables) {
  EXPECT_EQ(iatan2(0, 0), ANGLE_90);
  EXPECT_EQ(iatan2(1, 1), ANGLE_45);
  EXPECT_EQ(iatan2(-1, 0), ANGLE_270);
  EXPECT_EQ(iatan2(0, -5), ANGLE_180);
  EXPECT_EQ(iatan2(-1, 30000), ANGLE_FULL);  // just below +x: 23040, not 0
  EXPECT_EQ(iatan2(0, 5), 0);
  EXPECT_EQ(tan_to_angle(0), 0);
  EXPECT_EQ(tan_to_angle(10000), ANGLE_45);
  EXPECT_EQ(tan_to_angle(TRIG_TAN_CAP), ANGLE_90);
  // Long vectors (the router's scan lines) do not overflow.
  EXPECT_EQ(iatan2(4294967294LL, 4294967294LL), ANGLE_45);
  EXPECT_EQ(iatan2(-4294967294LL, 1), ANGLE_270);
  // Round trip through the tables: within half a degree everywhere.
  for (int a = 0; a < ANGLE_FULL; a += 11) {
    int32_t got = iatan2(isin(a) * 100LL, icos(a) * 100LL);
    int diff = std::abs(got - a);
    if (diff > ANGLE_180) diff = ANGLE_FULL - diff;
    EXPECT_LE(diff, 32) << a;
  }
}

TEST(PntDist, AxesDiagonalsAndLongVectors) {
  EXPECT_EQ(pnt_dist(0, 0, 3, 4), 5);
  EXPECT_EQ(pnt_dist(0, 0, 0, -7), 7);
  EXPECT_EQ(pnt_dist(10, 3, -5, 3), 15);
  // Beyond 46340 units the squares passed 32 bits; the 64-bit sum measures
  // the whole working area (sqrt(2) x 54000 = 76367.5).
  int32_t d = pnt_dist(0, 0, 54000, 54000);
  EXPECT_NEAR(d, 76367.5, 1.0);
  EXPECT_EQ(pnt_dist(-27000, -27000, 27000, 27000), d);
  // Scan-line ends: saturates instead of wrapping.
  EXPECT_EQ(pnt_dist(-2147483647, 0, 2147483647, 0), 2147483647);
  EXPECT_EQ(pnt_dist(-2147483647, -2147483647, 2147483647, 2147483647), 2147483647);
  // Without the cap: the floor of the length.
  EXPECT_EQ(pnt_dist64(-2147483647, 0, 2147483647, 0), 4294967294LL);
  EXPECT_EQ(pnt_dist64(-2147483647, -2147483647, 2147483647, 2147483647), 6074000997LL);
  EXPECT_EQ(pnt_dist64(0, 0, 54000, 54000), d);
  int32_t dist = 0, angle = 0;
  EXPECT_EQ(pnt_dist_angle(0, 0, -3, -4, &dist, &angle), angle);
  EXPECT_EQ(dist, 5);
  EXPECT_EQ(angle, iatan2(-4, -3));
  // Against the true length over random vectors of the working area.
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> c(-27000, 27000);
  for (int i = 0; i < 20000; ++i) {
    int x1 = c(rng), y1 = c(rng), x2 = c(rng), y2 = c(rng);
    double exact = std::hypot(double(x1 - x2), double(y1 - y2));
    EXPECT_NEAR(pnt_dist(x1, y1, x2, y2), exact, 1.0);
  }
}

TEST(PntOnCircle, QuarterTurnsAreExact) {
  struct Case {
    int32_t a, x, y;
  } cases[] = {
      {0, 100, 0},           {ANGLE_90, 0, 100},    {ANGLE_180, -100, 0}, {ANGLE_270, 0, -100},
      {-ANGLE_90, 0, -100},  {-ANGLE_180, -100, 0}, {-ANGLE_270, 0, 100}, {ANGLE_FULL, 100, 0},
      {-ANGLE_FULL, 100, 0}, {ANGLE_45, 71, 71},    {-ANGLE_45, 71, -71},
  };
  for (const auto& c : cases) {
    int32_t x, y;
    pnt_on_circle(0, 0, 100, c.a, &x, &y);
    EXPECT_EQ(x, c.x) << c.a;
    EXPECT_EQ(y, c.y) << c.a;
  }
  int32_t x, y;
  pnt_on_circle(1000, -2000, 500, ANGLE_270, &x, &y);
  EXPECT_EQ(x, 1000);
  EXPECT_EQ(y, -2500);
}

TEST(RotatePoint, KnownCases) {
  struct Case {
    int32_t x, y, a, rx, ry;
  } cases[] = {
      {100, 0, ANGLE_90, 0, 100},
      {100, 0, -ANGLE_90, 0, 100},   // rotate to (0, 100), then mirror x
      {100, 0, -ANGLE_180, 100, 0},  // (-100, 0) mirrored
      {100, 0, ANGLE_45, 71, 71},
      {100, 0, ANGLE_180, -100, 0},
      {30, 40, 0, 30, 40},
      {30, 40, ANGLE_FULL, 30, 40},  // a full turn leaves the point
      {30, 40, 2 * ANGLE_FULL, 30, 40},
      {30, 40, -ANGLE_FULL, -30, 40},      // the other side at 0 degrees: a
                                           // mirror, no turn
      {100, 0, 64, 100, 2},                // one degree: the table path
      {40000, 0, ANGLE_45, 28284, 28284},  // four-digit factor beyond 30000
  };
  for (const auto& c : cases) {
    int32_t x = c.x, y = c.y;
    rotate_point(&x, &y, c.a);
    EXPECT_EQ(x, c.rx) << c.x << "," << c.y << " by " << c.a;
    EXPECT_EQ(y, c.ry) << c.x << "," << c.y << " by " << c.a;
  }
  int32_t x = 110, y = 50;
  rotate_point_about(100, 50, &x, &y, ANGLE_90);
  EXPECT_EQ(x, 100);
  EXPECT_EQ(y, 60);
}

// Whole quarter turns (mirrored or not) are exact and undone exactly; other
// angles come back within a unit.
TEST(RotatePoint, InverseRoundTrip) {
  for (int k = -8; k <= 8; ++k) {
    int32_t a = k * ANGLE_45;
    for (int32_t px = -27000; px <= 27000; px += 2700)
      for (int32_t py = -27000; py <= 27000; py += 3000) {
        int32_t x = px, y = py;
        rotate_point(&x, &y, a);
        rotate_point_inverse(&x, &y, a);
        if (k % 2 == 0) {
          EXPECT_EQ(x, px) << a;
          EXPECT_EQ(y, py) << a;
        } else {
          EXPECT_LE(std::abs(x - px), 1) << a;
          EXPECT_LE(std::abs(y - py), 1) << a;
        }
      }
  }
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> c(-27000, 27000), ang(-23039, 23039);
  for (int i = 0; i < 20000; ++i) {
    int32_t px = c(rng), py = c(rng), a = ang(rng);
    int32_t x = px, y = py;
    rotate_point(&x, &y, a);
    rotate_point_inverse(&x, &y, a);
    // The table sine is good to 1e-4, so large radii drift by a few units.
    double tol = 1.0 + 4e-4 * std::hypot(double(px), double(py));
    EXPECT_LE(std::abs(x - px), tol) << a;
    EXPECT_LE(std::abs(y - py), tol) << a;
  }
}

TEST(RotatePoint, QuarterTurnsExactOverTheWholeRange) {
  std::mt19937 rng(3);
  std::uniform_int_distribution<int> c(-1000000000, 1000000000);
  for (int i = 0; i < 5000; ++i) {
    int32_t px = c(rng), py = c(rng);
    int32_t x = px, y = py;
    rotate_point(&x, &y, ANGLE_90);
    EXPECT_EQ(x, -py);
    EXPECT_EQ(y, px);
    for (int j = 0; j < 3; ++j) rotate_point(&x, &y, ANGLE_90);
    EXPECT_EQ(x, px);
    EXPECT_EQ(y, py);
    rotate_point(&x, &y, -ANGLE_90);  // (-y, x) mirrored: (y, x)
    EXPECT_EQ(x, py);
    EXPECT_EQ(y, px);
    rotate_point(&x, &y, -ANGLE_90);
    EXPECT_EQ(x, px);
    EXPECT_EQ(y, py);
    rotate_point(&x, &y, -ANGLE_270);
    rotate_point_inverse(&x, &y, -ANGLE_270);
    EXPECT_EQ(x, px);
    EXPECT_EQ(y, py);
  }
}

TEST(AngleRotate, ComposesDirectionsLikeRotatePoint) {
  int32_t o = 0;
  EXPECT_EQ(angle_rotate(&o, -ANGLE_90), ANGLE_90);
  EXPECT_EQ(o, ANGLE_90);
  o = ANGLE_90;
  EXPECT_EQ(angle_rotate(&o, ANGLE_90), ANGLE_180);
  // A direction vector turned by rotate_point points along the composed
  // orientation, for every whole 45-degree direction and quarter turn.
  for (int oi = 0; oi < 8; ++oi)
    for (int r = -4; r <= 4; ++r) {
      int32_t orient = oi * ANGLE_45, rot = r * ANGLE_90;
      int32_t x, y;
      pnt_on_circle(0, 0, 10000, orient, &x, &y);
      rotate_point(&x, &y, rot);
      int32_t composed = orient;
      angle_rotate(&composed, rot);
      int32_t want = ((composed % ANGLE_FULL) + ANGLE_FULL) % ANGLE_FULL;
      EXPECT_EQ(iatan2(y, x) % ANGLE_FULL, want) << orient << " by " << rot;
    }
}

TEST(RotateRect, QuarterTurnSortsTheCorners) {
  int32_t x1 = 0, x2 = 100, y1 = 10, y2 = 50;
  rotate_rect(&x1, &x2, &y1, &y2, ANGLE_90);
  EXPECT_EQ(x1, -50);
  EXPECT_EQ(x2, -10);
  EXPECT_EQ(y1, 0);
  EXPECT_EQ(y2, 100);
  x1 = 0, x2 = 100, y1 = 10, y2 = 50;
  rotate_rect(&x1, &x2, &y1, &y2, -ANGLE_FULL);
  EXPECT_EQ(x1, -100);
  EXPECT_EQ(x2, 0);
  EXPECT_EQ(y1, 10);
  EXPECT_EQ(y2, 50);
}

}  // namespace
