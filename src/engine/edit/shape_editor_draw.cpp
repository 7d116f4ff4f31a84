// The drawing of the shape being edited: the editor's whole view (grid,
// origin cross, pads with their pin names, outline, arcs, the two texts),
// the view's redraw entry while the editor runs, and the highlight pairs of
// the information dialogs.
//
// Changes of the work area (outline, arcs, pads, texts) redraw the editor's
// view as a whole (a shape is small): what is on the surface is then always
// what a repaint makes, also where objects overlap, which erasing one object
// alone would break. Only the highlight marks and the cursor graphics are
// XOR pairs drawn over the view.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "engine/db/design.h"
#include "engine/db/nets.h"
#include "engine/db/tech.h"
#include "engine/db/units.h"
#include "engine/disp/disp_state.h"
#include "engine/disp/draw.h"
#include "engine/edit/shape_editor.h"
#include "engine/edit/shape_editor_ops.h"
#include "engine/edit/shape_pins.h"
#include "engine/files/shape_pads.h"
#include "host/backend.h"
#include "host/crsh.h"
#include "host/drw.h"
#include "host/evq.h"
#include "host/gfx.h"
#include "host/pump.h"
#include "host/raster.h"

namespace {

constexpr int ROP_DRAW = 0;
constexpr int ROP_XOR = 1;

// A pad left out of the next drawing (the erase of one pad).
const shape_pin* skipped_pad = nullptr;

// The boxes of the name and alias texts as their marks were drawn, so that
// the mark comes off where it went on even when the text changed between.
int32_t text_mark_box[2][4] = {};

int32_t even(int32_t v) { return v & ~SHAPE_PEN_UP; }

int32_t clamp32(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// The window the view's surface shows, in design units, with the view's
// scale and origin taken from it (as the board's redraw does); the clip
// becomes the window. Without a surface the last window.
void window_from_surface(int32_t* x0, int32_t* y0, int32_t* x1, int32_t* y1) {
  if (CRasterSurface* s = gfx_device.surface) {
    const int64_t scale = s->Scale();
    const raster_point o = s->Origin();
    view_scale = clamp32(scale / 100 + 1);
    view_x0 = o.x;
    view_y0 = o.y;
    view_win = {o.x, o.y, clamp32(o.x + int64_t(s->Width()) * scale / 100),
                clamp32(o.y + int64_t(s->Height()) * scale / 100)};
  }
  *x0 = view_win.x0;
  *y0 = view_win.y0;
  *x1 = view_win.x1 == NO_POINT ? view_win.x0 : view_win.x1;
  *y1 = view_win.y1;
  drw_set_clip(*x0, *y0, *x1, *y1);
}

void text_draw(const char* text, const shape_work_text& t, int colour, int rop) {
  const int32_t line = static_cast<int32_t>(int64_t(t.height) * t.line / 1000);
  draw_text(text, t.x, t.y, t.width, t.height, line, colour, 4, t.angle, rop);
}

int text_colour(const shape_work_text& t) {
  return t.angle < 0 ? silk_bottom_color_get() : silk_top_color_get();
}

// A text of the work area as the view shows it.
void work_text_draw(int which, const char* text) {
  const shape_work_text& t = shape_text_of(which);
  text_draw(text, t, text_colour(t), draw_mode_xor(DM_CMP_TEXT));
}

// The editor's view is the one shown and may be drawn now.
bool editor_view_drawable() {
  return shape_edit_active && redraw_callback() == &shape_view_redraw_rect &&
         !host_view().view_painting();
}

int outline_colour() { return silk_top_color_get(); }

void pin_draw(int i) {
  const shape_pin& p = shape_work_pads[i];
  // The reference pin is drawn as pin 0, which carries the pin-1 mark.
  pad_draw_at(p.x, p.y, NO_NET, p.pad_code, i == shape_pin1 ? 0 : i + 1, p.rotation, p.layers, 0,
              ROP_DRAW, 0);
  shape_pin_label_draw(i, ROP_DRAW);
}

void arc_draw(const shape_arc& a, int colour, int rop) {
  draw_arc(a.cx, a.cy, a.r, a.start, a.sweep, 0, colour, 0, 0, rop);
}

void vertex_lines(int i, int colour, int rop) {
  const shape_vertex* p = shape_work_points;
  if (i > 0 && !(p[i].x & SHAPE_PEN_UP))
    draw_line(even(p[i - 1].x), p[i - 1].y, even(p[i].x), p[i].y, 0, colour, 0, 0, rop);
  if (i + 1 < shape_work_point_count && !(p[i + 1].x & SHAPE_PEN_UP))
    draw_line(even(p[i].x), p[i].y, even(p[i + 1].x), p[i + 1].y, 0, colour, 0, 0, rop);
}

int32_t mark_half(int32_t base) { return std::max<int32_t>(base, base * view_scale); }

}  // namespace

void shape_pin_label_draw(int pin, int mode) {
  if (!shape_work_pads || pin < 0 || pin >= shape_work_pad_count) return;
  const shape_pin& p = shape_work_pads[pin];
  const pad_shape& s = pad_shape_get(PAD_GROUP_TOP, p.pad_code);
  int32_t d = 0;
  switch (p.rotation) {
    case 5760:
    case -17280:
      d = s.x1 + s.corner;
      break;
    case 0:
    case 11520:
    case -11520:
    case -23040:
      d = (s.y + 1) / 2 + s.corner;
      break;
    case 17280:
    case -5760:
      d = s.x2 + s.corner;
      break;
    default:
      d = 0;
  }
  draw_text(shape_work_pin_name(pin), p.x, clamp32(int64_t(p.y) + d), 20, 20, 1, drill_color_get(),
            4, 0, mode);
}

void shape_outline_draw(int mode) {
  if (!shape_work_points) return;
  const int rop = mode | draw_mode_xor(DM_CMP_OUTLINE);
  const int colour = outline_colour();
  shape_vertex* p = shape_work_points;
  if (shape_work_point_count > 0) p[0].x |= SHAPE_PEN_UP;
  for (int i = 0; i + 1 < shape_work_point_count; ++i)
    if (!(p[i + 1].x & SHAPE_PEN_UP))
      draw_line(even(p[i].x), p[i].y, even(p[i + 1].x), p[i + 1].y, 0, colour, 0, 0, rop);
  for (int i = 0; i < shape_work_arc_count; ++i) arc_draw(shape_work_arcs[i], colour, rop);
}

namespace {

// A pad code's entries written for one drawing and written back after it:
// nothing between the two reads the sizes derived from the tables, so they
// are not recomputed.
void put_pad_code(int code, const pad_code_def& def) {
  for (int g = 0; g < PAD_GROUPS; ++g)
    if (pad_shape* row = pad_shape_edit(g, code)) *row = def.group[g];
  drill_set(code, def.diameter);
}

}  // namespace

void shape_work_preview_draw(const char* name_text, const char* source) {
  std::set<int> missing;
  for (int i = 0; shape_work_pads && i < shape_work_pad_count; ++i)
    if (!pad_code_defined(shape_work_pads[i].pad_code)) missing.insert(shape_work_pads[i].pad_code);
  std::vector<std::pair<int, pad_code_def>> lent;
  if (!missing.empty()) {
    const std::map<int, pad_code_def> from_file =
        source && *source ? file_pad_codes(source) : std::map<int, pad_code_def>{};
    for (int code : missing) {
      pad_code_def def{};
      if (auto it = from_file.find(code); it != from_file.end())
        def = it->second;
      else if (!tech_builtin_pad(code, &def))
        continue;
      lent.emplace_back(code, pad_code_get(code));
      put_pad_code(code, def);
    }
  }
  shape_draw_objects(name_text);
  for (const auto& [code, def] : lent) put_pad_code(code, def);
}

void shape_draw_objects(const char* name_text) {
  shape_work_alloc();
  for (int i = 0; i < shape_work_pad_count; ++i)
    if (&shape_work_pads[i] != skipped_pad) pin_draw(i);
  shape_outline_draw(ROP_DRAW);
  work_text_draw(SHAPE_TEXT_NAME, name_text ? name_text : shape_text_string(SHAPE_TEXT_NAME));
  work_text_draw(SHAPE_TEXT_ALIAS, shape_text_string(SHAPE_TEXT_ALIAS));
}

void shape_work_text_draw(int which) {
  shape_work_alloc();
  work_text_draw(which, shape_text_string(which));
}

void shape_draw_all(const char* name_text, int clear) {
  const int shown = crsh_hide();
  int32_t x0, y0, x1, y1;
  window_from_surface(&x0, &y0, &x1, &y1);
  if (clear) gfx_clear();
  bool broken = false;
  if (disp_flag(DISP_GRID)) grid_dots_draw(x0, y0, x1, y1, ROP_DRAW);
  if (abort_poll()) broken = true;
  if (!broken) draw_cross(0, 0, mark_half(7), COLOUR_GRID, ROP_DRAW);
  if (!broken && abort_poll()) broken = true;
  if (!broken) shape_draw_objects(name_text);
  if (shown) crsh_show();
  gfx_flush();
}

void shape_view_redraw_rect(int, int, int, int) { shape_draw_all(nullptr, 1); }

void shape_view_refresh() {
  if (editor_view_drawable()) shape_draw_all(nullptr, 1);
}

void shape_pad_erase(shape_pin* pad) {
  if (!editor_view_drawable()) return;
  skipped_pad = pad;
  shape_draw_all(nullptr, 1);
  skipped_pad = nullptr;
}

void shape_pad_draw(shape_pin*) { shape_view_refresh(); }

// ---- Highlight pairs: drawn over the view in XOR, taken off by the same drawing ----

void shp_arc_mark(shape_arc* arc, int) {
  if (shape_arc_index(arc) < 0) return;
  arc_draw(*arc, mark_color_get(), ROP_XOR);
  gfx_flush();
}

void shp_vertex_mark(shape_vertex* vertex, int) {
  const int i = shape_vertex_index(vertex);
  if (i < 0) return;
  draw_cross(even(vertex->x), vertex->y, mark_half(10), mark_color_get(), ROP_XOR);
  vertex_lines(i, mark_color_get(), ROP_XOR);
  gfx_flush();
}

void shape_pad_cross(int32_t x, int32_t y) {
  const int32_t half = static_cast<int32_t>(std::max<int64_t>(20, int64_t(view_scale) * 20));
  draw_cross(x, y, half, mark_color_get(), ROP_XOR);
  gfx_flush();
}

void shp_pad_mark(shape_pin* pad, int) {
  if (!pad || !shape_work_pads || pad < shape_work_pads ||
      pad >= shape_work_pads + shape_work_pad_count)
    return;
  shape_pad_cross(pad->x, pad->y);
}

void shape_text_box_mark(int which, int on) {
  shape_work_alloc();
  int32_t* b = text_mark_box[which == SHAPE_TEXT_NAME ? 0 : 1];
  if (on) shape_text_box(which, shape_text_of(which), b);
  draw_box(b[0], b[1], b[2], b[3], mark_color_get(), 0, 0, ROP_XOR);
  gfx_flush();
}

void shp_name_mark(int on) { shape_text_box_mark(SHAPE_TEXT_NAME, on); }
void shp_alias_mark(int on) { shape_text_box_mark(SHAPE_TEXT_ALIAS, on); }

void shape_draw_reset() {
  skipped_pad = nullptr;
  for (auto& b : text_mark_box)
    for (int32_t& v : b) v = 0;
}
