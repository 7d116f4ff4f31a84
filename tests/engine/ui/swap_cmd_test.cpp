// Pin and gate swapping through scripted picks: exchanges (chained, refused),
// the picks that do not fit, the swap levels, and the exchanges themselves
// (rolled back when a pin is missing), checked through the pads' nets, the
// canonical dump and the back-annotation log.
#include "engine/ui/swap_cmd.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/db/cmp.h"
#include "engine/db/design.h"
#include "engine/db/dump.h"
#include "engine/db/nets.h"
#include "engine/db/pads.h"
#include "engine/edit/edit_record.h"
#include "engine/edit/swap.h"
#include "engine/engine_life.h"
#include "engine/ui/modes.h"
#include "host/backlog.h"
#include "host/evq.h"
#include "host/keypre.h"
#include "host/raster.h"
#include "support/engine/board_builder.h"
#include "support/engine/check_boards.h"
#include "support/engine/pin_log.h"
#include "support/engine/screen_check.h"
#include "support/engine/scripted_engine_backend.h"
#include "support/engine/session.h"
#include "support/temp_dir.h"

namespace zt {
namespace {

namespace fs = std::filesystem;

// 74HC10: three gates of three inputs (class 1) and an output (class 2).
// 74HC244: internal gates. 10K: one gate of two interchangeable pins.
constexpr const char* kPkg =
    "74HC10 : DIP14 (G A 1,2,13,12) (G B 3,4,5,6) (G C 9,10,11,8) (S 1,1,1,2);\n"
    "74HC244 : DIP14 (I A 2,3) (I B 4,5);\n"
    "10K : R2 (G A 1,2) (S 1,1);\n";

// U1 (0, 0) and U2 (0, 1000): 74HC10 on DIP14, pin k at x = (k - 1) * 100.
// U1's pin k has net k, U2's pin k net 20 + k (pins 1 to 14). B1 (0, 2000)
// and B2 (0, 3000): 74HC244. R1 (0, 4000): 10K. J1 (2000, 4000): no alias.
// A via at (3000, 0).
class SwapCmd : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_start();
    design_new();
    b = check_tech();
    design_path = dir.file("BOARD.ddf");
    dir.write("PKG.DAT", kPkg);
    swap_pkg_files_set(dir.file("PKG.DAT").c_str(), dir.file("NONE.DAT").c_str());
    shape_spec dip{"DIP14", {}, {}, {}, {}};
    for (int i = 0; i < 14; ++i) dip.pins.push_back({kPinNames[i], TH, i * 100, 0});
    b.shape(dip).shape({"R2", {{"1", TH, 0, 0}, {"2", TH, 100, 0}}, {}, {}, {}});
    for (int n = 0; n < 40; ++n) net_new(("N" + std::to_string(n)).c_str(), 0);
    b.component("U1", "DIP14", 0, 0, 0, "74HC10").component("U2", "DIP14", 0, 1000, 0, "74hc10");
    b.component("B1", "DIP14", 0, 2000, 0, "74HC244")
        .component("B2", "DIP14", 0, 3000, 0, "74HC244");
    b.component("R1", "R2", 0, 4000, 0, "10K").component("J1", "R2", 2000, 4000);
    for (int k = 0; k < 14; ++k) b.pin_net("U1", k, k + 1).pin_net("U2", k, 21 + k);
    b.pin_net("B1", 1, 2).pin_net("B1", 2, 3).pin_net("R1", 0, 5);
    b.net(9).via(3000, 0, VIA);
    swap_level_set(3);
    swap_begin();
  }
  void TearDown() override {
    cmd_finish_call();
    engine_exit(0);
  }

  // The nets of the component's pins 1..count, as "n n n ...".
  static std::string nets(const char* cmp, int count = 6) { return zt::pin_nets(cmp, count); }
  // The back-annotation entries as "kind:text,text,...".
  static std::vector<std::string> backanno() { return zt::backanno_entries(); }
  static int32_t pin_x(int pin) { return (pin - 1) * 100; }

  static constexpr const char* kPinNames[] = {"1", "2", "3",  "4",  "5",  "6",  "7",
                                              "8", "9", "10", "11", "12", "13", "14"};
  scripted_engine_backend ui;
  board_builder b;
  TempDir dir;
};

