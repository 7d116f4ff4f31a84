/*
 * Runs the engine's rescale for the dialogs and reports a refusal.
 */
#include "frontend/zb_rescale.h"

#include <string>

#include "engine/edit/rescale.h"
#include "frontend/dlg_small.h"

int zb_design_rescale() {
  if (design_rescale()) return 1;
  std::string what;
  const int error = design_rescale_refusal(&what);
  design_rescale_refusal_show(error, what);
  return 0;
}

void zb_rescale_register() {
  // Reading the set, changing one field and writing it back keeps the other services.
  dlg_engine_services s = dlg_engine_services_get();
  s.design_rescale = zb_design_rescale;
  dlg_engine_services_set(s);
}
