#include "engine/db/cnode.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "host/errors.h"
#include "host/pump.h"
#include "host/status.h"
#include "libs/pelib/blk.h"
#include "libs/rtl/fatal.h"
#include "libs/rtl/mem.h"

namespace cnode_detail {
uint64_t change_count = 0;
}  // namespace cnode_detail

namespace {

const char* const kNoPool = "CNODE MEMORY HANDLER NOT INITIALIZED";

blk_pool* node_pool = nullptr;
int64_t live_nodes = 0;
// Nodes linked and nodes freed (cnode_change_count; the header reads it).
using cnode_detail::change_count;

// Insert and delete results.
int insert_ok = 0;
CNODE* insert_found = nullptr;
void* deleted_data = nullptr;

// Deferred freeing.
int defer_depth = 0;
std::vector<CNODE*> defer_queue;

// Walks.
int stop_value = 0;
int stop_flag = 0;
// The nodes each open walk still has to visit, one segment per walk, nested
// walks above the walks they run in.
std::vector<CNODE*> walk_nodes;

// tree2d.
int enter_ok = 0;
void* delete_ok = nullptr;
int break_setting = 0;
int zigzag_setting = 1;
int break_counter = 0;

// Returns the queued nodes to the pool.
void release_queue() {
  for (CNODE* n : defer_queue) {
    if (blk_free(node_pool, n) == 0) --live_nodes;
  }
  defer_queue.clear();
}

// ---- Rotations ----------------------------------------------------------------

// A is right-heavy (+2): single left rotation through B = A.right, or double
// rotation through C = B.left when B leans left.
CNODE* tilt_left(CNODE* a) {
  CNODE* b = a->right;
  if (!b) {
    show_internal_error("tilt_left -1-");
    return a;
  }
  if (b->balance >= 0) {
    a->right = b->left;
    b->left = a;
    a->balance = static_cast<int16_t>(a->balance - (b->balance == 0 ? 1 : 2));
    b->balance = static_cast<int16_t>(b->balance - 1);
    return b;
  }
  CNODE* c = b->left;
  if (!c) {
    show_internal_error("tilt_left -2-");
    return a;
  }
  a->right = c->left;
  b->left = c->right;
  c->left = a;
  c->right = b;
  a->balance = static_cast<int16_t>(a->balance - (c->balance == 1 ? 3 : 2));
  b->balance = static_cast<int16_t>(b->balance + (c->balance == -1 ? 2 : 1));
  c->balance = 0;
  return c;
}

// The mirror image: A is left-heavy (-2).
CNODE* tilt_right(CNODE* a) {
  CNODE* b = a->left;
  if (!b) {
    show_internal_error("tilt_right -1-");
    return a;
  }
  if (b->balance <= 0) {
    a->left = b->right;
    b->right = a;
    a->balance = static_cast<int16_t>(a->balance + (b->balance == 0 ? 1 : 2));
    b->balance = static_cast<int16_t>(b->balance + 1);
    return b;
  }
  CNODE* c = b->right;
  if (!c) {
    show_internal_error("tilt_right -2-");
    return a;
  }
  a->left = c->right;
  b->right = c->left;
  c->right = a;
  c->left = b;
  a->balance = static_cast<int16_t>(a->balance + (c->balance == -1 ? 3 : 2));
  b->balance = static_cast<int16_t>(b->balance - (c->balance == 1 ? 2 : 1));
  c->balance = 0;
  return c;
}

// ---- Insertion ------------------------------------------------------------------

CNODE* insert_at(CNODE* p, CNODE* n, bool& grown) {
  if (!p) {
    n->left = n->right = nullptr;
    n->balance = 0;
    grown = true;
    return n;
  }
  if (n->key == p->key) {
    insert_ok = 0;
    insert_found = p;
    grown = false;
    return p;
  }
  // A child link is written only when it changed: most nodes of the path
  // stay clean in the cache.
  if (n->key < p->key) {
    CNODE* child = insert_at(p->left, n, grown);
    if (child != p->left) p->left = child;
    if (!grown) return p;
    --p->balance;
  } else {
    CNODE* child = insert_at(p->right, n, grown);
    if (child != p->right) p->right = child;
    if (!grown) return p;
    ++p->balance;
  }
  if (p->balance > 1) {
    grown = false;
    return tilt_left(p);
  }
  if (p->balance < -1) {
    grown = false;
    return tilt_right(p);
  }
  grown = p->balance != 0;
  return p;
}

// ---- Deletion -------------------------------------------------------------------

// After a child subtree shrank and the balance was adjusted: rotates when
// needed and says whether this subtree shrank.
CNODE* rebalance_after_delete(CNODE* p, bool& shrunk) {
  if (p->balance >= 2) {
    p = tilt_left(p);
    shrunk = p->balance == 0;
  } else if (p->balance <= -2) {
    p = tilt_right(p);
    shrunk = p->balance == 0;
  } else {
    shrunk = p->balance == 0;
  }
  return p;
}

CNODE* delete_at(CNODE* p, int32_t key, bool& shrunk) {
  if (!p) {
    deleted_data = nullptr;
    shrunk = false;
    return nullptr;
  }
  if (key < p->key) {
    CNODE* child = delete_at(p->left, key, shrunk);
    if (child != p->left) p->left = child;
    if (!shrunk) return p;
    ++p->balance;
    return rebalance_after_delete(p, shrunk);
  }
  if (key > p->key) {
    CNODE* child = delete_at(p->right, key, shrunk);
    if (child != p->right) p->right = child;
    if (!shrunk) return p;
    --p->balance;
    return rebalance_after_delete(p, shrunk);
  }
  if (!p->left || !p->right) {
    CNODE* child = p->left ? p->left : p->right;
    deleted_data = p->data;
    cnode_free(p);
    shrunk = true;
    return child;
  }
  // Two children: the in-order successor S and this node exchange their
  // places and balances by relinking, then the node is deleted from S's
  // right subtree, where it now has no left child.
  CNODE* s_parent = p;
  CNODE* s = p->right;
  while (s->left) {
    s_parent = s;
    s = s->left;
  }
  CNODE* s_right = s->right;
  s->left = p->left;
  if (s_parent == p) {
    s->right = p;
  } else {
    s->right = p->right;
    s_parent->left = p;
  }
  p->left = nullptr;
  p->right = s_right;
  std::swap(p->balance, s->balance);
  s->right = delete_at(s->right, key, shrunk);
  if (!shrunk) return s;
  --s->balance;
  return rebalance_after_delete(s, shrunk);
}

// ---- Freeing whole trees -----------------------------------------------------------

void free_nodes(CNODE* p) {
  while (p) {
    free_nodes(p->left);
    CNODE* right = p->right;
    cnode_free(p);
    p = right;
  }
}

void free_data(void* data, blk_pool* pool) {
  if (!data) return;
  if (pool) {
    blk_free(pool, data);
  } else {
    mem_free(data);
  }
}

void free_nodes_data(CNODE* p, blk_pool* pool) {
  while (p) {
    free_nodes_data(p->left, pool);
    CNODE* right = p->right;
    free_data(p->data, pool);
    cnode_free(p);
    p = right;
  }
}

// The inner trees of a tree2d with their records, in ascending a; each outer
// node is left with an empty inner tree.
void free_inner_trees(CNODE* p, blk_pool* pool) {
  while (p) {
    free_inner_trees(p->left, pool);
    free_nodes_data(static_cast<CNODE*>(p->data), pool);
    p->data = nullptr;
    p = p->right;
  }
}

// ---- Walks --------------------------------------------------------------------------

void collect(CNODE* p, bool ascending) {
  while (p) {
    collect(ascending ? p->left : p->right, ascending);
    walk_nodes.push_back(p);
    p = ascending ? p->right : p->left;
  }
}

// The frame of one walk: its own stop flag (the stop value is inherited),
// its deferral, and its segment of the node list. Everything is put back
// when the walk ends, also when a callback throws.
class walk_frame {
 public:
  walk_frame() : value_(stop_value), flag_(stop_flag), base_(walk_nodes.size()) {
    stop_flag = 0;
    cnode_defer_on();
  }
  ~walk_frame() {
    walk_nodes.resize(base_);
    cnode_defer_flush();
    stop_value = value_;
    stop_flag = flag_;
  }
  walk_frame(const walk_frame&) = delete;
  walk_frame& operator=(const walk_frame&) = delete;

