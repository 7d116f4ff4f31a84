// The shape editor as a mode: the key table and the view on entering and
// leaving; opening shapes by name and by pointing at a component (the
// temporary copy and its name bounds); storing: a new shape, a changed shape
// that components use (every user follows with its nets, or the picked
// component alone), leaving without a change; the origin; deleting shapes;
// the outline commands run from scripts; a shape made in the editor written
// to a text library and read back. Sessions end with the screen-consistency
// check and a comparison of the canonical dump.
#include "engine/ui/shape_mode.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/db/cmp.h"
#include "engine/db/cmp_pads.h"
#include "engine/db/design.h"
#include "engine/db/dump.h"
#include "engine/db/host_glue.h"
#include "engine/db/nets.h"
#include "engine/db/pads.h"
#include "engine/db/shape.h"
#include "engine/db/units.h"
#include "engine/disp/disp_state.h"
#include "engine/edit/edit_record.h"
#include "engine/edit/shape_editor.h"
#include "engine/edit/shape_editor_ops.h"
#include "engine/edit/shape_pins.h"
#include "engine/engine_life.h"
#include "engine/files/shape_io.h"
#include "engine/files/shplib.h"
#include "engine/ui/modes.h"
#include "engine/ui/point_input.h"
#include "engine/ui/shape_mode.h"
#include "engine/ui/shape_mode_ops.h"
#include "host/crsh.h"
#include "host/evq.h"
#include "host/gfx.h"
#include "host/keypre.h"
#include "host/raster.h"
#include "libs/graph/trig.h"
#include "libs/pelib/msgcat.h"
#include "support/engine/board_builder.h"
#include "support/engine/check_boards.h"
#include "support/engine/flag_oracle.h"
#include "support/engine/screen_check.h"
#include "support/engine/scripted_engine_backend.h"
#include "support/engine/session.h"
#include "support/temp_dir.h"

namespace zt {
namespace {

screen_check_options mid_command() {
  screen_check_options o;
  o.command_ended = false;
  return o;
}

keypre_handler bound(int code) {
  const keypre_handler h = key_bind(code, nullptr);
  key_bind(code, h);
  return h;
}

struct pin_at {
  int32_t x, y;
  uint32_t net;
  bool operator==(const pin_at&) const = default;
};
std::vector<pin_at> pins_of(const char* name) {
  std::vector<pin_at> out;
  pad_array* a = cmp_pads_collect(cmp_by_name(name));
  for (const pad_handle* h : a->pads)
    out.push_back(h ? pin_at{h->x, h->y, h->pad->net} : pin_at{NO_POINT, NO_POINT, NO_NET});
  cmp_pads_release(a);
  return out;
}

std::string shape_of(const char* component) {
  const cmp_rec* c = cmp_by_name(component);
  return c && c->shape ? c->shape->name : "";
}

// The outline of the work area as text: "x,y" per point, '*' before a
// point that lifts the pen.
std::string outline_text() {
  std::string s;
  for (int i = 0; i < shape_work_point_count; ++i) {
    const shape_vertex& v = shape_work_points[i];
    if (!s.empty()) s += ' ';
    if (v.x & SHAPE_PEN_UP) s += '*';
    s += std::to_string(v.x & ~SHAPE_PEN_UP) + "," + std::to_string(v.y);
  }
  return s;
}

// The shipped library's DIP14 (U1, U2) and SOIC8 (U3, U4), each pair joined
// pin by pin by nets; the view shows -1000..2200 by -1000..1400.
class ShapeMode : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_start();
    grid_size = 60;  // the board of a new design is snapped to it
    design_new();
    b = check_tech();
    grid_size = 20;
    const std::string lib = source_path("resources/shapes/ZUROZATX.LIB");
    ASSERT_EQ(shp_load(lib.c_str(), "DIP14"), 0);
    ASSERT_EQ(shp_load(lib.c_str(), "SOIC8"), 0);
    ASSERT_EQ(net_new("A", 0), 0u);
    ASSERT_EQ(net_new("B", 0), 1u);
    b.component("U1", "DIP14", 0, 0).component("U2", "DIP14", 1200, 0);
    b.component("U3", "SOIC8", 0, 1000).component("U4", "SOIC8", 1200, 1000);
    b.pin_net("U1", 0, 0).pin_net("U2", 0, 0).pin_net("U1", 1, 1).pin_net("U2", 1, 1);
    b.pin_net("U3", 0, 0).pin_net("U4", 2, 1);
    ui.set_view_mapping(-1000, -1000, 1000);
    ui.paint();
    before = dump_design();
  }
  void TearDown() override {
    if (engine_mode == MODE_SHAPE) cmd_finish_call();
    engine_exit(0);
  }

  // Enters the mode and opens the shape through a scripted Shapes Edit.
  int open_typed(command_session& s, const char* name) {
    EXPECT_EQ(shape_mode_enter(), 1);
    ui.answer(name);
    return s.run([] { return shape_edit_prompt(); });
  }

  scripted_engine_backend ui;
  board_builder b;
  TempDir dir;
  std::string before;
};

