/*
 * Holds the state that every drawing call depends on: pixel buffer, palette, clip, dirty box and
 * the mapping from design units to pixels. Drawing maps its coordinates, writes palette indices
 * inside the clip and grows the dirty box, which Blit later cuts to the bitmap and hands out.
 * Resize replaces the buffer and resets clip and dirty box. Origin, scale and far corner are tied
 * together, so changing one recomputes another.
 */
#include "host/raster.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "host/draw_context.h"
#include "libs/pforce/clock.h"

namespace {

// Needed for the far corner: 32767 pixels at a large scale exceed 32 bits even after the division
// by 100.
int32_t clamp32(int64_t v) {
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// Squared distance; the root is left out because SetColor only compares distances.
int64_t color_distance(rgb_t a, rgb_t b) {
  int64_t dr = rgb_red(a) - rgb_red(b);
  int64_t dg = rgb_green(a) - rgb_green(b);
  int64_t db = rgb_blue(a) - rgb_blue(b);
  return dr * dr + dg * dg + db * db;
}

}  // namespace

CRasterSurface::CRasterSurface(int bits_per_pixel) : bits_per_pixel_(bits_per_pixel) {
  LoadPalette();
  color_listener_add(&CRasterSurface::ColorChanged, this);
  Resize(32, 32);
}

CRasterSurface::~CRasterSurface() { color_listener_remove(&CRasterSurface::ColorChanged, this); }

void CRasterSurface::LoadPalette() {
  palette_.fill(0);
  palette_[0] = background_rgb_get();
  for (int i = 1; i < COLOR_COUNT; ++i) palette_[i] = color_rgb_get(i);
  cache_valid_ = false;
  ++palette_serial_;
}

void CRasterSurface::ColorChanged(void* self, int index) {
  auto* s = static_cast<CRasterSurface*>(self);
  if (index == COLOR_BACKGROUND) {
    s->SetBackground(background_rgb_get());
  } else if (index > 0 && index < COLOR_COUNT) {
    s->palette_[index] = color_rgb_get(index);
    // The changed entry may now be nearer to the cached colour, or no longer the nearest, so the
    // next SetColor must search again.
    s->cache_valid_ = false;
    ++s->palette_serial_;
  }
}

// The sizes drop to 0 before SetClip, which copies them into the clip bounds; the empty clip then
// makes the fill routines reject every pixel.
void CRasterSurface::Fail() {
  bits_.clear();
  bits_.shrink_to_fit();
  row_ = 0;
  height_ = 0;
  dirty_ = false;
  SetClip(nullptr);
}

bool CRasterSurface::Resize(int width, int height) {
  // A row batch not drawn yet is dropped with the old bitmap.
  batch_lines_ = 0;
  // RowLineAdd resizes this vector and relies on new words being zero; bits left over would be
  // drawn with the next batch.
  batch_bits_.clear();
  if (width <= 0 || height <= 0 || width > RASTER_MAX_SIZE || height > RASTER_MAX_SIZE) {
    Fail();
    return false;
  }
  // Widths 33 to 36 all give 36, so a change among them reuses the buffer.
  int row = (width + 3) & ~3;
  if (row == row_ && height == height_ && !bits_.empty()) {
    // The clip must end first, or Clear would wipe only the part inside it.
    SetClip(nullptr);
    Clear(0);
    UpdateFarCorner();
    return true;
  }
  try {
    std::vector<uint8_t> fresh(static_cast<size_t>(row) * static_cast<size_t>(height), 0);
    bits_.swap(fresh);
  } catch (const std::bad_alloc&) {
    Fail();
    return false;
  }
  row_ = row;
  height_ = height;
  SetClip(nullptr);
  Clear(0);
  UpdateFarCorner();
  return true;
}

void CRasterSurface::SetBackground(rgb_t rgb) {
  rgb &= 0xFFFFFFu;
  if (palette_[0] == rgb) return;
  palette_[0] = rgb;
  cache_valid_ = false;
  ++palette_serial_;
}

// The far edges are clamped from the near ones upward, so a reversed rectangle becomes empty: x0 =
// 50, x1 = 20 gives 50 to 50.
void CRasterSurface::SetClip(const raster_rect* clip) {
  clipped_ = clip != nullptr;
  if (!clip) {
    clip_x0_ = clip_y0_ = 0;
    clip_x1_ = row_;
    clip_y1_ = height_;
    return;
  }
  clip_x0_ = std::clamp<int64_t>(clip->x0, 0, row_);
  clip_y0_ = std::clamp<int64_t>(clip->y0, 0, height_);
  clip_x1_ = std::clamp<int64_t>(clip->x1, clip_x0_, row_);
  clip_y1_ = std::clamp<int64_t>(clip->y1, clip_y0_, height_);
}

void CRasterSurface::Clear(int index) {
  if (bits_.empty()) return;
  if (clipped_) {
    if (clip_x1_ <= clip_x0_ || clip_y1_ <= clip_y0_) return;
    for (int64_t y = clip_y0_; y < clip_y1_; ++y)
      std::memset(bits_.data() + static_cast<size_t>(y) * row_ + static_cast<size_t>(clip_x0_),
                  index & 255, static_cast<size_t>(clip_x1_ - clip_x0_));
    // Dirty edges are inclusive while clip edges are exclusive, hence the -1.
    AddDirtyBox(clip_x0_, clip_y0_, clip_x1_ - 1, clip_y1_ - 1);
    return;
  }
  std::memset(bits_.data(), index & 255, bits_.size());
  dirty_ = true;
  dirty_left_ = 0;
  dirty_top_ = 0;
  dirty_right_ = row_ - 1;
  dirty_bottom_ = height_ - 1;
}

int CRasterSurface::Pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= row_ || y >= height_) return -1;
  return bits_[static_cast<size_t>(y) * row_ + x];
}

