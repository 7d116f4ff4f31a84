// The shape editor's pads: placing one pad and a row of pads, moving a pad
// with the cursor (quarter turns, surface pads passing to the other side),
// deleting and changing a pad.
#include "engine/edit/shape_pins.h"

#include <cstring>
#include <string>

#include "engine/db/design.h"
#include "engine/db/host_glue.h"
#include "engine/db/tech.h"
#include "engine/db/units.h"
#include "engine/disp/disp_state.h"
#include "engine/disp/draw.h"
#include "engine/edit/shape_editor.h"
#include "engine/ui/engine_dialogs.h"
#include "engine/ui/modes.h"
#include "engine/ui/point_input.h"
#include "engine/ui/shape_mode.h"
#include "host/crsh.h"
#include "host/errors.h"
#include "host/evq.h"
#include "host/prompts.h"
#include "host/status.h"
#include "libs/pelib/msgcat.h"
#include "libs/rtl/basetypes.h"
#include "libs/rtl/names.h"

namespace {

constexpr int kRopXor = 1;

// The pad being moved and where the rotation text stands.
struct move_state {
  shape_pin* pin = nullptr;
  int status_col = 0;
};
move_state mv;

bool inside_shape_range(int64_t x, int64_t y) {
  return x >= -SHAPE_COORD_LIMIT && x <= SHAPE_COORD_LIMIT && y >= -SHAPE_COORD_LIMIT &&
         y <= SHAPE_COORD_LIMIT;
}

void position_taken() { stat_print(message_text(MSG_PAD_POSITION_TAKEN)); }

// The layer group a pad of the current settings is drawn in.
int cursor_group() {
  if (drill_has_hole(shape_pad_code_get())) return 1;
  return shape_pad_angle < 0 ? 2 : 1;
}

// The pad at the cursor with the current code and rotation.
int pin_crsh(int32_t x, int32_t y, int) {
  pad_shape_draw(x, y, cursor_group(), shape_pad_code_get(), 0,
                 shape_rotation_stored(shape_pad_angle), ghost_color_get(), kRopXor);
  return 1;
}

void rotation_show() {
  // Whole degrees 0..359, halves rounded up. A negative angle is a surface
  // pad on the bottom side, stored as the angle plus a full turn: that
  // rotation is shown, with the side named.
  const int a = shape_pad_angle;
  const int stored = a < 0 ? a + ANGLE_FULL : a;
  const int degrees = (stored + 32) / 64 % 360;
  const std::string text =
      a < 0 ? message_fmt(MSG_ROTATION_BOTTOM, degrees) : message_fmt(MSG_PIN_ROTATION, degrees);
  stat_print_at(mv.status_col + 1, text.c_str());
}

// The number part of a pin name ("" when it has none).
std::string number_part_of(const char* name) {
  char first[SHAPE_PIN_NAME_MAX + 3] = {}, second[SHAPE_PIN_NAME_MAX + 3] = {};
  if (std::strlen(name) > SHAPE_PIN_NAME_MAX) return "";
  if (name_split(name, first, second) != 0) return "";
  const char* text = nullptr;
  const char* number = nullptr;
  name_parts_order(first, second, &text, &number);
  std::string n = number ? number : "";
  while (!n.empty() && n.back() == ' ') n.pop_back();
  return n;
}

// The work-area index of a pin, -1 for a pointer that is not a pin's.
int pin_index(const shape_pin* pin) {
  if (!pin || !shape_work_pads) return -1;
  for (int i = 0; i < shape_work_pad_count; ++i)
    if (&shape_work_pads[i] == pin) return i;
  return -1;
}

// The index of the pin of that name, -1 when none.
int pin_named(const char* name) {
  for (int i = 0; i < shape_work_pad_count; ++i)
    if (std::strcmp(shape_work_pin_name(i), name) == 0) return i;
  return -1;
}

}  // namespace

