// The software rasteriser: byte-level drawing into the raster surface.
//
// Every routine clips to the bitmap before it writes, and walks only the rows
// that lie inside it, so a primitive far outside the surface (a deep zoom)
// costs nothing and never writes outside the buffer.
#include "host/rasterizer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "host/raster.h"
#include "libs/rtl/basetypes.h"

namespace {

constexpr int32_t sin_tab[91] = {
    0,    175,  349,  523,  698,  872,  1045, 1219, 1392, 1564, 1736,  1908, 2079, 2250, 2419, 2588,
    2756, 2924, 3090, 3256, 3420, 3584, 3746, 3907, 4067, 4226, 4384,  4540, 4695, 4848, 5000, 5150,
    5299, 5446, 5592, 5736, 5878, 6018, 6157, 6293, 6428, 6561, 6691,  6820, 6947, 7071, 7193, 7314,
    7431, 7547, 7660, 7771, 7880, 7986, 8090, 8192, 8290, 8387, 8480,  8572, 8660, 8746, 8829, 8910,
    8988, 9063, 9135, 9205, 9272, 9336, 9397, 9455, 9511, 9563, 9613,  9659, 9703, 9744, 9781, 9816,
    9848, 9877, 9903, 9925, 9945, 9962, 9976, 9986, 9994, 9998, 10000,
};

constexpr int32_t ARC_CHORD = 384;  // 6 degrees

// Rounds v / 10000 to the nearest integer, halves upward.
int64_t round_10000(int64_t v) { return v >= 0 ? (v + 5000) / 10000 : (v - 4999) / 10000; }

// floor(sqrt(n)) for n >= 0.
int64_t isqrt64(int64_t n) {
  if (n <= 0) return 0;
  int64_t r = static_cast<int64_t>(std::sqrt(static_cast<double>(n)));
  while (r > 0 && r * r > n) --r;
  while ((r + 1) * (r + 1) <= n) ++r;
  return r;
}

int64_t clamp64(int64_t v, int64_t lo, int64_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

int64_t sat(int64_t v) { return clamp64(v, -RASTER_COORD_LIMIT, RASTER_COORD_LIMIT); }

// Half widths of the rows of the disc of radius r, as the midpoint method
// (x = 0, y = r, d = r; while y > x: d -= 2x + 1, rows +-x get y; when d < 1
// rows +-y get x, y -= 1, d += 2y - 2; x += 1; at the end y == x gives rows
// +-y with x) produces them. Every row offset 0..r is filled exactly once, so
// the half width of one offset can be computed on its own: the method keeps
// y = the largest y with y^2 - 3y <= r^2 - 2r - 1 - x^2 before each step.
class disc_rows {
 public:
  explicit disc_rows(int64_t r) : r_(r) {
    if (r_ <= 0) return;
    // The loop ends at the first x with Y(x) <= x.
    int64_t lo = 0, hi = r_ + 1;
    while (lo < hi) {
      int64_t m = lo + (hi - lo) / 2;
      if (y_before(m) <= m)
        hi = m;
      else
        lo = m + 1;
    }
    x_end_ = lo;
    if (x_end_ == 0) {
      y_end_ = r_;
    } else {
      // The last step takes at most one step down in y.
      int64_t yp = y_before(x_end_ - 1);
      y_end_ = f(x_end_ - 1, yp) < 1 ? yp - 1 : yp;
    }
  }

  // Half width of the row at offset k (0 <= k <= r); -1 when not filled.
  int64_t half_width(int64_t k) const {
    if (r_ <= 0) return k == 0 ? 0 : -1;
    if (k < x_end_) return y_before(k);
    if (k == y_end_ && y_end_ == x_end_) return x_end_;
    if (k > y_end_ && k <= r_) {
      int64_t h = r_ * r_ - 2 * r_ - 1 - k * k + 3 * k;
      return h >= 1 ? isqrt64(h) : 0;
    }
    return -1;
  }

 private:
  // d at step x before its test, for a given y.
  int64_t f(int64_t x, int64_t y) const {
    return r_ * r_ - y * y - (x + 1) * (x + 1) + 3 * y - 2 * r_;
  }
  // y before step x.
  int64_t y_before(int64_t x) const {
    if (x == 0) return r_;
    int64_t g = r_ * r_ - 2 * r_ - 1 - x * x;
    if (9 + 4 * g < 0) return -1;
    int64_t y = (3 + isqrt64(9 + 4 * g)) / 2;
    while (y * y - 3 * y > g) --y;
    while ((y + 1) * (y + 1) - 3 * (y + 1) <= g) ++y;
    return std::min(y, r_);
  }

  int64_t r_;
  int64_t x_end_ = 0;
  int64_t y_end_ = 0;
};

}  // namespace

// ---- Angles -------------------------------------------------------------------

int32_t raster_sin(int32_t angle) {
  int32_t a = angle % ANGLE_FULL;
  if (a < 0) a += ANGLE_FULL;
  int32_t b = a > ANGLE_180 ? a - ANGLE_180 : a;
  if (b > ANGLE_90) b = ANGLE_180 - b;
  int32_t i = b / ANGLE_DEGREE, f = b % ANGLE_DEGREE;
  int32_t v = sin_tab[i];
  if (f != 0) v += ((sin_tab[i + 1] - sin_tab[i]) * f + 32) >> 6;
  return a >= ANGLE_180 ? -v : v;
}

int32_t raster_cos(int32_t angle) {
  return raster_sin(static_cast<int32_t>((int64_t(angle) + ANGLE_90) % ANGLE_FULL));
}

void raster_circle_point(int64_t* x, int64_t* y, int64_t cx, int64_t cy, int64_t r, int32_t angle) {
  *x = cx + round_10000(r * raster_cos(angle));
  *y = cy - round_10000(r * raster_sin(angle));
}

// ---- Spans --------------------------------------------------------------------

namespace {

// One raster operation over n bytes; eight at a time through a 64-bit word
// (memcpy: no aliasing).
template <class Op>
void apply_span(uint8_t* p, size_t cnt, uint8_t c, Op op) {
  const uint64_t word = 0x0101010101010101ull * c;
  size_t i = 0;
  for (; i + 8 <= cnt; i += 8) {
    uint64_t v;
    std::memcpy(&v, p + i, 8);
    v = op(v, word);
    std::memcpy(p + i, &v, 8);
  }
  for (; i < cnt; ++i) p[i] = static_cast<uint8_t>(op(uint64_t(p[i]), uint64_t(c)));
}

// One raster operation on the bytes p, p + stride, ... (n of them).
template <class Op>
void apply_steps(uint8_t* p, std::ptrdiff_t stride, int64_t n, uint8_t c, Op op) {
  for (int64_t i = 0; i < n; ++i, p += stride)
    *p = static_cast<uint8_t>(op(uint64_t(*p), uint64_t(c)));
}

constexpr auto op_xor = [](uint64_t v, uint64_t w) { return v ^ w; };
constexpr auto op_erase = [](uint64_t v, uint64_t w) { return v & ~w; };
constexpr auto op_merge = [](uint64_t v, uint64_t w) { return v | w; };
constexpr auto op_copy = [](uint64_t, uint64_t w) { return w; };

}  // namespace

void CRasterSurface::FillSpan(int64_t x, int64_t y, int64_t n) {
  if (y < clip_y0_ || y >= clip_y1_ || n <= 0) return;
  int64_t l = std::max<int64_t>(x, clip_x0_);
  int64_t r = std::min<int64_t>(x + n, clip_x1_);
  if (r <= l) return;
  uint8_t* p = bits_.data() + static_cast<size_t>(y) * row_ + static_cast<size_t>(l);
  size_t cnt = static_cast<size_t>(r - l);
  const uint8_t c = color_index_;
  switch (rop_) {
    case RASTER_ROP_XOR:
      apply_span(p, cnt, c, op_xor);
      break;
    case RASTER_ROP_ERASE:
      apply_span(p, cnt, c, op_erase);
      break;
    case RASTER_ROP_MERGE:
      apply_span(p, cnt, c, op_merge);
      break;
    default:
      std::memset(p, c, cnt);
      break;
  }
}

// The pixels (x, y), (x + dx, y + 1), (x + 2 dx, y + 2), ... (n of them, dx
// -1, 0 or 1), those inside the bitmap: the same pixels and operations as n
// spans of one pixel, with the clipping done once for the whole run.
void CRasterSurface::FillSteps(int64_t x, int64_t y, int64_t n, int64_t dx) {
  if (n <= 0 || row_ <= 0 || height_ <= 0) return;
  // The steps i with y0 <= y + i < y1 and x0 <= x + i dx < x1 (the bitmap,
  // or the clip rectangle).
  const int64_t X0 = clip_x0_, X1 = clip_x1_, Y0 = clip_y0_, Y1 = clip_y1_;
  int64_t lo = std::max<int64_t>(0, Y0 - y), hi = std::min<int64_t>(n, Y1 - y);
  if (dx > 0) {
    lo = std::max<int64_t>(lo, X0 - x);
    hi = std::min<int64_t>(hi, X1 - x);
  } else if (dx < 0) {
    lo = std::max<int64_t>(lo, x - (X1 - 1));
    hi = std::min<int64_t>(hi, x - X0 + 1);
  } else if (x < X0 || x >= X1) {
    return;
  }
  if (hi <= lo) return;
  uint8_t* p = bits_.data() + static_cast<size_t>(y + lo) * row_ + static_cast<size_t>(x + lo * dx);
  const std::ptrdiff_t stride = static_cast<std::ptrdiff_t>(row_) + static_cast<std::ptrdiff_t>(dx);
  const int64_t cnt = hi - lo;
  const uint8_t c = color_index_;
  switch (rop_) {
    case RASTER_ROP_XOR:
      apply_steps(p, stride, cnt, c, op_xor);
      break;
    case RASTER_ROP_ERASE:
      apply_steps(p, stride, cnt, c, op_erase);
      break;
    case RASTER_ROP_MERGE:
      apply_steps(p, stride, cnt, c, op_merge);
      break;
    default:
      apply_steps(p, stride, cnt, c, op_copy);
      break;
  }
}

void CRasterSurface::FillColumn(int64_t x, int64_t y, int64_t n) { FillSteps(x, y, n, 0); }

void CRasterSurface::FillDiagonal(int64_t x, int64_t y, int64_t n, bool to_left) {
  FillSteps(x, y, n, to_left ? -1 : 1);
}

// ---- Lines --------------------------------------------------------------------

void CRasterSurface::ThinLine(int64_t x1, int64_t y1, int64_t x2, int64_t y2, int64_t width) {
  if (row_ <= 0 || height_ <= 0) return;
  const int64_t W = row_, H = height_;
  if (y1 == y2) {
    if (y1 < 0 || y1 >= H) return;
    int64_t l = std::max<int64_t>(std::min(x1, x2), 0);
    int64_t r = std::min<int64_t>(std::max(x1, x2), W);
    if (r <= l) return;
    AddDirtyLine(l, y1, r, y2, width);
    FillSpan(l, y1, r - l);
    return;
  }
  if (x1 == x2) {
    if (x1 < 0 || x1 >= W) return;
    int64_t t = std::max<int64_t>(std::min(y1, y2), 0);
    int64_t b = std::min<int64_t>(std::max(y1, y2), H);
    if (b <= t) return;
    AddDirtyLine(x1, t, x2, b, width);
    FillColumn(x1, t, b - t);
    return;
  }
  if (y1 > y2) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  // Clip: outcodes 4 above row 0, 8 below the last row, 1 left of column 0,
  // 2 right of the last column. An outside end moves along the line to the
  // border it lies beyond, until both ends are inside or share a code bit.
  auto code = [&](int64_t x, int64_t y) {
    int c = 0;
    if (y < 0) c |= 4;
    if (y > H - 1) c |= 8;
    if (x < 0) c |= 1;
    if (x > W - 1) c |= 2;
    return c;
  };
  const double fdx = static_cast<double>(x2 - x1), fdy = static_cast<double>(y2 - y1);
  auto clip_end = [&](int64_t& x, int64_t& y) {
    int c = code(x, y);
    if (c & 4) {
      x -= static_cast<int64_t>(static_cast<double>(y) * fdx / fdy);
      y = 0;
    } else if (c & 8) {
      x += static_cast<int64_t>(static_cast<double>(H - 1 - y) * fdx / fdy);
      y = H - 1;
    } else if (c & 1) {
      y -= static_cast<int64_t>(static_cast<double>(x) * fdy / fdx);
      x = 0;
    } else if (c & 2) {
      y += static_cast<int64_t>(static_cast<double>(W - 1 - x) * fdy / fdx);
      x = W - 1;
    }
  };
  // One end at a time, as often as needed (an end can need a row and then a
  // column move); a line that only passes beside a corner ends with both ends
  // beyond one border and is refused.
  int c1 = code(x1, y1), c2 = code(x2, y2);
  for (int pass = 0; pass < 8 && (c1 | c2); ++pass) {
    if (c1 & c2) return;
    if (c1) {
      clip_end(x1, y1);
      c1 = code(x1, y1);
    } else {
      clip_end(x2, y2);
      c2 = code(x2, y2);
    }
  }
  if (c1 & c2) return;
  x1 = clamp64(x1, 0, W - 1);
  x2 = clamp64(x2, 0, W - 1);
  y1 = clamp64(y1, 0, H - 1);
  y2 = clamp64(y2, 0, H - 1);
  if (y1 > y2) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  AddDirtyLine(x1, y1, x2, y2, width);

  int64_t dx = x2 - x1, dy = y2 - y1;
  int64_t adx = dx < 0 ? -dx : dx;
  int64_t sx = dx < 0 ? -1 : 1;
  if (dx == 0) {
    FillColumn(x1, y1, dy);
    return;
  }
  if (dy == 0) {
    FillSpan(dx > 0 ? x1 : x2 + 1, y1, adx);
    return;
  }
  if (adx == dy) {
    FillDiagonal(x1, y1, adx, dx < 0);
    return;
  }
  // Bresenham's run-length slice algorithm: both ends drawn.
  int64_t major = adx > dy ? adx : dy;
  int64_t minor = adx > dy ? dy : adx;
  int64_t whole = major / minor;
  int64_t adjust_up = (major % minor) * 2;
  int64_t adjust_down = minor * 2;
  int64_t error = (major % minor) - minor * 2;
  int64_t first = whole / 2 + 1;
  int64_t last = first;
  if (adjust_up == 0 && (whole & 1) == 0) --first;
  if (whole & 1) error += minor;
  int64_t x = x1, y = y1;
  // The slices: a first run, minor - 1 middle runs whose length follows the
  // error term, and a last run.
  auto slices = [&](auto run) {
    run(first);
    for (int64_t i = 0; i < minor - 1; ++i) {
      int64_t n = whole;
      error += adjust_up;
      if (error > 0) {
        ++n;
        error -= adjust_down;
      }
      run(n);
    }
    run(last);
  };
  if (adx > dy) {
    // Runs along rows.
    slices([&](int64_t n) {
      if (sx > 0) {
        FillSpan(x, y, n);
        x += n;
      } else {
        FillSpan(x - n + 1, y, n);
        x -= n;
      }
      ++y;
    });
  } else {
    // Runs down columns.
    slices([&](int64_t n) {
      FillColumn(x, y, n);
      y += n;
      x += sx;
    });
  }
}

void CRasterSurface::RowLineAdd(int64_t x1, int64_t x2, int64_t y, int64_t width) {
  // What LinePixels and ThinLine keep of a line along a row.
  x1 = sat(x1);
  x2 = sat(x2);
  y = sat(y);
  width = sat(width);
  if (row_ <= 0 || height_ <= 0 || y < 0 || y >= height_) return;
  const int64_t l = std::max<int64_t>(std::min(x1, x2), 0);
  const int64_t r = std::min<int64_t>(std::max(x1, x2), row_);
  if (r <= l) return;
  if (batch_lines_ && (y != batch_y_ || width != batch_width_)) RowLineFlush();
  if (!batch_lines_) {
    batch_bits_.resize((static_cast<size_t>(row_) + 63) / 64);
    batch_y_ = y;
    batch_width_ = width;
    batch_left_ = l;
    batch_right_ = r;
  } else {
    batch_left_ = std::min(batch_left_, l);
    batch_right_ = std::max(batch_right_, r);
  }
  ++batch_lines_;
  // The pixels [l, r) of the row's bit set: turned over (exclusive or: odd
  // cover) or set (any cover).
  const bool turn = rop_ == RASTER_ROP_XOR;
  const size_t wl = static_cast<size_t>(l) >> 6, wr = static_cast<size_t>(r - 1) >> 6;
  const uint64_t ml = ~uint64_t(0) << (l & 63);
  const uint64_t mr = ~uint64_t(0) >> (63 - ((r - 1) & 63));
  uint64_t* bits = batch_bits_.data();
  auto apply = [turn](uint64_t& w, uint64_t m) { w = turn ? w ^ m : w | m; };
  if (wl == wr) {
    apply(bits[wl], ml & mr);
    return;
  }
  apply(bits[wl], ml);
  for (size_t w = wl + 1; w < wr; ++w) apply(bits[w], ~uint64_t(0));
  apply(bits[wr], mr);
}

void CRasterSurface::RowLineFlush() {
  if (!batch_lines_) return;
  batch_lines_ = 0;
  // The dirty boxes of the lines share their row and width: their union is
  // the box of the outermost ends.
  AddDirtyLine(batch_left_, batch_y_, batch_right_, batch_y_, batch_width_);
  std::vector<int64_t>* rec = batch_record_;
  size_t count_at = 0;
  if (rec) {
    rec->insert(rec->end(), {batch_y_, batch_width_, batch_left_, batch_right_, 0});
    count_at = rec->size() - 1;
  }
  const auto span = [&](int64_t x, int64_t n) {
    FillSpan(x, batch_y_, n);
    if (rec) {
      rec->push_back(x);
      rec->push_back(n);
      ++(*rec)[count_at];
    }
  };
  // Each run of set pixels is one span; the bit set is left empty.
  uint64_t* bits = batch_bits_.data();
  const size_t wl = static_cast<size_t>(batch_left_) >> 6;
  const size_t wr = static_cast<size_t>(batch_right_ - 1) >> 6;
  int64_t start = -1;
  for (size_t w = wl; w <= wr; ++w) {
    const uint64_t v = bits[w];
    bits[w] = 0;
    const int64_t base = static_cast<int64_t>(w) << 6;
    int pos = 0;
    while (pos < 64) {
      const uint64_t m = (start < 0 ? v : ~v) >> pos;
      if (m == 0) break;
      pos += __builtin_ctzll(m);
      if (start < 0) {
        start = base + pos;
      } else {
        span(start, base + pos - start);
        start = -1;
      }
    }
  }
  if (start >= 0) span(start, (static_cast<int64_t>(wr) + 1) * 64 - start);
}

void CRasterSurface::RowLinesReplay(const std::vector<int64_t>& record) {
  RowLineFlush();
  const size_t n = record.size();
  for (size_t i = 0; i + 5 <= n;) {
    const int64_t y = record[i], width = record[i + 1];
    AddDirtyLine(record[i + 2], y, record[i + 3], y, width);
    const size_t spans = static_cast<size_t>(record[i + 4]);
    i += 5;
    // FillSpan clips: a record made on a surface of another size stays in
    // the buffer.
    for (size_t k = 0; k < spans && i + 2 <= n; ++k, i += 2) FillSpan(record[i], y, record[i + 1]);
  }
}

void CRasterSurface::LinePixels(int64_t x1, int64_t y1, int64_t x2, int64_t y2, int64_t width,
                                bool solid) {
  x1 = sat(x1);
  y1 = sat(y1);
  x2 = sat(x2);
  y2 = sat(y2);
  width = sat(width);
  if (width <= 1) {
    ThinLine(x1, y1, x2, y2, width);
    return;
  }
  int64_t dx = x2 - x1, dy = y2 - y1;
  if ((dx == 0 || dy == 0) && solid) {
    StadiumPixels((x1 + x2) >> 1, (y1 + y2) >> 1, dx < 0 ? -dx : dx, dy < 0 ? -dy : dy, width >> 1);
    return;
  }
  if (x1 > x2) {
    std::swap(x1, x2);
    std::swap(y1, y2);
    dx = -dx;
    dy = -dy;
  }
  int64_t len = static_cast<int64_t>(
      std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy) + 0.5);
  if (len < 1) len = 1;
  int64_t h = (width + 1) >> 1;
  auto q = [len](int64_t a) { return a >= 0 ? (a + len / 2) / len : (a - (len - 1) / 2) / len; };
  int64_t ox = q(h * dy), oy = q(h * dx);
  raster_pixel quad[4] = {
      {x1 + ox, y1 - oy}, {x1 - ox, y1 + oy}, {x2 - ox, y2 + oy}, {x2 + ox, y2 - oy}};
  PolygonPixels(quad, 4, solid);
  if (solid && fill_ && h > 2) {
    DiscPixels(x1, y1, h);
    DiscPixels(x2, y2, h);
  }
}

