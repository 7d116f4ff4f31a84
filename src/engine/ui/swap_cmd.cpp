// The swap command's picks: the first pick chooses the current pin (and its
// gate), each further pick exchanges with it.
#include "engine/ui/swap_cmd.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/db/cmp.h"
#include "engine/db/cmp_pads.h"
#include "engine/db/design.h"
#include "engine/db/host_glue.h"
#include "engine/db/nets.h"
#include "engine/db/padgeom.h"
#include "engine/db/pads.h"
#include "engine/disp/cmp_draw.h"
#include "engine/disp/draw.h"
#include "engine/disp/rats.h"
#include "engine/disp/redraw.h"
#include "engine/edit/swap.h"
#include "engine/edit/swap_index.h"
#include "engine/edit/swap_opt.h"
#include "engine/ui/modes.h"
#include "engine/ui/point_input.h"
#include "host/crsh.h"
#include "host/errors.h"
#include "host/evq.h"
#include "host/gfx.h"
#include "host/keypre.h"
#include "host/status.h"
#include "libs/pelib/msgcat.h"

namespace {

// Lets the user exchange pins or gates by picking them, and shows the automatic run's pins through
// the same pin list. gate_swap and pin_swap bind the keys and run pick_first, which finds the
// current pin, lists its candidates and hands it to pick_second; that applies exchanges until a
// cancel, and command_end clears up. The lists, pin_marks_on and conn_on record exactly what is on
// the view. Marks, lines and vectors are drawn inverting, so drawing them again from the same
// values removes them. They must therefore be taken off before the values they were drawn from
// change.
swap_types types;
// loaded says that a load was tried, usable that its result may be worked with. They are separate
// so that a declined load is remembered and the user is not asked again until the flags are
// cleared.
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
  // Moves the pick over: the handle held so far is freed and o is left without one, so its
  // destructor does not free the handle now held here. o must be a different object.
  void take(picked& o) {
    pad_handle_free(pad);
    pad = o.pad;
    o.pad = nullptr;
    cmp = o.cmp;
    type = o.type;
    gate = o.gate;
    position = o.position;
  }
  // Valid once pick_gate has succeeded, as gate is -1 until then. With gate 4 and position 2 it is
  // entry 6 of the type's groups.
  const swap_pin& entry() const { return (*type->groups)[gate + position]; }
};

// The pad nearest to the point within half the grid. Shows why nothing
// fits and answers false.
bool pick_pad(int32_t x, int32_t y, picked* p) {
  // The handle is stored before it is checked, so on a failure the destructor of the caller's
  // record frees it.
  p->pad = pad_nearest(x, y, grid_size / 2, 0);
  if (!p->pad || !p->pad->pad || !p->pad->pad->cmp) {
    show_error(ERR_NO_PAD_HERE);
    return false;
  }
  p->cmp = p->pad->pad->cmp;
  return true;
}

bool pick_gate(picked* p) {
  // Pads count pins from 0 and the swap data from 1, so pad pin 6 is looked up as 7; the list
  // builders subtract the 1 again. p->type must be set before this call.
  p->gate = swap_group_of_pin(*p->type, p->pad->pad->pin + 1, &p->position);
  if (p->gate < 0) {
    show_error(ERR_PIN_IN_NO_GATE);
    return false;
  }
  return true;
}

// ---- What the picking shows ------------------------------------------------------------------

constexpr int kRopXor = 1;

// The component pads of every net, built at the command's first use and
// kept current through its exchanges.
std::unique_ptr<swap_pad_index> index_of_pads;
// Go through this function for lookups, not through index_of_pads: it rebuilds the index when
// there is none or when the index reports that it is no longer current.
swap_pad_index& pads() {
  if (!index_of_pads || !index_of_pads->current())
    index_of_pads = std::make_unique<swap_pad_index>();
  return *index_of_pads;
}
void pads_refresh(const cmp_rec* a, const cmp_rec* b) {
  // Without an index there is nothing to update, as the next pads() call builds one from the
  // design. A pin exchange passes its component twice, and the test below keeps it from being
  // refreshed twice.
  if (!index_of_pads) return;
  index_of_pads->refresh(a);
  if (b != a) index_of_pads->refresh(b);
}

