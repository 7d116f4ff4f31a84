#include "frontend/zb_frame.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QDockWidget>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QToolBar>
#include <algorithm>

#include "engine/db/disp_hooks.h"
#include "engine/db/layers.h"
#include "engine/disp/redraw.h"
#include "engine/ui/engine_dialogs.h"
#include "engine/ui/modes.h"
#include "frontend/qt_editbar.h"
#include "frontend/qt_statusbar.h"
#include "frontend/qt_view.h"
#include "frontend/zb_menus.h"
#include "frontend/zb_print.h"
#include "frontend/zb_view.h"
#include "host/backend.h"
#include "host/evq.h"
#include "host/keypre.h"
#include "host/pump.h"

namespace {

CMainFrame* the_frame = nullptr;

// Top-level menus of each editor, in order; View is the second.
const char* const kBoardMenus[] = {"&File",  "&View",  "&Components", "&Traces", "Sha&pes",
                                   "Te&xts", "&Block", "&Netlist",    "T&ools",  "&Help"};
const char* const kShapeMenus[] = {"&File", "&View", "&Edit", "&Place", "&Help"};

struct pane_def {
  int width;
  const char* text;
  const char* widest;  // the widest usual text: the pane is at least as wide
};
// Panes 1..13 (0 is the stretching message pane); width 3: a spacer. A pane
// keeps its width; a longer text is cut short where it is drawn.
const pane_def kPanes[] = {{60, "NONE", "SHAPE"},
                           {3, "", ""},
                           {100, "[]", "[NET_NAME_12]"},
                           {3, "", ""},
                           {120, "(TOP) BOTTOM", "Inner 10 (Inner 11)"},
                           {3, "", ""},
                           {10, "R", "R"},
                           {50, "00000", "M -1143.00"},
                           {50, "00000", "M -1143.00"},
                           {3, "", ""},
                           {80, "00000", "Dist : M 1143.00"},
                           {3, "", ""},
                           {30, "[dbu]", "[inch]"}};

// A button's picture: a short label on a light square.
QIcon button_icon(const char* label) {
  QPixmap pm(24, 24);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QColor(60, 60, 90));
  p.setBrush(QColor(225, 232, 245));
  p.drawRoundedRect(QRectF(1.5, 1.5, 21, 21), 3, 3);
  QFont f = p.font();
  f.setPixelSize(10);
  f.setBold(true);
  p.setFont(f);
  p.drawText(QRect(0, 0, 24, 24), Qt::AlignCenter, QString::fromLatin1(label));
  return QIcon(pm);
}

const char* button_label(int id) {
  switch (id) {
    case 32959:
      return "Prn";
    case 32955:
      return "T+";
    case 32960:
      return "Tm";
    case 32961:
      return "C+";
    case 32962:
      return "Cm";
    case 32963:
      return "A+";
    case 32964:
      return "Am";
    case 33002:
      return "Lay";
    case 32975:
      return "L+";
    case 32976:
      return "Arc";
    case 32977:
      return "P+";
    case 32978:
      return "Mv";
    case 32979:
      return "Del";
    case 32980:
      return "Chg";
    case 33019:
      return "R>";
    case 33020:
      return "R<";
    default:
      return "?";
  }
}

// Watches the application for closing menus and dialogs and hands the
// keyboard back to the frame's view once they are gone.
class focus_keeper : public QObject {
 public:
  explicit focus_keeper(CMainFrame* frame) : QObject(frame), frame_(frame) {
    qApp->installEventFilter(this);
  }
  ~focus_keeper() override { qApp->removeEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Hide && watched->isWidgetType()) {
      auto* w = static_cast<QWidget*>(watched);
      if (w->isWindow() && (qobject_cast<QMenu*>(w) || qobject_cast<QDialog*>(w))) {
        QPointer<CMainFrame> f = frame_;
        QTimer::singleShot(0, frame_, [f] {
          if (f) f->RestoreViewFocus();
        });
      }
    }
    return false;
  }

 private:
  CMainFrame* frame_;
};

}  // namespace

