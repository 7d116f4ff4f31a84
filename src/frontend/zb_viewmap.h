// The view's geometry without widgets: the mapping between design units and
// the pixels of the view's surface, the zoom modes, the scroll-bar ranges
// and scroll steps, the cursor snapping and the cursor steps of the arrow
// keys. The view (zb_view.h) keeps one view_mapping and applies the results;
// everything here is a pure function of its arguments.
//
// Design y grows upward, pixel rows downward. The visible window's right and
// top are the design point of the surface's top-right pixel, so that the
// visible window always matches the pixel grid. Every division truncates
// toward zero unless a comment says otherwise.
#pragma once

#include <cstdint>

// A rectangle in design units. For the visible window top > bottom.
struct view_rect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  friend bool operator==(const view_rect&, const view_rect&) = default;
};

struct view_point {
  int32_t x = 0, y = 0;
  friend bool operator==(const view_point&, const view_point&) = default;
};

// Zoom modes.
enum : int {
  ZOOM_FULL = 0,    // the whole board (or the shape in the shape editor)
  ZOOM_WINDOW = 1,  // the window picked by two corners
  ZOOM_IN = 2,      // half the size, about the cursor
  ZOOM_OUT = 3,     // twice the size, about the cursor
  ZOOM_PAN = 4,     // the same size, centred on the cursor
  ZOOM_KEEP = 5,    // the same size and centre
  ZOOM_REFIT = 6,   // the same centre, the scale fitted again
};

// Scale limits (design units per 100 pixels).
constexpr int32_t VIEW_SCALE_MIN = 40;
constexpr int32_t VIEW_SCALE_MAX = 10000;

// Scroll codes of the bars, and the edge-pan codes of the automatic panning.
enum : int {
  SCROLL_LINE_BACK = 0,
  SCROLL_LINE_FORWARD = 1,
  SCROLL_PAGE_BACK = 2,
  SCROLL_PAGE_FORWARD = 3,
  SCROLL_THUMB_POSITION = 4,
  SCROLL_THUMB_TRACK = 5,
  SCROLL_TO_MIN = 6,
  SCROLL_TO_MAX = 7,
  SCROLL_END = 8,
  SCROLL_PAN_LEFT = 63001,
  SCROLL_PAN_RIGHT = 63002,
  SCROLL_PAN_UP = 63003,
  SCROLL_PAN_DOWN = 63004,
};

// The mapping state of a view: the visible window, the scale and the size of
// the client area (the surface is as high as the client and as wide as the
// client raised to a multiple of 4).
struct view_mapping {
  view_rect visible;
  int32_t scale = 100;
  int client_w = 0, client_h = 0;
};

// The smallest multiple of 4 not below the client width (at least 4).
int view_surface_width(int client_w);
// At least 1.
int view_surface_height(int client_h);

// Design point -> pixel (column, row) and back, through the surface with its
// origin at (left, bottom).
view_point view_design_to_pixel(const view_mapping& m, int32_t x, int32_t y);
view_point view_pixel_to_design(const view_mapping& m, int32_t column, int32_t row);

// Sets the right and top of the visible window to the design point of the
// surface's top-right pixel.
void view_fit_far_corner(view_mapping& m);

// What a zoom needs besides the mapping.
struct zoom_input {
  int mode = ZOOM_FULL;
  view_point cursor;  // the graphics cursor (in, out, pan)
  view_rect zoom;     // the two corners of the zoom window (left, top, right, bottom)
  // The extent of the board (or of the shape): min and max in x and y.
  int32_t xmin = 0, ymin = 0, xmax = 0, ymax = 0;
};

struct zoom_result {
  bool done = false;  // false for a mode out of range (nothing changes)
  bool fitted = false;
  int32_t view_scale = 0;  // scale / 100 + 1 when fitted
};

// The zoom of the given mode: the new visible window (far corner fitted) and
// scale. Modes 0 to 3 and 6 fit the scale to the client area; 4 and 5 keep
// it.
zoom_result view_zoom(view_mapping& m, const zoom_input& in);

// Resizing the client area keeps the scale and the origin (left, bottom);
// the visible window grows or shrinks at its right and top.
void view_resize(view_mapping& m, int client_w, int client_h);

// One scroll bar, in the units the bars use: the position is the centre of
// the visible window (x, or -y for the vertical bar). The greatest position
// is max - page + 1: the bar's range includes one page.
struct scroll_bar_state {
  int32_t min = 0, max = 0, page = 0, pos = 0;
  int32_t max_pos() const;
};

struct scroll_bars {
  scroll_bar_state h, v;
};
// The bars for the visible window and the board extent.
scroll_bars view_scroll_bars(const view_rect& visible, int32_t xmin, int32_t ymin, int32_t xmax,
                             int32_t ymax);

// The new position of a bar for a scroll code (clamped to the bar's
// positions); `thumb` is the position of codes 4 and 5; pan_step below 1 is
// taken as 1.
int32_t view_scroll_position(const scroll_bar_state& bar, int code, int32_t thumb,
                             int32_t pan_step);
// The visible window re-centred on a bar's position, its size kept; the far
// corner is fitted again.
void view_scroll_to(view_mapping& m, bool vertical, int32_t pos);

// The point snapped to the grid (halves away from zero); a grid below 1 is
// taken as 1. Returns true when the point was on the grid already.
bool view_snap_point(view_point& p, int32_t grid);

// The target of an arrow-key step from the cursor: cursor + k x (dx, dy) for
// the smallest k whose pixel differs from the cursor's by at least 2 pixels
// in x (when dx != 0) and in y (when dy != 0). No step gives the cursor.
view_point view_cursor_step(const view_mapping& m, view_point cursor, int32_t dx, int32_t dy);
