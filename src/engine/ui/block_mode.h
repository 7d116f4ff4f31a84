// Block mode and the block commands: drawing the block outline and taking
// the elements in, moving, copying and deleting the block, continuing and
// undoing the last block operation, and the components-only block move.
//
// Declared here; the bodies come with the block commands themselves.
#pragma once

// 1 when block mode is on or was entered, 0 when another mode is on.
int block_mode_enter();
// The finish callback: puts a block taken out for an operation back and
// frees it (a deleted block stays for Undo until then). Returns 1.
int block_mode_exit();

// Ends a pending block, lets the user draw a new outline and takes in the
// elements chosen by `include`: 1 when a non-empty block was taken.
int block_select(int include, int operation, const char* prompt);

// The block commands: the user draws the outline, the chosen elements are
// taken in and moved, copied, or deleted after a question (No puts them
// back).
int block_move();
int block_copy();
int block_delete();
// Repeats the last move or copy with the same selection.
int block_continue();
// Undoes the last block operation: a move goes back, the floating copy is
// discarded (copies left by earlier Continues stay), a deleted block comes
// back when block mode ends.
int block_undo();
// Components Block move: 1 when a block was taken.
int block_move_cmps();
