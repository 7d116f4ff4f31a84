#include "program_fixture.h"

#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <deque>
#include <filesystem>
#include <memory>

#include "dlg_support.h"
#include "frontend/qt_editbar.h"
#include "frontend/qt_view.h"
#include "frontend/zb_frame.h"
#include "frontend/zb_view.h"
#include "host/shell_hooks.h"

namespace zt {

zb_app_options program_options(const TempDir& dir) {
  zb_app_options opts;
  opts.folders = zb_folders_from_env(dir.file("data"), dir.file("xdg").c_str(),
                                     dir.file("state").c_str(), dir.path().c_str());
  opts.settings_path = QString::fromStdString(dir.file("z.ini"));
  opts.crash_handler = false;
  return opts;
}

void SampleProgram::SetUp() {
  pointer = QCursor::pos();
  board = dir.file("sample.ddf");
  std::filesystem::copy_file(std::string(ZUROZA_BUILD_DATA_DIR) + "/designs/sample.ddf", board);
  opts = program_options(dir);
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
  // One step at a time, each at least a step's gap after the one before ran
  // (not at fixed times: on a loaded machine the engine may be busy for a
  // while, and overdue steps must not arrive together), and never inside the
  // engine's abort poll, where a key would break the work in progress.
  struct pending {
    std::deque<std::function<void()>> steps;
    QElapsedTimer since;
    int gap_ms = 50;
  };
  auto state = std::make_shared<pending>();
  for (auto& step : steps) state->steps.push_back(std::move(step));
  state->since.start();
  auto* timer = new QTimer(steps_owner.get());
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, steps_owner.get(), [this, state, timer] {
    if (state->steps.empty()) {
      timer->stop();
      return;
    }
    if (state->since.elapsed() < state->gap_ms) return;
    if (app && app->Backend() && app->Backend()->in_break_poll()) return;
    std::function<void()> step = std::move(state->steps.front());
    state->steps.pop_front();
    state->since.restart();
    state->gap_ms = 120;
    step();
  });
  timer->start();
}

void SampleProgram::answer_file(const std::string& path) {
  auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
  if (!files) {
    ADD_FAILURE() << "no file dialog";
    return;
  }
  type_file_name(files, path);
  static_cast<QDialog*>(files)->accept();
}

}  // namespace zt
