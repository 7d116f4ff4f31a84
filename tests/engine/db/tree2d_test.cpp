#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "cnode_fixture.h"
#include "engine/db/cnode.h"
#include "libs/pelib/blk.h"
#include "libs/rtl/mem.h"

namespace {

using zt::CnodeTest;
using zt::fake_data;
using point = std::pair<int32_t, int32_t>;

void* point_data(int32_t a, int32_t b) {
  return fake_data(static_cast<uintptr_t>((a + 60000) * 200000LL + (b + 60000)));
}

CNODE* build(const std::vector<point>& pts) {
  CNODE* root = nullptr;
  for (const auto& [a, b] : pts) {
    root = enter2d(root, point_data(a, b), a, b);
    EXPECT_EQ(enter2d_ok(), 1) << a << "," << b;
  }
  return root;
}

// Frees a tree of fake records: the nodes only.
void drop(CNODE* outer) {
  if (!outer) return;
  drop(outer->left);
  drop(outer->right);
  cnode_tree_free(static_cast<CNODE*>(outer->data));
  cnode_free(outer);
}

std::vector<point> g_visits;
int record_point(int32_t a, CNODE* n, void*) {
  EXPECT_EQ(n->data, point_data(a, n->key));
  g_visits.push_back({a, n->key});
  return 0;
}

std::vector<point> walk_points(CNODE* root) {
  g_visits.clear();
  walk2d(root, record_point, nullptr);
  return g_visits;
}

TEST_F(CnodeTest, Tree2dStoresFindsAndRemovesPoints) {
  CNODE* root = build({{5, 1}, {5, -3}, {-2, 7}, {5, 9}, {0, 0}});
  EXPECT_EQ(find2d_data(root, 5, -3), point_data(5, -3));
  EXPECT_EQ(find2d(root, 5, 9)->key, 9);
  EXPECT_EQ(find2d(root, 5, 2), nullptr);
  EXPECT_EQ(find2d(root, 6, 1), nullptr);
  EXPECT_EQ(find2d_data(root, 6, 1), nullptr);

  // An occupied point keeps its first record; the refused nodes are freed.
  const int64_t live = cnode_live();
  root = enter2d(root, fake_data(1), 5, 1);
  EXPECT_EQ(enter2d_ok(), 0);
  EXPECT_EQ(find2d_data(root, 5, 1), point_data(5, 1));
  EXPECT_EQ(cnode_live(), live);

  // Absent points and absent a values.
  root = delete2d(root, 5, 2);
  EXPECT_EQ(delete2d_ok(), nullptr);
  root = delete2d(root, 4, 1);
  EXPECT_EQ(delete2d_ok(), nullptr);

  root = delete2d(root, -2, 7);
  EXPECT_EQ(delete2d_ok(), point_data(-2, 7));
  EXPECT_EQ(cnode_find(root, -2), nullptr);  // the last b took its a with it
  root = delete2d(root, 5, 1);
  EXPECT_EQ(delete2d_ok(), point_data(5, 1));
  ASSERT_NE(cnode_find(root, 5), nullptr);
  EXPECT_EQ(walk_points(root), (std::vector<point>{{0, 0}, {5, 9}, {5, -3}}));
  EXPECT_EQ(cnode_live(), 5);  // two outer nodes, three points

  drop(root);
  EXPECT_EQ(cnode_live(), 0);
}

TEST_F(CnodeTest, Tree2dRefusesKeysBeyondTheSearchReach) {
  CNODE* root = build({{0, 0}, {-54000, 54000}, {54000, -54000}});
  EXPECT_EQ(cnode_find_le(root, -54000)->key, -54000);
  EXPECT_EQ(cnode_find_ge(root, 54000)->key, 54000);
  const point beyond[] = {{54001, 0}, {-54001, 0}, {0, 54001}, {0, -54001}, {INT32_MIN, 0}};
  for (const auto& [a, b] : beyond) {
    ui.clear_log();
    CNODE* before = root;
    root = enter2d(root, fake_data(0), a, b);
    EXPECT_EQ(enter2d_ok(), 0) << a << "," << b;
    EXPECT_EQ(root, before);
    EXPECT_EQ(ui.status(), "+++ point beyond 54000, enter2d +++   ");
  }
  EXPECT_EQ(cnode_live(), 6);
  drop(root);
}

TEST_F(CnodeTest, Walk2dZigzagsAndRestoresItsSettings) {
  CNODE* root = build({{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 5}, {2, 6}});
  EXPECT_EQ(walk_points(root),
            (std::vector<point>{{0, 0}, {0, 1}, {1, 1}, {1, 0}, {2, 5}, {2, 6}}));
  EXPECT_EQ(walk2d_set_zigzag(0), 1);
  EXPECT_EQ(walk_points(root),
            (std::vector<point>{{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 5}, {2, 6}}));
  EXPECT_EQ(walk2d_set_zigzag(1), 0);
  drop(root);
}

int change_settings(int32_t a, CNODE* n, void*) {
  walk2d_set_zigzag(0);
  walk2d_set_break(1);
  return record_point(a, n, nullptr);
}

TEST_F(CnodeTest, Walk2dPutsSettingsBackThatItsCallbackChanged) {
  CNODE* root = build({{0, 0}, {0, 1}, {1, 0}, {1, 1}});
  g_visits.clear();
  walk2d(root, change_settings, nullptr);
  // The walk ran with the settings it started with.
  EXPECT_EQ(g_visits, (std::vector<point>{{0, 0}, {0, 1}, {1, 1}, {1, 0}}));
  EXPECT_EQ(walk2d_set_zigzag(1), 1);
  EXPECT_EQ(walk2d_set_break(0), 0);
  drop(root);
}

std::set<int32_t> lines_of(const std::vector<point>& pts) {
  std::set<int32_t> out;
  for (const auto& p : pts) out.insert(p.first);
  return out;
}

// The break test falls on every 27th a value, counted across walks.
TEST_F(CnodeTest, Walk2dPollsTheUserBreakEvery27thLine) {
  std::vector<point> pts;
  for (int32_t a = 0; a < 60; ++a) pts.push_back({a, a % 3});
  CNODE* root = build(pts);
  struct break_case {
    int polls_before;  // polls answered "no break" before the break
    size_t lines;      // a values visited
  };
  for (const break_case& c : {break_case{0, 26}, break_case{1, 53}}) {
    cnode_state_reset();
    ui.abort(c.polls_before);
    walk2d_set_break(1);
    EXPECT_EQ(lines_of(walk_points(root)).size(), c.lines) << "polls before " << c.polls_before;
    EXPECT_TRUE(ui.finished());
  }
  // The counter carries over: 20 lines, then the poll at the 7th line of the
  // next walk.
  cnode_state_reset();
  CNODE* small = build(std::vector<point>(pts.begin(), pts.begin() + 20));
  ui.abort(0);
  walk2d_set_break(1);
  EXPECT_EQ(lines_of(walk_points(small)).size(), 20u);
  EXPECT_FALSE(ui.finished());
  EXPECT_EQ(lines_of(walk_points(small)).size(), 6u);
  EXPECT_TRUE(ui.finished());
  // With the break test off nothing polls.
  cnode_state_reset();
  ui.abort(0);
  EXPECT_EQ(lines_of(walk_points(root)).size(), 60u);
  EXPECT_FALSE(ui.finished());
  EXPECT_EQ(walk2d_set_break(1), 0);
  EXPECT_EQ(lines_of(walk_points(small)).size(), 20u);  // 20 lines: no poll yet
  EXPECT_EQ(lines_of(walk_points(small)).size(), 6u);   // the 27th line polls
  EXPECT_TRUE(ui.finished());
  drop(root);
  drop(small);
}

int stop_at_second(int32_t a, CNODE* n, void*) {
  record_point(a, n, nullptr);
  if (g_visits.size() == 2) cnode_walk_stop();
  return 0;
}

TEST_F(CnodeTest, Walk2dStopsWhenItsCallbackStopsWithTheBreakTestOn) {
  CNODE* root = build({{0, 0}, {0, 1}, {1, 0}, {1, 1}});
  for (int brk : {0, 1}) {
    walk2d_set_break(brk);
    g_visits.clear();
    walk2d(root, stop_at_second, nullptr);
    EXPECT_EQ(g_visits.size(), brk ? 2u : 4u) << "break test " << brk;
  }
  drop(root);
}

struct rec {
  int32_t a, b;
  char pad[24];
};

TEST_F(CnodeTest, Free2dReturnsRecordsToTheirPoolOrTheHeap) {
  // Pool records: eight to a block, so the block goes when all are back.
  blk_pool* pool = blk_create(sizeof(rec), 8);
  CNODE* root = nullptr;
  std::vector<void*> recs;
  for (int32_t i = 0; i < 8; ++i) {
    void* r = blkget(pool);
    recs.push_back(r);
    root = enter2d(root, r, i % 3, i);
  }
  EXPECT_EQ(blk_block_count(pool), 1);
  EXPECT_EQ(free2d(root, pool), nullptr);
  EXPECT_EQ(blk_block_count(pool), 0);
  EXPECT_EQ(cnode_live(), 0);
  blk_destroy(pool);

  // Heap records.
  const int64_t used = mem_used();
  root = nullptr;
  for (int32_t i = 0; i < 8; ++i) root = enter2d(root, MEM_ALLOC(sizeof(rec)), i, -i);
  EXPECT_GT(mem_used(), used);
  EXPECT_EQ(free2d(root, nullptr), nullptr);
  EXPECT_EQ(mem_used(), used);

  // A plain tree with data, and one node without.
  CNODE* plain = nullptr;
  for (int32_t i = 0; i < 5; ++i) add(plain, i, i ? MEM_ALLOC(16) : nullptr);
  cnode_tree_free_data(plain, nullptr);
  EXPECT_EQ(mem_used(), used);
  EXPECT_EQ(cnode_live(), 0);
}

// ---- Queries that remove points while they run -----------------------------------------------

// The query of the copper store: lines (a) descending from a_hi, points (b)
// ascending from b_lo, both looked up by key after every callback; removed
// nodes stay readable while it runs. Answers: 0 on, 1 stop, 2 next line,
// -1 the line is looked up again.
using range_fn = int (*)(CNODE* outer, CNODE* inner);
int range_walk(CNODE** tree, int32_t a_lo, int32_t a_hi, int32_t b_lo, int32_t b_hi, range_fn fn) {
  cnode_defer_on();
  int ran = 1;
  int32_t a_bound = a_hi;
  for (CNODE* outer; (outer = cnode_find_le(*tree, a_bound)) && outer->key >= a_lo;) {
    const int32_t a = outer->key;
    int32_t b_bound = b_lo;
    bool stop = false;
    for (CNODE* inner; (inner = cnode_find_ge(static_cast<CNODE*>(outer->data), b_bound)) &&
                       inner->key <= b_hi;) {
      const int answer = fn(outer, inner);
      b_bound = inner->key + 1;
      if (answer == 1) stop = true;
      if (answer == 1 || answer == 2) break;
      if (answer == -1 && !(outer = cnode_find(*tree, a))) break;
    }
    if (stop) {
      ran = 0;
      break;
    }
    a_bound = a - 1;
  }
  cnode_defer_flush();
  return ran;
}

CNODE* g_tree = nullptr;
std::vector<point> g_outer_visits, g_inner_visits;
std::vector<point> g_also_remove;  // removed by the callback at its first call
int32_t g_inner_b_hi = 0;

void remove_point(int32_t a, int32_t b) {
  g_tree = delete2d(g_tree, a, b);
  EXPECT_NE(delete2d_ok(), nullptr) << "removed twice: " << a << "," << b;
}

// Every visited point must still be stored.
void note(std::vector<point>& visits, CNODE* outer, CNODE* inner) {
  EXPECT_EQ(find2d(g_tree, outer->key, inner->key), inner)
      << "reported a removed point " << outer->key << "," << inner->key;
  visits.push_back({outer->key, inner->key});
}

int remove_given_and_listed(CNODE* outer, CNODE* inner) {
  note(g_outer_visits, outer, inner);
  remove_point(outer->key, inner->key);
  for (const auto& [a, b] : g_also_remove) remove_point(a, b);
  g_also_remove.clear();
  return 0;
}

// Removing the last points of a line during the query ends that line: the
// emptied inner root is stored before the line's node is removed.
TEST_F(CnodeTest, RangeWalkEndsALineItsCallbackEmptied) {
  for (bool low_first : {true, false}) {
    g_tree = low_first ? build({{10, 1}, {10, 5}, {7, 3}}) : build({{10, 5}, {10, 1}, {7, 3}});
    g_outer_visits.clear();
    g_also_remove = {{10, 5}};
    EXPECT_EQ(range_walk(&g_tree, -100, 100, -100, 100, remove_given_and_listed), 1);
    EXPECT_EQ(g_outer_visits, (std::vector<point>{{10, 1}, {7, 3}}));
    EXPECT_EQ(g_tree, nullptr);
    EXPECT_EQ(cnode_defer_count(), 0);
    EXPECT_EQ(cnode_live(), 0);
  }
}

int inner_removes(CNODE* outer, CNODE* inner) {
  note(g_inner_visits, outer, inner);
  remove_point(outer->key, inner->key);
  return 0;
}

int outer_runs_inner_query(CNODE* outer, CNODE* inner) {
  note(g_outer_visits, outer, inner);
  if (g_outer_visits.size() == 1) {
    range_walk(&g_tree, 15, 20, 0, g_inner_b_hi, inner_removes);
    EXPECT_EQ(cnode_defer_depth(), 1);
    EXPECT_GT(cnode_defer_count(), 0);
  }
  return 0;
}

// A query whose callback runs another query that removes points, among them
// the point and the line the outer query stands on.
TEST_F(CnodeTest, NestedRangeWalksThatRemovePoints) {
  struct nested_case {
    int32_t inner_b_hi;
    std::vector<point> outer, inner;
  };
  const nested_case cases[] = {
      {2, {{20, 1}, {20, 3}, {10, 4}}, {{20, 1}, {20, 2}, {15, 1}, {15, 2}}},
      {3, {{20, 1}, {10, 4}}, {{20, 1}, {20, 2}, {20, 3}, {15, 1}, {15, 2}}},
  };
  for (const nested_case& c : cases) {
    SCOPED_TRACE("inner b up to " + std::to_string(c.inner_b_hi));
    g_tree = build({{20, 1}, {20, 2}, {20, 3}, {15, 1}, {15, 2}, {10, 4}});
    g_outer_visits.clear();
    g_inner_visits.clear();
    g_inner_b_hi = c.inner_b_hi;
    range_walk(&g_tree, -100, 100, -100, 100, outer_runs_inner_query);
    EXPECT_EQ(g_outer_visits, c.outer);
    EXPECT_EQ(g_inner_visits, c.inner);
    EXPECT_EQ(cnode_defer_depth(), 0);
    EXPECT_EQ(cnode_defer_count(), 0);
    drop(g_tree);
    EXPECT_EQ(cnode_live(), 0);
  }
}

// ---- walk2d with removal ---------------------------------------------------------------------

struct walk2d_removal {
  CNODE* root = nullptr;
  std::map<int32_t, std::set<int32_t>> present;
  std::set<point> removed_ahead;
  std::vector<point> visits;
  std::vector<int32_t> line_dirs;  // +1 / -1 per visited line
  std::mt19937 rng;
  int32_t cur_a = 0, cur_b = 0;
  int dir = 1;

