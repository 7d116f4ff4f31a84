// Hand routing through the scripted back end: pad to pad with bends, the
// start point's net, code and type, clicks that store nothing, arcs, the
// rule levels, the take-over of a net by a trace started without one (only
// copper without a net follows), vias on a layer change (placed, removed
// again, the question on a via connected on two layers, the pad that lacks
// the target layer), layers stepped while routing on four layers, resuming,
// and random routing checked with the editing oracles. Every session ends
// with the screen-consistency check and the store dump.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine/db/contacts.h"
#include "engine/db/pad_sweep.h"
#include "engine/db/padgeom.h"
#include "engine/db/sizes.h"
#include "engine/db/trc_query.h"
#include "engine/edit/route_edit.h"
#include "host/status.h"
#include "libs/graph/geom.h"
#include "route_fixture.h"
#include "support/engine/random_board.h"

namespace zt {
namespace {

class Route : public RouteTest {};

// ---- Pad to pad ----------------------------------------------------------------------------

TEST_F(Route, PadToPadWithBendsTakesThePadsNetAndItsCode) {
  b.net(sig).pad(0, 0, fake_cmp(), 0, TH).pad(600, 300, fake_cmp(), 1, TH);
  route_code = 0;
  const drc_findings before = findings();
  paint();
  const uint64_t marks = edit_stats_get().marks;
  command_session s(ui);
  ui.click(5, 5).click(300, 0).click(300, 300).click(600, 300).key(KEY_ESC).key(KEY_ESC).key(
      KEY_ESC);
  EXPECT_EQ(route(trace_new, s), 1);
  EXPECT_FALSE(s.exhausted());
  EXPECT_TRUE(s.shown(MSG_ROUTE_START_POINT));
  EXPECT_TRUE(s.shown(MSG_ROUTING_NET));
  EXPECT_EQ(copper(),
            "L1 HOR y=0 x=0..300 net=0 code=1 flags=0x00\n"
            "L1 HOR y=300 x=300..600 net=0 code=1 flags=0x00\n"
            "L1 VER x=300 y=0..300 net=0 code=1 flags=0x00\n"
            "USE 1 3\n"
            "MAXTRC width=40 clearance=15\n");
  EXPECT_EQ(edit_stats_get().marks, marks + 3);
  EXPECT_TRUE(edit_stats_get().last_mask & OBJ_TRC);
  EXPECT_EQ(copper_touched, 1);
  EXPECT_EQ(route_net, sig);
  EXPECT_EQ(route_code, 1);
  EXPECT_EQ(hl_net, NO_NET);  // the command's end takes the highlight off
  EXPECT_EQ(highl_marked_net(), NO_NET);
  EXPECT_EQ(screen_check(ui), "");
  EXPECT_EQ(new_violations(before, findings()), "");
  EXPECT_EQ(joinable_pairs(), "");
  EXPECT_TRUE(no_borrowed_bit_left());
  EXPECT_EQ(trc_store_check(), std::string());
}

TEST_F(Route, ClickOnTheRoutePointStoresNothingAndRoutingGoesOn) {
  b.net(sig).pad(0, 0, fake_cmp(), 0, TH);
  paint();
  const uint64_t marks = edit_stats_get().marks;
  command_session s(ui);
  ui.click(0, 0)
      .click(0, 0)
      .click(200, 0)
      .click(200, 0)
      .click(200, 200)
      .key(KEY_ESC)
      .key(KEY_ESC)
      .key(KEY_ESC);
  EXPECT_EQ(route(trace_new, s), 1);
  EXPECT_FALSE(s.exhausted());
  EXPECT_EQ(copper(),
            "L1 HOR y=0 x=0..200 net=0 code=1 flags=0x00\n"
            "L1 VER x=200 y=0..200 net=0 code=1 flags=0x00\n"
            "USE 1 2\n"
            "MAXTRC width=40 clearance=15\n");
  EXPECT_EQ(edit_stats_get().marks, marks + 2);
  // The commit itself refuses a piece of no length.
  route_point_set(200, 200);
  route_arc_mode = 0;
  EXPECT_EQ(route_commit(200, 200), 0);
  EXPECT_EQ(edit_stats_get().marks, marks + 2);
  EXPECT_EQ(screen_check(ui), "");
}

// ---- Start point --------------------------------------------------------------------------

TEST_F(Route, StartPointTakesNetCodeAndTypeOfWhatItStartsOn) {
  struct row {
    const char* name;
    int32_t x, y;     // the click
    int32_t px, py;   // the route point
    bool gnd;         // net GND, else SIG (or none)
    bool none;        // no net
    int code, flags;  // route_code, route_flags afterwards
  };
  // A GND trace (code 0, variable) along y = 0; SIG pads at (100, 20) and
  // (-600, 0); a GND copper area over (-700..-500, -100..100); a shifted
  // SIG via at the grid point (300, 300).
  const row rows[] = {
      {"on the trace", 150, 6, 150, 0, true, false, 0, TRC_VARIABLE},
      {"pad nearer than the trace", 100, 14, 100, 20, false, false, 1, 0},
      {"trace nearer than the pad", 102, 4, 102, 0, true, false, 0, TRC_VARIABLE},
      {"pad inside a copper area", -590, 4, -600, 0, false, false, 1, 0},
      {"shifted via: its grid point", 314, 314, 300, 300, false, false, 1, 0},
      {"nothing", 700, 700, 700, 700, false, true, 5, 0},
  };
  b.net(gnd).code(0).flags(TRC_VARIABLE).seg(0, 0, 400, 0);
  b.flags(0).poly({{-700, -100}, {-500, -100}, {-500, 100}, {-700, 100}},
                  {{{-700, -100}, {-500, -100}, {-500, 100}, {-700, 100}}});
  b.net(sig).pad(100, 20, fake_cmp(), 0, TH).pad(-600, 0, fake_cmp(), 1, TH);
  int32_t dx = 0, dy = 0;
  ASSERT_EQ(via_shift_offset(1, &dx, &dy, VIA), 1);
  b.net(sig).via(300 + dx, 300 + dy, VIA, 0, 1);
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    cur_layer = 1;
    route_code = 5;
    route_flags = 0;
    route_start(r.x, r.y);
    int32_t x = 0, y = 0;
    route_point_get(&x, &y);
    EXPECT_EQ(x, r.px);
    EXPECT_EQ(y, r.py);
    EXPECT_EQ(route_net, r.none ? uint32_t{NO_NET} : r.gnd ? gnd : sig);
    EXPECT_EQ(route_code, r.code);
    EXPECT_EQ(route_flags, r.flags);
  }
}

// ---- Arcs ------------------------------------------------------------------------------------

TEST_F(Route, ArcModeStoresArcsUnjoined) {
  b.net(sig).pad(0, 0, fake_cmp(), 0, TH);
  paint();
  const uint64_t marks = edit_stats_get().marks;
  command_session s(ui);
  // Start, centre, end direction; then Esc twice.
  ui.click(0, 0).click(200, 0).click(200, 200).key(KEY_ESC).key(KEY_ESC).key(KEY_ESC);
  EXPECT_EQ(route(trace_arc, s), 1);
  EXPECT_FALSE(s.exhausted());
  const std::string c = copper();
  EXPECT_NE(c.find("L1 ARC"), std::string::npos) << c;
  EXPECT_NE(c.find("net=0 code=1"), std::string::npos) << c;
  EXPECT_EQ(edit_stats_get().marks, marks + 1);
  EXPECT_EQ(route_arc_mode, 1);
  int32_t x = 0, y = 0;
  route_point_get(&x, &y);
  EXPECT_NE(x == 0 && y == 0, true);  // the route point moved to the arc's far end
  EXPECT_EQ(screen_check(ui), "");
  EXPECT_TRUE(no_borrowed_bit_left());
}

// ---- Rule levels ---------------------------------------------------------------------------

TEST_F(Route, AViolatingPieceFollowsTheRuleLevel) {
  struct row {
    const char* name;
    int level;
    int answer;  // 0 none, 'Y' or 'N'
    bool stored;
  };
  const row rows[] = {
      {"full check refuses", 0, 0, false},
      {"overrule, No", 1, 'N', false},
      {"overrule, Yes", 1, 'Y', true},
      {"disabled stores silently", 2, 0, true},
  };
  // A GND trace 40 above the route of SIG along y = 0: too close for the
  // 40-wide code 1 (clearance 15).
  b.net(gnd).code(0).seg(200, 40, 400, 40);
  b.net(sig).pad(0, 0, fake_cmp(), 0, TH);
  paint();
  const std::string start = dump();
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    rule_level = r.level;
    command_session s(ui);
    ui.click(0, 0).click(400, 0);
    if (r.answer == 'Y') ui.yes();
    if (r.answer == 'N') ui.no();
    ui.key(KEY_ESC).key(KEY_ESC).key(KEY_ESC);
    const int beeps = ui.beeps();
    EXPECT_EQ(route(trace_new, s), 1);
    EXPECT_FALSE(s.exhausted());
    EXPECT_EQ(dump() != start, r.stored);
    EXPECT_EQ(s.shown(ERR_CLEARANCE_VIOLATION), r.level != 2);
    EXPECT_EQ(ui.beeps() > beeps, r.level != 2);
    EXPECT_EQ(ui.questions().size(), r.level == 1 ? 1u : 0u);
    if (r.level == 1) {
      EXPECT_NE(ui.questions()[0].find(message_text(MSG_STORE_ANYWAY)), std::string::npos);
    }
    EXPECT_EQ(dump_markers().find("drawn=1"), std::string::npos);
    EXPECT_EQ(screen_check(ui), "");
    EXPECT_TRUE(no_borrowed_bit_left());
    if (r.stored) {
      EXPECT_EQ(copper(),
                "L1 HOR y=0 x=0..400 net=0 code=1 flags=0x00\n"
                "L1 HOR y=40 x=200..400 net=1 code=0 flags=0x00\n"
                "USE 0 1\nUSE 1 1\n"
                "MAXTRC width=40 clearance=15\n");
      // Back to the start for the next row.
      edit_begin();
      trc_handle* h = trc_find_near(100, 0, 0, 1, TRC_ALL);
      ASSERT_NE(h, nullptr);
      EXPECT_EQ(trc_remove(h), 1);
      trc_handle_free(h);
      edit_commit();
      paint();
    }
    EXPECT_EQ(dump(), start);
    ui.clear_log();
  }
}

