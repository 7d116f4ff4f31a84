#include "engine/disp/highl.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/db/design.h"
#include "engine/db/nets.h"
#include "engine/db/pads.h"
#include "engine/db/tech.h"
#include "engine/disp/rats.h"
#include "host/drw.h"
#include "host/gfx.h"
#include "host/raster.h"
#include "libs/rtl/basetypes.h"
#include "libs/rtl/mem.h"
#include "support/engine/board_builder.h"
#include "support/host/scripted_backend.h"

namespace {

std::set<std::pair<int32_t, int32_t>> connected_at;
int connection_tests = 0;
std::vector<std::string> marks;

int stub_connected(const pad_handle* h) {
  ++connection_tests;
  return connected_at.count({h->x, h->y}) ? 1 : 0;
}

// Records the marks, and draws each as a small XOR box where a surface is
// the target.
void mark_draw(const pad_handle* h, int colour_select, int rop) {
  marks.push_back((rop == 2 ? "off " : "on ") + std::to_string(h->x) + "," + std::to_string(h->y) +
                  " c" + std::to_string(colour_select));
  drw_box(h->x - 15, h->y - 15, h->x + 15, h->y + 15, 4, 0, 0, rop | 1);
}

class HighlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    connected_at.clear();
    connection_tests = 0;
    marks.clear();
    rat_services s;
    s.pad_connected = stub_connected;
    s.pad_mark_draw = mark_draw;
    rat_services_set(s);
    highlight_pins_set(1);
    grid_size = 60;
    for (int i = 0; i < 8; ++i) net_new(("N" + std::to_string(i)).c_str(), 0);
  }
  zt::board_builder& pad(uint32_t net, int32_t x, int32_t y) {
    return b.net(net).pad(x, y, reinterpret_cast<cmp_rec*>(&stand_in), 0, 1);
  }
  // Net 5: pads at distances 10, 30, 31, 100, 200, 300 from (0, 0) along x,
  // and a via at 50; net 6: two pads.
  void board() {
    for (int32_t d : {10, 30, 31, 100, 200, 300}) pad(5, d, 0);
    b.net(5).via(50, 0, 240);
    pad(6, 0, 500);
    pad(6, 0, 700);
  }
  static std::pair<int32_t, int32_t> nth(int n) {
    int32_t x = 1, y = 1;
    const int found = highl_nth_pad(&x, &y, n);
    EXPECT_EQ(found != 0, x != NO_POINT);
    return {x, y};
  }

  zt::board_builder b;
  static inline char stand_in;
};

using P = std::pair<int32_t, int32_t>;
const P NONE{NO_POINT, NO_POINT};

TEST_F(HighlTest, MarksFollowTheHighlightedNet) {
  board();
  highl_net(6, 0, 0, 0);
  EXPECT_EQ(marks, (std::vector<std::string>{"on 0,500 c0", "on 0,700 c0"}));
  EXPECT_EQ(highl_marked_net(), 6u);
  EXPECT_EQ(highl_built_net(), NO_NET);  // mode 0: no distance data
  marks.clear();
  highl_net(6, 0, 0, 0);  // the marked net again: nothing redrawn
  EXPECT_TRUE(marks.empty());
  highl_net(5, 0, 0, 0);  // off on the old net, on on the new (in pad order), never on the via
  EXPECT_EQ(marks,
            (std::vector<std::string>{"off 0,500 c0", "off 0,700 c0", "on 10,0 c0", "on 30,0 c0",
                                      "on 31,0 c0", "on 100,0 c0", "on 200,0 c0", "on 300,0 c0"}));
  marks.clear();
  highl_net(NO_NET, 0, 0, 0);
  EXPECT_EQ(marks.size(), 6u);
  for (const std::string& m : marks) EXPECT_EQ(m.substr(0, 4), "off ");
  EXPECT_EQ(highl_marked_net(), NO_NET);
  // "Pin highlight" off: no marks at all.
  highlight_pins_set(0);
  marks.clear();
  highl_net(5, 0, 0, 0);
  EXPECT_TRUE(marks.empty());
}

TEST_F(HighlTest, DistanceArrayIsSortedFromTheReferencePoint) {
  board();
  highl_net(5, HIGHL_WANT_UNCONNECTED, 150, 0);
  EXPECT_EQ(highl_built_net(), 5u);
  EXPECT_EQ(highl_pad_count(), 6);  // the via is not collected
  int count = 0;
  const highl_dist* a = highl_dist_array(&count);
  ASSERT_EQ(count, 6);
  // Distances 50, 50, 119, 120, 140, 150: the tie keeps the tree order.
  const std::vector<P> order = {{100, 0}, {200, 0}, {31, 0}, {30, 0}, {10, 0}, {300, 0}};
  for (int i = 0; i < count; ++i) {
    EXPECT_EQ(P(a[i].x, a[i].y), order[static_cast<size_t>(i)]) << i;
    EXPECT_EQ(a[i].state, HIGHL_UNKNOWN);
  }
  EXPECT_EQ(a[0].dist, 2500);
  EXPECT_EQ(connection_tests, 0);  // states are found only when asked
  // A new point re-sorts the same array.
  highl_net(5, HIGHL_WANT_UNCONNECTED, 0, 0);
  EXPECT_EQ(highl_dist_array(nullptr), a);
  EXPECT_EQ(a[0].x, 10);
}