int shape_pin_place(int32_t x, int32_t y, int index, const char* name, const char* number_part) {
  if (index >= SHAPE_MAX_PINS) {
    show_error(ERR_TOO_MANY_SHAPE_PADS);
    return 0;
  }
  shape_work_alloc();
  if (index < 0 || index > shape_work_pad_count) return 0;
  const int at = shape_pin_at(x, y);
  if (at >= 0 && at != index) {
    position_taken();
    return 0;
  }
  if (!inside_shape_range(x, y)) {
    show_error(ERR_OUTSIDE_WORKING_AREA);
    return 0;
  }
  // A pad of a code the design does not define would have no copper.
  if (!pad_code_defined(shape_pad_code_get())) {
    show_error(ERR_SHAPE_PAD_CODES_UNDEFINED, std::string(shape_work_name),
               std::to_string(shape_pad_code_get()));
    return 0;
  }
  shape_pin pin{};
  pin.pad_code = static_cast<uint8_t>(shape_pad_code_get());
  pin.rotation = static_cast<int16_t>(shape_rotation_stored(shape_pad_angle));
  pin.layers = shape_pad_layers_for(pin.pad_code, shape_pad_angle);
  pin.x = x;
  pin.y = y;
  if (index < shape_work_pad_count) {
    shape_pin* p = &shape_work_pads[index];
    shape_pad_erase(p);
    *p = pin;
    shape_pad_draw(p);
    shape_edit_modified = 1;
    return 1;
  }
  if (!name || !shape_pin_name_valid(name)) {
    if (name && std::strlen(name) > SHAPE_PIN_NAME_MAX)
      show_error(ERR_TEXT_TOO_LONG, SHAPE_PIN_NAME_MAX);
    return 0;
  }
  // The work area makes its first pin the reference pin; here only a pin
  // numbered 1 becomes one.
  const int reference = shape_pin1_get();
  if (shape_work_pin_add(pin, name) != 0) {
    show_error(ERR_TOO_MANY_SHAPE_PADS);
    return 0;
  }
  shape_pin1_set(reference);
  if (number_part && number_part[0] && reference < 0 && std::strcmp(number_part, "1") == 0)
    shape_pin1_set(index);
  shape_pad_draw(&shape_work_pads[index]);
  shape_edit_modified = 1;
  return 1;
}

int shape_pads_place(int fixed, int32_t x, int32_t y, int step, char* name, int first, int last,
                     int32_t x_pitch, char x_unit, int32_t y_pitch, char y_unit, int number_part) {
  if (!name) return 0;
  if (!fixed) {
    stat_clear_line0();
    stat_print(message_fmt(MSG_PLACE_PADS_FIRST_POSITION, name, shape_pad_code_get()).c_str());
    last_point_get(&x, &y);
    if (get_next_point(MSG_NONE, &x, &y) == POINT_CANCEL) return 1;
  }
  // A step below 1 would never reach the last number.
  if (step < 1) step = 1;
  // No row holds more pads than a shape.
  if ((int64_t(last) - first) / step >= SHAPE_MAX_PINS) {
    show_error(ERR_TOO_MANY_SHAPE_PADS);
    return 0;
  }
  const int32_t resolution = res_ratio_num;
  int result = 1;
  int64_t k = 0;
  for (int64_t number = first; number <= last; number += step, ++k) {
    const int existing = pin_named(name);
    const int index = existing >= 0 ? existing : shape_work_pad_count;
    const int64_t px = int64_t(x) + shape_pitch_units(k * x_pitch, x_unit, resolution);
    const int64_t py = int64_t(y) + shape_pitch_units(k * y_pitch, y_unit, resolution);
    if (!inside_shape_range(px, py)) {
      show_error(ERR_OUTSIDE_WORKING_AREA);
      result = 0;
      break;
    }
    const std::string part = number_part ? number_part_of(name) : std::string();
    if (!shape_pin_place(static_cast<int32_t>(px), static_cast<int32_t>(py), index, name,
                         part.c_str())) {
      result = 0;
      break;
    }
    // A name whose number no longer fits its field would give the next pads
    // this pad's name: the row ends here.
    if (number_part && number + step <= last &&
        name_increment(name, step, SHAPE_PIN_NAME_MAX + 1) != 0) {
      show_error(ERR_TEXT_TOO_LONG, SHAPE_PIN_NAME_MAX);
      result = 0;
      break;
    }
  }
  view_zoom(5);
  birdseye_redraw();
  return result;
}