TEST_F(SwapCmd, PinSwapsChainFromThePickedPinAndRefuseOtherPins) {
  swap_level_set(2);
  command_session s(ui);
  // Pin 1 with pin 2, then (pin 2 current) with pin 13; then refused: pin 12
  // (another class), pin 3 (another gate), U2's pin 1 (another component).
  ui.click(pin_x(1), 0).click(pin_x(2), 0).click(pin_x(13), 0);
  ui.click(pin_x(12), 0).click(pin_x(3), 0).click(pin_x(1), 1000).key(KEY_ESC).key(KEY_ESC);
  EXPECT_EQ(s.run([] { return pin_swap(); }), 1);
  EXPECT_FALSE(s.exhausted()) << s.exhausted_reason();
  // Pin 13 holds the net pin 1 had; pin 1 pin 2's, pin 2 pin 13's.
  EXPECT_EQ(nets("U1", 14), "2 13 3 4 5 6 7 8 9 10 11 12 1 14");
  EXPECT_EQ(nets("U2"), "21 22 23 24 25 26");
  EXPECT_EQ(s.count(ERR_PIN_CLASSES_DIFFER), 1);
  EXPECT_EQ(s.count(ERR_PINS_NOT_IN_SAME_GATE), 2);
  EXPECT_TRUE(s.shown(MSG_SWAP_PICK_PIN));
  EXPECT_TRUE(s.shown(MSG_PIN_SWAP_PIN, message_channel::status));
  EXPECT_EQ(backanno(), (std::vector<std::string>{"13:U1,1,U1,2", "13:U1,2,U1,13"}));
}

TEST_F(SwapCmd, ThePinSwapShowsItsLinesOnlyWhileItRuns) {
  // Nets 1, 2 and 13 each get a second pad on U2's row, so that U1's
  // interchangeable pins of gate A have lines to show. Mid-command the view
  // equals a repaint (the lines are an overlay a repaint keeps) and differs
  // from the board without the command; after it, nothing is left.
  b.pin_net("U2", 0, 1).pin_net("U2", 1, 2).pin_net("U2", 12, 13);
  swap_level_set(2);
  ui.set_view_mapping(-200, -400, 1000);
  const CRasterSurface& surface = ui.paint();
  const std::vector<uint8_t> board(surface.Bits(),
                                   surface.Bits() + surface.RowLength() * surface.Height());
  auto changed = [&] {
    int n = 0;
    for (size_t i = 0; i < board.size(); ++i) n += surface.Bits()[i] != board[i];
    return n;
  };
  screen_check_options mid;
  mid.command_ended = false;
  std::string during, after_swap;
  int lines_during = 0;
  command_session s(ui);
  ui.click(pin_x(1), 0).run([&] {
    lines_during = changed();
    during = screen_check(ui, mid);
  });
  ui.click(pin_x(2), 0).run([&] { after_swap = screen_check(ui, mid); });
  ui.key(KEY_ESC).key(KEY_ESC);
  EXPECT_EQ(s.run([] { return pin_swap(); }), 1);
  EXPECT_FALSE(s.exhausted()) << s.exhausted_reason();
  EXPECT_GT(lines_during, 0);
  EXPECT_EQ(during, "");
  EXPECT_EQ(after_swap, "");
  EXPECT_EQ(nets("U1", 2), "2 1");
  ui.paint();  // the command ends with a full repaint, which the front end makes
  EXPECT_EQ(screen_check(ui), "");
  EXPECT_EQ(changed(), 0);
}

