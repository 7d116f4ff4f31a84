// Tools/Pin & Gate swap: the swap command with its dialog. The command
// starts first; after OK the chosen method runs (the interactive gate or pin
// swap, or the automatic run), and the command ends whatever the result.
#include "engine/edit/swap.h"
#include "engine/ui/modes.h"
#include "engine/ui/swap_cmd.h"
#include "frontend/dlg_swap.h"
#include "frontend/zb_frame.h"
#include "frontend/zb_menus.h"
#include "host/backlog.h"

namespace {

// The design-log entry of a command that swapped pins or gates.
constexpr int kLogSwapped = 21;

}  // namespace

int zb_pin_gate_swap_command(QWidget* parent) {
  if (!swap_begin()) return 0;
  CPinGateSwapDlg dlg(parent);
  int ran = 0;
  if (dlg.DoModal() == ID_OK) {
    const uint64_t before = swap_exchanges_made();
    switch (dlg.method) {
      case CPinGateSwapDlg::METHOD_GATES:
        gate_swap();
        break;
      case CPinGateSwapDlg::METHOD_PINS:
        pin_swap();
        break;
      default:
        swap_auto();
        break;
    }
    // Logged only when something was exchanged.
    if (swap_exchanges_made() != before) design_log_entry(kLogSwapped);
    ran = 1;
  }
  cmd_finish_call();
  return ran;
}

void zb_menu_swap_install(CMainFrame& frame) {
  CMainFrame* f = &frame;
  frame.Dispatcher().SetHandler(32795, [f] { zb_pin_gate_swap_command(f); });
}
