// The board text changes of the text commands, each one edit on the record
// that draws what it changes and marks the design changed (OBJ_TXT).
#pragma once

struct txt_rec;

// A new text with the fields of `values` (its list link ignored), linked
// into the list and drawn. The stored record.
txt_rec* board_text_add(const txt_rec& values);
// Erases the stored text, takes the fields of `values` (its list link
// ignored) and draws it again. 1, or 0 (nothing changes) when t is not in
// the list.
int board_text_update(txt_rec* t, const txt_rec& values);
// Erases and deletes the stored text. 1, or 0 when t is not in the list.
int board_text_remove(txt_rec* t);
