// The largest pad sizes in use and the search margin derived from them.
//
// Searches for what lies near a point or an object look beyond it by as much
// as the largest pad, hole or clearance in use. The maxima are kept over the
// pad codes that are in use (pad_code_use of the pad store), raised when a
// code comes into use and recomputed from scratch when a code that held a
// maximum goes out of use:
//   - entry PAD_MAX_ENTRY of each layer group's pad shapes: the largest
//     X1, X2, Y, corner radius and clearance of that group;
//   - the radius of entry PAD_MAX_ENTRY of the drills: the largest drill
//     radius;
//   - pad_max_x1, pad_max_x2, pad_max_y over all groups, pad_max_clear the
//     largest clearance over all groups;
//   - pad_reach[g]: max(largest X1, largest X2, (largest Y + 1) / 2, largest
//     drill radius + drill_tolerance) of group g;
//   - search_margin: 1.5 x max(pad_max_x1, pad_max_x2, (pad_max_y + 1) / 2,
//     largest drill radius), with pad_max_clear added inside the bracket while
//     the display shows clearances. It only grows until a recompute.
#pragma once

#include <cstdint>

extern int32_t pad_max_x1;
extern int32_t pad_max_x2;
extern int32_t pad_max_y;
extern int32_t pad_max_clear;
extern int32_t pad_reach[3];
extern int32_t search_margin;

// The code comes into use: the maxima take its values where larger.
void pad_size_first_use(int code);
// The code's last pad went: when one of its X1, X2, Y, corner radius or
// clearance equals its group's maximum, every pad maximum is recomputed.
void pad_size_last_use(int code);
// Every pad maximum, pad_reach and search_margin to 0.
void sizes_reset_pads();
// The maxima over every pad code whose use count is not 0.
void pad_size_recompute_all();
// sizes_reset_pads, then pad_size_recompute_all.
void pad_sizes_recompute();

// Whether the display shows clearances ("Visual clearance"); registered by
// the display module. Null: off. Returns the previous source.
using pad_sizes_flag_fn = int (*)();
pad_sizes_flag_fn pad_sizes_visual_clearance_source_set(pad_sizes_flag_fn fn);

// Back to the start state (tests): the values 0 (the table entries when the
// tables exist), the source cleared.
void pad_sizes_reset();
