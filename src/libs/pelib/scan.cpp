#include "libs/pelib/scan.h"

#include <cstdint>
#include <cstring>

#include "libs/rtl/basetypes.h"
#include "libs/rtl/fileopen.h"
#include "libs/rtl/mem.h"
#include "libs/rtl/str.h"

namespace {

constexpr int CTRL_Z = 26;  // end of a text file

// Reads the next block into the buffer. A short read ends the data: once
// the position reaches the count of a block shorter than the buffer, the
// file has ended (every byte value, 0xFF included, is data).
void fill(scan_rec* s) {
  if (!s->stopped && s->poll && s->bytes_read >= s->next_poll) {
    s->next_poll = s->bytes_read + SCAN_POLL_BYTES;
    if (s->poll()) s->stopped = SCAN_STOPPED_ABORT;
  }
  size_t n = s->file && !s->stopped ? fread(s->buffer, 1, SCAN_BUF_SIZE, s->file) : 0;
  s->bytes_read += static_cast<int64_t>(n);
  if (s->bytes_read > file_read_limit()) {
    // A file that grows while it is read ends here.
    s->stopped = SCAN_STOPPED_TOO_LARGE;
    n = 0;
  }
  s->count = static_cast<int32_t>(n);
  s->position = 0;
}

// The next raw byte without consuming it, refilling an empty buffer; -1 at
// the end of the file.
int peek_raw(scan_rec* s) {
  if (s->position >= SCAN_BUF_SIZE) fill(s);
  return s->position < s->count ? s->buffer[s->position] : -1;
}

// Bytes read from the stream but not yet handed out.
long read_ahead(const scan_rec* s) {
  if (s->position >= SCAN_BUF_SIZE) return 0;
  return s->count - s->position;
}

// A set of bytes, for the separator tests of a token (as strchr finds a
// byte of a text: never 0 or below).
struct byte_set {
  uint64_t bits[4] = {};
  explicit byte_set(const char* text) {
    for (; *text; ++text) {
      const auto u = static_cast<unsigned char>(*text);
      bits[u >> 6] |= uint64_t{1} << (u & 63);
    }
  }
  bool has(int c) const { return c > 0 && c < 256 && ((bits[c >> 6] >> (c & 63)) & 1) != 0; }
};

}  // namespace

scan_rec* scan_open(const char* path, int /*ignored*/, int binary) {
  if (!path) return nullptr;
  FILE* f = file_open_read(path, binary != 0);
  if (!f) return nullptr;
  auto* s = static_cast<scan_rec*>(MEM_ALLOC(sizeof(scan_rec)));
  s->tag = SCAN_TAG;
  s->file = f;
  str_copy(s->file_name, path, SCAN_NAME_SIZE);
  s->last_token[0] = '\0';
  s->count = 0;
  s->terminator = 0;
  s->line = 1;
  s->position = SCAN_BUF_SIZE;
  s->binary = binary ? 1 : 0;
  s->stopped = SCAN_STOPPED_NO;
  s->bytes_read = 0;
  s->next_poll = SCAN_POLL_BYTES;
  s->poll = nullptr;
  return s;
}

scan_rec* scan_open_text(const char* path) { return scan_open(path, 0, 0); }

scan_rec* scan_open_mode(const char* path, int binary) { return scan_open(path, 0, binary); }

void scan_close(scan_rec* s) {
  if (!s) return;
  if (s->file) std::fclose(s->file);
  s->file = nullptr;
  s->tag = DEAD_TAG;
  mem_free(s);
}

int scan_getc(scan_rec* s) {
  if (s->position >= SCAN_BUF_SIZE) fill(s);
  if (s->position >= s->count) return -1;  // the end stays the end
  int c = s->buffer[s->position];
  if (c == CTRL_Z && !s->binary) {
    // Stay on the end, so that every further read gives -1 again.
    return -1;
  }
  s->position++;
  if (c == '\r' && !s->binary && peek_raw(s) == '\n') {
    // Text mode: "\r\n" reads as one '\n'.
    c = '\n';
    s->position++;
  }
  if (c == 0) c = '\n';
  if (c == '\n') s->line++;
  return c;
}

int scan_token(scan_rec* s, char* buffer, const char* separators, int size) {
  // The effective separator set: '\r' and '\n' always go together.
  char seps[SCAN_TOKEN_SIZE + 3];
  str_copy(seps, separators ? separators : "", SCAN_TOKEN_SIZE);
  bool has_cr = std::strchr(seps, '\r') != nullptr;
  bool has_lf = std::strchr(seps, '\n') != nullptr;
  const char* skip = " \t";
  if (!has_cr && !has_lf) {
    skip = " \t\r\n";
  } else if (has_lf && !has_cr) {
    std::strcat(seps, "\r");
  } else if (has_cr && !has_lf) {
    std::strcat(seps, "\n");
  }

  const byte_set skip_set(skip), sep_set(seps);
  int stored = 0;
  const int room = size - 1;  // characters that fit beside the terminator
  auto put = [&](int ch) {
    if (stored < room) buffer[stored++] = static_cast<char>(ch);
  };

  int c;
  do {
    c = scan_getc(s);
  } while (c != -1 && skip_set.has(c));
  if (c == -1) {
    s->terminator = -1;
    if (size > 0) buffer[0] = '\0';
    return -1;
  }

  while (c != -1 && !sep_set.has(c)) {
    put(c);
    c = scan_getc(s);
  }
  // A file ending inside a token keeps the token; the terminator is -1 and
  // the next call meets the end of the file.
  // Binary mode: a CR before a line feed ends one line with it, as does a CR
  // before a NUL byte (which reads as a line feed).
  if (c == '\r' && s->binary) {
    const int next = peek_raw(s);
    if (next == '\n' || next == 0) c = scan_getc(s);
  }
  s->terminator = c;

  if (size > 0) {
    buffer[stored] = '\0';
    str_trim_right(buffer);
    str_copy(s->last_token, buffer, SCAN_TOKEN_SIZE);
  } else {
    s->last_token[0] = '\0';
  }
  return 0;
}

int scan_terminator(const scan_rec* s) { return s->terminator; }

int scan_seek(scan_rec* s, long offset, int whence) {
  if (whence == SEEK_CUR) offset -= read_ahead(s);
  s->position = SCAN_BUF_SIZE;
  s->count = 0;
  const int r = std::fseek(s->file, offset, whence);
  if (r == 0 && whence == SEEK_SET && offset >= 0) {
    // Reading again from a known place: the read limit and the polls count
    // from there, so that a file read twice is not taken for one that grew.
    s->bytes_read = offset;
    s->next_poll = offset + SCAN_POLL_BYTES;
  }
  return r;
}

FILE* scan_file(scan_rec* s) { return s->file; }

void scan_poll_set(scan_rec* s, int (*poll)()) {
  s->poll = poll;
  s->next_poll = s->bytes_read + SCAN_POLL_BYTES;
}

int scan_stopped(const scan_rec* s) { return s->stopped; }
