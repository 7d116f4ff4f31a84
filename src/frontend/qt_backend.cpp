/*
 * Connects an engine that waits for input to Qt's event loop. The engine calls pump, which lets Qt
 * deliver events while an application-wide event filter turns keys and mouse buttons into engine
 * codes. Commands arriving while the engine is busy are queued, and a non-empty queue makes pump
 * return cancel until the engine is idle. Input behind a posted code is held as clones and
 * replayed by a later pump, so its order is kept. During long operations break_poll uses the same
 * filter in another mode to look for break keys. The bar and view calls check for the frame first,
 * because it can go before the back end.
 */
#include "frontend/qt_backend.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <utility>

#include "engine/ui/doc_state.h"
#include "frontend/dlg_base.h"
#include "frontend/qt_dialogs.h"
#include "frontend/qt_editbar.h"
#include "frontend/qt_statusbar.h"
#include "frontend/qt_view.h"
#include "frontend/zb_view.h"
#include "host/crsh.h"
#include "host/evq.h"
#include "host/prompts.h"
#include "host/raster.h"

// ---- The frame ---------------------------------------------------------------------

CHostFrame::CHostFrame(QWidget* parent)
    : QMainWindow(parent),
      view_((new CZbwinView(this))->SurfaceView()),
      edit_bar_(new CEditBar(this)),
      status_(new CMainStatusBar(this)) {
  setWindowTitle(PRODUCT_NAME);
  // view_ is the inner surface; Of finds the CZbwinView around it, and that outer widget has to be
  // the central one.
  setCentralWidget(CZbwinView::Of(view_));
  addToolBar(Qt::TopToolBarArea, edit_bar_);
  edit_bar_->hide();
  setStatusBar(status_);
}

// Emitted in the destructor body, while the child widgets still exist: the base class deletes them
// afterwards. The back end clears its frame pointer here, so later calls find no frame instead of
// a half-destroyed one.
CHostFrame::~CHostFrame() { emit destroying(); }

// ---- Keys ----------------------------------------------------------------------------

host_key_event qt_host_key(const QKeyEvent& e) {
  host_key_event h;
  const Qt::KeyboardModifiers mods = e.modifiers();
  const bool keypad = (mods & Qt::KeypadModifier) != 0;
  h.shift = (mods & Qt::ShiftModifier) != 0;
  h.ctrl = (mods & Qt::ControlModifier) != 0;
  const int k = e.key();
  switch (k) {
    case Qt::Key_Backspace:
      h.key = host_key::backspace;
      break;
    case Qt::Key_Tab:
    // Qt reports Shift+Tab as Key_Backtab. Both become the tab key, and h.shift tells them apart.
    case Qt::Key_Backtab:
      h.key = host_key::tab;
      break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      h.key = host_key::enter;
      break;
    case Qt::Key_Escape:
      h.key = host_key::escape;
      break;
    case Qt::Key_Space:
      h.key = host_key::space;
      break;
    case Qt::Key_PageUp:
      h.key = host_key::page_up;
      break;
    case Qt::Key_PageDown:
      h.key = host_key::page_down;
      break;
    case Qt::Key_End:
      h.key = host_key::end;
      break;
    case Qt::Key_Home:
      h.key = host_key::home;
      break;
    case Qt::Key_Left:
      h.key = host_key::left;
      break;
    case Qt::Key_Right:
      h.key = host_key::right;
      break;
    case Qt::Key_Up:
      h.key = host_key::up;
      break;
    case Qt::Key_Down:
      h.key = host_key::down;
      break;
    case Qt::Key_Asterisk:
      // Qt uses one key value for the main and the keypad star, plus and minus; the keypad
      // modifier alone separates them.
      h.key = keypad ? host_key::pad_star : host_key::other;
      break;
    case Qt::Key_Plus:
      h.key = keypad ? host_key::pad_plus : host_key::other;
      break;
    case Qt::Key_Minus:
      h.key = keypad ? host_key::pad_minus : host_key::other;
      break;
    case Qt::Key_Pause:
    case Qt::Key_Cancel:
      h.key = host_key::pause;
      break;
    default:
      // F1 to F10 are numbered from 1: for F3 the difference is 2, so host_key_f gets 3. F11 and
      // above, like other unlisted keys, leave h.key at its initial value.
      if (k >= Qt::Key_F1 && k <= Qt::Key_F10) h.key = host_key_f(k - Qt::Key_F1 + 1);
      break;
  }
  return h;
}

