/*
 * Runs the menu commands that ask in a dialog and then act on traces, polygons and nets in the
 * board view. Where a net can be taken from the screen, DoModal returns the pick button's id, the
 * pick runs in the view, and the same dialog object gets the net's name and is shown again. Trace
 * mode and the layer keys are taken in pairs, so the loops leave by break where something still
 * has to be released. The command finish callback is shared state: the modify and polygon commands
 * end through it while it is their own, and directly otherwise. The install function at the end
 * ties the commands to the frame's dispatcher.
 */
#include "frontend/zb_menu_dialogs.h"

#include <algorithm>
#include <string>

#include "engine/db/design.h"
#include "engine/db/nets.h"
#include "engine/db/sizes.h"
#include "engine/db/tech.h"
#include "engine/db/trc.h"
#include "engine/disp/draw.h"
#include "engine/edit/poly_edit.h"
#include "engine/edit/pour.h"
#include "engine/edit/trace_edit.h"
#include "engine/edit/trc_change.h"
#include "engine/ui/engine_dialogs.h"
#include "engine/ui/modes.h"
#include "engine/ui/picks.h"
#include "engine/ui/point_input.h"
#include "engine/ui/poly_mode.h"
#include "engine/ui/trace_mode.h"
#include "frontend/dlg_net.h"
#include "frontend/dlg_small.h"
#include "frontend/dlg_trace.h"
#include "frontend/zb_engine_cmds.h"
#include "frontend/zb_frame.h"
#include "frontend/zb_menus.h"
#include "host/backend.h"
#include "host/gfx.h"
#include "host/status.h"
#include "libs/rtl/basetypes.h"
#include "msg_ids.h"

namespace {

// The wait cursor for the length of a scope.
struct wait_cursor {
  wait_cursor() { host_view().wait_cursor_begin(); }
  ~wait_cursor() { host_view().wait_cursor_end(); }
  // A copy would run the destructor a second time and end the wait cursor twice for one begin.
  wait_cursor(const wait_cursor&) = delete;
  wait_cursor& operator=(const wait_cursor&) = delete;
};

// Lets the picked polygon go: through the finish callback the pick set,
// else directly.
void polygon_let_go() {
  if (cmd_finish_get() == poly_vertex_edit_end)
    cmd_finish_call();
  else
    poly_vertex_edit_end();
}

// A number without a net record gives an empty string, so callers can pass the result on without a
// null check.
std::string net_name(uint32_t net) {
  const net_rec* n = net_by_number(net);
  return n ? std::string(n->name) : std::string();
}

// The pick radius of Traces/Change: half the widest trace in use (rounded
// up), at least one grid step.
int32_t change_pick_radius() { return std::max<int32_t>((trc_max_width() + 1) / 2, grid_size); }

}  // namespace

// ---- Traces/Change ---------------------------------------------------------------------------

void traces_change_pick_loop(QWidget* parent) {
  stat_refresh();
  layer_keys_bind();
  int32_t x = 0, y = 0;
  while (get_point(MSG_CHANGE_TRACE_PICK, &x, &y) != POINT_CANCEL) {
    // The mask takes polygons out of the pick. Radius and layer are read again for each point, so
    // a changed grid, trace width or current layer counts from the next pick.
    trc_handle* h = trc_pick(x, y, change_pick_radius(), grid_size, cur_layer, TRC_ALL & ~TRC_POLY);
    // A miss leaves no handle to free and simply asks for the next point.
    if (!h) continue;
    // Only the low six bits of the code go to the dialog, giving 0 to 63: a stored 0x45 is shown
    // as 5.
    CChangeTraceDlg dlg(h->rec->code & 0x3F, h->rec->flags & TRC_VARIABLE, parent);
    if (dlg.DoModal() == ID_OK) trc_code_type_set(h, dlg.Code(), dlg.Type());
    // The handle is released after OK and after Cancel alike; it must stay valid until
    // trc_code_type_set has used it.
    trc_handle_free(h);
  }
  layer_keys_unbind();
}

void traces_change_in_mode(QWidget* parent) {
  CSelectTraceDlg dlg(parent);
  if (dlg.DoModal() == CSelectTraceDlg::IDC_SELECT) traces_change_pick_loop(parent);
}

void traces_change_command(QWidget* parent) {
  // A refused mode returns at once, because trace_mode_exit may only pair with a successful enter.
  if (!trace_mode_enter()) return;
  traces_change_in_mode(parent);
  trace_mode_exit();
}

// ---- Traces/Modify ---------------------------------------------------------------------------

void traces_modify_in_mode(QWidget* parent) {
  CModifyTracesDlg dlg(parent);
  trc_modify_enter();
  while (dlg.DoModal() == CModifyTracesDlg::IDC_FROM_SCREEN) {
    const uint32_t net = zb_pick_net(MSG_NET_NAME_OR_PICK);
    // Leaves the loop rather than the function, so the exit steps below still run after a
    // cancelled pick.
    if (net == NO_NET) break;
    dlg.SetNetName(net_name(net));
  }
  // The finish callback trc_modify_enter set: status and marks off.
  if (cmd_finish_get() == trc_modify_exit)
    cmd_finish_call();
  else
    trc_modify_exit();
}

void traces_modify_command(QWidget* parent) {
  if (!trace_mode_enter()) return;
  traces_modify_in_mode(parent);
  trace_mode_exit();
}

// ---- Traces/Polygon --------------------------------------------------------------------------

