// Arcs in the clearance check: a table of arcs on the top and the bottom
// layer, given counter-clockwise and clockwise, in every quadrant and across
// each axis, with a pad, a via, a trace or another arc of another net put at
// measured distances from them: just inside the limit and just outside it,
// beside the middle of the arc, inside its circle and beyond each end, and
// close to the part of the circle the arc does not cover (where an arc taken
// with the wrong sweep or direction would be). The check's verdict must be
// the one an independent measure gives: the arc sampled densely in floating
// point, the nearest sample refined, against the obstacle's own shape.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "engine/checks/drc_batch.h"
#include "engine/db/drc.h"
#include "engine/db/layers.h"
#include "engine/db/pads.h"
#include "engine/db/trc.h"
#include "engine/engine_reset.h"
#include "libs/graph/geom.h"
#include "libs/rtl/basetypes.h"
#include "support/engine/board_builder.h"
#include "support/engine/check_boards.h"

namespace zt {
namespace {

constexpr double DEG = 3.14159265358979323846 / 180.0;
constexpr int32_t CX = 1000, CY = -600, R = 400;

// The arc as given: from start (degrees) over sweep (degrees, negative
// clockwise).
struct ref_arc {
  double start, sweep;
  double x(double t) const { return CX + R * std::cos((start + sweep * t) * DEG); }
  double y(double t) const { return CY + R * std::sin((start + sweep * t) * DEG); }
};

// Points along the arc at equal steps, the ends included.
constexpr int SAMPLES = 400;
struct arc_samples {
  double xs[SAMPLES + 1], ys[SAMPLES + 1];
  explicit arc_samples(const ref_arc& a) {
    for (int i = 0; i <= SAMPLES; ++i)
      xs[i] = a.x(double(i) / SAMPLES), ys[i] = a.y(double(i) / SAMPLES);
  }
};

// What the arc is measured against, in floating point.
struct obstacle_shape {
  enum kind_t { point, box, segment, lower_half } kind;
  double x1, y1, x2, y2;  // point: x1, y1; box: corners; segment: ends;
                          // lower half of a circle: centre x1, y1, radius x2
  double turn = 0;        // box: turned by this many degrees about its centre
  double c = 1, s = 0;    // the cosine and sine of -turn
};

double len(double dx, double dy) { return std::sqrt(dx * dx + dy * dy); }

double pnt_seg(double px, double py, double x1, double y1, double x2, double y2) {
  const double dx = x2 - x1, dy = y2 - y1, l2 = dx * dx + dy * dy;
  double t = l2 > 0 ? ((px - x1) * dx + (py - y1) * dy) / l2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  return len(px - (x1 + t * dx), py - (y1 + t * dy));
}

double dist_to(const obstacle_shape& o, double px, double py) {
  switch (o.kind) {
    case obstacle_shape::point:
      return len(px - o.x1, py - o.y1);
    case obstacle_shape::box: {
      if (o.turn != 0) {
        // The point turned back about the box's centre.
        const double mx = (o.x1 + o.x2) / 2, my = (o.y1 + o.y2) / 2;
        const double qx = mx + (px - mx) * o.c - (py - my) * o.s;
        const double qy = my + (px - mx) * o.s + (py - my) * o.c;
        px = qx, py = qy;
      }
      const double dx = std::max({o.x1 - px, 0.0, px - o.x2});
      const double dy = std::max({o.y1 - py, 0.0, py - o.y2});
      return len(dx, dy);
    }
    case obstacle_shape::segment:
      return pnt_seg(px, py, o.x1, o.y1, o.x2, o.y2);
    case obstacle_shape::lower_half:
      // The circle's point in the point's direction when that lies below
      // the centre, else the nearer end.
      if (py <= o.y1) return std::abs(len(px - o.x1, py - o.y1) - o.x2);
      return std::min(len(px - (o.x1 - o.x2), py - o.y1), len(px - (o.x1 + o.x2), py - o.y1));
  }
  return 1e300;
}

// The least distance between the arc's centre line and the obstacle.
double ref_distance(const ref_arc& a, const arc_samples& pts, const obstacle_shape& o) {
  constexpr int N = SAMPLES;
  double best = 1e300;
  int at = 0;
  for (int i = 0; i <= N; ++i) {
    const double d = dist_to(o, pts.xs[i], pts.ys[i]);
    if (d < best) best = d, at = i;
  }
  // Refine between the neighbouring samples (golden section).
  double lo = std::max(0, at - 1) / double(N), hi = std::min(N, at + 1) / double(N);
  const double g = (std::sqrt(5.0) - 1) / 2;
  // The interval starts at most 1/200 of the sweep long: 30 steps bring it
  // far below a thousandth of a unit.
  for (int k = 0; k < 30; ++k) {
    const double m1 = hi - g * (hi - lo), m2 = lo + g * (hi - lo);
    if (dist_to(o, a.x(m1), a.y(m1)) < dist_to(o, a.x(m2), a.y(m2)))
      hi = m2;
    else
      lo = m1;
  }
  const double t = (lo + hi) / 2;
  return std::min(best, dist_to(o, a.x(t), a.y(t)));
}

// The obstacles, of net 2 beside the arc of net 1 (trace code 0: 20 wide,
// clearance 10). `limit` is the distance from the arc's centre line to the
// obstacle's shape below which the check must report.
enum class kind {
  th_pad,
  smd_pad,
  smd_pad_30,
  smd_pad_45,
  via,
  hor_trace,
  ver_trace,
  diag_trace,
  small_arc
};
struct obstacle_kind {
  kind k;
  const char* name;
  double limit;
};
const obstacle_kind kinds[] = {
    {kind::th_pad, "through-hole pad", 30 + 10 + 10},  // radius 30
    {kind::smd_pad, "surface pad", 0 + 10 + 10},       // its rectangle, clearance 8 < 10
    {kind::smd_pad_30, "surface pad turned by 30 degrees", 20},
    {kind::smd_pad_45, "surface pad turned by 45 degrees", 20},
    {kind::via, "via", 20 + 10 + 10},           // radius 20, clearance 6 < 10
    {kind::hor_trace, "horizontal trace", 30},  // (20 + 20 + 1) / 2 + 10
    {kind::ver_trace, "vertical trace", 30},
    {kind::diag_trace, "diagonal trace", 30},
    {kind::small_arc, "arc", 30},
};

// The obstacle's shape with its reference point at (x, y).
obstacle_shape shape_at(kind k, int32_t x, int32_t y) {
  switch (k) {
    case kind::th_pad:
    case kind::via:
      return {obstacle_shape::point, double(x), double(y), 0, 0};
    case kind::smd_pad:  // 80 x 30
      return {obstacle_shape::box, x - 40.0, y - 15.0, x + 40.0, y + 15.0};
    case kind::smd_pad_30:
    case kind::smd_pad_45: {
      const double turn = k == kind::smd_pad_30 ? 30 : 45;
      return {
          obstacle_shape::box,  x - 40.0, y - 15.0, x + 40.0, y + 15.0, turn, std::cos(-turn * DEG),
          std::sin(-turn * DEG)};
    }
    case kind::hor_trace:
      return {obstacle_shape::segment, x - 60.0, double(y), x + 60.0, double(y)};
    case kind::ver_trace:
      return {obstacle_shape::segment, double(x), y - 60.0, double(x), y + 60.0};
    case kind::diag_trace:
      return {obstacle_shape::segment, x - 50.0, y - 50.0, x + 50.0, y + 50.0};
    case kind::small_arc:  // radius 50, its lower half, the lowest point at (x, y)
      return {obstacle_shape::lower_half, double(x), y + 50.0, 50, 0};
  }
  return {};
}

// The obstacle stored: a pad handle, or the copper's handle.
struct stored {
  pad_handle pad{};
  trc_handle trc{};
};

stored put(board_builder& b, kind k, int layer, int32_t x, int32_t y) {
  b.on(layer).net(2).code(0);
  stored s;
  pad_handle* h = nullptr;
  switch (k) {
    case kind::th_pad:
      h = pad_new(x, y, fake_cmp(), 2, TH, 0, 0, 0, LAYER_MASK_ALL, 0);
      break;
    case kind::smd_pad:
      h = pad_new(x, y, fake_cmp(), 2, SMD, 0, 0, 0, layer_bit(layer), 0);
      break;
    case kind::smd_pad_30:
      h = pad_new(x, y, fake_cmp(), 2, SMD, 1920, 0, 0, layer_bit(layer), 0);
      break;
    case kind::smd_pad_45:
      h = pad_new(x, y, fake_cmp(), 2, SMD, 2880, 0, 0, layer_bit(layer), 0);
      break;
    case kind::via:
      h = pad_new(x, y, nullptr, 2, VIA, 0, 0, 0, LAYER_MASK_ALL, PAD_PIN_NONE);
      break;
    case kind::hor_trace:
      s.trc = b.seg(x - 60, y, x + 60, y).last();
      return s;
    case kind::ver_trace:
      s.trc = b.seg(x, y - 60, x, y + 60).last();
      return s;
    case kind::diag_trace:
      s.trc = b.seg(x - 50, y - 50, x + 50, y + 50).last();
      return s;
    case kind::small_arc:
      s.trc = b.arc(x, y + 50, 50, 11520, 11520).last();
      return s;
  }
  EXPECT_NE(h, nullptr);
  if (h) s.pad = *h;
  return s;
}

// One arc of the table, in degrees.
struct arc_case {
  int layer;
  double start, sweep;
};

std::string describe(const arc_case& a) {
  std::ostringstream s;
  s << "layer " << a.layer << ", arc from " << a.start << " over " << a.sweep << " degrees";
  return s.str();
}

// A place for the obstacle: its reference point moved from `from` along the
// unit direction (ux, uy) by a whole number of units.
struct approach {
  const char* name;
  double fx, fy, ux, uy;
};

std::vector<approach> approaches(const ref_arc& a) {
  const double s = a.start * DEG, e = (a.start + a.sweep) * DEG, m = (a.start + a.sweep / 2) * DEG;
  const double dir = a.sweep > 0 ? 1 : -1;  // the way the angle grows along the arc
  std::vector<approach> v;
  v.push_back({"outside the middle", a.x(0.5), a.y(0.5), std::cos(m), std::sin(m)});
  v.push_back({"inside the middle", a.x(0.5), a.y(0.5), -std::cos(m), -std::sin(m)});
  // Beyond the ends, along the tangent away from the arc.
  v.push_back({"beyond the start", a.x(0), a.y(0), dir * std::sin(s), -dir * std::cos(s)});
  v.push_back({"beyond the end", a.x(1), a.y(1), -dir * std::sin(e), dir * std::cos(e)});
  return v;
}

// Places on the circle that the arc does not cover: the middle turned half
// a turn, mirrored in the x axis and in the y axis through the centre.
std::vector<double> uncovered_angles(const ref_arc& a) {
  const double m = a.start + a.sweep / 2;
  std::vector<double> v;
  for (double ang : {m + 180, -m, 180 - m}) {
    // Keep only angles well away from the arc (a third of its sweep).
    const double lo = std::min(a.start, a.start + a.sweep),
                 hi = std::max(a.start, a.start + a.sweep);
    double t = std::fmod(ang - lo, 360.0);
    if (t < 0) t += 360;
    const double margin = std::abs(a.sweep) / 3 + 20;
    if (t < hi - lo + margin || t > 360 - margin) continue;
    v.push_back(ang);
  }
  return v;
}

struct verdicts {
  std::vector<std::string> faults;
  int cases = 0;
};

// Builds the arc and the obstacle, runs the arc's check and the obstacle's
// own, and compares both with the reference.
void check_one(verdicts& out, const arc_case& ac, const arc_samples& pts, const obstacle_kind& ok,
               int32_t x, int32_t y, const char* where) {
  engine_reset_all();
  board_builder b = check_tech(2);
  const ref_arc ra{ac.start, ac.sweep};
  const double d = ref_distance(ra, pts, shape_at(ok.k, x, y));
  // Positions within a unit and a half of the limit are left out: the stored
  // arc's ends and the check's nearest points are whole units.
  if (std::abs(d - ok.limit) < 1.5) return;
  b.on(ac.layer).net(1).code(0).arc(CX, CY, R, static_cast<int32_t>(std::lround(ac.start * 64)),
                                    static_cast<int32_t>(std::lround(ac.sweep * 64)));
  const trc_handle arc = b.last();
  const stored other = put(b, ok.k, ac.layer, x, y);
  const bool want = d < ok.limit;
  // The arc's check, and the obstacle's own check, which meets the arc.
  const bool got = drc_check_trc(&arc) == 0;
  const bool got_other =
      (other.pad.pad ? drc_check_pad(&other.pad, 1) : drc_check_trc(&other.trc)) == 0;
  ++out.cases;
  if (got != want || got_other != want) {
    std::ostringstream s;
    s << describe(ac) << ": " << ok.name << " at (" << x << ", " << y << ") " << where
      << ", reference distance " << d << " against the limit " << ok.limit
      << ": the arc's check says " << (got ? "violation" : "clear") << ", the " << ok.name << "'s "
      << (got_other ? "violation" : "clear");
    out.faults.push_back(s.str());
  }
}

// The obstacle moved along the approach: the last place inside the limit and
// the first outside it (each more than a unit and a half from it).
void check_approach(verdicts& out, const arc_case& ac, const arc_samples& pts,
                    const obstacle_kind& ok, const approach& ap) {
  const ref_arc ra{ac.start, ac.sweep};
  int32_t inside_x = 0, inside_y = 0, outside_x = 0, outside_y = 0;
  bool have_inside = false, have_outside = false;
  auto at = [&](int t, int32_t* x, int32_t* y) {
    *x = static_cast<int32_t>(std::lround(ap.fx + t * ap.ux));
    *y = static_cast<int32_t>(std::lround(ap.fy + t * ap.uy));
    return ref_distance(ra, pts, shape_at(ok.k, *x, *y));
  };
  // Coarse steps to the first place beyond the limit, then unit steps
  // around it.
  int t0 = 0;
  for (int t = 0; t <= 160; t += 8) {
    int32_t x, y;
    if (at(t, &x, &y) > ok.limit) break;
    t0 = t;
  }
  for (int t = std::max(0, t0 - 8); t <= t0 + 16 && !have_outside; ++t) {
    int32_t x, y;
    const double d = at(t, &x, &y);
    if (d < ok.limit - 1.5 && d > ok.limit - 6) {
      inside_x = x, inside_y = y, have_inside = true;
    } else if (d > ok.limit + 1.5 && d < ok.limit + 6) {
      outside_x = x, outside_y = y, have_outside = true;
    }
  }
  ASSERT_TRUE(have_inside && have_outside) << describe(ac) << ", " << ok.name << " " << ap.name;
  check_one(out, ac, pts, ok, inside_x, inside_y, ap.name);
  check_one(out, ac, pts, ok, outside_x, outside_y, ap.name);
}

class DrcArcTable : public ::testing::TestWithParam<int> {};

// Every arc of one layer against every obstacle kind and place.
TEST_P(DrcArcTable, VerdictsMatchAnExactMeasure) {
  const int layer = GetParam();
  std::vector<arc_case> arcs;
  for (int q = 0; q < 4; ++q) {
    const double base = 90.0 * q;
    // Within the quadrant, then across the axis at its start; each given
    // counter-clockwise and clockwise.
    for (auto [lo, span] : {std::pair{base + 15, 60.0}, std::pair{base - 35, 70.0}}) {
      arcs.push_back({layer, lo, span});
      arcs.push_back({layer, lo + span, -span});
    }
  }
  // A long arc (three quarters of the circle) each way.
  arcs.push_back({layer, 30, 270});
  arcs.push_back({layer, 300, -270});
  verdicts out;
  for (const arc_case& ac : arcs) {
    const ref_arc ra{ac.start, ac.sweep};
    const arc_samples pts(ra);
    for (const obstacle_kind& ok : kinds) {
      for (const approach& ap : approaches(ra)) check_approach(out, ac, pts, ok, ap);
      // Beside the circle where the arc is not: clear.
      for (double ang : uncovered_angles(ra)) {
        for (double off : {-ok.limit * 0.6, ok.limit * 0.6}) {
          const auto x = static_cast<int32_t>(std::lround(CX + (R + off) * std::cos(ang * DEG)));
          const auto y = static_cast<int32_t>(std::lround(CY + (R + off) * std::sin(ang * DEG)));
          check_one(out, ac, pts, ok, x, y, "beside the circle where the arc is not");
        }
      }
    }
  }
  EXPECT_GT(out.cases, 600);
  std::string all;
  for (size_t i = 0; i < out.faults.size() && i < 20; ++i) all += out.faults[i] + "\n";
  EXPECT_TRUE(out.faults.empty()) << out.faults.size() << " wrong verdict(s) of " << out.cases
                                  << ", the first:\n"
                                  << all;
}

INSTANTIATE_TEST_SUITE_P(Layers, DrcArcTable, ::testing::Values(1, 2),
                         [](const auto& info) { return info.param == 1 ? "Top" : "Bottom"; });

}  // namespace
}  // namespace zt
