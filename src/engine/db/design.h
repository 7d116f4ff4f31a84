// The design-wide state: name, paths, board area, scale ratio and the
// modified and connection flags.
#pragma once

#include <cstdint>
#include <string>

// Unsaved changes.
extern int design_modified;
// The connection lists must be rebuilt.
extern int conn_dirty;
// Current grid in design units (60 at engine start, never 0).
extern int32_t grid_size;

extern std::string design_name;  // "PCB" in a new design
extern std::string design_path;  // the design file; empty while unnamed
extern std::string plc_path;     // the placement file last read
extern std::string net_path;     // the netlist file last read
extern std::string pcbs_folder;  // the project folder where designs and reports live

// Board area corners and the reference point (design units).
struct design_point {
  int32_t x, y;
};
extern design_point board_min;
extern design_point board_max;
extern design_point board_ref;

// Scale ratio of the design (numerator / denominator), 1/1 in a new design.
extern int32_t res_ratio_num;
extern int32_t res_ratio_den;

// Copper layers of the design (2 in a new design) and the two routing layers.
extern int32_t num_layers;
extern int32_t route_layer_1;
extern int32_t route_layer_2;
// The layer that commands pick on and route on; trace mode makes it one of
// the two routing layers on entry.
extern int32_t cur_layer;

// Header values that only the design file sets (engine/files/ddf_load.h).
extern int32_t swap_level;      // swap permission level
extern uint8_t layer_dir[32];   // preferred direction of layers 1..32
extern uint32_t plane_net[32];  // power-plane net of layers 1..32 (NO_NET: none)
// Gives layer 1..32 a power-plane net (NO_NET: none), recorded in the open
// edit record (engine/db/journal.h). 1, or 0 for a layer out of range.
int plane_net_set(int layer, uint32_t net);
// Puts them back to their start values: level 0, no directions, no plane
// nets.
void header_values_default();
// The preferred routing directions a new or generated design starts with,
// for the current layer count: the top layer horizontal, the next layer
// down the stack vertical, and so on alternating, the bottom layer always
// vertical; layers beyond the count get none.
void layer_dirs_default();
// Whether some copper layer of the design (1..num_layers) has a routing
// direction: without one the router has no layer to route on.
bool layer_dirs_any();

// Board corners of a new design on grid g: a 7559 x 4724 area around the
// origin, its lower-left corner snapped toward zero to the grid.
void board_default_area(int32_t g, design_point* min, design_point* max);

// Orientation codes of design files before version 4 -> angles (1/64 degree;
// negative means the other side of the board).
int32_t orient_code_angle(int code);
int32_t orient_code_text_angle(int code);

// Emptying the design and making a new one run steps of every module
// (design_clear and design_new, engine/engine_life.h), which only the
// engine's composition root names. The design files (the loader, the board
// generator) reach them through these hooks, which start-up registers; until
// then both do nothing (design_life_new returns 0).
struct design_life_hooks {
  void (*clear)() = nullptr;
  int (*renew)() = nullptr;
};
void design_life_hooks_set(const design_life_hooks& hooks);
void design_life_clear();
int design_life_new();

// Back to the state at program start (tests call it between cases), the
// design life hooks unregistered.
void design_reset();
