// Placeholders until the via commands land: no via moves or follows.
#include "engine/edit/via_edit.h"

int via_drag(pad_handle*, int32_t, int32_t) { return 0; }
int via_drag_test(pad_handle*, int32_t, int32_t) { return 0; }
int via_can_widen(pad_handle*, pad_handle*) { return 0; }
int pad_relay_test(const pad_handle*, int32_t, int32_t, int32_t, int32_t, int) { return 0; }
int pad_relay(const pad_handle*, int32_t, int32_t, int32_t, int32_t, int) { return 0; }
int via_default_shape(int) { return 240; }
