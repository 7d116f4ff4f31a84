// The technology of the design: trace sizes per trace code, pad shapes per
// pad code and layer group, drill sizes per pad code, the board values kept
// with them, the built-in default technology every new design starts from,
// and the small accessors through which the settings pages, the dialog bars
// and the routing commands read and set technology and routing settings.
//
// A copper object stores a trace code (0..31) and a pad or via a pad code
// (0..255, via codes 240..255); the sizes behind the codes live here. The
// tables are allocated once (tech_alloc, at engine start) and live until
// engine exit; every index taken from outside is range-checked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// ---- Tables ----------------------------------------------------------------------

constexpr int TRC_CODES = 32;
// trc_size_tab: words 2c and 2c + 1 are the width and clearance of trace
// code c; then the largest width and clearance of the codes in use, a zero
// word, and the board-outline clearance.
constexpr int TRC_SIZE_WORDS = 68;
constexpr int TRC_MAX_WIDTH = 64;
constexpr int TRC_MAX_CLEARANCE = 65;
constexpr int TRC_BOARD_CLEARANCE = 67;

constexpr int PAD_CODES = 256;
constexpr int PAD_CODE_VIA = 240;   // via codes are 240..255
constexpr int PAD_MAX_ENTRY = 256;  // the maxima over the codes in use
constexpr int PAD_ENTRIES = 257;

// Layer groups of pad_shape_tab.
constexpr int PAD_GROUP_INNER = 0;
constexpr int PAD_GROUP_TOP = 1;
constexpr int PAD_GROUP_BOTTOM = 2;
constexpr int PAD_GROUPS = 3;

// A pad shape on one layer group: a rectangle from X1 left of the centre to
// X2 right of it, Y high, its corners rounded with the corner radius, with a
// clearance around it; and the photoplotter D-codes.
struct pad_shape {
  int32_t x1;
  int32_t x2;
  int32_t y;
  int32_t corner;
  int32_t clearance;
  uint8_t dcode_h;
  uint8_t dcode_v;
  uint8_t thermal_h;
  uint8_t thermal_v;
};
using pad_group_table = pad_shape[PAD_ENTRIES];

// Drill diameters and radii by pad code; 0 is no drill (a surface-mount
// pad). Entry 256 of the radii is the largest radius in use.
struct drill_table {
  int32_t diameter[PAD_ENTRIES];
  int32_t radius[PAD_ENTRIES];
};

// Null before tech_alloc and after tech_free. Code outside this module reads
// and writes them only through the accessors below, which hold the one range
// rule of each value.
extern int32_t* trc_size_tab;           // TRC_SIZE_WORDS words
extern pad_group_table* pad_shape_tab;  // PAD_GROUPS groups
extern drill_table* drill_tab;

// ---- Accessors ---------------------------------------------------------------------

// 1 while the tables exist (from tech_alloc to tech_free).
inline bool tech_tables_exist() { return trc_size_tab && pad_shape_tab && drill_tab; }

// The trace code of the board outline's copy on layer 33: its width and
// clearance are words 66 (always 0) and 67 (the board-outline clearance).
constexpr uint8_t TRC_CODE_BOARD = 33;

// Width and clearance of a trace code: codes 0..31 their entry,
// TRC_CODE_BOARD the board outline's (width 0, the board-outline clearance);
// -1 for any other code and while the tables do not exist. A copper record's
// code byte may be passed as it is (it holds the code only).
inline int32_t trc_code_width(int code) {
  if (!trc_size_tab || !((code >= 0 && code < TRC_CODES) || code == TRC_CODE_BOARD)) return -1;
  return trc_size_tab[2 * code];
}
inline int32_t trc_code_clearance(int code) {
  if (!trc_size_tab || !((code >= 0 && code < TRC_CODES) || code == TRC_CODE_BOARD)) return -1;
  return trc_size_tab[2 * code + 1];
}
// Set the width of code 0..31, the clearance of code 0..31 or of
// TRC_CODE_BOARD (the board-outline clearance); other codes are ignored.
void trc_code_width_set(int code, int32_t value);
void trc_code_clearance_set(int code, int32_t value);
// The largest width and clearance of the trace codes in use (kept by the
// copper store's size bookkeeping, engine/db/sizes.h); 0 without tables.
inline int32_t trc_max_width() { return trc_size_tab ? trc_size_tab[TRC_MAX_WIDTH] : 0; }
inline int32_t trc_max_clearance() { return trc_size_tab ? trc_size_tab[TRC_MAX_CLEARANCE] : 0; }
void trc_max_set(int32_t width, int32_t clearance);

