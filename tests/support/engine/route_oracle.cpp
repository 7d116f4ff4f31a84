#include "support/engine/route_oracle.h"

#include <cstdio>
#include <cstdlib>
#include <set>
#include <vector>

#include "engine/db/contacts.h"
#include "engine/db/design.h"
#include "engine/db/layers.h"
#include "engine/db/nets.h"
#include "engine/db/pads.h"
#include "engine/db/trc.h"
#include "engine/db/trc_query.h"
#include "engine/edit/copper_strip.h"
#include "engine/edit/trace_edit.h"
#include "engine/edit/via_edit.h"
#include "engine/files/boardgen.h"
#include "engine/router/autoroute.h"
#include "engine/ui/modes.h"
#include "libs/rtl/basetypes.h"

namespace zt {

namespace {

// The nets of the pours of a layer (0: every copper layer).
std::set<uint32_t> pour_nets(int layer) {
  std::set<uint32_t> nets;
  trc_for_each(
      layer, TRC_POLY,
      [](trc_handle* h, void* context) {
        static_cast<std::set<uint32_t>*>(context)->insert(h->rec->net);
        return TRC_GO_ON;
      },
      &nets);
  return nets;
}

std::vector<pad_handle> vias_of_other_nets(const std::set<uint32_t>& keep) {
  struct collect {
    const std::set<uint32_t>* keep;
    std::vector<pad_handle> vias;
  } c{&keep, {}};
  pad_for_each(
      [](pad_handle* h, void* context) {
        auto* cc = static_cast<collect*>(context);
        if (!h->pad->cmp && !cc->keep->count(h->pad->net)) cc->vias.push_back(*h);
        return 0;
      },
      &c);
  return c.vias;
}

}  // namespace

int route_board(const route_board_options& options) {
  boardgen_options o;
  o.components = options.components;
  o.layers = options.layers;
  o.seed = options.seed;
  o.realistic = true;
  o.pours = options.keep_pours || options.inner_planes;
  if (boardgen_build(o) != 0) return -1;

  uint32_t planes[LAYER_MAX] = {};
  for (uint32_t& p : planes) p = NO_NET;
  if (options.inner_planes && num_layers > 2) {
    for (int l = 3; l <= num_layers && l <= LAYER_MAX; ++l) {
      const std::set<uint32_t> nets = pour_nets(l);
      if (nets.size() == 1) planes[l - 1] = *nets.begin();
    }
  }
  if (options.keep_pours) {
    // The copper of every net without a pour goes, and its vias.
    const std::set<uint32_t> keep = pour_nets(0);
    for (uint32_t n = 0; n < net_count; ++n)
      if (net_by_number(n) && !keep.count(n))
        trc_cut_area(n, 255, 255, 0xFFFFFFFFu, NO_POINT, 0, 0, 0, 1);
    for (const pad_handle& v : vias_of_other_nets(keep)) via_remove(&v);
  } else {
    copper_strip_all(nullptr);
  }
  for (int l = 1; l <= num_layers && l <= LAYER_MAX; ++l) {
    if (planes[l - 1] != NO_NET) plane_net_set(l, planes[l - 1]);
    layer_dir[l - 1] = planes[l - 1] != NO_NET ? 0 : (l % 2 ? 1 : 2);
  }
  grid_size = options.grid;
  design_changed(OBJ_CONN_BITS);
  return 0;
}

namespace {

// Whether anything of the piece's net other than the piece touches the
// point: copper of the layer or a pad or via.
bool end_touches(const trc_handle& piece, int32_t x, int32_t y) {
  trc_handle* probe =
      trc_make_seg(x, y, x, y, piece.layer, piece.rec->net, piece.rec->code & 63, 0);
  if (!probe) return false;
  bool touches = false;
  contact_rec* copper = trc_contacts(probe);
  for (const contact_rec* c = copper; c && !touches; c = c->next)
    touches = c->trc->rec != piece.rec;
  contacts_free(copper);
  if (!touches) {
    contact_rec* pads = trc_pad_contacts(probe);
    touches = pads != nullptr;
    pad_contacts_free(pads);
  }
  trc_free_seg(probe);
  return touches;
}

}  // namespace

std::vector<std::string> stray_pieces() {
  std::vector<std::string> out;
  for (const trc_handle& t : all_copper()) {
    const int kind = t.kind & ~TRC_UNSTORED;
    if (t.layer < 1 || t.layer >= LAYER_BOARD || !(kind & (TRC_STRAIGHT | TRC_VEC))) continue;
    int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    if (!trc_seg_ends(&t, &x1, &y1, &x2, &y2)) continue;
    char piece[160];
    std::snprintf(piece, sizeof piece, "L%d %s (%d,%d)-(%d,%d) net %u", static_cast<int>(t.layer),
                  kind == TRC_HOR    ? "HOR"
                  : kind == TRC_VER  ? "VER"
                  : kind == TRC_D45  ? "D45"
                  : kind == TRC_D135 ? "D135"
                                     : "VEC",
                  x1, y1, x2, y2, t.rec->net);
    if (kind == TRC_VEC) {
      out.push_back(std::string(piece) + ": off 45 degrees");
      continue;
    }
    const bool diagonal = kind == TRC_D45 || kind == TRC_D135;
    const int64_t extent = kind == TRC_HOR   ? std::llabs(int64_t{x2} - x1)
                           : kind == TRC_VER ? std::llabs(int64_t{y2} - y1)
                                             : 2 * std::llabs(int64_t{x2} - x1);
    const int64_t kept = diagonal ? (3 * int64_t{grid_size} + 1) / 2 : grid_size;
    if (extent >= kept) continue;
    for (const auto& [x, y] : {std::pair{x1, y1}, std::pair{x2, y2}}) {
      if (end_touches(t, x, y)) continue;
      out.push_back(std::string(piece) + ": loose end at (" + std::to_string(x) + "," +
                    std::to_string(y) + ")");
    }
  }
  return out;
}

int open_pin_groups(const net_groups& groups) {
  int open = 0;
  for (const auto& [net, n] : groups.pin_groups) open += n > 1 ? n - 1 : 0;
  return open;
}

route_snapshot route_snapshot_now(const std::string& folder) {
  route_snapshot s;
  s.drc = drc_findings_now(folder);
  s.groups = net_groups_now();
  s.open = open_pin_groups(s.groups);
  s.stray = stray_pieces();
  return s;
}

std::string route_faults(const route_snapshot& before, const std::string& folder, int routed) {
  const route_snapshot after = route_snapshot_now(folder);
  std::string out = new_violations(before.drc, after.drc);
  out += connectivity_loss(before.groups, after.groups);
  std::multiset<std::string> old(before.stray.begin(), before.stray.end());
  for (const std::string& piece : after.stray) {
    const auto it = old.find(piece);
    if (it != old.end())
      old.erase(it);
    else
      out += piece + "\n";
  }
  const int joined = before.open - after.open;
  if (routed > joined)
    out += "the run counts " + std::to_string(routed) + " connection(s) routed; the copper joins " +
           std::to_string(joined) + " (open " + std::to_string(before.open) + " before, " +
           std::to_string(after.open) + " after)\n";
  return out;
}

int route_all_command() {
  autoroute_begin();
  route_all();
  cmd_finish_call();
  return 0;
}

}  // namespace zt
