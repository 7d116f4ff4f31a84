// The shape editor from the board editor's menus (Shapes/Edit, Copy, Delete
// and List, Tools/Board outline/Edit) and the shape editor's own menu:
// File/Preferences and Exit, View/Info object, the Edit and Place commands
// with the pad and attribute dialogs. Entering the editor switches the frame to the
// shape editor's menu and keeps the board view's visible window; leaving it
// switches back and puts that window back, so the board comes back where
// the user left it rather than where the shape was shown.
#include <QCoreApplication>
#include <QEvent>
#include <QLayout>
#include <QMenuBar>

#include "engine/db/cmp.h"
#include "engine/db/shape.h"
#include "engine/db/shp_geom.h"
#include "engine/edit/shape_editor.h"
#include "engine/ui/component_mode.h"
#include "engine/ui/modes.h"
#include "engine/ui/point_input.h"
#include "engine/ui/shape_mode.h"
#include "frontend/dlg_pad.h"
#include "frontend/dlg_shape.h"
#include "frontend/dlg_shape_info.h"
#include "frontend/qt_view.h"
#include "frontend/zb_cmds.h"
#include "frontend/zb_engine_cmds.h"
#include "frontend/zb_frame.h"
#include "frontend/zb_menus.h"
#include "frontend/zb_view.h"
#include "frontend/zb_viewmap.h"
#include "host/pump.h"
#include "msg_ids.h"

