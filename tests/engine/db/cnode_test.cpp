#include "engine/db/cnode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "cnode_fixture.h"

namespace {

using zt::avl_problems;
using zt::CnodeTest;
using zt::fake_data;
using zt::ref_entry;

// ---- Walk callbacks (walks take plain functions) ------------------------------------

std::vector<int32_t> g_seen;
int record_key(CNODE* n, void*) {
  g_seen.push_back(n->key);
  return 0;
}

std::vector<int32_t> walk_keys(CNODE* root, bool ascending) {
  g_seen.clear();
  if (ascending) {
    cnode_walk(root, record_key, nullptr);
  } else {
    cnode_walk_reverse(root, record_key, nullptr);
  }
  return g_seen;
}

// ---- Property test over operation sequences -------------------------------------------

struct op {
  bool insert;
  int32_t key;
};

struct sequence {
  std::string name;
  std::vector<op> ops;
};

std::vector<op> random_ops(uint32_t seed, int n) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> key(-300, 300);
  std::uniform_int_distribution<int> pct(0, 99);
  const int32_t edges[] = {-CNODE_KEY_REACH, -CNODE_KEY_REACH + 1, CNODE_KEY_REACH - 1,
                           CNODE_KEY_REACH};
  std::vector<op> ops;
  for (int i = 0; i < n; ++i) {
    const int32_t k = pct(rng) < 3 ? edges[pct(rng) % 4] : key(rng);
    ops.push_back({pct(rng) < 60, k});
  }
  return ops;
}

std::vector<op> sweep(const std::vector<int32_t>& inserts, const std::vector<int32_t>& deletes) {
  std::vector<op> ops;
  for (int32_t k : inserts) ops.push_back({true, k});
  for (int32_t k : deletes) ops.push_back({false, k});
  return ops;
}

std::vector<sequence> sequences() {
  constexpr int n = 700;
  std::vector<int32_t> up, down, alternating, ends;
  for (int i = 0; i < n; ++i) up.push_back(i);
  down.assign(up.rbegin(), up.rend());
  for (int i = 1; i <= n / 2; ++i) {
    alternating.push_back(-i);
    alternating.push_back(i);
  }
  for (int i = 0; i < n / 2; ++i) {
    ends.push_back(i);
    ends.push_back(n - 1 - i);
  }
  std::vector<sequence> seqs = {
      {"ascending, deleted ascending", sweep(up, up)},
      {"ascending, deleted descending", sweep(up, down)},
      {"descending, deleted descending", sweep(down, down)},
      {"descending, deleted ascending", sweep(down, up)},
      {"alternating signs", sweep(alternating, alternating)},
      {"alternating ends", sweep(ends, up)},
  };
  for (uint32_t seed : {1u, 2u, 3u, 17u, 42u, 1234u, 99991u})
    seqs.push_back({"random seed " + std::to_string(seed), random_ops(seed, 3000)});
  return seqs;
}

// Floor and ceiling by the reference.
int64_t ref_le(const std::map<int32_t, ref_entry>& ref, int32_t k) {
  auto it = ref.upper_bound(k);
  return it == ref.begin() ? INT64_MIN : std::prev(it)->first;
}
int64_t ref_ge(const std::map<int32_t, ref_entry>& ref, int32_t k) {
  auto it = ref.lower_bound(k);
  return it == ref.end() ? INT64_MIN : it->first;
}
int64_t key_of(const CNODE* n) { return n ? n->key : INT64_MIN; }

