/*
 * Holds the pad shape, drill and trace size tables with the board and routing settings beside
 * them, fills them with built-in values and then lets configured files override these. tech_alloc
 * has to run first; without the tables the accessors return a neutral result and change nothing.
 * Table edits call tech_journal before they write, so that one undo step can put the earlier
 * tables back. An edit that touches sizes has to be followed by tech_changed, which runs the
 * registered recompute hook; pad_code_set, tech_set and tech_defaults do so themselves, the
 * smaller setters leave it to their caller.
 */
#include "engine/db/tech.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "engine/db/design.h"
#include "engine/db/journal.h"
#include "engine/db/layers.h"
#include "engine/db/nets.h"
#include "host/errors.h"
#include "libs/rtl/mem.h"
#include "libs/rtl/str.h"

// Width and clearance of a trace code lie at words 2 * code and 2 * code + 1; the maxima and other
// board-wide words follow from TRC_MAX_WIDTH on.
int32_t* trc_size_tab = nullptr;
pad_group_table* pad_shape_tab = nullptr;
drill_table* drill_tab = nullptr;

int32_t drill_tolerance = 2;
char wave_direction = 'H';
int32_t wave_oversize[PAD_GROUPS] = {0, 0, 0};
// One bit per internal layer number, not per position in the stack; padstack_layers_get and
// padstack_layers_set translate between the two.
uint32_t padstack_mask = LAYER_MASK_ALL;

int32_t via_code_default = PAD_CODE_VIA;
int32_t via_code_chosen = 0;
// The meaning of a slot depends on who filled the table last: via_code_list starts at slot 0,
// via_code_get at slot 1. A slot without a code holds -1.
int32_t via_code_table[VIA_CODE_SLOTS] = {-1, -1, -1, -1, -1, -1, -1, -1, -1,
                                          -1, -1, -1, -1, -1, -1, -1, -1};

int32_t rule_level = 0;
int32_t route_all_angles = 0;
int32_t highlight_pins = 0;
int32_t route_flags = 0;
int32_t route_arc_mode = 0;
int32_t route_code = 1;
int32_t route_resume_code = 1;
// The shift as last accepted. via_shift_get reports 0 instead while the grid is too coarse, so
// read it through that function.
int32_t via_shift = 0;
int32_t via_rotation = 0;
int32_t guide_line_on = 1;

tech_file_names tech_files;

