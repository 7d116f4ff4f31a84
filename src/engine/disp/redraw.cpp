#include "engine/disp/redraw.h"

#include <algorithm>

#include "engine/db/cmp.h"
#include "engine/db/design.h"
#include "engine/db/disp_hooks.h"
#include "engine/db/host_glue.h"
#include "engine/db/layers.h"
#include "engine/db/nets.h"
#include "engine/db/pad_sizes.h"
#include "engine/db/pad_sweep.h"
#include "engine/db/pads.h"
#include "engine/db/shape.h"
#include "engine/db/shp_geom.h"
#include "engine/db/sizes.h"
#include "engine/db/tech.h"
#include "engine/db/text.h"
#include "engine/db/trc.h"
#include "engine/db/trc_query.h"
#include "engine/db/units.h"
#include "engine/disp/cmp_draw.h"
#include "engine/disp/disp_state.h"
#include "engine/disp/draw.h"
#include "engine/disp/rats.h"
#include "host/crsh.h"
#include "host/drw.h"
#include "host/evq.h"
#include "host/font.h"
#include "host/gfx.h"
#include "host/pump.h"
#include "host/raster.h"
#include "host/shell_hooks.h"
#include "host/status.h"
#include "libs/pelib/msgcat.h"
#include "libs/rtl/basetypes.h"

