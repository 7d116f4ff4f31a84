// Drawing the board outline of the "BOARD" shape.
#pragma once

// The "BOARD" shape's outline, unturned: every line and arc with width 0 in
// the board-outline colour; with "Visual clearance" on, each again with
// twice the board-outline clearance in the clearance colour. A design
// without the shape gets it first (board_shape_get), so a design the loader
// or a new design made draws without any change.
void board_outline_draw();
