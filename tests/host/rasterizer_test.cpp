// Pixel tests of the software rasteriser: golden masks as text pictures
// ('#' a set pixel, '.' a clear one), raster operations, clipping at every
// edge of the surface, XOR balance and primitives far outside the surface.
#include "host/rasterizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "host/colors.h"
#include "host/raster.h"
#include "libs/rtl/basetypes.h"

namespace {

// A surface where design units are pixels: origin 0, scale 100, flip off,
// drawing palette index 1 in copy mode.
struct surface_fixture {
  CRasterSurface s;
  // A caller that passes a width which is not a multiple of 4 gets longer rows than it asked for,
  // since Resize rounds the row length up. Code that indexes Bits() by hand must use the rounded
  // length.
  explicit surface_fixture(int w = 64, int h = 64) {
    s.Resize(w, h);
    // SetColor picks the nearest palette entry and the lowest index on a tie, so this yields index
    // 1 as long as entry 0 holds another colour. The helpers below count any index above 0 as set,
    // so drawing with index 0 would be invisible to them.
    s.SetColor(color_rgb_get(1));
    s.SetRop(RASTER_ROP_COPY);
    // Resize leaves the surface marked dirty. Copying it once clears the mark, so a later
    // HasDirty() reports only what the test itself drew.
    s.Blit(nullptr);
  }
};

// Both corners are inclusive, unlike the x1 and y1 of a raster_rect: mask(s, 0, 0, 4, 1) returns
// two rows of five characters. Each row ends in a newline, the last one too, to match picture().
std::string mask(const CRasterSurface& s, int x0, int y0, int x1, int y1) {
  std::string out;
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) out += s.Pixel(x, y) > 0 ? '#' : '.';
    out += '\n';
  }
  return out;
}

// Joins the rows in the format of mask(). The number and length of the rows must equal the box
// given to mask(), otherwise the strings differ even where the pixels agree.
std::string picture(std::initializer_list<const char*> rows) {
  std::string out;
  for (const char* r : rows) {
    out += r;
    out += '\n';
  }
  return out;
}

// Used next to checks of single pixels: when the count equals the number of pixels expected there,
// nothing was drawn anywhere else.
int count_set(const CRasterSurface& s) {
  int n = 0;
  for (int y = 0; y < s.Height(); ++y)
    for (int x = 0; x < s.Width(); ++x) n += s.Pixel(x, y) > 0;
  return n;
}

// Copies whole rows, padding included, so a comparison also notices a write to the bytes between
// the width and the row length, for example columns 50 and 51 of a surface 50 wide.
std::vector<uint8_t> bytes(const CRasterSurface& s) {
  return std::vector<uint8_t>(s.Bits(), s.Bits() + size_t(s.RowLength()) * s.Height());
}

// Results are sines times 10000, so ANGLE_45 gives 7071 for 0.7071. Angles below zero or beyond a
// full turn are folded into one turn: 2 * ANGLE_FULL + ANGLE_90 gives the same 10000 as ANGLE_90.
TEST(RasterSin, TableValues) {
  struct {
    int32_t angle, value;
  } cases[] = {{0, 0},
               {32, 88},
               {ANGLE_90, 10000},
               {ANGLE_180, 0},
               {ANGLE_270, -10000},
               {ANGLE_FULL, 0},
               {-ANGLE_90, -10000},
               {ANGLE_45, 7071},
               {ANGLE_180 + 32, -88},
               {2 * ANGLE_FULL + ANGLE_90, 10000}};
  for (auto c : cases) EXPECT_EQ(raster_sin(c.angle), c.value) << c.angle;
  EXPECT_EQ(raster_cos(0), 10000);
  EXPECT_EQ(raster_cos(ANGLE_90), 0);
  EXPECT_EQ(raster_cos(ANGLE_180), -10000);
}

// Rows grow downwards, so the sine part is subtracted from the centre: a quarter turn takes the
// point from (15, 10) to (10, 5). With radius 1 at 45 degrees, 0.7071 rounds to 1 and -0.7071 to
// -1.
TEST(RasterCirclePoint, RoundsHalvesUpAndTurnsCounterClockwiseOnScreen) {
  int64_t x, y;
  raster_circle_point(&x, &y, 10, 10, 5, 0);
  EXPECT_EQ(x, 15);
  EXPECT_EQ(y, 10);
  raster_circle_point(&x, &y, 10, 10, 5, ANGLE_90);  // up on the screen
  EXPECT_EQ(x, 10);
  EXPECT_EQ(y, 5);
  raster_circle_point(&x, &y, 0, 0, 1, ANGLE_45);  // 0.7071 each way
  EXPECT_EQ(x, 1);
  EXPECT_EQ(y, -1);
}

// ---- Thin lines ----------------------------------------------------------------

