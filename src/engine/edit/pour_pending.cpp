// Placeholder until the pour refill lands: a polygon keeps its fill.
#include "engine/edit/pour.h"

void poly_refill(trc_handle*) {}