CMainFrame* zb_main_frame() { return the_frame; }

void CMainFrame::RestoreViewFocus() {
  if (QApplication::activePopupWidget() || QApplication::activeModalWidget()) return;
  if (!isVisible()) return;
  // A field of the frame that has the focus keeps it (the edit bar during
  // a prompt, a field of a dialog bar); the menu bar, the frame itself and
  // nothing at all give it to the view.
  QWidget* f = focusWidget();
  if (f != nullptr && f != this && f != menuBar() && isAncestorOf(f)) return;
  // The menu bar leaves its keyboard mode (the highlighted title that takes
  // the next letter as a mnemonic) as it loses the focus. It is told so
  // directly, whether or not the window is active: that clears its title
  // and its popup state. (setActiveAction(nullptr) would leave the popup
  // state set: the pointer passing over a title would then open that menu,
  // and the click meant to open it would close it again.)
  QMenuBar* bar = menuBar();
  if (bar->activeAction() || bar->hasFocus()) {
    QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
    QCoreApplication::sendEvent(bar, &out);
  }
  View()->setFocus(Qt::OtherFocusReason);
}

CMainFrame::CMainFrame(QWidget* parent)
    : CHostFrame(parent),
      standard_(new QToolBar("Standard", this)),
      interface_(new QToolBar("Interface", this)),
      trace_bar_(new QDockWidget("Trace", this)),
      viewer_bar_(new QDockWidget("Birdseye", this)),
      panes_([this](int pane, const std::string& text) {
        Status()->SetPaneTextNow(pane, text.c_str());
      }) {
  the_frame = this;
  setObjectName("MainFrame");
  // Toolbars and dialog bars: the standard toolbar, the interface toolbar
  // beside it and the edit bar after them at the top; the bird's-eye bar
  // and the trace bar below it at the left.
  standard_->setObjectName("StandardBar");
  standard_->setToolButtonStyle(Qt::ToolButtonIconOnly);
  interface_->setToolButtonStyle(Qt::ToolButtonIconOnly);
  interface_->setObjectName("InterfaceBar");
  trace_bar_->setObjectName("TraceBar");
  viewer_bar_->setObjectName("ViewerBar");
  EditBar()->setObjectName("EditBar");
  removeToolBar(EditBar());
  addToolBar(Qt::TopToolBarArea, standard_);
  addToolBar(Qt::TopToolBarArea, interface_);
  addToolBar(Qt::TopToolBarArea, EditBar());
  EditBar()->setAllowedAreas(Qt::TopToolBarArea | Qt::BottomToolBarArea);
  EditBar()->hide();
  for (QDockWidget* d : {viewer_bar_, trace_bar_}) {
    d->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    d->setWidget(new QWidget(d));
    d->widget()->setMinimumSize(120, 80);
    addDockWidget(Qt::LeftDockWidgetArea, d);
  }
  splitDockWidget(viewer_bar_, trace_bar_, Qt::Vertical);
  // The trace bar: filled once after start-up, refreshed by the status
  // update after each engine action while it is shown.
  delete trace_bar_->widget();
  trace_content_ = new CTraceBar(trace_bar_);
  trace_bar_->setWidget(trace_content_);
  SetInitDialogBars([this] { trace_content_->OnInitDialogBar(); });
  panes_.SetTraceBar({[this] { return trace_bar_->isVisible(); },
                      [this] { trace_content_->UpdateViaShift(); },
                      [this] {
                        trace_content_->UpdateDrawModes();
                        trace_content_->SelectCurrentLayer();
                      },
                      [this](bool refill) { trace_content_->UpdateTraceCodes(refill); },
                      [this](bool refill) { trace_content_->UpdateViaCodes(refill); },
                      [this] { trace_content_->UpdateLayers(); }});
  // Status bar: 14 panes.
  for (int i = 0; i < 13; ++i) {
    Status()->SetPaneTextNow(i + 1, kPanes[i].text);
    QLabel* l = Status()->Pane(i + 1);
    if (kPanes[i].width == 3) l->setFrameStyle(QFrame::NoFrame);
    const int room = l->fontMetrics().horizontalAdvance(QString::fromLatin1(kPanes[i].widest)) +
                     2 * l->frameWidth() + (kPanes[i].width == 3 ? 0 : 8);
    Status()->SetPaneWidth(i + 1, std::max(kPanes[i].width, room));
  }
  // Autosave.
  autosave_timer_.setTimerType(Qt::CoarseTimer);
  connect(&autosave_timer_, &QTimer::timeout, this, &CMainFrame::OnAutoSaveTimer);
  autosave_retry_.setSingleShot(true);
  autosave_retry_.setInterval(1000);
  connect(&autosave_retry_, &QTimer::timeout, this, &CMainFrame::OnAutoSaveTimer);
  // The enabled and checked states and the status panes follow on idle.
  update_timer_.setInterval(200);
  connect(&update_timer_, &QTimer::timeout, this, [this] {
    UpdateActions();
    UpdateStatusBar();
    ShowIdleStatus();
  });
  update_timer_.start();
  // The view's own keys.
  View()->SetKeyHandler([this](const QKeyEvent& e) {
    zb_view_keys keys;
    keys.edit_bar_focus = [this] {
      const QWidget* f = focusWidget();
      const QWidget* combo = EditBar()->Combo();
      return f != nullptr && (f == combo || combo->isAncestorOf(f));
    };
    keys.move_cursor_by = [this](int32_t dx, int32_t dy) {
      if (CZbwinView* zv = CZbwinView::Of(View())) {
        zv->MoveCursorBy(dx, dy);
      } else {
        int32_t x, y;
        View()->CursorPos(&x, &y);
        View()->UpdateCursor(0, x + dx, y + dy);
      }
      UpdateStatusBar();
    };
    keys.toggle_layer = [this](int code) { view_toggle_layer(code, [this] { RedrawView(1); }); };
    // The block keys are commands like the menu's: deferred during a wait.
    keys.command = [this](int id) { dispatcher_.dispatch(id, zb_source::accelerator); };
    keys.origin_reset = [] { origin_reset_key(); };
    return view_pretranslate_key(e, keys);
  });
  InstallOwnHandlers();
  zb_menu_traces_install(*this);
  zb_menu_place_install(*this);
  zb_menu_dialogs_install(*this);
  zb_menu_shapes_install(*this);
  zb_menu_file_io_install(*this);
  zb_menu_extdata_install(*this);
  zb_menu_tools_install(*this);
  zb_menu_netlist_install(*this);
  zb_menu_components_install(*this);
  zb_menu_options_install(*this);
  zb_menu_blockio_install(*this);
  zb_menu_swap_install(*this);
  zb_menu_autoroute_install(*this);
  SwitchMenu(MENU_BOARD);
  setWindowTitle(kFrameTitle);
  // When a menu or a dialog closes, the keys go to the view again.
  new focus_keeper(this);
  // Greyed until start-up is complete.
  EnableMenuBar(0);
}

