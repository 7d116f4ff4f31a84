// A headless host back end for tests: the user's actions come from a script
// of steps, consumed in order, and what the engine shows is logged.
//
//   zt::scripted_backend ui;                 // installs itself and a fake clock
//   ui.move(100, 200).click(100, 200).key(KEY_ESC);
//   run_the_command();
//   EXPECT_EQ(ui.status(), "...");
//
// Input steps (keys, pointer moves, clicks, typed text, rests, window
// commands) are consumed by the engine's waits for input, one step per pump.
// Answers (Yes/No, file, choice, colour and folder dialogs) are consumed by the question or
// dialog they answer; the next step must be the matching answer, otherwise
// the test fails and the question is answered No/Cancel. Message boxes,
// status texts, prompts, beeps and the front-end hooks need no step: they are
// recorded.
//
// Back ends of higher layers add their own dialogs to the same script: they
// derive from scripted_steps<their class> (so that every step call returns
// their class and one chain mixes host and engine steps), add answer steps
// with dialog_step and take them with take_answer (see
// tests/support/engine/scripted_engine_backend.h).
//
// When the engine waits for input and the script has nothing left, the test
// fails with a message naming the wait, and the wait is answered with Esc (the
// engine's cancel), so a command ends instead of hanging; a command that goes
// on waiting after that ends the test with zt::script_exhausted. Unused steps
// left when the back end is destroyed fail the test too.
//
// With options::record_only the problems are only recorded (problems()),
// for tests that check the failure paths themselves.
#pragma once

#include <any>
#include <array>
#include <climits>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/backend.h"
#include "host/evq.h"

namespace zt {

// Thrown when the engine keeps waiting for input long after the script ran
// out (it ignores the Esc it was given).
struct script_exhausted : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The host's questions and standard dialogs a step can answer.
enum class dialog_kind {
  question,
  file,
  choice,
  color,
  folder,
};
const char* dialog_name(dialog_kind kind);

// One entry of the log of what the engine showed.
enum class shown_kind {
  warning,   // warning box
  error,     // error box
  question,  // Yes/No box
  status,    // status-bar pane text (pane in `value`)
  prompt,    // edit-bar label (a prompt)
  beep,      // beep (its kind in `value`)
  hook,      // front-end hook call, e.g. "doc_set_modified", "view_zoom 5"
  dialog,    // a dialog was opened, e.g. "Net info 12"
  program,   // an external program was started (argv joined by blanks)
  command,   // a scripted window command cancelled a wait
};
struct shown_item {
  shown_kind kind;
  std::string text;
  int value = 0;
  std::string caption;  // the caption of a box
};

// The script, the log and the host back end. The calls that add steps are
// those of scripted_steps below.
class scripted_host : public host_backend {
 public:
  struct options {
    bool install = true;       // install with host_set (the previous one is restored)
    bool fake_clock = true;    // install the fake clock (see kWallStart)
    bool record_only = false;  // record problems instead of failing the test
    bool check_unused = true;  // unused steps at destruction are a problem
    // Consecutive pumps after the script ran out before script_exhausted.
    int exhausted_limit = 1000;
    // Pumps in all before the wait is a problem and script_exhausted is
    // thrown (0: no limit); see set_pump_budget.
    int pump_budget = 0;
  };
  // Wall-clock seconds of the fake clock at start: 2026-01-01 00:00:00 UTC.
  static constexpr int64_t kWallStart = 1767225600;
  // The wait tick of a blocked pump.
  static constexpr int kTickMs = 55;

  scripted_host();
  explicit scripted_host(const options& opt);
  ~scripted_host() override;

  // ---- Script state ----
  size_t steps_left() const { return steps_.size() - next_; }
  bool finished() const { return steps_left() == 0; }
  // Problems found (also reported as test failures unless record_only).
  const std::vector<std::string>& problems() const { return problems_; }
  // Where the script stands, for failure messages: the steps used of all,
  // the last few used and the next few, e.g. "script position: 2 of 3
  // step(s) used; last: click 513 at (10, 20), key 13; next: answer to
  // question (Yes)". Every problem reported as a test failure carries it.
  std::string script_position() const;
  // Steps consumed so far.
  size_t steps_used() const { return next_; }
  // From now on at most `pumps` more pumps (0: no limit): the pump past them
  // is a problem and throws script_exhausted, so a command that keeps
  // waiting ends the test instead of running on. Rests count one pump per
  // 55 ms tick.
  void set_pump_budget(int pumps);
  // Pumps since the budget was last set.
  int64_t pumps() const { return pumps_; }

