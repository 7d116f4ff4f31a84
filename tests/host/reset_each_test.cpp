// Every test of this executable starts from the program's start-up state.
#include "support/reset_each_test.h"

#include "host/reset.h"

static zt::reset_before_each_test reset(host_reset_all);