  size_t base() const { return base_; }

 private:
  int value_;
  int flag_;
  size_t base_;
};

// Calls fn for the collected nodes from `from` on that are still linked;
// false when the walk was stopped.
template <class F>
bool visit_from(size_t from, F&& fn) {
  const size_t end = walk_nodes.size();
  for (size_t i = from; i < end; ++i) {
    CNODE* n = walk_nodes[i];  // re-read: nested walks may grow the list
    if (n->freed) continue;
    fn(n);
    if (stop_flag) return false;
  }
  return true;
}

void walk_dir(CNODE* root, cnode_walk_fn fn, void* context, bool ascending) {
  if (!root || !fn) return;
  walk_frame frame;
  collect(root, ascending);
  visit_from(frame.base(), [fn, context](CNODE* n) { fn(n, context); });
}

bool in_reach(int32_t key) { return key >= -CNODE_KEY_REACH && key <= CNODE_KEY_REACH; }

}  // namespace

// ---- The node pool -------------------------------------------------------------------

void cnode_pool_create(int budget) {
  if (node_pool) return;
  const int per_block = std::clamp(budget / static_cast<int>(sizeof(CNODE)), 1, BLK_MAX_RECORDS);
  node_pool = blk_create(static_cast<int>(sizeof(CNODE)), per_block);
  live_nodes = 0;
}

