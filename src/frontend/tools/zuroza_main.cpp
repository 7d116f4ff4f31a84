// zuroza: the layout editor.
//
//   zuroza [-h|--help] [-!|--show-help-ids] [-DDIR|--project-dir=DIR] [--screenshot FILE]
//          [design.DDF]
//
// --help prints the options and ends with 0; an unknown option prints the
// same text on the error stream and ends with 2, before any window opens.
// A second start while the editor runs hands its design to the running one
// and ends. With --screenshot the program saves a picture of its window (PNG)
// once the design is open and ends; message boxes are then answered by
// themselves and their texts written to the error stream.
#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QPixmap>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "frontend/zb_app.h"
#include "frontend/zb_cmdline.h"
#include "frontend/zb_instance.h"
#include "frontend/zb_splash.h"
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

}  // namespace

int main(int argc, char** argv) {
  // --help is answered before Qt starts, so that it works without a display.
  for (int i = 1; i < argc && std::string(argv[i]) != "--"; ++i) {
    if (std::string(argv[i]) == "--help" || std::string(argv[i]) == "-h") {
      std::fputs(zb_usage_text().c_str(), stdout);
      return 0;
    }
  }
  QApplication qapp(argc, argv);
  QApplication::setApplicationName("Fernholt Zuroza");
  QApplication::setOrganizationName("Tessaron");
  QGuiApplication::setDesktopFileName("fernholt-zuroza");

  std::vector<std::string> args(argv + 1, argv + argc);
  zb_app_options options;
  options.command_line = zb_parse_command_line(args, QDir::currentPath().toStdString());
  // QApplication has taken its own options out of argv: what is left and
  // unknown is refused before any window opens.
  {
    std::string out, err;
    const int code = zb_command_line_early_exit(options.command_line, &out, &err);
    if (code >= 0) {
      std::fputs(out.c_str(), stdout);
      std::fputs(err.c_str(), stderr);
      return code;
    }
  }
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
      const bool ok = app.Frame()->grab().save(file, "PNG");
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
