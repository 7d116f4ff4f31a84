/*
 * Turns pads, vias, copper and texts into calls on the host drawing layer, working out colour,
 * shape and raster-operation flags on the way. A pad handle goes through pad_draw_at, which picks
 * shapes and colours, to pad_shape_draw, which picks the geometry; copper goes through
 * trc_draw_mode, and board texts through txt_draw_layer to draw_text. Erasing runs the same path
 * with flag 2 and looks up settings, colours and layer visibility anew, so an object has to be
 * erased before any of these change.
 */
#include "engine/disp/draw.h"

#include <algorithm>
#include <cstdlib>

#include "engine/db/design.h"
#include "engine/db/padgeom.h"
#include "engine/db/pads.h"
#include "engine/db/tech.h"
#include "engine/db/text.h"
#include "engine/db/trc.h"
#include "engine/db/trc_rel.h"
#include "engine/db/units.h"
#include "engine/disp/disp_state.h"
#include "host/drw.h"
#include "host/errors.h"
#include "host/font.h"
#include "host/gfx.h"
#include "host/pump.h"
#include "libs/graph/geom.h"
#include "libs/graph/trig.h"
#include "libs/pelib/msgcat.h"
#include "libs/rtl/basetypes.h"

// ---- Primitives -------------------------------------------------------------------

void draw_line(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t width, int colour,
               int colour_mode, int style, int rop) {
  drw_line(x1, y1, x2, y2, width, colour, colour_mode, style, rop);
}

void draw_box(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int colour, int colour_mode, int fill,
              int rop) {
  drw_box(x1, y1, x2, y2, colour, colour_mode, fill, rop);
}

void draw_arc(int32_t cx, int32_t cy, int32_t r, int32_t start, int32_t sweep, int32_t width,
              int colour, int colour_mode, int style, int rop) {
  drw_arc(cx, cy, r, start, sweep, width, colour, colour_mode, style, rop);
}

void draw_circle(int32_t cx, int32_t cy, int32_t r, int colour, int colour_mode, int fill,
                 int rop) {
  drw_circle(cx, cy, r, colour, colour_mode, fill, rop);
}

void draw_annulus(int32_t cx, int32_t cy, int32_t r1, int32_t r2, int colour, int colour_mode,
                  int style, int rop) {
  drw_ring(cx, cy, r1, r2, colour, colour_mode, style, rop);
}

void draw_obround(int32_t cx, int32_t cy, int32_t r, int colour, int colour_mode, int fill, int rop,
                  int32_t half_width, int32_t half_height) {
  drw_round_box(cx, cy, r, colour, colour_mode, fill, rop, half_width, half_height);
}

void draw_cross(int32_t x, int32_t y, int32_t h, int colour, int rop) {
  drw_line(x - h, y - h, x + h, y + h, 0, colour, 0, 1, rop);
  drw_line(x - h, y + h, x + h, y - h, 0, colour, 0, 1, rop);
}

void draw_text(const char* text, int32_t x, int32_t y, int32_t width, int32_t height, int32_t line,
               int colour, int align, int32_t angle, int rop) {
  // Tested before the poll, so that a null text does not use up a pending break.
  if (!text) return;
  // A pending break is used up here: the text is left out.
  if (abort_poll()) return;
  // At scale 16 a height of 63 gives the frame and 64 the strokes. A negative colour skips the
  // test and goes to the stroke font at any size.
  if (int64_t(height) < 4LL * view_scale && colour >= 0) {
    int32_t x1, y1, x2, y2;
    font_text_frame(text, x, y, width, height, angle, align, &x1, &y1, &x2, &y2);
    drw_box(x1, y1, x2, y2, colour, 0, 0, rop);
    return;
  }
  font_draw_display(text, x, y, width, height, line, colour, rop, align, angle);
}

