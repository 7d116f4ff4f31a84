#include "engine/disp/rats.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/db/nets.h"
#include "engine/db/pads.h"
#include "engine/db/units.h"
#include "host/draw_context.h"
#include "host/gfx.h"
#include "host/raster.h"
#include "libs/rtl/basetypes.h"
#include "libs/rtl/mem.h"
#include "support/engine/board_builder.h"
#include "support/engine/rats_reference.h"
#include "support/host/scripted_backend.h"

namespace {

// Records the lines that reach the drawing device, in design units.
struct line_recorder : draw_context_if {
  std::vector<std::string> calls;
  int rop = -1;
  void SetRop(int r) override { rop = r; }
  void SetColor(rgb_t) override {}
  void SetBrushColor(rgb_t) override {}
  void SetPenStyle(int) override {}
  void SetAttributes(int, int, int) override {}
  void Pixel(int32_t, int32_t) override { calls.push_back("pixel"); }
  void Line(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t w) override {
    calls.push_back(std::to_string(x1) + "," + std::to_string(y1) + " " + std::to_string(x2) + "," +
                    std::to_string(y2) + " w" + std::to_string(w));
  }
  void Rect(int32_t, int32_t, int32_t, int32_t) override { calls.push_back("rect"); }
  void Arc(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) override {
    calls.push_back("arc");
  }
  void Circle(int32_t, int32_t, int32_t) override { calls.push_back("circle"); }
};

using lines_t = std::vector<rat_line>;

std::string text(const lines_t& lines) {
  std::string s;
  for (const rat_line& l : lines)
    s += std::to_string(l.net) + ":" + std::to_string(l.x1) + "," + std::to_string(l.y1) + ">" +
         std::to_string(l.x2) + "," + std::to_string(l.y2) + " ";
  return s;
}

// The positions the stub connection test reports connected.
std::set<std::pair<int32_t, int32_t>> connected_at;

int stub_connected(const pad_handle* h) { return connected_at.count({h->x, h->y}) ? 1 : 0; }

class RatsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    connected_at.clear();
    rat_services s;
    s.pad_connected = stub_connected;
    rat_services_set(s);
  }
  void TearDown() override {
    connected_at.clear();
    gfx_set_target(GFX_TARGET_NONE, nullptr, nullptr);
  }
  // Nets 0 .. count - 1 with records, so that "every net" reaches them.
  static void nets(int count) {
    for (int i = 0; i < count; ++i) net_new(("N" + std::to_string(i)).c_str(), 0);
  }
  zt::board_builder& pad(uint32_t net, int32_t x, int32_t y) {
    return b.net(net).pad(x, y, fake_cmp(), 0, 1);
  }
  static cmp_rec* fake_cmp() { return reinterpret_cast<cmp_rec*>(&cmp_stand_in); }
  void record() {
    rec.calls.clear();
    gfx_set_target(GFX_TARGET_CONTEXT, &rec, nullptr);
  }

  zt::board_builder b;
  line_recorder rec;
  static inline char cmp_stand_in;
};

// ---- Rat point store ----------------------------------------------------------------

std::vector<std::pair<int32_t, int32_t>> walked;
int walk_record(rat_pnt* p, void*) {
  EXPECT_EQ(p->tag, RAT_TAG);
  walked.emplace_back(p->x, p->y);
  return 0;
}

TEST_F(RatsTest, StoreWalksXThenYAscendingAndEmpties) {
  const std::vector<std::pair<int32_t, int32_t>> points = {
      {300, 5}, {-20, 7}, {300, -4}, {-20, -9}, {300, 100}, {0, 0}, {300, 5}};
  for (const auto& [x, y] : points) rat_store_add(x, y);
  EXPECT_EQ(rat_store_count(), 6);  // the repeated point is stored once
  walked.clear();
  rat_store_walk(walk_record, nullptr);
  const std::vector<std::pair<int32_t, int32_t>> expected = {{-20, -9}, {-20, 7}, {0, 0},
                                                             {300, -4}, {300, 5}, {300, 100}};
  EXPECT_EQ(walked, expected);
  rat_store_clear();
  EXPECT_EQ(rat_store_count(), 0);
  walked.clear();
  rat_store_walk(walk_record, nullptr);
  EXPECT_TRUE(walked.empty());
  int32_t x = 1, y = 1;
  EXPECT_EQ(rat_store_nearest(0, 0, &x, &y), 0);
}

TEST_F(RatsTest, HeapPointsCarryTheirTag) {
  const int64_t before = mem_used();
  rat_pnt* p = rat_pnt_new();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->tag, RAT_TAG);
  EXPECT_EQ(p->x, 0);
  const rat_pnt src{RAT_TAG, -5, 17};
  EXPECT_EQ(rat_pnt_copy(p, &src), p);
  EXPECT_EQ(p->x, -5);
  EXPECT_EQ(p->y, 17);
  rat_pnt_free(p);
  rat_pnt_free(nullptr);
  EXPECT_EQ(mem_used(), before);
}

