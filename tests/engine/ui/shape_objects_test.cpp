// The shape editor's object pick and its Edit commands on a work area loaded
// directly: the pick's kind mask, its "on it" priority and first-found ties,
// the range of the pick; Edit Change and Delete with nothing there; a pad
// deleted from a temporary copy; moving and turning the name and alias texts
// and changing them through the text dialog (the line in tens of per mille).
// Each case compares the work area, and the editor's view on the surface
// with a fresh drawing of it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "engine/db/design.h"
#include "engine/db/shape.h"
#include "engine/edit/shape_editor.h"
#include "engine/edit/shape_editor_ops.h"
#include "engine/edit/shape_pins.h"
#include "engine/engine_life.h"
#include "engine/ui/dialog_backend.h"
#include "engine/ui/modes.h"
#include "engine/ui/shape_mode.h"
#include "host/crsh.h"
#include "host/evq.h"
#include "libs/rtl/str.h"
#include "support/engine/board_builder.h"
#include "support/engine/check_boards.h"
#include "support/engine/screen_check.h"
#include "support/engine/scripted_engine_backend.h"
#include "support/engine/session.h"

namespace zt {
namespace {

int no_key(int) { return 0; }

bool middle_unbound() {
  const keypre_handler h = key_bind(KEY_MBUTTON, no_key);
  key_bind(KEY_MBUTTON, h);
  return h == nullptr;
}

std::string text_dump(const shape_work_text& t) {
  return "(" + std::to_string(t.x) + "," + std::to_string(t.y) + ") h " + std::to_string(t.height) +
         " w " + std::to_string(t.width) + " line " + std::to_string(t.line) + " angle " +
         std::to_string(t.angle);
}

std::string work_dump() {
  shape_rec* s = shape_pack("WORK");
  std::string out = shape_dump(s);
  shape_rec_free(s);
  return out;
}

shape_pin pad(int32_t x, int32_t y) {
  shape_pin p{};
  p.pad_code = TH;
  p.layers = 0xFFFFFFFFu;
  p.x = x;
  p.y = y;
  return p;
}

class ShapeObjects : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_start();
    design_new();
    b = check_tech();
    grid_size = 10;
    shape_work_alloc();
    shape_work_clear();
    ASSERT_EQ(shape_work_name_set("T1"), 0);
    str_copy(shp_edit_name, "T1");
    shape_pin_defaults();
    shape_edit_modified = 0;
    // A square outline, two pads, an arc right of it, the texts above and below.
    const int32_t square[][2] = {{-200, -200}, {200, -200}, {200, 200}, {-200, 200}, {-200, -200}};
    for (int i = 0; i < 5; ++i)
      ASSERT_EQ(shape_work_point_add(square[i][0], square[i][1], i == 0), 0);
    ASSERT_EQ(shape_work_pin_add(pad(-100, 0), "1"), 0);
    ASSERT_EQ(shape_work_pin_add(pad(100, 0), "2"), 0);
    ASSERT_EQ(shape_work_arc_add(shape_arc{500, 0, 50, 0, 23040}), 0);
    shape_work_name_text = {0, 300, 60, 50, 125, 0};
    shape_work_alias_text = {0, -300, 60, 50, 100, 0};
    // The view shows the work area as the editor draws it.
    shape_edit_active = 1;
    previous_redraw = redraw_callback_set(shape_view_redraw_rect);
    ui.set_view_mapping(-1200, -1200, 1000);
    ui.paint();
  }
  void TearDown() override {
    redraw_callback_set(previous_redraw);
    shape_edit_active = 0;
    shape_pins_reset();
    shape_objects_reset();
    shp_edit_name[0] = '\0';
    engine_exit(0);
  }

  // A point inside a text's box: its centre.
  static void box_centre(int which, int32_t* x, int32_t* y) {
    int32_t b[4];
    shape_text_box(which, shape_text_of(which), b);
    *x = (b[0] + b[2]) / 2;
    *y = (b[1] + b[3]) / 2;
  }

  scripted_engine_backend ui;
  board_builder b;
  redraw_fn previous_redraw = nullptr;
};

