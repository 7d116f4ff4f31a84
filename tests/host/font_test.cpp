#include "host/font.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "host/gfx.h"
#include "host/raster.h"
#include "libs/graph/trig.h"
#include "libs/rtl/basetypes.h"
#include "libs/rtl/mem.h"
#include "libs/rtl/paths.h"
#include "libs/rtl/status_sink.h"
#include "support/temp_dir.h"

namespace {

// ---- recording sink ----

struct Point {
  int32_t x, y;
  int up;
  bool operator==(const Point&) const = default;
};

std::vector<Point> recorded;

void record_sink(int32_t x, int32_t y, int pen_up) { recorded.push_back({x, y, pen_up ? 1 : 0}); }

std::vector<Point> draw(const char* text, int32_t x, int32_t y, int32_t w, int32_t h, int align,
                        int32_t angle) {
  recorded.clear();
  font_draw_text(text, x, y, w, h, align, angle);
  return recorded;
}

// ---- font fixtures ----

uint8_t pt(int col, int row, bool up) {
  return static_cast<uint8_t>((col * 14 + row) | (up ? 0x80 : 0));
}

// A font image whose entries all point at an empty glyph, except the given ones.
std::string make_font(const std::map<int, std::vector<uint8_t>>& glyphs) {
  std::string img(FONT_TABLE_BYTES, '\0');
  auto put = [&](int entry, int off) {
    img[2 * entry] = static_cast<char>(off & 0xFF);
    img[2 * entry + 1] = static_cast<char>((off >> 8) & 0xFF);
  };
  int empty = static_cast<int>(img.size());
  img += '\xFF';
  for (int e = 0; e < FONT_ENTRIES; ++e) put(e, empty);
  for (const auto& [entry, bytes] : glyphs) {
    put(entry, static_cast<int>(img.size()));
    img.append(bytes.begin(), bytes.end());
  }
  return img;
}

std::string set_entry(std::string img, int entry, int off) {
  img[2 * entry] = static_cast<char>(off & 0xFF);
  img[2 * entry + 1] = static_cast<char>((off >> 8) & 0xFF);
  return img;
}

// A capital-sized box glyph: columns 0..8, rows 2 (the base line) to 12.
const std::vector<uint8_t> kCapBox = {pt(0, 2, true),   pt(8, 2, false), pt(8, 12, false),
                                      pt(0, 12, false), pt(0, 2, false), 0xFF};

std::string status_text;
void capture_status(const char* text) { status_text += text; }

std::string data_font_path() { return std::string(ZUROZA_BUILD_DATA_DIR) + "/ibm.fnt"; }

class FontTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mem_before_ = mem_used();
    font_set_sink(record_sink);
  }
  void TearDown() override {
    font_unload();
    status_sink_set(nullptr);
    EXPECT_EQ(mem_used(), mem_before_);
  }
  int load_image(const std::string& bytes, int plain_digits = 1) {
    std::string path = dir_.write("f.fnt", bytes);
    return font_load(record_sink, path.c_str(), plain_digits);
  }
  zt::TempDir dir_;
  int64_t mem_before_ = 0;
};

// ---- measuring and layout ----

TEST_F(FontTest, VisibleLengthSkipsOverlineMarks) {
  EXPECT_EQ(font_visible_len("A^B^C"), 3);
  EXPECT_EQ(font_visible_len(""), 0);
  EXPECT_EQ(font_visible_len("^^^"), 0);
  EXPECT_EQ(font_visible_len(nullptr), 0);
}

// With no font every character is the rectangle over the cell; its first
// point (column 0, row 0) lies two rows under the pen.
TEST_F(FontTest, AlignmentPlacesThePenStart) {
  const int32_t x = 1000, y = 2000, w = 80, h = 100;  // L = 160, H = 130
  struct Case {
    int align;
    int32_t dx, dy;
  };
  const Case cases[] = {{0, 0, 0},       {1, -80, 0},    {2, -160, 0}, {3, 0, -65},
                        {4, -80, -65},   {5, -160, -65}, {6, 0, -130}, {7, -80, -130},
                        {8, -160, -130}, {9, 0, 0},      {-1, 0, 0}};
  for (const Case& c : cases) {
    auto pts = draw("AB", x, y, w, h, c.align, 0);
    ASSERT_EQ(pts.size(), 10u) << c.align;
    // Row 0 is (0 - 2) x 130 / 13 = -20 below the base line.
    EXPECT_EQ(pts[0], (Point{x + c.dx, y + c.dy - 20, 1})) << c.align;
    // The second character starts one width further on.
    EXPECT_EQ(pts[5], (Point{x + c.dx + w, y + c.dy - 20, 1})) << c.align;
  }
}

