// Component mode: the key table on entering and leaving and while a shape
// follows the cursor; picking; scripted moves, turns, side changes, drags,
// deletes and glues, each checked against the canonical dump and ending with
// the screen-consistency check; the fit refusal and its one retry; the
// status text; the mode's zoom keys during a move.
#include "engine/ui/component_mode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/db/cmp.h"
#include "engine/db/cmp_pads.h"
#include "engine/db/design.h"
#include "engine/db/dump.h"
#include "engine/db/nets.h"
#include "engine/db/pads.h"
#include "engine/db/shape.h"
#include "engine/disp/disp_state.h"
#include "engine/edit/component_edit.h"
#include "engine/edit/edit_record.h"
#include "engine/engine_life.h"
#include "engine/files/net_import.h"
#include "engine/ui/modes.h"
#include "engine/ui/point_input.h"
#include "host/backlog.h"
#include "host/crsh.h"
#include "host/evq.h"
#include "host/keypre.h"
#include "libs/pelib/msgcat.h"
#include "support/engine/check_boards.h"
#include "support/engine/flag_oracle.h"
#include "support/engine/screen_check.h"
#include "support/engine/scripted_engine_backend.h"
#include "support/engine/session.h"
#include "support/temp_dir.h"

namespace zt {
namespace {

// Runs the component commands from prompt to finish against a scripted user interface and a small
// board. The fixture starts the engine and builds the board, a test queues answers, clicks and
// keys, and the command session then runs a command that consumes that queue. Steps queued with
// run execute while the command is still in progress, which is where mid_command's options belong.
// Outcomes are read back from the component list, the pads and the text dump, which is compared
// with the one the fixture took. Mode, key bindings and placing values are engine globals, so
// tests that set them directly also put them back.
screen_check_options mid_command() {
  screen_check_options o;
  o.command_ended = false;
  return o;
}

// Binding a key returns the handler it replaces, so the current handler is read by binding null
// and then putting the old one back. The key has no handler between the two calls, so no input may
// be processed there.
keypre_handler bound(int code) {
  const keypre_handler h = key_bind(code, nullptr);
  key_bind(code, h);
  return h;
}

// The component list in name order with the tail pointer on its last record.
std::string list_fault() {
  // After the loop prev is the last record reached, or null for an empty list, so the one
  // comparison with cmp_last covers both cases. Equal neighbours pass, because only a positive
  // compare result counts as out of order.
  const cmp_rec* prev = nullptr;
  for (const cmp_rec* c = cmp_list; c; c = c->next) {
    if (prev && cmp_compare(prev, c) > 0)
      return std::string("out of order: ") + prev->name + " before " + c->name;
    prev = c;
  }
  if (prev != cmp_last) return "cmp_last is not the last component";
  return "";
}

struct pin_at {
  int32_t x, y;
  uint32_t net;
};
// Copies position and net out of the handles before the collected array is released, so the result
// stays usable afterwards. A pin without a handle keeps its slot with the NO_ values, so index 0
// is still the first pin.
std::vector<pin_at> pins_of(const char* name) {
  std::vector<pin_at> out;
  pad_array* a = cmp_pads_collect(cmp_by_name(name));
  for (const pad_handle* h : a->pads)
    out.push_back(h ? pin_at{h->x, h->y, h->pad->net} : pin_at{NO_POINT, NO_POINT, NO_NET});
  cmp_pads_release(a);
  return out;
}

// Two layers; R1 (alias 10k) and U1 joined by nets A and B, a glued G1,
// and a trace from R1's first pin. The view shows -1200..2000 by
// -1200..1200.
class ComponentMode : public ::testing::Test {
 protected:
  // The order matters: the engine and an empty design must exist before nets, shapes and
  // components are added, and the dump is taken last, after G1 is glued, so that it describes the
  // finished board.
  void SetUp() override {
    engine_start();
    design_new();
    b = check_tech();
    design_path = dir.file("BOARD.ddf");
    grid_size = 20;
    // The pin_net and net calls below use the literal numbers 0 and 1, so setup stops here if the
    // nets are numbered otherwise.
    ASSERT_EQ(net_new("A", 0), 0u);
    ASSERT_EQ(net_new("B", 0), 1u);
    b.shape({"R2",
             {{"1", TH, -100, 0}, {"2", TH, 100, 0}},
             {{-160, -60}, {160, -60}, {160, 60}, {-160, 60}, {-160, -60}},
             {},
             {}});
    // The shape has its pins 100 left and right of its origin. R1 at 0 therefore has pads at x
    // -100 and 100, and U1 at 600 has them at 500 and 700; the expected coordinates in the tests
    // come from these numbers.
    b.component("R1", "R2", 0, 0, 0, "10k").component("U1", "R2", 600, 0);
    b.component("G1", "R2", 0, 600);
    b.pin_net("R1", 0, 0).pin_net("U1", 0, 0).pin_net("R1", 1, 1).pin_net("U1", 1, 1);
    b.on(1).net(0).seg(-100, 0, -100, -400);
    cmp_by_name("G1")->flags |= CMP_GLUED;
    ui.set_view_mapping(-1200, -1200, 1000);
    ui.paint();
    before = dump_design();
  }
  // A failed ASSERT leaves a test before its own cmd_finish_call, so the mode is reset here as
  // well, before the engine goes down.
  void TearDown() override {
    component_mode_reset();
    engine_exit(0);
  }