// ---- The back end ----------------------------------------------------------------------

qt_backend::qt_backend(CHostFrame* frame) : frame_(frame) {
  tick_timer_.setSingleShot(true);
  tick_timer_.setInterval(kTickMs);
  // The timer just sets a flag. pump does the tick's work after event processing has returned,
  // outside the event filter.
  connect(&tick_timer_, &QTimer::timeout, this, [this] { tick_fired_ = true; });
  queue_timer_.setSingleShot(true);
  connect(&queue_timer_, &QTimer::timeout, this, &qt_backend::run_queued);
  held_timer_.setSingleShot(true);
  connect(&held_timer_, &QTimer::timeout, this, &qt_backend::flush_held);
  if (frame) {
    // Every wait ends at once when the main window is gone.
    connect(frame, &CHostFrame::destroying, this, [this] {
      frame_ = nullptr;
      // Clearing frame_ makes later pumps return at once; input_stop is set as well for engine
      // code that looks at it rather than at the pump result.
      input_stop = 1;
    });
    // A list item chosen at a prompt answers it as Enter does.
    connect(frame->EditBar(), &CEditBar::ItemAccepted, this, [this] { post_code(KEY_ENTER); });
  }
  // Installed on the application, the filter sees the events of every object, including dialogs
  // and non-widgets. That is why the filter methods test in_frame or compare with the view before
  // they take input.
  qApp->installEventFilter(this);
}

qt_backend::~qt_backend() {
  qApp->removeEventFilter(this);
  if (installed_) {
    // Undone in the reverse order of install, and skipped if install never ran, since the previous
    // pointers would then mean nothing.
    engine_dialogs_set(previous_dialogs_);
    host_set(previous_);
  }
  // Qt keeps override cursors on a stack for the whole application, so begins without an end must
  // be popped here or the wait cursor would outlive the back end.
  while (wait_cursor_depth_ > 0) {
    QApplication::restoreOverrideCursor();
    --wait_cursor_depth_;
  }
}

void qt_backend::install() {
  if (installed_) return;
  previous_ = host_set(this);
  previous_dialogs_ = engine_dialogs_set(this);
  installed_ = true;
}

CSurfaceView* qt_backend::view() const { return frame_ ? frame_->View() : nullptr; }

// ---- Window commands ---------------------------------------------------------------------

bool qt_backend::engine_busy() const {
  // Pumps, dialogs and break polls can each run a nested event loop in which a menu action fires.
  // A command started there would enter the engine while an earlier one is still on the stack.
  return pump_depth_ > 0 || dialog_depth_ > 0 || break_depth_ > 0 || dlg_modal_depth() > 0;
}

void qt_backend::run_command(std::function<void()> command) {
  if (!command) return;
  // A waiting queue also forces queueing when the engine is idle, so that a new command cannot
  // overtake an older one. The queue entry itself is what makes a running pump return cancel.
  if (engine_busy() || !queued_.empty()) {
    queued_.push_back(std::move(command));
    schedule_queued();
    return;
  }
  command();
}

void qt_backend::bind_action(QAction* action, std::function<void()> command) {
  connect(action, &QAction::triggered, this, [this, command] { run_command(command); });
}

void qt_backend::schedule_queued() {
  // An active timer is left alone, so a retry already set for a wait tick later is not turned into
  // an immediate one.
  if (!queue_timer_.isActive()) queue_timer_.start(0);
}

