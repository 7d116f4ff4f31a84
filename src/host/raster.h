// The off-screen 8-bit raster surface the main view draws into.
//
// One byte per pixel holds a palette index. Rows are stored top row first,
// each `RowLength()` bytes long (the width raised to a multiple of 4), so the
// front end can show the buffer as an indexed image without copying it. The
// palette has 32 entries: entry 0 is the background, entries 1..31 are the
// engine colours 1..31; it follows every change of the colour table.
//
// The surface maps design units to pixels (origin, scale in design units per
// 100 pixels, optional flip of y), keeps the dirty rectangle that the next
// copy to the window needs, the current palette index and raster operation,
// and carries the software rasteriser (host/rasterizer.h). Nothing is ever
// written outside the buffer, whatever the coordinates.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "host/colors.h"

class draw_context_if;

struct raster_point {
  int32_t x, y;
};

// A pixel rectangle; x1 and y1 are exclusive.
struct raster_rect {
  int x0, y0, x1, y1;
};

// A pixel position of the rasteriser's polygon routine.
struct raster_pixel {
  int64_t x, y;
};

// Mapped pixel coordinates and lengths are limited to +-2^28: far beyond any
// surface, and small enough that every product of the rasteriser fits 64 bits.
constexpr int64_t RASTER_COORD_LIMIT = int64_t(1) << 28;
// The largest width or height of a surface.
constexpr int RASTER_MAX_SIZE = 32768;

// Raster operations on a pixel p with the colour index c.
enum : int {
  RASTER_ROP_XOR = 7,     // p ^ c
  RASTER_ROP_ERASE = 12,  // p & ~c
  RASTER_ROP_COPY = 13,   // c
  RASTER_ROP_MERGE = 15,  // p | c
};

class CRasterSurface {
 public:
  // Origin (0, 0), far corner (1000, 1000), scale 100, flip off, fill flag
  // set, no dirty rectangle, a first bitmap of 32 by 32.
  explicit CRasterSurface(int bits_per_pixel = 8);
  ~CRasterSurface();
  CRasterSurface(const CRasterSurface&) = delete;
  CRasterSurface& operator=(const CRasterSurface&) = delete;

  // ---- Bitmap ----------------------------------------------------------------
  // The row length becomes the width raised to a multiple of 4. The same size
  // again only clears. A size out of range (0 or less, above RASTER_MAX_SIZE)
  // or a failed allocation leaves a surface of size 0 and returns false.
  bool Resize(int width, int height);
  // The background colour (palette entry 0); the pixels are kept.
  void SetBackground(rgb_t rgb);
  // Every pixel becomes the index; the whole bitmap becomes dirty. While a
  // clip rectangle is set, only its pixels (and it becomes dirty).
  void Clear(int index);
  // A clip rectangle within which alone every later drawing and Clear write
  // pixels (cut to the bitmap; an empty rectangle writes nothing); nullptr
  // ends the clipping. The pixels drawn inside are those the same drawing
  // gives without it: the rasteriser clips its pixel runs, not the shapes.
  // Resize ends the clipping too.
  void SetClip(const raster_rect* clip);
  bool Clipped() const { return clipped_; }
  // The mapped pixel becomes the current colour index (a plain store, whatever
  // the raster operation); the dirty rectangle grows by one pixel around it.
  void SetPixel(int32_t x, int32_t y);

  int Width() const { return row_; }  // the row length
  int Height() const { return height_; }
  int RowLength() const { return row_; }
  int BitsPerPixel() const { return bits_per_pixel_; }
  const uint8_t* Bits() const { return bits_.data(); }
  uint8_t* Bits() { return bits_.data(); }
  // The palette index at a pixel; -1 outside the bitmap.
  int Pixel(int x, int y) const;