TEST(ThinLine, HorizontalExcludesTheFarEndInBothDirections) {
  // The pixel left out is the one with the larger x, not the one named last: 10 to 20 and 20 to 10
  // both set columns 10 to 19. Lines sharing an end therefore need care about which of them draws
  // it.
  for (bool reversed : {false, true}) {
    surface_fixture f;
    if (reversed)
      f.s.DrawLine(20, 10, 10, 10, 0, true);
    else
      f.s.DrawLine(10, 10, 20, 10, 0, true);
    for (int x = 0; x < 64; ++x) EXPECT_EQ(f.s.Pixel(x, 10) > 0, x >= 10 && x <= 19) << x;
    // The loop above looks at row 10 alone; the total shows that no other row was touched.
    EXPECT_EQ(count_set(f.s), 10);
  }
}

// The longer axis is cut into runs, one for each step of the shorter axis, with the shorter runs
// at the ends. Four columns over two rows give runs of 2 and 2, while eight over three give 2, 4
// and 2.
TEST(ThinLine, RunSliceGoldenMasks) {
  surface_fixture f;
  f.s.DrawLine(0, 0, 3, 1, 1, true);
  EXPECT_EQ(mask(f.s, 0, 0, 4, 1), picture({"##...", "..##."}));

  surface_fixture g;
  g.s.DrawLine(0, 0, 2, 7, 1, true);  // steep: runs down columns, both ends drawn
  EXPECT_EQ(mask(g.s, 0, 0, 2, 7),
            picture({"#..", "#..", ".#.", ".#.", ".#.", ".#.", "..#", "..#"}));

  // Eight columns, 10 down to 3, over three rows. The mask starts at column 2, so the first row's
  // run at characters 7 and 8 is columns 9 and 10.
  surface_fixture h;
  h.s.DrawLine(10, 0, 3, 2, 1, true);  // x-major toward the left
  EXPECT_EQ(mask(h.s, 2, 0, 11, 2), picture({".......##.", "...####...", ".##......."}));

  surface_fixture d;
  d.s.DrawLine(5, 5, 9, 9, 1, true);  // 45 degrees: the far end excluded
  EXPECT_EQ(mask(d.s, 5, 5, 9, 9), picture({"#....", ".#...", "..#..", "...#.", "....."}));
}

TEST(ThinLine, OutsideDrawsNothingAndLeavesTheDirtyRectangle) {
  surface_fixture f;
  f.s.DrawLine(-20, 5, -5, 30, 1, true);
  f.s.DrawLine(70, -5, 90, 40, 1, true);
  // The bounding box of this line overlaps the surface, so a box test alone cannot reject it.
  // Every point has x + y = -20, which no pixel of the surface satisfies.
  f.s.DrawLine(-30, 10, 10, -30, 1, true);  // passes beside the corner (0, 0)
  // A line that sets no pixel must not enlarge the dirty rectangle either. This check needs the
  // Blit in the fixture, without which the surface would be dirty from the start.
  EXPECT_FALSE(f.s.HasDirty());
  EXPECT_EQ(count_set(f.s), 0);
}

TEST(ThinLine, CrossingACornerIsClipped) {
  surface_fixture f;
  f.s.DrawLine(-10, 20, 20, -10, 1, true);  // enters at (0, 10), leaves at (10, 0)
  // On this line x + y = 10, so the loop runs from (10, 0) to (1, 9). The count of ten below means
  // that (0, 10) stays clear.
  for (int i = 0; i < 10; ++i) EXPECT_GT(f.s.Pixel(10 - i, i), 0) << i;
  EXPECT_EQ(count_set(f.s), 10);
}

// The far end of a line is left out only where it really ends. One that is cut by the surface must
// still fill column 63 or row 63.
TEST(ThinLine, SpansRuningOffTheFarEdgesReachTheLastColumnAndRow) {
  surface_fixture f;
  f.s.DrawLine(50, 20, 100, 20, 0, true);
  f.s.DrawLine(20, 50, 20, 100, 0, true);
  for (int x = 50; x < 64; ++x) EXPECT_GT(f.s.Pixel(x, 20), 0) << x;
  for (int y = 50; y < 64; ++y) EXPECT_GT(f.s.Pixel(20, y), 0) << y;
  // 14 pixels from each line, columns 50 to 63 and rows 50 to 63. The two lines share no pixel, so
  // the counts simply add.
  EXPECT_EQ(count_set(f.s), 28);
}

// ---- Wide lines -------------------------------------------------------------------

