// The information and editing dialogs of design objects and the layer
// directions of the option pages. Each dialog runs modally through the
// installed engine dialogs (engine/ui/dialog_backend.h); editing dialogs
// write their outputs only when confirmed. The calls without a dialog (the
// wait cursor, the zoom and bird's-eye hooks, external programs, the
// settings accessors) are in engine/db/host_glue.h, which this includes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/db/host_glue.h"

struct pad_handle;
struct trc_handle;
struct cmp_rec;
struct trc_poly;
struct shape_pin;

// ---- Information dialogs -----------------------------------------------------------------
// 1 or 2 for the chosen radio button, 0 when cancelled.
int choose_info_object(const char* label1, const char* label2);
void board_status_dialog();
void net_info_dialog(int net);
// Closed with "Edit code...", the Options sheet opens at the pad sizes on the
// pad's code.
void pad_info_dialog(pad_handle* pad);
// Closed with "Edit code...", the Options sheet opens at the via sizes on the
// via's code less 240.
void via_info_dialog(pad_handle* via);
void trace_info_dialog(trc_handle* trace);
// The component is highlighted while the dialog is open.
void component_info_dialog(cmp_rec* component);
void polygon_info_dialog(trc_poly* polygon);

// ---- Editing dialogs: 1 when confirmed with OK (outputs written), else 0 -----------
int pad_settings_dialog(shape_pin* pad);
// Sizes and rotation of a shape text; the rotation is shown in degrees and
// returned in 1/64 degree.
int shape_text_dialog(const char* text, int* height, int* width, int* thickness, int* rotation);
// A board text: the text (copied back into its buffer of `size` bytes; a
// text longer than size - 1 characters is refused with ERR_TEXT_TOO_LONG and
// the dialog opens again with what was entered), three 16-bit sizes (values
// outside the 16-bit
// range are clamped, never wrapped), the layer and the rotation (returned in
// 1/64 degree). Titled "Create text" when create is nonzero, else "Change text".
int board_text_dialog(char* text, size_t size, int16_t* height, int16_t* width, int16_t* thickness,
                      int* layer, int* rotation, int create);
// x and y shown first and returned.
int coord_dialog(int* x, int* y);
// 0 entire board, 1 inside area, 2 outside area.
int area_select_dialog(int* option);

// ---- Layer directions ---------------------------------------------------------------------
// Routing direction bits (1, 2, 4, 8) and list indexes (0..3; 4 none).
int route_dir_index(int bit);
int route_dir_bit(int index);
// For row 0..num_layers-1 (layer row + 1): the layer's preferred routing
// direction as an index and its display name; -1 for a row outside the
// layer count or when the layer has no name.
int layer_route_dir_get(int row, char* name, size_t size);
// Sets the preferred direction of layer row + 1 to route_dir_bit(index);
// rows outside the layer count are ignored.
void layer_route_dir_set(int row, int index);

// ---- Engine services the dialogs use, registered by the engine -----------------------
// Null entries give safe defaults (no highlight, code 0, no layer data).
struct dialog_services {
  // The pad code of a pad or via.
  int (*pad_code_of)(pad_handle* pad) = nullptr;
  // Highlights (on true) or unhighlights a component.
  void (*cmp_highlight)(cmp_rec* component, bool on) = nullptr;
  // The name of the layer at a stack position; false when there is none.
  bool (*layer_pos_name)(int position, std::string* name) = nullptr;
  // The preferred routing direction bit of layer 1..32, and its setter.
  int (*layer_route_bit_get)(int layer) = nullptr;
  void (*layer_route_bit_set)(int layer, int bit) = nullptr;
};
void dialog_services_set(const dialog_services& services);
// Registers the engine's own services (engine start-up): the pad record's
// code, the component highlight with its texts (engine/disp/cmp_draw.h), the
// layer names by stack position (engine/db/layers.h) and the layers'
// preferred directions as the design file keeps them (layer_dir).
void dialog_services_register();

// Back to the state at program start (tests): no registered services, and
// host_glue_reset (the cursor grid 60, the board unit held there again).
void engine_dialogs_reset();
