/*
 * Integer trigonometry and plane geometry on 32-bit coordinates. Sines and cosines come from a
 * per-degree table with linear interpolation, carry a factor of 10000, and have it divided out
 * again by the rounding division. Directions go the other way, from a scaled tangent back to an
 * angle by searching the tangent table. Rotations and circle points take exact paths at quarter
 * turns, so no table error enters there. Intermediate values are 64 or 128 bits wide, and
 * coordinates are clamped to 32 bits only when stored.
 */
#include "libs/graph/trig.h"

#include <cmath>
#include <cstdlib>

#include "libs/rtl/basetypes.h"

namespace {

constexpr int64_t I32_MAX = 2147483647;
constexpr int64_t I32_MIN = -2147483647 - 1;

int32_t clamp32(int64_t v) {
  return static_cast<int32_t>(v > I32_MAX ? I32_MAX : v < I32_MIN ? I32_MIN : v);
}

// x 0.70711 rounded: small values take five digits, larger ones four (the
// precision the 32-bit products allowed; kept so results do not change).
int64_t h1(int64_t u) {
  // The sum or difference is formed before this single scaling, so a 45 degree turn rounds once
  // per coordinate. For example, 10 gives 707110 / 100000, rounded to 7.
  if (u > -30000 && u < 30000) return div_near(u * 70711, 100000);
  return div_near(u * 7071, 10000);
}

// Rounded quotient from the truncated one and its remainder, so that no sum
// can overflow: halves go up for either sign.
template <class T>
T near_quotient(T n, T d) {
  // Needs d > 0. With d = 2, n = 5 gives q = 2, r = 1 and goes up to 3, while n = -5 gives q = -2,
  // r = -1 and stays at -2.
  T q = n / d, r = n % d;
  if (r > 0 && r >= d - r) ++q;
  if (r < 0 && -r > d + r) --q;
  return q;
}

}  // namespace

int64_t div_near(int64_t n, int64_t d) {
  // Flipping both signs in 64 bits would overflow for the smallest int64_t, so negative divisors
  // take the 128-bit route.
  if (d < 0) return static_cast<int64_t>(div_near128(n, d));
  return near_quotient<int64_t>(n, d);
}

__int128 div_near128(__int128 n, __int128 d) {
  if (d < 0) {
    n = -n;
    d = -d;
  }
  return near_quotient<__int128>(n, d);
}

// Returns about 100 times the square root of n, by Newton's iteration on s * s * n. For n = 2 the
// target is 20000 and x runs 200, 150, 141, giving 141.
int64_t isqrt100(int64_t n) {
  // The iteration starts at s * n and divides by it, so zero must not get through.
  if (n < 1) return 0;
  // A larger s keeps more digits of the root; it shrinks as n grows, and the return line makes up
  // the missing factor.
  int64_t s = n <= 214748 ? 100 : n < 21474837 ? 10 : 1;
  uint64_t big_n = static_cast<uint64_t>(s * s) * static_cast<uint64_t>(n);
  uint64_t x = static_cast<uint64_t>(s) * static_cast<uint64_t>(n);
  uint64_t next;
  for (;;) {
    // (N / x + x) / 2 without overflowing the sum.
    uint64_t q = big_n / x;
    next = q / 2 + x / 2 + ((q & 1) + (x & 1)) / 2;
    uint64_t diff = next > x ? next - x : x - next;
    // Integer steps may alternate between two neighbouring values, so a difference of 1 has to end
    // the loop.
    if (diff < 2) break;
    x = next;
  }
  int64_t r = static_cast<int64_t>(next);
  return s == 100 ? r : s == 10 ? r * 10 : r * 100;
}

int32_t isin(int32_t angle) {
  int32_t a = angle % ANGLE_FULL;
  if (a < 0) a += ANGLE_FULL;
  // Folds the angle into the first quarter, where the table applies; the sign is restored at the
  // end. 210 degrees folds to 30 and comes out negative.
  int32_t v = a <= ANGLE_90    ? a
              : a <= ANGLE_180 ? ANGLE_180 - a
              : a <= ANGLE_270 ? a - ANGLE_180
                               : ANGLE_FULL - a;
  int32_t k = v / ANGLE_DEGREE, f = v % ANGLE_DEGREE;
  int32_t value = trig_sin_tab[k];
  // Skipped on whole degrees, so 90 never reads the entry after it. The shift divides by 64 and
  // must match ANGLE_DEGREE; adding 32 rounds.
  if (f) value += ((trig_sin_tab[k + 1] - trig_sin_tab[k]) * f + 32) >> 6;
  return a < ANGLE_180 ? value : -value;
}

int32_t icos(int32_t angle) {
  // Reduce first so that adding a quarter turn cannot overflow.
  return isin(angle % ANGLE_FULL + ANGLE_90);
}

