// The commands of the net dialogs: the Netlist menu's Load, Lists and Properties,
// Tools/View nets and the Route net dialog's loop. Each shows its dialog in a
// loop: a pick button ends the dialog, the pick runs in the view, its result
// goes into the dialog, which is shown again.
#include <QApplication>

#include "engine/checks/net_compare.h"
#include "engine/db/cmp.h"
#include "engine/db/host_glue.h"
#include "engine/db/nets.h"
#include "engine/edit/edit_cmds.h"
#include "engine/edit/net_props.h"
#include "engine/ui/component_mode.h"
#include "engine/ui/netlist_mode.h"
#include "frontend/dlg_check.h"
#include "frontend/dlg_net2.h"
#include "frontend/zb_engine_cmds.h"
#include "frontend/zb_frame.h"
#include "frontend/zb_menus.h"
#include "host/backend.h"
#include "host/prompts.h"
#include "host/pump.h"
#include "libs/rtl/basetypes.h"
#include "msg_ids.h"

namespace {

std::string name_of(uint32_t net) {
  const net_rec* r = net_by_number(net);
  return r ? std::string(r->name) : std::string();
}

}  // namespace

int zb_route_net_dialog(QWidget* parent) {
  CRouteNetDlg dlg(parent);
  for (;;) {
    const int result = dlg.DoModal();
    if (result != CRouteNetDlg::IDC_FROM_SCREEN) return result == ID_OK ? 1 : 0;
    // Every picked net gets the routing mark until a pick is cancelled.
    int picked = 0;
    for (;;) {
      const uint32_t net = zb_pick_net(MSG_NET_NAME_OR_PICK);
      if (net == NO_NET) break;
      net_route_marks_set({{net, true}});
      ++picked;
    }
    if (picked == 0) return 0;
  }
}

void zb_netlist_lists_command(QWidget* parent) {
  CNetlistListsDlg dlg(parent);
  while (dlg.DoModal() == CNetlistListsDlg::IDC_SINGLE_CMP) {
    const cmp_rec* c = cmp_pick();
    if (!c) return;
    dlg.SetComponentName(c->name);
  }
}

void zb_net_properties_command(QWidget* parent) {
  CNetPropertiesDlg dlg(parent);
  while (dlg.DoModal() == CNetPropertiesDlg::IDC_SELECT_NET) {
    const uint32_t net = zb_pick_net(MSG_PICK_NET);
    if (net == NO_NET) return;
    dlg.SetNet(name_of(net));
  }
}

int zb_view_selective_net_dialog() {
  CViewSelectiveNetDlg dlg(QApplication::activeWindow());
  for (;;) {
    const int result = dlg.DoModal();
    if (result != CViewSelectiveNetDlg::IDC_FROM_SCREEN) return result;
    const uint32_t net = zb_pick_net(MSG_PICK_NET);
    if (net == NO_NET) return ID_CANCEL;
    dlg.net_name = name_of(net);
  }
}

// One pick loop of the netlist editor in its mode: 1 when it ran and the
// dialog is to be shown again, 0 when the mode was refused (another mode's
// loop runs) or the input was cancelled by a window command.
static int netlist_pick_loop(int (*loop)()) {
  if (!zb_run_mode_command(netlist_mode_enter, loop, nullptr)) return 0;
  return input_cancelled() ? 0 : 1;
}

void zb_netlist_create_command(QWidget* parent) {
  CCreateNetDlg dlg(parent);
  while (dlg.DoModal() == CCreateNetDlg::IDC_ADD_PINS)
    if (!netlist_pick_loop(netlist_pins_add)) return;
}

void zb_netlist_edit_command(QWidget* parent) {
  CEditNetDlg dlg(parent);
  for (;;) {
    const int result = dlg.DoModal();
    if (result == CEditNetDlg::IDC_ADD_PINS) {
      if (!netlist_pick_loop(netlist_pins_add)) return;
    } else if (result == CEditNetDlg::IDC_DELETE_PINS) {
      if (!netlist_pick_loop(netlist_pins_remove)) return;
    } else if (result == CEditNetDlg::IDC_FROM_SCREEN) {
      const uint32_t net = zb_pick_net(MSG_PICK_NET);
      if (net == NO_NET) return;
      dlg.net_name = name_of(net);
    } else {
      return;
    }
  }
}

void zb_netlist_compare_command() {
  if (net_compare_cmd() != 0) return;
  if (net_compare_identical()) {
    msgbox_warning(message_text(MSG_NETLISTS_IDENTICAL));
    return;
  }
  const std::string path = net_compare_report_path();
  const std::string question =
      message_fmt(MSG_NETLISTS_DIFFER, path) + "\n\n" + DLG_VIEW_LOG_QUESTION;
  if (msgbox_yes_no(question.c_str()) == ID_YES) text_view(path.c_str());
}

void zb_menu_netlist_install(CMainFrame& frame) {
  CommandDispatcher& d = frame.Dispatcher();
  QWidget* parent = &frame;
  // Load: the netlist import (it asks for the file and the default trace
  // code and redraws).
  d.SetHandler(32809, [] { net_import_cmd(1); });
  d.SetHandler(32811, [parent] { zb_net_properties_command(parent); });
  d.SetHandler(32813, [parent] { zb_netlist_lists_command(parent); });
  // Create, Edit and Compare: the netlist editor and the comparison.
  netlist_editor_calls_set({netlist_create_net, netlist_set_net});
  d.SetHandler(32814, [parent] { zb_netlist_create_command(parent); });
  d.SetHandler(33001, [parent] { zb_netlist_edit_command(parent); });
  d.SetHandler(32817, [] { zb_netlist_compare_command(); });
}
