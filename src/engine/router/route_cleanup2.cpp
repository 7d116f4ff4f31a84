// Not built yet: changes nothing.
#include "engine/router/route_cleanup2.h"

void route_cleanup2(int) {}