namespace {

// The board view's mapping while the shape editor runs (one copy for the
// whole program).
view_mapping saved_board_view{};
bool board_view_saved = false;

void save_board_window(CMainFrame& frame) {
  saved_board_view = frame.View()->Map();
  board_view_saved = true;
}

// The saved window back into the view and the bird's-eye window repainted.
// The frame's bars may just have changed (the menus switched), so the layout
// settles first and the view has its final size. When the view kept its
// size the saved mapping is put back as it was: fitting the scale again
// would shrink the board a little on every visit of the editor (the fit
// rounds down). A view that changed size gets the saved window fitted to it.
void restore_board_window(CMainFrame& frame) {
  // A menu bar just built for the frame is shown only once the event loop
  // runs; it is shown now, as it would be then, so the view's size is final.
  QMenuBar* bar = frame.menuBar();
  if (!bar->isVisible() && !bar->testAttribute(Qt::WA_WState_ExplicitShowHide)) bar->show();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  if (QLayout* layout = frame.layout()) {
    layout->invalidate();
    layout->activate();
  }
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  CSurfaceView* surface = frame.View();
  CZbwinView* view = CZbwinView::Of(surface);
  if (board_view_saved) {
    view_mapping& m = surface->Map();
    if (surface->width() == saved_board_view.client_w &&
        surface->height() == saved_board_view.client_h) {
      m = saved_board_view;
      if (view) {
        view->Redraw(true);
        view->UpdateScrollBars();
      }
      frame.RedrawViewer();
      return;
    }
    m.visible = saved_board_view.visible;
  }
  if (view) view->Zoom(ZOOM_REFIT);
  frame.RedrawViewer();
}

// The shape editor opened a shape: its menu from now on.
void shape_editor_shown(CMainFrame& frame) { frame.SwitchMenu(MENU_SHAPE); }

void shapes_edit(CMainFrame& frame) {
  save_board_window(frame);
  if (shape_mode_enter() == 0) return;
  if (shape_choose_open() != 0) {
    shape_editor_shown(frame);
    return;
  }
  cmd_finish_call();
  restore_board_window(frame);
}

// The board outline is the shape named "BOARD": taken from the design, or
// loaded from the libraries when the design has none yet.
void board_outline_edit(CMainFrame& frame) {
  save_board_window(frame);
  if (shape_mode_enter() != 1) return;
  static const char kBoard[] = "BOARD";
  if (find_shape(kBoard) == nullptr) shp_find_or_load(kBoard);
  if (shape_edit(kBoard) == 0) {
    // Nothing opened: the editor is left again as a cancelled Shapes/Edit
    // leaves it, so no mode stays on behind the board's menu.
    cmd_finish_call();
    restore_board_window(frame);
    return;
  }
  shape_editor_shown(frame);
}

// Shapes/Copy: the copy dialog until it ends; "From screen >>" lets the
// user pick a component whose shape becomes the source. After OK the shape
// editor opens on the copy.
void shapes_copy(CMainFrame& frame) {
  CShapeCopyDlg dlg(&frame);
  for (;;) {
    const int r = dlg.DoModal();
    if (r == CShapeCopyDlg::IDC_FROM_SCREEN) {
      if (const cmp_rec* c = cmp_pick(); c && c->shape) dlg.SelectLocalShape(c->shape->name);
      continue;
    }
    if (r != ID_OK) return;
    save_board_window(frame);
    if (shape_mode_enter() != 1) return;
    if (shape_edit(dlg.GetNewName().c_str()) == 0) {
      cmd_finish_call();
      restore_board_window(frame);
      return;
    }
    shape_editor_shown(frame);
    return;
  }
}

// Shapes/List: the browser on its own.
void shapes_list(CMainFrame& frame) {
  CShapeListDlg dlg(&frame);
  dlg.DoModal();
}

// The shape editor's commands run only while it shows a shape.
bool editor_on() { return shape_edit_active != 0 && engine_mode == MODE_SHAPE; }

// File/Preferences: "Set origin >>" lets the user point at the new origin
// and shows the same dialog again unless that was cancelled.
void shape_editor_preferences(CMainFrame& frame) {
  if (!editor_on()) return;
  CShapePrefsDlg dlg(&frame);
  for (;;) {
    const int r = dlg.DoModal();
    if (r == CShapePrefsDlg::IDC_SET_ORIGIN) {
      shp_origin_set();
      if (input_cancelled()) return;
      continue;
    }
    if (r == ID_OK) frame.RedrawView(0);
    return;
  }
}

void shape_editor_place_pads(CMainFrame& frame) {
  if (!editor_on()) return;
  CPlacePadsDlg dlg(&frame);
  dlg.DoModal();
}

void shape_editor_attributes(CMainFrame& frame) {
  if (!editor_on()) return;
  CShapeAttributesDlg dlg(&frame);
  if (dlg.DoModal() == ID_OK) shape_edit_modified = 1;
}

// View/Info object: the object under each point the user gives, shown in
// its information dialog while it is marked, until the input is cancelled.
void shape_editor_info(CMainFrame& frame) {
  if (!editor_on()) return;
  int32_t x = 0, y = 0;
  while (get_point(MSG_INFO_PICK_OBJECT, &x, &y) != POINT_CANCEL) {
    int kind = 0;
    void* object = shp_edit_pick(x, y, 31, &kind);
    if (!object) continue;
    switch (kind) {
      case SHAPE_OBJ_ARC: {
        auto* arc = static_cast<shape_arc*>(object);
        shp_arc_mark(arc, 1);
        CShapeArcInfoDlg(arc, &frame).DoModal();
        shp_arc_mark(arc, 0);
        break;
      }
      case SHAPE_OBJ_VERTEX: {
        auto* vertex = static_cast<shape_vertex*>(object);
        shp_vertex_mark(vertex, 1);
        CShapeVertexInfoDlg(vertex, x, y, &frame).DoModal();
        shp_vertex_mark(vertex, 0);
        break;
      }
      case SHAPE_OBJ_PAD: {
        auto* pad = static_cast<shape_pin*>(object);
        shp_pad_mark(pad, 1);
        CShapePadInfoDlg(pad, &frame).DoModal();
        shp_pad_mark(pad, 0);
        break;
      }
      case SHAPE_OBJ_NAME:
        shp_name_mark(1);
        CShapeNameInfoDlg(CShapeNameInfoDlg::IDD_NAME, 1, &frame).DoModal();
        shp_name_mark(0);
        break;
      case SHAPE_OBJ_ALIAS:
        shp_alias_mark(1);
        CShapeNameInfoDlg(CShapeNameInfoDlg::IDD_ALIAS, 0, &frame).DoModal();
        shp_alias_mark(0);
        break;
      default:
        break;
    }
  }
}

void shape_editor_exit(CMainFrame& frame) {
  if (shape_edit_active) {
    frame.SwitchMenu(MENU_BOARD);
    shape_edit_store();
    shape_mode_exit();
    cmd_finish_set(nullptr);
  }
  restore_board_window(frame);
}

}  // namespace

void zb_menu_shapes_install(CMainFrame& frame) {
  CommandDispatcher& d = frame.Dispatcher();
  // ---- Board editor ----
  d.SetHandler(32780, [&frame] { shapes_edit(frame); });
  d.SetHandler(32784, [] { zb_repeat(shp_delete_ask); });
  d.SetHandler(32990, [&frame] { board_outline_edit(frame); });
  d.SetHandler(32782, [&frame] { shapes_copy(frame); });
  d.SetHandler(32786, [&frame] { shapes_list(frame); });
  // ---- Shape editor ----
  d.SetHandler(32909, [&frame] { shape_editor_exit(frame); });
  d.SetHandler(32908, [&frame] { shape_editor_preferences(frame); });
  d.SetHandler(32912, [&frame] { shape_editor_place_pads(frame); });
  d.SetHandler(32902, [&frame] { shape_editor_attributes(frame); });
  d.SetHandler(32898, [&frame] { shape_editor_info(frame); });
  const struct {
    int id;
    int (*command)();
  } commands[] = {
      {32919, shp_edit_move},  {32920, shp_edit_delete}, {32921, shp_edit_change},
      {32910, shp_place_line}, {32911, shp_place_arc},
  };
  for (const auto& c : commands) {
    int (*command)() = c.command;
    d.SetHandler(c.id, [command] { command(); });
  }
}
