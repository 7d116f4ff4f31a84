// The Qt host back end: the engine's window services on a Qt main window
// with a drawing view, an edit bar and a status bar. It implements the four
// host concerns (host/backend.h) and the engine's dialogs
// (engine/ui/dialog_backend.h); install() puts it in place for all of them.
// The engine's dialogs have no windows yet and close with Cancel.
//
// The engine's wait for input (key_wait) calls pump(), which blocks in Qt's
// event loop until an event arrives or the 55 ms wait tick passes, so a
// waiting command never spins. An application event filter turns the keys
// and clicks the view gets during the wait into engine key codes (through the
// translation of host/pump.h) and makes the graphics cursor and the cursor
// graphics follow the pointer.
//
// Window commands (menu items, shortcuts, the close box, timers that run
// commands) go through run_command. While the engine is busy (waiting for
// input, in one of its boxes or dialogs, or polling for an abort) a command
// is queued: the wait in progress, and every later wait until the queue is
// empty, ends with Esc and the input-cancelled flag; the queued commands run
// in order once the engine is idle again. A close of the main window is such
// a command. (Window events reach the front end only inside these calls, so
// a command arriving anywhere else finds the engine idle.)
//
// The abort poll of long operations looks at the window events at most every
// 20 ms: Esc or Pause (Ctrl+Break) stops the operation; other keys and the
// clicks in the main window are dropped meanwhile; the window keeps painting.
#pragma once

#include <QElapsedTimer>
#include <QMainWindow>
#include <QObject>
#include <QTimer>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "engine/ui/dialog_backend.h"
#include "host/backend.h"
#include "host/pump.h"

class QAction;
class CEditBar;
class CMainStatusBar;
class CSurfaceView;
class QKeyEvent;

// The main window the engine works in: the view as central widget, the edit
// bar (hidden until a prompt) and the status bar.
class CHostFrame : public QMainWindow {
  Q_OBJECT

 public:
  explicit CHostFrame(QWidget* parent = nullptr);
  ~CHostFrame() override;
  CSurfaceView* View() const { return view_; }
  CEditBar* EditBar() const { return edit_bar_; }
  CMainStatusBar* Status() const { return status_; }

 signals:
  // At the start of the destruction, while the frame is still whole.
  void destroying();

 private:
  CSurfaceView* view_;
  CEditBar* edit_bar_;
  CMainStatusBar* status_;
};

// The description of a Qt key event that the engine's key translation reads.
host_key_event qt_host_key(const QKeyEvent& event);

class qt_backend : public QObject, public host_backend, public engine_dialogs_if {
  Q_OBJECT

 public:
  // The wait tick while the engine waits for input.
  static constexpr int kTickMs = 55;
  // The least time between two looks at the window events by the abort poll.
  static constexpr int kBreakPollMs = 20;

  explicit qt_backend(CHostFrame* frame);
  ~qt_backend() override;

  // Installs this back end as the host back end and the engine's dialogs (the
  // previous ones come back when this one is destroyed).
  void install();

  // ---- Window commands ----
  // Runs the command now when the engine is idle, else queues it (see above).
  void run_command(std::function<void()> command);
  // Makes an action's trigger a window command.
  void bind_action(QAction* action, std::function<void()> command);
  // Whether the engine is inside a wait, a box or dialog, or an abort poll.
  bool engine_busy() const;
  size_t queued_commands() const { return queued_.size(); }

  CHostFrame* frame() const { return frame_; }
  CSurfaceView* view() const;

  // ---- host_backend ----
  pump_result pump(unsigned flags) override;
  bool break_poll() override;
  void beep(int kind) override;
  int message_box(msgbox_kind kind, const char* text, const char* caption) override;
  void status_pane_set(int pane, const char* text) override;
  void edit_bar_show(bool show) override;
  void edit_bar_enable(bool enable) override;
  void edit_bar_label_set(const char* text) override;
  void edit_bar_limit_set(int max_len) override;
  void edit_bar_list_clear() override;
  void edit_bar_list_add(const char* item) override;
  void edit_bar_text_set(const char* text) override;
  std::string edit_bar_text_get() override;
  void edit_bar_focus() override;
  void frame_activate() override;
  int file_dialog(const file_dialog_request& request, std::string& path) override;
  int choice_dialog(const char* title, const std::vector<std::string>& items, bool list_enabled,
                    int& index) override;
  void wait_cursor_begin() override;
  void wait_cursor_end() override;
  bool has_main_window() override { return frame_ != nullptr; }
  bool has_view() override { return view() != nullptr; }
  CRasterSurface* view_surface() override;
  bool view_painting() override;
  void view_present(int x0, int y0, int x1, int y1) override;
  bool view_cursor_shown() override;
  void view_update_cursor(int mode) override;
  int view_zoom_state_set(int state) override;
  void view_refresh(int x0, int y0, int x1, int y1) override;
  void view_redraw() override;
  void view_zoom_full() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // A modal box or dialog of the engine is open while one lives.
  struct dialog_scope {
    explicit dialog_scope(qt_backend& b) : b_(b) { ++b_.dialog_depth_; }
    ~dialog_scope() { --b_.dialog_depth_; }
    qt_backend& b_;
  };

  bool in_frame(QObject* watched) const;
  bool filter_wait_event(QObject* watched, QEvent* event);
  bool filter_break_event(QObject* watched, QEvent* event);
  void post_code(int code);
  void schedule_queued();
  void run_queued();

  // Cleared as soon as the frame starts to go away.
  CHostFrame* frame_ = nullptr;
  host_backend* previous_ = nullptr;
  engine_dialogs_if* previous_dialogs_ = nullptr;
  bool installed_ = false;

  int pump_depth_ = 0;
  int dialog_depth_ = 0;
  int break_depth_ = 0;
  bool keyboard_only_ = false;
  bool activity_ = false;
  bool tick_fired_ = false;
  bool break_seen_ = false;
  int wait_cursor_depth_ = 0;
  pump_buttons buttons_;
  QTimer tick_timer_;
  QTimer queue_timer_;
  QElapsedTimer break_clock_;
  std::deque<std::function<void()>> queued_;
};
