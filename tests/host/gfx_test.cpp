/*
 * Checks the gfx_* drawing layer: how attributes become raster operations and pen codes, which
 * target a primitive reaches, and how drawn areas get to the window. Tests choose a target, set
 * attributes, draw, and then read the recorded calls, the surface pixels or gfx_device. The layer
 * keeps its state in globals, so the fixture resets it and installs a fake back end around each
 * test body. Context tests compare exact call text, so both the order and the number of calls
 * matter.
 */
#include "host/gfx.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/backend.h"
#include "host/colors.h"
#include "host/draw_context.h"
#include "host/raster.h"
#include "libs/pforce/clock.h"

namespace {

// A drawing context that records every call as a line of text.
struct recording_context : draw_context_if {
  // Calls in arrival order; tests clear this after choosing a target, because choosing one already
  // sends the present attributes.
  std::vector<std::string> calls;
  void add(std::string s) { calls.push_back(std::move(s)); }
  static std::string n(long v) { return std::to_string(v); }
  void SetRop(int r) override { add("rop " + n(r)); }
  void SetColor(rgb_t c) override { add("color " + n(long(c))); }
  void SetBrushColor(rgb_t c) override { add("brush " + n(long(c))); }
  void SetPenStyle(int s) override { add("pen " + n(s)); }
  void SetAttributes(int a, int b, int c) override {
    add("attr " + n(a) + " " + n(b) + " " + n(c));
  }
  void Pixel(int32_t x, int32_t y) override { add("pixel " + n(x) + " " + n(y)); }
  void Line(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t w) override {
    add("line " + n(x1) + " " + n(y1) + " " + n(x2) + " " + n(y2) + " " + n(w));
  }
  void Rect(int32_t x1, int32_t y1, int32_t x2, int32_t y2) override {
    add("rect " + n(x1) + " " + n(y1) + " " + n(x2) + " " + n(y2));
  }
  void Arc(int32_t cx, int32_t cy, int32_t r, int32_t s, int32_t sw, int32_t w) override {
    add("arc " + n(cx) + " " + n(cy) + " " + n(r) + " " + n(s) + " " + n(sw) + " " + n(w));
  }
  void Circle(int32_t cx, int32_t cy, int32_t r) override {
    add("circle " + n(cx) + " " + n(cy) + " " + n(r));
  }
};

// A back end with a view: its surface and context, the copies to the window
// and the graphics cursor are counted.
struct view_backend : host_backend {
  // Borrowed pointers, usually to locals of a test body; null stands for a back end without that
  // object.
  CRasterSurface* surface = nullptr;
  draw_context_if* context = nullptr;
  bool view = true;
  bool cursor = true;
  int hides = 0, shows = 0;
  std::vector<raster_rect> presents;
  bool has_view() override { return view; }
  CRasterSurface* view_surface() override { return surface; }
  draw_context_if* view_context() override { return context; }
  void view_present(int x0, int y0, int x1, int y1) override {
    presents.push_back({x0, y0, x1, y1});
  }
  bool view_cursor_shown() override { return cursor; }
  // Mode 2 hides and mode 1 shows; another mode changes neither the flag nor the counters. The
  // flag feeds view_cursor_shown, so a flush sees the effect of its own hide.
  void view_update_cursor(int mode) override {
    if (mode == 2) {
      ++hides;
      cursor = false;
    }
    if (mode == 1) {
      ++shows;
      cursor = true;
    }
  }
};

struct GfxTest : ::testing::Test {
  view_backend ui;
  void SetUp() override {
    gfx_reset();
    host_set(&ui);
  }
  // Surfaces and contexts local to the test body are already destroyed here, so nothing may draw
  // before the reset. The back end is unhooked while ui, a fixture member, still exists.
  void TearDown() override {
    host_set(nullptr);
    gfx_reset();
  }
};

TEST(Gfx, RopOfFlags) {
  // Bit 1 wins over the rest (9 and 3 give 7), then bit 8 (10 gives 13), then bit 2 (12). With
  // none of these set, as for 0 and 4, the result is 15.
  struct {
    int flags, rop;
  } cases[] = {{9, 7}, {2, 12}, {0, 15}, {8, 13}, {1, 7}, {3, 7}, {10, 13}, {4, 15}};
  for (auto c : cases) EXPECT_EQ(gfx_rop_of_flags(c.flags), c.rop) << c.flags;
}

TEST(Gfx, PenStyleCodes) {
  EXPECT_EQ(gfx_pen_style_code(0), 0);
  EXPECT_EQ(gfx_pen_style_code(1), 1);
  // Styles 2 and 3 swap their codes, and an out-of-range style such as 7 falls back to 0.
  EXPECT_EQ(gfx_pen_style_code(2), 3);
  EXPECT_EQ(gfx_pen_style_code(3), 2);
  EXPECT_EQ(gfx_pen_style_code(7), 0);
}

TEST_F(GfxTest, SetAttrChangesOnlyWhatIsGiven) {
  recording_context ctx;
  gfx_set_target(GFX_TARGET_CONTEXT, &ctx, nullptr);
  ctx.calls.clear();
  // An argument of -1 leaves that attribute as it is. One colour change yields two calls, since
  // pen and brush colours are set separately.
  gfx_set_attr(-1, -1, -1, -1, 5, -1);
  EXPECT_EQ(ctx.calls, (std::vector<std::string>{"color " + std::to_string(color_rgb_get(5)),
                                                 "brush " + std::to_string(color_rgb_get(5))}));
  EXPECT_EQ(gfx_device.color, 5);
  EXPECT_EQ(gfx_device.rop, 15);
  ctx.calls.clear();
  gfx_set_attr(-1, -1, -1, -1, 5, -1);  // the same colour again: nothing
  EXPECT_TRUE(ctx.calls.empty());

  // Style 3 is sent as pen code 2, and flags 9 as rop 7. The attr call carries all three values,
  // so the two left at -1 appear with their current 0.
  gfx_set_attr(3, -1, 2, -1, -1, 9);
  EXPECT_EQ(ctx.calls, (std::vector<std::string>{"pen 2", "attr 0 2 0", "rop 7"}));
  EXPECT_EQ(gfx_device.style, 3);
  EXPECT_EQ(gfx_device.rop_flags, 9);
}

TEST_F(GfxTest, SurfaceGetsFillFlagRopAndNearestColour) {
  CRasterSurface s;
  gfx_set_target(GFX_TARGET_VIEW, nullptr, &s);
  EXPECT_TRUE(s.Fill());  // until the first attributes
  gfx_set_attr(0, 1, 0, 0, 4, 2);
  EXPECT_FALSE(s.Fill());
  EXPECT_EQ(s.Rop(), 12);
  EXPECT_EQ(s.ColorIndex(), 4);
  // Changing the fourth-from-last argument from 0 to 2 turns filling back on, while flags 8
  // replace rop 12 with 13.
  gfx_set_attr(-1, -1, 2, -1, -1, 8);
  EXPECT_TRUE(s.Fill());
  EXPECT_EQ(s.Rop(), 13);
}

TEST_F(GfxTest, ANewTargetGetsThePresentAttributes) {
  CRasterSurface a, b;
  gfx_set_target(GFX_TARGET_VIEW, nullptr, &a);
  gfx_set_attr(0, 1, 0, 0, 6, 1);
  // No attribute call follows for b: its colour, rop and fill flag must come from the state kept
  // when a was the target.
  gfx_set_target(GFX_TARGET_VIEW, nullptr, &b);
  EXPECT_EQ(b.ColorIndex(), 6);
  EXPECT_EQ(b.Rop(), 7);
  EXPECT_FALSE(b.Fill());
  recording_context ctx;
  gfx_set_target(GFX_TARGET_CONTEXT, &ctx, nullptr);
  EXPECT_EQ(ctx.calls, (std::vector<std::string>{"pen 0", "attr 1 0 0", "rop 7",
                                                 "color " + std::to_string(color_rgb_get(6)),
                                                 "brush " + std::to_string(color_rgb_get(6))}));
}

TEST_F(GfxTest, PrimitivesTakeTheFirstRoad) {
  recording_context ctx;
  // An explicit context.
  gfx_set_target(GFX_TARGET_CONTEXT, &ctx, nullptr);
  ctx.calls.clear();
  gfx_pixel(1, 2);
  gfx_line(1, 2, 3, 4, 5);
  gfx_rect(1, 2, 3, 4);
  gfx_arc(1, 2, 3, 4, 5, 6);
  // The third and fourth arguments, 77 and 88, do not reach the context; the recorded circle has
  // just the centre and radius.
  gfx_circle(1, 2, 77, 88, 3);
  EXPECT_EQ(ctx.calls, (std::vector<std::string>{"pixel 1 2", "line 1 2 3 4 5", "rect 1 2 3 4",
                                                 "arc 1 2 3 4 5 6", "circle 1 2 3"}));
  // Kind -1 and kind 0 without a surface draw nothing.
  for (int kind : {GFX_TARGET_NONE, GFX_TARGET_VIEW}) {
    // The context is passed in both rounds, so silence shows that the kind decides, not whether
    // the context pointer is null.
    gfx_set_target(kind, &ctx, nullptr);
    ctx.calls.clear();
    gfx_pixel(1, 2);
    gfx_line(1, 2, 3, 4, 5);
    gfx_rect(1, 2, 3, 4);
    gfx_arc(1, 2, 3, 4, 5, 6);
    gfx_circle(1, 2, 0, 0, 3);
    EXPECT_TRUE(ctx.calls.empty()) << kind;
  }
  // A surface takes everything, whatever the kind.
  CRasterSurface s;
  s.Resize(16, 16);
  // Even GFX_TARGET_NONE draws when a surface is given, and the surface takes precedence over the
  // context.
  gfx_set_target(GFX_TARGET_NONE, &ctx, &s);
  gfx_set_attr(0, 1, 0, 0, 2, 8);
  ctx.calls.clear();
  gfx_rect(2, 2, 6, 6);
  gfx_circle(10, 10, 0, 0, 3);
  EXPECT_TRUE(ctx.calls.empty());
  // Both points lie inside their shapes, not on the outline, so they show that the shapes were
  // filled.
  EXPECT_EQ(s.Pixel(3, 3), 2);
  EXPECT_EQ(s.Pixel(10, 10), 2);
}

TEST_F(GfxTest, LineAndRectAreSolidOnlyWithAttribute1) {
  CRasterSurface s;
  s.Resize(32, 32);
  gfx_set_target(GFX_TARGET_VIEW, nullptr, &s);
  gfx_set_attr(0, 0, 0, 0, 1, 8);
  gfx_rect(4, 4, 12, 12);  // outline
  EXPECT_EQ(s.Pixel(8, 8), 0);
  EXPECT_EQ(s.Pixel(4, 8), 1);
  // Only the second argument changes, from 0 to 1, so the same rectangle now covers its centre (8,
  // 8) as well as its edge.
  gfx_set_attr(-1, 1, -1, -1, -1, -1);
  gfx_rect(4, 4, 12, 12);
  EXPECT_EQ(s.Pixel(8, 8), 1);
}

TEST_F(GfxTest, TargetViewUsesTheBackEndsView) {
  CRasterSurface s;
  recording_context ctx;
  ui.surface = &s;
  ui.context = &ctx;
  gfx_target_view();
  EXPECT_EQ(gfx_device.kind, GFX_TARGET_VIEW);
  EXPECT_EQ(gfx_device.surface, &s);
  EXPECT_EQ(gfx_device.context, &ctx);
  // ui still holds both pointers, so the nulls below come from has_view answering false.
  ui.view = false;
  gfx_target_view();
  EXPECT_EQ(gfx_device.kind, GFX_TARGET_NONE);
  EXPECT_EQ(gfx_device.surface, nullptr);
  EXPECT_EQ(gfx_device.context, nullptr);
}

TEST_F(GfxTest, FlushCopiesTheDirtyPartWithTheCursorHidden) {
  CRasterSurface s;
  s.Resize(64, 64);
  ui.surface = &s;
  // Leaves the surface with no dirty area, so the flush below has nothing to copy.
  s.Blit(nullptr);
  gfx_flush();  // nothing dirty: no copy, cursor untouched
  EXPECT_TRUE(ui.presents.empty());
  EXPECT_EQ(ui.hides, 0);

  gfx_target_view();
  gfx_set_attr(0, 1, 0, 0, 3, 8);
  gfx_rect(10, 10, 20, 20);
  gfx_flush();
  // ASSERT rather than EXPECT, as presents[0] must not be read if the list is empty.
  ASSERT_EQ(ui.presents.size(), 1u);
  // The copied area is a little larger than the shape: corners 10 and 20 give 9 and 22 on both
  // axes.
  EXPECT_EQ(ui.presents[0].x0, 9);
  EXPECT_EQ(ui.presents[0].y0, 9);
  EXPECT_EQ(ui.presents[0].x1, 22);
  EXPECT_EQ(ui.presents[0].y1, 22);
  EXPECT_EQ(ui.hides, 1);
  EXPECT_EQ(ui.shows, 1);
  EXPECT_FALSE(s.HasDirty());

  ui.cursor = false;  // a hidden cursor stays hidden
  gfx_rect(30, 30, 31, 31);
  gfx_flush();
  EXPECT_EQ(ui.presents.size(), 2u);
  EXPECT_EQ(ui.shows, 1);
  EXPECT_FALSE(ui.cursor);
}

TEST_F(GfxTest, FlushTimedCopiesAtMostEvery500ms) {
  fake_clock::install(500);
  CRasterSurface s;
  s.Resize(32, 32);
  ui.surface = &s;
  gfx_flush_timed();
  // The clock has not moved since the first call, so this one adds no copy.
  gfx_flush_timed();
  EXPECT_EQ(ui.presents.size(), 1u);
  fake_clock::advance(50);
  // Nothing was drawn in between; the passage of time alone allows the second copy. Unlike
  // gfx_flush, this path leaves the cursor alone, hence zero hides.
  gfx_flush_timed();
  EXPECT_EQ(ui.presents.size(), 2u);
  EXPECT_EQ(ui.hides, 0);
  fake_clock::uninstall();
}

TEST_F(GfxTest, ClearAndNoViewSurface) {
  // The back end reports a view here but its surface is null, and all three calls must cope with
  // that.
  gfx_flush();
  gfx_flush_timed();
  gfx_clear();  // no surface: nothing happens
  EXPECT_TRUE(ui.presents.empty());
  CRasterSurface s;
  s.Resize(8, 8);
  s.Clear(9);
  // Drops the dirty mark first, so that HasDirty below can be credited to gfx_clear.
  s.Blit(nullptr);
  ui.surface = &s;
  gfx_clear();
  EXPECT_EQ(s.Pixel(5, 5), 0);
  EXPECT_TRUE(s.HasDirty());
}

TEST_F(GfxTest, XorDrawingTwiceRestoresTheSurface) {
  CRasterSurface s;
  s.Resize(40, 30);
  // A varied pattern, so that a pixel restored to a wrong value is unlikely to match by chance.
  for (int i = 0; i < 40 * 30; ++i) s.Bits()[i] = uint8_t((i * 7) % 32);
  std::vector<uint8_t> before(s.Bits(), s.Bits() + 40 * 30);
  gfx_set_target(GFX_TARGET_VIEW, nullptr, &s);
  // Flags 1 select rop 7, the XOR operation. Applying the same colour an even number of times
  // gives back the old pixel, so shapes may overlap within a pass.
  gfx_set_attr(0, 1, 2, 0, 11, 1);
  for (int pass = 0; pass < 2; ++pass) {
    // Starts left of the surface and ends past its width of 40, so clipping must be the same in
    // both passes.
    gfx_line(-3, 4, 45, 20, 7);
    gfx_line(5, 5, 5, 25, 4);
    gfx_rect(2, 2, 30, 8);
    gfx_arc(20, 15, 10, 0, 12000, 3);
    gfx_circle(30, 20, 0, 0, 9);
    // Without this check the test would also pass if nothing were drawn at all.
    if (pass == 0) {
      EXPECT_NE(std::vector<uint8_t>(s.Bits(), s.Bits() + 40 * 30), before);
    }
  }
  EXPECT_EQ(std::vector<uint8_t>(s.Bits(), s.Bits() + 40 * 30), before);
}

}  // namespace