  // ---- Palette and colour ------------------------------------------------------
  // 256 entries; entries from PaletteSize() on are black and never drawn.
  const rgb_t* Palette() const { return palette_.data(); }
  int PaletteSize() const { return 32; }
  // Changes whenever a palette entry changed.
  uint32_t PaletteSerial() const { return palette_serial_; }
  rgb_t Background() const { return palette_[0]; }
  // The current colour: the palette entry nearest to rgb (the lower index on
  // a tie). The last colour asked for and its index are cached.
  void SetColor(rgb_t rgb);
  int ColorIndex() const { return color_index_; }
  // RASTER_ROP_*; other values draw as copy.
  void SetRop(int rop);
  int Rop() const { return rop_; }
  // Fill flag: solid wide lines get semicircular caps.
  void SetFill(bool fill) { fill_ = fill; }
  bool Fill() const { return fill_; }

  // ---- Dirty rectangle and copies to the window ------------------------------
  void AddDirtyPoint(int64_t px, int64_t py) {
    px = ClampDirty(px);
    py = ClampDirty(py);
    AddDirtyBox(px - 1, py - 1, px + 1, py + 1);
  }
  void AddDirtyLine(int64_t px1, int64_t py1, int64_t px2, int64_t py2, int64_t width) {
    const int64_t h = ClampDirty(width) / 2 + 1;
    AddDirtyBox(ClampDirty(std::min(px1, px2)) - h - 1, ClampDirty(std::min(py1, py2)) - h - 1,
                ClampDirty(std::max(px1, px2)) + h, ClampDirty(std::max(py1, py2)) + h);
  }
  bool HasDirty() const { return dirty_; }
  // The dirty rectangle (not clipped to the bitmap); false when there is none.
  bool DirtyRect(int64_t* left, int64_t* top, int64_t* right, int64_t* bottom) const;
  // False without a bitmap. Otherwise hands out the part to copy to the window
  // (the dirty rectangle within the bitmap, or the whole bitmap when nothing
  // is marked), empties the dirty rectangle and returns true. The caller
  // presents that part.
  bool Blit(raster_rect* copy);
  // False while the clock has not reached the deadline; otherwise the deadline
  // moves n x 100 ms ahead and Blit runs.
  bool BlitTimed(int n, raster_rect* copy);
  // The next timed copy not before now + n x 100 ms.
  void SetDeadline(int n);

  // ---- Mapping ----------------------------------------------------------------
  raster_point SetOriginXY(int32_t x, int32_t y);  // returns the old origin
  raster_point SetOrigin(raster_point p);
  raster_point Origin() const { return {origin_x_, origin_y_}; }
  // Scale from the far corner: the larger of the two axes, at least 1.
  void FitScale();
  // Far corner = origin + (size - 1) x scale / 100 on both axes.
  void UpdateFarCorner();
  void SetScale(int32_t scale);  // at least 1; recomputes the far corner
  int32_t Scale() const { return scale_; }
  int SetFlipY(int flag);  // returns the old flag
  int FlipY() const { return flip_; }
  raster_point GetFarCorner() const { return {far_x_, far_y_}; }
  // Design units to pixels, truncating toward zero; y flipped when set.
  int64_t MapX(int64_t x) const { return Saturate(DivScale((x - origin_x_) * 100)); }
  int64_t MapY(int64_t y) const {
    const int64_t py = Saturate(DivScale((y - origin_y_) * 100));
    return flip_ ? height_ - py - 1 : py;
  }
  int64_t MapLen(int64_t len) const { return Saturate(DivScale(len * 100)); }
  // The design values lo..hi that MapX maps to the column px (CellX) or MapY
  // to the row py (CellY, the flip included); lo > hi where none does or
  // where the pixel is a saturation limit. A caller that maps many nearby
  // points keeps the cell of the last one and maps a point inside it without
  // a division.
  void CellX(int64_t px, int64_t* lo, int64_t* hi) const { Cell(px, origin_x_, lo, hi); }
  void CellY(int64_t py, int64_t* lo, int64_t* hi) const {
    Cell(flip_ ? height_ - py - 1 : py, origin_y_, lo, hi);
  }