TEST_F(CnodeTest, EveryOperationLeavesAValidTreeAgreeingWithTheReference) {
  for (const sequence& seq : sequences()) {
    SCOPED_TRACE(seq.name);
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> probe(-320, 320);
    std::map<int32_t, ref_entry> ref;
    CNODE* root = nullptr;
    uintptr_t serial = 0;
    for (size_t i = 0; i < seq.ops.size(); ++i) {
      const op& o = seq.ops[i];
      if (o.insert) {
        CNODE* n = cnode_new();
        n->key = o.key;
        n->data = fake_data(serial++);
        CNODE* before = root;
        root = cnode_insert(root, n);
        auto it = ref.find(o.key);
        if (it == ref.end()) {
          ASSERT_EQ(cnode_insert_ok(), 1) << "op " << i;
          ref[o.key] = {n, n->data};
        } else {
          ASSERT_EQ(cnode_insert_ok(), 0) << "op " << i;
          ASSERT_EQ(cnode_insert_found(), it->second.node);
          ASSERT_EQ(root, before);
          cnode_free(n);
        }
      } else {
        root = cnode_delete(root, o.key);
        auto it = ref.find(o.key);
        ASSERT_EQ(cnode_deleted_data(), it == ref.end() ? nullptr : it->second.data) << "op " << i;
        if (it != ref.end()) ref.erase(it);
      }
      const std::string problems = avl_problems(root, ref);
      ASSERT_EQ(problems, "") << "after op " << i << (o.insert ? " insert " : " delete ") << o.key;
      ASSERT_EQ(cnode_live(), static_cast<int64_t>(ref.size()));
      for (int32_t k : {o.key - 1, o.key, o.key + 1, probe(rng)}) {
        ASSERT_EQ(key_of(cnode_find_le(root, k)), ref_le(ref, k)) << "floor of " << k;
        ASSERT_EQ(key_of(cnode_find_ge(root, k)), ref_ge(ref, k)) << "ceiling of " << k;
        ASSERT_EQ(key_of(cnode_find(root, k)), ref.count(k) ? k : INT64_MIN) << "find " << k;
      }
      if (i % 97 == 0 || i + 1 == seq.ops.size()) {
        std::vector<int32_t> keys;
        for (const auto& [k, e] : ref) keys.push_back(k);
        ASSERT_EQ(walk_keys(root, true), keys);
        std::reverse(keys.begin(), keys.end());
        ASSERT_EQ(walk_keys(root, false), keys);
      }
    }
    cnode_tree_free(root);
    EXPECT_EQ(cnode_live(), 0);
  }
}

TEST_F(CnodeTest, DeletingANodeWithTwoChildrenRelinksInsteadOfCopying) {
  CNODE* root = nullptr;
  std::map<int32_t, ref_entry> ref;
  for (int32_t k = 1; k <= 15; ++k) ref[k] = {add(root, k, fake_data(k)), fake_data(k)};
  ASSERT_EQ(root->key, 8);
  ASSERT_TRUE(root->left && root->right);
  CNODE* gone = root;
  root = cnode_delete(root, 8);
  EXPECT_EQ(cnode_deleted_data(), fake_data(8));
  ref.erase(8);
  EXPECT_EQ(avl_problems(root, ref), "");
  EXPECT_EQ(root, ref[9].node);  // the successor node itself took the place
  EXPECT_EQ(cnode_find(root, 8), nullptr);
  EXPECT_NE(cnode_find(root, 9), gone);
  cnode_tree_free(root);
}

TEST_F(CnodeTest, DuplicateInsertAndAbsentDeleteChangeNothing) {
  CNODE* root = nullptr;
  root = cnode_delete(root, 5);
  EXPECT_EQ(root, nullptr);
  EXPECT_EQ(cnode_deleted_data(), nullptr);

  CNODE* three = nullptr;
  for (int32_t k : {1, 2, 3, 4, 5}) {
    CNODE* n = add(root, k, fake_data(k));
    if (k == 3) three = n;
  }
  CNODE* dup = cnode_new();
  dup->key = 3;
  dup->data = fake_data(99);
  CNODE* before = root;
  root = cnode_insert(root, dup);
  EXPECT_EQ(root, before);
  EXPECT_EQ(cnode_insert_ok(), 0);
  EXPECT_EQ(cnode_insert_found(), three);
  // The refused node stays the caller's, untouched.
  EXPECT_EQ(dup->data, fake_data(99));
  EXPECT_EQ(dup->left, nullptr);
  EXPECT_EQ(dup->right, nullptr);
  cnode_free(dup);

  root = cnode_insert(root, nullptr);
  EXPECT_EQ(cnode_insert_ok(), 0);
  EXPECT_EQ(root, before);

  root = cnode_delete(root, 42);
  EXPECT_EQ(root, before);
  EXPECT_EQ(cnode_deleted_data(), nullptr);
  EXPECT_EQ(walk_keys(root, true), (std::vector<int32_t>{1, 2, 3, 4, 5}));
  cnode_tree_free(root);
  EXPECT_EQ(cnode_live(), 0);
}

