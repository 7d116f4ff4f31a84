// The checks' marks on the display: the clearance markers and the batch
// check's error positions as circles, the connectivity marks as crosses and
// connection lines, and the display items "Connectivity error" and "DRC
// error" kept in the display flags.
#pragma once

// Registers the drawing with the clearance check, the checks and the redraw
// pipeline (engine start-up runs it after disp_connect).
void check_draw_connect();
