// The swap settings and the pin and gate exchanges.
#include "engine/edit/swap.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "engine/db/cmp.h"
#include "engine/db/cmp_pads.h"
#include "engine/db/design.h"
#include "engine/db/layers.h"
#include "engine/db/nets.h"
#include "engine/db/pads.h"
#include "engine/edit/component_edit.h"
#include "engine/edit/edit_record.h"
#include "engine/edit/swap_index.h"
#include "host/backlog.h"
#include "host/errors.h"
#include "libs/pelib/msgcat.h"

namespace {

// Holds the program-wide swap settings and carries out single pin and gate exchanges by trading
// the nets of pads. Callers find a swap type by alias, turn pins or letters into entry indexes
// with the lookups, and hand gate indexes to the gate exchange. Both exchanges note whether the
// net extents were exact, open an edit scope, trade nets while collecting the touched ones,
// refresh the placement aids, log the result and commit. The lent index and the exchange counter
// are state they share.
constexpr uint32_t kDefaultIterations = 10;
uint32_t gate_iterations = kDefaultIterations;
uint32_t pin_iterations = kDefaultIterations;
uint64_t exchanges = 0;

constexpr int kBackannoGatesSwapped = 12;
constexpr int kBackannoPinsSwapped = 13;

// Not owned: the lender must keep the index alive for as long as it is set here.
swap_pad_index* index_in_use = nullptr;

// Exchanges the nets of two stored pads (the end of the edit record draws
// them again; `redraw` asks for nothing more). The nets that changed are
// added to `touched`.
void exchange_nets(pad_handle* a, pad_handle* b, bool redraw, std::vector<uint32_t>* touched) {
  (void)redraw;
  // Both nets are read before either pad is written, since the first pad_set_net replaces the net
  // of `a`. Pads on equal nets add nothing to `touched`.
  const uint32_t na = a->pad->net, nb = b->pad->net;
  if (na == nb) return;
  touched->push_back(na);
  touched->push_back(nb);
  pad_set_net(a, nb, LAYER_MASK_ALL);
  pad_set_net(b, na, LAYER_MASK_ALL);
}

// After an exchange between the components: the lent index follows them,
// and when an extent of a touched net must be rebuilt (it was exact before,
// and a pin left it at its edge), only those nets' are, from the index.
void placement_aids_update(const cmp_rec* a, const cmp_rec* b, std::vector<uint32_t>& touched,
                           bool exact_before) {
  // An index whose walk order is out of date is left alone; pending extents are then left to
  // net_extents_refresh below.
  if (index_in_use && index_in_use->current()) {
    index_in_use->refresh(a);
    if (b != a) index_in_use->refresh(b);
    // If a rebuild was already pending before the exchange, nets outside `touched` may be out of
    // date too, and clearing the flag here would hide them.
    if (exact_before && net_extent_refresh_pending) {
      std::sort(touched.begin(), touched.end());
      touched.erase(std::unique(touched.begin(), touched.end()), touched.end());
      for (uint32_t net : touched) net_extent_rebuild(net, index_in_use->positions(net));
      net_extent_refresh_pending = 0;
    }
  }
  net_extents_refresh();
  force_vec_update();
  histo_update();
}

const char* pin_name(const pad_handle* h) {
  const char* n = pad_pin_name(h);
  return n ? n : "?";
}

}  // namespace

uint32_t swap_level_get() { return static_cast<uint32_t>(swap_level); }

void swap_level_set(uint32_t level) {
  // Setting the level already in force returns early, so it does not mark the design changed.
  if (level > 4 || static_cast<int32_t>(level) == swap_level) return;
  swap_level = static_cast<int32_t>(level);
  edit_settings_changed();
}

bool swap_pins_allowed() { return swap_level == 2 || swap_level == 3; }
bool swap_gates_allowed(bool internal) {
  return internal ? swap_level == 3 || swap_level == 4 : swap_level >= 1 && swap_level <= 4;
}

uint32_t swap_gate_iterations_get() { return gate_iterations; }
void swap_gate_iterations_set(uint32_t n) { gate_iterations = n; }
uint32_t swap_pin_iterations_get() { return pin_iterations; }
void swap_pin_iterations_set(uint32_t n) { pin_iterations = n; }

const swap_type* swap_type_find(const char* alias, const swap_types& types) {
  const std::string name = swap_alias_name(alias);
  if (name.empty()) return nullptr;
  for (const swap_type& t : types)
    if (t.name == name && t.groups) return &t;
  return nullptr;
}

int swap_group_of_pin(const swap_type& type, int pin_number, int* position) {
  const swap_groups& g = *type.groups;
  int first = 0;
  for (int i = 0; i < static_cast<int>(g.size()); ++i) {
    // A run of equal letters is one gate. With letters A A B B on pins 1 2 4 5, pin 5 matches at i
    // = 3 while `first` is 2, so the position is 1 and 2 is returned.
    if (i == 0 || g[i].letter != g[i - 1].letter) first = i;
    if (g[i].pin == pin_number) {
      if (position) *position = i - first;
      return first;
    }
  }
  return -1;
}