  scripted_engine_backend ui;
  board_builder b;
  TempDir dir;
  std::string before;
};

TEST_F(ComponentMode, KeyTableOnEnteringAndLeaving) {
  // Saved before the mode is entered, since entering replaces these four bindings. The end of the
  // test needs them to show that leaving restores the same handlers and does not merely clear the
  // keys.
  const keypre_handler zoom_default[4] = {bound(key_f(7)), bound(key_f(8)), bound(key_f(9)),
                                          bound(key_f(10))};
  for (keypre_handler h : zoom_default) ASSERT_NE(h, nullptr);

  engine_mode = MODE_TRACE;
  EXPECT_EQ(component_mode_enter(), 0) << "another mode is on";
  EXPECT_EQ(engine_mode, MODE_TRACE);
  engine_mode = MODE_NONE;

  EXPECT_EQ(component_mode_enter(), 1);
  EXPECT_EQ(engine_mode, MODE_COMP);
  EXPECT_EQ(cmd_finish_get(), &component_mode_exit);
  EXPECT_EQ(bound(key_f(7)), &cmp_zoom_full_key);
  EXPECT_EQ(bound(key_f(8)), &cmp_zoom_in_key);
  EXPECT_EQ(bound(key_f(9)), &cmp_zoom_out_key);
  EXPECT_EQ(bound(key_f(10)), &cmp_zoom_pan_key);
  EXPECT_EQ(bound(KEY_MBUTTON), nullptr);
  EXPECT_EQ(bound(key_f(5)), nullptr);
  EXPECT_EQ(bound(key_f(3)), nullptr);
  EXPECT_EQ(component_mode_enter(), 1) << "already on";

  // While a shape follows the cursor: the middle button and F5; F3 while
  // a component moves.
  shape_cursor_start(find_shape("R2"), 0, 0);
  EXPECT_EQ(bound(KEY_MBUTTON), &shape_cursor_rotate_key);
  EXPECT_EQ(bound(key_f(5)), &shape_cursor_mirror_key);
  shape_cursor_end();
  EXPECT_EQ(bound(KEY_MBUTTON), nullptr);
  EXPECT_EQ(bound(key_f(5)), nullptr);
  EXPECT_EQ(crsh_count(), 0);

  command_session s(ui);
  // These bindings exist only while the command runs, so a queued step copies them out and they
  // are compared after the command has returned.
  keypre_handler during_f3 = nullptr, during_mb = nullptr;
  ui.answer("R1").run([&] {
    during_f3 = bound(key_f(3));
    during_mb = bound(KEY_MBUTTON);
  });
  // The first Esc ends the move of R1 and returns to picking, the second ends picking and with it
  // the command. The other move and drag scripts finish the same way.
  ui.key(KEY_ESC).key(KEY_ESC);
  EXPECT_EQ(s.run(component_move), 1);
  EXPECT_EQ(during_f3, &move_rats_toggle_key);
  EXPECT_EQ(during_mb, &shape_cursor_rotate_key);
  EXPECT_EQ(bound(key_f(3)), nullptr);
  EXPECT_EQ(bound(KEY_MBUTTON), nullptr);

  // Goes through the registered finish function, which was checked above to be
  // component_mode_exit, so this is the path another command would use to close the mode.
  EXPECT_EQ(cmd_finish_call(), 0);
  EXPECT_EQ(engine_mode, MODE_NONE);
  EXPECT_EQ(cmd_finish_get(), nullptr);
  const keypre_handler zoom_after[4] = {bound(key_f(7)), bound(key_f(8)), bound(key_f(9)),
                                        bound(key_f(10))};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(zoom_after[i], zoom_default[i]) << "F" << 7 + i;
  EXPECT_EQ(dump_design(), before);
  EXPECT_EQ(screen_check(ui), "");
}

TEST_F(ComponentMode, RotationAndSideTables) {
  struct row {
    int32_t from, turned, mirrored;
  };
  // Angles count 64 to the degree, so 5760 is a quarter turn, and the sign carries the side. A
  // turn takes a quarter off and wraps: 0 becomes 17280, and 100 becomes 100 - 5760 + 23040 =
  // 17380. The bottom side at 0 is stored as -23040, a full negative turn, because zero has no
  // sign to show the side.
  const row rows[] = {
      {0, 17280, -23040},    {17280, 11520, -17280}, {11520, 5760, -11520},   {5760, 0, -5760},
      {-5760, -11520, 5760}, {-23040, -5760, 0},     {-17280, -23040, 17280}, {100, 17380, -100},
  };
  for (const row& r : rows) {
    EXPECT_EQ(place_rotation_turned(r.from), r.turned) << r.from;
    EXPECT_EQ(place_rotation_mirrored(r.from), r.mirrored) << r.from;
  }
  struct deg {
    int32_t rotation;
    int degrees;
  };
  // Rounds to the nearest degree with exact halves going up: 32 is half a degree and gives 1,
  // while -32 gives 0 and only -33 reaches -1.
  const deg degs[] = {{5760, 90}, {-5760, -90}, {31, 0},       {32, 1},
                      {-32, 0},   {-33, -1},    {-23040, -360}};
  for (const deg& d : degs) EXPECT_EQ(cmp_rotation_degrees(d.rotation), d.degrees) << d.rotation;
  // The text shown: as the component dialogs give the rotation, 0..359, the
  // bottom side named.
  const std::pair<int32_t, const char*> texts[] = {
      {0, "Rotation 0 deg"},
      {5760, "Rotation 90 deg"},
      {17280, "Rotation 270 deg"},
      {-23040, "Rotation 0 deg, bottom side"},
      {-5760, "Rotation 90 deg, bottom side"},
      {-17280, "Rotation 270 deg, bottom side"},
      {-33, "Rotation 1 deg, bottom side"},
  };
  // For the bottom side the sign is dropped and a full turn becomes 0: -23040 is -360 degrees and
  // reads 0, -33 rounds to -1 and reads 1.
  for (const auto& [rotation, text] : texts) EXPECT_EQ(cmp_rotation_text(rotation), text);
}

TEST_F(ComponentMode, StatusTextNamesTheComponentAndItsRotation) {
  cmp_rec* r1 = cmp_by_name("R1");
  // Written straight into the record, without an edit command, so the test has to set it back to 0
  // itself at the end.
  r1->rotation = 5760;
  cmp_status_show(r1);
  // Showing the status also loads the component's rotation into place_rotation. The rotate key
  // below depends on that: it turns -23040 into -5760, which the status then gives as 90 degrees
  // on the bottom side.
  EXPECT_EQ(place_rotation, 5760);
  const std::string shown = ui.status();
  const std::string rotation = message_fmt(MSG_COMPONENT_ROTATION, 90);
  // "R1 = 10k " is nine characters long, which is why the rotation text is looked for from column
  // 9 on.
  EXPECT_EQ(shown.substr(0, 9), std::string("R1 = ") + r1->alias + " ");
  EXPECT_EQ(shown.substr(9, rotation.size()), rotation);
  EXPECT_EQ(cmp_rotation_shown, 1);
  // A component on the bottom at 0, turned a quarter: no negative degrees.
  r1->rotation = -23040;
  cmp_status_show(r1);
  EXPECT_NE(ui.status().find("Rotation 0 deg, bottom side"), std::string::npos) << ui.status();
  shape_cursor_rotate_key(KEY_MBUTTON);
  EXPECT_NE(ui.status().find("Rotation 90 deg, bottom side"), std::string::npos) << ui.status();
  r1->rotation = 5760;

  cmp_place_prompt("R9");
  const std::string placing = message_fmt(MSG_PLACING, "R9") + " ";
  EXPECT_EQ(ui.status().substr(0, placing.size()), placing);
  EXPECT_EQ(cmp_status_col, static_cast<int>(placing.size()));
  r1->rotation = 0;
}

// A netlist read switches on what placing by it needs: the force vectors and
// the nearest-pin lines of a moving component.
TEST_F(ComponentMode, ANetlistReadSwitchesOnThePlacementAids) {
  // Both aids are cleared first, so a value of 1 after the import can only have been set by the
  // import.
  disp_flag_set(DISP_FORCE_VECTORS, 0);
  move_rats_set(0);
  const std::string path = dir.write("in.net", "*A\nR1-1 U1-1 \n*B\nR1-2 U1-2 \n");
  ASSERT_EQ(net_import_file(path.c_str(), 1), 0);
  EXPECT_EQ(disp_flag(DISP_FORCE_VECTORS), 1);
  EXPECT_EQ(move_rats_get(), 1);
  // A file that is not there switches nothing.
  disp_flag_set(DISP_FORCE_VECTORS, 0);
  move_rats_set(0);
  EXPECT_EQ(net_import_file(dir.file("none.net").c_str(), 1), 1);
  EXPECT_EQ(disp_flag(DISP_FORCE_VECTORS), 0);
  EXPECT_EQ(move_rats_get(), 0);
}

// The lines to the nearest pins follow a moving component from start-up on
// (the View Items "Ratsnest" option starts on), without F3.
TEST_F(ComponentMode, MoveAndMoveBackWithTheRatsnestFollowing) {
  EXPECT_EQ(move_rats_get(), 1) << "on from start-up";
  ASSERT_EQ(component_mode_enter(), 1);
  command_session s(ui);
  // The lines are erased when the move ends, so copies are taken inside the command, once after
  // the pick and once after the first step.
  std::vector<move_rat_line> at_pick, after_step;
  ui.answer("R1").run([&] {
    at_pick = move_rats_lines();
    EXPECT_EQ(screen_check(ui, mid_command()), "");
  });
  ui.click(300, 600).run([&] { after_step = move_rats_lines(); });
  ui.click(0, 0).key(KEY_ESC).key(KEY_ESC);
  EXPECT_EQ(s.run(component_move), 1);
  EXPECT_FALSE(s.exhausted()) << s.exhausted_reason();

  // R1's first pin (net A) to U1's first pin, its second (net B) to U1's
  // second: the nearest pads of another component.
  ASSERT_EQ(at_pick.size(), 2u);
  EXPECT_EQ(at_pick[0].x1, -100);
  EXPECT_EQ(at_pick[0].x2, 500);
  EXPECT_EQ(at_pick[1].x1, 100);
  EXPECT_EQ(at_pick[1].x2, 700);
  ASSERT_EQ(after_step.size(), 2u);
  // With R1 at (300, 600) its first pin lies at x 300 - 100 = 200 and y 600, while the far end
  // stays on U1's unmoved pad at 500.
  EXPECT_EQ(after_step[0].x1, 200);
  EXPECT_EQ(after_step[0].y1, 600);
  EXPECT_EQ(after_step[0].x2, 500);
  EXPECT_EQ(move_rats_shown(), 0) << "erased when the move ends";

  // Moved there and back: the dump as before, the pads with their nets.
  EXPECT_EQ(dump_design(), before);
  EXPECT_EQ(list_fault(), "");
  EXPECT_TRUE(no_borrowed_bit_left());
  EXPECT_EQ(cmd_finish_call(), 0);
  EXPECT_EQ(screen_check(ui), "");
}

TEST_F(ComponentMode, OneStepMovesTheComponentAndItsPadsOnOneRecord) {
  ASSERT_EQ(component_mode_enter(), 1);
  const uint64_t marks = edit_stats_get().marks;
  command_session s(ui);
  ui.answer("R1").click(300, 600).key(KEY_ESC).key(KEY_ESC);
  EXPECT_EQ(s.run(component_move), 1);
  const cmp_rec* r1 = cmp_by_name("R1");
  EXPECT_EQ(r1->x, 300);
  EXPECT_EQ(r1->y, 600);
  const std::vector<pin_at> pins = pins_of("R1");
  ASSERT_EQ(pins.size(), 2u);
  EXPECT_EQ(pins[0].x, 200);
  EXPECT_EQ(pins[0].y, 600);
  EXPECT_EQ(pins[0].net, 0u);
  EXPECT_EQ(pins[1].x, 400);
  EXPECT_EQ(pins[1].net, 1u);
  // One step adds exactly one undo mark, and its mask must include both components and pads. With
  // two marks a single undo would separate the component from its pads.
  EXPECT_EQ(edit_stats_get().marks, marks + 1);
  EXPECT_EQ(edit_stats_get().last_mask & (OBJ_CMP | OBJ_PAD), OBJ_CMP | OBJ_PAD);
  EXPECT_EQ(conn_dirty, 1);
  // The trace stays where it was (Move does not drag).
  EXPECT_NE(dump_copper().find("-100"), std::string::npos);
  // Net A now has pins at x 200 on R1 and 500 on U1. Before the move its smallest x was -100, so
  // the extent is recomputed and not just widened.
  EXPECT_EQ(net_by_number(0)->min_x, 200) << "the net's pin extent follows";
  EXPECT_EQ(cmd_finish_call(), 0);
  EXPECT_EQ(screen_check(ui), "");
}

TEST_F(ComponentMode, TurnAndOtherSideWithTheKeys) {
  ASSERT_EQ(component_mode_enter(), 1);
  command_session s(ui);
  std::vector<int32_t> seen;
  ui.answer("R1");
  // Four turns go 17280, 11520, 5760 and back to 0. The fifth, on the next line, leaves 17280 for
  // the click that places R1.
  for (int i = 0; i < 4; ++i) ui.key(KEY_MBUTTON).run([&] { seen.push_back(place_rotation); });
  ui.key(KEY_MBUTTON).click(0, 0);
  // Nothing has run yet at this point, as the keys are only queued. This pins down the starting
  // layer, so that the 2 recorded after F5 is a real change.
  EXPECT_EQ(route_layer_1, 1);
  ui.key(key_f(5)).run([&] { seen.push_back(route_layer_1); }).click(0, 0);
  ui.key(KEY_ESC).key(KEY_ESC);
  EXPECT_EQ(s.run(component_move), 1);
  EXPECT_EQ(seen, (std::vector<int32_t>{17280, 11520, 5760, 0, 2}));
  // Turned by 90 degrees clockwise, then on the other side.
  EXPECT_EQ(cmp_by_name("R1")->rotation, -17280);
  const std::vector<pin_at> pins = pins_of("R1");
  ASSERT_EQ(pins.size(), 2u);
  // A quarter turn about the origin moves the pins from the x axis to the y axis, so both have x 0
  // and only their y values differ.
  EXPECT_EQ(pins[0].x, 0);
  EXPECT_EQ(pins[1].x, 0);
  EXPECT_NE(pins[0].y, pins[1].y);
  EXPECT_EQ(pins[0].net, 0u);
  EXPECT_EQ(list_fault(), "");
  EXPECT_EQ(cmd_finish_call(), 0);
  EXPECT_EQ(screen_check(ui), "");
  route_layer_1 = 1;
}

TEST_F(ComponentMode, TakenPlaceAsksAndTriesOneUnitRight) {
  ASSERT_EQ(component_mode_enter(), 1);
  command_session s(ui);
  // R1 at (600, 0) puts its pins on U1's pads; No keeps the old place.
  ui.answer("R1").click(600, 0).no().key(KEY_ESC).key(KEY_ESC);
  EXPECT_EQ(s.run(component_move), 1);
  EXPECT_TRUE(s.shown(MSG_PLACE_TAKEN_TRY_RIGHT, message_channel::question));
  EXPECT_EQ(dump_design(), before) << "refused: nothing changed";
  EXPECT_EQ(screen_check(ui), "");

  // Yes: one unit to the right is free.
  ui.answer("R1").click(600, 0).yes().key(KEY_ESC).key(KEY_ESC);
  EXPECT_EQ(s.run(component_move), 1);
  EXPECT_EQ(cmp_by_name("R1")->x, 601);
  // R1 was placed at 601, one unit beyond the point clicked, so its first pin is at 601 - 100 =
  // 501.
  EXPECT_EQ(pins_of("R1")[0].x, 501);
  EXPECT_EQ(cmd_finish_call(), 0);
  EXPECT_EQ(screen_check(ui), "");
}

TEST_F(ComponentMode, CancelAfterPickAndGluedComponentsStay) {
  ASSERT_EQ(component_mode_enter(), 1);
  command_session s(ui);
  // Esc after picking R1 drops it and goes back to picking. G1 is then refused as glued, which
  // also returns to picking, and the last Esc ends the command.
  ui.answer("R1").key(KEY_ESC).answer("G1").key(KEY_ESC);
  EXPECT_EQ(s.run(component_drag), 1);
  EXPECT_TRUE(s.shown(ERR_COMPONENT_GLUED));
  // A name that is no component.
  ui.answer("X9");
  EXPECT_EQ(s.run(component_move), 1);
  EXPECT_TRUE(s.shown(ERR_COMPONENT_NOT_FOUND));
  EXPECT_EQ(dump_design(), before);
  EXPECT_EQ(cmd_finish_call(), 0);
  EXPECT_EQ(screen_check(ui), "");
}

TEST_F(ComponentMode, PickByPointingTakesTheNearest) {
  ASSERT_EQ(component_mode_enter(), 1);
  command_session s(ui);
  // The first click is 20 units off U1's origin in both directions and still picks it; the second
  // places it. R1, further away, has to stay where it was.
  ui.click(620, 20).click(600, -400).key(KEY_ESC).key(KEY_ESC);
  EXPECT_EQ(s.run(component_move), 1);
  EXPECT_EQ(cmp_by_name("U1")->y, -400);
  EXPECT_EQ(cmp_by_name("R1")->y, 0);
  EXPECT_EQ(cmd_finish_call(), 0);
  EXPECT_EQ(screen_check(ui), "");
}

TEST_F(ComponentMode, DeleteAsksAndLogs) {
  ASSERT_EQ(component_mode_enter(), 1);
  command_session s(ui);
  ui.answer("U1").no();
  EXPECT_EQ(s.run(component_delete), 0);
  EXPECT_TRUE(s.shown(MSG_DELETE_MARKED_ITEM, message_channel::question));
  EXPECT_EQ(dump_design(), before);
  EXPECT_EQ(screen_check(ui), "");

  ui.answer("U1").yes();
  EXPECT_EQ(s.run(component_delete), 1);
  EXPECT_EQ(cmp_by_name("U1"), nullptr);
  // In name order the list was G1, R1, U1, so this removed the tail record and cmp_last had to
  // move back to R1. Deleting G1 next removes the head, which leaves R1 as both first and last.
  EXPECT_EQ(cmp_count(), 2);
  EXPECT_EQ(dump_pads().find("U1"), std::string::npos);
  EXPECT_EQ(list_fault(), "");
  // A glued component can be deleted.
  ui.answer("G1").yes();
  EXPECT_EQ(s.run(component_delete), 1);
  EXPECT_EQ(list_fault(), "");
  EXPECT_EQ(cmp_last, cmp_by_name("R1"));

  std::vector<backlog_entry> log;
  ASSERT_EQ(backlog_read(backanno_log_path(design_path), &log), 0);
  // Two entries for three questions: the deletion answered with No leaves nothing in the log. The
  // log's path is derived from design_path, which the fixture puts in its temporary folder.
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].kind, 1);
  EXPECT_EQ(log[0].texts, std::vector<std::string>{"U1"});
  EXPECT_EQ(log[1].texts, std::vector<std::string>{"G1"});