CMainFrame::~CMainFrame() {
  OnDestroy();
  if (the_frame == this) the_frame = nullptr;
}

void CMainFrame::OnDestroy() {
  input_stop = 1;
  autosave_timer_.stop();
  autosave_retry_.stop();
  update_timer_.stop();
}

void CMainFrame::SetBackend(qt_backend* backend) {
  backend_ = backend;
  dispatcher_.SetBackend(backend);
}

void CMainFrame::SetCloseSteps(std::function<void()> save_settings,
                               std::function<bool()> query_close) {
  save_settings_ = std::move(save_settings);
  query_close_ = std::move(query_close);
}

// ---- Title ------------------------------------------------------------------------------

void CMainFrame::OnUpdateFrameTitle(const QString& doc_title, bool modified) {
  setWindowTitle(QString("%1 - %2%3").arg(kFrameTitle, doc_title, modified ? " *" : ""));
}

// ---- Autosave ------------------------------------------------------------------------------

void CMainFrame::SetAutoSave(int on) {
  on = on != 0 ? 1 : 0;
  if (on == autosave_) return;
  if (autosave_) {
    autosave_timer_.stop();
    autosave_retry_.stop();
  } else {
    autosave_timer_.start(static_cast<int>(autosave_period_) * ms_per_second_);
  }
  autosave_ = on;
}

