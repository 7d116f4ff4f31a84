/*
 * Stands between engine commands and the installed dialogs. Values to edit are copied into locals
 * or a field struct, and copied back only after ID_OK; the pad settings dialog instead gets the
 * pin itself. In the calls that copy, a null pointer reads as 0 or empty text and is skipped when
 * writing back. Pad codes, highlighting and layer data come through the services table, whose
 * entries are tested before use, so dialog_services_register has to run before these lookups give
 * real values.
 */
#include "engine/ui/engine_dialogs.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/db/design.h"
#include "engine/db/layers.h"
#include "engine/db/pads.h"
#include "engine/db/units.h"
#include "engine/disp/cmp_draw.h"
#include "engine/ui/dialog_backend.h"
#include "host/backend.h"
#include "host/errors.h"
#include "host/prompts.h"
#include "libs/rtl/basetypes.h"
#include "libs/rtl/fmt.h"
#include "libs/rtl/str.h"

namespace {

dialog_services services;

// Degrees as entered to 1/64 degree, rounded, kept inside 32 bits.
int degrees_to_64(double deg) {
  // At 64 units per degree, 22.5 degrees gives 1440, and 0.3 degrees gives 19.2, which rounds to
  // 19.
  double v = std::nearbyint(deg * ANGLE_DEGREE);
  // The comparison is negated so that NaN, for which it is false, is caught here too. Both range
  // tests must come before the cast, since converting an out-of-range double to int is undefined.
  if (!(v >= -2147483647.0)) return v != v ? 0 : -2147483647;  // NaN gives 0
  if (v > 2147483647.0) return 2147483647;
  return static_cast<int>(v);
}

// Saturates instead of truncating: 40000 becomes 32767, where a plain 16-bit conversion would give
// -25536.
int16_t clamp16(int v) {
  if (v < -32768) return -32768;
  if (v > 32767) return 32767;
  return static_cast<int16_t>(v);
}

int pad_code(pad_handle* pad) { return services.pad_code_of ? services.pad_code_of(pad) : 0; }

}  // namespace

// ---- Information dialogs ---------------------------------------------------------------------

int choose_info_object(const char* label1, const char* label2) {
  int choice = 0;
  if (engine_dialogs().dlg_info_object_select(label1 ? label1 : "", label2 ? label2 : "", choice) !=
      ID_OK)
    return 0;
  // Shifts the button number by one so that 0 stays free for cancel: choice 0 returns 1 and choice
  // 1 returns 2. Any other value counts as the first button.
  return choice == 1 ? 2 : 1;
}

void board_status_dialog() { engine_dialogs().dlg_board_status(); }
void net_info_dialog(int net) { engine_dialogs().dlg_net_info(net); }

void pad_info_dialog(pad_handle* pad) {
  if (engine_dialogs().dlg_pad_info(pad) == ID_EDIT_PAD_CODE)
    engine_dialogs().dlg_options_sheet(OPTIONS_PAGE_PAD_SIZES, pad_code(pad));
}

void via_info_dialog(pad_handle* via) {
  // The sheet numbers via codes from a base of 240, so a pad code of 243 preselects 3.
  if (engine_dialogs().dlg_via_info(via) == ID_EDIT_VIA_CODE)
    engine_dialogs().dlg_options_sheet(OPTIONS_PAGE_VIA_SIZES, pad_code(via) - 240);
}

void trace_info_dialog(trc_handle* trace) { engine_dialogs().dlg_trace_info(trace); }

void component_info_dialog(cmp_rec* component) {
  if (services.cmp_highlight) services.cmp_highlight(component, true);
  engine_dialogs().dlg_component_info(component);
  if (services.cmp_highlight) services.cmp_highlight(component, false);
}

void polygon_info_dialog(trc_poly* polygon) { engine_dialogs().dlg_polygon_info(polygon); }

// ---- Editing dialogs ---------------------------------------------------------------------------

int pad_settings_dialog(shape_pin* pad) {
  return engine_dialogs().dlg_change_pad(pad) == ID_OK ? 1 : 0;
}

int shape_text_dialog(const char* text, int* height, int* width, int* thickness, int* rotation) {
  change_text_fields f;
  f.title = text ? text : "";
  f.height = height ? *height : 0;
  f.width = width ? *width : 0;
  f.thickness = thickness ? *thickness : 0;
  f.angle64 = rotation ? *rotation : 0;
  // Filled in before the dialog runs, so an implementation that leaves the angle alone gives back
  // the old rotation: 1440 becomes 22.5 and converts to 1440 again. The cast keeps the fraction
  // that integer division would drop.
  f.angle_deg = f.angle64 / static_cast<double>(ANGLE_DEGREE);
  if (engine_dialogs().dlg_change_text(f) != ID_OK) return 0;
  if (height) *height = f.height;
  if (width) *width = f.width;
  if (thickness) *thickness = f.thickness;
  if (rotation) *rotation = degrees_to_64(f.angle_deg);
  return 1;
}

