// Block/Export and Block/Import in the program on the sample board: the
// handlers exist, a block drawn with the mouse around the whole board is
// written to the file chosen in the save dialog without changing the
// design, and a block file chosen in the open dialog is put down where the
// mouse clicks, its component renamed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "engine/db/cmp.h"
#include "engine/db/dump.h"
#include "engine/db/shape.h"
#include "engine/edit/block.h"
#include "engine/edit/block_file.h"
#include "engine/ui/modes.h"
#include "frontend/qt_view.h"
#include "frontend/zb_cmds.h"
#include "frontend/zb_doc.h"
#include "frontend/zb_frame.h"
#include "libs/graph/geom.h"
#include "program_fixture.h"

namespace {

class MenuBlockio : public zt::SampleProgram {
 protected:
  void SetUp() override {
    zt::SampleProgram::SetUp();
    start();
  }
};

TEST_F(MenuBlockio, WhichCommandsHaveHandlers) {
  const CommandDispatcher& d = frame->Dispatcher();
  EXPECT_TRUE(d.HasHandler(32862));
  EXPECT_TRUE(d.HasHandler(32861));
}

TEST_F(MenuBlockio, AnExportWritesTheDrawnBlockAndLeavesTheDesignAlone) {
  const std::string path = dir.file("exported.ddf");
  const std::string before = dump_design();
  ASSERT_NE(cmp_list, nullptr);
  const std::string first_name = cmp_list->name;
  const QPoint a(4, 4), b(view->width() - 4, view->height() - 4);
  script({
      [&] { move_to(a); },
      [&] { click(a); },
      [&] { move_to(b); },
      [&] { click(b); },
      [&] { answer_file(path); },
      // The next round's outline input: Esc ends the command.
      [&] { QTest::keyClick(view, Qt::Key_Escape); },
  });
  frame->Action(32862)->trigger();
  ASSERT_TRUE(std::filesystem::exists(path));
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find(first_name), std::string::npos);
  EXPECT_EQ(dump_design(), before);
  EXPECT_FALSE(app->Document()->IsModified());
}

TEST_F(MenuBlockio, AnImportPutsTheChosenBlockDownWhereTheMouseClicks) {
  // A block file holding the first component of the board.
  ASSERT_NE(cmp_list, nullptr);
  const cmp_rec* first = cmp_list;
  const std::string first_name = first->name;
  const std::string shape = first->shape->name;
  const int32_t first_x = first->x, first_y = first->y;
  int32_t x0, y0, x1, y1;
  cmp_extent(first, &x0, &y0, &x1, &y1);
  gpnt* points = nullptr;
  pnt_append(&points, std::min(x0, x1) - 1, std::min(y0, y1) - 1);
  pnt_append(&points, std::min(x0, x1) - 1, std::max(y0, y1) + 1);
  pnt_append(&points, std::max(x0, x1) + 1, std::max(y0, y1) + 1);
  pnt_append(&points, std::max(x0, x1) + 1, std::min(y0, y1) - 1);
  gpoly* box = poly_new(points);
  pnt_free_list(&points);
  const std::string path = dir.file("block.ddf");
  ASSERT_EQ(block_file_write(box, BLOCK_INCL_CMP, path.c_str()), BLOCK_FILE_OK);
  poly_free(box);

  std::set<std::string> before;
  for (const cmp_rec* c = cmp_list; c; c = c->next) before.insert(c->name);
  // Put down at the view's upper-right corner, beside the board.
  const QPoint at(view->width() - 4, 4);
  script({
      [&] { answer_file(path); },
      [&] { move_to(at); },
      [&] { click(at); },
  });
  frame->Action(32861)->trigger();
  // The block is pending until block mode ends.
  cmd_finish_call();
  std::set<std::string> after;
  const cmp_rec* added = nullptr;
  for (const cmp_rec* c = cmp_list; c; c = c->next) {
    after.insert(c->name);
    if (!before.count(c->name)) added = c;
  }
  EXPECT_EQ(after.size(), before.size() + 1);
  ASSERT_NE(added, nullptr);
  EXPECT_STREQ(added->shape->name, shape.c_str());
  EXPECT_TRUE(added->x != first_x || added->y != first_y);
  EXPECT_NE(cmp_by_name(first_name.c_str()), nullptr);
  EXPECT_TRUE(app->Document()->IsModified());
}

}  // namespace