TEST_F(FontTest, RectangleGlyphCoversTheCell) {
  auto pts = draw("A", 0, 0, 80, 100, 0, 0);
  // Columns x 80 / 8, rows (r - 2) x 130 / 13.
  const std::vector<Point> want = {
      {0, -20, 1}, {80, -20, 0}, {80, 110, 0}, {0, 110, 0}, {0, -20, 0}};
  EXPECT_EQ(pts, want);
}

TEST_F(FontTest, NothingDrawnWithoutSizeOrSink) {
  EXPECT_TRUE(draw("AB", 0, 0, 0, 100, 0, 0).empty());
  EXPECT_TRUE(draw("AB", 0, 0, 80, 0, 0, 0).empty());
  font_set_sink(nullptr);
  recorded.clear();
  font_draw_text("AB", 0, 0, 80, 100, 0, 0);
  EXPECT_TRUE(recorded.empty());
  font_restore_sink();
  EXPECT_EQ(font_current_sink(), &record_sink);
}

TEST_F(FontTest, OverlineCoversOnlyTheMarkedCharacters) {
  // Empty glyphs everywhere: only the overline reaches the sink.
  ASSERT_EQ(load_image(make_font({})), 1);
  const int32_t w = 80, h = 100, lift = 130 * 15 / 14;
  auto pts = draw("A^B^C", 0, 0, w, h, 0, 0);
  const std::vector<Point> one = {{w, lift, 1}, {2 * w, lift, 0}};
  EXPECT_EQ(pts, one);

  // An unterminated '^' still draws its overline, up to the end of the text.
  pts = draw("A^BC", 0, 0, w, h, 0, 0);
  const std::vector<Point> open = {{w, lift, 1}, {3 * w, lift, 0}};
  EXPECT_EQ(pts, open);

  // Turned by a quarter, the overline turns with the text.
  pts = draw("^AB^", 0, 0, w, h, 0, ANGLE_90);
  const std::vector<Point> turned = {{-lift, 0, 1}, {-lift, 2 * w, 0}};
  EXPECT_EQ(pts, turned);
}

TEST_F(FontTest, PlainDigitSwitchPicksTheDigitGlyphs) {
  const std::vector<uint8_t> plain = {pt(1, 2, true), pt(1, 12, false), 0xFF};
  const std::vector<uint8_t> alt = {pt(7, 2, true), pt(7, 12, false), 0xFF};
  std::string img = make_font({{'5', plain}, {FONT_ALT_DIGIT0 + 5, alt}, {'A', plain}});

  ASSERT_EQ(load_image(img, 1), 1);
  EXPECT_EQ(draw("5", 0, 0, 80, 100, 0, 0)[0].x, 10);
  font_unload();

  ASSERT_EQ(load_image(img, 0), 1);
  EXPECT_EQ(draw("5", 0, 0, 80, 100, 0, 0)[0].x, 70);
  // Letters are not affected by the switch.
  EXPECT_EQ(draw("A", 0, 0, 80, 100, 0, 0)[0].x, 10);

  EXPECT_EQ(font_set_plain_digits(1), 0);
  EXPECT_EQ(draw("5", 0, 0, 80, 100, 0, 0)[0].x, 10);
}

// Boxes are remembered by their arguments: a change of the font or of the
// digit switch must not give an older box again.
TEST_F(FontTest, RememberedBoxesFollowTheFontAndTheDigitSwitch) {
  const std::vector<uint8_t> plain = {pt(1, 2, true), pt(1, 12, false), 0xFF};
  const std::vector<uint8_t> alt = {pt(7, 2, true), pt(7, 12, false), 0xFF};
  auto left = [] {
    int32_t x1, y1, x2, y2;
    font_text_bbox("5", 0, 0, 80, 100, 0, 0, 0, &x1, &y1, &x2, &y2);
    return x1;
  };
  ASSERT_EQ(load_image(make_font({{'5', plain}, {FONT_ALT_DIGIT0 + 5, alt}}), 1), 1);
  EXPECT_EQ(left(), 10);
  EXPECT_EQ(left(), 10);
  font_set_plain_digits(0);
  EXPECT_EQ(left(), 70);
  font_set_plain_digits(1);
  EXPECT_EQ(left(), 10);
  font_unload();
  EXPECT_EQ(left(), 0);  // the rectangle over the cell
  ASSERT_EQ(load_image(make_font({{'5', alt}}), 1), 1);
  EXPECT_EQ(left(), 70);
}

