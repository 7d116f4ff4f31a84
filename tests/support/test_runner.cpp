/*
 * Runs GoogleTest either as usual or, when an order is asked for, one test at a time within one
 * process. For an ordered run the selected names are collected, shuffled from the seed and perhaps
 * reversed, and then RUN_ALL_TESTS is called once per name with the filter set to that name. The
 * globals naming the running test and the repeat command are filled beforehand, so that a signal
 * handler can report them if the process dies or the alarm fires.
 */
#include "support/test_runner.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace zt {
namespace {

// splitmix64: the order must not depend on the standard library's
// distributions, which differ between implementations.
uint64_t next_random(uint64_t* state) {
  // Only this step advances the state; the lines below mix a copy of it.
  uint64_t z = (*state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

bool glob_matches(const char* pattern, const char* text) {
  // Iterative '*' backtracking: a '*' matches any run, '?' one character.
  const char* star = nullptr;
  const char* retry = nullptr;
  while (*text != '\0') {
    if (*pattern == '*') {
      star = pattern++;
      retry = text;
    } else if (*pattern == '?' || *pattern == *text) {
      ++pattern;
      ++text;
    } else if (star != nullptr) {
      // On a mismatch the last '*' swallows one more character and matching resumes behind it. For
      // "*ab" against "aab", the first try fails at the second 'a', and the retry from there
      // matches.
      pattern = star + 1;
      text = ++retry;
    } else {
      return false;
    }
  }
  while (*pattern == '*') ++pattern;
  return *pattern == '\0';
}

bool any_pattern_matches(const std::string& patterns, const std::string& name) {
  size_t start = 0;
  // An empty pattern, as from an empty list or a doubled ':', is skipped and so matches nothing.
  while (start <= patterns.size()) {
    size_t end = patterns.find(':', start);
    if (end == std::string::npos) end = patterns.size();
    const std::string one = patterns.substr(start, end - start);
    if (!one.empty() && glob_matches(one.c_str(), name.c_str())) return true;
    start = end + 1;
  }
  return false;
}

// What the signal handlers print: the running test and how to repeat the run.
// Written before each test, read only from the handlers.
char g_running[1024];
char g_repeat[256];
int g_limit_seconds = 900;
// Indexed by signal number; holds the handlers that were in place before ours, for on_signal to
// put back.
struct sigaction g_previous[NSIG];
const int k_signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTERM, SIGINT, SIGALRM};

// Loops because write may take only part of the text or be interrupted; any other error drops the
// rest.
void write_err(const char* text) {
  size_t left = std::strlen(text);
  while (left > 0) {
    const ssize_t n = ::write(STDERR_FILENO, text, left);
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      return;
    }
    text += n;
    left -= static_cast<size_t>(n);
  }
}

void on_signal(int sig) {
  if (g_running[0] != '\0') {
    write_err("\n[  FAILED  ] ");
    write_err(g_running);
    write_err(sig == SIGALRM ? " ran past the time limit (ZUROZA_TEST_LIMIT)"
                             : " did not end: the process got signal ");
    if (sig != SIGALRM) {
      char number[16];
      std::snprintf(number, sizeof number, "%d", sig);
      write_err(number);
      write_err(" (");
      write_err(strsignal(sig));
      write_err(")");
    }
    write_err("\nRepeat with: ");
    write_err(g_repeat);
    write_err("\n");
  }
  // A test past its limit ends the whole run here, with status 1 and without running destructors
  // or the remaining tests.
  if (sig == SIGALRM) _exit(1);
  // The previous handler (the default, or a sanitizer's) takes it from here:
  // a fault repeats when the handler returns, anything else is raised again.
  ::sigaction(sig, &g_previous[sig], nullptr);
  // The signal stays blocked while its handler runs, so the raised one is delivered on return, to
  // the restored handler.
  if (sig != SIGSEGV && sig != SIGBUS && sig != SIGFPE && sig != SIGILL) ::raise(sig);
}

void install_signal_handlers() {
  for (int sig : k_signals) {
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    ::sigaction(sig, &sa, &g_previous[sig]);
  }
}

// Prints what a failing test reported, and nothing for a passing one (the
// default printer would print a summary for every one-test run).
class order_printer : public ::testing::EmptyTestEventListener {
 public:
  void OnTestPartResult(const ::testing::TestPartResult& r) override {
    if (!r.failed()) return;
    if (r.file_name() != nullptr) std::printf("%s:%d: Failure\n", r.file_name(), r.line_number());
    std::printf("%s\n", r.message());
    std::fflush(stdout);
  }
  void OnTestEnd(const ::testing::TestInfo& info) override {
    if (info.result()->Failed()) {
      std::printf("[  FAILED  ] %s.%s (%lld ms)\n", info.test_suite_name(), info.name(),
                  static_cast<long long>(info.result()->elapsed_time()));
      std::fflush(stdout);
    }
  }
};

int run_in_order(const std::string& mode, const char* program) {
  ::testing::UnitTest* unit = ::testing::UnitTest::GetInstance();
  // A copy, since the loop below overwrites the flag with one test name after another.
  const std::string filter = GTEST_FLAG_GET(filter);
  const bool disabled_too = GTEST_FLAG_GET(also_run_disabled_tests);
  std::vector<std::string> names;
  for (int i = 0; i < unit->total_test_suite_count(); ++i) {
    const ::testing::TestSuite* suite = unit->GetTestSuite(i);
    for (int j = 0; j < suite->total_test_count(); ++j) {
      const ::testing::TestInfo* info = suite->GetTestInfo(j);
      const std::string name = std::string(info->test_suite_name()) + "." + info->name();
      // GoogleTest skips a disabled test even when the filter names it, so it must not enter the
      // order or the totals.
      if (!disabled_too && (std::strncmp(info->test_suite_name(), "DISABLED_", 9) == 0 ||
                            std::strncmp(info->name(), "DISABLED_", 9) == 0))
        continue;
      if (test_filter_matches(filter, name)) names.push_back(name);
    }
  }
  unsigned seed = static_cast<unsigned>(GTEST_FLAG_GET(random_seed));
  if (seed == 0) {
    const char* env = std::getenv("ZUROZA_TEST_SEED");
    seed = env != nullptr ? static_cast<unsigned>(std::strtoul(env, nullptr, 10)) : 0u;
  }
  // Zero means "not given" above, so the seed used is never zero; otherwise the printed repeat
  // command would fall back to the environment.
  if (seed == 0) seed = 1;
  if (const char* limit = std::getenv("ZUROZA_TEST_LIMIT")) {
    const long v = std::strtol(limit, nullptr, 10);
    // Text that is no number, or a value out of range, leaves the limit at its default.
    if (v > 0 && v < 1000000) g_limit_seconds = static_cast<int>(v);
  }
  const std::vector<std::string> order = test_order(names, seed, mode == "reverse");

  std::snprintf(g_repeat, sizeof g_repeat, "%s --zuroza_order=%s --gtest_random_seed=%u%s%s",
                program, mode.c_str(), seed,
                filter == "*" ? "" : " --gtest_filter=", filter == "*" ? "" : filter.c_str());
  std::printf("[==========] %zu tests, one after another, order %s of seed %u\n", order.size(),
              mode.c_str(), seed);
  // Flushed before any test runs, because output still buffered is lost when a signal kills the
  // process.
  std::fflush(stdout);

  ::testing::TestEventListeners& listeners = unit->listeners();
  // Release gives up ownership of the default printer, so it is deleted here; Append passes the
  // new one to GoogleTest.
  delete listeners.Release(listeners.default_result_printer());
  listeners.Append(new order_printer);
  install_signal_handlers();

  std::vector<std::string> failed;
  size_t index = 0;
  for (const std::string& name : order) {
    ++index;
    // Set before the alarm is armed, so a signal during the test finds the right name.
    std::snprintf(g_running, sizeof g_running, "%s (test %zu of %zu)", name.c_str(), index,
                  order.size());
    GTEST_FLAG_SET(filter, name);
    ::alarm(static_cast<unsigned>(g_limit_seconds));
    // Each call is a complete GoogleTest run, so suite and environment set-up and tear-down happen
    // again for every test.
    const int code = RUN_ALL_TESTS();
    ::alarm(0);
    if (code != 0) failed.push_back(name);
  }
  // An empty name tells on_signal that no test is running, so it prints nothing.
  g_running[0] = '\0';
  // The first argument names the flag; the second is the local copy saved at the start.
  GTEST_FLAG_SET(filter, filter);

  std::printf("[==========] %zu tests ran, order %s of seed %u: %zu passed, %zu failed\n",
              order.size(), mode.c_str(), seed, order.size() - failed.size(), failed.size());
  for (const std::string& name : failed) std::printf("[  FAILED  ] %s\n", name.c_str());
  if (!failed.empty()) std::printf("Repeat with: %s\n", g_repeat);
  std::fflush(stdout);
  return failed.empty() ? 0 : 1;
}

}  // namespace

