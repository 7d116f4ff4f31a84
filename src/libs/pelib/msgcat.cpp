/*
 * Holds one handle for the message file and one for the error file, and looks texts up in them by
 * number. Both lookups hand out the single shared buffer of the message-file reader, so a second
 * fetch overwrites the first; msg_args_detach copies arguments out of that buffer before a format
 * is fetched into it.
 */
#include "libs/pelib/msgcat.h"

#include <cstring>

#include "libs/pelib/msgfile.h"

const char* const MESSAGE_FILE_NAME = "QRV_msg.msg";
const char* const ERROR_FILE_NAME = "QRV_err.msg";

namespace {

msg_rec* g_messages = nullptr;
msg_rec* g_errors = nullptr;

int open_into(msg_rec** slot, const char* path) {
  // The old file goes first, so a failed reopen leaves the slot null rather than on the earlier
  // texts.
  if (*slot) {
    msg_close(*slot);
    *slot = nullptr;
  }
  *slot = msg_open(path, 0, MSG_SLOT_SIZE);
  return *slot ? 0 : -1;
}

}  // namespace

int message_file_open(const char* path) { return open_into(&g_messages, path); }
int error_file_open(const char* path) { return open_into(&g_errors, path); }

void message_file_close() {
  msg_close(g_messages);
  g_messages = nullptr;
}

void error_file_close() {
  msg_close(g_errors);
  g_errors = nullptr;
}

char* msg_strip_controls(char* s) {
  if (!s || !s[0]) return s;
  char* out = s;
  // Writing never overtakes reading, so one buffer serves both: "^^A^B^" becomes "^A".
  for (const char* in = s; *in; ++in) {
    if (*in != '^') {
      *out++ = *in;
    } else if (in[1] == '^') {
      *out++ = '^';
      ++in;
    } else if (in[1]) {
      ++in;  // the pair is dropped
    }
    // a '^' at the very end is dropped
  }
  *out = 0;
  return s;
}

char* message_text_number(int n) { return msg_strip_controls(msg_get(g_messages, n)); }

char* error_text_number(int n) {
  // Null lets error_fmt fall back to the bare number; msg_get would give "MSG : <n>" for a null
  // handle.
  if (!g_errors) return nullptr;
  return msg_get(g_errors, n);
}

void msg_args_detach(fmt_arg* args, std::string* keep, size_t n) {
  const char* buf = msg_shared_buffer();
  for (size_t i = 0; i < n; ++i) {
    if (args[i].kind != fmt_kind::str || !args[i].s) continue;
    // Only texts inside the shared buffer are at risk from the next fetch; others keep their
    // pointer.
    if (args[i].s < buf || args[i].s >= buf + MSG_TEXT_MAX) continue;
    const size_t len = args[i].len == FMT_NUL_TERMINATED ? strlen(args[i].s) : args[i].len;
    keep[i].assign(args[i].s, len);
    args[i].s = keep[i].c_str();
    args[i].len = keep[i].size();
  }
}

bool error_number_has_text(int n) { return msg_has_text(g_errors, n); }

void msgcat_reset() {
  message_file_close();
  error_file_close();
}