  // Cancelled pick: nothing deleted.
  ui.key(KEY_ESC);
  EXPECT_EQ(s.run(component_delete), 0);
  EXPECT_EQ(cmd_finish_call(), 0);
  EXPECT_EQ(screen_check(ui), "");
}

TEST_F(ComponentMode, GlueFlipsTheBitOfEachPick) {
  ASSERT_EQ(component_mode_enter(), 1);
  command_session s(ui);
  const uint64_t marks = edit_stats_get().marks;
  ui.answer("R1").answer("G1").key(KEY_ESC);
  EXPECT_EQ(s.run(component_glue), 1);
  EXPECT_TRUE(cmp_by_name("R1")->flags & CMP_GLUED);
  EXPECT_FALSE(cmp_by_name("G1")->flags & CMP_GLUED);
  // Each pick is a record of its own, so two picks in one command add two marks, and the mask
  // shows that only components were touched.
  EXPECT_EQ(edit_stats_get().marks, marks + 2);
  EXPECT_EQ(edit_stats_get().last_mask, OBJ_CMP);
  EXPECT_EQ(screen_check(ui), "");
  // Glued R1 cannot be moved now.
  ui.answer("R1").key(KEY_ESC);
  EXPECT_EQ(s.run(component_move), 1);
  EXPECT_TRUE(s.shown(ERR_COMPONENT_GLUED));
  // The same two picks again flip both bits back, so the dump has to equal the one from before the
  // first glue.
  ui.answer("R1").answer("G1").key(KEY_ESC);
  EXPECT_EQ(s.run(component_glue), 1);
  EXPECT_EQ(dump_design(), before);
  EXPECT_EQ(cmd_finish_call(), 0);
  EXPECT_EQ(screen_check(ui), "");
}

