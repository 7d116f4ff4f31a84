// The Autoroute menu's handlers and the schematic exchange commands.
#include "frontend/zb_menu_autoroute.h"

#include <unistd.h>

#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>
#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/db/design.h"
#include "engine/db/host_glue.h"
#include "engine/edit/net_props.h"
#include "engine/router/autoroute.h"
#include "engine/ui/modes.h"
#include "frontend/dlg_autoroute.h"
#include "frontend/dlg_net2.h"
#include "frontend/dlg_opt_paths.h"
#include "frontend/qt_text.h"
#include "frontend/zb_app.h"
#include "frontend/zb_doc.h"
#include "frontend/zb_frame.h"
#include "frontend/zb_menus.h"
#include "frontend/zb_util.h"
#include "host/errors.h"
#include "host/pump.h"
#include "libs/rtl/str.h"
#include "msg_ids.h"

namespace {

constexpr const char* kConverterNames[] = {"zbgxr", "ZBGXR.EXE"};

// Gives every net the routing mark it had before (`before`, in number
// order); marks added meanwhile are taken away.
void route_marks_restore(const std::vector<uint32_t>& before) {
  std::vector<std::pair<uint32_t, bool>> marks;
  for (uint32_t net : net_route_marked())
    if (!std::binary_search(before.begin(), before.end(), net)) marks.push_back({net, false});
  for (uint32_t net : before) marks.push_back({net, true});
  if (!marks.empty()) net_route_marks_set(marks);
}

// The checks both external commands make: the design has a file name, and
// a modified design may be saved first. False when the command ends.
bool external_checks() {
  if (design_path.empty()) {
    show_error(ERR_DESIGN_UNNAMED);
    return false;
  }
  CZbwinApp* app = zb_app();
  CZbwinDoc* doc = app ? app->Document() : nullptr;
  return doc == nullptr || doc->SaveModified() != 0;
}

// Starts the converter of the program folder on the design file with a
// switch. 1 when it started; otherwise program_run has shown why.
int converter_start(const std::string& design, const char* option) {
  const std::string folder = program_folder();
  std::string name = zb_converter_find(folder);
  if (name.empty()) name = path_join_dir(folder, kConverterNames[0]);
  // The design path is one argument of its own: no shell sees it.
  return program_run(name.c_str(), nullptr, folder.c_str(), {design, option});
}

// The design file's date and size; false while it cannot be read.
bool file_state(const std::string& path, int64_t* date, int64_t* size) {
  return FileGetDate(path, date) && FileGetSize(path, size);
}

// Waits until the design file carries a date other than `date0` and is not
// empty, and has kept that date and size for one poll interval (so that a
// file still being written is not taken). A progress dialog shows the wait;
// its Cancel (or Esc) ends it. True when the file was rewritten.
bool wait_for_rewrite(QWidget* parent, const std::string& path, int64_t date0) {
  QProgressDialog progress(parent);
  progress.setWindowTitle("From autorouter");
  progress.setLabelText(
      QStringLiteral("Waiting for the autorouter to write the design back into\n") +
      qt_from_path(path));
  progress.setCancelButtonText("Cancel");
  progress.setRange(0, 0);
  progress.setMinimumDuration(0);
  progress.setWindowModality(Qt::ApplicationModal);
  progress.setAutoClose(false);
  progress.setAutoReset(false);

  QEventLoop loop;
  bool rewritten = false;
  int64_t seen_date = date0, seen_size = -1;
  QTimer poll;
  poll.setInterval(kAutorouterPollMs);
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    // The dialog closed some other way than its Cancel button: the wait ends.
    if (!progress.isVisible()) {
      loop.quit();
      return;
    }
    int64_t date = 0, size = 0;
    if (!file_state(path, &date, &size) || date == date0 || size == 0) {
      seen_size = -1;
      return;
    }
    if (date == seen_date && size == seen_size) {
      rewritten = true;
      loop.quit();
      return;
    }
    seen_date = date;
    seen_size = size;
  });
  QObject::connect(&progress, &QProgressDialog::canceled, &loop, &QEventLoop::quit);
  QObject::connect(&progress, &QDialog::rejected, &loop, &QEventLoop::quit);
  progress.show();
  poll.start();
  loop.exec();
  poll.stop();
  return rewritten;
}

}  // namespace

int zb_route_command(int (*entry)()) {
  if (!autoroute_begin()) return 0;
  const uint64_t runs = autoroute_run_count();
  entry();
  cmd_finish_call();
  // The finish callback cleared the status line: the run's time and how
  // many connections it routed and left open stay shown.
  if (autoroute_run_count() != runs) autoroute_result_show();
  beep();
  return 1;
}

int zb_route_net_command(QWidget* parent) {
  // Without a layer to route on the dialog is not shown: the error says
  // where the directions are set.
  if (!autoroute_dirs_check()) return 0;
  const std::vector<uint32_t> before = net_route_marked();
  if (!zb_route_net_dialog(parent)) {
    // Cancelled, or the pick found nothing: no run, the marks as they were.
    route_marks_restore(before);
    return 0;
  }
  autoroute_begin();
  const uint64_t runs = autoroute_run_count();
  route_marked_nets();
  // Also when no net was marked (no run): none stays marked.
  net_route_marks_clear();
  cmd_finish_call();
  if (autoroute_run_count() != runs) autoroute_result_show();
  beep();
  return 1;
}

std::string zb_converter_find(const std::string& folder) {
  if (folder.empty()) return {};
  for (const char* name : kConverterNames) {
    const std::string path = path_join_dir(folder, name);
    if (::access(path.c_str(), X_OK) == 0) return path;
  }
  return {};
}

int zb_to_autorouter() {
  if (!external_checks()) return 0;
  return converter_start(design_path, "-W");
}

int zb_from_autorouter(QWidget* parent) {
  if (!external_checks()) return 0;
  const std::string path = design_path;
  int64_t date0 = 0;
  FileGetDate(path, &date0);
  if (!converter_start(path, "-R")) return 0;
  if (!wait_for_rewrite(parent, path, date0)) return 0;
  CZbwinApp* app = zb_app();
  if (!app) return 0;
  // The save question was answered before the converter started (saved or
  // discarded): the file's design replaces the one in memory without asking
  // again.
  app->Document()->SetModifiedFlag(false);
  return app->OpenDocumentFile(path) != nullptr ? 1 : 0;
}

void zb_schematic_exchange() {
  if (design_path.empty()) show_error(ERR_DESIGN_UNNAMED);
}

void zb_menu_autoroute_install(CMainFrame& frame) {
  CommandDispatcher& d = frame.Dispatcher();
  CMainFrame* f = &frame;
  d.SetHandler(32904, [f] { router_options_sheet_show(f, &f->last_router_page); });
  d.SetHandler(32864, [] { zb_route_command(route_all); });
  d.SetHandler(32867, [] { zb_route_command(route_window_cmd); });
  d.SetHandler(32868, [] { zb_route_command(route_component); });
  d.SetHandler(32869, [] { zb_route_command(route_bus); });
  d.SetHandler(32894, [f] { zb_route_net_command(f); });
  d.SetHandler(32949, [] { zb_to_autorouter(); });
  d.SetHandler(32950, [f] { zb_from_autorouter(f); });
  d.SetHandler(33012, [] { zb_schematic_exchange(); });
  d.SetHandler(33013, [] { zb_schematic_exchange(); });
}
