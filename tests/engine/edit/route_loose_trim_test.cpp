// Cutting back the loose ends of the router's copper (trc_route_loose_trim):
// what the moves of the clean-up leave hanging goes or is shortened, what
// joins two things stays, and nothing is ever parted (the connectivity
// oracle of support/engine/edit_oracles.h watches every case).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/db/design.h"
#include "engine/db/dump.h"
#include "engine/db/flag_bits.h"
#include "engine/db/layers.h"
#include "engine/db/nets.h"
#include "engine/db/router_opts.h"
#include "engine/db/trc.h"
#include "engine/edit/cleanup_marks.h"
#include "engine/edit/edit_record.h"
#include "engine/engine_life.h"
#include "support/engine/check_boards.h"
#include "support/engine/edit_oracles.h"
#include "support/engine/flag_oracle.h"

namespace zt {
namespace {

class RouteLooseTrim : public ::testing::Test {
 protected:
  void SetUp() override { engine_start(); }
  void TearDown() override {
    autoroute_flag = 0;
    EXPECT_TRUE(no_borrowed_bit_left());
    engine_exit(0);
  }

  // A new design: check_tech, grid 20, the nets SIG and OTHER, the pads of
  // SIG at (0, 0) and (400, 0) and one of OTHER at (0, 400), all on layer 1.
  void fresh() {
    design_new();
    b = check_tech();
    grid_size = 20;
    sig = net_new("SIG", 0);
    other = net_new("OTHER", 0);
    autoroute_flag = 0;
    b.on(1).net(sig).pad(0, 0, fake_cmp(0), 0, SMD, 0, layer_bit(1));
    b.net(sig).pad(400, 0, fake_cmp(0), 1, SMD, 0, layer_bit(1));
    b.net(other).pad(0, 400, fake_cmp(1), 0, SMD, 0, layer_bit(1));
  }

  // The copper dump of the straight pieces without their flags.
  static std::string shape() {
    std::string out;
    const std::string dump = dump_copper();
    size_t at = 0;
    while (at < dump.size()) {
      size_t end = dump.find('\n', at);
      if (end == std::string::npos) end = dump.size();
      const std::string line = dump.substr(at, end - at);
      at = end + 1;
      if (line.rfind("L", 0) == 0) out += line.substr(0, line.find(" flags=")) + "\n";
    }
    return out;
  }

