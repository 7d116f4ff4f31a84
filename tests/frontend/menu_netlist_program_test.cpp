// Netlist/Compare netlist in the program on the sample board: the board's
// own netlist, chosen in the file dialog, is reported identical in a box; a
// netlist with one pin moved gives a report beside it, offered for viewing
// (declined here); the design is left alone in both.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/db/dump.h"
#include "engine/files/design_export.h"
#include "frontend/zb_doc.h"
#include "frontend/zb_frame.h"
#include "program_fixture.h"

namespace {

class MenuNetlistProgram : public zt::SampleProgram {
 protected:
  void SetUp() override {
    zt::SampleProgram::SetUp();
    start();
  }
  // Closes the box on top with the button of the role; its text is kept.
  void answer_box(QMessageBox::StandardButton button) {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) {
      ADD_FAILURE() << "no message box";
      return;
    }
    box_text = box->text().toStdString();
    QAbstractButton* b = box->button(button);
    if (!b) b = box->button(QMessageBox::Ok);
    // A box without that button (a question where a notice was expected)
    // is declined, so that the test fails instead of waiting for ever.
    if (!b) b = box->button(QMessageBox::No);
    if (b) b->click();
  }
  static std::string read(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  std::string box_text;
};

TEST_F(MenuNetlistProgram, CompareTheBoardsOwnNetlistAndAChangedOne) {
  const std::string before = dump_design();
  const std::string own = netlist_file_text();
  ASSERT_NE(own.find('*'), std::string::npos) << "the sample board has nets";
  const std::string same = dir.file("same.net");
  std::ofstream(same) << own;

  script({[&] { answer_file(same); }, [&] { answer_box(QMessageBox::Ok); }});
  frame->Action(32817)->trigger();
  EXPECT_NE(box_text.find("identical"), std::string::npos) << box_text;
  EXPECT_NE(read(dir.file("same.dif")).find("Netlists are identical"), std::string::npos)
      << read(dir.file("same.dif"));

  // The first pin of the first net's list goes into a net of its own.
  std::string changed = own;
  const size_t first_net = changed.find('*');
  const size_t pins = changed.find('\n', first_net) + 1;
  const size_t pin_end = changed.find_first_of(" ,", pins);
  ASSERT_NE(pin_end, std::string::npos);
  const std::string pin = changed.substr(pins, pin_end - pins);
  changed.erase(pins, pin_end - pins + 1);
  changed += "\n*MOVED_AWAY\n" + pin + " \n";
  const std::string other = dir.file("other.net");
  std::ofstream(other) << changed;
  box_text.clear();
  script({[&] { answer_file(other); }, [&] { answer_box(QMessageBox::No); }});
  frame->Action(32817)->trigger();
  EXPECT_NE(box_text.find("other.dif"), std::string::npos) << box_text;
  const std::string report = read(dir.file("other.dif"));
  EXPECT_NE(report.find(pin), std::string::npos) << report;
  EXPECT_NE(report.find("MOVED_AWAY"), std::string::npos) << report;

  EXPECT_EQ(dump_design(), before);
  EXPECT_FALSE(app->Document()->IsModified());
}

}  // namespace
