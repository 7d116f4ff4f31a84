// The Modify traces selection (filters, marks, applying a new code and
// type), the copper statistics and the padstack layer switches.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/db/cmp.h"
#include "engine/db/contacts.h"
#include "engine/db/design.h"
#include "engine/db/layers.h"
#include "engine/db/nets.h"
#include "engine/db/padgeom.h"
#include "engine/db/pads.h"
#include "engine/db/shp_geom.h"
#include "engine/db/trc.h"
#include "engine/db/trc_query.h"
#include "engine/disp/draw.h"
#include "engine/edit/edit_record.h"
#include "engine/edit/trace_bulk.h"
#include "engine/edit/trace_edit.h"
#include "host/gfx.h"
#include "host/status.h"
#include "libs/graph/geom.h"
#include "libs/graph/trig.h"
#include "libs/pelib/msgcat.h"
#include "libs/rtl/basetypes.h"

namespace {

// Shared by the trace filters and the padstack switches, so one reset clears both. ANY_NET, 255
// and the full layer mask each mean that the filter lets everything through.
struct selection_state {
  uint32_t net = ANY_NET;
  int code = 255;
  int type = 255;
  uint32_t layers = LAYER_MASK_ALL;
  int new_code = 0;
  int new_type = 0;
  int marks_shown = 0;
  int pads = 1;
  int vias = 1;
};
selection_state sel;
char sel_net_name[NET_NAME_MAX + 1] = "";

// Drops the TRC_UNSTORED bit, so that the switch in stats_of compares plain kind values.
int kind_of(const trc_handle* h) { return h->kind & ~TRC_UNSTORED; }

// The selected copper, layer by layer 1 to 32, each layer with every kind.
// The handles are copies taken before anything changes, so every pass of an
// apply works on the same objects even when a filter tests what it changes.
std::vector<trc_handle> selection_collect() {
  std::vector<trc_handle> out;
  for (int layer = 1; layer <= LAYER_MAX; ++layer) {
    if (layer > num_layers) break;
    trc_for_each(
        layer, TRC_ALL,
        [](trc_handle* h, void* context) {
          if (trc_sel_matches(h)) static_cast<std::vector<trc_handle>*>(context)->push_back(*h);
          return 0;
        },
        &out);
  }
  return out;
}

// The name buffer is only the fallback for a net number that has no record; a net that is found
// shows its own name.
std::string net_text() {
  if (sel.net == ANY_NET) return message_text(MSG_FILTER_NET_ANY);
  if (sel.net == NO_NET) return message_text(MSG_FILTER_NET_ALL);
  if (const net_rec* n = net_by_number(sel.net)) return n->name;
  return sel_net_name;
}

}  // namespace

// ---- Selection ------------------------------------------------------------------------

int trc_sel_matches(const trc_handle* h) {
  const trc_rec* r = h->rec;
  if (!r) return 0;
  // The range test comes before the shift, which is undefined for a negative count or one of 32
  // and more. Layer 3 tests bit 2, value 4.
  if (h->layer < 1 || h->layer > 32 || !(sel.layers & (1u << (h->layer - 1)))) return 0;
  // Only ANY_NET switches this test off. NO_NET is compared like any other number and picks the
  // records whose net field holds it.
  if (sel.net != ANY_NET && r->net != sel.net) return 0;
  // Only the low six bits count: a code byte of 0x45 passes a filter of 5.
  if (sel.code != 255 && (r->code & 0x3F) != sel.code) return 0;
  // The filter is compared with the masked flag itself, so it has to be 0, TRC_VARIABLE or 255;
  // another value matches nothing.
  if (sel.type != 255 && (r->flags & TRC_VARIABLE) != sel.type) return 0;
  return 1;
}

void trc_sel_set_net(uint32_t net) { sel.net = net; }
void trc_sel_set_code(int code) { sel.code = code; }
void trc_sel_set_type(int type) { sel.type = type; }
void trc_sel_set_layers(uint32_t mask) { sel.layers = mask; }
uint32_t trc_sel_net_get() { return sel.net; }
int trc_sel_code_get() { return sel.code; }
int trc_sel_type_get() { return sel.type; }
uint32_t trc_sel_layers_get() { return sel.layers; }
// Any nonzero type becomes the flag bit itself, because trc_sel_apply ORs the stored value
// straight into the flags.
void trc_sel_new_type_set(int type) { sel.new_type = type ? TRC_VARIABLE : 0; }
void trc_sel_new_code_set(int code) { sel.new_code = code & 0x3F; }
int trc_sel_new_type_get() { return sel.new_type; }
int trc_sel_new_code_get() { return sel.new_code; }

