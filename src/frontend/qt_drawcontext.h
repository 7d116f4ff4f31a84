// The drawing context on a QPainter: the same primitives of the drawing
// device drawn into a QImage, a widget or a printer (PDF), for the targets
// that have no raster surface (the bird's-eye viewer, the shape preview,
// printing). The owner of the painter prepares its mapping (for design units
// usually with qt_map_design_rect); coordinates are passed on unchanged.
//
// Also the colour-table object (a value copy of the engine's 32 colours with a
// nearest-colour search) and the end points of arcs.
#pragma once

#include <cstdint>

#include "host/colors.h"
#include "host/draw_context.h"

class QPainter;
class QRectF;

// The offset of the point at an angle (1/64 degree) on a circle of radius 100:
// the quarter turns are exact, any other angle is rounded (cos and sin x 100
// plus 0.5, truncated toward zero).
struct arc_point {
  int32_t dx, dy;
};
arc_point draw_arc_point(int32_t angle);

class CDrawContext : public draw_context_if {
 public:
  CDrawContext() = default;
  explicit CDrawContext(QPainter* painter) : dc_(painter) {}
  ~CDrawContext() override = default;

  // The painter drawn on (not owned); null draws nothing.
  void SetDC(QPainter* painter) { dc_ = painter; }
  QPainter* DC() const { return dc_; }
  // Drawing for paper: every raster operation draws as a copy, as printers
  // and PDF files draw them, also on a device that has raster operations (a
  // page previewed in an image).
  void SetPaper(bool paper) { paper_ = paper; }

  void SetRop(int rop) override { rop_ = rop; }
  void SetColor(rgb_t rgb) override { color_ = rgb; }
  void SetBrushColor(rgb_t rgb) override { brush_color_ = rgb; }
  // Every pen is drawn solid, as on the raster surface; the code is kept.
  void SetPenStyle(int code) override { pen_style_ = code; }
  void SetAttributes(int a1, int a2, int a3) override {
    attr1_ = a1;
    attr2_ = a2;
    attr3_ = a3;
  }

  // Sets the pixel to the colour; the raster operation does not apply.
  void Pixel(int32_t x, int32_t y) override;
  // Mode 1: a line of the width with round ends. Other modes: the outline of
  // the box spanned by the two points, one pixel wide.
  void Line(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t width) override;
  // Mode 1: filled with the brush colour and outlined; other modes: outline.
  void Rect(int32_t x1, int32_t y1, int32_t x2, int32_t y2) override;
  // Counter-clockwise in the painter's logical coordinates taken y up, from
  // start to start + sweep (from start + sweep to start when the sweep is
  // negative). A sweep of 0 draws nothing, one of a full turn or more the
  // whole circle.
  void Arc(int32_t cx, int32_t cy, int32_t r, int32_t start, int32_t sweep, int32_t width) override;
  // Mode 1: a filled disc; other modes: the circle's outline.
  void Circle(int32_t cx, int32_t cy, int32_t r) override;

  int Rop() const { return rop_; }
  rgb_t Color() const { return color_; }
  rgb_t BrushColor() const { return brush_color_; }
  int PenStyle() const { return pen_style_; }
  int Mode() const { return attr1_; }

 private:
  // Sets the composition from the raster operation (copy on painters
  // without raster operations, such as PDF and printers) and the pen.
  bool Prepare(int32_t width);

  QPainter* dc_ = nullptr;
  bool paper_ = false;
  int rop_ = 0;
  rgb_t color_ = 0;
  rgb_t brush_color_ = 0;
  int pen_style_ = 0;
  int attr1_ = 0, attr2_ = 0, attr3_ = 0;
};

// The engine's 32 colours, copied when constructed.
class CColorTable {
 public:
  CColorTable();
  // A negative index gives entry 0, an index of 32 or more entry 31.
  rgb_t GetColor(int index) const;
  void SetColor(int index, rgb_t rgb);
  // |red a - red b| + |green a - green b| + |blue a - blue b|.
  static int Distance(rgb_t a, rgb_t b);
  // The first entry at the smallest distance; the search stops at an exact match.
  int FindNearest(rgb_t rgb) const;

 private:
  rgb_t colors_[COLOR_COUNT];
};

// Maps the design rectangle (x0, y0)-(x1, y1) into the target rectangle of the
// painter's device, y up, keeping the aspect ratio and centring the picture.
// A degenerate rectangle is taken as one design unit wide.
void qt_map_design_rect(QPainter& painter, const QRectF& target, int32_t x0, int32_t y0, int32_t x1,
                        int32_t y1);
