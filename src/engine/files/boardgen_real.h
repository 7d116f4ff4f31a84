// The realistic board of the board generator (engine/files/boardgen.h describes
// it); boardgen_build calls it for options with `realistic` set.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/files/boardgen.h"

// The generators' random numbers (splitmix64), so that a seed gives the same
// board with every standard library.
struct boardgen_rng {
  uint64_t state;
  uint64_t next() {
    state += 0x9E3779B97F4A7C15ull;
    uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // 0..n-1 (0 for n up to 1).
  int below(int n) { return n <= 1 ? 0 : static_cast<int>(next() % static_cast<uint64_t>(n)); }
  bool chance(int percent) { return below(100) < percent; }
};

// Replaces the current design with an empty one that holds the values only a
// design file sets, as a new file would have them (so that the board does not
// depend on the design loaded before): the options' name, their layer count
// with the default layer stack and via spans, default router options and via
// settings. Both kinds of board start with it.
void boardgen_design_start(const boardgen_options& options);

// Builds the realistic board on a started design (the options are checked by
// boardgen_build) and counts what it made into *out. With `leave_out` (the
// option `complete`) no connection is skipped on purpose; the connections
// listed (pairs of pin indexes) are left out of the netlist before routing,
// and those that could not be routed are added to the list.
void boardgen_real_build(const boardgen_options& options, boardgen_result* out,
                         std::vector<std::pair<int, int>>* leave_out = nullptr);
