// Taking a board back to its placement: every trace and via removed, the
// component pads and the board outline kept. For the command-line route of
// ddfdump and for the router's benchmarks, which route boards from scratch.
#pragma once

// Removes every copper object of the copper layers (straight, any-angle and
// arc pieces, copper areas) and every via, in one edit record; the design
// is marked changed and the view redrawn whole when anything went. The board outline (its own
// layer) and the component pads stay. Returns the number of vias removed; *copper (may be null)
// gets the number of copper objects removed.
int copper_strip_all(int* copper);
