#include "engine/db/nets.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/db/cnode.h"
#include "engine/db/conn_store.h"
#include "engine/db/design.h"
#include "engine/db/journal.h"
#include "host/errors.h"
#include "host/shell_hooks.h"
#include "libs/pelib/blk.h"
#include "libs/rtl/str.h"

blk_pool* net_pool = nullptr;
CNODE* net_index = nullptr;
uint32_t net_count = 0;

namespace {

const char* const kDoubleNet = " ** Error: Double net# **";
const char* const kTooManyNets = " ** Error: Too many nets **";
const char* const kNameTooLong = " ** Error: Net name too long **";

// Name -> the numbers of the nets with that name (the first 40 characters),
// ascending. The nameless nets are listed under "". Every entry matches its
// record's name: names change only through this module.
std::unordered_map<std::string, std::vector<uint32_t>> name_index;

std::string name_key(const char* name) { return std::string(name, strnlen(name, NET_NAME_MAX)); }

void index_add(const char* name, uint32_t number) {
  std::vector<uint32_t>& v = name_index[name_key(name)];
  v.insert(std::lower_bound(v.begin(), v.end(), number), number);
}

void index_remove(const char* name, uint32_t number) {
  auto it = name_index.find(name_key(name));
  if (it == name_index.end()) return;
  std::vector<uint32_t>& v = it->second;
  auto pos = std::lower_bound(v.begin(), v.end(), number);
  if (pos != v.end() && *pos == number) v.erase(pos);
  if (v.empty()) name_index.erase(it);
}

// The highest-numbered net whose name equals the key, or null.
net_rec* index_highest(const std::string& key) {
  auto it = name_index.find(key);
  if (it == name_index.end() || it->second.empty()) return nullptr;
  return net_by_number(it->second.back());
}

bool name_fits(const char* name) { return strnlen(name, NET_NAME_MAX + 1) <= NET_NAME_MAX; }

void reset_fields(net_rec* r) {
  r->min_x = r->max_x = r->min_y = r->max_y = NO_POINT;
  r->sum_x = r->sum_y = 0;
  r->pins = 0;
}

// One net_for_each: the caller's callback and its context.
struct net_walk_call {
  net_fn fn;
  void* context;
};
int each_node(CNODE* node, void* context) {
  const auto* w = static_cast<const net_walk_call*>(context);
  w->fn(static_cast<net_rec*>(node->data), static_cast<uint32_t>(node->key), w->context);
  return 0;
}

void free_connections(CNODE* node) {
  if (!node) return;
  free_connections(node->left);
  conn_list_free(&static_cast<net_rec*>(node->data)->conn);
  free_connections(node->right);
}

// The undo of a new number: the record leaves the index and the name index,
// the counter steps back and the record is freed.
void journal_inserted(net_rec* r) {
  if (!journal_on()) return;
  journal_undo(OBJ_NET, [r] {
    index_remove(r->name, r->number);
    net_index = cnode_delete(net_index, static_cast<int32_t>(r->number));
    if (net_count == r->number + 1) --net_count;
    conn_list_free(&r->conn);
    blk_free(net_pool, r);
  });
}

// The front end's document is marked modified: the one call of the
// design-changed hook.
void notify_front_end() { doc_set_modified(); }

}  // namespace

// ---- Net table ------------------------------------------------------------------------

void net_pool_create() {
  if (!net_pool) net_pool = blk_create(sizeof(net_rec), NET_RECS_PER_BLOCK);
}

void net_pool_destroy() {
  nets_clear();
  blk_destroy(net_pool);
  net_pool = nullptr;
}

net_rec* net_rec_alloc() {
  auto* r = static_cast<net_rec*>(blkget(net_pool));
  std::memset(r, 0, sizeof(*r));
  reset_fields(r);
  return r;
}

uint32_t net_insert(net_rec* record) {
  if (!record) return NO_NET;
  const char* error = nullptr;
  if (net_count > NET_NUMBER_MAX) {
    error = kTooManyNets;
  } else {
    CNODE* node = cnode_new();
    node->key = static_cast<int32_t>(net_count);
    node->data = record;
    net_index = cnode_insert(net_index, node);
    if (!cnode_insert_ok()) {
      cnode_free(node);
      error = kDoubleNet;
    }
  }
  if (error) {
    show_error_text(error, error_report::box);
    blk_free(net_pool, record);
    return NO_NET;
  }
  record->name[NET_NAME_MAX] = '\0';
  record->number = net_count++;
  index_add(record->name, record->number);
  journal_inserted(record);
  return record->number;
}

