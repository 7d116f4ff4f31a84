// Route All from end to end on small boards: what it lays must join each
// net's pads into one copper group, keep every clearance, leave no borrowed
// flag bit and leave the screen as a fresh redraw draws it.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/checks/conn.h"
#include "engine/db/design.h"
#include "engine/db/dump.h"
#include "engine/db/nets.h"
#include "engine/db/router_opts.h"
#include "engine/db/sizes.h"
#include "engine/db/tech.h"
#include "engine/disp/disp_state.h"
#include "engine/engine_life.h"
#include "engine/router/autoroute.h"
#include "engine/ui/modes.h"
#include "support/engine/board_builder.h"
#include "support/engine/check_boards.h"
#include "support/engine/edit_oracles.h"
#include "support/engine/flag_oracle.h"
#include "support/engine/route_oracle.h"
#include "support/engine/screen_check.h"
#include "support/engine/scripted_engine_backend.h"
#include "support/engine/session.h"
#include "support/temp_dir.h"

namespace zt {
namespace {

class RouteEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_start();
    design_new();
  }
  void TearDown() override {
    cmd_finish_call();
    EXPECT_TRUE(no_borrowed_bit_left());
    engine_exit(0);
  }

  // A fresh design of `layers` layers: layer 1 routes horizontally, layer 2
  // vertically, the others alternate.
  void fresh(int layers) {
    design_clear();
    b = check_tech(layers);
    // Vias of a shorter span take their own pad codes (the shorter, the
    // higher): each gets the through via's shape and drill.
    for (int code = VIA + 1; code < 256; ++code) {
      for (int g = 0; g < PAD_GROUPS; ++g) pad_shape_tab[g][code] = pad_shape_tab[g][VIA];
      drill_tab->radius[code] = drill_tab->radius[VIA];
    }
    tech_changed();
    grid_size = 20;
    for (int l = 0; l < layers; ++l) layer_dir[l] = l % 2 ? 2 : 1;
    b.shape({"P", {{"1", TH, 0, 0}}, {}, {}, {}});
    b.shape({"S", {{"1", SMD, 0, 0, 0, layer_bit(1)}}, {}, {}, {}});
    router_opts_default();
  }

  // A one-pin component of `shape` at (x, y) on net n.
  void pin(const char* shape, int32_t x, int32_t y, uint32_t n) {
    const std::string name = "U" + std::to_string(++pins);
    b.component(name.c_str(), shape, x, y).pin_net(name.c_str(), 0, n);
  }

  static int open_connections() {
    int n = 0;
    for (uint32_t i = 0; i < net_count; ++i)
      for (conn_rec* c = net_by_number(i) ? net_by_number(i)->conn : nullptr; c; c = c->next) ++n;
    return n;
  }

  // Route All through the scripted back end; the oracles must hold.
  // Answers how many connections were open before and after.
  std::pair<int, int> route_all_checked() {
    ui.set_view_mapping(-1200, -1200, 1000);
    ui.paint();
    design_changed(OBJ_CONN_BITS);
    {
      command_session s(ui);
      EXPECT_EQ(s.run([] { return conn_build(CONN_ALL_NETS); }), 1);
    }
    const int open_before = open_connections();
    const drc_findings before = drc_findings_now(dir.path().string());
    const net_groups groups = net_groups_now();
    command_session s(ui);
    s.run(zt::route_all_command);
    EXPECT_EQ(new_violations_off_old_lines(before, drc_findings_now(dir.path().string()), false),
              "");
    EXPECT_EQ(connectivity_loss(groups, net_groups_now()), "");
    EXPECT_TRUE(no_borrowed_bit_left());
    ui.paint();
    EXPECT_EQ(screen_check(ui), "");
    design_changed(OBJ_CONN_BITS);
    {
      command_session again(ui);
      EXPECT_EQ(again.run([] { return conn_build(CONN_ALL_NETS); }), 1);
    }
    return {open_before, open_connections()};
  }

  scripted_engine_backend ui;
  board_builder b;
  TempDir dir;
  int pins = 0;
};

// Hand-made boards each of whose connections the router must make; after
// the run every net is one copper group with nothing left to connect.
TEST_F(RouteEndToEnd, SmallBoardsAreRoutedWhole) {
  struct placed_pin {
    const char* shape;
    int32_t x, y;
    bool other;  // of net B, else of net A
  };
  struct board_case {
    const char* name;
    int layers;
    std::vector<placed_pin> pins;
    bool wall = false;  // net B's trace across the board on layer 1 at y = 400
  } cases[] = {
      {"two pads in line", 2, {{"P", 0, 0, false}, {"P", 1000, 0, false}}},
      {"an L needing a turn", 2, {{"P", 0, 0, false}, {"P", 1000, 600, false}}},
      {"around a pad of another net",
       2,
       {{"P", 0, 0, false}, {"P", 1000, 0, false}, {"P", 500, 0, true}}},
      {"a net of four pins",
       2,
       {{"P", 0, 0, false}, {"P", 600, 0, false}, {"P", 600, 600, false}, {"P", 0, 600, false}}},
      {"surface pads on four layers", 4, {{"S", 0, 0, false}, {"S", 800, 400, false}}},
      {"surface pads across another net's trace: through vias",
       2,
       {{"S", 0, 0, false}, {"S", 0, 800, false}},
       true},
  };
  for (const board_case& c : cases) {
    SCOPED_TRACE(c.name);
    fresh(c.layers);
    const uint32_t a = net_new("A", 0), other = net_new("B", 0);
    for (const placed_pin& p : c.pins) pin(p.shape, p.x, p.y, p.other ? other : a);
    if (c.wall) b.on(1).net(other).code(0).seg(-3600, 400, 3600, 400);
    const auto [open_before, open_after] = route_all_checked();
    EXPECT_GT(open_before, 0);
    EXPECT_EQ(open_after, 0);
    EXPECT_EQ(net_groups_now().groups[a], 1);
    if (c.wall) {
      const std::string d = dump_design();
      EXPECT_NE(d.find(") via net=" + std::to_string(a)), std::string::npos);
      EXPECT_NE(d.find("L2 VER"), std::string::npos);
    }
  }
}

