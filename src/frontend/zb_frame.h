// The main frame: the program's one top-level window. It builds the menu bar,
// the shortcuts and the two toolbars from the command table (zb_cmds.h),
// holds the bars (edit bar, bird's-eye bar with its viewer, trace bar) and the 14-pane
// status bar, keeps the title ("Fernholt Zuroza - <design>" with " *" while
// modified), runs the autosave timer, switches between the board editor's
// and the shape editor's menus, rebuilds the layer items of the View menu,
// and lends its autosave values and bar layout to the settings.
//
// Autosave saves only a design that is modified and has a file name, and
// never while an engine command runs: then it tries again a second later.
// A close during start-up is ignored; every close (also while the shape
// editor runs) first ends the running engine command, then saves the
// settings, then asks about the design.
#pragma once

#include <QStringList>
#include <QTimer>
#include <functional>
#include <map>
#include <vector>

#include "frontend/qt_backend.h"
#include "frontend/zb_cmds.h"
#include "frontend/zb_settings.h"
#include "frontend/zb_status.h"
#include "frontend/zb_tracebar.h"
#include "frontend/zb_viewer.h"
#include "host/prompts.h"

class QDockWidget;
class QMenu;
class QToolBar;

class CMainFrame : public CHostFrame, public zb_settings_host {
  Q_OBJECT

 public:
  static constexpr const char* kFrameTitle = PRODUCT_NAME;
  static constexpr int kAutoSaveTimerId = 33;
  static constexpr unsigned kDefaultAutoSaveSeconds = 300;

  explicit CMainFrame(QWidget* parent = nullptr);
  ~CMainFrame() override;

  CommandDispatcher& Dispatcher() { return dispatcher_; }
  // A command from a menu, shortcut or button (the dispatcher's rules).
  bool OnCommand(int id, zb_source source = zb_source::menu) {
    return dispatcher_.dispatch(id, source);
  }
  // The settings into the engine and back (autosave and bar layout are the
  // frame's own).
  zb_settings_report LoadSettings(zb_settings_store& store) { return ::LoadSettings(store, this); }
  void SaveSettings(zb_settings_store& store) { ::SaveSettings(store, this); }
  // The trace bar's and the edit bar's first filling (set by those bars).
  void SetInitDialogBars(std::function<void()> fn) { init_dialog_bars_ = std::move(fn); }
  void InitDialogBars() {
    if (init_dialog_bars_) init_dialog_bars_();
  }
  // The back end the dispatcher queues through (set once it exists).
  void SetBackend(qt_backend* backend);

  // ---- Title ----
  // "Fernholt Zuroza - <title>" and " *" when modified.
  void OnUpdateFrameTitle(const QString& doc_title, bool modified);

  // ---- Autosave ----
  int GetAutoSave() const override { return autosave_; }
  void SetAutoSave(int on) override;
  unsigned GetAutoSaveTime() const override { return autosave_period_; }
  void SetAutoSaveTime(unsigned seconds) override;
  // The timer's interval per second of period (tests shorten it).
  void SetAutoSaveMsPerSecond(int ms) { ms_per_second_ = ms; }
  bool AutoSaveTimerRunning() const { return autosave_timer_.isActive(); }
  int AutoSaveInterval() const { return autosave_timer_.interval(); }
  // Whether the design may be saved by the timer (modified, with a name).
  void SetAutoSaveReady(std::function<bool()> ready) { autosave_ready_ = std::move(ready); }
  // One timer tick (the timer calls it; tests too).
  void OnAutoSaveTimer();
  void OnTimer(int timer_id) {
    if (timer_id == kAutoSaveTimerId) OnAutoSaveTimer();
  }

  // ---- Bars ----
  QByteArray SaveBarState() const override;
  bool RestoreBarState(const QByteArray& state) override;
  QToolBar* StandardBar() const { return standard_; }
  QToolBar* InterfaceBar() const { return interface_; }
  QDockWidget* TraceBar() const { return trace_bar_; }
  // The trace bar's content (the routing settings).
  CTraceBar* TraceBarContent() const { return trace_content_; }
  QDockWidget* ViewerBar() const { return viewer_bar_; }
  // The bird's-eye viewer in it.
  CViewerWnd* Viewer() const { return viewer_content_->Viewer(); }

  // ---- Views ----
  CSurfaceView* GetMainView() const { return View(); }
  // A full redraw of the view, and of the bird's-eye window when asked.
  void RedrawView(int with_viewer);
  void RedrawViewer();
  // View/Zoom Window: the view picks two corners, then calls EndZoomWindow.
  void OnViewZoomWindow();
  void EndZoomWindow();
  int ZoomWindowState() const { return zoom_window_state_; }
  // The view's zoom to the picked corners (set by the view).
  void SetZoomToCorners(std::function<void()> fn) { zoom_to_corners_ = std::move(fn); }

