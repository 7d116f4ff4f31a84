/*
 * Keeps the pad marks of one net on the screen and finds that net's pads nearest to a reference
 * point. highl_net moves the marks and, in the modes beyond marks only, collects the pad positions
 * in a tree; highl_dist_build copies them into an array sorted by distance, and highl_nth_pad
 * searches that array. The requested net has to be set before the pad walk and the built net after
 * it, since collecting compares the two.
 */
#include "engine/disp/highl.h"

#include <algorithm>
#include <cstdint>

#include "engine/db/cnode.h"
#include "engine/db/design.h"
#include "engine/db/pads.h"
#include "engine/db/tech.h"
#include "engine/disp/rats.h"
#include "host/status.h"
#include "libs/rtl/basetypes.h"
#include "libs/rtl/mem.h"

namespace {

// These three can differ: the net last marked, the net whose pads are in the tree, and the net
// last asked for.
uint32_t marked_net = NO_NET;
uint32_t built_net = NO_NET;
uint32_t requested_net = NO_NET;
int requested_mode = HIGHL_MARKS;

// The built net's pad positions (keys only) and their count.
CNODE* pad_points = nullptr;
int pad_count = 0;

// The distance array, the count and address it was made for, and the
// reference point.
highl_dist* dist_array = nullptr;
int dist_made_count = 0;
const highl_dist* dist_made_address = nullptr;
int32_t ref_x = 0, ref_y = 0;

void collect(const pad_handle* h) {
  // When the tree already holds this net's pads, adding them again would upset the count.
  if (requested_net == built_net || requested_net == NO_NET) return;
  if (h->pad->net != requested_net) return;
  pad_points = enter2d(pad_points, nullptr, h->x, h->y);
  // Counts only what the tree took, since the array is sized by this count.
  if (enter2d_ok()) ++pad_count;
}

bool is_net(uint32_t net) { return net != NO_NET && net != ANY_NET; }

// The walk of step 3a: marks off and on, pads collected.
struct mark_walk {
  uint32_t old_net;
  uint32_t new_net;
  bool collect;
};

int mark_visit(pad_handle* h, void* context) {
  const auto* w = static_cast<const mark_walk*>(context);
  if (!h->pad->cmp) return 0;  // a via
  if (is_net(w->old_net) && h->pad->net == w->old_net) rat_pad_mark_draw(h, 0, 2);
  if (is_net(w->new_net) && h->pad->net == w->new_net) rat_pad_mark_draw(h, 0, 0);
  if (w->collect) collect(h);
  return 0;
}

int collect_visit(pad_handle* h, void*) {
  if (h->pad->cmp) collect(h);
  return 0;
}

// The tree walk of highl_dist_build; the context is the next index to fill.
int fill_visit(int32_t a, CNODE* node, void* context) {
  int& fill_index = *static_cast<int*>(context);
  if (fill_index >= dist_made_count) {
    stat_message("\n\rMore pins than specified\n\r");
    return 0;
  }
  const int64_t dx = static_cast<int64_t>(ref_x) - a;
  const int64_t dy = static_cast<int64_t>(ref_y) - node->key;
  dist_array[fill_index++] = {a, node->key, dx * dx + dy * dy, HIGHL_UNKNOWN};
  return 0;
}

void free_array() {
  mem_free(dist_array);
  dist_array = nullptr;
  dist_made_address = nullptr;
  dist_made_count = 0;
}

// The state of the pad at an entry's position, found now.
void entry_state(highl_dist& e) {
  pad_handle* h = pad_at(e.x, e.y);
  if (!h) {
    // A lost pad stays unknown and is looked up again at the next search.
    stat_message("pad % d %d lost\n\r", e.x, e.y);
    return;
  }
  e.state = rat_pad_connected(h) ? HIGHL_CONNECTED : HIGHL_UNCONNECTED;
  pad_handle_free(h);
}

}  // namespace

void highl_net(uint32_t net, int mode, int32_t x, int32_t y) {
  if (net != built_net && mode != HIGHL_MARKS) highl_clear();
  requested_net = net;
  requested_mode = mode;
  if (net != ANY_NET) {
    if (net != marked_net && highlight_pins_get()) {
      mark_walk w{marked_net, net, mode != HIGHL_MARKS};
      // One walk takes the old marks off, puts the new ones on and collects; the second walk
      // serves when the marks need no change.
      pad_for_each(mark_visit, &w);
    } else if (mode != HIGHL_MARKS && built_net != net) {
      pad_for_each(collect_visit, nullptr);
    }
  }
  if (mode != HIGHL_MARKS) {
    // Runs even for the same net, because the reference point may have moved.
    highl_dist_build(x, y);
    built_net = net;
  }
  marked_net = requested_net;
}

