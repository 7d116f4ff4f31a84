/*
 * Exercises the block allocator and the hook table through their counters and return values.
 * Allocation tests read the usage count first and compare against that baseline, since the count
 * is shared by the whole process. Running out of memory is checked twice, once with the fatal
 * error caught as an exception and once as a process abort. The hook test tallies calls in two
 * file-level counters, so its expected totals build on one another from step to step.
 */
#include "libs/rtl/mem.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "libs/rtl/status_sink.h"
#include "support/fatal_trap.h"

TEST(MemAlloc, CountsSizePlusTwelveAndRestoresOnFree) {
  int64_t base = mem_used();
  void* a = mem_alloc(__FILE__, __LINE__, 100);
  EXPECT_EQ(mem_used(), base + 112);
  void* b = mem_alloc(__FILE__, __LINE__, 0);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  // The empty block still costs its 12 bytes: 112 + 0 + 12 = 124.
  EXPECT_EQ(mem_used(), base + 124);
  mem_free(a);
  mem_free(b);
  mem_free(nullptr);
  EXPECT_EQ(mem_used(), base);
}

TEST(MemAlloc, ABlockSetAsideLeavesTheCountAndComesBackAsItWas) {
  const int64_t base = mem_used();
  auto* a = static_cast<unsigned char*>(MEM_ALLOC(100));
  a[7] = 0x5A;
  mem_set_aside(a);
  EXPECT_EQ(mem_used(), base) << "counted as freed";
  mem_take_back(a);
  EXPECT_EQ(mem_used(), base + 112);
  EXPECT_EQ(a[7], 0x5A) << "the contents stay";
  mem_set_aside(a);
  // Setting the block aside already took its 112 bytes off the count, so this release must leave
  // the count alone; subtracting again would end 112 below the baseline.
  mem_free_set_aside(a);
  EXPECT_EQ(mem_used(), base);
  mem_set_aside(nullptr);
  mem_take_back(nullptr);
  mem_free_set_aside(nullptr);
  EXPECT_EQ(mem_used(), base);
}

TEST(MemAlloc, ZeroFilledAndAligned) {
  for (size_t size : {1u, 7u, 16u, 100u, 4096u}) {
    auto* p = static_cast<unsigned char*>(MEM_ALLOC(size));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u) << size;
    for (size_t i = 0; i < size; ++i) ASSERT_EQ(p[i], 0) << size;
    mem_free(p);
  }
  EXPECT_EQ(mem_available(), 1024000);
  mem_set_limit(2000000);
  EXPECT_EQ(mem_limit(), 2000000);
}

TEST(MemAlloc, TryVariantReportsImpossibleSizes) {
  int64_t base = mem_used();
  // With a 64-bit size_t, adding 12 to SIZE_MAX - 4 wraps round to 7, so a plain sum would look
  // like a tiny request.
  EXPECT_EQ(mem_alloc_try(__FILE__, __LINE__, SIZE_MAX - 4), nullptr);
  EXPECT_EQ(mem_used(), base);
}

namespace {
void silent_sink(const char*) {}
}  // namespace

// Running out of memory ends through the fatal-error path: the text reaches
// standard error and the handler of the window layer, whatever the status
// sink is (start-up points it at a status row that may never be shown).
TEST(MemAlloc, OutOfMemoryEndsThroughTheFatalError) {
  status_sink_fn old_sink = status_sink_set(silent_sink);
  int64_t base = mem_used();
  // Stays in place if nothing is thrown, which makes the text comparison below fail.
  std::string text = "(no fatal error)";
  testing::internal::CaptureStderr();
  {
    zt::FatalTrap trap;
    try {
      mem_alloc("board.cpp", 42, SIZE_MAX - 4);
    } catch (const zt::FatalError& e) {
      text = e.what();
    }
  }
  std::string err = testing::internal::GetCapturedStderr();
  status_sink_set(old_sink);
  EXPECT_EQ(text, "Out of memory: 18446744073709551611 bytes requested (board.cpp:42)");
  EXPECT_EQ(err, text + "\n");
  EXPECT_EQ(mem_used(), base);
}

TEST(MemAllocDeathTest, OutOfMemoryWithoutAHandlerAbortsWithTheText) {
  // The statement runs in a child process, so the sink set there does not carry over to later
  // tests.
  EXPECT_DEATH(
      {
        status_sink_set(silent_sink);
        mem_alloc("board.cpp", 42, SIZE_MAX - 4);
      },
      "Out of memory: [0-9]+ bytes requested \\(board.cpp:42\\)");
}

namespace {
int calls_f = 0, calls_g = 0;
void hook_f() { ++calls_f; }
void hook_g() { ++calls_g; }
}  // namespace

TEST(Hooks, InstallCallsTwiceDirectlyAndTwiceThroughTheTable) {
  calls_f = calls_g = 0;
  // An empty slot also returns null, so only the untouched call counter shows that 10 and -1 were
  // refused.
  EXPECT_EQ(hook_install(10, hook_f), nullptr);
  EXPECT_EQ(hook_install(-1, hook_f), nullptr);
  EXPECT_EQ(calls_f, 0);

  EXPECT_EQ(hook_install(3, hook_f), nullptr);
  EXPECT_EQ(calls_f, 4);

  // A second hook: g runs four times, f twice more through the table.
  EXPECT_EQ(hook_install(5, hook_g), nullptr);
  EXPECT_EQ(calls_g, 4);
  EXPECT_EQ(calls_f, 6);

  hook_run_all();
  EXPECT_EQ(calls_f, 7);
  EXPECT_EQ(calls_g, 5);

  // Replacing returns the previous function; null removes without calling.
  EXPECT_EQ(hook_install(3, nullptr), hook_f);
  EXPECT_EQ(hook_install(5, nullptr), hook_g);
  hook_run_all();
  EXPECT_EQ(calls_f, 7);
  EXPECT_EQ(calls_g, 5);
}
