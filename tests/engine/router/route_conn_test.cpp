// One connection's set-up: the target lists of the two sides, the flood over
// the copper joined to an end (which makes the targets of the other side),
// the probe starts on the layers, the expansion of one open point and the
// outcomes of a connection while the search's other modules answer
// neutrally.
#include "engine/router/route_conn.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "engine/checks/conn.h"
#include "engine/db/design.h"
#include "engine/db/dump.h"
#include "engine/db/flag_bits.h"
#include "engine/db/layers.h"
#include "engine/db/nets.h"
#include "engine/db/padgeom.h"
#include "engine/db/pads.h"
#include "engine/db/router_opts.h"
#include "engine/db/sizes.h"
#include "engine/engine_life.h"
#include "engine/router/line_store.h"
#include "engine/router/open_points.h"
#include "engine/router/route_run.h"
#include "engine/router/route_window.h"
#include "engine/router/search_core.h"
#include "engine/router/via_expand.h"
#include "engine/ui/modes.h"
#include "support/engine/board_builder.h"
#include "support/engine/check_boards.h"
#include "support/engine/flag_oracle.h"
#include "support/engine/scripted_engine_backend.h"
#include "support/engine/session.h"

namespace zt {
namespace {

using target = std::tuple<int32_t, int32_t, int32_t, int, uint32_t>;  // a, b, c, kind, mask

std::vector<target> targets_of(int side) {
  std::vector<target> out;
  for (start_pt* s = side_targets(side); s; s = s->next)
    out.emplace_back(s->a, s->b, s->c, s->kind, s->layer_mask);
  return out;
}

class RouteConn : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_start();
    design_new();
    b = check_tech();
    grid_size = 20;
    a = net_new("A", 0);
    other = net_new("B", 0);
    router_opts_default();
    route_mode = 1;
    route_win = {-5000, -5000, 5000, 5000};
  }
  void TearDown() override {
    start_pts_free();
    free_stores();
    route_win_layer = 0;
    start_line_made = 0;
    EXPECT_TRUE(no_borrowed_bit_left());
    engine_exit(0);
  }

  scripted_engine_backend ui;
  board_builder b;
  uint32_t a = 0, other = 0;
};

TEST_F(RouteConn, TargetsOfOneSideAreMadeByTheOtherAndKeepTheirFirstRecord) {
  start_pt_add(10, 10, 10, 0, 1, 0);  // empty list: becomes the first
  start_pt_add(20, 0, 100, 1, 1, 0);  // behind the first
  start_pt_add(30, 0, 100, 2, 2, 0);  // behind the first, before the one before
  start_pt_add(40, 40, 40, 0, 3, 1);  // side 1's copper: a target of side 0
  EXPECT_EQ(targets_of(1),
            (std::vector<target>{{10, 10, 10, 0, 1}, {30, 0, 100, 2, 2}, {20, 0, 100, 1, 1}}));
  EXPECT_EQ(targets_of(0), (std::vector<target>{{40, 40, 40, 0, 3}}));

  // A new record stands alone; the lists take it back when it is linked in.
  start_pt* p = start_pt_new(1, 2, 3, 2, 0x4);
  EXPECT_EQ(std::make_tuple(p->next, p->a, p->b, p->c, p->kind, p->layer_mask),
            std::make_tuple(static_cast<start_pt*>(nullptr), 1, 2, 3, uint8_t{2}, 0x4u));
  side_targets(0)->next = p;
  start_pts_free();
  EXPECT_EQ(side_targets(0), nullptr);
  EXPECT_EQ(side_targets(1), nullptr);
}

// Net A: via V1 at (0, 0), a horizontal run on layer 1 to (400, 0), a
// vertical one up to via V2 at (400, 400), a horizontal run on layer 2 to
// (800, 400). Apart from it: copper of net B and a piece of A that touches
// nothing of the group.
TEST_F(RouteConn, FloodOfAnEndMakesTargetsOfEveryJoinedPieceForTheOtherSide) {
  b.net(a).via(0, 0, VIA).via(400, 400, VIA);
  b.on(1).net(a).code(0).seg(0, 0, 400, 0).seg(400, 0, 400, 400);
  b.on(2).net(a).code(0).seg(400, 400, 800, 400);
  b.on(1).net(other).code(0).seg(0, 1000, 400, 1000);
  b.on(1).net(a).code(0).seg(0, 2000, 400, 2000);
  const uint32_t both = layer_bit(1) | layer_bit(2);
  struct flood_case {
    const char* name;
    uint32_t line_made;
    int bus_layer;
    std::vector<target> want;  // after the first record
  } cases[] = {
      {"the whole group",
       1,
       0,
       {{0, 0, 0, 0, both},
        {0, 0, 400, 1, layer_bit(1)},
        {400, 0, 400, 2, layer_bit(1)},
        {400, 400, 400, 0, both},
        {400, 400, 800, 1, layer_bit(2)}}},
      {"a bus connection: the end alone", 1, 1, {{0, 0, 0, 0, both}}},
      {"no probe line yet: no targets", 0, 0, {}},
  };
  for (const flood_case& c : cases) {
    SCOPED_TRACE(c.name);
    start_pts_free();
    start_pt_add(-1, -1, -1, 0, 0, 0);  // the first record of side 1
    route_win_layer = c.bus_layer;
    {
      flag_borrow_scope pads(FLAG_PAD, PAD_VISITED, true);
      flag_borrow_scope copper(FLAG_COPPER, TRC_VISITED, true);
      ASSERT_TRUE(pads.ok() && copper.ok());
      pad_handle* v1 = pad_at(0, 0);
      ASSERT_NE(v1, nullptr);
      start_line_made = c.line_made;
      flood_pad(v1, 0);
      pad_handle_free(v1);
    }
    route_win_layer = 0;
    std::vector<target> got = targets_of(1);
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.front(), target(-1, -1, -1, 0, 0));
    got.erase(got.begin());
    std::vector<target> want = c.want;
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want);
    EXPECT_EQ(side_targets(0), nullptr);
  }
}