namespace {

redraw_hooks hooks;

// The window and net filter of the last redraw (the one-layer redraws use
// them).
int32_t last_x0 = 0, last_y0 = 0, last_x1 = 0, last_y1 = 0;

// Selective net display.
std::vector<uint32_t> net_list;  // newest first
uint32_t net_chosen = NO_NET;
uint32_t net_shown = NO_NET;
int net_active = 0;
uint8_t saved_flags[3] = {0, 0, 0};
int flags_saved = 0;

int histo_was_on = 0;

// Set while redraw_area draws: the redraw of what a command changed, made
// when its edit ends, into a clipped part of the view. It shows no wait
// cursor, keeps the window of the last full redraw, and finds copper and
// components by what they draw.
int area_mode = 0;
uint64_t area_redraws = 0;

bool net_listed(uint32_t net) {
  return std::find(net_list.begin(), net_list.end(), net) != net_list.end();
}

// ---- Copper and pads of a window ----

struct layer_walk {
  int rop;
};

int copper_fn(trc_handle* h, void* context) {
  if (!net_list.empty() && !net_listed(h->rec->net)) return 0;
  const layer_walk* w = static_cast<const layer_walk*>(context);
  if (w->rop == 0)
    trc_draw(h, 0);
  else
    trc_erase(h, 0);
  return 0;
}

void layer_copper(int layer, int32_t margin, int rop) {
  layer_walk w{rop};
  trc_sweep(last_x0, last_y0, last_x1, last_y1, 1, margin, layer, TRC_ALL, copper_fn, &w);
}

// Returns false after a break.
bool draw_layers(int32_t margin, bool flush_before) {
  for (int layer = 1; layer <= num_layers; ++layer) {
    if (abort_poll()) return false;
    if (layer_color_get(layer) == 0 || !layer_visible_get(layer)) continue;
    if (flush_before) gfx_flush_timed();
    layer_copper(layer, margin, 0);
    if (!flush_before) gfx_flush_timed();
  }
  return true;
}

int pad_fn(pad_handle* h, void*) {
  const pad_rec* p = h->pad;
  if (!net_list.empty()) {
    if (!net_listed(p->net)) return 0;
  } else if (p->cmp ? !disp_flag(DISP_CMP_PIN) : !disp_flag(DISP_VIA)) {
    return 0;
  }
  pad_draw(h);
  return 0;
}

void draw_pads() {
  pad_sweep(last_x0, last_y0, last_x1, last_y1, 1, search_margin, 0, pad_fn, nullptr);
}

bool text_in_window(const txt_rec* t) {
  int32_t x1, y1, x2, y2;
  font_text_frame(t->text, t->x, t->y, t->width, t->height, t->rot, 4, &x1, &y1, &x2, &y2);
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  return x2 >= last_x0 && x1 <= last_x1 && y2 >= last_y0 && y1 <= last_y1;
}

// The components of the window: those whose extent meets it; in the
// redraw of a changed area those of them whose drawing (texts and force
// vector included) meets the area, found without a break poll.
void components() {
  if (!area_mode) {
    cmp_draw_all(last_x0, last_y0, last_x1, last_y1);
    return;
  }
  const int32_t view[4] = {view_win.x0, view_win.y0, view_win.x1, view_win.y1};
  const int32_t area[4] = {last_x0, last_y0, last_x1, last_y1};
  const bool all = disp_flag(DISP_FORCE_VECTORS) != 0;
  for (cmp_rec* c = cmp_list; c; c = c->next) {
    if (!all && !cmp_in_box(c, view)) continue;
    int32_t b[4];
    cmp_drawn_box(c, &b[0], &b[1], &b[2], &b[3]);
    if (b[0] <= area[2] && b[2] >= area[0] && b[1] <= area[3] && b[3] >= area[1])
      cmp_draw_nopads(c);
  }
  if (hooks.force_vec_update) hooks.force_vec_update();
}

void draw_texts() {
  for (const txt_rec* t = txt_list; t; t = t->next) {
    if (t->layer != 0 && layer_color_get(t->layer) == 0) continue;
    if (text_in_window(t)) txt_draw(t);
  }
}

// The board outline: the "BOARD" shape's outline unturned (its lines and
// arcs, so chamfers and rounded corners show), or the board extent when the
// design has no such shape yet; with visual, the board clearance beside it.
void board_outline_walk(int colour, bool visual) {
  const int32_t clearance = std::max(0, trc_code_clearance(TRC_CODE_BOARD));
  if (const shape_rec* board = find_shape("BOARD")) {
    shp_outline_walk walk = shp_outline_begin(board, 0);
    shp_line l{};
    while (shp_outline_next_line(&walk, &l)) {
      draw_line(l.x1, l.y1, l.x2, l.y2, 0, colour, 0, 1, 0);
      if (visual) draw_line(l.x1, l.y1, l.x2, l.y2, 2 * clearance, COLOUR_CLEARANCE, 0, 1, 0);
    }
    shp_arc_values a{};
    while (shp_outline_next_arc(&walk, &a)) {
      draw_arc(a.cx, a.cy, a.r, a.start, a.sweep, 0, colour, 0, 1, 0);
      if (visual)
        draw_arc(a.cx, a.cy, a.r, a.start, a.sweep, 2 * clearance, COLOUR_CLEARANCE, 0, 1, 0);
    }
    return;
  }
  const int32_t xs[4] = {board_min.x, board_max.x, board_max.x, board_min.x};
  const int32_t ys[4] = {board_min.y, board_min.y, board_max.y, board_max.y};
  for (int i = 0; i < 4; ++i) {
    const int j = (i + 1) % 4;
    draw_line(xs[i], ys[i], xs[j], ys[j], 0, colour, 0, 1, 0);
  }
}

void board_outline_default() {
  board_outline_walk(COLOUR_BOARD_OUTLINE, disp_flag(DISP_VISUAL_CLEARANCE) != 0);
}

void board_outline() {
  if (hooks.board_outline)
    hooks.board_outline();
  else
    board_outline_default();
}

void show_net_message(uint32_t net) {
  const net_rec* n = net_by_number(net);
  stat_print_at(0, message_fmt(MSG_SHOWING_NET, n ? n->name : "").c_str());
}

// The display hooks of the modes and point input.
int grid_shown() { return disp_flag(DISP_GRID); }
int smd_always() { return disp_flag(DISP_ALWAYS_SMD); }
void origin_mark_hook(int show) { origin_mark_draw(show ? 0 : 2); }
void redraw_or_zoom_hook() { redraw_or_zoom_full_run(); }

}  // namespace

void redraw_hooks_set(const redraw_hooks& h) { hooks = h; }