// ---- Polygons -----------------------------------------------------------------

void CRasterSurface::PolygonPixels(const raster_pixel* points, int count, bool solid) {
  if (!points || count <= 0) return;
  for (int i = 0; i < count; ++i) AddDirtyPoint(points[i].x, points[i].y);
  if (count == 1) return;
  if (count == 2) {
    ThinLine(points[0].x, points[0].y, points[1].x, points[1].y, 1);
    return;
  }
  if (!solid) {
    for (int i = 0; i < count; ++i) {
      const raster_pixel& a = points[i];
      const raster_pixel& b = points[(i + 1) % count];
      LinePixels(a.x, a.y, b.x, b.y, 1, true);
    }
    return;
  }
  if (row_ <= 0 || height_ <= 0) return;
  int top = 0;
  int64_t ymin = points[0].y, ymax = points[0].y;
  for (int i = 1; i < count; ++i) {
    if (points[i].y < ymin) {
      ymin = points[i].y;
      top = i;
    }
    ymax = std::max(ymax, points[i].y);
  }
  int64_t row0 = std::max<int64_t>(ymin, 0);
  int64_t row1 = std::min<int64_t>(ymax, height_ - 1);
  if (row0 > row1) return;
  if (ymin == ymax) {
    int64_t l = points[0].x, r = points[0].x;
    for (int i = 1; i < count; ++i) {
      l = std::min(l, points[i].x);
      r = std::max(r, points[i].x);
    }
    FillSpan(l, ymin, r - l);
    return;
  }

  // An edge walker: x on its edge at a row is the start x moved toward the
  // end by floor((row - start y) * |dx| / |dy|), as an integer error term
  // stepping row by row gives it; computed directly, so the walk can start at
  // the first visible row.
  struct walker {
    const raster_pixel* pts;
    int n, dir, cur, steps;
    int64_t x0, y0, x1, y1;
    void set(int i) {
      int j = ((i + dir) % n + n) % n;
      cur = i;
      x0 = pts[i].x;
      y0 = pts[i].y;
      x1 = pts[j].x;
      y1 = pts[j].y;
    }
    // Moves on while the row has passed the present edge (horizontal edges
    // are passed at once). False when the outline is used up.
    bool seek(int64_t row) {
      while (y1 < row || y1 == y0) {
        if (++steps > n) return false;
        set(((cur + dir) % n + n) % n);
      }
      return true;
    }
    int64_t x_at(int64_t row) const {
      if (y1 == y0) return x1;
      int64_t ady = y1 > y0 ? y1 - y0 : y0 - y1;
      int64_t adx = x1 > x0 ? x1 - x0 : x0 - x1;
      int64_t k = row - y0;
      if (k < 0) k = 0;
      if (k > ady) k = ady;
      int64_t step = k * adx / ady;
      return x1 >= x0 ? x0 + step : x0 - step;
    }
  };
  walker left{points, count, -1, 0, 0, 0, 0, 0, 0};
  walker right{points, count, 1, 0, 0, 0, 0, 0, 0};
  left.set(top);
  right.set(top);
  for (int64_t row = row0; row <= row1; ++row) {
    if (!left.seek(row) || !right.seek(row)) return;
    int64_t a = left.x_at(row), b = right.x_at(row);
    if (a > b) std::swap(a, b);
    FillSpan(a, row, b - a);
  }
}

