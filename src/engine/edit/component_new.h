// The component commands of the component dialogs: placing a new component
// from a shape, changing a component's names, texts, shape and position,
// and replacing a component's own attributes. Each runs on the edit record:
// it commits (the design marked changed once) or rolls back.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct cmp_rec;
struct shape_rec;

// Creates a component of the shape at (x, y) with the rotation (1/64
// degree; negative: the bottom side), draws it and logs it for
// back-annotation (kind 2: name, value, shape name). Pad codes of the shape
// that the design lacks are taken from the built-in technology first
// (shape_pad_codes_ready). The component, or null when the store refused it
// (a bad name or value) or the shape names a pad code nothing defines (the
// error shown); nothing changed then.
cmp_rec* cmp_new_cmd(int32_t x, int32_t y, shape_rec* shape, const char* name, const char* value,
                     int32_t rotation);

// The first x from `x` to the right, one design unit at a time, where the
// shape fits at y with the rotation (no pad at a pin position, inside the
// working area). 1 with *fit_x set, 0 when none is left before the working
// area's edge (the search never runs past it).
int cmp_fit_right(const shape_rec* shape, int32_t x, int32_t y, int32_t rotation, int32_t* fit_x);

// What the "Change component" dialog gives a component. Text sizes in
// design units, thickness in tenths of the height (the store keeps per
// mille: thickness x 10).
struct cmp_change_values {
  std::string name, value;
  int32_t x = 0, y = 0;  // absolute position
  int32_t rotation = 0;  // 1/64 degree
  int name_height = 0, name_width = 0, name_thickness = 1;
  int value_height = 0, value_width = 0, value_thickness = 1;
};
// Gives the component the values: position and rotation through the move
// step (cmp_move_to, which may ask to try one unit to the right and may
// leave the component where it was), a new value logged (kind 5: name, old
// value, new value), a new name logged (kind 4: old name, old name, new
// name) with the list sorted again, and both texts' sizes. 1 when done, 0
// when the name or value is refused (nothing changed).
int cmp_change_cmd(cmp_rec* c, const cmp_change_values& v);

// Gives every component on `old_shape` the shape `new_shape` at the first
// nearby offset where it fits. The number changed; components where it fits
// nowhere keep their shape, and all of them when the new shape names a pad
// code the design cannot define (shape_pad_codes_ready, shown).
int cmp_shape_replace_all_cmd(shape_rec* old_shape, shape_rec* new_shape);

// A component's own attributes as keyword -> value.
using cmp_att_map = std::map<std::string, std::string>;
cmp_att_map cmp_atts_own(const cmp_rec* c);
// Replaces the component's own attributes: the keywords of `loaded` are
// removed, then every pair of `edited` is set. The design is marked changed
// when the list differs afterwards. 1 when the list changed, 0 when not;
// -1 when a keyword or value is refused (nothing changed).
int cmp_atts_apply_cmd(cmp_rec* c, const cmp_att_map& loaded, const cmp_att_map& edited);

// Sets (glue 1) or clears (glue 0) the glue mark of each component, drawing
// it again where the mark changed. The number of components changed.
int cmp_glue_set_cmd(const std::vector<cmp_rec*>& components, int glue);
