// The swap command's picks: the first pick chooses the current pin (and its
// gate), each further pick exchanges with it.
#include "engine/ui/swap_cmd.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/db/cmp.h"
#include "engine/db/cmp_pads.h"
#include "engine/db/design.h"
#include "engine/db/host_glue.h"
#include "engine/db/nets.h"
#include "engine/db/padgeom.h"
#include "engine/db/pads.h"
#include "engine/disp/rats.h"
#include "engine/disp/redraw.h"
#include "engine/edit/swap.h"
#include "engine/edit/swap_opt.h"
#include "engine/ui/modes.h"
#include "engine/ui/point_input.h"
#include "host/crsh.h"
#include "host/errors.h"
#include "host/status.h"
#include "libs/pelib/msgcat.h"

namespace {

swap_types types;
bool loaded = false;
bool usable = false;

enum class swap_mode { gate, pin };

// What a pick found: a component pin of a part type with swap data, in a
// gate of it.
struct picked {
  pad_handle* pad = nullptr;  // owned
  cmp_rec* cmp = nullptr;
  const swap_type* type = nullptr;
  int gate = -1;     // first entry of the pin's gate
  int position = 0;  // the pin's position in it
  ~picked() { pad_handle_free(pad); }
  picked() = default;
  picked(const picked&) = delete;
  picked& operator=(const picked&) = delete;
  void take(picked& o) {
    pad_handle_free(pad);
    pad = o.pad;
    o.pad = nullptr;
    cmp = o.cmp;
    type = o.type;
    gate = o.gate;
    position = o.position;
  }
  const swap_pin& entry() const { return (*type->groups)[gate + position]; }
};

// The pad nearest to the point within half the grid. Shows why nothing
// fits and answers false.
bool pick_pad(int32_t x, int32_t y, picked* p) {
  p->pad = pad_nearest(x, y, grid_size / 2, 0);
  if (!p->pad || !p->pad->pad || !p->pad->pad->cmp) {
    show_error(ERR_NO_PAD_HERE);
    return false;
  }
  p->cmp = p->pad->pad->cmp;
  return true;
}

bool pick_gate(picked* p) {
  p->gate = swap_group_of_pin(*p->type, p->pad->pad->pin + 1, &p->position);
  if (p->gate < 0) {
    show_error(ERR_PIN_IN_NO_GATE);
    return false;
  }
  return true;
}

// Pins of the current pin's gate with its class that the component has.
int interchangeable_pins(const picked& p) {
  const swap_groups& g = *p.type->groups;
  const int size = swap_gate_size(*p.type, p.gate);
  int n = 0;
  for (int i = p.gate; i < p.gate + size; ++i) {
    if (g[i].cls != p.entry().cls) continue;
    pad_handle* h = cmp_pin_pad(p.cmp, g[i].pin - 1);
    if (h) ++n;
    pad_handle_free(h);
  }
  return n;
}

// Gates the current pin's gate could be exchanged with (itself included):
// for an internal type those of its component, else those of every
// component of the type.
int candidate_gates(const picked& p) {
  const swap_groups& g = *p.type->groups;
  struct ctx_t {
    const picked* p;
    const swap_groups* g;
    int n;
  } ctx{&p, &g, 0};
  auto count = [](cmp_rec* c, void* v) {
    ctx_t& x = *static_cast<ctx_t*>(v);
    if (swap_alias_name(c->alias) != x.p->type->name) return;
    if (swap_type_internal(*x.p->type) && c != x.p->cmp) return;
    for (size_t i = 0; i < x.g->size(); ++i) {
      if (i > 0 && (*x.g)[i].letter == (*x.g)[i - 1].letter) continue;
      pad_handle* h = cmp_pin_pad(c, (*x.g)[i].pin - 1);
      if (h) ++x.n;
      pad_handle_free(h);
    }
  };
  for_each_component(count, &ctx);
  return ctx.n;
}

void status_show(swap_mode mode, const picked& p) {
  const char* pin = pad_pin_name(p.pad);
  const std::string text =
      mode == swap_mode::gate
          ? message_fmt(MSG_GATE_SWAP_PIN, p.cmp->name, pin ? pin : "?", p.entry().letter)
          : message_fmt(MSG_PIN_SWAP_PIN, p.cmp->name, pin ? pin : "?", p.entry().letter);
  stat_printf(0, 0, "%-40s", text.c_str());
}

void rubber_band_at(const picked& p) {
  crsh_line_remove();
  crsh_line_install_straight(p.pad->x, p.pad->y);
}

// The lines shown during a pin swap: from each interchangeable pin of the
// current gate to the nearest other pad of its net, drawn and removed with
// XOR.
constexpr int kRopXor = 1;
std::vector<std::array<int32_t, 4>> pin_lines;

void pin_lines_draw() {
  if (pin_lines.empty()) return;
  const int shown = crsh_hide();
  for (const auto& l : pin_lines) rat_line_draw(l[0], l[1], l[2], l[3], kRopXor);
  if (shown) crsh_show();
}

// A repaint takes the lines off before it and puts them back after it.
void pin_lines_off() { pin_lines_draw(); }
void pin_lines_on() { pin_lines_draw(); }

void pin_lines_hide() {
  pin_lines_draw();
  pin_lines.clear();
}

// The nearest other component pad of the net (Manhattan), or false.
bool nearest_pad(uint32_t net, int32_t x, int32_t y, int32_t* nx, int32_t* ny) {
  struct ctx_t {
    uint32_t net;
    int32_t x, y;
    int64_t best;
    int32_t bx, by;
  } ctx{net, x, y, INT64_MAX, x, y};
  pad_for_each(
      [](pad_handle* h, void* p) {
        ctx_t& c = *static_cast<ctx_t*>(p);
        if (!h->pad || !h->pad->cmp || h->pad->net != c.net || (h->x == c.x && h->y == c.y))
          return 1;
        const int64_t d = std::llabs(int64_t{h->x} - c.x) + std::llabs(int64_t{h->y} - c.y);
        if (d < c.best) {
          c.best = d;
          c.bx = h->x;
          c.by = h->y;
        }
        return 1;
      },
      &ctx);
  *nx = ctx.bx;
  *ny = ctx.by;
  return ctx.best != INT64_MAX;
}

void pin_lines_show(const picked& p) {
  pin_lines_hide();
  const swap_groups& g = *p.type->groups;
  const int size = swap_gate_size(*p.type, p.gate);
  for (int i = p.gate; i < p.gate + size; ++i) {
    if (g[i].cls != p.entry().cls) continue;
    pad_handle* h = cmp_pin_pad(p.cmp, g[i].pin - 1);
    int32_t nx = 0, ny = 0;
    if (h && h->pad->net != NO_NET && nearest_pad(h->pad->net, h->x, h->y, &nx, &ny))
      pin_lines.push_back({h->x, h->y, nx, ny});
    pad_handle_free(h);
  }
  pin_lines_draw();
}

// Further picks against the current pin, until cancelled.
void pick_second(swap_mode mode, picked& current) {
  for (;;) {
    int32_t x = 0, y = 0;
    if (get_point(MSG_NONE, &x, &y) == POINT_CANCEL) return;
    picked other;
    if (!pick_pad(x, y, &other)) continue;
    other.type = swap_type_find(other.cmp->alias, types);
    if (other.type != current.type) {
      show_error(ERR_PIN_OF_OTHER_PART_TYPE);
      continue;
    }
    if (!pick_gate(&other)) continue;
    int done = 0;
    if (mode == swap_mode::pin) {
      if (other.cmp != current.cmp || other.gate != current.gate) {
        show_error(ERR_PINS_NOT_IN_SAME_GATE);
        continue;
      }
      pin_lines_hide();
      done = pin_swap_apply(current.pad, other.pad, current.entry(), other.entry());
      pin_lines_show(done ? other : current);
    } else {
      done = gate_swap_apply(current.cmp, *current.type, current.gate, other.cmp, other.gate, 1);
    }
    if (!done) continue;
    current.take(other);
    rubber_band_at(current);
    place_score_show();
    status_show(mode, current);
  }
}

void pick_first(swap_mode mode) {
  if (!swap_cmd_types()) return;
  for (;;) {
    place_score_previous = place_score();
    int32_t x = 0, y = 0;
    if (get_point(MSG_SWAP_PICK_PIN, &x, &y) == POINT_CANCEL) break;
    picked p;
    if (!pick_pad(x, y, &p)) continue;
    p.type = swap_type_find(p.cmp->alias, types);
    if (!p.type) {
      show_error(ERR_NO_SWAP_DATA);
      continue;
    }
    if (mode == swap_mode::gate && !swap_gates_allowed(swap_type_internal(*p.type))) {
      show_error(ERR_INTERNAL_GATE_SWAP);
      continue;
    }
    if (!pick_gate(&p)) continue;
    if (mode == swap_mode::pin && interchangeable_pins(p) < 2) {
      show_error(ERR_TOO_FEW_SWAP_PINS);
      continue;
    }
    if (mode == swap_mode::gate && candidate_gates(p) < 2) {
      show_error(ERR_TOO_FEW_SWAP_GATES);
      continue;
    }
    rubber_band_at(p);
    status_show(mode, p);
    if (mode == swap_mode::pin) pin_lines_show(p);
    pick_second(mode, p);
    pin_lines_hide();
    crsh_line_remove();
  }
  stat_clear_row(0);
}

void command_end() {
  crsh_remove_all();
  redraw_screen();
}

}  // namespace

