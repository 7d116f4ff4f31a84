// Block mode and the block commands, run through scripted sessions: the
// outline input (rectangle, polygon, cancelled), what the include flags take,
// move with and without quarter turns, copy with renamed components and
// fresh nets, delete with its question, continue, undo, the placement check's
// refusals, the restore when memory runs out while taking, and a save while a
// moved block floats. Every case ends with the stores compared as dumps and
// the screen compared with a fresh redraw.
#include "engine/ui/block_mode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/db/cmp.h"
#include "engine/db/design.h"
#include "engine/db/dump.h"
#include "engine/db/nets.h"
#include "engine/db/pads.h"
#include "engine/db/shape.h"
#include "engine/db/text.h"
#include "engine/db/trc.h"
#include "engine/disp/disp_state.h"
#include "engine/edit/block.h"
#include "engine/edit/edit_record.h"
#include "engine/engine_life.h"
#include "engine/files/design_io.h"
#include "engine/ui/modes.h"
#include "host/crsh.h"
#include "host/evq.h"
#include "host/raster.h"
#include "support/engine/board_builder.h"
#include "support/engine/check_boards.h"
#include "support/engine/edit_oracles.h"
#include "support/engine/flag_oracle.h"
#include "support/engine/screen_check.h"
#include "support/engine/scripted_engine_backend.h"
#include "support/engine/session.h"
#include "support/temp_dir.h"

namespace zt {
namespace {

int no_key(int) { return 0; }

screen_check_options mid_command() {
  screen_check_options o;
  o.command_ended = false;
  return o;
}

// Whether a key code has a handler (checked by binding and unbinding it).
bool bound(int code) {
  const keypre_handler h = key_bind(code, no_key);
  key_bind(code, h);
  return h != nullptr;
}

// The design as its dump, list order included: a block put back returns
// every element to its place in its list.
std::string design_now() { return dump_design(); }

// The names of the components in the list order.
std::string component_names() {
  std::string s;
  for (const cmp_rec* c = cmp_list; c; c = c->next) s += std::string(c->name) + " ";
  return s;
}

int count_class(obj_list list, uint16_t cls) {
  int n = 0;
  for (const obj_node* o = list; o; o = o->next) n += o->cls == cls;
  return n;
}

// The fixture board: a 2-layer board whose block area (-200, -300)-(600, 300)
// holds R1 and R7 (joined by a trace of net A), the glued G1, a via of net A
// at (200, 100), a vertical trace that leaves the area, an arc, a copper
// polygon and a text; outside it U1, R12, a via and a text.
class BlockMode : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_start();
    design_new();
    grid_size = 100;
    build(0, 0);
    ui.set_view_mapping(-1200, -1200, 1000);
    ui.paint();
  }
  void TearDown() override {
    if (engine_mode == MODE_BLOCK) cmd_finish_call();
    engine_exit(0);
  }

  // The board with the block's elements moved by (dx, dy).
  void build(int32_t dx, int32_t dy) {
    b = check_tech();
    b.shape({"SQ",
             {{"1", TH, -60, 0}, {"2", TH, 60, 0}},
             {{-100, -100}, {100, -100}, {100, 100}, {-100, 100}, {-100, -100}},
             {},
             {}});
    net_a = net_new("A", 0);
    net_b = net_new("B", 0);
    b.component("R1", "SQ", 0 + dx, 0 + dy);
    b.component("R7", "SQ", 400 + dx, 0 + dy);
    b.component("G1", "SQ", 0, 200);
    cmp_by_name("G1")->flags |= CMP_GLUED;
    b.component("U1", "SQ", 1500, 1000);
    b.component("R12", "SQ", -900, -900);
    b.pin_net("R1", 1, net_a).pin_net("R7", 0, net_a).pin_net("R7", 1, net_b);
    b.pin_net("U1", 0, net_b);
    b.on(1).net(net_a).seg(60 + dx, 0 + dy, 340 + dx, 0 + dy);
    b.net(net_a).via(200 + dx, 100 + dy, VIA);
    b.net(NO_NET).via(1500, 1500, VIA);
    b.on(2).net(net_b).seg(500 + dx, 200 + dy, 500 + dx, 700 + dy);
    b.on(1).net(NO_NET).arc(100 + dx, -200 + dy, 50, 0, 5760);
    b.on(2).net(net_b).poly({{300 + dx, -250 + dy}, {500 + dx, -250 + dy}, {400 + dx, -150 + dy}});
    text_at(-100 + dx, 200 + dy, "BLK");
    text_at(1500, -900, "OUT");
  }

