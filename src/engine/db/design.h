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

// Board corners of a new design on grid g: a 7559 x 4724 area around the
// origin, its lower-left corner snapped toward zero to the grid.
void board_default_area(int32_t g, design_point* min, design_point* max);

// Orientation codes of design files before version 4 -> angles (1/64 degree;
// negative means the other side of the board).
int32_t orient_code_angle(int code);
int32_t orient_code_text_angle(int code);

// Back to the state at program start (tests call it between cases).
void design_reset();
