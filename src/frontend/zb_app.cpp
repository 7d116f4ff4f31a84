/*
 * Starts and ends the editor and ties its window, document, engine and stored settings together.
 * InitInstance builds the parts in a fixed order and leaves the command line's design to
 * ProcessCommandLine, which runs once the event loop turns. After that, menu commands arrive
 * through the handlers set in InstallCommands, while drops and requests from another start are
 * queued on the backend; these paths open designs through OpenDocumentFile. The folders live both
 * in options_.folders and in the shell values, and LoadFrameSettings and FoldersChanged bring the
 * two into line. ExitInstance ends the engine and gives the exit code.
 */
#include "frontend/zb_app.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QScreen>
#include <QSettings>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "engine/engine_life.h"
#include "engine/ui/doc_state.h"
#include "engine/ui/modes.h"
#include "frontend/dlg_small.h"
#include "frontend/qt_statusbar.h"
#include "frontend/qt_text.h"
#include "frontend/zb_crash.h"
#include "frontend/zb_help.h"
#include "frontend/zb_instance.h"
#include "frontend/zb_placement.h"
#include "frontend/zb_rescale.h"
#include "frontend/zb_splash.h"
#include "frontend/zb_util.h"
#include "frontend/zb_view.h"
#include "host/backend.h"
#include "host/prompts.h"
#include "host/shell_hooks.h"
#include "libs/rtl/fatal.h"
#include "libs/rtl/fileopen.h"

namespace {

// Set by the constructor and cleared by the destructor if it still points to that object; code
// that goes through zb_app() has to expect null outside that span.
CZbwinApp* the_app = nullptr;

// The steps of later shell parts, until they land.
void load_settings_from_store() {
  if (CZbwinApp* app = zb_app()) app->LoadFrameSettings();
}
void init_dialog_bars_of_frame() {
  if (CMainFrame* f = zb_main_frame()) f->InitDialogBars();
}
void build_layer_menu_of_frame() {
  if (CMainFrame* f = zb_main_frame()) f->BuildLayerMenu();
}
void about_box_of_frame() { about_box_show(zb_main_frame()); }
const zb_shell_steps kDefaultSteps{load_settings_from_store, init_dialog_bars_of_frame,
                                   build_layer_menu_of_frame, about_box_of_frame};
zb_shell_steps steps = kDefaultSteps;

// Looks the step up at the time of the call, so a step replaced after the document got this hook
// still takes effect.
void call_build_layer_menu() { zb_shell_steps_get().build_layer_menu(); }
void call_zoom_full() { view_zoom_full(); }

// Keys passed straight to registry_->Settings() spell this group out, as in "5.3/Recent File
// List", so a change here has to be made there too.
const char* const kSettingsGroup = "5.3";
const char* const kCaption = MSGBOX_CAPTION;

// A fault the program cannot recover from is shown in an error box before
// the program ends (fatal_error has written it to standard error and aborts
// once the box is closed).
void show_fatal(const char* text) { msgbox_error(text); }

bool open_url(const QString& path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); }

}  // namespace

// Each call starts again from the defaults, so steps from an earlier call do not linger: a null
// member means the default, and an all-null set restores every default.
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

void CZbwinBackend::birdseye_redraw() {
  if (app_ && app_->Frame()) app_->Frame()->RedrawViewer();
}

CZbwinApp::CZbwinApp(zb_app_options options, QObject* parent)
    : QObject(parent), options_(std::move(options)), help_opener_(open_url) {
  the_app = this;
}

// Context help goes first because it holds an application-wide filter and cursor. The engine then
// ends while document, backend and window still exist, and these are dropped in the reverse of the
// order they were made.
CZbwinApp::~CZbwinApp() {
  LeaveContextHelp();
  // ExitInstance clears engine_started_, so nothing is ended twice when it has already run.
  if (engine_started_) ExitInstance();
  if (frame_) frame_->removeEventFilter(this);
  doc_.reset();
  backend_.reset();
  frame_.reset();
  if (the_app == this) the_app = nullptr;
}

