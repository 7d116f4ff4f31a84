// The commands that open the Options sheet, and the main frame's showing of
// it (the remembered page).
#include "engine/ui/dialog_backend.h"
#include "frontend/dlg_options.h"
#include "frontend/zb_frame.h"
#include "frontend/zb_menus.h"

namespace {
constexpr int kNoPreselectedCode = -1;
}  // namespace

int CMainFrame::ShowOptionsSheet(int start_page, int code) {
  return options_sheet_show(this, start_page, code, &last_options_page, [this] { RedrawView(1); });
}

void CMainFrame::OnToolsOptions() {
  engine_dialogs().dlg_options_sheet(last_options_page, kNoPreselectedCode);
}

void zb_menu_options_install(CMainFrame& frame) {
  CommandDispatcher& d = frame.Dispatcher();
  d.SetHandler(cmd::OPTIONS, [&frame] { frame.OnToolsOptions(); });
  d.SetHandler(cmd::TRACES_LAYERS,
               [] { engine_dialogs().dlg_options_sheet(OPT_PAGE_COLORS, kNoPreselectedCode); });
}
