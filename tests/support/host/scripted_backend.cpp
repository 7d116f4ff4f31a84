/*
 * Plays both the user and the front end for the engine from one list of steps. The index next_
 * walks that list for three consumers: pump takes input steps, take_answer takes dialog answers
 * and break_poll takes the abort step. Keys reach the engine through post_key and pointer
 * positions through pointer_to, while text typed at a prompt only changes edit_bar_. What the
 * engine shows goes through record into log_. A mismatch between script and engine goes to
 * problem, and the engine still gets a cancel or default result, until an exhausted script or a
 * spent pump budget throws script_exhausted.
 */
#include "support/host/scripted_backend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <optional>
#include <utility>

#include "host/crsh.h"
#include "host/gfx.h"
#include "host/raster.h"
#include "libs/pforce/clock.h"

namespace zt {

// These strings are more than message text: take_answer pairs an answer step with a dialog by
// comparing them, so two kinds must not share a name.
const char* dialog_name(dialog_kind kind) {
  switch (kind) {
    case dialog_kind::question:
      return "question";
    case dialog_kind::file:
      return "file dialog";
    case dialog_kind::choice:
      return "choice dialog";
    case dialog_kind::color:
      return "colour dialog";
    case dialog_kind::folder:
      return "folder dialog";
  }
  return "dialog";
}

scripted_host::scripted_host() : scripted_host(options()) {}

scripted_host::scripted_host(const options& opt) : opt_(opt), pump_budget_(opt.pump_budget) {
  if (opt_.fake_clock) fake_clock::install(0, kWallStart);
  // Back ends that install themselves must be destroyed in reverse order of construction;
  // otherwise the later one would put a destroyed back end in place again.
  if (opt_.install) previous_ = host_set(this);
}

scripted_host::~scripted_host() {
  // A count above zero also guarantees that steps_[next_] exists for the message.
  if (opt_.check_unused && steps_left() > 0)
    problem(std::to_string(steps_left()) + " script step(s) were not used; the first is " +
            describe(steps_[next_]));
  if (opt_.install) host_set(previous_);
  if (opt_.fake_clock) fake_clock::uninstall();
}

// ---- Building the script ------------------------------------------------------

void scripted_host::add(step s) {
  steps_.push_back(std::move(s));
  // New steps make a later run-out a new event, so run_out may report it again.
  ran_out_reported_ = false;
}

scripted_host::step scripted_host::make_step(step_kind kind, int a, int b, int c,
                                             std::string text) {
  step s;
  s.kind = kind;
  s.a = a;
  s.b = b;
  s.c = c;
  s.text = std::move(text);
  return s;
}

// The dialog is held by name rather than by dialog_kind, so a derived back end can add dialogs
// that the enum does not list.
scripted_host::step scripted_host::dialog_step(std::string_view dialog, int result) {
  step s = make_step(step_kind::dialog, result);
  s.dialog = dialog;
  return s;
}

std::string scripted_host::describe(const step& s) {
  auto num = [](int v) { return std::to_string(v); };
  switch (s.kind) {
    case step_kind::key:
      return "key " + num(s.a);
    case step_kind::move:
      return "move to (" + num(s.a) + ", " + num(s.b) + ")";
    case step_kind::click:
      // A press has no coordinates, only the kAtCursor mark, so the message leaves the position
      // out.
      if (s.a == kAtCursor) return "button " + num(s.c);
      return "click " + num(s.c) + " at (" + num(s.a) + ", " + num(s.b) + ")";
    case step_kind::rest:
      return "rest " + num(s.a) + " ms";
    case step_kind::command:
      return "window command \"" + s.text + "\"";
    case step_kind::type:
      return "typing \"" + s.text + "\"";
    case step_kind::answer:
      return "answer \"" + s.text + "\"";
    case step_kind::pick:
      return "drop-down item " + num(s.a);
    case step_kind::run:
      return "test code";
    case step_kind::abort:
      return "Ctrl+Break";
    case step_kind::dialog: {
      std::string d = "answer to " + s.dialog;
      // Only ID_YES reads as Yes; any other result of a question step is shown as No.
      if (s.dialog == dialog_name(dialog_kind::question))
        return d + (s.a == ID_YES ? " (Yes)" : " (No)");
      return d + (s.a == ID_CANCEL ? " (Cancel)" : " (" + num(s.a) + ")");
    }
  }
  return "step";
}

// ---- Log ---------------------------------------------------------------------

void scripted_host::problem(const std::string& msg) {
  // Stored in both modes, so problems() is complete even when the test fails as well.
  problems_.push_back(msg);
  // ADD_FAILURE does not stop the test, so control returns to the caller, which must still give
  // the engine a result.
  if (!opt_.record_only) ADD_FAILURE() << "scripted back end: " << msg << "\n" << script_position();
}

std::string scripted_host::script_position() const {
  constexpr size_t kShown = 3;
  std::string out = "script position: " + std::to_string(next_) + " of " +
                    std::to_string(steps_.size()) + " step(s) used";
  if (next_ > 0) {
    out += "; last: ";
    // Compared before subtracting because size_t cannot go below zero. With next_ at 5, from is 2:
    // the text shows "..., " and then steps 2, 3 and 4.
    const size_t from = next_ > kShown ? next_ - kShown : 0;
    if (from > 0) out += "..., ";
    for (size_t i = from; i < next_; ++i) out += (i > from ? ", " : "") + describe(steps_[i]);
  }
  if (next_ < steps_.size()) {
    out += "; next: ";
    // With 9 steps and next_ at 5, to is 8: steps 5, 6 and 7 are shown, then ", ..." for the one
    // left.
    const size_t to = std::min(steps_.size(), next_ + kShown);
    for (size_t i = next_; i < to; ++i) out += (i > next_ ? ", " : "") + describe(steps_[i]);
    if (to < steps_.size()) out += ", ...";
  } else {
    out += "; nothing left";
  }
  return out;
}

void scripted_host::set_pump_budget(int pumps) {
  pump_budget_ = pumps < 0 ? 0 : pumps;
  // The count restarts, so pumps made before this call do not use up the new budget.
  pumps_ = 0;
}

void scripted_host::record(shown_kind kind, std::string text, int value) {
  log_.push_back(shown_item{kind, std::move(text), value, std::string()});
}

std::vector<std::string> scripted_host::texts(shown_kind kind) const {
  std::vector<std::string> out;
  for (const shown_item& i : log_)
    if (i.kind == kind) out.push_back(i.text);
  return out;
}

std::vector<std::string> scripted_host::status_texts(int pane) const {
  std::vector<std::string> out;
  for (const shown_item& i : log_)
    if (i.kind == shown_kind::status && i.value == pane) out.push_back(i.text);
  return out;
}

std::string scripted_host::status(int pane) const {
  // panes_ is kept apart from the log, so the current text survives clear_log while status_texts
  // starts again from nothing.
  auto it = panes_.find(pane);
  return it == panes_.end() ? std::string() : it->second;
}

int scripted_host::beeps() const {
  int n = 0;
  for (const shown_item& i : log_) n += i.kind == shown_kind::beep;
  return n;
}

int scripted_host::hook_count(const std::string& text) const {
  int n = 0;
  for (const shown_item& i : log_) n += i.kind == shown_kind::hook && i.text == text;
  return n;
}

void scripted_host::advance_ms(int ms) {
  if (ms <= 0) return;
  // The clock gets the difference of two rounded totals, so parts of a hundredth are not lost. Two
  // ticks of 55 ms advance it by 5 and then by 6 hundredths, 11 for 110 ms.
  int64_t before = elapsed_ms_ / 10;
  elapsed_ms_ += ms;
  if (opt_.fake_clock) fake_clock::advance(elapsed_ms_ / 10 - before);
}

// ---- Input -------------------------------------------------------------------

void scripted_host::post_key(int code) {
  key_post(code);
  input_poll();
}

void scripted_host::pointer_to(int x, int y) {
  // As the view does on a pointer move: record the position, then let the
  // cursor graphics follow it.
  cursor_pos_set(x, y);
  crsh_set_cursor(x, y);
}

// Reached from pump once no step is left. A blocking wait is treated as exhausted at once; a
// spinning one gets 999 idle answers first, and its 1000th pump in a row counts.
pump_result scripted_host::run_out(unsigned flags) {
  bool blocking = (flags & PUMP_BLOCK) != 0;
  // A wait that spins without blocking gets a while before it counts as a
  // wait for input.
  if (!blocking && ++idle_spins_ < 1000) return pump_result::idle;
  if (!ran_out_reported_) {
    ran_out_reported_ = true;
    std::string what = (flags & PUMP_KEYBOARD_ONLY) != 0
                           ? "an answer to the prompt \"" + edit_bar_.label + "\""
                           : std::string("a key or click");
    problem("script ran out: the engine waits for " + what + " after " + std::to_string(next_) +
            " step(s); the wait is cancelled with Esc");
  }
  // With the default limit of 1000, the first 1000 exhausted pumps each post Esc and the next one
  // throws. pump clears the count whenever it finds a step again.
  if (++exhausted_pumps_ > opt_.exhausted_limit)
    throw script_exhausted(
        "the engine keeps waiting for input after the script ran out "
        "and ignores Esc; " +
        script_position());
  post_key(KEY_ESC);
  return pump_result::cancel;
}

pump_result scripted_host::pump(unsigned flags) {
  // The pump is counted even without a limit, so pumps() stays meaningful. A budget of 3 lets
  // three pumps through and throws on the fourth, with record_only too.
  if (++pumps_ > pump_budget_ && pump_budget_ > 0) {
    const std::string what = "the engine went on waiting for input past the budget of " +
                             std::to_string(pump_budget_) + " pump(s)";
    problem(what);
    throw script_exhausted(what + "; " + script_position());
  }
  if (next_ >= steps_.size()) return run_out(flags);
  exhausted_pumps_ = 0;
  idle_spins_ = 0;
  const bool keyboard_only = (flags & PUMP_KEYBOARD_ONLY) != 0;
  // A reference into steps_: adding a step may move the vector's storage, so it must not be used
  // after test code has run.
  step& s = steps_[next_];
  switch (s.kind) {
    case step_kind::key: {
      ++next_;
      int code = s.a;
      // At a prompt these codes change only the edit bar and the engine gets no key. Codes below
      // 32 other than backspace, and characters beyond the limit, are dropped but still use up the
      // step.
      if (keyboard_only && code < 256 && code != KEY_ENTER && code != KEY_ESC) {
        // The focused edit control takes the key.
        if (code == KEY_BACKSPACE) {
          if (!edit_bar_.text.empty()) edit_bar_.text.pop_back();
        } else if (code >= 32 && static_cast<int>(edit_bar_.text.size()) < edit_bar_.limit) {
          edit_bar_.text.push_back(static_cast<char>(code));
        }
        return pump_result::handled;
      }
      // At a prompt the keypad star reaches the engine and types its star.
      if (keyboard_only && code == KEY_PAD_STAR &&
          static_cast<int>(edit_bar_.text.size()) < edit_bar_.limit)
        edit_bar_.text.push_back('*');
      // Reached by keys outside a prompt, and at a prompt by Enter, Esc and codes from 256 up. The
      // keypad star is posted even when the text is full.
      post_key(code);
      return pump_result::handled;
    }
    case step_kind::move:
      ++next_;
      pointer_to(s.a, s.b);
      return pump_result::handled;
    case step_kind::click: {
      ++next_;
      int button = s.c;
      // The pointer moves before the button is posted, so the engine sees the press at the new
      // position.
      if (s.a != kAtCursor) pointer_to(s.a, s.b);
      post_key(button);
      return pump_result::handled;
    }
    case step_kind::rest: {
      // A rest stays the current step over several pumps, and -1 means none is under way.
      // rest(120) takes three pumps of 55, 55 and 10 ms and is consumed by the third; rest(0)
      // still takes one pump.
      if (rest_left_ms_ < 0) rest_left_ms_ = s.a;
      int tick = rest_left_ms_ < kTickMs ? rest_left_ms_ : kTickMs;
      rest_left_ms_ -= tick;
      if (rest_left_ms_ <= 0) {
        rest_left_ms_ = -1;
        ++next_;
      }
      // Time must move before the rest check below, which would otherwise judge the pause without
      // this tick.
      advance_ms(tick);
      // The wait tick refreshes the graphics cursor: the rest drawing
      // appears once the pointer rested long enough.
      crsh_rest_check();
      return pump_result::idle;
    }
    case step_kind::command:
      ++next_;
      record(shown_kind::command, s.text);
      post_key(KEY_ESC);
      return pump_result::cancel;
    case step_kind::type:
    case step_kind::answer:
    case step_kind::pick: {
      ++next_;
      step t = s;
      // The step is already consumed here, so the script goes on with the one after it.
      if (!keyboard_only) {
        problem(describe(t) + " while the engine waits for keys, not at a prompt");
        return pump_result::handled;
      }
      if (t.kind == step_kind::pick) {
        // A bad index leaves the edit text as it was and posts no Enter, so the prompt stays open.
        if (t.a < 0 || t.a >= static_cast<int>(edit_bar_.list.size())) {
          problem(describe(t) + ": the drop-down list has " +
                  std::to_string(edit_bar_.list.size()) + " item(s)");
          return pump_result::handled;
        }
        edit_bar_.text = edit_bar_.list[t.a];
      } else {
        // The text is replaced, not appended to, and cut to the limit: with a limit of 4, "ABCDE"
        // becomes "ABCD". A negative limit counts as 0, since as an unsigned length it would cut
        // nothing.
        edit_bar_.text = t.text.substr(0, edit_bar_.limit < 0 ? 0 : edit_bar_.limit);
      }
      // Plain typing leaves the prompt waiting, so later key steps can still edit the text.
      if (t.kind != step_kind::type) post_key(KEY_ENTER);
      return pump_result::handled;
    }
    case step_kind::run: {
      // Advanced before the call, so test code that itself leads to a wait gets the following step
      // instead of running this one again.
      ++next_;
      std::function<void()> fn = s.fn;  // the test code may add steps
      if (fn) fn();
      return pump_result::handled;
    }
    case step_kind::abort:
      ++next_;
      problem(
          "Ctrl+Break reached while the engine waits for input; no long operation polled for it");
      return pump_result::handled;
    case step_kind::dialog: {
      // The answer is used up here, so a dialog opened later will not find it.
      ++next_;
      problem("the engine waits for input, but the next step is the " + describe(s) +
              "; the wait is cancelled with Esc");
      post_key(KEY_ESC);
      return pump_result::cancel;
    }
  }
  return pump_result::idle;
}

bool scripted_host::break_poll() {
  // Any other next step answers false and stays in place, so long operations may poll freely
  // without disturbing the script.
  if (next_ >= steps_.size() || steps_[next_].kind != step_kind::abort) return false;
  // The count is loaded on the first poll that sees the step. With abort(2) the polls answer
  // false, false and true, and the last one consumes the step.
  if (abort_polls_ < 0) abort_polls_ = steps_[next_].a;
  if (abort_polls_ > 0) {
    --abort_polls_;
    return false;
  }
  abort_polls_ = -1;
  ++next_;
  return true;
}

void scripted_host::beep(int kind) { record(shown_kind::beep, std::string(), kind); }

// ---- Boxes and questions -------------------------------------------------------

std::optional<scripted_host::step> scripted_host::take_answer(std::string_view dialog,
                                                              const std::string& what,
                                                              bool required) {
  if (next_ >= steps_.size()) {
    if (required) problem("script ran out: " + what + " has no answer; answered Cancel/No");
    return std::nullopt;
  }
  const step& s = steps_[next_];
  if (s.kind == step_kind::dialog && s.dialog == dialog) {
    // Consumed before the caller runs the step's test code, so a question raised from there is
    // matched against the next step.
    ++next_;
    return s;  // a copy: the test code it holds may add steps
  }
  if (required)
    problem(what + " was shown, but the next step is " + describe(s) + "; answered Cancel/No");
  // A step that did not match is not consumed; it stays for the wait or dialog it belongs to.
  return std::nullopt;
}

int scripted_host::message_box(msgbox_kind kind, const char* text, const char* caption) {
  std::string t = text ? text : "";
  const shown_kind shown = kind == msgbox_kind::warning ? shown_kind::warning
                           : kind == msgbox_kind::error ? shown_kind::error
                                                        : shown_kind::question;
  record(shown, t);
  // Must directly follow record, because log_.back() is the box only until something else is
  // logged.
  log_.back().caption = caption ? caption : "";
  switch (kind) {
    case msgbox_kind::warning:
    case msgbox_kind::error:
      return ID_OK;
    case msgbox_kind::yes_no: {
      std::optional<step> s =
          take_answer(dialog_name(dialog_kind::question), "the question \"" + t + "\"", true);
      // The question is already in the log at this point, so the test code can check it before the
      // engine gets its answer.
      if (s && s->fn) s->fn();
      return s ? s->a : ID_NO;
    }
  }
  return ID_OK;
}

void scripted_host::status_pane_set(int pane, const char* text) {
  std::string t = text ? text : "";
  panes_[pane] = t;
  record(shown_kind::status, t, pane);
}

void scripted_host::edit_bar_label_set(const char* text) {
  edit_bar_.label = text ? text : "";
  // Clearing the label is not a prompt and is not logged. run_out names the label in its message
  // when a prompt gets no answer.
  if (!edit_bar_.label.empty()) record(shown_kind::prompt, edit_bar_.label);
}

// ---- Dialogs -----------------------------------------------------------------

int scripted_host::file_dialog(const file_dialog_request& request, std::string& path) {
  record(shown_kind::dialog, std::string(request.save ? "Save: " : "Open: ") + request.title);
  last_file_request_ = request;
  // Saved before the answer overwrites path, which is both the proposal and the result.
  last_file_proposed_ = path;
  std::optional<step> s = take_answer(dialog_name(dialog_kind::file),
                                      "the file dialog \"" + request.title + "\"", true);
  // Any result other than ID_OK counts as a cancel and leaves the caller's path untouched.
  if (!s || s->a != ID_OK) return ID_CANCEL;
  path = s->text;
  return ID_OK;
}

int scripted_host::choice_dialog(const char* title, const std::vector<std::string>& items,
                                 bool list_enabled, int& index) {
  std::string t = title ? title : "";
  record(shown_kind::dialog, "Choice: " + t);
  std::optional<step> s =
      take_answer(dialog_name(dialog_kind::choice), "the choice dialog \"" + t + "\"", true);
  if (!s || s->a != ID_OK) return ID_CANCEL;
  // With the list disabled there is nothing to select, so the scripted index is ignored and not
  // checked.
  if (!list_enabled) {
    index = -1;
    return ID_OK;
  }
  // -1 is valid and means no selection: three items allow -1 to 2. Anything else cancels and
  // leaves index unchanged.
  if (s->b < -1 || s->b >= static_cast<int>(items.size())) {
    problem("choice " + std::to_string(s->b) + " in \"" + t + "\", which lists " +
            std::to_string(items.size()) + " item(s); cancelled");
    return ID_CANCEL;
  }
  index = s->b;
  return ID_OK;
}

int scripted_host::color_dialog(uint32_t& rgb) {
  char shown[16];
  // Six digits with leading zeros, so 0x123 is logged as "Colour: 000123"; bits above the low 24
  // are masked off here and in the result.
  std::snprintf(shown, sizeof shown, "%06X", static_cast<unsigned>(rgb & 0xFFFFFF));
  record(shown_kind::dialog, std::string("Colour: ") + shown);
  std::optional<step> s = take_answer(dialog_name(dialog_kind::color),
                                      std::string("the colour dialog (") + shown + ")", true);
  if (!s || s->a != ID_OK) return ID_CANCEL;
  rgb = static_cast<uint32_t>(s->b) & 0xFFFFFF;
  return ID_OK;
}

int scripted_host::folder_dialog(const std::string& title, std::string& path) {
  record(shown_kind::dialog, "Folder: " + title);
  std::optional<step> s =
      take_answer(dialog_name(dialog_kind::folder), "the folder dialog \"" + title + "\"", true);
  if (!s || s->a != ID_OK) return ID_CANCEL;
  path = s->text;
  return ID_OK;
}

int scripted_host::info_dialog(std::string_view dialog, const std::string& what) {
  record(shown_kind::dialog, what);
  // Not required, so a missing or different next step is no problem and is left alone, and the
  // dialog closes with OK.
  std::optional<step> s = take_answer(dialog, what, false);
  return s ? s->a : ID_OK;
}

// ---- Cursor, view and hooks ----------------------------------------------------

void scripted_host::wait_cursor_begin() {
  ++wait_depth_;
  record(shown_kind::hook, "wait_cursor_begin");
}

void scripted_host::wait_cursor_end() {
  // The depth never drops below zero, so one extra end does not upset the count of later pairs.
  if (wait_depth_ == 0)
    problem("wait_cursor_end without wait_cursor_begin");
  else
    --wait_depth_;
  record(shown_kind::hook, "wait_cursor_end");
}

void scripted_host::view_present(int x0, int y0, int x1, int y1) {
  ++presents_;
  last_present_ = {x0, y0, x1, y1};
}

// A surface set by the test wins over the own one; without either the result is null until paint
// has made one.
CRasterSurface* scripted_host::view_surface() { return surface_ ? surface_ : own_surface_.get(); }

void scripted_host::set_view_size(int width, int height) {
  view_w_ = width;
  view_h_ = height;
}

void scripted_host::set_view_mapping(int32_t origin_x, int32_t origin_y, int32_t scale) {
  view_ox_ = origin_x;
  view_oy_ = origin_y;
  view_scale_ = scale;
}

// Size and mapping are applied on each call, so changes made through set_view_size and
// set_view_mapping show at the next paint. They are applied to a surface supplied by the test as
// well.
CRasterSurface& scripted_host::paint() {
  CRasterSurface* s = view_surface();
  if (s == nullptr) {
    own_surface_ = std::make_unique<CRasterSurface>(8);
    s = own_surface_.get();
  }
  if (!s->Resize(view_w_, view_h_))
    problem("the view size " + std::to_string(view_w_) + " x " + std::to_string(view_h_) +
            " cannot be made");
  s->SetOriginXY(view_ox_, view_oy_);
  s->SetFlipY(1);
  s->SetScale(view_scale_);
  // The old value is put back afterwards, so a paint within a paint, or a test that called
  // set_painting(true), keeps its state.
  bool was_painting = painting_;
  painting_ = true;
  gfx_target_view();
  if (redraw_fn redraw = redraw_callback()) redraw(0, 0, view_w_, view_h_);
  painting_ = was_painting;
  // Logged after the redraw, so hooks called while drawing come before "paint" in the log.
  record(shown_kind::hook, "paint");
  return *s;
}

void scripted_host::view_update_cursor(int mode) {
  // Modes other than 1 and 2 leave the cursor state unchanged.
  if (mode == 1) cursor_shown_ = true;
  if (mode == 2) cursor_shown_ = false;
}

int scripted_host::view_zoom_state_set(int state) {
  int old = zoom_state_;
  zoom_state_ = state;
  return old;
}

void scripted_host::doc_set_modified() { record(shown_kind::hook, "doc_set_modified"); }

void scripted_host::view_refresh(int, int, int, int) {
  // In this case the log gets "view_zoom 5" and no "view_refresh", which matters to tests that
  // count hooks.
  if (shape_edit_query_ && shape_edit_query_()) {
    view_zoom(5);
    return;
  }
  record(shown_kind::hook, "view_refresh");
}

void scripted_host::view_redraw() { record(shown_kind::hook, "view_redraw"); }

int scripted_host::view_zoom(int mode) {
  // The mode is part of the text, so hook_count needs the full form, such as "view_zoom 5".
  record(shown_kind::hook, "view_zoom " + std::to_string(mode), mode);
  return zoom_result_;
}

void scripted_host::view_zoom_full() { record(shown_kind::hook, "view_zoom_full"); }
void scripted_host::birdseye_redraw() { record(shown_kind::hook, "birdseye_redraw"); }
void scripted_host::update_status_bar() { record(shown_kind::hook, "update_status_bar"); }
void scripted_host::show_idle_status() { record(shown_kind::hook, "show_idle_status"); }

bool scripted_host::program_start(const std::vector<std::string>& argv, const std::string& folder,
                                  int& error_code) {
  std::string line;
  // Arguments are joined without quotes: "prog" and "x" in folder "/tmp" give "prog x [in /tmp]",
  // and an argument containing a blank looks like two.
  for (const std::string& a : argv) line += (line.empty() ? "" : " ") + a;
  if (!folder.empty()) line += " [in " + folder + "]";
  record(shown_kind::program, line);
  // Written on success too, so the caller does not keep an old error code.
  error_code = program_ok_ ? 0 : program_error_;
  return program_ok_;
}

}  // namespace zt