// Returns false when the instance name is already claimed, before settings, engine or window
// exist. Later steps lean on earlier ones: the settings load needs the store and the frame, and
// InstallCommands needs the frame and the registry.
bool CZbwinApp::InitInstance() {
  // 1. One instance per user.
  if (!options_.instance_name.isEmpty()) {
    guard_ = std::make_unique<CInstanceGuard>(options_.instance_name);
    if (!guard_->Claim(options_.command_line.file)) return false;
    connect(guard_.get(), &CInstanceGuard::activationRequested, this,
            &CZbwinApp::OnActivationRequested);
  }
  // The start-up window while the rest starts.
  if (options_.splash) {
    splash_ = std::make_unique<CSplashDlg>();
    splash_->Show();
    splash_->SetStatusText("Initialising...");
  }
  // Each stage moves the bar by a fifth of its range. Were kProgressMax 100, the four stages below
  // would take 80 steps, reading a file 10 more, and FillProgress the rest.
  auto stage = [this](const char* text) {
    if (!splash_) return;
    splash_->SetStatusText(text);
    for (int i = 0; i < CSplashDlg::kProgressMax / 5; ++i) splash_->StepProgress();
  };
  // 2. Settings.
  registry_ = options_.settings_path.isEmpty()
                  ? std::make_unique<CRegistry>(kSettingsGroup)
                  : std::make_unique<CRegistry>(options_.settings_path, kSettingsGroup);
  store_ = std::make_unique<zb_registry_settings>(registry_.get());
  // 3. Crash log in the state folder.
  if (options_.crash_handler) crash_handler_install(options_.folders.state_dir);
  // 4. Folders: the command line's project folder wins.
  zb_folders& f = options_.folders;
  if (!options_.command_line.project_dir.empty()) {
    f.project_dir = options_.command_line.project_dir;
    f.pcbs_dir = options_.command_line.pcbs_dir;
  }
  // The program's folders are the user's own (mode 0700 for what is made).
  if (!f.pcbs_dir.empty()) dir_create_private(f.pcbs_dir);
  // Set before the engine starts, and again in LoadFrameSettings, because the stored settings may
  // name another folder.
  project_folder_set(f.pcbs_dir);
  // 5. The engine.
  stage("Starting the engine...");
  engine_start();
  // Marked after engine_start returns, so the destructor does not end an engine that has not
  // started.
  engine_started_ = true;
  stage("Opening the main window...");
  // 6. The main window and its first empty design.
  frame_ = std::make_unique<CMainFrame>();
  backend_ = std::make_unique<CZbwinBackend>(frame_.get(), this);
  backend_->install();
  frame_->SetBackend(backend_.get());
  fatal_handler_set(show_fatal);
  steps.load_settings();
  qt_ui_ = std::make_unique<zb_doc_qt_ui>(frame_.get());
  doc_ = std::make_unique<CZbwinDoc>(qt_ui_.get());
  // f refers to options_.folders, so this is the folder as the settings load left it, not the one
  // start-up began with.
  doc_->SetPcbsDir(f.pcbs_dir);
  doc_->SetHooks({call_build_layer_menu, call_zoom_full});
  connect(doc_.get(), &CZbwinDoc::documentChanged, this, &CZbwinApp::UpdateTitle);
  // The recent-file list keeps the path's bytes, whatever their encoding.
  connect(doc_.get(), &CZbwinDoc::pathUsed, this, [this] { AddRecentFile(doc_->GetPathName()); });
  InstallCommands();
  zb_rescale_register();
  // A design without a path has no file to be saved to, so it is not ready for autosave even when
  // modified.
  frame_->SetAutoSaveReady(
      [this] { return doc_ && doc_->IsModified() && !doc_->GetPathName().empty(); });
  // The first step stores the settings; the second turns SaveModified's answer into whether
  // closing may go on, 0 meaning no.
  frame_->SetCloseSteps([this] { SaveFrameSettings(); },
                        [this] { return doc_->SaveModified() != 0; });
  stage("Creating an empty design...");
  doc_->OnNewDocument();
  UpdateTitle();
  stage("Restoring the window...");
  // 7. Placement, zoom, bars, drops.
  zb_window_placement placement;
  const bool placed = ReadWindowPlacement(&placement);
  // The screen is chosen by the centre of the stored rectangle: left 100 and right 1100 give x
  // 600. The sum is made in 64 bits so that large stored values cannot overflow it.
  if (placed) {
    // A window saved larger than the screen starts within it, frame and
    // title bar included.
    const QScreen* screen = QGuiApplication::screenAt(
        QPoint(static_cast<int>((int64_t{placement.left} + placement.right) / 2),
               static_cast<int>((int64_t{placement.top} + placement.bottom) / 2)));
    // The centre may lie on no present screen, for instance after a monitor was unplugged.
    if (!screen) screen = QGuiApplication::primaryScreen();
    zb_place_window(frame_.get(), placement, screen ? screen->availableGeometry() : QRect());
  } else {
    frame_->resize(1000, 700);
  }
  if (placed && placement.maximised())
    frame_->showMaximized();
  else
    frame_->show();
  // Zooming waits until the window is shown, when the view has been laid out at its real size.
  view_zoom_full();
  steps.init_dialog_bars();
  frame_->setAcceptDrops(true);
  frame_->installEventFilter(this);
  // Start-up is complete: the menus and the close box work.
  frame_->EnableMenuBar(1);
  // 8. Once the event loop runs.
  QTimer::singleShot(0, this, [this] { ProcessCommandLine(); });
  return true;
}

