// The realistic board of the board generator (engine/db/boardgen.h describes
// it); boardgen_build calls it for options with `realistic` set.
#pragma once

#include "engine/db/boardgen.h"

// Replaces the current design with an empty one that holds the values only a
// design file sets, as a new file would have them (so that the board does not
// depend on the design loaded before): the options' name, their layer count
// with the default layer stack and via spans, default router options and via
// settings. Both kinds of board start with it.
void boardgen_design_start(const boardgen_options& options);

// Builds the realistic board on a started design (the options are checked by
// boardgen_build) and counts what it made into *out.
void boardgen_real_build(const boardgen_options& options, boardgen_result* out);
