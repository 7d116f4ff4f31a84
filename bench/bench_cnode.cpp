// Coordinate trees: insert, find, range walk and delete of 1,000,000 keys,
// and of 200,000 points in a two-level tree. Each benchmark labels its result
// with a count and a hash of what it found, so a faster tree is shown to give
// the same answers.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/db/cnode.h"

namespace {

// Besides the number of keys this sets their range: `keys()` makes 2 * i - kKeys, so the stored
// keys are the even numbers from -1,000,000 to 999,998.
constexpr int kKeys = 1000000;
constexpr int kPoints = 200000;

// Holds the node pool for one benchmark. Each benchmark declares it before its tree, so the
// destructor runs after the tree has been freed or deleted, and the state is reset before the pool
// goes.
struct node_pool {
  node_pool() {
    cnode_state_reset();
    cnode_pool_create(1024);
  }
  ~node_pool() {
    cnode_state_reset();
    cnode_pool_destroy();
  }
};

// The hash depends on order as well as on values: each value is XORed in and the result
// multiplied, wrapping at 64 bits, so the same keys found in another sequence give another label.
struct digest {
  uint64_t count = 0;
  uint64_t hash = 1469598103934665603ull;
  void add(int64_t v) {
    ++count;
    hash = (hash ^ static_cast<uint64_t>(v)) * 1099511628211ull;
  }
  std::string label() const {
    // The longest text is 44 characters: 2 + 20 digits + 6 + 16 hex digits, so 64 bytes hold it.
    char buf[64];
    std::snprintf(buf, sizeof buf, "n=%" PRIu64 " hash=%016" PRIx64, count, hash);
    return buf;
  }
};

void* data_of(int64_t v) {
  return reinterpret_cast<void*>(static_cast<uintptr_t>(v + 2000001) << 4);
}

// Even keys from -1,000,000 up, in a fixed random order.
const std::vector<int32_t>& keys(uint32_t seed) {
  static std::vector<int32_t> orders[2];
  // The seed's lowest bit picks the slot, so seeds in use must differ in parity: 1 fills slot 1
  // and 2 fills slot 0. A third seed would get back an order already stored.
  std::vector<int32_t>& k = orders[seed & 1];
  if (k.empty()) {
    for (int i = 0; i < kKeys; ++i) k.push_back(2 * i - kKeys);
    // The standard fixes the numbers of mt19937 but not how shuffle uses them, so hashes compare
    // only between builds with the same standard library.
    std::shuffle(k.begin(), k.end(), std::mt19937(seed));
  }
  return k;
}

CNODE* build_keys() {
  CNODE* root = nullptr;
  for (int32_t k : keys(1)) {
    CNODE* n = cnode_new();
    n->key = k;
    n->data = data_of(k);
    // The insert may change the root, so its result must replace the old one. The key is set first
    // because it decides the place.
    root = cnode_insert(root, n);
  }
  return root;
}

// Walks the tree in key order with its own stack and hashes the balance along with the key, so
// differently balanced trees with equal keys get different labels. Keys are even, so key * 4 moves
// in steps of 8 and a small balance cannot run into the next key: key 6 with balance -1 gives 23.
digest shape(CNODE* root) {
  digest d;
  std::vector<CNODE*> stack;
  for (CNODE* p = root; p || !stack.empty();) {
    for (; p; p = p->left) stack.push_back(p);
    p = stack.back();
    stack.pop_back();
    d.add(p->key * 4 + p->balance);
    p = p->right;
  }
  return d;
}

void BM_CnodeInsert(benchmark::State& state) {
  node_pool pool;
  digest d;
  for (auto _ : state) {
    CNODE* root = build_keys();
    // Hashing and freeing stay out of the measured time, and the freeing keeps trees from piling
    // up over the iterations.
    state.PauseTiming();
    d = shape(root);
    cnode_tree_free(root);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kKeys);
  state.SetLabel(d.label());
}
BENCHMARK(BM_CnodeInsert)->Unit(benchmark::kMillisecond);

void BM_CnodeFind(benchmark::State& state) {
  node_pool pool;
  CNODE* root = build_keys();
  digest d;
  for (auto _ : state) {
    d = digest();
    for (int32_t k : keys(2)) {
      CNODE* n = cnode_find(root, k);
      // A miss adds -1, which no stored key can equal because they are all even.
      d.add(n ? n->key : -1);
    }
  }
  state.SetItemsProcessed(state.iterations() * kKeys);
  state.SetLabel(d.label());
  cnode_tree_free(root);
}
BENCHMARK(BM_CnodeFind)->Unit(benchmark::kMillisecond);

// Floor and ceiling of odd keys (between two stored keys) within +-54000.
void BM_CnodeFloorCeiling(benchmark::State& state) {
  node_pool pool;
  CNODE* root = build_keys();
  std::vector<int32_t> probes;
  std::mt19937 rng(3);
  std::uniform_int_distribution<int32_t> odd(-27000, 26999);
  // Probes run from -53,999 to 53,999, well inside the stored keys, so both searches below find a
  // node and need no null test. Probe 7 gives 6 and 8. Half of kKeys probes with two searches each
  // make kKeys items.
  for (int i = 0; i < kKeys / 2; ++i) probes.push_back(2 * odd(rng) + 1);
  digest d;
  for (auto _ : state) {
    d = digest();
    for (int32_t k : probes) {
      d.add(cnode_find_le(root, k)->key);
      d.add(cnode_find_ge(root, k)->key);
    }
  }
  state.SetItemsProcessed(state.iterations() * kKeys);
  state.SetLabel(d.label());
  cnode_tree_free(root);
}
BENCHMARK(BM_CnodeFloorCeiling)->Unit(benchmark::kMillisecond);

// The query pattern of the stores: each next node looked up by key from the
// root (least key not below the last one + 1), over -54000..54000.
void BM_CnodeRangeWalk(benchmark::State& state) {
  node_pool pool;
  CNODE* root = build_keys();
  digest d;
  for (auto _ : state) {
    d = digest();
    for (CNODE* n = cnode_find_ge(root, -54000); n && n->key <= 54000;
         n = cnode_find_ge(root, n->key + 1))
      d.add(n->key);
  }
  // Each pass visits the 54,001 even keys from -54,000 to 54,000.
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(d.count));
  state.SetLabel(d.label());
  cnode_tree_free(root);
}
BENCHMARK(BM_CnodeRangeWalk)->Unit(benchmark::kMillisecond);