TEST_F(FontTest, HighCodesAreLookedUpUnsigned) {
  const std::vector<uint8_t> g = {pt(3, 5, true), pt(4, 5, false), 0xFF};
  ASSERT_EQ(load_image(make_font({{0xE9, g}})), 1);
  auto pts = draw("\xE9", 0, 0, 80, 130, 0, 0);  // H = 169, rows of 13
  const std::vector<Point> want = {{30, 39, 1}, {40, 39, 0}};
  EXPECT_EQ(pts, want);
}

TEST_F(FontTest, MirroredTextIsTheMirrorImage) {
  ASSERT_EQ(load_image(make_font({{'A', {pt(1, 2, true), pt(4, 12, false), pt(7, 2, false), 0xFF}},
                                  {'B', {pt(0, 0, true), pt(8, 13, false), 0xFF}}})),
            1);
  const int32_t x = 500, y = -300;
  for (int align = 0; align <= 8; ++align) {
    auto plain = draw("AB^A^", x, y, 60, 90, align, 0);
    auto mirror = draw("AB^A^", x, y, 60, 90, align, -ANGLE_FULL);
    ASSERT_EQ(plain.size(), mirror.size());
    ASSERT_FALSE(plain.empty());
    for (size_t i = 0; i < plain.size(); ++i) {
      EXPECT_EQ(mirror[i], (Point{2 * x - plain[i].x, plain[i].y, plain[i].up}))
          << "align " << align << " point " << i;
    }
  }
}

TEST_F(FontTest, RotatedTextTurnsAboutTheReferencePoint) {
  auto plain = draw("AB", 0, 0, 80, 100, 4, 0);
  auto turned = draw("AB", 100, 200, 80, 100, 4, ANGLE_90);
  ASSERT_EQ(plain.size(), turned.size());
  for (size_t i = 0; i < plain.size(); ++i) {
    // A quarter turn: (x, y) becomes (-y, x).
    EXPECT_EQ(turned[i], (Point{100 - plain[i].y, 200 + plain[i].x, plain[i].up})) << i;
  }
}

TEST_F(FontTest, BoundingBox) {
  int32_t x1, y1, x2, y2;
  font_text_bbox("", 40, 50, 80, 100, 9, 4, 0, &x1, &y1, &x2, &y2);
  EXPECT_EQ(std::vector<int32_t>({x1, y1, x2, y2}), std::vector<int32_t>({40, 50, 40, 50}));

  // Rectangles: x 0..160, y -20..110, grown by (3 + 1) / 2 = 2.
  font_text_bbox("AB", 0, 0, 80, 100, 3, 0, 0, &x1, &y1, &x2, &y2);
  EXPECT_EQ(std::vector<int32_t>({x1, y1, x2, y2}), std::vector<int32_t>({-2, -22, 162, 112}));

  // Measuring keeps the caller's sink and the saved one.
  font_set_sink(record_sink);  // saved slot: record_sink too
  font_text_bbox("AB", 0, 0, 80, 100, 0, 0, 0, &x1, &y1, &x2, &y2);
  EXPECT_EQ(font_current_sink(), &record_sink);
  font_restore_sink();
  EXPECT_EQ(font_current_sink(), &record_sink);
}

