/*
 * Hooks a plain reset function into GoogleTest's event listeners, so it is called as each test
 * starts.
 */
#include "support/reset_each_test.h"

#include <gtest/gtest.h>

namespace zt {
namespace {

class reset_listener : public ::testing::EmptyTestEventListener {
 public:
  explicit reset_listener(void (*reset)()) : reset_(reset) {}
  void OnTestStart(const ::testing::TestInfo&) override { reset_(); }

 private:
  void (*reset_)();
};

}  // namespace

// Append hands the listener to GoogleTest, which deletes it.
reset_before_each_test::reset_before_each_test(void (*reset)()) {
  ::testing::UnitTest::GetInstance()->listeners().Append(new reset_listener(reset));
}

}  // namespace zt
