// Placeholder bodies of the shape editor's pins, object pick and edit
// commands until they are built; the shape editor's pin module replaces this
// file.
#include "engine/edit/shape_editor.h"
#include "engine/ui/shape_mode.h"

int shape_pad_angle = 0;

int shape_pad_code_get() { return 0; }
void shape_pad_code_set(int) {}
uint32_t shape_pad_layers_get() { return 0; }
void shape_pad_layers_set(uint32_t) {}
void* shape_obj_at(int32_t, int32_t, int, int* kind) {
  if (kind) *kind = 0;
  return nullptr;
}
int shape_move_cmd() { return 1; }
int shape_change_cmd() { return 1; }
int shape_delete_obj_cmd() { return 1; }
int shape_pads_place(int, int32_t, int32_t, int, char*, int, int, int32_t, char, int32_t, char,
                     int) {
  return 0;
}
