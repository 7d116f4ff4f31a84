// zuroza: the layout editor.
//
//   zuroza [-h|--help] [-!|--show-help-ids] [-DDIR|--project-dir=DIR] [--screenshot FILE]
//          [design.DDF]
//
// --help prints the options and ends with 0; an unknown option, or no
// display to open a window on, is said in one line on the error stream and
// ends with 2, before Qt starts.
// A second start while the editor runs hands its design to the running one
// and ends. With --screenshot the program saves a picture of its window (PNG)
// once the design is open and ends; message boxes are then answered by
// themselves and their texts written to the error stream.
#include <unistd.h>

#include <QApplication>
#include <QMessageBox>
#include <QPixmap>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "frontend/qt_text.h"
#include "frontend/zb_app.h"
#include "frontend/zb_cmdline.h"
#include "frontend/zb_instance.h"
#include "frontend/zb_splash.h"
#include "frontend/zb_util.h"
#include "libs/rtl/paths.h"

namespace {

// Closes every modal box that opens, after writing its text to stderr.
void answer_boxes_unattended() {
  auto* timer = new QTimer(qApp);
  QObject::connect(timer, &QTimer::timeout, [] {
    if (QWidget* w = QApplication::activeModalWidget()) {
      if (auto* box = qobject_cast<QMessageBox*>(w))
        std::fprintf(stderr, "zuroza: %s\n", box->text().toLocal8Bit().constData());
      w->close();
    }
  });
  timer->start(50);
}

// During the Qt application's start: messages are held back (the platform
// says in a warning why it failed), and a fatal message ends the program
// with one line naming the first of them, and exit code 2, instead of an
// abort. After a good start the held messages are written as Qt would.
std::vector<std::string> start_messages;
void hold_start_message(QtMsgType type, const QMessageLogContext&, const QString& text) {
  if (type != QtFatalMsg) {
    start_messages.push_back(text.toLocal8Bit().constData());
    return;
  }
  std::fprintf(
      stderr, "zuroza: the window system cannot be reached: %s\n",
      start_messages.empty() ? text.toLocal8Bit().constData() : start_messages.front().c_str());
  std::fflush(stderr);
  std::_Exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  // The command line and the display are checked before Qt starts: Qt would
  // abort with a core dump where one line says what is wrong.
  const std::vector<std::string> all_args(argv + 1, argv + argc);
  const zb_split_arguments split = zb_split_qt_arguments(all_args);
  zb_app_options options;
  {
    char* cwd = ::getcwd(nullptr, 0);
    options.command_line = zb_parse_command_line(split.program, cwd != nullptr ? cwd : "/");
    std::free(cwd);
    std::string out, err;
    const int code = zb_command_line_early_exit(options.command_line, &out, &err);
    if (code >= 0) {
      std::fputs(out.c_str(), stdout);
      std::fputs(err.c_str(), stderr);
      return code;
    }
    const std::string no_display =
        zb_display_problem(split, std::getenv("QT_QPA_PLATFORM"), std::getenv("DISPLAY"),
                           std::getenv("WAYLAND_DISPLAY"));
    if (!no_display.empty()) {
      std::fprintf(stderr,
                   "zuroza: %s: run it in a desktop session, under 'xvfb-run', or with "
                   "QT_QPA_PLATFORM=offscreen and --screenshot FILE\n",
                   no_display.c_str());
      return 2;
    }
  }
  // A window system that is named but cannot be reached (a DISPLAY whose
  // server is gone) ends the start the same way, in one line, instead of
  // Qt's abort.
  qInstallMessageHandler(hold_start_message);
  QApplication qapp(argc, argv);
  qInstallMessageHandler(nullptr);
  for (const std::string& m : start_messages) std::fprintf(stderr, "%s\n", m.c_str());
  QApplication::setApplicationName("Fernholt Zuroza");
  QApplication::setOrganizationName("Tessaron");
  QGuiApplication::setDesktopFileName("fernholt-zuroza");

  std::string data_dir;
  std::string found;
  if (path_data_find("QRV_msg.msg", found, &data_dir) != 0) data_dir.clear();
  while (data_dir.size() > 1 && data_dir.back() == '/') data_dir.pop_back();
  options.folders = zb_folders_from_env(data_dir, std::getenv("XDG_DATA_HOME"),
                                        std::getenv("XDG_STATE_HOME"), std::getenv("HOME"));
  const bool screenshot = !options.command_line.screenshot.empty();
  // A picture run is its own short-lived program: no hand-over to a running one.
  options.instance_name = screenshot ? QString() : zb_instance_server_name();
  options.unattended = screenshot;
  options.splash = splash_wanted(screenshot, QGuiApplication::platformName());

  CZbwinApp app(options);
  if (!app.InitInstance()) return 0;
  if (screenshot) {
    answer_boxes_unattended();
    const QString file = QString::fromStdString(options.command_line.screenshot);
    QTimer::singleShot(800, &app, [&app, file] {
      const bool ok = ImageWritePng(app.Frame()->grab().toImage(), qt_to_path(file));
      std::fprintf(stderr,
                   ok ? "zuroza: window picture written to %s\n" : "zuroza: cannot write %s\n",
                   file.toLocal8Bit().constData());
      app.Document()->SetModifiedFlag(false);
      app.Frame()->close();
    });
  }
  const int code = QApplication::exec();
  // Non-zero also when the design named on the command line could not be
  // opened (the window showed why).
  const int exit_code = app.ExitInstance();
  return code != 0 ? code : exit_code;
}
