// Placeholder bodies of block mode and the block commands until they are
// built; the block module replaces this file.
#include "engine/edit/block.h"
#include "engine/ui/block_mode.h"

block_rec* block_current() { return nullptr; }
int block_incl_get() { return 239; }
void block_incl_set(int) {}
void block_free() {}
void block_reset() {}
int block_defined() { return 0; }
void block_outline_hide() {}
int block_mode_enter() { return 0; }
int block_mode_exit() { return 1; }
int block_select(int, int, const char*) { return 0; }
int block_move() { return 1; }
int block_copy() { return 1; }
int block_delete() { return 1; }
int block_continue() { return 1; }
int block_undo() { return 1; }
int block_move_cmps() { return 0; }
