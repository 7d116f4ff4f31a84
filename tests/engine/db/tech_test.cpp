/*
 * Checks the technology tables (pad shapes by group and code, drill sizes, trace widths and
 * clearances) together with the via code list and the routing settings built around them. All of
 * this is global state, so a fixture makes the tables before each test and frees them after it.
 * Edits go through setters that refuse bad indexes and, when accepted, call a recompute hook,
 * which the tests replace with a counter. Loading of technology files is followed through fake
 * readers that log their calls, so the order of reads can be compared.
 */
#include "engine/db/tech.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/db/design.h"
#include "engine/db/layers.h"
#include "libs/rtl/mem.h"
#include "support/host/scripted_backend.h"
#include "support/pelib/message_files.h"

namespace {

int recomputes = 0;
void count_recompute() { ++recomputes; }

// Fresh tables and settings around every test.
class Tech : public ::testing::Test {
 protected:
  // Settings are reset before tech_alloc, which also fills the new tables with the built-in
  // values: tests read defaults without calling tech_defaults first.
  void SetUp() override {
    tech_settings_reset();
    layers_reset();
    grid_size = 60;
    recomputes = 0;
    tech_alloc();
  }
  void TearDown() override {
    tech_free();
    tech_settings_reset();
    layers_reset();
    grid_size = 60;
  }
};

// The geometric part of a pad_shape. The pad is x1 + x2 wide and y high. D-codes are left out, so
// equality here says nothing about them.
struct shape {
  int32_t x1, x2, y, corner, clearance;
  bool operator==(const shape&) const = default;
};

shape shape_of(int code, int group) {
  const pad_shape& s = pad_shape_tab[group][code];
  return {s.x1, s.x2, s.y, s.corner, s.clearance};
}

// Google Test finds this printer by argument-dependent lookup, so it has to stay in the same
// namespace as shape; otherwise failures print raw bytes.
void PrintTo(const shape& s, std::ostream* os) {
  *os << s.x1 << "," << s.x2 << "," << s.y << "," << s.corner << "," << s.clearance;
}

}  // namespace

