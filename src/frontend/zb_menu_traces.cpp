// The Traces menu's handlers that start engine commands: hand routing and
// the trace edit commands in trace mode, layer push, the copper polygon
// delete and refill, and the deletions. (The Traces commands that open
// dialogs are installed with the dialogs, zb_menu_dialogs.cpp.)
#include "engine/edit/pour.h"
#include "engine/edit/via_edit.h"
#include "engine/ui/poly_mode.h"
#include "engine/ui/trace_mode.h"
#include "frontend/zb_engine_cmds.h"
#include "frontend/zb_frame.h"
#include "frontend/zb_menus.h"
#include "host/backend.h"
#include "host/prompts.h"

namespace {

// Traces New, Move, Delete, Continue and Arc: in trace mode, ended by its
// exit function; nothing when another mode is on.
void routing_command(int (*zb_trace_calls::*command)()) {
  const zb_trace_calls& calls = zb_trace_calls_get();
  zb_run_mode_command(calls.mode_enter, calls.*command, calls.mode_exit);
}

}  // namespace

void zb_menu_traces_install(CMainFrame& frame) {
  CommandDispatcher& d = frame.Dispatcher();
  const struct {
    int id;
    int (*zb_trace_calls::*command)();
  } routing[] = {
      {32773, &zb_trace_calls::trace_new},    {32774, &zb_trace_calls::trace_move},
      {32775, &zb_trace_calls::trace_delete}, {32820, &zb_trace_calls::trace_continue},
      {32836, &zb_trace_calls::trace_arc},
  };
  for (const auto& r : routing) {
    auto command = r.command;
    d.SetHandler(r.id, [command] { routing_command(command); });
  }
  // Layer push (also offered by the Tools menu under the same id).
  d.SetHandler(32807, [] { zb_trace_calls_get().layer_push(); });

  // ---- Copper polygons ----
  d.SetHandler(32834, [] { poly_delete(); });
  // Update All, Delete open ends and Delete all traces ask for input
  // before they work (a question, the area dialog and the window's corners,
  // polygons to pick): no wait cursor around them, or the pointer would
  // show busy while the user is asked to point.
  d.SetHandler(32835, [] { poly_update_all(); });

  // ---- Deletions ----
  d.SetHandler(32837, [] { trace_delete_open_ends(); });
  d.SetHandler(32838, [] { zb_repeat(trace_delete_net); });
  d.SetHandler(32839, [&frame] {
    if (trace_delete_all() != 0) frame.RedrawView(1);
  });
  d.SetHandler(32840, [] {
    if (host_ui().message_box(msgbox_kind::yes_no, "Remove unused vias ?", MSGBOX_CAPTION) !=
        ID_YES)
      return;
    zb_wait_cursor wait;
    via_delete_unused();
  });
  d.SetHandler(32981, [] { via_delete_pick(); });
}