TEST_F(ShapeMode, KeyTableAndViewOnEnteringAndLeaving) {
  const keypre_handler zoom_default[4] = {bound(key_f(7)), bound(key_f(8)), bound(key_f(9)),
                                          bound(key_f(10))};
  for (keypre_handler h : zoom_default) ASSERT_NE(h, nullptr);
  const redraw_fn board_redraw = redraw_callback();
  layer_visible_set(2, 0);
  board_unit_set(1);
  visual_grid_set(200);
  disp_flag_set(DISP_GRID, 1);
  const uint8_t flags[3] = {disp_flags[0], disp_flags[1], disp_flags[2]};

  engine_mode = MODE_TRACE;
  EXPECT_EQ(shape_mode_enter(), 0) << "another mode is on";
  EXPECT_EQ(engine_mode, MODE_TRACE);
  engine_mode = MODE_NONE;

  EXPECT_EQ(shape_mode_enter(), 1);
  EXPECT_EQ(engine_mode, MODE_SHAPE);
  EXPECT_EQ(shape_edit_active, 1);
  EXPECT_EQ(cmd_finish_get(), &shape_mode_exit);
  EXPECT_EQ(bound(key_f(7)), zoom_default[0]) << "no shape open yet: the design's keys";
  EXPECT_EQ(shape_mode_enter(), 1) << "already on";

  ASSERT_EQ(shape_edit("NEWONE"), 1);
  EXPECT_EQ(bound(key_f(7)), &shape_zoom_full_key);
  EXPECT_EQ(bound(key_f(8)), &shape_zoom_in_key);
  EXPECT_EQ(bound(key_f(9)), &shape_zoom_out_key);
  EXPECT_EQ(bound(key_f(10)), &shape_zoom_pan_key);
  EXPECT_EQ(bound(KEY_MBUTTON), nullptr);
  EXPECT_EQ(bound(key_f(5)), nullptr);
  EXPECT_EQ(cmd_finish_get(), &shape_editor_close) << "a command taking over closes the editor";
  EXPECT_EQ(redraw_callback(), &shape_view_redraw_rect);
  EXPECT_EQ(grid_size, 30);
  EXPECT_EQ(cursor_grid, 30);
  EXPECT_EQ(visual_grid_get(), 120);
  EXPECT_EQ(layer_visible_get(2), 1);
  EXPECT_EQ(board_unit_get(), 1) << "the design's unit at the first use";
  EXPECT_EQ(screen_check(ui, mid_command()), "");

  // The editor's settings change; another command takes over.
  grid_size = 40;
  visual_grid_set(160);
  board_unit_set(2);
  EXPECT_EQ(cmd_finish_call(), 1);
  EXPECT_EQ(engine_mode, MODE_NONE);
  EXPECT_EQ(shape_edit_active, 0);
  EXPECT_EQ(shape_work_points, nullptr) << "the work area is freed";
  for (int i = 0; i < 4; ++i) EXPECT_EQ(bound(key_f(7 + i)), zoom_default[i]) << "F" << 7 + i;
  EXPECT_EQ(redraw_callback(), board_redraw);
  EXPECT_EQ(grid_size, 20);
  EXPECT_EQ(cursor_grid, 20);
  EXPECT_EQ(visual_grid_get(), 200);
  EXPECT_EQ(layer_visible_get(2), 0);
  EXPECT_EQ(board_unit_get(), 1);
  EXPECT_EQ(disp_flags[0], flags[0]);
  EXPECT_EQ(disp_flags[1], flags[1]);
  EXPECT_EQ(disp_flags[2], flags[2]);
  EXPECT_EQ(ui.paint().Origin().x, -1000);
  EXPECT_EQ(screen_check(ui), "") << "the design is shown again";
  EXPECT_EQ(dump_design(), before) << "an unchanged new shape is not stored";

  // The editor keeps its own settings for the next use.
  ASSERT_EQ(shape_mode_enter(), 1);
  ASSERT_EQ(shape_edit("NEWONE"), 1);
  EXPECT_EQ(grid_size, 40);
  EXPECT_EQ(visual_grid_get(), 160);
  EXPECT_EQ(board_unit_get(), 2);
  shape_edit_finish();
  EXPECT_EQ(cmd_finish_get(), &shape_mode_exit) << "no shape open: leaving is all that is left";
  EXPECT_EQ(shape_mode_exit(), 1);
  EXPECT_EQ(grid_size, 20);
  EXPECT_TRUE(no_borrowed_bit_left());
}

TEST_F(ShapeMode, NewShapeDefaultsAndStoring) {
  ASSERT_EQ(shape_mode_enter(), 1);
  ASSERT_EQ(shape_edit("NEWONE"), 1);
  EXPECT_STREQ(shape_work_name, "NEWONE");
  EXPECT_EQ(shape_work_point_count + shape_work_pad_count + shape_work_arc_count, 0);
  const shape_work_text& n = shape_work_name_text;
  const shape_work_text& a = shape_work_alias_text;
  EXPECT_EQ((std::vector<int>{n.x, n.y, n.height, n.width, n.line, n.angle}),
            (std::vector<int>{0, 120, 60, 50, 100, 0}));
  EXPECT_EQ((std::vector<int>{a.x, a.y, a.height, a.width, a.line, a.angle}),
            (std::vector<int>{0, 240, 60, 50, 100, 0}));
  EXPECT_EQ(shape_edit_modified, 0);

  int32_t x = 0, y = 0;
  ASSERT_EQ(shape_line_start(&x, &y), 0);
  ASSERT_EQ(shape_segment_add(0, 0, 300, 0), 0);
  ASSERT_EQ(shape_arc_add(0, 0, 90, 0, 11520), 0);
  EXPECT_EQ(shape_edit_modified, 1);
  EXPECT_EQ(screen_check(ui, mid_command()), "");
  const uint64_t marks = edit_stats_get().marks;
  EXPECT_EQ(shape_edit_finish(), 0);
  ASSERT_NE(find_shape("NEWONE"), nullptr);
  EXPECT_EQ(find_shape("NEWONE")->vertex_count, 2);
  EXPECT_EQ(find_shape("NEWONE")->arc_count, 1);
  EXPECT_EQ(shape_mode_exit(), 1);
  EXPECT_GT(edit_stats_get().marks, marks);
  EXPECT_EQ(edit_stats_get().last_mask & (OBJ_SHP | OBJ_PAD | OBJ_BOARD),
            OBJ_SHP | OBJ_PAD | OBJ_BOARD)
      << "leaving after a shape was opened marks shapes, pads and the outline";
  EXPECT_EQ(screen_check(ui), "");
}

// Editing DIP14 (used by U1 and U2) by name: the copy DIP14!0 (DIP14!1 when
// that name is taken); after Yes both components carry the new DIP14, their
// pins keep their places and nets, and no copy is left.
TEST_F(ShapeMode, ChangedShapeInUseByNameMovesEveryUser) {
  // A shape of the copy's name that is no copy.
  auto take_copy_name = [] {
    shape_work_load(find_shape("SOIC8"));
    shape_store("DIP14!0");
  };
  for (const bool taken : {false, true}) {
    SCOPED_TRACE(taken ? "DIP14!0 taken" : "plain");
    TearDown();
    SetUp();
    if (taken) {
      take_copy_name();
      before = dump_design();
    }
    const std::vector<pin_at> u1 = pins_of("U1"), u2 = pins_of("U2");
    command_session s(ui);
    ASSERT_EQ(open_typed(s, "DIP14"), 1);
    EXPECT_STREQ(shape_work_name, taken ? "DIP14!1" : "DIP14!0");
    EXPECT_STREQ(shp_edit_name, "DIP14");
    EXPECT_EQ(shape_of("U1"), "DIP14") << "the users stay until the copy is stored";
    ASSERT_NE(find_shape(shape_work_name), nullptr);

    // A new outline stroke, then finishing with Yes.
    ui.click(-600, -600).click(600, -600).key(KEY_ESC).key(KEY_ESC);
    routing_angle_set(2);
    s.run([] { return shape_line_cmd(); });
    EXPECT_EQ(screen_check(ui, mid_command()), "");
    const int points = shape_work_point_count;
    ui.yes();
    s.run([] { return shape_edit_finish(); });
    EXPECT_TRUE(s.shown(MSG_STORE_CHANGED_SHAPE));
    EXPECT_FALSE(s.shown(MSG_CHANGE_EVERY_COMPONENT)) << "chosen by name while in use";
    EXPECT_EQ(shape_of("U1"), "DIP14");
    EXPECT_EQ(shape_of("U2"), "DIP14");
    EXPECT_EQ(find_shape(taken ? "DIP14!1" : "DIP14!0"), nullptr) << "no copy left";
    ASSERT_NE(find_shape("DIP14"), nullptr);
    EXPECT_EQ(find_shape("DIP14")->vertex_count, points);
    EXPECT_EQ(cmp_by_name("U1")->shape, find_shape("DIP14"));
    EXPECT_EQ(pins_of("U1"), u1);
    EXPECT_EQ(pins_of("U2"), u2);
    EXPECT_EQ(shape_mode_exit(), 1);
    EXPECT_EQ(screen_check(ui), "");

    EXPECT_TRUE(no_borrowed_bit_left());
    if (taken) {
      EXPECT_NE(find_shape("DIP14!0"), nullptr) << "a shape of its own, untouched";
      EXPECT_EQ(find_shape("DIP14!1"), nullptr);
    }

    // The same change stored straight over DIP14 on a fresh design gives
    // the same design.
    const std::string edited = dump_design();
    ASSERT_NE(edited, before);
    TearDown();
    SetUp();
    if (taken) take_copy_name();
    shape_work_load(find_shape("DIP14"));
    shape_work_point_add(-600, -600, true);
    shape_work_point_add(600, -600, false);
    shape_edit_active = 1;
    shape_store("DIP14");
    shape_edit_active = 0;
    EXPECT_EQ(dump_design(), edited);
  }
}