TEST_F(ComponentMode, DragMovesThePadsAndOffersEachPinToTheRelay) {
  struct call {
    int32_t fx, fy, tx, ty;
    int layer;
  };
  // Static, so that the hook lambda can reach it without a capture. It outlives the test body,
  // hence the clear before use.
  static std::vector<call> calls;
  calls.clear();
  pad_relay_hooks hooks;
  hooks.test = [](const pad_handle* from, const pad_handle* to, int layer) {
    calls.push_back({from->x, from->y, to->x, to->y, layer});
    return 0;  // nothing re-laid here: the traces stay
  };
  hooks.relay = [](const pad_handle*, const pad_handle*, int) {};
  pad_relay_hooks_set(hooks);
  const std::string copper = dump_copper();
  ASSERT_EQ(component_mode_enter(), 1);
  command_session s(ui);
  ui.answer("R1").click(0, -600).key(KEY_ESC).key(KEY_ESC);
  EXPECT_EQ(s.run(component_drag), 1);
  // Taken off as soon as the command has returned, so that later drags do not report into this
  // test's list.
  pad_relay_hooks_set({});
  EXPECT_EQ(cmp_by_name("R1")->y, -600);
  EXPECT_EQ(pins_of("R1")[0].y, -600);
  EXPECT_EQ(dump_copper(), copper);
  // Each pin on each layer of its pad's mask, old position to new.
  ASSERT_EQ(calls.size(), 64u);
  calls.erase(std::remove_if(calls.begin(), calls.end(), [](const call& c) { return c.layer > 2; }),
              calls.end());
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0].fx, -100);
  EXPECT_EQ(calls[0].fy, 0);
  EXPECT_EQ(calls[0].tx, -100);
  EXPECT_EQ(calls[0].ty, -600);
  EXPECT_EQ(calls[0].layer, 1);
  EXPECT_EQ(calls[1].layer, 2);
  EXPECT_EQ(calls[2].fx, 100);
  EXPECT_EQ(list_fault(), "");
  EXPECT_EQ(cmd_finish_call(), 0);
  EXPECT_EQ(screen_check(ui), "");
}

