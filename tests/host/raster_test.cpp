#include "host/raster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "host/colors.h"
#include "host/draw_context.h"
#include "libs/pforce/clock.h"
#include "libs/rtl/basetypes.h"

namespace {

TEST(RasterSurface, StartsWith32By32AndTheDefaults) {
  CRasterSurface s;
  EXPECT_EQ(s.Width(), 32);
  EXPECT_EQ(s.Height(), 32);
  EXPECT_EQ(s.Scale(), 100);
  EXPECT_EQ(s.FlipY(), 0);
  EXPECT_TRUE(s.Fill());
  EXPECT_EQ(s.Origin().x, 0);
  EXPECT_EQ(s.Palette()[0], background_rgb_get());
  for (int i = 1; i < 32; ++i) EXPECT_EQ(s.Palette()[i], color_rgb_get(i)) << i;
}

TEST(RasterSurface, ResizeRoundsTheRowAndTheSameSizeOnlyClears) {
  CRasterSurface s;
  ASSERT_TRUE(s.Resize(101, 50));
  EXPECT_EQ(s.RowLength(), 104);
  EXPECT_EQ(s.Height(), 50);
  const uint8_t* bits = s.Bits();
  s.SetColor(color_rgb_get(3));
  s.DrawRect(0, 0, 50, 20, true);
  EXPECT_EQ(s.Pixel(10, 10), 3);
  s.Blit(nullptr);
  ASSERT_TRUE(s.Resize(101, 50));
  EXPECT_EQ(s.Bits(), bits);  // the same bitmap
  EXPECT_EQ(s.Pixel(10, 10), 0);
  EXPECT_TRUE(s.HasDirty());
  ASSERT_TRUE(s.Resize(104, 50));  // the same row length
  EXPECT_EQ(s.Bits(), bits);
}

TEST(RasterSurface, BadSizeLeavesAnEmptySurfaceThatDrawsNothing) {
  for (auto wh : {std::pair{0, 10}, std::pair{10, -1}, std::pair{RASTER_MAX_SIZE + 1, 4}}) {
    CRasterSurface s;
    EXPECT_FALSE(s.Resize(wh.first, wh.second));
    EXPECT_EQ(s.Width(), 0);
    EXPECT_EQ(s.Height(), 0);
    raster_rect r{};
    EXPECT_FALSE(s.Blit(&r));
    s.DrawLine(0, 0, 10, 10, 5, true);
    s.DrawCircle(3, 3, 10, true);
    s.DrawRect(0, 0, 5, 5, true);
    s.DrawArc(3, 3, 5, 0, ANGLE_FULL, 3);
    s.SetPixel(1, 1);
    s.Clear(5);
    s.FitScale();
    EXPECT_EQ(s.Scale(), 100);
  }
}

TEST(RasterSurface, MappingTable) {
  CRasterSurface s;
  s.Resize(800, 600);
  s.SetScale(100);
  s.SetFlipY(1);
  EXPECT_EQ(s.MapX(10), 10);
  EXPECT_EQ(s.MapY(0), 599);
  EXPECT_EQ(s.MapY(599), 0);
  s.SetFlipY(0);
  s.SetScale(250);
  EXPECT_EQ(s.MapX(1000), 400);
  EXPECT_EQ(s.MapX(-1), 0);   // truncation toward zero
  EXPECT_EQ(s.MapX(-3), -1);  // outside
  EXPECT_EQ(s.MapLen(25), 10);
  s.SetOriginXY(-500, 200);
  s.SetScale(50);
  EXPECT_EQ(s.MapX(-500), 0);
  EXPECT_EQ(s.MapX(-400), 200);
  EXPECT_EQ(s.MapY(210), 20);
  // Far outside coordinates saturate instead of overflowing.
  s.SetScale(1);
  EXPECT_EQ(s.MapX(INT32_MAX), RASTER_COORD_LIMIT);
  EXPECT_EQ(s.MapX(INT32_MIN), -RASTER_COORD_LIMIT);
}

// The mapping divides by the scale without a division instruction; every
// result equals the integer division (truncation toward zero) with
// saturation: quotients just below and above a whole number, negative
// numerators, scales from 1 to the largest, and numerators beyond the range
// the short way covers.
TEST(RasterSurface, MappingEqualsTheIntegerDivision) {
  auto sat = [](int64_t v) { return std::clamp(v, -RASTER_COORD_LIMIT, RASTER_COORD_LIMIT); };
  CRasterSurface s;
  s.Resize(640, 480);
  uint64_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    return seed >> 11;
  };
  for (int32_t scale : {1, 2, 3, 7, 99, 100, 101, 127, 250, 999, 12345, 1 << 20, 123456789,
                        INT32_MAX - 1, INT32_MAX}) {
    for (int32_t origin : {0, -777, 1 << 30, INT32_MIN}) {
      const int32_t oy = origin / 3;
      s.SetOriginXY(origin, oy);
      s.SetScale(scale);
      ASSERT_EQ(s.Scale(), scale);
      std::vector<int64_t> xs = {0,
                                 1,
                                 -1,
                                 INT32_MAX,
                                 INT32_MIN,
                                 int64_t(1) << 47,
                                 -(int64_t(1) << 47),
                                 int64_t(1) << 55,
                                 -(int64_t(1) << 55)};
      // Numerators at whole multiples of the scale and one either side.
      for (int64_t k : {int64_t(1), int64_t(3), int64_t(1000), int64_t(1) << 20, int64_t(1) << 40})
        for (int64_t sign : {-1, 1}) {
          if (k > (int64_t(1) << 54) / scale) continue;
          for (int64_t d : {-1, 0, 1}) {
            const int64_t n = sign * k * scale + d;
            xs.push_back(origin + n / 100);
            xs.push_back(origin + n / 100 + 1);
          }
        }
      for (int i = 0; i < 200; ++i)
        xs.push_back(int64_t(next() % (uint64_t(1) << 41)) - (int64_t(1) << 40));
      for (int64_t x : xs) {
        if (x > (int64_t(1) << 56) || x < -(int64_t(1) << 56)) continue;
        const int64_t want_x = sat((x - origin) * 100 / scale);
        ASSERT_EQ(s.MapX(x), want_x) << x << " scale " << scale << " origin " << origin;
        const int64_t want_y = sat((x - oy) * 100 / scale);
        ASSERT_EQ(s.MapY(x), want_y) << x;
        ASSERT_EQ(s.MapLen(x), sat(x * 100 / scale)) << x;
        // The cell of the pixel holds x unless the pixel is a limit; its
        // ends map to it and the values just beyond them do not.
        for (int flip : {0, 1}) {
          s.SetFlipY(flip);
          const int64_t px = s.MapX(x), py = s.MapY(x);
          int64_t lo, hi;
          s.CellX(px, &lo, &hi);
          if (std::abs(px) == RASTER_COORD_LIMIT) {
            EXPECT_GT(lo, hi) << x;
          } else {
            ASSERT_TRUE(lo <= x && x <= hi) << x << " scale " << scale << " origin " << origin;
            EXPECT_EQ(s.MapX(lo), px);
            EXPECT_EQ(s.MapX(hi), px);
            EXPECT_NE(s.MapX(lo - 1), px);
            EXPECT_NE(s.MapX(hi + 1), px);
          }
          s.CellY(py, &lo, &hi);
          if (lo <= hi) {
            ASSERT_TRUE(lo <= x && x <= hi) << x << " flip " << flip;
            EXPECT_EQ(s.MapY(lo), py);
            EXPECT_EQ(s.MapY(hi), py);
            EXPECT_NE(s.MapY(lo - 1), py);
            EXPECT_NE(s.MapY(hi + 1), py);
          } else {
            EXPECT_EQ(std::abs(flip ? 480 - py - 1 : py), RASTER_COORD_LIMIT) << x;
          }
        }
        s.SetFlipY(0);
      }
      // Where a pixel is narrower than a design unit most pixels have no
      // cell; where it is wider every one between the limits has one.
      for (int64_t px : {int64_t(-3), int64_t(0), int64_t(1), int64_t(5)}) {
        int64_t lo, hi;
        s.CellX(px, &lo, &hi);
        if (scale >= 100) {
          EXPECT_LE(lo, hi) << px << " scale " << scale;
        }
        for (int64_t v = lo; v <= hi && v < lo + 3; ++v) EXPECT_EQ(s.MapX(v), px);
      }
      s.SetFlipY(1);
      EXPECT_EQ(s.MapY(12345), 480 - sat((12345 - int64_t(oy)) * 100 / scale) - 1);
      s.SetFlipY(0);
    }
  }
}