namespace {

struct overlay_pair {
  void (*off)();
  void (*on)();
};
std::vector<overlay_pair> overlay_list;

void overlays_all_off() {
  if (hooks.overlays_off) hooks.overlays_off();
  for (auto it = overlay_list.rbegin(); it != overlay_list.rend(); ++it) it->off();
}

void overlays_all_on() {
  for (const overlay_pair& o : overlay_list) o.on();
  if (hooks.overlays_on) hooks.overlays_on();
}

}  // namespace

void redraw_overlay_add(void (*off)(), void (*on)()) {
  if (!off || !on) return;
  for (const overlay_pair& o : overlay_list)
    if (o.off == off) return;
  overlay_list.push_back({off, on});
}
const redraw_hooks& redraw_hooks_get() { return hooks; }

int32_t redraw_margin() {
  if (!tech_tables_exist()) return 0;
  if (trc_max_width() < 2 && !disp_flag(DISP_VISUAL_CLEARANCE)) return 0;
  return static_cast<int32_t>(std::min<int64_t>(3LL * trc_max_clearance(), 1 << 24));
}

void redraw_last_window(int32_t* x0, int32_t* y0, int32_t* x1, int32_t* y1) {
  *x0 = last_x0;
  *y0 = last_y0;
  *x1 = last_x1;
  *y1 = last_y1;
}

void redraw_view_rect(int px0, int py0, int px1, int py1) {
  int64_t x0, y0, x1, y1;
  if (CRasterSurface* s = gfx_device.surface) {
    // The surface's own mapping: the design point at the lower-left pixel,
    // y growing upwards, design units per 100 pixels. The whole units per
    // pixel are counted as the view counts them after a zoom (scale / 100 + 1).
    const int64_t scale = s->Scale();
    const raster_point o = s->Origin();
    const int64_t h = s->Height();
    view_scale = static_cast<int32_t>(std::min<int64_t>(scale / 100 + 1, INT32_MAX));
    view_x0 = o.x;
    view_y0 = o.y;
    view_client_size_set(s->Width(), s->Height());
    x0 = o.x + px0 * scale / 100;
    x1 = o.x + int64_t(px1) * scale / 100;
    y0 = o.y + (h - py1) * scale / 100;
    y1 = o.y + (h - 1 - py0) * scale / 100;
    view_win = {o.x, o.y,
                static_cast<int32_t>(std::min<int64_t>(o.x + s->Width() * scale / 100, INT32_MAX)),
                static_cast<int32_t>(std::min<int64_t>(o.y + h * scale / 100, INT32_MAX))};
  } else {
    x0 = int64_t(px0) * view_scale + view_x0;
    y0 = int64_t(py0) * view_scale + view_y0;
    x1 = int64_t(px1) * view_scale + view_x0;
    y1 = int64_t(py1) * view_scale + view_y0;
  }
  auto c = [](int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
  };
  if (area_mode && gfx_device.surface) {
    // The outlines and fills are cut to the window of the whole view, as a
    // full redraw cuts them (a fill's lines start from the window's edge):
    // the surface's clip keeps the pixels to the part drawn.
    CRasterSurface* s = gfx_device.surface;
    const int64_t scale = s->Scale();
    const raster_point o = s->Origin();
    drw_set_clip(c(o.x), c(o.y), c(o.x + int64_t(s->Width()) * scale / 100),
                 c(o.y + (int64_t(s->Height()) - 1) * scale / 100));
  } else {
    drw_set_clip(c(x0), c(y0), c(x1), c(y1));
  }
  redraw_region(c(x0), c(y0), c(x1), c(y1));
}

