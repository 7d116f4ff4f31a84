// Placeholder bodies of trace mode and routing until they are built; the
// trace mode module replaces this file.
#include "engine/ui/route.h"
#include "engine/ui/trace_mode.h"
#include "libs/rtl/basetypes.h"

uint32_t hl_net = NO_NET;
uint32_t route_net = NO_NET;
int copper_touched = 0;

int trace_mode_enter() { return 0; }
int trace_mode_exit() { return 0; }
void layer_keys_bind() {}
void layer_keys_unbind() {}
void net_highlight(uint32_t) {}
void net_highlight_at(uint32_t, int, int32_t, int32_t) {}
void overlays_erase() {}
void overlays_redraw() {}
int trace_new() { return 1; }
int trace_arc() { return 1; }
int trace_continue() { return 1; }
void route_highlight_reset() {}
void route_highlight_set(int) {}
void trace_keys_save() {}
void trace_keys_restore() {}
void trace_hl_key_bind() {}
void trace_hl_key_unbind() {}
int via_shift_choose() { return 1; }
int rule_violation_ask() { return 0; }