TEST(WideLine, SolidHorizontalIsAStadium) {
  // Half the width is (10 + 1) / 2 = 5 in integer division, which gives rows 45 to 55, eleven in
  // all. Along row 50 the caps add 5 on each side, from 45 up to but not including 65.
  surface_fixture f(128, 128);
  f.s.DrawLine(50, 50, 60, 50, 10, true);
  for (int y = 40; y < 70; ++y) {
    bool any = false;
    for (int x = 0; x < 128; ++x) any |= f.s.Pixel(x, y) > 0;
    EXPECT_EQ(any, y >= 45 && y <= 55) << y;
  }
  for (int x = 40; x < 70; ++x) EXPECT_EQ(f.s.Pixel(x, 50) > 0, x >= 45 && x <= 64) << x;
}

TEST(WideLine, GoldenMaskWithRoundCaps) {
  surface_fixture f(32, 32);
  f.s.SetFill(true);
  // Half of width 7 is (7 + 1) / 2 = 4, so the rows run from 8 - 4 = 4 to 14 + 4 = 18. Columns run
  // from 4 to 23, because the right end of a span is left out: 20 + 4 = 24 stays clear.
  f.s.DrawLine(8, 8, 20, 14, 7, true);
  EXPECT_EQ(mask(f.s, 3, 3, 25, 19), picture({
                                         ".......................",
                                         "....##.................",
                                         "...######..............",
                                         "..#########............",
                                         ".############..........",
                                         ".##############........",
                                         ".################......",
                                         "..#################....",
                                         "...################....",
                                         "...#################...",
                                         ".....################..",
                                         ".......##############..",
                                         ".........############..",
                                         "...........#########...",
                                         ".............######....",
                                         "................##.....",
                                         ".......................",
                                     }));
}

TEST(WideLine, WithoutFillFlagHasSquareEnds) {
  surface_fixture f(32, 32);
  // The fill flag controls the round caps only. The body is still filled because the last argument
  // of DrawLine asks for a solid line. Segment, width and mask box are those of the test above, so
  // the two pictures can be compared directly.
  f.s.SetFill(false);
  f.s.DrawLine(8, 8, 20, 14, 7, true);
  EXPECT_EQ(mask(f.s, 3, 3, 25, 19), picture({
                                         ".......................",
                                         ".......................",
                                         ".......##..............",
                                         "......#####............",
                                         "......#######..........",
                                         ".....##########........",
                                         ".....############......",
                                         "....###############....",
                                         "....###############....",
                                         "...###############.....",
                                         ".....#############.....",
                                         ".......##########......",
                                         ".........########......",
                                         "...........#####.......",
                                         ".............###.......",
                                         ".......................",
                                         ".......................",
                                     }));
}

// A slanted wide line covers the band of its width around the segment: every
// pixel well inside is set, and no pixel beyond half the width (plus the
// rounding of the corners) is.
TEST(WideLine, SlantedCoversItsBand) {
  struct {
    int x1, y1, x2, y2, w;
  } cases[] = {{20, 20, 40, 40, 9}, {5, 30, 58, 12, 12}, {30, 5, 36, 58, 7}, {50, 50, 10, 44, 20}};
  for (auto c : cases) {
    surface_fixture f(64, 64);
    // Square ends are needed here: round caps would reach past the ends of the segment and break
    // the check of pixels beyond them.
    f.s.SetFill(false);
    f.s.DrawLine(c.x1, c.y1, c.x2, c.y2, c.w, true);
    const double dx = c.x2 - c.x1, dy = c.y2 - c.y1, len = std::sqrt(dx * dx + dy * dy);
    // The division is done in integers before the conversion, as the half width of the drawing is:
    // widths 9, 12, 7 and 20 give 5, 6, 4 and 10.
    const double h = (c.w + 1) / 2;
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) {
        // Distances are measured from the centre of the pixel, not from its corner.
        double px = x + 0.5, py = y + 0.5;
        // t is the projection on the segment, from 0 at its start to len at its end, and d is the
        // distance from the line through it, taken from the cross product. Both divide by len, so
        // a case must not have equal ends.
        double t = ((px - c.x1) * dx + (py - c.y1) * dy) / len;           // along
        double d = std::fabs((px - c.x1) * dy - (py - c.y1) * dx) / len;  // across
        // Pixels within 1.5 of an edge are left unchecked, as rounding may decide them either way.
        // For width 9 with h = 5, a pixel must be set where d is below 3.5 and clear where d is
        // above 6.5.
        bool inside = t > 1.5 && t < len - 1.5 && d < h - 1.5;
        bool beyond = t < -1.5 || t > len + 1.5 || d > h + 1.5;
        if (inside) {
          EXPECT_GT(f.s.Pixel(x, y), 0) << x << "," << y << " w " << c.w;
        }
        if (beyond) {
          EXPECT_EQ(f.s.Pixel(x, y), 0) << x << "," << y << " w " << c.w;
        }
      }
  }
}

