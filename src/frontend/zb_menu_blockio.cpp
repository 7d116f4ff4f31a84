// The Block menu's file commands: Block/Export writes a block the user
// draws to a block file, Block/Import brings one into the design as a
// floating copy that the user puts down (engine/ui/block_file_cmd.h).
#include "engine/ui/block_file_cmd.h"
#include "engine/ui/modes.h"
#include "frontend/zb_engine_cmds.h"
#include "frontend/zb_frame.h"
#include "frontend/zb_menus.h"

namespace {

// One round of the export: a pending block operation ended, block mode
// entered, then a block drawn and written. Nonzero when the command is to
// run again.
int block_export_round() {
  const zb_block_calls& calls = zb_block_calls_get();
  if (cmd_finish_get() == calls.mode_exit) cmd_finish_call();
  if (calls.mode_enter() != 1) return 0;
  return block_export();
}

}  // namespace

void zb_menu_blockio_install(CMainFrame& frame) {
  CommandDispatcher& d = frame.Dispatcher();
  // Block/Export: the design does not change, so nothing is repainted.
  d.SetHandler(32862, [] { zb_repeat(block_export_round); });
  // Block/Import: from a fresh block in block mode, as Block/Copy; the
  // block stays pending afterwards (Continue, Undo). The whole view is
  // drawn again, the bird's-eye view with it.
  d.SetHandler(32861, [&frame] {
    zb_run_block_command(block_import);
    frame.RedrawView(1);
  });
}
