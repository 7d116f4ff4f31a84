/*
 * Passes the checks' display requests on to a table of optional callbacks. Drawing, cursor and
 * flag calls do nothing while their callback is null, whereas the item calls fall back on a local
 * bit mask, so an item's state is kept with no display registered.
 */
#include "engine/checks/check_disp.h"

namespace {
check_disp_hooks hooks;
uint32_t items = 0;  // the items while no display is registered
}  // namespace

check_disp_hooks check_disp_hooks_set(const check_disp_hooks& h) {
  const check_disp_hooks old = hooks;
  hooks = h;
  return old;
}

int check_item_on(uint32_t item) {
  // Getter and setter fall back separately, so register both or neither; otherwise a set is not
  // read back here.
  if (hooks.item_get) return hooks.item_get(item) ? 1 : 0;
  return (items & item) ? 1 : 0;
}

void check_item_set(uint32_t item, int on) {
  if (hooks.item_set) {
    hooks.item_set(item, on);
    return;
  }
  if (on)
    items |= item;
  else
    items &= ~item;
}

void check_flags_drawn() {
  if (hooks.flags_drawn) hooks.flags_drawn();
}

void check_cursor_hide() {
  if (hooks.cursor_hide) hooks.cursor_hide();
}

void check_draw_cross(int32_t x, int32_t y, int32_t half, int colour, int rop) {
  if (hooks.cross) hooks.cross(x, y, half, colour, rop);
}

void check_draw_bracket(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int colour, int rop) {
  if (hooks.bracket) hooks.bracket(x1, y1, x2, y2, colour, rop);
}

void check_disp_reset() {
  hooks = check_disp_hooks{};
  items = 0;
}
