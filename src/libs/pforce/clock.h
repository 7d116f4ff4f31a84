// The program's clocks. Timers and the cursor's rest delay read a monotonic
// clock in hundredths of a second; dates read the wall clock in 64-bit
// seconds since 1970. Tests replace either source.
#pragma once

#include <cstdint>

using clock_source_fn = int64_t (*)();

// Monotonic time in hundredths of a second (arbitrary origin).
int64_t clock_hundredths();
// Wall-clock seconds since 1 January 1970 (UTC).
int64_t clock_wall_seconds();

// Replace the sources; null restores the system clocks. Return the previous source.
clock_source_fn clock_set_hundredths_source(clock_source_fn fn);
clock_source_fn clock_set_wall_source(clock_source_fn fn);

// A manual clock for tests: while installed, both clocks read these values.
struct fake_clock {
  static void install(int64_t hundredths = 0, int64_t wall_seconds = 0);
  static void uninstall();
  static void advance(int64_t hundredths);  // moves both clocks
  static void set_wall(int64_t seconds);
};

// Back to the state at program start (tests call it between cases).
// The system clocks again.
void clock_reset();
