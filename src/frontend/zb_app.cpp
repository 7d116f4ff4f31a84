#include "frontend/zb_app.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QSettings>
#include <QTimer>
#include <QUrl>
#include <cstdio>
#include <filesystem>

#include "engine/db/design.h"
#include "engine/db/engine_life.h"
#include "frontend/qt_text.h"
#include "frontend/zb_crash.h"
#include "frontend/zb_instance.h"
#include "frontend/zb_util.h"
#include "host/backend.h"
#include "host/shell_hooks.h"

namespace {

CZbwinApp* the_app = nullptr;

// The steps of later shell parts, until they land.
void load_settings_not_built_yet() {}
void init_dialog_bars_not_built_yet() {}
void build_layer_menu_not_built_yet() {}
void about_box_not_built_yet() {
  host_ui().message_box(msgbox_kind::warning, "Fernholt Zuroza 5.3", "About Fernholt Zuroza");
}
const zb_shell_steps kDefaultSteps{load_settings_not_built_yet, init_dialog_bars_not_built_yet,
                                   build_layer_menu_not_built_yet, about_box_not_built_yet};
zb_shell_steps steps = kDefaultSteps;

void call_build_layer_menu() { zb_shell_steps_get().build_layer_menu(); }
void call_zoom_full() { view_zoom_full(); }

const char* const kSettingsGroup = "5.3";
const char* const kCaption = "QRV Zuroza message";

bool open_url(const QString& path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); }

}  // namespace

void zb_shell_steps_set(const zb_shell_steps& s) {
  steps = kDefaultSteps;
  if (s.load_settings) steps.load_settings = s.load_settings;
  if (s.init_dialog_bars) steps.init_dialog_bars = s.init_dialog_bars;
  if (s.build_layer_menu) steps.build_layer_menu = s.build_layer_menu;
  if (s.about_box) steps.about_box = s.about_box;
}
const zb_shell_steps& zb_shell_steps_get() { return steps; }

CZbwinApp* zb_app() { return the_app; }

void CZbwinBackend::doc_set_modified() {
  if (app_) app_->DocSetModified();
}

CZbwinApp::CZbwinApp(zb_app_options options, QObject* parent)
    : QObject(parent), options_(std::move(options)), help_opener_(open_url) {
  the_app = this;
}

CZbwinApp::~CZbwinApp() {
  if (engine_started_) ExitInstance();
  if (frame_) frame_->removeEventFilter(this);
  doc_.reset();
  backend_.reset();
  frame_.reset();
  if (the_app == this) the_app = nullptr;
}

bool CZbwinApp::InitInstance() {
  // 1. One instance per user.
  if (!options_.instance_name.isEmpty()) {
    guard_ = std::make_unique<CInstanceGuard>(options_.instance_name);
    if (!guard_->Claim(qt_from_path(options_.command_line.file))) return false;
    connect(guard_.get(), &CInstanceGuard::activationRequested, this,
            &CZbwinApp::OnActivationRequested);
  }
  // 2. Settings.
  registry_ = options_.settings_path.isEmpty()
                  ? std::make_unique<CRegistry>(kSettingsGroup)
                  : std::make_unique<CRegistry>(options_.settings_path, kSettingsGroup);
  // 3. Crash log in the state folder.
  if (options_.crash_handler) crash_handler_install(options_.folders.state_dir);
  // 4. Folders: the command line's project folder wins.
  zb_folders& f = options_.folders;
  if (!options_.command_line.project_dir.empty()) {
    f.project_dir = options_.command_line.project_dir;
    f.pcbs_dir = options_.command_line.pcbs_dir;
  }
  std::error_code ec;
  std::filesystem::create_directories(f.pcbs_dir, ec);
  pcbs_folder = f.pcbs_dir;
  // 5. The engine.
  engine_start();
  engine_started_ = true;
  // 6. The main window and its first empty design.
  frame_ = std::make_unique<CHostFrame>();
  frame_->setObjectName("MainFrame");
  backend_ = std::make_unique<CZbwinBackend>(frame_.get(), this);
  backend_->install();
  steps.load_settings();
  qt_ui_ = std::make_unique<zb_doc_qt_ui>(frame_.get());
  doc_ = std::make_unique<CZbwinDoc>(qt_ui_.get());
  doc_->SetPcbsDir(f.pcbs_dir);
  doc_->SetHooks({call_build_layer_menu, call_zoom_full});
  connect(doc_.get(), &CZbwinDoc::documentChanged, this, &CZbwinApp::UpdateTitle);
  connect(doc_.get(), &CZbwinDoc::pathUsed, this, &CZbwinApp::AddRecentFile);
  doc_->OnNewDocument();
  BuildMenus();
  UpdateTitle();
  // 7. Placement, zoom, bars, drops.
  zb_window_placement placement;
  const bool placed = ReadWindowPlacement(&placement);
  if (placed) {
    frame_->setGeometry(placement.left, placement.top, placement.right - placement.left,
                        placement.bottom - placement.top);
  } else {
    frame_->resize(1000, 700);
  }
  if (placed && placement.maximised())
    frame_->showMaximized();
  else
    frame_->show();
  view_zoom_full();
  steps.init_dialog_bars();
  frame_->setAcceptDrops(true);
  frame_->installEventFilter(this);
  // 8. Once the event loop runs.
  QTimer::singleShot(0, this, [this] { ProcessCommandLine(); });
  return true;
}

