/*
 * Holds the display settings and the view as globals: which items are shown, which are drawn in
 * XOR, and the visible window. Flags and modes are read from short texts with one character per
 * item and kept as bits. view_window_compute derives view_win from the origin, scale, client size
 * and grid, so it must run again after a change to any of them.
 */
#include "engine/disp/disp_state.h"

#include <algorithm>
#include <cstring>

#include "engine/db/design.h"
#include "libs/rtl/basetypes.h"

// One bit per item, eight to a byte: item 10 is bit 2 of byte 1.
uint8_t disp_flags[3];
int disp_redraw_requested = 0;
// A set bit means solid and a clear one XOR, so 0 puts every item in XOR.
uint32_t draw_modes = 0;
int drill_mark_setting = 1;
int poly_fill_style = 1;
int pin_mark_style = 1;
int filled_pads = 1;

int32_t view_scale = 16;
int32_t view_x0 = 0, view_y0 = 0;
view_window_rec view_win{0, 0, NO_POINT, 0};
int view_snap = 0;

namespace {

// The flags as of the last disp_flags_drawn, which disp_flags_changed compares with the current
// ones.
uint8_t flags_drawn[3];
int client_w = 640, client_h = 350;

// Indexed by item number, so the order is fixed. Items 12 and 13 have no name, and disp_flag_name
// returns null for them.
const char* const flag_names[DISP_ITEMS] = {
    "Board outline",
    "Component pin",
    "Component outline",
    "Component refdes",
    "Component value",
    "Text",
    "Via",
    "Unrouted pins",
    "Grid",
    "Force vectors",
    "Histograms",
    "Pin 1 mark",
    nullptr,
    nullptr,
    "Connectivity error",
    "DRC error",
    "WYSIWYG text",
    "Visual clearance",
    "Always show SMD",
};

const char* const mode_names[DM_ITEMS] = {
    "Component outline", "Component text", "Component pins", "Trace",        "Text",
    "Pad highlight",     "Rats nest",      "Service lines",  "Text markers", "Force vectors",
    "Histogram",         "Polygons",       "Clearance",
};

}  // namespace

const char* disp_flag_name(int item) {
  return item >= 0 && item < DISP_ITEMS ? flag_names[item] : nullptr;
}

int disp_flag(int item) {
  if (item < 0 || item >= 24) return 0;
  return disp_flags[item / 8] >> (item % 8) & 1;
}

void disp_flag_set(int item, int on) {
  if (item < 0 || item >= 24) return;
  const uint8_t bit = static_cast<uint8_t>(1u << (item % 8));
  if (on)
    disp_flags[item / 8] |= bit;
  else
    disp_flags[item / 8] &= static_cast<uint8_t>(~bit);
}

void disp_flags_from_text(const char* text) {
  disp_flags[0] = disp_flags[1] = disp_flags[2] = 0;
  // Any character but '-' switches its item on. Items beyond the end of the text stay off, and a
  // null text leaves them all off.
  for (int i = 0; text && text[i] && i < 24; ++i) disp_flag_set(i, text[i] != '-');
}

// By position, the component value (4) starts off and WYSIWYG text (16) on.
void disp_flags_default() { disp_flags_from_text("++++-++------+--+--"); }

void disp_flags_drawn() { std::memcpy(flags_drawn, disp_flags, sizeof flags_drawn); }

int disp_flags_changed() { return std::memcmp(flags_drawn, disp_flags, sizeof flags_drawn) != 0; }

const char* draw_mode_name(int item) {
  return item >= 0 && item < DM_ITEMS ? mode_names[item] : nullptr;
}

void draw_modes_from_text(const char* text) {
  // Unlike the flags, modes beyond the end of a short text keep their value.
  for (int i = 0; text && text[i] && i < DM_ITEMS; ++i) {
    if (text[i] == 'X')
      draw_modes &= ~(1u << i);
    else
      draw_modes |= 1u << i;
  }
}

// The X positions are 5, 7 and 8: pad highlight, service lines and text markers.
void draw_modes_parse() { draw_modes_from_text("OOOOOXOXXOOOO"); }

int draw_mode_xor(int item) { return (draw_modes >> item & 1) ? 0 : 1; }

void view_origin_set(int32_t x, int32_t y) {
  view_x0 = x < -26999 ? -WORLD_LIMIT : x;
  view_y0 = y < -26999 ? -WORLD_LIMIT : y;
}

void view_client_size_set(int width, int height) {
  // Sizes up to 2 are ignored, because view_window_compute subtracts 2 and needs a positive span.
  if (width > 2) client_w = width;
  if (height > 2) client_h = height;
}

namespace {

// One axis of the view window: the origin is moved so that the span stays
// within the working area with a margin.
int32_t fit_axis(int32_t origin, int64_t span, int32_t scale) {
  const int64_t margin = std::max<int64_t>(span - 2 * WORLD_LIMIT, 4LL * scale);
  int64_t o = origin;
  // The far end is tested first, so if both ends are out, the near end has the last word. A moved
  // edge lands half a margin past the limit: 20 at scale 10, where the margin is normally 40.
  if (o + span > WORLD_LIMIT - margin) o = WORLD_LIMIT + margin / 2 - span;
  if (o < margin - WORLD_LIMIT) o = -WORLD_LIMIT - margin / 2;
  return static_cast<int32_t>(std::clamp<int64_t>(o, INT32_MIN, INT32_MAX));
}

}  // namespace

void view_window_compute() {
  // The grid size is a divisor below, so 0 is replaced, in the global itself.
  if (grid_size == 0) grid_size = 60;
  // The initial scale of 16 is outside this range and becomes 10 on the first call.
  view_scale = std::clamp(view_scale, 1, 10);
  // The view's real client size (the front end keeps it up to date), not a
  // fixed screen size.
  const int64_t span_x = int64_t(client_w - 2) * view_scale;
  const int64_t span_y = int64_t(client_h - 2) * view_scale;
  // Set when fewer than five whole grid steps fit across: a span of 638 holds three steps of 200,
  // which gives 1, but ten of 60, which gives 0.
  view_snap = (span_x / grid_size < 5) ? 1 : 0;
  view_x0 = fit_axis(view_x0, span_x, view_scale);
  view_y0 = fit_axis(view_y0, span_y, view_scale);
  view_win.x0 = view_x0;
  view_win.y0 = view_y0;
  view_win.x1 = static_cast<int32_t>(std::min<int64_t>(view_x0 + span_x, INT32_MAX));
  view_win.y1 = static_cast<int32_t>(std::min<int64_t>(view_y0 + span_y, INT32_MAX));
}

// Leaves every item off and every mode XOR; the usual settings come from disp_flags_default and
// draw_modes_parse.
void disp_state_reset() {
  disp_flags[0] = disp_flags[1] = disp_flags[2] = 0;
  std::memset(flags_drawn, 0, sizeof flags_drawn);
  disp_redraw_requested = 0;
  draw_modes = 0;
  drill_mark_setting = 1;
  poly_fill_style = 1;
  pin_mark_style = 1;
  filled_pads = 1;
  view_scale = 16;
  view_x0 = view_y0 = 0;
  view_win = {0, 0, NO_POINT, 0};
  view_snap = 0;
  client_w = 640;
  client_h = 350;
}
