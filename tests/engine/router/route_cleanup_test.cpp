// The clean-up passes over router-laid copper, on small hand-made fixtures
// of routed copper and on seeded random boards: what they change, checked
// through the copper dump, and what must hold after them, checked with the
// editing oracles (no new clearance violation, connectivity unchanged, no
// joinable pair left, no borrowed flag bit left).
#include "engine/router/route_cleanup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <vector>

#include "engine/db/design.h"
#include "engine/db/dump.h"
#include "engine/db/flag_bits.h"
#include "engine/db/nets.h"
#include "engine/db/padgeom.h"
#include "engine/db/pads.h"
#include "engine/db/router_opts.h"
#include "engine/db/trc.h"
#include "engine/db/trc_query.h"
#include "engine/edit/edit_record.h"
#include "engine/engine_life.h"
#include "engine/router/autoroute.h"
#include "engine/router/route_conn.h"
#include "engine/router/route_profile.h"
#include "engine/router/route_run.h"
#include "engine/router/route_window.h"
#include "host/pump.h"
#include "support/engine/check_boards.h"
#include "support/engine/edit_oracles.h"
#include "support/engine/flag_oracle.h"
#include "support/engine/scripted_engine_backend.h"
#include "support/temp_dir.h"

namespace zt {
namespace {

long lines(const std::string& t) { return std::count(t.begin(), t.end(), '\n'); }

// The straight copper that still carries the router's mark, one a line.
std::string marked_straights() {
  std::string out;
  trc_for_each(
      0, TRC_STRAIGHT,
      [](trc_handle* h, void* context) {
        if (h->rec->flags & TRC_AUTOROUTED) {
          int32_t x1, y1, x2, y2;
          trc_seg_ends(h, &x1, &y1, &x2, &y2);
          *static_cast<std::string*>(context) += "(" + std::to_string(x1) + "," +
                                                 std::to_string(y1) + ")-(" + std::to_string(x2) +
                                                 "," + std::to_string(y2) + ")\n";
        }
        return TRC_GO_ON;
      },
      &out);
  return out;
}

// The ends of the net's straight copper that touch nothing: no other copper
// of the net on their layer and no pad or via of the net, one a line.
std::string hanging_ends(uint32_t net) {
  struct piece {
    int layer;
    int32_t x1, y1, x2, y2;
  };
  struct gather {
    uint32_t net;
    std::vector<piece> pieces;
  } g{net, {}};
  trc_for_each(
      0, TRC_STRAIGHT,
      [](trc_handle* h, void* context) {
        auto* c = static_cast<gather*>(context);
        if (h->rec->net != c->net) return TRC_GO_ON;
        piece p{static_cast<int>(h->layer), 0, 0, 0, 0};
        trc_seg_ends(h, &p.x1, &p.y1, &p.x2, &p.y2);
        c->pieces.push_back(p);
        return TRC_GO_ON;
      },
      &g);
  auto on = [](const piece& p, int32_t x, int32_t y) {
    const int64_t cross = int64_t{p.x2 - p.x1} * (y - p.y1) - int64_t{p.y2 - p.y1} * (x - p.x1);
    return cross == 0 && std::min(p.x1, p.x2) <= x && x <= std::max(p.x1, p.x2) &&
           std::min(p.y1, p.y2) <= y && y <= std::max(p.y1, p.y2);
  };
  std::string out;
  for (size_t i = 0; i < g.pieces.size(); ++i) {
    const piece& a = g.pieces[i];
    for (int e = 0; e < 2; ++e) {
      const int32_t x = e ? a.x2 : a.x1, y = e ? a.y2 : a.y1;
      bool touched = false;
      for (size_t j = 0; j < g.pieces.size() && !touched; ++j)
        touched = j != i && g.pieces[j].layer == a.layer && on(g.pieces[j], x, y);
      if (!touched) {
        pad_handle* pad = pad_find_near(x, y, 0, a.layer);
        touched = pad && pad->pad->net == net;
        if (pad) pad_handle_free(pad);
      }
      if (!touched)
        out += "L" + std::to_string(a.layer) + " (" + std::to_string(x) + "," + std::to_string(y) +
               ")\n";
    }
  }
  return out;
}

class RouteCleanup : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_start();
    fresh();
  }
  void TearDown() override {
    EXPECT_TRUE(no_borrowed_bit_left());
    autoroute_flag = 0;
    engine_exit(0);
  }

