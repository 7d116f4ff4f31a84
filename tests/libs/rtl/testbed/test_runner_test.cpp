// The order and the filter of the test executables' ordered runs
// (support/test_runner.h); tests/order checks the runs themselves.
#include "support/test_runner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The running number makes each name unique, and i % 3 puts neighbours in different suites:
// Suite0.T0, Suite1.T1, Suite2.T2, Suite0.T3.
std::vector<std::string> names(int n) {
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i)
    out.push_back("Suite" + std::to_string(i % 3) + ".T" + std::to_string(i));
  return out;
}

TEST(TestOrder, ASeedGivesOnePermutationAndReverseRunsItBackwards) {
  const std::vector<std::string> all = names(40);
  // The last seed is above the largest 32-bit signed value, so the whole unsigned range has to be
  // accepted.
  for (unsigned seed : {1u, 2u, 977u, 4000000000u}) {
    const std::vector<std::string> a = zt::test_order(all, seed, false);
    EXPECT_EQ(a, zt::test_order(all, seed, false)) << "seed " << seed;
    std::vector<std::string> sorted = a;
    std::sort(sorted.begin(), sorted.end());
    std::vector<std::string> expected = all;
    std::sort(expected.begin(), expected.end());
    // Equal after sorting means that no name was lost, added or repeated by the shuffle.
    EXPECT_EQ(sorted, expected) << "seed " << seed;
    EXPECT_NE(a, all) << "seed " << seed << " left 40 names in their order";
    std::vector<std::string> backwards = zt::test_order(all, seed, true);
    // Turning the reversed run round again must give the forward order exactly, so a failure can
    // be replayed from both sides with one seed.
    std::reverse(backwards.begin(), backwards.end());
    EXPECT_EQ(backwards, a) << "seed " << seed;
  }
  EXPECT_NE(zt::test_order(all, 1, false), zt::test_order(all, 2, false));
  EXPECT_TRUE(zt::test_order({}, 3, true).empty());
}

TEST(TestOrder, FilterReadsPositiveAndNegativePatterns) {
  struct row {
    const char* filter;
    const char* name;
    bool matches;
  };
  // Everything after the '-' is negative, including patterns behind a later colon: "-A.B:A.C"
  // excludes both names. With nothing before the '-', all names count as selected first. A pattern
  // must cover the whole name, so "*B*C" rejects "ABxxCD".
  const row rows[] = {
      {"*", "A.B", true},
      {"", "A.B", true},
      {"A.*", "A.B", true},
      {"A.*", "AB.C", false},
      {"A.?", "A.B", true},
      {"A.?", "A.BC", false},
      {"X.*:A.B", "A.B", true},
      {"A.*-A.B", "A.B", false},
      {"A.*-A.B", "A.C", true},
      {"-A.B", "A.C", true},
      {"-A.B:A.C", "A.C", false},
      {"*/Filler.*", "Many/Filler.Passes/3", true},
      {"Many/*.Passes/*", "Many/Filler.Passes/3", true},
      {"*B*C", "ABxxC", true},
      {"*B*C", "ABxxCD", false},
  };
  for (const row& r : rows)
    EXPECT_EQ(zt::test_filter_matches(r.filter, r.name), r.matches)
        << "filter '" << r.filter << "', name '" << r.name << "'";
}

}  // namespace
