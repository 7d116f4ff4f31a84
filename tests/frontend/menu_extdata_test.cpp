// File/Export/Design rules and File/Import and Export/Ext. data file in the
// program on the sample board: the save dialogs offer the design's name in
// its folder, the files written are the engine's texts, an IDF board file
// read back moves a component in one change of the document, and a broken
// file shows its error and changes nothing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/db/cmp.h"
#include "engine/db/dump.h"
#include "engine/files/ext_data.h"
#include "engine/files/tech_write.h"
#include "frontend/zb_cmds.h"
#include "frontend/zb_doc.h"
#include "frontend/zb_frame.h"
#include "program_fixture.h"

namespace {

class MenuExtData : public zt::SampleProgram {
 protected:
  void SetUp() override {
    zt::SampleProgram::SetUp();
    start();
  }
  // Runs a command, answering what it opens until it ends: a file dialog
  // with `path` typed into its name field (the name it offers when `path` is
  // empty, or Cancel when `cancel`), a message box with OK after noting its
  // text.
  std::vector<std::string> run(int id, const std::string& path = "", bool cancel = false) {
    std::vector<std::string> boxes;
    auto* timer = new QTimer(steps_owner.get());
    QObject::connect(timer, &QTimer::timeout, timer, [&boxes, path, cancel] {
      QWidget* w = QApplication::activeModalWidget();
      if (auto* box = qobject_cast<QMessageBox*>(w)) {
        boxes.push_back(box->text().toStdString());
        box->accept();
      } else if (auto* files = qobject_cast<QFileDialog*>(w)) {
        if (cancel) {
          files->reject();
        } else if (path.empty()) {
          static_cast<QDialog*>(files)->accept();
        } else {
          answer_file(path);
        }
      }
    });
    timer->start(50);
    frame->Action(id)->trigger();
    timer->stop();
    delete timer;
    return boxes;
  }
  // The file's text with its time stamp replaced by the one given.
  static std::string stamped(const std::string& text, const std::string& stamp) {
    std::string t = text;
    const size_t at = t.find("\"Zuroza\" ");
    if (at != std::string::npos) t.replace(at + 9, t.find(' ', at + 9) - at - 9, stamp);
    return t;
  }
};

TEST_F(MenuExtData, WhichCommandsHaveHandlers) {
  const CommandDispatcher& d = frame->Dispatcher();
  for (int id : {32800, 32805, 32806}) EXPECT_TRUE(d.HasHandler(id)) << id;
}

TEST_F(MenuExtData, DesignRulesWrittenBesideTheDesign) {
  const std::string path = dir.file("sample.tec");
  EXPECT_TRUE(run(32805, "", true).empty());
  EXPECT_FALSE(std::filesystem::exists(path)) << "cancelled";

  EXPECT_TRUE(run(32805).empty());
  std::string text;
  ASSERT_EQ(tech_write_text(&text), TECH_WRITE_OK);
  EXPECT_EQ(zt::TempDir::read(path), text);
  EXPECT_FALSE(app->Document()->IsModified());
}

TEST_F(MenuExtData, BoardFileWrittenAndReadBack) {
  const std::string path = dir.file("sample.emn");
  EXPECT_TRUE(run(32806).empty());
  const std::string text = zt::TempDir::read(path);
  EXPECT_EQ(stamped(text, "S"), ext_data_text(ext_unit::mm, "S"));

  // Read back as written: nothing moves and the document stays unchanged.
  const std::string before = dump_design();
  EXPECT_TRUE(run(32800, path).empty());
  EXPECT_EQ(dump_design(), before);
  EXPECT_FALSE(app->Document()->IsModified());

  // The first component's record with its rotation turned half round: it
  // turns where it stands, on its side.
  const cmp_rec* c = cmp_list;
  ASSERT_NE(c, nullptr);
  const std::string name = c->name;
  const int32_t x = c->x, y = c->y;
  const bool bottom = c->rotation < 0;
  const int32_t turn = ((bottom ? -c->rotation : c->rotation) % 23040 + 11520) % 23040;
  const size_t at = text.find("\" " + name + "\n");
  ASSERT_NE(at, std::string::npos) << name;
  const size_t first = text.rfind('\n', at) + 1, second = text.find('\n', at) + 1;
  std::string place = text.substr(second, text.find('\n', second) - second);
  // x y offset rotation side status: the rotation is the fourth field.
  size_t from = 0;
  for (int i = 0; i < 3; ++i) from = place.find(' ', from) + 1;
  place.replace(from, place.find(' ', from) - from, std::to_string(turn / 64.0));
  const std::string file =
      dir.write("turned.emn",
                ".HEADER\nBOARD_FILE 3.0 \"CAD\" 2026/01/01.00:00:00 1\nX MM\n.END_HEADER\n"
                ".PLACEMENT\n" +
                    text.substr(first, second - first) + place + "\n.END_PLACEMENT\n");
  EXPECT_TRUE(run(32800, file).empty());
  EXPECT_EQ(ext_data_last_path, file) << "the file typed is the file read";
  c = cmp_by_name(name.c_str());
  EXPECT_EQ(c->x, x);
  EXPECT_EQ(c->y, y);
  EXPECT_EQ(c->rotation, bottom ? (turn == 0 ? -23040 : -turn) : turn);
  EXPECT_TRUE(app->Document()->IsModified());
}

TEST_F(MenuExtData, BrokenBoardFileShowsItsErrorAndChangesNothing) {
  const std::string before = dump_design();
  const std::string file = dir.write("broken.emn", ".HEADER\nPANEL_FILE 3.0 x y 1\nP MM\n");
  const std::vector<std::string> boxes = run(32800, file);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "broken.emn, line 3: .HEADER is not ended. The design is unchanged");
  EXPECT_EQ(dump_design(), before);
  EXPECT_FALSE(app->Document()->IsModified());
}

}  // namespace
