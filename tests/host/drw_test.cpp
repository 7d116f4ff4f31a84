#include "host/drw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/colors.h"
#include "host/draw_context.h"
#include "host/gfx.h"
#include "host/raster.h"
#include "libs/graph/geom.h"
#include "libs/graph/hatch.h"
#include "libs/graph/trig.h"
#include "libs/rtl/basetypes.h"
#include "libs/rtl/mem.h"

namespace {

// A drawing context that records the primitives (and, when asked, the
// attribute calls) as text.
struct recording_device : draw_context_if {
  std::vector<std::string> calls;
  bool attrs = false;
  static std::string n(long v) { return std::to_string(v); }
  void SetRop(int r) override {
    if (attrs) calls.push_back("rop " + n(r));
  }
  void SetColor(rgb_t) override {}
  void SetBrushColor(rgb_t) override {}
  void SetPenStyle(int s) override {
    if (attrs) calls.push_back("pen " + n(s));
  }
  void SetAttributes(int a, int b, int c) override {
    if (attrs) calls.push_back("attr " + n(a) + " " + n(b) + " " + n(c));
  }
  void Pixel(int32_t x, int32_t y) override { calls.push_back("pixel " + n(x) + " " + n(y)); }
  void Line(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t w) override {
    calls.push_back("line " + n(x1) + " " + n(y1) + " " + n(x2) + " " + n(y2) + " " + n(w));
  }
  void Rect(int32_t x1, int32_t y1, int32_t x2, int32_t y2) override {
    calls.push_back("rect " + n(x1) + " " + n(y1) + " " + n(x2) + " " + n(y2));
  }
  void Arc(int32_t cx, int32_t cy, int32_t r, int32_t s, int32_t sw, int32_t w) override {
    calls.push_back("arc " + n(cx) + " " + n(cy) + " " + n(r) + " " + n(s) + " " + n(sw) + " " +
                    n(w));
  }
  void Circle(int32_t cx, int32_t cy, int32_t r) override {
    calls.push_back("circle " + n(cx) + " " + n(cy) + " " + n(r));
  }
};

using calls_t = std::vector<std::string>;

struct DrwTest : ::testing::Test {
  recording_device dev;
  glist* list = nullptr;
  void SetUp() override {
    gfx_reset();
    gfx_set_target(GFX_TARGET_CONTEXT, &dev, nullptr);
    dev.calls.clear();
  }
  void TearDown() override {
    poly_list_free(&list);
    drw_reset();
    gfx_reset();
    graph_exit();
  }
  // A ragged ring of `points` short edges round (4000, 4000): radius
  // `radius` plus (i % `teeth`) * `tooth`.
  void add_ragged_ring(int points, int32_t radius, int teeth, int32_t tooth) {
    gpnt* head = nullptr;
    for (int i = 0; i < points; ++i) {
      const int32_t a = i * (ANGLE_FULL / points);
      int32_t x = radius + (i % teeth) * tooth, y = 0;
      rotate_point(&x, &y, a);
      pnt_append(&head, x + 4000, y + 4000);
    }
    poly_list_append(&list, poly_new(head));
    pnt_free_list(&head);
  }
  void add(std::initializer_list<std::pair<int32_t, int32_t>> pts) {
    gpnt* head = nullptr;
    for (auto& p : pts) pnt_append(&head, p.first, p.second);
    poly_list_append(&list, poly_new(head));
    pnt_free_list(&head);
  }
};

TEST_F(DrwTest, AttributeMapping) {
  dev.attrs = true;
  drw_line(0, 0, 10, 0, 5, 3, 0, 1, 0);  // style 1: solid with round caps
  EXPECT_EQ(dev.calls, (calls_t{"pen 0", "attr 1 2 0", "rop 15", "line 0 0 10 0 5"}));
  EXPECT_EQ(gfx_device.color, 3);
  dev.calls.clear();
  drw_line(0, 0, 10, 0, 5, 3, 0x80, 0, 1);  // bit 7 keeps the line style
  EXPECT_EQ(dev.calls, (calls_t{"attr 0 0 0", "rop 7", "line 0 0 10 0 5"}));
  dev.calls.clear();
  drw_line(0, 0, 10, 0, 0, 3, 3, 0, 1);  // a dotted line style
  EXPECT_EQ(dev.calls, (calls_t{"pen 2", "attr 0 0 0", "rop 7", "line 0 0 10 0 0"}));
  EXPECT_EQ(gfx_device.style, 3);
  dev.calls.clear();
  drw_line(0, 0, 10, 0, 0, 3, 42, 0, 1);  // any other mode: line style 0
  EXPECT_EQ(gfx_device.style, 0);
  dev.calls.clear();
  drw_pixel(4, 5, 7, 2);  // only colour and raster operation
  EXPECT_EQ(dev.calls, (calls_t{"rop 12", "pixel 4 5"}));
  EXPECT_EQ(gfx_device.color, 7);
}

TEST_F(DrwTest, BoxFilledOrFourLines) {
  drw_box(1, 2, 30, 40, 5, 0, 1, 0);
  EXPECT_EQ(dev.calls, (calls_t{"rect 1 2 30 40"}));
  EXPECT_EQ(gfx_device.attr1, 1);
  dev.calls.clear();
  drw_box(1, 2, 30, 40, 5, 0, 0, 1);
  EXPECT_EQ(dev.calls, (calls_t{"line 1 2 1 40 0", "line 1 40 30 40 0", "line 30 40 30 2 0",
                                "line 30 2 1 2 0"}));
  EXPECT_EQ(gfx_device.attr1, 0);
}

TEST_F(DrwTest, CirclesArcsAndRings) {
  drw_circle(10, 20, 5, 1, 0, 1, 0);
  drw_circle(10, 20, 5, 1, 0, 0, 0);
  drw_arc(1, 2, 3, 100, -200, 4, 1, 0, 1, 0);
  drw_ring(0, 0, 10, 31, 1, 0, 1, 0);
  drw_ring(0, 0, -11, 10, 1, 0, 1, 0);  // (r1 + r2) >> 1 is an arithmetic shift
  EXPECT_EQ(dev.calls, (calls_t{"circle 10 20 5", "arc 10 20 5 0 23040 1", "arc 1 2 3 100 -200 4",
                                "arc 0 0 20 0 23040 21", "arc 0 0 -1 0 23040 21"}));
}

TEST_F(DrwTest, RoundBoxShapes) {
  drw_round_box(100, 200, 10, 1, 0, 1, 0, 0, 0);
  EXPECT_EQ(dev.calls, (calls_t{"rect 100 190 100 210", "circle 100 200 10", "circle 100 200 10"}));
  dev.calls.clear();
  drw_round_box(100, 200, 10, 1, 0, 1, 0, 30, 20);
  EXPECT_EQ(dev.calls, (calls_t{"rect 60 180 140 220", "rect 70 170 130 180", "rect 70 220 130 230",
                                "circle 70 180 10", "circle 130 220 10", "circle 130 180 10",
                                "circle 70 220 10"}));
  dev.calls.clear();
  drw_round_box(100, 200, 10, 1, 0, 1, 0, 30, 0);
  EXPECT_EQ(dev.calls, (calls_t{"rect 70 190 130 210", "circle 70 200 10", "circle 130 200 10"}));
  dev.calls.clear();
  drw_round_box(100, 200, 10, 1, 0, 1, 0, 0, 20);
  EXPECT_EQ(dev.calls, (calls_t{"rect 90 180 110 220", "circle 100 180 10", "circle 100 220 10"}));
}

TEST_F(DrwTest, OutlineWithClipOffsetAndRotation) {
  add({{0, 0}, {100, 0}, {100, 50}});
  drw_set_clip(-1000, -1000, 1000, 1000);
  EXPECT_EQ(drw_poly_list_outline(list, 2, 1, 0, 0, 0), 0);
  EXPECT_EQ(dev.calls, (calls_t{"line 0 0 100 0 2", "line 100 0 100 50 2", "line 100 50 0 0 2"}));
  dev.calls.clear();
  drw_set_offset(10, 20);
  drw_set_rotation(10, 20, ANGLE_90);
  drw_poly_list_outline(list, 2, 1, 0, 0, 0);
  EXPECT_EQ(dev.calls,
            (calls_t{"line 10 20 10 120 2", "line 10 120 -40 120 2", "line -40 120 10 20 2"}));
  dev.calls.clear();
  drw_poly_list_outline(list, 2, 1, 0, 0, 0);  // offset and rotation were one-shot
  EXPECT_EQ(dev.calls.front(), "line 0 0 100 0 2");
  dev.calls.clear();
  drw_poly_outline(list->item, 1000, 0, 3, 1, 0, 0, 0);  // moved partly out of the clip box
  EXPECT_EQ(dev.calls, (calls_t{"line 1000 0 1100 0 3", "line 1100 50 1000 0 3"}));
  dev.calls.clear();
  drw_set_clip(200, 200, 300, 300);  // the clip box again, elsewhere
  drw_poly_list_outline(list, 2, 1, 0, 0, 0);
  EXPECT_TRUE(dev.calls.empty());
}

TEST_F(DrwTest, HatchSpacingAndFill) {
  add({{0, 0}, {100, 0}, {100, 40}, {0, 40}});
  drw_set_clip(-1000, -1000, 1000, 1000);
  drw_poly_hatch(list, 1, 10, 12, 4, 0, 1, 0);  // spacing not above the width: a fill
  calls_t expect;
  for (int y = 0; y <= 40; y += 9)
    expect.push_back("line 0 " + std::to_string(y) + " 100 " + std::to_string(y) + " 12");
  EXPECT_EQ(dev.calls, expect);
  dev.calls.clear();
  drw_poly_hatch(list, 2, 50, 4, 4, 0, 1, 0);  // vertical hatch, lines not shortened
  EXPECT_EQ(dev.calls, (calls_t{"line 0 40 0 0 4", "line 50 40 50 0 4", "line 100 40 100 0 4"}));
}

TEST_F(DrwTest, PolygonDrawingLeavesThePoolsClean) {
  add({{0, 0}, {10, 0}, {10, 10}});
  drw_set_clip(0, 0, 5, 5);
  drw_poly_hatch(list, 15, 2, 1, 4, 0, 1, 0);
  poly_list_free(&list);
  drw_reset();
  graph_exit();
  EXPECT_EQ(mem_used(), 0);
}

}  // namespace