// ---- Discs and stadiums -------------------------------------------------------

void CRasterSurface::DiscRows(int64_t cx, int64_t cy, int64_t r, int64_t hx, int64_t hy) {
  if (row_ <= 0 || height_ <= 0 || r < 0) return;
  // Rows cy - hy - k (upper half) and cy + hy + k (lower half); the centre row
  // lies inside the band of a stadium and is drawn on its own only for a disc.
  auto fill = [&](int64_t row, int64_t w) {
    if (w >= 0) FillSpan(cx - w - hx, row, 2 * (w + hx));
  };
  const int64_t H = height_;
  if (r <= 64 || (cy - hy - r >= 0 && cy + hy + r < H)) {
    // The midpoint method itself.
    int64_t x = 0, y = r, d = r;
    auto rows = [&](int64_t k, int64_t w) {
      if (k == 0) {
        if (hy == 0)
          fill(cy, w);
        else
          return;
      } else {
        fill(cy - hy - k, w);
        fill(cy + hy + k, w);
      }
    };
    while (y > x) {
      d -= 2 * x + 1;
      rows(x, y);
      if (d < 1) {
        rows(y, x);
        --y;
        d += 2 * y - 2;
      }
      ++x;
    }
    if (y == x) rows(y, x);
    return;
  }
  // Only the visible rows, each with its half width computed on its own.
  disc_rows disc(r);
  if (hy == 0) {
    if (cy >= 0 && cy < H) fill(cy, disc.half_width(0));
  }
  // Upper half: rows cy - hy - k for k = 1..r inside 0..H-1.
  int64_t klo = std::max<int64_t>(1, cy - hy - (H - 1));
  int64_t khi = std::min<int64_t>(r, cy - hy);
  for (int64_t k = klo; k <= khi; ++k) fill(cy - hy - k, disc.half_width(k));
  // Lower half: rows cy + hy + k.
  klo = std::max<int64_t>(1, -(cy + hy));
  khi = std::min<int64_t>(r, H - 1 - cy - hy);
  for (int64_t k = klo; k <= khi; ++k) fill(cy + hy + k, disc.half_width(k));
}

