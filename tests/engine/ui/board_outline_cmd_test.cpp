// The board outline commands through the scripted back end: the rectangle
// from two corners (either order gives the same board, No and Esc change
// nothing), the polygon of entered points, and the outline of another
// design file (cancel, No, a file without the outline: error 3 and nothing
// changed). Each case compares the canonical dump and ends with the
// screen-consistency check.
#include "engine/ui/board_outline_cmd.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engine/db/design.h"
#include "engine/db/dump.h"
#include "engine/db/nets.h"
#include "engine/db/shape.h"
#include "engine/edit/edit_record.h"
#include "engine/engine_life.h"
#include "engine/files/board_outline.h"
#include "engine/files/design_io.h"
#include "engine/ui/point_input.h"
#include "host/evq.h"
#include "host/pump.h"
#include "libs/pelib/msgcat.h"
#include "support/engine/flag_oracle.h"
#include "support/engine/screen_check.h"
#include "support/engine/scripted_engine_backend.h"
#include "support/engine/session.h"
#include "support/temp_dir.h"

namespace zt {
namespace {

class BoardOutlineCmd : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_start();
    design_new();
    grid_size = 60;
    routing_angle_set(2);
    point_snap_set(0);
    ui.set_view_mapping(-4000, -2600, 1000);
    ui.paint();
    refreshes_ = ui.hook_count("view_refresh");
  }
  void TearDown() override {
    input_stop = 0;
    routing_angle_set(1);
    engine_exit(0);
  }

  // The rectangle command with the two corners and the answer.
  int rect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, bool yes = true) {
    command_session s(ui);
    ui.click(x0, y0).click(x1, y1);
    if (yes)
      ui.yes();
    else
      ui.no();
    const int r = s.run([] { return board_rect_cmd(); });
    EXPECT_FALSE(s.exhausted()) << s.exhausted_reason();
    EXPECT_TRUE(s.shown(MSG_BOARD_OUTLINE_FIRST_CORNER));
    EXPECT_TRUE(s.shown(MSG_BOARD_OUTLINE_SECOND_CORNER));
    EXPECT_TRUE(s.shown(MSG_REPLACE_BOARD_OUTLINE, message_channel::question));
    return r;
  }

  // A changed outline redraws the whole view: the command clears the
  // surface and asks the front end for a repaint, which the front end's
  // paint handler makes; the check then compares the result.
  std::string after_repaint() {
    if (ui.hook_count("view_refresh") == refreshes_) return "no repaint was asked for";
    refreshes_ = ui.hook_count("view_refresh");
    ui.paint();
    return screen_check(ui);
  }

  scripted_engine_backend ui;
  int refreshes_ = 0;
};

TEST_F(BoardOutlineCmd, RectangleFromTwoCornersInEitherOrder) {
  const uint64_t marks = edit_stats_get().marks;
  const int pictures = ui.hook_count("birdseye_redraw");
  EXPECT_EQ(rect(-1200, -600, 1800, 1200), 1);
  // The bird's-eye picture is drawn again for the new outline.
  EXPECT_EQ(ui.hook_count("birdseye_redraw"), pictures + 1);
  EXPECT_EQ(board_min.x, -1200);
  EXPECT_EQ(board_min.y, -600);
  EXPECT_EQ(board_max.x, 1800);
  EXPECT_EQ(board_max.y, 1200);
  EXPECT_EQ(edit_stats_get().marks, marks + 1) << "one mark for the whole command";
  EXPECT_TRUE(edit_stats_get().last_mask & OBJ_TRC);
  EXPECT_TRUE(design_modified);
  EXPECT_EQ(after_repaint(), "");
  const std::string forward = dump_design();
  EXPECT_NE(forward.find("L33 HOR y=1200 x=-1200..1800 net=65534 code=33"), std::string::npos);

  design_new();
  grid_size = 60;
  ui.paint();
  refreshes_ = ui.hook_count("view_refresh");
  EXPECT_EQ(rect(1800, 1200, -1200, -600), 1);
  EXPECT_EQ(dump_design(), forward) << "the second corner left of and below the first";
  EXPECT_EQ(after_repaint(), "");
  EXPECT_TRUE(no_borrowed_bit_left());
}

