/*
 * Raises the stored size maxima as pad codes come into use and rebuilds them when a code that
 * matched a maximum goes out. The maxima live partly in the technology tables, in entry
 * PAD_MAX_ENTRY, and partly in the globals here, and both are updated together. Without the tables
 * the globals can only be zeroed.
 */
#include "engine/db/pad_sizes.h"

#include <algorithm>

#include "engine/db/pads.h"
#include "engine/db/tech.h"

int32_t pad_max_x1 = 0;
int32_t pad_max_x2 = 0;
int32_t pad_max_y = 0;
int32_t pad_max_clear = 0;
int32_t pad_reach[3] = {0, 0, 0};
int32_t search_margin = 0;

namespace {

pad_sizes_flag_fn visual_clearance = nullptr;

bool tables() { return tech_tables_exist(); }
bool code_ok(int code) { return code >= 0 && code < PAD_CODES; }

// Half of v, rounded up: 7 gives 4, 6 gives 3. The sum is 64-bit so that adding 1 to INT32_MAX
// cannot overflow.
int32_t half_up(int32_t v) { return static_cast<int32_t>((static_cast<int64_t>(v) + 1) >> 1); }

void reach_update(int g) {
  const pad_shape& m = pad_shape_get(g, PAD_MAX_ENTRY);
  const int64_t drill = static_cast<int64_t>(drill_radius(PAD_MAX_ENTRY)) + drill_tolerance;
  int64_t r = std::max<int64_t>({m.x1, m.x2, half_up(m.y), drill});
  pad_reach[g] = static_cast<int32_t>(std::clamp<int64_t>(r, INT32_MIN, INT32_MAX));
}

}  // namespace

pad_sizes_flag_fn pad_sizes_visual_clearance_source_set(pad_sizes_flag_fn fn) {
  pad_sizes_flag_fn old = visual_clearance;
  visual_clearance = fn;
  return old;
}

void pad_size_first_use(int code) {
  if (!tables() || !code_ok(code)) return;
  const int32_t drill_max = std::max(drill_radius(PAD_MAX_ENTRY), drill_radius(code));
  // Stored before the loop, because reach_update reads the drill maximum back from the table.
  drill_max_radius_set(drill_max);
  for (int g = 0; g < PAD_GROUPS; ++g) {
    const pad_shape& s = pad_shape_get(g, code);
    pad_shape& m = *pad_shape_edit(g, PAD_MAX_ENTRY);
    m.x1 = std::max(m.x1, s.x1);
    m.x2 = std::max(m.x2, s.x2);
    m.y = std::max(m.y, s.y);
    m.corner = std::max(m.corner, s.corner);
    m.clearance = std::max(m.clearance, s.clearance);
    pad_max_x1 = std::max(pad_max_x1, m.x1);
    pad_max_x2 = std::max(pad_max_x2, m.x2);
    pad_max_y = std::max(pad_max_y, m.y);
    reach_update(g);
    pad_max_clear = std::max(pad_max_clear, m.clearance);
  }
  int64_t l = std::max<int64_t>({pad_max_x1, pad_max_x2, half_up(pad_max_y), drill_max});
  if (visual_clearance && visual_clearance()) l += pad_max_clear;
  // A largest term of 40 gives 60; with clearances shown and pad_max_clear 10, 50 gives 75.
  const int64_t candidate = std::clamp<int64_t>(l * 3 / 2, INT32_MIN, INT32_MAX);
  if (candidate >= search_margin) search_margin = static_cast<int32_t>(candidate);
}

void pad_size_last_use(int code) {
  if (!tables() || !code_ok(code)) return;
  for (int g = 0; g < PAD_GROUPS; ++g) {
    const pad_shape& s = pad_shape_get(g, code);
    const pad_shape& m = pad_shape_get(g, PAD_MAX_ENTRY);
    // A tie is enough, even if another code has the same size. The code's use count must already
    // be 0 here, or the recompute takes its sizes in again.
    if (s.x1 == m.x1 || s.x2 == m.x2 || s.y == m.y || s.corner == m.corner ||
        s.clearance == m.clearance) {
      pad_sizes_recompute();
      return;
    }
  }
}

void sizes_reset_pads() {
  pad_max_x1 = pad_max_x2 = pad_max_y = pad_max_clear = 0;
  pad_reach[0] = pad_reach[1] = pad_reach[2] = 0;
  search_margin = 0;
  if (!tables()) return;
  drill_max_radius_set(0);
  for (int g = 0; g < PAD_GROUPS; ++g) {
    pad_shape& m = *pad_shape_edit(g, PAD_MAX_ENTRY);
    m.x1 = m.x2 = m.y = m.corner = m.clearance = 0;
  }
}

void pad_size_recompute_all() {
  for (int code = 0; code < PAD_CODES; ++code)
    if (pad_code_use[code] != 0) pad_size_first_use(code);
}

void pad_sizes_recompute() {
  // Zero first: pad_size_first_use only raises, so the old maxima would otherwise survive.
  sizes_reset_pads();
  pad_size_recompute_all();
}

void pad_sizes_reset() {
  sizes_reset_pads();
  visual_clearance = nullptr;
}