namespace {

constexpr int32_t TRACE_VARIABLE = 128;
constexpr int VIA_SHIFT_MAX = 4;
constexpr int32_t VIA_SHIFT_GRID = 60;

// While a hook or reader is null its step is skipped, or for the pad text replaced by
// plain_pad_text, so the tables work without the modules that register here.
tech_recompute_fn recompute_hook = nullptr;
pad_text_fn pad_text_hook = nullptr;
tech_file_readers readers;

// ---- The built-in technology ---------------------------------------------------

struct drill_row {
  int code;
  int32_t diameter;
};

// Default drill diameters of the pad codes below 240 (all others 0).
constexpr drill_row default_drills[] = {
    {0, 28},    {1, 42},    {2, 52},    {3, 62},    {4, 70},    {5, 86},    {6, 108},   {7, 142},
    {8, 166},   {9, 56},    {10, 42},   {11, 42},   {12, 42},   {13, 42},   {14, 0},    {15, 42},
    {199, 138}, {200, 48},  {202, 85},  {203, 283}, {205, 40},  {206, 52},  {207, 80},  {208, 61},
    {209, 47},  {210, 38},  {211, 28},  {212, 66},  {213, 34},  {218, 48},  {219, 52},  {220, 57},
    {221, 71},  {222, 76},  {223, 81},  {224, 104}, {225, 114}, {226, 118}, {227, 128}, {228, 133},
    {229, 137}, {230, 142}, {231, 151}, {232, 156}, {233, 161}, {234, 170}, {235, 175}, {236, 180},
    {237, 185}, {238, 189}, {239, 198},
};
constexpr int32_t VIA_DRILL = 28;
// Equal to the largest diameter in default_drills, that of code 203; a larger row there needs a
// larger value here.
constexpr int32_t MAX_ENTRY_DRILL = 283;

struct shape_row {
  int code;
  // x1 and x2 are the extents on either side of the centre, while y is the full height. Code 1
  // with 36, 36, 72 and corner 36 is thus a circle of diameter 72, the corner radius being half
  // the height.
  int32_t x1, x2, y, corner, clearance;
};

// Default pad shapes, the same in all three layer groups. Codes not listed
// (101..159 among them) are empty. The rows for codes 0, 1, 13, 14, 16, 61,
// 175, 181 and 214..217 are the fixed ones; the others are this program's
// own choice, in families:
//   2..8      circular through-hole pads 100..260 for the drills 52..166,
//             clearance 14 up to 150 and 24 above
//   9..12, 15 through-hole pads for drills 56 and 42: a square 100 and a
//             square 72 (small or no corner radius), oblongs 144 x 72 and
//             72 x 144, a rounded square 72
//   17..32    square surface-mount pads 20..128, corner 2, clearance 10
//   33..48    rectangular surface-mount pads, long in x (40 x 20 .. 300 x 150)
//   49..60    the same long in y (20 x 40 .. 100 x 200); corner 3, clearance 10
//   62..76    narrow fine-pitch lands, corner 1, clearance 8
//   77..88    surface-mount oblongs with fully rounded ends, clearance 12
//   89..100   circular surface-mount pads 20..96, clearance 10
//   160..174  large surface-mount power pads, squares 120..300 and
//             rectangles up to 560 x 240, corner 6, clearance 14
//   176..180  edge-connector fingers 60 x 240 .. 100 x 312, clearance 20
//   189       a surface-mount pad 48 x 48 on every layer
//   193..198  fiducials with a keep-out as wide as the pad, test points
//   199..213  circular pads for the drills listed with them (201 and 204:
//             surface-mount squares); 203 a mounting hole 312 with the
//             widest clearance, 132
//   218..239  circular pads: drill + 36 for drills below 100 (clearance 14),
//             drill + 50 above (clearance 20), rounded up to even
// Every row stays within the maxima entry (X1, X2 <= 300, Y <= 312, corner
// <= 156, clearance <= 132). Codes 181..188 and 190..192 are in the split
// tables below.
constexpr shape_row default_shapes[] = {
    {0, 24, 24, 48, 24, 11},
    {1, 36, 36, 72, 36, 14},
    {2, 50, 50, 100, 50, 14},
    {3, 58, 58, 116, 58, 14},
    {4, 65, 65, 130, 65, 14},
    {5, 75, 75, 150, 75, 14},
    {6, 90, 90, 180, 90, 24},
    {7, 110, 110, 220, 110, 24},
    {8, 130, 130, 260, 130, 24},
    {9, 50, 50, 100, 5, 14},
    {10, 72, 72, 72, 36, 14},
    {11, 36, 36, 144, 36, 14},
    {12, 36, 36, 72, 18, 14},
    {13, 36, 36, 72, 5, 14},
    {14, 283, 71, 71, 35, 10},
    {15, 36, 36, 72, 0, 14},
    {16, 35, 35, 28, 14, 10},
    // square surface-mount pads
    {17, 10, 10, 20, 2, 10},
    {18, 12, 12, 24, 2, 10},
    {19, 14, 14, 28, 2, 10},
    {20, 16, 16, 32, 2, 10},
    {21, 18, 18, 36, 2, 10},
    {22, 20, 20, 40, 2, 10},
    {23, 22, 22, 44, 2, 10},
    {24, 24, 24, 48, 2, 10},
    {25, 28, 28, 56, 2, 10},
    {26, 32, 32, 64, 2, 10},
    {27, 36, 36, 72, 2, 10},
    {28, 40, 40, 80, 2, 10},
    {29, 44, 44, 88, 2, 10},
    {30, 48, 48, 96, 2, 10},
    {31, 56, 56, 112, 2, 10},
    {32, 64, 64, 128, 2, 10},
    // rectangular surface-mount pads, long in x
    {33, 20, 20, 20, 3, 10},
    {34, 24, 24, 24, 3, 10},
    {35, 28, 28, 24, 3, 10},
    {36, 30, 30, 30, 3, 10},
    {37, 35, 35, 35, 3, 10},
    {38, 40, 40, 40, 3, 10},
    {39, 45, 45, 45, 3, 10},
    {40, 50, 50, 50, 3, 10},
    {41, 60, 60, 60, 3, 10},
    {42, 70, 70, 60, 3, 10},
    {43, 80, 80, 80, 3, 10},
    {44, 90, 90, 90, 3, 10},
    {45, 100, 100, 100, 3, 10},
    {46, 120, 120, 120, 3, 10},
    {47, 140, 140, 140, 3, 10},
    {48, 150, 150, 150, 3, 10},
    // rectangular surface-mount pads, long in y
    {49, 10, 10, 40, 3, 10},
    {50, 12, 12, 48, 3, 10},
    {51, 12, 12, 56, 3, 10},
    {52, 15, 15, 60, 3, 10},
    {53, 18, 18, 70, 3, 10},
    {54, 20, 20, 80, 3, 10},
    {55, 23, 23, 90, 3, 10},
    {56, 25, 25, 100, 3, 10},
    {57, 30, 30, 120, 3, 10},
    {58, 30, 30, 140, 3, 10},
    {59, 40, 40, 160, 3, 10},
    {60, 50, 50, 200, 3, 10},
    {61, 42, 42, 14, 1, 10},
    // fine-pitch lands
    {62, 30, 30, 12, 1, 8},
    {63, 35, 35, 12, 1, 8},
    {64, 40, 40, 14, 1, 8},
    {65, 45, 45, 14, 1, 8},
    {66, 50, 50, 16, 1, 8},
    {67, 30, 30, 16, 1, 8},
    {68, 35, 35, 16, 1, 8},
    {69, 40, 40, 18, 1, 8},
    {70, 45, 45, 18, 1, 8},
    {71, 50, 50, 20, 1, 8},
    {72, 6, 6, 60, 1, 8},
    {73, 7, 7, 80, 1, 8},
    {74, 8, 8, 100, 1, 8},
    {75, 9, 9, 90, 1, 8},
    {76, 10, 10, 100, 1, 8},
    // surface-mount oblongs
    {77, 30, 30, 30, 15, 12},
    {78, 40, 40, 40, 20, 12},
    {79, 50, 50, 50, 25, 12},
    {80, 60, 60, 60, 30, 12},
    {81, 70, 70, 70, 35, 12},
    {82, 80, 80, 80, 40, 12},
    {83, 15, 15, 60, 15, 12},
    {84, 20, 20, 80, 20, 12},
    {85, 25, 25, 100, 25, 12},
    {86, 30, 30, 120, 30, 12},
    {87, 35, 35, 140, 35, 12},
    {88, 40, 40, 160, 40, 12},
    // circular surface-mount pads
    {89, 10, 10, 20, 10, 10},
    {90, 12, 12, 24, 12, 10},
    {91, 14, 14, 28, 14, 10},
    {92, 16, 16, 32, 16, 10},
    {93, 18, 18, 36, 18, 10},
    {94, 20, 20, 40, 20, 10},
    {95, 24, 24, 48, 24, 10},
    {96, 28, 28, 56, 28, 10},
    {97, 32, 32, 64, 32, 10},
    {98, 36, 36, 72, 36, 10},
    {99, 40, 40, 80, 40, 10},
    {100, 48, 48, 96, 48, 10},
    // power pads
    {160, 60, 60, 120, 6, 14},
    {161, 70, 70, 140, 6, 14},
    {162, 80, 80, 160, 6, 14},
    {163, 90, 90, 180, 6, 14},
    {164, 100, 100, 200, 6, 14},
    {165, 120, 120, 240, 6, 14},
    {166, 140, 140, 280, 6, 14},
    {167, 150, 150, 300, 6, 14},
    {168, 100, 100, 100, 6, 14},
    {169, 120, 120, 120, 6, 14},
    {170, 150, 150, 150, 6, 14},
    {171, 200, 200, 200, 6, 14},
    {172, 240, 240, 240, 6, 14},
    {173, 280, 280, 240, 6, 14},
    {174, 280, 280, 200, 6, 14},
    {175, 300, 300, 240, 30, 14},
    // edge-connector fingers
    {176, 30, 30, 240, 0, 20},
    {177, 35, 35, 260, 0, 20},
    {178, 40, 40, 280, 0, 20},
    {179, 45, 45, 300, 0, 20},
    {180, 50, 50, 312, 0, 20},
    {189, 24, 24, 48, 12, 14},
    // fiducials and test points
    {193, 20, 20, 40, 20, 40},
    {194, 30, 30, 60, 30, 60},
    {195, 40, 40, 80, 40, 80},
    {196, 25, 25, 50, 25, 14},
    {197, 35, 35, 70, 35, 14},
    {198, 45, 45, 90, 45, 14},
    // pads for the listed drills
    {199, 110, 110, 220, 110, 24},
    {200, 40, 40, 80, 40, 14},
    {201, 40, 40, 80, 8, 14},
    {202, 75, 75, 150, 75, 20},
    {203, 156, 156, 312, 156, 132},
    {204, 60, 60, 120, 10, 14},
    {205, 35, 35, 70, 35, 12},
    {206, 45, 45, 90, 45, 12},
    {207, 65, 65, 130, 65, 16},
    {208, 50, 50, 100, 50, 14},
    {209, 40, 40, 80, 40, 12},
    {210, 32, 32, 64, 32, 12},
    {211, 25, 25, 50, 25, 11},
    {212, 55, 55, 110, 55, 14},
    {213, 30, 30, 60, 30, 11},
    // circular pads without clearance
    {214, 21, 21, 42, 21, 0},
    {215, 26, 26, 52, 26, 0},
    {216, 31, 31, 62, 31, 0},
    {217, 14, 14, 28, 14, 0},
    // circular pads for the drills 48..198
    {218, 42, 42, 84, 42, 14},
    {219, 44, 44, 88, 44, 14},
    {220, 47, 47, 94, 47, 14},
    {221, 54, 54, 108, 54, 14},
    {222, 56, 56, 112, 56, 14},
    {223, 59, 59, 118, 59, 14},
    {224, 77, 77, 154, 77, 20},
    {225, 82, 82, 164, 82, 20},
    {226, 84, 84, 168, 84, 20},
    {227, 89, 89, 178, 89, 20},
    {228, 92, 92, 184, 92, 20},
    {229, 94, 94, 188, 94, 20},
    {230, 96, 96, 192, 96, 20},
    {231, 101, 101, 202, 101, 20},
    {232, 103, 103, 206, 103, 20},
    {233, 106, 106, 212, 106, 20},
    {234, 110, 110, 220, 110, 20},
    {235, 113, 113, 226, 113, 20},
    {236, 115, 115, 230, 115, 20},
    {237, 118, 118, 236, 118, 20},
    {238, 120, 120, 240, 120, 20},
    {239, 124, 124, 248, 124, 20},
};

// Surface-mount pads larger on the bottom side (for wave soldering); empty in
// the inner group. 181 is fixed; 182..188 and 190..192 are this program's
// choice: rectangles and circles whose bottom shape is about a third larger.
constexpr shape_row default_top_shapes[] = {
    {181, 38, 38, 29, 14, 14}, {182, 30, 30, 24, 12, 14},  {183, 44, 44, 34, 14, 14},
    {184, 50, 50, 40, 16, 14}, {185, 60, 60, 48, 20, 14},  {186, 15, 15, 60, 12, 14},
    {187, 19, 19, 76, 14, 14}, {188, 24, 24, 100, 16, 14}, {190, 18, 18, 36, 18, 14},
    {191, 24, 24, 48, 24, 14}, {192, 30, 30, 60, 30, 14},
};
constexpr shape_row default_bottom_shapes[] = {
    {181, 38, 38, 38, 14, 14}, {182, 30, 30, 32, 14, 14},  {183, 44, 44, 44, 14, 14},
    {184, 50, 50, 52, 16, 14}, {185, 60, 60, 62, 20, 14},  {186, 19, 19, 60, 12, 14},
    {187, 24, 24, 76, 14, 14}, {188, 30, 30, 100, 16, 14}, {190, 22, 22, 44, 22, 14},
    {191, 28, 28, 56, 28, 14}, {192, 35, 35, 70, 35, 14},
};

// The same shape as code 0 of default_shapes; tech_defaults gives it to every via code.
constexpr shape_row VIA_SHAPE = {0, 24, 24, 48, 24, 11};
constexpr shape_row MAX_ENTRY_SHAPE = {PAD_MAX_ENTRY, 300, 300, 312, 156, 132};

// Width and clearance of trace codes 0..8; codes 9..31 are (0, 30).
constexpr int32_t default_traces[][2] = {{0, 30},  {15, 11}, {24, 15}, {33, 15}, {48, 15},
                                         {60, 15}, {70, 30}, {80, 30}, {95, 30}};
// Copied to the four words from TRC_MAX_WIDTH on. The first two, 95 and 30, are the largest width
// and clearance in default_traces and have to follow a change there.
constexpr int32_t default_trace_tail[4] = {95, 30, 0, 48};

// Leaves the D-code and thermal fields alone; a caller that wants them empty clears them itself,
// as tech_defaults does.
void shape_put(pad_shape& s, const shape_row& r) {
  s.x1 = r.x1;
  s.x2 = r.x2;
  s.y = r.y;
  s.corner = r.corner;
  s.clearance = r.clearance;
}

// Runs after the built-in values are in place, so whatever a file does not supply keeps its
// default. A class file in use replaces the separate files altogether: the function returns before
// looking at them, even when no reader is registered.
void read_configured_files() {
  const tech_file_names& f = tech_files;
  if (!f.class_file.empty() && f.use_class_data) {
    const char* path = f.class_file.c_str();
    if (readers.read_pads) {
      readers.read_pads(path, PAD_GROUP_INNER);
      readers.read_pads(path, PAD_GROUP_TOP);
      readers.read_pads(path, PAD_GROUP_BOTTOM);
    }
    if (readers.read_part) {
      readers.read_part(path, TECH_PART_DRILL);
      readers.read_part(path, TECH_PART_TRACE);
    }
    return;
  }
  if (readers.read_pads) {
    if (!f.pad_top.empty()) readers.read_pads(f.pad_top.c_str(), PAD_GROUP_TOP);
    if (!f.pad_bottom.empty()) readers.read_pads(f.pad_bottom.c_str(), PAD_GROUP_BOTTOM);
    if (!f.pad_inner.empty()) readers.read_pads(f.pad_inner.c_str(), PAD_GROUP_INNER);
  }
  if (readers.read_part) {
    if (!f.drill.empty()) readers.read_part(f.drill.c_str(), TECH_PART_DRILL);
    if (!f.trace.empty()) readers.read_part(f.trace.c_str(), TECH_PART_TRACE);
  }
}

// The list text without the display module: sizes in design units.
std::string plain_pad_text(int group, int code) {
  // A group outside the range, such as the -1 passed by pad_text, selects the group where the pad
  // is widest.
  if (group < 0 || group >= PAD_GROUPS) group = pad_widest_group(code);
  const pad_shape& s = pad_shape_tab[group][code];
  // Via codes are shown counted from PAD_CODE_VIA, so PAD_CODE_VIA + 3 appears as 3.
  const int shown = code >= PAD_CODE_VIA ? code - PAD_CODE_VIA : code;
  return message_fmt(MSG_PAD_CODE_SIZES, shown, std::to_string(s.x1), std::to_string(s.x2),
                     std::to_string(s.y), std::to_string(drill_tab->diameter[code]));
}

std::string pad_text(int code) {
  return pad_text_hook ? pad_text_hook(-1, code) : plain_pad_text(-1, code);
}

// drill_radius_of rounds up, so even a diameter of 1 has radius 1 and counts as drilled.
bool via_code_drilled(int code) { return drill_tab && drill_tab->radius[code] != 0; }

// Fills via_code_table from `first` with the drilled via codes, the other
// slots up to the last with -1. Returns how many codes were listed.
int via_codes_fill(int first) {
  // The slot is not checked while codes are listed, so VIA_CODE_SLOTS must be at least first plus
  // the number of via codes.
  int slot = first;
  for (int code = PAD_CODE_VIA; code < PAD_CODES; ++code)
    if (via_code_drilled(code)) via_code_table[slot++] = code;
  const int listed = slot - first;
  while (slot < VIA_CODE_SLOTS) via_code_table[slot++] = -1;
  return listed;
}

}  // namespace