// Pointing at U3 (SOIC8, also used by U4), changing it, Yes and then No to
// every component: U3 alone carries the copy SOIC8!0, U4 keeps SOIC8.
TEST_F(ShapeMode, PickedComponentAloneTakesTheCopy) {
  const std::vector<pin_at> u3 = pins_of("U3");
  const std::string soic8 = shape_dump(find_shape("SOIC8"));
  command_session s(ui);
  ASSERT_EQ(shape_mode_enter(), 1);
  ui.click(0, 1000);
  ASSERT_EQ(s.run([] { return shape_edit_prompt(); }), 1);
  EXPECT_STREQ(shape_work_name, "SOIC8!0");
  EXPECT_STREQ(shape_session.picked, "U3");
  EXPECT_EQ(shape_session.chosen_in_use, 0);
  ASSERT_EQ(shape_arc_add(0, 0, 60, 0, 23040), 0);
  ui.yes().no();
  s.run([] { return shape_edit_finish(); });
  EXPECT_TRUE(s.shown(MSG_CHANGE_EVERY_COMPONENT));
  EXPECT_EQ(shape_of("U3"), "SOIC8!0");
  EXPECT_EQ(shape_of("U4"), "SOIC8");
  EXPECT_EQ(shape_dump(find_shape("SOIC8")), soic8);
  EXPECT_EQ(find_shape("SOIC8!0")->arc_count, find_shape("SOIC8")->arc_count + 1);
  EXPECT_EQ(pins_of("U3"), u3) << "pins in place, nets kept";
  EXPECT_EQ(shape_mode_exit(), 1);
  EXPECT_EQ(screen_check(ui), "");

  // The same as storing the copy and giving it to U3 on a fresh design.
  const std::string edited = dump_design();
  TearDown();
  SetUp();
  shape_work_load(find_shape("SOIC8"));
  shape_work_arc_add({0, 0, 60, 0, 23040});
  ASSERT_EQ(shape_work_name_set("SOIC8!0"), 0);
  shape_edit_active = 1;
  shape_store("SOIC8!0");
  shape_edit_active = 0;
  ASSERT_EQ(cmp_change_shape(cmp_by_name("U3"), find_shape("SOIC8!0"), 0, 0), 0);
  EXPECT_EQ(dump_design(), edited);
}

// Leaving without a change frees the copy and stores nothing; No to the
// store question frees it too.
TEST_F(ShapeMode, CopyDroppedWhenUnchangedOrRefused) {
  const std::string shapes_before = dump_shapes();
  command_session s(ui);
  ASSERT_EQ(open_typed(s, "DIP14"), 1);
  ASSERT_NE(find_shape("DIP14!0"), nullptr);
  s.run([] { return shape_edit_finish(); });
  EXPECT_TRUE(s.messages().empty()) << "no question for an unchanged copy";
  EXPECT_EQ(find_shape("DIP14!0"), nullptr);
  EXPECT_EQ(dump_shapes(), shapes_before);

  ui.answer("DIP14");
  ASSERT_EQ(s.run([] { return shape_edit_prompt(); }), 1) << "the next shape in the same mode";
  int32_t x = 0, y = 0;
  shape_line_start(&x, &y);
  shape_segment_add(0, 0, 120, 0);
  ui.no();
  s.run([] { return shape_edit_finish(); });
  EXPECT_EQ(find_shape("DIP14!0"), nullptr);
  EXPECT_EQ(shape_mode_exit(), 1);
  EXPECT_EQ(dump_design(), before);
  EXPECT_EQ(screen_check(ui), "");
}

// A component that cannot take the new shape: nothing changes and the
// edited shape stays under its temporary name (the sound form of the
// migration, which never frees a shape a component still uses).
TEST_F(ShapeMode, MigrationThatDoesNotFitChangesNothing) {
  command_session s(ui);
  ASSERT_EQ(open_typed(s, "DIP14"), 1);
  // The pins moved so far that U1 takes the shape but U2 would leave the
  // working area: U1 is put back too.
  for (int i = 0; i < shape_work_pad_count; ++i) shape_work_pads[i].x += 26000;
  shape_edit_modified = 1;
  ui.yes();
  s.run([] { return shape_edit_finish(); });
  EXPECT_TRUE(s.shown(ERR_POSITION_TAKEN));
  EXPECT_EQ(shape_of("U1"), "DIP14");
  EXPECT_EQ(shape_of("U2"), "DIP14");
  ASSERT_NE(find_shape("DIP14!0"), nullptr) << "the edited shape is kept";
  EXPECT_EQ(shape_mode_exit(), 1);
  shp_free(find_shape("DIP14!0"));
  EXPECT_EQ(dump_design(), before);
}

