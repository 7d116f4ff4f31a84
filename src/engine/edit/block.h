// The block record and its state without input: the current block, the
// include flags, freeing and resetting it, and showing or hiding its
// outline.
//
// Declared here; the bodies come with the block commands themselves.
#pragma once

// The block: its copper, pads and texts, its components, outline and
// reference point.
struct block_rec;

// The current block record.
block_rec* block_current();

// The include flags: 1 components, 2 traces with free pads and vias, 4 board
// texts, 8 copper polygons, 16 glued components as well (default 239); the
// word is kept whole, so callers that edit some bits keep the others.
int block_incl_get();
void block_incl_set(int flags);

// Frees the current block: outline and both element lists.
void block_free();
// Resets the block command state (the built-in record when none).
void block_reset();
// 1 when a block exists, has an outline and is not empty; otherwise 0 with
// message 595 (no outline) or 596 (empty; the outline is hidden).
int block_defined();
// Erases the block outline when it is shown.
void block_outline_hide();
