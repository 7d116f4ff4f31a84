// Component mode: picking components, moving and dragging them with the
// shape cursor and its turn and side keys, deleting and gluing them, and
// the mode's zoom keys that keep the cursor graphics and rubber lines in
// step with the view.
#include "engine/ui/component_mode.h"

#include <cstring>
#include <string>

#include "engine/db/cmp.h"
#include "engine/db/cmp_pads.h"
#include "engine/db/design.h"
#include "engine/db/disp_hooks.h"
#include "engine/db/flag_bits.h"
#include "engine/db/host_glue.h"
#include "engine/db/shp_geom.h"
#include "engine/db/units.h"
#include "engine/disp/cmp_draw.h"
#include "engine/disp/disp_state.h"
#include "engine/disp/redraw.h"
#include "engine/edit/component_edit.h"
#include "engine/files/net_import.h"
#include "engine/ui/modes.h"
#include "engine/ui/point_input.h"
#include "host/crsh.h"
#include "host/errors.h"
#include "host/evq.h"
#include "host/prompts.h"
#include "host/status.h"
#include "libs/pelib/msgcat.h"
#include "libs/rtl/names.h"

cmp_rec* cmp_moving = nullptr;
const shape_rec* shape_cursor = nullptr;

namespace {

enum : int { ZOOM_FULL = 0, ZOOM_IN = 2, ZOOM_OUT = 3, ZOOM_PAN = 4 };
constexpr int kRopXor = 1;

// The placing command's anchor of the shape cursor.
int32_t shape_anchor_x = 0, shape_anchor_y = 0;

void overlays_off() { move_rats_overlay(0); }
void overlays_on() { move_rats_overlay(1); }

// After a netlist was read the components are placed by its nets: the force
// vectors are shown and a moving component draws its nearest-pin lines.
void placement_aids_on() {
  disp_flag_set(DISP_FORCE_VECTORS, 1);
  move_rats_set(1);
}

void list_components(void (*fn)(const char* name, void* context), void* context) {
  for (const cmp_rec* c = cmp_list; c; c = c->next) fn(c->name, context);
}

// The mode's cursor graphics and rubber lines off, the view zoomed, then
// back as they were for the view's new scale.
int cmp_zoom(int mode) {
  crsh_remove_all();
  if (cmp_moving && move_rats_shown()) move_rats_toggle(cmp_moving);
  switch (mode) {
    case ZOOM_FULL:
      zoom_full_key();
      break;
    case ZOOM_IN:
      zoom_in();
      break;
    case ZOOM_OUT:
      zoom_out();
      break;
    default:
      zoom_pan();
      break;
  }
  if (cmp_moving) {
    if (move_rats_on) move_rats_toggle(cmp_moving);
    crsh_line_install_straight(cmp_moving->x, cmp_moving->y);
    if (shape_cursor) crsh_install(shape_cursor_crsh, cmp_moving->x, cmp_moving->y);
  } else if (shape_cursor) {
    crsh_install(shape_cursor_crsh, shape_anchor_x, shape_anchor_y);
  }
  cmp_highlight_redo();
  return 0;
}

}  // namespace

// ---- Mode ----

int component_mode_enter() {
  if (engine_mode == MODE_COMP) return 1;
  if (engine_mode != MODE_NONE) return 0;
  engine_mode = MODE_COMP;
  crsh_line_color_set(mark_color_get());
  place_score_previous = place_score();
  key_bind(key_f(7), cmp_zoom_full_key);
  key_bind(key_f(8), cmp_zoom_in_key);
  key_bind(key_f(9), cmp_zoom_out_key);
  key_bind(key_f(10), cmp_zoom_pan_key);
  cmd_finish_set(component_mode_exit);
  return 1;
}

int component_mode_exit() {
  // A placing command that ends without its own end leaves no cursor behind.
  if (shape_cursor) shape_cursor_end();
  mode_finish_common();
  return 0;
}

// ---- Picking and the status text ----

cmp_rec* cmp_pick() {
  stat_clear_row(0);
  prompt_list_set(PROMPT_LIST_COMPONENTS);
  stat_print(message_text(MSG_TYPE_OR_PICK_COMPONENT));
  char name[CMP_NAME_MAX + 1] = "";
  const int r =
      get_text(MSG_COMPONENT_NAME_OR_PICK, prompt_text{name, text_start::empty}, CMP_NAME_MAX, 1);
  if (r == 1) {
    stat_clear_row(0);
    return nullptr;
  }
  name_normalize(name);
  cmp_rec* c = nullptr;
  if (name[0] != '\0' && r == 2) {
    c = cmp_by_name(name);
  } else {
    int x = 0, y = 0;
    cursor_pos_get(&x, &y);
    c = cmp_nearest(x, y);
  }
  if (!c) {
    show_error(ERR_COMPONENT_NOT_FOUND);
    stat_clear_row(0);
    return nullptr;
  }
  return c;
}

int cmp_rotation_degrees(int32_t rotation) {
  const int64_t r = int64_t(rotation) + 32;
  return static_cast<int>(r >= 0 ? r / 64 : -((-r + 63) / 64));
}

std::string cmp_rotation_text(int32_t rotation) {
  const int degrees = cmp_rotation_degrees(rotation);
  if (rotation >= 0) return message_fmt(MSG_COMPONENT_ROTATION, degrees);
  return message_fmt(MSG_ROTATION_BOTTOM, degrees <= -360 ? 0 : -degrees);
}

void cmp_rotation_show() {
  const std::string text = cmp_rotation_text(place_rotation);
  stat_printf(0, cmp_status_col, "%s", text.c_str());
  cmp_rotation_shown = 1;
}