// The marks on the screen and the marked net stay as they are.
void highl_clear() {
  free_array();
  pad_points = free2d(pad_points, nullptr);
  pad_count = 0;
  built_net = NO_NET;
}

void highl_dist_build(int32_t x, int32_t y) {
  if (!dist_array || dist_made_count != pad_count || dist_made_address != dist_array) {
    if (dist_array) {
      const uint64_t remembered = reinterpret_cast<uintptr_t>(dist_made_address);
      const uint64_t current = reinterpret_cast<uintptr_t>(dist_array);
      const int remembered_count = dist_made_count;
      free_array();
      stat_message("internal error occured, da %lx, distarray %lx, all %d, npc %d\n\r", remembered,
                   current, remembered_count, pad_count);
    }
    if (pad_count > 0) {
      dist_array = static_cast<highl_dist*>(
          mem_alloc(__FILE__, __LINE__, sizeof(highl_dist) * static_cast<size_t>(pad_count)));
      dist_made_count = pad_count;
      dist_made_address = dist_array;
    }
  }
  ref_x = x;
  ref_y = y;
  if (!dist_array) return;
  int fill_index = 0;
  // The walk settings are shared, so the old values are put back afterwards.
  const int old_zigzag = walk2d_set_zigzag(0);
  const int old_break = walk2d_set_break(0);
  walk2d(pad_points, fill_visit, &fill_index);
  walk2d_set_break(old_break);
  walk2d_set_zigzag(old_zigzag);
  // Entries the tree did not fill (none while count and tree agree) stay at
  // their zero fill.
  std::stable_sort(dist_array, dist_array + dist_made_count,
                   [](const highl_dist& a, const highl_dist& b) { return a.dist < b.dist; });
}

int highl_nth_pad(int32_t* x, int32_t* y, int n) {
  *x = NO_POINT;
  *y = NO_POINT;
  if (!dist_array || n < 0 || n > 1 || n >= dist_made_count) return 0;
  // Pads within half the grid, but at least 20 units, count as the reference itself: grid 41 gives
  // 20, grid 100 gives 50.
  const int32_t r = ((grid_size & ~1) <= 40) ? 20 : (grid_size >> 1);
  const int64_t r2 = static_cast<int64_t>(r) * r;
  int matched = 0;
  for (int i = 0; i < dist_made_count; ++i) {
    highl_dist& e = dist_array[i];
    // States are looked up only when a search gets here and then kept until the next build.
    if (e.dist != 0 && e.state == HIGHL_UNKNOWN) entry_state(e);
    // The mode is compared with the state directly, so the two sets of values have to agree.
    if (e.dist > r2 && e.state == requested_mode) {
      if (matched == n) {
        *x = e.x;
        *y = e.y;
        return 1;
      }
      ++matched;
    }
  }
  // Only when no connected pad was found: the nearest pads not known as connected are offered
  // instead. One match with n at 1 gives 0 without this.
  if (matched == 0 && requested_mode == HIGHL_WANT_CONNECTED) {
    for (int i = 0; i < dist_made_count; ++i) {
      const highl_dist& e = dist_array[i];
      if (e.dist > r2 && e.state != HIGHL_CONNECTED) {
        if (matched == n) {
          *x = e.x;
          *y = e.y;
          return 1;
        }
        ++matched;
      }
    }
  }
  return 0;
}

uint32_t highl_marked_net() { return marked_net; }
uint32_t highl_built_net() { return built_net; }
uint32_t highl_requested_net() { return requested_net; }
int highl_requested_mode() { return requested_mode; }
int highl_pad_count() { return pad_count; }

const highl_dist* highl_dist_array(int* count) {
  // The array stays owned here; a later build, clear or reset may free it.
  if (count) *count = dist_array ? dist_made_count : 0;
  return dist_array;
}

void highl_reset() {
  mem_free(dist_array);
  dist_array = nullptr;
  dist_made_address = nullptr;
  dist_made_count = 0;
  // The tree's nodes belong to the node pool, which the engine reset
  // destroys after this.
  pad_points = nullptr;
  pad_count = 0;
  marked_net = NO_NET;
  built_net = NO_NET;
  requested_net = NO_NET;
  requested_mode = HIGHL_MARKS;
  ref_x = ref_y = 0;
}