// The pin swap marks the pins its current pin may be exchanged with, each
// with its nearest pad; picking the current pin again exchanges nothing;
// the zoom keys zoom while it picks; its keys are the defaults again after.
TEST_F(SwapCmd, ThePinSwapListsAndMarksTheInterchangeablePins) {
  b.pin_net("U2", 0, 1).pin_net("U2", 12, 13);
  swap_level_set(2);
  ui.set_view_mapping(-200, -400, 1000);
  const CRasterSurface& surface = ui.paint();
  const std::vector<uint8_t> board(surface.Bits(),
                                   surface.Bits() + surface.RowLength() * surface.Height());
  screen_check_options mid;
  mid.command_ended = false;
  std::vector<swap_pin_rec> listed;
  std::string during;
  int changed_during = 0;
  command_session s(ui);
  ui.click(pin_x(1), 0).run([&] {
    listed = pin_list();
    during = screen_check(ui, mid);
    for (size_t i = 0; i < board.size(); ++i) changed_during += surface.Bits()[i] != board[i];
  });
  ui.click(pin_x(1), 0);  // the current pin again: nothing
  ui.key(key_f(8)).key(key_f(7)).key(KEY_ESC).key(KEY_ESC);
  EXPECT_EQ(s.run([] { return pin_swap(); }), 1);
  EXPECT_FALSE(s.exhausted()) << s.exhausted_reason();
  // Gate A's pins of class 1: 1, 2 and 13, each with the nearest other pad of
  // its net.
  ASSERT_EQ(listed.size(), 3u);
  EXPECT_EQ(listed[0].pin, 1);
  EXPECT_EQ(listed[0].near_x, 0);
  EXPECT_EQ(listed[0].near_y, 1000);
  EXPECT_EQ(listed[1].pin, 2);
  EXPECT_EQ(listed[1].near_x, 100);  // B1's pin 2
  EXPECT_EQ(listed[1].near_y, 2000);
  EXPECT_EQ(listed[2].pin, 13);
  EXPECT_EQ(listed[2].near_y, 1000);
  EXPECT_GT(changed_during, 0);
  EXPECT_EQ(during, "");
  EXPECT_EQ(nets("U1", 2), "1 2");
  EXPECT_EQ(backanno(), std::vector<std::string>{});
  EXPECT_TRUE(s.numbers(message_channel::box).empty());
  EXPECT_EQ(ui.hook_count("view_zoom 2"), 1);
  EXPECT_EQ(ui.hook_count("view_zoom_full") + ui.hook_count("view_zoom 0"), 1);
  EXPECT_TRUE(pin_list().empty());
  ui.paint();
  EXPECT_EQ(screen_check(ui), "");
}

// The gate swap shows the vector of every gate of the part type; F3 shows
// and hides the lines to the nearest pads; an exchange moves the nets in the
// shown list; the same gate again exchanges nothing; at the end nothing is
// left on the view and F3 is free again.
TEST_F(SwapCmd, TheGateSwapShowsTheGatesVectorsAndTheirLines) {
  swap_level_set(1);
  ui.set_view_mapping(-200, -400, 2000);
  const CRasterSurface& surface = ui.paint();
  const std::vector<uint8_t> board(surface.Bits(),
                                   surface.Bits() + surface.RowLength() * surface.Height());
  auto changed = [&] {
    int n = 0;
    for (size_t i = 0; i < board.size(); ++i) n += surface.Bits()[i] != board[i];
    return n;
  };
  screen_check_options mid;
  mid.command_ended = false;
  std::vector<std::string> checks;
  size_t gates = 0;
  int vectors = 0, with_lines = 0;
  bool f3_bound = false, lines_on = false;
  std::string u1_a_after;
  command_session s(ui);
  ui.click(pin_x(1), 0).run([&] {
    gates = gate_list().size();
    vectors = changed();
    checks.push_back(screen_check(ui, mid));
    const keypre_handler f3 = keypre_bind(key_f(3), nullptr);
    keypre_bind(key_f(3), f3);
    f3_bound = f3 != nullptr;
  });
  ui.key(key_f(3)).run([&] {
    lines_on = gate_conn_shown();
    with_lines = changed();
    checks.push_back(screen_check(ui, mid));
  });
  ui.click(pin_x(2), 0);  // the same gate: nothing
  ui.click(pin_x(4), 1000).run([&] {
    // U1's gate A (its first four records) now has U2's gate B's nets.
    for (size_t k = 0; k < 4; ++k) u1_a_after += std::to_string(gate_list()[k].net) + " ";
    checks.push_back(screen_check(ui, mid));
  });
  ui.key(KEY_ESC).key(KEY_ESC);
  EXPECT_EQ(s.run([] { return gate_swap(); }), 1);
  EXPECT_FALSE(s.exhausted()) << s.exhausted_reason();
  // Three gates on U1 and three on U2, four records each.
  EXPECT_EQ(gates, 24u);
  EXPECT_GT(vectors, 0);
  EXPECT_TRUE(f3_bound);
  EXPECT_TRUE(lines_on);
  EXPECT_GT(with_lines, vectors);
  EXPECT_EQ(u1_a_after, "23 24 25 26 ");
  EXPECT_EQ(checks, (std::vector<std::string>{"", "", ""}));
  EXPECT_EQ(backanno(), std::vector<std::string>{"12:U1,A,U2,B"});
  EXPECT_TRUE(gate_list().empty());
  EXPECT_FALSE(gate_conn_shown());
  EXPECT_EQ(keypre_bind(key_f(3), nullptr), nullptr);
  ui.paint();
  EXPECT_EQ(screen_check(ui), "");
  EXPECT_EQ(changed(), 0);
}

