/*
 * Turns start-up input into plain values: command-line arguments, window placement text,
 * environment variables and names go in, and structs or strings come out. zb_split_qt_arguments
 * takes Qt's options away first; its program list is meant for zb_parse_command_line, whose result
 * zb_command_line_early_exit turns into an exit code or -1, while its platform and display fields
 * feed zb_display_problem. Placement text is parsed, fitted to a screen area and formatted by
 * separate functions that share one struct. No state is kept between calls, and bad input is
 * answered with an error text, an empty string or an empty optional.
 */
#include "frontend/zb_cmdline.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "frontend/zb_util.h"

zb_command_line zb_parse_command_line(const std::vector<std::string>& args,
                                      const std::string& cwd) {
  zb_command_line cl;
  bool flags_done = false;
  // Parsing goes on after a refusal, but the first reason is the one kept: "-x -y" reports
  // "unknown option '-x'".
  auto refuse = [&cl](const std::string& why) {
    if (cl.error.empty()) cl.error = why;
  };
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (!flags_done && a == "--") {
      flags_done = true;
      continue;
    }
    // A lone "-" is too short to be a flag, so it is taken as a design name, as is everything
    // after "--".
    if (!flags_done && a.size() > 1 && a[0] == '-') {
      if (a == "--show-help-ids" || a == "-!") {
        cl.show_help_ids = true;
      } else if (a == "--help" || a == "-h") {
        cl.help = true;
      } else if (a.rfind("--project-dir=", 0) == 0 || a[1] == 'D') {
        // The second character tells the two forms apart: "-D/work" is cut after 2 characters,
        // "--project-dir=/work" after the 14 of its prefix. Both give "/work".
        const std::string dir = a[1] == 'D' ? a.substr(2) : a.substr(14);
        if (dir.empty()) {
          refuse("option '" + a + "' needs a folder");
          continue;
        }
        cl.project_dir = ExpandPath(dir, cwd);
        cl.pcbs_dir = MakePath(cl.project_dir, "PCBS");
      } else if (a == "--screenshot") {
        if (i + 1 < args.size())
          cl.screenshot = ExpandPath(args[++i], cwd);
        else
          refuse("option '--screenshot' needs a file name");
      } else if (a.rfind("--screenshot=", 0) == 0 && a.size() > 13) {
        cl.screenshot = ExpandPath(a.substr(13), cwd);
      } else {
        refuse("unknown option '" + a + "'");
      }
      continue;
    }
    // An empty argument must not replace a design named earlier, so it is dropped here.
    if (a.empty()) continue;
    cl.file = ExpandPath(a, cwd);
  }
  return cl;
}

std::string zb_usage_text() {
  return "Usage: zuroza [OPTION]... [DESIGN.DDF]\n"
         "Opens the design (or an empty one) in the layout editor. A second start\n"
         "while the editor runs hands its design to the running one.\n"
         "\n"
         "  -h, --help                 show this text and end\n"
         "  -DDIR, --project-dir=DIR   the project folder (designs in DIR/PCBS)\n"
         "  -!, --show-help-ids        Help shows the help context instead of the help\n"
         "  --screenshot FILE          save a picture of the window (PNG) once the\n"
         "                             design is open, then end\n"
         "  --                         what follows is the design, even with a '-'\n";
}

// The error is tested before help, so "-x --help" ends with 2 and prints no usage text. A null out
// or err suppresses the text but leaves the exit code as it is.
int zb_command_line_early_exit(const zb_command_line& cl, std::string* out, std::string* err) {
  if (!cl.error.empty()) {
    if (err) *err += "zuroza: " + cl.error + " (zuroza --help lists the options)\n";
    return 2;
  }
  if (cl.help) {
    if (out) *out += zb_usage_text();
    return 0;
  }
  return -1;
}