// Runs from the event loop, after InitInstance has returned. The crash log question comes before
// the named design is queued for opening, so its box does not interrupt the reading.
void CZbwinApp::ProcessCommandLine() {
  // Start-up is over once a design named on the command line is read: the
  // start-up window shows the reading as its last stage, then closes
  // shortly (at once on a key or a click).
  auto ready = [this] {
    if (!splash_) return;
    splash_->FillProgress();
    splash_->SetStatusText("Ready");
    splash_->StartCloseTimer(CSplashDlg::kCloseDelayMs);
  };
  if (splash_) splash_->DisableCancel();
  if (options_.command_line.file.empty()) {
    ready();
    OfferCrashLog();
    return;
  }
  OfferCrashLog();
  const std::string file = options_.command_line.file;
  // The queued command below keeps its own copy of the name, so the option can be emptied before
  // the command runs.
  options_.command_line.file.clear();
  if (splash_) {
    splash_->SetStatusText(QString("Reading %1...")
                               .arg(qt_from_path(std::filesystem::path(file).filename().string())));
    for (int i = 0; i < CSplashDlg::kProgressMax / 10; ++i) splash_->StepProgress();
  }
  backend_->run_command([this, file, ready] {
    // A null result means the reading failed, and ExitInstance later turns that into exit code 1.
    // The start-up window is closed in either case.
    if (!OpenDocumentFile(file)) command_line_failed_ = true;
    ready();
  });
}

// The result is the program's exit code: 1 if the design named on the command line could not be
// opened, else 0. A second call leaves the engine alone.
int CZbwinApp::ExitInstance() {
  // The error box needs the window; a handler installed after it stays.
  const fatal_handler_fn handler = fatal_handler_set(nullptr);
  if (handler != show_fatal) fatal_handler_set(handler);
  if (engine_started_) {
    // Cleared before engine_exit, so a call arriving during the exit does not start another.
    engine_started_ = false;
    engine_exit(0);
  }
  if (registry_) registry_->Sync();
  return command_line_failed_ ? 1 : 0;
}

// Null means that the file could not be opened. When SaveModified returns 0 the current design
// stays and is returned, so callers do not take that for a failure.
CZbwinDoc* CZbwinApp::OpenDocumentFile(const std::string& path) {
  if (!doc_->SaveModified()) return doc_.get();
  return doc_->OnOpenDocument(path) ? doc_.get() : nullptr;
}