TEST_F(ComponentMode, ZoomKeysDuringAMoveKeepTheScreenConsistent) {
  move_rats_set(1);
  ASSERT_EQ(component_mode_enter(), 1);
  command_session s(ui);
  // Zooming repaints the view in the middle of the command, so the rubber line, the shape cursor
  // and the nearest-pin lines all have to be drawn again. The queued step checks this before the
  // move goes on.
  ui.answer("R1").key(key_f(8)).run([&] {
    EXPECT_EQ(crsh_count(), 2) << "rubber line and shape cursor back";
    EXPECT_EQ(move_rats_shown(), 1);
    EXPECT_EQ(screen_check(ui, mid_command()), "");
  });
  ui.click(200, 200).key(key_f(3)).run([&] { EXPECT_EQ(move_rats_shown(), 0); });
  ui.key(key_f(9)).click(0, 0).key(KEY_ESC).key(KEY_ESC);
  EXPECT_EQ(s.run(component_move), 1);
  EXPECT_FALSE(s.exhausted()) << s.exhausted_reason();
  EXPECT_EQ(dump_design(), before);
  // The option and the state of the current move are separate: F3 clears move_rats_on and leaves
  // the option alone.
  EXPECT_EQ(move_rats_get(), 1) << "the option stays on";
  EXPECT_EQ(move_rats_on, 0) << "F3 turned the lines off for this move";
  EXPECT_EQ(cmd_finish_call(), 0);
  EXPECT_EQ(screen_check(ui), "");
}

