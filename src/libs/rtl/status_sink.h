// Where the general libraries send a status message (a damaged record pool,
// an oversized pool request). Until the host's status line is connected the
// text goes to standard error. The end of the program after a fault (running
// out of memory) goes through fatal_error instead (libs/rtl/fatal.h).
#pragma once

using status_sink_fn = void (*)(const char* text);

// Installs the sink; null restores the standard-error sink. Returns the previous one.
status_sink_fn status_sink_set(status_sink_fn fn);
// Sends one literal text (never used as a format) to the current sink.
void status_sink_write(const char* text);
