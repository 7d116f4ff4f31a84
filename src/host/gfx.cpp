/*
 * Keeps one global drawing state and routes each primitive either to a raster surface or to a
 * drawing context; the surface wins when both are set. Settings are stored in the state and
 * forwarded at once to the targets present, and a target attached later receives the stored
 * values, so the order of setting attributes and choosing a target does not matter. Primitives on
 * a surface become visible only through a flush. Flushing and clearing ask the host view for its
 * surface and ignore the current target.
 */
#include "host/gfx.h"

#include "host/backend.h"
#include "host/colors.h"
#include "host/draw_context.h"
#include "host/raster.h"

gfx_device_state gfx_device;

namespace {

// Brings a newly attached target up to date; either pointer may be null. Attributes and colour
// that were never set are left out, so the target keeps its own, and colour -1 is never looked up.
void push_state(draw_context_if* ctx, CRasterSurface* surface) {
  const gfx_device_state& d = gfx_device;
  if (ctx) {
    ctx->SetPenStyle(gfx_pen_style_code(d.style));
    if (d.attrs_given) ctx->SetAttributes(d.attr1, d.attr2, d.attr3);
    ctx->SetRop(d.rop);
    if (d.color >= 0) {
      rgb_t rgb = color_rgb_get(d.color);
      ctx->SetColor(rgb);
      ctx->SetBrushColor(rgb);
    }
  }
  if (surface) {
    if (d.attrs_given) surface->SetFill(d.attr2 == 2);
    surface->SetRop(d.rop);
    if (d.color >= 0) surface->SetColor(color_rgb_get(d.color));
  }
}

// The context a primitive draws on when there is no surface; null for none.
draw_context_if* context_road() {
  // A view target may hold a context that still receives attribute changes, yet primitives must
  // not reach it.
  const gfx_device_state& d = gfx_device;
  if (d.kind == GFX_TARGET_VIEW || d.kind == GFX_TARGET_NONE) return nullptr;
  return d.context;
}

}  // namespace

int gfx_rop_of_flags(int flags) {
  // The order of the tests is the priority: flags 10 (8 + 2) give 13, not 12, and flags 0 fall
  // through to 15.
  if (flags & 1) return 7;
  if (flags & 8) return 13;
  if (flags & 2) return 12;
  return 15;
}

int gfx_pen_style_code(int style) {
  switch (style) {
    case 1:
      return 1;
    case 2:
      return 3;
    case 3:
      return 2;
    default:
      return 0;
  }
}

void gfx_set_target(int kind, draw_context_if* context, CRasterSurface* surface) {
  gfx_device_state& d = gfx_device;
  // Compared before the fields are overwritten. An unchanged target becomes null here and is not
  // pushed again, because gfx_set_attr has kept it current.
  draw_context_if* new_ctx = context != d.context ? context : nullptr;
  CRasterSurface* new_surface = surface != d.surface ? surface : nullptr;
  d.kind = kind;
  d.context = context;
  d.surface = surface;
  push_state(new_ctx, new_surface);
}

void gfx_target_view() {
  host_view_if& h = host_view();
  if (h.has_view())
    gfx_set_target(GFX_TARGET_VIEW, h.view_context(), h.view_surface());
  else
    gfx_set_target(GFX_TARGET_NONE, nullptr, nullptr);
}