void CMainFrame::SetAutoSaveTime(unsigned seconds) {
  // The period divides nothing but is a timer interval: kept in range.
  seconds = std::clamp<unsigned>(seconds, kAutoSaveMinSeconds, kAutoSaveMaxSeconds);
  if (seconds == autosave_period_) return;
  autosave_period_ = seconds;
  if (autosave_) autosave_timer_.start(static_cast<int>(autosave_period_) * ms_per_second_);
}

void CMainFrame::OnAutoSaveTimer() {
  if (!autosave_) return;
  if (!autosave_ready_ || !autosave_ready_()) return;
  // An engine command runs (a wait, a mode, a box): a save now would end
  // it. Tried again shortly.
  const bool busy =
      (backend_ != nullptr && (backend_->engine_busy() || backend_->queued_commands() > 0)) ||
      engine_mode != MODE_NONE || cmd_finish_get() != nullptr;
  if (busy) {
    autosave_retry_.start();
    return;
  }
  dispatcher_.dispatch(57603, zb_source::program);
}

// ---- Bars -----------------------------------------------------------------------------------

QByteArray CMainFrame::SaveBarState() const { return saveState(kToolbarVersion); }

bool CMainFrame::RestoreBarState(const QByteArray& state) {
  const bool ok = restoreState(state, kToolbarVersion);
  // The edit bar shows only while the engine prompts.
  EditBar()->hide();
  return ok;
}

void CMainFrame::ToggleBar(QWidget* bar) { bar->setVisible(!bar->isVisible()); }

// ---- Views ------------------------------------------------------------------------------------

void CMainFrame::RedrawView(int with_viewer) {
  if (CZbwinView* zv = CZbwinView::Of(View())) {
    zv->Redraw(with_viewer != 0);
    return;
  }
  View()->ScheduleRedraw();
  if (with_viewer) RedrawViewer();
}

void CMainFrame::RedrawViewer() {
  if (viewer_bar_->widget()) viewer_bar_->widget()->repaint();
}

void CMainFrame::OnViewZoomWindow() {
  host_view().view_zoom_state_set(2);
  zoom_window_state_ = 2;
}

void CMainFrame::EndZoomWindow() {
  if (zoom_window_state_ != 2) return;
  if (zoom_to_corners_)
    zoom_to_corners_();
  else if (CZbwinView* zv = CZbwinView::Of(View()))
    zv->ZoomToCorners();
  zoom_window_state_ = 0;
}

// ---- Handlers of the frame's own commands --------------------------------------------------