namespace {

// The options of the Qt application (QGuiApplication, QApplication and the
// xcb platform), with and without a value.
constexpr const char* k_qt_valued[] = {
    "platform",    "platformpluginpath", "platformtheme", "plugin",  "qwindowgeometry",
    "qwindowicon", "qwindowtitle",       "session",       "display", "geometry",
    "style",       "stylesheet",         "title",         "name",    "qmljsdebugger"};
constexpr const char* k_qt_flags[] = {"reverse", "widgetcount", "nograb", "dograb", "sync"};

bool starts_with(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// "platform" for "-platform", "--platform", "-platform=x"; "" for others.
std::string qt_option_name(const std::string& a) {
  if (a.size() < 2 || a[0] != '-') return std::string();
  std::string name = a.substr(a[1] == '-' ? 2 : 1);
  const size_t eq = name.find('=');
  if (eq != std::string::npos) name.resize(eq);
  return name;
}

// Whether a platform name, as Qt reads it (a plugin name with optional
// ":arguments"), can start without the variables given.
bool platform_reachable(std::string name, bool display, bool wayland) {
  const size_t colon = name.find(':');
  if (colon != std::string::npos) name.resize(colon);
  if (name == "xcb") return display;
  // The prefix test also accepts variants such as "wayland-egl".
  if (starts_with(name, "wayland")) return wayland;
  if (name.empty()) return display || wayland;
  return true;  // offscreen, minimal, vnc, linuxfb, eglfs: no window system needed
}

}  // namespace

// For "-platform offscreen a.DDF" the program list is just "a.DDF" and the platform is
// "offscreen". When a Qt option is repeated, the last platform value counts.
zb_split_arguments zb_split_qt_arguments(const std::vector<std::string>& args) {
  zb_split_arguments out;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--") {
      // The "--" itself is copied too. Without it zb_parse_command_line would read a design named
      // "-a.DDF" as an unknown flag.
      out.program.insert(out.program.end(), args.begin() + static_cast<std::ptrdiff_t>(i),
                         args.end());
      break;
    }
    const std::string name = qt_option_name(a);
    bool valued = false, flag = false;
    for (const char* q : k_qt_valued) valued = valued || name == q;
    for (const char* q : k_qt_flags) flag = flag || name == q;
    if (!valued && !flag) {
      out.program.push_back(a);
      continue;
    }
    if (flag) continue;
    std::string value;
    const size_t eq = a.find('=');
    if (eq != std::string::npos) {
      value = a.substr(eq + 1);
    } else if (i + 1 < args.size()) {
      value = args[++i];
    } else {
      out.program.push_back(a);  // a value missing: the program's parser refuses it
      continue;
    }
    if (name == "platform") out.platform = value;
    // Only the presence of the option is recorded; its value is dropped, since the check needs no
    // more than that.
    if (name == "display") out.display = true;
  }
  return out;
}

std::string zb_display_problem(const zb_split_arguments& split, const char* qpa_platform,
                               const char* display, const char* wayland_display) {
  const bool x = split.display || (display != nullptr && display[0] != '\0');
  const bool wayland = wayland_display != nullptr && wayland_display[0] != '\0';
  // The command line replaces the environment's list as a whole; the two are not merged. An empty
  // environment value counts as no platform named.
  const std::string platform = !split.platform.empty()   ? split.platform
                               : qpa_platform != nullptr ? qpa_platform
                                                         : "";
  size_t start = 0;
  // The body has to run once even for an empty platform, which then needs either display. With
  // "wayland;xcb" and only DISPLAY set, "wayland" fails, start moves to 8, "xcb" passes and the
  // result is "".
  do {
    size_t end = platform.find(';', start);
    if (end == std::string::npos) end = platform.size();
    if (platform_reachable(platform.substr(start, end - start), x, wayland)) return std::string();
    start = end + 1;
  } while (start <= platform.size() && !platform.empty());
  if (platform.empty() || platform == "xcb")
    return platform.empty() ? "no display (DISPLAY and WAYLAND_DISPLAY are unset)"
                            : "no display for the xcb platform (DISPLAY is unset)";
  if (starts_with(platform, "wayland") && platform.find(';') == std::string::npos)
    return "no display for the wayland platform (WAYLAND_DISPLAY is unset)";
  return "no display for the platforms '" + platform + "' (DISPLAY and WAYLAND_DISPLAY are unset)";
}

std::optional<zb_window_placement> zb_parse_placement(const std::string& text) {
  int64_t v[10];
  size_t n = 0;
  const char* p = text.c_str();
  for (;;) {
    while (*p == ' ' || *p == '\t') ++p;
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would
    // refuse a good number.
    errno = 0;
    const long long x = std::strtoll(p, &end, 10);
    // This range is the union of both field types; the sign and size of each field are checked
    // after the loop. So 4294967295 passes here and is good as flags, but is refused later as a
    // left edge. A trailing comma ends here too, because no digits follow it.
    if (end == p || errno == ERANGE || x < INT32_MIN || x > UINT32_MAX) return std::nullopt;
    // An eleventh number is refused before the store below could write past the array.
    if (n == 10) return std::nullopt;
    v[n++] = x;
    p = end;
    while (*p == ' ' || *p == '\t') ++p;
    if (*p == ',') {
      ++p;
      continue;
    }
    if (*p != '\0') return std::nullopt;
    break;
  }
  if (n != 10) return std::nullopt;
  // The first two are unsigned, the rest signed 32-bit.
  if (v[0] < 0 || v[1] < 0) return std::nullopt;
  for (size_t i = 2; i < 10; ++i)
    if (v[i] > INT32_MAX) return std::nullopt;
  zb_window_placement w;
  w.flags = uint32_t(v[0]);
  w.show_cmd = uint32_t(v[1]);
  w.min_x = int32_t(v[2]);
  w.min_y = int32_t(v[3]);
  w.max_x = int32_t(v[4]);
  w.max_y = int32_t(v[5]);
  w.left = int32_t(v[6]);
  w.top = int32_t(v[7]);
  w.right = int32_t(v[8]);
  w.bottom = int32_t(v[9]);
  return w;
}