void grid_dots_draw(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int rop) {
  const int64_t s = visual_grid_get();
  // As the scale is at least 1, this also turns away a grid of 0 or less, which the divisions and
  // the loop steps below could not take. At scale 16 a grid of 64 is refused and 65 is drawn.
  if (s <= 4LL * view_scale) {
    status_alert(message_fmt(MSG_GRID_TOO_FINE).c_str());
    return;
  }
  // One attribute setting for all dots.
  gfx_set_attr(-1, -1, -1, -1, COLOUR_GRID, rop);
  // The division cuts towards zero: with a grid of 100, a window edge at 130 starts at 100, one
  // dot before the window, and an edge at -130 starts at -100. The 64-bit counters cannot wrap
  // when x1 or y1 lies near the 32-bit limit.
  for (int64_t x = x0 / s * s; x <= x1; x += s) {
    if (abort_poll()) return;
    for (int64_t y = y0 / s * s; y <= y1; y += s)
      gfx_pixel(static_cast<int32_t>(x), static_cast<int32_t>(y));
  }
}

// ---- Pads and vias -------------------------------------------------------------------

namespace {

// The shape of a pad code to draw; null (nothing is drawn) while the tables
// do not exist.
const pad_shape* shape_entry(int group, int code) {
  if (!tech_tables_exist() || code < 0 || code >= PAD_CODES) return nullptr;
  return &pad_shape_get(group, code);
}

// Rounds halves up, so 40 and 45 give 43; the sum is made in 64 bits and cannot overflow.
int32_t mean_of(int32_t a, int32_t b) { return static_cast<int32_t>((int64_t(a) + b + 1) >> 1); }

bool near3(int32_t m, int32_t v) { return std::llabs(int64_t(m) - v) < 3; }

// The pin-1 cross over the pad box.
void pin1_mark(int32_t x, int32_t y, int32_t bx1, int32_t by1, int32_t bx2, int32_t by2, int colour,
               int rop) {
  // A cross in the pad's own colour would not show on a filled pad, so the erase flag replaces the
  // caller's flags and cuts the cross out of the fill.
  if (filled_pads) rop = 2 | draw_mode_xor(DM_CMP_PINS);
  drw_line(std::min(bx1, bx2), y, std::max(bx1, bx2), y, 0, colour, 0, 1, rop);
  drw_line(x, std::min(by1, by2), x, std::max(by1, by2), 0, colour, 0, 1, rop);
}

// The colour of one side of a pad that is not highlighted, or -1 when that
// side is not drawn.
int side_colour(int layer, uint32_t net) {
  if (!(layer_visible_get(layer) || disp_flag(DISP_ALWAYS_SMD))) return -1;
  if (net != NO_NET) return layer_color_get(layer);
  return layer == 1 ? pad_unconnected_top_color_get() : pad_unconnected_bottom_color_get();
}

void shape_with_clearance(int32_t x, int32_t y, int group, int code, int pin, int32_t rotation,
                          int colour, int rop) {
  pad_shape_draw(x, y, group, code, pin, rotation, colour, rop);
  if (disp_flag(DISP_VISUAL_CLEARANCE))
    pad_shape_draw(x, y, group, code, PAD_PIN_CLEARANCE, rotation, colour, rop);
}

}  // namespace

