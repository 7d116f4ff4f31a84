// The technology edits of the option pages: trace-code sizes, pad-shape
// fields and the default pad stack, each written in one edit record, so that
// the change is journalled and the design is marked changed once (settings
// only: mask 0).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct trace_size_entry {
  int code;  // 0..31
  int32_t width;
  int32_t clearance;
};
// Writes each entry's width and clearance. 1 when something changed, else 0
// (nothing marked).
int trace_sizes_store(const std::vector<trace_size_entry>& sizes);

struct pad_field_value {
  int code;   // 0..255
  int group;  // 0 inner, 1 top, 2 bottom
  int field;  // TECH_X1 .. TECH_DRILL (engine/db/tech.h)
  int32_t value;
};
// Writes each field (tech_set) that differs from the table. 1 when
// something changed, else 0.
int pad_fields_store(const std::vector<pad_field_value>& values);

// The default pad stack's layers (a mask in list order, padstack_layers_set).
// 1 when it changed, else 0.
int padstack_store(uint32_t mask);

// The board settings of the Options sheet: the design name, the mouse and
// visual grids, the drill tolerance, the board-outline clearance, the
// wave-solder direction and the oversize values. Values the caller has
// checked (grids at least 1, a name of at most 20 characters, lengths not
// negative); one edit record. 1 when something changed, else 0; -1 and
// nothing changed when a value is refused.
struct board_values {
  std::string name;  // normalised by the engine when stored
  int32_t grid = 0;
  int32_t visual_grid = 0;
  char wave = 'H';  // 'H' or 'V'
  int32_t oversize_top = 0;
  int32_t oversize_bottom = 0;
  int32_t drill_tolerance = 0;
  int32_t outline_clearance = 0;
};
// The engine's current values.
board_values board_values_get();
int board_values_store(const board_values& v);

// The layer-stack expression of the design, taken when it is valid for the
// current layer count (parsed without a message, the via spans follow it).
// 1 taken, 0 the same text, -1 refused (nothing changed).
int layer_stack_store(const char* expression);

// The copper layer count as 2 x pairs + 2 after the engine's question (it
// keeps the old count when the user declines). 1 when the count changed.
int layer_pairs_store(int pairs);

// The settings of the Options sheet that no edit record keeps: the rule
// level of the interactive clearance checks (0 Full Check, 1 Overrule, 2
// Disabled) and the board unit of the coordinate texts.
int rule_level_value();
void rule_level_store(int level);
int board_unit_value();
void board_unit_store(int unit);
