/*
 * The text is written and flushed before the handler runs, so it is out even when the handler
 * throws.
 */
#include "libs/rtl/fatal.h"

#include <cstdio>
#include <cstdlib>

namespace {
fatal_handler_fn handler = nullptr;
}  // namespace

fatal_handler_fn fatal_handler_set(fatal_handler_fn fn) {
  fatal_handler_fn old = handler;
  handler = fn;
  return old;
}

void fatal_error(const char* text) {
  const char* t = text ? text : "";
  std::fprintf(stderr, "%s\n", t);
  std::fflush(stderr);
  if (handler) handler(t);
  std::abort();
}