int swap_group_find(const swap_type& type, char letter) {
  const swap_groups& g = *type.groups;
  for (int i = 0; i < static_cast<int>(g.size()); ++i)
    if (g[i].letter == letter) return i;
  return -1;
}

// Counts the unbroken run from `first` onwards, so an index inside a gate gives only the entries
// left in it, and one at the end of the data gives 0.
int swap_gate_size(const swap_type& type, int first) {
  const swap_groups& g = *type.groups;
  int n = 0;
  while (first + n < static_cast<int>(g.size()) && g[first + n].letter == g[first].letter) ++n;
  return n;
}

bool swap_type_internal(const swap_type& type) {
  return type.groups && !type.groups->empty() && (*type.groups)[0].internal;
}

int pin_swap_apply(pad_handle* a, pad_handle* b, const swap_pin& ea, const swap_pin& eb) {
  // Pads without a component are refused because the index refresh and the log entry below need
  // both components.
  if (!a || !b || !a->pad || !b->pad || !a->pad->cmp || !b->pad->cmp || obj_same(a, b)) return 0;
  if (ea.cls != eb.cls) {
    show_error(ERR_PIN_CLASSES_DIFFER);
    return 0;
  }
  // Read before the nets change: afterwards, a rebuild this exchange caused could not be told from
  // one already waiting.
  const bool exact = net_extent_refresh_pending == 0;
  edit_scope scope;
  std::vector<uint32_t> touched;
  exchange_nets(a, b, true, &touched);
  placement_aids_update(a->pad->cmp, b->pad->cmp, touched, exact);
  backanno_log_entry(kBackannoPinsSwapped, a->pad->cmp->name, pin_name(a), b->pad->cmp->name,
                     pin_name(b));
  scope.commit();
  ++exchanges;
  return 1;
}

int gate_swap_apply(cmp_rec* a, const swap_type& type, int gate_a, cmp_rec* b, int gate_b,
                    int redraw) {
  if (!type.groups) return 0;
  const swap_groups& g = *type.groups;
  const int n = static_cast<int>(g.size());
  if (!a || !b || gate_a < 0 || gate_b < 0 || gate_a >= n || gate_b >= n) return 0;
  if (g[gate_a].internal && a != b) {
    show_internal_error("illegal external swap");
    return 0;
  }
  if (a == b && gate_a == gate_b) return 0;
  const bool exact = net_extent_refresh_pending == 0;
  edit_scope scope;
  std::vector<uint32_t> touched;
  bool complete = true;
  // Both gates are walked in step by entry index. With letters A A B B, gates 0 and 2 pair entries
  // 0 with 2 and 1 with 3, and the loop ends when i reaches the B run.
  for (int i = gate_a, j = gate_b; i < n && g[i].letter == g[gate_a].letter; ++i, ++j) {
    // The gates must match pin for pin, and both components have each pin.
    if (j >= n || g[j].letter != g[gate_b].letter) {
      complete = false;
      break;
    }
    pad_handle* pa = cmp_pin_pad(a, g[i].pin - 1);
    pad_handle* pb = cmp_pin_pad(b, g[j].pin - 1);
    if (pa && pb) exchange_nets(pa, pb, redraw != 0, &touched);
    // Both handles are released before the check for a missing pin, so that leaving the loop does
    // not leak the one that was found.
    pad_handle_free(pa);
    pad_handle_free(pb);
    if (!pa || !pb) {
      complete = false;
      break;
    }
  }
  // The loop ends with gate a, so a longer gate b gets through it: sizes 2 and 3 pair two pins and
  // leave `complete` true. Comparing the sizes catches that.
  if (!complete || swap_gate_size(type, gate_a) != swap_gate_size(type, gate_b)) {
    // Pairs ahead of the failing one have already traded nets, so the record is undone. The lent
    // index has not been refreshed yet and still holds the old nets.
    scope.rollback();
    show_error(ERR_SWAP_PIN_MISSING);
    swap_dvc_delete();
    return 0;
  }
  placement_aids_update(a, b, touched, exact);
  char la[2] = {g[gate_a].letter, 0}, lb[2] = {g[gate_b].letter, 0};
  backanno_log_entry(kBackannoGatesSwapped, a->name, la, b->name, lb);
  scope.commit();
  // Counted after the commit, so a refused or rolled back exchange leaves the number as it was.
  ++exchanges;
  return 1;
}

uint64_t swap_exchanges_made() { return exchanges; }

void swap_index_use(swap_pad_index* index) { index_in_use = index; }
swap_pad_index* swap_index_in_use() { return index_in_use; }

void swap_settings_reset() {
  gate_iterations = kDefaultIterations;
  pin_iterations = kDefaultIterations;
  index_in_use = nullptr;
}
