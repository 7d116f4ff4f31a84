// The host back end: everything the engine and the host services ask of the
// window system goes through one object of class host_backend.
//
// Two implementations exist: the Qt one in the front end and a scripted,
// headless one for tests (tests/support/scripted_backend.h). Until one is
// installed with host_set, host() returns a default instance that has no
// window: questions answer "No" or "Cancel", boxes and status texts are
// dropped, pumps return at once (a wait for input ends as cancelled), and
// nothing is drawn.
//
// Every operation has a safe default body, so that an implementation only
// overrides what it supports and new operations can be added without
// touching the existing implementations. Texts are 8-bit (Latin-1) bytes as
// the engine keeps them; the Qt implementation converts at its boundary.
#pragma once

#include <string>
#include <vector>

// Engine records handed to the information and editing dialogs.
struct pad_handle;
struct trc_handle;
struct cmp_rec;
struct trc_poly;
struct shape_pin;
// The view's off-screen raster surface and drawing context.
class CRasterSurface;
class draw_context_if;

// Results of message boxes and dialogs, as the engine compares them.
enum : int {
  ID_OK = 1,
  ID_CANCEL = 2,
  ID_YES = 6,
  ID_NO = 7,
  // The pad and via information dialogs closed with their "Edit code..." button.
  ID_EDIT_PAD_CODE = 1999,
  ID_EDIT_VIA_CODE = 2000,
};

// Title string numbers of the text dialog.
enum : int {
  TITLE_CREATE_TEXT = 61536,  // "Create text"
  TITLE_CHANGE_TEXT = 61537,  // "Change text"
};

// Options sheet start pages the engine opens.
enum : int {
  OPTIONS_PAGE_PAD_SIZES = 12,
  OPTIONS_PAGE_VIA_SIZES = 13,
};

enum class msgbox_kind {
  warning,  // exclamation icon, OK
  error,    // stop icon, OK
  yes_no,   // question icon, Yes and No
};

// Flags of host_backend::pump.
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

// Fields of the "Change text" dialog of shape texts.
struct change_text_fields {
  std::string title;   // in: the window title
  int height = 0;      // in/out
  int width = 0;       // in/out
  int thickness = 0;   // in/out
  int angle64 = 0;     // in: rotation in 1/64 degree
  double angle_deg = 0;  // out: rotation in degrees as entered
};

// Fields of the "Create text" dialog of board texts.
struct create_text_fields {
  std::string text;                   // in/out
  int title_id = TITLE_CREATE_TEXT;   // in: TITLE_CREATE_TEXT or TITLE_CHANGE_TEXT
  int height = 0;                     // in/out
  int width = 0;                      // in/out
  int thickness = 0;                  // in/out
  int layer = 0;                      // in/out
  int angle64 = 0;                    // in: rotation in 1/64 degree
  double angle_deg = 0;               // out: rotation in degrees as entered
};

// A file dialog request.
struct file_dialog_request {
  bool save = false;       // a save dialog (asks before overwriting), else open
  std::string title;
  // Filter in pairs "description|pattern|description|pattern|...", ended by
  // "||"; a pattern may list several globs separated by ';'.
  std::string filter;
  std::string folder;      // initial folder; empty for the current one
  std::string default_ext; // appended to a name typed without extension; may be empty
};

class host_backend {
 public:
  host_backend() = default;
  virtual ~host_backend() = default;
  host_backend(const host_backend&) = delete;
  host_backend& operator=(const host_backend&) = delete;

  // ---- Window events -------------------------------------------------------
  // Handles one batch of window events (flags: PUMP_*). What an
  // implementation does with them:
  // - a pointer move over the view: cursor_pos_set (host/evq.h) with the
  //   position in design units, then crsh_set_cursor so that the cursor
  //   graphics follow;
  // - the keys and clicks the engine takes (host/pump.h translates them):
  //   key_post, then input_poll;
  // - the wait tick: the graphics cursor is refreshed (crsh_rest_check);
  // - a window command: left queued for later, the result is `cancel`.
  // Without a window no input can come: a blocking pump cancels the wait.
  virtual pump_result pump(unsigned flags) {
    return (flags & PUMP_BLOCK) != 0 ? pump_result::cancel : pump_result::idle;
  }
  // Takes at most one waiting keyboard event; true when it was Ctrl+Break
  // (the Pause key) or Esc. Any other keyboard event taken is dropped.
  virtual bool break_poll() { return false; }
  // The default message beep; kind 0 is the error tune.
  virtual void beep(int kind) {}