// `walk_add` ignores its void pointer and collects here, so the digest must be reset before each
// walk or the counts would add up.
digest g_walk;
int walk_add(CNODE* n, void*) {
  g_walk.add(n->key);
  return 0;
}

void BM_CnodeWalk(benchmark::State& state) {
  node_pool pool;
  CNODE* root = build_keys();
  for (auto _ : state) {
    g_walk = digest();
    cnode_walk(root, walk_add, nullptr);
  }
  state.SetItemsProcessed(state.iterations() * kKeys);
  state.SetLabel(g_walk.label());
  cnode_tree_free(root);
}
BENCHMARK(BM_CnodeWalk)->Unit(benchmark::kMillisecond);

void BM_CnodeDelete(benchmark::State& state) {
  node_pool pool;
  digest d;
  for (auto _ : state) {
    state.PauseTiming();
    CNODE* root = build_keys();
    d = digest();
    state.ResumeTiming();
    for (int32_t k : keys(2)) {
      root = cnode_delete(root, k);
      // Read after each delete, before the next one, so the hash covers every removed node's data
      // in order.
      d.add(reinterpret_cast<intptr_t>(cnode_deleted_data()));
    }
    benchmark::DoNotOptimize(root);
  }
  state.SetItemsProcessed(state.iterations() * kKeys);
  state.SetLabel(d.label() + " left=" + std::to_string(cnode_live()));
}
BENCHMARK(BM_CnodeDelete)->Unit(benchmark::kMillisecond);

// ---- Two-level trees ------------------------------------------------------------------

using point = std::pair<int32_t, int32_t>;

// 200,000 distinct points: a on every 10th unit of the working area (5401
// lines, about 37 points each), b anywhere; in a fixed random order.
const std::vector<point>& points() {
  static std::vector<point> pts;
  if (pts.empty()) {
    std::mt19937 rng(5);
    std::uniform_int_distribution<int32_t> a(-2700, 2700), b(-27000, 27000);
    std::set<point> seen;
    while (pts.size() < kPoints) {
      // Braces fix the order of the two draws, a before b; with parentheses it would be
      // unspecified and the points could differ between compilers.
      const point p{a(rng) * 10, b(rng)};
      if (seen.insert(p).second) pts.push_back(p);
    }
  }
  return pts;
}

void* point_data(const point& p) { return data_of(p.first * 2 + (p.second & 1)); }

CNODE* build_points() {
  CNODE* root = nullptr;
  for (const point& p : points()) root = enter2d(root, point_data(p), p.first, p.second);
  return root;
}

