// The program's ways of reporting an error, and its beeps.
//
// An error is reported framed by the text of message 34 (a format with one
// "%s"): in a warning message box, on the status line with a beep, or as a
// Yes/No question.
#pragma once

#include "libs/pelib/msgcat.h"

// The common reporter. The text is framed by message 34 (trailing blanks and
// tabs of the frame removed) into at most 255 characters, then:
//   ask 0, box 1: shown in a warning message box; result 0;
//   ask 0, box 0: a beep, and written at column 0 of the status line; 0;
//   ask 1: a Yes/No question with Yes preset: 1 for Yes, 0 for No; when the
//          question cannot be asked the text goes to a warning box; 0.
// refresh is accepted and not used.
int show_error_text(const char* text, int ask, int refresh, int box);
// show_error_text of error text n (trailing blanks removed), or of n in
// decimal when the error file is not open or has no text n.
int show_error_num(int n, int ask, int refresh, int box);
// show_error_num(n, ask, refresh, 1): message box (or question).
int show_error(int n, int ask, int refresh);
// show_error_num(n, ask, refresh, 0): status line with a beep (or question).
int show_error_status(int n, int ask, int refresh);

// "^r %-40s ^r" with the text, at column (status width - 62) of status row
// 0, then the screen is updated.
void status_alert(const char* text);
// The status width minus 80.
int stat_right_col();
// "+++ %s +++   " with the text at column 0 of status row 0, then the screen
// is updated.
void show_internal_error(const char* text);

// Beep patterns 0..5 (0 errors, 1 after a polygon refill, 2 a passed
// design-rule check, 3..5 others): one default beep per note of the pattern.
// Other numbers play nothing.
void beep_tune(int n);
void beep_tune_play(int n);
// Number of notes of pattern n (0 for an unknown pattern).
int beep_tune_notes(int n);
