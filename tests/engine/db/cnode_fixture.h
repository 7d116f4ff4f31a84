// Shared pieces of the coordinate-tree tests: the fixture (node pool, a
// fatal-error handler that throws, the scripted back end) and the AVL checker.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/db/cnode.h"
#include "libs/rtl/fatal.h"
#include "support/host/scripted_backend.h"

namespace zt {

struct fatal_called : std::runtime_error {
  using std::runtime_error::runtime_error;
};

inline void throw_fatal(const char* text) { throw fatal_called(text); }

// A fake record pointer, never dereferenced.
inline void* fake_data(uintptr_t serial) { return reinterpret_cast<void*>((serial + 1) << 4); }

class CnodeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cnode_state_reset();
    cnode_pool_destroy();
    cnode_pool_create(1024);
    old_fatal_ = fatal_handler_set(throw_fatal);
  }
  void TearDown() override {
    cnode_state_reset();
    cnode_pool_destroy();
    fatal_handler_set(old_fatal_);
  }

  // A node with a key and data, inserted; the insert must store it.
  CNODE* add(CNODE*& root, int32_t key, void* data) {
    CNODE* n = cnode_new();
    n->key = key;
    n->data = data;
    root = cnode_insert(root, n);
    EXPECT_EQ(cnode_insert_ok(), 1) << "key " << key;
    return n;
  }

  scripted_backend ui;

 private:
  fatal_handler_fn old_fatal_ = nullptr;
};

// Checks order, balance (= right height - left height, within -1..1) and
// collects the nodes in order. Returns the height; problems go to `why`.
inline int avl_height(const CNODE* p, int64_t lo, int64_t hi, std::vector<const CNODE*>& out,
                      std::string& why) {
  if (!p) return 0;
  if (p->key <= lo || p->key >= hi) why += "order broken at " + std::to_string(p->key) + "; ";
  const int hl = avl_height(p->left, lo, p->key, out, why);
  out.push_back(p);
  const int hr = avl_height(p->right, p->key, hi, out, why);
  if (p->balance != hr - hl)
    why += "balance of " + std::to_string(p->key) + " is " + std::to_string(p->balance) +
           ", heights differ by " + std::to_string(hr - hl) + "; ";
  if (hr - hl < -1 || hr - hl > 1) why += "unbalanced at " + std::to_string(p->key) + "; ";
  return 1 + (hl > hr ? hl : hr);
}

// The tree against the reference: the same keys, each held by the node that
// was inserted for it, with the data it was given. Empty when all is well.
struct ref_entry {
  CNODE* node;
  void* data;
};
inline std::string avl_problems(const CNODE* root, const std::map<int32_t, ref_entry>& ref) {
  std::vector<const CNODE*> nodes;
  std::string why;
  avl_height(root, INT64_MIN, INT64_MAX, nodes, why);
  if (nodes.size() != ref.size())
    why += "count " + std::to_string(nodes.size()) + " != " + std::to_string(ref.size()) + "; ";
  auto it = ref.begin();
  for (const CNODE* n : nodes) {
    if (it == ref.end()) break;
    if (n->key != it->first || n != it->second.node || n->data != it->second.data) {
      why += "node of key " + std::to_string(n->key) + " changed; ";
      break;
    }
    ++it;
  }
  return why;
}

}  // namespace zt
