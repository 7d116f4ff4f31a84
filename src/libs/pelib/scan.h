// Buffered text scanner: reads a file byte by byte through a 512-byte buffer
// and cuts it into tokens ended by any character of a caller-given separator
// set. It counts lines, remembers the character that ended the last token and
// can be repositioned (the shape-library directory seeks into the same file).
//
// Character stream: a NUL byte reads as '\n'; every '\n' raises the line
// number; the end of the file reads as -1, and once the end has been met
// every further read gives -1 again. Every other byte, 0xFF included, is
// data (Latin-1 text holds it as a letter).
//
// Text mode reads files the way Windows text mode did, so that files made on
// Windows read exactly as files made here: a '\r' directly followed by '\n'
// is dropped, and the byte 26 (Ctrl-Z) ends the file. Binary mode passes both
// through; a token ended by "\r\n" then consumes the '\n' as well, and so
// does a token ended by '\r' and a NUL byte (a CR before a line feed).
#pragma once

#include <cstdint>
#include <cstdio>

constexpr uint16_t SCAN_TAG = 0xFA0A;
constexpr int SCAN_BUF_SIZE = 512;
constexpr int SCAN_TOKEN_SIZE = 255;  // the last-token field
constexpr int SCAN_NAME_SIZE = 60;    // the file-name field (display only)
// The stream under a scanner reads the file in blocks of this size, so that
// a design file of tens of megabytes takes a few hundred reads of the system
// rather than one for every 4 KiB.
constexpr int SCAN_STREAM_BUF_SIZE = 64 * 1024;

// Why a scanner stopped reading before the end of its file (scan_stopped).
enum : int32_t {
  SCAN_STOPPED_NO = 0,
  SCAN_STOPPED_ABORT = 1,      // the poll function asked to stop (the user's break)
  SCAN_STOPPED_TOO_LARGE = 2,  // the file grew beyond the read limit while it was read
};
// How often a scanner with a poll function calls it: every this many bytes.
constexpr int64_t SCAN_POLL_BYTES = 64 * 1024;

struct scan_rec {
  uint16_t tag;                         // SCAN_TAG; DEAD_TAG once closed
  FILE* file;                           // the open stream
  unsigned char buffer[SCAN_BUF_SIZE];  // read-ahead buffer
  char last_token[SCAN_TOKEN_SIZE];     // copy of the last token returned
  char file_name[SCAN_NAME_SIZE];       // the path given to the open (cut to fit)
  int32_t count;                        // bytes in the buffer
  int32_t terminator;                   // character that ended the last token, -1 at end of file
  int32_t line;                         // current line number, from 1
  int32_t position;                     // next byte in the buffer; SCAN_BUF_SIZE means empty
  int32_t binary;                       // 1 when opened in binary mode
  int32_t stopped;                      // SCAN_STOPPED_*: reading ended early
  int64_t bytes_read;                   // the stream's position reached so far
  int64_t next_poll;                    // bytes_read at which the poll function runs next
  int (*poll)();                        // long reads: nonzero stops the reading (null: none)
  char* stream_buffer;                  // the stream's own buffer (SCAN_STREAM_BUF_SIZE), or null
};

// Opens a file with mode "r", or "rb" when `binary` is set. Null when the file
// cannot be opened, or is no regular file, or is larger than the read limit
// (libs/rtl/fileopen.h: file_last_refusal() says which). The second argument
// is accepted and ignored.
scan_rec* scan_open(const char* path, int ignored, int binary);
scan_rec* scan_open_text(const char* path);
scan_rec* scan_open_mode(const char* path, int binary);
// Closes the stream, stamps DEAD_TAG and frees the record. Null is ignored.
void scan_close(scan_rec* scan);

// The next character, or -1 at the end of the file.
int scan_getc(scan_rec* scan);

// Reads the next token into `buffer` (at most size - 1 characters, always
// terminated; the rest of an overlong token is read and dropped). Blanks and
// tabs before the token are skipped, and line ends too when the separators
// hold neither '\r' nor '\n'. A separator set holding one of '\r' and '\n'
// also ends tokens at the other. The token is trimmed of trailing blanks and
// tabs. Returns 0, or -1 when the file ends before a token starts.
//
// A file that ends inside a token still yields that token: it is returned
// with the terminator -1 and the next call reports the end of the file.
int scan_token(scan_rec* scan, char* buffer, const char* separators, int size);

// The next token as scan_token would read it, when it lies whole in the
// buffer with its separator and holds no line end, NUL or Ctrl-Z byte
// (nor do the blanks before it): 1, with *text pointing at it in the buffer
// (valid until the next read), *length its length (trailing blanks and
// tabs left out), the terminator and the last token set and the token
// consumed. Otherwise, and while scan_quick_tokens is false, 0 with nothing
// consumed: the caller reads it with scan_token.
int scan_token_view(scan_rec* scan, const char* separators, const char** text, int* length);

// The next token when it is a whole decimal number (a sign first when
// is_signed) lying in the buffer with its separator, as scan_token_view
// would take it: 1 with the number's value (wrapping beyond 32 bits, as the
// library's text to number conversion does), the token consumed. Otherwise
// 0, nothing consumed: the caller reads the token the long way (an empty
// field, a number followed by a blank or a letter, a sign alone, ...).
int scan_decimal(scan_rec* scan, const char* separators, int is_signed, uint32_t* value);

// While false, scan_token reads every token character by character; while
// true (at start) a token that lies whole in the buffer, with its
// separator, and holds no line end, NUL or Ctrl-Z byte is taken from
// the buffer at once, with the same result (tests compare the two forms).
extern bool scan_quick_tokens;

// The character that ended the last token (-1 when the end of the file did).
int scan_terminator(const scan_rec* scan);

// Repositions the stream like fseek and returns its result. A seek relative
// to the current position is taken from the logical position (the next
// character scan_getc would return), not from the read-ahead. The buffer is
// emptied in every case, and a stream that had reached its end reads again.
// After a seek to an absolute offset the read limit counts from there.
int scan_seek(scan_rec* scan, long offset, int whence);

// The stream under the scanner.
FILE* scan_file(scan_rec* scan);

// Long reads: poll is called every SCAN_POLL_BYTES bytes read (the caller
// passes the user-break poll); when it returns nonzero the scanner stops: the
// rest of the file reads as its end, and scan_stopped says so. Null: none.
void scan_poll_set(scan_rec* scan, int (*poll)());
// SCAN_STOPPED_NO, or why the reading ended before the end of the file: the
// poll asked to stop, or the file grew beyond the read limit while read.
int scan_stopped(const scan_rec* scan);
