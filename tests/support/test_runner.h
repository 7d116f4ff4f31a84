// The main of every test executable: GoogleTest as usual, plus runs of every
// selected test in one process in an order of our choosing.
//
//   test_x [gtest options]                           RUN_ALL_TESTS, unchanged
//   test_x --zuroza_order=shuffle [--gtest_random_seed=N]
//   test_x --zuroza_order=reverse [--gtest_random_seed=N]
//
// "shuffle" runs the tests (those --gtest_filter selects) one after another
// in an order drawn from the seed; "reverse" runs the same order backwards.
// Between them, every pair of tests runs in both orders, so a test that
// leaves state behind fails a test after it in one of the two runs, whatever
// the seed. The seed comes from --gtest_random_seed, else from the
// environment (ZUROZA_TEST_SEED), else it is 1; it is printed, with the
// command that repeats the run. A test that crashes, is stopped, or runs
// longer than the limit (ZUROZA_TEST_LIMIT seconds, default 900) is named on
// the error stream before the process ends.
#pragma once

#include <string>
#include <vector>

namespace zt {

// InitGoogleTest, then the run the options ask for; the exit code of main.
int test_main(int* argc, char** argv);

// The tests in the order of a run: `names` (in registration order) drawn
// into an order from `seed`, backwards when `reverse`. The same names and
// seed give the same order on every machine.
std::vector<std::string> test_order(const std::vector<std::string>& names, unsigned seed,
                                    bool reverse);

// Whether a full test name ("Suite.Test") passes a --gtest_filter text
// ("POSITIVE[-NEGATIVE]", patterns separated by ':', with '*' and '?').
bool test_filter_matches(const std::string& filter, const std::string& name);

}  // namespace zt