// Hands out the buffer itself, not a copy. Writers have room for NET_NAME_MAX characters and the
// terminator.
char* trc_sel_net_name() { return sel_net_name; }
int trc_sel_marks_shown() { return sel.marks_shown; }

std::string trc_sel_summary() {
  const std::string code =
      sel.code == 255 ? std::string(message_text(MSG_FILTER_CODE_ANY)) : std::to_string(sel.code);
  const char* type = sel.type == 255 ? message_text(MSG_FILTER_TYPE_ANY)
                     : sel.type      ? message_text(MSG_FILTER_TYPE_VARIABLE)
                                     : message_text(MSG_FILTER_TYPE_NORMAL);
  const std::string net = net_text();
  const std::string t = type;
  return message_fmt(MSG_FILTER_NET_CODE_TYPE, net.c_str(), code.c_str(), t.c_str());
}

// Works as a toggle: the state flips first, then the selection is collected anew with the current
// filters. Call trc_sel_unmark before changing a filter, or the second pass clears a different set
// from the one highlighted.
void trc_sel_mark() {
  stat_print(trc_sel_summary().c_str());
  sel.marks_shown = !sel.marks_shown;
  for (trc_handle& h : selection_collect()) {
    if (sel.marks_shown)
      trc_highlight_on(&h);
    else
      trc_highlight_off(&h);
  }
  gfx_flush();
}

void trc_sel_unmark() {
  if (sel.marks_shown) trc_sel_mark();
}

// Collects the whole set before the first write, under an edit scope opened beforehand. Objects
// that already have the wanted values are not written, and the net is passed through unchanged.
void trc_sel_apply(int change_type, int change_code) {
  edit_scope record;
  std::vector<trc_handle> set = selection_collect();
  for (trc_handle& h : set) {
    const trc_rec* r = h.rec;
    int flags = r->flags, code = r->code;
    if (change_type) flags = (flags & ~TRC_VARIABLE) | sel.new_type;
    if (change_code) code = sel.new_code;
    if (flags != r->flags || code != r->code) trc_head_set(&h, r->net, code, flags);
  }
  design_changed(OBJ_TRC);
  record.commit();
}

// Works through the shared selection, so the caller's filters and new values are overwritten and
// stay that way afterwards. ANY_NET as the net would change the copper of every net.
void trc_net_modify(uint32_t net, int code, int type) {
  trc_sel_set_net(net);
  trc_sel_set_code(255);
  trc_sel_set_type(255);
  trc_sel_set_layers(LAYER_MASK_ALL);
  trc_sel_new_code_set(code);
  trc_sel_new_type_set(type);
  trc_sel_apply(1, 1);
}

void trc_modify_state_reset() {
  sel = selection_state{};
  // The name lives outside the struct, so the assignment above does not clear it.
  sel_net_name[0] = 0;
}

// ---- Statistics ----------------------------------------------------------------------------

int64_t arc_length(const garc* arc) {
  if (!arc) return 0;
  // Widening to double before the subtraction keeps the difference from overflowing an integer.
  const double sweep = std::abs(static_cast<double>(arc->end) - arc->start);
  // A full turn is 23040 angle units, 64 to the degree. Radius 1000 with a sweep of 5760, a
  // quarter turn, gives 1570.8 and rounds to 1571.
  return static_cast<int64_t>(arc->r * sweep * 2.0 * 3.14159265358979323846 / 23040.0 + 0.5);
}

// Needs a buffer of at least 24 bytes and a length that is not negative, since the sum is
// converted to unsigned.
char* trc_length_text(int64_t length, char* buffer) {
  // One printed unit is 1200 length units, so a hundredth is 12 and adding 6 rounds to the
  // nearest. Length 1234 gives 1240 * 100 / 1200 = 103, printed as 1.03.
  const uint64_t n = static_cast<uint64_t>(length + 6) * 100 / 1200;
  std::snprintf(buffer, 24, "%llu.%02llu", static_cast<unsigned long long>(n / 100),
                static_cast<unsigned long long>(n % 100));
  return buffer;
}

