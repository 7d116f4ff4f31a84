// The automatic swap run: gate and pin optimisation.
#include "engine/edit/swap_opt.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/db/cmp.h"
#include "engine/db/cmp_pads.h"
#include "engine/db/nets.h"
#include "engine/db/pads.h"
#include "engine/edit/swap.h"
#include "engine/edit/swap_index.h"
#include "host/backlog.h"
#include "host/errors.h"
#include "host/pump.h"
#include "host/status.h"
#include "libs/pelib/msgcat.h"

namespace {

using point = swap_point;

// One gate of one component with its pins and its force vector.
struct gate_rec {
  cmp_rec* cmp = nullptr;
  int first = 0;  // its first entry in the type's data
  int size = 0;   // its entries
  std::vector<uint32_t> nets;
  std::vector<point> pos;
  point start, end;
  bool stale = true;  // its vector must be computed (again)
};

enum class target { centres, halfway, nearest };

// The phase's index lent to the exchanges while it runs.
struct index_lent {
  swap_pad_index* before;
  explicit index_lent(swap_pad_index* index) : before(swap_index_in_use()) {
    swap_index_use(index);
  }
  ~index_lent() { swap_index_use(before); }
  index_lent(const index_lent&) = delete;
  index_lent& operator=(const index_lent&) = delete;
};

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
          r.size = size;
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

// The gate's force vector: from the centre of its pins to the mean of
// where its pins' nets pull them (the nets' centres, their nearest pads or
// halfway between).
void vector_of(gate_rec& g, const swap_pad_index& pins, target t) {
  point centre, sum;
  for (const point& q : g.pos) {
    centre.x += q.x;
    centre.y += q.y;
  }
  const auto n = static_cast<int64_t>(g.pos.size());
  centre = {centre.x / n, centre.y / n};
  int64_t count = 0;
  for (size_t k = 0; k < g.pos.size(); ++k) {
    if (g.nets[k] == NO_NET) continue;
    const point near = pins.nearest(g.nets[k], g.pos[k]);
    point c = near;
    if (t != target::nearest && !pins.centre(g.nets[k], &c)) c = near;
    const point aim = t == target::centres   ? c
                      : t == target::nearest ? near
                                             : point{(c.x + near.x) / 2, (c.y + near.y) / 2};
    sum.x += aim.x;
    sum.y += aim.y;
    ++count;
  }
  g.start = centre;
  g.end = count ? point{sum.x / count, sum.y / count} : centre;
  g.stale = false;
}

// After an exchange: the gates with a pin on a net that gained or lost a
// pad pull elsewhere now.
void mark_stale(std::vector<gate_rec>& gates, std::vector<uint32_t>& changed) {
  if (changed.empty()) return;
  std::sort(changed.begin(), changed.end());
  changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
  for (gate_rec& g : gates) {
    if (g.stale) continue;
    for (uint32_t n : g.nets)
      if (std::binary_search(changed.begin(), changed.end(), n)) {
        g.stale = true;
        break;
      }
  }
  changed.clear();
}

// Exchanges gate `i` with the gate that shortens the vectors most, when the
// placement score does not get worse. The score's decrease.
int64_t gate_swap_try(std::vector<gate_rec>& gates, size_t i, const swap_type& type, int64_t* score,
                      std::vector<uint32_t>* changed) {
  const gate_rec& g1 = gates[i];
  const bool internal = swap_type_internal(type);
  const bool g1_net = g1.nets[0] != NO_NET;
  const int64_t l1 = g1_net ? swap_distance(g1.start, g1.end) : 0;
  int64_t best = 0;
  size_t best_j = gates.size();
  for (size_t j = 0; j < gates.size(); ++j) {
    const gate_rec& g2 = gates[j];
    if (j == i || (internal && g2.cmp != g1.cmp)) continue;
    if (g1.size != g2.size) continue;
    const bool g2_net = g2.nets[0] != NO_NET;
    const int64_t l2 = g2_net ? swap_distance(g2.start, g2.end) : 0;
    const int64_t cross = (g1_net ? swap_distance(g2.start, g1.end) : 0) +
                          (g2_net ? swap_distance(g1.start, g2.end) : 0);
    const int64_t gain = l1 + l2 - cross;
    if (gain > best) {
      best = gain;
      best_j = j;
    }
  }
  if (best_j == gates.size()) return 0;
  gate_rec& g2 = gates[best_j];
  // The nets whose pads the exchange moves: those of the two gates (the
  // exchange keeps the lent index current). Only their parts of the
  // placement score change.
  std::vector<uint32_t> touched(g1.nets);
  touched.insert(touched.end(), g2.nets.begin(), g2.nets.end());
  std::sort(touched.begin(), touched.end());
  touched.erase(std::unique(touched.begin(), touched.end()), touched.end());
  auto part = [&touched] {
    int64_t sum = 0;
    for (uint32_t n : touched) sum += place_score_of_net(n);
    return sum;
  };
  const int64_t s0 = *score;
  const int64_t before = part();
  if (!gate_swap_apply(g1.cmp, type, g1.first, g2.cmp, g2.first, 1)) return 0;
  changed->insert(changed->end(), touched.begin(), touched.end());
  const int64_t s1 = s0 - before + part();
  if (s1 > s0) {
    gate_swap_apply(g1.cmp, type, g1.first, g2.cmp, g2.first, 1);
    return 0;
  }
  *score = s1;
  std::swap(gates[i].nets, g2.nets);
  return s0 - s1;
}

bool type_takes_part(const swap_type& t) { return swap_gates_allowed(swap_type_internal(t)); }

}  // namespace