  // ---- What the engine showed ----
  const std::vector<shown_item>& log() const { return log_; }
  std::vector<std::string> texts(shown_kind kind) const;
  std::vector<std::string> warnings() const { return texts(shown_kind::warning); }
  std::vector<std::string> errors() const { return texts(shown_kind::error); }
  std::vector<std::string> questions() const { return texts(shown_kind::question); }
  std::vector<std::string> prompts() const { return texts(shown_kind::prompt); }
  std::vector<std::string> hooks() const { return texts(shown_kind::hook); }
  std::vector<std::string> dialogs() const { return texts(shown_kind::dialog); }
  std::vector<std::string> programs() const { return texts(shown_kind::program); }
  // The last file dialog's request and the path it was opened with.
  const file_dialog_request& last_file_request() const { return last_file_request_; }
  const std::string& last_file_proposed() const { return last_file_proposed_; }
  // Texts written to a status pane, in order.
  std::vector<std::string> status_texts(int pane = 0) const;
  // The current text of a status pane.
  std::string status(int pane = 0) const;
  int beeps() const;
  // How often a hook text was logged ("doc_set_modified", "view_zoom 5").
  int hook_count(const std::string& text) const;
  void clear_log() { log_.clear(); }

  // ---- Edit bar, view and clock state ----
  bool edit_bar_visible() const { return edit_bar_.visible; }
  bool edit_bar_enabled() const { return edit_bar_.enabled; }
  const std::string& edit_bar_label() const { return edit_bar_.label; }
  const std::string& edit_bar_text() const { return edit_bar_.text; }
  const std::vector<std::string>& edit_bar_list() const { return edit_bar_.list; }
  int edit_bar_limit() const { return edit_bar_.limit; }
  int wait_cursor_depth() const { return wait_depth_; }
  // Copies of the view's surface to the window, and the last rectangle copied.
  int presents() const { return presents_; }
  const std::array<int, 4>& last_present() const { return last_present_; }
  bool cursor_shown() const { return cursor_shown_; }
  // The view: its size in pixels and the mapping the paint handler gives
  // the surface (the design point at the bottom-left pixel, y growing
  // upwards; design units per 100 pixels). Defaults: 320 by 240, origin
  // (0, 0), scale 100.
  void set_view_size(int width, int height);
  int view_width() const { return view_w_; }
  int view_height() const { return view_h_; }
  void set_view_mapping(int32_t origin_x, int32_t origin_y, int32_t scale);
  // The paint handler: makes the view's 8-bit raster surface on first use,
  // sizes it to the view, sets origin, flip and scale, makes the view the
  // drawing target and calls the engine's redraw callback with
  // (0, 0, width, height). Returns the surface (owned by the back end).
  CRasterSurface& paint();
  // A surface made by the test instead of the back end's own (null: back to
  // the own one, if painted).
  void set_view_surface(CRasterSurface* s) { surface_ = s; }
  void set_view_context(draw_context_if* c) { context_ = c; }
  void set_painting(bool on) { painting_ = on; }
  void set_zoom_result(int r) { zoom_result_ = r; }
  // While it answers true, view_refresh re-zooms with mode 5 as the shape
  // editor's view does.
  void set_shape_edit_query(std::function<bool()> q) { shape_edit_query_ = std::move(q); }
  // The result of program_start (default: started, nothing is run).
  void set_program_result(bool ok, int error_code = 0) {
    program_ok_ = ok;
    program_error_ = error_code;
  }
  int zoom_state() const { return zoom_state_; }
  // Advances the fake clock (by whole hundredths as they accumulate).
  void advance_ms(int ms);
  int64_t elapsed_ms() const { return elapsed_ms_; }

  // ---- host_backend ----
  pump_result pump(unsigned flags) override;
  bool break_poll() override;
  void beep(int kind) override;
  int message_box(msgbox_kind kind, const char* text, const char* caption) override;
  void status_pane_set(int pane, const char* text) override;
  void edit_bar_show(bool show) override { edit_bar_.visible = show; }
  void edit_bar_enable(bool enable) override { edit_bar_.enabled = enable; }
  void edit_bar_label_set(const char* text) override;
  void edit_bar_limit_set(int max_len) override { edit_bar_.limit = max_len; }
  void edit_bar_list_clear() override { edit_bar_.list.clear(); }
  void edit_bar_list_add(const char* item) override {
    edit_bar_.list.emplace_back(item ? item : "");
  }
  void edit_bar_text_set(const char* text) override { edit_bar_.text = text ? text : ""; }
  std::string edit_bar_text_get() override { return edit_bar_.text; }
  void edit_bar_focus() override { edit_bar_.focused = true; }
  void frame_activate() override { edit_bar_.focused = false; }
  int file_dialog(const file_dialog_request& request, std::string& path) override;
  int choice_dialog(const char* title, const std::vector<std::string>& items, bool list_enabled,
                    int& index) override;
  int color_dialog(uint32_t& rgb) override;
  int folder_dialog(const std::string& title, std::string& path) override;
  void wait_cursor_begin() override;
  void wait_cursor_end() override;
  bool has_main_window() override { return true; }
  bool has_view() override { return true; }
  CRasterSurface* view_surface() override;
  draw_context_if* view_context() override { return context_; }
  bool view_painting() override { return painting_; }
  void view_present(int x0, int y0, int x1, int y1) override;
  bool view_cursor_shown() override { return cursor_shown_; }
  void view_update_cursor(int mode) override;
  int view_zoom_state_set(int state) override;
  void doc_set_modified() override;
  void view_refresh(int x0, int y0, int x1, int y1) override;
  void view_redraw() override;
  int view_zoom(int mode) override;
  void view_zoom_full() override;
  void birdseye_redraw() override;
  void update_status_bar() override;
  void show_idle_status() override;
  bool program_start(const std::vector<std::string>& argv, const std::string& folder,
                     int& error_code) override;