// The fixed rows of the built-in technology.
TEST_F(Tech, DefaultsAreTheBuiltInValues) {
  struct row {
    int code;
    shape inner, top, bottom;
    int32_t drill;
  };
  const shape empty{0, 0, 0, 0, 0};
  const shape via{24, 24, 48, 24, 11};
  // Code 14 is 283 + 71 = 354 wide and 71 high, off centre. Code 181 has no inner shape and
  // differs between top and bottom. Entry 256 is no pad but the maximum of each field: its x1 of
  // 300 is that of code 175, its y of 312 that of code 203.
  const row rows[] = {
      {0, {24, 24, 48, 24, 11}, {24, 24, 48, 24, 11}, {24, 24, 48, 24, 11}, 28},
      {1, {36, 36, 72, 36, 14}, {36, 36, 72, 36, 14}, {36, 36, 72, 36, 14}, 42},
      {13, {36, 36, 72, 5, 14}, {36, 36, 72, 5, 14}, {36, 36, 72, 5, 14}, 42},
      {14, {283, 71, 71, 35, 10}, {283, 71, 71, 35, 10}, {283, 71, 71, 35, 10}, 0},
      {16, {35, 35, 28, 14, 10}, {35, 35, 28, 14, 10}, {35, 35, 28, 14, 10}, 0},
      {61, {42, 42, 14, 1, 10}, {42, 42, 14, 1, 10}, {42, 42, 14, 1, 10}, 0},
      {120, empty, empty, empty, 0},
      {175, {300, 300, 240, 30, 14}, {300, 300, 240, 30, 14}, {300, 300, 240, 30, 14}, 0},
      {181, empty, {38, 38, 29, 14, 14}, {38, 38, 38, 14, 14}, 0},
      {203, {156, 156, 312, 156, 132}, {156, 156, 312, 156, 132}, {156, 156, 312, 156, 132}, 283},
      {214, {21, 21, 42, 21, 0}, {21, 21, 42, 21, 0}, {21, 21, 42, 21, 0}, 0},
      {215, {26, 26, 52, 26, 0}, {26, 26, 52, 26, 0}, {26, 26, 52, 26, 0}, 0},
      {216, {31, 31, 62, 31, 0}, {31, 31, 62, 31, 0}, {31, 31, 62, 31, 0}, 0},
      {217, {14, 14, 28, 14, 0}, {14, 14, 28, 14, 0}, {14, 14, 28, 14, 0}, 0},
      {240, via, via, via, 28},
      {255, via, via, via, 28},
      {256, {300, 300, 312, 156, 132}, {300, 300, 312, 156, 132}, {300, 300, 312, 156, 132}, 283},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.code);
    EXPECT_EQ(shape_of(r.code, PAD_GROUP_INNER), r.inner);
    EXPECT_EQ(shape_of(r.code, PAD_GROUP_TOP), r.top);
    EXPECT_EQ(shape_of(r.code, PAD_GROUP_BOTTOM), r.bottom);
    EXPECT_EQ(drill_tab->diameter[r.code], r.drill);
    EXPECT_EQ(drill_tab->radius[r.code], (r.drill + 1) / 2);
  }
  const int32_t traces[][2] = {{0, 30},  {15, 11}, {24, 15}, {33, 15}, {48, 15},
                               {60, 15}, {70, 30}, {80, 30}, {95, 30}, {0, 30}};
  // The table holds pairs: the width of code c is at 2c, its clearance at 2c + 1. Code 4, for
  // instance, is at 8 and 9.
  for (int c = 0; c < 10; ++c) {
    EXPECT_EQ(trc_size_tab[2 * c], traces[c][0]) << c;
    EXPECT_EQ(trc_size_tab[2 * c + 1], traces[c][1]) << c;
  }
  // Words 62 and 63 belong to code 31, the last trace code. Words 64 and 65 are the maximum width
  // and clearance, here 95 and 30. Words 66 and 67 are the pair of the board outline, which uses
  // only the clearance.
  EXPECT_EQ(trc_size_tab[62], 0);
  EXPECT_EQ(trc_size_tab[63], 30);
  EXPECT_EQ(trc_size_tab[64], 95);
  EXPECT_EQ(trc_size_tab[65], 30);
  EXPECT_EQ(trc_size_tab[66], 0);
  EXPECT_EQ(trc_size_tab[67], 48);
  EXPECT_EQ(drill_tolerance, 2);
  EXPECT_EQ(wave_direction, 'H');
  EXPECT_EQ(padstack_mask, LAYER_MASK_ALL);
  EXPECT_EQ(guide_line_on, 1);
}

// The rows this program chose keep to the stated limits.
TEST_F(Tech, ChosenRowsKeepToTheirLimits) {
  const shape maxima = shape_of(PAD_MAX_ENTRY, PAD_GROUP_TOP);
  for (int code = 0; code < PAD_CODE_VIA; ++code) {
    SCOPED_TRACE(code);
    const bool split = (code >= 181 && code <= 188) || (code >= 190 && code <= 192);
    const shape inner = shape_of(code, PAD_GROUP_INNER);
    const shape top = shape_of(code, PAD_GROUP_TOP);
    const shape bottom = shape_of(code, PAD_GROUP_BOTTOM);
    if (code >= 101 && code <= 159) {
      EXPECT_EQ(top, shape{}) << "codes 101..159 stay empty";
      EXPECT_EQ(bottom, shape{});
    } else {
      EXPECT_GT(top.y, 0) << "every other code has a shape";
    }
    if (split) {
      EXPECT_EQ(inner, shape{}) << "empty on inner layers";
      EXPECT_NE(top, bottom);
    } else {
      EXPECT_EQ(inner, top);
      EXPECT_EQ(bottom, top);
    }
    // The inner shape needs no pass of its own: it was just shown to be empty or equal to the top
    // one.
    for (const shape& s : {top, bottom}) {
      EXPECT_GE(s.clearance, 0);
      EXPECT_LE(s.clearance, 132);
      EXPECT_LE(s.x1, maxima.x1);
      EXPECT_LE(s.x2, maxima.x2);
      EXPECT_LE(s.y, maxima.y);
      EXPECT_LE(s.corner, maxima.corner);
      // A corner takes at most half the shorter side. For code 14 that is 2 * 35 = 70 against
      // min(354, 71).
      EXPECT_LE(2 * s.corner, std::min(s.x1 + s.x2, s.y));
      // A drilled pad is wider and higher than its hole.
      if (drill_tab->diameter[code] > 0) {
        EXPECT_GT(s.x1 + s.x2, drill_tab->diameter[code]);
        EXPECT_GT(s.y, drill_tab->diameter[code]);
      }
    }
  }
}

