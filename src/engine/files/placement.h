// Placement import: a placement file (".plc", ".cmp") lists components with
// their value, shape, position and rotation. Components the design lacks are
// created at their positions (relative to the board reference point) or, when
// a position is missing or taken, at free places in rows beside the board;
// components that exist take the file's value and, when the user agrees, the
// file's shape. A shape that cannot be found is replaced by "NO_SHP".
//
// File form: an optional header "*VERSION major minor", then records
// "name,value,shape,x,y,rotation,...;" ; the rotation is an orientation code
// before version 4 and degrees from version 4.
//
// Every number is range-checked: a record whose position lies outside the
// working area or whose rotation is not a finite number is refused and
// reported; every search for a place is bounded, and a component that finds
// none is reported as not placed. Shapes missing and components not placed
// are listed in "PLACE.LOG" beside the design.
#pragma once

#include <cstdint>
#include <string>

struct scan_rec;
struct shape_rec;

constexpr const char* PLACEMENT_LOG_NAME = "PLACE.LOG";
constexpr const char* PLACEMENT_FALLBACK_SHAPE = "NO_SHP";

// Menu command: asks for a file and, when the design has components, whether
// they take the file's shapes; reads it. Returns 1.
int placement_import();
// Reads a placement file and places its components.
void placement_read(const char* path);
// 0, -1 when the file holds no '*', -2 on a bad header.
int placement_read_header(scan_rec* scan, int* major, int* minor);
// One record: 1 read, 0 at the end or at a bad field. name, value and shape
// have 21 bytes each. The rotation is in 1/64 degree. A record whose values
// are out of range gives 2 (read, to be skipped).
int placement_read_record(scan_rec* scan, int major, int minor, char* name, char* value,
                          char* shape, int32_t* x, int32_t* y, int32_t* rotation);
// A version 4 rotation in degrees to 1/64 degree (negative: the bottom
// side). Terminates for every finite value.
int32_t placement_rotation(double degrees);

// A record waiting to be placed.
struct placement_entry {
  char name[21];
  char value[21];
  shape_rec* shape;
  int32_t x, y;
  int16_t rotation;
};
// Pending order: the narrower shape first, then the name order of components.
int placement_compare(const placement_entry& a, const placement_entry& b);

// Places a new component; 1 placed, 0 no place found (reported).
int placement_place(shape_rec* shape, int32_t x, int32_t y, const char* name, const char* value,
                    int32_t rotation);
// The next free place beside the board (multiples of 60). 0, or -1 once the
// rows have run through the working area twice (no place left).
int placement_free_spot(shape_rec* shape, int32_t* x, int32_t* y, int32_t rotation);
// 1 created; 0 the shape does not fit there; -1 the component was refused
// (its name or value cannot be stored).
int placement_create(int32_t x, int32_t y, shape_rec* shape, const char* name, const char* value,
                     int32_t rotation);
// The box of the board and every component.
void design_extent(int32_t* min_x, int32_t* min_y, int32_t* max_x, int32_t* max_y);

// The free-place cursor (reset at the start of every read).
struct placement_cursor {
  int32_t x, y, row_height;
  int wraps;
};
extern placement_cursor placement_free;
// Whether existing components take the file's shape (the command's answer).
extern int placement_take_shapes;

// What the last read did.
struct placement_counts {
  int records = 0;
  int created = 0;
  int updated = 0;
  int shapes_missing = 0;
  int not_placed = 0;
  int refused = 0;
};
extern placement_counts placement_last;

void placement_reset();
