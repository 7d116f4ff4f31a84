// The change journal's removal notes across nested rollbacks: a rollback to
// a mark forgets exactly the removals noted after it, however many were
// noted before (a long command, such as the via reduction's record of a
// whole net, rolls back many times over a long journal).
#include "engine/db/journal.h"

#include <gtest/gtest.h>

#include <vector>

namespace zt {
namespace {

class Journal : public ::testing::Test {
 protected:
  void SetUp() override { journal_reset(); }
  void TearDown() override { journal_reset(); }
};

TEST_F(Journal, RollbackToAMarkForgetsTheRemovalsNotedAfterIt) {
  int records[6] = {};
  int undone = 0;
  ASSERT_TRUE(journal_open());
  journal_note_removed(&records[0]);
  journal_undo(1, [&] { ++undone; });
  journal_note_removed(&records[1]);
  journal_undo(1, [&] { ++undone; });
  const journal_mark outer = journal_mark_get();
  // Noted again after the mark: the first note stands.
  journal_note_removed(&records[1]);
  journal_note_removed(&records[2]);
  journal_undo(1, [&] { ++undone; });
  const journal_mark inner = journal_mark_get();
  journal_note_removed(&records[3]);
  journal_undo(1, [&] { ++undone; });

  journal_rollback_to(inner);
  EXPECT_EQ(undone, 1);
  const std::vector<bool> after_inner{true, true, true, false, false, false};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(journal_removed(&records[i]), after_inner[i]) << i;

  // Noted anew after the rollback, then both levels rolled back.
  journal_note_removed(&records[4]);
  journal_undo(1, [&] { ++undone; });
  journal_rollback_to(outer);
  EXPECT_EQ(undone, 3);
  const std::vector<bool> after_outer{true, true, false, false, false, false};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(journal_removed(&records[i]), after_outer[i]) << i;

  // A record forgotten by a rollback may be noted again.
  journal_note_removed(&records[2]);
  EXPECT_TRUE(journal_removed(&records[2]));
  EXPECT_EQ(journal_steps(), 2u);
  journal_commit();
  EXPECT_FALSE(journal_removed(&records[0]));
}

}  // namespace
}  // namespace zt