TEST_F(Tech, GetAndSetByField) {
  EXPECT_EQ(tech_get(0, 1, TECH_Y), 48);
  EXPECT_EQ(tech_get(0, 1, TECH_DRILL), 28);
  EXPECT_EQ(tech_get(240, 0, TECH_X1), 24);
  EXPECT_EQ(tech_get(14, 1, TECH_DRILL), 0);
  // A group outside 0..2 reads and writes the top group.
  EXPECT_EQ(tech_get(181, 7, TECH_Y), 29);
  EXPECT_EQ(tech_get(181, -1, TECH_Y), 29);
  EXPECT_EQ(tech_set(5, 9, TECH_CLEARANCE, 40), 1);
  EXPECT_EQ(pad_shape_tab[PAD_GROUP_TOP][5].clearance, 40);
  EXPECT_EQ(pad_shape_tab[PAD_GROUP_INNER][5].clearance, 14);

  // Drill diameter and radius.
  struct {
    int32_t diameter, radius;
  } drills[] = {{43, 22}, {0, 0}, {-2, -1}, {-3, -1}, {INT32_MAX, 1073741824}};
  // The radius is half the diameter rounded up, also below zero: 43 gives 22, -3 gives -1. For
  // INT32_MAX the sum diameter + 1 no longer fits in 32 bits, so the halving must not overflow on
  // the way to 1073741824.
  for (const auto& d : drills) {
    EXPECT_EQ(tech_set(3, 1, TECH_DRILL, d.diameter), 1);
    EXPECT_EQ(drill_tab->diameter[3], d.diameter);
    EXPECT_EQ(drill_tab->radius[3], d.radius) << d.diameter;
  }
  // D-codes are bytes.
  EXPECT_EQ(tech_set(7, 2, TECH_THERMAL_V, 17), 1);
  EXPECT_EQ(tech_get(7, 2, TECH_THERMAL_V), 17);

  // Refused: a field outside 0..9, a code outside the table.
  for (int field : {-1, 10}) {
    EXPECT_EQ(tech_get(0, 1, field), -1);
    EXPECT_EQ(tech_set(0, 1, field, 5), 0);
  }
  // The last valid index is 256, the maxima entry, which can be read like a code; 257 is the first
  // one refused.
  for (int code : {-1, 257, 100000}) {
    EXPECT_EQ(tech_get(code, 1, TECH_X1), -1);
    EXPECT_EQ(tech_set(code, 1, TECH_X1, 5), 0);
  }
  EXPECT_EQ(tech_get(256, 0, TECH_Y), 312);
}