void CRasterSurface::DiscPixels(int64_t cx, int64_t cy, int64_t r) {
  cx = sat(cx);
  cy = sat(cy);
  r = sat(r);
  AddDirtyPoint(cx - r + 1, cy - r + 1);
  AddDirtyPoint(cx + r - 1, cy + r - 1);
  DiscRows(cx, cy, r, 0, 0);
}

void CRasterSurface::StadiumPixels(int64_t cx, int64_t cy, int64_t ex, int64_t ey, int64_t r) {
  cx = sat(cx);
  cy = sat(cy);
  ex = sat(ex);
  ey = sat(ey);
  r = sat(r);
  int64_t hx = (ex + 1) >> 1, hy = (ey + 1) >> 1;
  AddDirtyPoint(cx - r - hx + 1, cy - r - hy + 1);
  AddDirtyPoint(cx + hx + r - 1, cy + hy + r - 1);
  DiscRows(cx, cy, r, hx, hy);
  if (hy > 0) {
    int64_t t = std::max<int64_t>(cy - hy, 0);
    int64_t b = std::min<int64_t>(cy + hy, height_ - 1);
    for (int64_t row = t; row <= b; ++row) FillSpan(cx - hx - r, row, 2 * (hx + r));
  }
}

// ---- Design-unit entries -------------------------------------------------------