// ---- Accessors ---------------------------------------------------------------------

const pad_shape PAD_SHAPE_NONE{};

namespace {

// The journal serial the tables were last recorded under.
uint64_t tech_journal_serial = 0;

// A copy of the technology tables and the board values beside them.
struct tech_copy {
  // Whole tables are copied rather than single entries, because one snapshot has to cover every
  // later edit under the same journal serial.
  std::vector<int32_t> sizes;
  std::vector<unsigned char> shapes;  // PAD_GROUPS pad_group_table rows
  drill_table drills{};
  int32_t tolerance = 0;
  char wave = 0;
  int32_t oversize[PAD_GROUPS] = {};
  uint32_t padstack = 0;
};

}  // namespace

// Call this before the first write of an edit, since it records the tables as they stand. It
// records once per journal serial and returns at once on later calls, so a run of edits in one
// step costs a single copy and undo goes back to the state before the first of them. The via
// choice and the routing settings are not part of the copy.
void tech_journal() {
  if (!journal_on() || !tech_tables_exist()) return;
  if (tech_journal_serial == journal_serial()) return;
  tech_journal_serial = journal_serial();
  tech_copy c;
  c.sizes.assign(trc_size_tab, trc_size_tab + TRC_SIZE_WORDS);
  const auto* shape_bytes = reinterpret_cast<const unsigned char*>(pad_shape_tab);
  c.shapes.assign(shape_bytes, shape_bytes + sizeof(pad_group_table) * PAD_GROUPS);
  c.drills = *drill_tab;
  c.tolerance = drill_tolerance;
  c.wave = wave_direction;
  for (int g = 0; g < PAD_GROUPS; ++g) c.oversize[g] = wave_oversize[g];
  c.padstack = padstack_mask;
  journal_undo(OBJ_TRC | OBJ_PAD, [c] {
    // The tables may have been freed between the edit and the undo; then there is nothing to
    // restore into.
    if (!tech_tables_exist()) return;
    std::copy(c.sizes.begin(), c.sizes.end(), trc_size_tab);
    std::memcpy(pad_shape_tab, c.shapes.data(), c.shapes.size());
    *drill_tab = c.drills;
    drill_tolerance = c.tolerance;
    wave_direction = c.wave;
    for (int g = 0; g < PAD_GROUPS; ++g) wave_oversize[g] = c.oversize[g];
    padstack_mask = c.padstack;
    // The maxima depend on the sizes just restored, so they are recomputed last, when all values
    // are back.
    tech_changed();
  });
}

