// Message files: numbered texts in fixed-size slots.
//
// Text n starts at byte offset (n + 1) x s for a slot size s (the slot at
// offset 0 holds no text) and runs to its terminating NUL byte; a text may
// run on into the following slots. A file is either kept open and each text
// read on demand, or all its texts are loaded at once (the engine's way,
// with 60-byte slots). A number with no text gives "MSG : <n>".
//
// Texts handed out have their backslash escapes resolved: \B backspace,
// \F form feed, \N line feed, \R carriage return, \T tab, \\ one backslash
// (letters in either case); a backslash followed by any other character
// becomes a single backslash (the character is dropped); a backslash at the
// very end stays.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

constexpr uint16_t MSG_TAG = 0xDE02;
// Slot size of the engine's message and error files.
constexpr int MSG_SLOT_SIZE = 60;
// Size of the shared text buffer; a longer text cannot be read.
constexpr size_t MSG_TEXT_MAX = 1024;

struct msg_rec {
  uint16_t tag;        // MSG_TAG; DEAD_TAG once closed
  uint16_t keep_open;  // 1: texts read on demand from file; 0: all loaded
  uint16_t rec_size;   // slot size
  FILE* file;          // keep-open mode: the open stream
  char** texts;        // load-all mode: the loaded texts, by number
  int count;           // load-all mode: number of loaded texts
};

// Opens a message file (found as a data file, libs/rtl/paths.h, mode "rb").
// Keep-open mode keeps the stream; load-all mode reads texts 0, 1, 2, ...
// until the first that cannot be read completely, then closes the file.
// Null when the file cannot be opened, the slot size is not positive, or
// (load-all) no text was loaded.
msg_rec* msg_open(const char* path, int keep_open, int rec_size);
// Closes the stream or frees the loaded texts, stamps DEAD_TAG and frees the
// handle. Null is ignored.
void msg_close(msg_rec* msg);

// Reads text n: seeks to (n + 1) x rec_size and reads up to the NUL into
// buffer (of buffer_size bytes), always terminated. 0; or -1 when the seek
// fails (buffer empty), the file ends before the NUL, or the text does not
// fit the buffer (buffer then holds what was read).
int msg_read_rec(FILE* file, int n, char* buffer, size_t buffer_size, int rec_size);

// Text n of the file in the shared buffer (valid until the next fetch; copy
// it before fetching another). "MSG : <n>" when the file holds no text n:
// in load-all mode for a number beyond the loaded texts or an empty slot, in
// keep-open mode when the read fails or the slot is empty. A null handle
// gives "MSG : <n>" too.
char* msg_get(msg_rec* msg, int n);

// The shared buffer msg_get hands out (to tell whether a text lives in it).
const char* msg_shared_buffer();

// 1 when the file holds a (non-empty) text n, else 0.
int msg_has_text(msg_rec* msg, int n);

// Resolves the backslash escapes of s in place; returns s.
char* msg_resolve_escapes(char* s);
