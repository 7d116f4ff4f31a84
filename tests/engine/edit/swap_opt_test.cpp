// The automatic swap run on small boards: gates pulled to the wrong side of
// their component are exchanged, crossed interchangeable pins are exchanged,
// each shortening the connections (the placement score falls); the swap
// level and the iteration counts limit what runs.
#include "engine/edit/swap_opt.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/db/cmp.h"
#include "engine/db/cmp_pads.h"
#include "engine/db/design.h"
#include "engine/db/dump.h"
#include "engine/db/nets.h"
#include "engine/db/pads.h"
#include "engine/edit/swap.h"
#include "engine/engine_life.h"
#include "engine/ui/modes.h"
#include "engine/ui/swap_cmd.h"
#include "host/backlog.h"
#include "support/engine/board_builder.h"
#include "support/engine/check_boards.h"
#include "support/engine/pin_log.h"
#include "support/engine/scripted_engine_backend.h"
#include "support/engine/session.h"
#include "support/temp_dir.h"

namespace zt {
namespace {

// Q1 (0, 0): "DUAL" on Q4, pins 1-4 at x = 0, 100, 200, 300; gates A (1, 2)
// and B (3, 4). Its gate A's nets (1, 2) go to T1 far to the right, gate B's
// (3, 4) to T2 far to the left: exchanging the gates shortens all four.
// R1 (0, 2000): "10K", pins 1 (x 0) and 2 (x 100) interchangeable; pin 1's
// net 5 goes to T3 on the right, pin 2's net 6 to T4 on the left: crossed.
class SwapOptimise : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_start();
    design_new();
    b = check_tech();
    design_path = dir.file("BOARD.ddf");
    dir.write("PKG.DAT", "DUAL : Q4 (G A 1,2) (G B 3,4);\n10K : R2 (G A 1,2) (S 1,1);\n");
    swap_pkg_files_set(dir.file("PKG.DAT").c_str(), dir.file("NONE.DAT").c_str());
    b.shape({"Q4",
             {{"1", TH, 0, 0}, {"2", TH, 100, 0}, {"3", TH, 200, 0}, {"4", TH, 300, 0}},
             {},
             {},
             {}});
    b.shape({"R2", {{"1", TH, 0, 0}, {"2", TH, 100, 0}}, {}, {}, {}});
    for (int n = 0; n < 8; ++n) net_new(("N" + std::to_string(n)).c_str(), 0);
    b.component("Q1", "Q4", 0, 0, 0, "DUAL").component("R1", "R2", 0, 2000, 0, "10K");
    b.component("T1", "R2", 3000, 0).component("T2", "R2", -3000, 0);
    b.component("T3", "R2", 3000, 2000).component("T4", "R2", -3000, 2000);
    b.pin_net("Q1", 0, 1).pin_net("Q1", 1, 2).pin_net("Q1", 2, 3).pin_net("Q1", 3, 4);
    b.pin_net("T1", 0, 1).pin_net("T1", 1, 2).pin_net("T2", 0, 3).pin_net("T2", 1, 4);
    b.pin_net("R1", 0, 5).pin_net("R1", 1, 6).pin_net("T3", 0, 5).pin_net("T4", 0, 6);
    net_extents_recompute();
    swap_begin();
  }
  void TearDown() override {
    cmd_finish_call();
    engine_exit(0);
  }

  static std::string nets(const char* cmp, int count) { return zt::pin_nets(cmp, count); }
  // The back-annotation entries as "kind:text,text,...".
  static std::vector<std::string> backanno() { return zt::backanno_entries(); }

  scripted_engine_backend ui;
  board_builder b;
  TempDir dir;
};