// Does not run tech_changed; the caller does that once after its last change, or the maxima keep
// reflecting the old width.
void trc_code_width_set(int code, int32_t value) {
  tech_journal();
  if (trc_size_tab && code >= 0 && code < TRC_CODES) trc_size_tab[2 * code] = value;
}

void trc_code_clearance_set(int code, int32_t value) {
  tech_journal();
  // TRC_CODE_BOARD is accepted besides the ordinary codes, as its clearance is stored by the same
  // 2 * code + 1 rule.
  if (trc_size_tab && ((code >= 0 && code < TRC_CODES) || code == TRC_CODE_BOARD))
    trc_size_tab[2 * code + 1] = value;
}

// Sets the maxima without running tech_changed, because they are the result of a recompute and not
// a source for it.
void trc_max_set(int32_t width, int32_t clearance) {
  tech_journal();
  if (!trc_size_tab) return;
  trc_size_tab[TRC_MAX_WIDTH] = width;
  trc_size_tab[TRC_MAX_CLEARANCE] = clearance;
}

// The journal copy is taken before the pointer is handed out, so changes made through it can be
// undone. Fetch the pointer anew for each journal step, as a write through an old one is not
// recorded under the new serial, and call tech_changed after changing sizes.
pad_shape* pad_shape_edit(int group, int code) {
  tech_journal();
  if (!pad_shape_tab || group < 0 || group >= PAD_GROUPS || code < 0 || code >= PAD_ENTRIES)
    return nullptr;
  return &pad_shape_tab[group][code];
}