void cmp_status_show(const cmp_rec* component) {
  if (!component) return;
  place_rotation = component->rotation;
  const std::string text = std::string(component->name) + " = " + component->alias;
  stat_message("%s", text.c_str());
  cmp_status_col = static_cast<int>(text.size()) + 1;
  cmp_rotation_show();
}

void cmp_place_prompt(const char* name) {
  const std::string text = message_fmt(MSG_PLACING, name ? name : "") + " ";
  stat_message("%s", text.c_str());
  cmp_status_col = static_cast<int>(text.size());
}

// ---- Shape cursor ----

int shape_cursor_crsh(int32_t x, int32_t y, int mode) {
  if ((mode == 0 || mode == 1) && shape_cursor)
    shp_outline_draw(shape_cursor, x, y, place_rotation, ghost_color_get(), kRopXor);
  return 0;
}

int shape_cursor_rotate_key(int) {
  crsh_hide();
  place_rotation = place_rotation_turned(place_rotation);
  crsh_show();
  cmp_rotation_show();
  return 0;
}

int shape_cursor_mirror_key(int) {
  crsh_hide();
  place_rotation = place_rotation_mirrored(place_rotation);
  route_layer_1 = place_rotation < 0 ? 2 : 1;
  crsh_show();
  stat_refresh();
  cmp_rotation_show();
  return 0;
}

void shape_cursor_start(const shape_rec* shape, int32_t anchor_x, int32_t anchor_y) {
  if (shape_cursor) shape_cursor_end();
  shape_cursor = shape;
  shape_anchor_x = anchor_x;
  shape_anchor_y = anchor_y;
  crsh_install(shape_cursor_crsh, anchor_x, anchor_y);
  key_bind(KEY_MBUTTON, shape_cursor_rotate_key);
  key_bind(key_f(5), shape_cursor_mirror_key);
}

void shape_cursor_end() {
  if (shape_cursor) crsh_remove(shape_cursor_crsh, 0);
  shape_cursor = nullptr;
  key_bind(KEY_MBUTTON, nullptr);
  key_bind(key_f(5), nullptr);
}

// ---- Move and drag ----

int move_rats_toggle_key(int) {
  if (!cmp_moving) return 0;
  move_rats_toggle(cmp_moving);
  move_rats_on = move_rats_shown();
  return 0;
}

int cmp_move_loop(int drag) {
  for (;;) {
    cmp_rec* c = cmp_pick();
    if (!c) break;
    if (c->flags & CMP_GLUED) {
      show_error(ERR_COMPONENT_GLUED);
      continue;
    }
    wait_cursor_begin();
    cmp_status_show(c);
    if (move_rats_get()) move_rats_on = 1;
    key_bind(key_f(3), move_rats_toggle_key);
    cmp_moving = c;
    crsh_line_install_straight(c->x, c->y);
    shape_cursor_start(c->shape, c->x, c->y);
    if (move_rats_on) move_rats_toggle(c);
    wait_cursor_end();
    for (;;) {
      int32_t x = c->x, y = c->y;
      if (get_point(MSG_NONE, &x, &y) == POINT_CANCEL) break;
      crsh_hide();
      // The rubber line starts again at the component's origin.
      if (cmp_move_to(c, x, y, drag)) crsh_set_anchor(c->x, c->y);
      crsh_show();
    }
    shape_cursor_end();
    crsh_line_remove();
    key_bind(key_f(3), nullptr);
    if (move_rats_shown()) move_rats_toggle(c);
    cmp_moving = nullptr;
    if (!move_rats_get()) move_rats_on = 0;
    birdseye_redraw();
    stat_clear_row(0);
  }
  return 1;
}

int component_move() { return cmp_move_loop(0); }
int component_drag() { return cmp_move_loop(1); }

// ---- Delete and glue ----

int component_delete() {
  cmp_rec* c = cmp_pick();
  if (!c) return 0;
  cmp_highlight(c, 1);
  cmp_status_show(c);
  int answer = 'N';
  ask_yes_no_msg(MSG_DELETE_MARKED_ITEM, &answer);
  cmp_unhighlight(c, 1);
  int deleted = 0;
  if (answer == 'Y') deleted = cmp_delete_cmd(c);
  stat_clear_row(0);
  return deleted;
}

int component_glue() {
  while (cmp_rec* c = cmp_pick()) cmp_glue_cmd(c);
  stat_clear_row(0);
  return 1;
}

// ---- Zoom keys ----

int cmp_zoom_full_key(int) { return cmp_zoom(ZOOM_FULL); }
int cmp_zoom_in_key(int) { return cmp_zoom(ZOOM_IN); }
int cmp_zoom_out_key(int) { return cmp_zoom(ZOOM_OUT); }
int cmp_zoom_pan_key(int) { return cmp_zoom(ZOOM_PAN); }

// ---- Start-up and reset ----

void component_mode_connect() {
  prompt_services p = prompt_services_get();
  p.for_each_component = list_components;
  prompt_services_set(p);
  redraw_hooks h = redraw_hooks_get();
  h.histo_reset = histo_reset;
  h.histo_update = histo_update;
  h.histo_free = histo_free;
  h.force_vec_update = force_vec_update;
  redraw_hooks_set(h);
  // The nearest-pin lines of a moving component are an overlay: taken off
  // before a redraw and put back after it, with those of other commands.
  redraw_overlay_add(overlays_off, overlays_on);
  net_import_after_hook_set(placement_aids_on);
}

void component_mode_reset() {
  cmp_moving = nullptr;
  shape_cursor = nullptr;
  shape_anchor_x = shape_anchor_y = 0;
  component_edit_reset();
}
