// Runs a layer's reset before every test of an executable, so that each test
// starts from the program's start-up state whatever ran before it:
//
//   static zt::reset_before_each_test reset(host_reset_all);
//
// placed in one source file of the test executable.
#pragma once

namespace zt {

struct reset_before_each_test {
  explicit reset_before_each_test(void (*reset)());
};

}  // namespace zt
