// Shapes in memory and the geometry the engine asks of a shape at a given
// rotation: its pins one by one, the mean of its pads, its turned extent, its
// outline as lines and arcs, and whether it fits at a position. A negative
// rotation places the shape on the bottom side (mirrored).
#pragma once

#include <cstdint>
#include <string>

struct shape_rec;

// ---- Loading from the libraries ----

// What shp_find_or_load asks of the shape libraries: the library file of a
// slot (null or empty: the slot has none) and the loader of one shape from a
// library file (0 when the shape was loaded). By default there is none.
struct shp_library_hooks {
  const char* (*slot_path)(int slot) = nullptr;
  int (*load)(const char* path, const char* name) = nullptr;
};
void shp_library_hooks_set(const shp_library_hooks& hooks);
constexpr int SHP_LIBRARY_SLOTS = 31;

// The shape of that name: normalised first, then found in memory or loaded
// from the first library slot (0 .. 30) that yields it. Null when none has it.
shape_rec* shp_find_or_load(std::string name);

// ---- Pins at a rotation ----

// Pin values turned with the rotation.
struct shp_pin_values {
  int code;
  int32_t x, y;
  int32_t angle;
  uint32_t mask;
};

// Pin n turned by the rotation into *pin: 1, or 0 past the last pin (or for
// a null shape; *pin unchanged).
int shp_pad_get(const shape_rec* shape, int n, int32_t rotation, shp_pin_values* pin);
int shp_pad_pos(const shape_rec* shape, int n, int32_t rotation, int32_t* x, int32_t* y);
int shp_pad_info(const shape_rec* shape, int n, int32_t rotation, int32_t* x, int32_t* y,
                 uint32_t* mask, int* code, int32_t* angle);
// The n-th pin name, null past the last pin.
const char* shp_pin_name(const shape_rec* shape, int n);
// The index of the pin of that name, -1 when absent.
int shp_pin_index(const shape_rec* shape, const char* name);
// Pin n's layer mask at the rotation (sides swapped on the bottom); 0 past
// the last pin.
uint32_t shp_pin_layers(const shape_rec* shape, int n, int32_t rotation);
// The mean of the turned pad positions (truncated); (0, 0) without pins.
void shp_pad_centroid(const shape_rec* shape, int32_t rotation, int32_t* x, int32_t* y);
// The stored extent's corners turned, as the smaller and larger x and y.
void shp_extent_rotated(const shape_rec* shape, int32_t rotation, int32_t* x0, int32_t* y0,
                        int32_t* x1, int32_t* y1);

// ---- Fit tests ----

// 1 when the shape can be placed at (x, y) with the rotation: no pad or via
// at any of its pin positions, and its turned extent within the working
// area. A taken position shows ERR_POSITION_TAKEN once (with show_message).
int shp_fit_test(const shape_rec* shape, int32_t x, int32_t y, int32_t rotation, int show_message);
int shp_fit_check(const shape_rec* shape, int32_t x, int32_t y, int32_t rotation);
// The same for block moves: every taken position goes to the conflict-point
// hook (the block commands register it), no message.
using shp_conflict_fn = void (*)(int32_t x, int32_t y);
void shp_conflict_hook_set(shp_conflict_fn fn);
int shp_fit_block(const shape_rec* shape, int32_t x, int32_t y, int32_t rotation);

// ---- Outline walk ----

struct shp_line {
  int32_t x1, y1, x2, y2;
};
struct shp_arc_values {
  int32_t cx, cy, r, start, sweep;
};

// Where an outline walk stands; the caller holds it, so walks nest.
struct shp_outline_walk {
  const shape_rec* shape = nullptr;
  int32_t rotation = 0;
  int next_vertex = 0;
  int next_arc = 0;
};

// A walk over the shape's outline turned by the rotation.
shp_outline_walk shp_outline_begin(const shape_rec* shape, int32_t rotation);
// The next line of the turned outline into *line: 1, 0 at the end. A vertex
// with the pen-up bit starts a new polyline (no line to it).
int shp_outline_next_line(shp_outline_walk* walk, shp_line* line);
// The next turned arc into *arc (sweep negated on the bottom side): 1, 0
// after the last.
int shp_outline_next_arc(shp_outline_walk* walk, shp_arc_values* arc);

// What the outline drawing asks of the display; nothing is drawn until it is
// registered.
struct shp_draw_hooks {
  void (*line)(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int colour, int rop) = nullptr;
  void (*arc)(int32_t cx, int32_t cy, int32_t r, int32_t start, int32_t sweep, int colour,
              int rop) = nullptr;
  // Whether the silkscreen of a side is shown (bottom 1, top 0) and its colour.
  int (*silk_shown)(int bottom) = nullptr;
  int (*silk_colour)(int bottom) = nullptr;
};
void shp_draw_hooks_set(const shp_draw_hooks& hooks);
void shp_outline_draw(const shape_rec* shape, int32_t x, int32_t y, int32_t rotation, int colour,
                      int rop);
void cmp_outline_draw(const shape_rec* shape, int32_t x, int32_t y, int32_t rotation, int rop);

// Back to the start state (tests): hooks cleared.
void shp_geom_reset();