std::vector<swap_pin_rec> pins_listed;
bool pin_marks_on = false;

std::vector<swap_gate_rec> gates_listed;
const swap_type* gates_type = nullptr;
cmp_rec* gates_cmp = nullptr;
// What the user asked for, as against conn_on, which tells what is drawn. The lines go off around
// picks and exchanges while this flag stays, so they can come back.
bool conn_wanted = false;  // F3's flag
bool conn_on = false;      // the lines are on the view
bool use_centres = true;
bool use_nearest = true;

// The nearest point of a record at (x, y) on the net, and its distance.
template <class R>
void nearest_of(R& r) {
  const swap_point at{r.x, r.y};
  const swap_point n = pads().nearest(r.net, at);
  r.near_x = static_cast<int32_t>(n.x);
  r.near_y = static_cast<int32_t>(n.y);
  // When the lookup gives back the point itself, best becomes the largest int32 value, so that a
  // pin with nowhere to go does not pass for one at distance 0.
  r.best = n == at ? 0x7FFFFFFF : static_cast<int32_t>(swap_distance(at, n));
}

// Whether an earlier record draws the line from (x2, y2) to (x1, y1).
bool reversed_earlier(const std::vector<swap_pin_rec>& l, size_t k, int32_t x1, int32_t y1,
                      int32_t x2, int32_t y2, bool shown) {
  // Two pins that are each other's nearest share one line. With pins at (0,0) and (100,0), record
  // 0 draws it and record 1 would draw it back, which inverts it away; finding record 0 here makes
  // record 1 skip it. `shown` selects the line ends on the view instead of the newly found ones.
  for (size_t i = 0; i < k; ++i) {
    const swap_pin_rec& r = l[i];
    const int32_t ex = shown ? r.end_x : r.near_x, ey = shown ? r.end_y : r.near_y;
    if (shown && r.end_x == NO_POINT) continue;
    if (!shown && r.net == NO_NET) continue;
    if (r.x == x2 && r.y == y2 && ex == x1 && ey == y1) return true;
  }
  return false;
}

// What the pin list shows, drawn once more: the shown lines and the marks.
void pin_list_xor_shown() {
  for (size_t k = 0; k < pins_listed.size(); ++k) {
    const swap_pin_rec& r = pins_listed[k];
    if (r.end_x != NO_POINT && !reversed_earlier(pins_listed, k, r.x, r.y, r.end_x, r.end_y, true))
      rat_line_draw(r.x, r.y, r.end_x, r.end_y, kRopXor);
    if (pin_marks_on) pad_mark_at(r.x, r.y, 0, kRopXor);
  }
}

// A change of component or letter starts a gate, so a gate's records must stay next to each other
// in the list.
bool gate_first(const std::vector<swap_gate_rec>& l, size_t k) {
  return k == 0 || l[k].cmp != l[k - 1].cmp || l[k].letter != l[k - 1].letter;
}

void gate_vectors_xor() {
  // A gate's vector is held by its first record; the others keep NO_POINT and are passed over.
  for (const swap_gate_rec& r : gates_listed)
    if (r.start_x != NO_POINT && r.end_x != NO_POINT)
      force_vec_draw(r.start_x, r.start_y, r.end_x, r.end_y, 0, kRopXor);
}

// Draws from the current nets and nearest points, with no record of what was drawn before. The
// lines must be off before either changes, or the second drawing would leave the old lines behind.
// A line shared by two records is drawn once, as in the pin list.
void gate_conn_xor() {
  for (size_t k = 0; k < gates_listed.size(); ++k) {
    const swap_gate_rec& r = gates_listed[k];
    if (r.net == NO_NET) continue;
    bool twice = false;
    for (size_t i = 0; i < k && !twice; ++i) {
      const swap_gate_rec& e = gates_listed[i];
      twice = e.net != NO_NET && e.x == r.near_x && e.y == r.near_y && e.near_x == r.x &&
              e.near_y == r.y;
    }
    if (!twice) rat_line_draw(r.x, r.y, r.near_x, r.near_y, kRopXor);
  }
}