TEST(WideLine, OutlineWhenNotSolid) {
  surface_fixture f(32, 32);
  // The rows are 10 - 4 = 6 to 10 + 4 = 14, and no caps are added, so the columns are 5 to 25. The
  // lower right corner (25, 14) stays clear because the bottom edge leaves out its far end and the
  // right edge stops a row above it.
  f.s.DrawLine(5, 10, 25, 10, 8, false);  // a rectangle outline
  EXPECT_EQ(mask(f.s, 4, 5, 26, 15), picture({
                                         ".......................",
                                         ".#####################.",
                                         ".#...................#.",
                                         ".#...................#.",
                                         ".#...................#.",
                                         ".#...................#.",
                                         ".#...................#.",
                                         ".#...................#.",
                                         ".#...................#.",
                                         ".####################..",
                                         ".......................",
                                     }));
}

// ---- Discs, polygons, rectangles, arcs -------------------------------------------

TEST(Disc, GoldenMasks) {
  // Radius 0 is an empty disc, not a single pixel.
  surface_fixture f0;
  f0.s.DrawCircle(10, 10, 0, true);
  EXPECT_EQ(count_set(f0.s), 0);

  // A row of half width h covers h pixels to the left of the centre column and h from the centre
  // column on. Radius 1 has half widths 1 and 0, so only columns 9 and 10 of row 10 are set, and
  // rows 9 and 11 are empty.
  surface_fixture f1;
  f1.s.DrawCircle(10, 10, 1, true);
  EXPECT_EQ(mask(f1.s, 8, 8, 12, 12), picture({".....", ".....", ".##..", ".....", "....."}));

  surface_fixture f5;
  f5.s.DrawCircle(10, 10, 5, true);
  EXPECT_EQ(mask(f5.s, 4, 4, 16, 16), picture({
                                          ".............",
                                          "....####.....",
                                          "...######....",
                                          "..########...",
                                          ".##########..",
                                          ".##########..",
                                          ".##########..",
                                          ".##########..",
                                          ".##########..",
                                          "..########...",
                                          "...######....",
                                          "....####.....",
                                          ".............",
                                      }));
}

// The disc routine's rows, computed one by one, equal the midpoint method.
TEST(Disc, HalfWidthsEqualTheMidpointMethod) {
  // Keeps the running midpoint method as the reference, with hw[k] the half width of the rows k
  // above and below the centre. For r = 5 it gives 5, 5, 5, 4, 3, 2, which are half the row
  // lengths of the golden disc above, from the middle outwards.
  for (int64_t r = 0; r <= 2500; ++r) {
    // -1 marks rows the loop has not reached, so a gap in the reference shows up as a mismatch.
    std::vector<int64_t> hw(size_t(r) + 1, -1);
    int64_t x = 0, y = r, d = r;
    while (y > x) {
      d -= 2 * x + 1;
      hw[size_t(x)] = y;
      // Each step fills row x, and its mirror row y only when y is about to shrink. At that moment
      // x is the widest value row y has seen, so no later step may overwrite it.
      if (d < 1) {
        hw[size_t(y)] = x;
        --y;
        d += 2 * y - 2;
      }
      ++x;
    }
    // When the two halves meet on the diagonal, the loop ends before that row is filled. For r = 3
    // it stops at x = y = 2, and this line supplies the 2 in 3, 3, 2, 1. For r = 0 it is the only
    // line that fills anything.
    if (y == x) hw[size_t(y)] = x;
    for (int64_t k = 0; k <= r; ++k)
      ASSERT_EQ(raster_disc_half_width(r, k), hw[size_t(k)]) << "r " << r << " k " << k;
  }
}

// The three shapes do not overlap, so one picture checks them all. Since the right end of a row is
// left out, a row where both sides meet is empty: the triangle shows nothing on rows 2 and 14, its
// tips, and starts with one pixel on row 3.
TEST(Polygon, GoldenMasks) {
  surface_fixture f(24, 24);
  raster_pixel square[] = {{2, 2}, {8, 2}, {8, 6}, {2, 6}};
  f.s.PolygonPixels(square, 4, true);  // rows inclusive, right end excluded
  raster_pixel tri[] = {{12, 2}, {22, 8}, {12, 14}};
  f.s.PolygonPixels(tri, 3, true);
  raster_pixel quad[] = {{5, 10}, {9, 14}, {5, 20}, {1, 14}};
  f.s.PolygonPixels(quad, 4, true);
  EXPECT_EQ(mask(f.s, 0, 0, 23, 21),
            picture({
                "........................", "........................", "..######................",
                "..######....#...........", "..######....###.........", "..######....#####.......",
                "..######....######......", "............########....", "............##########..",
                "............#########...", "............#######.....", "....##......#####.......",
                "...####.....####........", "..######....##..........", ".########...............",
                ".########...............", "..######................", "...####.................",
                "...####.................", "....##..................", "........................",
                "........................",
            }));
}