void qt_backend::run_queued() {
  // Still busy: look again a wait tick later (never a busy loop inside a box).
  if (engine_busy()) {
    queue_timer_.start(kTickMs);
    return;
  }
  while (!queued_.empty() && !engine_busy()) {
    // Taken off the queue before it runs: a pump inside the command returns cancel while the queue
    // is not empty, so a command still listed there would cancel its own waits.
    std::function<void()> command = std::move(queued_.front());
    queued_.pop_front();
    command();
  }
  if (!queued_.empty()) schedule_queued();
}

// ---- The wait ----------------------------------------------------------------------------

pump_result qt_backend::pump(unsigned flags) {
  const bool blocking = (flags & PUMP_BLOCK) != 0;
  // Without a window no input can come. A blocking wait must end with cancel, as idle could make
  // its caller wait again for ever.
  if (!frame_ || !view()) return blocking ? pump_result::cancel : pump_result::idle;
  if (!queued_.empty()) return pump_cancelled(blocking);
  // Pumps can nest, since a delivered event may start code that waits itself. The outer pump's
  // flags are saved here and put back below, so an inner batch end does not make the outer pump
  // hold its input.
  const bool outer_keyboard_only = keyboard_only_;
  const bool outer_batch_ended = batch_ended_;
  keyboard_only_ = (flags & PUMP_KEYBOARD_ONLY) != 0;
  activity_ = false;
  batch_ended_ = false;
  ++pump_depth_;
  {
    mode_scope mode(*this, filter_mode::wait);
    // Held input is replayed instead of reading new events, so newer input cannot overtake it. A
    // blocking pump does not block in this case.
    if (!held_.empty()) {
      // What arrived behind the last batch's end comes first.
      replay_held();
    } else if (blocking) {
      // Started only when idle: restarting it at each wait would let a steady stream of events,
      // such as mouse moves, put the tick off indefinitely.
      if (!tick_timer_.isActive()) tick_timer_.start();
      // Blocks until at least one event arrived (the tick is one at the
      // latest) and handles what is there.
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    } else {
      QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
  }
  --pump_depth_;
  keyboard_only_ = outer_keyboard_only;
  batch_ended_ = outer_batch_ended;
  // Reported as activity, so a blocking wait returns handled at least once per tick even without
  // input. The view is fetched again because the events just processed may have destroyed the
  // frame.
  if (tick_fired_) {
    tick_fired_ = false;
    crsh_rest_check();
    if (CSurfaceView* v = view()) v->UpdateCursor(0);
    activity_ = true;
  }
  // A command queued during this very pump takes precedence over any activity, so the engine
  // starts unwinding without waiting for another call.
  if (!queued_.empty()) return pump_result::cancel;
  return activity_ ? pump_result::handled : pump_result::idle;
}

pump_result qt_backend::pump_cancelled(bool blocking) {
  // A command waits: the engine must come back to idle. The window goes on
  // painting meanwhile; input is held back for later, and the queued
  // commands do not run (the engine waits). A wait that comes back at once
  // (its command ignored the Esc) blocks until the wait tick or an event
  // before it ends again.
  const bool again = cancel_clock_.isValid() && !cancel_clock_.hasExpired(kTickMs);
  const bool outer_batch_ended = batch_ended_;
  // Marking the batch as ended from the start makes the filter hold key and mouse input for the
  // frame, while paint and timer events still pass.
  batch_ended_ = true;
  ++pump_depth_;
  {
    mode_scope mode(*this, filter_mode::wait);
    if (blocking && again) {
      if (!tick_timer_.isActive()) tick_timer_.start();
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    } else {
      QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
  }
  --pump_depth_;
  batch_ended_ = outer_batch_ended;
  cancel_clock_.start();
  return pump_result::cancel;
}

bool qt_backend::break_poll() {
  if (!frame_) return false;
  // A look at the window events costs; long operations poll very often.
  if (break_clock_.isValid() && !break_clock_.hasExpired(kBreakPollMs)) return false;
  break_clock_.start();
  break_seen_ = false;
  // Must follow the reset of break_seen_, which it may set. A break key held back behind an
  // earlier batch would otherwise go unnoticed, as it is no longer in Qt's queue.
  poll_held_keys();
  // A guarded pointer, because the events processed below may delete the view before
  // HoldRedraw(false) is reached.
  QPointer<CSurfaceView> v = view();
  // Paint events are served, but the engine's redraw waits for the poll to end.
  if (v) v->HoldRedraw(true);
  ++break_depth_;
  {
    mode_scope mode(*this, filter_mode::poll);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
  }
  --break_depth_;
  if (v) v->HoldRedraw(false);
  const bool seen = break_seen_;
  break_seen_ = false;
  return seen;
}

void qt_backend::end_batch() {
  // Codes can also be posted outside a wait, for example by a list choice while no pump runs.
  // There is no batch to end then.
  if (mode_ == filter_mode::wait) batch_ended_ = true;
}

void qt_backend::post_code(int code) {
  key_post(code);
  input_poll();
  activity_ = true;
  end_batch();
}

void qt_backend::forward(QObject* watched, QEvent* event) {
  // Delivered (and passed on to the parents) now, while the filter lets
  // everything through; the caller then takes the event, so that the input
  // held back behind it is told from it.
  const bool outer = forwarding_;
  // sendEvent passes through this same filter again. Without the flag the event would be
  // translated a second time, or held, as post_code has usually just ended the batch.
  forwarding_ = true;
  QCoreApplication::sendEvent(watched, event);
  forwarding_ = outer;
  // Qt offers an ignored key or mouse event to the parent widgets, which would bring it back
  // through the filter as if it were new input.
  event->accept();
}

bool qt_backend::in_frame(QObject* watched) const {
  if (!frame_ || !watched->isWidgetType()) return false;
  // Dialogs are windows of their own, so their input is not taken even while the frame's is.
  return static_cast<QWidget*>(watched)->window() == frame_;
}

bool qt_backend::edit_bar_has_focus() const {
  if (!frame_) return false;
  // The focus may sit on a child of the combo, such as its line edit, hence the ancestor test.
  const QWidget* focus = frame_->focusWidget();
  const QComboBox* combo = frame_->EditBar()->Combo();
  return focus != nullptr && (focus == combo || combo->isAncestorOf(focus));
}

namespace {

bool is_key_event(QEvent::Type t) { return t == QEvent::KeyPress || t == QEvent::KeyRelease; }

// The input events that are held back behind the end of a batch.
bool is_held_kind(QEvent::Type t) {
  switch (t) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
      return true;
    default:
      return false;
  }
}

}  // namespace

bool qt_backend::eventFilter(QObject* watched, QEvent* event) {
  // Tested before forwarding_ and the mode, so a close is caught in every state. If another
  // command still waits when the queued close runs, the new close event lands here again and goes
  // to the end of the queue.
  if (event->type() == QEvent::Close && frame_ && watched == frame_ &&
      (engine_busy() || !queued_.empty())) {
    // The close waits for the engine to come back to idle; the wait ends.
    event->ignore();
    // The frame may be deleted before the queued command runs, so it is captured as a guarded
    // pointer.
    QPointer<QWidget> f = frame_;
    run_command([f] {
      if (f) f->close();
    });
    return true;
  }
  if (forwarding_) return false;
  switch (mode_) {
    case filter_mode::poll:
      return filter_poll_event(watched, event);
    case filter_mode::wait:
      // Behind the end of the batch, input waits for the next pump.
      if (batch_ended_ && is_held_kind(event->type()) && in_frame(watched))
        return hold(watched, event);
      return filter_wait_event(watched, event);
    case filter_mode::off:
      break;
  }
  return false;
}

bool qt_backend::hold(QObject* watched, QEvent* event) {
  // Pointer moves in a row: only the last position matters.
  if (event->type() == QEvent::MouseMove && !replaying_ && !held_.empty()) {
    held_event& last = held_.back();
    if (last.target == watched && last.event->type() == QEvent::MouseMove) {
      last.event.reset(event->clone());
      return true;
    }
  }
  // Qt owns the original event and may destroy it after the filter returns, so a clone is kept.
  // The target is guarded because it can be deleted before delivery.
  held_event h{QPointer<QObject>(watched), std::unique_ptr<QEvent>(event->clone())};
  // Input held while an entry is being replayed belongs before the entries behind it. With B and C
  // left after A was taken, holding A1 and A2 inserts at 0 and 1 and gives A1, A2, B, C.
  if (replaying_)
    held_.insert(held_.begin() + static_cast<std::ptrdiff_t>(held_insert_++), std::move(h));
  else
    held_.push_back(std::move(h));
  // Covers the case that no further pump comes: flush_held then delivers the input from the normal
  // event loop.
  if (!held_timer_.isActive()) held_timer_.start(0);
  return true;
}

void qt_backend::replay_held() {
  replaying_ = true;
  // Stops as soon as an entry posts a code; the rest stays for the next pump, just as fresh input
  // would. The entry is removed first, since its delivery can change held_.
  while (!held_.empty() && !batch_ended_ && frame_) {
    held_event h = std::move(held_.front());
    held_.pop_front();
    held_insert_ = 0;
    deliver(h);
  }
  replaying_ = false;
  held_insert_ = 0;
}

void qt_backend::poll_held_keys() {
  // Releases are removed along with presses, matching what filter_poll_event does with fresh keys.
  // Mouse entries stay in their order for the next wait.
  for (auto it = held_.begin(); it != held_.end();) {
    if (!is_key_event(it->event->type())) {
      ++it;
      continue;
    }
    if (it->event->type() == QEvent::KeyPress &&
        key_is_break(qt_host_key(*static_cast<QKeyEvent*>(it->event.get())).key))
      break_seen_ = true;
    it = held_.erase(it);
  }
}

void qt_backend::deliver(held_event& h) {
  QObject* target = h.target;
  // The widget was deleted while its event was held; the event is dropped.
  if (target == nullptr) return;
  // Keys go where the keyboard focus is now, as they would have had they
  // been read only now (a prompt may have focused the edit bar meanwhile).
  if (is_key_event(h.event->type()) && frame_ && frame_->focusWidget() != nullptr)
    target = frame_->focusWidget();
  // The clone copied the accepted flag as it stood when held. Handlers expect a fresh event to
  // start out accepted and call ignore to pass it on.
  h.event->setAccepted(true);
  QCoreApplication::sendEvent(target, h.event.get());
}

void qt_backend::flush_held() {
  while (!held_.empty()) {
    // The engine still waits or works: the next pump takes them, or a later
    // look. (A held event may start an engine command, whose waits take the
    // rest in order.)
    if (engine_busy()) {
      // Checked before each entry, not once, because delivering the previous one may have led into
      // engine code.
      held_timer_.start(kTickMs);
      return;
    }
    held_event h = std::move(held_.front());
    held_.pop_front();
    deliver(h);
  }
}

bool qt_backend::filter_poll_event(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress: {
      if (!in_frame(watched)) return false;
      // The poll takes the key: the break keys stop the operation, any other
      // key is dropped.
      if (key_is_break(qt_host_key(*static_cast<QKeyEvent*>(event)).key)) break_seen_ = true;
      return true;
    }
    case QEvent::KeyRelease:
      return in_frame(watched);
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
      // Not the poll's business: kept for the next wait.
      return in_frame(watched) && hold(watched, event);
    default:
      return false;
  }
}

