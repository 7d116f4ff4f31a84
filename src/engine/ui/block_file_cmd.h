// Block Export: the user draws a block outline in block mode and chooses a
// file; the block's elements are written to it as a block file
// (engine/edit/block_file.h). The design is not changed.
#pragma once

// One round of Block Export (block mode on): a pending block is ended, the
// user draws the outline (rectangle or polygon), a save dialog chooses the
// file, and the elements the include flags choose inside the outline are
// written. 1 when the command is to run again (a block was written, or it
// was empty, or the write failed with its error shown); 0 when the outline
// input or the file choice was cancelled.
int block_export();