void pad_shape_draw(int32_t x, int32_t y, int group, int code, int pin, int32_t rotation,
                    int colour, int rop) {
  const int g = group < 3 && group >= 0 ? group : PAD_GROUP_INNER;
  const pad_shape* e = shape_entry(g, code);
  if (!e) return;
  const bool clearance = pin == PAD_PIN_CLEARANCE;
  int32_t extra = 0;
  if (clearance) {
    colour = COLOUR_CLEARANCE;
    rop |= draw_mode_xor(DM_CLEARANCE);
    extra = e->clearance;
  }
  const bool mark = pin == 0 && !clearance && disp_flag(DISP_PIN1_MARK);
  int32_t r = 0;
  if (pad_shape_round(g, code, &r)) {
    if (!clearance) {
      drw_circle(x, y, r, colour, 0, filled_pads, rop);
    } else {
      // The clearance starts from the pad or from the hole with its tolerance, whichever is
      // larger. Pad radius 30, hole 12 + 3 and clearance 10 give a ring from 30 to 40; with pad
      // radius 0 it is a full circle of radius 25.
      const int32_t d = drill_radius(code);
      const int32_t h = d != 0 ? d + drill_tolerance : 0;
      const int32_t big = std::max(h, r);
      if (r != 0)
        drw_ring(x, y, r, e->clearance + big, colour, 0, filled_pads, rop);
      else
        drw_circle(x, y, e->clearance + big, colour, 0, filled_pads, rop);
    }
    if (mark) pin1_mark(x, y, x - r, y - r, x + r, y + r, colour, rop);
    return;
  }
  // At multiples of 5760 the sides stay parallel to the axes and a round box will do; other angles
  // go on to the line drawing below.
  if (rotation % 5760 == 0) {
    int32_t x1, y1, x2, y2;
    pad_shape_rect(x, y, rotation, code, g, &x1, &y1, &x2, &y2);
    const int32_t cx = static_cast<int32_t>((int64_t(x1) + x2) >> 1);
    const int32_t cy = static_cast<int32_t>((int64_t(y1) + y2) >> 1);
    const int32_t hw = static_cast<int32_t>(std::llabs(int64_t(x2) - x1) >> 1);
    const int32_t hh = static_cast<int32_t>(std::llabs(int64_t(y2) - y1) >> 1);
    // A corner radius beyond the half sizes would grow the shape past its
    // rectangle.
    const int32_t rad = std::clamp(e->corner, 0, std::min(hw, hh));
    // The box is given by its half sizes without the corner radius, so adding the clearance to the
    // radius alone widens all sides. Half sizes 30 and 20 with corner 5 and clearance 10 give
    // radius 15 around 25 by 15, reaching 40 by 30.
    drw_round_box(cx, cy, rad + extra, colour, 0, filled_pads, rop, hw - rad, hh - rad);
    if (mark) pin1_mark(x, y, x1, y1, x2, y2, colour, rop);
    return;
  }
  if (clearance) {
    const int32_t hy = e->y >> 1;
    int32_t xs[4] = {-e->x1, e->x2, e->x2, -e->x1};
    int32_t ys[4] = {-hy, -hy, hy, hy};
    for (int i = 0; i < 4; ++i) {
      rotate_point(&xs[i], &ys[i], rotation);
      xs[i] += x;
      ys[i] += y;
    }
    for (int i = 0; i < 4; ++i) {
      const int j = (i + 1) % 4;
      drw_line(xs[i], ys[i], xs[j], ys[j], 2 * e->clearance, COLOUR_CLEARANCE, 0, 1, rop);
    }
    return;
  }
  int32_t x1, y1, x2, y2;
  pad_shape_axis(x, y, rotation, code, g, &x1, &y1, &x2, &y2);
  // One wide line with square ends (line attribute 2 is 1 for this line).
  gfx_set_attr(0, 1, 1, -1, colour, rop);
  gfx_line(x1, y1, x2, y2, e->y + 2 * extra);
  // The attributes outlast the call; without this reset later lines could come out with square
  // ends too.
  gfx_set_attr(-1, -1, 2, -1, -1, -1);
  if (mark) pin1_mark(x, y, x1, y1, x2, y2, colour, rop);
}