TEST(RasterSurface, FarCornerUsesSizeMinusOne) {
  CRasterSurface s;
  s.Resize(200, 100);
  s.SetOriginXY(1000, 2000);
  s.SetFlipY(1);
  s.SetScale(300);
  EXPECT_EQ(s.GetFarCorner().x, 1000 + 199 * 3);
  EXPECT_EQ(s.GetFarCorner().y, 2000 + 99 * 3);
  // The far corner is the design point of the top right pixel.
  EXPECT_EQ(s.MapX(s.GetFarCorner().x), 199);
  EXPECT_EQ(s.MapY(s.GetFarCorner().y), 0);
  s.SetFlipY(0);
  s.SetScale(100);
  EXPECT_EQ(s.GetFarCorner().y, 2000 + 99);
  // A new origin keeps the far corner and fits the scale to it.
  s.SetScale(400);  // far corner (1796, 2396)
  s.SetOriginXY(1000 + 199 * 2, 2000);
  EXPECT_EQ(s.Scale(), 400);  // the y extent still needs 400
  s.SetScale(-5);
  EXPECT_EQ(s.Scale(), 1);
}

TEST(RasterSurface, BlitCopiesTheDirtyPartOrEverything) {
  CRasterSurface s;
  s.Resize(64, 48);
  raster_rect r{};
  s.Clear(0);
  ASSERT_TRUE(s.Blit(&r));
  EXPECT_EQ(r.x0, 0);
  EXPECT_EQ(r.y0, 0);
  EXPECT_EQ(r.x1, 64);
  EXPECT_EQ(r.y1, 48);
  EXPECT_FALSE(s.HasDirty());
  ASSERT_TRUE(s.Blit(&r));  // nothing marked: everything again
  EXPECT_EQ(r.x1 - r.x0, 64);
  EXPECT_EQ(r.y1 - r.y0, 48);

  s.SetPixel(0, 0);  // the top row counts as dirty too
  ASSERT_TRUE(s.Blit(&r));
  EXPECT_EQ(r.x0, 0);
  EXPECT_EQ(r.y0, 0);
  EXPECT_EQ(r.x1, 2);
  EXPECT_EQ(r.y1, 2);

  s.AddDirtyLine(10, 20, 30, 25, 4);  // h = 3: (6, 16)-(33, 28)
  int64_t l, t, rr, b;
  ASSERT_TRUE(s.DirtyRect(&l, &t, &rr, &b));
  EXPECT_EQ(l, 6);
  EXPECT_EQ(t, 16);
  EXPECT_EQ(rr, 33);
  EXPECT_EQ(b, 28);
  s.AddDirtyPoint(100, -7);  // clipped when copied
  ASSERT_TRUE(s.Blit(&r));
  EXPECT_EQ(r.x0, 6);
  EXPECT_EQ(r.y0, 0);
  EXPECT_EQ(r.x1, 64);
  EXPECT_EQ(r.y1, 29);
}

