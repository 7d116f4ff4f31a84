/*
 * Routes status text through one replaceable function pointer that is never null, because
 * installing null puts the standard-error sink back.
 */
#include "libs/rtl/status_sink.h"

#include <cstdio>

namespace {

void stderr_sink(const char* text) {
  std::fputs(text ? text : "", stderr);
  std::fflush(stderr);
}

status_sink_fn current_sink = stderr_sink;

}  // namespace

status_sink_fn status_sink_set(status_sink_fn fn) {
  status_sink_fn old = current_sink;
  current_sink = fn ? fn : stderr_sink;
  return old;
}

void status_sink_write(const char* text) { current_sink(text); }
