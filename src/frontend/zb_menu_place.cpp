// The Block, Components and Texts menus' handlers that start engine
// commands: the block commands on the engine's block, component edit mode
// (move, drag, delete), gluing, the component texts, and the board text
// commands in text mode. (Commands that open the component dialogs are
// installed with those dialogs.)
#include "engine/ui/cmp_text_move.h"
#include "engine/ui/component_mode.h"
#include "engine/ui/dialog_backend.h"
#include "engine/ui/modes.h"
#include "engine/ui/text_mode.h"
#include "frontend/zb_engine_cmds.h"
#include "frontend/zb_frame.h"
#include "frontend/zb_menus.h"
#include "host/backend.h"
#include "host/prompts.h"

namespace {

// The Options sheet's Block page; -1: no code preselected.
constexpr int kOptionsPageBlock = 3;
constexpr int kNoPreselectedCode = -1;

void warning(const char* text) {
  host_ui().message_box(msgbox_kind::warning, text, MSGBOX_CAPTION);
}

// Whether a block operation is pending: block mode's finish callback is
// the current one.
bool block_pending() { return cmd_finish_get() == zb_block_calls_get().mode_exit; }

// The command run again as long as it answers nonzero, as a plain function.
template <int (*Command)()>
int repeated() {
  return zb_repeat(Command);
}

// A text command: in text mode, one text after another until the user
// cancels; the mode ends through its finish callback.
template <int (*Command)()>
void text_command() {
  zb_run_mode_command(text_mode_enter, repeated<Command>, nullptr);
}

}  // namespace

void zb_menu_place_install(CMainFrame& frame) {
  CommandDispatcher& d = frame.Dispatcher();

  // ---- Block ----
  const struct {
    int id;
    int (*zb_block_calls::*operation)();
  } block_ops[] = {
      {32855, &zb_block_calls::move},
      {32856, &zb_block_calls::erase},
      {32857, &zb_block_calls::copy},
  };
  for (const auto& b : block_ops) {
    auto operation = b.operation;
    d.SetHandler(b.id, [&frame, operation] {
      zb_run_block_command(zb_block_calls_get().*operation);
      frame.RedrawViewer();
    });
  }
  // Continue and Undo act on the pending block; without one they say so.
  // Enabled while a pending block is not empty. The enabled states are
  // asked several times a second, also while a block is being drawn: the
  // test asked says nothing (block_usable), so the prompt stays on the
  // status line.
  auto block_defined = [] { return block_pending() && zb_block_calls_get().defined() != 0; };
  d.SetHandler(
      32858,
      [] {
        if (!block_pending()) {
          warning("Unable to continue block");
          return;
        }
        const zb_block_calls& b = zb_block_calls_get();
        if (b.mode_enter() == 1) b.resume();
      },
      block_defined);
  d.SetHandler(
      32860,
      [&frame] {
        if (!block_pending()) {
          warning("Unable to undo block");
          return;
        }
        zb_block_calls_get().undo();
        if (block_pending()) cmd_finish_call();
        frame.RedrawViewer();
      },
      block_defined);
  d.SetHandler(32859,
               [] { engine_dialogs().dlg_options_sheet(kOptionsPageBlock, kNoPreselectedCode); });

  // ---- Components ----
  d.SetHandler(32822, [] {
    zb_run_mode_command(component_mode_enter, component_move, component_mode_exit);
  });
  d.SetHandler(32825, [] {
    zb_run_mode_command(component_mode_enter, component_drag, component_mode_exit);
  });
  d.SetHandler(32823, [] {
    zb_run_mode_command(component_mode_enter, repeated<component_delete>, component_mode_exit);
  });
  d.SetHandler(32826, [] { component_glue(); });
  d.SetHandler(32991, [] { cmp_text_move_any(); });
  d.SetHandler(32827, [] { zb_repeat(zb_block_calls_get().move_cmps); });

  // ---- Texts ----
  d.SetHandler(32829, [] { text_command<text_new>(); });
  d.SetHandler(32830, [] { text_command<text_move>(); });
  d.SetHandler(32831, [] { text_command<text_delete>(); });
  d.SetHandler(32832, [] { text_command<text_change>(); });
}