TEST_F(FontTest, ExtentIsTheUnionWithTheHalfTurn) {
  ASSERT_EQ(load_image(make_font({{'A', kCapBox}})), 1);
  int32_t x1, y1, x2, y2;
  // At 0: x 0..160, y 0..100; turned by half: x -160..0, y -100..0. Grown by 1.
  font_text_extent("AA", 0, 0, 80, 100, 1, 0, 0, &x1, &y1, &x2, &y2);
  EXPECT_EQ(std::vector<int32_t>({x1, y1, x2, y2}), std::vector<int32_t>({-161, -101, 161, 101}));

  // A negative stroke width grows by stroke / 2 (shrinks).
  font_text_extent("AA", 0, 0, 80, 100, -4, 0, 0, &x1, &y1, &x2, &y2);
  EXPECT_EQ(std::vector<int32_t>({x1, y1, x2, y2}), std::vector<int32_t>({-158, -98, 158, 98}));

  // 17280 turns to 5760 (less a full turn): the union of the two vertical texts.
  font_text_extent("AA", 0, 0, 80, 100, 0, ANGLE_270, 0, &x1, &y1, &x2, &y2);
  EXPECT_EQ(std::vector<int32_t>({x1, y1, x2, y2}), std::vector<int32_t>({-100, -160, 100, 160}));

  // A mirrored text is measured with its mirror image and the plain text
  // turned by angle + 11520: at -5760 that is 5760.
  int32_t m1, n1, m2, n2;
  font_text_extent("AA", 0, 0, 80, 100, 0, -ANGLE_90, 0, &m1, &n1, &m2, &n2);
  int32_t b1, c1, b2, c2;
  font_text_bbox("AA", 0, 0, 80, 100, 0, 0, -ANGLE_90, &b1, &c1, &b2, &c2);
  int32_t t1, u1, t2, u2;
  font_text_bbox("AA", 0, 0, 80, 100, 0, 0, ANGLE_90, &t1, &u1, &t2, &u2);
  EXPECT_EQ(std::vector<int32_t>({m1, n1, m2, n2}),
            std::vector<int32_t>(
                {std::min(b1, t1), std::min(c1, u1), std::max(b2, t2), std::max(c2, u2)}));

  // Nothing to measure: the reference point.
  font_text_extent("", 7, 8, 80, 100, 5, 0, 0, &x1, &y1, &x2, &y2);
  EXPECT_EQ(std::vector<int32_t>({x1, y1, x2, y2}), std::vector<int32_t>({7, 8, 7, 8}));
}

TEST_F(FontTest, FramePlacedByAlignment) {
  // n w = 160; H' = 100 + 300 / 14 = 121.
  struct Case {
    int align;
    int32_t x1, y1, x2, y2;
  };
  const Case cases[] = {{0, 0, 0, 160, 121},  {1, -80, 0, 80, 121},  {2, -160, 0, 0, 121},
                        {3, 0, -61, 160, 60}, {4, -80, -61, 80, 60}, {5, -160, -61, 0, 60},
                        {6, 0, -121, 160, 0}, {7, -80, -121, 80, 0}, {8, -160, -121, 0, 0}};
  for (const Case& c : cases) {
    int32_t x1, y1, x2, y2;
    font_text_frame("AB", 10, 20, 80, 100, 0, c.align, &x1, &y1, &x2, &y2);
    EXPECT_EQ(std::vector<int32_t>({x1, y1, x2, y2}),
              std::vector<int32_t>({c.x1 + 10, c.y1 + 20, c.x2 + 10, c.y2 + 20}))
        << c.align;
  }
  // An overline mark adds H' / 14 at the top; odd widths round outwards.
  int32_t x1, y1, x2, y2;
  font_text_frame("A^B^C", 0, 0, 81, 100, 0, 1, &x1, &y1, &x2, &y2);
  EXPECT_EQ(std::vector<int32_t>({x1, y1, x2, y2}), std::vector<int32_t>({-122, 0, 122, 129}));
  // A quarter turn uses two corners.
  font_text_frame("AB", 0, 0, 80, 100, ANGLE_90, 0, &x1, &y1, &x2, &y2);
  EXPECT_EQ(std::vector<int32_t>({x1, y1, x2, y2}), std::vector<int32_t>({-121, 0, 0, 160}));
}

// For bottom-aligned capitals the frame holds every point of the drawn text
// at any angle; 30 degrees exercises the four-corner path.
TEST_F(FontTest, FrameHoldsTheBoxOfBottomAlignedCapitals) {
  ASSERT_EQ(load_image(make_font({{'A', kCapBox}})), 1);
  for (int32_t angle : {0, 1920, -1920, 30 * 64 + ANGLE_90}) {
    for (int align = 0; align <= 2; ++align) {
      int32_t bx1, by1, bx2, by2, fx1, fy1, fx2, fy2;
      font_text_bbox("AAA", 300, 400, 70, 90, 0, align, angle, &bx1, &by1, &bx2, &by2);
      font_text_frame("AAA", 300, 400, 70, 90, angle, align, &fx1, &fy1, &fx2, &fy2);
      // Rotation rounds each point to the unit: allow one unit.
      EXPECT_LE(fx1, bx1 + 1) << angle << " " << align;
      EXPECT_LE(fy1, by1 + 1) << angle << " " << align;
      EXPECT_GE(fx2, bx2 - 1) << angle << " " << align;
      EXPECT_GE(fy2, by2 - 1) << angle << " " << align;
    }
  }
}

// ---- loading ----

