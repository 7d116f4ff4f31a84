// Pure parts of the application's start-up: the command line, the window
// placement text, the help-context box text and the program's folders.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What the command line asks for.
struct zb_command_line {
  bool show_help_ids = false;  // "-!" or "--show-help-ids"
  std::string project_dir;     // "-DDIR" or "--project-dir=DIR" (absolute)
  std::string pcbs_dir;        // project_dir + "/PCBS" when -D was given
  std::string file;            // the design to open (absolute), empty for none
  std::string screenshot;      // "--screenshot FILE": picture of the window, then end
  bool help = false;           // "-h" or "--help": the usage text, then end
  std::string error;           // why the command line is refused ("" when it is not)
};

// Parses the arguments after the program name. Flags begin with '-' only (an
// absolute path begins with '/' and is a file): "-!" / "--show-help-ids",
// "-DDIR" / "--project-dir=DIR", "--screenshot FILE" / "--screenshot=FILE",
// "-h" / "--help" (case-sensitive). Any other flag, and a flag without its
// value, is refused: `error` says which. A parameter that is no flag names
// the design to open; the last one wins. "--" ends the flags. Relative
// paths are made absolute against cwd.
zb_command_line zb_parse_command_line(const std::vector<std::string>& args, const std::string& cwd);

// The usage text: the command line's form and every option, one a line.
std::string zb_usage_text();

// What the program does before it opens a window: with --help the usage text
// goes to `out` and the exit code is 0; a refused command line writes one
// line, "zuroza: <error> (zuroza --help lists the options)", to `err` and
// gives 2; otherwise nothing is written and the result is -1 (go on).
int zb_command_line_early_exit(const zb_command_line& cl, std::string* out, std::string* err);

// The arguments split into the program's own and those the Qt application
// takes for itself ("-platform NAME", "-style=NAME", "-reverse", ... with one
// or two dashes), so that the program's options can be checked before Qt
// starts. A Qt option that takes a value takes the next argument (or its
// "=VALUE"); "--" ends the options and stays with the program's.
struct zb_split_arguments {
  std::vector<std::string> program;  // for zb_parse_command_line
  std::string platform;              // the value of -platform, "" when not given
  bool display = false;              // -display was given (the X server to use)
};
zb_split_arguments zb_split_qt_arguments(const std::vector<std::string>& args);

// Why the window system cannot be reached, in a few words for a one-line
// message, or "" when it can be tried. The platform is the -platform value,
// else QT_QPA_PLATFORM (a list separated by ';' works when one entry does);
// the platforms without a screen (offscreen, minimal, vnc, ...) need
// nothing, xcb needs DISPLAY or -display, wayland needs WAYLAND_DISPLAY; with
// no platform named, DISPLAY or WAYLAND_DISPLAY must be set.
std::string zb_display_problem(const zb_split_arguments& split, const char* qpa_platform,
                               const char* display, const char* wayland_display);

// The window placement value "WindowPos": ten numbers "%u,%u,%d,...": flags,
// show command, minimised x, y, maximised x, y, normal left, top, right,
// bottom.
struct zb_window_placement {
  uint32_t flags = 0;
  uint32_t show_cmd = 0;
  int32_t min_x = 0, min_y = 0, max_x = 0, max_y = 0;
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  bool maximised() const { return show_cmd == 3; }
  bool operator==(const zb_window_placement&) const = default;
};
// The placement when the whole text is exactly ten comma-separated integers
// (blanks around them allowed), else nothing.
std::optional<zb_window_placement> zb_parse_placement(const std::string& text);
std::string zb_format_placement(const zb_window_placement& p);
// The widths of a window's frame around its client area (the title bar on
// top).
struct zb_frame_margins {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const zb_frame_margins&) const = default;
};
// The placement with its normal rectangle (the client area) fitted to the
// screen's free area (x, y, width, height) together with the frame around
// it: the framed window no wider or taller than the area, and moved inside
// it, so that the title bar stays on the screen; an empty area changes
// nothing. A saved window larger than the screen (saved on another screen,
// or widened by a long status text) starts within it again.
zb_window_placement zb_fit_placement(const zb_window_placement& p, int x, int y, int width,
                                     int height, const zb_frame_margins& frame = {});

// The text of the help-context box: "Help context ID = '%X' '%ud'".
std::string zb_help_id_text(uint32_t data, uint32_t command);

// The program's folders: read-only data, the user's files, the state (crash
// and debug logs). From the XDG variables and HOME, each overridable.
struct zb_folders {
  std::string data_dir;   // where the data files were found (help lives under it)
  std::string user_dir;   // $XDG_DATA_HOME/fernholt-zuroza (~/.local/share/...)
  std::string state_dir;  // $XDG_STATE_HOME/fernholt-zuroza (~/.local/state/...)
  std::string pcbs_dir, project_dir, library_dir, macro_dir, help_dir;
};
// The folders from the environment as given (tests pass their own). A HOME
// that is unset, empty or relative is replaced by the home folder of the
// password database (zb_passwd_home); without one, the folders below home are
// empty.
zb_folders zb_folders_from_env(const std::string& data_dir, const char* xdg_data_home,
                               const char* xdg_state_home, const char* home);

// The user's home folder from the password database ("" when none).
std::string zb_passwd_home();

// A data-file setting: a bare name is taken in `folder`; a name with a '/'
// stays as it is. Nothing (refused, not cut) when the result is longer than
// max_len characters (0: no limit).
std::optional<std::string> zb_expand_data_path(const std::string& name, const std::string& folder,
                                               size_t max_len = 0);

// The Save As proposal for a design without a path: its title cut at the
// first of " #%;/\\", with ".DDF".
std::string zb_propose_save_name(const std::string& title);