// A gate's vector runs from the centre of its pins to where its nets pull:
// the mean of the nets' centres, of the nearest pads, or halfway between,
// on a board worked out by hand. Q1's gate A (pins at x 0 and 100) has nets
// 41 and 42, whose other pads lie at x 3000 and 3100; gate B (x 200, 300)
// has nets 43 and 44 with their other pads at x -3000 and -2900.
TEST_F(SwapCmd, GateVectorsPointWhereTheNetsPull) {
  dir.write("PKG.DAT", "DUAL : Q4 (G A 1,2) (G B 3,4);\n");
  b.shape({"Q4",
           {{"1", TH, 0, 0}, {"2", TH, 100, 0}, {"3", TH, 200, 0}, {"4", TH, 300, 0}},
           {},
           {},
           {}});
  for (int n = 40; n < 45; ++n) net_new(("M" + std::to_string(n)).c_str(), 0);
  b.component("Q1", "Q4", 0, 6000, 0, "DUAL");
  b.component("T1", "R2", 3000, 6000).component("T2", "R2", -3000, 6000);
  b.pin_net("Q1", 0, 41).pin_net("Q1", 1, 42).pin_net("Q1", 2, 43).pin_net("Q1", 3, 44);
  b.pin_net("T1", 0, 41).pin_net("T1", 1, 42).pin_net("T2", 0, 43).pin_net("T2", 1, 44);
  swap_begin();
  const swap_types* types = swap_cmd_types();
  ASSERT_NE(types, nullptr);
  const swap_type* dual = swap_type_find("DUAL", *types);
  ASSERT_NE(dual, nullptr);
  ui.set_view_mapping(-3500, 5000, 3000);
  ui.paint();
  struct row {
    bool centres, nearest;
    int32_t a_end, b_end;  // the x of each gate's vector end (y 6000)
  };
  const row rows[] = {
      {true, false, 1550, -1350},  // the nets' centres
      {false, true, 3050, -2950},  // the nearest pads
      {true, true, 2300, -2150},   // halfway
  };
  screen_check_options mid;
  mid.command_ended = false;
  for (const row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.centres << r.nearest);
    swap_vector_modes_set(r.centres, r.nearest);
    // The list is built at the first selection; later the vectors move.
    EXPECT_EQ(gate_list().empty() ? gate_select(dual, cmp_by_name("Q1")) : gate_vectors(), 1);
    const std::vector<swap_gate_rec>& l = gate_list();
    ASSERT_EQ(l.size(), 4u);
    EXPECT_EQ(l[0].start_x, 50);
    EXPECT_EQ(l[2].start_x, 250);
    EXPECT_EQ(l[0].start_y, 6000);
    EXPECT_EQ(l[0].end_x, r.a_end);
    EXPECT_EQ(l[2].end_x, r.b_end);
    EXPECT_EQ(l[0].end_y, 6000);
    EXPECT_EQ(l[1].start_x, NO_POINT);  // kept on a gate's first record
    // What is on the view is one vector per gate, as a repaint draws it.
    EXPECT_EQ(screen_check(ui, mid), "");
  }
  gate_list_free();
  EXPECT_EQ(screen_check(ui), "");
}