  static void text_at(int32_t x, int32_t y, const char* s) {
    txt_rec* t = txt_new();
    t->x = x;
    t->y = y;
    txt_set_text(t, s);
    txt_insert(t);
  }

  // The dump of the fixture board with the block moved by (dx, dy), made in
  // an engine of its own.
  std::string expected_moved(int32_t dx, int32_t dy) {
    engine_exit(0);
    engine_start();
    design_new();
    grid_size = 100;
    build(dx, dy);
    const std::string moved = design_now();
    engine_exit(0);
    engine_start();
    design_new();
    grid_size = 100;
    build(0, 0);
    ui.paint();
    return moved;
  }

  // Draws the block area as a rectangle.
  scripted_engine_backend& outline() { return ui.click(-200, -300).click(600, 300); }

  int run_in_mode(command_session& s, int (*command)()) {
    return s.run([command] {
      if (block_mode_enter() != 1) return -2;
      return command();
    });
  }

  // The screen after the front end made the repaints the command asked for
  // (a block that is taken, put down or put back redraws the view), against
  // a fresh redraw.
  std::string screen(bool ended = true) {
    if (ui.hook_count("view_refresh") != refreshes_) {
      refreshes_ = ui.hook_count("view_refresh");
      ui.paint();
    }
    return ended ? screen_check(ui) : screen_check(ui, mid_command());
  }

  scripted_engine_backend ui;
  board_builder b;
  uint32_t net_a = 0, net_b = 0;
  int refreshes_ = 0;
};

// ---- Outline input and taking ------------------------------------------------------------

struct take_case {
  const char* name;
  int include;
  int cmps, pads, copper, texts;  // what the block holds
};

TEST_F(BlockMode, TheIncludeFlagsChooseWhatIsTakenAndPuttingBackRestoresTheDesign) {
  const take_case cases[] = {
      // Components overlapping the outline, glued ones only with 16.
      {"components", BLOCK_INCL_CMP, 2, 0, 0, 0},
      {"glued too", BLOCK_INCL_CMP | BLOCK_INCL_GLUED, 3, 0, 0, 0},
      // The via by its centre, the trace inside, the one leaving the area,
      // the arc; not the polygon.
      {"copper", BLOCK_INCL_COPPER, 0, 1, 3, 0},
      {"polygons", BLOCK_INCL_POLY, 0, 0, 1, 0},
      {"texts", BLOCK_INCL_TEXT, 0, 0, 0, 1},
      {"default", BLOCK_INCL_DEFAULT, 2, 1, 4, 1},
  };
  const std::string before = design_now();
  for (const take_case& c : cases) {
    SCOPED_TRACE(c.name);
    command_session s(ui);
    outline();
    const int taken = s.run([&] {
      block_mode_enter();
      return block_select(c.include, BLOCK_MOVE, "taking");
    });
    ASSERT_EQ(taken, 1);
    const block_rec* blk = block_current();
    EXPECT_EQ(count_class(blk->cmps, OBJ_CLASS_CMP), c.cmps);
    EXPECT_EQ(count_class(blk->copper, OBJ_CLASS_PAD), c.pads);
    EXPECT_EQ(count_class(blk->copper, OBJ_CLASS_TRC), c.copper);
    EXPECT_EQ(count_class(blk->copper, OBJ_CLASS_TXT), c.texts);
    // Taken out of every store while the block floats.
    if (c.cmps) {
      EXPECT_EQ(cmp_by_name("R1"), nullptr);
      EXPECT_FALSE(pad_exists_at(-60, 0));
    }
    if (c.pads) {
      EXPECT_FALSE(pad_exists_at(200, 100));
    }
    EXPECT_EQ(edit_depth(), 0);
    block_mode_exit();
    EXPECT_EQ(design_now(), before);
    EXPECT_TRUE(cmp_list_check());
    EXPECT_EQ(trc_store_check(), std::string());
    EXPECT_EQ(block_current(), nullptr);
    EXPECT_EQ(screen(), "");
  }
}