bool qt_backend::filter_wait_event(QObject* watched, QEvent* event) {
  CSurfaceView* v = view();
  switch (event->type()) {
    case QEvent::KeyPress: {
      if (!in_frame(watched)) return false;
      const auto& ke = *static_cast<QKeyEvent*>(event);
      // The view's own keys first.
      if (v != nullptr && !edit_bar_has_focus() && v->PreTranslateKey(ke)) {
        activity_ = true;
        end_batch();
        return true;
      }
      const host_key_event key = qt_host_key(ke);
      const bool in_view = v != nullptr && v->PointerInView();
      const key_translation t = key_translate(key, keyboard_only_, in_view);
      switch (t.action) {
        case key_action::post:
          post_code(t.code);
          return true;
        case key_action::post_dispatch:
          // The code is posted before the widget sees the key, so the engine's input is already
          // queued if the widget's handler reacts to it.
          post_code(t.code);
          forward(watched, event);
          return true;
        case key_action::swallow:
          return true;
        case key_action::dispatch:
          return false;
      }
      return false;
    }
    case QEvent::MouseMove: {
      // Moves over other widgets go to Qt as usual. A move does not end the batch, so several can
      // be handled in one pump.
      if (v == nullptr || watched != v) return false;
      auto* me = static_cast<QMouseEvent*>(event);
      v->PointerMoved(me->position().toPoint(), me->modifiers());
      int x, y;
      // Read back after PointerMoved, so the crosshair gets the position as the host now holds it,
      // not the raw event position.
      cursor_pos_get(&x, &y);
      crsh_set_cursor(x, y);
      activity_ = true;
      return true;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease: {
      if (v == nullptr || watched != v) return false;
      auto* me = static_cast<QMouseEvent*>(event);
      // Qt replaces the second press of a double click with a DblClick event, so it counts as a
      // press; otherwise the second release would have no matching press.
      const bool down = event->type() != QEvent::MouseButtonRelease;
      host_button_event be;
      switch (me->button()) {
        case Qt::LeftButton:
          be = down ? host_button_event::left_down : host_button_event::left_up;
          break;
        case Qt::RightButton:
          be = down ? host_button_event::right_down : host_button_event::right_up;
          break;
        case Qt::MiddleButton:
          be = down ? host_button_event::middle_down : host_button_event::middle_up;
          break;
        default:
          return false;
      }
      // A click can arrive without a move before it, for example right after the window opens. The
      // position is brought up to date so that PointerInView, asked next, is current.
      if (!v->PointerInView()) v->PointerMoved(me->position().toPoint());
      const button_translation t = buttons_.on_event(be, v->PointerInView());
      if (t.recorded) {
        // The cursor state is remembered before the cursor is taken off. It is shown again after
        // input_poll only if it was visible before and the translation does not ask to keep it
        // hidden.
        const bool shown = v->CursorShown();
        v->UpdateCursor(2);
        if (t.code != 0) {
          key_post(t.code);
          end_batch();
        }
        input_poll();
        if (shown && !t.keep_cursor_hidden) v->UpdateCursor(1);
        activity_ = true;
      }
      // The view's own handlers see the button as well.
      forward(watched, event);
      return true;
    }
    default:
      return false;
  }
}

// ---- Boxes, bars and dialogs -----------------------------------------------------------------

void qt_backend::beep(int) { QApplication::beep(); }

int qt_backend::message_box(msgbox_kind kind, const char* text, const char* caption) {
  dialog_scope scope(*this);
  return qt_message_box(frame_, kind, text, caption);
}

void qt_backend::status_pane_set(int pane, const char* text) {
  if (frame_) frame_->Status()->SetPaneTextNow(pane, text);
}

void qt_backend::edit_bar_show(bool show) {
  if (frame_) frame_->EditBar()->setVisible(show);
}
void qt_backend::edit_bar_enable(bool enable) {
  if (frame_) frame_->EditBar()->SetEnabledAll(enable);
}
void qt_backend::edit_bar_label_set(const char* text) {
  if (frame_) frame_->EditBar()->SetLabel(text);
}
void qt_backend::edit_bar_limit_set(int max_len) {
  if (frame_) frame_->EditBar()->SetLimit(max_len);
}
void qt_backend::edit_bar_list_clear() {
  if (frame_) frame_->EditBar()->ClearList();
}
void qt_backend::edit_bar_list_add(const char* item) {
  if (frame_) frame_->EditBar()->AddItem(item);
}
void qt_backend::edit_bar_text_set(const char* text) {
  if (frame_) frame_->EditBar()->SetText(text);
}
std::string qt_backend::edit_bar_text_get() {
  return frame_ ? frame_->EditBar()->Text() : std::string();
}
void qt_backend::edit_bar_focus() {
  if (frame_) frame_->EditBar()->FocusCombo();
}
void qt_backend::frame_activate() {
  if (!frame_) return;
  frame_->activateWindow();
  // The focus goes to the view rather than to whichever child had it last, so the next keys reach
  // the view's own key handling.
  if (CSurfaceView* v = view()) v->setFocus(Qt::OtherFocusReason);
}

int qt_backend::file_dialog(const file_dialog_request& request, std::string& path) {
  dialog_scope scope(*this);
  return qt_file_dialog(frame_, request, path);
}

int qt_backend::choice_dialog(const char* title, const std::vector<std::string>& items,
                              bool list_enabled, int& index) {
  dialog_scope scope(*this);
  return qt_choice_dialog(frame_, title, items, list_enabled, index);
}

// ---- Cursor and view -------------------------------------------------------------------

void qt_backend::wait_cursor_begin() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  ++wait_cursor_depth_;
}