TEST_F(Tech, EveryEditRecomputesTheUsedSizes) {
  // The hook is set after the fixture has made the tables, so the count starts at the first edit.
  // Refilling all tables counts as one recompute, not one for each entry.
  tech_recompute_hook_set(count_recompute);
  tech_set(3, 1, TECH_X1, 60);
  EXPECT_EQ(recomputes, 1);
  tech_set(3, 1, 42, 60);
  EXPECT_EQ(recomputes, 1) << "a refused edit changes nothing";
  tech_defaults();
  EXPECT_EQ(recomputes, 2);
  tech_changed();
  EXPECT_EQ(recomputes, 3);
}

// The built-in entry of every code is what the defaults put into the
// tables; a code is defined by a shape in some group or by a drill hole.
TEST_F(Tech, BuiltInEntriesAndDefinedCodes) {
  for (int code = 0; code < PAD_CODES; ++code) {
    SCOPED_TRACE(code);
    pad_code_def def{};
    const int defines = tech_builtin_pad(code, &def);
    const pad_code_def now = pad_code_get(code);
    // Comparing the raw bytes also covers the D-codes and other fields that shape leaves out.
    for (int g = 0; g < PAD_GROUPS; ++g)
      EXPECT_EQ(std::memcmp(&def.group[g], &now.group[g], sizeof(pad_shape)), 0) << "group " << g;
    EXPECT_EQ(def.diameter, now.diameter);
    EXPECT_EQ(defines != 0, pad_code_defined(code));
  }
  pad_code_def def{};
  EXPECT_EQ(tech_builtin_pad(120, &def), 0) << "101..159 are empty";
  EXPECT_EQ(tech_builtin_pad(256, &def), 0);
  EXPECT_EQ(tech_builtin_pad(-1, &def), 0);
  // Entry 256 holds a shape in the tables, but as the maxima it is not a code and so is never
  // defined.
  EXPECT_FALSE(pad_code_defined(256));

  // Emptied as a design file's technology starts: nothing is defined; a
  // shape in one group only, or a drill alone, defines the code.
  tech_codes_clear();
  EXPECT_FALSE(pad_code_defined(53));
  pad_code_def hole{};
  hole.diameter = 40;
  ASSERT_EQ(pad_code_set(53, hole), 1);
  EXPECT_TRUE(pad_code_defined(53));
  EXPECT_EQ(drill_radius(53), 20);
  pad_code_def inner_only{};
  inner_only.group[PAD_GROUP_INNER] = pad_shape{10, 10, 20, 0, 5, 0, 0, 0, 0};
  tech_recompute_hook_set(count_recompute);
  const int before = recomputes;
  ASSERT_EQ(pad_code_set(54, inner_only), 1);
  EXPECT_TRUE(pad_code_defined(54));
  // The test asks for at least one recompute and leaves open how many a whole-code write makes.
  EXPECT_GT(recomputes, before) << "the used sizes follow";
  EXPECT_EQ(pad_code_set(300, inner_only), 0);
}

TEST_F(Tech, DefaultsEmptyWhatTheLastDesignSet) {
  for (int g = 0; g < PAD_GROUPS; ++g) {
    tech_set(120, g, TECH_X1, 40);
    tech_set(120, g, TECH_Y, 50);
    tech_set(120, g, TECH_DCODE_H, 9);
  }
  tech_set(120, 1, TECH_DRILL, 30);
  trc_size_tab[2 * 12] = 77;
  tech_defaults();
  for (int g = 0; g < PAD_GROUPS; ++g) {
    EXPECT_EQ(shape_of(120, g), shape{});
    // Checked apart from the shape, which has no D-code field.
    EXPECT_EQ(tech_get(120, g, TECH_DCODE_H), 0);
  }
  EXPECT_EQ(drill_tab->diameter[120], 0);
  EXPECT_EQ(trc_size_tab[2 * 12], 0);
}

namespace {
// Calls of both fake readers in the order they came, so that a test can compare the sequence and
// not just the set of files.
std::vector<std::string> reads;
void fake_read_pads(const char* path, int group) {
  reads.push_back(std::string("pads ") + path + " " + std::to_string(group));
}
void fake_read_part(const char* path, int part) {
  reads.push_back(std::string("part ") + path + " " + std::to_string(part));
}
}  // namespace

