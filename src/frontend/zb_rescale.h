// The engine services of the Design factor dialog (dlg_small.h): rescaling
// the whole design, with the reason of a refusal shown in a message box.
#pragma once

// Registers the services with the dialogs (start-up).
void zb_rescale_register();
// The service itself: the engine's rescale from res_ratio_num to
// res_ratio_den; 1 done, 0 refused (its error shown, the design unchanged).
int zb_design_rescale();