// A repaint takes the marks off before it and puts them back after it.
void marks_xor() {
  const int shown = crsh_hide();
  pin_list_xor_shown();
  gate_vectors_xor();
  if (conn_on) gate_conn_xor();
  if (shown) crsh_show();
}

// One gate's records from entry `first` on the component (pins it lacks
// left out).
void gate_records(const swap_type& type, cmp_rec* c, int first, std::vector<swap_gate_rec>* out) {
  const swap_groups& g = *type.groups;
  const int size = swap_gate_size(type, first);
  for (int i = first; i < first + size; ++i) {
    pad_handle* h = cmp_pin_pad(c, g[static_cast<size_t>(i)].pin - 1);
    if (!h) continue;
    swap_gate_rec r;
    r.net = h->pad->net;
    r.cmp = c;
    r.letter = g[static_cast<size_t>(i)].letter;
    r.x = h->x;
    r.y = h->y;
    // Until gate_list_nearest runs, the pin itself stands as its nearest point.
    r.near_x = h->x;
    r.near_y = h->y;
    pad_handle_free(h);
    out->push_back(r);
  }
}

void component_gates(const swap_type& type, cmp_rec* c, std::vector<swap_gate_rec>* out) {
  // Steps from gate to gate by size: gates of 3, 3 and 2 entries start at 0, 3 and 6. The caller
  // makes sure that type.groups is set.
  const swap_groups& g = *type.groups;
  for (size_t i = 0; i < g.size();
       i += static_cast<size_t>(swap_gate_size(type, static_cast<int>(i))))
    gate_records(type, c, static_cast<int>(i), out);
}

// The records' gates: the index of each gate's first record.
std::vector<size_t> gate_starts(const std::vector<swap_gate_rec>& l) {
  std::vector<size_t> starts;
  for (size_t k = 0; k < l.size(); ++k)
    if (gate_first(l, k)) starts.push_back(k);
  return starts;
}

// The listed gate that holds the pad at (x, y), as the index of its first
// record; npos when none.
size_t listed_gate_at(int32_t x, int32_t y) {
  size_t first = 0;
  for (size_t k = 0; k < gates_listed.size(); ++k) {
    if (gate_first(gates_listed, k)) first = k;
    if (gates_listed[k].x == x && gates_listed[k].y == y) return first;
  }
  return static_cast<size_t>(-1);
}

// Key handlers of the picking. The zooms redraw the view, which takes the
// marks off and puts them back (they are a redraw overlay).
int key_zoom_full_marks(int) { return zoom_full_key(); }
int key_zoom_in_marks(int) { return zoom_in(); }
int key_zoom_out_marks(int) { return zoom_out(); }
int key_zoom_pan_marks(int) { return zoom_pan(); }
int key_conn_toggle(int) {
  conn_wanted = !conn_wanted;
  gate_conn_show(conn_wanted);
  gfx_flush();
  return 0;
}