// The floor and ceiling searches reach +-54000; a key found exactly is found
// wherever it lies.
TEST_F(CnodeTest, FloorAndCeilingSearches) {
  const int64_t none = INT64_MIN;
  EXPECT_EQ(cnode_find_le(nullptr, 0), nullptr);
  EXPECT_EQ(cnode_find_ge(nullptr, 0), nullptr);

  CNODE* root = nullptr;
  for (int32_t k : {-60000, -54000, -100, 0, 7, 250, 54000, 60000}) add(root, k, fake_data(0));
  struct probe {
    int32_t key;
    int64_t le, ge;
  };
  const probe cases[] = {
      {-70000, none, -60000},    // below every key; -60000 is beyond the floor's reach
      {-60000, -60000, -60000},  // an exact hit
      {-55000, none, -54000},
      {-54000, -54000, -54000},
      {-101, -54000, -100},
      {3, 0, 7},  // between keys
      {7, 7, 7},
      {54000, 54000, 54000},
      {55000, 54000, none},  // 60000 is beyond the ceiling's reach
      {70000, 60000, none},  // above every key
  };
  for (const probe& p : cases) {
    EXPECT_EQ(key_of(cnode_find_le(root, p.key)), p.le) << "floor of " << p.key;
    EXPECT_EQ(key_of(cnode_find_ge(root, p.key)), p.ge) << "ceiling of " << p.key;
  }
  cnode_tree_free(root);
}

// ---- Deferred freeing ------------------------------------------------------------------

TEST_F(CnodeTest, DeferredNodesStayReadableUntilTheOutermostFlush) {
  CNODE* root = nullptr;
  for (int32_t k = 0; k < 10; ++k) add(root, k, fake_data(k));

  cnode_defer_on();
  cnode_defer_on();  // a nested query
  CNODE* four = cnode_find(root, 4);
  root = cnode_delete(root, 4);
  EXPECT_EQ(cnode_find(root, 4), nullptr);
  EXPECT_EQ(cnode_defer_count(), 1);
  EXPECT_EQ(cnode_live(), 10);

  cnode_defer_flush();  // the nested query ends: nothing is freed yet
  EXPECT_EQ(cnode_defer_depth(), 1);
  EXPECT_EQ(cnode_defer_count(), 1);
  EXPECT_EQ(four->key, 4);  // read under the sanitizer: still a live record
  EXPECT_EQ(four->data, fake_data(4));

  cnode_tree_free(root);  // freeing whole trees is deferred too
  EXPECT_EQ(cnode_defer_count(), 10);
  EXPECT_EQ(cnode_live(), 10);

  cnode_defer_flush();
  EXPECT_EQ(cnode_defer_depth(), 0);
  EXPECT_EQ(cnode_defer_count(), 0);
  EXPECT_EQ(cnode_live(), 0);

  cnode_defer_flush();  // an extra flush does nothing
  EXPECT_EQ(cnode_defer_depth(), 0);
  // A node freed outside any deferral goes back at once.
  CNODE* n = cnode_new();
  cnode_free(n);
  EXPECT_EQ(cnode_live(), 0);
}

// ---- Walks --------------------------------------------------------------------------------

int g_stop_at = INT32_MIN;
int stop_at_key(CNODE* n, void*) {
  g_seen.push_back(n->key);
  if (n->key == g_stop_at) cnode_walk_stop();
  return 0;
}