// Frees both levels, children and inner tree first, because the outer node's links cannot be read
// once it is freed.
void drop_points(CNODE* outer) {
  if (!outer) return;
  drop_points(outer->left);
  drop_points(outer->right);
  cnode_tree_free(static_cast<CNODE*>(outer->data));
  cnode_free(outer);
}

void BM_Tree2dEnter(benchmark::State& state) {
  node_pool pool;
  int64_t nodes = 0;
  for (auto _ : state) {
    CNODE* root = build_points();
    state.PauseTiming();
    // Must be read before `drop_points` gives the nodes back.
    nodes = cnode_live();
    drop_points(root);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
  state.SetLabel("nodes=" + std::to_string(nodes));
}
BENCHMARK(BM_Tree2dEnter)->Unit(benchmark::kMillisecond);

void BM_Tree2dFind(benchmark::State& state) {
  node_pool pool;
  CNODE* root = build_points();
  std::vector<point> probes = points();
  std::shuffle(probes.begin(), probes.end(), std::mt19937(9));
  digest d;
  for (auto _ : state) {
    d = digest();
    for (const point& p : probes) d.add(find2d_data(root, p.first, p.second) ? p.second : -1);
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
  state.SetLabel(d.label());
  drop_points(root);
}
BENCHMARK(BM_Tree2dFind)->Unit(benchmark::kMillisecond);

digest g_walk2d;
int walk2d_add(int32_t a, CNODE* n, void*) {
  // b spans -27,000 to 27,000, less than 100,000, so each point gets its own number: (10, -5)
  // gives 999,995. The product can reach 2,700,000,000, hence the 64-bit cast.
  g_walk2d.add(static_cast<int64_t>(a) * 100000 + n->key);
  return 0;
}

void BM_Tree2dWalk(benchmark::State& state) {
  node_pool pool;
  CNODE* root = build_points();
  for (auto _ : state) {
    g_walk2d = digest();
    walk2d(root, walk2d_add, nullptr);
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
  state.SetLabel(g_walk2d.label());
  drop_points(root);
}
BENCHMARK(BM_Tree2dWalk)->Unit(benchmark::kMillisecond);

// Window queries as the stores run them: lines descending from the window's
// top by floor search, points along a line ascending by ceiling search, under
// deferred freeing. 2,000 windows of 1000 x 1000 units.
void BM_Tree2dRangeWalk(benchmark::State& state) {
  node_pool pool;
  CNODE* root = build_points();
  std::mt19937 rng(11);
  // Corners stop at 26,000 so that a window of 1,000 ends within the area.
  std::uniform_int_distribution<int32_t> corner(-27000, 26000);
  std::vector<point> windows;
  for (int i = 0; i < 2000; ++i) windows.push_back({corner(rng), corner(rng)});
  digest d;
  for (auto _ : state) {
    d = digest();
    for (const auto& [x, y] : windows) {
      cnode_defer_on();
      // Both edges belong to the window: x = 0 can take 101 lines, from 1,000 down to 0.
      for (CNODE* outer = cnode_find_le(root, x + 1000); outer && outer->key >= x;
           outer = cnode_find_le(root, outer->key - 1)) {
        for (CNODE* inner = cnode_find_ge(static_cast<CNODE*>(outer->data), y);
             inner && inner->key <= y + 1000;
             inner = cnode_find_ge(static_cast<CNODE*>(outer->data), inner->key + 1))
          d.add(static_cast<int64_t>(outer->key) * 100000 + inner->key);
      }
      cnode_defer_flush();
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(d.count));
  state.SetLabel(d.label());
  drop_points(root);
}
BENCHMARK(BM_Tree2dRangeWalk)->Unit(benchmark::kMillisecond);

void BM_Tree2dDelete(benchmark::State& state) {
  node_pool pool;
  std::vector<point> order = points();
  std::shuffle(order.begin(), order.end(), std::mt19937(13));
  digest d;
  for (auto _ : state) {
    state.PauseTiming();
    // The deletes use the tree up, so each iteration needs a new one, built off the clock.
    CNODE* root = build_points();
    d = digest();
    state.ResumeTiming();
    for (const point& p : order) {
      root = delete2d(root, p.first, p.second);
      d.add(delete2d_ok() ? p.second : -1);
    }
    benchmark::DoNotOptimize(root);
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
  state.SetLabel(d.label() + " left=" + std::to_string(cnode_live()));
}
BENCHMARK(BM_Tree2dDelete)->Unit(benchmark::kMillisecond);

}  // namespace