TEST_F(ComponentMode, PlacingFromAShapeWithTheShapeCursor) {
  // The placing command: the prompt, the shape on the cursor, a turn and a
  // side change, a point.
  ASSERT_EQ(component_mode_enter(), 1);
  command_session s(ui);
  place_rotation = 0;
  int32_t x = 0, y = 0;
  ui.move(900, 600).key(KEY_MBUTTON).key(key_f(5)).run([&] {
    EXPECT_EQ(screen_check(ui, mid_command()), "");
  });
  ui.click(900, 600);
  // The lambda takes the part of a placing command. The shape cursor has to be started before
  // get_point, so that the keys act on it, and ended before returning, or its crosshair shape
  // would stay registered and the counts below would not be zero.
  EXPECT_EQ(s.run([&] {
    cmp_place_prompt("R9");
    shape_cursor_start(find_shape("R2"), 0, 0);
    const int r = get_point(MSG_NONE, &x, &y);
    shape_cursor_end();
    return r;
  }),
            POINT_CURSOR);
  // One turn takes 0 to 17280, and F5 then negates it for the bottom side, which also switches the
  // route layer from 1 to 2.
  EXPECT_EQ(place_rotation, -17280);
  EXPECT_EQ(route_layer_1, 2);
  EXPECT_EQ(crsh_count(), 0);
  EXPECT_EQ(shape_cursor, nullptr);
  EXPECT_EQ(x, 900);
  EXPECT_EQ(y, 600);
  EXPECT_EQ(cmd_finish_call(), 0);
  EXPECT_EQ(screen_check(ui), "");
  route_layer_1 = 1;
}

}  // namespace
}  // namespace zt
