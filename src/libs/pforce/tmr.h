// Countdown timers in hundredths of a second.
//
// A timer holds its expiry moment on the monotonic clock (clock.h, real
// hundredths). It runs until that moment; afterwards it reports how long ago
// it expired.
#pragma once

#include <cstdint>

constexpr uint32_t TMR_TAG = 0x7A01;
// Stamped into a timer's tag when it is freed (DEAD_TAG in the low 16 bits).
constexpr uint32_t TMR_DEAD_TAG = 0xFFFFADDE;

struct tmr_rec {
  uint32_t tag;    // TMR_TAG while the timer lives
  int64_t expiry;  // monotonic clock reading, in hundredths, at which it expires
};

// A new timer (counted memory) set with tmr_set.
tmr_rec* tmr_create(int32_t hundredths);
// Restarts the timer: it expires `hundredths` from now (0: at once).
void tmr_set(tmr_rec* timer, int32_t hundredths);
// Hundredths since the expiry: negative while the timer runs. Null gives 0.
int64_t tmr_elapsed(const tmr_rec* timer);
// Hundredths until the expiry, 0 once it has expired. Null gives 0.
int64_t tmr_left(const tmr_rec* timer);
// Stamps the timer dead and frees it; null is ignored.
void tmr_delete(tmr_rec* timer);
