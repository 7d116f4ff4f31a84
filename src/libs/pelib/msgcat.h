// The program's numbered texts.
//
// Every text the engine shows is read from two files with 60-byte slots: the
// message file ("QRV_msg.msg": prompts, status texts, questions, list texts)
// and the error file ("QRV_err.msg"). Both are loaded whole when they are
// opened. Code names a text by its id from the catalogue
// (resources/messages/messages.tsv, generated into "msg_ids.h", included
// here): MSG_... for messages, ERR_... for errors. Texts are formats: a text
// with arguments is filled by message_fmt or error_fmt, which accept exactly
// the arguments the catalogue declares (libs/pelib/msg_id.h), never outside
// data as a format. Showing a text (a box, the status line) belongs to the
// host services (host/errors.h).
#pragma once

#include <string>

#include "libs/pelib/msg_id.h"
#include "libs/rtl/fmt.h"
#include "msg_ids.h"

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
// Back to the state at program start (tests call it between cases).
// Both files closed.
void msgcat_reset();

// ---- Texts by number --------------------------------------------------------------
// The lookups the typed calls below are made of. Code names texts by their
// ids; numbers are for the reporters' own use and for message files that do
// not come from the catalogue (tests of the file format).

// Message n, with the status line's control pairs removed in place: "^^"
// becomes '^', '^' and any other character are both dropped, a '^' at the
// very end is dropped. "MSG : <n>" when there is no such text (or no message
// file). The text lives in a shared buffer until the next fetch of a message
// or error text.
char* message_text_number(int n);
// Error n (no control-pair removal; "MSG : <n>" when the file has no such
// text), or null when the error file is not open. Shared buffer as above.
char* error_text_number(int n);
// Whether the error file holds a text for number n.
bool error_number_has_text(int n);
// Removes the control pairs of s in place; returns s.
char* msg_strip_controls(char* s);

// Copies the texts among args that live in the shared text buffer into
// keep (one slot per argument) and points the arguments at the copies, so
// that fetching a format does not overwrite them.
void msg_args_detach(fmt_arg* args, std::string* keep, size_t n);

// ---- Texts by id ------------------------------------------------------------------

// A message or error without arguments, as message_text_number and
// error_text_number give it. (A text with arguments is filled by
// message_fmt or error_fmt.)
inline char* message_text(message_id<> id) { return message_text_number(id.number); }
inline char* error_text(error_id<> id) { return error_text_number(id.number); }
// Whether the error file holds the text of id.
template <class... K>
bool error_has_text(error_id<K...> id) {
  return error_number_has_text(id.number);
}

// Message id filled with the arguments its kinds declare (type-safe; a wrong
// kind or count does not compile). An argument may itself be a fetched text.
template <class... K, class... A>
requires text_id_accepts<message_id<K...>, A...> std::string message_fmt(message_id<K...> id,
                                                                         const A&... args) {
  if constexpr (sizeof...(A) == 0) {
    const std::string format = message_text_number(id.number);
    return str_format_string(format.c_str());
  } else {
    fmt_arg packed[] = {fmt_pack(args)...};
    std::string keep[sizeof...(A)];
    msg_args_detach(packed, keep, sizeof...(A));
    const std::string format = message_text_number(id.number);
    return str_vformat_string(format.c_str(), fmt_args{packed, sizeof...(A)});
  }
}
// Error id filled with its arguments as above; the number in decimal when
// the error file is not open.
template <class... K, class... A>
requires text_id_accepts<error_id<K...>, A...> std::string error_fmt(error_id<K...> id,
                                                                     const A&... args) {
  if constexpr (sizeof...(A) == 0) {
    const char* text = error_text_number(id.number);
    return text ? str_format_string(std::string(text).c_str()) : std::to_string(id.number);
  } else {
    fmt_arg packed[] = {fmt_pack(args)...};
    std::string keep[sizeof...(A)];
    msg_args_detach(packed, keep, sizeof...(A));
    const char* text = error_text_number(id.number);
    if (!text) return std::to_string(id.number);
    const std::string format = text;
    return str_vformat_string(format.c_str(), fmt_args{packed, sizeof...(A)});
  }
}
