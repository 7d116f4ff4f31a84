// Shapes (footprints): the stored shape record, the shape work area that the
// shape reader fills and the shape editor edits, packing the work area into a
// record and storing it in the list of shapes in memory, and the list of
// shapes read from a pre-version-4 design file (named there by ordinal).
//
// A shape_rec is one block: the header below, then the outline points, the
// pins, the arcs and the attributes, found by the four counts. Its pin names
// are a separate packed list (one NUL-terminated name per pin, in pin order).
#pragma once

#include <cstdint>
#include <string>

constexpr int SHAPE_NAME_MAX = 20;      // shape names
constexpr int SHAPE_PIN_NAME_MAX = 19;  // pin names
constexpr int SHAPE_ATT_MAX = 20;       // attribute keywords and values

// Limits of the work area.
constexpr int SHAPE_MAX_POINTS = 1000;
constexpr int SHAPE_MAX_PINS = 1000;
constexpr int SHAPE_MAX_ARCS = 250;
constexpr int SHAPE_MAX_ATTS = 150;
constexpr int SHAPE_PIN_NAMES_SIZE = 21000;

// Coordinates of a shape, relative to its origin, lie within twice the
// working area; angles are 16-bit values.
constexpr int32_t SHAPE_COORD_LIMIT = 54000;

// Bit 0 of an outline point's x: the pen is lifted before this point.
constexpr int32_t SHAPE_PEN_UP = 1;

struct shape_vertex {
  int32_t x, y;
};

struct shape_pin {
  uint8_t pad_code;  // pad code (pad_shape_get)
  int16_t rotation;  // 1/64 degree
  uint32_t layers;   // layer mask, all ones for all layers
  int32_t x, y;      // relative to the shape origin
};

struct shape_arc {
  int32_t cx, cy, r;
  int16_t start, sweep;  // 1/64 degree
};

struct shape_attr {
  char key[SHAPE_ATT_MAX + 1];  // upper case
  char value[SHAPE_ATT_MAX + 1];
};

// One of the two component texts a shape places: the name and the alias.
struct shape_text {
  int32_t height, width;
  uint8_t line;  // stroke width in thousandths of the height
  int32_t x, y;
  int16_t angle;
};

struct shape_rec {
  shape_rec* next;  // next in the name-sorted shape list
  uint16_t vertex_count;
  uint16_t pin_count;
  uint16_t arc_count;
  uint16_t attr_count;
  int32_t min_x, max_x, min_y, max_y;  // extent relative to the origin
  char name[SHAPE_NAME_MAX + 1];
  shape_text name_text;
  shape_text alias_text;
  char* pin_names;  // packed list, null without pins
};

// The arrays after the header.
shape_vertex* shape_vertices(shape_rec* s);
shape_pin* shape_pins(shape_rec* s);
shape_arc* shape_arcs(shape_rec* s);
shape_attr* shape_attrs(shape_rec* s);
const shape_vertex* shape_vertices(const shape_rec* s);
const shape_pin* shape_pins(const shape_rec* s);
const shape_arc* shape_arcs(const shape_rec* s);
const shape_attr* shape_attrs(const shape_rec* s);
// The name of pin i of a stored shape ("" when out of range).
const char* shape_pin_name(const shape_rec* s, int i);

// ---- The work area ----

// A component text in the work area, as ints.
struct shape_work_text {
  int x, y, height, width, line, angle;
};

// Null until shape_work_alloc.
extern shape_vertex* shape_work_points;
extern shape_pin* shape_work_pads;
extern shape_arc* shape_work_arcs;
extern shape_attr* shape_work_atts;
extern char* shape_work_pin_names;  // packed, pin order; SHAPE_PIN_NAMES_SIZE bytes
extern int shape_work_point_count;
extern int shape_work_pad_count;
extern int shape_work_arc_count;
extern int shape_work_att_count;
extern shape_work_text shape_work_name_text;
extern shape_work_text shape_work_alias_text;
extern char shape_work_name[SHAPE_NAME_MAX + 1];
// Work-area index of the reference pin (pin 1), -1 for none.
extern int shape_pin1;
// 1 while the shape editor runs (the editor sets it); extents then count the
// texts and the pad sizes.
extern int shape_edit_active;

// Allocates the work area on first use (empty); later calls keep it.
void shape_work_alloc();
// Frees the work area (the shape editor closes, the engine ends).
void shape_work_free();
// Allocates when needed and empties the lists, the texts and the name;
// shape_pin1 becomes -1.
void shape_work_clear();

