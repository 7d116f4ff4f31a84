// The start-up window: what it does before it is shown, while shown and
// after it closed; its close timer, the key or click that closes it once the
// timer runs (and not before), Cancel; when the program shows it; and the
// program's start-up driving it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "engine/files/design_io.h"
#include "frontend/dlg_base.h"
#include "frontend/zb_app.h"
#include "frontend/zb_frame.h"
#include "frontend/zb_splash.h"
#include "program_fixture.h"
#include "support/temp_dir.h"

namespace zt {
namespace {

TEST(Splash, NothingHappensToAWindowThatIsNotShown) {
  CSplashDlg s;
  s.SetStatusText("x");
  s.SetProgress(50);
  s.StepProgress();
  s.FillProgress();
  s.StartCloseTimer(0);
  EXPECT_FALSE(s.IsShown());
  EXPECT_FALSE(s.isVisible());
  EXPECT_EQ(s.Progress(), 0);
  EXPECT_EQ(s.ShownProgress(), 0);
  EXPECT_TRUE(s.StatusText().isEmpty());
  EXPECT_FALSE(s.CloseTimerRunning());
  EXPECT_FALSE(s.IsCancelled());
}

TEST(Splash, ProgressStopsAtItsEndAndFillOnlyShowsIt) {
  CSplashDlg s;
  s.Show();
  ASSERT_TRUE(s.IsShown());
  s.SetStatusText("Initialising...");
  EXPECT_EQ(s.StatusText(), "Initialising...");
  s.SetProgress(118);
  s.StepProgress();
  s.StepProgress();
  s.StepProgress();  // at 120: nothing
  EXPECT_EQ(s.Progress(), CSplashDlg::kProgressMax);
  s.SetProgress(30);
  s.FillProgress();
  EXPECT_EQ(s.ShownProgress(), CSplashDlg::kProgressMax);
  EXPECT_EQ(s.Progress(), 30);
}

TEST(Splash, AKeyClosesItOnlyOnceTheCloseTimerRuns) {
  CSplashDlg s;
  QWidget other;
  other.show();
  s.Show();
  QTest::keyClick(&other, Qt::Key_A);
  QTest::mouseClick(&other, Qt::LeftButton);
  QApplication::processEvents();
  EXPECT_TRUE(s.IsShown());
  s.StartCloseTimer(60000);
  EXPECT_TRUE(s.CloseTimerRunning());
  QTest::keyClick(&other, Qt::Key_A);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !s.IsShown(); }, 2000));
  EXPECT_FALSE(s.isVisible());
  // Closed: nothing more happens.
  s.SetProgress(10);
  s.StartCloseTimer(0);
  EXPECT_EQ(s.Progress(), 0);
  EXPECT_FALSE(s.CloseTimerRunning());
  // A click closes it too.
  s.Show();
  s.StartCloseTimer(60000);
  QTest::mouseClick(&other, Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !s.IsShown(); }, 2000));
}

TEST(Splash, TheCloseTimerAndCancelCloseIt) {
  CSplashDlg s;
  s.Show();
  s.StartCloseTimer(10);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !s.IsShown(); }, 2000));
  EXPECT_FALSE(s.IsCancelled());
  // Cancel: at once, and noted.
  s.Show();
  auto* cancel = s.findChild<QPushButton*>(dlg_id_name(ID_CANCEL));
  ASSERT_NE(cancel, nullptr);
  cancel->click();
  EXPECT_FALSE(s.IsShown());
  EXPECT_FALSE(s.isVisible());
  EXPECT_TRUE(s.IsCancelled());
  // Greyed once start-up is over.
  s.DisableCancel();
  EXPECT_FALSE(cancel->isEnabled());
}

TEST(Splash, ShownByTheProgramWithADisplayOnly) {
  EXPECT_TRUE(splash_wanted(false, "xcb"));
  EXPECT_TRUE(splash_wanted(false, "wayland"));
  EXPECT_FALSE(splash_wanted(true, "xcb"));  // --screenshot
  EXPECT_FALSE(splash_wanted(false, "offscreen"));
  EXPECT_FALSE(splash_wanted(false, "minimal"));
}