TEST_F(HighlTest, NthPadOffersPadsOfTheWantedStateBeyondTheMinimumDistance) {
  board();
  connected_at = {{100, 0}, {300, 0}};
  highl_net(5, HIGHL_WANT_UNCONNECTED, 0, 0);
  // Grid 60: r = 30; 10 and 30 are too near, 31 is not.
  EXPECT_EQ(nth(0), P(31, 0));
  EXPECT_EQ(nth(1), P(200, 0));
  EXPECT_EQ(nth(2), NONE);
  EXPECT_EQ(nth(-1), NONE);
  // Connected ones for mode 1.
  highl_net(5, HIGHL_WANT_CONNECTED, 0, 0);
  EXPECT_EQ(nth(0), P(100, 0));
  EXPECT_EQ(nth(1), P(300, 0));
  // Minimum distance by grid: 20 up to a grid of 41, half the grid above.
  struct row {
    int32_t grid;
    P first;
  };
  const row rows[] = {{40, P(30, 0)},   {41, P(30, 0)},   {42, P(30, 0)},
                      {60, P(31, 0)},   {61, P(31, 0)},   {62, P(100, 0)},
                      {400, P(300, 0)}, {401, P(300, 0)}, {600, NONE}};
  connected_at.clear();
  highl_net(5, HIGHL_WANT_UNCONNECTED, 0, 0);
  for (const row& r : rows) {
    grid_size = r.grid;
    EXPECT_EQ(nth(0), r.first) << "grid " << r.grid;
  }
}

TEST_F(HighlTest, ModeOneFallsBackToUnconnectedPads) {
  board();
  highl_net(5, HIGHL_WANT_CONNECTED, 0, 0);  // nothing is connected
  EXPECT_EQ(nth(0), P(31, 0));
  EXPECT_EQ(nth(1), P(100, 0));
  // Mode 2 has no such fallback.
  connected_at = {{10, 0}, {30, 0}, {31, 0}, {100, 0}, {200, 0}, {300, 0}};
  highl_net(5, HIGHL_WANT_UNCONNECTED, 1, 0);
  EXPECT_EQ(nth(0), NONE);
}

TEST_F(HighlTest, StatesAreFoundLazilyAndKept) {
  board();
  highl_net(5, HIGHL_WANT_UNCONNECTED, 0, 0);
  EXPECT_EQ(nth(0), P(31, 0));
  EXPECT_EQ(connection_tests, 3);  // 10, 30 and 31
  connected_at = {{31, 0}};        // a state once found is kept
  EXPECT_EQ(nth(0), P(31, 0));
  EXPECT_EQ(connection_tests, 3);
}

TEST_F(HighlTest, LostPadIsReportedAndSkipped) {
  zt::scripted_backend ui;
  board();
  highl_net(5, HIGHL_WANT_UNCONNECTED, 0, 0);
  pad_handle* h = pad_at(31, 0);
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(pad_remove(h), 1);
  pad_handle_free(h);
  EXPECT_EQ(nth(0), P(100, 0));
  const std::vector<std::string> status = ui.status_texts();
  ASSERT_FALSE(status.empty());
  EXPECT_EQ(status.back(), "pad  31 0 lost\n\r");
  int count = 0;
  const highl_dist* a = highl_dist_array(&count);
  EXPECT_EQ(a[2].state, HIGHL_UNKNOWN);
}

TEST_F(HighlTest, ClearFreesTheDataAndKeepsTheMarks) {
  board();
  const int64_t with_board = mem_used();
  highl_net(5, HIGHL_WANT_UNCONNECTED, 0, 0);
  EXPECT_GT(mem_used(), with_board);
  highl_clear();
  EXPECT_EQ(mem_used(), with_board);
  EXPECT_EQ(highl_built_net(), NO_NET);
  EXPECT_EQ(highl_pad_count(), 0);
  EXPECT_EQ(highl_marked_net(), 5u);
  EXPECT_EQ(nth(0), NONE);
  // Highlighting another net with a mode starts over.
  highl_net(5, HIGHL_WANT_UNCONNECTED, 0, 0);
  highl_net(6, HIGHL_WANT_UNCONNECTED, 0, 0);
  EXPECT_EQ(highl_pad_count(), 2);
  EXPECT_EQ(nth(0), P(0, 500));
  // ANY_NET starts over with no pads: no distance data.
  highl_net(ANY_NET, HIGHL_WANT_UNCONNECTED, 0, 0);
  EXPECT_EQ(highl_pad_count(), 0);
  EXPECT_EQ(highl_dist_array(nullptr), nullptr);
  highl_clear();
  EXPECT_EQ(mem_used(), with_board);
}

// Marks on and then off leave the surface as it was.
TEST_F(HighlTest, OnAndOffRestoresTheSurface) {
  board();
  CRasterSurface s;
  ASSERT_TRUE(s.Resize(200, 200));
  s.SetOriginXY(-100, -100);
  s.SetScale(500);
  s.Clear(0);
  gfx_set_target(GFX_TARGET_CONTEXT, nullptr, &s);
  drw_line(-100, -100, 900, 900, 0, 2, 0, 1, 0);  // something beneath
  const std::vector<uint8_t> before(s.Bits(), s.Bits() + 200 * s.RowLength());
  highl_net(5, HIGHL_WANT_UNCONNECTED, 0, 0);
  highl_net(6, HIGHL_WANT_UNCONNECTED, 0, 0);
  EXPECT_NE(std::vector<uint8_t>(s.Bits(), s.Bits() + 200 * s.RowLength()), before);
  rat_net_draw(5, 0);
  rat_net_draw(5, 0);
  highl_net(NO_NET, 0, 0, 0);
  gfx_set_target(GFX_TARGET_NONE, nullptr, nullptr);
  EXPECT_EQ(std::vector<uint8_t>(s.Bits(), s.Bits() + 200 * s.RowLength()), before);
}

}  // namespace
