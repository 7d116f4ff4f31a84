/*
 * Draws placed components and keeps track of the one shown highlighted. The draw and erase hooks
 * and cmp_draw_nopads all go through cmp_draw_mode, which tests the display flags and passes rop
 * on; in rop the value 2 means erase and 1 means XOR. Highlighting erases the plain form and draws
 * it in the mark colour, and taking the highlight off does the reverse. The remembered pointer is
 * not owned and can outlive its component, so clear, redo and repaint look it up in cmp_list
 * before they use it.
 */
#include "engine/disp/cmp_draw.h"

#include <algorithm>
#include <cstdlib>

#include "engine/db/cmp.h"
#include "engine/db/design.h"
#include "engine/db/pads.h"
#include "engine/db/shp_geom.h"
#include "engine/db/units.h"
#include "engine/disp/disp_state.h"
#include "engine/disp/draw.h"
#include "engine/disp/redraw.h"
#include "host/font.h"
#include "host/gfx.h"
#include "libs/graph/trig.h"
#include "libs/rtl/basetypes.h"

namespace {

cmp_rec* highlighted = nullptr;
// The with_texts given to cmp_highlight, kept so that a later clear or redo treats the same texts.
// It means something only while highlighted is set.
int highlighted_texts = 0;

// The sign of the rotation carries the side. That is why 0 degrees on the bottom is stored as
// -23040: a plain 0 would read as the top.
bool bottom_side(const cmp_rec* c) { return c->rotation < 0; }

int side_shown(const cmp_rec* c) {
  return bottom_side(c) ? silk_bottom_visible_get() : silk_top_visible_get();
}

int side_colour(const cmp_rec* c) {
  return bottom_side(c) ? silk_bottom_color_get() : silk_top_color_get();
}

// One component text at its place and angle.
void cmp_text_draw(const cmp_rec* c, const cmp_text& t, const char* text, int colour, int rop) {
  // The text's place is relative to the component, so it is turned first and moved afterwards. The
  // other order would swing it around the board's origin.
  int32_t x = t.x, y = t.y;
  rotate_point(&x, &y, c->rotation);
  x += c->x;
  y += c->y;
  const int32_t angle = cmp_text_angle(c, t.angle);
  const int32_t line = static_cast<int32_t>(int64_t(t.height) * t.line / 1000);
  draw_text(text, x, y, t.width, t.height, line, colour, 4, angle, rop);
}

// The side test is left to the caller, and unlike cmp_name_draw this does not add the XOR bit of
// the text mode.
void both_texts(cmp_rec* c, int colour, int rop) {
  if (disp_flag(DISP_CMP_REFDES)) cmp_text_draw(c, c->name_text, c->name, colour, rop);
  if (disp_flag(DISP_CMP_VALUE)) cmp_text_draw(c, c->alias_text, c->alias, colour, rop);
}

// Compares addresses without reading through c, so it can be asked about a component that has been
// deleted.
bool in_list(const cmp_rec* c) {
  for (const cmp_rec* p = cmp_list; p; p = p->next)
    if (p == c) return true;
  return false;
}

// The outline drawing of the shapes, through the display.
void outline_line(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int colour, int rop) {
  draw_line(x1, y1, x2, y2, 0, colour, 0, 1, rop);
}
void outline_arc(int32_t cx, int32_t cy, int32_t r, int32_t start, int32_t sweep, int colour,
                 int rop) {
  draw_arc(cx, cy, r, start, sweep, 0, colour, 0, 1, rop);
}
int silk_shown(int bottom) { return bottom ? silk_bottom_visible_get() : silk_top_visible_get(); }
int silk_colour(int bottom) { return bottom ? silk_bottom_color_get() : silk_top_color_get(); }

void hook_draw(cmp_rec* c) { cmp_draw_mode(c, 1, 0); }
void hook_erase(cmp_rec* c) { cmp_draw_mode(c, 1, 2); }

}  // namespace