// The nearest point against a full scan, with many ties (a coarse lattice)
// and far-apart points (the window grows across the whole area).
TEST_F(RatsTest, NearestMatchesAFullScanWithTiesFirstInOrder) {
  for (int seed = 1; seed <= 6; ++seed) {
    std::mt19937 rng(seed);
    const int32_t step = seed % 2 ? 100 : 1;
    const int32_t span = seed % 2 ? 20 : 27000;
    std::uniform_int_distribution<int32_t> c(-span, span);
    std::set<std::pair<int32_t, int32_t>> ref;
    rat_store_clear();
    for (int i = 0; i < 300; ++i) {
      const int32_t x = c(rng) * step, y = c(rng) * step;
      rat_store_add(x, y);
      ref.insert({x, y});
      const int32_t qx = c(rng) * step, qy = c(rng) * step;
      int64_t best = INT64_MAX;
      std::pair<int32_t, int32_t> at{};
      for (const auto& p : ref) {
        const int64_t dx = static_cast<int64_t>(p.first) - qx,
                      dy = static_cast<int64_t>(p.second) - qy;
        if (dx * dx + dy * dy < best) {
          best = dx * dx + dy * dy;
          at = p;
        }
      }
      int32_t nx = 0, ny = 0;
      ASSERT_EQ(rat_store_nearest(qx, qy, &nx, &ny), 1);
      ASSERT_EQ(std::make_pair(nx, ny), at) << "seed " << seed << " query " << qx << "," << qy;
    }
    rat_store_clear();
  }
}

// Squared distances beyond 32 bits: the point 50k units away on the diagonal
// would win if dx^2 + dy^2 wrapped around 2^32.
TEST_F(RatsTest, FarDiagonalPadsPickTheTrueNearest) {
  nets(1);
  pad(0, -25000, -25000);  // 70711 away from the last pad: 5e9 wraps to 7.05e8
  pad(0, 24000, -5000);    // 30017 away: 9.01e8
  pad(0, 25000, 25000);
  EXPECT_EQ(text(zt::rats_reference_all()),
            "0:24000,-5000>-25000,-25000 0:25000,25000>24000,-5000 ");
  lines_t lines;
  EXPECT_EQ(rat_all_lines(&lines), 1);
  EXPECT_EQ(text(lines), "0:24000,-5000>-25000,-25000 0:25000,25000>24000,-5000 ");
  // Only a far point stored: it is still found.
  rat_store_clear();
  rat_store_add(-27000, -27000);
  int32_t x = 0, y = 0;
  EXPECT_EQ(rat_store_nearest(27000, 27000, &x, &y), 1);
  EXPECT_EQ(x, -27000);
  rat_store_clear();
}

// ---- Lines ------------------------------------------------------------------------