void qt_backend::wait_cursor_end() {
  // An end without a begin is ignored, so it cannot pop an override cursor that other code has
  // set.
  if (wait_cursor_depth_ == 0) return;
  QApplication::restoreOverrideCursor();
  --wait_cursor_depth_;
}

CRasterSurface* qt_backend::view_surface() {
  CSurfaceView* v = view();
  return v ? v->Surface() : nullptr;
}

bool qt_backend::view_painting() {
  CSurfaceView* v = view();
  return v != nullptr && v->Painting();
}

void qt_backend::view_present(int x0, int y0, int x1, int y1) {
  if (CSurfaceView* v = view()) v->Present(x0, y0, x1, y1);
}

bool qt_backend::view_cursor_shown() {
  CSurfaceView* v = view();
  return v != nullptr && v->CursorShown();
}

void qt_backend::view_update_cursor(int mode) {
  if (CSurfaceView* v = view()) v->UpdateCursor(mode);
}

int qt_backend::view_zoom_state_set(int state) {
  CSurfaceView* v = view();
  // Without a view the result is 0.
  return v ? v->ZoomStateSet(state) : 0;
}

// The rectangle is ignored: either branch refreshes the whole view.
void qt_backend::view_refresh(int, int, int, int) {
  CSurfaceView* v = view();
  if (v == nullptr) return;
  // The shape editor re-zooms to keep its window; otherwise a redraw.
  if (shape_editor_active() && CZbwinView::Of(v))
    CZbwinView::Of(v)->Zoom(ZOOM_KEEP);
  else
    v->ScheduleRedraw();
}

void qt_backend::view_redraw() {
  if (CSurfaceView* v = view()) v->ScheduleRedraw();
  birdseye_redraw();
}

int qt_backend::view_zoom(int mode) {
  CZbwinView* zv = CZbwinView::Of(view());
  return zv ? zv->Zoom(mode) : 0;
}

void qt_backend::view_zoom_full() {
  if (CZbwinView* zv = CZbwinView::Of(view())) {
    zv->Zoom(ZOOM_FULL);
    birdseye_redraw();
  } else if (CSurfaceView* v = view()) {
    // A surface without a CZbwinView around it has no zoom, so it is just drawn again.
    v->ScheduleRedraw();
  }
}