 protected:
  // The x and y of a click step at the current cursor position.
  static constexpr int kAtCursor = INT_MIN;
  enum class step_kind { key, move, click, rest, command, type, answer, pick, run, abort, dialog };
  struct step {
    step_kind kind = step_kind::key;
    int a = 0, b = 0, c = 0;
    std::string text;
    // An answer step: the name of the dialog it answers (dialog_name); its
    // result is `a`.
    std::string dialog;
    std::function<void()> fn;
    // What a dialog of a higher layer needs besides, e.g. the test's edit of
    // the fields it shows.
    std::any data;
  };

  void add(step s);
  // A step of a kind with its numbers and text.
  static step make_step(step_kind kind, int a = 0, int b = 0, int c = 0, std::string text = {});
  // A step that closes the dialog of that name with a result.
  static step dialog_step(std::string_view dialog, int result = ID_OK);
  // The next step (consumed) when it answers the dialog of that name;
  // otherwise none, reporting a problem ("`what` was shown, but ...") when
  // `required`.
  std::optional<step> take_answer(std::string_view dialog, const std::string& what, bool required);
  // A dialog that closes with OK by itself unless the next step closes it:
  // logs `what` as shown and returns the result.
  int info_dialog(std::string_view dialog, const std::string& what);
  void problem(const std::string& msg);
  void record(shown_kind kind, std::string text, int value = 0);

 private:
  struct edit_bar_state {
    bool visible = false, enabled = false, focused = false;
    std::string label, text;
    std::vector<std::string> list;
    int limit = 511;
  };

  static std::string describe(const step& s);
  void post_key(int code);
  void pointer_to(int x, int y);
  pump_result run_out(unsigned flags);

  options opt_;
  host_backend* previous_ = nullptr;
  std::vector<step> steps_;
  size_t next_ = 0;
  std::vector<std::string> problems_;
  std::vector<shown_item> log_;
  std::map<int, std::string> panes_;
  file_dialog_request last_file_request_;
  std::string last_file_proposed_;
  edit_bar_state edit_bar_;
  int wait_depth_ = 0;
  int presents_ = 0;
  bool cursor_shown_ = true;
  bool painting_ = false;
  int zoom_state_ = 0;
  int zoom_result_ = 0;
  CRasterSurface* surface_ = nullptr;
  std::unique_ptr<CRasterSurface> own_surface_;
  int view_w_ = 320, view_h_ = 240;
  int32_t view_ox_ = 0, view_oy_ = 0, view_scale_ = 100;
  std::array<int, 4> last_present_{0, 0, 0, 0};
  draw_context_if* context_ = nullptr;
  std::function<bool()> shape_edit_query_;
  bool program_ok_ = true;
  int program_error_ = 0;
  int64_t elapsed_ms_ = 0;
  int rest_left_ms_ = -1;  // remaining time of the rest step being consumed
  int abort_polls_ = -1;   // polls left before the abort step fires
  bool ran_out_reported_ = false;
  int exhausted_pumps_ = 0;
  int pump_budget_ = 0;
  int64_t pumps_ = 0;
  int idle_spins_ = 0;
};

// The calls that add steps; each returns the back end of the test (Self), so
// that host and higher-layer steps make one chain.
template <class Self>
class scripted_steps : public scripted_host {
 public:
  using scripted_host::scripted_host;