// A surface pad with another net's runs close beside it on both sides on its
// layer: Route All pushes the runs clear of the pad's way out (they are not
// the router's own copper) and makes the connection, keeping the oracles.
TEST_F(RouteEndToEnd, SurfacePadExitIsClearedOfCopperBesideIt) {
  fresh(2);
  const uint32_t a = net_new("A", 0), other = net_new("B", 0);
  pin("S", 0, 0, a);
  pin("S", 1000, 0, a);
  for (int32_t x : {-60, 60}) b.on(1).net(other).code(0).seg(x, -400, x, 400);
  const auto [open_before, open_after] = route_all_checked();
  EXPECT_GT(open_before, 0);
  EXPECT_EQ(open_after, 0);
  EXPECT_EQ(net_groups_now().groups[a], 1);
  const std::string d = dump_copper();
  for (const char* run : {"L1 VER x=-60 ", "L1 VER x=60 "})
    EXPECT_EQ(d.find(run), std::string::npos) << d;
}

// What Route All draws of its own while it works (the line of the
// connection in hand, the marks of the connections it failed, drawn in XOR
// over the ratsnest) is gone when the command ends, without a repaint after
// it: a run that routes nothing, and runs stopped with Esc (stop now,
// or after the connection in hand), leave the view as a fresh redraw draws
// it.
TEST_F(RouteEndToEnd, TheViewIsRestoredAfterARunThatRoutesNothingOrIsStopped) {
  struct run_case {
    const char* name;
    bool walled_in;          // net A's pins each inside a closed square of net B's copper
    int polls_before_break;  // -1: no break (the run's first poll drops a left-over one)
    bool stop_now;           // the answer to the break question: No
  } cases[] = {
      {"nothing can be routed", true, -1, false},
      {"Esc, stop now", false, 1, true},
      {"Esc, stop after the connection in hand", false, 1, false},
  };
  for (const run_case& c : cases) {
    SCOPED_TRACE(c.name);
    fresh(2);
    disp_flag_set(DISP_RATSNEST, 1);
    const uint32_t a = net_new("A", 0), other = net_new("B", 0);
    if (c.walled_in) {
      // Each pin of net A inside a closed square of net B's copper on both
      // layers: no connection can be made.
      const int32_t r = 300;
      for (int32_t x : {0, 1600}) {
        pin("S", x, 0, a);
        for (int layer : {1, 2})
          b.on(layer)
              .net(other)
              .code(0)
              .seg(x - r, -r, x + r, -r)
              .seg(x + r, -r, x + r, r)
              .seg(x + r, r, x - r, r)
              .seg(x - r, r, x - r, -r);
      }
    } else {
      pin("S", 0, 0, a);
      pin("S", 1600, 0, a);
      pin("S", 0, 1400, a);
      pin("S", 1600, 1400, a);
      pin("P", 800, 700, other);
      pin("P", 800, -900, other);
    }
    ui.set_view_mapping(-1200, -1200, 1000);
    ui.paint();
    design_changed(OBJ_CONN_BITS);
    {
      command_session s(ui);
      EXPECT_EQ(s.run([] { return conn_build(CONN_ALL_NETS); }), 1);
    }
    ui.paint();  // the ratsnest of the open connections shown
    const int open_before = open_connections();
    ASSERT_GT(open_before, 0);
    if (c.polls_before_break >= 0) {
      ui.abort(c.polls_before_break);
      if (c.stop_now)
        ui.no();
      else
        ui.yes();
    }
    command_session s(ui);
    s.run(zt::route_all_command);
    EXPECT_FALSE(s.exhausted()) << s.exhausted_reason();
    if (c.walled_in) {
      EXPECT_EQ(autoroute_last_result().routed, 0);
    }
    if (c.polls_before_break >= 0) {
      EXPECT_TRUE(s.shown(MSG_STOP_ROUTING, message_channel::question));
      EXPECT_TRUE(autoroute_last_result().stopped);
    }
    screen_check_options o;
    o.image_name = std::string("route_restore_") + (c.walled_in  ? "none"
                                                    : c.stop_now ? "now"
                                                                 : "after");
    EXPECT_EQ(screen_check(ui, o), "");
  }
}

// Seeded random boards (pads, vias and traces of four nets, stray copper):
// whatever is routed, nothing is routed wrongly.
TEST_F(RouteEndToEnd, RandomBoardsKeepClearanceAndConnectivity) {
  for (int layers : {2, 4}) {
    for (uint32_t seed = 1; seed <= 6; ++seed) {
      SCOPED_TRACE("layers " + std::to_string(layers) + " seed " + std::to_string(seed));
      fresh(layers);
      random_conn_board(seed, 30, 20);
      const auto [open_before, open_after] = route_all_checked();
      EXPECT_LE(open_after, open_before);
      std::printf("random board: %d layers, seed %u: %d of %d connections routed\n", layers, seed,
                  open_before - open_after, open_before);
    }
  }
}

}  // namespace
}  // namespace zt