TEST_F(BoardOutlineCmd, AnsweringNoOrEscapeChangesNothing) {
  const std::string before = dump_design();
  EXPECT_EQ(rect(-1200, -600, 1800, 1200, false), 1);
  EXPECT_EQ(dump_design(), before);
  EXPECT_FALSE(design_modified);

  command_session s(ui);
  ui.key(KEY_ESC);
  EXPECT_EQ(s.run([] { return board_rect_cmd(); }), 0);
  EXPECT_FALSE(s.exhausted());
  EXPECT_EQ(dump_design(), before);

  ui.click(0, 0).key(KEY_ESC);
  EXPECT_EQ(s.run([] { return board_rect_cmd(); }), 0);
  EXPECT_EQ(dump_design(), before);
  EXPECT_FALSE(design_modified);
  EXPECT_EQ(screen_check(ui), "");
}

TEST_F(BoardOutlineCmd, PolygonOfEnteredPoints) {
  command_session s(ui);
  const int pictures = ui.hook_count("birdseye_redraw");
  ui.click(0, 0).click(1800, 0).click(1800, 1200).click(0, 1200).key(KEY_ESC).yes();
  EXPECT_EQ(s.run([] { return board_poly_cmd(); }), 1);
  EXPECT_GT(ui.hook_count("birdseye_redraw"), pictures);
  EXPECT_FALSE(s.exhausted()) << s.exhausted_reason();
  EXPECT_TRUE(s.shown(MSG_REPLACE_BOARD_OUTLINE, message_channel::question));
  const shape_rec* board = find_shape("BOARD");
  ASSERT_NE(board, nullptr);
  EXPECT_EQ(board->vertex_count, 5);
  EXPECT_EQ(board_min.x, 0);
  EXPECT_EQ(board_max.x, 1800);
  EXPECT_EQ(board_max.y, 1200);
  const std::string copper = dump_copper();
  EXPECT_NE(copper.find("L33 VER x=1800 y=0..1200 net=65534 code=33"), std::string::npos) << copper;
  EXPECT_EQ(after_repaint(), "");

  // No keeps the outline.
  const std::string before = dump_design();
  ui.click(0, 0).click(600, 0).click(600, 600).key(KEY_ESC).no();
  EXPECT_EQ(s.run([] { return board_poly_cmd(); }), 0);
  EXPECT_EQ(dump_design(), before);
  EXPECT_EQ(screen_check(ui), "");
  EXPECT_TRUE(no_borrowed_bit_left());
}

TEST_F(BoardOutlineCmd, OutlineFromAnotherDesignFile) {
  TempDir dir;
  ASSERT_EQ(rect(0, 0, 2400, 1200), 1);
  const std::string other = dir.file("other.ddf");
  ASSERT_EQ(design_save(other.c_str()), DESIGN_SAVE_OK);
  const std::string wanted = shape_dump(find_shape("BOARD"));

  design_new();
  grid_size = 60;
  ui.paint();
  refreshes_ = ui.hook_count("view_refresh");
  const std::string fresh = dump_design();
  command_session s(ui);

  // Cancel in the file dialog, then No to the question: nothing changes.
  ui.file_cancel();
  EXPECT_EQ(s.run([] { return board_from_file(); }), 1);
  EXPECT_EQ(dump_design(), fresh);
  ui.file(other).no();
  EXPECT_EQ(s.run([] { return board_from_file(); }), 1);
  EXPECT_TRUE(s.shown(MSG_REPLACE_BOARD_OUTLINE, message_channel::question));
  EXPECT_EQ(dump_design(), fresh);

  // A file without an outline: error 3, the old outline kept.
  const std::string none = dir.write("none.ddf", "*P X 4 80\n*S OTHER\n");
  ui.file(none).yes();
  EXPECT_EQ(s.run([] { return board_from_file(); }), 1);
  EXPECT_TRUE(s.shown(ERR_SHAPE_NOT_FOUND));
  EXPECT_EQ(dump_design(), fresh);
  EXPECT_FALSE(design_modified);

  // The file's outline.
  const uint64_t marks = edit_stats_get().marks;
  ui.file(other).yes();
  EXPECT_EQ(s.run([] { return board_from_file(); }), 1);
  EXPECT_FALSE(s.exhausted()) << s.exhausted_reason();
  EXPECT_TRUE(s.shown(MSG_WORKING, message_channel::status));
  EXPECT_EQ(shape_dump(find_shape("BOARD")), wanted);
  EXPECT_EQ(board_max.x - board_min.x, 2400);
  EXPECT_EQ(board_max.y - board_min.y, 1200);
  EXPECT_EQ(edit_stats_get().marks, marks + 1);
  EXPECT_TRUE(design_modified);
  EXPECT_EQ(board_file_path(), other) << "offered again next time";
  EXPECT_EQ(after_repaint(), "");
}

}  // namespace
}  // namespace zt