TEST_F(CnodeTest, StopEndsTheWalkOnlyWhenTheStopValueIsSet) {
  CNODE* root = nullptr;
  for (int32_t k = 1; k <= 9; ++k) add(root, k, nullptr);
  struct stop_case {
    int value;
    bool ascending;
    std::vector<int32_t> seen;
  };
  const stop_case cases[] = {
      {1, true, {1, 2, 3, 4, 5}},
      {1, false, {9, 8, 7, 6, 5}},
      {0, true, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
  };
  g_stop_at = 5;
  for (const stop_case& c : cases) {
    cnode_walk_set_stop(c.value);
    g_seen.clear();
    if (c.ascending) {
      cnode_walk(root, stop_at_key, nullptr);
    } else {
      cnode_walk_reverse(root, stop_at_key, nullptr);
    }
    EXPECT_EQ(g_seen, c.seen) << "stop value " << c.value;
    // The walk left the stop value as it found it.
    EXPECT_EQ(cnode_walk_set_stop(c.value), c.value);
  }
  // A stop flag set outside a walk does not end the next one at its first node.
  cnode_walk_set_stop(1);
  cnode_walk_stop();
  g_stop_at = INT32_MIN;
  EXPECT_EQ(walk_keys(root, true).size(), 9u);
  cnode_tree_free(root);
}

CNODE* g_inner_root = nullptr;
std::vector<int32_t> g_inner_seen;
int inner_stops_at_once(CNODE* n, void*) {
  g_inner_seen.push_back(n->key);
  cnode_walk_set_stop(1);
  cnode_walk_stop();
  return 0;
}
int outer_runs_stopped_walk(CNODE* n, void*) {
  g_seen.push_back(n->key);
  cnode_walk(g_inner_root, inner_stops_at_once, nullptr);
  return 0;
}

TEST_F(CnodeTest, AStoppedInnerWalkDoesNotEndTheOuterOne) {
  CNODE* outer = nullptr;
  g_inner_root = nullptr;
  for (int32_t k = 1; k <= 4; ++k) add(outer, k, nullptr);
  for (int32_t k = 10; k <= 12; ++k) add(g_inner_root, k, nullptr);
  cnode_walk_set_stop(0);
  g_seen.clear();
  g_inner_seen.clear();
  cnode_walk(outer, outer_runs_stopped_walk, nullptr);
  EXPECT_EQ(g_seen, (std::vector<int32_t>{1, 2, 3, 4}));
  EXPECT_EQ(g_inner_seen, (std::vector<int32_t>{10, 10, 10, 10}));
  EXPECT_EQ(cnode_walk_set_stop(0), 0);  // the callback's stop value did not leak out
  cnode_tree_free(outer);
  cnode_tree_free(g_inner_root);
}

// ---- Removal during walks ---------------------------------------------------------------------

// A walk whose callback removes nodes of the walked tree: the node it was
// given, nodes already visited and nodes still ahead.
struct removal_walk {
  CNODE* root = nullptr;
  std::set<int32_t> present;
  std::set<int32_t> removed_ahead;
  std::vector<int32_t> visits;
  bool ascending = true;
  std::mt19937 rng;
  int live_after_removals = 0;

  // Removes a key, noting whether the walk has yet to reach it.
  void remove(int32_t k, int32_t current) {
    root = cnode_delete(root, k);
    EXPECT_NE(cnode_deleted_data(), nullptr);
    present.erase(k);
    if (ascending ? k > current : k < current) removed_ahead.insert(k);
  }
  void on_visit(CNODE* n) {
    const int32_t k = n->key;
    EXPECT_TRUE(present.count(k)) << "visited removed key " << k;
    visits.push_back(k);
    std::uniform_int_distribution<int> pct(0, 99);
    if (pct(rng) < 30 && present.count(k)) remove(k, k);
    for (int extra = pct(rng) % 3; extra > 0 && !present.empty(); --extra) {
      auto it = present.begin();
      std::advance(it, std::uniform_int_distribution<size_t>(0, present.size() - 1)(rng));
      remove(*it, k);
    }
    EXPECT_EQ(n->key, k);  // the given node stays readable after its removal
  }
};

removal_walk* g_walk = nullptr;
int removal_cb(CNODE* n, void*) {
  g_walk->on_visit(n);
  return 0;
}

std::vector<int32_t> expected_visits(const std::vector<int32_t>& initial,
                                     const std::set<int32_t>& removed_ahead, bool ascending) {
  std::vector<int32_t> out;
  for (int32_t k : initial)
    if (!removed_ahead.count(k)) out.push_back(k);
  if (!ascending) std::reverse(out.begin(), out.end());
  return out;
}

TEST_F(CnodeTest, RemovalDuringAWalkNeitherSkipsNorRepeats) {
  for (uint32_t seed : {1u, 5u, 9u, 77u, 2024u}) {
    for (bool ascending : {true, false}) {
      SCOPED_TRACE("seed " + std::to_string(seed) + (ascending ? " ascending" : " descending"));
      removal_walk w;
      w.rng.seed(seed);
      w.ascending = ascending;
      std::vector<int32_t> initial;
      for (int32_t k = 0; k < 400; ++k) {
        const int32_t key = k * 3 - 500;
        add(w.root, key, fake_data(static_cast<uintptr_t>(k)));
        w.present.insert(key);
        initial.push_back(key);
      }
      g_walk = &w;
      if (ascending) {
        cnode_walk(w.root, removal_cb, nullptr);
      } else {
        cnode_walk_reverse(w.root, removal_cb, nullptr);
      }
      g_walk = nullptr;
      EXPECT_EQ(w.visits, expected_visits(initial, w.removed_ahead, ascending));
      EXPECT_EQ(cnode_defer_depth(), 0);
      EXPECT_EQ(cnode_defer_count(), 0);
      EXPECT_EQ(cnode_live(), static_cast<int64_t>(w.present.size()));
      std::map<int32_t, ref_entry> ref;
      std::vector<const CNODE*> nodes;
      std::string why;
      zt::avl_height(w.root, INT64_MIN, INT64_MAX, nodes, why);
      EXPECT_EQ(why, "");
      EXPECT_EQ(nodes.size(), w.present.size());
      cnode_tree_free(w.root);
    }
  }
}

// A walk of tree A whose callback walks tree B; B's callback removes nodes of
// A (including the one the outer walk is on) and of B.
removal_walk* g_outer = nullptr;
removal_walk* g_inner = nullptr;
int g_outer_current = 0;

int nested_inner_cb(CNODE* n, void*) {
  g_inner->visits.push_back(n->key);
  EXPECT_TRUE(g_inner->present.count(n->key));
  std::uniform_int_distribution<int> pct(0, 99);
  if (pct(g_inner->rng) < 25) g_inner->remove(n->key, n->key);
  if (g_outer->present.count(g_outer_current)) g_outer->remove(g_outer_current, g_outer_current);
  if (pct(g_inner->rng) < 20 && !g_outer->present.empty()) {
    auto it = g_outer->present.begin();
    std::advance(
        it, std::uniform_int_distribution<size_t>(0, g_outer->present.size() - 1)(g_inner->rng));
    g_outer->remove(*it, g_outer_current);
  }
  return 0;
}

int nested_outer_cb(CNODE* n, void*) {
  const int32_t k = n->key;
  EXPECT_TRUE(g_outer->present.count(k)) << "visited removed key " << k;
  g_outer->visits.push_back(k);
  g_outer_current = k;
  const size_t before = g_inner->visits.size();
  const size_t b_present = g_inner->present.size();
  cnode_walk(g_inner->root, nested_inner_cb, nullptr);
  // The inner walk visited what B held when it began, and its end freed
  // nothing this walk still holds.
  EXPECT_EQ(g_inner->visits.size() - before, b_present);
  EXPECT_EQ(cnode_defer_depth(), 1);
  EXPECT_EQ(n->key, k);
  return 0;
}

TEST_F(CnodeTest, NestedWalksThatRemoveNodesNeitherSkipNorRepeat) {
  for (uint32_t seed : {3u, 11u, 500u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    removal_walk a, b;
    a.rng.seed(seed);
    b.rng.seed(seed + 1);
    std::vector<int32_t> initial;
    for (int32_t k = 0; k < 120; ++k) {
      add(a.root, k, fake_data(static_cast<uintptr_t>(k)));
      a.present.insert(k);
      initial.push_back(k);
    }
    for (int32_t k = 0; k < 30; ++k) {
      add(b.root, k * 7, fake_data(static_cast<uintptr_t>(k)));
      b.present.insert(k * 7);
    }
    g_outer = &a;
    g_inner = &b;
    cnode_walk(a.root, nested_outer_cb, nullptr);
    g_outer = g_inner = nullptr;
    EXPECT_EQ(a.visits, expected_visits(initial, a.removed_ahead, true));
    EXPECT_LT(a.visits.size(), initial.size());  // the inner walks did remove nodes ahead
    EXPECT_EQ(cnode_defer_depth(), 0);
    EXPECT_EQ(cnode_defer_count(), 0);
    EXPECT_EQ(cnode_live(), static_cast<int64_t>(a.present.size() + b.present.size()));
    cnode_tree_free(a.root);
    cnode_tree_free(b.root);
    EXPECT_EQ(cnode_live(), 0);
  }
}

// ---- Faults
// ---------------------------------------------------------------------------------------

TEST_F(CnodeTest, ANodeBeforeThePoolExistsEndsTheProgram) {
  cnode_pool_destroy();
  EXPECT_THROW(cnode_new(), zt::fatal_called);
  EXPECT_EQ(ui.status(), "CNODE MEMORY HANDLER NOT INITIALIZED");
}

// Trees whose balances lie about their shape reach the rotations' missing-
// child checks, which report and leave the subtree as it was.
TEST_F(CnodeTest, RotationsReportAMissingChild) {
  struct fault_case {
    int16_t top_balance;  // claimed balance of the top node (key 10)
    int side;             // where the inconsistent child hangs: +1 right, -1 left
    bool with_child;      // a child B under the top node on `side` (balance -side)
    const char* text;
  };
  const fault_case cases[] = {
      {1, +1, false, "+++ tilt_left -1- +++   "},
      {1, +1, true, "+++ tilt_left -2- +++   "},
      {-1, -1, false, "+++ tilt_right -1- +++   "},
      {-1, -1, true, "+++ tilt_right -2- +++   "},
  };
  for (const fault_case& c : cases) {
    CNODE* top = cnode_new();
    top->key = 10;
    top->balance = c.top_balance;
    CNODE* leaf = cnode_new();  // on the other side: deleting it tips the top over
    leaf->key = 10 - 5 * c.side;
    (c.side > 0 ? top->left : top->right) = leaf;
    CNODE* b = nullptr;
    if (c.with_child) {
      b = cnode_new();
      b->key = 10 + 5 * c.side;
      b->balance = static_cast<int16_t>(-c.side);  // leans inwards, but has no such child
      (c.side > 0 ? top->right : top->left) = b;
    }
    CNODE* root = cnode_delete(top, leaf->key);
    EXPECT_EQ(ui.status(), c.text);
    EXPECT_EQ(root, top);
    cnode_tree_free(root);
  }
  EXPECT_EQ(cnode_live(), 0);
}

}  // namespace

// ---- Cursors ----------------------------------------------------------------------------

// From every probe key, a cursor set by the floor (ceiling) search and moved
// step by step meets the keys of the tree in descending (ascending) order,
// exactly the nodes the searches from the root find, up to the searches'
// reach; the trees are made by every sequence of the property test, so
// their shapes vary.
TEST_F(CnodeTest, CursorsStepThroughTheKeysAsTheSearchesFindThem) {
  const int32_t probes[] = {-70000, -54001, -54000, -53999, -301,  -17,
                            0,      5,      299,    53999,  54000, 70000};
  for (const sequence& seq : sequences()) {
    CNODE* root = nullptr;
    for (const op& o : seq.ops) {
      if (o.insert && !cnode_find(root, o.key)) add(root, o.key, fake_data(0));
      if (!o.insert) root = cnode_delete(root, o.key);
    }
    std::vector<int32_t> probe_keys(std::begin(probes), std::end(probes));
    std::vector<int32_t> tree_keys = walk_keys(root, true);
    probe_keys.insert(probe_keys.end(), tree_keys.begin(), tree_keys.end());
    for (int32_t k : probe_keys) {
      cnode_cursor down;
      CNODE* n = cnode_cursor_le(&down, root, k);
      ASSERT_EQ(n, cnode_find_le(root, k)) << seq.name << ", floor of " << k;
      for (int steps = 0; n && n->key > -CNODE_KEY_REACH; ++steps) {
        ASSERT_TRUE(cnode_cursor_valid(&down));
        CNODE* prev = cnode_cursor_prev(&down);
        ASSERT_EQ(prev, cnode_find_le(root, n->key - 1)) << seq.name << ", before " << n->key;
        n = prev;
      }
      EXPECT_EQ(cnode_cursor_prev(&down), nullptr);
      cnode_cursor up;
      n = cnode_cursor_ge(&up, root, k);
      ASSERT_EQ(n, cnode_find_ge(root, k)) << seq.name << ", ceiling of " << k;
      while (n && n->key < CNODE_KEY_REACH) {
        CNODE* next = cnode_cursor_next(&up);
        ASSERT_EQ(next, cnode_find_ge(root, n->key + 1)) << seq.name << ", after " << n->key;
        n = next;
      }
      EXPECT_EQ(cnode_cursor_next(&up), nullptr);
    }
    cnode_tree_free(root);
  }
}

CNODE* refused = nullptr;

// A cursor is good only while no tree changed: a node linked or freed in any
// tree ends it; searches, walks and refused insertions do not.
TEST_F(CnodeTest, ACursorEndsWithEveryChangeOfAnyTree) {
  CNODE* root = nullptr;
  CNODE* other = nullptr;
  for (int32_t k : {10, 20, 30, 40}) add(root, k, fake_data(0));
  add(other, 1, fake_data(0));
  cnode_cursor c;
  EXPECT_FALSE(cnode_cursor_valid(&c));  // a cursor never set
  EXPECT_EQ(cnode_cursor_le(&c, root, 5), nullptr);
  EXPECT_FALSE(cnode_cursor_valid(&c));  // set at no node

  struct change {
    const char* what;
    void (*run)(CNODE*& root, CNODE*& other);
    bool ends;
  };
  const change changes[] = {
      {"a search", [](CNODE*& r, CNODE*&) { cnode_find_le(r, 25); }, false},
      {"a walk", [](CNODE*& r, CNODE*&) { walk_keys(r, true); }, false},
      {"a refused insertion",
       [](CNODE*& r, CNODE*&) {
         refused = cnode_new();
         refused->key = 20;
         r = cnode_insert(r, refused);
       },
       false},
      {"an insertion into another tree",
       [](CNODE*& r, CNODE*& o) {
         CNODE* n = cnode_new();
         n->key = 2;
         o = cnode_insert(o, n);
       },
       true},
      {"a deletion from the tree", [](CNODE*& r, CNODE*&) { r = cnode_delete(r, 40); }, true},
      {"a deletion of an absent key", [](CNODE*& r, CNODE*&) { r = cnode_delete(r, 99); }, false},
  };
  for (const change& ch : changes) {
    ASSERT_NE(cnode_cursor_le(&c, root, 25), nullptr);
    ASSERT_TRUE(cnode_cursor_valid(&c));
    const uint64_t before = cnode_change_count();
    ch.run(root, other);
    EXPECT_EQ(cnode_change_count() != before, ch.ends) << ch.what;
    EXPECT_EQ(cnode_cursor_valid(&c), !ch.ends) << ch.what;
    if (ch.ends) {
      EXPECT_EQ(cnode_cursor_prev(&c), nullptr) << ch.what;
    }
  }
  cnode_free(refused);  // the refused node stayed the caller's
  // The walk of a deferral: a node freed while freeing is deferred ends it too.
  ASSERT_NE(cnode_cursor_ge(&c, root, 0), nullptr);
  cnode_defer_on();
  root = cnode_delete(root, 10);
  EXPECT_FALSE(cnode_cursor_valid(&c));
  cnode_defer_flush();
  cnode_tree_free(root);
  cnode_tree_free(other);
}