void polygon_new_command(QWidget* parent) {
  CCreatePolygonDlg dlg(parent);
  for (;;) {
    const int result = dlg.DoModal();
    if (result == CCreatePolygonDlg::IDC_SELECT_NET) {
      const uint32_t net = zb_pick_net(MSG_PICK_POLYGON_NET);
      if (net == NO_NET) return;
      dlg.SetNetName(net_name(net));
      continue;
    }
    if (result != ID_OK) return;
    stat_refresh();
    layer_keys_bind();
    // Zero means no outline was kept: nothing is poured and the command ends after the cleanup.
    // Otherwise the dialog comes back for another polygon.
    const int kept = poly_enter(1);
    if (kept) {
      wait_cursor busy;
      // The pour takes the fill distance before the fill pattern.
      poly_create(dlg.Net(), dlg.Code(), dlg.FillPattern() ? dlg.FillDistance() : 0,
                  dlg.FillPattern(), dlg.MinClearance(), dlg.Thermal());
    }
    // Stands before the test of kept so that both ways out release the keys.
    layer_keys_unbind();
    gfx_flush();
    if (!kept) return;
  }
}

void polygon_change_command(QWidget* parent) {
  CVerticesEditDlg vertices(parent);
  if (!poly_pick()) return;
  trc_handle* polygon = poly_picked();
  if (!polygon) {
    polygon_let_go();
    return;
  }
  CChangePolygonDlg dlg(polygon, parent);
  if (dlg.DoModal() == ID_OK) {
    switch (dlg.Action()) {
      case CChangePolygonDlg::ACTION_CHANGE: {
        wait_cursor busy;
        // Outline and polygon are erased while the old settings still apply; once these are
        // replaced, the erase could no longer match what is on the screen.
        poly_outline_erase();
        trc_erase(polygon, 0);
        poly_settings_set(polygon, dlg.Net(), dlg.Code(),
                          dlg.FillPattern() ? dlg.FillDistance() : 0, dlg.FillPattern(),
                          dlg.MinClearance(), dlg.Thermal());
        trc_draw(polygon, 0);
        break;
      }
      case CChangePolygonDlg::ACTION_DELETE_ISLANDS:
        poly_edit_word_set(polygon);
        poly_delete_islands();
        break;
      case CChangePolygonDlg::ACTION_EDIT_VERTICES:
        poly_edit_word_set(polygon);
        poly_vertex_edit();
        // Each button closes the dialog, so it is shown again after every edit. Add, for example,
        // returns IDC_ADD, runs poly_vertex_add and loops; OK or a last button of ID_CANCEL ends
        // it.
        while (vertices.DoModal() != ID_OK && vertices.LastButton() != ID_CANCEL) {
          switch (vertices.LastButton()) {
            case CVerticesEditDlg::IDC_MOVE:
              poly_vertex_move();
              break;
            case CVerticesEditDlg::IDC_ADD:
              poly_vertex_add();
              break;
            case CVerticesEditDlg::IDC_DELETE:
              poly_vertex_delete();
              break;
            default:
              break;
          }
        }
        cmd_finish_call();
        break;
      default:
        break;
    }
  }
  polygon_let_go();
  gfx_flush();
}

void polygon_update_single_command() {
  while (poly_pick()) {
    trc_handle* polygon = poly_picked();
    if (!polygon) break;
    // Lives for one pass, so the normal cursor is back before the next poly_pick.
    wait_cursor busy;
    poly_outline_erase();
    trc_erase(polygon, 0);
    poly_refill(polygon);
    trc_draw(polygon, 0);
    gfx_flush();
  }
  polygon_let_go();
}

// ---- Netlist/Powerplanes ---------------------------------------------------------------------

void netlist_powerplanes_command(QWidget* parent) {
  CPowerplanesDlg dlg(parent);
  while (dlg.DoModal() == CPowerplanesDlg::IDC_SELECT) {
    const uint32_t net = zb_pick_net(MSG_PICK_NET);
    if (net == NO_NET) break;
    dlg.SetNetName(net_name(net));
  }
}

// ---- Tools/Info ------------------------------------------------------------------------------

void info_net_status_command() {
  stat_refresh();
  layer_keys_bind();
  uint32_t net = NO_NET;
  for (;;) {
    // A result of 1 ends the loop and 0 means a net was found; any other value shows nothing and
    // asks again.
    const int r = net_pick(MSG_PICK_NET, &net);
    if (r == 1) break;
    if (r == 0) net_info_dialog(static_cast<int>(net));
  }
  layer_keys_unbind();
}

// ---- Installing --------------------------------------------------------------------------------

void zb_menu_dialogs_install(CMainFrame& frame) {
  CommandDispatcher& d = frame.Dispatcher();
  // The handlers keep a copy of this pointer, so the frame must outlive them.
  QWidget* parent = &frame;
  d.SetHandler(32776, [parent] { traces_change_command(parent); });
  d.SetHandler(33004, [parent] { traces_modify_command(parent); });
  d.SetHandler(32833, [parent] { polygon_new_command(parent); });
  d.SetHandler(32841, [parent] { polygon_change_command(parent); });
  d.SetHandler(32892, [] { polygon_update_single_command(); });
  d.SetHandler(32997, [] { item_info(); });
  d.SetHandler(32996, [] { board_status_dialog(); });
  d.SetHandler(32999, [] { info_net_status_command(); });
  d.SetHandler(32816, [parent] { netlist_powerplanes_command(parent); });
  d.SetHandler(32808, [parent] {
    CChamferCornersDlg dlg(parent);
    if (dlg.DoModal() == ID_OK) trc_chamfer();
  });
  d.SetHandler(32971, [parent] {
    CHighlightNetDlg dlg(parent);
    dlg.DoModal();
  });
  d.SetHandler(32982, [parent] {
    CActiveLayersDlg dlg(parent);
    dlg.DoModal();
  });
}