void CMainFrame::InstallOwnHandlers() {
  CommandDispatcher& d = dispatcher_;
  auto bar_toggle = [this, &d](int id, QWidget* bar) {
    d.SetHandler(
        id, [this, bar] { ToggleBar(bar); }, {}, [bar] { return bar->isVisible(); });
  };
  bar_toggle(59392, standard_);
  bar_toggle(33010, interface_);
  bar_toggle(32890, trace_bar_);
  bar_toggle(32907, viewer_bar_);
  bar_toggle(59393, Status());
  // The view's own commands: zoom, redraw, print and drill.
  for (int id : {32850, 32847, 32848, 32851, 57607, 32923}) {
    d.SetHandler(id, [this, id] {
      if (CZbwinView* zv = CZbwinView::Of(View())) zv->OnCommand(id);
    });
  }
  d.SetHandler(32849, [this] { OnViewZoomWindow(); });
  // File/Print Setup: the platform's page setup dialog; Print uses the page.
  d.SetHandler(57606, [this] { zb_file_print_setup(this); });
  // Units: the status panes follow at once.
  const std::pair<int, int> units[] = {{32987, 1}, {32988, 2}, {32989, 0}};
  for (auto [id, unit] : units) {
    d.SetHandler(id, [this, unit] {
      board_unit_set(unit);
      UpdateStatusBar();
    });
  }
  auto relative = [this] {
    relative_mode_toggle();
    UpdateStatusBar();
  };
  // Ctrl+R switches without asking; the menu item (Tools) asks for the
  // reference point first.
  d.SetHandler(32878, relative);
  // Function keys: during a wait the key goes to the waiting command, as
  // the input pump would post it; otherwise the view hands it to the
  // engine's key pre-processor.
  for (int n = 2; n <= 10; ++n) {
    const int id = n == 10 ? 32927 : 32928 + (n - 2);
    d.SetHandler(id, [this, n] {
      if (backend_ != nullptr && backend_->engine_busy())
        key_post(key_f(n));
      else if (CZbwinView* zv = CZbwinView::Of(View()))
        zv->OnKeyF(n);
      else
        keypre_dispatch(key_f(n));
    });
  }
  // Commands that do nothing.
  for (int id : {32947, 32948, 32993, 32994}) d.SetHandler(id, [] {});
  // Layer items.
  for (int code = -2; code <= 30; ++code) {
    const int id = zb_layer_command_id(code);
    if (id == 0) continue;
    d.SetHandler(
        id, [this, code] { view_toggle_layer(code, [this] { RedrawView(1); }); },
        [code] { return view_is_layer_present(code) != 0; },
        [code] { return view_is_layer_visible(code) != 0; });
  }
}

// ---- Menus -------------------------------------------------------------------------------------

QMenu* CMainFrame::MenuFor(QMenuBar* bar, const QString& path) {
  auto it = menus_.find(path);
  if (it != menus_.end()) return it->second;
  const int slash = path.lastIndexOf('/');
  QMenu* menu;
  if (slash < 0) {
    menu = bar->addMenu(path);
  } else {
    menu = MenuFor(bar, path.left(slash))->addMenu(path.mid(slash + 1));
  }
  connect(menu, &QMenu::aboutToShow, this, &CMainFrame::UpdateActions);
  menus_[path] = menu;
  return menu;
}

void CMainFrame::BuildMenus(uint8_t editor) {
  for (QAction* a : window_actions_) {
    removeAction(a);
    delete a;
  }
  window_actions_.clear();
  actions_.clear();
  menus_.clear();
  // setMenuBar deletes the old bar with its menus and actions.
  auto* bar = new QMenuBar(this);
  bar->setObjectName("MenuBar");
  if (editor == ED_BOARD) {
    for (const char* m : kBoardMenus) MenuFor(bar, m);
  } else {
    for (const char* m : kShapeMenus) MenuFor(bar, m);
  }
  for (const zb_cmd& c : zb_command_table()) {
    if ((c.editors & editor) == 0 || (c.flags & (CF_LAYER | CF_RECENT)) != 0 || c.relay != 0)
      continue;
    const bool in_menu = c.menu[0] != 0;
    if (!in_menu && c.key[0] == 0) continue;
    QAction* a;
    if (in_menu) {
      QMenu* menu = MenuFor(bar, c.menu);
      if ((c.flags & CF_SEP) != 0 && !menu->actions().isEmpty()) menu->addSeparator();
      a = menu->addAction(c.text);
    } else {
      a = new QAction(c.text, this);
      addAction(a);
      window_actions_.push_back(a);
    }
    a->setObjectName(QString("cmd%1").arg(c.id));
    if (c.key[0] != 0) {
      a->setShortcut(QKeySequence(c.key, QKeySequence::PortableText));
      a->setShortcutContext(Qt::WindowShortcut);
    }
    if (c.tip[0] != 0) a->setStatusTip(c.tip);
    if (c.rule == zb_rule::checked) a->setCheckable(true);
    const int id = c.id;
    connect(a, &QAction::triggered, this,
            [this, id] { dispatcher_.dispatch(id, zb_source::menu); });
    actions_[id] = a;
  }
  setMenuBar(bar);
}