TEST_F(Route, FullCheckAddsNoViolationOnARandomBoard) {
  for (uint32_t seed : {3u, 11u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    random_board_options o;
    o.pad_mix = random_pads::plain;
    o.th = TH;
    o.smd = SMD;
    o.via = VIA;
    o.cmp = fake_cmp();
    o.nets = {sig, gnd, NO_NET};
    o.copper = 30;
    o.pads = 12;
    random_board(seed, o);
    // The batch check marks its findings on the view: painted afterwards.
    const drc_findings before = findings();
    paint();
    const net_groups groups = net_groups_now();
    const std::string joinable = joinable_pairs();
    std::mt19937 rng(seed);
    auto grid = [&rng] { return std::uniform_int_distribution<int>(-20, 20)(rng) * 20; };
    // Traces start on pads with a net, so that no take-over is asked.
    std::vector<std::pair<int32_t, int32_t>> starts;
    pad_for_each(
        [](pad_handle* p, void* context) {
          if (p->pad->net != NO_NET && pad_on_layer(p->pad, 1, 0))
            static_cast<std::vector<std::pair<int32_t, int32_t>>*>(context)->emplace_back(p->x,
                                                                                          p->y);
          return 0;
        },
        &starts);
    ASSERT_GE(starts.size(), 4u);
    command_session s(ui);
    for (int t = 0; t < 4; ++t) {
      ui.click(starts[t].first, starts[t].second);
      for (int i = 0; i < 4; ++i) ui.click(grid(), grid());
      ui.key(KEY_ESC);
    }
    ui.key(KEY_ESC).key(KEY_ESC);
    route(trace_new, s);
    EXPECT_EQ(screen_check(ui), "");
    EXPECT_EQ(new_violations(before, findings()), "");
    EXPECT_EQ(connectivity_loss(groups, net_groups_now()), "");
    EXPECT_EQ(joinable_pairs(), joinable);
    EXPECT_TRUE(no_borrowed_bit_left());
    EXPECT_EQ(trc_store_check(), std::string());
    design_clear();
  }
}

// ---- Drawing ---------------------------------------------------------------------------------

TEST_F(Route, RetracingOverCrossingCopperKeepsTheCrossingCopperOnScreen) {
  // Routed out along y = 0 and back: the way back takes the part under it
  // off, also where a SIG trace and a copper area of the layer cross it.
  b.net(sig).pad(0, 0, fake_cmp(), 0, TH);
  b.net(sig).code(0).seg(200, -200, 200, 200);
  b.net(sig).poly({{340, -60}, {420, -60}, {420, 60}, {340, 60}});
  paint();
  command_session s(ui);
  ui.click(0, 0).click(500, 0).click(100, 0).key(KEY_ESC).key(KEY_ESC).key(KEY_ESC);
  EXPECT_EQ(route(trace_new, s), 1);
  EXPECT_FALSE(s.exhausted());
  EXPECT_NE(copper().find("L1 HOR y=0 x=0..100 net=0 code=1"), std::string::npos) << copper();
  EXPECT_EQ(copper().find("x=0..500"), std::string::npos) << copper();
  EXPECT_EQ(screen_check(ui), "");
  EXPECT_TRUE(no_borrowed_bit_left());
}

// ---- Net take-over -------------------------------------------------------------------------

class TakeOver : public RouteTest {
 protected:
  // A trace without a net from (0, 0) down to a via without a net at
  // (0, -300), a trace without a net on the bottom from the via to
  // (300, -300), a SIG trace on the bottom within clearance of its end, and
  // a GND pad at (400, 0).
  void board() {
    b.net(NO_NET).code(0).seg(0, 0, 0, -300).via(0, -300, VIA);
    b.on(2).seg(0, -300, 300, -300);
    b.net(sig).seg(300, -270, 500, -270);
    b.on(1).net(gnd).pad(400, 0, fake_cmp(), 0, TH);
    paint();
  }
};

TEST_F(TakeOver, YesGivesThePadsNetToTheNetlessCopperOnly) {
  board();
  route_code = 0;
  command_session s(ui);
  ui.click(0, 0).click(400, 0).yes().click(400, 200).key(KEY_ESC).key(KEY_ESC).key(KEY_ESC);
  EXPECT_EQ(route(trace_new, s), 1);
  EXPECT_FALSE(s.exhausted());
  EXPECT_EQ(ui.questions().size(), 1u);
  EXPECT_NE(ui.questions()[0].find("inherit net?"), std::string::npos);
  EXPECT_EQ(copper(),
            "L1 HOR y=0 x=0..400 net=1 code=0 flags=0x00\n"
            "L1 VER x=0 y=-300..0 net=1 code=0 flags=0x00\n"
            "L1 VER x=400 y=0..200 net=1 code=0 flags=0x00\n"
            "L2 HOR y=-300 x=0..300 net=1 code=0 flags=0x00\n"
            "L2 HOR y=-270 x=300..500 net=0 code=0 flags=0x00\n"
            "USE 0 5\n"
            "MAXTRC width=20 clearance=10\n");
  EXPECT_NE(dump_pads().find("(0,-300)"), std::string::npos);
  EXPECT_EQ(dump_pads().find("net=65535"), std::string::npos) << dump_pads();
  EXPECT_EQ(route_net, gnd);
  EXPECT_EQ(screen_check(ui), "");
  EXPECT_TRUE(no_borrowed_bit_left());
}

TEST_F(TakeOver, NoOrTwoNetsTouchedGoesToTheRuleLevel) {
  board();
  const std::string start = dump();
  {
    command_session s(ui);
    ui.click(0, 0).click(400, 0).no().key(KEY_ESC).key(KEY_ESC).key(KEY_ESC);
    EXPECT_EQ(route(trace_new, s), 1);
    EXPECT_FALSE(s.exhausted());
    EXPECT_EQ(dump(), start);
    EXPECT_TRUE(s.shown(ERR_CLEARANCE_VIOLATION, message_channel::status));
  }
  // A SIG pad on the way: two nets touched, no question.
  ui.clear_log();
  b.net(sig).pad(200, 0, fake_cmp(), 1, TH);
  paint();
  const std::string two = dump();
  {
    command_session s(ui);
    ui.click(0, 0).click(400, 0).key(KEY_ESC).key(KEY_ESC).key(KEY_ESC);
    EXPECT_EQ(route(trace_new, s), 1);
    EXPECT_FALSE(s.exhausted());
    EXPECT_TRUE(ui.questions().empty());
    EXPECT_EQ(dump(), two);
  }
  EXPECT_EQ(screen_check(ui), "");
}

TEST_F(TakeOver, FloodReachesOnlyCopperWithoutANet) {
  board();
  edit_begin();
  trc_handle* seed = trc_make_seg(0, 0, 400, 0, 1, gnd, 0, 0);
  int vias = 0;
  EXPECT_EQ(net_inherit_flood(seed, gnd, &vias), 3);  // two traces and the via
  EXPECT_EQ(vias, 1);
  trc_free_seg(seed);
  edit_commit();
  EXPECT_NE(copper().find("L2 HOR y=-270 x=300..500 net=0"), std::string::npos);
  EXPECT_EQ(copper().find("net=65535"), std::string::npos);
}

// ---- Vias ------------------------------------------------------------------------------------

TEST_F(Route, MiddleButtonPlacesAViaAndRoutesOnTheOtherLayer) {
  b.net(sig).pad(0, 0, fake_cmp(), 0, TH);
  paint();
  command_session s(ui);
  ui.click(0, 0).click(300, 0).key(KEY_MBUTTON);
  ui.run([] { EXPECT_EQ(cur_layer, 2); });
  ui.click(300, 300).key(KEY_ESC).key(KEY_ESC).key(KEY_ESC);
  EXPECT_EQ(route(trace_new, s), 1);
  EXPECT_FALSE(s.exhausted());
  EXPECT_TRUE(s.shown(MSG_VIA_PLACED_DEFAULT_SHAPE)) << ui.status();
  EXPECT_EQ(copper(),
            "L1 HOR y=0 x=0..300 net=0 code=1 flags=0x00\n"
            "L2 VER x=300 y=0..300 net=0 code=1 flags=0x00\n"
            "USE 1 2\n"
            "MAXTRC width=40 clearance=15\n");
  const std::string pads = dump_pads();
  EXPECT_NE(pads.find("(300,0)"), std::string::npos) << pads;
  EXPECT_NE(pads.find("PADUSE 240 1"), std::string::npos) << pads;
  EXPECT_EQ(screen_check(ui), "");
  EXPECT_EQ(joinable_pairs(), "");
  EXPECT_TRUE(no_borrowed_bit_left());
}

TEST_F(Route, MiddleButtonAgainTakesTheViaBack) {
  b.net(sig).pad(0, 0, fake_cmp(), 0, TH);
  paint();
  command_session s(ui);
  ui.click(0, 0).click(300, 0).key(KEY_MBUTTON).key(KEY_MBUTTON);
  ui.run([] { EXPECT_EQ(cur_layer, 1); });
  ui.key(KEY_ESC).key(KEY_ESC).key(KEY_ESC);
  EXPECT_EQ(route(trace_new, s), 1);
  EXPECT_FALSE(s.exhausted());
  EXPECT_EQ(dump_pads().find("PADUSE 240"), std::string::npos) << dump_pads();
  EXPECT_EQ(screen_check(ui), "");
}

TEST_F(Route, ViaConnectedOnTwoLayersAsksBeforeItGoes) {
  struct row {
    const char* name;
    bool yes;
  };
  for (const row& r : {row{"No keeps it", false}, row{"Yes removes it", true}}) {
    SCOPED_TRACE(r.name);
    design_clear();
    cur_layer = 1;
    b.net(sig).pad(0, 0, fake_cmp(), 0, TH).code(1).on(2).seg(300, 0, 300, 300).via(300, 0, VIA);
    b.on(1).seg(300, 0, 300, -300);
    paint();
    command_session s(ui);
    ui.click(0, 0).click(300, 0).key(KEY_MBUTTON);
    if (r.yes)
      ui.yes();
    else
      ui.no();
    ui.run([] { EXPECT_EQ(cur_layer, 2); });
    ui.key(KEY_ESC).key(KEY_ESC).key(KEY_ESC);
    EXPECT_EQ(route(trace_new, s), 1);
    EXPECT_FALSE(s.exhausted());
    ASSERT_EQ(ui.questions().size(), 1u);
    EXPECT_NE(ui.questions()[0].find(layer_name(1) + " and " + layer_name(2)), std::string::npos)
        << ui.questions()[0];
    EXPECT_EQ(dump_pads().find("PADUSE 240") == std::string::npos, r.yes);
    EXPECT_EQ(screen_check(ui), "");
    ui.clear_log();
  }
}

TEST_F(Route, SurfacePadWithoutTheTargetLayerKeepsTheLayer) {
  b.net(sig).pad(0, 0, fake_cmp(), 0, TH).pad(300, 0, fake_cmp(), 1, SMD, 0, 1);
  paint();
  command_session s(ui);
  ui.click(0, 0).click(300, 0).key(KEY_MBUTTON);
  ui.run([] { EXPECT_EQ(cur_layer, 1); });
  ui.key(KEY_ESC).key(KEY_ESC).key(KEY_ESC);
  EXPECT_EQ(route(trace_new, s), 1);
  EXPECT_TRUE(s.shown(ERR_PAD_NOT_ON_LAYER, message_channel::status));
  EXPECT_EQ(dump_pads().find("PADUSE 240"), std::string::npos);
  EXPECT_EQ(screen_check(ui), "");
}

// A trace routed on the bottom that ends on a pad of its net with no copper
// there stores its leg and says on the status line why it stays unconnected;
// a pad that has the layer, or a pad of another net, gives no such word.
TEST_F(Route, EndingOnAPadOfTheNetWithoutTheRoutedLayerSaysSo) {
  struct row {
    const char* name;
    bool same_net;
    int code;
    uint32_t mask;
    bool noted;
  };
  for (const row& c : {row{"top surface pad of the net", true, SMD, 1, true},
                       row{"bottom surface pad of the net", true, SMD, 2, false},
                       row{"through-hole pad of the net", true, TH, 0xFFFFFFFFu, false},
                       row{"top surface pad of another net", false, SMD, 1, false}}) {
    SCOPED_TRACE(c.name);
    engine_exit(0);
    SetUp();
    b.net(sig).pad(0, 0, fake_cmp(), 0, TH);
    b.net(c.same_net ? sig : gnd).pad(300, 0, fake_cmp(), 1, c.code, 0, c.mask);
    paint();
    cur_layer = 2;
    command_session s(ui);
    ui.click(0, 0).click(300, 0).key(KEY_ESC).key(KEY_ESC).key(KEY_ESC);
    EXPECT_EQ(route(trace_new, s), 1);
    EXPECT_NE(copper().find("L2 HOR y=0 x=0..300"), std::string::npos) << copper();
    EXPECT_EQ(s.shown(ERR_PAD_NOT_ON_ROUTED_LAYER, message_channel::status), c.noted);
    EXPECT_EQ(screen_check(ui), "");
  }
}

// The ways a trace ends leave nothing of the routing on the screen: the
// pad highlight marks and the guide line go with it. Ended with the right
// button after a via, on a surface pad of the other layer, and after the
// guide line reached its target (it then runs to the next pad).
TEST_F(Route, EveryWayATraceEndsLeavesNoMarks) {
  struct row {
    const char* name;
    void (*script)(scripted_engine_backend& ui);
  };
  const row rows[] = {
      {"right button after a via",
       [](scripted_engine_backend& ui) {
         ui.click(0, 0).click(300, 0).key(KEY_MBUTTON).click(300, 300).press(KEY_RBUTTON);
       }},
      {"on a pad of the other layer",
       [](scripted_engine_backend& ui) { ui.click(0, 0).click(600, 0).click(600, 300); }},
      {"the guide line at its target",
       [](scripted_engine_backend& ui) {
         ui.click(0, 0).click(0, 300).click(600, 300).move(600, 0).click(600, 0);
       }},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    design_clear();
    cur_layer = 1;
    guide_line_on = 1;
    b.net(sig).pad(0, 0, fake_cmp(), 0, TH).pad(900, 0, fake_cmp(), 2, TH);
    b.pad(600, 300, fake_cmp(), 1, SMD, 0, layer_bit(2)).pad(600, 0, fake_cmp(), 3, TH);
    paint();
    command_session s(ui);
    r.script(ui);
    ui.key(KEY_ESC).key(KEY_ESC).key(KEY_ESC);
    EXPECT_EQ(route(trace_new, s), 1);
    EXPECT_FALSE(s.exhausted());
    EXPECT_EQ(highl_marked_net(), NO_NET);
    int drawn = 0;
    guide_line_target(nullptr, nullptr, nullptr, &drawn);
    EXPECT_EQ(drawn, 0);
    screen_check_options o;
    o.image_name = "route_end_" + std::to_string(&r - rows);
    EXPECT_EQ(screen_check(ui, o), "");
    EXPECT_TRUE(no_borrowed_bit_left());
    ui.clear_log();
  }
  guide_line_on = 0;
}

// ---- Four layers ---------------------------------------------------------------------------

TEST_F(Route, FourLayersViaToTheSteppedTargetLayer) {
  four();
  b.net(sig).pad(0, 0, fake_cmp(), 0, TH);
  route_layer_1 = cur_layer = LAYER_TOP;
  route_layer_2 = LAYER_BOTTOM;
  paint();
  const int inner1 = layer_code_to_num(1);
  command_session s(ui);
  ui.click(0, 0).key(KEY_PAD_PLUS);
  ui.run([inner1] {
    EXPECT_EQ(route_layer_2, inner1);  // the routed layer is skipped
    EXPECT_EQ(cur_layer, LAYER_TOP);
  });
  ui.click(300, 0).key(KEY_MBUTTON);
  ui.run([inner1] { EXPECT_EQ(cur_layer, inner1); });
  ui.click(300, 300).key(KEY_ESC).key(KEY_ESC).key(KEY_ESC);
  EXPECT_EQ(route(trace_new, s), 1);
  EXPECT_FALSE(s.exhausted());
  EXPECT_EQ(copper(),
            "L1 HOR y=0 x=0..300 net=0 code=1 flags=0x00\n"
            "L" +
                std::to_string(inner1) +
                " VER x=300 y=0..300 net=0 code=1 flags=0x00\n"
                "USE 1 2\n"
                "MAXTRC width=40 clearance=15\n");
  EXPECT_NE(dump_pads().find("PADUSE 248 1"), std::string::npos) << dump_pads();
  EXPECT_EQ(screen_check(ui), "");
}

// ---- Resume and continue --------------------------------------------------------------------

TEST_F(Route, ResumeOnlyWhileTheEndHasCopperOfTheNet) {
  b.net(sig).code(1).seg(0, 0, 300, 0);
  struct row {
    const char* name;
    int32_t x, y;
    int layer;
    uint32_t net;
    int result;
  };
  const row rows[] = {
      {"end of a SIG trace", 300, 0, 1, 0, 0},
      {"another net", 300, 0, 1, 1, 1},
      {"another layer", 300, 0, 2, 0, 1},
      {"nothing there", 600, 0, 1, 0, 1},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    cur_layer = 1;
    route_net = NO_NET;
    const uint32_t net = r.net == 0 ? sig : gnd;
    EXPECT_EQ(route_resume_check(r.x, r.y, r.layer, net, 1, TRC_VARIABLE), r.result);
    if (r.result == 0) {
      EXPECT_EQ(cur_layer, r.layer);
      EXPECT_EQ(route_net, net);
      EXPECT_EQ(route_flags, TRC_VARIABLE);
    }
  }
  route_flags = 0;
}

TEST_F(Route, ContinueResumesAtTheEndOfTheLastTrace) {
  b.net(sig).pad(0, 0, fake_cmp(), 0, TH);
  paint();
  {
    command_session s(ui);
    ui.click(0, 0).click(300, 0).key(KEY_ESC).key(KEY_ESC).key(KEY_ESC);
    EXPECT_EQ(route(trace_new, s), 1);
  }
  {
    command_session s(ui);
    ui.click(300, 300).key(KEY_ESC).key(KEY_ESC).key(KEY_ESC);
    EXPECT_EQ(route(trace_continue, s), 1);
    EXPECT_FALSE(s.exhausted());
  }
  EXPECT_EQ(copper(),
            "L1 HOR y=0 x=0..300 net=0 code=1 flags=0x00\n"
            "L1 VER x=300 y=0..300 net=0 code=1 flags=0x00\n"
            "USE 1 2\n"
            "MAXTRC width=40 clearance=15\n");
  EXPECT_EQ(screen_check(ui), "");
}

TEST_F(Route, EscAtTheStartPromptDragsASegmentThenResumesWhileTheEndHasCopper) {
  // Routed pad (0, 0) -> (300, 0) -> (300, 300) -> (600, 300); Esc ends the
  // trace, Esc at the start prompt enters pick-and-move, one segment is
  // dragged a grid step, Esc ends the drag and Esc the pick loop. Routing
  // then goes on at (600, 300) while copper of SIG is still there on layer
  // 1; else the click at (600, 600) is a new start point.
  struct row {
    const char* name;
    int32_t pick_x, pick_y, to_x, to_y;
    bool resumed;
  };
  const row rows[] = {
      {"the middle segment moved: the end stays", 300, 150, 360, 150, true},
      {"the last segment moved: the end is gone", 450, 300, 450, 360, false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    b.net(sig).pad(0, 0, fake_cmp(), 0, TH);
    paint();
    const net_groups groups = net_groups_now();
    command_session s(ui);
    ui.click(0, 0).click(300, 0).click(300, 300).click(600, 300).key(KEY_ESC);
    ui.key(KEY_ESC);  // the start prompt: pick-and-move
    ui.click(r.pick_x, r.pick_y).click(r.to_x, r.to_y).key(KEY_ESC);
    ui.key(KEY_ESC);  // ends the pick loop: resume or the start prompt
    ui.click(600, 600).key(KEY_ESC).key(KEY_ESC).key(KEY_ESC);
    EXPECT_EQ(route(trace_new, s), 1);
    EXPECT_FALSE(s.exhausted()) << s.exhausted_reason();
    EXPECT_TRUE(s.shown(MSG_MOVE_PICK_SEGMENT_OR_VIA));
    EXPECT_TRUE(s.shown(MSG_DRAGGING_TRACE_SEGMENT));
    const std::string c = copper();
    EXPECT_EQ(c.find("L1 VER x=600 y=300..600") != std::string::npos, r.resumed) << c;
    EXPECT_EQ(c.find("VER x=360 y=0..300") != std::string::npos, r.resumed) << c;
    EXPECT_EQ(c.find("HOR y=360 x=300..600") != std::string::npos, !r.resumed) << c;
    EXPECT_EQ(copper_touched, 1);
    EXPECT_EQ(connectivity_loss(groups, net_groups_now()), "");
    EXPECT_EQ(screen_check(ui), "");
    EXPECT_TRUE(no_borrowed_bit_left());
    EXPECT_EQ(trc_store_check(), std::string());
    design_clear();
    ui.clear_log();
  }
}

}  // namespace
}  // namespace zt