void redraw_region(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  int32_t kept[4] = {last_x0, last_y0, last_x1, last_y1};
  last_x0 = std::min(x0, x1);
  last_x1 = std::max(x0, x1);
  last_y0 = std::min(y0, y1);
  last_y1 = std::max(y0, y1);
  // 1-2: wait cursor, a pending break dropped, cursor graphics and the
  // overlays of a running command off. A highlighted component stays
  // highlighted: it is drawn again over what the redraw drew at the end
  // (the command that highlighted it takes the highlight off itself, and
  // would draw it back on if a redraw had forgotten it).
  if (!area_mode) {
    wait_cursor_begin();
    crsh_hide();
  }
  abort_poll();
  if (!area_mode) overlays_all_off();
  bool broken = false;
  // 3: background, marks, grid and board outline.
  redraw_clear();
  origin_mark_draw(0);
  world_frame_draw();
  if (disp_flag(DISP_GRID)) grid_dots_draw(last_x0, last_y0, last_x1, last_y1, 0);
  if (disp_flag(DISP_BOARD_OUTLINE)) board_outline();
  gfx_flush_timed();
  // 4-6: copper, pads and components.
  if (abort_poll()) broken = true;
  if (!broken) {
    if (disp_flag(DISP_HISTOGRAMS) && hooks.histo_reset) hooks.histo_reset();
    // A piece of copper reaches into a part of the view by half its width.
    const int32_t margin =
        area_mode ? std::max(redraw_margin(), trc_max_width() / 2 + 1) : redraw_margin();
    if (filled_pads) {
      draw_pads();
      gfx_flush_timed();
      if (disp_flag(DISP_CMP_OUTLINE)) components();
      broken = !draw_layers(margin, false);
    } else {
      if (disp_flag(DISP_CMP_OUTLINE)) components();
      broken = !draw_layers(margin, true);
      if (!broken) draw_pads();
    }
  }
  // 7: board texts.
  if (!broken && abort_poll()) broken = true;
  if (!broken && disp_flag(DISP_TEXT)) draw_texts();
  // 8: ratsnest.
  if (!broken && abort_poll()) broken = true;
  if (!broken && disp_flag(DISP_RATSNEST) && hooks.rats_draw)
    hooks.rats_draw(net_list.empty() ? nullptr : &net_list);
  // 9-10: histograms, markers.
  if (!broken && abort_poll()) broken = true;
  if (!broken && disp_flag(DISP_HISTOGRAMS) && hooks.histo_update) hooks.histo_update();
  if (!area_mode) crsh_show();
  if (!broken && disp_flag(DISP_DRC_ERRORS) && hooks.drc_marks_draw) hooks.drc_marks_draw();
  if (!broken && abort_poll()) broken = true;
  if (!broken && disp_flag(DISP_CONN_ERRORS) && hooks.conn_marks_draw) hooks.conn_marks_draw();
  // 11: what the running command shows goes back on, also after a break, so
  // that its next XOR erase finds it on the surface.
  if (hooks.block_redraw) hooks.block_redraw();
  if (!area_mode) overlays_all_on();
  cmp_highlight_repaint();
  // 12.
  if (area_mode) {
    last_x0 = kept[0];
    last_y0 = kept[1];
    last_x1 = kept[2];
    last_y1 = kept[3];
  } else {
    wait_cursor_end();
  }
}

namespace {
// Draws the design again over a rectangle of the surface's pixels (x1, y1
// exclusive), now, in area mode (redraw_area).
void redraw_pixels(CRasterSurface* s, const raster_rect& r);
}  // namespace

void redraw_area(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  CRasterSurface* s = gfx_device.surface;
  if (gfx_device.kind != GFX_TARGET_VIEW || !s || s->Width() <= 0 || s->Height() <= 0) return;
  if (x0 > x1) std::swap(x0, x1);
  if (y0 > y1) std::swap(y0, y1);
  // The pixels of the window, one more all round for the rounding.
  int64_t px0 = s->MapX(x0), px1 = s->MapX(x1);
  int64_t py0 = s->MapY(y0), py1 = s->MapY(y1);
  if (px0 > px1) std::swap(px0, px1);
  if (py0 > py1) std::swap(py0, py1);
  raster_rect r{};
  r.x0 = static_cast<int>(std::clamp<int64_t>(px0 - 1, 0, s->Width()));
  r.y0 = static_cast<int>(std::clamp<int64_t>(py0 - 1, 0, s->Height()));
  r.x1 = static_cast<int>(std::clamp<int64_t>(px1 + 2, 0, s->Width()));
  r.y1 = static_cast<int>(std::clamp<int64_t>(py1 + 2, 0, s->Height()));
  redraw_pixels(s, r);
}