void CZbwinApp::OnFileOpen() {
  file_dialog_request req;
  req.title = "Open design";
  req.filter = "Fernholt Zuroza files (*.DDF *.ddf)|*.DDF;*.ddf|All files|*||";
  // The open design's folder, else the design folder of the settings.
  const std::string open_dir = GetDir(doc_->GetPathName());
  req.folder = open_dir.empty() ? doc_->PcbsDir() : open_dir;
  std::string path;
  if (host_ui().file_dialog(req, path) == ID_OK) OpenDocumentFile(path);
}

// Also serves the close command: the window keeps one document, so closing a design means starting
// an empty one.
void CZbwinApp::OnFileNew() {
  if (doc_->SaveModified()) doc_->OnNewDocument();
}

// With command 1, data carries its kind in its range: values from kHelpCommand up to but excluding
// kHelpMode are command ids, and values from kHelpMode on are engine modes, so kHelpMode + 7 asks
// for mode 7. Command 4 gives the section on help; other combinations fall back to the contents.
void CZbwinApp::WinHelp(uint32_t data, uint32_t command) {
  if (options_.command_line.show_help_ids) {
    host_ui().message_box(msgbox_kind::warning, zb_help_id_text(data, command).c_str(), kCaption);
    return;
  }
  std::string section = HELP_CONTENTS;
  if (command == 4) {
    section = "help";
  } else if (command == 1 && data >= kHelpCommand && data < kHelpMode) {
    // The section can depend on the active editor as well as the command; without a window the
    // board editor is assumed.
    const uint8_t editor = frame_ ? frame_->Dispatcher().Editor() : ED_BOARD;
    section = zb_help_section(static_cast<int>(data - kHelpCommand), editor);
  } else if (command == 1 && data >= kHelpMode) {
    section = zb_help_mode_section(static_cast<int>(data - kHelpMode));
  }
  ShowHelp(section);
}

// A viewer set in help_viewer_ takes the place of the built-in window, which is made on first use
// and kept for later pages. A missing folder and an unreadable page give separate messages.
void CZbwinApp::ShowHelp(const std::string& section) {
  const std::string& folder = options_.folders.help_dir;
  // The error_code form of is_directory reports a failed lookup as false instead of throwing.
  std::error_code ec;
  if (folder.empty() || !std::filesystem::is_directory(folder, ec)) {
    host_ui().message_box(msgbox_kind::warning, "Help is not installed", kCaption);
    return;
  }
  const std::string page = MakePath(folder, HELP_INDEX_PAGE);
  const QString anchor = QString::fromStdString(section);
  bool shown = false;
  if (help_viewer_) {
    // The page is checked here first, so the viewer is not called for an invalid path.
    shown = PathValid(page) && help_viewer_(qt_from_path(page), anchor);
  } else {
    if (!help_window_) help_window_ = std::make_unique<CHelpWindow>();
    shown = help_window_->Open(qt_from_path(page), anchor);
  }
  if (!shown) {
    const std::string text = "The help page " + page + " cannot be read.";
    host_ui().message_box(msgbox_kind::warning, text.c_str(), kCaption);
  }
}

// Qt stacks override cursors, so entering twice and leaving once would leave the help cursor
// behind; the flag keeps the calls paired. The filter sits on the application because the click
// may land in any of its windows.
void CZbwinApp::EnterContextHelp() {
  if (context_help_) return;
  context_help_ = true;
  QApplication::setOverrideCursor(Qt::WhatsThisCursor);
  qApp->installEventFilter(this);
}

// Does nothing when context help is off, so the destructor and the other callers need not check.
// The frame's own filter stays installed.
void CZbwinApp::LeaveContextHelp() {
  if (!context_help_) return;
  context_help_ = false;
  QApplication::restoreOverrideCursor();
  qApp->removeEventFilter(this);
}

