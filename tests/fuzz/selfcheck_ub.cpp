// A check of the fuzz build itself, not of the program: the input "UB"
// overflows a signed integer, and scripts/fuzz requires that this stops the
// run as a finding (the targets are built so that undefined behaviour is not
// recovered from).
#include <climits>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size >= 2 && data[0] == 'U' && data[1] == 'B') {
    volatile int big = INT_MAX;
    const int over = big + static_cast<int>(size);
    return over == 0 ? 1 : 0;
  }
  return 0;
}