TEST_F(ShapeMode, TemporaryNamesStayWithinTheField) {
  struct row {
    const char* name;
    const char* taken;  // a shape stored under this name first ("" none)
    const char* temp;   // "" refused
  } rows[] = {
      {"DIP14", "", "DIP14!0"},
      {"DIP14", "DIP14!0", "DIP14!1"},
      {"ABCDEFGHIJKLMNOPQR", "", "ABCDEFGHIJKLMNOPQR!0"},  // 18 + 2 = 20
      {"ABCDEFGHIJKLMNOPQRS", "", ""},                     // 19 + 2 > 20
      {"ABCDEFGHIJKLMNOPQR!9", "", "ABCDEFGHIJKLMNOPQR!9"},
      {"ABCDEFGHIJKLMNOPQR!9", "ABCDEFGHIJKLMNOPQR!9", ""},  // "!10" does not fit
      {"ABCDEFGHIJKLMNOPQ!9", "ABCDEFGHIJKLMNOPQ!9", "ABCDEFGHIJKLMNOPQ!10"},
      {"X!7", "X!7", "X!8"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    shape_work_clear();
    if (*r.taken) shape_store(r.taken);
    EXPECT_EQ(shape_temp_name(r.name), r.temp);
    if (*r.taken) shp_free(find_shape(r.taken));
  }

  // A 19-character name in use is refused with the message; nothing opens.
  shape_work_clear();
  shape_store("ABCDEFGHIJKLMNOPQRS");
  b.component("U9", "ABCDEFGHIJKLMNOPQRS", -600, -600);
  before = dump_design();
  command_session s(ui);
  ASSERT_EQ(shape_mode_enter(), 1);
  ui.answer("ABCDEFGHIJKLMNOPQRS");
  EXPECT_EQ(s.run([] { return shape_edit_prompt(); }), 0);
  ASSERT_EQ(s.messages().size(), 2u);
  EXPECT_NE(s.messages()[1].text.find("maximum of 20 characters"), std::string::npos);
  EXPECT_EQ(shape_session.temp_copy, 0);
  EXPECT_EQ(shape_mode_exit(), 1);
  EXPECT_EQ(dump_design(), before);
}

// Picking the origin at (31, -45) moves everything by (-32, 46); the
// components using the shape keep their pins in place.
TEST_F(ShapeMode, OriginMovesTheShapeAndItsUsersFollow) {
  ASSERT_EQ(shape_mode_enter(), 1);
  ASSERT_EQ(shape_edit("NEWONE"), 1);
  shape_work_point_add(101, 40, true);
  shape_work_point_add(200, 40, false);
  shape_work_arc_add({10, 20, 30, 0, 5760});
  shape_work_pin_add({1, 0, 0xFFFFFFFFu, 60, 60}, "1");
  int32_t x = 31, y = -45;
  shape_origin_move(&x, &y);
  EXPECT_EQ(x, 32);
  EXPECT_EQ(y, -46);
  EXPECT_EQ(outline_text(), "*68,86 168,86") << "the pen-up bit kept";
  EXPECT_EQ(shape_work_arcs[0].cx, -22);
  EXPECT_EQ(shape_work_arcs[0].cy, 66);
  EXPECT_EQ(shape_work_pads[0].x, 28);
  EXPECT_EQ(shape_work_pads[0].y, 106);
  EXPECT_EQ(shape_work_name_text.x, -32);
  EXPECT_EQ(shape_work_name_text.y, 166);
  EXPECT_EQ(shape_work_alias_text.y, 286);
  EXPECT_EQ(shape_session.origin_dx, 32);
  shape_edit_finish();
  EXPECT_EQ(shape_mode_exit(), 1);

  // Through the command, on a shape that components use.
  const std::vector<pin_at> u1 = pins_of("U1"), u2 = pins_of("U2");
  const int32_t u1x = cmp_by_name("U1")->x, u1y = cmp_by_name("U1")->y;
  command_session s(ui);
  ASSERT_EQ(open_typed(s, "DIP14"), 1);
  ui.click(60, -90);
  EXPECT_EQ(s.run([] { return shape_origin_set(); }), 1);
  EXPECT_TRUE(s.shown(MSG_PICK_NEW_SHAPE_ORIGIN));
  EXPECT_EQ(screen_check(ui, mid_command()), "");
  ui.yes();
  s.run([] { return shape_edit_finish(); });
  EXPECT_EQ(cmp_by_name("U1")->x, u1x + 60);
  EXPECT_EQ(cmp_by_name("U1")->y, u1y - 90);
  EXPECT_EQ(pins_of("U1"), u1);
  EXPECT_EQ(pins_of("U2"), u2);
  EXPECT_EQ(find_shape("DIP14!0"), nullptr);
  EXPECT_EQ(shape_mode_exit(), 1);
  EXPECT_EQ(screen_check(ui), "");
}

TEST_F(ShapeMode, DeletingShapes) {
  shape_work_clear();
  shape_store("SPARE");
  shape_store("BOARD");
  struct row {
    const char* typed;
    int error;  // 0 none
    bool gone;
  } rows[] = {
      {"DIP14", ERR_SHAPE_IN_USE_OR_BOARD.number, false},
      {"BOARD", ERR_SHAPE_IN_USE_OR_BOARD.number, false},
      {"NOSUCH", ERR_SHAPE_NOT_FOUND.number, false},
      {"spare", 0, true},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.typed);
    command_session s(ui);
    ui.answer(r.typed);
    EXPECT_EQ(s.run([] { return shape_delete_cmd(); }), 1);
    EXPECT_EQ(s.numbers(message_channel::box),
              r.error ? std::vector<int>{r.error} : std::vector<int>{});
    if (r.gone) {
      EXPECT_EQ(find_shape("SPARE"), nullptr);
    }
  }
  EXPECT_NE(find_shape("DIP14"), nullptr);
  EXPECT_NE(find_shape("BOARD"), nullptr);
  shape_store("SPARE");
  command_session s(ui);
  ui.run([&] {
    EXPECT_EQ(ui.edit_bar_list(), std::vector<std::string>{"SPARE"})
        << "shapes in use and the board outline are not offered";
  });
  ui.key(KEY_ESC);
  EXPECT_EQ(s.run([] { return shape_delete_cmd(); }), 0) << "cancelled";
  EXPECT_NE(find_shape("SPARE"), nullptr);

  // Shapes Edit offers every shape but the board outline.
  ASSERT_EQ(shape_mode_enter(), 1);
  ui.run([&] {
    EXPECT_EQ(ui.edit_bar_list(), (std::vector<std::string>{"DIP14", "SOIC8", "SPARE"}));
  });
  ui.key(KEY_ESC);
  EXPECT_EQ(s.run([] { return shape_edit_prompt(); }), 0);
  EXPECT_EQ(shape_mode_exit(), 1);
}

