// The drawing device: the one global target through which the engine and the
// geometry library draw, in design units.
//
// When the target has a raster surface the primitives go to the software
// rasteriser and reach the window with gfx_flush; otherwise, for an explicit
// target, they go to a drawing context (host/draw_context.h). The view target
// without a surface draws nothing: the view paints only its surface.
//
// Raster-operation flags of gfx_set_attr: bit 0 XOR (7); else bit 3 copy (13);
// else bit 1 erase, each pixel ANDed with the inverse of the colour (12); else
// merge (15, OR). The same operation goes to the surface and the context.
#pragma once

#include <cstdint>

class CRasterSurface;
class draw_context_if;

enum : int {
  GFX_TARGET_VIEW = 0,
  GFX_TARGET_NONE = -1,
  // Any other kind: an explicit drawing context prepared by the caller.
  GFX_TARGET_CONTEXT = 1,
};

struct gfx_device_state {
  int kind = GFX_TARGET_NONE;
  draw_context_if* context = nullptr;
  CRasterSurface* surface = nullptr;
  // Line style: 0 solid, 1, 2, 3 patterned (the surface draws them solid).
  int style = 0;
  // Attribute 1: 1 solid (filled rectangles and circles, solid wide lines),
  // other values outlines. Attribute 2: 2 gives wide lines semicircular caps
  // on the surface. Attribute 3: kept, no effect.
  int attr1 = 0, attr2 = 0, attr3 = 0;
  // Whether an attribute was ever given (until then the surface keeps its
  // fill flag set).
  bool attrs_given = false;
  int color = -1;  // engine colour index 0..31, -1 until set
  int rop_flags = 0;
  int rop = 15;  // derived raster operation
};

extern gfx_device_state gfx_device;

// The raster operation of a set of flags.
int gfx_rop_of_flags(int flags);
// The context's pen style code of a line style: 1 -> 1, 2 -> 3, 3 -> 2, else 0.
int gfx_pen_style_code(int style);

// Sets the three target fields. A new surface or context gets the device's
// present attributes, colour and raster operation.
void gfx_set_target(int kind, draw_context_if* context, CRasterSurface* surface);
// The main view's surface and context with kind 0 when there is a drawing
// view; otherwise no surface, no context and kind -1.
void gfx_target_view();
// Each argument of -1 keeps its setting.
void gfx_set_attr(int style, int attr1, int attr2, int attr3, int color, int rop);

// Primitives in design units (angles in 1/64 degree).
void gfx_pixel(int32_t x, int32_t y);
void gfx_line(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t width);
void gfx_rect(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
void gfx_arc(int32_t cx, int32_t cy, int32_t radius, int32_t start, int32_t sweep, int32_t width);
// On the surface always a filled disc. The two middle arguments are unused.
void gfx_circle(int32_t cx, int32_t cy, int32_t unused1, int32_t unused2, int32_t radius);

// Copies the dirty part of the main view's surface to the window, with the
// view's graphics cursor hidden meanwhile; nothing when nothing is dirty.
void gfx_flush();
// The same at most once every 500 ms, without touching the graphics cursor.
void gfx_flush_timed();
// Clears the main view's surface to palette index 0 (the background).
void gfx_clear();
// Restores the device to its start state (tests and engine reset).
void gfx_reset();