int32_t cmp_text_angle(const cmp_rec* c, int32_t text_angle) {
  const int32_t r = c->rotation;
  int32_t angle;
  // On top, 17280 + 5760 wraps to 0. On the bottom, the divisor is one larger so that -23040
  // survives, and clearing the low bit repairs the sums that wrap: -23040 - 5760 = -28800 leaves
  // -5759, which becomes -5760.
  if (r >= 0)
    angle = (r + text_angle) % ANGLE_FULL;
  else
    // The bottom side keeps -23040 (0 degrees seen from below).
    angle = ((r - text_angle) % (ANGLE_FULL + 1)) & ~1;
  // Only the parity of the quarter turn is kept, so text lies flat or upright: 17280 is quarter 3
  // and gives 5760, 11520 is quarter 2 and gives 0.
  if (!disp_flag(DISP_WYSIWYG)) angle = (angle / 5760) % 2 != 0 ? 5760 : 0;
  return angle;
}

void cmp_draw_nopads(cmp_rec* c) { cmp_draw_mode(c, 0, 0); }

void cmp_draw_all(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  const cmp_fn draw = [](cmp_rec* c, void*) { cmp_draw_nopads(c); };
  if (disp_flag(DISP_FORCE_VECTORS))
    for_each_component(draw, nullptr);
  else
    cmp_for_each_in_window(draw, x0, y0, x1, y1, nullptr);
  if (redraw_hooks_get().force_vec_update) redraw_hooks_get().force_vec_update();
}

void cmp_draw_mode(cmp_rec* c, int with_pads, int rop) {
  if (!c) return;
  // The force vector is drawn over the pads, so it comes off before them.
  const bool erase = (rop & 2) != 0;
  if (erase && disp_flag(DISP_FORCE_VECTORS)) cmp_force_vec_draw(c, rop);
  if (disp_flag(DISP_CMP_OUTLINE)) {
    // Only the outline takes r. The texts get the plain rop because their functions add the XOR
    // bit of their own mode.
    const int r = rop | draw_mode_xor(DM_CMP_OUTLINE);
    if (c->flags & CMP_GLUED)
      shp_outline_draw(c->shape, c->x, c->y, c->rotation, COLOUR_CLEARANCE, r);
    else
      cmp_outline_draw(c->shape, c->x, c->y, c->rotation, r);
    // The texts hang on the outline item as well: with it off, neither is drawn, whatever its own
    // flag says.
    if (disp_flag(DISP_CMP_REFDES)) cmp_name_draw(c, rop);
    if (disp_flag(DISP_CMP_VALUE)) cmp_alias_draw(c, rop);
  }
  if (with_pads && disp_flag(DISP_CMP_PIN)) cmp_pads_draw(c, rop);
  if (!erase && disp_flag(DISP_FORCE_VECTORS)) cmp_force_vec_draw(c, rop);
}

void cmp_name_draw(cmp_rec* c, int rop) {
  if (!c || !side_shown(c)) return;
  cmp_text_draw(c, c->name_text, c->name, side_colour(c), rop | draw_mode_xor(DM_CMP_TEXT));
}

void cmp_alias_draw(cmp_rec* c, int rop) {
  if (!c || !side_shown(c)) return;
  cmp_text_draw(c, c->alias_text, c->alias, side_colour(c), rop | draw_mode_xor(DM_CMP_TEXT));
}

void cmp_pads_draw(cmp_rec* c, int rop) {
  if (!c) return;
  // Each handle obtained here is freed in the same round, and the first pin without a pad ends the
  // walk.
  for (int pin = 0;; ++pin) {
    pad_handle* h = cmp_pin_pad(c, pin);
    if (!h) break;
    if (rop == 0)
      pad_draw(h);
    else
      pad_erase(h);
    pad_handle_free(h);
  }
}

