// Puts every module of this layer and the ones below it back into its state at
// program start. Tests call it before each case, so that each case passes
// alone, in any order and in one process.
#pragma once

void pelib_reset_all();
