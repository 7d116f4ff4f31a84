/*
 * Passes the engine's small requests on to the host's view and hooks, and keeps two settings
 * itself: the cursor grid and the board display unit. The unit is reached through a pointer, so
 * the accessors work on either the variable held here or one the engine has bound. Opening a text
 * file only picks a viewer command and then takes the same path as starting a program, including
 * its error box.
 */
#include "engine/db/host_glue.h"

#include <cstdlib>

#include "host/backend.h"
#include "host/prompts.h"
#include "libs/rtl/fmt.h"
#include "libs/rtl/str.h"

int32_t cursor_grid = 60;

namespace {

int own_board_unit = 0;
// Never null, so the accessors read it unchecked; a bound variable must outlive its binding.
int* board_unit = &own_board_unit;

}  // namespace

// ---- Wait cursor and view hooks ----------------------------------------------------------

void wait_cursor_begin() { host_view().wait_cursor_begin(); }
void wait_cursor_end() { host_view().wait_cursor_end(); }
void birdseye_redraw() { host_hooks().birdseye_redraw(); }
int view_zoom(int mode) { return host_hooks().view_zoom(mode); }

int view_zoom_state_set(int state) {
  host_view_if& ui = host_view();
  bool shown = ui.view_cursor_shown();
  // Only a cursor that was showing is hidden and brought back, so a hidden one stays hidden.
  if (shown) ui.view_update_cursor(2);
  int old = ui.view_zoom_state_set(state);
  if (shown) ui.view_update_cursor(1);
  return old;
}

// ---- External programs ------------------------------------------------------------------------

int program_run(const char* name, const char* folder, const char* work_folder,
                const std::vector<std::string>& args) {
  std::string path = name ? name : "";
  if (folder && *folder) path = path_join_dir(folder, path);
  std::vector<std::string> argv;
  argv.reserve(args.size() + 1);
  argv.push_back(path);
  argv.insert(argv.end(), args.begin(), args.end());
  int error = 0;
  if (!path.empty() && host_hooks().program_start(argv, work_folder ? work_folder : "", error))
    return 1;
  // An empty path never reaches the host, which leaves error at 0; 2 is the system's code for a
  // missing file.
  if (path.empty() && error == 0) error = 2;
  std::string params;
  for (size_t i = 0; i < args.size(); ++i) {
    if (i) params += ' ';
    params += args[i];
  }
  std::string text = str_format_string("Failed to execute : %s \n\nParameters : %s\nError code %d",
                                       path, params, error);
  msgbox_error(text.c_str(), nullptr);
  return 0;
}

int text_view(const char* path) {
  std::vector<std::string> cmd;
  for (const char* var : {"VISUAL", "EDITOR"}) {
    const char* v = std::getenv(var);
    // Split into words as a shell would (quotes, backslashes), without one;
    // a setting that no shell could split is passed over.
    if (v && *v && str_split_words(v, &cmd) && !cmd.empty()) break;
  }
  if (cmd.empty()) cmd.push_back("xdg-open");
  // With EDITOR set to "vi -R", the program is vi and the arguments are -R and the path.
  std::vector<std::string> args(cmd.begin() + 1, cmd.end());
  args.push_back(path ? path : "");
  return program_run(cmd[0].c_str(), nullptr, nullptr, args);
}

// ---- Settings accessors ----------------------------------------------------------------------

void board_unit_set(int unit) {
  if (unit >= 0 && unit <= 2) *board_unit = unit;
}
int board_unit_get() { return *board_unit; }
// The old unit is not copied over: later reads give whatever the newly bound variable holds.
void board_unit_bind(int* unit) { board_unit = unit ? unit : &own_board_unit; }

void autosave_period_set(int seconds) { host_hooks().autosave_period_set(seconds); }
int autosave_period_get() { return host_hooks().autosave_period_get(); }
void autosave_enabled_set(int flag) { host_hooks().autosave_enabled_set(flag != 0); }
int autosave_enabled_get() { return host_hooks().autosave_enabled_get() ? 1 : 0; }

void cursor_grid_set(int32_t grid, int, int) {
  if (grid >= 1) cursor_grid = grid;
}

void host_glue_reset() {
  cursor_grid = 60;
  own_board_unit = 0;
  // Drops the binding without changing the variable that was bound.
  board_unit = &own_board_unit;
}
