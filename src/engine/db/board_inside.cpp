/*
 * Answers whether points and boxes lie on the board by measuring the outline pieces on the board
 * layer. Taking a shape collects those pieces, tests that they close and computes their box; if
 * they stay open, the board extent stands in for them. A question then goes from the cheapest test
 * to the dearest: box, rectangle flag, cell, and last the pieces themselves. While keeping is on,
 * the first question takes and indexes one shape that later questions share; otherwise each
 * question takes its own shape, without cells. Indexing needs the finished box, so it must follow
 * the taking.
 */
#include "engine/db/board_inside.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <utility>

#include "engine/db/design.h"
#include "engine/db/layers.h"
#include "engine/db/trc.h"
#include "engine/db/trc_query.h"
#include "libs/graph/geom.h"

namespace {

constexpr int32_t kEndsMeet = 2;     // ends this near (in x and in y) meet
constexpr double kFullTurn = 23040;  // 1/64 degree

// Copies one piece into the shape passed as context. The TRC_UNSTORED bit is masked off first, as
// an arc carrying it would otherwise be treated as a straight piece. An arc without geometry or
// with a radius of 0 is left out, and so is a piece for which trc_seg_ends gives no ends.
int take_piece(trc_handle* h, void* context) {
  auto* s = static_cast<board_outline_shape*>(context);
  const int kind = h->kind & static_cast<uint8_t>(~TRC_UNSTORED);
  if (kind == TRC_ARC) {
    const garc* a = static_cast<const trc_arc*>(h->rec)->arc;
    if (a && a->r > 0) s->arcs.push_back({a->cx, a->cy, a->r, a->start, a->end});
    return TRC_GO_ON;
  }
  int32_t x1, y1, x2, y2;
  if (trc_seg_ends(h, &x1, &y1, &x2, &y2)) s->lines.push_back({x1, y1, x2, y2});
  return TRC_GO_ON;
}

// Whether every end of a piece meets an end of another piece.
bool pieces_close(const board_outline_shape& s) {
  struct end {
    int32_t x, y;
    size_t piece;
  };
  std::vector<end> ends;
  ends.reserve(2 * (s.lines.size() + s.arcs.size()));
  // Pieces are numbered through, lines first and then arcs, so that the two ends of one short
  // piece cannot count as meeting each other.
  size_t n = 0;
  for (const auto& l : s.lines) {
    ends.push_back({l.x1, l.y1, n});
    ends.push_back({l.x2, l.y2, n});
    ++n;
  }
  for (const auto& a : s.arcs) {
    garc g{};
    g.cx = a.cx, g.cy = a.cy, g.r = a.r;
    g.start = static_cast<int16_t>(a.start), g.end = static_cast<int16_t>(a.end);
    int32_t xs, ys, xe, ye;
    arc_end_pnts(&g, &xs, &ys, &xe, &ye);
    // A whole circle closes by itself.
    if (a.end - a.start < static_cast<int32_t>(kFullTurn)) {
      ends.push_back({xs, ys, n});
      ends.push_back({xe, ye, n});
    }
    ++n;
  }
  // With the ends sorted by x, each end needs comparing only with its neighbours on both sides
  // until the x distance exceeds kEndsMeet, not with the whole list.
  std::sort(ends.begin(), ends.end(), [](const end& a, const end& b) { return a.x < b.x; });
  for (size_t i = 0; i < ends.size(); ++i) {
    bool met = false;
    // The test decrements j before the body runs, so the walk starts at i - 1 and stops after
    // index 0 without wrapping. The differences are taken in 64 bits because two far apart 32-bit
    // coordinates could overflow.
    for (size_t j = i; !met && j-- > 0 && int64_t{ends[i].x} - ends[j].x <= kEndsMeet;)
      met =
          ends[j].piece != ends[i].piece && std::llabs(int64_t{ends[i].y} - ends[j].y) <= kEndsMeet;
    for (size_t j = i + 1; !met && j < ends.size() && int64_t{ends[j].x} - ends[i].x <= kEndsMeet;
         ++j)
      met =
          ends[j].piece != ends[i].piece && std::llabs(int64_t{ends[i].y} - ends[j].y) <= kEndsMeet;
    // One loose end is enough to make the whole outline open.
    if (!met) return false;
  }
  return true;
}

// Whether the pieces are the four sides of their box and nothing else.
bool box_sides_only(const board_outline_shape& s) {
  if (!s.arcs.empty()) return false;
  for (const auto& l : s.lines) {
    // A piece must lie exactly on one of the four box lines. A diagonal, or a straight piece
    // further inside such as the edge of a cut-out, rules the rectangle out.
    const bool hor = l.y1 == l.y2 && (l.y1 == s.y1 || l.y1 == s.y2);
    const bool ver = l.x1 == l.x2 && (l.x1 == s.x1 || l.x1 == s.x2);
    if (!hor && !ver) return false;
  }
  // Every side wholly covered: the pieces of each side, sorted along it,
  // leave no gap.
  auto covered = [&](bool hor, int32_t at, int32_t from, int32_t to) {
    std::vector<std::pair<int32_t, int32_t>> spans;
    for (const auto& l : s.lines) {
      if (hor && l.y1 == l.y2 && l.y1 == at)
        spans.emplace_back(std::min(l.x1, l.x2), std::max(l.x1, l.x2));
      if (!hor && l.x1 == l.x2 && l.x1 == at)
        spans.emplace_back(std::min(l.y1, l.y2), std::max(l.y1, l.y2));
    }
    std::sort(spans.begin(), spans.end());
    // The furthest place covered so far. For a side from 0 to 100, the spans 0..40 and 40..100
    // move it to 40 and then 100, which covers the side; with 50..100 as the second span, 50 > 40
    // shows a gap.
    int64_t reached = from;
    for (const auto& [lo, hi] : spans) {
      if (lo > reached) return false;
      reached = std::max<int64_t>(reached, hi);
    }
    return reached >= to;
  };
  return covered(true, s.y1, s.x1, s.x2) && covered(true, s.y2, s.x1, s.x2) &&
         covered(false, s.x1, s.y1, s.y2) && covered(false, s.x2, s.y1, s.y2);
}

// Whether the angle of (dx, dy) from the arc's centre lies in its span.
bool in_span(const board_outline_shape::arc& a, double dx, double dy) {
  // atan2 gives -11520 to 11520 in these units, while a span may run past a full turn, so the
  // angle is first moved into the turn that begins at the arc's start. For an arc from 17280 to
  // 28800, a direction of 45 degrees is 2880, becomes 25920 and lies in the span.
  double t = std::atan2(dy, dx) * kFullTurn / (2 * std::numbers::pi);
  while (t < a.start) t += kFullTurn;
  while (t >= a.start + kFullTurn) t -= kFullTurn;
  return t <= a.end;
}

// Straight pieces are tested exactly. Arcs get half a unit of tolerance, since points with whole
// coordinates seldom lie exactly on a circle.
bool on_piece(const board_outline_shape& s, int32_t x, int32_t y) {
  for (const auto& l : s.lines) {
    if (x < std::min(l.x1, l.x2) || x > std::max(l.x1, l.x2) || y < std::min(l.y1, l.y2) ||
        y > std::max(l.y1, l.y2))
      continue;
    // Zero means the point is on the endless line through both ends; the box test before it limits
    // this to the piece itself.
    const int64_t cross =
        (int64_t{l.x2} - l.x1) * (int64_t{y} - l.y1) - (int64_t{l.y2} - l.y1) * (int64_t{x} - l.x1);
    if (cross == 0) return true;
  }
  for (const auto& a : s.arcs) {
    const double dx = double(x) - a.cx, dy = double(y) - a.cy;
    if (std::abs(std::sqrt(dx * dx + dy * dy) - a.r) <= 0.5 && in_span(a, dx, dy)) return true;
  }
  return false;
}

// The crossings of the ray from (x, y + 1/2) towards larger x.
int crossings(const board_outline_shape& s, int32_t x, int32_t y) {
  const double ray = y + 0.5;
  int n = 0;
  for (const auto& l : s.lines) {
    // Both ends on the same side of the ray means no crossing. A piece from y = 0 to y = 10 is
    // thus crossed for y from 0 to 9 and not for 10, so two pieces joined at a height are not both
    // counted there. Horizontal pieces drop out here too, which keeps the division below from
    // having a zero divisor.
    if ((l.y1 > y) == (l.y2 > y)) continue;
    const double xc = l.x1 + (ray - l.y1) * (double(l.x2) - l.x1) / (double(l.y2) - l.y1);
    if (xc > x) ++n;
  }
  for (const auto& a : s.arcs) {
    const double dy = ray - a.cy;
    const double r = a.r;
    if (dy * dy >= r * r) continue;
    const double hx = std::sqrt(r * r - dy * dy);
    // The ray's line cuts the circle at two places; each counts when it lies to the right of the
    // point and on the drawn part of the circle.
    for (const double dx : {-hx, hx})
      if (a.cx + dx > x && in_span(a, dx, dy)) ++n;
  }
  return n;
}

// Whether the segment meets the rectangle (bounds included).
bool seg_meets_rect(const board_outline_shape::line& l, double rx0, double ry0, double rx1,
                    double ry1) {
  // Clips the segment, as a parameter running from 0 to 1, against the four sides in turn. From
  // (0, 0) to (10, 0) against x 4..6 and y -1..1, the left side raises t0 to 0.4 and the right
  // side lowers t1 to 0.6; a part remains, so they meet.
  double t0 = 0, t1 = 1;
  const double dx = double(l.x2) - l.x1, dy = double(l.y2) - l.y1;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {l.x1 - rx0, rx1 - l.x1, l.y1 - ry0, ry1 - l.y1};
  for (int i = 0; i < 4; ++i) {
    // The segment runs parallel to this side: it is either beyond it all along or not limited by
    // it.
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0)
      t0 = std::max(t0, t);
    else
      t1 = std::min(t1, t);
    if (t0 > t1) return false;
  }
  return true;
}