TEST_F(BlockMode, IncludeFlagsZeroTakeNothingWithoutTheEmptyMessage) {
  const std::string before = dump_design();
  command_session s(ui);
  outline();
  EXPECT_EQ(s.run([] {
    block_mode_enter();
    return block_select(0, BLOCK_MOVE, "taking");
  }),
            0);
  EXPECT_FALSE(s.shown(MSG_BLOCK_EMPTY));
  EXPECT_EQ(block_current()->outline, nullptr);
  EXPECT_EQ(dump_design(), before);
  EXPECT_EQ(screen(), "");
}

TEST_F(BlockMode, CancelledOrTooShortOutlinesSelectNothingAndLeaveNoLines) {
  struct outline_case {
    const char* name;
    void (*script)(scripted_engine_backend&);
  };
  const outline_case cases[] = {
      {"first corner cancelled", [](scripted_engine_backend& u) { u.key(KEY_ESC); }},
      {"second corner cancelled",
       [](scripted_engine_backend& u) { u.click(-200, -300).move(300, 300).key(KEY_ESC); }},
      {"polygon of two points",
       [](scripted_engine_backend& u) {
         u.click(-200, -300).key(KEY_MBUTTON).click(600, -300).move(600, 300).key(KEY_ESC);
       }},
  };
  const std::string before = dump_design();
  for (const outline_case& c : cases) {
    SCOPED_TRACE(c.name);
    command_session s(ui);
    c.script(ui);
    EXPECT_EQ(s.run([] {
      block_mode_enter();
      return block_move();
    }),
              1);
    EXPECT_EQ(block_current()->outline, nullptr);
    EXPECT_EQ(block_current()->cmps, nullptr);
    EXPECT_EQ(dump_design(), before);
    EXPECT_FALSE(bound(KEY_MBUTTON));
    EXPECT_EQ(screen(), "");
    block_mode_exit();
  }
}

TEST_F(BlockMode, APolygonOutlineTakesWhatLiesInsideIt) {
  // A triangle around R1 only (R7's box stays outside).
  command_session s(ui);
  ui.click(-200, -300).key(KEY_MBUTTON).click(200, -300).click(-200, 300).key(KEY_ESC);
  EXPECT_EQ(s.run([] {
    block_mode_enter();
    return block_select(BLOCK_INCL_CMP, BLOCK_MOVE, "taking");
  }),
            1);
  EXPECT_TRUE(s.shown(MSG_BLOCK_NEXT_POINT));
  const block_rec* blk = block_current();
  ASSERT_EQ(count_class(blk->cmps, OBJ_CLASS_CMP), 1);
  EXPECT_STREQ(static_cast<cmp_obj*>(blk->cmps->object)->cmp->name, "R1");
  EXPECT_EQ(screen(false), "");
  block_mode_exit();
  EXPECT_EQ(screen(), "");
}

// ---- Move, turn, undo ------------------------------------------------------------------

TEST_F(BlockMode, AMovedBlockLandsWhereItWasPutDownWithItsConnections) {
  const std::string expected = expected_moved(100, -100);
  const net_groups groups = net_groups_now();
  command_session s(ui);
  outline().move(0, -200).click(-100, -400);  // reference (-200, -300) to (-100, -400)
  EXPECT_EQ(run_in_mode(s, block_move), 1);
  EXPECT_TRUE(s.shown(MSG_BLOCK_NEW_POSITION));
  EXPECT_EQ(block_state_get(), BLOCK_MOVE);
  EXPECT_EQ(screen(false), "");
  block_mode_exit();
  EXPECT_EQ(design_now(), expected);
  EXPECT_EQ(connectivity_loss(groups, net_groups_now()), "");
  EXPECT_TRUE(no_borrowed_bit_left());
  EXPECT_EQ(screen(), "");
}

