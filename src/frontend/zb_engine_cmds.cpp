#include "frontend/zb_engine_cmds.h"

#include "engine/db/host_glue.h"
#include "engine/edit/block.h"
#include "engine/ui/block_mode.h"
#include "engine/ui/modes.h"
#include "engine/ui/picks.h"
#include "engine/ui/trace_mode.h"
#include "host/pump.h"
#include "host/status.h"
#include "libs/rtl/basetypes.h"

namespace {

zb_trace_calls engine_trace_calls() {
  return {trace_mode_enter, trace_mode_exit, trace_new, trace_move,
          trace_delete,     trace_continue,  trace_arc, trace_layer_push};
}

zb_block_calls engine_block_calls() {
  return {block_mode_enter, block_mode_exit, block_move,      block_copy,  block_delete,
          block_continue,   block_undo,      block_move_cmps, block_usable};
}

zb_trace_calls trace_calls = engine_trace_calls();
zb_block_calls block_calls = engine_block_calls();

}  // namespace

const zb_trace_calls& zb_trace_calls_get() { return trace_calls; }
void zb_trace_calls_set(const zb_trace_calls& calls) { trace_calls = calls; }
const zb_block_calls& zb_block_calls_get() { return block_calls; }
void zb_block_calls_set(const zb_block_calls& calls) { block_calls = calls; }

void zb_engine_calls_reset() {
  trace_calls = engine_trace_calls();
  block_calls = engine_block_calls();
}

int zb_run_mode_command(int (*enter)(), int (*command)(), int (*exit)()) {
  if (enter() == 0) return 0;
  command();
  // The exit function runs once; when it is still the registered finish
  // callback it runs as that and is cleared, so no spent callback of a
  // finished command is called again at the next close.
  if (exit != nullptr && cmd_finish_get() != exit)
    exit();
  else
    cmd_finish_call();
  return 1;
}

int zb_run_block_command(int (*operation)()) {
  if (cmd_finish_get() == block_calls.mode_exit) cmd_finish_call();
  if (block_calls.mode_enter() != 1) return 0;
  operation();
  return 1;
}

uint32_t zb_pick_net(message_id<> prompt) {
  uint32_t net = NO_NET;
  stat_refresh();
  layer_keys_bind();
  int result;
  do {
    result = net_pick(prompt, &net);
  } while (result == -1);
  layer_keys_unbind();
  return result == 1 ? uint32_t{NO_NET} : net;
}

int zb_repeat(int (*command)()) {
  // A closing window stops every wait: the loop ends with it even when the
  // command keeps answering nonzero.
  while (input_stop == 0 && command() != 0) {
  }
  return 1;
}

zb_wait_cursor::zb_wait_cursor() { wait_cursor_begin(); }
zb_wait_cursor::~zb_wait_cursor() { wait_cursor_end(); }