uint32_t net_new(const char* name, uint8_t flags) {
  if (!name) name = "";
  if (!name_fits(name)) {
    show_error_text(kNameTooLong, error_report::box);
    return NO_NET;
  }
  net_rec* r = index_highest("");
  if (r) {
    net_journal(r);
    index_remove("", r->number);
    str_copy(r->name, name);
    index_add(r->name, r->number);
    r->flags = flags;
    reset_fields(r);
    return r->number;
  }
  if (net_count > NET_NUMBER_MAX) {
    show_error_text(kTooManyNets, error_report::box);
    return NO_NET;
  }
  r = net_rec_alloc();
  str_copy(r->name, name);
  r->flags = flags;
  return net_insert(r);
}

bool net_name_valid(const char* name) {
  if (!name) return false;
  const size_t n = std::strlen(name);
  if (n == 0 || n > static_cast<size_t>(NET_NAME_MAX)) return false;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p)
    if (*p <= ' ' || *p == 127) return false;
  return true;
}

int net_name_set(uint32_t number, const char* name) {
  net_rec* r = net_by_number(number);
  if (!r) return 0;
  if (!name) name = "";
  if (!name_fits(name)) {
    show_error_text(kNameTooLong, error_report::box);
    return 0;
  }
  net_journal(r);
  index_remove(r->name, number);
  str_copy(r->name, name);
  index_add(r->name, number);
  return 1;
}

void net_journal(net_rec* r) {
  if (!journal_on() || !r) return;
  const net_rec old = *r;
  journal_undo(OBJ_NET, [r, old] {
    // The connection list is derived (rebuilt after every change) and stays.
    index_remove(r->name, r->number);
    conn_rec* conn = r->conn;
    *r = old;
    r->conn = conn;
    index_add(r->name, r->number);
  });
}

void net_flags_set(net_rec* r, uint8_t flags) {
  if (!r || r->flags == flags) return;
  net_journal(r);
  r->flags = flags;
}

int net_delete(uint32_t number) { return net_name_set(number, ""); }

void net_for_each(net_fn fn, void* context) {
  if (!fn) return;
  net_walk_call call{fn, context};
  cnode_walk(net_index, each_node, &call);
}

net_rec* net_by_number(uint32_t number) {
  if (number > NET_NUMBER_MAX) return nullptr;
  CNODE* n = cnode_find(net_index, static_cast<int32_t>(number));
  return n ? static_cast<net_rec*>(n->data) : nullptr;
}

net_rec* net_by_name(char* name) {
  if (!name) return nullptr;
  str_upper(name);
  return index_highest(name_key(name));
}

uint32_t net_num_by_name(char* name) {
  net_rec* r = net_by_name(name);
  return r ? r->number : NO_NET;
}

void nets_clear() {
  free_connections(net_index);
  if (net_index) cnode_tree_free_data(net_index, net_pool);
  net_index = nullptr;
  net_count = 0;
  name_index.clear();
  // A power plane names a net of the design that goes with them: no layer
  // keeps a plane of a net that no longer exists.
  for (uint32_t& n : plane_net) n = NO_NET;
}

void nets_reset() {
  // The nodes and records go with their pools when those are gone already.
  if (net_pool) {
    net_pool_destroy();
  } else {
    net_index = nullptr;
    net_count = 0;
    name_index.clear();
  }
}

// ---- Change notification ----------------------------------------------------------

void design_changed(uint32_t mask) {
  // Inside an edit record the change joins the record's mask; its commit
  // marks the design changed once.
  if (journal_on()) {
    journal_touch(mask);
    return;
  }
  design_modified = 1;
  notify_front_end();
  if (mask & OBJ_CONN_BITS) conn_dirty = 1;
}

// ---- Grid ------------------------------------------------------------------------------

int32_t grid_snap(int32_t v) {
  const int64_t g = grid_size;
  assert(g > 0);
  if (g <= 0) return v;
  const int64_t a = v < 0 ? -int64_t{v} : int64_t{v};
  const int64_t snapped = (2 * a + g) / (2 * g) * g;
  return static_cast<int32_t>(v < 0 ? -snapped : snapped);
}