  // ---- Input steps (consumed by the waits for input) ----
  // A key with its engine code. While a prompt waits (keyboard-only), Enter,
  // Esc and codes of 256 and up are posted; characters go into the edit-bar
  // text (127 deletes its last character), and so does the star of the
  // keypad star (772).
  Self& key(int code) { return push(make_step(step_kind::key, code)); }
  Self& keys(std::initializer_list<int> codes) {
    for (int c : codes) key(c);
    return self();
  }
  // The pointer moves to (x, y) in design units; the cursor graphics follow.
  Self& move(int x, int y) { return push(make_step(step_kind::move, x, y)); }
  // The pointer moves to (x, y) and a button is pressed there (KEY_LBUTTON,
  // KEY_RBUTTON or KEY_MBUTTON).
  Self& click(int x, int y, int button = KEY_LBUTTON) {
    return push(make_step(step_kind::click, x, y, button));
  }
  // A button pressed at the current cursor position.
  Self& press(int button = KEY_LBUTTON) { return click(kAtCursor, kAtCursor, button); }
  // The user rests: the fake clock advances by ms, one 55 ms tick per pump;
  // each tick runs the cursor graphics' rest check.
  Self& rest(int ms) { return push(make_step(step_kind::rest, ms < 0 ? 0 : ms)); }
  // A window command (menu item, shortcut, close) arrives during the wait.
  Self& command(const std::string& name = "command") {
    return push(make_step(step_kind::command, 0, 0, 0, name));
  }
  // Text typed into the edit bar, replacing its text (only at a prompt).
  Self& type(const std::string& text) { return push(make_step(step_kind::type, 0, 0, 0, text)); }
  // type(text), then Enter.
  Self& answer(const std::string& text) {
    return push(make_step(step_kind::answer, 0, 0, 0, text));
  }
  // Chooses an item of the edit bar's drop-down list (which posts Enter).
  Self& pick_item(int index) { return push(make_step(step_kind::pick, index)); }
  // Runs test code when a wait reaches this step (checks in mid-command).
  Self& run(std::function<void()> fn) {
    step s = make_step(step_kind::run);
    s.fn = std::move(fn);
    return push(std::move(s));
  }

  // ---- Abort of long operations ----
  // The user presses Ctrl+Break: the abort poll answers false `polls_before`
  // times, then true.
  Self& abort(int polls_before = 0) {
    return push(make_step(step_kind::abort, polls_before < 0 ? 0 : polls_before));
  }

  // ---- Answers ----
  Self& yes() { return close(dialog_kind::question, ID_YES); }
  Self& no() { return close(dialog_kind::question, ID_NO); }
  // The same, running test code while the question is shown (checks of
  // what the screen shows meanwhile).
  Self& yes(std::function<void()> while_asked) { return answer(ID_YES, std::move(while_asked)); }
  Self& no(std::function<void()> while_asked) { return answer(ID_NO, std::move(while_asked)); }
  Self& file(const std::string& path) {
    step s = dialog_step(dialog_name(dialog_kind::file));
    s.text = path;
    return push(std::move(s));
  }
  Self& file_cancel() { return close(dialog_kind::file, ID_CANCEL); }
  // Confirms the choice dialog with a list position (-1: nothing selected).
  Self& choose(int index) {
    step s = dialog_step(dialog_name(dialog_kind::choice));
    s.b = index;
    return push(std::move(s));
  }
  Self& choice_cancel() { return close(dialog_kind::choice, ID_CANCEL); }
  // Confirms the colour chooser with a colour (0x00BBGGRR).
  Self& color(uint32_t rgb) {
    step s = dialog_step(dialog_name(dialog_kind::color));
    s.b = static_cast<int>(rgb);
    return push(std::move(s));
  }
  Self& color_cancel() { return close(dialog_kind::color, ID_CANCEL); }
  // Confirms the folder chooser with a folder.
  Self& folder(const std::string& path) {
    step s = dialog_step(dialog_name(dialog_kind::folder));
    s.text = path;
    return push(std::move(s));
  }
  Self& folder_cancel() { return close(dialog_kind::folder, ID_CANCEL); }
  // Closes a question or dialog with a result (ID_YES, ID_OK, ID_CANCEL, ...).
  Self& close(dialog_kind kind, int result = ID_OK) {
    return push(dialog_step(dialog_name(kind), result));
  }
  Self& cancel(dialog_kind kind) { return close(kind, ID_CANCEL); }
  Self& answer(int result, std::function<void()> while_asked) {
    step s = dialog_step(dialog_name(dialog_kind::question), result);
    s.fn = std::move(while_asked);
    return push(std::move(s));
  }

 protected:
  Self& self() { return static_cast<Self&>(*this); }
  Self& push(step s) {
    add(std::move(s));
    return self();
  }
};

// The scripted back end of the host's own tests.
class scripted_backend : public scripted_steps<scripted_backend> {
 public:
  using scripted_steps::scripted_steps;
};

}  // namespace zt