void redraw_area_view() {
  CRasterSurface* s = gfx_device.surface;
  if (gfx_device.kind != GFX_TARGET_VIEW || !s || s->Width() <= 0 || s->Height() <= 0) return;
  redraw_pixels(s, raster_rect{0, 0, s->Width(), s->Height()});
}

namespace {

void redraw_pixels(CRasterSurface* s, const raster_rect& r) {
  if (r.x1 <= r.x0 || r.y1 <= r.y0) return;
  abort_poll_hold(1);
  // The cursor graphics and the overlays of a running command come off and
  // go back over the whole view, as they were: putting one back may change
  // what it shows (the guide line that reached its target moves on), and
  // their state must hold for all of the view alike.
  const int cursor_shown = crsh_hide();
  overlays_all_off();
  s->SetClip(&r);
  ++area_mode;
  redraw_view_rect(r.x0, r.y0, r.x1, r.y1);
  --area_mode;
  s->SetClip(nullptr);
  overlays_all_on();
  if (cursor_shown) crsh_show();
  abort_poll_hold(0);
  ++area_redraws;
  gfx_flush();
}

}  // namespace

uint64_t redraw_area_count() { return area_redraws; }

void redraw_clear() { gfx_clear(); }

void view_redraw_request() { view_refresh(view_win.x0, view_win.y0, view_win.x1, view_win.y1); }

void redraw_request() {
  view_redraw_request();
  const int on = disp_flag(DISP_HISTOGRAMS);
  if (histo_was_on && !on && hooks.histo_free) hooks.histo_free();
  histo_was_on = on;
}

void redraw_screen() {
  overlays_all_off();
  redraw_clear();
  redraw_request();
  disp_flags_drawn();
  overlays_all_on();
}

void disp_redraw_if_changed() {
  if (disp_flags_changed() || disp_redraw_requested) redraw_screen();
  disp_redraw_requested = 0;
}

int zoom_full() {
  view_zoom(0);
  return 1;
}

int redraw_or_zoom_full_run() {
  if (view_win.x1 == NO_POINT)
    zoom_full();
  else
    redraw_screen();
  return 1;
}

// ---- Marks ----

void origin_mark_draw(int mode) {
  const int32_t h = std::max<int32_t>(10 * view_scale, 10);
  const int32_t x = board_ref.x, y = board_ref.y;
  draw_line(x, y - h, x, y + h, 0, COLOUR_MARK, 0, 1, mode);
  draw_line(x - h, y, x + h, y, 0, COLOUR_MARK, 0, 1, mode);
  draw_circle(x, y, 2 * h / 3, COLOUR_MARK, 0, 0, mode);
}

void world_frame_draw() {
  const int32_t w = WORLD_LIMIT;
  draw_line(-w, -w, w, -w, 0, COLOUR_MARK, 0, 0, 0);
  draw_line(w, -w, w, w, 0, COLOUR_MARK, 0, 0, 0);
  draw_line(w, w, -w, w, 0, COLOUR_MARK, 0, 0, 0);
  draw_line(-w, w, -w, -w, 0, COLOUR_MARK, 0, 0, 0);
}

// ---- Selective net display ----

void disp_net_select(uint32_t net) { net_chosen = net_shown = net; }

void disp_flags_save() {
  if (flags_saved) return;
  std::copy(disp_flags, disp_flags + 3, saved_flags);
  flags_saved = 1;
}

int disp_net_show() {
  disp_net_push(0);
  return 1;
}

int disp_net_add() {
  disp_net_push(1);
  return 1;
}

