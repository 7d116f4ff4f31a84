// Moving component texts with the cursor: the nearest shown text, offsets in
// the component's frame, quarter turns with the middle button, cancelling,
// no text found (error 20), the drag of one given component, and the key and
// screen left as they were.
#include "engine/ui/cmp_text_move.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/db/cmp.h"
#include "engine/db/design.h"
#include "engine/db/dump.h"
#include "engine/db/shape.h"
#include "engine/disp/cmp_draw.h"
#include "engine/disp/disp_state.h"
#include "engine/edit/edit_record.h"
#include "engine/engine_life.h"
#include "engine/ui/component_mode.h"
#include "engine/ui/modes.h"
#include "host/evq.h"
#include "libs/graph/trig.h"
#include "support/engine/board_builder.h"
#include "support/engine/check_boards.h"
#include "support/engine/flag_oracle.h"
#include "support/engine/screen_check.h"
#include "support/engine/scripted_engine_backend.h"
#include "support/engine/session.h"

namespace zt {
namespace {

int no_key(int) { return 0; }

class CmpTextMove : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_start();
    design_new();
    b = check_tech();
    grid_size = 100;
    b.shape({"SQ",
             {{"1", TH, -30, 0}, {"2", TH, 30, 0}},
             {{-50, -50}, {50, -50}, {50, 50}, {-50, 50}, {-50, -50}},
             {},
             {}});
    part("R1", 0, 0, 0);
    part("U1", 1000, 1000, 5760);
    disp_flag_set(DISP_CMP_VALUE, 1);
    ui.set_view_mapping(-1200, -1200, 1000);
    ui.paint();
  }
  void TearDown() override {
    cmp_text_move_reset();
    engine_exit(0);
  }

  // A part with its name 100 above and its value 100 below the origin.
  void part(const char* name, int32_t x, int32_t y, int rotation) {
    b.component(name, "SQ", x, y, rotation, "10k");
    cmp_rec* c = cmp_by_name(name);
    c->name_text = cmp_text{0, 100, 0, 80, 60, 100};
    c->alias_text = cmp_text{0, -100, 0, 80, 60, 100};
  }

  // Whether code 514 is unbound (checked by binding and unbinding it).
  static bool middle_unbound() {
    const keypre_handler h = key_bind(KEY_MBUTTON, no_key);
    key_bind(KEY_MBUTTON, h);
    return h == nullptr;
  }

  static std::string texts(const char* name) {
    const cmp_rec* c = cmp_by_name(name);
    auto one = [](const cmp_text& t) {
      return "(" + std::to_string(t.x) + "," + std::to_string(t.y) + ")@" + std::to_string(t.angle);
    };
    return one(c->name_text) + " " + one(c->alias_text);
  }

  bool status_shows(const command_session& s, const std::string& text) {
    for (const shown_message& m : s.messages())
      if (m.text.find(text) != std::string::npos) return true;
    return false;
  }

  scripted_engine_backend ui;
  board_builder b;
};

TEST_F(CmpTextMove, TheNameIsDraggedAndTurnedThenTheCommandEnds) {
  command_session s(ui);
  cmp_text_saved_cursor during;
  ui.click(0, 200)  // nearest: R1's name at (0, 100)
      .run([&] { during = cmp_text_saved_cursor_get(); })
      .click(300, 200)   // placed
      .key(KEY_MBUTTON)  // a quarter turn, stored with the next point
      .click(400, 300)
      .key(KEY_ESC)   // the drag ends
      .key(KEY_ESC);  // the command ends
  EXPECT_EQ(s.run([] { return cmp_text_move_any(); }), 1);
  EXPECT_EQ(texts("R1"), "(400,300)@5760 (0,-100)@0");
  EXPECT_EQ(texts("U1"), "(0,100)@0 (0,-100)@0");
  EXPECT_TRUE(s.shown(MSG_MOVE_TEXT_PICK));
  EXPECT_TRUE(s.shown(MSG_MOVING_COMPONENT_TEXT, message_channel::status));
  EXPECT_TRUE(status_shows(s, "name orient    0"));
  EXPECT_TRUE(status_shows(s, "name orient   90"));
  EXPECT_TRUE(middle_unbound());
  // The cursor function the zoom keys put back: set during the drag, at the
  // text's anchor, and cleared at its end.
  EXPECT_EQ(during.fn, &cmp_text_crsh);
  EXPECT_EQ(during.x, 0);
  EXPECT_EQ(during.y, 100);
  EXPECT_EQ(cmp_text_saved_cursor_get().fn, nullptr);
  // The drag's end took its cursor graphics away; the command's end finds
  // nothing left to remove and says nothing about it.
  for (const std::string& t : ui.status_texts())
    EXPECT_EQ(t.find("not installed"), std::string::npos) << t;
  EXPECT_EQ(edit_depth(), 0);
  EXPECT_TRUE(no_borrowed_bit_left());
  EXPECT_EQ(screen_check(ui), "");
}

