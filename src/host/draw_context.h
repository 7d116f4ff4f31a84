// The drawing context the drawing device uses when its target has no raster
// surface (the bird's-eye viewer, the shape preview, printing). The front end
// implements it on its painter; coordinates are passed unchanged and the owner
// prepares the mapping. The engine sees only this interface.
#pragma once

#include <cstdint>

#include "host/colors.h"

class draw_context_if {
 public:
  draw_context_if() = default;
  virtual ~draw_context_if() = default;
  draw_context_if(const draw_context_if&) = delete;
  draw_context_if& operator=(const draw_context_if&) = delete;

  // Raster operation: 7 XOR, 12 AND NOT (erase), 13 copy, 15 OR (merge).
  virtual void SetRop(int rop) = 0;
  // Pen colour and the brush colour of filled shapes.
  virtual void SetColor(rgb_t rgb) = 0;
  virtual void SetBrushColor(rgb_t rgb) = 0;
  // Pen style code: 0 solid, 1 dashed, 2 dotted, 3 dash-dot.
  virtual void SetPenStyle(int code) = 0;
  // Line attributes; the first is the mode (1: filled rectangles and circles,
  // true lines; other values outlines).
  virtual void SetAttributes(int a1, int a2, int a3) = 0;

  // Sets the pixel to the colour (no raster operation), as the raster
  // surface does.
  virtual void Pixel(int32_t x, int32_t y) = 0;
  virtual void Line(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t width) = 0;
  virtual void Rect(int32_t x1, int32_t y1, int32_t x2, int32_t y2) = 0;
  // Angles in 1/64 degree.
  virtual void Arc(int32_t cx, int32_t cy, int32_t r, int32_t start, int32_t sweep,
                   int32_t width) = 0;
  virtual void Circle(int32_t cx, int32_t cy, int32_t r) = 0;
};
