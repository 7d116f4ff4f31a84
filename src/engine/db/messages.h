// The engine's numbered texts and its ways of reporting an error.
//
// Every text the engine shows is referred to by number and read from two
// files with 60-byte slots: the message file ("QRV_msg.msg": prompts, status
// texts, questions, list texts) and the error file ("QRV_err.msg"). Both are
// loaded whole when they are opened. Texts are formats: a caller formats a
// text with the arguments its number is documented with (message_fmt,
// error_fmt), never outside data as a format.
//
// An error is reported framed by the text of message 34 (a format with one
// "%s"): in a warning message box, on the status line with a beep, or as a
// Yes/No question.
#pragma once

#include <string>

#include "libs/rtl/fmt.h"

// File names the engine starts from (found as data files, libs/rtl/paths.h).
extern const char* const MESSAGE_FILE_NAME;  // "QRV_msg.msg"
extern const char* const ERROR_FILE_NAME;    // "QRV_err.msg"

// Open the message or error file; 0, or -1 when it cannot be opened or holds
// no text. Opening an open file closes it first.
int message_file_open(const char* path);
int error_file_open(const char* path);
// Close an open file (nothing when none is open).
void message_file_close();
void error_file_close();

// Message n, with the status line's control pairs removed in place: "^^"
// becomes '^', '^' and any other character are both dropped, a '^' at the
// very end is dropped. "MSG : <n>" when there is no such text (or no message
// file). The text lives in a shared buffer until the next fetch of a message
// or error text.
char* message_text(int n);
// Error n (no control-pair removal; "MSG : <n>" when the file has no such
// text), or null when the error file is not open. Shared buffer as above.
char* error_text(int n);
// Removes the control pairs of s in place; returns s.
char* msg_strip_controls(char* s);

// Copies the texts among args that live in the shared text buffer into
// keep (one slot per argument) and points the arguments at the copies, so
// that fetching a format does not overwrite them.
void msg_args_detach(fmt_arg* args, std::string* keep, size_t n);

// Message n formatted with the arguments (type-safe; missing arguments give
// empty texts). An argument may itself be a fetched text.
template <class... A>
std::string message_fmt(int n, const A&... args) {
  if constexpr (sizeof...(A) == 0) {
    const std::string format = message_text(n);
    return str_format_string(format.c_str());
  } else {
    fmt_arg packed[] = {fmt_pack(args)...};
    std::string keep[sizeof...(A)];
    msg_args_detach(packed, keep, sizeof...(A));
    const std::string format = message_text(n);
    return str_vformat_string(format.c_str(), fmt_args{packed, sizeof...(A)});
  }
}
// Error n formatted with the arguments; the number in decimal when the error
// file is not open.
template <class... A>
std::string error_fmt(int n, const A&... args) {
  if constexpr (sizeof...(A) == 0) {
    const char* text = error_text(n);
    return text ? str_format_string(std::string(text).c_str()) : std::to_string(n);
  } else {
    fmt_arg packed[] = {fmt_pack(args)...};
    std::string keep[sizeof...(A)];
    msg_args_detach(packed, keep, sizeof...(A));
    const char* text = error_text(n);
    if (!text) return std::to_string(n);
    const std::string format = text;
    return str_vformat_string(format.c_str(), fmt_args{packed, sizeof...(A)});
  }
}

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