  // A new design for the next case: check_tech, grid 20, two nets.
  void fresh() {
    design_new();
    b = check_tech();
    grid_size = 20;
    board_min = {-2000, -2000};
    board_max = {4000, 4000};
    sig = net_new("SIG", 0);
    other = net_new("OTHER", 0);
    route_profile_set('O');
    router_hugging_set(0);
    via_reduce_running = 0;
  }

  // Copper laid as the router lays it: with its mark.
  board_builder& routed() {
    autoroute_flag = 1;
    return b;
  }
  board_builder& unrouted() {
    autoroute_flag = 0;
    return b;
  }

  // Runs the passes inside one edit record and inside a run (copper the
  // drags lay carries the mark, as in a run); checks the oracles and answers
  // the copper dump.
  template <typename Passes>
  std::string checked(Passes passes) {
    autoroute_flag = 0;
    const drc_findings before = drc_findings_now(dir.path().string());
    const net_groups nets = net_groups_now();
    const long joinable = lines(joinable_pairs());
    autoroute_flag = 1;
    {
      edit_scope edit;
      passes();
      edit.commit();
    }
    autoroute_flag = 0;
    EXPECT_EQ(new_violations_off_old_lines(before, drc_findings_now(dir.path().string()), true),
              "");
    EXPECT_EQ(connectivity_loss(nets, net_groups_now()), "");
    EXPECT_LE(lines(joinable_pairs()), joinable) << joinable_pairs();
    EXPECT_TRUE(no_borrowed_bit_left());
    return dump_copper();
  }
  std::string clean() {
    return checked([] { EXPECT_EQ(route_cleanup(), 1); });
  }
  std::string clean2(int whole) {
    return checked([whole] { route_cleanup2(whole); });
  }

  // The copper dump of straight segments with the flags left out.
  static std::string shape_of(const std::string& dump) {
    std::string out;
    size_t at = 0;
    while (at < dump.size()) {
      const size_t end = dump.find('\n', at);
      std::string line = dump.substr(at, end - at);
      at = end == std::string::npos ? dump.size() : end + 1;
      if (line.rfind("L", 0) != 0) continue;
      const size_t f = line.find(" flags=");
      out += line.substr(0, f) + "\n";
    }
    return out;
  }

  scripted_engine_backend ui;
  board_builder b;
  TempDir dir;
  uint32_t sig = 0, other = 0;
};

TEST_F(RouteCleanup, OtherNetsAndUnmarkedCopperStay) {
  struct stay_case {
    const char* name;
    bool second_net;
    bool marked;
  } cases[] = {
      {"parallel runs of two nets", true, true},
      {"a jog not laid by the router", false, false},
  };
  for (const stay_case& c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    board_builder& bb = c.marked ? routed() : unrouted();
    bb.net(sig).code(0).seg(0, 0, 1000, 0).seg(1000, 0, 1000, 60);
    bb.net(c.second_net ? other : sig).code(0).seg(1000, 60, 2000, 60);
    const std::string before = dump_copper();
    EXPECT_EQ(clean(), before);
  }
}

// Jogs between parallel runs of one net: the runs end on one line and no
// piece of the jog is left hanging.
TEST_F(RouteCleanup, JogsBecomeOneLine) {
  struct jog_case {
    const char* name;
    std::vector<std::array<int32_t, 4>> segs;
    const char* after;
  } cases[] = {
      {"a 60-unit jog between two long runs",
       {{0, 0, 1000, 0}, {1000, 0, 1000, 60}, {1000, 60, 2000, 60}},
       "L1 HOR y=60 x=0..2000 net=0 code=0\n"},
      {"a vertical jog between two vertical runs",
       {{0, 0, 0, 800}, {0, 800, 40, 800}, {40, 800, 40, 1600}},
       "L1 VER x=40 y=0..1600 net=0 code=0\n"},
      {"a short step folded into the run",
       {{0, 0, 600, 0}, {600, 0, 600, 60}, {600, 60, 660, 60}, {660, 60, 660, 600}},
       "L1 HOR y=0 x=0..660 net=0 code=0\nL1 VER x=660 y=0..600 net=0 code=0\n"},
  };
  for (const jog_case& c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    for (const auto& s : c.segs) routed().net(sig).code(0).seg(s[0], s[1], s[2], s[3]);
    EXPECT_EQ(shape_of(clean()), c.after);
  }
}