void force_vec_draw(int32_t x, int32_t y, int32_t ex, int32_t ey, int32_t, int rop) {
  if (ex == NO_POINT || ey == NO_POINT) return;
  // The sum is formed in 64 bits, as two large coordinates could overflow 32.
  const int32_t mx = static_cast<int32_t>((int64_t(x) + ex) >> 1);
  const int32_t my = static_cast<int32_t>((int64_t(y) + ey) >> 1);
  const int64_t len = std::llabs(int64_t(x) - ex) + std::llabs(int64_t(y) - ey);
  const int colour = force_vector_color_get();
  rop |= draw_mode_xor(DM_FORCE_VECTORS);
  if (len >= 160) draw_line(x, y, mx, my, 0, colour, 0, 0, rop);
  // The mean of the board's width and height. It is the divisor below, so a board without extent
  // gets no circle.
  const int64_t mean =
      ((int64_t(board_max.x) - board_min.x) + (int64_t(board_max.y) - board_min.y)) >> 1;
  if (mean != 0) {
    // The circle grows with the vector's length relative to the board: on an 8000 by 4000 board
    // the mean is 6000, and a length of 1200 gives 10 + 25 = 35.
    const int64_t r = len * 50 / mean + 25;
    draw_circle(mx, my, static_cast<int32_t>(r), colour, 0, 0, rop);
  }
}

void cmp_force_vec_draw(cmp_rec* c, int rop) {
  if (!c || !c->shape) return;
  int32_t px, py;
  shp_pad_centroid(c->shape, c->rotation, &px, &py);
  // The centroid is relative to the component's origin, while force_x and force_y are used as they
  // stand.
  force_vec_draw(c->x + px, c->y + py, c->force_x, c->force_y, c->rotation, rop);
}

namespace {
// The outline as the component is drawn without the highlight (a glued
// component in its own colour).
void plain_outline_draw(const cmp_rec* c, int rop) {
  // Makes the same colour choice as cmp_draw_mode, so a change to one belongs in the other.
  if (c->flags & CMP_GLUED)
    shp_outline_draw(c->shape, c->x, c->y, c->rotation, COLOUR_CLEARANCE, rop);
  else
    cmp_outline_draw(c->shape, c->x, c->y, c->rotation, rop);
}
}  // namespace

void cmp_highlight_draw(cmp_rec* c, int with_texts, int on) {
  if (!c) return;
  const int mark = mark_color_get();
  const int xr = draw_mode_xor(DM_TEXT_MARKERS);
  const bool outline = disp_flag(DISP_CMP_OUTLINE);
  // Texts take part only if the outline item is on and the component's side is shown, matching
  // what normal drawing puts on the screen.
  const bool texts = with_texts && outline && side_shown(c);
  if (on) {
    // The plain form is erased before the marked one is drawn; the other way round, the erase
    // would run over the fresh mark.
    if (outline) plain_outline_draw(c, 2);
    if (texts) {
      both_texts(c, side_colour(c), 2);
      both_texts(c, mark, 0);
    }
    // Drawn even with the outline item off, so a highlighted component can still be seen.
    shp_outline_draw(c->shape, c->x, c->y, c->rotation, mark, xr);
  } else {
    // The mirror of the branch above: the mark goes first, then the plain form is put back.
    shp_outline_draw(c->shape, c->x, c->y, c->rotation, mark, 2 | xr);
    if (outline) plain_outline_draw(c, 0);
    if (texts) {
      both_texts(c, mark, 2);
      both_texts(c, side_colour(c), 0);
    }
  }
  gfx_flush();
}

void cmp_highlight(cmp_rec* c, int with_texts) {
  highlighted = c;
  highlighted_texts = with_texts;
  cmp_highlight_draw(c, with_texts, 1);
}

// c is drawn without a look into cmp_list, so it must still exist. The remembered component is
// forgotten whichever c is given.
void cmp_unhighlight(cmp_rec* c, int with_texts) {
  cmp_highlight_draw(c, with_texts, 0);
  highlighted = nullptr;
}

void cmp_highlight_clear() {
  if (!highlighted) return;
  // A component deleted since it was highlighted is only forgotten.
  if (in_list(highlighted)) cmp_highlight_draw(highlighted, highlighted_texts, 0);
  highlighted = nullptr;
  gfx_flush();
}