// Start-up shows it with its stages and fills it; once the event loop runs
// the close timer starts and a key closes it. Without the option there is
// none.
TEST(SplashInTheProgram, StartUpShowsItAndTheEventLoopClosesIt) {
  TempDir dir;
  zb_app_options opts = zt::program_options(dir);
  {
    CZbwinApp app(opts);
    ASSERT_TRUE(app.InitInstance());
    EXPECT_EQ(app.Splash(), nullptr);
    app.ExitInstance();
  }
  opts.splash = true;
  CZbwinApp app(opts);
  ASSERT_TRUE(app.InitInstance());
  CSplashDlg* s = app.Splash();
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(s->IsShown());
  EXPECT_GT(s->Progress(), 0);
  EXPECT_FALSE(s->CloseTimerRunning());
  app.ProcessCommandLine();
  EXPECT_EQ(s->ShownProgress(), CSplashDlg::kProgressMax);
  EXPECT_TRUE(s->CloseTimerRunning());
  QTest::keyClick(app.Frame(), Qt::Key_Shift);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !s->IsShown(); }, 3000));
  app.ExitInstance();
}

// A design named on the command line is read as the start-up window's last
// stage: while it is read the window says so and the bar is not full; then
// "Ready", the bar full and the close timer.
struct reading_seen {
  CSplashDlg* splash = nullptr;
  bool loaded = false;
  QString text;
  int bar = -1;
  bool timer = true;
};
reading_seen seen;

int watching_load(const char*) {
  seen.loaded = true;
  if (seen.splash) {
    seen.text = seen.splash->StatusText();
    seen.bar = seen.splash->ShownProgress();
    seen.timer = seen.splash->CloseTimerRunning();
  }
  return DESIGN_LOAD_OK;
}
int no_save(const char*) { return 0; }

TEST(SplashInTheProgram, ADesignNamedOnTheCommandLineIsReadBeforeReady) {
  TempDir dir;
  zb_app_options opts = zt::program_options(dir);
  opts.splash = true;
  opts.command_line.file = dir.write("board.DDF", "x");
  seen = {};
  const design_io_service before = design_io_set({watching_load, no_save});
  {
    CZbwinApp app(opts);
    ASSERT_TRUE(app.InitInstance());
    seen.splash = app.Splash();
    ASSERT_NE(seen.splash, nullptr);
    app.ProcessCommandLine();
    ASSERT_TRUE(QTest::qWaitFor([] { return seen.loaded; }, 3000));
    EXPECT_EQ(seen.text, "Reading board.DDF...");
    EXPECT_GT(seen.bar, 0);
    EXPECT_LT(seen.bar, CSplashDlg::kProgressMax);
    EXPECT_FALSE(seen.timer);
    EXPECT_EQ(seen.splash->StatusText(), "Ready");
    EXPECT_EQ(seen.splash->ShownProgress(), CSplashDlg::kProgressMax);
    EXPECT_TRUE(seen.splash->CloseTimerRunning());
    app.ExitInstance();
  }
  seen = {};
  design_io_set(before);
}

// A box that waits for an answer is not hidden behind the start-up window:
// the window closes as the box shows.
TEST(Splash, ABoxThatWaitsForAnAnswerClosesIt) {
  CSplashDlg s;
  s.Show();
  QDialog box;
  box.setModal(true);
  QTimer::singleShot(0, &box, [&] {
    EXPECT_FALSE(s.IsShown());
    box.reject();
  });
  box.exec();
  EXPECT_FALSE(s.IsShown());
  // A window that does not wait leaves it alone.
  s.Show();
  QWidget plain;
  plain.show();
  QApplication::processEvents();
  EXPECT_TRUE(s.IsShown());
}

}  // namespace
}  // namespace zt