// True means the click was used up. Qt hands a press to the native window object before the widget
// under it, so an object that is not a widget gives false and lets the press travel on.
bool CZbwinApp::ContextHelpClick(QObject* watched) {
  auto* w = qobject_cast<QWidget*>(watched);
  if (!w) return false;
  // Menus and buttons run their command, which the dispatcher hands to the
  // context help.
  for (QWidget* p = w; p; p = p->parentWidget())
    if (qobject_cast<QMenuBar*>(p) || qobject_cast<QMenu*>(p) || qobject_cast<QToolBar*>(p))
      return false;
  // Anything else: the section about what was clicked.
  std::string section = HELP_CONTENTS;
  // Climbs from the clicked widget through its parents, so a field inside the trace bar counts as
  // the trace bar. The first match wins, and a widget under none of these gets the contents.
  for (QWidget* p = w; p; p = p->parentWidget()) {
    if (frame_ && p == frame_->ViewerBar()) {
      section = "the-birds-eye-view";
      break;
    }
    if (frame_ && p == frame_->TraceBar()) {
      section = "routing";
      break;
    }
    if (frame_ && p == frame_->Status()) {
      section = "opening-a-design";
      break;
    }
    if (frame_ && p == frame_->View()) {
      section = "commands-and-modes";
      break;
    }
  }
  // Left before the page is shown, so clicks and Escape in the help window or a message box are
  // not caught by the context help.
  LeaveContextHelp();
  ShowHelp(section);
  return true;
}

// The backend is installed before the document is made, so a call during start-up can find no
// document.
void CZbwinApp::DocSetModified() {
  if (doc_) doc_->SetModifiedFlag(true);
}

// Null brings back the Qt interface made in InitInstance.
void CZbwinApp::SetDocUi(zb_doc_ui* ui) { doc_->SetUi(ui ? ui : qt_ui_.get()); }

// When the stored text does not parse, the result is false and the caller's placement is left
// untouched; InitInstance then uses a default size.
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

// For a maximised window this stores the rectangle it returns to, with the maximised state kept
// apart in show_cmd, so the next start can restore both.
void CZbwinApp::SavePlacement() {
  const QRect r =
      frame_->normalGeometry().isValid() ? frame_->normalGeometry() : frame_->geometry();
  zb_window_placement p;
  p.show_cmd = frame_->isMaximized() ? 3 : 1;
  p.min_x = p.min_y = p.max_x = p.max_y = -1;
  p.left = r.left();
  p.top = r.top();
  // QRect::right() is left + width - 1, so the edge is computed instead: left 100 and width 1000
  // give 1100, not 1099.
  p.right = r.left() + r.width();
  p.bottom = r.top() + r.height();
  WriteWindowPlacement(p);
}

void CZbwinApp::UpdateTitle() {
  if (!frame_ || !doc_) return;
  frame_->OnUpdateFrameTitle(doc_->GetTitle(), doc_->IsModified());
}

// Seeds the shell values with the start-up folders, lets the stored settings replace them, and
// copies the result back. In InitInstance this runs before the document exists, hence the check at
// the end.
void CZbwinApp::LoadFrameSettings() {
  // The defaults are the folders start-up found.
  zb_shell_values& sh = zb_shell();
  const zb_folders& f = options_.folders;
  sh.library_dir = f.library_dir;
  sh.pcbs_dir = f.pcbs_dir;
  sh.project_dir = f.project_dir;
  sh.help_dir = f.help_dir;
  sh.macro_dir = f.macro_dir;
  const zb_settings_report report = LoadSettings(*store_, frame_.get());
  // Warnings go to standard error and do not stop the load.
  for (const std::string& w : report.warnings) std::fprintf(stderr, "zuroza: %s\n", w.c_str());
  zb_folders& out = options_.folders;
  out.library_dir = sh.library_dir;
  out.project_dir = sh.project_dir;
  out.help_dir = sh.help_dir;
  out.macro_dir = sh.macro_dir;
  out.pcbs_dir = sh.pcbs_dir;
  // The command line's project folder wins over the stored one.
  if (!options_.command_line.project_dir.empty()) {
    out.project_dir = options_.command_line.project_dir;
    out.pcbs_dir = options_.command_line.pcbs_dir;
    // The shell values are changed as well, or they would still hold the stored folder and
    // FoldersChanged would copy it back.
    sh.project_dir = out.project_dir;
    sh.pcbs_dir = out.pcbs_dir;
  }
  project_folder_set(out.pcbs_dir);
  if (doc_) doc_->SetPcbsDir(out.pcbs_dir);
}