TEST_F(FontTest, LoadReadsTheWholeFile) {
  std::string img = make_font({{'A', kCapBox}});
  std::string path = dir_.write("x.fnt", img);
  size_t size = 0;
  uint8_t* image = font_img(path.c_str(), &size);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(size, img.size());
  EXPECT_EQ(std::string(reinterpret_cast<char*>(image), size), img);
  mem_free(image);

  EXPECT_EQ(font_img(dir_.file("missing.fnt").c_str()), nullptr);
  EXPECT_EQ(font_img(""), nullptr);
  EXPECT_EQ(font_load(record_sink, dir_.file("missing.fnt").c_str(), 1), 0);
  EXPECT_EQ(font_loaded(), 0);
}

TEST_F(FontTest, MalformedFilesAreRefused) {
  std::string good = make_font({{'A', kCapBox}});
  struct Case {
    const char* name;
    std::string bytes;
    const char* reason;
  };
  std::string no_end = good;
  no_end.back() = 0x10;  // the last glyph loses its end byte
  const Case cases[] = {
      {"empty", "", "shorter"},
      {"short table", good.substr(0, FONT_TABLE_BYTES - 1), "shorter"},
      {"negative offset", set_entry(good, 'A', 0xFFF0), "glyph 65 starts outside"},
      {"offset past the end", set_entry(good, 'A', static_cast<int>(good.size())),
       "glyph 65 starts outside"},
      {"alt digit past the end", set_entry(good, 265, 30000), "glyph 265 starts outside"},
      {"missing end byte", no_end, "glyph 65 has no end byte"},
      {"too large", good + std::string(FONT_FILE_MAX, '\xFF'), "too large"},
  };
  for (const Case& c : cases) {
    status_text.clear();
    status_sink_set(capture_status);
    EXPECT_EQ(load_image(c.bytes), 0) << c.name;
    EXPECT_EQ(font_loaded(), 0) << c.name;
    EXPECT_NE(status_text.find(c.reason), std::string::npos) << c.name << ": " << status_text;
    // The defined fallback: the rectangle over the cell.
    auto pts = draw("A", 0, 0, 80, 100, 0, 0);
    EXPECT_EQ(pts.size(), 5u) << c.name;
  }
  // The good image loads and draws its own glyph.
  ASSERT_EQ(load_image(good), 1);
  EXPECT_EQ(draw("A", 0, 0, 80, 100, 0, 0)[0], (Point{0, 0, 1}));
}

TEST_F(FontTest, CheckNamesTheReason) {
  std::string img = set_entry(make_font({}), 7, 0x8000);
  char why[64];
  EXPECT_EQ(
      font_img_check(reinterpret_cast<const uint8_t*>(img.data()), img.size(), why, sizeof why), 0);
  EXPECT_STREQ(why, "glyph 7 starts outside the file (-32768)");
  // A short buffer is cut and terminated.
  char tiny[6];
  font_img_check(reinterpret_cast<const uint8_t*>(img.data()), img.size(), tiny, sizeof tiny);
  EXPECT_STREQ(tiny, "glyph");
}

TEST_F(FontTest, LoadReplacesAndUnloadFrees) {
  ASSERT_EQ(load_image(make_font({{'A', kCapBox}})), 1);
  ASSERT_EQ(load_image(make_font({})), 1);
  EXPECT_TRUE(draw("A", 0, 0, 80, 100, 0, 0).empty());
  font_unload();
  EXPECT_EQ(font_loaded(), 0);
  font_unload();  // twice is harmless
  EXPECT_EQ(draw("A", 0, 0, 80, 100, 0, 0).size(), 5u);
}

// ---- the font file of the data folder ----

// A grey-scale picture (0 ink, 255 paper) with a thin-line routine, enough
// to compare glyphs with a picture.
struct Canvas {
  int w, h;
  std::vector<uint8_t> px;
  Canvas(int width, int height)
      : w(width), h(height), px(static_cast<size_t>(width) * height, 255) {}
  // y grows upwards, as in the design.
  void plot(int x, int y) {
    int row = h - 1 - y;
    if (x >= 0 && x < w && row >= 0 && row < h) px[static_cast<size_t>(row) * w + x] = 0;
  }
  void line(int x1, int y1, int x2, int y2) {
    int dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
    int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1, err = dx + dy;
    for (;;) {
      plot(x1, y1);
      if (x1 == x2 && y1 == y2) break;
      int e2 = 2 * err;
      if (e2 >= dy) err += dy, x1 += sx;
      if (e2 <= dx) err += dx, y1 += sy;
    }
  }
};

