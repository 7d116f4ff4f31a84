// Text mode and the board text commands.
//
// Declared here; the bodies come with the text commands themselves.
#pragma once

// 1 when text mode is on or was entered, 0 when another mode is on.
int text_mode_enter();

// New text (text dialog, placed with the cursor); pick a text and move it,
// delete it after a question, or change it through the text dialog. Each
// returns 1 after one text was handled and 0 when the user cancels.
int text_new();
int text_move();
int text_delete();
int text_change();