TEST_F(Tech, DefaultsLoadTheConfiguredFiles) {
  // Without readers nothing is read.
  tech_files.pad_top = "top.tec";
  // A file is named, but no reader is installed yet, so the defaults have to do without it.
  tech_defaults();

  tech_file_readers r;
  r.read_pads = fake_read_pads;
  r.read_part = fake_read_part;
  tech_file_readers_set(r);
  tech_recompute_hook_set(count_recompute);
  reads.clear();
  // One file for everything.
  tech_files.class_file = "class.tec";
  // With this switch on, the class file serves the three pad groups and then two parts, and the
  // pad_top name set earlier is ignored. Five reads still end in one recompute.
  tech_files.use_class_data = 1;
  tech_defaults();
  EXPECT_EQ(reads,
            (std::vector<std::string>{"pads class.tec 0", "pads class.tec 1", "pads class.tec 2",
                                      "part class.tec 68", "part class.tec 84"}));
  EXPECT_EQ(recomputes, 1);
  // Each part from its own file, only those named.
  reads.clear();
  // With the switch off, the class file is ignored although still named, and pad_top from above
  // takes effect. The bottom group has no file and so no read. The top group is read before the
  // inner one.
  tech_files.use_class_data = 0;
  tech_files.pad_inner = "inner.tec";
  tech_files.trace = "trace.tec";
  tech_defaults();
  EXPECT_EQ(reads,
            (std::vector<std::string>{"pads top.tec 1", "pads inner.tec 0", "part trace.tec 84"}));
  EXPECT_EQ(recomputes, 2);
}

TEST_F(Tech, ViaCodeSlots) {
  // Every via code is drilled by default.
  EXPECT_EQ(via_code_list(), 256);
  for (int slot = 0; slot < 16; ++slot) EXPECT_EQ(via_code_table[slot], 240 + slot);
  EXPECT_EQ(via_code_table[16], -1);

  // Asking for the slot also rebuilds the table: with no code chosen, slot 0 becomes -1 and the
  // sixteen codes move up to slots 1 to 16. Slot 3 then holds 242, and slot 0 is the way to choose
  // none.
  EXPECT_EQ(via_code_get(), 0) << "no via code chosen";
  EXPECT_EQ(via_code_table[0], -1);
  EXPECT_EQ(via_code_table[1], 240);
  EXPECT_EQ(via_code_table[16], 255);
  EXPECT_EQ(via_code_set(3), 1);
  EXPECT_EQ(via_code_default, 242);
  EXPECT_EQ(via_code_chosen, 1);
  EXPECT_EQ(via_code_get(), 3);
  EXPECT_EQ(via_code_set(0), 1);
  EXPECT_EQ(via_code_chosen, 0);
  EXPECT_EQ(via_code_get(), 0);

  // Undrilled via codes leave the list; the chosen code then has no slot.
  via_code_set(3);
  tech_set(241, 1, TECH_DRILL, 0);
  tech_set(242, 1, TECH_DRILL, 0);
  // Two of the sixteen codes are gone, which leaves fourteen: 240 in slot 0, 243 to 255 in slots 1
  // to 13, and -1 after them. The chosen code 242 stays in via_code_default although it is no
  // longer listed.
  EXPECT_EQ(via_code_list(), -1);
  EXPECT_EQ(via_code_table[0], 240);
  EXPECT_EQ(via_code_table[1], 243);
  EXPECT_EQ(via_code_table[13], 255);
  EXPECT_EQ(via_code_table[14], -1);
  EXPECT_EQ(via_code_get(), 0);
  // Empty slots and indexes outside the table are refused.
  EXPECT_EQ(via_code_set(15), 0);
  EXPECT_EQ(via_code_set(17), 0);
  EXPECT_EQ(via_code_set(-1), 0);
  EXPECT_EQ(via_code_default, 242);
}