void CZbwinApp::ProcessCommandLine() {
  OfferCrashLog();
  if (!options_.command_line.file.empty()) {
    const std::string file = options_.command_line.file;
    options_.command_line.file.clear();
    backend_->run_command([this, file] { OpenDocumentFile(file); });
  }
}

int CZbwinApp::ExitInstance() {
  if (engine_started_) {
    engine_started_ = false;
    engine_exit(0);
  }
  if (registry_) registry_->Sync();
  return 0;
}

CZbwinDoc* CZbwinApp::OpenDocumentFile(const std::string& path) {
  if (!doc_->SaveModified()) return doc_.get();
  return doc_->OnOpenDocument(path) ? doc_.get() : nullptr;
}

void CZbwinApp::OnFileOpen() {
  file_dialog_request req;
  req.title = "Open design";
  req.filter = "Fernholt Zuroza files (*.DDF *.ddf)|*.DDF;*.ddf|All files|*||";
  req.folder = doc_->PcbsDir();
  std::string path;
  if (host_ui().file_dialog(req, path) == ID_OK) OpenDocumentFile(path);
}

void CZbwinApp::OnFileNew() {
  if (doc_->SaveModified()) doc_->OnNewDocument();
}

void CZbwinApp::WinHelp(uint32_t data, uint32_t command) {
  if (options_.command_line.show_help_ids) {
    host_ui().message_box(msgbox_kind::warning, zb_help_id_text(data, command).c_str(), kCaption);
    return;
  }
  const std::string index = MakePath(options_.folders.help_dir, "index.html");
  if (options_.folders.help_dir.empty() || !PathValid(index) || !help_opener_(qt_from_path(index)))
    host_ui().message_box(msgbox_kind::warning, "Help is not installed", kCaption);
}

void CZbwinApp::DocSetModified() {
  if (doc_) doc_->SetModifiedFlag(true);
}

void CZbwinApp::SetDocUi(zb_doc_ui* ui) { doc_->SetUi(ui ? ui : qt_ui_.get()); }

bool CZbwinApp::ReadWindowPlacement(zb_window_placement* placement) const {
  const auto p = zb_parse_placement(
      registry_->GetStringFromReg("Settings", "WindowPos", QString()).toStdString());
  if (!p) return false;
  *placement = *p;
  return true;
}

void CZbwinApp::WriteWindowPlacement(const zb_window_placement& placement) {
  registry_->SetStringInReg("Settings", "WindowPos",
                            QString::fromStdString(zb_format_placement(placement)));
}

void CZbwinApp::SavePlacement() {
  const QRect r =
      frame_->normalGeometry().isValid() ? frame_->normalGeometry() : frame_->geometry();
  zb_window_placement p;
  p.show_cmd = frame_->isMaximized() ? 3 : 1;
  p.min_x = p.min_y = p.max_x = p.max_y = -1;
  p.left = r.left();
  p.top = r.top();
  p.right = r.left() + r.width();
  p.bottom = r.top() + r.height();
  WriteWindowPlacement(p);
}