TEST_F(RatsTest, LinesJoinUnconnectedPadsToTheirNearestPredecessor) {
  struct row {
    const char* what;
    std::vector<std::pair<int32_t, int32_t>> pads;
    std::vector<std::pair<int32_t, int32_t>> connected;
    const char* lines;
  };
  const row rows[] = {
      {"two pads, one line", {{0, 0}, {300, 500}}, {}, "0:300,500>0,0 "},
      {"three in a row", {{0, 0}, {200, 0}, {500, 0}}, {}, "0:200,0>0,0 0:500,0>200,0 "},
      {"all connected", {{0, 0}, {200, 0}, {500, 0}}, {{0, 0}, {200, 0}, {500, 0}}, ""},
      // A connected pad draws no line but is a predecessor for later ones.
      {"connected middle", {{0, 0}, {100, 0}, {150, 0}}, {{100, 0}}, "0:150,0>100,0 "},
      {"one pad", {{0, 0}}, {}, ""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    pad_store_clear();
    connected_at.clear();
    if (net_count == 0) nets(1);
    for (const auto& [x, y] : r.pads) pad(0, x, y);
    for (const auto& p : r.connected) connected_at.insert(p);
    lines_t lines;
    EXPECT_EQ(rat_net_lines(0, &lines), 1);
    EXPECT_EQ(text(lines), r.lines);
    EXPECT_EQ(text(zt::rats_reference_net(0)), r.lines);
  }
}

TEST_F(RatsTest, ViasAndOtherNetsTakeNoPart) {
  nets(2);
  pad(0, 0, 0);
  b.net(0).via(50, 0, 240);  // nearer, but a via
  pad(1, 60, 0);             // nearer, but another net
  pad(0, 100, 0);
  pad(7, 110, 0);  // a net number without a record
  pad(7, 120, 0);
  lines_t lines;
  rat_all_lines(&lines);
  EXPECT_EQ(text(lines), "0:100,0>0,0 ");
  lines.clear();
  rat_net_lines(7, &lines);  // one net by number still draws
  EXPECT_EQ(text(lines), "7:120,0>110,0 ");
}

// The bucketed all-nets form against the plain one on seeded random boards:
// lattice boards with many equal distances and rows, spread boards, some
// vias, some connected pads.
TEST_F(RatsTest, AllNetsEqualThePlainFormOnRandomBoards) {
  for (int seed = 1; seed <= 8; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    pad_store_clear();
    connected_at.clear();
    std::mt19937 rng(seed);
    const int net_total = 3 + seed * 4;
    if (static_cast<int>(net_count) < net_total) nets(net_total - static_cast<int>(net_count));
    const bool lattice = seed % 2 == 1;
    std::uniform_int_distribution<int32_t> c(lattice ? -40 : -26000, lattice ? 40 : 26000);
    std::uniform_int_distribution<uint32_t> n(0, static_cast<uint32_t>(net_total));  // top: none
    std::uniform_int_distribution<int> dice(0, 9);
    std::set<std::pair<int32_t, int32_t>> used;
    for (int i = 0; i < 400; ++i) {
      const int32_t x = c(rng) * (lattice ? 50 : 1), y = c(rng) * (lattice ? 50 : 1);
      if (!used.insert({x, y}).second) continue;
      const uint32_t net = n(rng) == static_cast<uint32_t>(net_total) ? NO_NET : n(rng);
      if (dice(rng) == 0)
        b.net(net).via(x, y, 240);
      else
        pad(net, x, y);
      if (dice(rng) < 3) connected_at.insert({x, y});
    }
    const lines_t ref = zt::rats_reference_all();
    lines_t fast;
    ASSERT_EQ(rat_all_lines(&fast), 1);
    EXPECT_EQ(text(fast), text(ref));
    EXPECT_FALSE(ref.empty());
    for (int k = 0; k < net_total; ++k) {
      lines_t one;
      rat_net_lines(static_cast<uint32_t>(k), &one);
      ASSERT_EQ(text(one), text(zt::rats_reference_net(static_cast<uint32_t>(k)))) << "net " << k;
    }
    // Drawn: the same pixels as the reference lines drawn one by one.
    CRasterSurface mine, theirs;
    for (CRasterSurface* s : {&mine, &theirs}) {
      ASSERT_TRUE(s->Resize(400, 400));
      s->SetOriginXY(-27000, -27000);
      s->SetScale(13500);
      s->Clear(0);
    }
    gfx_set_target(GFX_TARGET_CONTEXT, nullptr, &mine);
    rat_all_draw(0);
    gfx_set_target(GFX_TARGET_CONTEXT, nullptr, &theirs);
    for (const rat_line& l : ref) rat_line_draw(l.x1, l.y1, l.x2, l.y2, 1);
    gfx_set_target(GFX_TARGET_NONE, nullptr, nullptr);
    ASSERT_EQ(mine.RowLength(), theirs.RowLength());
    EXPECT_EQ(std::vector<uint8_t>(mine.Bits(), mine.Bits() + 400 * mine.RowLength()),
              std::vector<uint8_t>(theirs.Bits(), theirs.Bits() + 400 * theirs.RowLength()));
  }
}

// ---- Drawing ----------------------------------------------------------------------

TEST_F(RatsTest, BracketsAlongRowsAndColumns) {
  struct row {
    int32_t x1, y1, x2, y2;
    std::vector<std::string> lines;
  };
  const row rows[] = {
      // 20 apart: leg 5 is below 9, so a straight line in three pieces.
      {0, 0, 0, 20, {"0,0 0,0 w0", "0,0 0,20 w0", "0,20 0,20 w0"}},
      // 400 apart: leg 100, at most 45.
      {0, 400, 0, 0, {"0,0 45,45 w0", "45,45 45,355 w0", "45,355 0,400 w0"}},
      {400, 7, 0, 7, {"0,7 45,52 w0", "45,52 355,52 w0", "355,52 400,7 w0"}},
      // 36 apart: leg 9 stays; 35 apart: leg 8 becomes 0.
      {10, 0, 10, 36, {"10,0 19,9 w0", "19,9 19,27 w0", "19,27 10,36 w0"}},
      {0, 0, 35, 0, {"0,0 0,0 w0", "0,0 35,0 w0", "35,0 35,0 w0"}},
      {0, 0, 120, 80, {"0,0 120,80 w0"}},
      {5, 5, 5, 5, {}},
  };
  for (const row& r : rows) {
    record();
    rat_bracket_draw(r.x1, r.y1, r.x2, r.y2, 3, 0);
    EXPECT_EQ(rec.calls, r.lines) << r.x1 << "," << r.y1 << " " << r.x2 << "," << r.y2;
  }
  EXPECT_EQ(rat_bracket_leg(20), 0);
  EXPECT_EQ(rat_bracket_leg(400), 45);
}

TEST_F(RatsTest, NetDrawUsesTheRatsNestColourAndDrawMode) {
  nets(1);
  pad(0, 0, 0);
  pad(0, 200, 0);
  rats_nest_color_set(6);
  record();
  rat_net_draw(0, 0);
  EXPECT_EQ(rec.calls,
            (std::vector<std::string>{"0,0 45,45 w0", "45,45 155,45 w0", "155,45 200,0 w0"}));
  EXPECT_EQ(gfx_device.color, 6);
  EXPECT_EQ(gfx_device.rop_flags & 1, 1);  // XOR while the draw mode is not solid
  rat_services s = rat_services_get();
  s.rats_xor = [] { return 0; };
  rat_services_set(s);
  record();
  rat_net_draw(0, 2);
  EXPECT_EQ(gfx_device.rop_flags, 2);
  EXPECT_EQ(rec.calls.size(), 3u);
}

TEST_F(RatsTest, NoNetShowsErrorSixteenAndDrawsNothing) {
  zt::scripted_backend ui;
  nets(1);
  pad(0, 0, 0);
  pad(0, 200, 0);
  record();
  rat_net_draw(NO_NET, 0);
  EXPECT_TRUE(rec.calls.empty());
  EXPECT_EQ(ui.warnings().size(), 1u);
  // In a list, the other nets are still drawn.
  rat_list_draw({NO_NET, 0}, 0);
  EXPECT_EQ(rec.calls.size(), 3u);
  EXPECT_EQ(ui.warnings().size(), 2u);
}

TEST_F(RatsTest, ListDrawsItsNetsInListOrder) {
  nets(3);
  pad(0, 0, 0);
  pad(0, 0, 100);
  pad(2, 1000, 0);
  pad(2, 1300, 700);
  pad(1, 5000, 0);
  pad(1, 5100, 100);
  record();
  rat_list_draw({2, 0, 2}, 0);
  const std::vector<std::string> expected = {
      "1300,700 1000,0 w0",                                      // net 2
      "0,0 25,25 w0",       "25,25 25,75 w0", "25,75 0,100 w0",  // net 0
      "1300,700 1000,0 w0",                                      // net 2 again
  };
  EXPECT_EQ(rec.calls, expected);
}

TEST_F(RatsTest, TracesFollowTheLinesDrawnOrErased) {
  nets(1);
  pad(0, 0, 0);
  pad(0, 300, 300);
  static std::vector<std::string> copper;
  copper.clear();
  rat_services s = rat_services_get();
  s.net_copper_draw = [](uint32_t net, int erase) {
    copper.push_back(std::to_string(net) + (erase ? " erase" : " draw"));
  };
  rat_services_set(s);
  record();
  rat_net_draw_traces(0, 0);
  rat_net_draw_traces(0, 2);
  EXPECT_EQ(copper, (std::vector<std::string>{"0 draw", "0 erase"}));
  EXPECT_EQ(rec.calls.size(), 2u);
}

TEST_F(RatsTest, BreakStopsTheAllNetsDrawing) {
  nets(2);
  pad(0, 0, 0);
  pad(0, 300, 300);
  pad(1, 1000, 0);
  pad(1, 1300, 300);
  {
    // A break pending before the drawing is dropped; one after the first
    // net stops it.
    zt::scripted_backend ui;
    ui.abort(1);
    record();
    rat_all_draw(0);
    EXPECT_EQ(rec.calls.size(), 1u);
  }
  {
    zt::scripted_backend ui;
    ui.abort(0);  // pending before the drawing: dropped
    record();
    rat_all_draw(0);
    EXPECT_EQ(rec.calls.size(), 2u);
  }
}

TEST_F(RatsTest, BreakDuringThePadWalk) {
  nets(1);
  for (int32_t i = 0; i < 1200; ++i) pad(0, 100 * (i % 40), 100 * (i / 40));
  const lines_t all = zt::rats_reference_net(0);
  {
    zt::scripted_backend ui;
    ui.abort(1);  // the first look during the walk breaks it
    record();
    rat_all_draw(0);
    EXPECT_TRUE(rec.calls.empty());
  }
  {
    // One net: the lines of the pads visited before the break, as drawing
    // them one by one would have left them.
    zt::scripted_backend ui;
    ui.abort(0);
    lines_t part;
    EXPECT_EQ(rat_net_lines(0, &part), 0);
    ASSERT_FALSE(part.empty());
    ASSERT_LT(part.size(), all.size());
    EXPECT_EQ(text(part), text(lines_t(all.begin(), all.begin() + static_cast<long>(part.size()))));
  }
}

}  // namespace
