// The board outline's copy in the copper store: layer 33, net ANY_NET, trace
// code TRC_CODE_BOARD, flags 0, made from the "BOARD" shape whenever it is
// stored, so that the clearance check and the free extent see the board
// edge as copper of every other net.
#pragma once

struct shape_rec;

// Layer 33 emptied and refilled from the shape's outline (unturned): its
// lines joined through trc_join_add (collinear pieces merge), its arcs
// stored as arcs; then the board extent becomes the shape's extent, every
// net's pin extent is recomputed and the placement histograms are freed.
// Inside an open edit record every removal and insert is recorded.
void board_copper_set(const shape_rec* shape);

// Makes board_copper_set the board hook of shape_store (start-up).
void board_copper_register();