void swap_cmd_connect() { redraw_overlay_add(pin_lines_off, pin_lines_on); }

int swap_begin() {
  swap_data_free(&types);
  loaded = usable = false;
  cmd_finish_set(swap_mode_exit);
  return 1;
}

int swap_mode_exit() {
  swap_data_free(&types);
  loaded = usable = false;
  return 0;
}

const swap_types* swap_cmd_types() {
  if (!loaded) {
    wait_cursor_begin();
    types = swap_data_load();
    wait_cursor_end();
    loaded = true;
    usable = swap_data_confirm() != 0;
  }
  return usable ? &types : nullptr;
}

int gate_swap() {
  if (swap_level_get() == 0) {
    show_error(ERR_GATE_SWAP_NOT_ALLOWED);
    crsh_remove_all();
    redraw_screen();
    return 1;
  }
  pick_first(swap_mode::gate);
  command_end();
  return 1;
}

int pin_swap() {
  if (!swap_pins_allowed()) {
    show_error(ERR_PIN_SWAP_NOT_ALLOWED);
    crsh_remove_all();
    redraw_screen();
    return 1;
  }
  pick_first(swap_mode::pin);
  command_end();
  return 1;
}

int swap_auto() {
  if (swap_level_get() == 0) {
    show_error(ERR_SWAP_OFF);
    return 1;
  }
  const swap_types* t = swap_cmd_types();
  if (!t) return 0;
  swap_optimise(*t);
  redraw_screen();
  return 1;
}

void swap_cmd_reset() {
  pin_lines.clear();
  swap_data_free(&types);
  loaded = usable = false;
}
