// Every Route command checked by something other than the router: the
// batch design-rule check and a union-find count of the copper groups
// (support/engine/route_oracle.h) on small generated boards with their
// copper taken away. Whatever a run routes, it lays nothing against the
// rules, splits no net and counts nothing routed that the copper does not
// join. The many-seed run of the same oracle is tests/stress (see
// docs/TESTING.md).
#include "support/engine/route_oracle.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/checks/conn.h"
#include "engine/db/cmp.h"
#include "engine/db/design.h"
#include "engine/db/dump.h"
#include "engine/db/nets.h"
#include "engine/db/pads.h"
#include "engine/db/router_opts.h"
#include "engine/db/trc.h"
#include "engine/db/trc_query.h"
#include "engine/edit/edit_record.h"
#include "engine/edit/net_props.h"
#include "engine/engine_life.h"
#include "engine/router/autoroute.h"
#include "engine/ui/modes.h"
#include "libs/pelib/msgcat.h"
#include "support/engine/flag_oracle.h"
#include "support/engine/scripted_engine_backend.h"
#include "support/engine/session.h"
#include "support/temp_dir.h"

namespace zt {
namespace {

class RouteOracle : public ::testing::Test {
 protected:
  void SetUp() override { engine_start(); }
  void TearDown() override {
    EXPECT_TRUE(no_borrowed_bit_left());
    engine_exit(0);
  }

  // Runs a Route command in a session with the oracle before and after;
  // the faults found.
  std::string routed_checked(int (*entry)()) {
    const route_snapshot before = route_snapshot_now(dir.path().string());
    command_session s(ui);
    s.run([entry] {
      autoroute_begin();
      entry();
      cmd_finish_call();
      return 0;
    });
    EXPECT_FALSE(s.exhausted()) << s.exhausted_reason();
    return route_faults(before, dir.path().string(), autoroute_last_result().routed);
  }