// Whether the arc's circle, a unit either side, meets the rectangle.
bool circle_meets_rect(const board_outline_shape::arc& a, double rx0, double ry0, double rx1,
                       double ry1) {
  // Compares the rectangle's nearest and farthest distances from the centre with the radius. The
  // span is ignored, so a cell may be called near though the arc is not drawn there; that costs an
  // exact test later but gives no wrong answer.
  const double nx = std::clamp(double(a.cx), rx0, rx1) - a.cx;
  const double ny = std::clamp(double(a.cy), ry0, ry1) - a.cy;
  const double fx = std::max(std::abs(rx0 - a.cx), std::abs(rx1 - a.cx));
  const double fy = std::max(std::abs(ry0 - a.cy), std::abs(ry1 - a.cy));
  const double r = a.r;
  return std::sqrt(nx * nx + ny * ny) <= r + 1 && std::sqrt(fx * fx + fy * fy) >= r - 1;
}

constexpr int kCells = 64;  // cells along each side of an indexed outline's box

}  // namespace

void board_outline_index(board_outline_shape* s) {
  s->cells.clear();
  if (s->by != board_outline_shape::bound::pieces || s->box_only) return;
  const int64_t w = int64_t{s->x2} - s->x1 + 1, h = int64_t{s->y2} - s->y1 + 1;
  // No more cells than points along a side, so a narrow box gets fewer than kCells.
  s->cols = static_cast<int>(std::min<int64_t>(kCells, w));
  s->rows = static_cast<int>(std::min<int64_t>(kCells, h));
  // Rounded up so that the cells cover the whole box: for 1000 points, 64 cells of 16 reach 1024.
  // Rounding down to 15 would cover 960, and the last points would index past the row.
  s->cell_w = (w + s->cols - 1) / s->cols;
  s->cell_h = (h + s->rows - 1) / s->rows;
  s->cells.assign(static_cast<size_t>(s->cols) * s->rows, 0);
  for (int j = 0; j < s->rows; ++j) {
    for (int i = 0; i < s->cols; ++i) {
      // The cell's points, a unit beyond on every side.
      const int64_t ax = s->x1 + i * s->cell_w, ay = s->y1 + j * s->cell_h;
      const double rx0 = double(ax) - 1, ry0 = double(ay) - 1;
      const double rx1 = double(ax + s->cell_w - 1) + 1, ry1 = double(ay + s->cell_h - 1) + 1;
      bool near = false;
      for (const auto& l : s->lines)
        if (!near) near = seg_meets_rect(l, rx0, ry0, rx1, ry1);
      for (const auto& a : s->arcs)
        if (!near) near = circle_meets_rect(a, rx0, ry0, rx1, ry1);
      if (near) continue;
      // No piece comes within a unit of the cell, so all its points are on the same side and its
      // first point answers for them all. Cells near a piece keep 0 and are measured point by
      // point.
      const int inside = crossings(*s, static_cast<int32_t>(ax), static_cast<int32_t>(ay)) % 2;
      s->cells[static_cast<size_t>(j) * s->cols + i] = inside ? 1 : 2;
    }
  }
}