TEST_F(CmpTextMove, ATextOfAPartOnTheBottomSide) {
  // Bottom side, turned by 90 degrees: the name's offset (0, 100) lies at
  // (-100, 0) from the origin as on the top side.
  part("B1", -600, -600, 5760 - 23040);
  ui.paint();
  command_session s(ui);
  ui.click(-700, -600)
      .move(-500, -800)
      .rest(1000)  // the fuller drawing of the text at the cursor
      .key(KEY_MBUTTON)
      .click(-600, -800)
      .key(KEY_ESC)
      .key(KEY_ESC);
  EXPECT_EQ(s.run([] { return cmp_text_move_any(); }), 1);
  int32_t x = 0, y = -200;
  rotate_point(&x, &y, 5760 - 23040);
  int32_t ix = 0, iy = -200;
  rotate_point_inverse(&ix, &iy, 5760 - 23040);
  EXPECT_EQ(texts("B1"), "(" + std::to_string(ix) + "," + std::to_string(iy) + ")@5760 (0,-100)@0");
  EXPECT_EQ(screen_check(ui), "");
}

TEST_F(CmpTextMove, APointBetweenNameAndValuePicksTheName) {
  command_session s(ui);
  ui.click(0, 0).click(0, 500).key(KEY_ESC).key(KEY_ESC);
  EXPECT_EQ(s.run([] { return cmp_text_move_any(); }), 1);
  EXPECT_EQ(texts("R1"), "(0,500)@0 (0,-100)@0");
  // Nearer the value: the value moves.
  ui.click(0, -150).click(200, -300).key(KEY_ESC).key(KEY_ESC);
  EXPECT_EQ(s.run([] { return cmp_text_move_any(); }), 1);
  EXPECT_EQ(texts("R1"), "(0,500)@0 (200,-300)@0");
  EXPECT_TRUE(status_shows(s, "alias orient    0"));
  EXPECT_EQ(screen_check(ui), "");
}

TEST_F(CmpTextMove, OffsetsAreKeptInTheFrameOfATurnedPart) {
  // U1 stands at (1000, 1000) turned by 90 degrees: its name is at (900,
  // 1000). A point 100 to the right of the origin is (0, -100) in its frame.
  // (Smaller texts: the outline that the highlight draws again when it goes
  // would lie over the texts where they touch it.)
  for (cmp_text* t : {&cmp_by_name("U1")->name_text, &cmp_by_name("U1")->alias_text})
    t->height = t->width = 30;
  ui.paint();
  command_session s(ui);
  ui.click(900, 1000).click(1100, 1000).key(KEY_ESC).key(KEY_ESC);
  EXPECT_EQ(s.run([] { return cmp_text_move_any(); }), 1);
  EXPECT_EQ(texts("U1"), "(0,-100)@0 (0,-100)@0");
  EXPECT_EQ(screen_check(ui), "");
}

