// File/Import and File/Export: the placement and netlist readers, the
// design-rule (technology file) import through its dialog, and the
// placement, netlist and documentation writers. Netlist/Load is the
// netlist import is also Netlist/Load (the Netlist menu).
#include "engine/edit/edit_cmds.h"
#include "engine/files/design_export.h"
#include "frontend/dlg_small.h"
#include "frontend/zb_engine_cmds.h"
#include "frontend/zb_frame.h"
#include "frontend/zb_menus.h"

void zb_menu_file_io_install(CMainFrame& frame) {
  CommandDispatcher& d = frame.Dispatcher();
  // Components: the placement file, then the netlist of the same name.
  d.SetHandler(32797, [] {
    placement_import_cmd();
    net_import_cmd(0);
  });
  d.SetHandler(32798, [] { net_import_cmd(1); });
  d.SetHandler(32799, [&frame] {
    CImportDesignRulesDlg dlg(&frame);
    dlg.DoModal();
  });
  d.SetHandler(32802, [] { placement_export_cmd(); });
  d.SetHandler(32803, [] { netlist_export_cmd(); });
  d.SetHandler(32804, [] { documentation_export_cmd(); });
}