TEST_F(RouteConn, ShiftedViaIsATargetAtItsGridPoint) {
  int32_t dx = 0, dy = 0;
  ASSERT_EQ(via_shift_offset(1, &dx, &dy, VIA), 1);
  ASSERT_NE(dx, 0);
  b.net(a).via(200 + dx, 200 + dy, VIA, 0, 1);
  pad_handle* v = pad_at(200 + dx, 200 + dy);
  ASSERT_NE(v, nullptr);
  ASSERT_EQ(v->pad->flags & PAD_SHIFT_MASK, 1);
  start_line_made = 1;
  start_from_pad(v, 1);
  pad_handle_free(v);
  ASSERT_NE(side_targets(0), nullptr);
  EXPECT_EQ(side_targets(0)->a, 200);
  EXPECT_EQ(side_targets(0)->b, 200);
}

// Whether a probe line could be started (start_line_made) on layer 1 at a
// point, with the layer's direction and the layer the line comes from.
TEST_F(RouteConn, ProbeStartNeedsADirectionAFreeStretchAndAVia) {
  b.on(1).net(other).code(0).seg(-500, 0, 500, 0);  // foreign copper along y = 0
  autoroute_net = a;
  autoroute_code = 0;
  struct start_case {
    const char* name;
    uint8_t dir;
    int32_t x, y;
    int from;
    int no_vias;
    uint32_t want;
  } cases[] = {
      {"no routing direction on the layer", 0, 0, 300, 1, 0, 0},
      {"free space", 2, 0, 300, 1, 0, 1},
      {"on foreign copper", 1, 0, 0, 1, 0, 0},
      {"through a via from the other layer", 2, 0, 300, 2, 0, 1},
      {"needs a via, vias are off", 2, 0, 300, 2, 1, 0},
  };
  for (const start_case& c : cases) {
    SCOPED_TRACE(c.name);
    route_conn_end();  // each case on an empty search
    router_no_vias_set(c.no_vias);
    layer_dir[0] = c.dir;
    start_line_made = 0;
    probe_start(c.x, c.y, 0, 1, c.from, 0);
    EXPECT_EQ(start_line_made, c.want);
  }
  // A line of this side already covering the point is taken over: nothing
  // new is started.
  router_no_vias_set(0);
  layer_dir[0] = 2;
  start_line_made = 0;
  probe_start(0, 300, 0, 1, 1, 0);
  ASSERT_EQ(start_line_made, 1u);
  start_line_made = 0;
  probe_start(0, 300, 0, 1, 2, 0);
  EXPECT_EQ(start_line_made, 0u);
  route_conn_end();
  layer_dir[0] = 0;
}

// A piece of copper starts its lines at its point nearest the other tree
// (here right below the one target), rounded to the grid but kept on the
// piece: seen through a routing window that holds only that point.
TEST_F(RouteConn, CopperStartsItsLinesAtAGridPointOnThePiece) {
  autoroute_net = a;
  autoroute_code = 0;
  layer_dir[0] = 2;
  struct piece_case {
    const char* name;
    int32_t low, high;
    int32_t win_x1, win_x2;
    uint32_t want;
  } cases[] = {
      {"nearest point rounded to the grid", 0, 110, 58, 62, 1},
      {"... and not the point itself", 0, 110, 50, 56, 0},
      {"rounded beyond the high end: the high end", 12, 18, 17, 19, 1},
      {"... not the grid point beyond", 12, 18, 19, 21, 0},
      {"rounded below the low end: the low end", -18, -12, -19, -17, 1},
  };
  int32_t y = -2000;
  for (const piece_case& c : cases) {
    SCOPED_TRACE(c.name);
    y += 800;  // each piece on a line of its own, all on the board
    b.on(1).net(a).code(0).seg(c.low, y, c.high, y);
    trc_handle* piece = trc_find_near((c.low + c.high) / 2, y, 1, 1, TRC_HOR);
    ASSERT_NE(piece, nullptr);
    start_pts_free();
    start_pt_add((c.low + c.high) / 2, y + 500, y + 500, 0, layer_bit(1), 1);
    route_win = {c.win_x1, y - 100, c.win_x2, y + 100};
    start_line_made = 0;
    start_from_trc(piece, 0);
    EXPECT_EQ(start_line_made, c.want);
    trc_handle_free(piece);
  }
  layer_dir[0] = 0;
}