void CZbwinApp::UpdateTitle() {
  if (!frame_ || !doc_) return;
  frame_->setWindowTitle(
      QString("Fernholt Zuroza - %1%2").arg(doc_->GetTitle(), doc_->IsModified() ? " *" : ""));
}

void CZbwinApp::AddRecentFile(const QString& path) {
  QStringList list = registry_->Settings().value("5.3/Recent File List").toStringList();
  list.removeAll(path);
  list.prepend(path);
  while (list.size() > 4) list.removeLast();
  registry_->Settings().setValue("5.3/Recent File List", list);
}

void CZbwinApp::OnActivationRequested(const QString& file) {
  if (frame_->isMinimized()) frame_->showNormal();
  frame_->raise();
  frame_->activateWindow();
  if (!file.isEmpty()) {
    const std::string path = qt_to_path(file);
    backend_->run_command([this, path] { OpenDocumentFile(path); });
  }
}

void CZbwinApp::OfferCrashLog() {
  const std::string log = MakePath(options_.folders.state_dir, CRASH_LOG_NAME);
  const int64_t known = registry_->Settings().value("5.3/Settings/Crash log size", 0).toLongLong();
  int64_t now = 0;
  const bool grew = crash_log_grew(log, known, &now);
  registry_->Settings().setValue("5.3/Settings/Crash log size", qlonglong(now));
  registry_->Sync();
  if (!grew) return;
  if (host_ui().message_box(msgbox_kind::yes_no,
                            "The program ended abnormally last time; show log?",
                            kCaption) == ID_YES)
    help_opener_(qt_from_path(log));
}

void CZbwinApp::BuildMenus() {
  QMenuBar* bar = frame_->menuBar();
  QMenu* file = bar->addMenu("&File");
  auto add = [&](QMenu* menu, const QString& text, QKeySequence key, std::function<void()> fn) {
    QAction* a = menu->addAction(text);
    if (!key.isEmpty()) a->setShortcut(key);
    backend_->bind_action(a, std::move(fn));
    return a;
  };
  add(file, "&New", QKeySequence::New, [this] { OnFileNew(); });
  add(file, "&Open...", QKeySequence::Open, [this] { OnFileOpen(); });
  add(file, "&Close", QKeySequence(), [this] { OnFileNew(); });
  file->addSeparator();
  add(file, "&Save", QKeySequence::Save, [this] { doc_->FileSave(); });
  add(file, "Save &As...", QKeySequence(), [this] { doc_->FileSaveAs(); });
  file->addSeparator();
  add(file, "E&xit", QKeySequence(), [this] { frame_->close(); });
  QMenu* help = bar->addMenu("&Help");
  add(help, "&Help Topics", QKeySequence(Qt::Key_F1), [this] { WinHelp(0, 11); });
  add(help, "&About Fernholt Zuroza...", QKeySequence(), [] { steps.about_box(); });
}

bool CZbwinApp::eventFilter(QObject* watched, QEvent* event) {
  if (watched != frame_.get()) return false;
  switch (event->type()) {
    case QEvent::Close: {
      // The back end has queued a close during an engine command; here the
      // engine is idle.
      if (!doc_->SaveModified()) {
        event->ignore();
        return true;
      }
      SavePlacement();
      return false;
    }
    case QEvent::DragEnter: {
      auto* e = static_cast<QDragEnterEvent*>(event);
      if (e->mimeData()->hasUrls()) {
        for (const QUrl& u : e->mimeData()->urls())
          if (u.isLocalFile()) {
            e->acceptProposedAction();
            return true;
          }
      }
      return false;
    }
    case QEvent::Drop: {
      auto* e = static_cast<QDropEvent*>(event);
      for (const QUrl& u : e->mimeData()->urls()) {
        if (!u.isLocalFile()) continue;
        // Opened like a menu command: after the engine's current command.
        const std::string path = qt_to_path(u.toLocalFile());
        backend_->run_command([this, path] { OpenDocumentFile(path); });
        e->acceptProposedAction();
        return true;
      }
      return false;
    }
    default:
      return false;
  }
}