TEST_F(ShapeObjects, ThePickByMaskOnItFirstAndFirstFound) {
  int32_t nx, ny;
  box_centre(SHAPE_TEXT_NAME, &nx, &ny);
  // A pad right beside the name text's centre and one 5 units off the
  // outline's right edge.
  ASSERT_EQ(shape_work_pin_add(pad(nx, ny + 5), "3"), 0);
  ASSERT_EQ(shape_work_pin_add(pad(200, 55), "4"), 0);
  const int all =
      SHAPE_OBJ_ARC | SHAPE_OBJ_VERTEX | SHAPE_OBJ_PAD | SHAPE_OBJ_NAME | SHAPE_OBJ_ALIAS;
  struct pick_case {
    const char* what;
    int32_t x, y;
    int mask;
    int kind;
    void* object;
  };
  const pick_case cases[] = {
      {"inside the name box beats a nearer pad centre", nx, ny, all, SHAPE_OBJ_NAME,
       &shape_work_name_text},
      {"without texts the pad", nx, ny, SHAPE_OBJ_PAD | SHAPE_OBJ_VERTEX, SHAPE_OBJ_PAD,
       &shape_work_pads[2]},
      {"equidistant pads: the first in pin order", 0, 0, all, SHAPE_OBJ_PAD, &shape_work_pads[0]},
      {"on a segment beats a pad 5 away: the nearer vertex", 200, 50, all, SHAPE_OBJ_VERTEX,
       &shape_work_points[2]},
      {"the same point for pads only", 200, 50, SHAPE_OBJ_PAD, SHAPE_OBJ_PAD, &shape_work_pads[3]},
      {"a segment's far half hands over its other end", 200, -150, SHAPE_OBJ_VERTEX,
       SHAPE_OBJ_VERTEX, &shape_work_points[1]},
      {"on the arc", 550, 0, all, SHAPE_OBJ_ARC, &shape_work_arcs[0]},
      {"near the arc but on nothing", 560, 0, all, SHAPE_OBJ_ARC, &shape_work_arcs[0]},
      {"the alias text", 0, -300, all, SHAPE_OBJ_ALIAS, &shape_work_alias_text},
      {"beyond the pick range", 50000, 50000, all, 0, nullptr},
  };
  for (const pick_case& c : cases) {
    SCOPED_TRACE(c.what);
    int kind = -1;
    EXPECT_EQ(shape_obj_at(c.x, c.y, c.mask, &kind), c.object);
    EXPECT_EQ(kind, c.kind);
  }
}

TEST_F(ShapeObjects, NothingToPickInAnEmptyWorkArea) {
  shape_work_clear();
  int kind = -1;
  EXPECT_EQ(shape_obj_at(0, 0, SHAPE_OBJ_ARC | SHAPE_OBJ_VERTEX | SHAPE_OBJ_PAD, &kind), nullptr);
  EXPECT_EQ(kind, 0);
  // A lone point starts a stroke: no segment.
  ASSERT_EQ(shape_work_point_add(0, 0, true), 0);
  EXPECT_EQ(shape_obj_at(0, 0, SHAPE_OBJ_VERTEX, &kind), nullptr);
  shape_work_free();
  EXPECT_EQ(shape_obj_at(0, 0, 31, &kind), nullptr);
  EXPECT_EQ(kind, 0);
}

TEST_F(ShapeObjects, ChangeAndDeleteWithNothingThereEndWithError92) {
  const std::string before = work_dump();
  struct command_case {
    const char* what;
    int (*command)();
    message_id<> prompt;
  };
  const command_case cases[] = {
      {"change", shape_change_cmd, MSG_CHANGE_PICK_PAD_OR_TEXT},
      {"delete", shape_delete_obj_cmd, MSG_DELETE_PICK_OBJECT},
  };
  for (const command_case& c : cases) {
    SCOPED_TRACE(c.what);
    command_session s(ui);
    ui.click(50000, 50000);  // the command ends here: no second point is read
    EXPECT_EQ(s.run(c.command), 1);
    EXPECT_TRUE(s.shown(c.prompt));
    EXPECT_TRUE(s.shown(ERR_NOTHING_TO_CHANGE));
  }
  EXPECT_EQ(work_dump(), before);
  EXPECT_EQ(screen_check(ui), "");
}

TEST_F(ShapeObjects, DeletingAPadOfATemporaryCopySaysSo) {
  struct copy_case {
    const char* stored_as;
    bool told;
  };
  const copy_case cases[] = {{"T1!0", true}, {"T1", false}};
  for (const copy_case& c : cases) {
    SCOPED_TRACE(c.stored_as);
    ASSERT_EQ(shape_work_name_set(c.stored_as), 0);
    const int count = shape_work_pad_count;
    command_session s(ui);
    ui.click(-100, 0).yes().key(KEY_ESC);
    EXPECT_EQ(s.run([] { return shape_delete_obj_cmd(); }), 1);
    EXPECT_EQ(s.shown(MSG_DELETING_SHAPE_COPY_PAD, message_channel::status), c.told);
    EXPECT_EQ(shape_work_pad_count, count - 1);
  }
  EXPECT_EQ(shape_work_pad_count, 0);
  EXPECT_EQ(shape_pin1_get(), -1);
  EXPECT_EQ(work_dump(),
            "shape \"WORK\" extent 0 0 0 0 points 5 pins 0 arcs 1 atts 0\n"
            "name_text x 0 y 300 h 60 w 50 line 125 angle 0\n"
            "alias_text x 0 y -300 h 60 w 50 line 100 angle 0\n"
            "point 0 -200 -200 up\n"
            "point 1 200 -200\n"
            "point 2 200 200\n"
            "point 3 -200 200\n"
            "point 4 -200 -200\n"
            "arc 0 centre 500 0 r 50 start 0 sweep 23040\n");
  EXPECT_EQ(screen_check(ui), "");
}