void disp_net_push(int keep) {
  net_active = 1;
  disp_flag_set(DISP_SELECTIVE, 1);
  // Only the board outline and the component texts stay among the items of
  // the first byte.
  disp_flags[0] &= 25;
  if (net_chosen == NO_NET) return;
  disp_redraw_requested = 1;
  if (!keep) net_list.clear();
  net_list.insert(net_list.begin(), net_chosen);
  disp_redraw_if_changed();
  show_net_message(net_chosen);
}

void disp_net_step(int dir) {
  net_active = 1;
  if (net_list.empty() || !disp_flag(DISP_SELECTIVE)) return;
  if (!hooks.net_neighbour) return;
  const uint32_t n = hooks.net_neighbour(net_list.front(), dir);
  if (n == NO_NET || !net_by_number(n)) return;
  net_shown = n;
  net_list.front() = n;
  disp_redraw_requested = 1;
  disp_redraw_if_changed();
  show_net_message(n);
}

int disp_net_prev() {
  disp_net_step(0);
  return 1;
}

int disp_net_next() {
  disp_net_step(1);
  return 1;
}

namespace {

void net_end(bool redraw) {
  net_active = 0;
  if (!flags_saved) return;
  net_list.clear();
  std::copy(saved_flags, saved_flags + 3, disp_flags);
  flags_saved = 0;
  if (redraw) {
    disp_redraw_requested = 1;
    disp_redraw_if_changed();
  }
}

}  // namespace

int disp_net_reset() {
  net_end(true);
  return 1;
}

int disp_net_end() {
  net_end(false);
  return 1;
}

int disp_net_active() { return net_active; }
uint32_t disp_net_current() { return net_shown; }
const std::vector<uint32_t>& disp_net_list() { return net_list; }

// ---- Layers at once ----

void layer_toggle_show(int code, int now) {
  const int layer = layer_code_to_num(code);
  if (layer < 1 || layer > LAYER_BOARD) return;
  const std::string name = layer_code_name(code);
  if (!layer_visible_get(layer)) {
    stat_print_at(0, message_fmt(MSG_LAYER_SHOWN, name).c_str());
    layer_visible_set(layer, 1);
    if (now) layer_draw_now(layer);
  } else {
    stat_print_at(0, message_fmt(MSG_LAYER_HIDDEN, name).c_str());
    if (now) layer_erase_now(layer);
    layer_visible_set(layer, 0);
  }
}

void layer_draw_now(int layer) {
  if (!layer_visible_get(layer) || layer_color_get(layer) == 0) return;
  layer_copper(layer, redraw_margin(), 0);
  gfx_flush();
}

void layer_erase_now(int layer) {
  if (!layer_visible_get(layer) || layer_color_get(layer) == 0) return;
  layer_copper(layer, 0, 2);
  gfx_flush();
}

// ---- Printed layers ----

namespace {

int plot_pad_fn(pad_handle* h, void*) {
  pad_draw(h);
  return 0;
}

}  // namespace

void plot_layer_draw(int page, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  const int position = page - 1;
  if (position < 0 || position >= num_layers) return;
  const int code = position == 0                ? LAYER_CODE_TOP
                   : position == num_layers - 1 ? LAYER_CODE_BOTTOM
                                                : position;
  const int layer = layer_code_to_num(code);
  if (layer < 1) return;
  const int32_t saved[4] = {last_x0, last_y0, last_x1, last_y1};
  last_x0 = std::min(x0, x1);
  last_x1 = std::max(x0, x1);
  last_y0 = std::min(y0, y1);
  last_y1 = std::max(y0, y1);
  layer_copper(layer, 0, 0);
  pad_sweep(last_x0, last_y0, last_x1, last_y1, 1, search_margin, layer, plot_pad_fn, nullptr);
  // The board texts of the layer, and the silkscreen texts of its side on
  // the top and bottom pages (mirrored ones are the bottom's).
  for (const txt_rec* t = txt_list; t; t = t->next) {
    const bool side = t->layer == 0 && ((layer == LAYER_TOP && t->rot >= 0) ||
                                        (layer == LAYER_BOTTOM && t->rot < 0));
    if ((t->layer == layer || side) && text_in_window(t)) txt_draw(t);
  }
  gfx_flush();
  last_x0 = saved[0];
  last_y0 = saved[1];
  last_x1 = saved[2];
  last_y1 = saved[3];
}