void cnode_pool_destroy() {
  ++change_count;
  defer_queue.clear();
  defer_depth = 0;
  blk_destroy(node_pool);
  node_pool = nullptr;
  live_nodes = 0;
}

CNODE* cnode_new() {
  if (!node_pool) {
    stat_message(kNoPool);
    fatal_error(kNoPool);
  }
  auto* n = static_cast<CNODE*>(blkget(node_pool));
  std::memset(n, 0, sizeof(CNODE));
  ++live_nodes;
  return n;
}

void cnode_free(CNODE* node) {
  if (!node || !node_pool || node->freed) return;
  ++change_count;
  if (defer_depth > 0) {
    node->freed = 1;
    defer_queue.push_back(node);
    return;
  }
  if (blk_free(node_pool, node) == 0) --live_nodes;
}

int64_t cnode_live() { return live_nodes; }

// ---- Deferred freeing --------------------------------------------------------------------

void cnode_defer_on() { ++defer_depth; }

void cnode_defer_flush() {
  if (defer_depth > 0) --defer_depth;
  if (defer_depth == 0) release_queue();
}

int cnode_defer_depth() { return defer_depth; }
int cnode_defer_count() { return static_cast<int>(defer_queue.size()); }

// ---- CNODE trees ------------------------------------------------------------------------

CNODE* cnode_insert(CNODE* root, CNODE* node) {
  insert_found = nullptr;
  if (!node) {
    insert_ok = 0;
    return root;
  }
  insert_ok = 1;
  bool grown = false;
  CNODE* top = insert_at(root, node, grown);
  if (insert_ok) ++change_count;
  return top;
}

int cnode_insert_ok() { return insert_ok; }
CNODE* cnode_insert_found() { return insert_found; }

CNODE* cnode_delete(CNODE* root, int32_t key) {
  deleted_data = nullptr;
  bool shrunk = false;
  return delete_at(root, key, shrunk);
}

