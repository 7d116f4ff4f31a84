// The application object: start-up and exit of the editor, the command line,
// opening designs (File/Open, the command line, drops, a second start), the
// help requests and the engine's design-changed hook.
//
// Start-up, in order: one instance per user (a second start hands its file to
// the first and ends), settings, crash log, folders, engine start, the main
// window with its first empty design, window placement, zoom to the board,
// the bars; once the event loop runs, the command line's design is opened
// and a crash log written by the last run is offered.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "frontend/qt_backend.h"
#include "frontend/zb_cmdline.h"
#include "frontend/zb_doc.h"
#include "frontend/zb_frame.h"

class CInstanceGuard;
class CRegistry;
class CZbwinApp;

// The Qt back end of the editor: the engine's design-changed notification
// marks the document modified.
class CZbwinBackend : public qt_backend {
 public:
  CZbwinBackend(CHostFrame* frame, CZbwinApp* app) : qt_backend(frame), app_(app) {}
  void doc_set_modified() override;
  // The bird's-eye window repaints with the view's full redraws.
  void birdseye_redraw() override;

 private:
  CZbwinApp* app_;
};

// Steps of later parts of the shell that start-up calls; each default is a
// no-op of its own name until that part replaces it.
struct zb_shell_steps {
  void (*load_settings)() = nullptr;     // frame creation: settings into the engine
  void (*init_dialog_bars)() = nullptr;  // the trace, edit and bird's-eye bars
  void (*build_layer_menu)() = nullptr;  // the Layers menu
  void (*about_box)() = nullptr;         // Help/About
};
void zb_shell_steps_set(const zb_shell_steps& steps);
const zb_shell_steps& zb_shell_steps_get();

struct zb_app_options {
  zb_command_line command_line;
  zb_folders folders;
  // The settings file (INI); empty: the user's configuration folder.
  QString settings_path;
  // The single-instance server name; empty: no single-instance guard.
  QString instance_name;
  // Install the crash handlers (the program; not in-process tests).
  bool crash_handler = true;
  // Close message boxes by themselves, writing their texts to stderr
  // (the --screenshot run, which has nobody to answer them).
  bool unattended = false;
};

class CZbwinApp : public QObject {
  Q_OBJECT

 public:
  explicit CZbwinApp(zb_app_options options, QObject* parent = nullptr);
  ~CZbwinApp() override;

  // Start-up; false when the program ends at once (another instance took
  // the file, or the engine could not start).
  bool InitInstance();
  // The end-of-start-up step (the command line's design, the crash-log
  // offer). Posted by InitInstance; tests may call it directly.
  void ProcessCommandLine();
  // Ends the engine; the exit code: 1 when the design named on the command
  // line could not be opened, else 0.
  int ExitInstance();
  // True once the command line's design failed to open.
  bool CommandLineFileFailed() const { return command_line_failed_; }

  // Asks to save changes, then loads the design. The document, or null when
  // the load failed; the current one when the user cancelled.
  CZbwinDoc* OpenDocumentFile(const std::string& path);
  // File/Open: a file dialog in the open design's folder (the settings'
  // design folder while the design has no path), then OpenDocumentFile.
  void OnFileOpen();
  // File/New and File/Close: the save prompt, then a new design.
  void OnFileNew();
  // Help: with the help-id flag a box with the context; else the help
  // index in the desktop's browser when installed, or a message saying that
  // help is not installed.
  void WinHelp(uint32_t data, uint32_t command);

  // The engine's design-changed hook.
  void DocSetModified();

  CZbwinDoc* Document() const { return doc_.get(); }
  CMainFrame* Frame() const { return frame_.get(); }
  CZbwinBackend* Backend() const { return backend_.get(); }
  CRegistry* Registry() const { return registry_.get(); }
  const zb_app_options& Options() const { return options_; }
  // Replaces the document's questions (tests).
  void SetDocUi(zb_doc_ui* ui);
  // Replaces how a help page is opened (tests); returns whether it opened.
  void SetHelpOpener(std::function<bool(const QString&)> opener) {
    help_opener_ = std::move(opener);
  }

  // The window placement from the settings, when valid; and its writing.
  bool ReadWindowPlacement(zb_window_placement* placement) const;
  void WriteWindowPlacement(const zb_window_placement& placement);

  // The settings: loaded into the engine at frame creation, saved at close
  // (the window placement last).
  void LoadFrameSettings();
  void SaveFrameSettings();
  // The folders of the settings changed (the Options sheet): help and the
  // design folder follow them.
  void FoldersChanged();
  zb_settings_store* SettingsStore() const { return store_.get(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void UpdateTitle();
  void OnActivationRequested(const QByteArray& file);
  void OfferCrashLog();
  // The recent-file list (newest first, at most four) as the bytes of the
  // paths; stored with zb_recent_encode so that names that are no text of
  // the locale survive the settings file.
  void AddRecentFile(const std::string& path);
  void LoadRecentFiles();
  void SavePlacement();
  void InstallCommands();

  zb_app_options options_;
  std::unique_ptr<CRegistry> registry_;
  std::unique_ptr<zb_settings_store> store_;
  std::unique_ptr<CInstanceGuard> guard_;
  std::unique_ptr<CMainFrame> frame_;
  std::unique_ptr<CZbwinBackend> backend_;
  std::unique_ptr<zb_doc_qt_ui> qt_ui_;
  std::unique_ptr<CZbwinDoc> doc_;
  std::function<bool(const QString&)> help_opener_;
  std::vector<std::string> recent_;
  bool engine_started_ = false;
  bool closing_ = false;
  bool command_line_failed_ = false;
};

// The running application (null outside its life).
CZbwinApp* zb_app();