TEST_F(SwapOptimise, ExchangesGatesAndPinsAsTheLevelAllows) {
  struct row {
    int level;
    uint32_t gate_iterations, pin_iterations;
    const char* q1;  // Q1's nets afterwards
    const char* r1;  // R1's nets afterwards
    int64_t gain;    // the fall of the placement score
  };
  const row rows[] = {
      {2, 10, 10, "3 4 1 2", "6 5", 4 * 200 + 2 * 100},  // gates and pins
      {1, 10, 10, "3 4 1 2", "5 6", 4 * 200},            // gates only
      {4, 10, 10, "3 4 1 2", "5 6", 4 * 200},            // no pins at level 4
      {3, 0, 10, "1 2 3 4", "6 5", 2 * 100},             // no gate rounds
      {3, 10, 0, "3 4 1 2", "5 6", 4 * 200},             // no pin rounds
  };
  swap_level_set(3);
  const std::string before = dump_design();
  for (const row& r : rows) {
    SCOPED_TRACE(r.level);
    swap_level_set(static_cast<uint32_t>(r.level));
    swap_gate_iterations_set(r.gate_iterations);
    swap_pin_iterations_set(r.pin_iterations);
    const int64_t score = place_score();
    command_session s(ui);
    EXPECT_EQ(s.run([] { return swap_auto(); }), 1);
    EXPECT_EQ(nets("Q1", 4), r.q1);
    EXPECT_EQ(nets("R1", 2), r.r1);
    EXPECT_EQ(score - place_score(), r.gain);
    // Back to the start for the next row.
    swap_level_set(3);
    if (nets("Q1", 4) != "1 2 3 4") {
      ASSERT_EQ(gate_swap_apply(cmp_by_name("Q1"), *swap_type_find("DUAL", *swap_cmd_types()), 0,
                                cmp_by_name("Q1"), 2, 1),
                1);
    }
    if (nets("R1", 2) != "5 6") {
      pad_handle* a = cmp_pin_pad(cmp_by_name("R1"), 0);
      pad_handle* c = cmp_pin_pad(cmp_by_name("R1"), 1);
      ASSERT_EQ(pin_swap_apply(a, c, swap_pin{'A', 1, 1}, swap_pin{'A', 1, 2}), 1);
      pad_handle_free(a);
      pad_handle_free(c);
    }
    EXPECT_EQ(dump_design(), before);
  }
}

TEST_F(SwapOptimise, LogsEachExchangeAndStopsWhenNothingImproves) {
  swap_level_set(3);
  command_session s(ui);
  EXPECT_EQ(s.run([] { return swap_auto(); }), 1);
  EXPECT_EQ(backanno(), (std::vector<std::string>{"12:Q1,A,Q1,B", "13:R1,1,R1,2"}));
  // A second run finds nothing to improve.
  EXPECT_EQ(s.run([] { return swap_auto(); }), 1);
  EXPECT_EQ(backanno().size(), 2u);
}

TEST_F(SwapOptimise, TheGatePhaseNeverRaisesTheScore) {
  // Random nets over more DUAL parts and targets: whatever the vectors
  // suggest, an exchange that raised the score is taken back, so the score
  // only falls and the phase reports exactly its fall.
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> pos(-30, 30), net(1, 7);
  for (int i = 0; i < 6; ++i) {
    const std::string q = "Q" + std::to_string(i + 2), t = "T" + std::to_string(i + 5);
    b.component(q.c_str(), "Q4", (i % 3) * 1000 - 1000, (i / 3) * 1000 - 1500, 0, "DUAL");
    b.component(t.c_str(), "R2", pos(rng) * 100, pos(rng) * 60);
    for (int k = 0; k < 4; ++k) b.pin_net(q.c_str(), k, static_cast<uint32_t>(net(rng)));
    b.pin_net(t.c_str(), 0, static_cast<uint32_t>(net(rng)));
  }
  net_extents_recompute();
  swap_level_set(1);
  const swap_types* types = swap_cmd_types();
  ASSERT_NE(types, nullptr);
  const int64_t score = place_score();
  const int64_t gain = gate_swap_optimise(*types, 10);
  EXPECT_EQ(score - place_score(), gain);
  EXPECT_GT(gain, 0);
}

TEST_F(SwapOptimise, LevelZeroRefusesAndChangesNothing) {
  swap_level_set(0);
  const std::string before = dump_design();
  command_session s(ui);
  EXPECT_EQ(s.run([] { return swap_auto(); }), 1);
  EXPECT_EQ(s.numbers(message_channel::box), std::vector<int>{ERR_SWAP_OFF.number});
  EXPECT_EQ(dump_design(), before);
}

}  // namespace
}  // namespace zt
