// The automatic swap run: gate and pin optimisation.
#include "engine/edit/swap_opt.h"

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "engine/db/cmp.h"
#include "engine/db/cmp_pads.h"
#include "engine/db/nets.h"
#include "engine/db/pads.h"
#include "engine/edit/swap.h"
#include "host/errors.h"
#include "host/pump.h"
#include "host/status.h"
#include "libs/pelib/msgcat.h"

namespace {

struct point {
  int64_t x = 0, y = 0;
};

int64_t manhattan(const point& a, const point& b) {
  return std::llabs(a.x - b.x) + std::llabs(a.y - b.y);
}

// The component pads of every net, for the nearest-pad and centre lookups.
class net_pins {
 public:
  net_pins() {
    pad_for_each(
        [](pad_handle* h, void* p) {
          if (h->pad && h->pad->cmp && h->pad->net != NO_NET)
            (*static_cast<std::map<uint32_t, std::vector<point>>*>(p))[h->pad->net].push_back(
                {h->x, h->y});
          return 1;
        },
        &pins_);
  }
  // The nearest other pad of the net (the position itself when none).
  point nearest(uint32_t net, const point& at) const {
    point best = at;
    int64_t best_d = INT64_MAX;
    auto it = pins_.find(net);
    if (net == NO_NET || it == pins_.end()) return at;
    for (const point& q : it->second) {
      if (q.x == at.x && q.y == at.y) continue;
      const int64_t d = manhattan(q, at);
      if (d < best_d) {
        best_d = d;
        best = q;
      }
    }
    return best;
  }
  // The mean of the net's pins; false without pins.
  bool centre(uint32_t net, point* c) const {
    auto it = pins_.find(net);
    if (it == pins_.end() || it->second.empty()) return false;
    point s;
    for (const point& q : it->second) {
      s.x += q.x;
      s.y += q.y;
    }
    const int64_t n = static_cast<int64_t>(it->second.size());
    *c = {s.x / n, s.y / n};
    return true;
  }