TEST(Rect, FilledAndOutline) {
  surface_fixture f(16, 16);
  f.s.DrawRect(2, 2, 6, 5, true);
  // The corners come with the right one first and are put in order: the outline covers columns 8
  // to 12 and rows 9 to 13. Unlike the filled rectangle, which stops before its right side, it
  // draws column 12, except at the lower right corner.
  f.s.DrawRect(12, 9, 8, 13, false);
  EXPECT_EQ(mask(f.s, 0, 0, 15, 15), picture({
                                         "................",
                                         "................",
                                         "..####..........",
                                         "..####..........",
                                         "..####..........",
                                         "..####..........",
                                         "................",
                                         "................",
                                         "................",
                                         "........#####...",
                                         "........#...#...",
                                         "........#...#...",
                                         "........#...#...",
                                         "........####....",
                                         "................",
                                         "................",
                                     }));
}

TEST(Rect, OutlineAtScale250UsesTheMappedCorners) {
  surface_fixture f(32, 32);
  // A design unit is 100 / 250 of a pixel, so 25, 50 and 75 map to 10, 20 and 30.
  f.s.SetScale(250);
  f.s.DrawRect(25, 25, 50, 75, false);  // pixels (10, 10)-(20, 30)
  EXPECT_GT(f.s.Pixel(10, 10), 0);
  EXPECT_GT(f.s.Pixel(15, 10), 0);
  EXPECT_GT(f.s.Pixel(20, 20), 0);
  EXPECT_GT(f.s.Pixel(10, 29), 0);
  EXPECT_EQ(f.s.Pixel(21, 10), 0);
  EXPECT_EQ(f.s.Pixel(15, 20), 0);
}

TEST(Arc, GoldenQuarter) {
  surface_fixture f(24, 24);
  // From (18, 18), right of the centre, counter-clockwise up to (4, 4). The picture shows the
  // start pixel (18, 18) clear and the end pixel (4, 4) set.
  f.s.DrawArc(4, 18, 14, 0, ANGLE_90, 1);
  EXPECT_EQ(mask(f.s, 0, 0, 23, 23),
            picture({
                "........................", "........................", "........................",
                "........................", "....####................", "........###.............",
                "...........#............", "............#...........", ".............#..........",
                "..............#.........", "...............#........", "................#.......",
                ".................#......", ".................#......", ".................#......",
                "..................#.....", "..................#.....", "..................#.....",
                "........................", "........................", "........................",
                "........................", "........................", "........................",
            }));
}

TEST(Arc, NegativeSweepEqualsTheReversedArc) {
  surface_fixture a(64, 64), b(64, 64);
  // Going back a quarter turn from 0 ends at 270 degrees, so the same arc can be drawn forwards
  // from there. The bytes must be equal, although thick arcs drawn from the other end could easily
  // differ in rounding.
  a.s.DrawArc(32, 32, 20, 0, -ANGLE_90, 3);
  b.s.DrawArc(32, 32, 20, ANGLE_270, ANGLE_90, 3);
  EXPECT_EQ(bytes(a.s), bytes(b.s));
  // Two empty surfaces would also compare equal, so make sure something was drawn.
  EXPECT_GT(count_set(a.s), 0);
}

TEST(Arc, ZeroSweepOrRadiusDrawsNothing) {
  surface_fixture f;
  f.s.DrawArc(32, 32, 20, 100, 0, 3);
  f.s.DrawArc(32, 32, 0, 0, ANGLE_90, 3);
  EXPECT_EQ(count_set(f.s), 0);
}

// ---- Clipping at every edge: drawing across an edge gives exactly the window
// of the same drawing on a larger surface. ------------------------------------------

