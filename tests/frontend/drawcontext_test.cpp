/*
 * Paints through the Qt drawing context into small black images, a widget and a PDF, then checks
 * pixels, state or page counts. A CDrawContext wraps a QPainter, takes its colour, raster
 * operation and attributes first and then the primitives; the painter has to end before pixels are
 * read. Some tests go through the drw functions instead, which draw to the target last given to
 * gfx_set_target. That target and the colour table are global, so tests that change them put them
 * back.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QWidget>
#include <cstdlib>
#include <iterator>
#include <regex>
#include <string>

#include "frontend/qt_drawcontext.h"
#include "host/colors.h"
#include "host/drw.h"
#include "host/gfx.h"
#include "libs/rtl/basetypes.h"
#include "support/temp_dir.h"

namespace {

constexpr rgb_t kWhite = rgb_make(255, 255, 255);

QImage black_image(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(Qt::black);
  return img;
}

// pixel() reports alpha 0xFF for an RGB32 image, so without the mask black, 0xFF000000, would
// count as lit.
bool lit(const QImage& img, int x, int y) { return (img.pixel(x, y) & 0xFFFFFF) != 0; }

// ---- Colour table ----------------------------------------------------------------

TEST(ColorTable, GetColorClampsTheIndex) {
  // Valid indices are 0 to 31: -3 is raised to 0, while 32 and 40 are lowered to 31.
  CColorTable t;
  EXPECT_EQ(t.GetColor(-3), color_rgb_get(0));
  EXPECT_EQ(t.GetColor(5), color_rgb_get(5));
  EXPECT_EQ(t.GetColor(32), color_rgb_get(31));
  EXPECT_EQ(t.GetColor(40), color_rgb_get(31));
}

TEST(ColorTable, IsAValueCopy) {
  CColorTable t;
  const rgb_t before = color_rgb_get(6);
  color_rgb_set(6, rgb_make(1, 2, 3));
  EXPECT_EQ(t.GetColor(6), before);
  EXPECT_EQ(CColorTable().GetColor(6), rgb_make(1, 2, 3));
  // The global colours outlive the test; without the reset, later tests in the same process would
  // see entry 6 as (1, 2, 3).
  color_table_reset();
}

TEST(ColorTable, DistanceIsTheSumOfTheChannelDifferences) {
  // 3 + 3 + 0 = 6: differences count without sign, so a rise in one channel does not cancel a fall
  // in another.
  EXPECT_EQ(CColorTable::Distance(rgb_make(10, 20, 30), rgb_make(13, 17, 30)), 6);
  EXPECT_EQ(CColorTable::Distance(rgb_make(0, 0, 0), rgb_make(255, 255, 255)), 765);
  EXPECT_EQ(CColorTable::Distance(rgb_make(9, 9, 9), rgb_make(9, 9, 9)), 0);
}

TEST(ColorTable, FindNearestTakesTheFirstMinimum) {
  // Entry 20 becomes a copy of entry 5: the lower index wins.
  color_rgb_set(20, color_rgb_get(5));
  // Built after entry 20 is changed, because a table copies the global colours on construction.
  CColorTable t;
  EXPECT_EQ(t.FindNearest(color_rgb_get(5)), 5);
  // Near (255, 0, 0), entry 4, but not equal to it.
  EXPECT_EQ(t.FindNearest(rgb_make(250, 3, 2)), 4);
  EXPECT_EQ(t.FindNearest(rgb_make(0, 0, 0)), 0);
  // Two entries at the same distance: 1 (0, 0, 255) and 9 (0, 0, 128) from
  // (0, 0, 191) are 64 and 63 apart; from (0, 0, 192) 63 and 64.
  EXPECT_EQ(t.FindNearest(rgb_make(0, 0, 191)), 9);
  EXPECT_EQ(t.FindNearest(rgb_make(0, 0, 192)), 1);
  color_table_reset();
}

// ---- Arc end points ----------------------------------------------------------------

TEST(DrawArcPoint, Table) {
  // Offsets are for a radius of 100, with 64 angle units to a degree: 1920 is 30 degrees, so 86.6
  // and 50 are expected as 87 and 50. Rounding is not symmetric: 70.7 becomes 71 but -70.7 becomes
  // -70, so plain rounding to the nearest integer would fail. Negative angles and those beyond a
  // full turn wrap round.
  struct {
    int32_t angle;
    int32_t dx, dy;
  } cases[] = {
      {0, 100, 0},
      {ANGLE_90, 0, 100},
      {ANGLE_180, -100, 0},
      {ANGLE_270, 0, -100},
      {-ANGLE_90, 0, -100},
      {ANGLE_FULL, 100, 0},
      {-2 * ANGLE_FULL, 100, 0},
      {ANGLE_45, 71, 71},
      {ANGLE_135, -70, 71},
      {ANGLE_180 + ANGLE_45, -70, -70},
      {ANGLE_315, 71, -70},
      {ANGLE_FULL + ANGLE_45, 71, 71},
      {1, 100, 0},
      {1920, 87, 50},
  };
  for (const auto& c : cases) {
    const arc_point p = draw_arc_point(c.angle);
    EXPECT_EQ(p.dx, c.dx) << "angle " << c.angle;
    EXPECT_EQ(p.dy, c.dy) << "angle " << c.angle;
  }
}

// ---- Primitives on an image -----------------------------------------------------------

struct ImageContext : ::testing::Test {
  // Declaration order matters: the painter uses the image and the context uses the painter.
  // Members are destroyed in reverse, so the image outlives its painter.
  QImage img = black_image(24, 24);
  QPainter painter{&img};
  CDrawContext dc{&painter};
  void SetUp() override {
    dc.SetColor(kWhite);
    dc.SetBrushColor(kWhite);
    dc.SetRop(13);
  }
};

// With a first attribute of 0 the line appears as the outline of the box spanned by its end
// points, both corners included. The width of 5 must not thicken it: the outline stays one pixel
// wide.
TEST_F(ImageContext, LineInOutlineModeDrawsTheBoxOutline) {
  dc.SetAttributes(0, 0, 0);
  dc.Line(2, 3, 12, 8, 5);
  painter.end();
  for (int y = 0; y < 24; ++y) {
    for (int x = 0; x < 24; ++x) {
      const bool inside = x >= 2 && x <= 12 && y >= 3 && y <= 8;
      const bool edge = inside && (x == 2 || x == 12 || y == 3 || y == 8);
      EXPECT_EQ(lit(img, x, y), edge) << x << "," << y;
    }
  }
}

TEST_F(ImageContext, LineInMode1DrawsTheLineOnly) {
  dc.SetAttributes(1, 2, 0);
  dc.Line(2, 5, 12, 5, 1);
  painter.end();
  for (int x = 0; x < 24; ++x) {
    EXPECT_EQ(lit(img, x, 5), x >= 2 && x <= 12) << x;
    EXPECT_FALSE(lit(img, x, 4)) << x;
    EXPECT_FALSE(lit(img, x, 6)) << x;
  }
}

TEST_F(ImageContext, RectAndCircleFillOnlyInMode1) {
  dc.SetAttributes(0, 0, 0);
  dc.Rect(2, 2, 10, 10);
  dc.Circle(17, 17, 4);
  painter.end();
  // (2, 6) is on the rectangle's left edge and (21, 17) is the circle's rightmost point, 17 + 4;
  // both centres stay dark.
  EXPECT_TRUE(lit(img, 2, 6));
  EXPECT_FALSE(lit(img, 6, 6));
  EXPECT_TRUE(lit(img, 21, 17));
  EXPECT_FALSE(lit(img, 17, 17));

  QImage filled = black_image(24, 24);
  QPainter p(&filled);
  CDrawContext c(&p);
  c.SetColor(kWhite);
  c.SetBrushColor(kWhite);
  c.SetAttributes(1, 2, 0);
  c.Rect(2, 2, 10, 10);
  c.Circle(17, 17, 4);
  p.end();
  EXPECT_TRUE(lit(filled, 6, 6));
  EXPECT_TRUE(lit(filled, 17, 17));
}

TEST_F(ImageContext, RasterOperationsOnALine) {
  // The background is not black, because there XOR, OR and copy would all give the drawing colour.
  // In the red channel 200 is 0xC8: with 0xF0, XOR gives 0x38, AND NOT 0x08 and OR 0xF8.
  const QRgb back = qRgb(200, 100, 50);
  const rgb_t c = rgb_make(0xF0, 0x0F, 0x33);
  struct {
    int rop;
    QRgb expect;
  } cases[] = {
      {7, qRgb(200 ^ 0xF0, 100 ^ 0x0F, 50 ^ 0x33)},      // XOR
      {12, qRgb(200 & ~0xF0, 100 & ~0x0F, 50 & ~0x33)},  // AND NOT (erase)
      {13, qRgb(0xF0, 0x0F, 0x33)},                      // copy
      {15, qRgb(200 | 0xF0, 100 | 0x0F, 50 | 0x33)},     // OR (merge)
  };
  painter.end();
  for (const auto& k : cases) {
    QImage one(6, 4, QImage::Format_RGB32);
    one.fill(back);
    QPainter p(&one);
    CDrawContext ctx(&p);
    ctx.SetColor(c);
    ctx.SetRop(k.rop);
    ctx.SetAttributes(1, 2, 0);
    ctx.Line(1, 1, 3, 1, 1);
    p.end();
    EXPECT_EQ(one.pixel(2, 1) & 0xFFFFFF, k.expect & 0xFFFFFF) << "rop " << k.rop;
    EXPECT_EQ(one.pixel(2, 2) & 0xFFFFFF, back & 0xFFFFFF) << "rop " << k.rop;
  }
}

TEST_F(ImageContext, PixelSetsTheColourWhateverTheRasterOperation) {
  // As on the raster surface: a pixel is set, never combined.
  const QRgb back = qRgb(200, 100, 50);
  const rgb_t c = rgb_make(0xF0, 0x0F, 0x33);
  painter.end();
  for (int rop : {7, 12, 13, 15}) {
    QImage one(4, 4, QImage::Format_RGB32);
    one.fill(back);
    QPainter p(&one);
    CDrawContext ctx(&p);
    ctx.SetColor(c);
    ctx.SetRop(rop);
    ctx.Pixel(1, 1);
    ctx.Pixel(1, 1);  // twice: still the colour (an XOR would undo it)
    p.end();
    EXPECT_EQ(one.pixel(1, 1) & 0xFFFFFF, qRgb(0xF0, 0x0F, 0x33) & 0xFFFFFF) << "rop " << rop;
    EXPECT_EQ(one.pixel(2, 2) & 0xFFFFFF, back & 0xFFFFFF) << "rop " << rop;
  }
}

// XOR with the same colour twice cancels out (v ^ c ^ c = v) in any order, so the shapes may
// overlap and alternate. The second pass must cover exactly the pixels of the first.
TEST_F(ImageContext, XorTwiceRestoresTheImage) {
  dc.SetRop(7);
  dc.SetColor(rgb_make(0x55, 0xAA, 0x0F));
  dc.SetAttributes(1, 2, 0);
  dc.Line(1, 1, 20, 15, 1);
  dc.Circle(12, 12, 6);
  dc.Line(1, 1, 20, 15, 1);
  dc.Circle(12, 12, 6);
  painter.end();
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 24; ++x) ASSERT_FALSE(lit(img, x, y)) << x << "," << y;
}

// The quadrants an arc lights on a 41 x 41 image with y up around (0, 0).
struct quadrants {
  bool upper_right, upper_left, lower_left, lower_right;
};

// The design rectangle puts 41 units on 41 pixels, so one unit is one pixel and a radius of 15
// around pixel 20 stays inside the image.
quadrants arc_quadrants(int32_t start, int32_t sweep) {
  QImage img = black_image(41, 41);
  QPainter p(&img);
  qt_map_design_rect(p, QRectF(0, 0, 41, 41), -20, -20, 21, 21);
  CDrawContext dc(&p);
  dc.SetColor(kWhite);
  dc.SetRop(13);
  dc.SetAttributes(1, 2, 0);
  dc.Arc(0, 0, 15, start, sweep, 1);
  p.end();
  quadrants q{};
  // Pixel (20, 20) is the centre; rows above it are the upper half. A band of
  // two pixels along the axes is left out (the arc's ends touch them).
  for (int y = 0; y < 41; ++y) {
    for (int x = 0; x < 41; ++x) {
      if (!lit(img, x, y) || std::abs(x - 20) <= 2 || std::abs(y - 20) <= 2) continue;
      const bool right = x > 20, up = y < 20;
      if (up && right) q.upper_right = true;
      if (up && !right) q.upper_left = true;
      if (!up && !right) q.lower_left = true;
      if (!up && right) q.lower_right = true;
    }
  }
  return q;
}

TEST(DrawContextArc, TurnsCounterClockwiseWithYUp) {
  // The second value is a signed sweep added to the start, not an end angle. The flags follow
  // counter-clockwise from the upper right.
  struct {
    int32_t start, sweep;
    bool ur, ul, ll, lr;
  } cases[] = {
      {0, ANGLE_90, true, false, false, false},            // 0 to 90 degrees
      {ANGLE_90, -ANGLE_90, true, false, false, false},    // the same arc, negative sweep
      {ANGLE_90, ANGLE_90, false, true, false, false},     // 90 to 180
      {ANGLE_270, ANGLE_90, false, false, false, true},    // 270 to 360
      {ANGLE_180, ANGLE_180, false, false, true, true},    // the lower half
      {0, ANGLE_FULL, true, true, true, true},             // a whole turn
      {-ANGLE_90, ANGLE_180, true, false, false, true},    // -90 to 90: the right half
      {ANGLE_45, 0, false, false, false, false},           // no sweep: nothing
      {ANGLE_45, 2 * ANGLE_FULL, true, true, true, true},  // more than a turn: the circle
  };
  for (const auto& c : cases) {
    const quadrants q = arc_quadrants(c.start, c.sweep);
    EXPECT_EQ(q.upper_right, c.ur) << c.start << " " << c.sweep;
    EXPECT_EQ(q.upper_left, c.ul) << c.start << " " << c.sweep;
    EXPECT_EQ(q.lower_left, c.ll) << c.start << " " << c.sweep;
    EXPECT_EQ(q.lower_right, c.lr) << c.start << " " << c.sweep;
  }
}

TEST(DrawContextArc, AShortArcStaysShort) {
  // Both end points of a sweep of 1/4 degree round to the same point on a
  // radius of 100: still only a few pixels are drawn, not a circle.
  QImage img = black_image(41, 41);
  QPainter p(&img);
  qt_map_design_rect(p, QRectF(0, 0, 41, 41), -20, -20, 21, 21);
  CDrawContext dc(&p);
  dc.SetColor(kWhite);
  dc.SetAttributes(1, 2, 0);
  // At radius 15 this sweep is about 0.07 pixels long, yet it must leave a mark: the bounds below
  // reject both an empty image and a full circle.
  dc.Arc(0, 0, 15, ANGLE_45, 16, 1);
  p.end();
  int count = 0;
  for (int y = 0; y < 41; ++y)
    for (int x = 0; x < 41; ++x) count += lit(img, x, y) ? 1 : 0;
  EXPECT_GE(count, 1);
  EXPECT_LE(count, 3);
}

TEST(DrawContextArc, ThroughTheDrawingDevice) {
  // The engine's arc through gfx on an explicit context lands in the same place.
  QImage img = black_image(41, 41);
  QPainter p(&img);
  qt_map_design_rect(p, QRectF(0, 0, 41, 41), -20, -20, 21, 21);
  CDrawContext dc(&p);
  // drw_arc takes no context and draws to this global target, which now refers to a local object.
  // It has to be detached before dc goes out of scope.
  gfx_set_target(GFX_TARGET_CONTEXT, &dc, nullptr);
  drw_arc(0, 0, 15, 0, ANGLE_90, 1, 15, 0, 1, 8);
  gfx_set_target(GFX_TARGET_NONE, nullptr, nullptr);
  gfx_reset();
  p.end();
  EXPECT_EQ(dc.Rop(), 13);
  EXPECT_EQ(dc.Color(), color_rgb_get(15));
  // The conditional in the loop yields one of these variables itself, not a copy, so ++ counts in
  // the chosen one. A quarter turn at radius 15 is about 24 pixels long, so the limit of 10 leaves
  // room for pixels near the axes.
  int upper_right = 0, others = 0;
  for (int y = 0; y < 41; ++y)
    for (int x = 0; x < 41; ++x)
      if (lit(img, x, y)) ++(x > 22 && y < 18 ? upper_right : others);
  EXPECT_GT(upper_right, 10);
  EXPECT_LT(others, 8);  // only the ends near the axes
}

TEST(DrawContext, NoPainterDrawsNothing) {
  // Without a painter the calls must simply return, even for radius 0 or -5; getting through them
  // is the check.
  CDrawContext dc;
  dc.SetAttributes(1, 0, 0);
  dc.Line(0, 0, 10, 10, 3);
  dc.Arc(0, 0, 0, 0, 100, 1);
  dc.Circle(0, 0, -5);
  QImage img = black_image(4, 4);
  QPainter p(&img);
  p.end();
  // The pointer is not null here, so testing for null alone would not be enough to recognise this
  // case.
  CDrawContext ended(&p);  // a painter that is not active
  ended.Pixel(1, 1);
  EXPECT_FALSE(lit(img, 1, 1));
}

// A widget that draws through the context in its paint handler, as the
// bird's-eye viewer and the shape preview do.
class context_widget : public QWidget {
 protected:
  // The context lives only for this call, so the target is set and detached inside the handler. At
  // 60 x 60 pixels the 200 design units shrink by 0.3, and the box covers roughly pixels 15 to 45,
  // leaving the corners black.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    qt_map_design_rect(p, QRectF(rect()), -100, -100, 100, 100);
    CDrawContext dc(&p);
    gfx_set_target(GFX_TARGET_CONTEXT, &dc, nullptr);
    drw_box(-50, -50, 50, 50, 4, 0, 1, 8);  // filled, red
    gfx_set_target(GFX_TARGET_NONE, nullptr, nullptr);
  }
};

TEST(DrawContextWidget, PaintHandlerDrawsThroughTheContext) {
  context_widget w;
  w.resize(60, 60);
  // grab() runs the paint handler without the widget being shown.
  const QImage img = w.grab().toImage().convertToFormat(QImage::Format_RGB32);
  gfx_reset();
  EXPECT_EQ(img.pixel(30, 30) & 0xFFFFFF, qRgb(255, 0, 0) & 0xFFFFFF);
  EXPECT_EQ(img.pixel(2, 2) & 0xFFFFFF, 0u);
}

// ---- Printing -------------------------------------------------------------------------

int pdf_page_count(const std::string& path) {
  QFile f(QString::fromStdString(path));
  if (!f.open(QIODevice::ReadOnly)) return -1;
  const QByteArray data = f.readAll();
  // The size is passed explicitly because a PDF can hold zero bytes, which would otherwise end the
  // text early.
  const std::string text(data.constData(), static_cast<size_t>(data.size()));
  // The lookahead leaves out /Type /Pages, the page tree node, which is not a page itself.
  const std::regex page("/Type\\s*/Page(?!s)");
  return static_cast<int>(
      std::distance(std::sregex_iterator(text.begin(), text.end(), page), std::sregex_iterator()));
}

