// Coordinate trees: the balanced search tree every index of the design store
// is built from, and the two-level point tree made of such trees.
//
// CNODE trees are AVL trees keyed by a signed 32-bit integer. A tree is its
// root pointer; every operation that may change the shape returns the new
// root, which the caller stores. Nodes never change their key or their data:
// rotations and deletions relink nodes, so a node pointer a caller holds stays
// meaningful until that very node is freed. All nodes come from one record
// pool, created at engine start and destroyed at exit.
//
// Deferred freeing: while at least one deferral is open (cnode_defer_on, and
// every walk of this module), a node given to cnode_free is unlinked but kept
// on a queue and stays readable; the queue goes back to the pool when the
// outermost deferral ends. Deferrals nest with a depth counter, so an inner
// query's flush never frees nodes an outer query still holds.
//
// Walks survive removal: a walk visits the nodes that were in the tree when
// it began, in key order, and skips every node that was freed before its
// turn. A callback may therefore remove the node it was given, or any other
// node, from the tree being walked or from any other tree; nothing is visited
// twice, nothing still in the tree is skipped, and no freed node is read.
// Nodes inserted during a walk are not visited by it.
//
// Walks nest: a callback gets the caller's context argument, which holds
// whatever the walk works with, so a callback may start any other walk or
// query. Each walk has its own stop flag (cnode_walk_stop ends the innermost
// walk) and puts the stop value back when it ends; walk2d also puts back its
// settings, and the walk2d walks its callbacks start begin from the start
// settings (zigzag on, no break test), not from those of the walk they run
// in.
//
// The two-level point tree (tree2d) is keyed (a, b): the outer tree is keyed
// by a and the data of an outer node is the root of an inner tree keyed by b,
// whose nodes hold the records. An outer node exists only while its inner tree
// is non-empty; a point holds at most one record. A tree2d is its outer root.
//
// The floor and ceiling searches reach keys within +-54000 (every coordinate
// of the design lies within +-27000 and their sums and differences within
// +-54000): a key below -54000 is never found by cnode_find_le, a key above
// +54000 never by cnode_find_ge. enter2d therefore refuses points beyond that
// range. Plain trees accept every key (the net-number trees hold 65534 and
// 65535) and reach them with cnode_find and the walks.
#pragma once

#include <cstdint>

struct blk_pool;

struct CNODE {
  void* data;    // the record; for an outer node of a tree2d, its inner root
  CNODE* left;   // smaller keys
  CNODE* right;  // greater keys
  int32_t key;
  int16_t balance;  // height of the right subtree minus height of the left
  uint16_t freed;   // 1 once given to cnode_free while freeing is deferred
};

// The reach of the floor and ceiling searches, and of tree2d keys.
constexpr int32_t CNODE_KEY_REACH = 54000;

// ---- The node pool ---------------------------------------------------------------

// Creates the node pool with (budget / size of a node) nodes per block, kept
// within 1..254. The engine passes 1024. Does nothing while the pool lives.
void cnode_pool_create(int budget);
// Frees the pool with every node still in it; the deferred queue is dropped.
void cnode_pool_destroy();
// A zero-filled node. Without a pool: the status text "CNODE MEMORY HANDLER
// NOT INITIALIZED", then the program ends (fatal_error).
CNODE* cnode_new();
// Returns a node to the pool, or queues it while freeing is deferred. Null is
// ignored.
void cnode_free(CNODE* node);
// Nodes handed out by cnode_new and not yet returned to the pool (queued
// nodes count).
int64_t cnode_live();

// ---- Deferred freeing -------------------------------------------------------------

// Opens a deferral (depth + 1).
void cnode_defer_on();
// Closes a deferral (depth - 1). When the depth reaches 0, every queued node
// goes back to the pool and the queue length becomes 0. At depth 0 it only
// empties the queue.
void cnode_defer_flush();
// The number of open deferrals, and of nodes on the queue.
int cnode_defer_depth();
int cnode_defer_count();

// ---- CNODE trees ----------------------------------------------------------------