int shape_pin_rotate_key(int) {
  const int was = crsh_hide();
  int& r = shape_pad_angle;
  if (drill_has_hole(shape_pad_code_get())) {
    if (r == 0 || r == 17280 || r == 11520 || r == 5760) r = (r + ANGLE_FULL - 5760) % ANGLE_FULL;
  } else {
    switch (r) {
      case 0:
        r = 17280;
        break;
      case 17280:
        r = 11520;
        break;
      case 11520:
        r = 5760;
        break;
      case 5760:
        r = -23040;
        break;
      case -23040:
        r = -17280;
        break;
      case -17280:
        r = -11520;
        break;
      case -11520:
        r = -5760;
        break;
      case -5760:
        r = 0;
        break;
      default:
        break;
    }
  }
  if (was) crsh_show();
  rotation_show();
  return 0;
}

int shape_pin_move(shape_pin* pin) {
  const int index = pin_index(pin);
  if (index < 0) return 0;
  const keypre_handler previous = key_bind(KEY_MBUTTON, shape_pin_rotate_key);
  shape_pad_code_set(pin->pad_code);
  shape_pad_layers_set(pin->layers);
  shape_pad_angle = pin->rotation;
  // A surface pad on the bottom turns on the negative side, where -23040
  // stands for its rotation 0, so a move without a turn keeps its rotation.
  if (!drill_has_hole(pin->pad_code) && (pin->layers & 2u))
    shape_pad_angle = shape_rotation_stored(pin->rotation) - ANGLE_FULL;
  mv.pin = pin;
  shape_drag_begin(pin_crsh, pin->x, pin->y);
  stat_clear_line0();
  const std::string head = message_fmt(MSG_PAD_NAME, shape_work_pin_name(index));
  stat_print_at(0, head.c_str());
  mv.status_col = static_cast<int>(head.size());
  rotation_show();
  int32_t x = pin->x, y = pin->y;
  for (;;) {
    if (get_point(MSG_NONE, &x, &y) == POINT_CANCEL) break;
    const int at = shape_pin_at(x, y);
    if ((at >= 0 && at != index) || !inside_shape_range(x, y)) {
      if (at >= 0 && at != index)
        position_taken();
      else
        show_error(ERR_OUTSIDE_WORKING_AREA);
      continue;
    }
    const int was = crsh_hide();
    shape_pad_erase(pin);
    pin->x = x;
    pin->y = y;
    pin->rotation = static_cast<int16_t>(shape_rotation_stored(shape_pad_angle));
    if (!drill_has_hole(pin->pad_code)) pin->layers = shape_pad_angle < 0 ? 2u : 1u;
    shape_pad_draw(pin);
    shape_edit_modified = 1;
    birdseye_redraw();
    shape_drag_anchor(x, y);
    if (was) crsh_show();
  }
  shape_drag_end();
  stat_clear_line0();
  key_bind(KEY_MBUTTON, previous);
  mv = move_state{};
  return 1;
}

void shape_pin_cross(const shape_pin* pin) {
  if (pin) shape_pad_cross(pin->x, pin->y);
}

int shape_pin_delete(shape_pin* pin) {
  const int index = pin_index(pin);
  if (index < 0) return 0;
  shape_pin_cross(pin);
  int answer = 'N';
  ask_yes_no_msg(MSG_DELETE_MARKED_ITEM, &answer);
  shape_pin_cross(pin);
  if (answer != 'Y') return 0;
  shape_pad_erase(pin);
  shape_work_pin_remove(index);
  shape_edit_modified = 1;
  return 1;
}

int shape_pin_change(shape_pin* pin) {
  const int index = pin_index(pin);
  if (index < 0) return 0;
  const int was = crsh_hide();
  shape_pin_cross(pin);
  shape_pin before = *pin;
  const int ok = pad_settings_dialog(pin);
  shape_pin_cross(&before);
  if (ok) {
    // The dialog edits the pin in place: what it left is put in the pin's
    // stored form, and the pad drawn anew.
    const shape_pin after = *pin;
    *pin = before;
    const int at = shape_pin_at(after.x, after.y);
    if ((at >= 0 && &shape_work_pads[at] != pin) || !inside_shape_range(after.x, after.y)) {
      if (at >= 0 && &shape_work_pads[at] != pin)
        position_taken();
      else
        show_error(ERR_OUTSIDE_WORKING_AREA);
      if (was) crsh_show();
      return 0;
    }
    shape_pad_erase(pin);
    *pin = after;
    pin->rotation = static_cast<int16_t>(shape_rotation_stored(after.rotation));
    shape_pad_draw(pin);
    shape_edit_modified = 1;
  }
  if (was) crsh_show();
  return ok;
}