 private:
  std::map<uint32_t, std::vector<point>> pins_;
};

// One gate of one component with its pins and its force vector.
struct gate_rec {
  cmp_rec* cmp = nullptr;
  int first = 0;  // its first entry in the type's data
  std::vector<uint32_t> nets;
  std::vector<point> pos;
  point start, end;
};

enum class target { centres, halfway, nearest };

// Every gate of the type's components (of one component when given) with
// all its pins on the component.
std::vector<gate_rec> gates_of(const swap_type& type) {
  struct ctx_t {
    const swap_type* type;
    std::vector<gate_rec> gates;
  } ctx{&type, {}};
  for_each_component(
      [](cmp_rec* c, void* p) {
        ctx_t& x = *static_cast<ctx_t*>(p);
        if (swap_alias_name(c->alias) != x.type->name) return;
        const swap_groups& g = *x.type->groups;
        for (size_t i = 0; i < g.size();) {
          const int size = swap_gate_size(*x.type, static_cast<int>(i));
          gate_rec r;
          r.cmp = c;
          r.first = static_cast<int>(i);
          bool whole = true;
          for (int k = 0; k < size; ++k) {
            pad_handle* h = cmp_pin_pad(c, g[i + k].pin - 1);
            if (!h) {
              whole = false;
            } else {
              r.nets.push_back(h->pad->net);
              r.pos.push_back({h->x, h->y});
            }
            pad_handle_free(h);
          }
          if (whole && size > 0) x.gates.push_back(std::move(r));
          i += static_cast<size_t>(size);
        }
      },
      &ctx);
  return ctx.gates;
}

void vectors(std::vector<gate_rec>& gates, const net_pins& pins, target t) {
  for (gate_rec& g : gates) {
    point centre, sum;
    for (const point& q : g.pos) {
      centre.x += q.x;
      centre.y += q.y;
    }
    const int64_t n = static_cast<int64_t>(g.pos.size());
    centre = {centre.x / n, centre.y / n};
    int64_t count = 0;
    for (size_t k = 0; k < g.pos.size(); ++k) {
      if (g.nets[k] == NO_NET) continue;
      const point near = pins.nearest(g.nets[k], g.pos[k]);
      point c = near;
      if (t != target::nearest && !pins.centre(g.nets[k], &c)) c = near;
      point aim = t == target::centres   ? c
                  : t == target::nearest ? near
                                         : point{(c.x + near.x) / 2, (c.y + near.y) / 2};
      sum.x += aim.x;
      sum.y += aim.y;
      ++count;
    }
    g.start = centre;
    g.end = count ? point{sum.x / count, sum.y / count} : centre;
  }
}

// Exchanges gate `i` with the gate that shortens the vectors most, when the
// placement score does not get worse. The score's decrease.
int64_t gate_swap_try(std::vector<gate_rec>& gates, size_t i, const swap_type& type) {
  const gate_rec& g1 = gates[i];
  const bool internal = swap_type_internal(type);
  const bool g1_net = g1.nets[0] != NO_NET;
  const int64_t l1 = g1_net ? manhattan(g1.start, g1.end) : 0;
  int64_t best = 0;
  size_t best_j = gates.size();
  for (size_t j = 0; j < gates.size(); ++j) {
    const gate_rec& g2 = gates[j];
    if (j == i || (internal && g2.cmp != g1.cmp)) continue;
    if (swap_gate_size(type, g1.first) != swap_gate_size(type, g2.first)) continue;
    const bool g2_net = g2.nets[0] != NO_NET;
    const int64_t l2 = g2_net ? manhattan(g2.start, g2.end) : 0;
    const int64_t cross =
        (g1_net ? manhattan(g2.start, g1.end) : 0) + (g2_net ? manhattan(g1.start, g2.end) : 0);
    const int64_t gain = l1 + l2 - cross;
    if (gain > best) {
      best = gain;
      best_j = j;
    }
  }
  if (best_j == gates.size()) return 0;
  gate_rec& g2 = gates[best_j];
  const int64_t s0 = place_score();
  if (!gate_swap_apply(g1.cmp, type, g1.first, g2.cmp, g2.first, 1)) return 0;
  const int64_t s1 = place_score();
  if (s1 > s0) {
    gate_swap_apply(g1.cmp, type, g1.first, g2.cmp, g2.first, 1);
    return 0;
  }
  std::swap(gates[i].nets, g2.nets);
  return s0 - s1;
}

bool type_takes_part(const swap_type& t) { return swap_gates_allowed(swap_type_internal(t)); }

void show_gain(int64_t gain, int64_t start, int col) {
  if (start == 0) return;
  const int64_t hundredths = gain * 10000 / start;
  stat_printf(0, col, "%5ld.%02ld%% ", static_cast<long>(hundredths / 100),
              static_cast<long>(std::llabs(hundredths % 100)));
}

}  // namespace

int64_t gate_swap_optimise(const swap_types& types, uint32_t iterations) {
  const int64_t start = place_score();
  const std::string phase = message_text(MSG_GATE_SWAP_PHASE);
  const std::string iter = message_text(MSG_GATE_SWAP_ITERATION);
  const std::string gain_label = message_text(MSG_SWAP_GAIN);
  const int iter_col = static_cast<int>(phase.size()) + 4;
  const int gain_col = iter_col + static_cast<int>(iter.size()) + 10;
  stat_clear_row(0);
  stat_printf(0, 0, "%s", phase.c_str());
  stat_printf(0, iter_col, "%s", iter.c_str());
  stat_printf(0, gain_col, "%s", gain_label.c_str());
  int64_t total = 0;
  bool stop = false;
  bool changed = true;
  for (uint32_t round = 1; round <= iterations && changed && !stop; ++round) {
    stat_printf(0, iter_col + static_cast<int>(iter.size()) + 1, "%3u", round);
    const int64_t before = total;
    static const char kLetters[] = {'A', 'B', 'C'};
    const target kTargets[] = {target::centres, target::halfway, target::nearest};
    for (int p = 0; p < 3 && !stop; ++p) {
      stat_printf(0, static_cast<int>(phase.size()) + 1, "%c", kLetters[p]);
      for (const swap_type& t : types) {
        if (stop) break;
        if (!t.groups || !type_takes_part(t)) continue;
        std::vector<gate_rec> gates = gates_of(t);
        for (size_t i = 0; i < gates.size() && !stop; ++i) {
          {
            const net_pins pins;
            vectors(gates, pins, kTargets[p]);
          }
          total += gate_swap_try(gates, i, t);
          if (abort_poll()) stop = true;
        }
      }
    }
    changed = total != before;
    show_gain(total, start, gain_col + static_cast<int>(gain_label.size()) + 1);
  }
  return total;
}