void CMainFrame::BuildToolbar(QToolBar* bar, int resource) {
  for (auto it = buttons_.begin(); it != buttons_.end();) {
    if (bar->actions().contains(it->second))
      it = buttons_.erase(it);
    else
      ++it;
  }
  bar->clear();
  QStyle* st = style();
  for (const zb_cmd& c : zb_command_table()) {
    if (c.toolbar != resource) continue;
    if ((c.flags & CF_SEP) != 0 && !bar->actions().isEmpty()) bar->addSeparator();
    QAction* a = bar->addAction(c.text);
    a->setObjectName(QString("btn%1").arg(c.id));
    a->setToolTip(c.tip);
    a->setStatusTip(c.tip);
    switch (c.relay) {
      case 57600:
        a->setIcon(st->standardIcon(QStyle::SP_FileIcon));
        break;
      case 57601:
        a->setIcon(st->standardIcon(QStyle::SP_DialogOpenButton));
        break;
      case 57603:
        a->setIcon(st->standardIcon(QStyle::SP_DialogSaveButton));
        break;
      case 57669:
        a->setIcon(st->standardIcon(QStyle::SP_DialogHelpButton));
        break;
      default:
        a->setIcon(button_icon(button_label(c.id)));
        break;
    }
    const int id = c.id;
    connect(a, &QAction::triggered, this,
            [this, id] { dispatcher_.dispatch(id, zb_source::toolbar); });
    buttons_[id] = a;
  }
}

void CMainFrame::BuildLayerMenu() {
  QMenu* view = TopMenu(1);
  if (view == nullptr) return;
  for (int code = -2; code <= 30; ++code) {
    auto it = actions_.find(zb_layer_command_id(code));
    if (it == actions_.end()) continue;
    view->removeAction(it->second);
    delete it->second;
    actions_.erase(it);
  }
  if (menu_id_ != MENU_BOARD) return;
  const int count = layer_count();
  bool first = true;
  for (int p = 0; p < count; ++p) {
    char name[80];
    if (layer_pos_name(p, name, sizeof name) == -1) break;
    int code;
    QString text = QString::fromLatin1(name);
    if (p == 0) {
      code = -1;
      text += "\tT";
    } else if (p == count - 1) {
      code = -2;
      text += "\tB";
    } else {
      code = p;
      if (p < 11) text += QString("\t%1").arg(p % 10);
    }
    if (first) view->addSeparator();
    first = false;
    const int id = zb_layer_command_id(code);
    QAction* a = view->addAction(text);
    a->setObjectName(QString("cmd%1").arg(id));
    a->setCheckable(true);
    a->setStatusTip("Show or hide the layer");
    connect(a, &QAction::triggered, this,
            [this, id] { dispatcher_.dispatch(id, zb_source::menu); });
    actions_[id] = a;
  }
  UpdateActions();
}

void CMainFrame::SetRecentFiles(const QStringList& files) {
  recent_ = files.mid(0, 4);
  for (int i = 0; i < 4; ++i) {
    auto it = actions_.find(cmd::FILE_MRU1 + i);
    if (it == actions_.end()) continue;
    delete it->second;
    actions_.erase(it);
  }
  QAction* exit = Action(cmd::APP_EXIT);
  if (menu_id_ != MENU_BOARD || exit == nullptr || recent_.isEmpty()) return;
  QMenu* file = TopMenu(0);
  // Between the last separator before Exit and Exit: the files, then a
  // separator of their own.
  const QList<QAction*> items = file->actions();
  const qsizetype at = items.indexOf(exit);
  QAction* before = at > 0 && items[at - 1]->isSeparator() ? items[at - 1] : exit;
  for (int i = 0; i < recent_.size(); ++i) {
    const int id = cmd::FILE_MRU1 + i;
    auto* a =
        new QAction(QString("&%1 %2").arg(i + 1).arg(QString(recent_[i]).replace("&", "&&")), file);
    a->setObjectName(QString("cmd%1").arg(id));
    a->setStatusTip("Open this design");
    connect(a, &QAction::triggered, this,
            [this, id] { dispatcher_.dispatch(id, zb_source::menu); });
    file->insertAction(before, a);
    actions_[id] = a;
  }
  file->insertSeparator(before);
  UpdateActions();
}