TEST_F(ShapeObjects, EditChangeOfTheTextsThroughTheirDialog) {
  // Unchanged, the line comes back in tens of per mille: 125 -> 120.
  int32_t nx, ny;
  box_centre(SHAPE_TEXT_NAME, &nx, &ny);
  std::string shown_title;
  int shown_line = -1;
  {
    command_session s(ui);
    ui.click(nx, ny)
        .change_text([&](change_text_fields& f) {
          shown_title = f.title;
          shown_line = f.thickness;
        })
        .key(KEY_ESC);
    EXPECT_EQ(s.run([] { return shape_change_cmd(); }), 1);
  }
  EXPECT_EQ(shown_title, "T1");
  EXPECT_EQ(shown_line, 12);
  EXPECT_EQ(text_dump(shape_work_name_text), "(0,300) h 60 w 50 line 120 angle 0");
  EXPECT_EQ(shape_edit_modified, 1);

  // New values; out-of-range ones kept to what the text fields hold.
  struct change_case {
    const char* what;
    int height, width, thickness;
    double degrees;
    const char* after;
  };
  const change_case cases[] = {
      {"sizes and a turn", 80, 40, 15, 90, "(0,-300) h 80 w 40 line 150 angle 5760"},
      {"bottom side", 80, 40, 15, -90, "(0,-300) h 80 w 40 line 150 angle -5760"},
      {"out of range", -5, 70000, 30, 0, "(0,-300) h 0 w 32767 line 250 angle 0"},
  };
  for (const change_case& c : cases) {
    SCOPED_TRACE(c.what);
    command_session s(ui);
    ui.change_text([&](change_text_fields& f) {
      shown_title = f.title;
      f.height = c.height;
      f.width = c.width;
      f.thickness = c.thickness;
      f.angle_deg = c.degrees;
    });
    EXPECT_EQ(s.run([] { return shape_alias_change(); }), 1);
    EXPECT_EQ(shown_title, "ALIAS");
    EXPECT_EQ(text_dump(shape_work_alias_text), c.after);
  }
  // Cancelled: nothing changes.
  const std::string before = work_dump();
  command_session s(ui);
  ui.cancel(engine_dialog::change_text);
  EXPECT_EQ(s.run([] { return shape_name_change(); }), 0);
  EXPECT_EQ(work_dump(), before);
  EXPECT_EQ(screen_check(ui), "");
}

TEST_F(ShapeObjects, EditMoveDragsAndTurnsTheNameText) {
  int32_t nx, ny;
  box_centre(SHAPE_TEXT_NAME, &nx, &ny);
  const keypre_handler f8 = key_bind(key_f(8), no_key);
  key_bind(key_f(8), f8);
  int cursor_count = 0;
  keypre_handler during = nullptr;
  command_session s(ui);
  ui.click(nx, ny)       // the name text
      .key(KEY_MBUTTON)  // turned by -90 degrees
      .key(key_f(8))     // zoomed in: the ghost and the rubber line come back
      .run([&] {
        cursor_count = crsh_count();
        during = key_bind(key_f(8), no_key);
        key_bind(key_f(8), during);
      })
      .click(300, 400)   // placed
      .click(-300, 400)  // placed again, the turn kept
      .key(KEY_ESC)      // the drag ends
      .key(KEY_ESC);     // the command ends
  std::string want = work_dump();
  const std::string old_line = "name_text x 0 y 300 h 60 w 50 line 125 angle 0\n";
  ASSERT_NE(want.find(old_line), std::string::npos);
  want.replace(want.find(old_line), old_line.size(),
               "name_text x -300 y 400 h 60 w 50 line 125 angle 17280\n");
  EXPECT_EQ(s.run([] { return shape_move_cmd(); }), 1);
  EXPECT_EQ(work_dump(), want);
  EXPECT_TRUE(s.shown(MSG_MOVE_PICK_OBJECT));
  EXPECT_TRUE(s.shown(MSG_NAME_TEXT_NEW_POSITION));
  EXPECT_EQ(text_dump(shape_work_name_text), "(-300,400) h 60 w 50 line 125 angle 17280");
  EXPECT_EQ(text_dump(shape_work_alias_text), "(0,-300) h 60 w 50 line 100 angle 0");
  EXPECT_EQ(shape_edit_modified, 1);
  EXPECT_TRUE(middle_unbound());
  EXPECT_EQ(cursor_count, 2);
  EXPECT_NE(during, f8);
  EXPECT_NE(during, nullptr);
  const keypre_handler after = key_bind(key_f(8), no_key);
  key_bind(key_f(8), after);
  EXPECT_EQ(after, f8);
  EXPECT_EQ(screen_check(ui), "");
}

