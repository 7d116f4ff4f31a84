/*
 * Both clock reads go through a function pointer that starts out at a system clock and can be
 * swapped at run time. The fake clock keeps one hundredths counter and derives its wall time from
 * that counter plus a base, so one step moves both readings together.
 */
#include "libs/pforce/clock.h"

#include <chrono>

namespace {

int64_t steady_hundredths() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count() / 10;
}

int64_t system_seconds() {
  using namespace std::chrono;
  return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

clock_source_fn hundredths_source = steady_hundredths;
clock_source_fn wall_source = system_seconds;

int64_t fake_hundredths_value = 0;
int64_t fake_wall_base = 0;  // wall seconds at fake hundredths 0
int64_t fake_hundredths() { return fake_hundredths_value; }
int64_t fake_wall() { return fake_wall_base + fake_hundredths_value / 100; }

}  // namespace

int64_t clock_hundredths() { return hundredths_source(); }
int64_t clock_wall_seconds() { return wall_source(); }

clock_source_fn clock_set_hundredths_source(clock_source_fn fn) {
  clock_source_fn old = hundredths_source;
  // Null is turned into the default here because clock_hundredths calls the pointer without a
  // check.
  hundredths_source = fn ? fn : steady_hundredths;
  return old;
}

clock_source_fn clock_set_wall_source(clock_source_fn fn) {
  clock_source_fn old = wall_source;
  wall_source = fn ? fn : system_seconds;
  return old;
}

void fake_clock::install(int64_t hundredths, int64_t wall_seconds) {
  fake_hundredths_value = hundredths;
  // The base is chosen so that fake_wall gives wall_seconds right away: install(250, 1000) stores
  // 998, and 998 + 250 / 100 is 1000.
  fake_wall_base = wall_seconds - hundredths / 100;
  clock_set_hundredths_source(fake_hundredths);
  clock_set_wall_source(fake_wall);
}

void fake_clock::uninstall() {
  clock_set_hundredths_source(nullptr);
  clock_set_wall_source(nullptr);
}

void fake_clock::advance(int64_t hundredths) { fake_hundredths_value += hundredths; }

void fake_clock::set_wall(int64_t seconds) {
  fake_wall_base = seconds - fake_hundredths_value / 100;
}

void clock_reset() {
  clock_set_hundredths_source(nullptr);
  clock_set_wall_source(nullptr);
}
