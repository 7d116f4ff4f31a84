// Block/Export in the program on the sample board: the handler exists, and
// a block drawn with the mouse around the whole board is written to the
// file chosen in the save dialog without changing the design.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/db/cmp.h"
#include "engine/db/dump.h"
#include "frontend/qt_view.h"
#include "frontend/zb_cmds.h"
#include "frontend/zb_doc.h"
#include "frontend/zb_frame.h"
#include "program_fixture.h"

namespace {

class MenuBlockio : public zt::SampleProgram {
 protected:
  void SetUp() override {
    zt::SampleProgram::SetUp();
    start();
  }
  // Types the path into the open save dialog's name field and accepts it.
  static void answer_file(const std::string& path) {
    auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!files) {
      ADD_FAILURE() << "no file dialog";
      return;
    }
    if (auto* name = files->findChild<QLineEdit*>("fileNameEdit"))
      name->setText(QString::fromStdString(path));
    static_cast<QDialog*>(files)->accept();
  }
};

TEST_F(MenuBlockio, WhichCommandsHaveHandlers) {
  const CommandDispatcher& d = frame->Dispatcher();
  EXPECT_TRUE(d.HasHandler(32862));
  // No block reader yet.
  EXPECT_FALSE(d.HasHandler(32861));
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

}  // namespace