int pad_widest_group(int code) {
  auto width = [code](int g) {
    const pad_shape& s = pad_shape_get(g, code);
    // Added in 64 bits, since two large 32-bit extents could overflow.
    return int64_t{s.x1} + s.x2;
  };
  const int64_t inner = width(PAD_GROUP_INNER);
  const int64_t top = width(PAD_GROUP_TOP);
  const int64_t bottom = width(PAD_GROUP_BOTTOM);
  // Equal widths go to top first, then bottom, then inner. Code 181 is 76 wide on top and bottom
  // by default and gives top; code 186 is 30 on top and 38 on the bottom and gives bottom. Height
  // is not compared.
  if (top >= bottom && top >= inner) return PAD_GROUP_TOP;
  return bottom >= inner ? PAD_GROUP_BOTTOM : PAD_GROUP_INNER;
}

// Odd diameters round up, so the radius never falls short of the hole: 42 gives 21 and 283 gives
// 142. Negative values are halved toward zero, -5 giving -2.
int32_t drill_radius_of(int32_t diameter) {
  // In 64 bits: the largest diameter must not overflow when rounded up.
  return diameter >= 0 ? static_cast<int32_t>((int64_t{diameter} + 1) / 2) : diameter / 2;
}

// The one place where an edit of a single drill writes diameter and radius together, which keeps
// them in step. It does not run tech_changed; pad_code_set and tech_set do so after calling it.
int drill_set(int code, int32_t diameter) {
  tech_journal();
  if (!drill_tab || code < 0 || code >= PAD_ENTRIES) return 0;
  drill_tab->diameter[code] = diameter;
  drill_tab->radius[code] = drill_radius_of(diameter);
  return 1;
}

// Changes only the radius of the maxima entry; its diameter stays, so the two need not match
// there.
void drill_max_radius_set(int32_t radius) {
  tech_journal();
  if (drill_tab) drill_tab->radius[PAD_MAX_ENTRY] = radius;
}

// Brings the drill value of an older file to a diameter in design units, by the file's version.
int32_t drill_file_diameter(int32_t value, int version) {
  // 254 tenths of a millimetre are one inch, or 1200 units; adding 127, half the divisor, rounds
  // positive values to the nearest unit. A value of 8 gives (9600 + 127) / 254 = 38.
  if (version < 400)  // tenths of a millimetre
    return static_cast<int32_t>((int64_t{value} * 1200 + 127) / 254);
  if (version <= 410) return 2 * value;  // the radius
  return value;
}

// ---- Tables ----------------------------------------------------------------------