TEST(Clipping, EveryEdgeAndCornerEqualsTheCroppedDrawing) {
  // The lambdas capture nothing and so convert to plain function pointers. Each draws its shape
  // around (dx, dy), which lets the same shape be placed on either surface.
  struct shape {
    const char* name;
    void (*draw)(CRasterSurface&, int dx, int dy);
  };
  const shape shapes[] = {
      {"disc", [](CRasterSurface& s, int dx, int dy) { s.DrawCircle(dx, dy, 6, true); }},
      {"stadium",
       [](CRasterSurface& s, int dx, int dy) { s.DrawLine(dx - 5, dy, dx + 5, dy, 8, true); }},
      {"upright stadium",
       [](CRasterSurface& s, int dx, int dy) { s.DrawLine(dx, dy - 5, dx, dy + 5, 7, true); }},
      {"wide slanted", [](CRasterSurface& s, int dx,
                          int dy) { s.DrawLine(dx - 7, dy - 3, dx + 6, dy + 4, 6, true); }},
      {"filled rect",
       [](CRasterSurface& s, int dx, int dy) { s.DrawRect(dx - 4, dy - 3, dx + 5, dy + 4, true); }},
      {"polygon",
       [](CRasterSurface& s, int dx, int dy) {
         raster_pixel p[] = {{dx - 6, dy - 2}, {dx, dy - 7}, {dx + 5, dy + 1}, {dx - 1, dy + 6}};
         s.PolygonPixels(p, 4, true);
       }},
  };
  // The margin M must exceed the reach of every shape from its centre. The shapes stay within
  // about 10 pixels, so with 20 none is cut by the larger surface and it can serve as the
  // reference.
  const int W = 16, H = 12, M = 20;
  const int positions[][2] = {{0, 6}, {W - 1, 6},     {8, 0},     {8, H - 1},
                              {0, 0}, {W - 1, H - 1}, {W - 1, 0}, {0, H - 1}};
  for (const shape& sh : shapes) {
    for (auto& pos : positions) {
      surface_fixture small(W, H), big(W + 2 * M, H + 2 * M);
      sh.draw(small.s, pos[0], pos[1]);
      sh.draw(big.s, pos[0] + M, pos[1] + M);
      EXPECT_EQ(mask(small.s, 0, 0, W - 1, H - 1), mask(big.s, M, M, M + W - 1, M + H - 1))
          << sh.name << " at " << pos[0] << "," << pos[1];
    }
  }
}

// ---- Raster operations -----------------------------------------------------------

TEST(RasterOps, TableOnOnePixel) {
  // The results follow from the bits of the palette indexes: exclusive or gives 5 ^ 3 = 6, erase
  // clears the bits of the colour, 7 & ~3 = 4, and merge sets them, 16 | 5 = 21.
  struct {
    int rop, p, c, expect;
  } cases[] = {
      {RASTER_ROP_XOR, 5, 3, 6},     {RASTER_ROP_XOR, 6, 3, 5},
      {RASTER_ROP_ERASE, 7, 3, 4},   {RASTER_ROP_ERASE, 4, 3, 4},
      {RASTER_ROP_COPY, 21, 3, 3},   {RASTER_ROP_MERGE, 4, 3, 7},
      {RASTER_ROP_MERGE, 16, 5, 21}, {99, 9, 3, 3},  // an unknown operation copies
  };
  for (auto c : cases) {
    surface_fixture f(8, 8);
    f.s.Clear(c.p);
    f.s.SetColor(color_rgb_get(c.c));
    // The expected values depend on the index, while SetColor takes a colour and searches for it.
    // If another entry matched, the checks below would compare the wrong numbers.
    ASSERT_EQ(f.s.ColorIndex(), c.c);
    f.s.SetRop(c.rop);
    f.s.DrawLine(2, 2, 3, 2, 0, true);  // one pixel
    EXPECT_EQ(f.s.Pixel(2, 2), c.expect) << "rop " << c.rop << " p " << c.p << " c " << c.c;
    EXPECT_EQ(f.s.Pixel(3, 2), c.p);
  }
}

// This works only because the background shares no bit with the colour: 16 | 5 = 21 and 21 & ~5 =
// 16. A background of 7 would come back as 2.
TEST(RasterOps, MergeThenEraseRestores) {
  surface_fixture f(32, 32);
  f.s.Clear(16);
  auto before = bytes(f.s);
  f.s.SetColor(color_rgb_get(5));
  f.s.SetRop(RASTER_ROP_MERGE);
  f.s.DrawCircle(16, 16, 9, true);
  EXPECT_NE(bytes(f.s), before);
  f.s.SetRop(RASTER_ROP_ERASE);
  f.s.DrawCircle(16, 16, 9, true);
  EXPECT_EQ(bytes(f.s), before);
}

// Every primitive drawn twice in XOR leaves the surface as it was, also where
// its parts overlap and where it crosses the edges.
TEST(RasterOps, XorTwiceRestoresTheSurface) {
  std::mt19937 rng(7);
  surface_fixture f(48, 40);
  // The index uses 48 as the row length, which holds because 48 is already a multiple of 4.
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 48; ++x) f.s.Bits()[size_t(y) * 48 + x] = uint8_t(rng() % 32);
  auto before = bytes(f.s);
  f.s.SetColor(color_rgb_get(13));
  f.s.SetRop(RASTER_ROP_XOR);
  // Both passes must toggle exactly the same pixels. Where shapes overlap, a pixel is toggled
  // several times in a pass, and the second pass repeats the same number, so the total is even.
  auto draw_all = [&] {
    f.s.DrawLine(-5, 3, 60, 37, 1, true);
    f.s.DrawLine(4, 30, 40, 2, 9, true);
    f.s.DrawLine(10, 10, 30, 10, 6, true);
    f.s.DrawLine(10, 10, 30, 12, 6, false);
    f.s.DrawRect(3, 3, 20, 15, true);
    f.s.DrawRect(25, 5, 45, 35, false);
    f.s.DrawCircle(40, 30, 12, true);
    f.s.DrawArc(24, 20, 15, 1000, 15000, 5);
  };
  draw_all();
  EXPECT_NE(bytes(f.s), before);
  draw_all();
  EXPECT_EQ(bytes(f.s), before);
}