void shape_pin1_set(int index);
int shape_pin1_get();

// Whether a text can be entered as a shape name, a pin name, an attribute
// keyword or value: what the shape text form can write and read back the
// same. Names are not empty, fit their field, hold no line end or control
// character and no delimiter of their field (a shape name: blanks, ',', ';',
// '='; a pin name: ',', ';'; a keyword: ',', ';', '='; a value: ';') and have
// no blanks at either end. A shape name must be in its normalised form.
bool shape_name_valid(const char* name);
bool shape_pin_name_valid(const char* name);
bool shape_att_key_valid(const char* key);
bool shape_att_value_valid(const char* value);

// Entering into the work area (the editor, the board outline builder, tests).
// Each returns 0, or -1 when the list is full or a name is refused (nothing
// is changed then). The first pin added becomes the reference pin.
int shape_work_name_set(const char* name);
int shape_work_point_add(int32_t x, int32_t y, bool pen_up);
int shape_work_pin_add(const shape_pin& pin, const char* name);
// The same without the name check, the name cut to 19 characters (the reader,
// whose names come bounded by their delimiters).
int shape_work_pin_append(const shape_pin& pin, const char* name);
// Removes work-area pin i with its name; the pins after it move down. The
// reference pin becomes -1 when it was pin i and follows its pin when it was
// after it. -1 when there is no pin i.
int shape_work_pin_remove(int i);
int shape_work_arc_add(const shape_arc& arc);
// Adds or replaces the attribute of that keyword; the keyword is upper-cased.
int shape_work_att_set(const char* key, const char* value);
// The name of work-area pin i ("" when out of range).
const char* shape_work_pin_name(int i);
// Copies a stored shape into the work area.
void shape_work_load(const shape_rec* s);

// Extent of the shape in the work area (see the .cpp for the editor's rules).
void shape_extents(int32_t* min_x, int32_t* min_y, int32_t* max_x, int32_t* max_y);

// Pin order: the reference pin first, then by the key of the pin name
// (numbers right-aligned so that 2 comes before 10). Negative, 0 or positive.
int pin_name_compare(int index_a, const char* name_a, int index_b, const char* name_b);
// The sort key of a pin name.
std::string pin_name_key(const char* name);

// A new record from the work area under the name (cut to 20 characters);
// extents are left 0. The caller owns it (shp_free or shape_rec_free).
shape_rec* shape_pack(const char* name);
// Frees a record that is in no list, with its pin names.
void shape_rec_free(shape_rec* s);
// Packs the work area, sets its extents and stores it under the name,
// replacing a shape of that name: the replace hook moves the users of the
// old record to the new one and the ordinal list is updated before the old
// record is freed. A "BOARD" shape calls the board hook. Returns the record.
shape_rec* shape_store(const char* name);

// ---- The list of shapes in memory (sorted by name) ----
extern shape_rec* shape_list;
// The shape of that (normalised) name, or null.
shape_rec* find_shape(const char* name);
void shp_insert(shape_rec* s);
// Unlinks and frees; 1, or 0 when the shape is not in the list.
int shp_free(shape_rec* s);
// fn(shape, context) for every shape in memory; fn may unlink the shape.
using shape_fn = void (*)(shape_rec* shape, void* context);
void shp_for_each(shape_fn fn, void* context);
int shape_count();
// Frees every shape in memory and empties the ordinal list.
void shape_free_all();

// Called by shape_store when a shape replaces one of the same name, before the
// old one is freed: whatever points at the old record moves to the new one.
// Null (the default) calls the component store's cmp_shape_replaced; tests
// may put their own in its place.
using shape_replace_fn = void (*)(shape_rec* old_shape, shape_rec* new_shape);
void shape_replace_hook_set(shape_replace_fn fn);
// Called when the "BOARD" shape is stored. The default sets the board extent
// (board_min, board_max) from the shape's extent.
using shape_board_fn = void (*)(const shape_rec* board);
void shape_board_hook_set(shape_board_fn fn);

// ---- Shapes read from an old design file ----
// Adds a shape to the list (the newest first).
void shape_ordinal_add(shape_rec* s);
// The shape read n-th (0 = first), or null.
shape_rec* shape_by_ordinal(int n);
void shape_ordinal_clear();

// A canonical text of a record: one line per header, text, point, pin, arc
// and attribute, in stored order. Texts are quoted with C escapes.
std::string shape_dump(const shape_rec* s);

// Back to the state at program start (tests call it between cases): every
// shape freed, the work area freed, the hooks and the editor flag reset.
void shape_reset();
