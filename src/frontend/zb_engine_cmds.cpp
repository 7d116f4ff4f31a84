#include "frontend/zb_engine_cmds.h"

#include "engine/ui/block_mode.h"
#include "engine/ui/modes.h"
#include "engine/ui/picks.h"
#include "engine/ui/trace_mode.h"
#include "host/status.h"
#include "libs/rtl/basetypes.h"

int zb_run_mode_command(int (*enter)(), int (*command)(), int (*exit)()) {
  if (enter() == 0) return 0;
  command();
  if (exit != nullptr)
    exit();
  else
    cmd_finish_call();
  return 1;
}

int zb_run_block_command(int (*operation)()) {
  if (cmd_finish_get() == block_mode_exit) cmd_finish_call();
  if (block_mode_enter() != 1) return 0;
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