// A jog whose removal would break clearance stays as it is; copper of the
// other net on the far side of the runs is not touched either.
TEST_F(RouteCleanup, BlockedJogStays) {
  routed().net(sig).code(0).seg(0, 0, 1000, 0).seg(1000, 0, 1000, 60).seg(1000, 60, 2000, 60);
  // Pads of the other net beside the jog, on both runs' lines.
  unrouted().net(other).pad(940, 60, fake_cmp(0), 0, TH);
  unrouted().net(other).pad(1060, 0, fake_cmp(0), 1, TH);
  unrouted().net(other).code(0).seg(0, -200, 2000, -200);
  const std::string before = shape_of(dump_copper());
  EXPECT_EQ(shape_of(clean()), before);
}

TEST_F(RouteCleanup, UserBreakEndsTheFirstPass) {
  routed().net(sig).code(0).seg(0, 0, 1000, 0).seg(1000, 0, 1000, 60).seg(1000, 60, 2000, 60);
  const std::string before = dump_copper();
  input_stop = 1;
  {
    edit_scope edit;
    EXPECT_EQ(route_cleanup(), 0);
    edit.commit();
  }
  input_stop = 0;
  EXPECT_EQ(dump_copper(), before);
}

// Hugging: a long run moves one grid step towards copper two steps away
// when the option is on, never in the via-reduction pass, and never when
// the trace code is wider (with its clearance) than the grid.
TEST_F(RouteCleanup, HuggingMovesOneStepTowardsNeighbour) {
  struct hug_case {
    const char* name;
    bool hugging;
    bool reducing;
    int code;
    bool moves;
  } cases[] = {
      {"hugging on", true, false, 0, true},
      {"hugging off", false, false, 0, false},
      {"in the via-reduction pass", true, true, 0, false},
      {"trace code wider than the grid", true, false, 1, false},
  };
  for (const hug_case& c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    grid_size = 40;
    routed().net(sig).code(c.code).seg(0, 0, 1000, 0);
    unrouted().net(other).code(0).seg(-200, 80 + (c.code ? 20 : 0), 1200, 80 + (c.code ? 20 : 0));
    router_hugging_set(c.hugging ? 1 : 0);
    via_reduce_running = c.reducing ? 1 : 0;
    const std::string before = shape_of(dump_copper());
    const std::string after = shape_of(clean());
    if (c.moves) {
      EXPECT_NE(after.find("L1 HOR y=40 x=0..1000 net=0"), std::string::npos) << after;
      // The hugged run is no longer marked: it is not hugged again.
      EXPECT_EQ(marked_straights(), "");
    } else {
      EXPECT_EQ(after, before);
    }
  }
}

TEST_F(RouteCleanup, HugFreeLengthCountsFreeGridRuns) {
  grid_size = 20;
  // Copper of the other net over the middle third of the line y = 100.
  unrouted().net(other).code(0).seg(400, 100, 600, 100);
  // Free everywhere off the blocked stretch; none of it for any net on the
  // copper's own line.
  const int32_t whole = 1000;
  const int32_t free_sig = hug_free_len(TRC_HOR, 1, 0, 100, 0, 1000, sig, 0);
  EXPECT_GT(free_sig, 0);
  EXPECT_LT(free_sig, whole - 200);
  EXPECT_EQ(hug_free_len(TRC_HOR, 1, 0, 300, 0, 1000, sig, 0), whole);
  // One step below, free for the net, but the stretch under the copper does
  // not count when looking towards it.
  const int32_t below = hug_free_len(TRC_HOR, 1, 0, 60, 0, 1000, sig, 1);
  EXPECT_LT(below, whole);
  EXPECT_EQ(hug_free_len(TRC_HOR, 1, 0, 60, 0, 1000, sig, -1), whole);
}