  // ---- Boxes and questions -------------------------------------------------
  // Shows a modal message box; returns ID_OK for warning and error boxes and
  // ID_YES or ID_NO for a question. Without a window: ID_OK and ID_NO.
  virtual int message_box(msgbox_kind kind, const char* text, const char* caption) {
    return kind == msgbox_kind::yes_no ? ID_NO : ID_OK;
  }

  // ---- Status bar ----------------------------------------------------------
  // Sets the text of a status-bar pane and repaints that pane at once.
  virtual void status_pane_set(int pane, const char* text) {}

  // ---- The main frame's edit bar (a label and an editable drop-down list) ----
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

  // ---- Dialogs -------------------------------------------------------------
  // A file dialog. `path` holds the initial file name and receives the chosen
  // full path on ID_OK; it is untouched on ID_CANCEL.
  virtual int file_dialog(const file_dialog_request& request, std::string& path) { return ID_CANCEL; }
  // A dialog with one drop-down list. `index` holds the preselected position;
  // on ID_OK it receives the chosen position, -1 when nothing was selected or
  // the list is disabled. Untouched on ID_CANCEL.
  virtual int choice_dialog(const char* title, const std::vector<std::string>& items,
                            bool list_enabled, int& index) {
    return ID_CANCEL;
  }

  // The engine's own dialogs. Each runs modally and returns the dialog's
  // result; outputs are written only when the result is ID_OK.
  // "Info object selection": two radio buttons; `choice` 0 or 1 on ID_OK.
  virtual int dlg_info_object_select(const char* label1, const char* label2, int& choice) {
    return ID_CANCEL;
  }
  // Information dialogs (nothing is read back).
  virtual int dlg_board_status() { return ID_CANCEL; }
  virtual int dlg_net_info(int net) { return ID_CANCEL; }
  virtual int dlg_trace_info(trc_handle* trace) { return ID_CANCEL; }
  virtual int dlg_component_info(cmp_rec* component) { return ID_CANCEL; }
  virtual int dlg_polygon_info(trc_poly* polygon) { return ID_CANCEL; }
  // Returns ID_EDIT_PAD_CODE / ID_EDIT_VIA_CODE when closed with "Edit code...".
  virtual int dlg_pad_info(pad_handle* pad) { return ID_CANCEL; }
  virtual int dlg_via_info(pad_handle* via) { return ID_CANCEL; }
  // "Change pad settings": edits the shape pin's pad in place on ID_OK.
  virtual int dlg_change_pad(shape_pin* pad) { return ID_CANCEL; }
  // "Change text" of shape texts.
  virtual int dlg_change_text(change_text_fields& fields) { return ID_CANCEL; }
  // "Create text" (or "Change text") of board texts.
  virtual int dlg_create_text(create_text_fields& fields) { return ID_CANCEL; }
  // "Specify coordinate": x and y shown first and read back on ID_OK.
  virtual int dlg_specify_coord(int& x, int& y) { return ID_CANCEL; }
  // "Area select": 0 entire board, 1 inside area, 2 outside area.
  virtual int dlg_area_select(int& option) { return ID_CANCEL; }
  // The Options sheet at a start page with a code preselected.
  virtual int dlg_options_sheet(int page, int code) { return ID_CANCEL; }

  // ---- Cursor and view -----------------------------------------------------
  virtual void wait_cursor_begin() {}
  virtual void wait_cursor_end() {}
  // Whether a main frame exists (status panes, owner of boxes).
  virtual bool has_main_window() { return false; }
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

  // ---- Front-end hooks -----------------------------------------------------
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

  // ---- External programs ---------------------------------------------------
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

// The installed back end (the default, windowless one until host_set).
host_backend& host();
// Installs a back end and returns the previous one; null reinstalls the
// default. The caller keeps ownership.
host_backend* host_set(host_backend* backend);

// Starts a program detached with an argument vector and no shell, in a working
// folder (empty: the current one). A program name without '/' is looked up
// along PATH. Returns true when started, otherwise false with the errno value
// in error_code.
bool host_spawn(const std::vector<std::string>& argv, const std::string& folder, int& error_code);