void gfx_set_attr(int style, int attr1, int attr2, int attr3, int color, int rop) {
  gfx_device_state& d = gfx_device;
  if (style != -1) {
    d.style = style;
    if (d.context) d.context->SetPenStyle(gfx_pen_style_code(style));
  }
  // The context takes all three attributes together, so an omitted one is sent with its stored
  // value: after 0, 0, 0, giving only attr1 = 1 sends 1, 0, 0.
  if (attr1 != -1 || attr2 != -1 || attr3 != -1) {
    if (attr1 != -1) d.attr1 = attr1;
    if (attr2 != -1) d.attr2 = attr2;
    if (attr3 != -1) d.attr3 = attr3;
    d.attrs_given = true;
    if (d.context) d.context->SetAttributes(d.attr1, d.attr2, d.attr3);
    if (d.surface) d.surface->SetFill(d.attr2 == 2);
  }
  if (rop != -1) {
    d.rop_flags = rop;
    d.rop = gfx_rop_of_flags(rop);
    if (d.context) d.context->SetRop(d.rop);
    if (d.surface) d.surface->SetRop(d.rop);
  }
  // An unchanged colour can be skipped because a new target gets it in push_state.
  if (color != -1 && color != d.color) {
    rgb_t rgb = color_rgb_get(color);
    if (d.context) {
      d.context->SetColor(rgb);
      d.context->SetBrushColor(rgb);
    }
    if (d.surface) d.surface->SetColor(rgb);
    d.color = color;
  }
}

void gfx_pixel(int32_t x, int32_t y) {
  if (CRasterSurface* s = gfx_device.surface) {
    s->SetPixel(x, y);
  } else if (draw_context_if* c = context_road()) {
    c->Pixel(x, y);
  }
}

void gfx_line(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t width) {
  if (CRasterSurface* s = gfx_device.surface) {
    // Attribute 1 travels with each call, which is why push_state gives the surface only the fill
    // flag from attribute 2.
    s->DrawLine(x1, y1, x2, y2, width, gfx_device.attr1 == 1);
  } else if (draw_context_if* c = context_road()) {
    c->Line(x1, y1, x2, y2, width);
  }
}

void gfx_rect(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  if (CRasterSurface* s = gfx_device.surface) {
    s->DrawRect(x1, y1, x2, y2, gfx_device.attr1 == 1);
  } else if (draw_context_if* c = context_road()) {
    c->Rect(x1, y1, x2, y2);
  }
}

void gfx_arc(int32_t cx, int32_t cy, int32_t radius, int32_t start, int32_t sweep, int32_t width) {
  if (CRasterSurface* s = gfx_device.surface) {
    s->DrawArc(cx, cy, radius, start, sweep, width);
  } else if (draw_context_if* c = context_road()) {
    c->Arc(cx, cy, radius, start, sweep, width);
  }
}

void gfx_circle(int32_t cx, int32_t cy, int32_t, int32_t, int32_t radius) {
  if (CRasterSurface* s = gfx_device.surface) {
    s->DrawCircle(cx, cy, radius, true);
  } else if (draw_context_if* c = context_road()) {
    c->Circle(cx, cy, radius);
  }
}

void gfx_flush() {
  host_view_if& h = host_view();
  CRasterSurface* s = h.view_surface();
  if (!s || !s->HasDirty()) return;
  // Read before hiding, so that a cursor already hidden stays hidden afterwards.
  bool shown = h.view_cursor_shown();
  h.view_update_cursor(2);
  raster_rect r{};
  // An empty rectangle, such as x0 = x1 = 10, is not presented; the cursor is restored either way.
  if (s->Blit(&r) && r.x1 > r.x0 && r.y1 > r.y0) h.view_present(r.x0, r.y0, r.x1, r.y1);
  if (shown) h.view_update_cursor(1);
}

void gfx_flush_timed() {
  CRasterSurface* s = host_view().view_surface();
  if (!s) return;
  raster_rect r{};
  if (s->BlitTimed(5, &r) && r.x1 > r.x0 && r.y1 > r.y0)
    host_view().view_present(r.x0, r.y0, r.x1, r.y1);
}

void gfx_clear() {
  if (CRasterSurface* s = host_view().view_surface()) s->Clear(0);
}

// Forgets the target pointers without freeing them or notifying the targets. The next non-null
// target counts as new and receives style 0 and operation 15, but no attributes or colour until
// these are set.
void gfx_reset() { gfx_device = gfx_device_state(); }
