// Placeholder bodies of the trace edit commands until they are built; the
// trace edit commands module replaces this file.
#include "engine/ui/route.h"
#include "engine/ui/trace_mode.h"

int trace_move() { return 1; }
int trace_delete() { return 1; }
int trace_layer_push() { return 1; }
int item_info() { return 1; }
int route_pick_move() { return 0; }