// The second clean-up: a segment on the centre line of a row of two pads,
// whose far end turns into a long leg upwards to a pad of its net, leaves
// the row upwards in steps of 30 (the grid of 25, but at least 30) until it
// is more than 90 from the pads. (Every end of the run touches a pad or the
// run: the whole-board pass cuts back loose ends.)
TEST_F(RouteCleanup, RunOnPadRowLeavesTheRow) {
  grid_size = 25;
  unrouted().net(sig).pad(100, 0, fake_cmp(0), 1, SMD, 0, layer_bit(1));
  unrouted().net(other).pad(0, 0, fake_cmp(0), 0, SMD, 0, layer_bit(1));
  unrouted().net(sig).pad(170, 400, fake_cmp(0), 2, SMD, 0, layer_bit(1));
  routed().net(sig).code(0).seg(70, 0, 170, 0).seg(170, 0, 170, 400);
  autoroute_net = sig;
  const std::string after = shape_of(clean2(1));
  // Nothing of the net runs along the row any more.
  EXPECT_EQ(after.find("HOR y=0 "), std::string::npos) << after;
  EXPECT_NE(after.find("HOR y=120 x=70..170"), std::string::npos) << after;
  EXPECT_NE(after.find("VER x=170 y=120..400"), std::string::npos) << after;
  // The whole-board pass ends with the marks of straight copper cleared.
  EXPECT_EQ(marked_straights(), "");
}

// Only marked copper is reworked, the window pass keeps the marks, and copper
// of runs away from pad rows is left alone.
TEST_F(RouteCleanup, SecondPassLeavesOtherCopper) {
  struct keep_case {
    const char* name;
    bool marked;
    int32_t y;  // the run's distance from the row
  } cases[] = {
      {"unmarked run on a row", false, 0},
      {"marked run far from the row", true, 300},
  };
  for (const keep_case& c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    grid_size = 25;
    unrouted().net(sig).pad(100, 0, fake_cmp(0), 1, SMD, 0, layer_bit(1));
    unrouted().net(other).pad(0, 0, fake_cmp(0), 0, SMD, 0, layer_bit(1));
    (c.marked ? routed() : unrouted())
        .net(sig)
        .code(0)
        .seg(70, c.y, 170, c.y)
        .seg(170, c.y, 170, 400 + c.y);
    route_window_set(-1000, -1000, 1000, 1000);
    const std::string before = shape_of(dump_copper());
    const std::string marks = marked_straights();
    EXPECT_EQ(shape_of(clean2(0)), before);
    EXPECT_EQ(marked_straights(), marks);
  }
}

// A via under the far end of a run on a row of drilled pads goes onto the
// nearer pad, and the run driver is told of the via saved.
TEST_F(RouteCleanup, ViaUnderRowEndGoesOntoThePad) {
  route_cleanup_vias_taken();
  pad_rework_changed_clear();
  EXPECT_EQ(pad_rework_changed(), 0);
  EXPECT_EQ(route_cleanup_vias_taken(), 0);
  // Drilled pads count for a run across the layer's direction.
  layer_dir[0] = TRC_VER;
  unrouted().net(sig).pad(100, 0, fake_cmp(0), 1, TH);
  unrouted().net(sig).pad(0, 0, fake_cmp(0), 0, TH);
  unrouted().net(sig).via(170, 0, VIA);
  routed().net(sig).code(0).seg(70, 0, 170, 0);
  clean2(1);
  const std::string pads = dump_pads();
  // The via went onto the pad (the pad store keeps one object a position).
  EXPECT_EQ(pads.find(" via "), std::string::npos) << pads;
  EXPECT_EQ(route_cleanup_vias_taken(), 1);
  EXPECT_EQ(route_cleanup_vias_taken(), 0);
}

// The pad-exit step of the connection set-up: a segment of another net
// beside the exit pad's column (horizontal exit) is moved one step away
// from it, marked or not; with a vertical exit only segments whose x range
// holds the pad's x are looked at. Copper of the pad's own net is no
// obstacle to its way out and stays (moving it could part the net).
TEST_F(RouteCleanup, PadExitStepMovesSegmentsOffThePad) {
  struct exit_case {
    const char* name;
    int direction;
    bool own_net;
    const char* after;
  } cases[] = {
      {"horizontal exit", 1, false, "L1 VER x=90 y=-200..200 net=1 code=0\n"},
      {"vertical exit", 2, false, "L1 VER x=60 y=-200..200 net=1 code=0\n"},
      {"the pad's own net", 1, true, "L1 VER x=60 y=-200..200 net=0 code=0\n"},
  };
  for (const exit_case& c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    unrouted().net(sig).pad(0, 0, fake_cmp(0), 0, TH);
    unrouted().net(c.own_net ? sig : other).code(0).seg(60, -200, 60, 200);
    pad_handle* pad = pad_find_near(0, 0, 0, 1);
    ASSERT_NE(pad, nullptr);
    const std::string after = shape_of(checked([&] {
      pad_exit_begin(pad, c.direction);
      pad_rework_changed_clear();
      trc_sweep(-500, -500, 500, 500, 1, 0, 0, TRC_STRAIGHT, pad_exit_seg, nullptr);
      EXPECT_EQ(pad_rework_changed(), c.direction == 1 && !c.own_net ? 1 : 0);
      pad_exit_end();
    }));
    pad_handle_free(pad);
    EXPECT_EQ(after, c.after);
  }
}