void CRasterSurface::SetPixel(int32_t x, int32_t y) {
  int64_t px = MapX(x), py = MapY(y);
  if (px >= clip_x0_ && py >= clip_y0_ && px < clip_x1_ && py < clip_y1_)
    bits_[static_cast<size_t>(py) * row_ + static_cast<size_t>(px)] = color_index_;
  AddDirtyPoint(px, py);
}

void CRasterSurface::SetColor(rgb_t rgb) {
  rgb &= 0xFFFFFFu;
  if (cache_valid_ && cache_rgb_ == rgb) {
    color_index_ = cache_index_;
    return;
  }
  int best = 0;
  int64_t best_d = color_distance(palette_[0], rgb);
  // An exact match ends the search, and the strict comparison below keeps the lower index on a
  // tie.
  for (int i = 1; i < PaletteSize() && best_d != 0; ++i) {
    int64_t d = color_distance(palette_[i], rgb);
    if (d < best_d) {
      best = i;
      best_d = d;
    }
  }
  cache_valid_ = true;
  cache_rgb_ = rgb;
  cache_index_ = static_cast<uint8_t>(best);
  color_index_ = cache_index_;
}

void CRasterSurface::SetRop(int rop) { rop_ = rop; }

bool CRasterSurface::DirtyRect(int64_t* left, int64_t* top, int64_t* right, int64_t* bottom) const {
  if (!dirty_) return false;
  if (left) *left = dirty_left_;
  if (top) *top = dirty_top_;
  if (right) *right = dirty_right_;
  if (bottom) *bottom = dirty_bottom_;
  return true;
}

bool CRasterSurface::Blit(raster_rect* copy) {
  if (bits_.empty()) return false;
  raster_rect r{0, 0, row_, height_};
  if (dirty_) {
    r.x0 = static_cast<int>(std::clamp<int64_t>(dirty_left_, 0, row_));
    r.y0 = static_cast<int>(std::clamp<int64_t>(dirty_top_, 0, height_));
    // Turns the inclusive edge into an exclusive one: a pixel set at column 0 marks -1 to 1 and
    // yields 0 to 2. A box wholly outside yields an empty rectangle, still with true.
    r.x1 = static_cast<int>(std::clamp<int64_t>(dirty_right_ + 1, 0, row_));
    r.y1 = static_cast<int>(std::clamp<int64_t>(dirty_bottom_ + 1, 0, height_));
    if (r.x1 < r.x0) r.x1 = r.x0;
    if (r.y1 < r.y0) r.y1 = r.y0;
    dirty_ = false;
  }
  if (copy) *copy = r;
  return true;
}

bool CRasterSurface::BlitTimed(int n, raster_rect* copy) {
  if (clock_hundredths() < deadline_) return false;
  // Counts from now, not from the old deadline, so a late call causes no burst of catch-up copies.
  SetDeadline(n);
  return Blit(copy);
}

void CRasterSurface::SetDeadline(int n) { deadline_ = clock_hundredths() + int64_t(n) * 10; }

// Keeps the far corner and refits the scale, whereas SetScale keeps the origin and moves the far
// corner.
raster_point CRasterSurface::SetOriginXY(int32_t x, int32_t y) {
  raster_point old{origin_x_, origin_y_};
  origin_x_ = x;
  origin_y_ = y;
  FitScale();
  return old;
}

raster_point CRasterSurface::SetOrigin(raster_point p) { return SetOriginXY(p.x, p.y); }

void CRasterSurface::FitScale() {
  if (row_ <= 0 || height_ <= 0) return;
  // At least 1, since a surface one row high would otherwise divide by zero.
  int64_t w = std::max(row_ - 1, 1);
  int64_t h = std::max(height_ - 1, 1);
  int64_t sx = (int64_t(far_x_) - origin_x_) * 100 / w;
  int64_t sy = (int64_t(far_y_) - origin_y_) * 100 / h;
  if (sy < 0) sy = -sy;
  // With 32 by 32 pixels, origin (-31, 0) and far corner (31, 31), the axes give 200 and 100, so
  // the scale is 200. The floor of 1 keeps scale_ usable as a divisor.
  int64_t s = std::max<int64_t>({sx, sy, 1});
  scale_ = static_cast<int32_t>(std::min<int64_t>(s, INT32_MAX));
  ScaleChanged();
}

void CRasterSurface::UpdateFarCorner() {
  int64_t w = std::max(row_ - 1, 0);
  int64_t h = std::max(height_ - 1, 0);
  far_x_ = clamp32(origin_x_ + w * scale_ / 100);
  far_y_ = clamp32(origin_y_ + h * scale_ / 100);
}

void CRasterSurface::SetScale(int32_t scale) {
  scale_ = scale < 1 ? 1 : scale;
  ScaleChanged();
  UpdateFarCorner();
}

int CRasterSurface::SetFlipY(int flag) {
  int old = flip_;
  flip_ = flag ? 1 : 0;
  return old;
}

// The position is stored in pixels, so a later change of origin or scale does not move the start
// of the next LineTo.
void CRasterSurface::MoveTo(int32_t x, int32_t y) {
  target_x_ = MapX(x);
  target_y_ = MapY(y);
}

void CRasterSurface::LineTo(int32_t x, int32_t y) {
  int64_t px = MapX(x), py = MapY(y);
  if (target_)
    target_->Line(static_cast<int32_t>(target_x_), static_cast<int32_t>(target_y_),
                  static_cast<int32_t>(px), static_cast<int32_t>(py), 1);
  target_x_ = px;
  target_y_ = py;
}