namespace {
std::string fake_pad_text(int group, int code) {
  return "pad " + std::to_string(code) + " group " + std::to_string(group);
}
}  // namespace

TEST_F(Tech, PadAndViaCodeNames) {
  zt::MessageFiles messages;
  ASSERT_TRUE(messages.ok());
  char text[80] = "keep";
  // Via codes have no name through this function, although the hook can describe them; a refusal
  // leaves the buffer as it was.
  EXPECT_EQ(pad_code_name(240, text, sizeof text), 0);
  EXPECT_EQ(pad_code_name(-1, text, sizeof text), 0);
  EXPECT_STREQ(text, "keep");
  // Without the display module: sizes in design units.
  EXPECT_EQ(pad_code_name(14, text, sizeof text), 1);
  EXPECT_NE(std::string(text).find("283"), std::string::npos) << text;

  pad_text_hook_set(fake_pad_text);
  EXPECT_EQ(pad_code_name(13, text, sizeof text), 1);
  EXPECT_STREQ(text, "pad 13 group -1");
  // Six bytes hold five characters and the terminator, so the name is cut but the call still
  // succeeds.
  char small[6];
  EXPECT_EQ(pad_code_name(13, small, sizeof small), 1);
  EXPECT_STREQ(small, "pad 1");
  // Builds the list with 240 in slot 0, so slot 2 means 242. Without it the slots would depend on
  // the last call that changed the table.
  via_code_list();
  EXPECT_EQ(via_code_name(2, text, sizeof text), 1);
  EXPECT_STREQ(text, "pad 242 group -1");
  EXPECT_EQ(via_code_name(16, text, sizeof text), 0) << "an empty slot";
  EXPECT_EQ(via_code_name(17, text, sizeof text), 0);
  EXPECT_EQ(via_code_name(-1, text, sizeof text), 0);
}

TEST_F(Tech, PadStackLayersInDisplayedOrder) {
  num_layers = 4;  // from the top: layers 1, 4, 3, 2
  // Bits of the returned value follow the display: bit 0 is layer 1, and bit k from 1 up is layer
  // num_layers + 1 - k. With four layers, bit 1 is layer 4 and bit 2 is layer 3, so 0b0110 selects
  // 4 and 3.
  padstack_mask = layer_bit(1) | layer_bit(4);
  EXPECT_EQ(padstack_layers_get(), 0b0011u);
  padstack_layers_set(0b0110u);
  EXPECT_EQ(padstack_mask, layer_bit(4) | layer_bit(3));
  EXPECT_EQ(padstack_layers_get(), 0b0110u);
  num_layers = 32;
  padstack_mask = LAYER_MASK_ALL;
  EXPECT_EQ(padstack_layers_get(), 0xFFFFFFFFu);
  // Bit 0 is layer 1 and bit 31 is layer 32 + 1 - 31 = 2, the last one displayed.
  padstack_layers_set(0x80000001u);
  EXPECT_EQ(padstack_mask, layer_bit(1) | layer_bit(2));
  num_layers = 0;
  EXPECT_EQ(padstack_layers_get(), 0u);
}