// Draws the outer shape once if top and bottom agree, otherwise each side by itself, then the
// inner shape and last the drill mark, which must lie over the copper. In the mask, bit 0 is the
// top, bit 1 the bottom and the higher bits the inner layers.
void pad_draw_at(int32_t x, int32_t y, uint32_t net, int code, int pin, int32_t rotation,
                 uint32_t mask, int highlighted, int rop, int is_via) {
  const pad_shape* top = shape_entry(PAD_GROUP_TOP, code);
  const pad_shape* bot = shape_entry(PAD_GROUP_BOTTOM, code);
  const pad_shape* inner = shape_entry(PAD_GROUP_INNER, code);
  if (!top || !bot || !inner) return;
  rop |= draw_mode_xor(DM_CMP_PINS);
  const bool has_top = mask & 1u, has_bottom = mask & 2u, has_inner = mask & ~3u;
  const int32_t m_x1 = mean_of(top->x1, bot->x1), m_x2 = mean_of(top->x2, bot->x2);
  const int32_t m_y = mean_of(top->y, bot->y), m_r = mean_of(top->corner, bot->corner);
  // Both sides have to lie within 2 units of the mean in all four sizes. Values of 40 and 44 (mean
  // 42) pass as one shape, 40 and 45 (mean 43) do not.
  const bool same = near3(m_x1, top->x1) && near3(m_x1, bot->x1) && near3(m_x2, top->x2) &&
                    near3(m_x2, bot->x2) && near3(m_y, top->y) && near3(m_y, bot->y) &&
                    near3(m_r, top->corner) && near3(m_r, bot->corner);
  if (same) {
    int colour;
    if (highlighted) {
      colour = is_via ? via_color_get() : pad_unconnected_color_get();
      rop |= 1;
    } else if (is_via) {
      colour = via_color_get();
    } else if (has_top && has_bottom) {
      colour = net != NO_NET ? pad_connected_color_get() : pad_unconnected_color_get();
    } else {
      colour = side_colour(has_top ? 1 : 2, net);
    }
    // Colour 0 falls back to the via colour; -1 from side_colour passes and leaves the shape out.
    if (colour == 0) colour = via_color_get();
    if (colour >= 0)
      shape_with_clearance(x, y, has_top ? PAD_GROUP_TOP : PAD_GROUP_BOTTOM, code, pin, rotation,
                           colour, rop);
  } else {
    if (highlighted) rop |= 1;
    for (int side = 1; side <= 2; ++side) {
      if (!(mask & (1u << (side - 1)))) continue;
      int colour;
      if (is_via)
        colour = via_color_get();
      else if (highlighted)
        colour = pad_unconnected_color_get();
      else
        colour = side_colour(side, net);
      if (colour == 0) colour = via_color_get();
      if (colour >= 0) shape_with_clearance(x, y, side, code, pin, rotation, colour, rop);
    }
  }
  // An inner shape within 2 units of the outer mean would only repeat what is already drawn, so it
  // is left out unless the pad is highlighted.
  if (has_inner && (highlighted || !near3(m_y, inner->y) || !near3(m_x1, inner->x1) ||
                    !near3(m_x2, inner->x2) || !near3(m_r, inner->corner)))
    shape_with_clearance(x, y, 3, code, pin, rotation, COLOUR_INNER_PAD, rop);
  const int32_t d = drill_radius(code);
  // The cross takes 7/10 of the hole radius as half size, which puts its ends almost on the hole's
  // edge: radius 20 gives 14, and the diagonal of 14 by 14 is about 19.8. The filled hole ignores
  // the caller's flags and overwrites the copper below it.
  if (!highlighted && d != 0) {
    if (drill_mark_setting == 1)
      draw_cross(x, y, static_cast<int32_t>(int64_t(d) * 7 / 10), drill_color_get(), rop);
    else if (drill_mark_setting == 2)
      drw_circle(x, y, d + drill_tolerance, 0, 0, 1, 8);
  }
}

void pad_draw(const pad_handle* h) {
  if (!h || !h->pad) return;
  const pad_rec* p = h->pad;
  pad_draw_at(h->x, h->y, p->net, p->code, p->pin, p->rot, p->mask, 0, 0, p->cmp == nullptr);
}

void pad_erase(const pad_handle* h) {
  if (!h || !h->pad) return;
  const pad_rec* p = h->pad;
  pad_draw_at(h->x, h->y, p->net, p->code, p->pin, p->rot, p->mask, 0, 2, p->cmp == nullptr);
}