  // ---- Menus ----
  // The layer items of the View menu (the second popup), from the design.
  void BuildLayerMenu();
  // Menu bar, shortcuts and standard toolbar of the board editor (128) or
  // the shape editor (191); other ids change nothing.
  void SwitchMenu(int menu_id);
  int MenuId() const { return menu_id_; }
  // The recent-file items of the File menu (at most four, newest first).
  void SetRecentFiles(const QStringList& files);
  QString RecentFile(int index) const {
    return index < recent_.size() ? recent_[index] : QString();
  }
  // Enables or greys the top-level menus and the toolbar buttons.
  void EnableMenuBar(int enable);
  bool CommandsEnabled() const { return commands_enabled_; }
  // Brings every action's enabled and checked state up to date.
  void UpdateActions();
  // Toolbar buttons: enabled with the commands-enabled flag; the two
  // buttons without a command stay greyed.
  bool OnUpdateToolbarButton(int id) const { return dispatcher_.IsEnabled(id); }
  bool OnUpdateDisabledButton(int) const { return false; }
  // The action of a command id in the current menus and shortcuts (null
  // when none), and of a toolbar button.
  QAction* Action(int id) const;
  QAction* ButtonAction(int id) const;
  QMenu* TopMenu(int index) const;

  // ---- Status bar ----
  void UpdateStatusBar();
  void ShowIdleStatus();
  CStatusPanes& StatusPanes() { return panes_; }
  // The shape editor's state, for the status coordinates.
  void SetShapeEditorActive(std::function<bool()> active) { shape_active_ = std::move(active); }

  // ---- Focus ----
  // Gives the keyboard focus to the view (the window's focus, for when it is
  // active) unless a menu or a dialog is open or another field of the frame
  // (the edit bar during a prompt) has it; the menu bar leaves its keyboard mode. Runs whenever a
  // menu or a dialog has closed.
  void RestoreViewFocus();

  // ---- Close ----
  // What the close asks of the application: save the settings (and the
  // window placement), then whether the design may go (the save prompt).
  void SetCloseSteps(std::function<void()> save_settings, std::function<bool()> query_close);

  int last_options_page = 1;
  int last_router_page = 0;
  // The Options sheet at a start page (1..13; any other value page 0) with a
  // pad or via code index preselected on the pages 12 and 13 (-1 none);
  // the page active at closing is remembered when the sheet was left with
  // OK. Returns ID_OK or ID_CANCEL (zb_menu_options.cpp).
  int ShowOptionsSheet(int start_page, int code);
  // Tools/Options: the sheet at the page used last.
  void OnToolsOptions();

 protected:
  void closeEvent(QCloseEvent* event) override;
  // The window goes: every engine wait still running ends at once, and the
  // autosave timer stops.
  void OnDestroy();

 private:
  void BuildMenus(uint8_t editor);
  void BuildToolbar(QToolBar* bar, int resource);
  void InstallOwnHandlers();
  QMenu* MenuFor(QMenuBar* bar, const QString& path);
  void ToggleBar(QWidget* bar);
  // What the bird's-eye viewer asks of the main view.
  viewer_link ViewerLink();

  CommandDispatcher dispatcher_;
  qt_backend* backend_ = nullptr;
  QToolBar* standard_;
  QToolBar* interface_;
  QDockWidget* trace_bar_;
  CTraceBar* trace_content_ = nullptr;
  QDockWidget* viewer_bar_;
  CViewerBar* viewer_content_ = nullptr;
  CStatusPanes panes_;
  std::map<int, QAction*> actions_;
  std::map<int, QAction*> buttons_;
  std::vector<QAction*> window_actions_;
  std::map<QString, QMenu*> menus_;
  QStringList recent_;
  int menu_id_ = 0;

  int zoom_window_state_ = 0;
  unsigned autosave_period_ = kDefaultAutoSaveSeconds;
  bool commands_enabled_ = true;
  bool startup_done_ = false;
  int autosave_ = 0;
  int ms_per_second_ = 1000;
  QTimer autosave_timer_;
  QTimer autosave_retry_;
  QTimer update_timer_;
  std::function<bool()> autosave_ready_;
  std::function<void()> zoom_to_corners_;
  std::function<void()> init_dialog_bars_;
  std::function<bool()> shape_active_;
  std::function<void()> save_settings_;
  std::function<bool()> query_close_;

  // Bar visibility kept across the shape editor.
  bool board_trace_bar_ = true, board_standard_ = true, board_interface_ = true;
  bool shape_standard_ = true;
};

// The running main frame (null when none).
CMainFrame* zb_main_frame();