// Carries folders changed in the shell values to the options, the project folder and the document.
// The command line's folder is not put back here, so a new choice holds for the rest of the
// session.
void CZbwinApp::FoldersChanged() {
  const zb_shell_values& sh = zb_shell();
  zb_folders& out = options_.folders;
  out.library_dir = sh.library_dir;
  out.project_dir = sh.project_dir;
  out.help_dir = sh.help_dir;
  out.macro_dir = sh.macro_dir;
  out.pcbs_dir = sh.pcbs_dir;
  project_folder_set(out.pcbs_dir);
  if (doc_) doc_->SetPcbsDir(out.pcbs_dir);
}

// Sync comes last so that it covers both the settings and the placement.
void CZbwinApp::SaveFrameSettings() {
  if (!frame_ || !store_) return;
  SaveSettings(*store_, frame_.get());
  SavePlacement();
  registry_->Sync();
}

// Moves the path to the front without doubling it and keeps four. With a, b, c, d listed, adding c
// gives c, a, b, d, and adding e to the first list gives e, a, b, c.
void CZbwinApp::AddRecentFile(const std::string& path) {
  if (path.empty()) return;
  std::erase(recent_, path);
  recent_.insert(recent_.begin(), path);
  if (recent_.size() > 4) recent_.resize(4);
  QStringList stored, shown;
  for (const std::string& p : recent_) {
    // The stored form is encoded so that the path's bytes can be read back, while the menu gets
    // text for display.
    stored << zb_recent_encode(p);
    shown << qt_from_path(p);
  }
  registry_->Settings().setValue("5.3/Recent File List", stored);
  frame_->SetRecentFiles(shown);
}

// Empty and repeated entries are skipped without using up one of the four places. Skipping them
// from both lists keeps a menu position equal to its index in recent_, which the handlers rely on.
void CZbwinApp::LoadRecentFiles() {
  recent_.clear();
  QStringList shown;
  for (const QString& v : registry_->Settings().value("5.3/Recent File List").toStringList()) {
    const std::string p = zb_recent_decode(v);
    if (p.empty() || std::find(recent_.begin(), recent_.end(), p) != recent_.end()) continue;
    recent_.push_back(p);
    shown << qt_from_path(p);
    if (recent_.size() == 4) break;
  }
  frame_->SetRecentFiles(shown);
}

void CZbwinApp::OnActivationRequested(const QByteArray& file) {
  // Raising alone does not bring back a minimised window.
  if (frame_->isMinimized()) frame_->showNormal();
  frame_->raise();
  frame_->activateWindow();
  if (!file.isEmpty()) {
    // Built from the raw bytes and their count, so the path need not be valid in any text
    // encoding.
    const std::string path(file.constData(), static_cast<size_t>(file.size()));
    backend_->run_command([this, path] { OpenDocumentFile(path); });
  }
}

void CZbwinApp::OfferCrashLog() {
  const std::string log = MakePath(options_.folders.state_dir, CRASH_LOG_NAME);
  const int64_t known = registry_->Settings().value("5.3/Settings/Crash log size", 0).toLongLong();
  int64_t now = 0;
  const bool grew = crash_log_grew(log, known, &now);
  // The new size is stored before the question is asked, so the same growth is offered once
  // whatever the answer. With 1200 stored and 1500 found, the next start compares against 1500.
  registry_->Settings().setValue("5.3/Settings/Crash log size", qlonglong(now));
  registry_->Sync();
  if (!grew) return;
  if (host_ui().message_box(msgbox_kind::yes_no,
                            "The program ended abnormally last time; show log?",
                            kCaption) == ID_YES)
    help_opener_(qt_from_path(log));
}

