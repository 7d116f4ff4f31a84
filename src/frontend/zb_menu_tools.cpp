/*
 * Connects the Tools menu's command ids to dialogs, pick loops and engine commands.
 * zb_menu_tools_install registers the handlers; some of them open a modal dialog first, and the
 * check and pad stack commands may then go on to a loop of picks in the view. Both loops bind the
 * layer keys before the first pick and unbind them after the last, and a pick that returns 1 is
 * what ends them.
 */
#include "frontend/zb_menu_tools.h"

#include <string>

#include "engine/db/nets.h"
#include "engine/db/pads.h"
#include "engine/edit/pad_stack_tool.h"
#include "engine/ui/board_outline_cmd.h"
#include "engine/ui/modes.h"
#include "engine/ui/picks.h"
#include "engine/ui/point_input.h"
#include "engine/ui/trace_mode.h"
#include "frontend/dlg_check.h"
#include "frontend/dlg_pad.h"
#include "frontend/dlg_small.h"
#include "frontend/zb_frame.h"
#include "frontend/zb_menus.h"
#include "host/gfx.h"
#include "host/prompts.h"
#include "host/status.h"
#include "libs/rtl/basetypes.h"
#include "msg_ids.h"

namespace {

// The refusals of Tools/Pad stack.
constexpr const char* kNoViaType =
    "No via type spans the chosen layers.\nThe via keeps its layers.";
constexpr const char* kNoLayer = "A pad or via needs at least one layer.\nIt keeps its layers.";

// Runs a check dialog and, after "Select >>", the pick loop.
void check_command(CCheckDlgBase& dlg) {
  // The dialog object outlives its modal run, so the pick loop can still call CheckNet on it after
  // it has closed.
  if (dlg.DoModal() == ID_OK && dlg.pick_requested) tools_check_picked_nets(dlg);
}

}  // namespace

void tools_check_picked_nets(CCheckDlgBase& dlg) {
  stat_refresh();
  layer_keys_bind();
  uint32_t net = NO_NET;
  for (;;) {
    const int r = net_pick(MSG_PICK_NET, &net);
    if (r == 1) break;
    if (r != 0 || net == NO_NET) continue;
    const net_rec* n = net_by_number(net);
    if (n) dlg.CheckNet(n->name);
  }
  layer_keys_unbind();
}

void tools_connectivity_check_command(QWidget* parent, std::function<void()> redraw) {
  CConnectivityCheckDlg dlg(parent, std::move(redraw));
  check_command(dlg);
}

void tools_design_rule_check_command(QWidget* parent) {
  CDesignRuleCheckDlg dlg(parent);
  check_command(dlg);
}

void tools_pad_stack_command(QWidget* parent) {
  // The layer switches for the whole design first; "From screen >>" goes on
  // to single pads.
  CEditPadstackDlg edit(parent);
  if (edit.DoModal() != CEditPadstackDlg::IDC_FROM_SCREEN) return;
  stat_refresh();
  layer_keys_bind();
  for (;;) {
    pad_handle* h = nullptr;
    const int r = pad_pick(MSG_PICK_PAD_OR_VIA, &h);
    if (r == 1) break;
    if (r != 0 || !h) continue;
    CSelectLayersDlg dlg(parent, h->pad->mask);
    if (dlg.DoModal() == ID_OK) {
      const int done = padstack_mask_set(h, dlg.Mask());
      if (done == PADSTACK_NO_VIA_TYPE) msgbox_warning(kNoViaType);
      if (done == PADSTACK_EMPTY_MASK) msgbox_warning(kNoLayer);
    }
    // Reached after Cancel and after a refusal too, so a handle that got as far as the dialog is
    // freed once. padstack_mask_set works on the handle, so it cannot be freed earlier.
    pad_handle_free(h);
  }
  layer_keys_unbind();
}

int tools_relative_mode_command() {
  if (relative_mode) {
    relative_mode_toggle();
    return 1;
  }
  int32_t x = 0, y = 0;
  // Asked before the toggle, so that a cancel can return with the mode still off.
  if (get_point(MSG_PICK_REFERENCE_POINT, &x, &y) == POINT_CANCEL) return 0;
  relative_mode_toggle();
  // The point given is the reference, also when it was typed.
  last_point_set(x, y);
  return 1;
}

void zb_menu_tools_install(CMainFrame& frame) {
  CommandDispatcher& d = frame.Dispatcher();
  QWidget* parent = &frame;
  CMainFrame* f = &frame;
  // The handlers keep plain pointers to the frame, so they must not run once it is destroyed. The
  // inner lambda is the redraw handed on to the connectivity dialog.
  d.SetHandler(32792, [f] { tools_connectivity_check_command(f, [f] { f->RedrawView(0); }); });
  d.SetHandler(32793, [parent] { tools_design_rule_check_command(parent); });
  d.SetHandler(32973, [parent] { tools_pad_stack_command(parent); });
  d.SetHandler(32951, [] {
    board_rect_cmd();
    gfx_flush();
  });
  d.SetHandler(32952, [] { board_poly_cmd(); });
  d.SetHandler(32967, [] { board_from_file(); });
  d.SetHandler(32970, [parent] { reference_point_command(parent); });
  d.SetHandler(32985, [parent] {
    CDesignFactorDlg dlg(parent);
    dlg.DoModal();
  });
  d.SetHandler(32972, [] { zb_view_selective_net_dialog(); });
  d.SetHandler(
      32984,
      [f] {
        // The result is not needed here: the status bar is refreshed after a cancel as well.
        tools_relative_mode_command();
        f->UpdateStatusBar();
      },
      {}, [] { return relative_mode != 0; });
}
