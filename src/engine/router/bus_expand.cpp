// Not built yet: places nothing, so the caller's fall-back runs.
#include "engine/router/bus_expand.h"

int bus_expand(CNODE*, int, int) { return 0; }