// Inserts a node whose key the caller has set. cnode_insert_ok() is 1 when it
// was stored, 0 when the tree held the key (or the node was null); then
// cnode_insert_found() is the node holding the key and the refused node stays
// the caller's, untouched.
CNODE* cnode_insert(CNODE* root, CNODE* node);
int cnode_insert_ok();
CNODE* cnode_insert_found();

// Unlinks and frees the node with the key; cnode_deleted_data() is its data,
// or null when no node had the key.
CNODE* cnode_delete(CNODE* root, int32_t key);
void* cnode_deleted_data();

// The node with exactly the key, or null.
CNODE* cnode_find(CNODE* root, int32_t key);
// The node with the greatest key not above key (keys below -54000 unseen).
CNODE* cnode_find_le(CNODE* root, int32_t key);
// The node with the least key not below key (keys above +54000 unseen).
CNODE* cnode_find_ge(CNODE* root, int32_t key);

// fn(node, context) for every node in ascending (descending) key order; the
// answer is ignored. The walk ends early when fn calls cnode_walk_stop while
// the stop value is non-zero.
using cnode_walk_fn = int (*)(CNODE* node, void* context);
void cnode_walk(CNODE* root, cnode_walk_fn fn, void* context);
void cnode_walk_reverse(CNODE* root, cnode_walk_fn fn, void* context);

// Sets the stop value and clears the stop flag; returns the previous value.
int cnode_walk_set_stop(int value);
// Sets the stop flag to the stop value and returns it: the walk in progress
// ends as soon as the callback that called this returns (when non-zero).
int cnode_walk_stop();

// ---- Cursors ------------------------------------------------------------------------

// Changes of shape of every CNODE tree since start: each node linked into a
// tree and each node freed (every unlink frees its node) counts one. While
// the count stays the same, no tree gained, lost or moved a node, so a node
// held and its neighbours in key order are what they were.
inline uint64_t cnode_change_count();

// A place in one tree: the path from the root down to a node, good while the
// change count is the one it was set at. Walks keep one per tree so that the
// next node in key order costs a step rather than a descent from the root,
// and find their place again by key once something changed.
struct cnode_cursor {
  static constexpr int DEPTH = 96;  // far above the height of any AVL tree that fits in memory
  CNODE* root = nullptr;
  CNODE* path[DEPTH];
  int depth = 0;  // 0: no node
  uint64_t changes = 0;
};

// Sets the cursor at the node cnode_find_le(root, key) (cnode_find_ge)
// returns, and returns it (null, and the cursor at no node, when none).
CNODE* cnode_cursor_le(cnode_cursor* cursor, CNODE* root, int32_t key);
CNODE* cnode_cursor_ge(cnode_cursor* cursor, CNODE* root, int32_t key);
// Whether the cursor is at a node and no tree changed since it was set.
inline bool cnode_cursor_valid(const cnode_cursor* cursor);
// From a valid cursor: the node with the next smaller (greater) key within
// the reach of the floor (ceiling) search, as cnode_find_le(root, key - 1)
// (cnode_find_ge(root, key + 1)) finds it; the cursor moves to it (to no
// node, with null, when there is none or the cursor is not valid).
// These three are defined inline below: the range walks take a step per line
// and per piece, millions of them in a routing run, and a call per step (and
// a second validity test inside the step) cost more than the step itself.
inline CNODE* cnode_cursor_prev(cnode_cursor* cursor);
inline CNODE* cnode_cursor_next(cnode_cursor* cursor);

// Frees every node (not the data).
void cnode_tree_free(CNODE* root);
// Frees every node and returns each non-null data to the pool, or to the
// heap (mem_free) when the pool is null.
void cnode_tree_free_data(CNODE* root, blk_pool* pool);

// ---- tree2d ------------------------------------------------------------------------