// The expansion of an open point into a new line across the stored
// horizontal line y = 0 on layer 1.
TEST_F(RouteConn, ExpandPointStoresTheNewLineOrAStub) {
  b.on(1).net(other).code(0).seg(200, -500, 200, 500);  // foreign copper along x = 200
  autoroute_net = a;
  autoroute_code = 0;
  line_rec carrier{};
  carrier.c = 0;
  carrier.high = 1000;
  carrier.flags = line_dir_flags(1);
  carrier.layer = 1;
  line_candidate cand{&carrier, -1000};
  CNODE* node = store_line(&cand, 0);
  ASSERT_NE(node, nullptr);
  struct expand_case {
    const char* name;
    int32_t c;
    uint8_t dir;
    int want;
  } cases[] = {
      // A free stretch makes a new line, stored in the tree.
      {"free stretch: a new line", 600, 2, 1},
      {"blocked via point: nothing to do", 200, 2 | OPEN_VIA, 1},
      {"blocked: a stub with via places", 200, 2, 1},
      {"no direction", 600, 0, 0},
  };
  for (const expand_case& c : cases) {
    SCOPED_TRACE(c.name);
    open_pt point{};
    point.node = node;
    point.pos = c.c;
    point.low = -300;
    point.high = 300;
    point.layer = 1;
    point.dir = c.dir;
    EXPECT_EQ(expand_point(&point, 0), c.want);
  }
  // The new vertical line x = 600 crosses y = 0 and lies in side 0's tree.
  EXPECT_NE(find_store(600, 0, 2, 1, 0), nullptr);
  EXPECT_EQ(find_store(600, 0, 2, 1, 1), nullptr);
  route_conn_end();
}

// A whole connection between two vias of net A: it fails cleanly when no
// line can start, or is routed along y = 0; either way it keeps nothing of
// its search.
TEST_F(RouteConn, ConnectionOutcomesAndWhatTheyLeave) {
  b.net(a).via(0, 0, VIA).via(600, 0, VIA);
  autoroute_net = a;
  struct conn_case {
    const char* name;
    int32_t x2, y2;
    uint8_t dir1, dir2;
    int want;
  } cases[] = {
      {"ends at one point: routed whatever the point connection did", 0, 0, 1, 2, 0},
      {"an end on nothing", 600, 300, 1, 2, 1},
      {"no layer with a direction", 600, 0, 0, 0, 1},
      {"lines start: routed", 600, 0, 1, 2, 0},
  };
  for (const conn_case& c : cases) {
    SCOPED_TRACE(c.name);
    layer_dir[0] = c.dir1;
    layer_dir[1] = c.dir2;
    conn_rec conn{nullptr, 0, 0, c.x2, c.y2, 600, 0, 0, 0};
    const std::string before = dump_design();
    command_session s(ui);
    EXPECT_EQ(s.run([&conn] { return route_connection(&conn, 0); }), c.want);
    const std::string after = dump_design();
    const bool copper = c.x2 != 0 && c.want == 0;  // a real route lays copper
    EXPECT_EQ(after == before, !copper);
    EXPECT_EQ(after.find("L1 HOR y=0 x=0..600 net=0") != std::string::npos, copper);
    EXPECT_EQ(side_targets(0), nullptr);
    EXPECT_EQ(side_targets(1), nullptr);
    EXPECT_EQ(line_store_root(1, 1, 0), nullptr);
    EXPECT_EQ(std::make_tuple(route_ends[0], route_ends[2]), std::make_tuple(0, c.x2));
    EXPECT_TRUE(no_borrowed_bit_left());
  }
  layer_dir[0] = layer_dir[1] = 0;
}

TEST_F(RouteConn, BreakQuestionBeforeTheFirstGeneration) {
  b.net(a).via(0, 0, VIA).via(600, 0, VIA);
  autoroute_net = a;
  layer_dir[0] = 1;
  layer_dir[1] = 2;
  struct break_case {
    const char* name;
    bool yes;
    int want;
  } cases[] = {{"No: stopped", false, 2}, {"Yes: routed, then the run stops", true, 7}};
  for (const break_case& c : cases) {
    SCOPED_TRACE(c.name);
    ui.abort(0);
    if (c.yes)
      ui.yes();
    else
      ui.no();
    conn_rec conn{nullptr, 0, 0, 600, 0, 600, 0, 0, 0};
    command_session s(ui);
    EXPECT_EQ(s.run([&conn] { return route_connection(&conn, 0); }), c.want);
    EXPECT_EQ(s.numbers(message_channel::question), std::vector<int>{MSG_STOP_ROUTING.number});
  }
  layer_dir[0] = layer_dir[1] = 0;
}

}  // namespace
}  // namespace zt