TEST_F(SwapCmd, GateSwapsExchangeWholeGatesBetweenComponents) {
  swap_level_set(1);
  command_session s(ui);
  // U1's gate A with U2's gate B, then (U2's B current) with U2's gate C.
  ui.click(pin_x(1), 0).click(pin_x(4), 1000).click(pin_x(9), 1000).key(KEY_ESC).key(KEY_ESC);
  EXPECT_EQ(s.run([] { return gate_swap(); }), 1);
  EXPECT_FALSE(s.exhausted()) << s.exhausted_reason();
  // U1 A (1,2,13,12) <- U2 B (3,4,5,6) = 23 24 25 26; U2 B then got U2 C's
  // (9,10,11,8) = 29 30 31 28, and U2 C got U1's A nets.
  EXPECT_EQ(nets("U1", 14), "23 24 3 4 5 6 7 8 9 10 11 26 25 14");
  EXPECT_EQ(nets("U2", 14), "21 22 29 30 31 28 27 12 1 2 13 32 33 34");
  EXPECT_EQ(backanno(), (std::vector<std::string>{"12:U1,A,U2,B", "12:U2,B,U2,C"}));
  EXPECT_TRUE(s.shown(MSG_GATE_SWAP_PIN, message_channel::status));
}

TEST_F(SwapCmd, PicksThatDoNotFitShowWhyAndChangeNothing) {
  struct row {
    const char* what;
    int level;
    bool gate;  // gate swap, else pin swap
    pt first;   // the first pick
    pt second;  // a second pick (x = -1: none)
    int error;  // the error number shown
  };
  const row rows[] = {
      {"empty board", 3, true, {1500, 1500}, {-1, 0}, ERR_NO_PAD_HERE.number},
      {"a via", 3, false, {3000, 0}, {-1, 0}, ERR_NO_PAD_HERE.number},
      {"a component without swap data", 3, true, {2000, 4000}, {-1, 0}, ERR_NO_SWAP_DATA.number},
      {"a pin in no gate", 3, false, {pin_x(7), 0}, {-1, 0}, ERR_PIN_IN_NO_GATE.number},
      {"a pin without a partner of its class",
       3,
       false,
       {pin_x(12), 0},
       {-1, 0},
       ERR_TOO_FEW_SWAP_PINS.number},
      {"internal gates below level 3",
       1,
       true,
       {pin_x(2), 2000},
       {-1, 0},
       ERR_INTERNAL_GATE_SWAP.number},
      {"a single gate", 4, true, {0, 4000}, {-1, 0}, ERR_TOO_FEW_SWAP_GATES.number},
      {"a second pin of another part type",
       3,
       true,
       {pin_x(1), 0},
       {pin_x(2), 2000},
       ERR_PIN_OF_OTHER_PART_TYPE.number},
      {"a second pin in no gate",
       3,
       true,
       {pin_x(1), 0},
       {pin_x(7), 1000},
       ERR_PIN_IN_NO_GATE.number},
      {"a second pick on nothing", 3, false, {pin_x(1), 0}, {1500, 1500}, ERR_NO_PAD_HERE.number},
  };
  const std::string before = dump_design();
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    swap_level_set(static_cast<uint32_t>(r.level));
    command_session s(ui);
    ui.click(r.first.x, r.first.y);
    if (r.second.x >= 0) ui.click(r.second.x, r.second.y).key(KEY_ESC);
    ui.key(KEY_ESC);
    EXPECT_EQ(s.run([&] { return r.gate ? gate_swap() : pin_swap(); }), 1);
    EXPECT_FALSE(s.exhausted()) << s.exhausted_reason();
    EXPECT_EQ(s.numbers(message_channel::box), std::vector<int>{r.error});
  }
  swap_level_set(3);
  EXPECT_EQ(dump_design(), before);
  EXPECT_EQ(backanno(), std::vector<std::string>{});
}

TEST_F(SwapCmd, TheSwapLevelGatesTheCommands) {
  const std::string before = dump_design();
  struct row {
    int level;
    bool gate;
    int error;
  };
  const row rows[] = {{0, true, ERR_GATE_SWAP_NOT_ALLOWED.number},
                      {1, false, ERR_PIN_SWAP_NOT_ALLOWED.number},
                      {4, false, ERR_PIN_SWAP_NOT_ALLOWED.number}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.level);
    swap_level_set(static_cast<uint32_t>(r.level));
    command_session s(ui);
    EXPECT_EQ(s.run([&] { return r.gate ? gate_swap() : pin_swap(); }), 1);
    EXPECT_EQ(s.numbers(message_channel::box), std::vector<int>{r.error});
  }
  EXPECT_EQ(swap_level_get(), 4u);
  // A change marks the design changed (the level is saved with it); the
  // same level again or a level above 4 marks nothing.
  uint64_t marks = edit_stats_get().marks;
  swap_level_set(9);
  swap_level_set(4);
  EXPECT_EQ(swap_level_get(), 4u);
  EXPECT_EQ(edit_stats_get().marks, marks);
  swap_level_set(3);
  EXPECT_EQ(edit_stats_get().marks, marks + 1);
  EXPECT_NE(dump_design().find("swap=3"), std::string::npos);
  EXPECT_EQ(dump_design(), before);
}