void pad_mark_draw(const pad_handle* h, int colour_select, int rop) {
  if (!h || !h->pad) return;
  const pad_rec* p = h->pad;
  rop |= draw_mode_xor(DM_PAD_HIGHLIGHT);
  const int colour = colour_select == 0 ? rats_nest_color_get() : COLOUR_PAD_MARK;
  int32_t xs[4], ys[4];
  if (pin_mark_style == 0) {
    // Whole-number division: up to scale 10 the quotient is at least 3 and the square is drawn;
    // from 11 on a single vertical line stands in for it.
    if (30 / view_scale > 2) {
      const int32_t sx[4] = {-15, 15, 15, -15}, sy[4] = {-15, -15, 15, 15};
      for (int i = 0; i < 4; ++i) {
        xs[i] = sx[i];
        ys[i] = sy[i];
        rotate_point(&xs[i], &ys[i], p->rot);
      }
      for (int i = 0; i < 4; ++i) {
        const int j = (i + 1) % 4;
        drw_line(h->x + xs[i], h->y + ys[i], h->x + xs[j], h->y + ys[j], 1, colour, 0, 1, rop);
      }
    } else {
      drw_line(h->x, h->y - 15, h->x, h->y + 15, 1, colour, 0, 1, rop);
    }
    return;
  }
  const pad_shape* t = shape_entry(PAD_GROUP_TOP, p->code);
  const pad_shape* b = shape_entry(PAD_GROUP_BOTTOM, p->code);
  if (!t || !b) return;
  const int32_t left = std::max(t->x1, b->x1) + 15, right = std::max(t->x2, b->x2) + 15;
  const int32_t half = std::max((t->y + 1) >> 1, (b->y + 1) >> 1) + 15;
  const int32_t sx[4] = {-left, right, right, -left}, sy[4] = {-half, -half, half, half};
  for (int i = 0; i < 4; ++i) {
    xs[i] = sx[i];
    ys[i] = sy[i];
    rotate_point(&xs[i], &ys[i], p->rot);
  }
  drw_line(h->x + xs[0], h->y + ys[0], h->x + xs[2], h->y + ys[2], 1, colour, 0, 1, rop);
  drw_line(h->x + xs[1], h->y + ys[1], h->x + xs[3], h->y + ys[3], 1, colour, 0, 1, rop);
}

void pad_mark_at(int32_t x, int32_t y, int colour_select, int rop) {
  if (pad_handle* h = pad_at(x, y)) {
    pad_mark_draw(h, colour_select, rop);
    pad_handle_free(h);
  }
}

// ---- Copper --------------------------------------------------------------------------

namespace {

int layer_colour_or_default(int layer) {
  const int c = layer_color_get(layer);
  return c != 0 ? c : COLOUR_LAYER_DEFAULT;
}

// The move comes first, so the centre is meant for the moved object. Without a rotation the centre
// is not read, which lets callers pass NO_POINT.
void move_turn(int32_t* x, int32_t* y, int32_t cx, int32_t cy, int32_t dx, int32_t dy,
               int32_t rotation) {
  *x += dx;
  *y += dy;
  if (rotation != 0) rotate_point_about(cx, cy, x, y, rotation);
}

// Has to run before every single polygon call: the rotation is not set for 0, so the callers count
// on the drawing call having used up the earlier one.
void poly_transform(int32_t cx, int32_t cy, int32_t dx, int32_t dy, int32_t rotation) {
  drw_set_offset(dx, dy);
  if (rotation != 0) drw_set_rotation(cx, cy, rotation);
}

}  // namespace