// Thin lines along rows drawn as row batches give the pixels and the dirty
// rectangle of the same lines drawn one by one, under every raster
// operation: lines that overlap, touch, repeat (exclusive or cancels them in
// pairs), run off either side, lie on rows outside the surface or have ends
// on one pixel, in either direction, with batches broken by a change of row
// or width.
TEST(RowBatch, EqualsTheLinesDrawnOneByOne) {
  std::mt19937 rng(99);
  // The result is signed so that the subtractions below can go negative; with the generator's
  // unsigned values they would wrap to huge coordinates.
  auto below = [&](int n) { return static_cast<int64_t>(rng() % static_cast<uint32_t>(n)); };
  for (int rop : {int(RASTER_ROP_XOR), int(RASTER_ROP_COPY), int(RASTER_ROP_MERGE),
                  int(RASTER_ROP_ERASE), 99}) {
    for (int round = 0; round < 40; ++round) {
      // 50 pixels (a row of 52), or 128: runs that end on the last of two
      // whole 64-pixel words.
      const int w = round % 3 == 0 ? 128 : 50, row = (w + 3) & ~3;
      surface_fixture one(w, 12), batch(w, 12);
      // Both surfaces get the same random start, padding included, because the comparison covers
      // whole rows.
      for (int y = 0; y < 12; ++y)
        for (int x = 0; x < row; ++x) {
          const uint8_t v = uint8_t(rng() % 32);
          one.s.Bits()[size_t(y) * row + x] = v;
          batch.s.Bits()[size_t(y) * row + x] = v;
        }
      for (CRasterSurface* s : {&one.s, &batch.s}) {
        // Colours run through indexes 1 to 31. Index 0 is avoided because it would leave the
        // pixels unchanged under exclusive or, merge and erase.
        s->SetColor(color_rgb_get(1 + int(round % 31)));
        s->SetRop(rop);
      }
      // Odd rounds draw up to 40 lines, which gives long batches with many overlaps, and even
      // rounds at most 4.
      const int lines = 1 + int(below(round % 2 ? 40 : 4));
      int64_t y = below(14) - 1;
      for (int i = 0; i < lines; ++i) {
        if (below(5) == 0) y = below(14) - 1;  // rows -1 and 12 lie outside
        const int64_t x1 = below(w + 20) - 10;
        // About a third of the lines have both ends on the same column.
        const int64_t x2 = below(3) == 0 ? x1 : below(w + 20) - 10;
        const int64_t width = below(6) == 0 ? 0 : 1;
        one.s.LinePixels(x1, y, x2, y, width, true);
        batch.s.RowLineAdd(x1, x2, y, width);
      }
      // Lines still held in the last batch reach the surface only here, so the flush must come
      // before any comparison.
      batch.s.RowLineFlush();
      ASSERT_EQ(bytes(batch.s), bytes(one.s)) << "rop " << rop << " round " << round;
      int64_t a[4] = {}, b[4] = {};
      // The dirty rectangle matters as much as the pixels: Blit copies only that part, so a batch
      // that marked too little would leave drawn pixels off the screen.
      ASSERT_EQ(batch.s.DirtyRect(&a[0], &a[1], &a[2], &a[3]),
                one.s.DirtyRect(&b[0], &b[1], &b[2], &b[3]));
      for (int k = 0; k < 4; ++k) EXPECT_EQ(a[k], b[k]) << "rop " << rop << " round " << round;
    }
  }
}

// ---- Far outside and deep zoom --------------------------------------------------

