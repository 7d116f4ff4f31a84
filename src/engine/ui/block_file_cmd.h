// Block Export: the user draws a block outline in block mode and chooses a
// file; the block's elements are written to it as a block file
// (engine/edit/block_file.h). The design is not changed.
// Block Import: the user chooses a block file; its objects float with the
// cursor as a copied block does and are put down where the user clicks
// (engine/edit/block_import.h).
#pragma once

// One round of Block Export (block mode on): a pending block is ended, the
// user draws the outline (rectangle or polygon), a save dialog chooses the
// file, and the elements the include flags choose inside the outline are
// written. 1 when the command is to run again (a block was written, or it
// was empty, or the write failed with its error shown); 0 when the outline
// input or the file choice was cancelled.
int block_export();

// Block Import (block mode on): a pending block is ended, an open dialog
// chooses the file, and its objects float with the cursor (the middle
// button turns them) until they are put down where the placement check
// allows; they then stay the pending copy block (Block Continue puts down
// another copy, Block Undo takes it away, the end of block mode leaves it in
// the design). Runs in one edit record: a file that cannot be read (its
// error shown) or Esc while the block floats leaves the design as it was.
// 1 when the block was put down, 0 otherwise.
int block_import();
