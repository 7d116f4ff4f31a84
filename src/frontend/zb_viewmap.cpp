/*
 * Pure arithmetic between design units and surface pixels, with no widget or engine calls. The
 * scale is in hundredths of a design unit per pixel, and the window's left and bottom are its
 * anchor: zooming, resizing and scrolling settle those and then call view_fit_far_corner, which
 * derives right and top from the surface size. Scrolling takes three steps: view_scroll_bars
 * describes the window as bar positions, view_scroll_position turns a code into a new position,
 * and view_scroll_to moves the window there. Sums run in 64 bits and are clamped to 32 at the end.
 */
#include "frontend/zb_viewmap.h"

#include <algorithm>
#include <cstdlib>

namespace {

int32_t clamp32(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// Halving that takes the floor.
int64_t half_floor(int64_t v) { return v >= 0 ? v / 2 : -((-v + 1) / 2); }

// Keeps the divisions by the scale away from zero and negative values.
int32_t scale_of(const view_mapping& m) { return m.scale < 1 ? 1 : m.scale; }

}  // namespace

// Rounds up to a multiple of four pixels, at least 4: 641 gives 644, 640 stays 640.
int view_surface_width(int client_w) {
  if (client_w < 4) return 4;
  return (client_w + 3) / 4 * 4;
}

int view_surface_height(int client_h) { return client_h < 1 ? 1 : client_h; }

// The visible bottom lies on the last row, h - 1. With left 1000 and scale 250, x = 1500 falls on
// column 500 x 100 / 250 = 200.
view_point view_design_to_pixel(const view_mapping& m, int32_t x, int32_t y) {
  const int64_t s = scale_of(m);
  const int64_t h = view_surface_height(m.client_h);
  const int64_t col = (int64_t(x) - m.visible.left) * 100 / s;
  const int64_t row = (h - 1) - (int64_t(y) - m.visible.bottom) * 100 / s;
  return {clamp32(col), clamp32(row)};
}

view_point view_pixel_to_design(const view_mapping& m, int32_t column, int32_t row) {
  const int64_t s = scale_of(m);
  const int64_t h = view_surface_height(m.client_h);
  return {clamp32(int64_t(column) * s / 100 + m.visible.left),
          clamp32((h - 1 - row) * s / 100 + m.visible.bottom)};
}

// Right and top are the design coordinates of the last column and row of the surface, whose width
// may exceed the client's. For a client width of 641 at scale 250, right is left + 643 x 250 / 100
// = left + 1607.
void view_fit_far_corner(view_mapping& m) {
  const int64_t s = scale_of(m);
  m.visible.right = clamp32(m.visible.left + int64_t(view_surface_width(m.client_w) - 1) * s / 100);
  m.visible.top =
      clamp32(m.visible.bottom + int64_t(view_surface_height(m.client_h) - 1) * s / 100);
}

zoom_result view_zoom(view_mapping& m, const zoom_input& in) {
  zoom_result r;
  const view_rect& v = m.visible;
  int64_t cx = 0, cy = 0, w = 0, h = 0;
  bool fit = true;
  switch (in.mode) {
    case ZOOM_FULL: {
      // The 50 unit margin also gives an extent of no size a window 100 units wide.
      const int64_t x0 = std::min(in.xmin, in.xmax) - int64_t(50);
      const int64_t x1 = std::max(in.xmin, in.xmax) + int64_t(50);
      const int64_t y0 = std::min(in.ymin, in.ymax) - int64_t(50);
      const int64_t y1 = std::max(in.ymin, in.ymax) + int64_t(50);
      cx = (x0 + x1) / 2;
      cy = (y0 + y1) / 2;
      w = x1 - x0;
      h = y1 - y0;
      break;
    }
    case ZOOM_WINDOW: {
      const int64_t l = std::min(in.zoom.left, in.zoom.right);
      const int64_t r2 = std::max(in.zoom.left, in.zoom.right);
      const int64_t t = std::min(in.zoom.top, in.zoom.bottom);
      const int64_t b = std::max(in.zoom.top, in.zoom.bottom);
      cx = (l + r2) / 2;
      cy = (t + b) / 2;
      w = r2 - l;
      h = b - t;
      break;
    }
    case ZOOM_IN:
    case ZOOM_OUT:
    case ZOOM_PAN:
      cx = in.cursor.x;
      cy = in.cursor.y;
      w = int64_t(v.right) - v.left;
      // Negative, because top lies above bottom. In the fit below this makes sy negative, so the
      // width alone sets the scale for these modes.
      h = int64_t(v.bottom) - v.top;
      if (in.mode == ZOOM_IN) {
        w /= 2;
        h /= 2;
      } else if (in.mode == ZOOM_OUT) {
        w *= 2;
        h *= 2;
      }
      fit = in.mode != ZOOM_PAN;
      break;
    case ZOOM_KEEP:
    case ZOOM_REFIT:
      cx = (int64_t(v.left) + v.right) / 2;
      cy = (int64_t(v.top) + v.bottom) / 2;
      w = int64_t(v.right) - v.left;
      h = int64_t(v.bottom) - v.top;
      fit = in.mode == ZOOM_REFIT;
      break;
    default:
      // An unknown mode leaves the mapping untouched.
      return r;
  }
  int64_t hh;
  if (fit) {
    // The larger scale wins so that both sides fit. An extent of 10000 x 5000 is 10100 x 5100 with
    // margins; in 800 x 400 pixels sx is 1262 and sy 1275, so the scale is 1275 and view_scale 13.
    const int64_t sx = m.client_w <= 0 ? VIEW_SCALE_MAX : w * 100 / m.client_w;
    const int64_t sy = m.client_h <= 0 ? sx : h * 100 / m.client_h;
    m.scale =
        static_cast<int32_t>(std::clamp<int64_t>(std::max(sx, sy), VIEW_SCALE_MIN, VIEW_SCALE_MAX));
    r.view_scale = m.scale / 100 + 1;
    r.fitted = true;
    // The size is taken again from the clamped scale, so the window stays centred on the point
    // even when a limit was hit.
    w = int64_t(std::max(m.client_w, 0)) * m.scale / 100;
    hh = int64_t(std::max(m.client_h, 0)) * m.scale / 100 / 2;
  } else {
    // Only the modes that keep the scale come here; their h is negative, so this is a positive
    // half height.
    hh = -h / 2;
  }
  m.visible = {clamp32(cx - w / 2), clamp32(cy + hh), clamp32(cx + w / 2), clamp32(cy - hh)};
  // Replaces the right and top just set; only left and bottom survive from the line above.
  view_fit_far_corner(m);
  r.done = true;
  return r;
}

void view_resize(view_mapping& m, int client_w, int client_h) {
  m.client_w = std::max(client_w, 0);
  m.client_h = std::max(client_h, 0);
  view_fit_far_corner(m);
}

int32_t scroll_bar_state::max_pos() const {
  // The last position at which a whole page still fits: range 0 to 100 with page 11 ends at 90. A
  // page larger than the range yields min, which keeps the later clamp's bounds in order.
  const int64_t top = int64_t(max) - std::max<int64_t>(page, 1) + 1;
  return clamp32(std::max<int64_t>(top, min));
}

scroll_bars view_scroll_bars(const view_rect& v, int32_t xmin, int32_t ymin, int32_t xmax,
                             int32_t ymax) {
  scroll_bars b;
  const int64_t hpage = int64_t(v.right) - v.left;
  const int64_t ex = std::llabs(int64_t(xmax) - xmin);
  // The position is the window's middle. The page added to max cancels the one max_pos takes off:
  // an extent of 0 to 10000 with page 2000 gives -10000 to 22000, reachable up to 20001.
  b.h = {clamp32(xmin - ex), clamp32(xmax + ex + hpage), clamp32(hpage),
         clamp32(half_floor(int64_t(v.left) + v.right))};
  const int64_t vpage = int64_t(v.top) - v.bottom;
  const int64_t ey = std::llabs(int64_t(ymax) - ymin);
  // Bars grow downwards and y upwards, so the middle is negated; view_scroll_to negates it back.
  b.v = {clamp32(ymin - ey), clamp32(ymax + ey + vpage), clamp32(vpage),
         clamp32(-half_floor(int64_t(v.top) + v.bottom))};
  return b;
}

int32_t view_scroll_position(const scroll_bar_state& bar, int code, int32_t thumb,
                             int32_t pan_step) {
  // The page divisions are unsigned: a negative page counts as 0.
  const int64_t page = std::max<int32_t>(bar.page, 0);
  const int64_t step = std::max<int32_t>(pan_step, 1);
  int64_t pos = bar.pos;
  switch (code) {
    case SCROLL_LINE_BACK:
      pos -= page / 15;
      break;
    case SCROLL_LINE_FORWARD:
      pos += page / 15;
      break;
    case SCROLL_PAGE_BACK:
      pos -= page * 4 / 5;
      break;
    case SCROLL_PAGE_FORWARD:
      pos += page * 4 / 5;
      break;
    case SCROLL_THUMB_POSITION:
    case SCROLL_THUMB_TRACK:
      pos = thumb;
      break;
    case SCROLL_TO_MIN:
      pos = bar.min;
      break;
    case SCROLL_TO_MAX:
      pos = bar.max;
      break;
    case SCROLL_PAN_LEFT:
    case SCROLL_PAN_UP:
      pos -= page / step;
      break;
    case SCROLL_PAN_RIGHT:
    case SCROLL_PAN_DOWN:
      pos += page / step;
      break;
    default:
      break;
  }
  // Applies to all codes: SCROLL_TO_MAX ends at max_pos, and an unknown code still pulls a
  // position outside the range back in.
  return clamp32(std::clamp<int64_t>(pos, bar.min, bar.max_pos()));
}

void view_scroll_to(view_mapping& m, bool vertical, int32_t pos) {
  view_rect& v = m.visible;
  if (!vertical) {
    const int64_t half = (int64_t(v.right) - v.left) / 2;
    v.left = clamp32(pos - half);
    v.right = clamp32(pos + half);
  } else {
    const int64_t half = (int64_t(v.bottom) - v.top) / 2;  // negative
    v.top = clamp32(-int64_t(pos) - half);
    v.bottom = clamp32(half - pos);
  }
  view_fit_far_corner(m);
}

bool view_snap_point(view_point& p, int32_t grid) {
  const int64_t g = grid < 1 ? 1 : grid;
  auto snap = [g](int32_t c) {
    // Rounds to the nearest grid point, halves away from zero: on grid 10, 5 becomes 10 and -5
    // becomes -10. The result is true when the point was already on the grid.
    const int64_t v = c > 0 ? (c + g / 2) / g * g : (c - g / 2) / g * g;
    return clamp32(v);
  };
  const view_point q{snap(p.x), snap(p.y)};
  const bool was = q == p;
  p = q;
  return was;
}

// Tries growing multiples of the step until each axis asked for has moved two pixels. At scale
// 1000 a pixel is 10 units, so from the left edge a step of 1 ends at 20 units, within the bound
// of 24.
view_point view_cursor_step(const view_mapping& m, view_point cursor, int32_t dx, int32_t dy) {
  if (dx == 0 && dy == 0) return cursor;
  const view_point from = view_design_to_pixel(m, cursor.x, cursor.y);
  // A pixel spans at most 100 design units (scale 10000), so a step of one
  // unit moves two pixels within a few hundred steps; the bound only guards
  // against a mapping outside the limits.
  const int64_t kmax = int64_t(scale_of(m)) / 50 + 4;
  view_point t = cursor;
  for (int64_t k = 1; k <= kmax; ++k) {
    t = {clamp32(cursor.x + k * dx), clamp32(cursor.y + k * dy)};
    const view_point to = view_design_to_pixel(m, t.x, t.y);
    const bool okx = dx == 0 || std::llabs(int64_t(to.x) - from.x) >= 2;
    const bool oky = dy == 0 || std::llabs(int64_t(to.y) - from.y) >= 2;
    if (okx && oky) break;
  }
  return t;
}
