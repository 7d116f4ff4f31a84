// The program's numbered texts.
//
// Every text the engine shows is referred to by number and read from two
// files with 60-byte slots: the message file ("QRV_msg.msg": prompts, status
// texts, questions, list texts) and the error file ("QRV_err.msg"). Both are
// loaded whole when they are opened. Texts are formats: a caller formats a
// text with the arguments its number is documented with (message_fmt,
// error_fmt), never outside data as a format. Showing a text (a box, the
// status line) belongs to the host services (host/errors.h).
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

// Whether the error file holds a text for number n.
bool error_has_text(int n);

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

// Back to the state at program start (tests call it between cases).
// Both files closed.
void msgcat_reset();