TEST(RasterSurface, BlitTimedAtMostEvery500ms) {
  fake_clock::install(1000);
  CRasterSurface s;
  raster_rect r{};
  EXPECT_TRUE(s.BlitTimed(5, &r));
  fake_clock::advance(30);
  EXPECT_FALSE(s.BlitTimed(5, &r));
  fake_clock::advance(19);
  EXPECT_FALSE(s.BlitTimed(5, &r));
  fake_clock::advance(1);
  EXPECT_TRUE(s.BlitTimed(5, &r));
  s.SetDeadline(20);
  fake_clock::advance(199);
  EXPECT_FALSE(s.BlitTimed(5, &r));
  fake_clock::advance(1);
  EXPECT_TRUE(s.BlitTimed(5, &r));
  fake_clock::uninstall();
}

TEST(RasterSurface, SetColorFindsTheNearestEntryLowerIndexFirst) {
  CRasterSurface s;
  s.SetColor(rgb_make(0, 0, 250));
  EXPECT_EQ(s.ColorIndex(), 1);
  s.SetColor(rgb_make(250, 250, 5));
  EXPECT_EQ(s.ColorIndex(), 14);
  s.SetColor(rgb_make(0, 0, 0));  // the background entry
  EXPECT_EQ(s.ColorIndex(), 0);
  // Colour 20 made equal to colour 3: both entries hold it, the lower wins.
  color_rgb_set(20, color_rgb_get(3));
  s.SetColor(color_rgb_get(3));
  EXPECT_EQ(s.ColorIndex(), 3);
  s.SetColor(rgb_make(1, 2, 3));
  s.SetColor(color_rgb_get(3));  // from the cache
  EXPECT_EQ(s.ColorIndex(), 3);
  color_table_reset();
}