TEST_F(Tech, RoutingSettings) {
  struct {
    int (*set)(int);
    int (*get)();
    int arg, stored, got;
  } pairs[] = {
      {route_trc_type_set, route_trc_type_get, 5, 128, 1},
      {route_trc_type_set, route_trc_type_get, 1, 128, 1},
      {route_trc_type_set, route_trc_type_get, 0, 0, 0},
      {route_arc_set, route_arc_get, 3, 1, 1},
      {route_arc_set, route_arc_get, -1, 0, 0},
      {highlight_pins_set, highlight_pins_get, 2, 1, 1},
      {highlight_pins_set, highlight_pins_get, 0, 0, 0},
  };
  // Setters return what they store, getters a plain 0 or 1. The trace type stores 128 for on, so
  // comparing the stored value with 1 would fail. A negative argument turns arcs off, while 3
  // turns them on.
  for (const auto& p : pairs) {
    EXPECT_EQ(p.set(p.arg), p.stored) << p.arg;
    EXPECT_EQ(p.get(), p.got) << p.arg;
  }
  route_all_angles_set(4);
  EXPECT_EQ(route_all_angles_get(), 1);
  route_all_angles_set(0);
  EXPECT_EQ(route_all_angles_get(), 0);
  rule_level_set(2);
  EXPECT_EQ(rule_level_get(), 2);
  via_rotation_set(270);
  EXPECT_EQ(via_rotation_get(), 270);
  guide_line_set(0);
  EXPECT_EQ(guide_line_get(), 0);

  // Trace codes outside the table are refused.
  EXPECT_EQ(route_trc_code_set(5), 1);
  EXPECT_EQ(route_trc_code_get(), 5);
  EXPECT_EQ(route_resume_code, 5);
  EXPECT_EQ(route_trc_code_set(32), 0);
  EXPECT_EQ(route_trc_code_set(-1), 0);
  EXPECT_EQ(route_trc_code_get(), 5);
  EXPECT_EQ(route_resume_code, 5);
}

TEST_F(Tech, ViaShiftOnlyOnFineGrids) {
  zt::MessageFiles messages;
  zt::scripted_backend ui;
  grid_size = 60;
  // A refused shift leaves the stored value alone. The getter looks at the grid again on each
  // call, so a shift accepted at grid 30 reads as 0 once the grid is back at 60.
  via_shift_set(2);
  EXPECT_EQ(via_shift, 0);
  EXPECT_EQ(via_shift_get(), 0);
  grid_size = 30;
  via_shift_set(2);
  EXPECT_EQ(via_shift_get(), 2);
  via_shift_set(5);
  EXPECT_EQ(via_shift, 2) << "codes above 4 are refused";
  grid_size = 60;
  EXPECT_EQ(via_shift_get(), 0) << "not shown on a coarse grid";
  via_shift_set(0);
  EXPECT_EQ(via_shift, 0);
  via_shift_refuse();
  // The list covers the whole test, so the single warning also means that the shifts refused above
  // gave none.
  ASSERT_EQ(ui.warnings().size(), 1u);
}

TEST_F(Tech, TablesAreFreedAndMadeOnce) {
  tech_free();
  // Measured after the fixture's tables are gone, so the differences below come from the tables
  // alone. The last tech_alloc puts back what TearDown expects to free.
  const int64_t base = mem_used();
  EXPECT_EQ(tech_get(0, 1, TECH_Y), -1) << "no tables";
  EXPECT_EQ(tech_set(0, 1, TECH_Y, 3), 0);
  char text[8];
  EXPECT_EQ(pad_code_name(0, text, sizeof text), 0);
  tech_defaults();  // nothing to fill
  tech_alloc();
  const int64_t with_tables = mem_used();
  EXPECT_GT(with_tables, base);
  tech_alloc();
  EXPECT_EQ(mem_used(), with_tables);
  tech_free();
  EXPECT_EQ(mem_used(), base);
  tech_alloc();
}