int64_t pin_swap_optimise(const swap_types& types, uint32_t iterations) {
  const int64_t start = place_score();
  const std::string title = message_text(MSG_PIN_SWAP_OPTIMISATION);
  const std::string iter = message_text(MSG_PIN_SWAP_ITERATION);
  const int iter_col = static_cast<int>(title.size()) + 4;
  stat_clear_row(0);
  stat_printf(0, 0, "%s", title.c_str());
  stat_printf(0, iter_col, "%s", iter.c_str());
  bool changed = true;
  bool stop = false;
  for (uint32_t round = 1; round <= iterations && changed && !stop; ++round) {
    stat_printf(0, iter_col + static_cast<int>(iter.size()) + 1, "%3u", round);
    changed = false;
    for (const swap_type& t : types) {
      if (stop || !t.groups) continue;
      const swap_groups& g = *t.groups;
      struct ctx_t {
        const swap_type* t;
        std::vector<cmp_rec*> cmps;
      } ctx{&t, {}};
      for_each_component(
          [](cmp_rec* c, void* p) {
            ctx_t& x = *static_cast<ctx_t*>(p);
            if (swap_alias_name(c->alias) == x.t->name) x.cmps.push_back(c);
          },
          &ctx);
      for (cmp_rec* c : ctx.cmps) {
        for (size_t a = 0; a < g.size() && !stop; ++a) {
          const int first = swap_group_of_pin(t, g[a].pin, nullptr);
          const int size = swap_gate_size(t, first);
          pad_handle* pa = cmp_pin_pad(c, g[a].pin - 1);
          if (!pa) continue;
          const net_pins pins;
          const point at{pa->x, pa->y};
          const uint32_t na = pa->pad->net;
          const point near_a = pins.nearest(na, at);
          const int64_t la = na != NO_NET ? manhattan(at, near_a) : 0;
          int64_t best = 0;
          int best_b = -1;
          for (int k = first; k < first + size; ++k) {
            if (static_cast<size_t>(k) == a || g[k].cls != g[a].cls) continue;
            pad_handle* pb = cmp_pin_pad(c, g[k].pin - 1);
            if (pb && pb->pad->net != na) {
              const point bt{pb->x, pb->y};
              const uint32_t nb = pb->pad->net;
              const point near_b = pins.nearest(nb, bt);
              const int64_t lb = nb != NO_NET ? manhattan(bt, near_b) : 0;
              const int64_t la2 = nb != NO_NET ? manhattan(at, near_b) : 0;
              const int64_t lb2 = na != NO_NET ? manhattan(bt, near_a) : 0;
              const int64_t gain = la + lb - (la2 + lb2);
              if (gain > best) {
                best = gain;
                best_b = k;
              }
            }
            pad_handle_free(pb);
          }
          if (best_b >= 0) {
            pad_handle* pb = cmp_pin_pad(c, g[best_b].pin - 1);
            if (pin_swap_apply(pa, pb, g[a], g[best_b])) changed = true;
            pad_handle_free(pb);
          }
          pad_handle_free(pa);
          if (abort_poll()) stop = true;
        }
      }
    }
  }
  const int64_t gain = start - place_score();
  show_gain(gain, start, iter_col + static_cast<int>(iter.size()) + 6);
  return gain;
}

int64_t swap_optimise(const swap_types& types) {
  if (swap_level_get() == 0) {
    show_error(ERR_SWAP_OFF);
    return 0;
  }
  const int64_t start = place_score();
  abort_poll();
  gate_swap_optimise(types, swap_gate_iterations_get());
  if (swap_pin_iterations_get() != 0 && swap_pins_allowed())
    pin_swap_optimise(types, swap_pin_iterations_get());
  abort_poll();
  return start - place_score();
}