void trc_draw_mode(const trc_handle* h, int32_t cx, int32_t cy, int32_t dx, int32_t dy,
                   int32_t rotation, int colour, int kind, int colour_mode, int style, int rop) {
  if (!h || !h->rec) return;
  const int layer = static_cast<int>(h->layer);
  const int32_t w = trc_obj_width(h);
  // A negative clearance counts as 0; otherwise the clearance line would be narrower than the
  // trace.
  const int32_t clear = std::max(0, trc_code_clearance(h->rec->code));
  const int base_rop = rop;
  const int obj = h->kind & ~TRC_UNSTORED;
  if (kind == 0) {
    colour = layer_colour_or_default(layer);
    colour_mode = 0;
    style = filled_traces_get();
    rop |= obj == TRC_POLY ? draw_mode_xor(DM_POLYGONS) : draw_mode_xor(DM_TRACE);
  } else if (kind == 1) {
    colour = COLOUR_MARK;
    colour_mode = 0;
    style = filled_traces_get();
    rop |= 1;
  } else {
    if (colour == -2) colour = layer_colour_or_default(layer);
    if (obj == TRC_POLY) rop |= draw_mode_xor(DM_POLYGONS);
  }
  // Built from the flags as passed in, so the XOR bits added for the trace or the highlight do not
  // reach the clearance, which follows its own mode.
  const int clear_rop = base_rop | draw_mode_xor(DM_CLEARANCE);
  const bool visual = disp_flag(DISP_VISUAL_CLEARANCE);
  if (obj == TRC_ARC) {
    const garc* a = static_cast<const trc_arc*>(h->rec)->arc;
    if (!a) return;
    int32_t ax = a->cx, ay = a->cy;
    move_turn(&ax, &ay, cx, cy, dx, dy, rotation);
    const int32_t start = (int32_t(a->start) + rotation) % ANGLE_FULL;
    const int32_t sweep = int32_t(a->end) - a->start;
    drw_arc(ax, ay, a->r, start, sweep, w, colour, colour_mode, style, rop);
    if (visual)
      drw_arc(ax, ay, a->r, start, sweep, w + 2 * clear, COLOUR_CLEARANCE, 0, style, clear_rop);
    return;
  }
  if (obj == TRC_POLY) {
    if (poly_fill_style == 2) return;
    const trc_poly* p = static_cast<const trc_poly*>(h->rec);
    if (p->fill) {
      if (style == 1 && poly_fill_style != 3) {
        int directions, spacing, hatch_width;
        if (poly_fill_style == 1) {
          spacing = p->fill_dist;
          directions = p->fill_pattern;
          hatch_width = w;
        } else {
          const int64_t g = grid_size < 25 ? 24 : grid_size;
          // Without a spacing of its own the hatch follows the scale, so that it looks equally
          // dense at each zoom: grid 50 at scale 16 gives 800 units, a grid below 25 counts as 24,
          // and the result is held within 12..2^24.
          spacing = p->fill_dist != 0
                        ? p->fill_dist
                        : static_cast<int>(std::clamp<int64_t>(g * view_scale, 12, 1 << 24));
          directions = p->fill_pattern != 0 ? p->fill_pattern : 3;
          hatch_width = 0;
        }
        poly_transform(cx, cy, dx, dy, rotation);
        drw_poly_hatch(p->fill, directions, spacing, hatch_width, colour, colour_mode, style, rop);
      }
      poly_transform(cx, cy, dx, dy, rotation);
      drw_poly_list_outline(p->fill, w, colour, colour_mode, style, rop);
      if (visual) {
        poly_transform(cx, cy, dx, dy, rotation);
        drw_poly_list_outline(p->fill, w + 2 * p->min_clear, COLOUR_CLEARANCE, 0, style, clear_rop);
      }
    } else if (p->outline) {
      // Not poured yet: the outline the user drew.
      glist node{nullptr, p->outline};
      poly_transform(cx, cy, dx, dy, rotation);
      drw_poly_list_outline(&node, w, colour, colour_mode, style, rop);
    }
    return;
  }
  int32_t x1, y1, x2, y2;
  if (!trc_seg_ends(h, &x1, &y1, &x2, &y2)) return;
  move_turn(&x1, &y1, cx, cy, dx, dy, rotation);
  move_turn(&x2, &y2, cx, cy, dx, dy, rotation);
  drw_line(x1, y1, x2, y2, w, colour, colour_mode, style, rop);
  if (visual) drw_line(x1, y1, x2, y2, w + 2 * clear, COLOUR_CLEARANCE, 0, style, clear_rop);
}

void trc_draw(const trc_handle* h, int highlighted) {
  trc_draw_mode(h, NO_POINT, NO_POINT, 0, 0, 0, -2, highlighted ? 1 : 0, 0, 0, 0);
}

