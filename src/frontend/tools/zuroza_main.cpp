// zuroza: the layout editor.
//
//   zuroza [-!|--show-help-ids] [-DDIR|--project-dir=DIR] [--screenshot FILE] [design.DDF]
//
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

#include "frontend/zb_app.h"
#include "frontend/zb_instance.h"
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
  QApplication qapp(argc, argv);
  QApplication::setApplicationName("Fernholt Zuroza");
  QApplication::setOrganizationName("Tessaron");
  QGuiApplication::setDesktopFileName("fernholt-zuroza");

  std::vector<std::string> args(argv + 1, argv + argc);
  zb_app_options options;
  options.command_line = zb_parse_command_line(args, QDir::currentPath().toStdString());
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