void* cnode_deleted_data() { return deleted_data; }

CNODE* cnode_find(CNODE* root, int32_t key) {
  CNODE* p = root;
  while (p && p->key != key) p = key < p->key ? p->left : p->right;
  return p;
}

CNODE* cnode_find_le(CNODE* root, int32_t key) {
  CNODE* best = nullptr;
  int32_t best_key = -CNODE_KEY_REACH;
  for (CNODE* p = root; p;) {
    if (p->key == key) return p;
    if (p->key <= key && p->key >= best_key) {
      best = p;
      best_key = p->key;
    }
    p = key < p->key ? p->left : p->right;
  }
  return best;
}

CNODE* cnode_find_ge(CNODE* root, int32_t key) {
  CNODE* best = nullptr;
  int32_t best_key = CNODE_KEY_REACH;
  for (CNODE* p = root; p;) {
    if (p->key == key) return p;
    if (p->key >= key && p->key <= best_key) {
      best = p;
      best_key = p->key;
    }
    p = p->key < key ? p->right : p->left;
  }
  return best;
}

void cnode_walk(CNODE* root, cnode_walk_fn fn, void* context) { walk_dir(root, fn, context, true); }
void cnode_walk_reverse(CNODE* root, cnode_walk_fn fn, void* context) {
  walk_dir(root, fn, context, false);
}

int cnode_walk_set_stop(int value) {
  const int old = stop_value;
  stop_value = value;
  stop_flag = 0;
  return old;
}

int cnode_walk_stop() {
  stop_flag = stop_value;
  return stop_value;
}

// ---- Cursors ------------------------------------------------------------------------------

CNODE* cnode_cursor_le(cnode_cursor* c, CNODE* root, int32_t key) {
  // The floor is the last node of the search path with a key not above key
  // (and within reach): the path up to it is the path to it. The search goes
  // right from every such node, so each one met has a greater key than the
  // one before: the last one within reach is the floor.
  c->root = root;
  c->changes = change_count;
  c->depth = 0;
  int depth = 0, best = 0;
  for (CNODE* p = root; p && depth < cnode_cursor::DEPTH;) {
    c->path[depth++] = p;
    const int32_t k = p->key;
    if (k > key) {
      p = p->left;
      continue;
    }
    if (k == key) {
      best = depth;
      break;
    }
    if (k >= -CNODE_KEY_REACH) best = depth;
    p = p->right;
  }
  c->depth = best;
  return best ? c->path[best - 1] : nullptr;
}

CNODE* cnode_cursor_ge(cnode_cursor* c, CNODE* root, int32_t key) {
  // The mirror image: the search goes left from every node not below key,
  // so the last one within reach is the ceiling.
  c->root = root;
  c->changes = change_count;
  c->depth = 0;
  int depth = 0, best = 0;
  for (CNODE* p = root; p && depth < cnode_cursor::DEPTH;) {
    c->path[depth++] = p;
    const int32_t k = p->key;
    if (k < key) {
      p = p->right;
      continue;
    }
    if (k == key) {
      best = depth;
      break;
    }
    if (k <= CNODE_KEY_REACH) best = depth;
    p = p->left;
  }
  c->depth = best;
  return best ? c->path[best - 1] : nullptr;
}

void cnode_tree_free(CNODE* root) { free_nodes(root); }
void cnode_tree_free_data(CNODE* root, blk_pool* pool) { free_nodes_data(root, pool); }

// ---- tree2d --------------------------------------------------------------------------