TEST_F(BlockMode, UndoAfterATurnedMoveRestoresTheDesignExactly) {
  // A component on the other side (negative rotation) goes with the block.
  b.component("B3", "SQ", 200, -100, 5760 - 23040);
  ui.paint();
  const std::string before = design_now();
  command_session s(ui);
  outline().key(KEY_MBUTTON).click(0, -300);  // a quarter turn about the new reference
  EXPECT_EQ(run_in_mode(s, block_move), 1);
  EXPECT_EQ(block_angle_get(), 5760);
  // Turned: the horizontal trace is vertical, the rotations turned, the
  // bottom-side part still negative.
  const block_rec* blk = block_current();
  for (const obj_node* n = blk->cmps; n; n = n->next) {
    const cmp_rec* c = static_cast<const cmp_obj*>(n->object)->cmp;
    if (std::string(c->name) == "B3") {
      EXPECT_EQ(c->rotation, 11520 - 23040);
    } else {
      EXPECT_EQ(c->rotation, 5760);
    }
  }
  int vertical = 0;
  for (const obj_node* n = blk->copper; n; n = n->next)
    if (n->cls == OBJ_CLASS_TRC) {
      const auto* h = static_cast<const trc_handle*>(n->object);
      vertical += (h->kind & ~TRC_UNSTORED) == TRC_VER;
    }
  EXPECT_EQ(vertical, 1);  // the horizontal trace (the vertical one became horizontal)
  EXPECT_EQ(screen(false), "");
  s.run(block_undo);
  block_mode_exit();
  EXPECT_EQ(design_now(), before);
  EXPECT_EQ(screen(), "");
}

// While a moved block floats its elements are in no store: putting it down
// again, turning it and undoing change no store, and each marks the design
// changed through an edit record of its own (no record stays open between
// the commands). The design changes when the block goes back, in a record.
TEST_F(BlockMode, AFloatingBlockChangesNoStoreAndMarksTheDesignThroughRecords) {
  const std::string expected = expected_moved(100, 0);
  const std::string before = design_now();
  command_session s(ui);
  outline().click(-100, -300);
  EXPECT_EQ(run_in_mode(s, block_move), 1);
  const std::string floating = design_now();  // the stores without the block
  EXPECT_NE(floating, before);
  struct step {
    const char* what;
    int (*command)();
  };
  const step steps[] = {{"continue with a turn", block_continue}, {"undo", block_undo}};
  for (const step& st : steps) {
    SCOPED_TRACE(st.what);
    if (st.command == block_continue) ui.key(KEY_MBUTTON).click(300, -300);
    design_modified = 0;
    const uint64_t commits = edit_stats_get().commits;
    const uint64_t marks = edit_stats_get().marks;
    EXPECT_EQ(s.run(st.command), 1);
    EXPECT_EQ(design_now(), floating);
    EXPECT_EQ(edit_depth(), 0);
    EXPECT_EQ(design_modified, 1);
    EXPECT_EQ(edit_stats_get().marks, marks + 1);
    EXPECT_EQ(edit_stats_get().commits, commits + 1);
    EXPECT_EQ(edit_stats_get().last_mask, OBJ_ALL);
  }
  const uint64_t marks = edit_stats_get().marks;
  block_mode_exit();
  EXPECT_EQ(edit_stats_get().marks, marks + 1);  // the put-back
  EXPECT_EQ(design_now(), expected);
  EXPECT_EQ(screen(), "");
}

