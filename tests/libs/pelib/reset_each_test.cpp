// Every test of this executable starts from the program's start-up state.
#include "support/reset_each_test.h"

#include "libs/pelib/reset.h"

static zt::reset_before_each_test reset(pelib_reset_all);
