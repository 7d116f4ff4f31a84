// The technology edits of the option pages: trace-code sizes, pad-shape
// fields and the default pad stack, each written in one edit record, so that
// the change is journalled and the design is marked changed once (settings
// only: mask 0).
#pragma once

#include <cstdint>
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