// The way out of an undrilled pad (80 wide, 30 high): router copper of
// another net that crosses the pad's exit line within 90 of the pad is moved
// away from it, a step of 30 a sweep, until it is out of reach; copper along
// the exit direction, copper whose span misses the line and copper out of
// reach stay. The drags' copper does not keep the router's mark.
TEST_F(RouteCleanup, PadExitReworkClearsTheWayOut) {
  struct exit_case {
    const char* name;
    int direction;
    std::array<int32_t, 4> seg;
    const char* after;   // null: the copper stays as it was
    int32_t wall_x = 0;  // a third net's unmarked vertical run there (0: none)
  } cases[] = {
      {"vertical run across a horizontal exit",
       1,
       {60, -200, 60, 200},
       "L1 VER x=150 y=-200..200 net=1 code=0\n"},
      {"run just in reach", 1, {130, -200, 130, 200}, "L1 VER x=160 y=-200..200 net=1 code=0\n"},
      {"vertical run left of the pad",
       1,
       {-60, -200, -60, 200},
       "L1 VER x=-150 y=-200..200 net=1 code=0\n"},
      {"horizontal run across a vertical exit",
       2,
       {-200, 60, 200, 60},
       "L1 HOR y=120 x=-200..200 net=1 code=0\n"},
      {"run along the exit direction", 1, {-200, 60, 200, 60}, nullptr},
      {"run whose span misses the exit line", 1, {60, 40, 60, 300}, nullptr},
      {"run out of reach", 1, {140, -200, 140, 200}, nullptr},
      {"run across a vertical exit out of reach", 2, {-200, 120, 200, 120}, nullptr},
      {"a run not laid by the router is cleared away too, the first pushed ahead",
       1,
       {60, -200, 60, 200},
       "L1 VER x=150 y=-200..200 net=1 code=0\nL1 VER x=190 y=-300..300 net=2 code=0\n",
       90},
  };
  for (const exit_case& c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    const uint32_t third = net_new("THIRD", 0);
    unrouted().net(sig).pad(0, 0, fake_cmp(0), 0, SMD, 0, layer_bit(1));
    routed().net(other).code(0).seg(c.seg[0], c.seg[1], c.seg[2], c.seg[3]);
    if (c.wall_x) unrouted().net(third).code(0).seg(c.wall_x, -300, c.wall_x, 300);
    const std::string before = shape_of(dump_copper());
    pad_handle* pad = pad_find_near(0, 0, 0, 1);
    ASSERT_NE(pad, nullptr);
    const std::string after = shape_of(checked([&] { pad_exit_rework(pad, 1, c.direction); }));
    pad_handle_free(pad);
    EXPECT_EQ(after, c.after ? std::string(c.after) : before);
    EXPECT_EQ(marked_straights(), "");
  }
}

// Seeded random boards with every straight trace laid by the router: the
// three passes of a connection, in the run's order, keep the oracles and
// leave no straight copper marked.
class RouteCleanupRandom : public RouteCleanup, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(RouteCleanupRandom, PassesKeepTheOracles) {
  route_profile_set('O');
  router_hugging_set(1);
  autoroute_flag = 1;
  random_conn_board(GetParam(), 30, 40);
  autoroute_flag = 0;
  route_window_set(-500, -500, 500, 500);
  checked([] {
    route_cleanup2(0);
    EXPECT_EQ(route_cleanup(), 1);
    route_cleanup2(1);
  });
  EXPECT_EQ(marked_straights(), "");
}