// The outline commands from scripts: lines continue at a point within half
// a grid, a segment drawn again over itself lifts the pen, arcs, moving and
// deleting points and arcs; the view stays a fresh redraw throughout.
TEST_F(ShapeMode, OutlineCommandsFromScripts) {
  ASSERT_EQ(shape_mode_enter(), 1);
  ASSERT_EQ(shape_edit("BOX"), 1);
  routing_angle_set(2);
  command_session s(ui);
  ui.click(0, 0).click(300, 0).click(300, 300).key(KEY_ESC);
  ui.click(300, 300).click(0, 300).key(KEY_ESC);  // continues the stroke
  ui.click(300, 0).click(300, 300).key(KEY_ESC);  // over itself: lifted
  ui.key(KEY_ESC);
  EXPECT_EQ(s.run([] { return shape_line_cmd(); }), 1);
  EXPECT_EQ(outline_text(), "*0,0 300,0 *300,300 0,300");
  EXPECT_EQ(screen_check(ui, mid_command()), "");

  // The surface shows the outline in its colour.
  CRasterSurface& surface = *ui.view_surface();
  const int colour_at_line = surface.Pixel(int(surface.MapX(150)), int(surface.MapY(300)));
  EXPECT_NE(colour_at_line, 0) << "the line (0, 300)-(300, 300) is drawn";

  // An arc: start point, centre, end point.
  ui.click(600, 0).click(600, 300).click(900, 300).key(KEY_ESC).key(KEY_ESC);
  EXPECT_EQ(s.run([] { return shape_arc_cmd(); }), 1);
  ASSERT_EQ(shape_work_arc_count, 1);
  EXPECT_EQ(shape_work_arcs[0].cx, 600);
  EXPECT_EQ(shape_work_arcs[0].cy, 300);
  EXPECT_EQ(shape_work_arcs[0].r, 300);
  EXPECT_EQ(screen_check(ui, mid_command()), "");

  // Moving the point (300, 0) twice, then deleting (0, 300): No, then Yes.
  ui.click(330, 60).click(360, 30).key(KEY_ESC);
  EXPECT_EQ(s.run([] { return shape_vertex_move(300, 0); }), 1);
  EXPECT_EQ(outline_text(), "*0,0 360,30 *300,300 0,300");
  EXPECT_EQ(crsh_count(), 0);
  ui.no();
  EXPECT_EQ(s.run([] { return shape_vertex_delete(0, 300); }), 0);
  EXPECT_EQ(screen_check(ui, mid_command()), "") << "the mark taken off";
  ui.yes();
  EXPECT_EQ(s.run([] { return shape_vertex_delete(0, 300); }), 1);
  EXPECT_EQ(outline_text(), "*0,0 360,30") << "a stroke of one point goes";

  // The arc: turned by the middle button (-90 degrees) and hung at (0, 600)
  // by its start point.
  const int16_t start = shape_work_arcs[0].start, sweep = shape_work_arcs[0].sweep;
  ui.key(KEY_MBUTTON).click(0, 600).key(KEY_ESC);
  EXPECT_EQ(s.run([] { return shape_arc_move(&shape_work_arcs[0], 0, 0); }), 1);
  const shape_arc& a = shape_work_arcs[0];
  EXPECT_EQ(a.start, (start + 17280) % 23040);
  EXPECT_EQ(a.sweep, sweep);
  int32_t sx = 0, sy = 0;
  pnt_on_circle(a.cx, a.cy, a.r, a.start, &sx, &sy);
  EXPECT_NEAR(sx, 0, 1);
  EXPECT_NEAR(sy, 600, 1);
  EXPECT_EQ(bound(KEY_MBUTTON), nullptr);
  EXPECT_EQ(bound(key_f(5)), nullptr);
  EXPECT_EQ(bound(key_f(7)), &shape_zoom_full_key);
  EXPECT_EQ(screen_check(ui, mid_command()), "");
  ui.no();
  EXPECT_EQ(s.run([] { return shape_arc_delete(&shape_work_arcs[0]); }), 0);
  ui.yes();
  EXPECT_EQ(s.run([] { return shape_arc_delete(&shape_work_arcs[0]); }), 1);
  EXPECT_EQ(shape_work_arc_count, 0);
  EXPECT_EQ(screen_check(ui, mid_command()), "");

  s.run([] { return shape_edit_finish(); });
  EXPECT_EQ(shape_mode_exit(), 1);
  EXPECT_EQ(screen_check(ui), "");
  ASSERT_NE(find_shape("BOX"), nullptr);
  EXPECT_EQ(find_shape("BOX")->vertex_count, 2);

  // The same as a new shape with that outline stored on a fresh design.
  const std::string edited = dump_design();
  TearDown();
  SetUp();
  shape_work_new("BOX");
  shape_work_point_add(0, 0, true);
  shape_work_point_add(360, 30, false);
  shape_edit_active = 1;
  shape_store("BOX");
  shape_edit_active = 0;
  EXPECT_EQ(dump_design(), edited);
}

// A command taking over while a changed copy is open finishes it (the
// store question) and leaves the mode with the design's view back.
TEST_F(ShapeMode, CommandTakingOverFinishesTheOpenShape) {
  const redraw_fn board_redraw = redraw_callback();
  command_session s(ui);
  ASSERT_EQ(open_typed(s, "SOIC8"), 1);
  ASSERT_EQ(shape_arc_add(0, 0, 30, 0, 5760), 0);
  ui.yes();
  EXPECT_EQ(s.run([] { return cmd_finish_call(); }), 1);
  EXPECT_TRUE(s.shown(MSG_STORE_CHANGED_SHAPE));
  EXPECT_EQ(engine_mode, MODE_NONE);
  EXPECT_EQ(redraw_callback(), board_redraw);
  EXPECT_EQ(find_shape("SOIC8!0"), nullptr);
  EXPECT_EQ(find_shape("SOIC8")->arc_count, 1);
  EXPECT_EQ(shape_of("U3"), "SOIC8");
  EXPECT_EQ(screen_check(ui), "");

  // Leaving the mode straight away with a copy open drops the copy.
  ASSERT_EQ(open_typed(s, "SOIC8"), 1);
  ASSERT_NE(find_shape("SOIC8!0"), nullptr);
  EXPECT_EQ(shape_mode_exit(), 1);
  EXPECT_EQ(find_shape("SOIC8!0"), nullptr);
  EXPECT_EQ(shape_of("U4"), "SOIC8");
}

// The board outline is edited as the shape "BOARD": storing it moves the
// board's edge.
TEST_F(ShapeMode, BoardOutlineThroughTheEditor) {
  ASSERT_EQ(shape_mode_enter(), 1);
  ASSERT_EQ(shape_edit("BOARD"), 1);
  EXPECT_EQ(shape_session.temp_copy, 0);
  command_session s(ui);
  ui.click(3600, -2340).key(KEY_ESC);
  EXPECT_EQ(s.run([] { return shape_vertex_move(3838, -2340); }), 1);
  ui.move(3300, 2100).key(key_f(8)).run([] {
    EXPECT_EQ(crsh_count(), 1) << "back after the zoom";
  });
  ui.click(3600, 2400).key(KEY_ESC);
  EXPECT_EQ(s.run([] { return shape_vertex_move(3838, 2384); }), 1);
  EXPECT_TRUE(s.shown(MSG_NEW_POSITION));
  EXPECT_EQ(crsh_count(), 0);
  EXPECT_EQ(screen_check(ui, mid_command()), "");
  s.run([] { return shape_edit_finish(); });
  EXPECT_EQ(shape_mode_exit(), 1);
  const shape_rec* board = find_shape("BOARD");
  ASSERT_NE(board, nullptr);
  EXPECT_EQ(shape_vertices(board)[1].x, 3600);
  EXPECT_EQ(shape_vertices(board)[2].y, 2400);
  // The board's edge follows the shape's extent, which a shape stored in
  // the editor takes with 10 units all round.
  EXPECT_EQ(board_max.x, 3610);
  EXPECT_EQ(board_max.y, 2410);
  EXPECT_EQ(edit_depth(), 0);
  EXPECT_TRUE(no_borrowed_bit_left());
  EXPECT_EQ(screen_check(ui), "");
}

