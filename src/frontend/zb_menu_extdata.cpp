// File/Import/Ext. data file, File/Export/Design rules and File/Export/Ext.
// data file: the board exchanged with a mechanical design tool as an IDF
// board file, and the design's technology written as a technology file.
// Each command asks for its file in the engine's file dialog.
#include "engine/edit/ext_data_import.h"
#include "engine/files/ext_data.h"
#include "engine/files/tech_write.h"
#include "frontend/zb_frame.h"
#include "frontend/zb_menus.h"

void zb_menu_extdata_install(CMainFrame& frame) {
  CommandDispatcher& d = frame.Dispatcher();
  d.SetHandler(32800, [] { ext_data_import_cmd(); });
  d.SetHandler(32805, [] { tech_export_cmd(); });
  d.SetHandler(32806, [] { ext_data_export_cmd(); });
}