void CZbwinApp::InstallCommands() {
  // The view's edge pan uses the "Pan step" setting.
  zb_view_services vs = zb_view_services_get();
  vs.pan_step = [] { return int32_t{zb_shell().pan_step}; };
  zb_view_services_set(vs);
  CommandDispatcher& d = frame_->Dispatcher();
  d.SetHandler(cmd::FILE_NEW, [this] { OnFileNew(); });
  d.SetHandler(cmd::FILE_CLOSE, [this] { OnFileNew(); });
  d.SetHandler(cmd::FILE_OPEN, [this] { OnFileOpen(); });
  d.SetHandler(cmd::FILE_SAVE, [this] { doc_->FileSave(); });
  d.SetHandler(cmd::FILE_SAVE_AS, [this] { doc_->FileSaveAs(); });
  d.SetHandler(cmd::APP_EXIT, [this] { frame_->close(); });
  // Relies on the four recent-file command ids being consecutive from FILE_MRU1.
  for (int i = 0; i < 4; ++i) {
    d.SetHandler(cmd::FILE_MRU1 + i, [this, i] {
      // The slot is checked when chosen, as the list may be shorter than four. The path is copied
      // because opening a design can run AddRecentFile, which reorders recent_ while the path is
      // still in use.
      if (static_cast<size_t>(i) < recent_.size()) OpenDocumentFile(std::string(recent_[i]));
    });
  }
  LoadRecentFiles();
  d.SetHandler(cmd::APP_ABOUT, [] { steps.about_box(); });
  // Help: the guide's contents (topics, index), its section on help (using
  // help), F1 the section of what the engine is doing, the shape editor's
  // help and tutorial its section, and the context help.
  for (int id : {cmd::HELP_TOPICS, cmd::HELP_INDEX, cmd::HELP_INDEX2})
    d.SetHandler(id, [this] { WinHelp(0, 11); });
  d.SetHandler(cmd::HELP_USING, [this] { WinHelp(0, 4); });
  // engine_mode is read when the key is pressed, so the section fits what the engine is doing
  // then.
  d.SetHandler(cmd::HELP, [this] { WinHelp(kHelpMode + static_cast<uint32_t>(engine_mode), 1); });
  for (int id : {cmd::SHP_HELP, cmd::SHP_TUTORIAL})
    d.SetHandler(id, [this, id] { WinHelp(kHelpCommand + static_cast<uint32_t>(id), 1); });
  d.SetHandler(cmd::HELP_CONTEXT, [this] { EnterContextHelp(); });
  // During context help a chosen command shows its help instead of running: true uses it up. The
  // mode ends first, so the following command runs normally.
  d.SetInterceptor([this](int id) {
    if (!context_help_) return false;
    LeaveContextHelp();
    WinHelp(kHelpCommand + static_cast<uint32_t>(id), 1);
    return true;
  });
  frame_->UpdateActions();
}

// Serves two installations: on the frame for drops, and on the whole application while context
// help is on. Returning true keeps the event from its target.
bool CZbwinApp::eventFilter(QObject* watched, QEvent* event) {
  if (context_help_) {
    if (event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
      LeaveContextHelp();
      return true;
    }
    if (event->type() == QEvent::MouseButtonPress && ContextHelpClick(watched)) return true;
  }
  // The application-wide filter also sees events of other objects, and drops are handled for the
  // frame alone.
  if (watched != frame_.get()) return false;
  switch (event->type()) {
    // One local file among the dragged items is enough to accept; links to remote places alone are
    // refused.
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
      // The window holds one design, so the first local file is opened and the rest are ignored.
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