TEST_F(ShapeObjects, TurningTheAliasTextKeepsItsSide) {
  struct turn_case {
    int angle, turned;
  };
  const turn_case cases[] = {
      {0, 17280}, {5760, 0}, {-5760, -11520}, {-17280, -23040}, {-23040, -5760}};
  for (const turn_case& c : cases) {
    SCOPED_TRACE(c.angle);
    shape_work_alias_text.angle = c.angle;
    ui.paint();
    command_session s(ui);
    ui.key(KEY_MBUTTON).click(0, -400).key(KEY_ESC);
    EXPECT_EQ(s.run([] { return shape_alias_move(); }), 1);
    EXPECT_TRUE(s.shown(MSG_VALUE_TEXT_NEW_POSITION));
    EXPECT_EQ(shape_work_alias_text.angle, c.turned);
    EXPECT_EQ(shape_work_alias_text.y, -400);
    EXPECT_EQ(screen_check(ui), "");
  }
}

TEST_F(ShapeObjects, EditMoveOfAPadAndTheTextMarks) {
  command_session s(ui);
  ui.click(100, 0).click(100, 100).key(KEY_ESC).key(KEY_ESC);
  EXPECT_EQ(s.run([] { return shape_move_cmd(); }), 1);
  EXPECT_EQ(shape_work_pads[1].x, 100);
  EXPECT_EQ(shape_work_pads[1].y, 100);
  EXPECT_TRUE(s.shown(MSG_PAD_NAME, message_channel::status));
  // The info dialog's text highlight: on changes the view, off restores it.
  shape_text_mark(SHAPE_TEXT_NAME, 1);
  EXPECT_NE(screen_compare(ui).differing, 0);
  ui.paint();
  shape_text_mark(SHAPE_TEXT_ALIAS, 1);
  shape_text_mark(SHAPE_TEXT_ALIAS, 0);
  EXPECT_EQ(screen_check(ui), "");
}

// The info dialog's highlight pairs: each mark changes the view (the
// comparison leaves a fresh redraw) and its second half restores it; the pad's mark is the same
// cross the pad commands draw, and a text's mark comes off where it went on even when the text
// moved between.
TEST_F(ShapeObjects, HighlightPairsOfEveryKind) {
  struct mark_case {
    const char* what;
    void (*mark)(int on);
  };
  const mark_case cases[] = {
      {"pad", [](int on) { shp_pad_mark(&shape_work_pads[0], on); }},
      {"outline point", [](int on) { shp_vertex_mark(&shape_work_points[1], on); }},
      {"arc", [](int on) { shp_arc_mark(&shape_work_arcs[0], on); }},
      {"name text", shp_name_mark},
      {"alias text", shp_alias_mark},
      {"name text by its ui name", [](int on) { shape_text_mark(SHAPE_TEXT_NAME, on); }},
  };
  for (const mark_case& c : cases) {
    SCOPED_TRACE(c.what);
    c.mark(1);
    EXPECT_NE(screen_compare(ui).differing, 0);
    c.mark(1);
    c.mark(0);
    EXPECT_EQ(screen_check(ui), "");
  }
  // The cross of the pad commands and the info mark draw the same pixels.
  shape_pin_cross(&shape_work_pads[0]);
  shp_pad_mark(&shape_work_pads[0], 0);
  EXPECT_EQ(screen_check(ui), "");
  // A pointer that is no pad of the work area draws nothing.
  shape_pin stray{};
  shp_pad_mark(&stray, 1);
  EXPECT_EQ(screen_check(ui), "");
  // The text's values changed while marked (the view not yet redrawn): the
  // mark still comes off where it went on.
  shp_alias_mark(1);
  shape_work_alias_text.x += 200;
  shp_alias_mark(0);
  shape_work_alias_text.x -= 200;
  EXPECT_EQ(screen_check(ui), "");
}

}  // namespace
}  // namespace zt