namespace {

// Outlines and hatches drawn on a raster surface equal the same lines drawn
// one by one through gfx_line: pixels and dirty rectangle, at scales where
// many points share a pixel, for thin and wide lines, with each raster
// operation, with and without a clip box cutting the polygons.
TEST_F(DrwTest, SurfaceDrawingEqualsTheLinesOneByOne) {
  // A ragged outline of many short edges (several on one pixel at the
  // larger scales), a hole, and a polygon reaching out of the clip box.
  add_ragged_ring(400, 3000, 7, 3);
  add({{3000, 3000}, {5000, 3100}, {4900, 5000}, {3100, 4800}});
  add({{6500, 6500}, {9000, 6600}, {8800, 9000}});
  struct cut {
    int32_t scale, width;
    int rop;
    bool clip_inside;
  };
  for (const cut& c :
       {cut{100, 0, 0, true}, cut{700, 0, 1, true}, cut{4000, 1, 2, false}, cut{13000, 0, 0, false},
        cut{4000, 300, 0, true}, cut{25000, 600, 1, false}}) {
    SCOPED_TRACE(c.scale * 1000 + c.width);
    auto draw = [&](CRasterSurface& s, bool one_by_one) {
      s.Resize(160, 120);
      s.SetOriginXY(4000 - 80 * c.scale / 100, 1600 - 60 * c.scale / 100);
      s.SetScale(c.scale);
      s.SetFlipY(1);
      gfx_set_target(GFX_TARGET_VIEW, nullptr, &s);
      if (c.clip_inside)
        drw_set_clip(-20000, -20000, 20000, 20000);
      else
        drw_set_clip(3500, 3500, 7000, 7000);
      s.Blit(nullptr);  // no dirty rectangle before the drawing
      if (!one_by_one) {
        drw_poly_list_outline(list, c.width, 3, 0, 1, c.rop);
        drw_poly_hatch(list, 3, 170, c.width, 5, 0, 1, c.rop);
        return;
      }
      // The same lines, collected on a recording context and drawn one by
      // one with the attributes the drawing sets.
      recording_device rec;
      gfx_set_target(GFX_TARGET_CONTEXT, &rec, nullptr);
      drw_poly_list_outline(list, c.width, 3, 0, 1, c.rop);
      const size_t outline_lines = rec.calls.size();
      drw_poly_hatch(list, 3, 170, c.width, 5, 0, 1, c.rop);
      gfx_set_target(GFX_TARGET_VIEW, nullptr, &s);
      for (size_t i = 0; i < rec.calls.size(); ++i) {
        long x1, y1, x2, y2, w;
        ASSERT_EQ(
            std::sscanf(rec.calls[i].c_str(), "line %ld %ld %ld %ld %ld", &x1, &y1, &x2, &y2, &w),
            5);
        gfx_set_attr(0, 1, 2, -1, i < outline_lines ? 3 : 5, c.rop);
        gfx_line(int32_t(x1), int32_t(y1), int32_t(x2), int32_t(y2), int32_t(w));
      }
    };
    CRasterSurface fast(8), slow(8);
    draw(fast, false);
    draw(slow, true);
    int64_t f[4] = {}, r[4] = {};
    ASSERT_EQ(fast.DirtyRect(&f[0], &f[1], &f[2], &f[3]),
              slow.DirtyRect(&r[0], &r[1], &r[2], &r[3]));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(f[i], r[i]);
    int drawn = 0;
    for (int y = 0; y < fast.Height(); ++y)
      for (int x = 0; x < fast.Width(); ++x) {
        drawn += fast.Pixel(x, y) != 0;
        ASSERT_EQ(fast.Pixel(x, y), slow.Pixel(x, y)) << x << "," << y;
      }
    if (c.rop != 2) {
      EXPECT_GT(drawn, 0);
    }
  }
  gfx_set_target(GFX_TARGET_NONE, nullptr, nullptr);
}

}  // namespace

