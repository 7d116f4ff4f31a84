// The host back end: everything the engine and the host services ask of the
// window system, as four interfaces split by concern:
//
//   host_input_if   input and waits: the message pump, the break poll, beeps
//   host_view_if    the view and the drawing target: its raster surface and
//                   drawing context, presenting, the graphics cursor, the
//                   wait cursor
//   host_hooks_if   the front-end hooks: design changed, view refresh, redraw
//                   and zoom, bird's-eye window, status bar, autosave
//                   settings, starting external programs
//   host_ui_if      message boxes and standard dialogs: boxes, status panes,
//                   the edit bar, file, choice, colour and folder dialogs
//
// The engine's own dialogs sit one layer up (engine/ui/dialog_backend.h).
//
// Each concern has its accessor and setter (host_input() and
// host_input_set(), ...). Callers use the accessor of their concern. A full
// implementation derives from host_backend, which joins the four, and
// installs itself into all four with one host_set call. Two implementations
// exist: the Qt one in the front end and a scripted, headless one for tests
// (tests/support/host/scripted_backend.h). Until one is installed, each
// accessor returns a default instance that has no window: questions answer
// "No" or "Cancel", boxes and status texts are dropped, pumps return at once
// (a wait for input ends as cancelled), and nothing is drawn.
//
// Every operation has a safe default body, so that an implementation only
// overrides what it supports and new operations can be added without
// touching the existing implementations. Texts are 8-bit (Latin-1) bytes as
// the engine keeps them; the Qt implementation converts at its boundary.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The view's off-screen raster surface and drawing context.
class CRasterSurface;
class draw_context_if;

// Results of message boxes and dialogs, as the engine compares them.
enum : int {
  ID_OK = 1,
  ID_CANCEL = 2,
  ID_YES = 6,
  ID_NO = 7,
};

enum class msgbox_kind {
  warning,  // exclamation icon, OK
  error,    // stop icon, OK
  yes_no,   // question icon, Yes and No
};

// Flags of host_input_if::pump.
enum : unsigned {
  // Only Enter, Esc and keypad '*' become engine key codes; every other key
  // goes to the focused edit control (the edit bar during a prompt).
  PUMP_KEYBOARD_ONLY = 1,
  // Block until at least one window event arrived or the 55 ms wait tick
  // passed (the engine is waiting for input).
  PUMP_BLOCK = 2,
};

enum class pump_result {
  idle,     // no event was waiting (or only the wait tick passed)
  handled,  // a batch of events was handled; key codes may have been posted
  // A window command (menu, shortcut, system command, close) arrived while
  // the engine waits. The command stays queued for later; the caller ends the
  // wait: it posts Esc (27), calls input_poll and sets input_cancelled.
  cancel,
};

// A file dialog request.
struct file_dialog_request {
  bool save = false;  // a save dialog (asks before overwriting), else open
  std::string title;
  // Filter in pairs "description|pattern|description|pattern|...", ended by
  // "||"; a pattern may list several globs separated by ';'.
  std::string filter;
  std::string folder;       // initial folder; empty for the current one
  std::string default_ext;  // appended to a name typed without extension; may be empty
};

// ---- Input and waits ---------------------------------------------------------------

class host_input_if {
 public:
  host_input_if() = default;
  virtual ~host_input_if() = default;
  host_input_if(const host_input_if&) = delete;
  host_input_if& operator=(const host_input_if&) = delete;

  // Handles one batch of window events (flags: PUMP_*). What an
  // implementation does with them:
  // - a pointer move over the view: cursor_pos_set (host/evq.h) with the
  //   position in design units, then crsh_set_cursor so that the cursor
  //   graphics follow;
  // - the keys and clicks the engine takes (host/pump.h translates them):
  //   key_post, then input_poll; a posted code ends the batch, and the window
  //   events behind it stay queued for the next pump;
  // - the wait tick: the graphics cursor is refreshed (crsh_rest_check);
  // - a window command: left queued for later, the result is `cancel`.
  // Without a window no input can come: a blocking pump cancels the wait.
  virtual pump_result pump(unsigned flags) {
    return (flags & PUMP_BLOCK) != 0 ? pump_result::cancel : pump_result::idle;
  }
  // Looks at the waiting keyboard input only (never at other window events,
  // and never running the engine's redraw); true when Ctrl+Break (the Pause
  // key) or Esc was pressed. Other keys taken are dropped.
  virtual bool break_poll() { return false; }
  // The default message beep; kind 0 is the error tune.
  virtual void beep(int kind) {}
};

