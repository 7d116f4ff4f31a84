// Storing probe lines: new lines with unique keys, identical lines merged
// into the stored one, the remaining part of a candidate, the cheaper parent
// of the all-direction profiles and stub lines, checked through the line
// store's contents afterwards.
#include "engine/router/probe_meet.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/db/cnode.h"
#include "engine/db/design.h"
#include "engine/db/router_opts.h"
#include "engine/router/line_store.h"
#include "engine/router/open_points.h"
#include "engine/router/route_profile.h"
#include "engine/router/step_cost.h"
#include "support/engine/board_builder.h"

namespace zt {
namespace {

struct ProbeMeet : ::testing::Test {
  void SetUp() override {
    engine_stores_up();
    router_pools_init();
    num_layers = 2;
    route_profile_set('O');
  }
  void TearDown() override {
    open_lists_free();
    free_stores();
    route_profile_reset();
    router_opts_default();
  }

  static line_cand cand(int dir, int layer, int32_t c, int32_t low, int32_t high, int32_t cost,
                        CNODE* parent = nullptr, int32_t entry = 0) {
    line_cand k{};
    k.rec.parent = parent;
    k.rec.c = c;
    k.rec.high = high;
    k.rec.entry = entry;
    k.rec.cost = cost;
    k.rec.flags = line_dir_flags(dir);
    k.rec.layer = static_cast<uint8_t>(layer);
    k.low = low;
    return k;
  }
  // Stores a line directly.
  static CNODE* put(int side, int dir, int layer, int32_t c, int32_t low, int32_t high,
                    int32_t cost) {
    line_cand k = cand(dir, layer, c, low, high, cost);
    const line_candidate stored{&k.rec, low};
    return store_line(&stored, side);
  }