namespace {

// Running sums, never cleared by a sweep, so passing the same object for several layers adds them
// up. The net filter is read by stats_add only.
struct stats {
  uint32_t net = ANY_NET;  // ANY_NET: every object
  int64_t hor = 0, ver = 0, diag = 0, any = 0, arc = 0;
  int32_t polygons = 0;
};

void stats_of(const trc_handle* h, stats* s);

int stats_add(trc_handle* h, void* context) {
  auto* s = static_cast<stats*>(context);
  if (s->net != ANY_NET && h->rec->net != s->net) return 0;
  stats_of(h, s);
  return 0;
}

void stats_of(const trc_handle* h, stats* s) {
  const int kind = kind_of(h);
  int32_t x1, y1, x2, y2;
  switch (kind) {
    case TRC_HOR:
    case TRC_VER:
    case TRC_D45:
    case TRC_D135:
    case TRC_VEC:
      trc_seg_ends(h, &x1, &y1, &x2, &y2);
      // Differences are taken in 64 bits so that far apart ends cannot overflow. A diagonal moves
      // equally in x and y, so its length is the y difference times the root of two: 100 gives
      // 141.
      if (kind == TRC_HOR)
        s->hor += std::abs(int64_t{x2} - x1);
      else if (kind == TRC_VER)
        s->ver += std::abs(int64_t{y2} - y1);
      else if (kind == TRC_VEC)
        s->any += pnt_dist(x1, y1, x2, y2);
      else
        s->diag +=
            std::llround(static_cast<double>(std::abs(int64_t{y2} - y1)) * 1.4142135623730951);
      break;
    case TRC_ARC:
      s->arc += arc_length(static_cast<const trc_arc*>(h->rec)->arc);
      break;
    case TRC_POLY:
      // Polygons are counted only and add nothing to the lengths.
      ++s->polygons;
      break;
    default:
      break;
  }
}

// Half the side of the square around the origin that the statistics sweeps search.
constexpr int32_t kWorkMargin = 27000;

void stats_sweep(int layer, stats* s) {
  trc_sweep(-kWorkMargin, -kWorkMargin, kWorkMargin, kWorkMargin, 1, 0, layer, TRC_ALL, stats_add,
            s);
}

}  // namespace

// A layer outside 1 to LAYER_MAX is not swept and reports zeros. Either result pointer may be
// null.
void trc_layer_stats(int layer, int64_t* total, int32_t* polygons) {
  stats s;
  if (layer >= 1 && layer <= LAYER_MAX) stats_sweep(layer, &s);
  if (total) *total = s.hor + s.ver + s.diag + s.any + s.arc;
  if (polygons) *polygons = s.polygons;
}

void trc_net_stats(uint32_t net, int64_t* horizontal, int64_t* vertical, int64_t* diagonal,
                   int64_t* any_angle, int64_t* arc, int32_t* polygons) {
  stats s;
  s.net = net;
  for (int layer = 1; layer <= num_layers && layer <= LAYER_MAX; ++layer) stats_sweep(layer, &s);
  if (horizontal) *horizontal = s.hor;
  if (vertical) *vertical = s.ver;
  if (diagonal) *diagonal = s.diag;
  if (any_angle) *any_angle = s.any;
  if (arc) *arc = s.arc;
  if (polygons) *polygons = s.polygons;
}

// Sweeps each layer once for all nets together, instead of once per net. The caller provides count
// entries in out, indexed by net number.
void trc_net_stats_all(uint32_t count, trc_stats* out) {
  std::vector<stats> all(count);
  struct walk {
    std::vector<stats>* all;
  } w{&all};
  for (int layer = 1; layer <= num_layers && layer <= LAYER_MAX; ++layer)
    trc_sweep(
        -kWorkMargin, -kWorkMargin, kWorkMargin, kWorkMargin, 1, 0, layer, TRC_ALL,
        [](trc_handle* h, void* context) {
          auto* ww = static_cast<walk*>(context);
          // Keeps the index inside the vector: with count 3 only nets 0 to 2 are added, and copper
          // with a higher number is left out.
          if (h->rec->net < ww->all->size()) stats_of(h, &(*ww->all)[h->rec->net]);
          return 0;
        },
        &w);
  for (uint32_t n = 0; n < count; ++n)
    out[n] = {all[n].hor, all[n].ver, all[n].diag, all[n].any, all[n].arc, all[n].polygons};
}