// ---- The view and the drawing target ---------------------------------------------------

class host_view_if {
 public:
  host_view_if() = default;
  virtual ~host_view_if() = default;
  host_view_if(const host_view_if&) = delete;
  host_view_if& operator=(const host_view_if&) = delete;

  virtual void wait_cursor_begin() {}
  virtual void wait_cursor_end() {}
  // Whether the main frame has a drawing view.
  virtual bool has_view() { return false; }
  // The view's raster surface and drawing context; null without a view or
  // before the view made them.
  virtual CRasterSurface* view_surface() { return nullptr; }
  virtual draw_context_if* view_context() { return nullptr; }
  // Whether the view is painting itself right now.
  virtual bool view_painting() { return false; }
  // Copies the rectangle (pixels, x1 and y1 exclusive) of the view's raster
  // surface to the window.
  virtual void view_present(int x0, int y0, int x1, int y1) {}
  // Whether the view shows its graphics cursor.
  virtual bool view_cursor_shown() { return false; }
  // The view's graphics cursor: mode 0 refreshes or moves it, 1 shows it,
  // 2 hides it.
  virtual void view_update_cursor(int mode) {}
  // Sets the view's zoom-window state and clears its follow-up state;
  // returns the old state.
  virtual int view_zoom_state_set(int state) { return 0; }
};

// ---- Front-end hooks -------------------------------------------------------------------

class host_hooks_if {
 public:
  host_hooks_if() = default;
  virtual ~host_hooks_if() = default;
  host_hooks_if(const host_hooks_if&) = delete;
  host_hooks_if& operator=(const host_hooks_if&) = delete;

  // Marks the document modified and refreshes the frame title.
  virtual void doc_set_modified() {}
  // Repaints the active view (the rectangle is not used). While the shape
  // editor runs, the front end re-zooms with mode 5 (keep) instead.
  virtual void view_refresh(int x0, int y0, int x1, int y1) {}
  // Full redraw of the active view and of the bird's-eye window.
  virtual void view_redraw() {}
  // Zoom: 0 whole board, 1 window from two corners, 2 in, 3 out, 4 pan to
  // the cursor, 5 keep, 6 refit. Returns the view's result.
  virtual int view_zoom(int mode) { return 0; }
  // Zooms to the whole board (in the shape editor the whole shape) and
  // repaints the bird's-eye window.
  virtual void view_zoom_full() {}
  virtual void birdseye_redraw() {}
  // The view writes its layer, mode, coordinate and distance panes.
  virtual void update_status_bar() {}
  // Puts the status text back into pane 0 when idle.
  virtual void show_idle_status() {}
  // The main frame's autosave settings (300 seconds, off until set).
  virtual void autosave_period_set(int seconds) { autosave_period_ = seconds; }
  virtual int autosave_period_get() { return autosave_period_; }
  virtual void autosave_enabled_set(bool on) { autosave_enabled_ = on; }
  virtual bool autosave_enabled_get() { return autosave_enabled_; }
  // Starts a program with an argument vector (argv[0] the program path; no
  // shell) in a working folder (empty: the current one), without waiting for
  // it. Returns true when it started; otherwise false with a system error
  // code (2 when the program does not exist). The default starts it with
  // host_spawn.
  virtual bool program_start(const std::vector<std::string>& argv, const std::string& folder,
                             int& error_code);

 private:
  int autosave_period_ = 300;
  bool autosave_enabled_ = false;
};