  scripted_engine_backend ui;
  TempDir dir;
};

// Route All on boards of each kind the router meets: 2 and 4 layers, the
// grids 60, 30 and 12, pours kept (the router keeps out of other nets'
// pours), inner plane layers.
TEST_F(RouteOracle, RouteAllLaysNothingWrongOnGeneratedBoards) {
  struct board_case {
    const char* name;
    route_board_options o;
  } cases[] = {
      {"2 layers, grid 60", {6, 2, 3, 60, false, false}},
      {"2 layers, grid 30", {5, 2, 7, 30, false, false}},
      {"2 layers, grid 12", {4, 2, 11, 12, false, false}},
      {"4 layers, grid 60", {6, 4, 5, 60, false, false}},
      {"4 layers, grid 30, inner planes", {5, 4, 9, 30, false, true}},
      {"2 layers, ground pour kept", {5, 2, 13, 30, true, false}},
      // The clean-up after a late connection moved copper that joined an
      // earlier connection of another net.
      {"2 layers, grid 12, clean-up over joined copper", {30, 2, 311, 12, false, false}},
      // The way out of a pad swept without a move while the floods' marks
      // were set: the marks must not stay behind on the records.
      {"2 layers, grid 30, way out swept without a move", {12, 2, 13, 30, false, false}},
  };
  for (const board_case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(route_board(c.o), 0);
    EXPECT_EQ(routed_checked(route_all), "");
    const autoroute_result& r = autoroute_last_result();
    EXPECT_GT(r.routed, 0);
    EXPECT_EQ(r.open_before, r.routed + r.open_after);
    EXPECT_EQ(r.parted, 0);
    std::printf("%s: %d of %d connections routed\n", c.name, r.routed, r.open_before);
  }
}

// Route All lays nothing off the board: its outline, drawn close round the
// pads with an outline clearance of 0, holds every piece and via, whatever
// the grid, also where the outline is no rectangle. The oracle measures the
// copper against the outline itself.
TEST_F(RouteOracle, RouteAllKeepsEveryPieceAndViaOnTheBoard) {
  struct board_case {
    const char* name;
    route_board_options o;
  };
  // Each of these boards had copper laid off it: beyond the box of the
  // outline, and on the last one into the slot.
  auto th = [](int headers, uint64_t seed, int32_t grid, int32_t margin, bool slot) {
    route_board_options o{headers, 2, seed, grid, false, false};
    o.through_hole = true;
    o.outline_margin = margin;
    o.outline_slot = slot;
    return o;
  };
  auto four = [](int components, uint64_t seed, int32_t grid, int32_t margin) {
    route_board_options o{components, 4, seed, grid, false, false};
    o.outline_margin = margin;
    return o;
  };
  const board_case cases[] = {
      {"through-hole headers", th(12, 5, 60, 40, false)},
      {"4 layers", four(8, 7, 60, 40)},
      {"through-hole headers, a slot in the outline", th(12, 9, 60, 40, true)},
      {"through-hole headers", th(20, 9, 12, 100, false)},
      {"4 layers", four(16, 7, 12, 60)},
      {"through-hole headers, a slot in the outline", th(12, 8, 12, 100, true)},
  };
  for (const board_case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + ", grid " + std::to_string(c.o.grid));
    ASSERT_EQ(route_board(c.o), 0);
    ASSERT_EQ(copper_off_board(), "");
    EXPECT_EQ(routed_checked(route_all), "");
    const autoroute_result& r = autoroute_last_result();
    EXPECT_GT(r.routed, 0);
    std::printf("%s, grid %d: %d of %d connections routed\n", c.name, c.o.grid, r.routed,
                r.open_before);
  }
}

// Route All on fine and odd grids, where a diagonal position rounded to the
// grid may name no board point (x + y odd on a line whose x - y is even):
// every piece runs in one of the four directions, no short stub is left
// hanging, and the free-extent routine is never handed a segment it cannot
// measure (it would say "not implemented" on the error stream).
TEST_F(RouteOracle, FineAndOddGridsLayFourDirectionsAndNoStubs) {
  struct board_case {
    const char* name;
    route_board_options o;
  } cases[] = {
      {"grid 12, a path point off its diagonal", {8, 2, 2, 12, false, false}},
      {"grid 12, a short diagonal left alone", {6, 2, 9, 12, false, false}},
      {"grid 12, stubs the clean-up's moves left", {8, 2, 7, 12, false, false}},
      {"grid 25, diagonal probes between board points", {8, 2, 7, 25, false, false}},
      {"grid 7", {8, 2, 5, 7, false, false}},
  };
  for (const board_case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(route_board(c.o), 0);
    ::testing::internal::CaptureStderr();
    const std::string faults = routed_checked(route_all);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(faults, "");
    EXPECT_EQ(err.find("not implemented"), std::string::npos) << err;
    EXPECT_GT(autoroute_last_result().routed, 0);
  }
}

// The scoped commands: one net, a window, a component, the bus connections.
// Each routes only within its scope and keeps the same oracle.
TEST_F(RouteOracle, ScopedRouteCommandsLayNothingWrong) {
  ASSERT_EQ(route_board({6, 2, 17, 30, false, false}), 0);
  // Route Net: the first net with a connection to make.
  design_changed(OBJ_CONN_BITS);
  ASSERT_EQ(conn_build(CONN_ALL_NETS), 1);
  uint32_t net = NO_NET;
  for (uint32_t n = 0; n < net_count && net == NO_NET; ++n)
    if (net_by_number(n) && net_by_number(n)->conn) net = n;
  ASSERT_NE(net, NO_NET);
  ASSERT_EQ(net_route_marks_set({{net, true}}), 1);
  EXPECT_EQ(routed_checked(route_marked_nets), "");
  EXPECT_GT(autoroute_last_result().routed, 0);
  EXPECT_TRUE(net_route_marked().empty());

  // Route Window over the middle of the board.
  ui.click(-1500, -1500).click(1500, 1500);
  EXPECT_EQ(routed_checked(route_window_cmd), "");

  // Route Component: the first component by name.
  ASSERT_NE(cmp_list, nullptr);
  ui.answer(cmp_list->name);
  EXPECT_EQ(routed_checked(route_component), "");

  // Route Bus: the bus-class connections only.
  EXPECT_EQ(routed_checked(route_bus), "");
}

// Route All shows its progress while it runs and, at its end, the routing
// time with how many connections it routed and how many stay open; the
// front end shows that again after the command's finish callback cleared
// the status line. Esc stops the run (No to the question: at once), and
// what it laid up to then keeps the oracle.
TEST_F(RouteOracle, ProgressResultAndEscStop) {
  ASSERT_EQ(route_board({6, 2, 3, 60, false, false}), 0);
  {
    const route_snapshot before = route_snapshot_now(dir.path().string());
    command_session s(ui);
    s.run(zt::route_all_command);
    const autoroute_result& r = autoroute_last_result();
    EXPECT_EQ(route_faults(before, dir.path().string(), r.routed), "");
    EXPECT_TRUE(s.shown(MSG_PROGRESS_OPEN));
    EXPECT_TRUE(s.shown(MSG_ROUTING_RESULT));
    EXPECT_FALSE(r.stopped);
    EXPECT_GT(r.routed, 0);
    autoroute_result_show();
    const std::string shown = ui.status();
    EXPECT_NE(
        shown.find("Routed " + std::to_string(r.routed) + " of " + std::to_string(r.open_before) +
                   " connections, " + std::to_string(r.open_after) + " open"),
        std::string::npos)
        << shown;
  }
  ASSERT_EQ(route_board({6, 2, 3, 60, false, false}), 0);
  const route_snapshot before = route_snapshot_now(dir.path().string());
  // The lists are built first, so that the break comes while connections
  // are routed (a break during the build routes nothing at all).
  design_changed(OBJ_CONN_BITS);
  {
    command_session build(ui);
    ASSERT_EQ(build.run([] { return conn_build(CONN_ALL_NETS); }), 1);
  }
  ui.abort(8).no();
  command_session s(ui);
  s.run(zt::route_all_command);
  const autoroute_result& r = autoroute_last_result();
  EXPECT_TRUE(s.shown(MSG_STOP_ROUTING));
  EXPECT_TRUE(r.stopped);
  EXPECT_GT(r.routed, 0);
  EXPECT_LT(r.routed, r.open_before);
  EXPECT_EQ(r.open_before, r.routed + r.open_after);
  EXPECT_EQ(route_faults(before, dir.path().string(), r.routed), "");
}

// The oracle itself, on a routed board: a count of routed connections the
// copper does not bear out, a piece laid across another net's pad and a
// piece taken out of a routed path are each reported.
TEST_F(RouteOracle, CatchesAFalseCountAShortAndASplit) {
  ASSERT_EQ(route_board({4, 2, 3, 60, false, false}), 0);
  ASSERT_EQ(routed_checked(route_all), "");
  const std::string folder = dir.path().string();
  const route_snapshot before = route_snapshot_now(folder);
  EXPECT_EQ(route_faults(before, folder, 0), "");
  EXPECT_NE(
      route_faults(before, folder, 1).find("counts 1 connection(s) routed; the copper joins 0"),
      std::string::npos);

  // A routed piece of one net and a pin of another (on the top or the
  // bottom).
  trc_handle piece{};
  pad_handle other{};
  trc_for_each(
      1, TRC_HOR | TRC_VER,
      [](trc_handle* h, void* context) {
        trc_handle* out = static_cast<trc_handle*>(context);
        if (!out->rec) trc_handle_copy(out, h);
        return TRC_GO_ON;
      },
      &piece);
  ASSERT_NE(piece.rec, nullptr);
  const uint32_t piece_net = piece.rec->net;
  struct pick {
    uint32_t net;
    pad_handle* out;
  } p{piece_net, &other};
  pad_for_each(
      [](pad_handle* h, void* context) {
        auto* pk = static_cast<pick*>(context);
        if (!pk->out->pad && h->pad->cmp && h->pad->net != pk->net && (h->pad->mask & 3u))
          *pk->out = *h;
        return 0;
      },
      &p);
  ASSERT_NE(other.pad, nullptr);
  const int layer = other.pad->mask & 1u ? 1 : 2;
  {
    edit_scope planted;
    ASSERT_NE(trc_insert_seg(other.x - 40, other.y, other.x + 40, other.y, layer, piece_net, 0, 0),
              nullptr);
    EXPECT_NE(route_faults(before, folder, 0).find("new violation"), std::string::npos);
    planted.rollback();
  }
  {
    edit_scope planted;
    ASSERT_TRUE(trc_remove(&piece));
    EXPECT_NE(route_faults(before, folder, 0).find("net " + std::to_string(piece_net)),
              std::string::npos);
    planted.rollback();
  }
  EXPECT_EQ(route_faults(before, folder, 0), "");
}

}  // namespace
}  // namespace zt
