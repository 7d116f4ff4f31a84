// Every test of this executable starts from the program's start-up state.
#include "support/reset_each_test.h"

#include "engine/engine_reset.h"
#include "frontend/dlg_pad.h"
#include "frontend/dlg_small.h"
#include "frontend/zb_settings.h"

static zt::reset_before_each_test reset([] {
  engine_reset_all();
  zb_shell_values_reset();
  dlg_services_reset();
  dlg_pad_reset();
});