void trc_erase(const trc_handle* h, int highlighted) {
  trc_draw_mode(h, NO_POINT, NO_POINT, 0, 0, 0, -2, highlighted ? 1 : 0, 0, 0, 2);
}

void trc_draw_colour(const trc_handle* h, int32_t cx, int32_t cy, int32_t dx, int32_t dy,
                     int32_t rotation, int colour, int colour_mode, int style, int rop) {
  trc_draw_mode(h, cx, cy, dx, dy, rotation, colour, 2, colour_mode, style, rop);
}

void trc_highlight_on(const trc_handle* h) {
  // The normal picture has to go first: the highlight is drawn in XOR and would mix with what is
  // still there.
  trc_erase(h, 0);
  trc_draw(h, 1);
}

void trc_highlight_off(const trc_handle* h) {
  trc_erase(h, 1);
  trc_draw(h, 0);
}

// ---- Texts ---------------------------------------------------------------------------

void txt_draw_layer(const char* text, int32_t x, int32_t y, int32_t width, int32_t height,
                    int32_t line, int layer, int32_t angle, int rop) {
  int colour;
  int32_t drawn = angle;
  if (layer == 0) {
    if (angle < 0) {
      if (!silk_bottom_visible_get()) return;
      colour = silk_bottom_color_get();
      // Minus a full turn stands for the mirrored angle 0, because -0 could not be told from 0.
      // Other angles come out mirrored with the turn reversed: a quarter turn below zero becomes
      // minus three quarters.
      drawn = angle == -ANGLE_FULL ? -ANGLE_FULL : -(angle + ANGLE_FULL);
    } else {
      if (!silk_top_visible_get()) return;
      colour = silk_top_color_get();
    }
  } else {
    if (!layer_visible_get(layer)) return;
    colour = layer_color_get(layer);
    if (colour == 0) colour = COLOUR_LAYER_DEFAULT;
    // Even layers (the bottom and every second inner layer) read mirrored.
    if (layer % 2 == 0) drawn = angle == 0 ? -ANGLE_FULL : -angle;
  }
  draw_text(text, x, y, width, height, line, colour, 4, drawn, rop | draw_mode_xor(DM_TEXT));
}

namespace {

void txt_draw_rop(const txt_rec* t, int rop) {
  if (!t) return;
  // The stroke width is stored in thousandths of the height: height 100 with 120 gives 12.
  const int32_t line = static_cast<int32_t>(int64_t(t->height) * t->line / 1000);
  txt_draw_layer(t->text, t->x, t->y, t->width, t->height, line, t->layer, t->rot, rop);
}

}  // namespace

void txt_draw(const txt_rec* t) { txt_draw_rop(t, 0); }

void txt_drawn_box(const txt_rec* t, int32_t* x0, int32_t* y0, int32_t* x1, int32_t* y1) {
  *x0 = *x1 = t->x;
  *y0 = *y1 = t->y;
  // Half the stroke width plus 1 for the rounding: a stroke of 12 adds 7 on each side.
  const int32_t line = static_cast<int32_t>(int64_t(t->height) * t->line / 1000) / 2 + 1;
  // These repeat the angles txt_draw_layer may choose (unchanged, even copper layer, bottom
  // silkscreen), so a change there has to be made here too.
  const int32_t angles[3] = {t->rot, t->rot == 0 ? -ANGLE_FULL : -t->rot,
                             t->rot == -ANGLE_FULL ? -ANGLE_FULL : -(t->rot + ANGLE_FULL)};
  for (const int32_t angle : angles) {
    int32_t a, b, c, d;
    font_text_frame(t->text, t->x, t->y, t->width, t->height, angle, 4, &a, &b, &c, &d);
    *x0 = std::min({*x0, a - line, c - line});
    *y0 = std::min({*y0, b - line, d - line});
    *x1 = std::max({*x1, a + line, c + line});
    *y1 = std::max({*y1, b + line, d + line});
  }
}
void txt_erase(const txt_rec* t) { txt_draw_rop(t, 2); }
