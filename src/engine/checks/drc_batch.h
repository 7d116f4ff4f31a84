// State of the batch design-rule check that the rest of the engine reads:
// whether it runs, and the error positions it found (drawn as markers).
#pragma once

#include <cstdint>

// 1 while the design-rule check of the whole design runs.
int drc_batch_running();
void drc_batch_running_set(int on);

// Error positions of the last batch check.
void drc_error_add(int32_t x, int32_t y);
int drc_error_count();
bool drc_error_get(int index, int32_t* x, int32_t* y);
// Frees the positions; nothing is drawn until the next check.
void drc_errors_clear();

// Back to the state at program start (tests call it between cases).
void drc_batch_reset();