void tech_alloc() {
  if (!trc_size_tab)
    trc_size_tab = static_cast<int32_t*>(MEM_ALLOC(sizeof(int32_t) * TRC_SIZE_WORDS));
  if (!pad_shape_tab)
    pad_shape_tab = static_cast<pad_group_table*>(MEM_ALLOC(sizeof(pad_group_table) * PAD_GROUPS));
  if (!drill_tab) drill_tab = static_cast<drill_table*>(MEM_ALLOC(sizeof(drill_table)));
  tech_defaults();
}

// Builds the tables in layers, each overriding the one before: cleared entries, built-in rows,
// then configured files. The clearing is needed because the built-in lists name only some of the
// codes, and an entry left out must not keep an earlier value.
void tech_defaults() {
  tech_journal();
  if (!tech_tables_exist()) return;
  drill_table& d = *drill_tab;
  // Drills.
  for (int code = 0; code < PAD_CODE_VIA; ++code) d.diameter[code] = 0;
  for (const drill_row& r : default_drills) d.diameter[r.code] = r.diameter;
  for (int code = PAD_CODE_VIA; code < PAD_CODES; ++code) d.diameter[code] = VIA_DRILL;
  d.diameter[PAD_MAX_ENTRY] = MAX_ENTRY_DRILL;
  // Derived after all diameters are set, the maxima entry included, so that no radius lags behind.
  for (int code = 0; code < PAD_ENTRIES; ++code) d.radius[code] = drill_radius_of(d.diameter[code]);
  // Pad shapes: D-codes of every code cleared, pads emptied, vias circular.
  for (int g = 0; g < PAD_GROUPS; ++g) {
    for (int code = 0; code < PAD_CODES; ++code) {
      pad_shape& s = pad_shape_tab[g][code];
      s.dcode_h = s.dcode_v = s.thermal_h = s.thermal_v = 0;
      if (code < PAD_CODE_VIA)
        s.x1 = s.x2 = s.y = s.corner = s.clearance = 0;
      else
        shape_put(s, VIA_SHAPE);
    }
    for (const shape_row& r : default_shapes) shape_put(pad_shape_tab[g][r.code], r);
  }
  // The codes of these two lists have no row in default_shapes, so their inner group stays empty
  // from the clearing above.
  for (const shape_row& r : default_top_shapes) shape_put(pad_shape_tab[PAD_GROUP_TOP][r.code], r);
  for (const shape_row& r : default_bottom_shapes)
    shape_put(pad_shape_tab[PAD_GROUP_BOTTOM][r.code], r);
  for (int g = 0; g < PAD_GROUPS; ++g) shape_put(pad_shape_tab[g][PAD_MAX_ENTRY], MAX_ENTRY_SHAPE);
  // Traces.
  for (int c = 0; c < TRC_CODES; ++c) {
    const bool listed = c < static_cast<int>(std::size(default_traces));
    trc_size_tab[2 * c] = listed ? default_traces[c][0] : 0;
    trc_size_tab[2 * c + 1] = listed ? default_traces[c][1] : 30;
  }
  for (int i = 0; i < 4; ++i) trc_size_tab[TRC_MAX_WIDTH + i] = default_trace_tail[i];
  read_configured_files();
  // Once, after the files are read, so the maxima take in the sizes from the files as well.
  tech_changed();
}

// A drill alone or an extent in a single group is enough. Corner and clearance do not count, so a
// code with only a clearance is still undefined.
bool pad_code_def_defines(const pad_code_def& def) {
  if (def.diameter != 0) return true;
  for (const pad_shape& s : def.group)
    if (s.x1 != 0 || s.x2 != 0 || s.y != 0) return true;
  return false;
}

// A code out of range or absent tables give an all-zero definition, which pad_code_def_defines
// reports as undefined.
pad_code_def pad_code_get(int code) {
  pad_code_def def{};
  if (!tech_tables_exist() || code < 0 || code >= PAD_CODES) return def;
  for (int g = 0; g < PAD_GROUPS; ++g) def.group[g] = pad_shape_tab[g][code];
  def.diameter = drill_tab->diameter[code];
  return def;
}

bool pad_code_defined(int code) {
  if (!tech_tables_exist() || code < 0 || code >= PAD_CODES) return false;
  return pad_code_def_defines(pad_code_get(code));
}

// Replaces the shapes whole, D-codes and thermal fields included. To change only part of a code,
// start from pad_code_get and pass the altered copy.
int pad_code_set(int code, const pad_code_def& def) {
  tech_journal();
  if (!tech_tables_exist() || code < 0 || code >= PAD_CODES) return 0;
  for (int g = 0; g < PAD_GROUPS; ++g) pad_shape_tab[g][code] = def.group[g];
  drill_set(code, def.diameter);
  tech_changed();
  return 1;
}

// Works from the built-in lists alone, so the result is the same whatever edits or configured
// files have done, and the tables need not exist. For code 181 it gives no drill, an empty inner
// group and heights 29 on top and 38 on the bottom, and returns 1; code 101 is in no list and
// returns 0. Any new step in tech_defaults that alters a pad has to be repeated here.
int tech_builtin_pad(int code, pad_code_def* def) {
  if (!def) return 0;
  *def = pad_code_def{};
  if (code < 0 || code >= PAD_CODES) return 0;
  // The same steps as tech_defaults, for one code.
  if (code >= PAD_CODE_VIA) {
    def->diameter = VIA_DRILL;
    for (pad_shape& s : def->group) shape_put(s, VIA_SHAPE);
  } else {
    for (const drill_row& r : default_drills)
      if (r.code == code) def->diameter = r.diameter;
  }
  for (const shape_row& r : default_shapes)
    if (r.code == code)
      for (pad_shape& s : def->group) shape_put(s, r);
  for (const shape_row& r : default_top_shapes)
    if (r.code == code) shape_put(def->group[PAD_GROUP_TOP], r);
  for (const shape_row& r : default_bottom_shapes)
    if (r.code == code) shape_put(def->group[PAD_GROUP_BOTTOM], r);
  return pad_code_def_defines(*def) ? 1 : 0;
}