void board_outline_take(board_outline_shape* out) {
  *out = board_outline_shape{};
  trc_for_each(LAYER_BOARD, TRC_ALL & ~TRC_POLY, take_piece, out);
  if (out->lines.empty() && out->arcs.empty()) return;
  if (!pieces_close(*out)) {
    // Open pieces are dropped, so the shape holds either closed pieces or none.
    out->lines.clear();
    out->arcs.clear();
    if (board_min.x >= board_max.x || board_min.y >= board_max.y) return;  // no extent either
    out->by = board_outline_shape::bound::extent;
    out->x1 = std::min(board_min.x, board_max.x), out->x2 = std::max(board_min.x, board_max.x);
    out->y1 = std::min(board_min.y, board_max.y), out->y2 = std::max(board_min.y, board_max.y);
    out->box_only = true;
    return;
  }
  out->by = board_outline_shape::bound::pieces;
  // The box starts at zeros, which must not count as a place: pieces from 100 to 200 would
  // otherwise give a box from 0 to 200.
  bool first = true;
  auto grow = [&](int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
    const auto c = [](int64_t v) { return static_cast<int32_t>(v); };
    if (first) {
      out->x1 = c(x1), out->y1 = c(y1), out->x2 = c(x2), out->y2 = c(y2);
      first = false;
      return;
    }
    out->x1 = std::min(out->x1, c(x1)), out->y1 = std::min(out->y1, c(y1));
    out->x2 = std::max(out->x2, c(x2)), out->y2 = std::max(out->y2, c(y2));
  };
  for (const auto& l : out->lines)
    grow(std::min(l.x1, l.x2), std::min(l.y1, l.y2), std::max(l.x1, l.x2), std::max(l.y1, l.y2));
  // An arc's whole circle: the box only needs to hold the outline.
  for (const auto& a : out->arcs)
    grow(int64_t{a.cx} - a.r, int64_t{a.cy} - a.r, int64_t{a.cx} + a.r, int64_t{a.cy} + a.r);
  out->box_only = box_sides_only(*out);
}