namespace {

// A hatch drawn again with the same lines, mapping, clip box, offset, width
// and raster operation is drawn from the kept pixels of the first drawing;
// after a change of any of them, or of a point of the list in place, it is
// drawn afresh. Each drawing equals one made with nothing kept.
TEST_F(DrwTest, KeptHatchPixelsFollowEveryChange) {
  add_ragged_ring(300, 2500, 5, 40);
  add({{3000, 3000}, {5000, 3100}, {4900, 5000}, {3100, 4800}});
  struct view {
    int32_t scale = 2000, ox = 1000, oy = 1000;
    int32_t clip[4] = {-20000, -20000, 20000, 20000};
    int32_t dx = 0, dy = 0, width = 0, spacing = 9;
    int rop = 1, directions = 1;
  };
  auto draw = [&](CRasterSurface& s, const view& v, bool fresh) {
    if (fresh) {
      drw_reset();
      poly_list_hatch_forget();
    }
    s.Resize(160, 120);
    s.Clear(0);
    s.SetOriginXY(v.ox, v.oy);
    s.SetScale(v.scale);
    s.SetFlipY(1);
    gfx_set_target(GFX_TARGET_VIEW, nullptr, &s);
    drw_set_clip(v.clip[0], v.clip[1], v.clip[2], v.clip[3]);
    drw_set_offset(v.dx, v.dy);
    s.Blit(nullptr);
    drw_poly_hatch(list, v.directions, v.spacing, v.width, 5, 0, 1, v.rop);
  };
  auto same = [](const CRasterSurface& a, const CRasterSurface& b) {
    int64_t f[4] = {}, r[4] = {};
    if (a.DirtyRect(&f[0], &f[1], &f[2], &f[3]) != b.DirtyRect(&r[0], &r[1], &r[2], &r[3]))
      return false;
    return std::equal(f, f + 4, r) &&
           std::equal(a.Bits(), a.Bits() + size_t(a.RowLength()) * a.Height(), b.Bits());
  };
  std::vector<std::pair<const char*, std::function<void(view&)>>> changes = {
      {"nothing", [](view&) {}},
      {"scale", [](view& v) { v.scale = 2300; }},
      {"origin", [](view& v) { v.ox += 150; }},
      {"clip box", [](view& v) { v.clip[2] = 3000; }},
      {"offset", [](view& v) { v.dy = 70; }},
      {"raster operation", [](view& v) { v.rop = 0; }},
      {"width", [](view& v) { v.width = 4; }},
      {"spacing", [](view& v) { v.spacing = 13; }},
      {"directions", [](view& v) { v.directions = 3; }},
      {"wide lines",
       [](view& v) {
         v.scale = 150;
         v.ox = 1800;
         v.oy = 3800;
         v.width = 600;
         v.spacing = 900;
       }},
      {"a point moved", [&](view&) { list->item->pnts->next->y += 300; }},
  };
  // The drawings with nothing kept, the changes made one after another.
  std::vector<std::unique_ptr<CRasterSurface>> expected;
  view v;
  for (const auto& [what, change] : changes) {
    change(v);
    expected.push_back(std::make_unique<CRasterSurface>(8));
    draw(*expected.back(), v, true);
    int drawn = 0;
    for (int y = 0; y < 120; ++y)
      for (int x = 0; x < 160; ++x) drawn += expected.back()->Pixel(x, y) != 0;
    EXPECT_GT(drawn, 0) << what;
  }
  list->item->pnts->next->y -= 300;  // the point back where it was
  // The same changes on one surface: the first drawing after a change finds
  // the pixels kept under the one before, the second its own.
  drw_reset();
  poly_list_hatch_forget();
  CRasterSurface s(8);
  v = view{};
  for (size_t i = 0; i < changes.size(); ++i) {
    SCOPED_TRACE(changes[i].first);
    changes[i].second(v);
    draw(s, v, false);
    EXPECT_TRUE(same(s, *expected[i]));
    draw(s, v, false);
    EXPECT_TRUE(same(s, *expected[i]));
  }
  gfx_set_target(GFX_TARGET_NONE, nullptr, nullptr);
}

}  // namespace
