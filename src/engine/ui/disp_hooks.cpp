/*
 * Routes display requests through a table of optional function pointers. Each call tests its entry
 * first, and an empty entry falls back to a direct view or layer call, to 0 or to no action.
 */
#include "engine/ui/disp_hooks.h"

#include "engine/db/design.h"
#include "engine/db/layers.h"
#include "engine/db/units.h"
#include "engine/ui/engine_dialogs.h"
#include "engine/ui/modes.h"
#include "host/crsh.h"
#include "host/shell_hooks.h"

namespace {

disp_hooks hooks;

enum : int { ZOOM_FULL = 0, ZOOM_IN = 2, ZOOM_OUT = 3, ZOOM_PAN = 4 };

int zoom_call(int mode) {
  if (hooks.zoom) return hooks.zoom(mode);
  return view_zoom(mode);
}

}  // namespace

// The whole table is replaced by a copy, so an entry left null in h also drops a hook set earlier.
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

// The hook gets code and flag unchanged. The fallback first converts the layer code to a layer
// number and does not use flag.
void layer_toggle_msg(int code, int flag) {
  if (hooks.layer_toggle) {
    hooks.layer_toggle(code, flag);
    return;
  }
  layer_visible_toggle(layer_code_to_num(code));
}

int always_show_smd() { return hooks.always_show_smd ? hooks.always_show_smd() : 0; }

// The cursor graphics are taken off and pointer tracking paused while the
// view changes under them.
int zoom_full_key() {
  crsh_hide();
  ptr_track_suspend();
  zoom_call(ZOOM_FULL);
  ptr_track_resume();
  crsh_show();
  return 0;
}
int zoom_in() {
  zoom_call(ZOOM_IN);
  return 0;
}
int zoom_out() {
  zoom_call(ZOOM_OUT);
  return 0;
}
int zoom_pan() {
  zoom_call(ZOOM_PAN);
  return 0;
}

void disp_hooks_reset() { hooks = disp_hooks{}; }