// The pad shape of pad code 0..PAD_MAX_ENTRY (entry PAD_MAX_ENTRY: the maxima
// of the codes in use) in layer group 0..2; an all-zero shape for any other
// code or group and while the tables do not exist.
extern const pad_shape PAD_SHAPE_NONE;
inline const pad_shape& pad_shape_get(int group, int code) {
  if (!pad_shape_tab || group < 0 || group >= PAD_GROUPS || code < 0 || code >= PAD_ENTRIES)
    return PAD_SHAPE_NONE;
  return pad_shape_tab[group][code];
}
// The layer group in which the code's shape is widest (X1 + X2): top when it
// is at least as wide as the others, else bottom when at least as wide as
// inner, else inner.
int pad_widest_group(int code);
// The same entry to change (the technology readers, the maxima of
// engine/db/pad_sizes.h); null where pad_shape_get gives the zero shape. A
// change of a code's sizes is followed by tech_changed.
pad_shape* pad_shape_edit(int group, int code);

// Drill diameter and radius of pad code 0..PAD_MAX_ENTRY (the radius of entry
// PAD_MAX_ENTRY: the largest in use); 0 for any other code and while the
// tables do not exist. A code has a hole when its radius is not 0.
inline int32_t drill_diameter(int code) {
  return drill_tab && code >= 0 && code < PAD_ENTRIES ? drill_tab->diameter[code] : 0;
}
inline int32_t drill_radius(int code) {
  return drill_tab && code >= 0 && code < PAD_ENTRIES ? drill_tab->radius[code] : 0;
}
inline bool drill_has_hole(int code) { return drill_radius(code) != 0; }
// The radius of a drill diameter: (d + 1) / 2, for a negative d d / 2.
int32_t drill_radius_of(int32_t diameter);
// Sets the diameter of code 0..PAD_MAX_ENTRY and its radius
// (drill_radius_of). 1, or 0 (nothing changed) for another code or no tables.
int drill_set(int code, int32_t diameter);
// The largest radius in use (entry PAD_MAX_ENTRY of the radii), kept by
// engine/db/pad_sizes.h.
void drill_max_radius_set(int32_t radius);
// The diameter a drill record of a design or technology file of the version
// (major * 100 + minor) gives for its value: before 4.00 the value is in
// tenths of a millimetre, from 4.00 to 4.10 it is the radius, later the
// diameter. The value lies within 0..WORLD_LIMIT (the readers check it).
int32_t drill_file_diameter(int32_t value, int version);

// Whether the design defines pad code 0..255: a shape of some size in one
// of the layer groups, or a drill hole. A pad or via whose code is not
// defined has no copper: nothing draws it and no check sees it. 0 for
// another code and while the tables do not exist.
bool pad_code_defined(int code);

// A pad code's entries of all three layer groups and its drill diameter.
struct pad_code_def {
  pad_shape group[PAD_GROUPS];
  int32_t diameter;
};
// Whether a definition gives the code a shape or a hole (the rule of
// pad_code_defined).
bool pad_code_def_defines(const pad_code_def& def);
// The built-in technology's entry of pad code 0..255 (what tech_defaults
// puts into the tables before the configured technology files are read).
// 1 when it defines the code, else 0 (an empty entry, or another code).
int tech_builtin_pad(int code, pad_code_def* def);
// The design's entry of pad code 0..255 (zero for another code or without
// tables), and setting it: all three groups and the drill, followed by
// tech_changed. pad_code_set returns 1, or 0 (nothing changed) for another
// code or without tables.
pad_code_def pad_code_get(int code);
int pad_code_set(int code, const pad_code_def& def);

