/*
 * Runs the engine's blocking input, prompt, drawing and dialog calls against the Qt back end in a
 * real, shown window. The calls return only when input comes, so a test first arms a timer that
 * acts from inside the wait, then makes the call and checks its result. Input is sent straight to
 * a widget, posted to Qt's queue to arrive in a batch, or put into the engine's own queue. Window
 * commands that arrive during a wait end it with Esc and run once the event loop is idle again.
 * The engine's state is global, so the fixture resets it around each test.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "dlg_support.h"
#include "engine/ui/engine_dialogs.h"
#include "frontend/qt_backend.h"
#include "frontend/qt_dialogs.h"
#include "frontend/qt_editbar.h"
#include "frontend/qt_statusbar.h"
#include "frontend/qt_view.h"
#include "host/colors.h"
#include "host/crsh.h"
#include "host/drw.h"
#include "host/evq.h"
#include "host/gfx.h"
#include "host/prompts.h"
#include "host/pump.h"
#include "host/raster.h"
#include "host/status.h"
#include "libs/pforce/clock.h"
#include "libs/rtl/basetypes.h"
#include "support/temp_dir.h"

namespace {

// Counts the pumps of the back end.
class counting_backend : public qt_backend {
 public:
  using qt_backend::qt_backend;
  // Counts before forwarding, so a pump that ends in cancel or finds nothing to do counts as well.
  pump_result pump(unsigned flags) override {
    ++pumps;
    return qt_backend::pump(flags);
  }
  // Runs on from the installation of the back end; a test that measures only a part of its waits
  // sets it to zero first.
  int pumps = 0;
};

// Gives each test a fresh frame and back end, and helpers for the three ways input arrives: later
// from a timer, at once through sendEvent, or queued through postEvent.
class QtFrontend : public ::testing::Test {
 protected:
  // Clears input_stop first: a destroyed frame leaves it at 1, TearDown does not touch it, and
  // with it set the next test's waits would return -1 instead of a key.
  void SetUp() override {
    input_stop = 0;
    // A grid of 1 keeps the cursor on the very pixel a test moves to; tests of snapping set their
    // own grid.
    cursor_grid_set(1);
    frame = std::make_unique<CHostFrame>();
    frame->resize(360, 280);
    ui = std::make_unique<counting_backend>(frame.get());
    ui->install();
    frame->show();
    // Lets the show and layout events through, so that the mapping and first redraw below work on
    // a view that has its window size.
    QCoreApplication::processEvents();
    // Scale 100 is one design unit per pixel (250 would be 2.5), with design (0, 0) at the lower
    // left corner.
    view()->SetMapping(0, 0, 100);
    view()->Redraw();
    // Whatever goes wrong, no wait outlives the test: every 15 s (a loaded
    // machine can be slow, the tests' own steps take well under a second) a
    // wait that still runs gets Esc, and a modal dialog still open (Esc
    // does not close every kind) is rejected.
    QObject::connect(&watchdog, &QTimer::timeout, [] {
      // A non-fatal failure: the test is marked as failed, but the lines below still run and free
      // the wait.
      ADD_FAILURE() << "the wait did not end: watchdog";
      if (auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget())) dlg->reject();
      key_post(KEY_ESC);
      input_poll();
    });
    // The timer repeats, so a test that goes on to another endless wait gets a further Esc 15 s
    // later.
    watchdog.start(15000);
  }
  // The watchdog stops first so that it cannot fire into a half-destroyed fixture. The back end
  // goes before the frame because it was built on the frame's pointer; a test that has already
  // destroyed the frame makes the second reset a no-op.
  void TearDown() override {
    watchdog.stop();
    ui.reset();
    frame.reset();
    crsh_reset();
    gfx_reset();
    evq_reset();
    color_table_reset();
  }

  CSurfaceView* view() { return frame->View(); }

  // Runs fn from the event loop, that is from inside the next wait.
  static void during_wait(std::function<void()> fn, int ms = 0) {
    // Only arms the timer. fn runs when the next call enters the event loop, so whatever it
    // captures by reference must live until then, and a test has to make its blocking call
    // afterwards. A delay above 0 gives a box or a prompt time to open first.
    QTimer::singleShot(ms, std::move(fn));
  }
  // Handles events until the condition holds (at most two seconds).
  static bool pump_until(const std::function<bool()>& cond) {
    QElapsedTimer t;
    t.start();
    // A condition that already holds handles no events. Each pass is limited to about 20 ms so
    // that the condition is looked at often.
    while (!cond() && t.elapsed() < 2000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Looks once more, so a condition met by the last batch of events counts even if the time has
    // run out.
    return cond();
  }
  // sendEvent delivers before it returns and does not take ownership, so the event can live on the
  // stack. held is the button state after the event: a press includes its own button, a release
  // does not.
  void mouse(QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons held = {}) {
    QMouseEvent e(type, QPointF(p), QPointF(view()->mapToGlobal(p)), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(view(), &e);
  }
  void move_to(QPoint p) { mouse(QEvent::MouseMove, p, Qt::NoButton); }
  // Queues window events for the view, as the window system does when the
  // user is quicker than the engine.
  void queue_key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    // postEvent takes ownership, hence the new. The press gives the engine its code; the release
    // stays behind the press in the queue and is still there when the wait has returned.
    QCoreApplication::postEvent(view(), new QKeyEvent(QEvent::KeyPress, key, mods));
    QCoreApplication::postEvent(view(), new QKeyEvent(QEvent::KeyRelease, key, mods));
  }
  void queue_mouse(QEvent::Type type, QPoint p, Qt::MouseButton button,
                   Qt::MouseButtons held = {}) {
    // The event waits in Qt's queue until a wait, a poll or the idle event loop fetches it.
    QCoreApplication::postEvent(
        view(), new QMouseEvent(type, QPointF(p), QPointF(view()->mapToGlobal(p)), button, held,
                                Qt::NoModifier));
  }

  std::unique_ptr<CHostFrame> frame;
  std::unique_ptr<counting_backend> ui;
  QTimer watchdog;
};

// ---- Window commands during a wait -------------------------------------------------------

TEST_F(QtFrontend, MenuCommandDuringAWaitRunsWhenTheEngineIsIdle) {
  QAction* action = frame->menuBar()->addMenu("File")->addAction("Command");
  std::vector<int> ran;
  ui->bind_action(action, [&] { ran.push_back(1); });
  during_wait([&] { action->trigger(); });
  // No key was pressed: the queued command itself ends the wait. Esc together with the cancelled
  // flag lets the running engine command unwind before the new one starts.
  EXPECT_EQ(key_get(), KEY_ESC);
  EXPECT_EQ(input_cancelled(), 1);
  EXPECT_TRUE(ran.empty());
  EXPECT_EQ(ui->queued_commands(), 1u);
  // A wait begun before the engine came back to idle ends at once as well.
  input_cancel_set(0);
  EXPECT_EQ(key_get(), KEY_ESC);
  EXPECT_EQ(input_cancelled(), 1);
  EXPECT_TRUE(ran.empty());
  // Back in the event loop: the command runs.
  EXPECT_TRUE(pump_until([&] { return !ran.empty(); }));
  EXPECT_EQ(ui->queued_commands(), 0u);
}

TEST_F(QtFrontend, CommandsWhileIdleRunAtOnceAndQueuedOnesKeepTheirOrder) {
  std::vector<int> ran;
  ui->run_command([&] { ran.push_back(0); });
  // No wait is running, so the command has finished by the time run_command returns.
  EXPECT_EQ(ran, std::vector<int>{0});
  during_wait([&] {
    ui->run_command([&] { ran.push_back(1); });
    ui->run_command([&] { ran.push_back(2); });
  });
  // Two commands are queued but the wait ends with a single Esc; both run later, in order.
  EXPECT_EQ(key_get(), KEY_ESC);
  // A command arriving while others wait joins the end of the queue.
  ui->run_command([&] { ran.push_back(3); });
  EXPECT_TRUE(pump_until([&] { return ran.size() == 4; }));
  EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 3}));
}

TEST_F(QtFrontend, CloseDuringAWaitEndsTheWaitAndClosesAfterwards) {
  ASSERT_TRUE(frame->isVisible());
  during_wait([&] { frame->close(); });
  EXPECT_EQ(key_get(), KEY_ESC);
  EXPECT_EQ(input_cancelled(), 1);
  // The close is put off, not refused: the window must outlive the engine command that is still on
  // the stack.
  EXPECT_TRUE(frame->isVisible());
  EXPECT_TRUE(pump_until([&] { return !frame->isVisible(); }));
}

TEST_F(QtFrontend, CommandDuringAnEngineBoxWaitsForIdle) {
  int ran = 0;
  // The 50 ms let the box open. Fired earlier, the callback would find no modal widget and nothing
  // would close the box before the watchdog.
  during_wait(
      [&] {
        ui->run_command([&] { ++ran; });
        EXPECT_EQ(ran, 0);
        if (QWidget* box = QApplication::activeModalWidget()) static_cast<QDialog*>(box)->reject();
      },
      50);
  // The box is closed by reject, yet a warning has only one answer, ID_OK.
  EXPECT_EQ(msgbox_warning("Wait"), ID_OK);
  // Closing the box is not enough to run the command; it needs the event loop of the idle engine,
  // which pump_until turns next.
  EXPECT_EQ(ran, 0);
  EXPECT_TRUE(pump_until([&] { return ran == 1; }));
}

TEST_F(QtFrontend, DestroyedFrameStopsEveryWait) {
  frame.reset();
  EXPECT_EQ(input_stop, 1);
  // -1 differs from the Esc of a cancelled wait: no further input can come.
  EXPECT_EQ(key_get(), -1);
  EXPECT_FALSE(ui->has_main_window());
  // Even a blocking pump must return here, as there is no window left whose events could end it.
  EXPECT_EQ(ui->pump(PUMP_BLOCK), pump_result::cancel);
}

// ---- Keys and buttons reach the engine as its codes -------------------------------------------

TEST_F(QtFrontend, KeysBecomeEngineCodes) {
  // The expected codes are plain numbers, so a changed engine constant shows up here. Shift with a
  // function key gives 522 + n (F3 is 525, F10 is 532) and Ctrl gives 532 + n (F3 is 535, F5 is
  // 537). Return and the keypad's Enter share 13.
  struct {
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    int code;
  } cases[] = {
      {Qt::Key_F3, Qt::ShiftModifier, 525},
      {Qt::Key_F10, Qt::ShiftModifier, 532},
      {Qt::Key_F5, Qt::ControlModifier, 537},
      {Qt::Key_F3, Qt::ControlModifier, 535},
      {Qt::Key_Left, Qt::ControlModifier, 270},
      {Qt::Key_Right, Qt::ControlModifier, 272},
      {Qt::Key_Asterisk, Qt::KeypadModifier, 772},
      {Qt::Key_Plus, Qt::KeypadModifier, 774},
      {Qt::Key_Minus, Qt::KeypadModifier, 773},
      {Qt::Key_Return, Qt::NoModifier, 13},
      {Qt::Key_Enter, Qt::KeypadModifier, 13},
      {Qt::Key_Escape, Qt::NoModifier, 27},
      {Qt::Key_Space, Qt::NoModifier, 32},
      {Qt::Key_Backspace, Qt::NoModifier, 127},
      {Qt::Key_Tab, Qt::NoModifier, 9},
      {Qt::Key_PageUp, Qt::NoModifier, 265},
      {Qt::Key_PageDown, Qt::NoModifier, 259},
      {Qt::Key_End, Qt::NoModifier, 257},
      {Qt::Key_Home, Qt::NoModifier, 263},
  };
  // Puts the pointer into the view; keys pressed with the pointer outside post nothing.
  move_to(QPoint(50, 50));
  for (const auto& c : cases) {
    during_wait([&] { QTest::keyClick(view(), c.key, c.mods); });
    EXPECT_EQ(key_get(), c.code) << "key " << std::hex << c.key << " mods " << c.mods;
  }
}

TEST_F(QtFrontend, KeysTheEngineDoesNotTakePostNothing) {
  move_to(QPoint(50, 50));
  // Only the last key gives a code. Had an earlier one posted something, key_get would return that
  // instead of Shift+F4.
  during_wait([&] {
    QTest::keyClick(view(), Qt::Key_A, Qt::ShiftModifier);    // swallowed
    QTest::keyClick(view(), Qt::Key_Q, Qt::ControlModifier);  // swallowed
    QTest::keyClick(view(), Qt::Key_F7);                      // the view's own
    QTest::keyClick(view(), Qt::Key_F2);                      // reaches the engine elsewhere
    QTest::keyClick(view(), Qt::Key_Asterisk);                // not the keypad star
    QTest::keyClick(view(), Qt::Key_F4, Qt::ShiftModifier);   // 526
  });
  EXPECT_EQ(key_get(), key_shift_f(4));
  // The single pending key and the event queue are separate places, so both are checked for
  // leftovers.
  EXPECT_EQ(key_pending(), 0);
  EXPECT_EQ(evq_count(), 0);
}

TEST_F(QtFrontend, KeysWithThePointerOutsideTheViewPostNothing) {
  move_to(QPoint(50, 50));
  // Plays the pointer leaving the window. The Return below is dropped rather than kept, so the
  // Space typed after the pointer is back is the first code read.
  view()->SetPointerInView(false);
  during_wait([&] {
    QTest::keyClick(view(), Qt::Key_Return);
    move_to(QPoint(60, 60));  // back in the view
    QTest::keyClick(view(), Qt::Key_Space);
  });
  EXPECT_EQ(key_get(), KEY_SPACE);
  EXPECT_EQ(key_pending(), 0);
}

TEST_F(QtFrontend, ButtonsBecomeEngineCodes) {
  const QPoint p(40, 30);
  during_wait([&] {
    move_to(p);
    mouse(QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, p, Qt::LeftButton);
  });
  EXPECT_EQ(key_get(), KEY_LBUTTON);
  during_wait([&] {
    mouse(QEvent::MouseButtonPress, p, Qt::RightButton, Qt::RightButton);
    mouse(QEvent::MouseButtonRelease, p, Qt::RightButton);
  });
  // This also shows that the left button's release posted nothing, since its code would have been
  // read first.
  EXPECT_EQ(key_get(), KEY_RBUTTON);
  // The middle button posts on its release.
  bool posted_on_press = true;
  during_wait([&] {
    mouse(QEvent::MouseButtonPress, p, Qt::MiddleButton, Qt::MiddleButton);
    // Looked at between press and release, while the wait is still running; afterwards the two
    // could not be told apart.
    posted_on_press = key_pending() != 0 || evq_count() != 0;
    mouse(QEvent::MouseButtonRelease, p, Qt::MiddleButton);
  });
  EXPECT_EQ(key_get(), KEY_MBUTTON);
  EXPECT_FALSE(posted_on_press);
  // A chord: left pressed while the middle button is held posts nothing.
  during_wait([&] {
    // Neither the left press nor the final middle release may give a code, so the Home typed last
    // is what the wait returns.
    mouse(QEvent::MouseButtonPress, p, Qt::MiddleButton, Qt::MiddleButton);
    mouse(QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton | Qt::MiddleButton);
    mouse(QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::MiddleButton);
    mouse(QEvent::MouseButtonRelease, p, Qt::MiddleButton);
    QTest::keyClick(view(), Qt::Key_Home);
  });
  EXPECT_EQ(key_get(), KEY_HOME);
  EXPECT_EQ(key_pending(), 0);
  // The chord leaves the graphics cursor hidden.
  EXPECT_FALSE(view()->CursorShown());
}

TEST_F(QtFrontend, PointerMovesGiveTheCursorPositionInDesignUnits) {
  view()->SetMapping(-1000, 500, 250);  // 2.5 design units per pixel
  view()->Redraw();
  cursor_grid_set(60);
  // Pixel rows count down from the top and design y counts up from the bottom. Row h - 1 is y 500,
  // so 20 rows above it is 500 + 20 * 2.5 = 550, and column 40 is -1000 + 40 * 2.5 = -900. On the
  // grid of 60, 550 goes to 540 (9 * 60), and -900 is already -15 * 60.
  const int h = view()->Surface()->Height();
  during_wait([&] {
    move_to(QPoint(40, h - 1 - 20));  // design (-900, 550): snapped to (-900, 540)
    QTest::keyClick(view(), Qt::Key_Space);
  });
  EXPECT_EQ(key_get(), KEY_SPACE);
  int x = 0, y = 0;
  cursor_pos_get(&x, &y);
  EXPECT_EQ(x, -900);
  EXPECT_EQ(y, 540);
  int32_t cx = 0, cy = 0;
  crsh_cursor_get(&cx, &cy);  // the cursor graphics followed
  EXPECT_EQ(cx, -900);
  EXPECT_EQ(cy, 540);
  EXPECT_TRUE(view()->CursorShown());
  EXPECT_TRUE(view()->PointerInView());
}

TEST_F(QtFrontend, TheWaitBlocksInsteadOfSpinning) {
  during_wait(
      [] {
        key_post('x');
        input_poll();
      },
      330);
  QElapsedTimer t;
  t.start();
  EXPECT_EQ(key_get(), 'x');
  // The key comes after 330 ms; the 30 ms less allow for timer inaccuracy.
  EXPECT_GE(t.elapsed(), 300);
  // One pump per wait tick (55 ms) or window event: a handful, not thousands.
  EXPECT_LE(ui->pumps, 20);
  // At least two pumps: the wait ticked before the key came. In 330 ms there is room for about six
  // ticks of 55 ms, and the limit of 20 leaves the rest to window events.
  EXPECT_GE(ui->pumps, 2);
}

// The probe is installed as a plain function and cannot capture, so its counter lives at namespace
// scope.
int rest_modes_seen = 0;
int rest_probe(int32_t, int32_t, int mode) {
  // The rest drawing ends the wait.
  if (mode == 2 && ++rest_modes_seen == 1) key_post(KEY_ENTER);
  return 1;  // has a fuller rest drawing
}

TEST_F(QtFrontend, TheWaitTickShowsTheRestDrawing) {
  // The fake clock goes in before the probe, so that the rest delay is measured on it and can be
  // passed without sleeping.
  fake_clock::install(1000);
  crsh_install(rest_probe, 0, 0);
  fake_clock::advance(CRSH_REST_DELAY + 1);
  // Nothing but the wait tick happens; it runs the rest check.
  EXPECT_EQ(key_get(), KEY_ENTER);
  EXPECT_EQ(rest_modes_seen, 1);
  // The fake clock is undone here because TearDown does not do it, and the probe is removed while
  // that clock still runs.
  crsh_reset();
  fake_clock::uninstall();
}

TEST_F(QtFrontend, AbortPollTakesEscOnceAndDropsOtherKeys) {
  // Posted, not sent: the key lies in Qt's queue until the poll itself fetches it.
  QCoreApplication::postEvent(view(),
                              new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
  EXPECT_EQ(abort_poll(), 1);
  EXPECT_EQ(abort_poll(), 0);
  // Polls look at the keyboard only every kBreakPollMs, so the test waits a little longer than
  // that. The wait comes before the post because qWait runs the event loop and would deliver the
  // key itself.
  QTest::qWait(qt_backend::kBreakPollMs + 5);
  QCoreApplication::postEvent(view(),
                              new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a"));
  EXPECT_EQ(abort_poll(), 0);
  QTest::qWait(qt_backend::kBreakPollMs + 5);
  QCoreApplication::postEvent(view(),
                              new QKeyEvent(QEvent::KeyPress, Qt::Key_Pause, Qt::ControlModifier));
  // Ctrl+Pause aborts just as Esc does.
  EXPECT_EQ(abort_poll(), 1);
  EXPECT_EQ(key_pending(), 0);
}

// ---- Inputs that arrive together -----------------------------------------------------------

TEST_F(QtFrontend, InputsQueuedTogetherReachTheEngineOneWaitEach) {
  const QPoint p(40, 30);
  move_to(p);
  // Each case queues its whole batch before the first wait. A wait must stop at the first event
  // that gives a code and hold back the rest, or codes would be lost and the cursor would run
  // ahead.
  struct {
    const char* what;
    std::function<void()> queue;
    std::vector<int> codes;
    QPoint first_at;  // where the cursor is when the first code is read
  } cases[] = {
      {"type-ahead",
       [this] {
         queue_key(Qt::Key_Space);
         queue_key(Qt::Key_Tab);
         queue_key(Qt::Key_Home);
       },
       {KEY_SPACE, KEY_TAB, KEY_HOME},
       p},
      {"a quick double click",
       [this, p] {
         queue_mouse(QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
         queue_mouse(QEvent::MouseButtonRelease, p, Qt::LeftButton);
         // Qt reports the second press of a quick pair as a double click; it has to count as a
         // second press.
         queue_mouse(QEvent::MouseButtonDblClick, p, Qt::LeftButton, Qt::LeftButton);
         queue_mouse(QEvent::MouseButtonRelease, p, Qt::LeftButton);
       },
       {KEY_LBUTTON, KEY_LBUTTON},
       p},
      {"a click at a new place, then a key",
       [this] {
         queue_mouse(QEvent::MouseMove, QPoint(90, 70), Qt::NoButton);
         queue_mouse(QEvent::MouseButtonPress, QPoint(90, 70), Qt::RightButton, Qt::RightButton);
         // This move follows the click in the queue, so the cursor must still be at (90, 70) when
         // the click is read, and at (10, 10) only when the End key is.
         queue_mouse(QEvent::MouseMove, QPoint(10, 10), Qt::NoButton);
         queue_key(Qt::Key_End);
       },
       {KEY_RBUTTON, KEY_END},
       QPoint(90, 70)},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.queue();
    std::vector<int> got;
    for (size_t i = 0; i < c.codes.size(); ++i) {
      got.push_back(key_get());
      // Read before the next key_get, which would let the later moves through.
      if (i == 0) {
        int x = 0, y = 0;
        cursor_pos_get(&x, &y);
        EXPECT_EQ(view()->DesignToPixel(x, y), c.first_at);
      }
    }
    EXPECT_EQ(got, c.codes);
    EXPECT_EQ(key_pending(), 0);
  }
  // The key after the click was read after the pointer's next move.
  int x = 0, y = 0;
  cursor_pos_get(&x, &y);
  EXPECT_EQ(view()->DesignToPixel(x, y), QPoint(10, 10));
  // What is left (the key's release) goes on once the engine is idle.
  EXPECT_TRUE(pump_until([&] { return ui->held_events() == 0; }));
  EXPECT_EQ(key_pending(), 0);
  EXPECT_EQ(evq_count(), 0);
}

TEST_F(QtFrontend, KeypadStarThenEnterInOneBatchAnswerThePrompt) {
  char text[32] = "12";
  QLineEdit* edit = frame->EditBar()->Combo()->lineEdit();
  during_wait([&] {
    // Puts the caret at the end without a selection, so that the star is added to "12" instead of
    // replacing it.
    edit->end(false);
    QTest::keyClick(edit, Qt::Key_Asterisk, Qt::KeypadModifier);
    QTest::keyClick(edit, Qt::Key_Return);
  });
  // A prompt returns 2 when accepted and 1 when cancelled. The star must be in the field before
  // Return is handled, or the text would still be "12".
  EXPECT_EQ(edit_bar_prompt("Value", prompt_text{text}, 20, true), 2);
  EXPECT_STREQ(text, "12*");
}

TEST_F(QtFrontend, KeypadStarTypesAStarAtAPrompt) {
  char text[32] = "12";
  QLineEdit* edit = frame->EditBar()->Combo()->lineEdit();
  during_wait([&] {
    edit->end(false);
    QTest::keyClick(edit, Qt::Key_Asterisk, Qt::KeypadModifier);
    // The nested timer gives the prompt's loop a turn between the star and the 3, so the two
    // arrive in separate batches.
    during_wait(
        [&] {
          QTest::keyClick(edit, Qt::Key_3);
          QTest::keyClick(edit, Qt::Key_Return);
        },
        20);
  });
  EXPECT_EQ(edit_bar_prompt("Value", prompt_text{text}, 20, true), 2);
  EXPECT_STREQ(text, "12*3");
}

TEST_F(QtFrontend, KeysHeldWhenTheEngineGoesIdleReachTheirWidgets) {
  move_to(QPoint(50, 50));
  std::vector<int> view_keys;
  // Returning false only records the key and leaves it to the engine, which is why Space still
  // ends the wait below.
  view()->SetKeyHandler([&](const QKeyEvent& e) {
    view_keys.push_back(e.key());
    return false;
  });
  queue_key(Qt::Key_Space);
  queue_key(Qt::Key_A);
  EXPECT_EQ(key_get(), KEY_SPACE);
  // Space ended the wait, so its release and both events of the A are still held.
  EXPECT_GT(ui->held_events(), 0u);
  // No further wait: the held key goes to the view from the event loop.
  EXPECT_TRUE(pump_until([&] { return ui->held_events() == 0; }));
  EXPECT_EQ(view_keys, (std::vector<int>{Qt::Key_Space, Qt::Key_A}));
  EXPECT_EQ(key_pending(), 0);
  EXPECT_EQ(evq_count(), 0);
}

// ---- The view's first look at keys ----------------------------------------------------------

TEST_F(QtFrontend, TheViewLooksAtKeysFirst) {
  std::vector<std::string> taken;
  view()->SetKeyHandler([&](const QKeyEvent& e) {
    const bool ctrl = (e.modifiers() & Qt::ControlModifier) != 0;
    // A name means that the view keeps the key. Left is taken only without Ctrl, so Ctrl+Left
    // stays with the engine; Ctrl+Q and the 3 are keys the engine would otherwise drop.
    const char* name = e.key() == Qt::Key_Q && ctrl       ? "Ctrl+Q"
                       : e.key() == Qt::Key_Left && !ctrl ? "Left"
                       : e.key() == Qt::Key_3 && !ctrl    ? "3"
                                                          : nullptr;
    if (name) taken.push_back(name);
    return name != nullptr;
  });
  move_to(QPoint(50, 50));
  // Keys the engine does not take now reach the view; the others still
  // reach the engine.
  during_wait([&] {
    QTest::keyClick(view(), Qt::Key_Q, Qt::ControlModifier);
    QTest::keyClick(view(), Qt::Key_Left);
    QTest::keyClick(view(), Qt::Key_3);
    QTest::keyClick(view(), Qt::Key_Space);
  });
  EXPECT_EQ(key_get(), KEY_SPACE);
  EXPECT_EQ(taken, (std::vector<std::string>{"Ctrl+Q", "Left", "3"}));
  // A key the view takes is the engine's no more.
  during_wait([&] {
    QTest::keyClick(view(), Qt::Key_Left, Qt::ControlModifier);  // the engine's 270
    QTest::keyClick(view(), Qt::Key_3);
    QTest::keyClick(view(), Qt::Key_Escape);
  });
  EXPECT_EQ(key_get(), KEY_CTRL_LEFT);
  EXPECT_EQ(key_get(), KEY_ESC);
  // Of the three keys only the 3 was added; Ctrl+Left and Esc went to the engine.
  EXPECT_EQ(taken.size(), 4u);

  // While the edit bar's field has the focus, the view takes nothing.
  char text[16] = "";
  QLineEdit* edit = frame->EditBar()->Combo()->lineEdit();
  during_wait([&] {
    QTest::keyClick(edit, Qt::Key_3);
    QTest::keyClick(edit, Qt::Key_Return);
  });
  EXPECT_EQ(edit_bar_prompt("Layer", prompt_text{text}, 15, true), 2);
  EXPECT_STREQ(text, "3");
  EXPECT_EQ(taken.size(), 4u);

  // Outside waits the view looks at the keys it receives.
  QTest::keyClick(view(), Qt::Key_Left);
  // No wait is running, so the handler is reached by the view's ordinary key event.
  EXPECT_EQ(taken.size(), 5u);
  EXPECT_EQ(key_pending(), 0);
  EXPECT_EQ(evq_count(), 0);
}

// ---- A command waits and the engine ignores Esc -----------------------------------------------

TEST_F(QtFrontend, AWaitThatKeepsGoingWhileACommandWaitsBlocks) {
  int ran = 0;
  // The command stays queued through the whole loop below, as the test does not return to the
  // event loop until pump_until.
  during_wait([&] { ui->run_command([&] { ++ran; }); });
  EXPECT_EQ(key_get(), KEY_ESC);
  // The running command ignores Esc and waits again and again for 300 ms.
  ui->pumps = 0;
  int waits = 0;
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < 300) {
    EXPECT_EQ(key_get(), KEY_ESC);
    EXPECT_EQ(input_cancelled(), 1);
    ++waits;
  }
  // About one wait per 55 ms tick, not hundreds of thousands.
  EXPECT_LE(ui->pumps, 20);
  // One pump per wait: a waiting command cuts a wait short only after it has blocked for a tick.
  // 300 ms at 55 ms each make about six.
  EXPECT_EQ(waits, ui->pumps);
  EXPECT_EQ(ran, 0);
  EXPECT_TRUE(pump_until([&] { return ran == 1; }));
}

// ---- The abort poll looks at the keyboard only ------------------------------------------------

int poll_redraws = 0;
// Counts the redraws now in progress; the highest value tells nested redraws (2) from successive
// ones (1).
int poll_redraw_depth = 0;
int poll_redraw_max_depth = 0;
bool poll_redraw_again = false;
void polling_redraw(int, int, int, int) {
  ++poll_redraws;
  poll_redraw_max_depth = std::max(poll_redraw_max_depth, ++poll_redraw_depth);
  if (poll_redraw_again) {
    // A redraw that asks for another one, then polls as long drawings do.
    poll_redraw_again = false;
    host_hooks().view_refresh(0, 0, 0, 0);
  }
  // Sleeps past the poll interval so that abort_poll really looks. sleep_for is needed, as qWait
  // would run the event loop and could nest the redraw by itself.
  std::this_thread::sleep_for(std::chrono::milliseconds(qt_backend::kBreakPollMs + 5));
  abort_poll();
  --poll_redraw_depth;
}

TEST_F(QtFrontend, AbortPollNeverRunsTheRedraw) {
  // The counters are globals and keep their values between runs, so they start from zero here.
  poll_redraws = poll_redraw_depth = poll_redraw_max_depth = 0;
  poll_redraw_again = false;
  redraw_callback_set(polling_redraw);
  // A redraw waits in the event loop while a long operation polls.
  ui->view_refresh(0, 0, 0, 0);
  EXPECT_EQ(abort_poll(), 0);
  EXPECT_EQ(poll_redraws, 0);
  EXPECT_TRUE(pump_until([] { return poll_redraws == 1; }));
  // A redraw that asks for another and then polls does not nest.
  poll_redraw_again = true;
  // This redraw is the second and asks for the third, which gives three in all; the depth must
  // stay at 1.
  view()->ScheduleRedraw();
  EXPECT_TRUE(pump_until([] { return poll_redraws == 3; }));
  EXPECT_EQ(poll_redraw_max_depth, 1);
  redraw_callback_set(nullptr);
}

TEST_F(QtFrontend, AbortPollKeepsClicksForTheNextWait) {
  const QPoint p(40, 30);
  move_to(p);
  queue_mouse(QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
  queue_mouse(QEvent::MouseButtonRelease, p, Qt::LeftButton);
  QCoreApplication::postEvent(view(),
                              new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a"));
  // The poll passes over the two mouse events that lie before the key, and they stay in order for
  // the wait below.
  EXPECT_EQ(abort_poll(), 0);  // the key is taken and dropped
  EXPECT_EQ(key_get(), KEY_LBUTTON);
  EXPECT_EQ(key_pending(), 0);
  // Keys typed ahead before a long operation are looked at by its poll.
  std::this_thread::sleep_for(std::chrono::milliseconds(qt_backend::kBreakPollMs + 5));
  queue_key(Qt::Key_Space);
  queue_key(Qt::Key_Escape);
  EXPECT_EQ(key_get(), KEY_SPACE);
  // The wait that returned Space has set the Esc aside, so the poll must look at the held events
  // and not only at Qt's queue.
  EXPECT_EQ(abort_poll(), 1);
}

// ---- The view shows the engine's surface --------------------------------------------------

QImage grab_view(CSurfaceView* v) {
  // A fixed pixel format, so that colours compare directly; the tests mask off the top byte, which
  // holds no colour.
  return v->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

TEST_F(QtFrontend, TheViewShowsTheEnginesSurface) {
  CRasterSurface* s = view()->Surface();
  ASSERT_EQ(ui->view_surface(), s);
  // Equal heights mean that the view does not scale: pixel (x, y) of the window is pixel (x, y) of
  // the surface.
  ASSERT_EQ(s->Height(), view()->height());
  gfx_target_view();
  drw_box(10, 10, 200, 150, 14, 0, 0, 8);
  drw_circle(100, 100, 40, 4, 0, 1, 8);
  drw_line(0, 0, 300, 200, 9, 2, 0, 1, 1);
  drw_arc(250, 80, 50, 0, ANGLE_180, 5, 3, 0, 1, 8);
  gfx_flush();
  // Takes the crosshair off, which is drawn in the window only and would count as mismatches.
  view()->UpdateCursor(2);
  // The image is the surface's own buffer, not a copy.
  EXPECT_EQ(view()->Image().constBits(), s->Bits());
  const QImage shot = grab_view(view());
  ASSERT_EQ(shot.width(), view()->width());
  int mismatches = 0, drawn = 0;
  for (int y = 0; y < shot.height(); ++y) {
    for (int x = 0; x < shot.width(); ++x) {
      // The surface holds palette indices; a negative one would read in front of the palette.
      const int index = s->Pixel(x, y);
      ASSERT_GE(index, 0);
      if (index != 0) ++drawn;
      const rgb_t c = s->Palette()[index];
      if ((shot.pixel(x, y) & 0xFFFFFF) != (qRgb(rgb_red(c), rgb_green(c), rgb_blue(c)) & 0xFFFFFF))
        ++mismatches;
    }
  }
  // Guards the comparison: an empty surface would match an empty window without proving anything.
  EXPECT_GT(drawn, 500);
  EXPECT_EQ(mismatches, 0);
}

TEST_F(QtFrontend, AColourChangeReachesTheWindow) {
  gfx_target_view();
  drw_box(20, 20, 60, 60, 4, 0, 1, 8);
  gfx_flush();
  view()->UpdateCursor(2);
  // Design y 40, the middle of the filled box, as a pixel row counted from the top.
  const int y = view()->Surface()->Height() - 1 - 40;
  EXPECT_EQ(grab_view(view()).pixel(40, y) & 0xFFFFFF, qRgb(255, 0, 0) & 0xFFFFFF);
  // Nothing is drawn again: the surface keeps index 4 and only the palette entry changes, which
  // must be enough to recolour the window.
  color_rgb_set(4, rgb_make(10, 200, 30));
  EXPECT_EQ(grab_view(view()).pixel(40, y) & 0xFFFFFF, qRgb(10, 200, 30) & 0xFFFFFF);
}

int redraw_calls = 0;
void counting_redraw(int, int, int, int) {
  ++redraw_calls;
  drw_box(0, 0, 30, 30, 2, 0, 1, 8);
}

TEST_F(QtFrontend, PaintingOnlyCopiesTheSurface) {
  // Set after SetUp has done its own redraw, so the count starts with the call below.
  redraw_callback_set(counting_redraw);
  view()->Redraw();
  EXPECT_EQ(redraw_calls, 1);
  view()->repaint();
  (void)grab_view(view());
  // repaint and grab both paint the widget, yet neither may call the engine's redraw.
  EXPECT_EQ(redraw_calls, 1);
  // A refresh asked for by the engine redraws from the event loop.
  ui->view_refresh(0, 0, 0, 0);
  // The refresh is only scheduled; it runs when pump_until turns the event loop.
  EXPECT_EQ(redraw_calls, 1);
  EXPECT_TRUE(pump_until([] { return redraw_calls == 2; }));
  redraw_callback_set(nullptr);
}

TEST_F(QtFrontend, TheCursorIsDrawnOnTopAndNotIntoTheSurface) {
  gfx_target_view();
  move_to(QPoint(100, 100));
  ASSERT_TRUE(view()->CursorShown());
  // Copies the whole buffer, row padding included, while the cursor is shown; any cursor pixel
  // written into the surface by the paint below would make the comparison fail.
  std::vector<uint8_t> before(
      view()->Surface()->Bits(),
      view()->Surface()->Bits() + view()->Surface()->RowLength() * view()->Surface()->Height());
  const QImage shot = grab_view(view());
  // With the pointer at (100, 100), (5, 100) lies on the horizontal arm, (100, 5) on the vertical
  // one and (5, 5) on neither.
  EXPECT_NE(shot.pixel(5, 100) & 0xFFFFFF, 0u);  // the white arm of the crosshair
  EXPECT_NE(shot.pixel(100, 5) & 0xFFFFFF, 0u);
  EXPECT_EQ(shot.pixel(5, 5) & 0xFFFFFF, 0u);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), view()->Surface()->Bits()));
  view()->UpdateCursor(2);
  EXPECT_EQ(grab_view(view()).pixel(5, 100) & 0xFFFFFF, 0u);
}

// ---- Prompts, boxes, dialogs and the status bar ---------------------------------------------

TEST_F(QtFrontend, EditBarPromptTakesTypedTextAndEnter) {
  int32_t value = -5;
  QLineEdit* edit = frame->EditBar()->Combo()->lineEdit();
  bool shown_during = false;
  QString label_during;
  during_wait([&] {
    shown_during = frame->EditBar()->isVisible();
    label_during = frame->EditBar()->Label()->text();
    EXPECT_EQ(edit->text(), "-5");
    // Selected, so that the typed 42 replaces the -5 shown at the start.
    edit->selectAll();
    QTest::keyClicks(edit, "42");
    QTest::keyClick(edit, Qt::Key_Return);
  });
  // Engine text has one byte per character: the byte B5 has to arrive in the label as U+00B5.
  EXPECT_EQ(edit_bar_prompt("Width \xB5m", &value, 10, true), 2);
  EXPECT_EQ(value, 42);
  EXPECT_TRUE(shown_during);
  EXPECT_EQ(label_during, QString::fromUtf8("Width \u00B5m"));
  EXPECT_FALSE(frame->EditBar()->isVisible());
  EXPECT_EQ(frame->EditBar()->Label()->text(), "");
}

TEST_F(QtFrontend, EditBarPromptEscCancels) {
  int32_t value = 7;
  during_wait([&] {
    QLineEdit* edit = frame->EditBar()->Combo()->lineEdit();
    QTest::keyClicks(edit, "99");
    QTest::keyClick(edit, Qt::Key_Escape);
  });
  // 1 is the cancelled result; the typed 99 is thrown away and value keeps its 7.
  EXPECT_EQ(edit_bar_prompt("Value", &value, 10, true), 1);
  EXPECT_EQ(value, 7);
  // Esc at a prompt cancels the prompt only, unlike a wait that a window command ended.
  EXPECT_EQ(input_cancelled(), 0);
}

void two_nets(void (*fn)(const char*, void*), void* context) {
  fn("GND", context);
  fn("VCC\xE9", context);
}

TEST_F(QtFrontend, ChoosingFromTheDropDownListAcceptsTheItem) {
  prompt_services services;
  services.for_each_net = two_nets;
  // Must be in place before the prompt opens, since the drop-down list is filled from it.
  prompt_services_set(services);
  prompt_list_set(PROMPT_LIST_NETS);
  char name[21] = "";
  during_wait([&] {
    QComboBox* combo = frame->EditBar()->Combo();
    EXPECT_EQ(combo->count(), 2);
    // Emits the signal of a user's pick; the prompt ends on it without a Return.
    emit combo->activated(1);
  });
  EXPECT_EQ(edit_bar_prompt("Net", prompt_text{name}, 20, true), 2);
  // The name comes back in the engine's one-byte form, not as UTF-8, which would take two bytes
  // for the last letter.
  EXPECT_STREQ(name, "VCC\xE9");
  // The services are global, so the default ones are put back for the tests that follow.
  prompt_services_set(prompt_services());
}

// Answers the next modal widget with fn once it is open.
void answer_modal(std::function<void(QWidget*)> fn) {
  // Has no parent and deletes itself once the widget is gone. It keeps a copy of fn, which may run
  // several times, so fn must bear repeating and its references must outlive the dialog.
  auto* timer = new QTimer;
  // The answered widget: answered again while it stays open on top (a file
  // dialog may not take its answer before its folder has been read, which
  // happens on another thread), and the timer ends once it is gone.
  struct state {
    bool answered = false;
    // Becomes null when the widget is deleted, so a later one at the same address is not mistaken
    // for it.
    QPointer<QWidget> widget;
  };
  auto st = std::make_shared<state>();
  QObject::connect(timer, &QTimer::timeout, [timer, fn, st] {
    QWidget* w = QApplication::activeModalWidget();
    if (st->answered) {
      // Another modal widget on top also ends the timer, so one answer never goes to a second box.
      if (st->widget.isNull() || !st->widget->isVisible() || w != st->widget.data()) {
        timer->stop();
        timer->deleteLater();
      } else {
        fn(w);
      }
      return;
    }
    if (w) {
      // Noted before fn runs, so that a timeout during fn already sees the widget as answered.
      st->answered = true;
      st->widget = w;
      fn(w);
    }
  });
  timer->start(10);
}

TEST_F(QtFrontend, MessageBoxesCarryTheCaptionAndGiveTheAnswer) {
  QString title, text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  answer_modal([&](QWidget* w) {
    auto* box = qobject_cast<QMessageBox*>(w);
    ASSERT_NE(box, nullptr);
    title = box->windowTitle();
    text = box->text();
    icon = box->icon();
    box->button(QMessageBox::Yes)->click();
  });
  int answer = 0;
  // The return value 0 says that the question was answered; the answer itself comes back as a
  // letter.
  EXPECT_EQ(ask_yes_no("Delete \xE9l\xE9ment ?", &answer), 0);
  EXPECT_EQ(answer, 'Y');
  EXPECT_EQ(title, "QRV Zuroza");
  EXPECT_EQ(text, QString::fromUtf8("Delete \u00E9l\u00E9ment ?"));
  EXPECT_EQ(icon, QMessageBox::Question);

  answer_modal([](QWidget* w) { qobject_cast<QMessageBox*>(w)->button(QMessageBox::No)->click(); });
  EXPECT_EQ(msgbox_yes_no("Again ?"), ID_NO);
  answer_modal([&](QWidget* w) {
    icon = qobject_cast<QMessageBox*>(w)->icon();
    static_cast<QDialog*>(w)->accept();
  });
  EXPECT_EQ(msgbox_error("Broken"), ID_OK);
  EXPECT_EQ(icon, QMessageBox::Critical);
}

TEST_F(QtFrontend, ChoiceDialogGivesTheListPosition) {
  // Goes in as the preselected position and comes out as the chosen one, both counted from 0.
  int index = 1;
  answer_modal([](QWidget* w) {
    auto* dlg = qobject_cast<CChoiceDlg*>(w);
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->windowTitle(), "Via codes");
    EXPECT_EQ(dlg->Combo()->currentIndex(), 1);
    dlg->Combo()->setCurrentIndex(2);
    dlg->accept();
  });
  EXPECT_EQ(ui->choice_dialog("Via codes", {"a", "b", "c"}, true, index), ID_OK);
  EXPECT_EQ(index, 2);

  answer_modal([](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
  EXPECT_EQ(ui->choice_dialog("Via codes", {"a", "b", "c"}, true, index), ID_CANCEL);
  // Cancel leaves the earlier choice of 2 untouched.
  EXPECT_EQ(index, 2);

  answer_modal([](QWidget* w) {
    EXPECT_FALSE(qobject_cast<CChoiceDlg*>(w)->Combo()->isEnabled());
    static_cast<QDialog*>(w)->accept();
  });
  // With false the list is only a message and is disabled; OK then gives -1, so a caller must not
  // use the index without checking it.
  EXPECT_EQ(ui->choice_dialog("Trace codes", {"No trace codes available"}, false, index), ID_OK);
  EXPECT_EQ(index, -1);
}

TEST_F(QtFrontend, FileDialogGivesTheChosenPath) {
  zt::TempDir dir;
  const std::string chosen = (dir.path() / "board.ddf").string();
  {
    QFile f(QString::fromStdString(chosen));
    // The file is created for real, since a dialog that opens files may refuse a name that does
    // not exist.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  QStringList filters;
  QString title;
  answer_modal([&](QWidget* w) {
    auto* dlg = qobject_cast<QFileDialog*>(w);
    ASSERT_NE(dlg, nullptr);
    filters = dlg->nameFilters();
    title = dlg->windowTitle();
    zt::type_file_name(dlg, chosen);
    static_cast<QDialog*>(dlg)->accept();
  });
  std::string path;
  // 0 means that a path was chosen, 1 that the dialog was cancelled; on cancel the path keeps its
  // earlier value.
  EXPECT_EQ(file_dialog(MSG_OPEN_DESIGN_FILE, path, dir.path().string().c_str(), "DDF"), 0);
  EXPECT_EQ(path, chosen);
  EXPECT_EQ(filters, (QStringList{"*.DDF (*.DDF *.ddf)", "All files (*)"}));
  EXPECT_FALSE(title.isEmpty());

  answer_modal([](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
  EXPECT_EQ(file_dialog(MSG_OPEN_DESIGN_FILE, path, dir.path().string().c_str(), "DDF"), 1);
  EXPECT_EQ(path, chosen);
}

TEST(QtFileFilters, FromTheEnginesForm) {
  // Bare extensions, with or without a dot or star, each become a filter of their own with both
  // letter cases, the given one first, and a filter for all files is added at the end.
  EXPECT_EQ(qt_file_filters(file_filter_build("DDF|.net|*.plc")),
            (QStringList{"*.DDF (*.DDF *.ddf)", "*.net (*.net *.NET)", "*.plc (*.plc *.PLC)",
                         "All files (*)"}));
  // Pairs of label and patterns are taken as they are: semicolons turn into spaces and no filter
  // for all files is added.
  EXPECT_EQ(qt_file_filters("Designs|*.ddf;*.DDF||"), QStringList{"Designs (*.ddf *.DDF)"});
  EXPECT_EQ(qt_file_filters(""), QStringList{"All files (*)"});
  // A label without patterns is dropped, which leaves the same fallback as an empty string.
  EXPECT_EQ(qt_file_filters("dangling"), QStringList{"All files (*)"});
}

TEST_F(QtFrontend, StatusTextReachesPaneZeroAtOnce) {
  stat_print("Placing U1 \xB0");
  // No event loop runs between the call and this check, so the text must be set directly.
  EXPECT_EQ(frame->Status()->PaneText(0), QString::fromUtf8("Placing U1 \u00B0"));
  ui->status_pane_set(5, "TOP (BOTTOM)");
  // Setting pane 5 also creates the panes before it: 0 to 5 make six.
  EXPECT_EQ(frame->Status()->PaneCount(), 6);
  EXPECT_EQ(frame->Status()->PaneText(5), "TOP (BOTTOM)");
  // Numbers outside 0 to kMaxPane are ignored, so the count stays at six.
  ui->status_pane_set(-1, "x");
  ui->status_pane_set(CMainStatusBar::kMaxPane + 1, "x");
  EXPECT_EQ(frame->Status()->PaneCount(), 6);
}

}  // namespace