  bool ahead(int32_t a, int32_t b) const {
    return a > cur_a || (a == cur_a && (dir > 0 ? b > cur_b : b < cur_b));
  }
  void remove(int32_t a, int32_t b) {
    root = delete2d(root, a, b);
    EXPECT_NE(delete2d_ok(), nullptr);
    present[a].erase(b);
    if (present[a].empty()) present.erase(a);
    if (ahead(a, b)) removed_ahead.insert({a, b});
  }
};

walk2d_removal* g_w2 = nullptr;

int walk2d_remove_cb(int32_t a, CNODE* n, void*) {
  walk2d_removal& w = *g_w2;
  const int32_t b = n->key;
  EXPECT_TRUE(w.present.count(a) && w.present[a].count(b)) << "visited removed " << a << "," << b;
  if (w.visits.empty() || w.visits.back().first != a) {
    w.dir = w.line_dirs.empty() ? 1 : -w.line_dirs.back();
    w.line_dirs.push_back(w.dir);
  }
  w.cur_a = a;
  w.cur_b = b;
  w.visits.push_back({a, b});
  std::uniform_int_distribution<int> pct(0, 99);
  if (pct(w.rng) < 30) w.remove(a, b);
  if (pct(w.rng) < 40 && !w.present.empty()) {
    auto line = w.present.begin();
    std::advance(line, std::uniform_int_distribution<size_t>(0, w.present.size() - 1)(w.rng));
    auto it = line->second.begin();
    std::advance(it, std::uniform_int_distribution<size_t>(0, line->second.size() - 1)(w.rng));
    w.remove(line->first, *it);
  }
  EXPECT_EQ(n->key, b);
  return 0;
}

TEST_F(CnodeTest, RemovalDuringWalk2dNeitherSkipsNorRepeats) {
  for (uint32_t seed : {4u, 8u, 15u, 16u, 23u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    walk2d_removal w;
    w.rng.seed(seed);
    std::vector<point> pts;
    std::mt19937 gen(seed);
    std::uniform_int_distribution<int> coord(-30, 30);
    std::set<point> initial;
    while (initial.size() < 300) initial.insert({coord(gen), coord(gen)});
    for (const point& p : initial) {
      w.root = enter2d(w.root, point_data(p.first, p.second), p.first, p.second);
      w.present[p.first].insert(p.second);
    }
    g_w2 = &w;
    walk2d(w.root, walk2d_remove_cb, nullptr);
    g_w2 = nullptr;
    // Expected: the points not removed ahead of the walk, lines ascending,
    // directions alternating from one visited line to the next.
    std::map<int32_t, std::vector<int32_t>> lines;
    for (const point& p : initial)
      if (!w.removed_ahead.count(p)) lines[p.first].push_back(p.second);
    std::vector<point> expected;
    int dir = 1;
    for (auto& [a, bs] : lines) {
      if (dir < 0) std::reverse(bs.begin(), bs.end());
      for (int32_t b : bs) expected.push_back({a, b});
      dir = -dir;
    }
    EXPECT_EQ(w.visits, expected);
    EXPECT_FALSE(w.removed_ahead.empty());
    EXPECT_EQ(cnode_defer_count(), 0);
    size_t left = 0;
    for (const auto& [a, bs] : w.present) left += bs.size();
    EXPECT_EQ(cnode_live(), static_cast<int64_t>(left + w.present.size()));
    drop(w.root);
  }
}

}  // namespace
