// Puts every module of the general libraries at the bottom of the stack back into its state at
// program start. Tests call it before each case, so that each case passes
// alone, in any order and in one process.
#pragma once

void rtl_reset_all();