// Allocates the tables when they do not exist yet, then tech_defaults.
void tech_alloc();
// Fills the built-in defaults, then loads the configured technology files
// and recomputes what depends on the tables (tech_changed). Nothing before
// tech_alloc.
void tech_defaults();
// Frees the tables (engine exit).
void tech_free();
// Every trace code's width and clearance, every pad code's shapes and every
// drill to 0, as a design file's own technology starts; the maxima entries
// and the board-outline clearance stay.
void tech_codes_clear();

// Fields of tech_get and tech_set.
enum : int {
  TECH_X1 = 0,
  TECH_X2 = 1,
  TECH_Y = 2,
  TECH_CORNER = 3,
  TECH_CLEARANCE = 4,
  TECH_DCODE_H = 5,
  TECH_DCODE_V = 6,
  TECH_THERMAL_H = 7,
  TECH_THERMAL_V = 8,
  TECH_DRILL = 9,  // the drill diameter
};
// A field of pad code 0..256 in a layer group (a group outside 0..2 reads the
// top group). -1 for a field outside 0..9, a code outside 0..256 or no tables.
int32_t tech_get(int code, int group, int field);
// Sets a field; the drill diameter also sets the radius ((value + 1) / 2, for
// a negative value value / 2). Then tech_changed. Returns 1, or 0 (nothing
// changed) for the refusals of tech_get.
int tech_set(int code, int group, int field, int32_t value);

// Recomputes what depends on the tables (the used sizes and search margins
// of the stores) through the hook the stores register; tech_set,
// tech_defaults and every other technology edit call it.
void tech_changed();
// Records the technology tables and the board values beside them (drill
// tolerance, wave direction and oversize, padstack mask) in the open edit
// record, once per record; a rollback writes them back and calls
// tech_changed. Every setter of this module calls it; code that writes
// those board values directly calls it first. Nothing outside a record.
void tech_journal();
using tech_recompute_fn = void (*)();
// Registers the recompute (null: nothing to recompute). Returns the old one.
tech_recompute_fn tech_recompute_hook_set(tech_recompute_fn fn);

// ---- Board values kept with the technology --------------------------------------

extern int32_t drill_tolerance;            // added to drill radii in pad geometry (2)
extern char wave_direction;                // 'H' or 'V' ('H')
extern int32_t wave_oversize[PAD_GROUPS];  // per layer group (0)
extern uint32_t padstack_mask;             // default pad-stack layer mask (all layers)

// padstack_mask in displayed order: bit 0 top, bits 1 .. num_layers - 2 the
// inner layers from the top, bit num_layers - 1 bottom; 0 without layers.
uint32_t padstack_layers_get();
// The inverse: sets padstack_mask from a mask in displayed order.
void padstack_layers_set(uint32_t mask);

// ---- List texts ------------------------------------------------------------------

// The list text of pad code 0..239 into buffer (at most size - 1 characters):
// 1, or 0 with the buffer unchanged for another code or no tables.
int pad_code_name(int code, char* buffer, size_t size);
// The list text of the via code in slot 0..16 of via_code_table: 1, or 0 with
// the buffer unchanged for another slot or an empty one.
int via_code_name(int slot, char* buffer, size_t size);
// The pad-size text of a code in a layer group (-1: the group with the widest
// shape); start-up registers the units module's text in the board unit
// (units_services_register). Null: a plain text in design units
// (MSG_PAD_CODE_SIZES).
using pad_text_fn = std::string (*)(int group, int code);
pad_text_fn pad_text_hook_set(pad_text_fn fn);

// ---- Via codes -------------------------------------------------------------------