// Each value has one accessor with one range rule: what is outside its
// range reads as "none" and writes change nothing, with or without tables.
TEST_F(Tech, AccessorsKeepToTheirRanges) {
  trc_code_width_set(5, 40);
  trc_code_clearance_set(5, 12);
  trc_code_clearance_set(TRC_CODE_BOARD, 9);  // the board-outline clearance
  trc_code_width_set(TRC_CODE_BOARD, 77);     // word 66 stays 0
  trc_code_width_set(32, 99);                 // the maxima are not a code's
  struct trace_row {
    int code;
    int32_t width, clearance;
  };
  // Code 0 and 31 are the ends of the range, and 32 and 34 lie on either side of the board code.
  // None is -1 rather than 0, because 0 is a width that a valid code can have.
  const trace_row traces[] = {{5, 40, 12},  {TRC_CODE_BOARD, 0, 9}, {0, 0, 30},  {31, 0, 30},
                              {32, -1, -1}, {34, -1, -1},           {-1, -1, -1}};
  for (const trace_row& r : traces) {
    EXPECT_EQ(trc_code_width(r.code), r.width) << "code " << r.code;
    EXPECT_EQ(trc_code_clearance(r.code), r.clearance) << "code " << r.code;
  }
  trc_max_set(40, 12);
  EXPECT_EQ(trc_max_width(), 40);
  EXPECT_EQ(trc_max_clearance(), 12);

  EXPECT_EQ(pad_shape_get(PAD_GROUP_TOP, 1).x1, 36);
  EXPECT_EQ(pad_shape_get(PAD_GROUP_INNER, PAD_MAX_ENTRY).y, 312);  // the maxima entry
  // Unlike tech_get, which turns a bad group into the top one, these accessors give an empty shape
  // or a null pointer.
  for (const auto& [group, code] : {std::pair{3, 1}, {-1, 1}, {1, PAD_ENTRIES}, {1, -1}}) {
    EXPECT_EQ(pad_shape_get(group, code).y, 0) << group << "/" << code;
    EXPECT_EQ(pad_shape_edit(group, code), nullptr) << group << "/" << code;
  }
  EXPECT_EQ(drill_diameter(1), 42);
  EXPECT_EQ(drill_radius(1), 21);
  EXPECT_TRUE(drill_has_hole(1));
  EXPECT_FALSE(drill_has_hole(17));
  EXPECT_EQ(drill_set(PAD_ENTRIES, 5), 0);
  EXPECT_EQ(drill_diameter(-1), 0);
  EXPECT_EQ(via_code_at(VIA_CODE_SLOTS), -1);

  // Without tables each accessor falls back to its own none: -1 for the width of a code, 0 for the
  // maxima, shapes and drill sizes.
  tech_free();
  EXPECT_EQ(trc_code_width(5), -1);
  EXPECT_EQ(trc_max_width(), 0);
  EXPECT_EQ(pad_shape_get(PAD_GROUP_TOP, 1).x1, 0);
  EXPECT_EQ(drill_radius(1), 0);
  EXPECT_EQ(drill_set(1, 5), 0);
  trc_code_width_set(5, 1);  // nothing to write into
  tech_alloc();
}

// The drill-size rule of design and technology files, by file version: one
// conversion for both readers. The radius follows the diameter.
TEST_F(Tech, DrillSizesOfFileVersions) {
  struct row {
    int version;
    int32_t value, diameter, radius;
  };
  const row rows[] = {{380, 10, 47, 24},          {399, 0, 0, 0},    {400, 21, 42, 21},
                      {410, 14, 28, 14},          {411, 42, 42, 21}, {480, 43, 43, 22},
                      {300, 27000, 127559, 63780}};
  // In these rows, versions 300 and 380 scale the value by about 4.7244, so 10 becomes 47; 400 and
  // 410 double it, so 21 becomes 42; 411 and 480 take it as it is. The radius is rounded up after
  // the conversion: 47 gives 24.
  for (const row& r : rows) {
    const int32_t d = drill_file_diameter(r.value, r.version);
    EXPECT_EQ(d, r.diameter) << "version " << r.version;
    ASSERT_EQ(drill_set(7, d), 1);
    EXPECT_EQ(drill_radius(7), r.radius) << "version " << r.version;
  }
  EXPECT_EQ(drill_radius_of(-3), -1);
  // Shows the rounding for negative sizes: in C++ (-4 + 1) / 2 is cut to -1, while the rule needs
  // -2.
  EXPECT_EQ(drill_radius_of(-4), -2);
}