void CRasterSurface::DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t width,
                              bool solid) {
  LinePixels(MapX(x1), MapY(y1), MapX(x2), MapY(y2), MapLen(width), solid);
}

void CRasterSurface::DrawRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, bool filled) {
  int64_t px1 = MapX(x1), py1 = MapY(y1), px2 = MapX(x2), py2 = MapY(y2);
  if (!filled) {
    LinePixels(px1, py1, px2, py1, 1, true);
    LinePixels(px2, py1, px2, py2, 1, true);
    LinePixels(px2, py2, px1, py2, 1, true);
    LinePixels(px1, py2, px1, py1, 1, true);
    return;
  }
  if (px1 > px2) std::swap(px1, px2);
  if (py1 > py2) std::swap(py1, py2);
  AddDirtyPoint(px1, py1);
  AddDirtyPoint(px2, py2);
  int64_t t = std::max<int64_t>(py1, 0);
  int64_t b = std::min<int64_t>(py2, height_ - 1);
  for (int64_t row = t; row <= b; ++row) FillSpan(px1, row, px2 - px1);
}

void CRasterSurface::DrawArc(int32_t cx, int32_t cy, int32_t radius, int32_t start, int32_t sweep,
                             int32_t width) {
  int64_t pcx = MapX(cx), pcy = MapY(cy), r = MapLen(radius), w = MapLen(width);
  if (r < 0) r = -r;
  AddDirtyPoint(pcx - r, pcy - r);
  AddDirtyPoint(pcx + r, pcy + r);
  int64_t s = start, sw = sweep;
  if (sw < 0) {
    s += sw;
    sw = -sw;
  }
  if (s < 0) s = (s % ANGLE_FULL + ANGLE_FULL) % ANGLE_FULL;
  // More than a full turn only draws the same chords again.
  if (sw > ANGLE_FULL) sw = ANGLE_FULL;
  if (sw == 0 || r == 0) return;
  s %= ANGLE_FULL;
  const int64_t end = s + sw;
  int64_t ax, ay;
  raster_circle_point(&ax, &ay, pcx, pcy, r, static_cast<int32_t>(s));
  for (int64_t a = s + ARC_CHORD;; a += ARC_CHORD) {
    int64_t bx, by;
    bool last = a >= end;
    raster_circle_point(&bx, &by, pcx, pcy, r, static_cast<int32_t>(last ? end : a));
    LinePixels(ax, ay, bx, by, w, true);
    if (last) break;
    ax = bx;
    ay = by;
  }
}

void CRasterSurface::DrawCircle(int32_t cx, int32_t cy, int32_t radius, bool solid) {
  int64_t r = MapLen(radius);
  DiscPixels(MapX(cx), MapY(cy), r < 0 ? -r : r);
}

int64_t raster_disc_half_width(int64_t r, int64_t k) {
  if (k < 0 || k > r) return -1;
  return disc_rows(r).half_width(k);
}
