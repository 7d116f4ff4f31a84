// Block mode and the block commands: drawing the block outline and taking
// the elements in, moving, copying and deleting the block, continuing and
// undoing the last block operation, and the components-only block move.
//
// The elements taken float outside the stores (engine/edit/block.h) until
// block mode ends, a new block is selected or the design is saved.
#pragma once

struct gpnt;

// 1 when block mode is on or was entered, 0 when another mode is on.
int block_mode_enter();
// The finish callback: puts a block taken out for an operation back and
// frees it (a deleted block stays for Undo until then). Returns 1.
int block_mode_exit();

// The outline input: a rectangle by two corners, or (the middle button
// switches) a polygon ended by Esc. The point list (the caller frees it), or
// null when cancelled or too few points were given.
gpnt* block_define();
// Takes the elements inside the current outline for the operation (1 move,
// 2 copy, 3 delete): block_defined's answer, 0 when nothing was taken.
int block_take(int include, int operation, const char* prompt);
// Drags the block with the cursor (the middle button turns it by a quarter
// turn) and puts it down where the placement check allows: 1 put down, 0
// cancelled (a floating copy is then discarded, a moved block stays).
int block_drag(int copy);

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
// Components Block glue / unglue, one round (the front end repeats it until
// the outline input is cancelled): the components in the outline, glued ones
// included, get the glue mark set / cleared. 1 when a block was taken.
int block_glue();
int block_unglue();

// Start-up: the outline input's lines are an overlay of the redraw.
void block_mode_connect();
// Back to the start state (tests).
void block_mode_reset();