int board_outline_holds(const board_outline_shape& s, int32_t x, int32_t y) {
  if (s.by == board_outline_shape::bound::none) return 1;
  // Besides answering quickly, this keeps the cell indices below from going negative or past the
  // last cell.
  if (x < s.x1 || x > s.x2 || y < s.y1 || y > s.y2) return 0;
  if (s.box_only) return 1;
  if (!s.cells.empty()) {
    const uint8_t cell = s.cells[static_cast<size_t>((y - s.y1) / s.cell_h) * s.cols +
                                 static_cast<size_t>((x - s.x1) / s.cell_w)];
    if (cell) return cell == 1 ? 1 : 0;
  }
  // Must come before the count: a point on a right-hand edge at x = 100 has its crossing at 100,
  // which is not larger than x, and would be counted as outside.
  if (on_piece(s, x, y)) return 1;
  return crossings(s, x, y) % 2;
}

namespace {
bool keep_on = false;
bool kept = false;
board_outline_shape kept_shape;

// The copy: the kept one, or taken into `local`.
const board_outline_shape& outline_now(board_outline_shape* local) {
  // The result refers either to the caller's `local` or to the kept shape, so `local` must live as
  // long as the result is used.
  if (!keep_on) {
    board_outline_take(local);
    return *local;
  }
  if (!kept) {
    board_outline_take(&kept_shape);
    board_outline_index(&kept_shape);
    kept = true;
  }
  return kept_shape;
}

}  // namespace

int board_pnt_inside(int32_t x, int32_t y) {
  board_outline_shape local;
  return board_outline_holds(outline_now(&local), x, y);
}

int board_box_within(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  board_outline_shape local;
  const board_outline_shape& s = outline_now(&local);
  if (s.by == board_outline_shape::bound::none) return 1;
  if (x1 < s.x1 || x2 > s.x2 || y1 < s.y1 || y2 > s.y2) return 0;
  if (s.box_only) return 1;
  // Without cells, which is the case while keeping is off, nothing is proved about a box in a
  // shaped outline, so the answer is 0.
  if (s.cells.empty()) return 0;
  // The box test above keeps these indices within the grid. One cell that is outside or near a
  // piece makes the answer 0.
  const int64_t i1 = (int64_t{x1} - s.x1) / s.cell_w, i2 = (int64_t{x2} - s.x1) / s.cell_w;
  const int64_t j1 = (int64_t{y1} - s.y1) / s.cell_h, j2 = (int64_t{y2} - s.y1) / s.cell_h;
  for (int64_t j = j1; j <= j2; ++j)
    for (int64_t i = i1; i <= i2; ++i)
      if (s.cells[static_cast<size_t>(j * s.cols + i)] != 1) return 0;
  return 1;
}

void board_outline_keep(int on) {
  keep_on = on != 0;
  // Emptied when switching on as well as off, so a new run takes the outline afresh at its first
  // question.
  kept = false;
  kept_shape = board_outline_shape{};
}