constexpr int VIA_CODE_SLOTS = 17;
extern int32_t via_code_default;                // the via code chosen for new vias
extern int32_t via_code_chosen;                 // 1: new vias take via_code_default
extern int32_t via_code_table[VIA_CODE_SLOTS];  // pad codes, -1 empty

// The pad code in slot 0..16 of via_code_table; -1 for an empty slot or
// another slot.
inline int32_t via_code_at(int slot) {
  return slot >= 0 && slot < VIA_CODE_SLOTS ? via_code_table[slot] : -1;
}
// Fills via_code_table from slot 0 with the drilled via codes in ascending
// order, the other slots with -1. 256 when more than 15 are drilled, else -1.
int via_code_list();
// Fills via_code_table from slot 1 the same way (slot 0, the via type's
// default shape, is -1). Returns the slot of via_code_default, or 0 when no
// code is chosen or the chosen code has no drill.
int via_code_get();
// Index 0 clears via_code_chosen; slot 1..16 holding a via code chooses it.
// Returns 1, or 0 (nothing changed) for another index or an empty slot.
int via_code_set(int index);

// ---- Routing and display settings ------------------------------------------------

extern int32_t rule_level;         // 0 Full Check, 1 Overrule, 2 Disabled
extern int32_t route_all_angles;   // 1 or 0
extern int32_t highlight_pins;     // 1 or 0
extern int32_t route_flags;        // trace flags of new pieces: 0 Fixed, 128 Variable
extern int32_t route_arc_mode;     // 0 lines, 1 arcs
extern int32_t route_code;         // trace code 0..31 of new pieces (1)
extern int32_t route_resume_code;  // trace code that Traces/Continue resumes with
extern int32_t via_shift;          // 0 none, 1..4
extern int32_t via_rotation;       // 0, 90, 180, 270 (degrees)
extern int32_t guide_line_on;      // the guide-line option (1)

int rule_level_get();
void rule_level_set(int level);
int route_all_angles_get();
void route_all_angles_set(int on);
int highlight_pins_get();
int highlight_pins_set(int on);
// 1 when new pieces are "Variable"; the setter stores 128 for 1 or more,
// else 0, and returns what it stored.
int route_trc_type_get();
int route_trc_type_set(int variable);
int route_arc_get();
int route_arc_set(int on);
int route_trc_code_get();
// Sets route_code and the resume code; a code outside 0..31 is refused (0).
int route_trc_code_set(int code);
// 1 when a via may sit off its grid point: on grids finer than 60 units.
int via_shift_allowed();
// via_shift while a shift is allowed, else 0.
int via_shift_get();
// Stores a shift code 0..4; a non-zero code is ignored while no shift is
// allowed, and a code outside 0..4 always.
void via_shift_set(int code);
int via_rotation_get();
void via_rotation_set(int rotation);
int guide_line_get();
void guide_line_set(int on);
// Error 111 in a message box: the via shift cannot be changed on this grid.
void via_shift_refuse();

// ---- Technology files ------------------------------------------------------------

// The configured technology files (settings "Technology files": "Class",
// "Pad top", "Pad bottom", "Pad inner", "Drill", "Trace", and the switch
// "Use class data"); the front end loads them from its settings.
struct tech_file_names {
  std::string class_file;
  std::string pad_top;
  std::string pad_bottom;
  std::string pad_inner;
  std::string drill;
  std::string trace;
  int use_class_data = 0;
};
extern tech_file_names tech_files;

// Parts of a technology file.
constexpr int TECH_PART_DRILL = 68;  // 'D'
constexpr int TECH_PART_TRACE = 84;  // 'T'

// The readers of technology files, registered by their module; tech_defaults
// reads nothing while they are null.
struct tech_file_readers {
  void (*read_pads)(const char* path, int group) = nullptr;
  void (*read_part)(const char* path, int part) = nullptr;
};
void tech_file_readers_set(const tech_file_readers& readers);

// Puts the board values, the settings, the file names and the hooks back to
// their start values (the tables are kept).
void tech_settings_reset();