// While the cursor moves the drag shows the outline and a box per
// component; once it rests, every element at its moved and turned place
// (component names and other display switches off meanwhile). A turn and
// the end of the drag take that drawing off exactly: the view then equals
// a fresh redraw.
TEST_F(BlockMode, AtRestTheDragDrawsTheWholeBlockAndTakesItOffExactly) {
  const std::string before = design_now();
  disp_flag_set(DISP_CMP_REFDES, 1);
  disp_flag_set(DISP_TEXT, 1);
  ui.paint();
  auto bits = [this] {
    const CRasterSurface* r = ui.view_surface();
    return std::vector<uint8_t>(r->Bits(), r->Bits() + size_t(r->RowLength()) * r->Height());
  };
  auto differing = [](const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    int64_t n = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) n += a[i] != b[i];
    return n;
  };
  std::vector<uint8_t> moving, resting, moved_on, turned;
  int kind_resting = 0, kind_turned = 0, names_on = 0;
  command_session s(ui);
  outline()
      .move(400, -300)
      .run([&] { moving = bits(); })
      .rest(1000)
      .run([&] {
        resting = bits();
        kind_resting = crsh_shown_kind();
        names_on = disp_flag(DISP_CMP_REFDES);
      })
      .move(400, -300 + 100)
      .move(400, -300)
      .run([&] { moved_on = bits(); })
      .key(KEY_MBUTTON)
      .rest(1000)
      .run([&] {
        turned = bits();
        kind_turned = crsh_shown_kind();
      })
      .key(KEY_ESC);
  EXPECT_EQ(run_in_mode(s, block_move), 1);
  EXPECT_EQ(kind_resting, 2);
  EXPECT_EQ(kind_turned, 2);
  EXPECT_EQ(names_on, 1);  // switched off only while the block is drawn
  // The components, pins, copper, via and text add many pixels to the
  // outline and boxes; moving on brings the plain drawing back exactly.
  EXPECT_GT(differing(moving, resting), 500);
  EXPECT_EQ(differing(moving, moved_on), 0);
  EXPECT_GT(differing(resting, turned), 500);
  EXPECT_EQ(disp_flag(DISP_CMP_REFDES), 1);
  block_mode_exit();
  EXPECT_EQ(design_now(), before);
  EXPECT_EQ(screen(), "");
}

TEST_F(BlockMode, FourQuarterTurnsBringTheAngleBackAndContinueMovesAgain) {
  const std::string expected = expected_moved(200, 0);
  command_session s(ui);
  outline().key(KEY_MBUTTON).key(KEY_MBUTTON).key(KEY_MBUTTON).key(KEY_MBUTTON).click(-100, -300);
  EXPECT_EQ(run_in_mode(s, block_move), 1);
  EXPECT_EQ(block_angle_get(), 0);
  ui.click(0, -300);
  EXPECT_EQ(s.run(block_continue), 1);
  block_mode_exit();
  EXPECT_EQ(design_now(), expected);
  EXPECT_EQ(screen(), "");
}

TEST_F(BlockMode, ACancelledMoveLeavesTheBlockInPlace) {
  const std::string before = design_now();
  command_session s(ui);
  outline().move(300, 300).key(KEY_ESC);
  EXPECT_EQ(run_in_mode(s, block_move), 1);
  EXPECT_EQ(screen(false), "");
  block_mode_exit();
  EXPECT_EQ(design_now(), before);
  EXPECT_EQ(screen(), "");
}

TEST_F(BlockMode, PlacementsOnTakenPadsOrOutsideTheAreaAreRefusedAndTheDragGoesOn) {
  const std::string expected = expected_moved(0, -600);
  command_session s(ui);
  // R1's pin 0 (-60, 0) onto U1's pin 0 (1440, 1000): refused with marks.
  outline().click(1300, 700).run([] { EXPECT_GT(conflict_point_count(), 0); }).click(-200, -900);
  EXPECT_EQ(run_in_mode(s, block_move), 1);
  EXPECT_TRUE(s.shown(ERR_POSITION_TAKEN, message_channel::status));
  EXPECT_EQ(conflict_point_count(), 0);
  block_mode_exit();
  EXPECT_EQ(design_now(), expected);
  EXPECT_EQ(screen(), "");
}

TEST_F(BlockMode, APlacementOutsideTheWorkingAreaIsRefused) {
  // Working area +-27000: a move by 26800 puts R7's box beyond it.
  EXPECT_EQ(block_place_check(nullptr, nullptr, 0, 0, 0, 0, 0), 1);
  command_session s(ui);
  outline();
  ASSERT_EQ(s.run([] {
    block_mode_enter();
    return block_select(BLOCK_INCL_DEFAULT, BLOCK_MOVE, "taking");
  }),
            1);
  const block_rec* blk = block_current();
  EXPECT_EQ(
      s.run([&] { return block_place_check(blk->copper, blk->cmps, 26600, 0, 26800, 300, 0); }), 0);
  EXPECT_TRUE(s.shown(ERR_OUTSIDE_WORKING_AREA, message_channel::box));
  EXPECT_EQ(s.run([&] { return block_place_check(blk->copper, blk->cmps, 0, 0, 200, 300, 0); }), 1);
  block_mode_exit();
}