CNODE* enter2d(CNODE* root, void* record, int32_t a, int32_t b) {
  if (!in_reach(a) || !in_reach(b)) {
    show_internal_error("point beyond 54000, enter2d");
    enter_ok = 0;
    return root;
  }
  CNODE* inner = cnode_new();
  inner->data = record;
  inner->key = b;
  CNODE* outer = cnode_find(root, a);
  if (!outer) {
    CNODE* fresh = cnode_new();
    fresh->key = a;
    fresh->data = inner;
    root = cnode_insert(root, fresh);
    enter_ok = cnode_insert_ok();
    if (enter_ok) return root;
    show_internal_error("error in finding edgenode, enter2d");
    outer = cnode_insert_found();
    cnode_free(fresh);
  }
  outer->data = cnode_insert(static_cast<CNODE*>(outer->data), inner);
  enter_ok = cnode_insert_ok();
  if (!enter_ok) cnode_free(inner);
  return root;
}

int enter2d_ok() { return enter_ok; }

CNODE* find2d(CNODE* root, int32_t a, int32_t b) {
  CNODE* outer = cnode_find(root, a);
  return outer ? cnode_find(static_cast<CNODE*>(outer->data), b) : nullptr;
}

void* find2d_data(CNODE* root, int32_t a, int32_t b) {
  CNODE* inner = find2d(root, a, b);
  return inner ? inner->data : nullptr;
}

CNODE* delete2d(CNODE* root, int32_t a, int32_t b) {
  CNODE* outer = cnode_find(root, a);
  if (!outer) {
    delete_ok = nullptr;
    return root;
  }
  // The new inner root goes back into the outer node before that node may be
  // removed: a query holding the outer node (its removal deferred) then sees
  // an empty line instead of the removed points.
  outer->data = cnode_delete(static_cast<CNODE*>(outer->data), b);
  delete_ok = cnode_deleted_data();
  if (!outer->data) root = cnode_delete(root, a);
  return root;
}

void* delete2d_ok() { return delete_ok; }

CNODE* free2d(CNODE* root, blk_pool* pool) {
  free_inner_trees(root, pool);
  free_nodes(root);
  return nullptr;
}

void walk2d(CNODE* root, walk2d_fn fn, void* context) {
  const int saved_break = break_setting;
  const int saved_zigzag = zigzag_setting;
  struct settings_restore {
    int brk, zig;
    ~settings_restore() {
      break_setting = brk;
      zigzag_setting = zig;
    }
  } restore{saved_break, saved_zigzag};
  if (!root || !fn) return;

  walk_frame frame;
  stop_value = saved_break;
  // The walks the callbacks start begin from the start settings.
  break_setting = 0;
  zigzag_setting = 1;
  bool ascending = true;
  collect(root, true);
  const size_t outer_end = walk_nodes.size();
  for (size_t i = frame.base(); i < outer_end; ++i) {
    CNODE* outer = walk_nodes[i];
    if (outer->freed) continue;
    if (saved_break && break_counter++ > 25) {
      break_counter = 0;
      if (abort_poll()) {
        cnode_walk_stop();
        break;
      }
    }
    const int32_t a = outer->key;
    const size_t inner_base = walk_nodes.size();
    collect(static_cast<CNODE*>(outer->data), ascending);
    const bool went_on = visit_from(inner_base, [fn, a, context](CNODE* n) { fn(a, n, context); });
    walk_nodes.resize(inner_base);
    if (!went_on) break;
    if (saved_zigzag) ascending = !ascending;
  }
}

int walk2d_set_break(int on) {
  const int old = break_setting;
  break_setting = on;
  return old;
}

int walk2d_set_zigzag(int on) {
  const int old = zigzag_setting;
  zigzag_setting = on;
  return old;
}

void cnode_state_reset() {
  if (node_pool) release_queue();
  ++change_count;
  defer_queue.clear();
  defer_queue.shrink_to_fit();
  defer_depth = 0;
  insert_ok = 0;
  insert_found = nullptr;
  deleted_data = nullptr;
  stop_value = 0;
  stop_flag = 0;
  walk_nodes.clear();
  walk_nodes.shrink_to_fit();
  enter_ok = 0;
  delete_ok = nullptr;
  break_setting = 0;
  zigzag_setting = 1;
  break_counter = 0;
}
