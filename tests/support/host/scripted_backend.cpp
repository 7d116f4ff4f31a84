#include "support/host/scripted_backend.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <utility>

#include "host/gfx.h"
#include "host/raster.h"
#include "host/crsh.h"
#include "libs/pforce/clock.h"

namespace zt {

const char* dialog_name(dialog_kind kind) {
  switch (kind) {
    case dialog_kind::question: return "question";
    case dialog_kind::file: return "file dialog";
    case dialog_kind::choice: return "choice dialog";
    case dialog_kind::info_object_select: return "Info object selection";
    case dialog_kind::board_status: return "Board status";
    case dialog_kind::net_info: return "Net info";
    case dialog_kind::trace_info: return "Trace info";
    case dialog_kind::component_info: return "Component info";
    case dialog_kind::polygon_info: return "Polygon info";
    case dialog_kind::pad_info: return "Pad info";
    case dialog_kind::via_info: return "Via info";
    case dialog_kind::change_pad: return "Change pad settings";
    case dialog_kind::change_text: return "Change text";
    case dialog_kind::create_text: return "Create text";
    case dialog_kind::specify_coord: return "Specify coordinate";
    case dialog_kind::area_select: return "Area select";
    case dialog_kind::options_sheet: return "Options";
  }
  return "dialog";
}

scripted_backend::scripted_backend() : scripted_backend(options()) {}

scripted_backend::scripted_backend(const options& opt) : opt_(opt) {
  if (opt_.fake_clock) fake_clock::install(0, kWallStart);
  if (opt_.install) previous_ = host_set(this);
}

scripted_backend::~scripted_backend() {
  if (opt_.check_unused && steps_left() > 0)
    problem(std::to_string(steps_left()) + " script step(s) were not used; the first is " +
            describe(steps_[next_]));
  if (opt_.install) host_set(previous_);
  if (opt_.fake_clock) fake_clock::uninstall();
}

// ---- Building the script ------------------------------------------------------

scripted_backend& scripted_backend::add(step s) {
  steps_.push_back(std::move(s));
  ran_out_reported_ = false;
  return *this;
}

scripted_backend& scripted_backend::key(int code) {
  step s;
  s.kind = step_kind::key;
  s.a = code;
  return add(std::move(s));
}

scripted_backend& scripted_backend::keys(std::initializer_list<int> codes) {
  for (int c : codes) key(c);
  return *this;
}

scripted_backend& scripted_backend::move(int x, int y) {
  step s;
  s.kind = step_kind::move;
  s.a = x;
  s.b = y;
  return add(std::move(s));
}

scripted_backend& scripted_backend::click(int x, int y, int button) {
  step s;
  s.kind = step_kind::click;
  s.a = x;
  s.b = y;
  s.c = button;
  return add(std::move(s));
}

scripted_backend& scripted_backend::press(int button) { return click(INT_MIN, INT_MIN, button); }

scripted_backend& scripted_backend::rest(int ms) {
  step s;
  s.kind = step_kind::rest;
  s.a = ms < 0 ? 0 : ms;
  return add(std::move(s));
}

scripted_backend& scripted_backend::command(const std::string& name) {
  step s;
  s.kind = step_kind::command;
  s.text = name;
  return add(std::move(s));
}

scripted_backend& scripted_backend::type(const std::string& text) {
  step s;
  s.kind = step_kind::type;
  s.text = text;
  return add(std::move(s));
}

scripted_backend& scripted_backend::answer(const std::string& text) {
  step s;
  s.kind = step_kind::answer;
  s.text = text;
  return add(std::move(s));
}

scripted_backend& scripted_backend::pick_item(int index) {
  step s;
  s.kind = step_kind::pick;
  s.a = index;
  return add(std::move(s));
}

scripted_backend& scripted_backend::run(std::function<void()> fn) {
  step s;
  s.kind = step_kind::run;
  s.fn = std::move(fn);
  return add(std::move(s));
}

scripted_backend& scripted_backend::abort(int polls_before) {
  step s;
  s.kind = step_kind::abort;
  s.a = polls_before < 0 ? 0 : polls_before;
  return add(std::move(s));
}

scripted_backend& scripted_backend::yes() { return close(dialog_kind::question, ID_YES); }
scripted_backend& scripted_backend::no() { return close(dialog_kind::question, ID_NO); }

scripted_backend::step scripted_backend::dialog_step(dialog_kind kind, int result) {
  step s;
  s.kind = step_kind::dialog;
  s.dialog = kind;
  s.a = result;
  return s;
}

scripted_backend& scripted_backend::file(const std::string& path) {
  step s = dialog_step(dialog_kind::file);
  s.text = path;
  return add(std::move(s));
}

scripted_backend& scripted_backend::file_cancel() { return close(dialog_kind::file, ID_CANCEL); }

scripted_backend& scripted_backend::choose(int index) {
  step s = dialog_step(dialog_kind::choice);
  s.b = index;
  return add(std::move(s));
}

scripted_backend& scripted_backend::choice_cancel() { return close(dialog_kind::choice, ID_CANCEL); }

scripted_backend& scripted_backend::info_select(int choice) {
  step s = dialog_step(dialog_kind::info_object_select);
  s.b = choice;
  return add(std::move(s));
}

scripted_backend& scripted_backend::close(dialog_kind kind, int result) {
  return add(dialog_step(kind, result));
}

scripted_backend& scripted_backend::change_text(std::function<void(change_text_fields&)> edit) {
  step s = dialog_step(dialog_kind::change_text);
  s.change_text = std::move(edit);
  return add(std::move(s));
}

scripted_backend& scripted_backend::create_text(std::function<void(create_text_fields&)> edit) {
  step s = dialog_step(dialog_kind::create_text);
  s.create_text = std::move(edit);
  return add(std::move(s));
}

scripted_backend& scripted_backend::change_pad(std::function<void(shape_pin*)> edit) {
  step s = dialog_step(dialog_kind::change_pad);
  s.change_pad = std::move(edit);
  return add(std::move(s));
}

scripted_backend& scripted_backend::coord(int x, int y) {
  step s = dialog_step(dialog_kind::specify_coord);
  s.b = x;
  s.c = y;
  return add(std::move(s));
}

scripted_backend& scripted_backend::area(int option) {
  step s = dialog_step(dialog_kind::area_select);
  s.b = option;
  return add(std::move(s));
}

std::string scripted_backend::describe(const step& s) {
  auto num = [](int v) { return std::to_string(v); };
  switch (s.kind) {
    case step_kind::key: return "key " + num(s.a);
    case step_kind::move: return "move to (" + num(s.a) + ", " + num(s.b) + ")";
    case step_kind::click:
      if (s.a == INT_MIN) return "button " + num(s.c);
      return "click " + num(s.c) + " at (" + num(s.a) + ", " + num(s.b) + ")";
    case step_kind::rest: return "rest " + num(s.a) + " ms";
    case step_kind::command: return "window command \"" + s.text + "\"";
    case step_kind::type: return "typing \"" + s.text + "\"";
    case step_kind::answer: return "answer \"" + s.text + "\"";
    case step_kind::pick: return "drop-down item " + num(s.a);
    case step_kind::run: return "test code";
    case step_kind::abort: return "Ctrl+Break";
    case step_kind::dialog: {
      std::string d = std::string("answer to ") + dialog_name(s.dialog);
      if (s.dialog == dialog_kind::question) return d + (s.a == ID_YES ? " (Yes)" : " (No)");
      return d + (s.a == ID_CANCEL ? " (Cancel)" : " (" + num(s.a) + ")");
    }
  }
  return "step";
}

// ---- Log ---------------------------------------------------------------------

void scripted_backend::problem(const std::string& msg) {
  problems_.push_back(msg);
  if (!opt_.record_only) ADD_FAILURE() << "scripted back end: " << msg;
}

void scripted_backend::record(shown_kind kind, std::string text, int value) {
  log_.push_back(shown_item{kind, std::move(text), value, std::string()});
}

std::vector<std::string> scripted_backend::texts(shown_kind kind) const {
  std::vector<std::string> out;
  for (const shown_item& i : log_)
    if (i.kind == kind) out.push_back(i.text);
  return out;
}

std::vector<std::string> scripted_backend::status_texts(int pane) const {
  std::vector<std::string> out;
  for (const shown_item& i : log_)
    if (i.kind == shown_kind::status && i.value == pane) out.push_back(i.text);
  return out;
}

std::string scripted_backend::status(int pane) const {
  auto it = panes_.find(pane);
  return it == panes_.end() ? std::string() : it->second;
}

int scripted_backend::beeps() const {
  int n = 0;
  for (const shown_item& i : log_) n += i.kind == shown_kind::beep;
  return n;
}

int scripted_backend::hook_count(const std::string& text) const {
  int n = 0;
  for (const shown_item& i : log_) n += i.kind == shown_kind::hook && i.text == text;
  return n;
}

void scripted_backend::advance_ms(int ms) {
  if (ms <= 0) return;
  int64_t before = elapsed_ms_ / 10;
  elapsed_ms_ += ms;
  if (opt_.fake_clock) fake_clock::advance(elapsed_ms_ / 10 - before);
}

// ---- Input -------------------------------------------------------------------

void scripted_backend::post_key(int code) {
  key_post(code);
  input_poll();
}

void scripted_backend::pointer_to(int x, int y) {
  // As the view does on a pointer move: record the position, then let the
  // cursor graphics follow it.
  cursor_pos_set(x, y);
  crsh_set_cursor(x, y);
}

pump_result scripted_backend::run_out(unsigned flags) {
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
  if (++exhausted_pumps_ > opt_.exhausted_limit)
    throw script_exhausted("the engine keeps waiting for input after the script ran out "
                           "and ignores Esc");
  post_key(KEY_ESC);
  return pump_result::cancel;
}

pump_result scripted_backend::pump(unsigned flags) {
  if (next_ >= steps_.size()) return run_out(flags);
  exhausted_pumps_ = 0;
  idle_spins_ = 0;
  const bool keyboard_only = (flags & PUMP_KEYBOARD_ONLY) != 0;
  step& s = steps_[next_];
  switch (s.kind) {
    case step_kind::key: {
      ++next_;
      int code = s.a;
      if (keyboard_only && code < 256 && code != KEY_ENTER && code != KEY_ESC) {
        // The focused edit control takes the key.
        if (code == KEY_BACKSPACE) {
          if (!edit_bar_.text.empty()) edit_bar_.text.pop_back();
        } else if (code >= 32 && static_cast<int>(edit_bar_.text.size()) < edit_bar_.limit) {
          edit_bar_.text.push_back(static_cast<char>(code));
        }
        return pump_result::handled;
      }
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
      if (s.a != INT_MIN) pointer_to(s.a, s.b);
      post_key(button);
      return pump_result::handled;
    }
    case step_kind::rest: {
      if (rest_left_ms_ < 0) rest_left_ms_ = s.a;
      int tick = rest_left_ms_ < kTickMs ? rest_left_ms_ : kTickMs;
      rest_left_ms_ -= tick;
      if (rest_left_ms_ <= 0) {
        rest_left_ms_ = -1;
        ++next_;
      }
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
      if (!keyboard_only) {
        problem(describe(t) + " while the engine waits for keys, not at a prompt");
        return pump_result::handled;
      }
      if (t.kind == step_kind::pick) {
        if (t.a < 0 || t.a >= static_cast<int>(edit_bar_.list.size())) {
          problem(describe(t) + ": the drop-down list has " +
                  std::to_string(edit_bar_.list.size()) + " item(s)");
          return pump_result::handled;
        }
        edit_bar_.text = edit_bar_.list[t.a];
      } else {
        edit_bar_.text = t.text.substr(0, edit_bar_.limit < 0 ? 0 : edit_bar_.limit);
      }
      if (t.kind != step_kind::type) post_key(KEY_ENTER);
      return pump_result::handled;
    }
    case step_kind::run: {
      ++next_;
      std::function<void()> fn = s.fn;  // the test code may add steps
      if (fn) fn();
      return pump_result::handled;
    }
    case step_kind::abort:
      ++next_;
      problem("Ctrl+Break reached while the engine waits for input; no long operation polled for it");
      return pump_result::handled;
    case step_kind::dialog: {
      ++next_;
      problem("the engine waits for input, but the next step is the " + describe(s) +
              "; the wait is cancelled with Esc");
      post_key(KEY_ESC);
      return pump_result::cancel;
    }
  }
  return pump_result::idle;
}

bool scripted_backend::break_poll() {
  if (next_ >= steps_.size() || steps_[next_].kind != step_kind::abort) return false;
  if (abort_polls_ < 0) abort_polls_ = steps_[next_].a;
  if (abort_polls_ > 0) {
    --abort_polls_;
    return false;
  }
  abort_polls_ = -1;
  ++next_;
  return true;
}

void scripted_backend::beep(int kind) { record(shown_kind::beep, std::string(), kind); }

// ---- Boxes and questions -------------------------------------------------------

std::optional<scripted_backend::step> scripted_backend::take_answer(dialog_kind kind,
                                                                    const std::string& what,
                                                                    bool required) {
  if (next_ >= steps_.size()) {
    if (required) problem("script ran out: " + what + " has no answer; answered Cancel/No");
    return std::nullopt;
  }
  const step& s = steps_[next_];
  if (s.kind == step_kind::dialog && s.dialog == kind) {
    ++next_;
    return s;  // a copy: the test code it holds may add steps
  }
  if (required)
    problem(what + " was shown, but the next step is " + describe(s) + "; answered Cancel/No");
  return std::nullopt;
}

int scripted_backend::message_box(msgbox_kind kind, const char* text, const char* caption) {
  std::string t = text ? text : "";
  const shown_kind shown = kind == msgbox_kind::warning ? shown_kind::warning
                           : kind == msgbox_kind::error ? shown_kind::error
                                                        : shown_kind::question;
  record(shown, t);
  log_.back().caption = caption ? caption : "";
  switch (kind) {
    case msgbox_kind::warning:
    case msgbox_kind::error:
      return ID_OK;
    case msgbox_kind::yes_no: {
      std::optional<step> s = take_answer(dialog_kind::question, "the question \"" + t + "\"", true);
      return s ? s->a : ID_NO;
    }
  }
  return ID_OK;
}

void scripted_backend::status_pane_set(int pane, const char* text) {
  std::string t = text ? text : "";
  panes_[pane] = t;
  record(shown_kind::status, t, pane);
}

void scripted_backend::edit_bar_label_set(const char* text) {
  edit_bar_.label = text ? text : "";
  if (!edit_bar_.label.empty()) record(shown_kind::prompt, edit_bar_.label);
}

// ---- Dialogs -----------------------------------------------------------------

int scripted_backend::file_dialog(const file_dialog_request& request, std::string& path) {
  record(shown_kind::dialog, std::string(request.save ? "Save: " : "Open: ") + request.title);
  std::optional<step> s = take_answer(dialog_kind::file, "the file dialog \"" + request.title + "\"", true);
  if (!s || s->a != ID_OK) return ID_CANCEL;
  path = s->text;
  return ID_OK;
}

int scripted_backend::choice_dialog(const char* title, const std::vector<std::string>& items,
                                    bool list_enabled, int& index) {
  std::string t = title ? title : "";
  record(shown_kind::dialog, "Choice: " + t);
  std::optional<step> s = take_answer(dialog_kind::choice, "the choice dialog \"" + t + "\"", true);
  if (!s || s->a != ID_OK) return ID_CANCEL;
  if (!list_enabled) {
    index = -1;
    return ID_OK;
  }
  if (s->b < -1 || s->b >= static_cast<int>(items.size())) {
    problem("choice " + std::to_string(s->b) + " in \"" + t + "\", which lists " +
            std::to_string(items.size()) + " item(s); cancelled");
    return ID_CANCEL;
  }
  index = s->b;
  return ID_OK;
}

int scripted_backend::dlg_info_object_select(const char* label1, const char* label2, int& choice) {
  std::string what = std::string(dialog_name(dialog_kind::info_object_select)) + ": " +
                     (label1 ? label1 : "") + " / " + (label2 ? label2 : "");
  record(shown_kind::dialog, what);
  std::optional<step> s = take_answer(dialog_kind::info_object_select, what, true);
  if (!s) return ID_CANCEL;
  if (s->a == ID_OK) choice = s->b;
  return s->a;
}

int scripted_backend::info_dialog(dialog_kind kind, const std::string& what) {
  record(shown_kind::dialog, what);
  std::optional<step> s = take_answer(kind, what, false);
  return s ? s->a : ID_OK;
}

int scripted_backend::dlg_board_status() {
  return info_dialog(dialog_kind::board_status, dialog_name(dialog_kind::board_status));
}

int scripted_backend::dlg_net_info(int net) {
  return info_dialog(dialog_kind::net_info,
                     std::string(dialog_name(dialog_kind::net_info)) + " " + std::to_string(net));
}

int scripted_backend::dlg_trace_info(trc_handle*) {
  return info_dialog(dialog_kind::trace_info, dialog_name(dialog_kind::trace_info));
}

int scripted_backend::dlg_component_info(cmp_rec*) {
  return info_dialog(dialog_kind::component_info, dialog_name(dialog_kind::component_info));
}

int scripted_backend::dlg_polygon_info(trc_poly*) {
  return info_dialog(dialog_kind::polygon_info, dialog_name(dialog_kind::polygon_info));
}

int scripted_backend::dlg_pad_info(pad_handle*) {
  return info_dialog(dialog_kind::pad_info, dialog_name(dialog_kind::pad_info));
}

int scripted_backend::dlg_via_info(pad_handle*) {
  return info_dialog(dialog_kind::via_info, dialog_name(dialog_kind::via_info));
}

int scripted_backend::dlg_options_sheet(int page, int code) {
  return info_dialog(dialog_kind::options_sheet, std::string(dialog_name(dialog_kind::options_sheet)) +
                                                     " " + std::to_string(page) + " " +
                                                     std::to_string(code));
}

int scripted_backend::dlg_change_pad(shape_pin* pad) {
  std::string what = dialog_name(dialog_kind::change_pad);
  record(shown_kind::dialog, what);
  std::optional<step> s = take_answer(dialog_kind::change_pad, what, true);
  if (!s) return ID_CANCEL;
  if (s->a == ID_OK && s->change_pad) s->change_pad(pad);
  return s->a;
}

int scripted_backend::dlg_change_text(change_text_fields& fields) {
  std::string what = std::string(dialog_name(dialog_kind::change_text)) + ": " + fields.title;
  record(shown_kind::dialog, what);
  std::optional<step> s = take_answer(dialog_kind::change_text, what, true);
  if (!s) return ID_CANCEL;
  if (s->a == ID_OK) {
    // The dialog shows the rotation in degrees.
    change_text_fields shown = fields;
    shown.angle_deg = fields.angle64 / 64.0;
    if (s->change_text) s->change_text(shown);
    fields = shown;
  }
  return s->a;
}

int scripted_backend::dlg_create_text(create_text_fields& fields) {
  std::string what = fields.title_id == TITLE_CHANGE_TEXT ? "Change text" : "Create text";
  record(shown_kind::dialog, what + ": " + fields.text);
  std::optional<step> s = take_answer(dialog_kind::create_text, what, true);
  if (!s) return ID_CANCEL;
  if (s->a == ID_OK) {
    create_text_fields shown = fields;
    shown.angle_deg = fields.angle64 / 64.0;
    if (s->create_text) s->create_text(shown);
    fields = shown;
  }
  return s->a;
}

int scripted_backend::dlg_specify_coord(int& x, int& y) {
  std::string what = std::string(dialog_name(dialog_kind::specify_coord)) + " " +
                     std::to_string(x) + " " + std::to_string(y);
  record(shown_kind::dialog, what);
  std::optional<step> s = take_answer(dialog_kind::specify_coord, what, true);
  if (!s) return ID_CANCEL;
  if (s->a == ID_OK) {
    x = s->b;
    y = s->c;
  }
  return s->a;
}

int scripted_backend::dlg_area_select(int& option) {
  std::string what =
      std::string(dialog_name(dialog_kind::area_select)) + " " + std::to_string(option);
  record(shown_kind::dialog, what);
  std::optional<step> s = take_answer(dialog_kind::area_select, what, true);
  if (!s) return ID_CANCEL;
  if (s->a == ID_OK) option = s->b;
  return s->a;
}

// ---- Cursor, view and hooks ----------------------------------------------------

void scripted_backend::wait_cursor_begin() {
  ++wait_depth_;
  record(shown_kind::hook, "wait_cursor_begin");
}

void scripted_backend::wait_cursor_end() {
  if (wait_depth_ == 0)
    problem("wait_cursor_end without wait_cursor_begin");
  else
    --wait_depth_;
  record(shown_kind::hook, "wait_cursor_end");
}

void scripted_backend::view_present(int x0, int y0, int x1, int y1) {
  ++presents_;
  last_present_ = {x0, y0, x1, y1};
}

CRasterSurface* scripted_backend::view_surface() {
  return surface_ ? surface_ : own_surface_.get();
}

void scripted_backend::set_view_size(int width, int height) {
  view_w_ = width;
  view_h_ = height;
}

void scripted_backend::set_view_mapping(int32_t origin_x, int32_t origin_y, int32_t scale) {
  view_ox_ = origin_x;
  view_oy_ = origin_y;
  view_scale_ = scale;
}

CRasterSurface& scripted_backend::paint() {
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
  bool was_painting = painting_;
  painting_ = true;
  gfx_target_view();
  if (redraw_fn redraw = redraw_callback()) redraw(0, 0, view_w_, view_h_);
  painting_ = was_painting;
  record(shown_kind::hook, "paint");
  return *s;
}

void scripted_backend::view_update_cursor(int mode) {
  if (mode == 1) cursor_shown_ = true;
  if (mode == 2) cursor_shown_ = false;
}

int scripted_backend::view_zoom_state_set(int state) {
  int old = zoom_state_;
  zoom_state_ = state;
  return old;
}

void scripted_backend::doc_set_modified() { record(shown_kind::hook, "doc_set_modified"); }

void scripted_backend::view_refresh(int, int, int, int) {
  if (shape_edit_query_ && shape_edit_query_()) {
    view_zoom(5);
    return;
  }
  record(shown_kind::hook, "view_refresh");
}

void scripted_backend::view_redraw() { record(shown_kind::hook, "view_redraw"); }

int scripted_backend::view_zoom(int mode) {
  record(shown_kind::hook, "view_zoom " + std::to_string(mode), mode);
  return zoom_result_;
}

void scripted_backend::view_zoom_full() { record(shown_kind::hook, "view_zoom_full"); }
void scripted_backend::birdseye_redraw() { record(shown_kind::hook, "birdseye_redraw"); }
void scripted_backend::update_status_bar() { record(shown_kind::hook, "update_status_bar"); }
void scripted_backend::show_idle_status() { record(shown_kind::hook, "show_idle_status"); }

bool scripted_backend::program_start(const std::vector<std::string>& argv,
                                     const std::string& folder, int& error_code) {
  std::string line;
  for (const std::string& a : argv) line += (line.empty() ? "" : " ") + a;
  if (!folder.empty()) line += " [in " + folder + "]";
  record(shown_kind::program, line);
  error_code = program_ok_ ? 0 : program_error_;
  return program_ok_;
}

}  // namespace zt