// A shipped shape opened from the library, drawn on (lines, an arc, a
// point moved and one deleted, the origin moved), stored under a new name,
// placed twice with nets, then changed again: both components follow, their
// pins in place with their nets.
TEST_F(ShapeMode, LibraryShapeStoredUnderANewNamePlacedAndChanged) {
  lib_slot_set(0, "");
  lib_folder = source_path("resources/shapes");
  ASSERT_EQ(lib_slot_set(0, "ZUROZATX.LIB"), 0);
  ASSERT_EQ(find_shape("SOIC14"), nullptr);
  command_session s(ui);
  ASSERT_EQ(open_typed(s, "soic14"), 1);
  ASSERT_NE(find_shape("SOIC14"), nullptr) << "loaded from the library";
  EXPECT_EQ(shape_session.temp_copy, 0) << "no component uses it";
  const int pins = shape_work_pad_count;
  EXPECT_GT(pins, 0);
  routing_angle_set(2);
  ui.click(-600, 600).click(600, 600).click(600, 900).key(KEY_ESC).key(KEY_ESC);
  s.run([] { return shape_line_cmd(); });
  ui.click(0, 600).click(0, 900).click(300, 900).key(KEY_ESC).key(KEY_ESC);
  s.run([] { return shape_arc_cmd(); });
  ui.click(600, 1200).key(KEY_ESC);
  EXPECT_EQ(s.run([] { return shape_vertex_move(600, 900); }), 1);
  ui.yes();
  EXPECT_EQ(s.run([] { return shape_vertex_delete(600, 1200); }), 1);
  ui.click(30, 60);
  s.run([] { return shape_origin_set(); });
  EXPECT_EQ(screen_check(ui, mid_command()), "");
  // The new name, as the editor's attribute dialog sets it.
  ASSERT_EQ(shape_work_name_set("MYSOIC"), 0);
  s.run([] { return shape_edit_finish(); });
  EXPECT_TRUE(s.messages().empty()) << "a shape of its own: stored without a question";
  const shape_rec* mine = find_shape("MYSOIC");
  ASSERT_NE(mine, nullptr);
  EXPECT_EQ(mine->pin_count, pins);
  EXPECT_EQ(mine->arc_count, find_shape("SOIC14")->arc_count + 1);
  EXPECT_EQ(shape_vertices(mine)[mine->vertex_count - 1].x, 600 - 30) << "the origin moved";
  const int mine_points = mine->vertex_count;
  EXPECT_EQ(shape_mode_exit(), 1);
  EXPECT_EQ(screen_check(ui), "");

  b.component("U7", "MYSOIC", -1200, -1200).component("U8", "MYSOIC", 1800, -1200, 5760);
  b.pin_net("U7", 0, 0).pin_net("U8", 0, 0).pin_net("U7", 3, 1).pin_net("U8", 5, 1);
  const std::vector<pin_at> u7 = pins_of("U7"), u8 = pins_of("U8");
  ASSERT_EQ(open_typed(s, "MYSOIC"), 1);
  EXPECT_STREQ(shape_work_name, "MYSOIC!0");
  ui.click(-300, 0).click(300, 0).key(KEY_ESC).key(KEY_ESC);
  s.run([] { return shape_line_cmd(); });
  ui.click(-60, 30);
  s.run([] { return shape_origin_set(); });
  ui.yes();
  s.run([] { return shape_edit_finish(); });
  EXPECT_EQ(shape_of("U7"), "MYSOIC");
  EXPECT_EQ(shape_of("U8"), "MYSOIC");
  EXPECT_EQ(find_shape("MYSOIC!0"), nullptr);
  EXPECT_EQ(find_shape("MYSOIC")->vertex_count, mine_points + 2);
  EXPECT_EQ(pins_of("U7"), u7);
  EXPECT_EQ(pins_of("U8"), u8) << "turned a quarter: the origin offset turns with it";
  EXPECT_EQ(shape_mode_exit(), 1);
  EXPECT_EQ(screen_check(ui), "");
  EXPECT_TRUE(no_borrowed_bit_left());
}

// The libraries' "edit this shape" opens the editor as Shapes Edit with the
// name typed does: a shape in use is edited as a copy.
TEST_F(ShapeMode, LibraryEditOpensTheEditor) {
  EXPECT_EQ(shp_edit_by_name("dip14"), 0);
  EXPECT_EQ(engine_mode, MODE_SHAPE);
  EXPECT_STREQ(shape_work_name, "DIP14!0");
  EXPECT_EQ(shape_session.chosen_in_use, 1);
  EXPECT_EQ(screen_check(ui, mid_command()), "");
  EXPECT_EQ(cmd_finish_call(), 1);
  EXPECT_EQ(find_shape("DIP14!0"), nullptr);
  EXPECT_EQ(dump_design(), before);
  EXPECT_EQ(screen_check(ui), "");
}

// A shape made in the editor, written to a text library and read back, is
// the same shape.
TEST_F(ShapeMode, EditorShapeThroughATextLibrary) {
  ASSERT_EQ(shape_mode_enter(), 1);
  ASSERT_EQ(shape_edit("MADE"), 1);
  int32_t x = -120, y = -60;
  shape_line_start(&x, &y);
  shape_segment_add(-120, -60, 120, -60);
  shape_segment_add(120, -60, 120, 60);
  shape_segment_add(120, 60, -120, 60);
  shape_segment_add(-120, 60, -120, -60);
  shape_arc_add(0, 60, 30, 0, -11520);
  shape_work_pin_add({1, 0, 0xFFFFFFFFu, -60, 0}, "1");
  shape_work_pin_add({1, 5760, 0xFFFFFFFFu, 60, 0}, "2");
  shape_work_att_set("VALUE", "10K");
  shape_edit_modified = 1;
  shape_edit_finish();
  EXPECT_EQ(shape_mode_exit(), 1);
  const shape_rec* made = find_shape("MADE");
  ASSERT_NE(made, nullptr);
  const std::string made_dump = shape_dump(made);

  const std::string path = dir.file("MADE.LIB");
  FILE* f = std::fopen(path.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs("*P ZUROZA 4 80\n", f);
  ASSERT_EQ(ddf_write_shape(f, made), 0);
  std::fclose(f);
  // The extent is no part of the file: the reader derives it, by the
  // editor's rule (texts and pad sizes counted) while the editor runs.
  auto without_extent = [](std::string d) { return d.erase(0, d.find('\n')); };
  for (const int editor : {0, 1}) {
    SCOPED_TRACE(editor ? "read in the editor" : "read outside the editor");
    shp_free(find_shape("MADE"));
    shape_edit_active = editor;
    ASSERT_EQ(shp_load(path.c_str(), "MADE"), 0);
    shape_edit_active = 0;
    ASSERT_NE(find_shape("MADE"), nullptr);
    if (editor)
      EXPECT_EQ(shape_dump(find_shape("MADE")), made_dump);
    else
      EXPECT_EQ(without_extent(shape_dump(find_shape("MADE"))), without_extent(made_dump));
  }
}

}  // namespace
}  // namespace zt