TEST(RasterSurface, PaletteFollowsTheColourTableAndKeepsPixels) {
  CRasterSurface s;
  s.Resize(8, 8);
  s.SetColor(color_rgb_get(4));
  s.DrawRect(0, 0, 8, 8, true);
  uint32_t serial = s.PaletteSerial();
  color_rgb_set(4, rgb_make(10, 20, 30));
  EXPECT_EQ(s.Palette()[4], rgb_make(10, 20, 30));
  EXPECT_NE(s.PaletteSerial(), serial);
  // The cached colour is not used for the old value any more.
  s.SetColor(rgb_make(255, 0, 0));
  EXPECT_NE(s.ColorIndex(), 4);
  background_rgb_set(rgb_make(255, 255, 255));
  EXPECT_EQ(s.Palette()[0], rgb_make(255, 255, 255));
  EXPECT_EQ(s.Pixel(3, 3), 4);
  s.SetBackground(rgb_make(0, 0, 64));
  EXPECT_EQ(s.Background(), rgb_make(0, 0, 64));
  EXPECT_EQ(s.Pixel(3, 3), 4);
  color_table_reset();
}

TEST(RasterSurface, SetPixelIsAPlainStore) {
  CRasterSurface s;
  s.Resize(8, 8);
  s.Clear(6);
  s.SetColor(color_rgb_get(3));
  s.SetRop(RASTER_ROP_XOR);
  s.SetPixel(2, 5);
  EXPECT_EQ(s.Pixel(2, 5), 3);
  s.SetPixel(-1, 5);
  s.SetPixel(8, 5);
  s.SetPixel(2, 100000);
  EXPECT_EQ(s.Pixel(0, 5), 6);
  EXPECT_EQ(s.Pixel(7, 5), 6);
}

struct line_recorder : draw_context_if {
  std::vector<std::vector<int>> lines;
  void SetRop(int) override {}
  void SetColor(rgb_t) override {}
  void SetBrushColor(rgb_t) override {}
  void SetPenStyle(int) override {}
  void SetAttributes(int, int, int) override {}
  void Pixel(int32_t, int32_t) override {}
  void Line(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t w) override {
    lines.push_back({x1, y1, x2, y2, w});
  }
  void Rect(int32_t, int32_t, int32_t, int32_t) override {}
  void Arc(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) override {}
  void Circle(int32_t, int32_t, int32_t) override {}
};

TEST(RasterSurface, MoveToLineToDrawMappedOnTheTarget) {
  CRasterSurface s;
  s.Resize(100, 100);
  s.SetFlipY(1);
  s.SetScale(200);
  line_recorder rec;
  s.LineTo(10, 10);  // no target: nothing
  s.SetTargetDC(&rec);
  s.MoveTo(0, 0);
  s.LineTo(100, 50);
  s.LineTo(0, 50);
  ASSERT_EQ(rec.lines.size(), 2u);
  EXPECT_EQ(rec.lines[0], (std::vector<int>{0, 99, 50, 74, 1}));
  EXPECT_EQ(rec.lines[1], (std::vector<int>{50, 74, 0, 74, 1}));
}

}  // namespace