  board_builder b;
  uint32_t sig = 0, other = 0;
};

struct seg4 {
  int32_t x1, y1, x2, y2;
};

TEST_F(RouteLooseTrim, LooseEndsGoOrAreCutBack) {
  struct trim_case {
    const char* name;
    std::vector<seg4> marked;    // laid by the router (its mark set)
    std::vector<seg4> unmarked;  // of SIG, without the mark
    bool drop;
    const char* after;  // the copper afterwards
    int changed;
  } cases[] = {
      {"a run between the two pads stays",
       {{0, 0, 400, 0}},
       {},
       true,
       "L1 HOR y=0 x=0..400 net=0 code=0\n",
       0},
      {"a stub off the run goes",
       {{0, 0, 400, 0}, {200, 0, 200, 100}},
       {},
       true,
       "L1 HOR y=0 x=0..400 net=0 code=0\n",
       1},
      {"a run past the corner it turns at is cut back there",
       {{0, 0, 300, 0}, {200, 0, 200, 100}, {200, 100, 400, 100}, {400, 100, 400, 0}},
       {},
       true,
       "L1 HOR y=0 x=0..200 net=0 code=0\nL1 HOR y=100 x=200..400 net=0 code=0\n"
       "L1 VER x=200 y=0..100 net=0 code=0\nL1 VER x=400 y=0..100 net=0 code=0\n",
       1},
      {"a short piece that touches nothing goes",
       {{0, 0, 400, 0}, {600, 600, 606, 606}},
       {},
       true,
       "L1 HOR y=0 x=0..400 net=0 code=0\n",
       1},
      {"a stub with a stub on it goes in two rounds",
       {{0, 0, 400, 0}, {200, 0, 200, 100}, {200, 100, 260, 100}},
       {},
       true,
       "L1 HOR y=0 x=0..400 net=0 code=0\n",
       2},
      {"a piece of the net beside the router's that only it reached is cut back",
       {{0, 0, 400, 0}},
       {{100, -100, 100, 0}},
       true,
       "L1 HOR y=0 x=0..400 net=0 code=0\n",
       1},
      {"without dropping, a stub stays, one shorter than a grid step goes, and an end past "
       "a corner is cut back",
       {{0, 0, 300, 0},
        {200, 0, 200, 100},
        {200, 100, 400, 100},
        {400, 100, 400, 0},
        {100, 0, 100, -60},
        {150, 0, 150, -10}},
       {},
       false,
       "L1 HOR y=0 x=0..200 net=0 code=0\nL1 HOR y=100 x=200..400 net=0 code=0\n"
       "L1 VER x=100 y=-60..0 net=0 code=0\nL1 VER x=200 y=0..100 net=0 code=0\n"
       "L1 VER x=400 y=0..100 net=0 code=0\n",
       2},
  };
  for (const trim_case& c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    autoroute_flag = 1;  // copper stored now carries the router's mark
    for (const seg4& s : c.marked)
      b.on(1).net(sig).code(0).flags(TRC_VARIABLE).seg(s.x1, s.y1, s.x2, s.y2);
    autoroute_flag = 0;
    for (const seg4& s : c.unmarked)
      b.on(1).net(sig).code(0).flags(TRC_VARIABLE).seg(s.x1, s.y1, s.x2, s.y2);
    const net_groups before = net_groups_now();
    loose_trim_scope scope;
    scope.net = sig;
    scope.drop = c.drop;
    autoroute_flag = 1;
    int changed = 0;
    {
      edit_scope edit;
      changed = trc_route_loose_trim(scope);
      edit.commit();
    }
    autoroute_flag = 0;
    EXPECT_EQ(shape(), c.after);
    EXPECT_EQ(changed, c.changed);
    EXPECT_EQ(connectivity_loss(before, net_groups_now()), "");
  }
}

// Only the pieces of the scope's net are looked at; pieces laid without the
// mark are looked at when they are named as laid. A run that only a pad
// holds goes, a round after the stub that made it reach further.
TEST_F(RouteLooseTrim, ScopeNamesTheNetAndTheUnmarkedPiecesLaid) {
  fresh();
  autoroute_flag = 1;
  b.on(1).net(other).code(0).flags(TRC_VARIABLE).seg(0, 400, 200, 400).seg(100, 400, 100, 500);
  autoroute_flag = 0;
  b.on(1).net(sig).code(0).flags(TRC_VARIABLE).seg(0, 0, 400, 0).seg(200, 0, 200, 100);
  const std::string before = shape();
  autoroute_flag = 1;  // as in a run: what the trim stores carries the mark
  loose_trim_scope scope;
  scope.net = sig;
  EXPECT_EQ(trc_route_loose_trim(scope), 0);
  EXPECT_EQ(shape(), before);
  const std::vector<route_laid_piece> laid{{200, 0, 200, 100, 1, sig, 0}};
  scope.laid = &laid;
  EXPECT_EQ(trc_route_loose_trim(scope), 1);
  EXPECT_EQ(shape(),
            "L1 HOR y=0 x=0..400 net=0 code=0\nL1 HOR y=400 x=0..200 net=1 code=0\n"
            "L1 VER x=100 y=400..500 net=1 code=0\n");
  scope.net = other;
  scope.laid = nullptr;
  EXPECT_EQ(trc_route_loose_trim(scope), 3);
  EXPECT_EQ(shape(), "L1 HOR y=0 x=0..400 net=0 code=0\n");
  autoroute_flag = 0;
}

}  // namespace
}  // namespace zt