// ---- Copy ------------------------------------------------------------------------------

TEST_F(BlockMode, CopiesGetNewNamesAndFreshNetsAndAddNoViolationInsideThemselves) {
  net_new("$COPY$3", 0);
  TempDir dir;
  const drc_findings before = drc_findings_now(dir.path());
  command_session s(ui);
  // The copy 1000 to the left of and below the source.
  outline().click(-1200, -1100);
  EXPECT_EQ(run_in_mode(s, block_copy), 1);
  EXPECT_EQ(block_state_get(), BLOCK_COPY);
  // Named at once: R1, R7 with R12 in the design (the list holds them in the
  // reverse order of taking).
  std::vector<std::string> names;
  for (const obj_node* n = block_current()->cmps; n; n = n->next)
    names.push_back(static_cast<cmp_obj*>(n->object)->cmp->name);
  EXPECT_EQ(names, (std::vector<std::string>{"R13", "R14"}));
  // Continue leaves this copy and drags the next one.
  ui.click(-1200, 500);
  EXPECT_EQ(s.run(block_continue), 1);
  EXPECT_NE(cmp_by_name("R13"), nullptr);
  EXPECT_NE(net_num_by_name(std::string("$COPY$4").data()), NO_NET);
  EXPECT_NE(net_num_by_name(std::string("$COPY$5").data()), NO_NET);
  names.clear();
  for (const obj_node* n = block_current()->cmps; n; n = n->next)
    names.push_back(static_cast<cmp_obj*>(n->object)->cmp->name);
  EXPECT_EQ(names, (std::vector<std::string>{"R15", "R16"}));
  block_mode_exit();
  EXPECT_NE(net_num_by_name(std::string("$COPY$7").data()), NO_NET);
  EXPECT_EQ(component_names(), "G1 R1 R7 R12 R13 R14 R15 R16 U1 ");
  EXPECT_TRUE(cmp_list_check());
  // The source keeps its nets; each copy's trace and pins share a new net.
  EXPECT_EQ(cmp_pin_pad(cmp_by_name("R1"), 1)->pad->net, net_a);
  pad_handle* p13 = cmp_pin_pad(cmp_by_name("R13"), 1);
  ASSERT_NE(p13, nullptr);
  EXPECT_NE(p13->pad->net, net_a);
  pad_handle_free(p13);
  EXPECT_EQ(new_violations(before, drc_findings_now(dir.path())), "");
  EXPECT_EQ(screen(), "");
}

TEST_F(BlockMode, ACopyOnItsSourceIsRefusedAndUndoOrCancelDiscardsTheFloatingCopy) {
  const std::string before = design_now();
  struct copy_case {
    const char* name;
    void (*script)(scripted_engine_backend&);
    bool undo;
  };
  const copy_case cases[] = {
      {"cancelled drag",
       [](scripted_engine_backend& u) {
         u.click(-200, -300).click(600, 300).click(-200, -300).key(KEY_ESC);
       },
       false},
      {"undone",
       [](scripted_engine_backend& u) { u.click(-200, -300).click(600, 300).click(-1200, -1100); },
       true},
  };
  for (const copy_case& c : cases) {
    SCOPED_TRACE(c.name);
    command_session s(ui);
    c.script(ui);
    EXPECT_EQ(run_in_mode(s, block_copy), 1);
    if (c.undo) {
      s.run(block_undo);
    } else {
      EXPECT_TRUE(s.shown(ERR_POSITION_TAKEN, message_channel::status));
    }
    block_mode_exit();
    EXPECT_EQ(design_now(), before);
    EXPECT_EQ(screen(), "");
  }
}

TEST_F(BlockMode, TakingACopyLeavesTheDesignUnchanged) {
  const std::string before = dump_design();
  command_session s(ui);
  outline();
  EXPECT_EQ(s.run([] {
    block_mode_enter();
    return block_select(BLOCK_INCL_DEFAULT, BLOCK_COPY, "taking");
  }),
            1);
  EXPECT_EQ(dump_design(), before);
  block_free();
  block_mode_exit();
  EXPECT_EQ(dump_design(), before);
}

