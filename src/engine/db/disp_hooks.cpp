/*
 * Forwards display requests through one shared table of function pointers, testing the entry at
 * each call, so a partly filled table works.
 */
#include "engine/db/disp_hooks.h"

#include "engine/db/design.h"
#include "engine/db/host_glue.h"
#include "engine/db/layers.h"
#include "engine/db/units.h"
#include "host/shell_hooks.h"

namespace {

disp_hooks hooks;

}  // namespace

// Replaces the whole table, so an entry left null in h drops the hook registered before.
void disp_hooks_set(const disp_hooks& h) { hooks = h; }
const disp_hooks& disp_hooks_get() { return hooks; }

int disp_grid_shown() { return hooks.grid_shown ? hooks.grid_shown() : 0; }

void disp_redraw() {
  if (hooks.redraw)
    hooks.redraw();
  else
    view_redraw();
}

void redraw_or_zoom_full() {
  if (hooks.redraw_or_zoom_full)
    hooks.redraw_or_zoom_full();
  else
    view_redraw();
}

void origin_mark_hide() {
  if (hooks.origin_mark) hooks.origin_mark(0);
}
void origin_mark_show() {
  if (hooks.origin_mark) hooks.origin_mark(1);
}

void layer_toggle_msg(int code, int flag) {
  if (hooks.layer_toggle) {
    hooks.layer_toggle(code, flag);
    return;
  }
  // The default takes a layer number, not a code, and flag has no effect here.
  layer_visible_toggle(layer_code_to_num(code));
}

int disp_zoom(int mode) {
  if (hooks.zoom) return hooks.zoom(mode);
  return view_zoom(mode);
}

int always_show_smd() { return hooks.always_show_smd ? hooks.always_show_smd() : 0; }

// References from disp_hooks_get stay valid and now read null entries.
void disp_hooks_reset() { hooks = disp_hooks{}; }