void bind_zoom_marks() {
  key_bind(key_f(7), key_zoom_full_marks);
  key_bind(key_f(8), key_zoom_in_marks);
  key_bind(key_f(9), key_zoom_out_marks);
  key_bind(key_f(10), key_zoom_pan_marks);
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

// Further picks against the current pin, until cancelled.
void pick_second(swap_mode mode, picked& current) {
  // `other` is made anew in each round, so a rejected pick frees its handle on the way out.
  // current changes only after an exchange that succeeded.
  for (;;) {
    int32_t x = 0, y = 0;
    if (get_point(MSG_NONE, &x, &y) == POINT_CANCEL) return;
    picked other;
    if (!pick_pad(x, y, &other)) continue;
    other.type = swap_type_find(other.cmp->alias, types);
    // current.type is never null here, so a component without swap data is turned away by this
    // test as well.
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
      // The same pin again exchanges nothing.
      if (other.position == current.position) continue;
      done = pin_swap_apply(current.pad, other.pad, current.entry(), other.entry());
      if (done) {
        // The index is refreshed first because pin_list_show looks up the nearest pads in it.
        pads_refresh(current.cmp, current.cmp);
        pin_list_show(other.cmp, *other.type, other.gate, other.position);
      }
    } else {
      // The same gate of the same component again exchanges nothing.
      if (other.cmp == current.cmp && other.gate == current.gate) continue;
      // The lines come off while the list still has the nets they were drawn from. They are put
      // back further down even after a refused exchange.
      const bool lines = conn_on;
      gate_conn_show(false);
      const size_t ga = listed_gate_at(current.pad->x, current.pad->y);
      const size_t gb = listed_gate_at(other.pad->x, other.pad->y);
      done = gate_swap_apply(current.cmp, *current.type, current.gate, other.cmp, other.gate, 1);
      if (done) {
        pads_refresh(current.cmp, other.cmp);
        // The listed nets are exchanged in place, so that gate_select can keep the list and redraw
        // just the vectors that moved.
        if (ga != static_cast<size_t>(-1) && gb != static_cast<size_t>(-1)) gate_swap_nets(ga, gb);
        // The nets moved: every listed pin's nearest pad again, then the
        // vectors for the gate now current.
        gate_list_nearest(gates_listed);
        gate_select(other.type, other.cmp);
      }
      if (lines || conn_wanted) gate_conn_show(conn_wanted);
    }
    gfx_flush();
    if (!done) continue;
    // The net picked first travels on. With nets A, B, C on pins 1, 2, 3, picking 1 and then 2
    // gives B, A, C; picking 3 next exchanges it with pin 2 and gives B, C, A.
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
    gate_conn_show(false);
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
    // A failed call has already taken the old list off the view, hence the flush before the error
    // is shown.
    if (mode == swap_mode::pin && !pin_list_show(p.cmp, *p.type, p.gate, p.position)) {
      gfx_flush();
      show_error(ERR_TOO_FEW_SWAP_PINS);
      continue;
    }
    if (mode == swap_mode::gate) {
      // gate_select answers the number of gates minus one: a lone gate gives 0 and is refused,
      // three gates give 2.
      if (gate_select(p.type, p.cmp) < 1) {
        gfx_flush();
        show_error(ERR_TOO_FEW_SWAP_GATES);
        continue;
      }
      if (conn_wanted) gate_conn_show(true);
    }
    gfx_flush();
    rubber_band_at(p);
    status_show(mode, p);
    // A cancel in there leads back to the first pick; a cancel at the first pick ends the command.
    pick_second(mode, p);
    crsh_line_remove();
  }
  pin_list_erase();
  gate_conn_show(false);
  stat_clear_row(0);
}

// What the picking showed goes; the keys are the defaults again.
void command_end() {
  // The lists are emptied before redraw_screen, since the overlay would otherwise draw them again.
  // The refused commands come through here too, because their zoom keys are already bound.
  pin_list_erase();
  gate_conn_show(false);
  gate_list_free();
  conn_wanted = false;
  keys_reset();
  index_of_pads.reset();
  crsh_remove_all();
  redraw_screen();
}

}  // namespace

// ---- Pin list --------------------------------------------------------------------------------

void pin_list_nearest(std::vector<swap_pin_rec>& list) {
  for (swap_pin_rec& r : list) nearest_of(r);
}

int pin_list_draw(bool mark_pins) {
  const int shown = crsh_hide();
  // Three passes: the old lines are inverted away, the new ones drawn, then the new ends recorded.
  // They cannot be merged, because the test for shared lines reads the ends of earlier records,
  // which must still be the old ones in the first pass. A line that did not move is drawn twice
  // and so stays.
  for (size_t k = 0; k < pins_listed.size(); ++k) {
    const swap_pin_rec& r = pins_listed[k];
    if (r.end_x != NO_POINT && !reversed_earlier(pins_listed, k, r.x, r.y, r.end_x, r.end_y, true))
      rat_line_draw(r.x, r.y, r.end_x, r.end_y, kRopXor);
  }
  for (size_t k = 0; k < pins_listed.size(); ++k) {
    const swap_pin_rec& r = pins_listed[k];
    if (r.net != NO_NET && !reversed_earlier(pins_listed, k, r.x, r.y, r.near_x, r.near_y, false))
      rat_line_draw(r.x, r.y, r.near_x, r.near_y, kRopXor);
    if (mark_pins) pad_mark_at(r.x, r.y, 0, kRopXor);
  }
  for (swap_pin_rec& r : pins_listed) {
    // Recorded also for a record whose line its partner drew, so that the next removal makes the
    // same choice between the two.
    r.end_x = r.net != NO_NET ? r.near_x : NO_POINT;
    r.end_y = r.net != NO_NET ? r.near_y : NO_POINT;
  }
  if (mark_pins) pin_marks_on = !pin_marks_on;
  if (shown) crsh_show();
  return pins_listed.size() > 1;
}