TEST(DrawContextPrint, DrawingIntoAPdfGivesItsPages) {
  zt::TempDir dir;
  const std::string path = (dir.path() / "board.pdf").string();
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString(path));
  QPainter p;
  ASSERT_TRUE(p.begin(&printer));
  CDrawContext dc(&p);
  gfx_set_target(GFX_TARGET_CONTEXT, &dc, nullptr);
  const QRectF page(QPointF(0, 0), QSizeF(p.viewport().size()));
  for (int i = 0; i < 3; ++i) {
    // begin() has already opened the first page, so newPage() is needed just twice for three
    // pages.
    if (i > 0) {
      ASSERT_TRUE(printer.newPage());
    }
    qt_map_design_rect(p, page, -4000, -2500, 4000, 2500);
    drw_box(-3780, -2362, 3780, 2362, 14, 0, 0, 8);
    drw_circle(0, 0, 300 + 100 * i, 4, 0, 1, 8);
    drw_arc(0, 0, 1000, 0, ANGLE_90, 40, 3, 0, 1, 8);
    // Raster operations do not exist on a printer: XOR and erase draw as copy.
    drw_line(-2000, 0, 2000, 0, 50, 2, 0, 1, 1);
    drw_line(0, -2000, 0, 2000, 50, 2, 0, 1, 2);
  }
  // The context still records the operation chosen by the last drw_line, although the printer
  // draws it as copy.
  EXPECT_EQ(dc.Rop(), 12);
  gfx_set_target(GFX_TARGET_NONE, nullptr, nullptr);
  gfx_reset();
  // Ending the painter completes the PDF, so the pages are counted after it.
  ASSERT_TRUE(p.end());
  EXPECT_EQ(pdf_page_count(path), 3);
}

}  // namespace
