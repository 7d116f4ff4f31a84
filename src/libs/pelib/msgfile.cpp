/*
 * Reads numbered texts from fixed-size slots, either on demand from a stream kept open or from
 * copies loaded at opening. msg_open picks the mode, and msg_get, msg_has_text and msg_close
 * branch on it. Both modes read through msg_read_rec, and msg_get delivers its result in one
 * static buffer, which each call overwrites.
 */
#include "libs/pelib/msgfile.h"

#include <cstring>
#include <vector>

#include "libs/rtl/basetypes.h"
#include "libs/rtl/mem.h"
#include "libs/rtl/paths.h"

namespace {

char g_text[MSG_TEXT_MAX];

void set_missing(int n) { snprintf(g_text, sizeof g_text, "MSG : %d", n); }

char* dup_text(const char* s) {
  const size_t len = strlen(s);
  char* copy = static_cast<char*>(MEM_ALLOC(len + 1));
  memcpy(copy, s, len + 1);
  return copy;
}

}  // namespace

int msg_read_rec(FILE* file, int n, char* buffer, size_t buffer_size, int rec_size) {
  if (!buffer || buffer_size == 0) return -1;
  buffer[0] = 0;
  if (!file || n < 0 || rec_size <= 0) return -1;
  // With 60-byte slots text 2 starts at byte 180. The product is formed in 64 bits and capped at
  // 0x7FFFFFFF, because fseek takes a long, which may have only 32 bits.
  const long long offset = (static_cast<long long>(n) + 1) * rec_size;
  if (offset > 0x7FFFFFFFLL || fseek(file, static_cast<long>(offset), SEEK_SET) != 0) return -1;
  size_t len = 0;
  for (;;) {
    const int c = getc(file);
    if (c == EOF) {
      buffer[len] = 0;
      return -1;
    }
    if (c == 0) {
      buffer[len] = 0;
      return 0;
    }
    // One byte stays reserved for the NUL, so a 1024-byte buffer takes at most 1023 characters.
    if (len + 1 >= buffer_size) {
      buffer[len] = 0;
      return -1;
    }
    buffer[len++] = static_cast<char>(c);
  }
}

msg_rec* msg_open(const char* path, int keep_open, int rec_size) {
  if (rec_size <= 0 || rec_size > 0xFFFF) return nullptr;
  FILE* file = path_fopen(path, "rb");
  if (!file) return nullptr;
  if (keep_open) {
    auto* msg = static_cast<msg_rec*>(MEM_ALLOC(sizeof(msg_rec)));
    msg->tag = MSG_TAG;
    msg->keep_open = 1;
    msg->rec_size = static_cast<uint16_t>(rec_size);
    msg->file = file;
    return msg;
  }

  std::vector<char*> texts;
  char buffer[MSG_TEXT_MAX];
  // The vector's size is the next number to read. An empty slot is stored as an empty text, which
  // keeps later numbers in step; the first failed read ends the loading.
  while (texts.size() < 0xFFFF &&
         msg_read_rec(file, static_cast<int>(texts.size()), buffer, sizeof buffer, rec_size) == 0) {
    texts.push_back(dup_text(buffer));
  }
  fclose(file);
  if (texts.empty()) return nullptr;

  auto* msg = static_cast<msg_rec*>(MEM_ALLOC(sizeof(msg_rec)));
  msg->tag = MSG_TAG;
  msg->keep_open = 0;
  msg->rec_size = static_cast<uint16_t>(rec_size);
  msg->texts = static_cast<char**>(MEM_ALLOC(texts.size() * sizeof(char*)));
  memcpy(msg->texts, texts.data(), texts.size() * sizeof(char*));
  msg->count = static_cast<int>(texts.size());
  return msg;
}

void msg_close(msg_rec* msg) {
  if (!msg || msg->tag != MSG_TAG) return;
  if (msg->keep_open) {
    if (msg->file) fclose(msg->file);
    msg->file = nullptr;
  } else {
    for (int i = 0; i < msg->count; ++i) mem_free(msg->texts[i]);
    mem_free(msg->texts);
    msg->texts = nullptr;
    msg->count = 0;
  }
  msg->tag = DEAD_TAG;
  mem_free(msg);
}

char* msg_get(msg_rec* msg, int n) {
  // The fallback is written first, so every path that finds no text simply leaves it standing.
  set_missing(n);
  if (!msg || msg->tag != MSG_TAG || n < 0) return g_text;
  if (msg->keep_open) {
    // A local buffer is needed because msg_read_rec empties its target at once, which would wipe
    // the fallback on failure.
    char buffer[MSG_TEXT_MAX];
    if (msg_read_rec(msg->file, n, buffer, sizeof buffer, msg->rec_size) == 0 && buffer[0]) {
      memcpy(g_text, buffer, strlen(buffer) + 1);
    }
  } else if (n < msg->count && msg->texts[n][0]) {
    const size_t len = strlen(msg->texts[n]);
    // The copy fits, since msg_open loads texts through a buffer of the same MSG_TEXT_MAX size.
    memcpy(g_text, msg->texts[n], len + 1);
  }
  // Escapes are resolved in the shared copy only; the loaded text stays raw, so fetching it again
  // gives the same result.
  return msg_resolve_escapes(g_text);
}

const char* msg_shared_buffer() { return g_text; }

int msg_has_text(msg_rec* msg, int n) {
  if (!msg || msg->tag != MSG_TAG || n < 0) return 0;
  if (!msg->keep_open) return n < msg->count && msg->texts[n][0] ? 1 : 0;
  char buffer[MSG_TEXT_MAX];
  return msg_read_rec(msg->file, n, buffer, sizeof buffer, msg->rec_size) == 0 && buffer[0] ? 1 : 0;
}

char* msg_resolve_escapes(char* s) {
  if (!s) return s;
  char* out = s;
  for (const char* in = s; *in; ++in) {
    // A pair shrinks to one character, so the output never passes the input. A final backslash has
    // no partner and is copied as it stands.
    if (*in != '\\' || !in[1]) {
      *out++ = *in;
      continue;
    }
    ++in;
    switch (*in) {
      case 'b':
      case 'B':
        *out++ = '\b';
        break;
      case 'f':
      case 'F':
        *out++ = '\f';
        break;
      case 'n':
      case 'N':
        *out++ = '\n';
        break;
      case 'r':
      case 'R':
        *out++ = '\r';
        break;
      case 't':
      case 'T':
        *out++ = '\t';
        break;
      default:
        *out++ = '\\';
        break;  // "\\" and any unknown pair
    }
  }
  *out = 0;
  return s;
}