std::string swap_gain_text(int64_t gain, int64_t start) {
  if (start == 0) return std::string();
  // Hundredths of a percent; the sign written by itself, so that a loss
  // below one percent keeps it ("-0.50%").
  const int64_t hundredths = gain * 10000 / start;
  const int64_t a = hundredths < 0 ? -hundredths : hundredths;
  const std::string whole = (hundredths < 0 ? "-" : "") + std::to_string(a / 100);
  char frac[8];
  std::snprintf(frac, sizeof frac, "%02d", static_cast<int>(a % 100));
  std::string text(whole.size() < 5 ? 5 - whole.size() : 0, ' ');
  return text + whole + "." + frac + "% ";
}

namespace {

void show_gain(int64_t gain, int64_t start, int col) {
  const std::string text = swap_gain_text(gain, start);
  if (!text.empty()) stat_printf(0, col, "%s", text.c_str());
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
  swap_pad_index pins;
  const index_lent lent(&pins);
  std::vector<uint32_t> changed_nets;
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
        // The placement score, kept through the exchanges from the parts of
        // the nets each one changes.
        int64_t score = gates.empty() ? 0 : place_score();
        for (size_t i = 0; i < gates.size() && !stop; ++i) {
          // Every gate's vector as the nets are now: only those whose nets
          // an exchange changed are computed again.
          for (gate_rec& g : gates)
            if (g.stale) vector_of(g, pins, kTargets[p]);
          total += gate_swap_try(gates, i, t, &score, &changed_nets);
          mark_stale(gates, changed_nets);
          if (abort_poll()) stop = true;
        }
      }
    }
    changed = total != before;
    show_gain(total, start, gain_col + static_cast<int>(gain_label.size()) + 1);
  }
  return total;
}

namespace {

// One entry of a part type's swap data on one component: its pin's pad,
// net and nearest other pad of that net, and the entries it may be exchanged
// with (the other entries of its class in the gate holding its pin number).
struct pin_entry {
  bool present = false;  // the component has the pin
  bool listed = false;   // it has a partner on the component
  point at, near;
  uint32_t net = NO_NET;
  int first = 0, size = 0;  // the gate of its pin number
};

// The pins the phase shows for a component: each listed pin once.
std::vector<swap_pin_shown> shown_pins(const std::vector<pin_entry>& entries) {
  std::vector<swap_pin_shown> out;
  for (const pin_entry& e : entries) {
    if (!e.listed) continue;
    bool seen = false;
    for (const swap_pin_shown& o : out) seen = seen || (o.x == e.at.x && o.y == e.at.y);
    if (seen) continue;
    out.push_back({e.net, static_cast<int32_t>(e.at.x), static_cast<int32_t>(e.at.y),
                   static_cast<int32_t>(e.near.x), static_cast<int32_t>(e.near.y)});
  }
  return out;
}

}  // namespace

