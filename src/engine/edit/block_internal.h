// What the block's own files share: the drag state and the conflict marks.
#pragma once

#include <cstdint>

struct txt_rec;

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
