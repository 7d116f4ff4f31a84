#include "libs/pelib/scan.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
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

// The bytes that the character stream does not hand out as they stand, or
// that count a line: line ends, NUL (read as a line end) and Ctrl-Z (the end
// of a text file).
struct special_bytes {
  bool is[256] = {};
  special_bytes() {
    for (int c : {int{'\r'}, int{'\n'}, 0, CTRL_Z}) is[c] = true;
  }
};
const special_bytes special;

// The token taken straight from the buffer, when the blanks before it, the
// token and its separator all lie in the buffer and none of them is
// special: the reading of scan_token below gives then the same token,
// terminator, line and position, character by character. False, with
// nothing consumed, in every other case. A fill contour of a pour is
// millions of such short numbers.
bool quick_view(scan_rec* s, const char* separators, const char** text, int* length) {
  if (!separators || s->position >= SCAN_BUF_SIZE) return false;
  const byte_set seps(separators);
  // A set holding a line end takes '\n' as well (scan_token below).
  const bool line_end = seps.has('\n') || seps.has('\r');
  const unsigned char* b = s->buffer;
  const int end = s->count;
  int p = s->position;
  while (p < end && (b[p] == ' ' || b[p] == '\t')) ++p;
  const int start = p;
  for (; p < end; ++p) {
    const unsigned char c = b[p];
    if (special.is[c]) {
      // A plain line feed ends the token when the set takes line ends (it
      // counts the line); any other special byte goes the long way.
      if (c == '\n' && line_end) break;
      return false;
    }
    if (seps.has(c)) break;
  }
  if (p >= end) return false;
  int n = p - start;
  while (n > 0 && (b[start + n - 1] == ' ' || b[start + n - 1] == '\t')) --n;
  if (n >= SCAN_TOKEN_SIZE) return false;
  for (int k = 0; k < n; ++k) s->last_token[k] = static_cast<char>(b[start + k]);
  s->last_token[n] = '\0';
  s->terminator = b[p];
  if (b[p] == '\n') s->line++;
  s->position = p + 1;
  *text = reinterpret_cast<const char*>(b + start);
  *length = n;
  return true;
}

}  // namespace

scan_rec* scan_open(const char* path, int /*ignored*/, int binary) {
  if (!path) return nullptr;
  FILE* f = file_open_read(path, binary != 0);
  if (!f) return nullptr;
  auto* s = static_cast<scan_rec*>(MEM_ALLOC(sizeof(scan_rec)));
  s->tag = SCAN_TAG;
  s->file = f;
  // The stream's buffer, like the one the stream would make itself, is
  // outside the counted memory. Without it the stream keeps its own.
  s->stream_buffer = static_cast<char*>(std::malloc(SCAN_STREAM_BUF_SIZE));
  if (s->stream_buffer &&
      std::setvbuf(f, s->stream_buffer, _IOFBF, static_cast<size_t>(SCAN_STREAM_BUF_SIZE)) != 0) {
    std::free(s->stream_buffer);
    s->stream_buffer = nullptr;
  }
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
  std::free(s->stream_buffer);  // after the stream that used it
  s->stream_buffer = nullptr;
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

bool scan_quick_tokens = true;

int scan_decimal(scan_rec* s, const char* separators, int is_signed, uint32_t* value) {
  if (!scan_quick_tokens || !separators || s->position >= SCAN_BUF_SIZE) return 0;
  const unsigned char* const b = s->buffer;
  const unsigned char* const end = b + s->count;
  const unsigned char* p = b + s->position;
  while (p < end && (*p == ' ' || *p == '\t')) ++p;
  const unsigned char* const start = p;
  bool negative = false;
  if (is_signed && p < end && (*p == '-' || *p == '+')) negative = *p++ == '-';
  const unsigned char* const digits = p;
  uint32_t v = 0;
  for (unsigned d; p < end && (d = static_cast<unsigned>(*p) - '0') < 10u; ++p) v = v * 10u + d;
  if (p == digits || p >= end) return 0;
  // The number ends at a separator: a plain line feed when the set takes
  // line ends, or a byte of the set that is not special.
  const unsigned char c = *p;
  bool ends = false;
  if (c == '\n') {
    for (const char* q = separators; *q && !ends; ++q) ends = *q == '\n' || *q == '\r';
  } else if (!special.is[c]) {
    for (const char* q = separators; *q && !ends; ++q) ends = static_cast<unsigned char>(*q) == c;
  }
  if (!ends) return 0;
  const auto n = static_cast<int>(p - start);
  if (n >= SCAN_TOKEN_SIZE) return 0;
  // A short number is copied as one block of 16 bytes when the buffer holds
  // them (what lies after its end is cut off by the NUL).
  if (n < 16 && (start - b) + 16 <= SCAN_BUF_SIZE)
    std::memcpy(s->last_token, start, 16);
  else
    std::memcpy(s->last_token, start, static_cast<size_t>(n));
  s->last_token[n] = '\0';
  s->terminator = c;
  if (c == '\n') s->line++;
  s->position = static_cast<int32_t>(p + 1 - b);
  *value = negative ? 0u - v : v;
  return 1;
}

int scan_token_view(scan_rec* s, const char* separators, const char** text, int* length) {
  return scan_quick_tokens && quick_view(s, separators, text, length) ? 1 : 0;
}

int scan_token(scan_rec* s, char* buffer, const char* separators, int size) {
  if (size >= 2 && scan_quick_tokens) {
    // A token the buffer holds whole; one longer than the caller's buffer
    // is read character by character (which cuts it).
    const int keep = s->position;
    const int32_t terminator = s->terminator, line = s->line;
    const char* text = nullptr;
    int n = 0;
    if (quick_view(s, separators, &text, &n)) {
      if (n <= size - 1) {
        std::memcpy(buffer, text, static_cast<size_t>(n));
        buffer[n] = '\0';
        return 0;
      }
      s->position = keep;
      s->terminator = terminator;
      s->line = line;
    }
  }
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