void pin_list_erase() {
  const int shown = crsh_hide();
  pin_list_xor_shown();
  if (shown) crsh_show();
  pins_listed.clear();
  pin_marks_on = false;
}

int pin_list_show(cmp_rec* c, const swap_type& type, int gate, int position) {
  pin_list_erase();
  const swap_groups& g = *type.groups;
  const int size = swap_gate_size(type, gate);
  // The old list is already gone at this point, so a return of 0 leaves nothing listed.
  if (position < 0 || position >= size) return 0;
  const uint16_t cls = g[static_cast<size_t>(gate + position)].cls;
  std::vector<swap_pin_rec> list;
  for (int i = gate; i < gate + size; ++i) {
    // Pins exchange within their class: in a gate with classes 1, 1, 2, 2, a pick at position 0
    // lists the first two pins.
    if (g[static_cast<size_t>(i)].cls != cls) continue;
    pad_handle* h = cmp_pin_pad(c, g[static_cast<size_t>(i)].pin - 1);
    if (!h) continue;
    swap_pin_rec r;
    r.net = h->pad->net;
    r.pin = g[static_cast<size_t>(i)].pin;
    r.x = h->x;
    r.y = h->y;
    pad_handle_free(h);
    list.push_back(r);
  }
  if (list.size() < 2) return 0;
  pin_list_nearest(list);
  pins_listed = std::move(list);
  // The new records have no line ends and the erase cleared pin_marks_on, so this call just adds
  // lines and marks.
  pin_list_draw(true);
  return 1;
}

const std::vector<swap_pin_rec>& pin_list() { return pins_listed; }

namespace {

// The automatic run's pin phase shown through the pin list.
std::vector<swap_pin_rec> pin_recs(const std::vector<swap_pin_shown>& pins) {
  std::vector<swap_pin_rec> list;
  list.reserve(pins.size());
  for (const swap_pin_shown& p : pins) {
    swap_pin_rec r;
    r.net = p.net;
    r.x = p.x;
    r.y = p.y;
    r.near_x = p.near_x;
    r.near_y = p.near_y;
    r.best = p.near_x == p.x && p.near_y == p.y
                 ? 0x7FFFFFFF
                 : static_cast<int32_t>(swap_distance({p.x, p.y}, {p.near_x, p.near_y}));
    list.push_back(r);
  }
  return list;
}

void auto_pins_show(const std::vector<swap_pin_shown>& pins) {
  pin_list_erase();
  pins_listed = pin_recs(pins);
  pin_list_draw(true);
}

void auto_pins_update(const std::vector<swap_pin_shown>& pins) {
  std::vector<swap_pin_rec> list = pin_recs(pins);
  // With equal counts the pins must be the same ones in the same order: their marks are left alone
  // here and are later removed at the new records' coordinates.
  if (list.size() != pins_listed.size()) return auto_pins_show(pins);
  // The lines shown stay recorded, so that drawing moves them.
  for (size_t k = 0; k < list.size(); ++k) {
    list[k].end_x = pins_listed[k].end_x;
    list[k].end_y = pins_listed[k].end_y;
  }
  pins_listed = std::move(list);
  pin_list_draw(false);
}

const swap_pin_view auto_view{auto_pins_show, auto_pins_update, pin_list_erase};

}  // namespace