// ---- Message boxes and standard dialogs --------------------------------------------------

class host_ui_if {
 public:
  host_ui_if() = default;
  virtual ~host_ui_if() = default;
  host_ui_if(const host_ui_if&) = delete;
  host_ui_if& operator=(const host_ui_if&) = delete;

  // Whether a main frame exists (status panes, owner of boxes).
  virtual bool has_main_window() { return false; }
  // Shows a modal message box; returns ID_OK for warning and error boxes and
  // ID_YES or ID_NO for a question. Without a window: ID_OK and ID_NO.
  virtual int message_box(msgbox_kind kind, const char* text, const char* caption) {
    return kind == msgbox_kind::yes_no ? ID_NO : ID_OK;
  }
  // Sets the text of a status-bar pane and repaints that pane at once.
  virtual void status_pane_set(int pane, const char* text) {}

  // The main frame's edit bar (a label and an editable drop-down list).
  virtual void edit_bar_show(bool show) {}
  // Enables or disables the label and the combo box.
  virtual void edit_bar_enable(bool enable) {}
  virtual void edit_bar_label_set(const char* text) {}
  // Limits the text of the combo box to max_len characters.
  virtual void edit_bar_limit_set(int max_len) {}
  // Empties the drop-down list (the edit text stays).
  virtual void edit_bar_list_clear() {}
  virtual void edit_bar_list_add(const char* item) {}
  virtual void edit_bar_text_set(const char* text) {}
  // The text of the combo box; without an edit bar the empty text.
  virtual std::string edit_bar_text_get() { return std::string(); }
  // Gives the combo box the keyboard focus.
  virtual void edit_bar_focus() {}
  // Activates the main frame and gives it the focus (after a prompt).
  virtual void frame_activate() {}

  // A file dialog. `path` holds the initial file name and receives the chosen
  // full path on ID_OK; it is untouched on ID_CANCEL.
  virtual int file_dialog(const file_dialog_request& request, std::string& path) {
    return ID_CANCEL;
  }
  // A dialog with one drop-down list. `index` holds the preselected position;
  // on ID_OK it receives the chosen position, -1 when nothing was selected or
  // the list is disabled. Untouched on ID_CANCEL.
  virtual int choice_dialog(const char* title, const std::vector<std::string>& items,
                            bool list_enabled, int& index) {
    return ID_CANCEL;
  }
  // The system colour chooser. `rgb` (0x00BBGGRR) holds the initial colour
  // and receives the chosen one on ID_OK; untouched on ID_CANCEL.
  virtual int color_dialog(uint32_t& rgb) { return ID_CANCEL; }
  // A folder chooser. `path` holds the initial folder and receives the chosen
  // one on ID_OK; untouched on ID_CANCEL.
  virtual int folder_dialog(const std::string& title, std::string& path) { return ID_CANCEL; }
};

// ---- A full back end ---------------------------------------------------------------------

// The four concerns in one object, installed with host_set.
class host_backend : public host_input_if,
                     public host_view_if,
                     public host_hooks_if,
                     public host_ui_if {};

// The installed implementation of each concern (a windowless default until
// one is set). A setter returns the previous one; null reinstalls the
// default. The caller keeps ownership.
host_input_if& host_input();
host_input_if* host_input_set(host_input_if* input);
host_view_if& host_view();
host_view_if* host_view_set(host_view_if* view);
host_hooks_if& host_hooks();
host_hooks_if* host_hooks_set(host_hooks_if* hooks);
host_ui_if& host_ui();
host_ui_if* host_ui_set(host_ui_if* ui);

// Installs a full back end into all four concerns and returns the back end
// that the previous host_set installed (the default one at first); null
// reinstalls the defaults.
host_backend* host_set(host_backend* backend);

// Starts a program detached with an argument vector and no shell, in a working
// folder (empty: the current one). A program name without '/' is looked up
// along PATH. Returns true when started, otherwise false with the errno value
// in error_code.
bool host_spawn(const std::vector<std::string>& argv, const std::string& folder, int& error_code);
