#include "frontend/zb_frame.h"
#include "frontend/zb_menus.h"

void zb_menu_place_install(CMainFrame& frame) { (void)frame; }
