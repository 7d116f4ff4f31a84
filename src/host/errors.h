// The program's ways of reporting an error, and its beeps.
//
// An error is reported framed by the text of MSG_ERROR_FRAME (a format with
// one "%s"): in a warning message box, on the status line with a beep, or as
// a Yes/No question.
#pragma once

#include <string>

#include "libs/pelib/msgcat.h"

// Where a reporter shows its text.
enum class error_report {
  box,       // a warning message box; result 0
  status,    // a beep, and the text at column 0 of the status line; result 0
  question,  // a Yes/No question with Yes preset: 1 for Yes, 0 for No; when
             // the question cannot be asked the text goes to a warning box; 0
};

// The common reporter: the text framed by MSG_ERROR_FRAME (trailing blanks
// and tabs of the frame removed) into at most 255 characters, shown as `how`
// says. The text is an argument, never a format.
int show_error_text(const char* text, error_report how);
// show_error_text of error text n (trailing blanks removed), or of n in
// decimal when the error file is not open or has no text n. The
// implementation of show_error; code names its errors by id.
int show_error_number(int n, error_report how);

// Error id shown as `how` says: its text, filled with the arguments its
// kinds declare (a wrong kind or count does not compile), trailing blanks
// removed; n in decimal when the error file has no text for it.
template <class... K, class... A>
requires text_id_accepts<error_id<K...>, A...>
int show_error(error_id<K...> id, error_report how, const A&... args) {
  if constexpr (sizeof...(A) == 0) {
    return show_error_number(id.number, how);
  } else {
    if (!error_has_text(id)) return show_error_number(id.number, how);
    std::string text = error_fmt(id, args...);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
    return show_error_text(text.c_str(), how);
  }
}
// The same in a warning message box.
template <class... K, class... A>
requires text_id_accepts<error_id<K...>, A...>
int show_error(error_id<K...> id, const A&... args) {
  return show_error(id, error_report::box, args...);
}
// The same on the status line with a beep.
template <class... K, class... A>
requires text_id_accepts<error_id<K...>, A...>
int show_error_status(error_id<K...> id, const A&... args) {
  return show_error(id, error_report::status, args...);
}

// Reports why the last read open (libs/rtl/fileopen.h) refused path, as
// `how` says: ERR_FILE_IS_FOLDER for a folder, ERR_FILE_NOT_REGULAR for a
// FIFO, socket or device, ERR_FILE_TOO_LARGE beyond the read limit,
// ERR_FILE_CANNOT_OPEN with the system's reason for a file that is there but
// cannot be opened (no permission, a loop of links), else (a file that is
// not there) ERR_FILE_NOT_FOUND. Returns what the report returned.
int show_open_error(const char* path, error_report how = error_report::box);
// True when the last read open refused a file that is there as a folder or
// another kind of no regular file, as too large or as one the system will
// not open (the cases show_open_error names the file for).
bool open_refused_unreadable_kind();

// Reports why the last replacement (libs/rtl/safefile.h) refused the file
// it was to write, naming the link or the file, as `how` says:
// ERR_WRITE_FOREIGN_LINK for a symbolic link of another user,
// ERR_WRITE_NOT_REGULAR for a FIFO, device, socket or folder. False, and
// nothing shown, for any other failure (the caller reports it its own way).
bool show_write_refusal(error_report how = error_report::box);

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
