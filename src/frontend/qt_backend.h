// The Qt host back end: the engine's window services on a Qt main window
// with a drawing view, an edit bar and a status bar. It implements the four
// host concerns (host/backend.h) and the engine's dialogs
// (engine/ui/dialog_backend.h); install() puts it in place for all of them.
// Of the engine's dialogs, "Specify coordinate" and "Area select" (dlg_small.h)
// and the information dialogs (dlg_info.h) have windows; the others close
// with Cancel until theirs exist.
//
// The engine's wait for input (key_wait) calls pump(), which blocks in Qt's
// event loop until an event arrives or the 55 ms wait tick passes, so a
// waiting command never spins. An application event filter turns the keys
// and clicks the view gets during the wait into engine key codes (through the
// translation of host/pump.h) and makes the graphics cursor and the cursor
// graphics follow the pointer. The view gets the first look at every key
// press (CSurfaceView::PreTranslateKey) unless the edit bar's field has the
// focus; a key it takes goes no further.
//
// A posted code (or a key the view took) ends the pump's batch: the input
// events of the main window that arrive after it in the same batch (key
// presses, clicks, pointer moves) are held back, in order, and the next pump
// handles them before anything new, so type-ahead and quick clicks reach the
// engine one code per wait. Events still held when the engine is idle again
// go to their widgets as usual.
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
// A wait that goes on while commands are queued (the running command ignores
// the Esc it was given) blocks until the wait tick or a window event before
// it ends again, and holds back the input meanwhile.
//
// The abort poll of long operations looks at the keyboard at most every
// 20 ms: Esc or Pause (Ctrl+Break) stops the operation; other keys are
// dropped. Clicks and pointer moves in the main window are held back for the
// next wait. The window keeps painting, but the view's redraw (the engine's
// redraw callback) never runs inside a poll: it waits for the poll to end.
#pragma once

#include <QElapsedTimer>
#include <QMainWindow>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <deque>
#include <functional>
#include <memory>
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
  // Whether the engine is inside its abort poll (a key pressed now is taken
  // as a break of the work in progress).
  bool in_break_poll() const { return break_depth_ > 0; }
  // Input events held back for the next pump (see above).
  size_t held_events() const { return held_.size(); }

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
  // The colour and folder choosers and the engine's coordinate and area
  // dialogs (dlg_backend.cpp).
  int color_dialog(uint32_t& rgb) override;
  int folder_dialog(const std::string& title, std::string& path) override;
  int dlg_specify_coord(int& x, int& y) override;
  int dlg_area_select(int& option) override;
  // The information dialogs of design objects and the board status
  // (dlg_info.h, dlg_backend.cpp).
  int dlg_info_object_select(const char* label1, const char* label2, int& choice) override;
  int dlg_board_status() override;
  int dlg_net_info(int net) override;
  int dlg_trace_info(trc_handle* trace) override;
  int dlg_component_info(cmp_rec* component) override;
  int dlg_polygon_info(trc_poly* polygon) override;
  int dlg_pad_info(pad_handle* pad) override;
  int dlg_via_info(pad_handle* via) override;
  // The text dialogs (dlg_text.h, dlg_backend.cpp).
  int dlg_change_text(change_text_fields& fields) override;
  int dlg_create_text(create_text_fields& fields) override;
  // "Change pad settings" of the shape editor (dlg_pad.h).
  int dlg_change_pad(shape_pin* pad) override;
  // The Options sheet (dlg_options.h): the main frame's when the frame is
  // one, else a sheet of its own over the frame.
  int dlg_options_sheet(int page, int code) override;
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
  int view_zoom(int mode) override;
  void view_zoom_full() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // What the event filter does with the events it sees.
  enum class filter_mode {
    off,   // nothing: the engine is idle or one of its boxes is open
    wait,  // an engine wait: input becomes engine codes
    poll,  // the abort poll: keys are looked at, other input is held back
  };
  struct mode_scope {
    mode_scope(qt_backend& b, filter_mode m) : b_(b), old_(b.mode_) { b_.mode_ = m; }
    ~mode_scope() { b_.mode_ = old_; }
    qt_backend& b_;
    filter_mode old_;
  };
  // A modal box or dialog of the engine is open while one lives.
  struct dialog_scope {
    explicit dialog_scope(qt_backend& b) : b_(b), mode_(b, filter_mode::off) { ++b_.dialog_depth_; }
    ~dialog_scope() { --b_.dialog_depth_; }
    qt_backend& b_;
    mode_scope mode_;
  };
  // An input event held back, with the object it was meant for.
  struct held_event {
    QPointer<QObject> target;
    std::unique_ptr<QEvent> event;
  };

  bool in_frame(QObject* watched) const;
  bool edit_bar_has_focus() const;
  bool filter_wait_event(QObject* watched, QEvent* event);
  bool filter_poll_event(QObject* watched, QEvent* event);
  // Ends the pump's batch: the input after it is held back.
  void end_batch();
  void post_code(int code);
  // Delivers an event that ended the batch to its widget (and the parents)
  // at once.
  void forward(QObject* watched, QEvent* event);
  // Holds a copy of an input event back; returns true (the event is taken).
  bool hold(QObject* watched, QEvent* event);
  // Hands the held events to the pump in order until one ends the batch.
  void replay_held();
  // Looks at the held key presses for a break key and drops them.
  void poll_held_keys();
  // Delivers what is still held once the engine is idle.
  void flush_held();
  // Sends a held event on (a key to the widget that has the focus now).
  void deliver(held_event& h);
  // The pump while commands are queued: the wait must end.
  pump_result pump_cancelled(bool blocking);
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
  filter_mode mode_ = filter_mode::off;
  bool keyboard_only_ = false;
  bool activity_ = false;
  // The current batch ended; forward() is delivering an event.
  bool batch_ended_ = false;
  bool forwarding_ = false;
  std::deque<held_event> held_;
  // Where replay_held puts the events it holds again (before the rest).
  size_t held_insert_ = 0;
  bool replaying_ = false;
  QTimer held_timer_;
  QElapsedTimer cancel_clock_;
  bool tick_fired_ = false;
  bool break_seen_ = false;
  int wait_cursor_depth_ = 0;
  pump_buttons buttons_;
  QTimer tick_timer_;
  QTimer queue_timer_;
  QElapsedTimer break_clock_;
  std::deque<std::function<void()>> queued_;
};
