// The view's geometry as pure functions: mapping at every zoom step, the zoom
// modes, the scroll bars and steps, snapping and cursor steps.
#include <gtest/gtest.h>

#include <cstdlib>

#include "frontend/zb_viewmap.h"

namespace {

view_mapping mapping(int cw, int ch, int32_t scale, int32_t left, int32_t bottom) {
  view_mapping m;
  m.client_w = cw;
  m.client_h = ch;
  m.scale = scale;
  m.visible.left = left;
  m.visible.bottom = bottom;
  view_fit_far_corner(m);
  return m;
}

zoom_input board_extent(int mode) {
  zoom_input in;
  in.mode = mode;
  in.xmin = -3779;
  in.ymin = -2362;
  in.xmax = 3780;
  in.ymax = 2362;
  return in;
}

TEST(ViewMapping, SurfaceWidthIsRaisedToAMultipleOfFour) {
  const int rows[][2] = {{0, 4}, {1, 4}, {4, 4}, {5, 8}, {799, 800}, {800, 800}, {801, 804}};
  for (const auto& r : rows) EXPECT_EQ(view_surface_width(r[0]), r[1]) << r[0];
  EXPECT_EQ(view_surface_height(0), 1);
}

TEST(ViewMapping, RoundTripsWithinAPixelAtEveryZoomStep) {
  // Every scale the zoom keys reach from the limits, and some in between.
  for (int32_t scale : {40, 41, 49, 99, 100, 101, 199, 957, 1000, 4999, 9999, 10000}) {
    const view_mapping m = mapping(803, 601, scale, -3829, -2412);
    // Below scale 100 several pixels share a design unit: a pixel comes back
    // within the pixels of one unit.
    const int tol = (100 + scale - 1) / scale;
    for (int col : {0, 1, 2, 3, 77, 401, 802, 803}) {
      for (int row : {0, 1, 299, 599, 600}) {
        const view_point d = view_pixel_to_design(m, col, row);
        const view_point p = view_design_to_pixel(m, d.x, d.y);
        EXPECT_LE(std::abs(p.x - col), tol) << scale << " " << col;
        EXPECT_LE(std::abs(p.y - row), tol) << scale << " " << row;
      }
    }
    // And design -> pixel -> design lands within one pixel's worth of units.
    for (int32_t x : {-3829, -1000, 0, 17, 2500}) {
      const view_point p = view_design_to_pixel(m, x, 100);
      const view_point d = view_pixel_to_design(m, p.x, p.y);
      EXPECT_LE(std::abs(d.x - x), scale / 100 + 1) << scale << " " << x;
      EXPECT_LE(std::abs(d.y - 100), scale / 100 + 1) << scale;
    }
    // The corners: origin at the bottom-left pixel, far corner at the top-right.
    EXPECT_EQ(view_design_to_pixel(m, m.visible.left, m.visible.bottom), (view_point{0, 600}));
    EXPECT_EQ(view_pixel_to_design(m, 803, 0), (view_point{m.visible.right, m.visible.top}));
  }
}

TEST(ViewZoom, FullBoardIn800By600) {
  view_mapping m = mapping(800, 600, 100, 0, 0);
  const zoom_result r = view_zoom(m, board_extent(ZOOM_FULL));
  ASSERT_TRUE(r.done);
  // w 7659 and h 4824 with the margin: sx 957, sy 804.
  EXPECT_EQ(m.scale, 957);
  EXPECT_EQ(r.view_scale, 10);
  // Centre 0, 0; w = 800 x 957 / 100 = 7656, half height 5742 / 2 = 2871.
  EXPECT_EQ(m.visible.left, -3828);
  EXPECT_EQ(m.visible.bottom, -2871);
  // The far corner from the pixel grid: (800 - 1) x 957 / 100, (600 - 1) x 957 / 100.
  EXPECT_EQ(m.visible.right, -3828 + 7646);
  EXPECT_EQ(m.visible.top, -2871 + 5732);
}

TEST(ViewZoom, ModesAndClamps) {
  struct row {
    const char* what;
    int mode;
    int32_t scale_before;
    int32_t scale_after;
  };
  const row rows[] = {
      // Visible width 799 at scale 100: in gives 399 -> 49.
      {"in", ZOOM_IN, 100, 49},
      {"in to the lower limit", ZOOM_IN, 60, 40},
      {"in at the limit", ZOOM_IN, 40, 40},
      {"out", ZOOM_OUT, 100, 199},
      {"out to the upper limit", ZOOM_OUT, 8000, 10000},
      {"pan keeps", ZOOM_PAN, 957, 957},
      {"keep keeps", ZOOM_KEEP, 333, 333},
      // Refit follows the width: (799 x 333 / 100) x 100 / 800.
      {"refit", ZOOM_REFIT, 333, 332},
  };
  for (const row& r : rows) {
    view_mapping m = mapping(800, 600, r.scale_before, -1000, -500);
    zoom_input in;
    in.mode = r.mode;
    in.cursor = {120, -60};
    view_zoom(m, in);
    EXPECT_EQ(m.scale, r.scale_after) << r.what;
  }
}

TEST(ViewZoom, InOutAndPanCentreOnTheCursor) {
  for (int mode : {ZOOM_IN, ZOOM_OUT, ZOOM_PAN}) {
    view_mapping m = mapping(800, 600, 500, -2000, -1500);
    zoom_input in;
    in.mode = mode;
    in.cursor = {600, 300};
    view_zoom(m, in);
    const int64_t cx = (int64_t(m.visible.left) + m.visible.right) / 2;
    const int64_t cy = (int64_t(m.visible.top) + m.visible.bottom) / 2;
    EXPECT_LE(std::abs(cx - 600), m.scale / 100 + 1) << mode;
    EXPECT_LE(std::abs(cy - 300), m.scale / 100 + 1) << mode;
  }
}

TEST(ViewZoom, PanKeepsScaleAndSizeExactly) {
  view_mapping m = mapping(800, 600, 957, -3828, -2871);
  const view_rect before = m.visible;
  zoom_input in;
  in.mode = ZOOM_PAN;
  in.cursor = {1200, -600};
  for (int i = 0; i < 3; ++i) view_zoom(m, in);
  EXPECT_EQ(m.scale, 957);
  EXPECT_EQ(m.visible.right - m.visible.left, before.right - before.left);
  EXPECT_EQ(m.visible.top - m.visible.bottom, before.top - before.bottom);
}

TEST(ViewZoom, WindowFromCornersInAnyOrder) {
  view_mapping a = mapping(800, 600, 957, -3828, -2871);
  view_mapping b = a;
  zoom_input in;
  in.mode = ZOOM_WINDOW;
  in.zoom = {-1000, 500, 1000, -500};
  view_zoom(a, in);
  in.zoom = {1000, -500, -1000, 500};
  view_zoom(b, in);
  EXPECT_EQ(a.visible, b.visible);
  EXPECT_EQ(a.scale, 250);  // 2000 x 100 / 800 beats 1000 x 100 / 600
  EXPECT_EQ(a.visible.left, -1000);
  // The far corner follows the pixel grid: -1000 + 799 x 250 / 100.
  EXPECT_EQ(a.visible.right, 997);
}

TEST(ViewZoom, EmptyClientArea) {
  // Width 0: the largest scale; height 0: the width alone decides.
  view_mapping m = mapping(0, 600, 100, 0, 0);
  view_zoom(m, board_extent(ZOOM_FULL));
  EXPECT_EQ(m.scale, 10000);
  m = mapping(800, 0, 100, 0, 0);
  view_zoom(m, board_extent(ZOOM_FULL));
  EXPECT_EQ(m.scale, 957);
  view_mapping bad = mapping(800, 600, 100, 0, 0);
  zoom_input in;
  in.mode = 7;
  EXPECT_FALSE(view_zoom(bad, in).done);
}

TEST(ViewZoom, RepeatedFitOfTheSameWindowCreepsNoFurtherThanAUnitAStep) {
  // Refit keeps the centre; the width can lose the truncation of one step.
  view_mapping m = mapping(800, 600, 957, -3828, -2871);
  zoom_input in;
  in.mode = ZOOM_REFIT;
  int32_t last = m.scale;
  for (int i = 0; i < 5; ++i) {
    view_zoom(m, in);
    EXPECT_GE(m.scale, last - 2);
    EXPECT_LE(m.scale, last);
    last = m.scale;
  }
}

TEST(ViewResize, KeepsTheLowerLeftDesignPoint) {
  view_mapping m = mapping(800, 600, 957, -3828, -2871);
  for (const auto& size : {std::pair{400, 300}, std::pair{1201, 777}, std::pair{0, 0}}) {
    view_resize(m, size.first, size.second);
    EXPECT_EQ(m.scale, 957);
    EXPECT_EQ(m.visible.left, -3828);
    EXPECT_EQ(m.visible.bottom, -2871);
    const int h = view_surface_height(size.second);
    EXPECT_EQ(view_pixel_to_design(m, 0, h - 1), (view_point{-3828, -2871}));
  }
}

TEST(ViewScroll, BarsFollowTheVisibleWindowAndTheBoard) {
  const view_rect v{-750, 400, 750, -400};
  const scroll_bars b = view_scroll_bars(v, -3000, -2000, 3000, 2000);
  EXPECT_EQ(b.h.page, 1500);
  EXPECT_EQ(b.h.min, -9000);
  EXPECT_EQ(b.h.max, 9000 + 1500);
  EXPECT_EQ(b.h.pos, 0);
  EXPECT_EQ(b.v.page, 800);
  EXPECT_EQ(b.v.min, -6000);
  EXPECT_EQ(b.v.max, 6000 + 800);
  // The vertical bar grows downward: position = -(centre y), halves floored.
  const scroll_bars up = view_scroll_bars({-751, 1001, 750, 0}, -3000, -2000, 3000, 2000);
  EXPECT_EQ(up.h.pos, -1);
  EXPECT_EQ(up.v.pos, -500);
}

TEST(ViewScroll, CodeTable) {
  const scroll_bar_state bar{-9000, 10500, 1500, 0};
  struct row {
    int code;
    int32_t thumb;
    int32_t want;
  };
  const row rows[] = {
      {SCROLL_LINE_BACK, 0, -100},
      {SCROLL_LINE_FORWARD, 0, 100},
      {SCROLL_PAGE_BACK, 0, -1200},
      {SCROLL_PAGE_FORWARD, 0, 1200},
      {SCROLL_THUMB_POSITION, 77, 77},
      {SCROLL_THUMB_TRACK, -5, -5},
      {SCROLL_TO_MIN, 0, -9000},
      {SCROLL_TO_MAX, 0, 9001},
      {SCROLL_END, 0, 0},
      {SCROLL_PAN_LEFT, 0, -375},
      {SCROLL_PAN_RIGHT, 0, 375},
      {SCROLL_PAN_UP, 0, -375},
      {SCROLL_PAN_DOWN, 0, 375},
      {12345, 0, 0},
      {SCROLL_THUMB_TRACK, 99999, 9001},
  };
  for (const row& r : rows)
    EXPECT_EQ(view_scroll_position(bar, r.code, r.thumb, 4), r.want) << r.code;
  // A pan step below 1 is taken as 1 (no division by zero).
  EXPECT_EQ(view_scroll_position(bar, SCROLL_PAN_RIGHT, 0, 0), 1500);
}

TEST(ViewScroll, StopsAtBothEnds) {
  const scroll_bar_state at_min{-9000, 10500, 1500, -9000};
  EXPECT_EQ(view_scroll_position(at_min, SCROLL_LINE_BACK, 0, 4), -9000);
  EXPECT_EQ(view_scroll_position(at_min, SCROLL_PAGE_BACK, 0, 4), -9000);
  const scroll_bar_state at_max{-9000, 10500, 1500, 9001};
  EXPECT_EQ(view_scroll_position(at_max, SCROLL_LINE_FORWARD, 0, 4), 9001);
}

TEST(ViewScroll, RecentresKeepingSize) {
  view_mapping m = mapping(800, 600, 100, -400, -300);
  const int32_t w = m.visible.right - m.visible.left;
  const int32_t h = m.visible.top - m.visible.bottom;
  view_scroll_to(m, false, 1000);
  EXPECT_EQ(m.visible.right - m.visible.left, w);
  EXPECT_EQ(m.visible.left, 1000 - w / 2);
  view_scroll_to(m, true, 500);  // centre y = -500
  EXPECT_EQ(m.visible.top - m.visible.bottom, h);
  EXPECT_EQ(m.visible.bottom, -500 - h / 2);
}

TEST(ViewCursor, SnapTable) {
  struct row {
    int32_t grid, in, out;
  };
  const row rows[] = {{60, 29, 0}, {60, 30, 60},  {60, -30, -60}, {60, -29, 0},
                      {60, 0, 0},  {60, 91, 120}, {1, 37, 37},    {1, -37, -37},
                      {0, 37, 37}, {-5, 37, 37},  {25, 12, 0},    {25, 13, 25}};
  for (const row& r : rows) {
    view_point p{r.in, r.in};
    view_snap_point(p, r.grid);
    EXPECT_EQ(p, (view_point{r.out, r.out})) << r.grid << " " << r.in;
  }
  view_point on{120, -60};
  EXPECT_TRUE(view_snap_point(on, 60));
  view_point off{121, -60};
  EXPECT_FALSE(view_snap_point(off, 60));
}

TEST(ViewCursor, ArrowStepsMoveAtLeastTwoPixels) {
  // Scale 10000: 100 units a pixel; from a pixel boundary a step of 60 moves
  // by 240 (k = 4).
  view_mapping far = mapping(800, 600, 10000, 0, 0);
  EXPECT_EQ(view_cursor_step(far, {0, 0}, 60, 0), (view_point{240, 0}));
  EXPECT_EQ(view_cursor_step(far, {0, 0}, 0, -60), (view_point{0, -240}));
  // Scale 100: one unit a pixel, one step is enough.
  view_mapping near = mapping(800, 600, 100, 0, 0);
  EXPECT_EQ(view_cursor_step(near, {300, 300}, 60, 0), (view_point{360, 300}));
  EXPECT_EQ(view_cursor_step(near, {300, 300}, 60, 60), (view_point{360, 360}));
  // No step: no move.
  EXPECT_EQ(view_cursor_step(near, {300, 300}, 0, 0), (view_point{300, 300}));
  // A one-unit step at the coarsest scale still ends.
  const view_point t = view_cursor_step(far, {0, 0}, 1, 0);
  EXPECT_GE(view_design_to_pixel(far, t.x, 0).x, 2);
}

}  // namespace