// Stores the record at (a, b). enter2d_ok() is 1 when stored, 0 when (a, b)
// already held a record or a key lies beyond +-54000 (the latter is an
// internal error); nothing changes then.
CNODE* enter2d(CNODE* root, void* record, int32_t a, int32_t b);
int enter2d_ok();
// The inner node at (a, b), or null; its record, or null.
CNODE* find2d(CNODE* root, int32_t a, int32_t b);
void* find2d_data(CNODE* root, int32_t a, int32_t b);
// Removes the point; delete2d_ok() is the record removed (null when (a, b)
// was empty). An outer node whose inner tree became empty gets the null root
// stored before it is removed.
CNODE* delete2d(CNODE* root, int32_t a, int32_t b);
void* delete2d_ok();
// Frees the whole tree; each record goes back to the pool, or to the heap
// when the pool is null. Returns null (the empty tree).
CNODE* free2d(CNODE* root, blk_pool* pool);

// fn(a, inner node, context) for every point: outer keys ascending; within
// one a the inner keys ascending, or alternately ascending and descending
// from one a to the next while zigzag is on. With the break setting on, the
// user break is polled at every 27th a value (counted across walks) and a
// break ends the walk; fn calling cnode_walk_stop ends it too. The answer of
// fn is ignored. Both settings are put back as they were when the walk began;
// while it runs they are the start settings, for the walks fn starts.
using walk2d_fn = int (*)(int32_t a, CNODE* node, void* context);
void walk2d(CNODE* root, walk2d_fn fn, void* context);
// Set the mode of the next walk2d; return the previous setting. Zigzag starts
// on, the break test off.
int walk2d_set_break(int on);
int walk2d_set_zigzag(int on);

// Puts the module back in its start state (for tests): results cleared, the
// deferred queue returned to the pool and its depth 0, stop value and flag 0,
// walk2d settings and its break counter back to their start values.
void cnode_state_reset();

// ---- Inline definitions ---------------------------------------------------------------

namespace cnode_detail {
// The change count (cnode_change_count); only cnode.cpp writes it.
extern uint64_t change_count;
}  // namespace cnode_detail

inline uint64_t cnode_change_count() { return cnode_detail::change_count; }

inline bool cnode_cursor_valid(const cnode_cursor* c) {
  return c->depth > 0 && c->changes == cnode_detail::change_count;
}

inline CNODE* cnode_cursor_prev(cnode_cursor* c) {
  if (!cnode_cursor_valid(c)) return nullptr;
  CNODE* n = c->path[c->depth - 1];
  const int32_t key = n->key;
  if (key <= -CNODE_KEY_REACH) {
    c->depth = 0;
    return nullptr;
  }
  if (n->left) {
    // The greatest key of the left subtree.
    for (n = n->left;; n = n->right) {
      if (c->depth == cnode_cursor::DEPTH) return cnode_cursor_le(c, c->root, key - 1);
      c->path[c->depth++] = n;
      if (!n->right) break;
    }
  } else {
    // Up to the first ancestor whose right subtree holds the node.
    for (;;) {
      CNODE* child = c->path[--c->depth];
      if (c->depth == 0) return nullptr;
      if (c->path[c->depth - 1]->right == child) break;
    }
  }
  CNODE* found = c->path[c->depth - 1];
  if (found->key < -CNODE_KEY_REACH) {
    c->depth = 0;
    return nullptr;
  }
  return found;
}

inline CNODE* cnode_cursor_next(cnode_cursor* c) {
  if (!cnode_cursor_valid(c)) return nullptr;
  CNODE* n = c->path[c->depth - 1];
  const int32_t key = n->key;
  if (key >= CNODE_KEY_REACH) {
    c->depth = 0;
    return nullptr;
  }
  if (n->right) {
    // The least key of the right subtree.
    for (n = n->right;; n = n->left) {
      if (c->depth == cnode_cursor::DEPTH) return cnode_cursor_ge(c, c->root, key + 1);
      c->path[c->depth++] = n;
      if (!n->left) break;
    }
  } else {
    // Up to the first ancestor whose left subtree holds the node.
    for (;;) {
      CNODE* child = c->path[--c->depth];
      if (c->depth == 0) return nullptr;
      if (c->path[c->depth - 1]->left == child) break;
    }
  }
  CNODE* found = c->path[c->depth - 1];
  if (found->key > CNODE_KEY_REACH) {
    c->depth = 0;
    return nullptr;
  }
  return found;
}