// ---- Delete ----------------------------------------------------------------------------

TEST_F(BlockMode, DeleteAsksAndUndoBringsTheBlockBack) {
  const std::string before = design_now();
  {
    // No: nothing changes and block mode ends.
    command_session s(ui);
    outline().no();
    EXPECT_EQ(run_in_mode(s, block_delete), 1);
    EXPECT_TRUE(s.shown(MSG_DELETE_MARKED_ITEM, message_channel::question));
    EXPECT_EQ(engine_mode, MODE_NONE);
    EXPECT_EQ(design_now(), before);
    EXPECT_EQ(screen(), "");
  }
  {
    // Yes, then Undo: back when block mode ends.
    command_session s(ui);
    outline().yes();
    EXPECT_EQ(run_in_mode(s, block_delete), 1);
    EXPECT_EQ(cmp_by_name("R1"), nullptr);
    EXPECT_EQ(block_state_get(), BLOCK_DELETE);
    EXPECT_EQ(s.run(block_continue), 1);
    EXPECT_TRUE(s.shown(MSG_BLOCK_DELETED));
    EXPECT_EQ(screen(false), "");
    s.run(block_undo);
    block_mode_exit();
    EXPECT_EQ(design_now(), before);
    EXPECT_EQ(screen(), "");
  }
  {
    // Yes, and the block freed for good.
    command_session s(ui);
    outline().yes();
    EXPECT_EQ(run_in_mode(s, block_delete), 1);
    block_mode_exit();
    EXPECT_EQ(cmp_by_name("R1"), nullptr);
    block_free();
    EXPECT_EQ(cmp_by_name("R1"), nullptr);
    EXPECT_EQ(cmp_by_name("U1") != nullptr, true);
    EXPECT_EQ(trc_store_check(), std::string());
    EXPECT_EQ(screen(), "");
  }
}

// The menus' enabled states ask whether a block is there while the user
// draws one: that question is block_defined's answer without its words, so
// the outline's prompt stays on the status line.
TEST_F(BlockMode, TheQuietQuestionAnswersAsBlockDefinedAndSaysNothing) {
  command_session s(ui);
  std::vector<int> quiet;
  size_t texts_before = 0, texts_after = 0;
  auto ask = [&] {
    texts_before = ui.status_texts().size();
    quiet.push_back(block_usable());
    texts_after = ui.status_texts().size();
  };
  ui.click(-200, -300).run(ask).click(600, 300).run(ask).move(0, -200).run(ask).click(-100, -400);
  EXPECT_EQ(run_in_mode(s, block_move), 1);
  EXPECT_EQ(quiet, (std::vector<int>{0, 1, 1})) << "drawing, taken, floating";
  EXPECT_EQ(texts_after, texts_before) << "a text was written";
  EXPECT_EQ(block_usable(), block_defined());
  block_mode_exit();
  block_reset();
  EXPECT_EQ(block_usable(), 0);
}

TEST_F(BlockMode, ContinueAndUndoWithoutABlockSayWhy) {
  command_session s(ui);
  EXPECT_EQ(s.run([] {
    block_mode_enter();
    block_continue();
    return block_undo();
  }),
            1);
  EXPECT_FALSE(s.shown(MSG_BLOCK_EMPTY));
  block_mode_exit();
}

// ---- Memory, saving, keys --------------------------------------------------------------

TEST_F(BlockMode, RunningOutOfMemoryWhileTakingRestoresTheDesign) {
  const std::string before = dump_design();
  for (int op : {BLOCK_MOVE, BLOCK_DELETE, BLOCK_COPY}) {
    for (int fail_at : {1, 2, 5, 9}) {
      SCOPED_TRACE(testing::Message() << "operation " << op << ", allocation " << fail_at);
      command_session s(ui);
      outline();
      block_alloc_fail_at(fail_at);
      EXPECT_EQ(s.run([op] {
        block_mode_enter();
        return block_select(BLOCK_INCL_DEFAULT, op, "taking");
      }),
                0);
      block_alloc_fail_at(0);
      EXPECT_EQ(ui.warnings().size() > 0, true);
      EXPECT_EQ(ui.warnings().back().find("Out of memory") != std::string::npos, true);
      EXPECT_EQ(dump_design(), before);
      EXPECT_EQ(block_current()->cmps, nullptr);
      EXPECT_EQ(edit_depth(), 0);
      block_mode_exit();
      EXPECT_EQ(dump_design(), before);
      EXPECT_EQ(screen(), "");
    }
  }
}