const swap_pin_view& swap_auto_view() { return auto_view; }

// ---- Gate list -------------------------------------------------------------------------------

std::vector<swap_gate_rec> gate_list_build_cmp(const swap_type& type, cmp_rec* c) {
  std::vector<swap_gate_rec> out;
  if (type.groups && c) component_gates(type, c, &out);
  return out;
}

std::vector<swap_gate_rec> gate_list_build_type(const swap_type& type) {
  // The callback is a plain function without captures, so the type and the output list reach it
  // through the void pointer.
  struct ctx_t {
    const swap_type* type;
    std::vector<swap_gate_rec> out;
  } ctx{&type, {}};
  if (!type.groups) return {};
  for_each_component(
      [](cmp_rec* c, void* p) {
        auto* x = static_cast<ctx_t*>(p);
        if (swap_alias_name(c->alias) == x->type->name) component_gates(*x->type, c, &x->out);
      },
      &ctx);
  return ctx.out;
}

void gate_list_nearest(std::vector<swap_gate_rec>& list) {
  for (swap_gate_rec& r : list) nearest_of(r);
}

int gate_vectors() {
  const int shown = crsh_hide();
  const std::vector<size_t> starts = gate_starts(gates_listed);
  for (size_t s = 0; s < starts.size(); ++s) {
    const size_t first = starts[s];
    const size_t last = s + 1 < starts.size() ? starts[s + 1] : gates_listed.size();
    swap_gate_rec& head = gates_listed[first];
    // 1: the centre of the gate's pins.
    int64_t cx = 0, cy = 0;
    for (size_t k = first; k < last; ++k) {
      cx += gates_listed[k].x;
      cy += gates_listed[k].y;
    }
    // At least 1, as each start lies before the next one or before the end of the list.
    const auto n = static_cast<int64_t>(last - first);
    cx /= n;
    cy /= n;
    // 2-3: where its nets pull.
    int64_t sx = 0, sy = 0, count = 0;
    for (size_t k = first; k < last; ++k) {
      const swap_gate_rec& r = gates_listed[k];
      if (r.net == NO_NET) continue;
      ++count;
      // With both modes off the nearest pads are used, so a connected gate still gets a direction.
      if (use_nearest || !use_centres) {
        sx += r.near_x;
        sy += r.near_y;
      }
      swap_point c;
      if (use_centres && pads().centre(r.net, &c)) {
        sx += c.x;
        sy += c.y;
      }
    }
    int64_t tx, ty;
    if (count > 0) {
      tx = sx / count;
      ty = sy / count;
      // Both modes put two points per net into the sum. Nearest pads at x 200 and 300 and centres
      // at 400 and 500 add up to 1400; divided by 2 nets and halved that is 350, midway between
      // the means 250 and 450.
      if (use_centres && use_nearest) {
        tx /= 2;
        ty /= 2;
      }
    } else if (head.start_x != NO_POINT) {
      // With no connected pin the vector shrinks to its own start point.
      tx = head.start_x;
      ty = head.start_y;
    } else {
      tx = cx;
      ty = cy;
    }
    // 4: drawn again only when it moved.
    if (head.end_x == tx && head.end_y == ty && head.start_x != NO_POINT) continue;
    if (head.start_x != NO_POINT)
      force_vec_draw(head.start_x, head.start_y, head.end_x, head.end_y, 0, kRopXor);
    else {
      head.start_x = static_cast<int32_t>(cx);
      head.start_y = static_cast<int32_t>(cy);
    }
    head.end_x = static_cast<int32_t>(tx);
    head.end_y = static_cast<int32_t>(ty);
    force_vec_draw(head.start_x, head.start_y, head.end_x, head.end_y, 0, kRopXor);
  }
  if (shown) crsh_show();
  return starts.empty() ? 0 : static_cast<int>(starts.size()) - 1;
}

void gate_vectors_erase() {
  const int shown = crsh_hide();
  gate_vectors_xor();
  if (shown) crsh_show();
  // Forgotten after the removal, so that a repaint does not draw them again and gate_vectors
  // starts afresh.
  for (swap_gate_rec& r : gates_listed) r.start_x = r.start_y = r.end_x = r.end_y = NO_POINT;
}

