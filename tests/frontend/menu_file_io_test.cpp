// File/Import and File/Export in the program on the sample board: which
// commands have handlers; the netlist and placement written through the
// save dialog are the engine's texts and read back without changing the
// design; the documentation lists the board; the design-rule import opens
// its dialog and a Cancel there changes nothing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <string>

#include "dlg_support.h"
#include "engine/db/dump.h"
#include "engine/files/design_export.h"
#include "frontend/dlg_base.h"
#include "frontend/zb_cmds.h"
#include "frontend/zb_doc.h"
#include "frontend/zb_frame.h"
#include "program_fixture.h"

namespace {

class MenuFileIo : public zt::SampleProgram {
 protected:
  void SetUp() override {
    zt::SampleProgram::SetUp();
    start();
  }
  // Runs a command, answering what it opens until it ends: a question
  // with No, a file dialog with `path` (or the file it offers when `path`
  // is empty), any other dialog with OK.
  void with_file(int id, const std::string& path = "") {
    auto* timer = new QTimer(steps_owner.get());
    QObject::connect(timer, &QTimer::timeout, [path] {
      QWidget* w = QApplication::activeModalWidget();
      if (auto* box = qobject_cast<QMessageBox*>(w)) {
        box->button(QMessageBox::No) ? box->button(QMessageBox::No)->click() : box->reject();
      } else if (auto* files = qobject_cast<QFileDialog*>(w)) {
        // The name typed into the dialog's name field, as a user would.
        if (!path.empty()) zt::type_file_name(files, path);
        static_cast<QDialog*>(files)->accept();
      } else if (auto* dlg = qobject_cast<QDialog*>(w)) {
        dlg->accept();
      }
    });
    timer->start(50);
    frame->Action(id)->trigger();
    timer->stop();
  }
};

TEST_F(MenuFileIo, WhichCommandsHaveHandlers) {
  const CommandDispatcher& d = frame->Dispatcher();
  for (int id : {32797, 32798, 32799, 32800, 32802, 32803, 32804, 32805, 32806})
    EXPECT_TRUE(d.HasHandler(id)) << id;
}

TEST_F(MenuFileIo, NetlistAndPlacementWrittenAndReadBack) {
  // The save dialogs offer the design's name with the file's extension.
  const std::string net = dir.file("sample.net"), plc = dir.file("sample.plc");
  with_file(32803);
  EXPECT_EQ(zt::TempDir::read(net), netlist_file_text());
  EXPECT_NE(netlist_file_text(), "") << "the sample board has nets";
  with_file(32802);
  EXPECT_EQ(zt::TempDir::read(plc), placement_file_text());

  // The netlist read back (its nets given the first trace code offered):
  // the same nets with the same pins, no component moved.
  const std::string nets = netlist_file_text(), places = placement_file_text();
  with_file(32798, net);
  EXPECT_EQ(netlist_file_text(), nets);
  EXPECT_EQ(placement_file_text(), places);
  EXPECT_TRUE(app->Document()->IsModified());
}

TEST_F(MenuFileIo, DocumentationListsTheBoard) {
  const std::string doc = dir.file("sample.txt");
  with_file(32804);
  const std::string text = zt::TempDir::read(doc);
  EXPECT_EQ(text, documentation_text());
  EXPECT_NE(text.find("Components: "), std::string::npos) << text;
  EXPECT_NE(text.find("Nets: "), std::string::npos) << text;
}

TEST_F(MenuFileIo, DesignRuleImportCancelledChangesNothing) {
  const std::string before = dump_design();
  bool shown = false;
  script({[&shown] {
    auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dlg, nullptr);
    shown = dlg->windowTitle().contains("rules", Qt::CaseInsensitive);
    dlg->reject();
  }});
  frame->Action(32799)->trigger();
  EXPECT_TRUE(shown);
  EXPECT_EQ(dump_design(), before);
}

}  // namespace