// Empties the codes but not the trace words after them, which hold the maxima, and it does not run
// tech_changed. Each table is tested by itself, so this also works when only some exist.
void tech_codes_clear() {
  tech_journal();
  if (trc_size_tab)
    for (int i = 0; i < 2 * TRC_CODES; ++i) trc_size_tab[i] = 0;
  if (pad_shape_tab)
    for (int g = 0; g < PAD_GROUPS; ++g)
      for (int c = 0; c < PAD_CODES; ++c) pad_shape_tab[g][c] = pad_shape{};
  if (drill_tab)
    for (int c = 0; c < PAD_CODES; ++c) drill_tab->diameter[c] = drill_tab->radius[c] = 0;
}

void tech_free() {
  mem_free(trc_size_tab);
  mem_free(pad_shape_tab);
  mem_free(drill_tab);
  // Null pointers mark the tables as absent and let a later tech_alloc allocate them again.
  trc_size_tab = nullptr;
  pad_shape_tab = nullptr;
  drill_tab = nullptr;
}

int32_t tech_get(int code, int group, int field) {
  // Tested against PAD_ENTRIES and not PAD_CODES, so the maxima entry can be read too. The -1 for
  // a bad argument looks the same as a stored -1.
  if (!tech_tables_exist() || code < 0 || code >= PAD_ENTRIES) return -1;
  // An unknown group means the top side here, not the widest group as in the list texts.
  if (group < 0 || group >= PAD_GROUPS) group = PAD_GROUP_TOP;
  const pad_shape& s = pad_shape_tab[group][code];
  switch (field) {
    case TECH_X1:
      return s.x1;
    case TECH_X2:
      return s.x2;
    case TECH_Y:
      return s.y;
    case TECH_CORNER:
      return s.corner;
    case TECH_CLEARANCE:
      return s.clearance;
    case TECH_DCODE_H:
      return s.dcode_h;
    case TECH_DCODE_V:
      return s.dcode_v;
    case TECH_THERMAL_H:
      return s.thermal_h;
    case TECH_THERMAL_V:
      return s.thermal_v;
    case TECH_DRILL:
      return drill_tab->diameter[code];
    default:
      return -1;
  }
}

int tech_set(int code, int group, int field, int32_t value) {
  tech_journal();
  if (!tech_tables_exist() || code < 0 || code >= PAD_ENTRIES) return 0;
  if (group < 0 || group >= PAD_GROUPS) group = PAD_GROUP_TOP;
  pad_shape& s = pad_shape_tab[group][code];
  // The D-code and thermal fields are bytes and keep only the low eight bits: 300 is stored as 44.
  const auto byte = static_cast<uint8_t>(value);
  switch (field) {
    case TECH_X1:
      s.x1 = value;
      break;
    case TECH_X2:
      s.x2 = value;
      break;
    case TECH_Y:
      s.y = value;
      break;
    case TECH_CORNER:
      s.corner = value;
      break;
    case TECH_CLEARANCE:
      s.clearance = value;
      break;
    case TECH_DCODE_H:
      s.dcode_h = byte;
      break;
    case TECH_DCODE_V:
      s.dcode_v = byte;
      break;
    case TECH_THERMAL_H:
      s.thermal_h = byte;
      break;
    case TECH_THERMAL_V:
      s.thermal_v = byte;
      break;
    case TECH_DRILL:
      drill_set(code, value);
      break;
    default:
      // An unknown field leaves before tech_changed, as nothing was altered.
      return 0;
  }
  tech_changed();
  return 1;
}

// Does nothing until a hook is registered; sizes changed before that reach the maxima only at the
// next call after registration.
void tech_changed() {
  if (recompute_hook) recompute_hook();
}

// Returns the previous hook so that a caller can put it back afterwards; null removes the hook.
tech_recompute_fn tech_recompute_hook_set(tech_recompute_fn fn) {
  const tech_recompute_fn old = recompute_hook;
  recompute_hook = fn;
  return old;
}

// ---- Pad stack -------------------------------------------------------------------

namespace {

// Internal layer number of a stack position.
int pos_layer(int position) {
  if (position == 0) return LAYER_TOP;
  if (position == num_layers - 1) return LAYER_BOTTOM;
  return layer_code_to_num(position);
}

}  // namespace

// Bit p of the result stands for stack position p. With four layers and only top and bottom
// enabled it is 1 + 8 = 9.
uint32_t padstack_layers_get() {
  if (!layer_count_valid(num_layers)) return 0;
  uint32_t shown = 0;
  for (int p = 0; p < num_layers; ++p)
    if (padstack_mask & layer_bit(pos_layer(p))) shown |= 1u << p;
  return shown;
}

void padstack_layers_set(uint32_t mask) {
  tech_journal();
  if (!layer_count_valid(num_layers)) return;
  // The mask is rebuilt from nothing, so bits of layers outside the current stack are dropped,
  // even those set by the initial LAYER_MASK_ALL.
  uint32_t layers = 0;
  for (int p = 0; p < num_layers; ++p)
    if (mask & (1u << p)) layers |= layer_bit(pos_layer(p));
  padstack_mask = layers;
}

// ---- List texts ------------------------------------------------------------------