namespace {

// A mix of every primitive and raster operation, drawn over what is there.
void draw_mix(CRasterSurface& s, unsigned seed) {
  std::srand(seed);
  auto r = [](int n) { return std::rand() % n; };
  const int rops[] = {RASTER_ROP_COPY, RASTER_ROP_XOR, RASTER_ROP_MERGE, RASTER_ROP_ERASE};
  for (int i = 0; i < 60; ++i) {
    s.SetColor(color_rgb_get(1 + r(30)));
    s.SetRop(rops[r(4)]);
    const int32_t x = r(140) - 20, y = r(110) - 20;
    switch (r(7)) {
      case 0:
        s.DrawLine(x, y, r(140) - 20, r(110) - 20, r(12), r(2) != 0);
        break;
      case 1:
        s.DrawRect(x, y, x + r(40), y + r(30), r(2) != 0);
        break;
      case 2:
        s.DrawCircle(x, y, r(25), r(2) != 0);
        break;
      case 3:
        s.DrawArc(x, y, 5 + r(30), r(ANGLE_FULL), r(ANGLE_FULL) - ANGLE_FULL / 2, r(8));
        break;
      case 4:
        s.SetPixel(x, y);
        break;
      case 5:  // a row batch (thin lines along one row)
        s.RowLineAdd(x, x + r(60), y, 1);
        s.RowLineAdd(x + 5, x + 20, y, 1);
        s.RowLineFlush();
        break;
      default:
        s.DrawLine(x, y, x + r(50), y + r(50), 1 + r(3), true);  // a diagonal
        break;
    }
  }
}

std::vector<uint8_t> pixels_of(const CRasterSurface& s) {
  return std::vector<uint8_t>(s.Bits(), s.Bits() + size_t(s.RowLength()) * s.Height());
}

}  // namespace

// A clip rectangle limits every drawing, Clear included, to its pixels:
// inside it the pixels are those of the same drawing without it, outside it
// nothing changes; a rectangle reaching beyond the bitmap is cut to it.
TEST(RasterSurface, AClipRectangleChangesOnlyItsPixelsAndThoseAsWithoutIt) {
  const raster_rect clips[] = {
      {10, 20, 60, 70}, {-30, -5, 25, 200}, {90, 0, 400, 9}, {5, 5, 5, 40}};
  for (unsigned seed = 1; seed <= 12; ++seed) {
    for (const raster_rect& c : clips) {
      SCOPED_TRACE(testing::Message() << "seed " << seed << " clip " << c.x0 << "," << c.y0);
      CRasterSurface plain, clipped;
      for (CRasterSurface* s : {&plain, &clipped}) {
        ASSERT_TRUE(s->Resize(101, 80));
        draw_mix(*s, seed);  // what the view shows before
      }
      const std::vector<uint8_t> before = pixels_of(clipped);
      plain.Clear(0);
      draw_mix(plain, seed + 100);
      clipped.SetClip(&c);
      EXPECT_TRUE(clipped.Clipped());
      clipped.Clear(0);
      draw_mix(clipped, seed + 100);
      clipped.SetClip(nullptr);
      EXPECT_FALSE(clipped.Clipped());
      const std::vector<uint8_t> a = pixels_of(plain), b = pixels_of(clipped);
      for (int y = 0; y < clipped.Height(); ++y)
        for (int x = 0; x < clipped.RowLength(); ++x) {
          const size_t i = size_t(y) * clipped.RowLength() + x;
          const bool inside = x >= c.x0 && x < c.x1 && y >= c.y0 && y < c.y1;
          ASSERT_EQ(b[i], inside ? a[i] : before[i]) << x << "," << y << " inside " << inside;
        }
    }
  }
  // A resize ends the clipping.
  CRasterSurface s;
  const raster_rect c{0, 0, 2, 2};
  s.SetClip(&c);
  ASSERT_TRUE(s.Resize(40, 40));
  EXPECT_FALSE(s.Clipped());
}