// t is the tangent times 10000. The bisection narrows to neighbouring whole degrees around t, then
// interpolates between them with rounding.
int32_t tan_to_angle(int64_t t) {
  if (t >= TRIG_TAN_CAP) return ANGLE_90;
  if (t < 0) t = 0;
  int lo = 0, hi = 90;
  while (hi - lo > 1) {
    int mid = (lo + hi) / 2;
    if (t > trig_tan_tab[mid])
      lo = mid;
    else
      hi = mid;
  }
  int64_t span = trig_tan_tab[hi] - trig_tan_tab[lo];
  return static_cast<int32_t>(((t - trig_tan_tab[lo]) * ANGLE_DEGREE + span / 2) / span +
                              lo * ANGLE_DEGREE);
}

// The quotient of absolute values gives an angle within the first quarter, which the signs then
// place. A zero dx is tested first, so two equal points yield 90 degrees.
int32_t iatan2(int64_t dy, int64_t dx) {
  int32_t b;
  if (dx == 0) {
    b = ANGLE_90;
  } else if (dy == 0) {
    b = 0;
  } else {
    unsigned __int128 ady = dy < 0 ? -static_cast<__int128>(dy) : dy;
    unsigned __int128 adx = dx < 0 ? -static_cast<__int128>(dx) : dx;
    unsigned __int128 t = (ady * 10000 + adx / 2) / adx;
    b = tan_to_angle(t >= TRIG_TAN_CAP ? TRIG_TAN_CAP : static_cast<int64_t>(t));
  }
  if (dx >= 0) return dy >= 0 ? b : ANGLE_FULL - b;
  return dy < 0 ? ANGLE_180 + b : ANGLE_180 - b;
}

int32_t pnt_dist(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  int64_t dx = std::llabs(static_cast<int64_t>(x1) - x2);
  int64_t dy = std::llabs(static_cast<int64_t>(y1) - y2);
  if (dx == 0) return clamp32(dy);
  if (dy == 0) return clamp32(dx);
  unsigned __int128 sum = static_cast<unsigned __int128>(dx) * static_cast<uint64_t>(dx) +
                          static_cast<unsigned __int128>(dy) * static_cast<uint64_t>(dy);
  // dx, dy < 2^32: each square fits in 64 unsigned bits; the sum may not.
  int64_t n =
      sum > static_cast<unsigned __int128>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(sum);
  // The root carries two extra decimal digits, which serve to round to the nearest unit: for
  // offsets 1 and 1, (141 + 50) / 100 is 1.
  return clamp32((isqrt100(n) + 50) / 100);
}

// Repeats the computation in wide integers only when the 32-bit result is saturated. That path
// rounds down, while pnt_dist rounds to nearest.
int64_t pnt_dist64(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  int32_t d = pnt_dist(x1, y1, x2, y2);
  if (d < I32_MAX) return d;
  __int128 dx = static_cast<__int128>(x1) - x2, dy = static_cast<__int128>(y1) - y2;
  unsigned __int128 n = static_cast<unsigned __int128>(dx * dx + dy * dy);
  // The floating-point root is only a first guess; the two loops move it to the largest r whose
  // square does not exceed n.
  uint64_t r = static_cast<uint64_t>(std::sqrt(static_cast<long double>(n)));
  while (static_cast<unsigned __int128>(r) * r > n) --r;
  while (static_cast<unsigned __int128>(r + 1) * (r + 1) <= n) ++r;
  return static_cast<int64_t>(r);
}

int32_t pnt_dist_angle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t* distance,
                       int32_t* angle) {
  int32_t a = iatan2(static_cast<int64_t>(y2) - y1, static_cast<int64_t>(x2) - x1);
  // Either output pointer may be null; the angle is also the return value.
  if (distance) *distance = pnt_dist(x1, y1, x2, y2);
  if (angle) *angle = a;
  return a;
}

void pnt_on_circle(int32_t cx, int32_t cy, int32_t r, int32_t angle, int32_t* x, int32_t* y) {
  int64_t px, py;
  if (angle % ANGLE_90 == 0) {
    // The remainder keeps the sign of the angle, hence the negative labels. -90 degrees gives -1
    // and lands in the default branch, as 270 does.
    switch ((angle / ANGLE_90) % 4) {
      case 0:
        px = static_cast<int64_t>(cx) + r;
        py = cy;
        break;
      case 1:
      case -3:
        px = cx;
        py = static_cast<int64_t>(cy) + r;
        break;
      case 2:
      case -2:
        px = static_cast<int64_t>(cx) - r;
        py = cy;
        break;
      default:
        px = cx;
        py = static_cast<int64_t>(cy) - r;
        break;
    }
  } else {
    px = cx + div_near(static_cast<int64_t>(r) * icos(angle), 10000);
    py = cy + div_near(static_cast<int64_t>(r) * isin(angle), 10000);
  }
  *x = clamp32(px);
  *y = clamp32(py);
}