void cmp_highlight_redo() {
  if (!highlighted) return;
  if (!in_list(highlighted)) {
    highlighted = nullptr;
    return;
  }
  cmp_highlight_draw(highlighted, highlighted_texts, 1);
  gfx_flush();
}

void cmp_highlight_repaint() {
  if (!highlighted) return;
  if (!in_list(highlighted)) {
    highlighted = nullptr;
    return;
  }
  cmp_highlight_draw(highlighted, highlighted_texts, 1);
}

namespace {

// Takes both corners into every minimum and maximum, so they may come in any order.
void grow(int32_t* b, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  b[0] = std::min({b[0], x0, x1});
  b[1] = std::min({b[1], y0, y1});
  b[2] = std::max({b[2], x0, x1});
  b[3] = std::max({b[3], y0, y1});
}

void text_box(const cmp_rec* c, const cmp_text& t, const char* text, int32_t* b) {
  if (!text || !text[0]) return;
  int32_t x = t.x, y = t.y;
  rotate_point(&x, &y, c->rotation);
  x += c->x;
  y += c->y;
  int32_t x0, y0, x1, y1;
  font_text_frame(text, x, y, t.width, t.height, cmp_text_angle(c, t.angle), 4, &x0, &y0, &x1, &y1);
  // The stroke width reaches beyond the frame.
  const int32_t line = static_cast<int32_t>(int64_t(t.height) * t.line / 1000) / 2 + 1;
  // line is half the stroke plus 1: a stroke of 6 widens the box by 4 on each side.
  grow(b, x0 - line, y0 - line, x1 + line, y1 + line);
}

}  // namespace

void cmp_drawn_box(const cmp_rec* c, int32_t* x0, int32_t* y0, int32_t* x1, int32_t* y1) {
  int32_t b[4];
  // The extent fills b first, because grow can only widen a box that already has values.
  cmp_extent(c, &b[0], &b[1], &b[2], &b[3]);
  // Both texts count whether or not they are displayed, so the box does not depend on their flags.
  text_box(c, c->name_text, c->name, b);
  text_box(c, c->alias_text, c->alias, b);
  if (disp_flag(DISP_FORCE_VECTORS) && c->shape && c->force_x != NO_POINT &&
      c->force_y != NO_POINT) {
    int32_t px, py;
    shp_pad_centroid(c->shape, c->rotation, &px, &py);
    const int64_t mean =
        ((int64_t(board_max.x) - board_min.x) + (int64_t(board_max.y) - board_min.y)) >> 1;
    // The radius of force_vec_draw with 30 in place of 25, capped to stay within 32 bits. The
    // circle sits midway between the ends, so widening the box by r around both ends covers it
    // too.
    const int32_t r = 30 + (mean != 0 ? static_cast<int32_t>(std::min<int64_t>(
                                            (std::llabs(int64_t(c->x) + px - c->force_x) +
                                             std::llabs(int64_t(c->y) + py - c->force_y)) *
                                                50 / mean,
                                            INT32_MAX / 4))
                                      : 0);
    grow(b, c->x + px - r, c->y + py - r, c->x + px + r, c->y + py + r);
    grow(b, c->force_x - r, c->force_y - r, c->force_x + r, c->force_y + r);
  }
  *x0 = b[0];
  *y0 = b[1];
  *x1 = b[2];
  *y1 = b[3];
}

cmp_rec* cmp_highlighted() { return highlighted; }

void cmp_draw_connect() {
  cmp_draw_hooks ch;
  ch.draw = hook_draw;
  ch.erase = hook_erase;
  cmp_draw_hooks_set(ch);
  shp_draw_hooks sh;
  sh.line = outline_line;
  sh.arc = outline_arc;
  sh.silk_shown = silk_shown;
  sh.silk_colour = silk_colour;
  shp_draw_hooks_set(sh);
}

// Only forgets the highlight; nothing is drawn or erased.
void cmp_draw_reset() {
  highlighted = nullptr;
  highlighted_texts = 0;
}