  // The (low, high) of every line of one direction, layer and side on c.
  static std::vector<std::pair<int32_t, int32_t>> lines_on(int dir, int layer, int side,
                                                           int32_t c) {
    std::vector<std::pair<int32_t, int32_t>> out;
    CNODE* root = line_store_root(dir, layer, side);
    CNODE* outer = root ? cnode_find(root, c) : nullptr;
    if (!outer) return out;
    cnode_walk(
        static_cast<CNODE*>(outer->data),
        [](CNODE* n, void* ctx) {
          static_cast<std::vector<std::pair<int32_t, int32_t>>*>(ctx)->push_back(
              {n->key, line_of(n)->high});
          return 1;
        },
        &out);
    return out;
  }
};

TEST_F(ProbeMeet, SameLowEndGetsAKeyBelowIt) {
  // Lines with the same constant coordinate and low end but other high ends
  // are all kept, each a unit lower (two units on diagonals).
  struct key_case {
    int dir;
    int32_t step;
  } cases[] = {{1, 1}, {2, 1}, {4, 2}, {8, 2}};
  for (const key_case& c : cases) {
    SCOPED_TRACE(c.dir);
    free_stores();
    for (int32_t high : {300, 400, 500}) {
      line_cand k = cand(c.dir, 1, 100, 0, high, 10);
      ASSERT_NE(store_probe_line(&k, 0, 0, nullptr, 0, 0), nullptr);
    }
    const std::vector<std::pair<int32_t, int32_t>> want = {
        {-2 * c.step, 500}, {-c.step, 400}, {0, 300}};
    EXPECT_EQ(lines_on(c.dir, 1, 0, 100), want);
    // Another layer or side is another tree: no lowering there.
    line_cand other = cand(c.dir, 2, 100, 0, 400, 10);
    ASSERT_NE(store_probe_line(&other, 0, 0, nullptr, 1, 0), nullptr);
    EXPECT_EQ(lines_on(c.dir, 2, 1, 100), (std::vector<std::pair<int32_t, int32_t>>{{0, 400}}));
  }
}

TEST_F(ProbeMeet, IdenticalLineMergesIntoTheStoredOne) {
  CNODE* a = put(0, 2, 1, 50, -100, 100, 0);
  CNODE* b = put(0, 2, 1, 80, -100, 100, 0);
  CNODE* c280 = put(0, 2, 1, 280, -100, 100, 0);
  CNODE* stored = put(0, 1, 1, 0, 0, 300, 200);
  line_of(stored)->parent = a;
  line_of(stored)->entry = 50;
  struct merge_case {
    const char* name;
    int32_t cost;
    CNODE* parent;
    int32_t entry;
    bool given;  // the stored line handed in rather than found
    CNODE* parent_after;
    int32_t entry_after, cost_after;
  } cases[] = {
      {"cheaper: parent, entry and cost taken", 150, b, 80, false, b, 80, 150},
      {"dearer: the stored line stays", 180, a, 50, false, b, 80, 150},
      {"handed in, cheaper", 120, a, 50, true, a, 50, 120},
      // 160 + the length from 280 to 300 beats 120 + the length from 50.
      {"dearer but nearer the point: parent taken, cost kept", 160, c280, 280, false, c280, 280,
       120},
  };
  for (const merge_case& c : cases) {
    SCOPED_TRACE(c.name);
    line_cand k = cand(1, 1, 0, 0, 300, c.cost, c.parent, c.entry);
    EXPECT_EQ(store_probe_line(&k, 300, 0, c.given ? stored : nullptr, 0, 0), stored);
    EXPECT_EQ(line_of(stored)->parent, c.parent_after);
    EXPECT_EQ(line_of(stored)->entry, c.entry_after);
    EXPECT_EQ(line_of(stored)->cost, c.cost_after);
    EXPECT_EQ(lines_on(1, 1, 0, 0), (std::vector<std::pair<int32_t, int32_t>>{{0, 300}}));
  }
}

TEST_F(ProbeMeet, MergeNeverMakesALineItsOwnAncestor) {
  // A candidate identical to the root, launched from the root's child, is
  // cheaper: taking it would close a loop, so the root stays a root.
  CNODE* root = put(0, 1, 1, 0, 0, 300, 100);
  line_cand child_k = cand(2, 1, 100, -200, 200, 150, root, 0);
  CNODE* child = store_probe_line(&child_k, 100, 0, nullptr, 0, 0);
  ASSERT_NE(child, nullptr);
  line_cand again = cand(1, 1, 0, 0, 300, 50, child, 100);
  EXPECT_EQ(store_probe_line(&again, 0, 0, nullptr, 0, 0), root);
  EXPECT_EQ(line_of(root)->parent, nullptr);
  EXPECT_EQ(line_of(root)->cost, 100);
}

// The part of a candidate beside a stored line starts at the next board
// point past it: the next position on a horizontal line, two on from it on
// a diagonal one (every other position of a diagonal names no board point).
TEST_F(ProbeMeet, RemainingPartAboveOrBelowTheStoredLine) {
  struct split_case {
    const char* name;
    int dir;
    int32_t cand_low, cand_high;
    int32_t stored_low, stored_high;
    int result;
    int32_t low_after, high_after;
  } cases[] = {
      {"above", 1, 100, 300, 100, 200, 1, 201, 300},
      {"nothing above", 1, 100, 300, 100, 300, 0, 100, 300},
      {"below", 1, 50, 300, 100, 300, 1, 50, 99},
      {"nothing below", 1, 100, 300, 99, 300, 0, 100, 300},
      {"diagonal above", 4, 100, 300, 100, 200, 1, 202, 300},
      {"diagonal below", 8, 50, 300, 100, 300, 1, 50, 98},
  };
  for (const split_case& c : cases) {
    SCOPED_TRACE(c.name);
    line_cand k = cand(c.dir, 1, 0, c.cand_low, c.cand_high, 10);
    EXPECT_EQ(line_split_retry(&k, c.stored_low, c.stored_high, 0), c.result);
    EXPECT_EQ(k.low, c.low_after);
    EXPECT_EQ(k.rec.high, c.high_after);
  }
}

TEST_F(ProbeMeet, CheaperParentAmongTheTreesCrossingLines) {
  // All-direction profile: a candidate without a parent takes the crossing
  // line of its own tree on its layer; one on the other layer needs a via
  // and one of the other tree does not count.
  route_profile_set('A');
  ASSERT_TRUE(route_profile.free_dir);
  CNODE* same_layer = put(0, 2, 1, 200, -100, 300, 0);
  put(0, 2, 2, 250, -100, 300, 0);
  put(1, 2, 1, 150, -100, 300, 0);
  line_cand k = cand(1, 1, 100, 0, 400, 1000000);
  EXPECT_EQ(line_better_parent(&k, 400, 100, 0, 400, 0), 1);
  EXPECT_EQ(k.rec.parent, same_layer);
  EXPECT_EQ(k.rec.entry, 200);
  EXPECT_LT(k.rec.cost, 1000000);

  // A diagonal parent crossing outside the candidate stretches it there.
  free_stores();
  CNODE* diag = put(0, 4, 1, 40, -1000, 1000, 0);  // x - y = 40
  line_cand s = cand(1, 1, 0, 100, 300, 1000000);
  EXPECT_EQ(line_better_parent(&s, 300, 0, 0, 300, 0), 1);
  EXPECT_EQ(s.rec.parent, diag);
  EXPECT_EQ(s.rec.entry, 40);
  EXPECT_EQ(s.low, 40);
  EXPECT_EQ(s.rec.high, 300);
}

TEST_F(ProbeMeet, TouchingLinesPutAMeetingPointIntoEachList) {
  // Tree 0 holds a line along y = 0; a line of tree 1 along x = 500 is
  // stored with the expand flag and meets it at (500, 0): on one layer, or
  // across two where a via may stand. With vias switched off the layers
  // never meet.
  struct meet_case {
    const char* name;
    int layer;
    bool no_vias;
    bool meets;
  } cases[] = {
      {"one layer", 1, false, true},
      {"two layers, a via fits", 2, false, true},
      {"two layers, no vias", 2, true, false},
  };
  for (const meet_case& c : cases) {
    SCOPED_TRACE(c.name);
    open_lists_free();
    free_stores();
    router_no_vias_set(c.no_vias ? 1 : 0);
    CNODE* n = put(0, 1, 1, 0, 0, 1000, 10);
    line_cand k = cand(2, c.layer, 500, -300, 300, 10);
    CNODE* o = store_probe_line(&k, 500, 300, nullptr, 1, 1);
    ASSERT_NE(o, nullptr);
    open_pt* on_n = open_first(0);
    open_pt* on_o = open_first(1);
    if (!c.meets) {
      EXPECT_EQ(on_n, nullptr);
      EXPECT_EQ(on_o, nullptr);
      continue;
    }
    ASSERT_NE(on_n, nullptr);
    ASSERT_NE(on_o, nullptr);
    EXPECT_EQ(on_n->next, nullptr);
    EXPECT_EQ(on_o->next, nullptr);
    EXPECT_EQ(on_n->node, n);
    EXPECT_EQ(on_n->pos, 500);
    EXPECT_EQ(on_n->layer, c.layer);  // the other line's layer
    EXPECT_TRUE(on_n->dir & OPEN_MEET);
    EXPECT_EQ(on_o->node, o);
    EXPECT_EQ(on_o->pos, 0);
    EXPECT_EQ(on_o->layer, 1);
    EXPECT_TRUE(on_o->dir & OPEN_MEET);
    EXPECT_EQ(on_n->cost, on_o->cost);
  }
}

TEST_F(ProbeMeet, StubLinesAreStoredOnceAndSkippedByScans) {
  line_cand k = cand(1, 1, 0, 0, 300, 10, put(0, 2, 1, 100, -50, 50, 0), 100);
  CNODE* stub = store_stub_line(&k, 0);
  ASSERT_NE(stub, nullptr);
  EXPECT_EQ(line_of(stub)->parent, nullptr);
  EXPECT_EQ(line_of(stub)->cost, LINE_STUB_COST);
  EXPECT_EQ(find_store(0, 150, 1, 1, 0), stub);
  // A scan of the crossing lines does not report it.
  int seen = 0;
  scan_crossing_lines(
      find_store(100, 0, 2, 1, 0), 1, 0,
      [](CNODE*, int32_t, int32_t, void* ctx) {
        ++*static_cast<int*>(ctx);
        return 1;
      },
      &seen);
  EXPECT_EQ(seen, 0);
  // A second stub at the same key is not stored; another key is.
  line_cand again = cand(1, 1, 0, 0, 500, 10);
  EXPECT_EQ(store_stub_line(&again, 0), nullptr);
  line_cand moved = cand(1, 1, 0, 10, 500, 10);
  EXPECT_NE(store_stub_line(&moved, 0), nullptr);
}

}  // namespace
}  // namespace zt
