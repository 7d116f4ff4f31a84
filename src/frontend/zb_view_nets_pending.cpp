// Placeholder for the "View selective net" dialog until the net dialogs
// bring it (they replace this file): Tools/View nets shows nothing yet.
#include "frontend/zb_menus.h"
#include "host/backend.h"

int zb_view_selective_net_dialog() { return ID_CANCEL; }
