// A deterministic board for the display tests and the redraw benchmark:
// components of a few footprints (through-hole, surface-mount, two-pin) in a
// grid at every quarter rotation, on both sides and at 45 degrees, their pins
// on nets joined by straight traces with vias, an any-angle trace and an arc,
// a poured copper area, board texts on silkscreen and copper, and a "BOARD"
// outline around it all. Needs a started engine (engine_start); the same
// count always gives the same board.
#pragma once

void display_board_build(int components);