int board_text_dialog(char* text, size_t size, int16_t* height, int16_t* width, int16_t* thickness,
                      int* layer, int* rotation, int create) {
  create_text_fields f;
  // strnlen limits the read to size bytes, so a buffer without a terminator is not read past its
  // end.
  f.text = text ? std::string(text, strnlen(text, size)) : std::string();
  f.title_id = create ? TITLE_CREATE_TEXT : TITLE_CHANGE_TEXT;
  f.height = height ? *height : 0;
  f.width = width ? *width : 0;
  f.thickness = thickness ? *thickness : 0;
  f.layer = layer ? *layer : 0;
  f.angle64 = rotation ? *rotation : 0;
  f.angle_deg = f.angle64 / static_cast<double>(ANGLE_DEGREE);
  // A text longer than the buffer holds is refused, never cut: the user is
  // told and gets the dialog again with what was entered.
  const size_t longest = size > 0 ? size - 1 : 0;
  for (;;) {
    if (engine_dialogs().dlg_create_text(f) != ID_OK) return 0;
    if (f.text.size() <= longest) break;
    show_error(ERR_TEXT_TOO_LONG, static_cast<int>(longest));
    // The dialog takes its starting rotation from angle64 and reports the entered one in
    // angle_deg. Without this step the reopened dialog would start from the old rotation while the
    // other fields keep what was entered.
    f.angle64 = degrees_to_64(f.angle_deg);
  }
  if (text && size > 0) str_copy(text, f.text.c_str(), size);
  if (height) *height = clamp16(f.height);
  if (width) *width = clamp16(f.width);
  if (thickness) *thickness = clamp16(f.thickness);
  if (layer) *layer = f.layer;
  if (rotation) *rotation = degrees_to_64(f.angle_deg);
  return 1;
}

int coord_dialog(int* x, int* y) {
  int cx = x ? *x : 0, cy = y ? *y : 0;
  if (engine_dialogs().dlg_specify_coord(cx, cy) != ID_OK) return 0;
  if (x) *x = cx;
  if (y) *y = cy;
  return 1;
}

int area_select_dialog(int* option) {
  int o = option ? *option : 0;
  if (engine_dialogs().dlg_area_select(o) != ID_OK) return 0;
  if (option) *option = o;
  return 1;
}

// Undoes route_dir_bit for a single bit: 4 gives index 2, and 1 << 2 gives 4 again. Zero or a
// combination such as 3 gives index 4, which route_dir_bit turns into 0.
int route_dir_index(int bit) {
  switch (bit) {
    case 1:
      return 0;
    case 2:
      return 1;
    case 4:
      return 2;
    case 8:
      return 3;
    default:
      return 4;
  }
}

int route_dir_bit(int index) { return index >= 0 && index <= 3 ? 1 << index : 0; }

int layer_route_dir_get(int row, char* name, size_t size) {
  if (row < 0 || row >= num_layers) return -1;
  const int layer = row + 1;
  // Stack position: top 0, bottom last, an inner layer its inner code (the
  // inner layers from the top are 4, 3, 6, 5, ...).
  const int pos = layer_num_to_pos(layer);
  if (pos < 0) return -1;
  std::string n;
  if (!services.layer_pos_name || !services.layer_pos_name(pos, &n)) return -1;
  if (name && size > 0) str_copy(name, n.c_str(), size);
  // The name above is looked up by stack position, but the direction by layer number. The two
  // orders differ for inner layers, so pos and layer must not be exchanged.
  int bit = services.layer_route_bit_get ? services.layer_route_bit_get(layer) : 0;
  return route_dir_index(bit);
}

void layer_route_dir_set(int row, int index) {
  if (row < 0 || row >= num_layers) return;
  if (services.layer_route_bit_set) services.layer_route_bit_set(row + 1, route_dir_bit(index));
}

void dialog_services_set(const dialog_services& s) { services = s; }

void dialog_services_register() {
  dialog_services s;
  // A null handle or one without a pad record gives code 0, the same answer as when no service is
  // registered.
  s.pad_code_of = [](pad_handle* pad) { return pad && pad->pad ? int{pad->pad->code} : 0; };
  s.cmp_highlight = [](cmp_rec* component, bool on) {
    if (!component) return;
    if (on)
      cmp_highlight(component, 1);
    else
      cmp_unhighlight(component, 1);
  };
  s.layer_pos_name = [](int position, std::string* name) {
    char buffer[64];
    if (layer_pos_name(position, buffer, sizeof buffer) < 0) return false;
    *name = buffer;
    return true;
  };
  s.layer_route_bit_get = [](int layer) {
    return layer >= 1 && layer <= LAYER_MAX ? int{layer_dir[layer - 1]} : 0;
  };
  s.layer_route_bit_set = [](int layer, int bit) {
    // Layers count from 1 and layer_dir from 0, so layer 1 uses entry 0. The range test keeps
    // layer 0 from reaching entry -1.
    if (layer >= 1 && layer <= LAYER_MAX) layer_dir[layer - 1] = static_cast<uint8_t>(bit & 0xFF);
  };
  services = s;
}

void engine_dialogs_reset() {
  services = dialog_services();
  host_glue_reset();
}