int pad_code_name(int code, char* buffer, size_t size) {
  // Via codes are refused here and named through their slot by via_code_name. On 0 the buffer is
  // left untouched.
  if (!tech_tables_exist() || code < 0 || code >= PAD_CODE_VIA) return 0;
  str_copy(buffer, pad_text(code).c_str(), size);
  return 1;
}

int via_code_name(int slot, char* buffer, size_t size) {
  if (!tech_tables_exist() || slot < 0 || slot >= VIA_CODE_SLOTS) return 0;
  const int code = via_code_table[slot];
  // Catches the -1 of an empty slot. The table has to be filled by via_code_list or via_code_get
  // beforehand, and the slot must be counted the way that function filled it.
  if (code < PAD_CODE_VIA || code >= PAD_CODES) return 0;
  str_copy(buffer, pad_text(code).c_str(), size);
  return 1;
}

pad_text_fn pad_text_hook_set(pad_text_fn fn) {
  const pad_text_fn old = pad_text_hook;
  pad_text_hook = fn;
  return old;
}

// ---- Via codes -------------------------------------------------------------------

int via_code_list() { return via_codes_fill(0) > 15 ? 256 : -1; }

int via_code_get() {
  // Slot 0 is kept free to mean that no via code is chosen, which is why the codes start at slot
  // 1.
  via_code_table[0] = -1;
  via_codes_fill(1);
  if (!via_code_chosen) return 0;
  for (int slot = 1; slot < VIA_CODE_SLOTS; ++slot)
    if (via_code_table[slot] == via_code_default) return slot;
  // Also reached when the chosen code has lost its drill and is therefore no longer listed.
  return 0;
}

// Takes an index as counted by via_code_get, so call that first. Index 0 drops the choice but
// keeps via_code_default; an empty slot is refused with the choice unchanged.
int via_code_set(int index) {
  if (index == 0) {
    via_code_chosen = 0;
    return 1;
  }
  if (index < 0 || index >= VIA_CODE_SLOTS) return 0;
  const int code = via_code_table[index];
  if (code < PAD_CODE_VIA || code >= PAD_CODES) return 0;
  via_code_default = code;
  via_code_chosen = 1;
  return 1;
}

// ---- Settings --------------------------------------------------------------------

int rule_level_get() { return rule_level; }
void rule_level_set(int level) { rule_level = level; }

int route_all_angles_get() { return route_all_angles ? 1 : 0; }
// Only values above 0 switch on; a negative value switches off.
void route_all_angles_set(int on) { route_all_angles = on > 0 ? 1 : 0; }

int highlight_pins_get() { return highlight_pins ? 1 : 0; }
int highlight_pins_set(int on) { return highlight_pins = on > 0 ? 1 : 0; }

int route_trc_type_get() { return route_flags == TRACE_VARIABLE ? 1 : 0; }
// Returns the stored flag, 128 or 0, whereas route_trc_type_get returns 1 or 0.
int route_trc_type_set(int variable) { return route_flags = variable >= 1 ? TRACE_VARIABLE : 0; }

int route_arc_get() { return route_arc_mode == 1 ? 1 : 0; }
int route_arc_set(int on) { return route_arc_mode = on > 0 ? 1 : 0; }

int route_trc_code_get() { return route_code; }
// Moves the resume code along with the current one; a code out of range changes neither.
int route_trc_code_set(int code) {
  if (code < 0 || code >= TRC_CODES) return 0;
  route_code = code;
  route_resume_code = code;
  return 1;
}

int via_shift_allowed() { return grid_size < VIA_SHIFT_GRID ? 1 : 0; }
// The stored shift survives a coarse grid: 3 set at grid 50 reads as 0 at grid 100 and as 3 again
// back at 50.
int via_shift_get() { return via_shift_allowed() ? via_shift : 0; }
void via_shift_set(int code) {
  if (code < 0 || code > VIA_SHIFT_MAX) return;
  // Shift 0 is accepted on any grid, so the shift can be switched off at all times.
  if (code != 0 && !via_shift_allowed()) return;
  via_shift = code;
}

int via_rotation_get() { return via_rotation; }
void via_rotation_set(int rotation) { via_rotation = rotation; }

int guide_line_get() { return guide_line_on; }
void guide_line_set(int on) { guide_line_on = on; }

void via_shift_refuse() { show_error(ERR_VIA_SHIFT_GRID); }

void tech_file_readers_set(const tech_file_readers& r) { readers = r; }

// Returns the settings to the values they are initialised with above, so a changed initial value
// must be changed here too. The tables are neither freed nor refilled, and nothing is journaled.
void tech_settings_reset() {
  drill_tolerance = 2;
  wave_direction = 'H';
  for (int32_t& w : wave_oversize) w = 0;
  padstack_mask = LAYER_MASK_ALL;
  via_code_default = PAD_CODE_VIA;
  via_code_chosen = 0;
  for (int32_t& slot : via_code_table) slot = -1;
  rule_level = 0;
  route_all_angles = 0;
  highlight_pins = 0;
  route_flags = 0;
  route_arc_mode = 0;
  route_code = 1;
  route_resume_code = 1;
  via_shift = 0;
  via_rotation = 0;
  guide_line_on = 1;
  tech_files = tech_file_names{};
  // With the hooks and readers dropped, tech_changed has no effect and no files are read until
  // they are registered again, which has to happen before the next tech_alloc or tech_defaults
  // that relies on them.
  recompute_hook = nullptr;
  pad_text_hook = nullptr;
  readers = tech_file_readers{};
}