std::vector<std::string> test_order(const std::vector<std::string>& names, unsigned seed,
                                    bool reverse) {
  std::vector<std::string> order = names;
  uint64_t state = seed;
  // Fisher-Yates shuffle from the back: with three names, the last place is drawn from indexes 0
  // to 2, then the middle one from 0 to 1. Reversing comes afterwards, so both modes use the same
  // draws and mirror each other.
  for (size_t i = order.size(); i > 1; --i) {
    const size_t j = static_cast<size_t>(next_random(&state) % i);
    std::swap(order[i - 1], order[j]);
  }
  if (reverse) std::reverse(order.begin(), order.end());
  return order;
}

bool test_filter_matches(const std::string& filter, const std::string& name) {
  // The first '-' splits the text: "A.*-A.Slow:B.*" selects by "A.*" and excludes "A.Slow" and
  // "B.*". With no '-', nothing is excluded.
  const size_t dash = filter.find('-');
  const std::string positive = dash == std::string::npos ? filter : filter.substr(0, dash);
  const std::string negative = dash == std::string::npos ? std::string() : filter.substr(dash + 1);
  // An empty positive part selects every test.
  return (positive.empty() || any_pattern_matches(positive, name)) &&
         !any_pattern_matches(negative, name);
}

// InitGoogleTest comes first because it removes the options it recognises from argv, leaving the
// rest for the loop. Wrong usage returns 2, which sets it apart from the 1 of failed tests.
int test_main(int* argc, char** argv) {
  ::testing::InitGoogleTest(argc, argv);
  std::string mode;
  for (int i = 1; i < *argc; ++i) {
    const std::string a = argv[i];
    // Tested before the shorter prefix, which would reject it as unknown. The option is 15
    // characters long up to its value; an empty value gives the usual run.
    if (a.rfind("--zuroza_order=", 0) == 0) {
      mode = a.substr(15);
    } else if (a.rfind("--zuroza", 0) == 0) {
      // Other arguments are left to the executable, as GoogleTest leaves them.
      std::fprintf(stderr, "%s: unknown option '%s'\n", argv[0], a.c_str());
      return 2;
    }
  }
  if (mode.empty()) return RUN_ALL_TESTS();
  if (mode != "shuffle" && mode != "reverse") {
    std::fprintf(stderr, "%s: --zuroza_order takes 'shuffle' or 'reverse', not '%s'\n", argv[0],
                 mode.c_str());
    return 2;
  }
  return run_in_order(mode, argv[0]);
}

}  // namespace zt