TEST_F(SwapCmd, InternalGatesStayOnTheirComponent) {
  const swap_types* types = swap_cmd_types();
  ASSERT_NE(types, nullptr);
  const swap_type* t = swap_type_find("74hc244", *types);
  ASSERT_NE(t, nullptr);
  ui.set_view_mapping(-200, 1600, 1000);
  ui.paint();
  const std::string before = dump_design();
  EXPECT_EQ(gate_swap_apply(cmp_by_name("B1"), *t, 0, cmp_by_name("B2"), 2, 1), 0);
  EXPECT_NE(ui.status().find("illegal external swap"), std::string::npos) << ui.status();
  EXPECT_EQ(gate_swap_apply(cmp_by_name("B1"), *t, 0, cmp_by_name("B1"), 0, 1), 0);
  EXPECT_EQ(dump_design(), before);
  EXPECT_EQ(gate_swap_apply(cmp_by_name("B1"), *t, 0, cmp_by_name("B1"), 2, 1), 1);
  EXPECT_EQ(nets("B1"), "65535 65535 65535 2 3 65535");
  // Pads that gained or lost their net are drawn in their new state.
  EXPECT_EQ(screen_check(ui), "");
  EXPECT_EQ(backanno(), std::vector<std::string>{"12:B1,A,B1,B"});
}

TEST_F(SwapCmd, AGateSwapWithAMissingPinIsRolledBackAndDropsTheCache) {
  ASSERT_NE(swap_cmd_types(), nullptr);
  ASSERT_TRUE(fs::exists(swap_dvc_path()));
  // Data naming a pin U2's shape lacks: the first two pairs are exchanged,
  // the third fails and everything goes back.
  swap_type t;
  t.name = "74HC10";
  t.groups = std::make_shared<const swap_groups>(
      swap_groups{{'A', 0, 1}, {'A', 1, 2}, {'A', 2, 3}, {'B', 0, 4}, {'B', 1, 5}, {'B', 2, 20}});
  const std::string before = dump_design();
  command_session s(ui);
  EXPECT_EQ(
      s.run([&] { return gate_swap_apply(cmp_by_name("U1"), t, 0, cmp_by_name("U2"), 3, 1); }), 0);
  EXPECT_EQ(s.numbers(message_channel::box), std::vector<int>{ERR_SWAP_PIN_MISSING.number});
  EXPECT_EQ(dump_design(), before);
  EXPECT_FALSE(edit_active());
  EXPECT_FALSE(fs::exists(swap_dvc_path()));
  EXPECT_EQ(backanno(), std::vector<std::string>{});

  // An exchange inside a record the caller rolls back goes back with it.
  edit_begin();
  ASSERT_EQ(pin_swap_apply(cmp_pin_pad(cmp_by_name("R1"), 0), cmp_pin_pad(cmp_by_name("R1"), 1),
                           swap_pin{'A', 1, 1}, swap_pin{'A', 1, 2}),
            1);
  EXPECT_EQ(nets("R1", 2), "65535 5");
  edit_rollback();
  EXPECT_EQ(dump_design(), before);
}

TEST_F(SwapCmd, DecliningSwapDataProblemsEndsTheCommand) {
  // U3 gives 74HC10 another pin count: a problem in the error file.
  b.component("U3", "R2", 4000, 0, 0, "74HC10");
  command_session s(ui);
  ui.no().no();  // do not view the error file; do not go on
  EXPECT_EQ(s.run([] { return gate_swap(); }), 1);
  EXPECT_FALSE(s.exhausted()) << s.exhausted_reason();
  EXPECT_TRUE(s.shown(MSG_SWAP_DATA_ERRORS_GO_ON, message_channel::question));
  EXPECT_FALSE(s.shown(MSG_SWAP_PICK_PIN));
}

}  // namespace
}  // namespace zt