Canvas* canvas = nullptr;
int32_t pen_x = 0, pen_y = 0;
void canvas_sink(int32_t x, int32_t y, int pen_up) {
  if (!pen_up) canvas->line(pen_x, pen_y, x, y);
  pen_x = x;
  pen_y = y;
}

uint32_t crc32(const uint8_t* p, size_t n, uint32_t crc = 0) {
  crc = ~crc;
  for (size_t i = 0; i < n; ++i) {
    crc ^= p[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// An 8-bit grey PNG whose image data is a zlib stream of stored blocks.
void write_png(const std::string& path, const Canvas& c) {
  auto be32 = [](std::string& s, uint32_t v) {
    for (int k = 3; k >= 0; --k) s += static_cast<char>((v >> (8 * k)) & 0xFF);
  };
  auto chunk = [&](std::string& out, const char* type, const std::string& data) {
    be32(out, static_cast<uint32_t>(data.size()));
    std::string body = std::string(type, 4) + data;
    out += body;
    be32(out, crc32(reinterpret_cast<const uint8_t*>(body.data()), body.size()));
  };
  std::string raw;
  for (int y = 0; y < c.h; ++y) {
    raw += '\0';  // no filter
    raw.append(reinterpret_cast<const char*>(&c.px[static_cast<size_t>(y) * c.w]), c.w);
  }
  std::string z = "\x78\x01";
  uint32_t a = 1, b = 0;
  for (unsigned char ch : raw) a = (a + ch) % 65521, b = (b + a) % 65521;
  for (size_t pos = 0; pos < raw.size() || pos == 0;) {
    size_t n = std::min<size_t>(65535, raw.size() - pos);
    bool last = pos + n >= raw.size();
    z += static_cast<char>(last ? 1 : 0);
    z += static_cast<char>(n & 0xFF);
    z += static_cast<char>(n >> 8);
    z += static_cast<char>(~n & 0xFF);
    z += static_cast<char>((~n >> 8) & 0xFF);
    z.append(raw, pos, n);
    pos += n;
    if (last) break;
  }
  be32(z, (b << 16) | a);
  std::string ihdr;
  be32(ihdr, static_cast<uint32_t>(c.w));
  be32(ihdr, static_cast<uint32_t>(c.h));
  ihdr += std::string("\x08\x00\x00\x00\x00", 5);
  std::string out = "\x89PNG\r\n\x1a\n";
  chunk(out, "IHDR", ihdr);
  chunk(out, "IDAT", z);
  chunk(out, "IEND", "");
  std::ofstream(path, std::ios::binary).write(out.data(), static_cast<std::streamsize>(out.size()));
}

class DataFontTest : public FontTest {
 protected:
  void SetUp() override {
    FontTest::SetUp();
    ASSERT_EQ(font_load(record_sink, data_font_path().c_str(), 1), 1) << data_font_path();
  }
  static std::vector<uint8_t> glyph_bytes(int entry) {
    size_t size = 0;
    uint8_t* img = font_img(data_font_path().c_str(), &size);
    int off = img[2 * entry] | img[2 * entry + 1] << 8;
    std::vector<uint8_t> out;
    for (size_t i = static_cast<size_t>(off); i < size && img[i] != 0xFF; ++i)
      out.push_back(img[i]);
    mem_free(img);
    return out;
  }
};

TEST_F(DataFontTest, EveryGlyphStaysOnTheGrid) {
  const std::vector<uint8_t> box = glyph_bytes(1);
  for (int entry = 0; entry < FONT_ENTRIES; ++entry) {
    std::vector<uint8_t> g = glyph_bytes(entry);
    bool blank = entry == ' ' || entry == 160;
    bool control = entry < 32 || (entry >= 127 && entry < 160);
    if (blank) {
      EXPECT_TRUE(g.empty()) << entry;
      continue;
    }
    ASSERT_FALSE(g.empty()) << entry;
    EXPECT_TRUE(g[0] & 0x80) << "glyph " << entry << " starts with a stroke";
    for (uint8_t b : g) EXPECT_LE(b & 0x7F, 8 * 14 + 13) << entry;
    // Latin-1 symbols that have no simple stroke form keep the box.
    static const std::vector<int> boxed = {164, 167, 169, 170, 174, 182, 186, 188, 189, 190};
    bool want_box = control || std::find(boxed.begin(), boxed.end(), entry) != boxed.end();
    EXPECT_EQ(g == box, want_box) << entry;
  }
  // The alternative digits differ from the plain ones where they are drawn
  // differently (0, 1, 7) and match them elsewhere.
  for (int d = 0; d < 10; ++d) {
    bool differ = d == 0 || d == 1 || d == 7;
    EXPECT_EQ(glyph_bytes('0' + d) != glyph_bytes(256 + d), differ) << d;
  }
}

// Renders a few characters through the font into a character picture.
std::string picture(const char* text, int32_t w, int32_t h) {
  const int n = font_visible_len(text);
  const int32_t hh = h * 1300 / 1000;
  Canvas c(n * w + 2, hh + 2);
  canvas = &c;
  font_set_sink(canvas_sink);
  // Row 0 (two rows under the base line) at the bottom pixel row.
  font_draw_text(text, 1, 1 + 2 * hh / 13, w, h, 0, 0);
  font_restore_sink();
  canvas = nullptr;
  std::string out;
  for (int y = 0; y < c.h; ++y) {
    for (int x = 0; x < c.w; ++x) out += c.px[static_cast<size_t>(y) * c.w + x] ? '.' : '#';
    out += '\n';
  }
  return out;
}

TEST_F(DataFontTest, GoldenPicture) {
  // 'A', 'g' (descender), '5' and e-acute (a composed mark), w 16 and h 20:
  // one grid column and one grid row are two pixels each.
  const std::string want = R"(
..................................................................
..................................................................
.........#...........................#########............##......
.........#...........................#..................##........
........#.#..........................#.................#..........
........#.#..........................#............................
........#.#..........................#............................
.......#...#.........................#............................
.......#...#.............###.#.......#..##...............###......
.......#...#............#..#.#.......###..#.............#..#......
.......#...#...........#....##.......#.....#...........#...###....
......#.....#.........#.....##..............#.........#......#....
......#.....#........#.......#...............#.......#.......#....
......#.....#........#.......#................#......#.......#....
.....#.......#.......#.......#.................#.....#########....
.....#.......#.......#.......#.................#.....#............
.....#########.......#.......#................#......#............
....#.........#......#.......#................#......#............
....#.........#......#.......#.....#..........#......#............
....#.........#......#.......#.....#.........#.......#............
....#.........#......#.......#......#........#.......#.......#....
...#...........#......#.....##......#.......#.........#.....#.....
...#...........#.......#####.#.......#######...........#####......
.............................#....................................
.............................#....................................
............................#.....................................
.......................#####......................................
..................................................................
)";
  std::string got = picture("Ag5\xE9", 16, 20);
  EXPECT_EQ("\n" + got, want) << "got:\n" << got;
}

// Draws every character large through the display sink and the drawing
// device into a raster surface, with a turned and a mirrored line below, and
// writes the picture as a PNG when ZUROZA_FONT_SHEET names a file (for
// looking at the font). Checks that the drawing reached the surface.
TEST_F(DataFontTest, SheetThroughTheDrawingDevice) {
  ASSERT_EQ(font_load_display(data_font_path().c_str(), 1), 1);
  const int32_t w = 48, h = 60, pitch_y = 110;
  const int per_row = 16, rows = 15;
  CRasterSurface surface;
  ASSERT_TRUE(surface.Resize(per_row * w + 2 * w, rows * pitch_y + 520));
  surface.SetFlipY(1);  // y upwards, one design unit a pixel
  gfx_set_target(GFX_TARGET_CONTEXT, nullptr, &surface);
  for (int i = 0; i < rows * per_row; ++i) {
    int code = 32 + i;
    if (code > 255 + 10) break;
    if (code == '^') continue;  // in a text it switches the overline
    int32_t x = w + (i % per_row) * w;
    int32_t y = surface.Height() - (i / per_row + 1) * pitch_y;
    char text[2] = {static_cast<char>(code), 0};
    if (code > 255) {  // the alternative digits
      font_set_plain_digits(0);
      text[0] = static_cast<char>('0' + code - 256);
    }
    font_draw_display(text, x, y, w, h, 4, 15, 8, 0, 0);
    font_set_plain_digits(1);
  }
  font_draw_display("R12 ^RESET^ 4.7k\xB5H", 40, 120, 40, 50, 3, 15, 8, 0, 1280);
  font_draw_display("Mirror \xC5\xE9\xFC", 860, 40, 40, 50, 3, 15, 8, 0, -ANGLE_FULL);
  gfx_set_target(GFX_TARGET_NONE, nullptr, nullptr);

  Canvas c(surface.RowLength(), surface.Height());
  size_t ink = 0;
  for (size_t i = 0; i < c.px.size(); ++i) {
    bool on = surface.Bits()[i] != 0;
    c.px[i] = on ? 0 : 255;
    ink += on;
  }
  EXPECT_GT(ink, 50000u);
  if (const char* out = std::getenv("ZUROZA_FONT_SHEET")) write_png(out, c);
}

TEST_F(FontTest, DisplayDrawingSetsTheDeviceAndDraws) {
  CRasterSurface surface;
  ASSERT_TRUE(surface.Resize(300, 200));
  gfx_set_target(GFX_TARGET_CONTEXT, nullptr, &surface);
  ASSERT_EQ(font_load_display(dir_.write("f.fnt", make_font({{'A', kCapBox}})).c_str(), 1), 1);
  EXPECT_EQ(font_current_sink(), &font_display_sink);

  font_draw_display("A", 50, 50, 80, 100, 0, 4, 8, 0, 0);
  EXPECT_EQ(gfx_device.style, 0);
  EXPECT_EQ(gfx_device.attr1, 1);
  EXPECT_EQ(gfx_device.color, 4);
  EXPECT_EQ(gfx_device.rop, 13);
  // The box glyph's outline: x 50..130, y 50..150 (rows 2 and 12).
  const int ci = surface.ColorIndex();
  ASSERT_NE(ci, 0);
  EXPECT_EQ(surface.Pixel(90, 50), ci);
  EXPECT_EQ(surface.Pixel(50, 100), ci);
  EXPECT_EQ(surface.Pixel(130, 100), ci);
  EXPECT_EQ(surface.Pixel(90, 150), ci);
  EXPECT_EQ(surface.Pixel(90, 100), 0);   // inside stays empty
  EXPECT_EQ(surface.Pixel(200, 100), 0);  // beyond the text too

  // Measuring draws nothing but leaves the attributes of a drawing in colour
  // 15 with raster operation 0.
  surface.Clear(0);
  int32_t x1, y1, x2, y2;
  font_text_extent("A", 50, 50, 80, 100, 2, 0, 0, &x1, &y1, &x2, &y2);
  EXPECT_EQ(gfx_device.color, 15);
  EXPECT_EQ(gfx_device.rop_flags, 0);
  EXPECT_EQ(std::count_if(surface.Bits(), surface.Bits() + surface.RowLength() * surface.Height(),
                          [](uint8_t p) { return p != 0; }),
            0);
  EXPECT_EQ(font_current_sink(), &font_display_sink);
  gfx_set_target(GFX_TARGET_NONE, nullptr, nullptr);
}

// A wide stroke ends in round caps whatever attribute 2 the previous drawing
// left: a slanted stroke from (50, 50) to (130, 150), 20 wide, covers the
// point 7 units beyond its end only with a round cap.
TEST_F(FontTest, DisplayDrawingGivesWideStrokesRoundCaps) {
  CRasterSurface surface;
  ASSERT_TRUE(surface.Resize(300, 200));
  gfx_set_target(GFX_TARGET_CONTEXT, nullptr, &surface);
  const std::vector<uint8_t> slash = {pt(0, 2, true), pt(8, 12, false), 0xFF};
  ASSERT_EQ(font_load_display(dir_.write("f.fnt", make_font({{'/', slash}})).c_str(), 1), 1);
  for (int before : {0, 1, 2}) {
    surface.Clear(0);
    gfx_set_attr(-1, -1, before, -1, -1, -1);
    font_draw_display("/", 50, 50, 80, 100, 20, 4, 8, 0, 0);
    EXPECT_EQ(gfx_device.attr2, 2) << before;
    EXPECT_TRUE(surface.Fill()) << before;
    const int ci = surface.ColorIndex();
    EXPECT_EQ(surface.Pixel(90, 100), ci) << before;
    EXPECT_EQ(surface.Pixel(134, 155), ci) << before;
  }
  gfx_set_target(GFX_TARGET_NONE, nullptr, nullptr);
}

TEST_F(FontTest, PlainNameIsFoundInTheDataFolder) {
  path_data_dir_set(ZUROZA_BUILD_DATA_DIR);
  EXPECT_EQ(font_load_display("ibm.fnt", 1), 1);
  EXPECT_EQ(font_loaded(), 1);
  path_data_dir_set(dir_.path().c_str());
  EXPECT_EQ(font_load_display("no-such-font.fnt", 1), 0);
  path_data_dir_set(nullptr);
}

}  // namespace