  // Mapped moves and lines on a target context (the context draws, in pixels).
  void SetTargetDC(draw_context_if* target) { target_ = target; }
  void MoveTo(int32_t x, int32_t y);
  void LineTo(int32_t x, int32_t y);

  // ---- Rasteriser (host/rasterizer.cpp) ---------------------------------------
  // Design-unit entries.
  void DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t width, bool solid);
  void DrawRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, bool filled);
  // Angles in 1/64 degree; a negative sweep turns the other way.
  void DrawArc(int32_t cx, int32_t cy, int32_t radius, int32_t start, int32_t sweep, int32_t width);
  void DrawCircle(int32_t cx, int32_t cy, int32_t radius, bool solid);
  // Pixel-level routines (pixel (0, 0) top left, rows downward).
  void LinePixels(int64_t x1, int64_t y1, int64_t x2, int64_t y2, int64_t width, bool solid);
  void DiscPixels(int64_t cx, int64_t cy, int64_t r);
  // A convex polygon: filled when solid, else its outline.
  void PolygonPixels(const raster_pixel* points, int count, bool solid);
  void StadiumPixels(int64_t cx, int64_t cy, int64_t ex, int64_t ey, int64_t r);
  // Thin lines along one pixel row, drawn as one batch: RowLineAdd takes what
  // LinePixels takes for a line whose ends share a row and whose width is at
  // most 1, RowLineFlush draws what was added. Lines of one row under one
  // colour and raster operation commute (exclusive or: each pixel changes
  // when an odd number of lines cover it; the other operations: when any
  // line covers it), so the batch writes each pixel of the row once, with
  // the pixels and the dirty rectangle of the lines drawn one by one. A line
  // on another row or of another width flushes the batch first; the caller
  // flushes before it changes the colour or the raster operation, resizes
  // the surface, draws anything else or reads the pixels.
  void RowLineAdd(int64_t x1, int64_t x2, int64_t y, int64_t width);
  void RowLineFlush();
  // While a record is given, each batch drawn is appended to it (its row,
  // width, bounds and spans); nullptr ends the recording. RowLinesReplay
  // draws a record again: the pixels and dirty rectangle of its batches,
  // under the raster operation it was made under (an odd cover and any
  // cover give other spans) and the current colour.
  void RowLineRecord(std::vector<int64_t>* record) { batch_record_ = record; }
  void RowLinesReplay(const std::vector<int64_t>& record);

 private:
  static void ColorChanged(void* self, int index);
  void LoadPalette();
  void Fail();

  // Dirty coordinates stay a little beyond the mapped range.
  static int64_t ClampDirty(int64_t v) {
    constexpr int64_t lim = RASTER_COORD_LIMIT * 4;
    return v > lim ? lim : (v < -lim ? -lim : v);
  }
  void AddDirtyBox(int64_t l, int64_t t, int64_t r, int64_t b) {
    if (!dirty_) {
      dirty_ = true;
      dirty_left_ = l;
      dirty_top_ = t;
      dirty_right_ = r;
      dirty_bottom_ = b;
      return;
    }
    dirty_left_ = std::min(dirty_left_, l);
    dirty_top_ = std::min(dirty_top_, t);
    dirty_right_ = std::max(dirty_right_, r);
    dirty_bottom_ = std::max(dirty_bottom_, b);
  }

  // n / scale_ truncated toward zero, as the integer division gives it: an
  // estimate through the reciprocal of the scale, then corrected until the
  // remainder lies where the division leaves it, so the result is the same
  // for every n (the estimate only saves the division on a hot path).
  int64_t DivScale(int64_t n) const {
    if (n > DIV_EXACT_LIMIT || n < -DIV_EXACT_LIMIT) return n / scale_;
    const int64_t d = scale_;
    int64_t q = static_cast<int64_t>(static_cast<double>(n) * inv_scale_);
    int64_t r = n - q * d;
    if (n >= 0) {
      while (r < 0) --q, r += d;
      while (r >= d) ++q, r -= d;
    } else {
      while (r > 0) ++q, r -= d;
      while (r <= -d) --q, r += d;
    }
    return q;
  }
  // The values v with (v - origin) * 100 / scale (truncated) equal to p.
  void Cell(int64_t p, int64_t origin, int64_t* lo, int64_t* hi) const {
    if (p >= RASTER_COORD_LIMIT || p <= -RASTER_COORD_LIMIT) {
      *lo = 1;
      *hi = 0;
      return;
    }
    const int64_t s = scale_;
    // The numerators whose truncated quotient is p.
    const int64_t nlo = p > 0 ? p * s : (p < 0 ? p * s - s + 1 : 1 - s);
    const int64_t nhi = p > 0 ? p * s + s - 1 : (p < 0 ? p * s : s - 1);
    // v - origin from ceil(nlo / 100) to floor(nhi / 100).
    *lo = origin + (nlo >= 0 ? (nlo + 99) / 100 : -(-nlo / 100));
    *hi = origin + (nhi >= 0 ? nhi / 100 : -((-nhi + 99) / 100));
  }
  static int64_t Saturate(int64_t v) {
    return v > RASTER_COORD_LIMIT ? RASTER_COORD_LIMIT
                                  : (v < -RASTER_COORD_LIMIT ? -RASTER_COORD_LIMIT : v);
  }
  // Below this size a numerator is a double without rounding and the
  // estimate is off by at most one step.
  static constexpr int64_t DIV_EXACT_LIMIT = int64_t(1) << 50;
  void ScaleChanged() { inv_scale_ = 1.0 / static_cast<double>(scale_); }

  // Rasteriser helpers; every one clips to the bitmap (and the clip
  // rectangle: FillSpan and FillSteps write every pixel the rasteriser
  // draws).
  void FillSpan(int64_t x, int64_t y, int64_t n);
  void FillColumn(int64_t x, int64_t y, int64_t n);
  void FillDiagonal(int64_t x, int64_t y, int64_t n, bool to_left);
  void FillSteps(int64_t x, int64_t y, int64_t n, int64_t dx);
  void ThinLine(int64_t x1, int64_t y1, int64_t x2, int64_t y2, int64_t width);
  void DiscRows(int64_t cx, int64_t cy, int64_t r, int64_t hx, int64_t hy);

  int bits_per_pixel_;
  std::vector<uint8_t> bits_;
  int row_ = 0;
  int height_ = 0;
  // The pixels that may be written: the bitmap, or the clip rectangle within
  // it (x1 and y1 exclusive).
  bool clipped_ = false;
  int64_t clip_x0_ = 0, clip_y0_ = 0, clip_x1_ = 0, clip_y1_ = 0;

  bool dirty_ = false;
  int64_t dirty_left_ = 0, dirty_top_ = 0, dirty_right_ = 0, dirty_bottom_ = 0;

  bool fill_ = true;
  uint8_t color_index_ = 0;
  // The batch of RowLineAdd: its lines, row and width, the bounds of its
  // lines and the row's pixels to draw, a bit each.
  int64_t batch_lines_ = 0;
  int64_t batch_y_ = 0, batch_width_ = 0;
  int64_t batch_left_ = 0, batch_right_ = 0;
  std::vector<uint64_t> batch_bits_;
  std::vector<int64_t>* batch_record_ = nullptr;
  int rop_ = RASTER_ROP_COPY;

  int32_t origin_x_ = 0, origin_y_ = 0;
  int32_t far_x_ = 1000, far_y_ = 1000;
  int32_t scale_ = 100;
  double inv_scale_ = 0.01;  // 1 / scale_
  int flip_ = 0;

  std::array<rgb_t, 256> palette_{};
  uint32_t palette_serial_ = 0;
  bool cache_valid_ = false;
  rgb_t cache_rgb_ = 0;
  uint8_t cache_index_ = 0;

  int64_t deadline_ = 0;  // clock hundredths

  draw_context_if* target_ = nullptr;
  int64_t target_x_ = 0, target_y_ = 0;
};