void plot_outline_draw(int colour) { board_outline_walk(colour, false); }

// ---- Bird's eye ----

namespace {

int area_fn(trc_handle* h, void*) {
  trc_draw(h, 0);
  return 0;
}

}  // namespace

void overview_draw(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  const int outline = disp_flag(DISP_CMP_OUTLINE), refdes = disp_flag(DISP_CMP_REFDES);
  const int value = disp_flag(DISP_CMP_VALUE), force = disp_flag(DISP_FORCE_VECTORS);
  const int pin1 = disp_flag(DISP_PIN1_MARK);
  const int drill = drill_mark_setting, fill = poly_fill_style;
  disp_flag_set(DISP_CMP_OUTLINE, 1);
  disp_flag_set(DISP_CMP_REFDES, 0);
  disp_flag_set(DISP_CMP_VALUE, 0);
  disp_flag_set(DISP_FORCE_VECTORS, 0);
  disp_flag_set(DISP_PIN1_MARK, 0);
  drill_mark_setting = 0;
  poly_fill_style = 0;
  wait_cursor_begin();
  // The window of the last view redraw stays for the one-layer redraws.
  const int32_t saved[4] = {last_x0, last_y0, last_x1, last_y1};
  last_x0 = std::min(x0, x1);
  last_x1 = std::max(x0, x1);
  last_y0 = std::min(y0, y1);
  last_y1 = std::max(y0, y1);
  board_outline();
  for_each_component([](cmp_rec* c, void*) { cmp_draw_nopads(c); }, nullptr);
  draw_texts();
  for (int layer = 1; layer <= num_layers; ++layer)
    if (layer_visible_get(layer) && layer_color_get(layer) != 0)
      trc_for_each(layer, TRC_POLY, area_fn, nullptr);
  if (hooks.block_redraw_cmps) hooks.block_redraw_cmps();
  last_x0 = saved[0];
  last_y0 = saved[1];
  last_x1 = saved[2];
  last_y1 = saved[3];
  wait_cursor_end();
  disp_flag_set(DISP_CMP_OUTLINE, outline);
  disp_flag_set(DISP_CMP_REFDES, refdes);
  disp_flag_set(DISP_CMP_VALUE, value);
  disp_flag_set(DISP_FORCE_VECTORS, force);
  disp_flag_set(DISP_PIN1_MARK, pin1);
  drill_mark_setting = drill;
  poly_fill_style = fill;
  filled_pads = 1;
}

// ---- Start-up ----

void disp_connect() {
  redraw_callback_set(redraw_view_rect);
  disp_hooks dh;
  dh.grid_shown = grid_shown;
  dh.redraw = redraw_screen;
  dh.redraw_or_zoom_full = redraw_or_zoom_hook;
  dh.origin_mark = origin_mark_hook;
  dh.layer_toggle = layer_toggle_show;
  dh.always_show_smd = smd_always;
  disp_hooks_set(dh);
  pad_sizes_visual_clearance_source_set([] { return disp_flag(DISP_VISUAL_CLEARANCE); });
  cmp_draw_connect();
  rats_connect();
}

void disp_defaults() {
  disp_flags_default();
  draw_modes_parse();
}

void redraw_reset() {
  hooks = redraw_hooks{};
  overlay_list.clear();
  last_x0 = last_y0 = last_x1 = last_y1 = 0;
  net_list.clear();
  net_list.shrink_to_fit();
  net_chosen = net_shown = NO_NET;
  net_active = 0;
  saved_flags[0] = saved_flags[1] = saved_flags[2] = 0;
  flags_saved = 0;
  histo_was_on = 0;
  cmp_draw_reset();
  disp_state_reset();
}
