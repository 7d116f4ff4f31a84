#include "program_fixture.h"

#include <QComboBox>
#include <QCursor>
#include <QTest>
#include <QTimer>
#include <filesystem>

#include "frontend/qt_editbar.h"
#include "frontend/qt_view.h"
#include "frontend/zb_frame.h"
#include "frontend/zb_view.h"
#include "host/shell_hooks.h"

namespace zt {

void SampleProgram::SetUp() {
  pointer = QCursor::pos();
  board = dir.file("sample.ddf");
  std::filesystem::copy_file(std::string(ZUROZA_BUILD_DATA_DIR) + "/designs/sample.ddf", board);
  opts.folders = zb_folders_from_env(dir.file("data"), dir.file("xdg").c_str(),
                                     dir.file("state").c_str(), dir.path().c_str());
  opts.settings_path = QString::fromStdString(dir.file("z.ini"));
  opts.crash_handler = false;
}

void SampleProgram::start() {
  app = std::make_unique<CZbwinApp>(opts);
  ASSERT_TRUE(app->InitInstance());
  ASSERT_EQ(app->OpenDocumentFile(board), app->Document());
  frame = app->Frame();
  frame->resize(1000, 700);
  frame->show();
  view_zoom_full();
  QTest::qWait(100);
  view = frame->View();
}

void SampleProgram::stop() {
  frame->SetCloseSteps({}, {});
  app->ExitInstance();
  app.reset();
}

void SampleProgram::TearDown() {
  steps_owner.reset();
  if (app) stop();
  // The pointer moves with the test's mouse events: put it back, as later
  // tests expect it.
  QCursor::setPos(pointer);
}

QLineEdit* SampleProgram::edit() const { return frame->EditBar()->Combo()->lineEdit(); }

void SampleProgram::move_to(QPoint p) { QTest::mouseMove(view, p); }

void SampleProgram::click(QPoint p, Qt::MouseButton button) {
  move_to(p);
  QTest::mousePress(view, button, {}, p);
  QTest::mouseRelease(view, button, {}, p);
}

void SampleProgram::type(const char* s) {
  edit()->setText(s);
  QTest::keyClick(edit(), Qt::Key_Return);
}

void SampleProgram::script(std::vector<std::function<void()>> steps) {
  int at = 50;
  for (auto& step : steps) {
    QTimer::singleShot(at, steps_owner.get(), std::move(step));
    at += 120;
  }
}

}  // namespace zt
