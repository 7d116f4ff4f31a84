// Stand-ins for the placement aids until the component commands bring their
// bodies: nothing is recomputed or drawn.
#include "engine/edit/component_edit.h"

void force_vec_update() {}
void histo_update() {}