// ---- Padstack layers --------------------------------------------------------------------------

void padstack_sel_set(int pads, int vias) {
  sel.pads = pads != 0;
  sel.vias = vias != 0;
}

namespace {

// Bit 0 is the top layer and bit 1 the bottom. Other group values, such as the 4 passed for inner,
// mean bits 2 to 31.
uint32_t group_mask(int group) {
  switch (group) {
    case 1:
      return 1u;
    case 2:
      return 2u;
    default:
      return ~3u;
  }
}

// The layers of the stack (bit L - 1 for L = 1..num_layers).
uint32_t stack_mask() { return num_layers >= 32 ? LAYER_MASK_ALL : (1u << num_layers) - 1u; }

// Holds copies of the handles, so the pads are changed only after the walk over them has ended.
struct padstack_job {
  int add;
  uint32_t group;
  std::vector<pad_handle> pads;
};

int padstack_collect(pad_handle* h, void* context) {
  auto* job = static_cast<padstack_job*>(context);
  const pad_rec* p = h->pad;
  // A record with a component is a pin and needs a hole to take part; one without is treated as a
  // via.
  if (p->cmp) {
    if (!sel.pads || pad_hole_radius(p->code) <= 0) return 0;
  } else if (!sel.vias) {
    return 0;
  }
  job->pads.push_back(*h);
  return 0;
}

// The new mask of one pad or via.
uint32_t padstack_new_mask(const pad_handle* h, int add, uint32_t group) {
  const pad_rec* p = h->pad;
  uint32_t mask = p->mask;
  if (add) {
    uint32_t allowed;
    if (p->cmp)
      allowed = p->cmp->shape ? shp_pin_layers(p->cmp->shape, p->pin, p->cmp->rotation) : 0;
    else
      allowed = via_type_to_mask(p->via_type & PAD_VIA_TYPE_MASK);
    // With four layers the stack mask is 0xF, so the inner group can add at most 0xC. A pin whose
    // component has no shape gains nothing.
    mask |= group & allowed & stack_mask();
  } else {
    uint32_t connected = 0;
    // Layers with a connection survive a disable. Mask 0xF, group 0xC and connected 0x4 leave 0x7.
    // Without a net nothing is looked up and the whole group goes.
    if (p->net != NO_NET) pad_conn_layers(h, &connected);
    mask &= ~(group & ~connected);
  }
  return mask;
}

// Returns 1 even when no pad changed; the design is marked changed only if one did.
int padstack_run(int add, int group) {
  edit_scope record;
  stat_print(message_text(MSG_WORKING));
  padstack_job job{add, group_mask(group), {}};
  pad_for_each(padstack_collect, &job);
  int changed = 0;
  for (pad_handle& h : job.pads) {
    const uint32_t mask = padstack_new_mask(&h, add, job.group);
    int via_type = h.pad->via_type;
    if (!h.pad->cmp) {
      // The via type has to follow the new mask. A negative result means no type fits it, and the
      // old type bits stay.
      const int t = via_mask_to_type(mask);
      if (t >= 0) via_type = (via_type & ~PAD_VIA_TYPE_MASK) | t;
    }
    if (mask == h.pad->mask && via_type == h.pad->via_type) continue;
    if (mask == 0) continue;  // a pad keeps at least one layer
    // The pad tree is keyed by position alone, so the pad stays stored. The
    // field change keeps the whole old record in the edit record, the via
    // type byte included, which is written right after it.
    pad_set_fields(&h, h.x, h.y, h.pad->code, h.pad->rot, mask);
    h.pad->via_type = static_cast<uint8_t>(via_type);
    ++changed;
  }
  stat_clear_row(0);
  if (changed) design_changed(OBJ_PAD);
  record.commit();
  return 1;
}

}  // namespace

int padstack_enable_top() { return padstack_run(1, 1); }
int padstack_disable_top() { return padstack_run(0, 1); }
int padstack_enable_bottom() { return padstack_run(1, 2); }
int padstack_disable_bottom() { return padstack_run(0, 2); }
int padstack_enable_inner() { return padstack_run(1, 4); }
int padstack_disable_inner() { return padstack_run(0, 4); }