namespace zt {
namespace {

// Opening a shape puts the pad settings back to their defaults; a loaded
// shape keeps its reference pin, so storing it again after a change keeps
// the same pin first (pin 1 of its components), also when another pin's
// name sorts before it.
TEST_F(ShapeMode, OpeningResetsThePadSettingsAndKeepsTheReferencePin) {
  shape_work_new("RK");
  shape_pin k{};
  k.pad_code = TH;
  k.layers = 0xFFFFFFFFu;
  k.x = 0;
  shape_pin a = k;
  a.x = 120;
  ASSERT_EQ(shape_work_pin_add(k, "K"), 0);  // the first pin: the reference
  ASSERT_EQ(shape_work_pin_add(a, "A"), 0);
  ASSERT_NE(shape_store("RK"), nullptr);
  shape_work_clear();

  struct open_case {
    const char* name;
    int reference;
  };
  const open_case cases[] = {{"RK", 0}, {"FRESH", -1}};
  for (const open_case& c : cases) {
    SCOPED_TRACE(c.name);
    shape_pad_code_set(SMD);
    shape_pad_layers_set(3);
    shape_pad_angle = 5760;
    ASSERT_EQ(shape_mode_enter(), 1);
    ASSERT_EQ(shape_edit(c.name), 1);
    EXPECT_EQ(shape_pad_code_get(), 1);
    EXPECT_EQ(shape_pad_layers_get(), 0xFFFFFFFFu);
    EXPECT_EQ(shape_pad_angle, 0);
    EXPECT_EQ(shape_pin1_get(), c.reference);
    if (c.reference == 0) {
      // The pin A moved: stored again, K stays first.
      shape_pad_code_set(TH);
      ASSERT_EQ(shape_pin_place(240, 0, 1, "A", ""), 1);
    }
    command_session s(ui);
    s.run([] { return shape_edit_finish(); });
    EXPECT_EQ(shape_mode_exit(), 1);
  }
  const std::string stored = shape_dump(find_shape("RK"));
  EXPECT_NE(stored.find("pin 0 \"K\""), std::string::npos) << stored;
  EXPECT_NE(stored.find("pin 1 \"A\" code 1 rot 0 layers FFFFFFFF at 240 0"), std::string::npos)
      << stored;
  EXPECT_EQ(screen_check(ui), "");
}

// Edit Move and Edit Delete in the mode hand an outline point and an arc to
// their own moves and deletes: the point follows the next point, the arc
// hangs by its start point, a point goes after Yes.
TEST_F(ShapeMode, EditMoveAndDeleteOfOutlinePointsAndArcs) {
  ASSERT_EQ(shape_mode_enter(), 1);
  ASSERT_EQ(shape_edit("BOX"), 1);
  int32_t x = 0, y = 0;
  ASSERT_EQ(shape_line_start(&x, &y), 0);
  ASSERT_EQ(shape_segment_add(0, 0, 300, 0), 0);
  ASSERT_EQ(shape_segment_add(300, 0, 300, 300), 0);
  ASSERT_EQ(shape_arc_add(600, 300, 300, 0, 5760), 0);  // starts at (900, 300)
  shape_edit_modified = 0;
  ui.paint();

  command_session s(ui);
  ui.click(300, 0).click(360, 30).key(KEY_ESC);   // the point (300, 0) to (360, 30)
  ui.click(900, 300).click(0, 600).key(KEY_ESC);  // the arc by its start to (0, 600)
  ui.key(KEY_ESC);
  EXPECT_EQ(s.run([] { return shape_move_cmd(); }), 1);
  EXPECT_TRUE(s.shown(MSG_MOVE_PICK_OBJECT));
  EXPECT_EQ(outline_text(), "*0,0 360,30 300,300");
  ASSERT_EQ(shape_work_arc_count, 1);
  const shape_arc moved = shape_work_arcs[0];
  EXPECT_EQ((std::vector<int>{moved.cx, moved.cy, moved.r, moved.start, moved.sweep}),
            (std::vector<int>{-300, 600, 300, 0, 5760}));
  EXPECT_EQ(shape_edit_modified, 1);
  EXPECT_EQ(crsh_count(), 0);
  EXPECT_EQ(bound(key_f(7)), &shape_zoom_full_key);
  EXPECT_EQ(screen_check(ui, mid_command()), "");

  // Delete: the point (300, 300) after Yes.
  ui.click(300, 300).yes().key(KEY_ESC);
  EXPECT_EQ(s.run([] { return shape_delete_obj_cmd(); }), 1);
  EXPECT_TRUE(s.shown(MSG_DELETE_MARKED_ITEM, message_channel::question));
  EXPECT_EQ(outline_text(), "*0,0 360,30");
  EXPECT_EQ(screen_check(ui, mid_command()), "");
  // The arc after No stays.
  ui.click(-300, 900).no().key(KEY_ESC);
  EXPECT_EQ(s.run([] { return shape_delete_obj_cmd(); }), 1);
  EXPECT_EQ(shape_work_arc_count, 1);
  EXPECT_EQ(screen_check(ui, mid_command()), "") << "the mark taken off";

  s.run([] { return shape_edit_finish(); });
  EXPECT_EQ(shape_mode_exit(), 1);
  EXPECT_EQ(screen_check(ui), "");

  // The same shape stored directly on a fresh design.
  const std::string edited = dump_design();
  TearDown();
  SetUp();
  shape_work_new("BOX");
  shape_work_point_add(0, 0, true);
  shape_work_point_add(360, 30, false);
  ASSERT_EQ(shape_work_arc_add(moved), 0);
  shape_edit_active = 1;
  shape_store("BOX");
  shape_edit_active = 0;
  EXPECT_EQ(dump_design(), edited);
}

}  // namespace
}  // namespace zt