std::string zb_format_placement(const zb_window_placement& p) {
  char buf[128];
  // The longest text is two numbers of 10 characters, eight of 11 and nine commas, 117 in all, so
  // it fits the buffer with its terminator.
  std::snprintf(buf, sizeof buf, "%u,%u,%d,%d,%d,%d,%d,%d,%d,%d", p.flags, p.show_cmd, p.min_x,
                p.min_y, p.max_x, p.max_y, p.left, p.top, p.right, p.bottom);
  return buf;
}

// Width and height are fitted separately by the same steps, and the minimised and maximised points
// are passed through. For an area 0 to 1000 with margins of 10 on both sides, a span of 500 to
// 1700 is cut to 980 and moved to 10 to 990.
zb_window_placement zb_fit_placement(const zb_window_placement& p, int x, int y, int width,
                                     int height, const zb_frame_margins& frame) {
  if (width <= 0 || height <= 0) return p;
  zb_window_placement out = p;
  // The client span [lo, hi) with the frame's before and after widths kept
  // within [start, start + size).
  auto fit = [](int32_t* lo, int32_t* hi, int64_t start, int64_t size, int64_t before,
                int64_t after) {
    before = std::max<int64_t>(before, 0);
    after = std::max<int64_t>(after, 0);
    int64_t a = *lo, b = *hi;
    if (b < a) b = a;
    // A frame wider than the area leaves no room, and the client span shrinks to zero length
    // instead of going negative.
    const int64_t room = std::max<int64_t>(size - before - after, 0);
    const int64_t len = std::min<int64_t>(b - a, room);
    if (a + len + after > start + size) a = start + size - after - len;
    // The near edge is corrected last so that it wins when both cannot be met; for the vertical
    // span that keeps the title bar in view.
    if (a - before < start) a = start + before;
    *lo = static_cast<int32_t>(a);
    *hi = static_cast<int32_t>(a + len);
  };
  fit(&out.left, &out.right, x, width, frame.left, frame.right);
  fit(&out.top, &out.bottom, y, height, frame.top, frame.bottom);
  return out;
}

std::string zb_help_id_text(uint32_t data, uint32_t command) {
  char buf[80];
  std::snprintf(buf, sizeof buf, "Help context ID = '%X' '%ud'", data, command);
  return buf;
}

std::string zb_passwd_home() {
  struct passwd pw;
  struct passwd* found = nullptr;
  std::vector<char> buf(16384);
  // A zero return with found still null means the user has no entry, so both are tested. An entry
  // too long for the buffer is an error as well and gives "".
  if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &found) != 0 || !found || !pw.pw_dir ||
      pw.pw_dir[0] != '/')
    return std::string();
  // pw_dir points into buf, so the text has to be copied into the returned string before buf goes
  // away.
  return pw.pw_dir;
}

zb_folders zb_folders_from_env(const std::string& data_dir, const char* xdg_data_home,
                               const char* xdg_state_home, const char* home) {
  // Without a usable HOME, the home folder of the password database (never a
  // shared folder such as /tmp); without that either, the folders stay empty.
  const std::string h = home && home[0] == '/' ? std::string(home) : zb_passwd_home();
  // Relative XDG values are invalid and ignored.
  auto base = [&](const char* xdg, const char* fallback) {
    if (xdg && xdg[0] == '/') return std::string(xdg);
    return h.empty() ? std::string() : MakePath(h, fallback);
  };
  // Below a folder; empty below none (never a relative path).
  auto below = [](const std::string& folder, const char* name) {
    return folder.empty() ? std::string() : MakePath(folder, name);
  };
  zb_folders f;
  f.data_dir = data_dir;
  // An absolute XDG value works without a home folder: XDG_DATA_HOME then still gives user_dir,
  // while state_dir stays empty if its own variable is unset. The four folders below user_dir are
  // empty whenever it is.
  f.user_dir = below(base(xdg_data_home, ".local/share"), "fernholt-zuroza");
  f.state_dir = below(base(xdg_state_home, ".local/state"), "fernholt-zuroza");
  f.pcbs_dir = below(f.user_dir, "pcbs");
  f.project_dir = below(f.user_dir, "prj");
  f.library_dir = below(f.user_dir, "ZBLIB");
  f.macro_dir = below(f.user_dir, "zbmacros");
  f.help_dir = data_dir.empty() ? std::string() : MakePath(data_dir, "help");
  return f;
}

std::optional<std::string> zb_expand_data_path(const std::string& name, const std::string& folder,
                                               size_t max_len) {
  std::string out = name.find('/') == std::string::npos ? MakePath(folder, name) : name;
  // The length is measured after the folder has been added, so a short bare name can still be
  // refused in a deep folder.
  if (max_len != 0 && out.size() > max_len) return std::nullopt;
  return out;
}

std::string zb_propose_save_name(const std::string& title) {
  // "Main board" gives "Main.DDF". With none of these characters cut is npos and the whole title
  // is kept; a title that begins with one gives just ".DDF".
  const size_t cut = title.find_first_of(" #%;/\\");
  return title.substr(0, cut) + ".DDF";
}
