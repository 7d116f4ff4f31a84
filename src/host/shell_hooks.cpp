/*
 * Passes each call straight to the back end that host_hooks() returns at that moment, keeping no
 * state.
 */
#include "host/shell_hooks.h"

#include "host/backend.h"

void doc_set_modified() { host_hooks().doc_set_modified(); }
void view_refresh(int x0, int y0, int x1, int y1) { host_hooks().view_refresh(x0, y0, x1, y1); }
void view_redraw() { host_hooks().view_redraw(); }
void view_zoom_full() { host_hooks().view_zoom_full(); }
