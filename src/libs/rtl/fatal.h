// The end of the program after a fault it cannot recover from (out of
// memory where the caller uses the block at once, a damaged internal
// structure). The lowest layers call fatal_error; the layer that owns the
// window registers a handler that shows the text to the user first, and the
// test fixtures register one that throws, so a test never ends the process.
#pragma once

using fatal_handler_fn = void (*)(const char* text);

// Installs the handler; null restores the default. Returns the previous one.
fatal_handler_fn fatal_handler_set(fatal_handler_fn fn);

// Writes the text to standard error, runs the handler (which may throw) and
// aborts if the handler returns.
[[noreturn]] void fatal_error(const char* text);