// The picked component stays highlighted while its text is placed, also
// when the view is painted again meanwhile (the front end serves a repaint
// while the command waits for the next point: the whole-view redraw the
// placement asks for with the ratsnest shown, or an exposed window); the
// highlight goes when the text's drag ends, leaving nothing white behind.
TEST_F(CmpTextMove, ARepaintDuringTheDragLeavesNoHighlightBehind) {
  cmp_rec* u1 = cmp_by_name("U1");
  for (cmp_text* t : {&u1->name_text, &u1->alias_text}) t->height = t->width = 30;
  for (int ratsnest : {0, 1}) {
    SCOPED_TRACE(ratsnest);
    disp_flag_set(DISP_RATSNEST, ratsnest);
    ui.paint();
    command_session s(ui);
    cmp_rec* during = nullptr;
    ui.click(900, 1000)  // U1's name
        .click(1100, 1000 + 100 * ratsnest)
        .run([&] {
          ui.paint();
          during = cmp_highlighted();
        })
        .key(KEY_ESC)   // the drag ends
        .key(KEY_ESC);  // the command ends
    EXPECT_EQ(s.run([] { return cmp_text_move_any(); }), 1);
    EXPECT_EQ(during, u1);
    EXPECT_EQ(cmp_highlighted(), nullptr);
    screen_check_options o;
    o.image_name = "cmp_text_repaint_" + std::to_string(ratsnest);
    EXPECT_EQ(screen_check(ui, o), "");
  }
}

TEST_F(CmpTextMove, FourQuarterTurnsComeBackToTheStart) {
  command_session s(ui);
  ui.click(0, 100)
      .keys({KEY_MBUTTON, KEY_MBUTTON, KEY_MBUTTON, KEY_MBUTTON})
      .click(0, 200)
      .key(KEY_ESC)
      .key(KEY_ESC);
  EXPECT_EQ(s.run([] { return cmp_text_move_any(); }), 1);
  EXPECT_EQ(cmp_text_angle_get(), 0);
  EXPECT_EQ(texts("R1"), "(0,200)@0 (0,-100)@0");
  for (const char* t : {"name orient   90", "name orient  180", "name orient  270"})
    EXPECT_TRUE(status_shows(s, t)) << t;
  EXPECT_EQ(screen_check(ui), "");
}

TEST_F(CmpTextMove, CancelAtTheFirstPointChangesNothing) {
  const std::string before = dump_design();
  command_session s(ui);
  ui.key(KEY_ESC);
  EXPECT_EQ(s.run([] { return cmp_text_move_any(); }), 1);
  EXPECT_EQ(dump_design(), before);
  EXPECT_TRUE(middle_unbound());
  EXPECT_EQ(screen_check(ui), "");
}

TEST_F(CmpTextMove, NoTextShownIsErrorTwenty) {
  disp_flag_set(DISP_CMP_REFDES, 0);
  disp_flag_set(DISP_CMP_VALUE, 0);
  ui.paint();
  const std::string before = dump_design();
  command_session s(ui);
  ui.click(0, 100);
  EXPECT_EQ(s.run([] { return cmp_text_move_any(); }), 0);
  EXPECT_TRUE(s.shown(ERR_NO_TEXT_HERE, message_channel::box));
  EXPECT_EQ(dump_design(), before);
  EXPECT_TRUE(middle_unbound());
  EXPECT_EQ(screen_check(ui), "");
}

TEST_F(CmpTextMove, TheMiddleButtonsBindingIsGivenBack) {
  key_bind(KEY_MBUTTON, no_key);
  command_session s(ui);
  ui.key(KEY_ESC);
  s.run([] { return cmp_text_move_any(); });
  EXPECT_EQ(key_bind(KEY_MBUTTON, nullptr), &no_key);
}

TEST_F(CmpTextMove, TheDragOfOneGivenPartTakesOnlyItsTexts) {
  cmp_rec* u1 = cmp_by_name("U1");
  cmp_highlight(u1, 1);
  command_session s(ui);
  // Next to R1's name, yet U1's text nearest the point is taken: its name
  // at (900, 1000).
  ui.click(0, 100).click(1200, 800).key(KEY_ESC).key(KEY_ESC);
  EXPECT_EQ(s.run([u1] { return cmp_text_move_of(u1); }), 1);
  EXPECT_EQ(texts("U1"), "(-200,-200)@0 (0,-100)@0");
  EXPECT_EQ(texts("R1"), "(0,100)@0 (0,-100)@0");
  cmp_unhighlight(u1, 1);
  EXPECT_EQ(screen_check(ui), "");
}

}  // namespace
}  // namespace zt
