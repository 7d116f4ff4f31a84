// The batch design-rule check: the clearance check of every copper object,
// copper polygon, pad and via of the design (or of one net), layer by layer,
// each failing object written to the ".err" report beside the design, the
// error positions kept for the board display.
#pragma once

#include <cstdint>

// The flag that a batch check runs (drc_batch_running) is kept with the
// clearance check of single objects, which reads it.
#include "engine/db/drc.h"

// Checks every net (drc_run(65534)).
int drc_run_all();
// Checks one net, or every net for 65534 (and 65535): 1 when no error was
// found; 0 for errors, a user break (Esc or Pause), or no report. The status
// line tells the outcome (MSG_DRC_PASSED, or MSG_DRC_ERRORS with the report
// path) and the beep pattern 2 or 0 sounds.
int drc_run(uint32_t net);

// The copper objects, pads and vias the last check wrote to its report as
// failing (0 before the first check).
int drc_failed_objects();

// Error positions of the last batch check, each stored once, kept in x then
// y order.
void drc_error_add(int32_t x, int32_t y);
int drc_error_count();
bool drc_error_get(int index, int32_t* x, int32_t* y);
// Draws every position (while the display item "DRC error" is on): two
// circles in the check mark colour, the outer of radius 7 x the view's scale
// (at least 7) with raster-op flags 0, the inner of 3/4 of it with flags 2
// drawn first. Through the clearance markers' drawing hooks (drc.h).
void drc_errors_draw();
// Frees the positions; nothing is drawn until the next check.
void drc_errors_clear();

// Back to the state at program start (tests call it between cases).
void drc_batch_reset();
