// The shape editor reached from the program's menus on the bundled sample
// board, driven with real key and mouse events: Shapes/Edit cancelled at the
// prompt changes nothing; a shipped footprint typed at the prompt opens in
// the shape editor with its own menu; Place/Line draws into the work area;
// File/Exit (and closing the window) leaves the editor with the board's
// menu and visible window back and the drawn line stored with the shape;
// Tools/Board outline/Edit opens "BOARD"; Shapes/Delete deletes shapes until
// the prompt is cancelled.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/db/design.h"
#include "engine/db/dump.h"
#include "engine/db/shape.h"
#include "engine/edit/shape_editor.h"
#include "engine/ui/modes.h"
#include "engine/ui/shape_mode.h"
#include "frontend/qt_editbar.h"
#include "frontend/qt_view.h"
#include "frontend/zb_app.h"
#include "frontend/zb_cmds.h"
#include "frontend/zb_frame.h"
#include "frontend/zb_view.h"
#include "host/shell_hooks.h"
#include "program_fixture.h"
#include "support/temp_dir.h"

namespace {

// A shipped footprint the sample board does not use.
constexpr const char* kFootprint = "SOIC14";

bool same(const view_rect& a, const view_rect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
std::string text(const view_rect& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
         "," + std::to_string(r.bottom);
}

class MenuShapes : public zt::SampleProgram {
 protected:
  void SetUp() override {
    zt::SampleProgram::SetUp();
    start();
    board_window = view->Map().visible;
    board_scale = view->Map().scale;
  }

  // Shapes/Edit with the footprint typed at the prompt.
  void open_footprint() {
    script({[&] { type(kFootprint); }});
    frame->Action(32780)->trigger();
  }
  void board_editor_back() {
    EXPECT_EQ(frame->MenuId(), MENU_BOARD);
    EXPECT_EQ(engine_mode, MODE_NONE);
    EXPECT_EQ(shape_edit_active, 0);
    EXPECT_EQ(cmd_finish_get(), nullptr);
    // At once and after the frame's layout has settled.
    for (int pass = 0; pass < 2; ++pass) {
      EXPECT_TRUE(same(view->Map().visible, board_window))
          << pass << ": " << text(view->Map().visible) << " != " << text(board_window);
      EXPECT_EQ(view->Map().scale, board_scale) << pass;
      QTest::qWait(50);
    }
    EXPECT_NE(frame->Action(32780), nullptr);
    EXPECT_EQ(frame->Action(32909), nullptr);
  }

  view_rect board_window{};
  int32_t board_scale = 0;
};

// The commands that run engine commands have handlers in both editors; the
// ones that need dialogs not built yet stay greyed.
TEST_F(MenuShapes, WhichCommandsHaveHandlers) {
  const CommandDispatcher& d = frame->Dispatcher();
  for (int id : {32780, 32784, 32990, 32909, 32919, 32920, 32921, 32910, 32911})
    EXPECT_TRUE(d.HasHandler(id)) << id;
  for (int id : {32782, 32786, 32908, 32912, 32902, 32898}) EXPECT_FALSE(d.HasHandler(id)) << id;
  frame->SwitchMenu(MENU_SHAPE);
  for (int id : {32909, 32919, 32920, 32921, 32910, 32911}) EXPECT_TRUE(d.IsEnabled(id)) << id;
  for (int id : {32908, 32912, 32902, 32898}) EXPECT_FALSE(d.IsEnabled(id)) << id;
  frame->SwitchMenu(MENU_BOARD);
}

TEST_F(MenuShapes, EditCancelledAtThePromptLeavesMenuAndViewAsTheyWere) {
  const std::string before = dump_design();
  const QImage image = view->Image().copy();
  script({[&] { QTest::keyClick(edit(), Qt::Key_Escape); }});
  frame->Action(32780)->trigger();
  board_editor_back();
  EXPECT_EQ(dump_design(), before);
  EXPECT_FALSE(app->Document()->IsModified());
  EXPECT_EQ(view->Image(), image);
}

// Open a shipped footprint, draw a line, leave: the board's menu and window
// come back, and the shape in the design has the line.
TEST_F(MenuShapes, EditAShippedFootprintDrawALineAndExit) {
  ASSERT_EQ(find_shape(kFootprint), nullptr);
  open_footprint();
  ASSERT_EQ(frame->MenuId(), MENU_SHAPE);
  EXPECT_EQ(engine_mode, MODE_SHAPE);
  EXPECT_STREQ(shape_work_name, kFootprint);
  EXPECT_NE(frame->Action(32909), nullptr);
  EXPECT_EQ(frame->Action(32780), nullptr);
  // The footprint is what the view shows: its extent within the window, the
  // window not the board's.
  int32_t x0, y0, x1, y1;
  shape_extents(&x0, &y0, &x1, &y1);
  const view_rect& v = view->Map().visible;
  EXPECT_FALSE(same(v, board_window));
  EXPECT_LE(v.left, x0);
  EXPECT_GE(v.right, x1);
  EXPECT_LE(std::min(v.top, v.bottom), y0);
  EXPECT_GE(std::max(v.top, v.bottom), y1);
  EXPECT_GT(shape_work_pad_count, 0);

  // Place/Line: a line between two points well inside the view.
  const int points_before = shape_work_point_count;
  const QPoint a(view->width() / 4, view->height() / 4);
  const QPoint b(view->width() / 4, view->height() * 3 / 4);
  script({
      [&] { click(a); }, [&] { click(b); }, [&] { click(b, Qt::RightButton); },  // the line ends
      [&] { click(b, Qt::RightButton); },                                        // the command ends
  });
  frame->Action(32910)->trigger();
  EXPECT_EQ(engine_mode, MODE_SHAPE);
  ASSERT_EQ(shape_work_point_count, points_before + 2);
  const shape_vertex first = shape_work_points[points_before];
  const shape_vertex last = shape_work_points[points_before + 1];
  EXPECT_NE(first.y, last.y);
  EXPECT_EQ(first.x & ~1, last.x & ~1);
  EXPECT_EQ(shape_edit_modified, 1);

  frame->Action(32909)->trigger();
  board_editor_back();
  const shape_rec* s = find_shape(kFootprint);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->vertex_count, points_before + 2);
  EXPECT_TRUE(app->Document()->IsModified());
}

// Closing the window while the shape editor runs leaves it as File/Exit
// does: the edited shape is kept.
TEST_F(MenuShapes, ClosingTheWindowLeavesTheShapeEditorFirst) {
  open_footprint();
  ASSERT_EQ(frame->MenuId(), MENU_SHAPE);
  bool board_menu_at_save = false;
  frame->SetCloseSteps([&] { board_menu_at_save = frame->MenuId() == MENU_BOARD; }, {});
  EXPECT_TRUE(frame->close());
  EXPECT_TRUE(board_menu_at_save);
  EXPECT_EQ(engine_mode, MODE_NONE);
  EXPECT_EQ(shape_edit_active, 0);
  EXPECT_NE(find_shape(kFootprint), nullptr);
}

TEST_F(MenuShapes, BoardOutlineEditOpensBoard) {
  frame->Action(32990)->trigger();
  ASSERT_EQ(frame->MenuId(), MENU_SHAPE);
  EXPECT_EQ(engine_mode, MODE_SHAPE);
  EXPECT_STREQ(shape_work_name, "BOARD");
  EXPECT_GT(shape_work_point_count, 0);
  frame->Action(32909)->trigger();
  board_editor_back();
}

// Shapes/Delete asks again after each deletion until the prompt is
// cancelled.
TEST_F(MenuShapes, DeleteAsksUntilCancelled) {
  open_footprint();
  frame->Action(32909)->trigger();
  ASSERT_NE(find_shape(kFootprint), nullptr);
  script({
      [&] { type(kFootprint); },
      [&] { QTest::keyClick(edit(), Qt::Key_Escape); },
  });
  frame->Action(32784)->trigger();
  EXPECT_EQ(find_shape(kFootprint), nullptr);
  EXPECT_EQ(engine_mode, MODE_NONE);
  EXPECT_EQ(frame->MenuId(), MENU_BOARD);
}

}  // namespace