// Random primitives with coordinates anywhere in the 32-bit range, at random
// scales and flips: nothing is written outside the buffer (the sanitizer
// build checks the writes), and a primitive whose pixel box misses the
// surface changes no pixel.
TEST(FarOutside, RandomPrimitivesStayInTheBuffer) {
  std::mt19937_64 rng(12345);
  // Keeps the low 32 bits of the draw, so values of both signs and close to the limits occur.
  auto any32 = [&] { return static_cast<int32_t>(static_cast<uint32_t>(rng())); };
  auto near32 = [&] { return static_cast<int32_t>(rng() % 200001) - 100000; };
  CRasterSurface s;
  s.Resize(37, 23);
  for (int i = 0; i < 3000; ++i) {
    s.SetScale(static_cast<int32_t>(1 + rng() % 1000));
    s.SetFlipY(static_cast<int>(rng() % 2));
    // A new origin keeps the far corner and fits the scale to it, so the scale in effect while
    // drawing depends on this call as well as on SetScale above.
    s.SetOriginXY(near32(), near32());
    s.SetColor(color_rgb_get(static_cast<int>(rng() % 32)));
    const int rops[] = {7, 12, 13, 15};
    s.SetRop(rops[rng() % 4]);
    s.SetFill(rng() % 2);
    // Two of three coordinates lie within 100000 of zero, where shapes can meet the surface; the
    // rest use the whole 32-bit range.
    auto pick = [&] { return rng() % 3 ? near32() : any32(); };
    switch (rng() % 5) {
      case 0:
        // One width in three is a raw draw cut to 32 bits, so negative and very large widths occur
        // too.
        s.DrawLine(pick(), pick(), pick(), pick(),
                   static_cast<int32_t>(rng() % 3 ? rng() % 5000 : rng()), rng() % 2);
        break;
      case 1:
        s.DrawRect(pick(), pick(), pick(), pick(), rng() % 2);
        break;
      case 2:
        s.DrawCircle(pick(), pick(), static_cast<int32_t>(rng() % 3 ? rng() % 100000 : rng()),
                     true);
        break;
      case 3:
        s.DrawArc(pick(), pick(), static_cast<int32_t>(rng() % 100000), any32(), any32(),
                  static_cast<int32_t>(rng() % 3000));
        break;
      case 4:
        s.SetPixel(pick(), pick());
        break;
    }
  }
  // Primitives entirely outside leave every pixel.
  s.SetOriginXY(0, 0);
  // Must follow SetOriginXY, which may change the scale. The distances below are meant in pixels,
  // which holds only at scale 100.
  s.SetScale(100);
  s.SetFlipY(0);
  s.Clear(0);
  s.SetRop(RASTER_ROP_COPY);
  s.SetColor(color_rgb_get(3));
  for (int i = 0; i < 2000; ++i) {
    // The centre lies at least 1000 pixels beyond one side and the radius is at most 499, so no
    // disc or arc can reach the surface. The other coordinate stays within the surface, so only
    // one side keeps the shape out.
    int32_t off = static_cast<int32_t>(1000 + rng() % 1000000);
    int32_t r = static_cast<int32_t>(rng() % 500);
    int side = static_cast<int>(rng() % 4);
    int32_t cx = side == 0 ? -off : (side == 1 ? 37 + off : static_cast<int32_t>(rng() % 37));
    int32_t cy = side == 2 ? -off : (side == 3 ? 23 + off : static_cast<int32_t>(rng() % 23));
    s.DrawCircle(cx, cy, r, true);
    // The line ends at most 249 rows below the centre and is at most 125 wide, half of which is
    // 63. Together that is 312, well short of the 1000 pixels to the surface.
    s.DrawLine(cx - r, cy, cx + r, cy + r / 2, r / 4 + 1, true);
    s.DrawArc(cx, cy, r, 0, ANGLE_FULL, 3);
  }
  EXPECT_EQ(count_set(s), 0);
}

// At the deepest zoom (scale 1: 100 pixels per design unit) a trace across the
// whole board and a big pad walk only the visible rows and draw what a
// straight-on view shows.
TEST(FarOutside, DeepZoomTraceAndPad) {
  CRasterSurface s;
  s.Resize(200, 400);
  s.SetScale(1);
  s.SetOriginXY(0, 0);
  // Set again because the new origin may have changed the scale. The view then covers only 2 by 4
  // design units.
  s.SetScale(1);
  s.SetColor(color_rgb_get(2));
  s.SetRop(RASTER_ROP_COPY);
  s.SetFill(true);
  // A 2-unit wide trace from far left to far right through the view's row 50
  // (200 pixels wide).
  s.DrawLine(-27000, 0, 27000, 1, 2, true);
  // The middle of the trace is at y = 0.5 near x = 0, which is row 50. Half its width is 100 rows,
  // so it ends near row 150 and leaves row 399 clear.
  EXPECT_GT(s.Pixel(100, 50), 0);
  EXPECT_EQ(s.Pixel(100, 399), 0);
  s.Clear(0);
  // A pad of radius 26000 units around a far centre covers the whole view.
  s.DrawCircle(-20000, -10000, 26000, true);
  // The farthest corner of the view, (2, 4), is about 22364 units from the centre, less than the
  // radius of 26000, so every pixel is covered. In pixels the radius is 2600000, whose square no
  // longer fits in 32 bits.
  EXPECT_EQ(count_set(s), 200 * 400);
}

}  // namespace