INSTANTIATE_TEST_SUITE_P(Seeds, RouteCleanupRandom, ::testing::Values(1u, 2u, 3u, 4u, 5u, 6u));

// The passes made again from the copper they started from, replaying the
// record of their first run, follow the record to its end and leave the
// copper the first run left, without trying the failed moves again; a
// replay whose record holds none of the moves makes every move and ends
// the same way.
TEST_F(RouteCleanup, PassesMadeAgainReplayTheirRecord) {
  const auto passes = [] {
    route_cleanup2(0);
    EXPECT_EQ(route_cleanup(), 1);
    route_cleanup2(1);
  };
  // The passes in a level of their own: the copper they leave, then taken back.
  const auto made = [&] {
    autoroute_flag = 1;
    edit_scope level;
    passes();
    const std::string out = dump_copper();
    level.rollback();
    autoroute_flag = 0;
    return out;
  };
  int skipped = 0;
  for (uint32_t seed = 1; seed <= 6; ++seed) {
    SCOPED_TRACE(seed);
    fresh();
    route_profile_set('O');
    router_hugging_set(1);
    autoroute_flag = 1;
    random_conn_board(seed, 30, 40);
    autoroute_flag = 0;
    route_window_set(-500, -500, 500, 500);
    const std::string start = dump_copper();
    route_cleanup_log log;
    log.record();
    const std::string first = made();
    log.replay();
    const std::string again = made();
    EXPECT_EQ(again, first);
    EXPECT_FALSE(log.departed());
    skipped += log.skipped();
    {
      route_cleanup_log none;
      none.record();
      none.replay();
      EXPECT_EQ(made(), first);
      EXPECT_EQ(none.skipped(), 0);
      EXPECT_EQ(none.departed(), log.recorded() > 0);
    }
    EXPECT_EQ(dump_copper(), start);
  }
  EXPECT_GT(skipped, 0);
}

// Seeded routed nets: one staircase of runs and jogs per net in a band of
// its own between two vias of the net, with a row of pads of another net and a stray run of another
// net beside it. The passes keep the oracles on every board and tidy some.
TEST_F(RouteCleanup, RandomStaircasesKeepTheOracles) {
  int tidied = 0;
  for (uint32_t seed = 1; seed <= 8; ++seed) {
    SCOPED_TRACE(seed);
    fresh();
    grid_size = 40;
    router_hugging_set(seed % 2);
    std::mt19937 rng(seed);
    auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    std::vector<uint32_t> routed_nets;
    for (int n = 0; n < 3; ++n) {
      const uint32_t net = net_new(("R" + std::to_string(n)).c_str(), 0);
      routed_nets.push_back(net);
      const int32_t base = n * 800;
      int32_t x = -1000, y = base;
      // Vias of the net at both ends hold the ends in place.
      unrouted().net(net).via(x, y, VIA);
      for (int step = 0; step < 6; ++step) {
        const int32_t x2 = x + pick(2, 15) * 40;
        routed().net(net).code(0).seg(x, y, x2, y);
        const int32_t y2 = std::clamp<int32_t>(y + pick(-3, 3) * 40, base - 120, base + 120);
        if (y2 != y) routed().net(net).code(0).seg(x2, y, x2, y2);
        x = x2;
        y = y2;
      }
      unrouted().net(net).via(x, y, VIA);
      const int32_t px = pick(-10, 10) * 40;
      unrouted().net(other).pad(px, base + 200, fake_cmp(n), 0, SMD, 0, layer_bit(1));
      unrouted().net(other).pad(px + 100, base + 200, fake_cmp(n), 1, SMD, 0, layer_bit(1));
      unrouted().net(other).code(0).seg(pick(-25, 0) * 40, base - 240, pick(1, 25) * 40,
                                        base - 240);
    }
    route_window_set(-1000, -200, 1000, 200);
    const std::string before = shape_of(dump_copper());
    const std::string after = shape_of(checked([] {
      route_cleanup2(0);
      EXPECT_EQ(route_cleanup(), 1);
      route_cleanup2(1);
    }));
    EXPECT_EQ(marked_straights(), "");
    for (uint32_t net : routed_nets) EXPECT_EQ(hanging_ends(net), "") << after;
    if (after != before) ++tidied;
  }
  EXPECT_GT(tidied, 0);
}

}  // namespace
}  // namespace zt
