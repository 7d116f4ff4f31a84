/*
 * Builds a small technology and seeded random boards in the engine's global stores, then compares
 * the nets' connection lists with groups worked out independently by a union-find. check_tech
 * comes first, because random_conn_board adds its nets, pads and traces to the stores and tables
 * prepared there. check_lists_against_reference only reads the lists, so they have to be current
 * for the board when it is called.
 */
#include "support/engine/check_boards.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <vector>

#include "engine/checks/conn.h"
#include "engine/db/cmp.h"
#include "engine/db/contacts.h"
#include "engine/db/design.h"
#include "engine/db/layers.h"
#include "engine/db/nets.h"
#include "engine/db/pad_sizes.h"
#include "engine/db/pads.h"
#include "engine/db/tech.h"
#include "engine/db/trc.h"
#include "engine/db/trc_query.h"
#include "engine/edit/trace_edit.h"
#include "libs/graph/geom.h"
#include "libs/rtl/basetypes.h"

namespace zt {

board_builder check_tech(int layers) {
  board_builder b;
  b.layers(layers).trace_code(0, 20, 10).trace_code(1, 40, 15);
  for (int g = 0; g < PAD_GROUPS; ++g) {
    // Clears one whole group, so a code set by an earlier test does not linger and only the three
    // codes below have a shape.
    std::memset(pad_shape_tab[g], 0, sizeof(pad_group_table));
    pad_shape_tab[g][TH] = pad_shape{30, 30, 60, 30, 10, 0, 0, 0, 0};
    pad_shape_tab[g][SMD] = pad_shape{40, 40, 30, 0, 8, 0, 0, 0, 0};
    pad_shape_tab[g][VIA] = pad_shape{20, 20, 40, 20, 6, 0, 0, 0, 0};
  }
  std::memset(drill_tab, 0, sizeof(drill_table));
  drill_tolerance = 2;
  drill_tab->radius[TH] = 15;
  drill_tab->radius[VIA] = 8;
  // Comes after the shape, drill and tolerance writes, so that it sees their final values.
  tech_changed();
  // random_conn_board sets a plane for some seeds and does not clear it for the others, so the
  // table is reset here.
  for (uint32_t& n : plane_net) n = NO_NET;
  return b;
}

namespace {
// Zero-filled: an empty name, no shape.
alignas(cmp_rec) char fake_storage[8][sizeof(cmp_rec)];
}  // namespace

// The index wraps at 8, so pads 0 and 8 of a random board share a component. What counts for the
// checks is that the pointer is not null: that makes a pad a pin.
cmp_rec* fake_cmp(int index) { return reinterpret_cast<cmp_rec*>(&fake_storage[index & 7][0]); }

void random_conn_board(uint32_t seed, int pads, int traces) {
  random_conn_board(seed, pads, traces, false);
}

void random_conn_board(uint32_t seed, int pads, int traces, bool layer_changes) {
  // The board depends on the order of the draws: one draw more or less changes everything placed
  // after it for the same seed.
  std::mt19937 rng(seed);
  auto uni = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  uint32_t nets[4];
  for (int i = 0; i < 4; ++i) {
    char name[8] = {'N', static_cast<char>('0' + i), 0};
    nets[i] = net_new(name, 0);
  }
  struct placed {
    int32_t x, y;
    uint32_t net;
  };
  std::vector<placed> put;
  for (int i = 0; i < pads; ++i) {
    // A grid of 21 by 21 points, 100 apart, from -1000 to 1000. Two pads may fall on the same
    // point.
    const int32_t x = uni(-10, 10) * 100, y = uni(-10, 10) * 100;
    const uint32_t net = uni(0, 9) == 0 ? NO_NET : nets[uni(0, 3)];
    pad_handle* h = nullptr;
    // On average a quarter through-hole pads, a quarter vias and half surface pads, since both 2
    // and 3 reach the default.
    switch (uni(0, 3)) {
      case 0:
        h = pad_new(x, y, fake_cmp(i), net, TH, 0, 0, 0, LAYER_MASK_ALL, 0);
        break;
      case 1:
        h = pad_new(x, y, nullptr, net, VIA, 0, 0, 0, LAYER_MASK_ALL, PAD_PIN_NONE);
        break;
      default:
        h = pad_new(x, y, fake_cmp(i), net, SMD, 0, 0, 0, layer_bit(uni(1, 2)), 0);
        break;
    }
    if (h) put.push_back({x, y, net});
  }
  // The index draws below need at least one entry: a range of 0 to -1 is not valid for the
  // distribution.
  if (put.empty()) return;
  // Every third board gives net N0 the bottom layer as its plane.
  if (seed % 3 == 0) plane_net[1] = nets[0];
  for (int i = 0; i < traces; ++i) {
    const placed& a = put[static_cast<size_t>(uni(0, static_cast<int>(put.size()) - 1))];
    std::vector<const placed*> same;
    for (const placed& q : put)
      if (q.net == a.net) same.push_back(&q);
    // The list holds at least a itself, so the draw has a valid range; when b turns out to be a,
    // the trace is skipped below.
    const placed& b = *same[static_cast<size_t>(uni(0, static_cast<int>(same.size()) - 1))];
    const int layer = uni(1, 2);
    if (uni(0, 4) == 0) {
      // Stray copper of a random net.
      const uint32_t net = nets[uni(0, 3)];
      trc_insert_seg(a.x, a.y, a.x + uni(-3, 3) * 100, a.y, layer, net, 0, 0);
      continue;
    }
    if (a.net == NO_NET) continue;
    if (b.net != a.net || (a.x == b.x && a.y == b.y)) continue;
    if (!layer_changes) {
      // The corner is (b.x, a.y): from (100, 200) to (500, -300) the trace runs through (500,
      // 200).
      trc_insert_seg(a.x, a.y, b.x, a.y, layer, a.net, 0, 0);
      trc_insert_seg(b.x, a.y, b.x, b.y, layer, a.net, 0, 0);
      continue;
    }
    // Stored with joining, so that the board holds no two pieces that
    // could be one (as the editing leaves it).
    trc_join_add(a.x, a.y, b.x, a.y, layer, a.net, 0, 0, 0, 0);
    // Both legs need a length, or the corner via would sit on one of the two pads. 3 - layer swaps
    // layers 1 and 2.
    const bool change = i % 2 == 0 && a.x != b.x && a.y != b.y;
    if (change && !pad_exists_at(b.x, a.y))
      pad_new(b.x, a.y, nullptr, a.net, VIA, 0, 0, 0, LAYER_MASK_ALL, PAD_PIN_NONE);
    trc_join_add(b.x, a.y, b.x, b.y, change ? 3 - layer : layer, a.net, 0, 0, 0, 0);
    if (i % 3 == 0 && a.x != b.x) {
      // Half the distance is a multiple of 50, so adding 10 keeps x off the grid: from 100 to 400
      // it is 260.
      const int32_t vx = a.x + (b.x - a.x) / 2 + 10, vy = a.y + 28;
      if (!pad_exists_at(vx, vy))
        pad_new(vx, vy, nullptr, a.net, VIA, 0, 0, 0, LAYER_MASK_ALL, PAD_PIN_NONE);
    } else if (i % 3 == 1 && std::abs(b.x - a.x) >= 400) {
      // A via inside the first leg with a stub on the other layer.
      const int32_t vx = a.x + (b.x - a.x) / 2 / 100 * 100;
      // The division truncates to the grid: a leg of 500 gets its via 200 from a, and the 400
      // minimum keeps it at least 200 from either end.
      if (!pad_exists_at(vx, a.y)) {
        pad_new(vx, a.y, nullptr, a.net, VIA, 0, 0, 0, LAYER_MASK_ALL, PAD_PIN_NONE);
        trc_join_add(vx, a.y, vx, a.y + (uni(0, 1) ? 200 : -200), 3 - layer, a.net, 0, 0, 0, 0);
      }
    }
  }
}

namespace {

struct union_find {
  std::map<const void*, const void*> parent;
  // A pointer not seen before becomes a group of its own. The path is shortened on the way back,
  // so later searches are direct.
  const void* find(const void* p) {
    auto it = parent.find(p);
    if (it == parent.end()) {
      parent[p] = p;
      return p;
    }
    if (it->second == p) return p;
    const void* r = find(it->second);
    parent[p] = r;
    return r;
  }
  void join(const void* a, const void* b) { parent[find(a)] = find(b); }
};

// The callbacks capture nothing and reach the vectors through these pointers, which are valid only
// during check_lists_against_reference.
std::vector<pad_handle>* pad_sink = nullptr;
std::vector<trc_handle>* trc_sink = nullptr;

// A stand-in node for the plane of the net being checked (one net at a time).
char plane_storage;
// One address serves every net because each net works on its own copy of the copper groups.
const void* plane_node(uint32_t) { return &plane_storage; }

}  // namespace

std::string check_lists_against_reference() {
  std::vector<pad_handle> pads;
  std::vector<trc_handle> copper;
  pad_sink = &pads;
  pad_for_each(
      [](pad_handle* h, void*) {
        pad_sink->push_back(*h);
        return 0;
      },
      nullptr);
  trc_sink = &copper;
  trc_for_each(
      0, TRC_ALL,
      [](trc_handle* h, void*) {
        trc_sink->push_back(*h);
        return 0;
      },
      nullptr);
  union_find copper_uf;
  for (const pad_handle& p : pads) {
    // Registers the pad even when it touches nothing, as a group of one.
    copper_uf.find(p.pad);
    for (int l = 1; l <= num_layers; ++l) {
      if (!(p.pad->mask & layer_bit(l))) continue;
      contact_rec* list = pad_contacts(&p, TRC_ALL, l);
      for (const contact_rec* c = list; c; c = c->next) copper_uf.join(p.pad, c->trc->rec);
      contacts_free(list);
    }
  }
  // Contacts are asked for from the copper's side too, so one that only a single query reports
  // still joins.
  for (const trc_handle& t : copper) {
    contact_rec* list = trc_pad_contacts(&t);
    for (const contact_rec* c = list; c; c = c->next) copper_uf.join(t.rec, c->pad->pad);
    pad_contacts_free(list);
    list = trc_contacts(&t);
    for (const contact_rec* c = list; c; c = c->next) copper_uf.join(t.rec, c->trc->rec);
    contacts_free(list);
  }
  std::string fault;
  for (uint32_t n = 0; n < net_count && fault.empty(); ++n) {
    const net_rec* r = net_by_number(n);
    if (!r || !r->name[0]) continue;
    union_find uf = copper_uf;
    int plane = 0;
    // The copper groups alone (with the plane), and with the kept connections
    // added.
    for (int l = 1; l <= num_layers; ++l)
      if (plane_net[l - 1] == n) plane = l;
    std::vector<const pad_handle*> net_pads;
    for (const pad_handle& p : pads) {
      if (p.pad->net != n) continue;
      if (plane && (p.pad->mask & layer_bit(plane))) uf.join(p.pad, plane_node(n));
      if (p.pad->cmp) net_pads.push_back(&p);
    }
    // Frozen before the kept connections are added, so each is tested against copper and plane
    // alone, whatever the earlier ones joined.
    union_find copper = uf;
    std::map<const void*, int> groups;
    for (const pad_handle* p : net_pads) groups[uf.find(p->pad)] = 1;
    if (plane && !net_pads.empty()) groups[uf.find(plane_node(n))] = 1;
    int kept = 0;
    for (const conn_rec* c = r->conn; c && fault.empty(); c = c->next) {
      ++kept;
      pad_handle* a = pad_at(c->x1, c->y1);
      pad_handle* b = pad_at(c->x2, c->y2);
      if (!a || !b) {
        fault = std::string("net ") + r->name + ": a connection end lies on no pad";
      } else {
        // A connection with both ends on one pad stands for a link to the plane; on a net without
        // a plane it is a loop.
        const void* to = a->pad == b->pad ? plane_node(n) : b->pad;
        if (a->pad == b->pad && !plane) fault = std::string("net ") + r->name + ": a loop";
        if (copper.find(a->pad) == copper.find(to))
          fault = std::string("net ") + r->name + ": a connection joins copper-joined pads";
        uf.join(a->pad, to);
      }
      pad_handle_free(a);
      pad_handle_free(b);
    }
    if (!fault.empty()) break;
    // Three pins of which two share copper make 2 groups and need 1 connection.
    const int want = groups.empty() ? 0 : static_cast<int>(groups.size()) - 1;
    if (kept < want)
      fault = std::string("net ") + r->name + ": " + std::to_string(kept) + " connections for " +
              std::to_string(groups.size()) + " groups";
    // The count alone is not enough: with groups A, B and C, two connections between A and B
    // satisfy it and leave C apart.
    for (const pad_handle* p : net_pads)
      if (fault.empty() && uf.find(p->pad) != uf.find(net_pads[0]->pad))
        fault = std::string("net ") + r->name + ": pads left unjoined";
  }
  return fault;
}

}  // namespace zt
