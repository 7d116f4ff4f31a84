// What the block's own files share: the drag state and the conflict marks.
#pragma once

#include <cstdint>

struct txt_rec;
struct obj_node;
using obj_list = obj_node*;

// The saved reference point and the drag angle back to 0.
void block_drag_state_clear();
// The conflict marks drawn again after a repaint (when they are shown).
void conflict_marks_redraw();
// The conflict points dropped without drawing (reset).
void conflict_points_forget();
// Whether the block outline is drawn.
bool block_outline_shown();
// Links a text that has no place of its own (a copy) after the first text
// of the list (at the front of an empty list).
void block_text_link(txt_rec* t);
// After a rolled-back take (the records are back in their stores): frees
// only the list's handles, arrays and nodes; the list is left empty.
void block_take_release(obj_list* list);
// Forgets the list places noted by takes (the elements then go back at the
// front or end of their lists).
void block_places_forget();
// Whether the last block_collect ran out of memory (its take was undone).
bool block_take_ran_out_of_memory();