namespace zt {
namespace {

// What the whole-editor session below makes, built directly: the outline box,
// the arc, the row of five pads (pad 3 changed to a top surface pad when
// `changed`) and the two texts.
void newpart_direct(const shape_arc& arc, bool changed) {
  shape_work_new("NEWPART");
  // The closing segment, drawn towards the first point, starts a stroke there.
  const int32_t box[][2] = {{-360, -90},  {360, -90},  {360, -300},
                            {-360, -300}, {-360, -90}, {-360, -300}};
  for (int i = 0; i < 6; ++i) shape_work_point_add(box[i][0], box[i][1], i == 0 || i == 4);
  shape_work_arc_add(arc);
  for (int i = 0; i < 5; ++i) {
    shape_pin p{};
    p.pad_code = 1;
    p.layers = 0xFFFFFFFFu;
    p.x = -240 + 120 * i;
    p.y = -180;
    if (changed && i == 2) {
      p.pad_code = SMD;
      p.layers = 1;
    }
    shape_work_pin_add(p, std::to_string(i + 1).c_str());
  }
  shape_work_name_text = {0, 30, 60, 50, 100, 0};
  shape_work_alias_text = {0, 240, 80, 50, 100, 0};
  shape_edit_active = 1;
  shape_store("NEWPART");
  shape_edit_active = 0;
}

// One session through the whole editor: a new shape gets an outline, an
// arc, a row of pads and its texts placed and changed; it is stored and
// placed twice; then one pad is changed through the copy, and both
// components follow with their nets. Each step ends with the screen check,
// and the results equal the same shapes and components made directly.
TEST_F(ShapeMode, AWholeShapeMadeStoredPlacedAndChanged) {
  command_session s(ui);
  const keypre_handler design_f7 = bound(key_f(7));
  ASSERT_EQ(shape_mode_enter(), 1);
  ASSERT_EQ(shape_edit("NEWPART"), 1);
  EXPECT_EQ(bound(key_f(7)), &shape_zoom_full_key);
  routing_angle_set(2);
  ui.click(-360, -90).click(360, -90).click(360, -300).click(-360, -300).click(-360, -90);
  ui.key(KEY_ESC).key(KEY_ESC);
  EXPECT_EQ(s.run([] { return shape_line_cmd(); }), 1);
  EXPECT_EQ(outline_text(), "*-360,-90 360,-90 360,-300 -360,-300 *-360,-90 -360,-300");
  ui.click(600, 0).click(600, 300).click(900, 300).key(KEY_ESC).key(KEY_ESC);
  EXPECT_EQ(s.run([] { return shape_arc_cmd(); }), 1);
  ASSERT_EQ(shape_work_arc_count, 1);
  const shape_arc arc = shape_work_arcs[0];
  EXPECT_EQ(screen_check(ui, mid_command()), "");

  // Pads 1 to 5 at 100 mils from the point given.
  char name[SHAPE_PIN_NAME_MAX + 1] = "1";
  ui.click(-240, -180);
  EXPECT_EQ(s.run([&] { return shape_pads_place(0, 0, 0, 1, name, 1, 5, 100, 'I', 0, 'I', 1); }),
            1);
  EXPECT_TRUE(s.shown(MSG_PLACE_PADS_FIRST_POSITION, message_channel::status));
  EXPECT_EQ(shape_work_pad_count, 5);
  EXPECT_EQ(shape_pin1_get(), 0);
  EXPECT_EQ(screen_check(ui, mid_command()), "");

  // The name text moved, the alias text made higher.
  ui.click(0, 120).click(0, 30).key(KEY_ESC).key(KEY_ESC);
  EXPECT_EQ(s.run([] { return shape_move_cmd(); }), 1);
  ui.click(0, 240).change_text([](change_text_fields& f) { f.height = 80; }).key(KEY_ESC);
  EXPECT_EQ(s.run([] { return shape_change_cmd(); }), 1);
  EXPECT_EQ(shape_work_name_text.y, 30);
  EXPECT_EQ(shape_work_alias_text.height, 80);
  EXPECT_EQ(screen_check(ui, mid_command()), "");

  s.run([] { return shape_edit_finish(); });
  EXPECT_TRUE(s.messages().empty()) << "a new shape: stored without a question";
  EXPECT_EQ(shape_mode_exit(), 1);
  EXPECT_EQ(bound(key_f(7)), design_f7);
  EXPECT_EQ(screen_check(ui), "");
  const std::string made = dump_design();
  const std::string made_shape = shape_dump(find_shape("NEWPART"));

  // Placed twice, pins 1 and 3 of each on nets.
  b.component("P1", "NEWPART", -1200, -1200).component("P2", "NEWPART", 1800, -1200, 5760);
  b.pin_net("P1", 0, 0).pin_net("P2", 0, 0).pin_net("P1", 2, 1).pin_net("P2", 2, 1);
  auto nets_of = [](const char* c) {
    std::vector<uint32_t> nets;
    for (const pin_at& p : pins_of(c)) nets.push_back(p.net);
    return nets;
  };
  const std::vector<uint32_t> p1 = nets_of("P1"), p2 = nets_of("P2");
  const std::vector<pin_at> p2_pins = pins_of("P2");
  ui.paint();

  // Pad 3 changed through the copy; Yes stores it for every user.
  ASSERT_EQ(open_typed(s, "NEWPART"), 1);
  EXPECT_STREQ(shape_work_name, "NEWPART!0");
  ui.click(0, -180)
      .change_pad([](shape_pin* p) {
        p->pad_code = SMD;
        p->layers = 1;
      })
      .key(KEY_ESC);
  EXPECT_EQ(s.run([] { return shape_change_cmd(); }), 1);
  EXPECT_EQ(screen_check(ui, mid_command()), "");
  ui.yes();
  s.run([] { return shape_edit_finish(); });
  EXPECT_TRUE(s.shown(MSG_STORE_CHANGED_SHAPE, message_channel::question));
  EXPECT_EQ(shape_of("P1"), "NEWPART");
  EXPECT_EQ(shape_of("P2"), "NEWPART");
  EXPECT_EQ(find_shape("NEWPART!0"), nullptr);
  EXPECT_EQ(nets_of("P1"), p1);
  EXPECT_EQ(nets_of("P2"), p2);
  EXPECT_EQ(pins_of("P2"), p2_pins) << "no pad moved";
  EXPECT_EQ(shape_mode_exit(), 1);
  EXPECT_EQ(screen_check(ui), "");
  EXPECT_TRUE(no_borrowed_bit_left());
  const std::string changed = dump_design();

  // The same made directly on a fresh design: first the shape alone, then
  // the changed shape with its two components.
  TearDown();
  SetUp();
  newpart_direct(arc, false);
  EXPECT_EQ(shape_dump(find_shape("NEWPART")), made_shape);
  EXPECT_EQ(dump_design(), made);
  TearDown();
  SetUp();
  newpart_direct(arc, true);
  b.component("P1", "NEWPART", -1200, -1200).component("P2", "NEWPART", 1800, -1200, 5760);
  b.pin_net("P1", 0, 0).pin_net("P2", 0, 0).pin_net("P1", 2, 1).pin_net("P2", 2, 1);
  EXPECT_EQ(dump_design(), changed);
}

}  // namespace
}  // namespace zt