int64_t pin_swap_optimise(const swap_types& types, uint32_t iterations, int64_t run_start,
                          const swap_pin_view* view) {
  const int64_t start = place_score();
  const std::string title = message_text(MSG_PIN_SWAP_OPTIMISATION);
  const std::string iter = message_text(MSG_PIN_SWAP_ITERATION);
  const std::string gain_label = message_text(MSG_SWAP_GAIN);
  const int iter_col = static_cast<int>(title.size()) + 4;
  const int gain_col = iter_col + static_cast<int>(iter.size()) + 10;
  stat_clear_row(0);
  stat_printf(0, 0, "%s", title.c_str());
  stat_printf(0, iter_col, "%s", iter.c_str());
  stat_printf(0, gain_col, "%s", gain_label.c_str());
  swap_pad_index pins;
  const index_lent lent(&pins);
  const bool drawn = view && view->show && view->update && view->erase;
  bool changed = true;
  bool stop = false;
  std::vector<pin_entry> entries;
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
        if (stop) break;
        // The component's entries: its pads, and which have a partner.
        entries.assign(g.size(), pin_entry{});
        for (size_t a = 0; a < g.size(); ++a) {
          pin_entry& e = entries[a];
          e.first = swap_group_of_pin(t, g[a].pin, nullptr);
          e.size = swap_gate_size(t, e.first);
          if (pad_handle* h = cmp_pin_pad(c, g[a].pin - 1)) {
            e.present = true;
            e.at = {h->x, h->y};
            e.net = h->pad->net;
            pad_handle_free(h);
          }
        }
        bool any = false;
        for (size_t a = 0; a < g.size(); ++a) {
          pin_entry& e = entries[a];
          if (!e.present) continue;
          for (int k = e.first; k < e.first + e.size && !e.listed; ++k)
            e.listed = static_cast<size_t>(k) != a && g[k].cls == g[a].cls && entries[k].present;
          if (e.listed) {
            e.near = pins.nearest(e.net, e.at);
            any = true;
          }
        }
        if (!any) continue;
        if (drawn) view->show(shown_pins(entries));
        for (size_t a = 0; a < g.size() && !stop; ++a) {
          const pin_entry& ea = entries[a];
          if (!ea.listed) continue;
          const uint32_t na = ea.net;
          const int64_t la = na != NO_NET ? swap_distance(ea.at, ea.near) : 0;
          int64_t best = 0;
          int best_b = -1;
          for (int k = ea.first; k < ea.first + ea.size; ++k) {
            const pin_entry& eb = entries[k];
            if (static_cast<size_t>(k) == a || g[k].cls != g[a].cls) continue;
            if (!eb.present || eb.net == na) continue;
            const uint32_t nb = eb.net;
            const int64_t lb = nb != NO_NET ? swap_distance(eb.at, eb.near) : 0;
            const int64_t la2 = nb != NO_NET ? swap_distance(ea.at, eb.near) : 0;
            const int64_t lb2 = na != NO_NET ? swap_distance(eb.at, ea.near) : 0;
            const int64_t gain = la + lb - (la2 + lb2);
            if (gain > best) {
              best = gain;
              best_b = k;
            }
          }
          if (best_b >= 0) {
            pad_handle* pa = cmp_pin_pad(c, g[a].pin - 1);
            pad_handle* pb = cmp_pin_pad(c, g[best_b].pin - 1);
            if (pa && pb && pin_swap_apply(pa, pb, g[a], g[best_b])) {
              changed = true;
              // The two pads' nets are exchanged (in every entry of their
              // pins), and every listed pin's nearest pad looked up again.
              const point at_a = ea.at, at_b = entries[best_b].at;
              const uint32_t nb = entries[best_b].net;
              for (pin_entry& e : entries) {
                if (!e.present) continue;
                if (e.at == at_a)
                  e.net = nb;
                else if (e.at == at_b)
                  e.net = na;
              }
              for (pin_entry& e : entries)
                if (e.listed) e.near = pins.nearest(e.net, e.at);
              if (drawn) view->update(shown_pins(entries));
            }
            pad_handle_free(pa);
            pad_handle_free(pb);
          }
          if (abort_poll()) stop = true;
        }
        if (drawn) view->erase();
      }
    }
    show_gain(run_start - place_score(), run_start,
              gain_col + static_cast<int>(gain_label.size()) + 1);
  }
  return start - place_score();
}

int64_t swap_optimise(const swap_types& types, const swap_pin_view* view) {
  if (swap_level_get() == 0) {
    show_error(ERR_SWAP_OFF);
    return 0;
  }
  const int64_t start = place_score();
  abort_poll();
  {
    // The run's back-annotation entries go to the log in one write at its
    // end (also when the run is left by an exception).
    struct log_hold {
      log_hold() { backanno_log_hold_begin(); }
      ~log_hold() { backanno_log_hold_end(); }
    } hold;
    gate_swap_optimise(types, swap_gate_iterations_get());
    if (swap_pin_iterations_get() != 0 && swap_pins_allowed())
      pin_swap_optimise(types, swap_pin_iterations_get(), start, view);
  }
  abort_poll();
  return start - place_score();
}