void rotate_point(int32_t* x, int32_t* y, int32_t angle) {
  if (angle == 0) return;  // the point as it is (most pads are not turned)
  // Widened before taking the absolute value, which would overflow for the smallest int32_t.
  int64_t m = std::llabs(static_cast<int64_t>(angle));
  int64_t px = *x, py = *y, nx, ny;
  if (m % ANGLE_45 != 0) {
    int32_t ma = static_cast<int32_t>(m % ANGLE_FULL);
    int64_t c = icos(ma), s = isin(ma);
    nx = div_near(c * px - s * py, 10000);
    ny = div_near(c * py + s * px, 10000);
  } else {
    switch ((m / ANGLE_45) % 8) {
      case 1:
        nx = h1(px - py);
        ny = h1(px + py);
        break;
      case 2:
        nx = -py;
        ny = px;
        break;
      case 3:
        nx = h1(-(px + py));
        ny = h1(px - py);
        break;
      case 4:
        nx = -px;
        ny = -py;
        break;
      case 5:
        nx = h1(py - px);
        ny = h1(-(px + py));
        break;
      case 6:
        nx = py;
        ny = -px;
        break;
      case 7:
        nx = h1(px + py);
        ny = h1(py - px);
        break;
      default:
        nx = px;
        ny = py;
        break;
    }
  }
  // A negative angle means a turn by its absolute value followed by mirroring x. At -90 degrees,
  // (10, 5) turns to (-5, 10) and ends as (5, 10).
  if (angle < 0) nx = -nx;
  *x = clamp32(nx);
  *y = clamp32(ny);
}

void rotate_point_about(int32_t cx, int32_t cy, int32_t* x, int32_t* y, int32_t angle) {
  int32_t rx = clamp32(static_cast<int64_t>(*x) - cx);
  int32_t ry = clamp32(static_cast<int64_t>(*y) - cy);
  rotate_point(&rx, &ry, angle);
  *x = clamp32(static_cast<int64_t>(rx) + cx);
  *y = clamp32(static_cast<int64_t>(ry) + cy);
}

void rotate_point_inverse(int32_t* x, int32_t* y, int32_t angle) {
  int64_t px = *x, py = *y, nx, ny;
  // Undoes rotate_point in reverse order: the mirroring comes off first, then the turn. At -90
  // degrees, (5, 10) becomes (-5, 10) and then (10, 5).
  if (angle < 0) px = -px;
  int64_t m = std::llabs(static_cast<int64_t>(angle));
  if (m % ANGLE_45 != 0) {
    int32_t ma = static_cast<int32_t>(m % ANGLE_FULL);
    int64_t c = icos(ma), s = isin(ma);
    nx = div_near(c * px + s * py, 10000);
    ny = div_near(c * py - s * px, 10000);
  } else {
    switch ((m / ANGLE_45) % 8) {
      case 1:
        nx = h1(px + py);
        ny = h1(py - px);
        break;
      case 2:
        nx = py;
        ny = -px;
        break;
      case 3:
        nx = h1(py - px);
        ny = h1(-(px + py));
        break;
      case 4:
        nx = -px;
        ny = -py;
        break;
      case 5:
        nx = h1(-(px + py));
        ny = h1(px - py);
        break;
      case 6:
        nx = -py;
        ny = px;
        break;
      case 7:
        nx = h1(px - py);
        ny = h1(px + py);
        break;
      default:
        nx = px;
        ny = py;
        break;
    }
  }
  *x = clamp32(nx);
  *y = clamp32(ny);
}

int32_t angle_rotate(int32_t* orientation, int32_t rotation) {
  int64_t o = *orientation, r = rotation;
  // Follows the mirroring in rotate_point: direction o becomes 180 degrees minus o, minus the size
  // of the turn. For o = 30 and r = -90, (150 + 270) % 360 gives 60.
  if (r < 0) {
    o = (ANGLE_180 - o) % ANGLE_FULL;
    r += ANGLE_FULL;
  }
  o = (o + r) % ANGLE_FULL;
  *orientation = static_cast<int32_t>(o);
  return *orientation;
}

// The parameters run x1, x2, y1, y2. Two opposite corners are turned, and since a turn can swap
// their order, each pair is sorted again before storing.
void rotate_rect(int32_t* x1, int32_t* x2, int32_t* y1, int32_t* y2, int32_t angle) {
  int32_t ax = *x1, ay = *y1, bx = *x2, by = *y2;
  rotate_point(&ax, &ay, angle);
  rotate_point(&bx, &by, angle);
  *x1 = ax < bx ? ax : bx;
  *x2 = ax < bx ? bx : ax;
  *y1 = ay < by ? ay : by;
  *y2 = ay < by ? by : ay;
}