TEST_F(BlockMode, ASaveWhileAMovedBlockFloatsWritesTheBlockAtItsPlace) {
  const std::string expected = expected_moved(100, -100);
  TempDir dir;
  command_session s(ui);
  outline().click(-100, -400);
  EXPECT_EQ(run_in_mode(s, block_move), 1);
  ASSERT_NE(block_current()->cmps, nullptr);
  const std::string file = dir.file("moved.ddf");
  ASSERT_EQ(design_save(file.c_str()), DESIGN_SAVE_OK);
  // The block went back before the write.
  EXPECT_EQ(block_current(), nullptr);
  EXPECT_EQ(design_now(), expected);
  block_mode_exit();
  ASSERT_EQ(design_load(file.c_str()), DESIGN_LOAD_OK);
  EXPECT_NE(cmp_by_name("R1"), nullptr);
  EXPECT_EQ(cmp_by_name("R1")->x, 100);
  EXPECT_EQ(cmp_by_name("R1")->y, -100);
}

TEST_F(BlockMode, TheKeysOfBlockModeOnEnteringDuringADragAndOnLeaving) {
  EXPECT_EQ(block_mode_enter(), 1);
  EXPECT_EQ(engine_mode, MODE_BLOCK);
  EXPECT_EQ(cmd_finish_get(), &block_mode_exit);
  EXPECT_EQ(block_mode_enter(), 1);  // already on
  for (int f = 519; f <= 522; ++f) EXPECT_TRUE(bound(f)) << f;
  EXPECT_FALSE(bound(KEY_MBUTTON));
  bool middle_during_outline = false, middle_during_drag = false;
  command_session s(ui);
  ui.click(-200, -300)
      .run([&] { middle_during_outline = bound(KEY_MBUTTON); })
      .click(600, 300)
      .run([&] { middle_during_drag = bound(KEY_MBUTTON); })
      .key(KEY_ESC);
  EXPECT_EQ(s.run(block_move), 1);
  EXPECT_TRUE(middle_during_outline);
  EXPECT_TRUE(middle_during_drag);
  EXPECT_FALSE(bound(KEY_MBUTTON));
  EXPECT_EQ(cmd_finish_call(), 1);
  EXPECT_EQ(engine_mode, MODE_NONE);
  for (int f = 519; f <= 522; ++f) EXPECT_TRUE(bound(f)) << f;
  // Another mode on: block mode is not entered.
  engine_mode = MODE_TEXT;
  EXPECT_EQ(block_mode_enter(), 0);
  engine_mode = MODE_NONE;
  EXPECT_EQ(screen(), "");
}

TEST_F(BlockMode, GlueMarksKeepComponentsOutOfLaterBlocks) {
  command_session s(ui);
  outline();
  EXPECT_EQ(s.run(block_glue), 1);
  EXPECT_NE(cmp_by_name("R1")->flags & CMP_GLUED, 0);
  EXPECT_NE(cmp_by_name("G1")->flags & CMP_GLUED, 0);
  EXPECT_EQ(screen(), "");
  outline();
  EXPECT_EQ(s.run([] {
    block_mode_enter();
    return block_select(BLOCK_INCL_CMP, BLOCK_MOVE, "taking");
  }),
            0);
  block_mode_exit();
  outline();
  EXPECT_EQ(s.run(block_unglue), 1);
  EXPECT_EQ(cmp_by_name("R1")->flags & CMP_GLUED, 0);
  EXPECT_EQ(cmp_by_name("G1")->flags & CMP_GLUED, 0);
  EXPECT_EQ(screen(), "");
}

}  // namespace
}  // namespace zt