void CMainFrame::SwitchMenu(int menu_id) {
  if (menu_id != MENU_BOARD && menu_id != MENU_SHAPE) return;
  const bool first = menu_id_ == 0;
  const uint8_t editor = menu_id == MENU_BOARD ? ED_BOARD : ED_SHAPE;
  dispatcher_.SetEditor(editor);
  BuildMenus(editor);
  if (menu_id == MENU_SHAPE) {
    if (!first && menu_id_ == MENU_BOARD) {
      board_trace_bar_ = trace_bar_->isVisible();
      board_standard_ = standard_->isVisible();
      board_interface_ = interface_->isVisible();
    }
    BuildToolbar(standard_, MENU_SHAPE);
    trace_bar_->hide();
    interface_->hide();
    standard_->setVisible(shape_standard_);
  } else {
    if (!first && menu_id_ == MENU_SHAPE) {
      shape_standard_ = standard_->isVisible();
      standard_->setVisible(board_standard_);
      trace_bar_->setVisible(board_trace_bar_);
      interface_->setVisible(board_interface_);
    }
    BuildToolbar(standard_, MENU_BOARD);
    BuildToolbar(interface_, TOOLBAR_INTERFACE);
  }
  menu_id_ = menu_id;
  if (menu_id == MENU_BOARD) {
    BuildLayerMenu();
    SetRecentFiles(recent_);
  }
  if (!commands_enabled_) EnableMenuBar(0);
  UpdateActions();
}

void CMainFrame::EnableMenuBar(int enable) {
  if (enable) startup_done_ = true;
  for (QAction* a : menuBar()->actions()) a->setEnabled(enable != 0);
  commands_enabled_ = enable != 0;
  dispatcher_.SetCommandsEnabled(commands_enabled_);
  UpdateActions();
}

QMenu* CMainFrame::TopMenu(int index) const {
  const QList<QAction*> tops = menuBar()->actions();
  if (index < 0 || index >= tops.size()) return nullptr;
  return tops[index]->menu();
}

QAction* CMainFrame::Action(int id) const {
  auto it = actions_.find(id);
  return it == actions_.end() ? nullptr : it->second;
}

QAction* CMainFrame::ButtonAction(int id) const {
  auto it = buttons_.find(id);
  return it == buttons_.end() ? nullptr : it->second;
}

void CMainFrame::UpdateActions() {
  for (auto& [id, a] : actions_) {
    a->setEnabled(dispatcher_.IsEnabled(id));
    if (a->isCheckable()) a->setChecked(dispatcher_.IsChecked(id));
  }
  for (auto& [id, a] : buttons_) a->setEnabled(dispatcher_.IsEnabled(id));
}

// ---- Status bar ----------------------------------------------------------------------------

void CMainFrame::UpdateStatusBar() {
  int32_t x, y;
  View()->CursorPos(&x, &y);
  panes_.UpdateStatusBar(x, y, shape_active_ && shape_active_());
}

void CMainFrame::ShowIdleStatus() { panes_.ShowIdleStatus(Status()->PaneText(0).toStdString()); }

// ---- Close -----------------------------------------------------------------------------------

void CMainFrame::closeEvent(QCloseEvent* event) {
  // No close while start-up runs.
  if (!startup_done_) {
    event->ignore();
    return;
  }
  // Every close leaves the shape editor the way its File/Exit does, so that
  // no shape edit is lost.
  if (menu_id_ == MENU_SHAPE && dispatcher_.HasHandler(32909)) {
    dispatcher_.dispatch(32909, zb_source::program);
  }
  cmd_finish_call();
  // A selective net display ends and the display flags it saved come back
  // before the settings are saved, so they are saved as the user set them.
  disp_net_end();
  if (save_settings_) save_settings_();
  if (query_close_ && !query_close_()) {
    event->ignore();
    return;
  }
  autosave_timer_.stop();
  autosave_retry_.stop();
  update_timer_.stop();
  event->accept();
}
