// The swap settings and the pin and gate exchanges.
#include "engine/edit/swap.h"

#include <cstdio>

#include "engine/db/cmp.h"
#include "engine/db/cmp_pads.h"
#include "engine/db/design.h"
#include "engine/db/layers.h"
#include "engine/db/nets.h"
#include "engine/db/pads.h"
#include "engine/edit/component_edit.h"
#include "engine/edit/edit_record.h"
#include "host/backlog.h"
#include "host/errors.h"
#include "libs/pelib/msgcat.h"

namespace {

constexpr uint32_t kDefaultIterations = 10;
uint32_t gate_iterations = kDefaultIterations;
uint32_t pin_iterations = kDefaultIterations;
uint64_t exchanges = 0;

constexpr int kBackannoGatesSwapped = 12;
constexpr int kBackannoPinsSwapped = 13;

// Exchanges the nets of two stored pads (the end of the edit record draws
// them again; `redraw` asks for nothing more).
void exchange_nets(pad_handle* a, pad_handle* b, bool redraw) {
  (void)redraw;
  const uint32_t na = a->pad->net, nb = b->pad->net;
  if (na == nb) return;
  pad_set_net(a, nb, LAYER_MASK_ALL);
  pad_set_net(b, na, LAYER_MASK_ALL);
}

void placement_aids_update() {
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
  if (!a || !b || !a->pad || !b->pad || !a->pad->cmp || !b->pad->cmp || obj_same(a, b)) return 0;
  if (ea.cls != eb.cls) {
    show_error(ERR_PIN_CLASSES_DIFFER);
    return 0;
  }
  edit_scope scope;
  exchange_nets(a, b, true);
  placement_aids_update();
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
  edit_scope scope;
  bool complete = true;
  for (int i = gate_a, j = gate_b; i < n && g[i].letter == g[gate_a].letter; ++i, ++j) {
    // The gates must match pin for pin, and both components have each pin.
    if (j >= n || g[j].letter != g[gate_b].letter) {
      complete = false;
      break;
    }
    pad_handle* pa = cmp_pin_pad(a, g[i].pin - 1);
    pad_handle* pb = cmp_pin_pad(b, g[j].pin - 1);
    if (pa && pb) exchange_nets(pa, pb, redraw != 0);
    pad_handle_free(pa);
    pad_handle_free(pb);
    if (!pa || !pb) {
      complete = false;
      break;
    }
  }
  if (!complete || swap_gate_size(type, gate_a) != swap_gate_size(type, gate_b)) {
    scope.rollback();
    show_error(ERR_SWAP_PIN_MISSING);
    swap_dvc_delete();
    return 0;
  }
  placement_aids_update();
  char la[2] = {g[gate_a].letter, 0}, lb[2] = {g[gate_b].letter, 0};
  backanno_log_entry(kBackannoGatesSwapped, a->name, la, b->name, lb);
  scope.commit();
  ++exchanges;
  return 1;
}

uint64_t swap_exchanges_made() { return exchanges; }

void swap_settings_reset() {
  gate_iterations = kDefaultIterations;
  pin_iterations = kDefaultIterations;
}