void gate_conn_show(bool on) {
  // Drawing and removing are the same operation, so a repeated request must do nothing or it would
  // flip the lines.
  if (on == conn_on) return;
  const int shown = crsh_hide();
  gate_conn_xor();
  if (shown) crsh_show();
  conn_on = on;
}

bool gate_conn_shown() { return conn_on; }

void gate_swap_nets(size_t a, size_t b) {
  if (a >= gates_listed.size() || b >= gates_listed.size()) return;
  const cmp_rec* ca = gates_listed[a].cmp;
  const char la = gates_listed[a].letter;
  // Walks both gates in step until gate a ends, so both must list the same number of pins: gates
  // at 0 and 6 with three pins pair 0/6, 1/7 and 2/8. Nearest points are not touched; the caller
  // finds them again.
  for (size_t i = a, j = b; i < gates_listed.size() && j < gates_listed.size(); ++i, ++j) {
    if (gates_listed[i].cmp != ca || gates_listed[i].letter != la) break;
    std::swap(gates_listed[i].net, gates_listed[j].net);
  }
}

void gate_list_free() {
  gate_conn_show(false);
  gate_vectors_erase();
  gates_listed.clear();
  gates_type = nullptr;
  gates_cmp = nullptr;
}

int gate_select(const swap_type* type, cmp_rec* c) {
  gate_conn_show(false);
  // An external type's list covers the components of that type, so it serves a pick on another of
  // them; an internal type's list covers one component. A kept list is not read from the design
  // again, so its nets must already be up to date.
  const bool keep = !gates_listed.empty() && type == gates_type &&
                    (type && (!swap_type_internal(*type) || c == gates_cmp));
  if (!keep) gate_list_free();
  gates_type = type;
  gates_cmp = c;
  if (!type) return 0;
  if (!keep) {
    gates_listed =
        swap_type_internal(*type) ? gate_list_build_cmp(*type, c) : gate_list_build_type(*type);
    gate_list_nearest(gates_listed);
  }
  return gate_vectors();
}

const std::vector<swap_gate_rec>& gate_list() { return gates_listed; }

void swap_vector_modes_set(bool centres, bool nearest) {
  use_centres = centres;
  use_nearest = nearest;
}

// One function serves before and after a repaint, since inverting twice restores the view.
void swap_cmd_connect() { redraw_overlay_add(marks_xor, marks_xor); }

int swap_begin() {
  swap_data_free(&types);
  loaded = usable = false;
  conn_wanted = false;
  use_centres = use_nearest = true;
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
    // Set before the question, so that a refusal counts as an answer. The pointer returned refers
    // to this module's own data and holds until that data is freed.
    loaded = true;
    usable = swap_data_confirm() != 0;
  }
  return usable ? &types : nullptr;
}

int gate_swap() {
  bind_zoom_marks();
  if (swap_level_get() == 0) {
    show_error(ERR_GATE_SWAP_NOT_ALLOWED);
    command_end();
    return 1;
  }
  key_bind(key_f(3), key_conn_toggle);
  pick_first(swap_mode::gate);
  command_end();
  return 1;
}

int pin_swap() {
  bind_zoom_marks();
  if (!swap_pins_allowed()) {
    show_error(ERR_PIN_SWAP_NOT_ALLOWED);
    command_end();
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
  // The single case that answers 0. The run needs no command_end, as it binds no keys and its
  // view's nearest points come with the pins.
  if (!t) return 0;
  swap_optimise(*t, &auto_view);
  redraw_screen();
  return 1;
}

void swap_cmd_reset() {
  // Drops the state without drawing, unlike command_end, so marks still on the view are not taken
  // off.
  pins_listed.clear();
  pin_marks_on = false;
  gates_listed.clear();
  gates_type = nullptr;
  gates_cmp = nullptr;
  conn_wanted = conn_on = false;
  use_centres = use_nearest = true;
  index_of_pads.reset();
  swap_data_free(&types);
  loaded = usable = false;
}
