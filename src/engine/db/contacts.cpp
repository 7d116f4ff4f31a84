#include "engine/db/contacts.h"

#include <algorithm>
#include <vector>

#include "engine/db/conn_store.h"
#include "engine/db/contact_batch.h"
#include "engine/db/design.h"
#include "engine/db/layers.h"
#include "engine/db/pad_sizes.h"
#include "engine/db/pad_sweep.h"
#include "engine/db/padgeom.h"
#include "engine/db/pads.h"
#include "engine/db/sizes.h"
#include "engine/db/tech.h"
#include "engine/db/trc.h"
#include "engine/db/trc_dir.h"
#include "engine/db/trc_query.h"
#include "engine/db/trc_rel.h"
#include "libs/graph/dist.h"
#include "libs/graph/edgeidx.h"
#include "libs/graph/geom.h"
#include "libs/graph/isect.h"
#include "libs/pelib/blk.h"
#include "libs/rtl/basetypes.h"

namespace {

blk_pool* trc_contact_pool = nullptr;
blk_pool* pad_contact_pool = nullptr;

// Split polygons of the live contact lists and the records split off for
// them (null: nothing was split off, only the mark was set), with the number
// of list entries that hold the split (lists built while another lives may
// hold the same polygon) and the polygons waiting to take this one back
// once it is whole again.
struct split_entry {
  trc_poly* poly;
  trc_poly* partner;
  int holders;
  std::vector<trc_poly*> waiting;
};
std::vector<split_entry> splits;
// Polygons split so far (contacts_splits_made).
uint64_t split_count = 0;

std::vector<split_entry>::iterator split_of(const trc_poly* p) {
  return std::find_if(splits.begin(), splits.end(),
                      [p](const split_entry& s) { return s.poly == p; });
}

blk_pool* pool_of(blk_pool** pool) {
  if (!*pool) *pool = blk_create(sizeof(contact_rec), CONTACTS_PER_BLOCK);
  return *pool;
}

int kind_of(const trc_handle* h) { return h->kind & static_cast<uint8_t>(~TRC_UNSTORED); }

int32_t max_width() { return trc_max_width(); }
int32_t max_clearance() { return trc_max_clearance(); }
int32_t half(int64_t w) { return static_cast<int32_t>((w + 1) / 2); }
int64_t sq(int64_t v) { return v * v; }

// 1 when the polygon record is linked in its layer's list and not removed.
// Compares addresses only, so a record freed meanwhile is never read.
bool poly_stored(int layer, const trc_poly* rec) {
  if (layer < 1 || layer >= TRC_LAYERS) return false;
  for (const trc_listed* p = trc_lists[layer][TRC_LIST_POLY].head; p; p = p->next)
    if (p == rec) return (p->sweep & TRC_MARK_DELETED) == 0;
  return false;
}

bool same_box(const trc_poly* a, const trc_poly* b) {
  if (!a->outline || !b->outline) return false;
  const gbox* x = poly_update_box(a->outline);
  const gbox* y = poly_update_box(b->outline);
  return x->x1 == y->x1 && x->y1 == y->y1 && x->x2 == y->x2 && x->y2 == y->y2;
}

// The partner test of the merge: not split, same net, trace code, flag bit 7
// and outline box.
bool partner_fits(const trc_poly* p, const trc_poly* q) {
  return q != p && (q->flags & TRC_SPLIT) == 0 && q->net == p->net &&
         (q->code & 0x3F) == (p->code & 0x3F) && (q->flags & 0x80) == (p->flags & 0x80) &&
         same_box(p, q);
}

// Squared distance from a contour to the box: 0 when they meet or the
// contour lies inside the box.
int64_t contour_box_dist2(const gpoly* contour, const gbox* box) {
  if (!contour->pnts) return NO_DIST;
  const int32_t x = contour->pnts->x, y = contour->pnts->y;
  if (x >= box->x1 && x <= box->x2 && y >= box->y1 && y <= box->y2) return 0;
  return box_poly_dist2(box, contour);
}

// The box of a contour's points (from its edge index or its box when it has
// one).
struct contour_box {
  bool any = false;
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  bool meets(const contour_box& o) const {
    return any && o.any && x1 <= o.x2 && o.x1 <= x2 && y1 <= o.y2 && o.y1 <= y2;
  }
};

contour_box contour_box_of(const gpoly* c) {
  contour_box b;
  if (!c || !c->pnts) return b;
  b.any = true;
  if (const gedge_index* ix = poly_edge_index(c)) {
    b.x1 = ix->x1, b.y1 = ix->y1, b.x2 = ix->x2, b.y2 = ix->y2;
    return b;
  }
  if (const gbox* g = c->box) {
    b.x1 = g->x1, b.y1 = g->y1, b.x2 = g->x2, b.y2 = g->y2;
    return b;
  }
  b.x1 = b.x2 = c->pnts->x;
  b.y1 = b.y2 = c->pnts->y;
  for (const gpnt* p = c->pnts->next; p; p = p->next) {
    b.x1 = std::min(b.x1, p->x), b.x2 = std::max(b.x2, p->x);
    b.y1 = std::min(b.y1, p->y), b.y2 = std::max(b.y2, p->y);
  }
  return b;
}

// The squared gap between a contour's box and a box: no point of the
// contour's area is nearer to the box.
int64_t box_gap2(const contour_box& c, const gbox* b) {
  const int64_t dx = c.x2 < b->x1   ? int64_t{b->x1} - c.x2
                     : c.x1 > b->x2 ? int64_t{c.x1} - b->x2
                                    : 0;
  const int64_t dy = c.y2 < b->y1   ? int64_t{b->y1} - c.y2
                     : c.y1 > b->y2 ? int64_t{c.y1} - b->y2
                                    : 0;
  return dx * dx + dy * dy;
}

// Splits a stored copper polygon at (x, y); see contacts.h.
void split_poly(const trc_handle* h, int32_t x, int32_t y) {
  auto* p = static_cast<trc_poly*>(h->rec);
  const int layer = static_cast<int>(h->layer);
  if (p->flags & TRC_SPLIT) {
    // Split for a list that still lives: this entry holds it too.
    const auto it = split_of(p);
    if (it != splits.end()) ++it->holders;
    return;
  }
  if (!p->fill || !poly_stored(layer, p)) return;

  gbox* box = nullptr;
  int64_t r = 0, w = 0, o = 0;
  if (pad_handle* pad = pad_find_near(x, y, search_margin, layer)) {
    if (pad->pad->net == p->net) {
      int32_t corner = 0, clear = 0;
      box = pad_box_new(pad, layer, &corner, &clear, 0);
      r = corner;
      w = half(trc_obj_width(h));
      o = std::min({r, w, int64_t{12}});
    }
    pad_handle_free(pad);
  }

  std::vector<glist*> nodes;
  for (glist* n = p->fill; n; n = n->next) nodes.push_back(n);
  std::vector<contour_box> boxes;
  boxes.reserve(nodes.size());
  for (const glist* n : nodes) boxes.push_back(contour_box_of(n->item));
  std::vector<char> far(nodes.size(), 0);
  size_t far_count = 0;
  for (size_t i = 0; i < nodes.size(); ++i) {
    const gpoly* c = nodes[i]->item;
    if (!c || pnt_in_poly(x, y, c)) continue;
    if (box) {
      // A contour whose box lies far enough from the pad's is far by the
      // same rule as by its exact distance, which is no smaller.
      const int64_t gap2 = boxes[i].any ? box_gap2(boxes[i], box) : 0;
      if (!(gap2 >= sq(r) && (r + w <= o || gap2 > sq(o)))) {
        const int64_t d2 = contour_box_dist2(c, box);
        if (!(d2 >= sq(r) && (r + w <= o || d2 > sq(o)))) continue;
      }
    }
    far[i] = 1;
    ++far_count;
  }
  if (box) box_free(box);
  // Far contours that overlap a near one join it, and then those that
  // overlap them: the near contours grow to the far ones connected to them.
  // Contours meet only where their boxes (of their points) meet, so each
  // near contour looks for far ones through a tree of the boxes, and the
  // exact test runs only then (the far contour measured against the near
  // one).
  if (far_count > 0 && far_count < nodes.size()) {
    gbox_tree tree;
    for (const contour_box& b : boxes) {
      tree.x1s.push_back(b.any ? b.x1 : 1);
      tree.y1s.push_back(b.any ? b.y1 : 1);
      tree.x2s.push_back(b.any ? b.x2 : 0);
      tree.y2s.push_back(b.any ? b.y2 : 0);
    }
    box_tree_build(&tree);
    std::vector<size_t> grown;
    for (size_t j = 0; j < nodes.size(); ++j)
      if (!far[j] && nodes[j]->item) grown.push_back(j);
    std::vector<uint32_t> found;
    while (!grown.empty() && far_count > 0) {
      const size_t j = grown.back();
      grown.pop_back();
      const contour_box& bj = boxes[j];
      if (!bj.any) continue;
      box_tree_find(&tree, bj.x1, bj.y1, bj.x2, bj.y2, &found);
      for (uint32_t i : found) {
        if (!far[i] || !nodes[i]->item) continue;
        if (poly_poly_dist2(nodes[i]->item, nodes[j]->item) == 0) {
          far[i] = 0;
          --far_count;
          grown.push_back(i);
        }
      }
    }
  }
  if (far_count == nodes.size()) return;  // the point is in no contour: nothing to split

  // The list is cut in two: an index of its contours (edgeidx.h) no longer
  // says what either half holds.
  contour_index_forget(p->fill);
  glist* near_head = nullptr;
  glist** near_tail = &near_head;
  glist* far_head = nullptr;
  glist** far_tail = &far_head;
  for (size_t i = 0; i < nodes.size(); ++i) {
    glist*** tail = far[i] ? &far_tail : &near_tail;
    **tail = nodes[i];
    *tail = &nodes[i]->next;
  }
  *near_tail = nullptr;
  *far_tail = nullptr;
  contour_index_forget(near_head);
  contour_index_forget(far_head);
  p->fill = near_head;
  p->flags |= TRC_SPLIT;
  ++split_count;
  trc_poly* partner = nullptr;
  if (far_head) {
    gpoly* outline = p->outline ? poly_copy(p->outline) : nullptr;
    const trc_handle* s =
        trc_store_poly(outline, far_head, layer, p->net, p->code & 0x3F, p->flags & 0x80,
                       p->fill_pattern, p->fill_dist, p->min_clear, p->thermal);
    if (s) {
      partner = static_cast<trc_poly*>(s->rec);
    } else {
      // Not stored: the contours go back where they were.
      *near_tail = far_head;
      if (outline) poly_free(outline);
    }
  }
  splits.push_back({p, partner, 1, {}});
}

// Takes a polygon's record out of the store and frees it (after its fill
// contours were handed over).
void poly_drop(int layer, trc_poly* rec) {
  trc_handle h{TRC_TAG, TRC_POLY, 0, static_cast<uint32_t>(layer), 0, 0, rec};
  if (trc_remove(&h)) trc_record_free(&h);
}

struct merge_find {
  trc_poly* self;
  trc_poly* found;
};

int merge_visit(trc_handle* h, void* context) {
  auto* f = static_cast<merge_find*>(context);
  auto* q = static_cast<trc_poly*>(h->rec);
  if (!partner_fits(f->self, q)) return 0;
  f->found = q;
  return 1;
}

// Merges the polygon back, then the polygons that waited for it to be whole.
void merge_and_wake(int layer, trc_poly* p) {
  std::vector<trc_poly*> waiting;
  if (const auto it = split_of(p); it != splits.end()) waiting = it->waiting;
  const trc_handle h{TRC_TAG, TRC_POLY, 0, static_cast<uint32_t>(layer), 0, 0, p};
  poly_merge_back(&h);
  for (trc_poly* w : waiting) {
    const auto it = split_of(w);
    if (it != splits.end() && it->holders == 0) merge_and_wake(layer, w);
  }
}

// A list entry lets go of its polygon: the last entry holding a split merges
// it back. When the half split off it is itself split for a list that still
// lives, the polygon waits (split) until that half is whole again, so that
// no island is left behind in a record of its own.
void poly_release(const trc_handle* polygon) {
  if (!polygon->rec || conn_building()) return;
  auto* p = static_cast<trc_poly*>(polygon->rec);
  const int layer = static_cast<int>(polygon->layer);
  const auto it = split_of(p);
  if (it != splits.end()) {
    if (it->holders > 1) {
      --it->holders;
      return;
    }
    it->holders = 0;
    trc_poly* partner = it->partner;
    if (partner && poly_stored(layer, partner) && (partner->flags & TRC_SPLIT)) {
      const auto half = split_of(partner);
      if (half != splits.end()) {
        if (std::find(half->waiting.begin(), half->waiting.end(), p) == half->waiting.end())
          half->waiting.push_back(p);
        return;
      }
    }
  }
  merge_and_wake(layer, p);
}

void entry_free(blk_pool* pool, contact_rec* e) {
  if (e->trc) {
    if (kind_of(e->trc) == TRC_POLY) poly_release(e->trc);
    trc_handle_free(e->trc);
  }
  if (e->pad) pad_handle_free(e->pad);
  blk_free(pool, e);
}

void unlink_from(contact_rec** list, contact_rec* entry, blk_pool* pool) {
  if (!list || !entry) return;
  for (contact_rec** link = list; *link; link = &(*link)->next) {
    if (*link == entry) {
      *link = entry->next;
      entry_free(pool, entry);
      return;
    }
  }
}

}  // namespace

void contacts_init() {
  pool_of(&trc_contact_pool);
  pool_of(&pad_contact_pool);
}

void contacts_exit() {
  if (trc_contact_pool) blk_destroy(trc_contact_pool);
  if (pad_contact_pool) blk_destroy(pad_contact_pool);
  trc_contact_pool = pad_contact_pool = nullptr;
  splits.clear();
}

void contacts_reset() {
  contacts_exit();
  split_count = 0;
}

uint64_t contacts_splits_made() { return split_count; }

contact_rec* contact_add(contact_rec** list, const trc_handle* object, int32_t x, int32_t y) {
  auto* e = static_cast<contact_rec*>(blkget(pool_of(&trc_contact_pool)));
  e->x = x;
  e->y = y;
  e->trc = trc_handle_copy(trc_handle_new(), object);
  e->trc->kind &= static_cast<uint8_t>(~TRC_UNSTORED);
  e->pad = nullptr;
  e->next = *list;
  *list = e;
  if (kind_of(object) == TRC_POLY && object->rec) split_poly(object, x, y);
  return e;
}

int poly_merge_back(const trc_handle* polygon) {
  if (!polygon || !polygon->rec || kind_of(polygon) != TRC_POLY) return 0;
  if (conn_building()) return 0;
  const int layer = static_cast<int>(polygon->layer);
  auto* p = static_cast<trc_poly*>(polygon->rec);
  const auto it = split_of(p);
  const bool recorded = it != splits.end();
  trc_poly* partner = recorded ? it->partner : nullptr;
  if (recorded) splits.erase(it);
  // A polygon taken out of the store meanwhile is not touched.
  if (!poly_stored(layer, p) || !(p->flags & TRC_SPLIT)) return 0;
  if (recorded) {
    if (partner && !(poly_stored(layer, partner) && partner_fits(p, partner))) partner = nullptr;
  } else if (p->outline) {
    const gbox* b = poly_update_box(p->outline);
    merge_find f{p, nullptr};
    trc_sweep(b->x1, b->y1, b->x2, b->y2, 1, 0, layer, TRC_POLY, merge_visit, &f);
    partner = f.found;
  }
  p->flags &= static_cast<uint8_t>(~TRC_SPLIT);
  if (!partner) return 0;
  contour_index_forget(p->fill);
  contour_index_forget(partner->fill);
  glist** tail = &p->fill;
  while (*tail) tail = &(*tail)->next;
  *tail = partner->fill;
  partner->fill = nullptr;
  poly_drop(layer, partner);
  return 1;
}

void contacts_free(contact_rec* list) {
  while (list) {
    contact_rec* next = list->next;
    entry_free(pool_of(&trc_contact_pool), list);
    list = next;
  }
}

void contact_unlink(contact_rec** list, contact_rec* entry) {
  unlink_from(list, entry, pool_of(&trc_contact_pool));
}

void pad_contacts_free(contact_rec* list) {
  while (list) {
    contact_rec* next = list->next;
    entry_free(pool_of(&pad_contact_pool), list);
    list = next;
  }
}

void pad_contact_unlink(contact_rec** list, contact_rec* entry) {
  unlink_from(list, entry, pool_of(&pad_contact_pool));
}

// ---- Pad connection --------------------------------------------------------------------

namespace {

struct conn_search {
  const pad_handle* pad;
  int best;
  int64_t best_d;
  trc_handle* found;
};

int conn_visit(trc_handle* h, void* context) {
  auto* s = static_cast<conn_search*>(context);
  if (h->rec->net != s->pad->pad->net) return 0;
  if (trc_pad_relation(h, s->pad) != REL_CONNECTED) return 0;
  if (!s->best) {
    s->found = trc_handle_copy(trc_handle_new(), h);
    return 1;
  }
  const int64_t d = trc_pnt_dist2(h, s->pad->x, s->pad->y);
  if (d < s->best_d) {
    s->best_d = d;
    if (!s->found) s->found = trc_handle_new();
    trc_handle_copy(s->found, h);
    if (d == 0) return 1;
  }
  return 0;
}

// 0/180 degrees: 1; 90/270: 2; other rotations 0.
int axis_class(int16_t rot) {
  int32_t a = rot < 0 ? rot + 23040 : rot;
  a %= 23040;
  if (a == 0 || a == 11520) return 1;
  if (a == 5760 || a == 17280) return 2;
  return 0;
}

}  // namespace

trc_handle* pad_conn_copper(const pad_handle* pad, int layer, int kinds, int best) {
  if (!pad || !pad->pad || layer < 1 || layer > LAYER_MAX) return nullptr;
  const pad_rec* rec = pad->pad;
  if (!(rec->mask & layer_bit(layer)) || rec->net == NO_NET) return nullptr;
  int32_t x1, y1, x2, y2, r = 0, c = 0;
  pad_rect(pad, layer, &x1, &y1, &x2, &y2, &r, &c);
  // The reach of the connection; the sweeps go further by the rectangle's
  // size, so that copper meeting the far corners of a long pad, or its other
  // half, is not missed.
  const int64_t reach = int64_t{half(max_width())} + r + std::max(max_clearance(), c);
  const int64_t size = std::max(int64_t{x2} - x1, int64_t{y2} - y1);
  const auto span = static_cast<int32_t>(std::min<int64_t>(reach + size, 4 * int64_t{WORLD_LIMIT}));
  conn_search s{pad, best, INT64_MAX, nullptr};
  trc_sweep_plus(pad->x, pad->y, x2, y2, span, span, layer, kinds, conn_visit, &s);
  if (!s.found) {
    int32_t sx = pad->x, sy = pad->y;
    const int cls = axis_class(rec->rot);
    if (cls == 1) sx -= 1;
    if (cls == 2) sy -= 1;
    trc_sweep_minus(sx, sy, x1, y1, span, span, layer, kinds, conn_visit, &s);
  }
  return s.found;
}

int pad_conn_layers(const pad_handle* pad, uint32_t* mask) {
  uint32_t out = 0;
  int count = 0;
  if (pad && pad->pad) {
    for (int layer = 1; layer <= num_layers && layer <= LAYER_MAX; ++layer) {
      if (!(pad->pad->mask & layer_bit(layer))) continue;
      bool on = pad->pad->net != NO_NET && plane_net[layer - 1] == pad->pad->net;
      if (!on) {
        trc_handle* h = pad_conn_copper(pad, layer, TRC_ALL, 0);
        on = h != nullptr;
        trc_handle_free(h);
      }
      if (on) {
        ++count;
        out |= layer_bit(layer);
      }
    }
  }
  if (mask) *mask = out;
  return count;
}

int pad_conn_count(const pad_handle* pad) { return pad_conn_layers(pad, nullptr); }

int pad_is_connected(const pad_handle* pad) {
  if (!pad || !pad->pad) return 0;
  for (int layer = 1; layer <= num_layers && layer <= LAYER_MAX; ++layer) {
    if (!(pad->pad->mask & layer_bit(layer))) continue;
    if (pad->pad->net != NO_NET && plane_net[layer - 1] == pad->pad->net) return 1;
    trc_handle* h = pad_conn_copper(pad, layer, TRC_ALL, 0);
    if (h) {
      trc_handle_free(h);
      return 1;
    }
  }
  return 0;
}

// ---- Contact lists -----------------------------------------------------------------------

namespace {

struct pad_list_build {
  const pad_handle* pad;
  int32_t tx, ty;
  contact_rec* list;
  std::vector<trc_handle>* into = nullptr;  // set: the handles go there, no list is made
};

// What contact_add does, into an array of handles: a copy of the handle,
// then the split of a whole polygon at the point.
void handle_add(std::vector<trc_handle>* into, const trc_handle* object, int32_t x, int32_t y) {
  trc_handle h = *object;
  h.kind &= static_cast<uint8_t>(~TRC_UNSTORED);
  into->push_back(h);
  if (kind_of(object) == TRC_POLY && object->rec) split_poly(object, x, y);
}

// The handles appended from `from` on go into list order (a list is made
// newest first), then the polygons among them are let go of in that order,
// as contacts_free would.
void handles_finish(std::vector<trc_handle>* into, size_t from) {
  std::reverse(into->begin() + static_cast<std::ptrdiff_t>(from), into->end());
  for (size_t i = from; i < into->size(); ++i)
    if (kind_of(&(*into)[i]) == TRC_POLY) poly_release(&(*into)[i]);
}

// The contact point of a copper object for the touch point (tx, ty).
void pad_touch_point(const trc_handle* h, int32_t tx, int32_t ty, int32_t* x, int32_t* y) {
  const int kind = kind_of(h);
  *x = tx;
  *y = ty;
  if (kind == TRC_POLY) return;
  int32_t x1, y1, x2, y2;
  if (kind == TRC_HOR || kind == TRC_VER || kind == TRC_D45 || kind == TRC_D135) {
    trc_seg_ends(h, &x1, &y1, &x2, &y2);
    const int32_t ylo = std::min(y1, y2), yhi = std::max(y1, y2);
    if (kind == TRC_HOR) {
      *x = std::clamp(tx, x1, x2);
      *y = y1;
      return;
    }
    if (kind == TRC_VER) {
      *x = x1;
      *y = std::clamp(ty, ylo, yhi);
      return;
    }
    if (tx >= x1 && tx <= x2) {
      *y = trc_y_at_x(x1, y1, kind, tx);
      return;
    }
    if (ty >= ylo && ty <= yhi) {
      *x = trc_x_at_y(x1, y1, kind, ty);
      return;
    }
  }
  trc_nearest_pnt(h, x, y);
}

// Only copper of the pad's own net, on a layer of the pad's mask, can be
// connected to it (trc_pad_relation answers REL_CONNECTED for nothing
// else): the cheap test goes first, as most copper a sweep near a pad finds
// (a pour of another net under it above all) belongs to other nets.
bool may_connect(const trc_handle* h, const pad_rec* pad) {
  return pad->net != NO_NET && h->rec->net == pad->net &&
         (pad->mask & layer_bit(static_cast<int>(h->layer))) != 0;
}

int pad_list_visit(trc_handle* h, void* context) {
  auto* b = static_cast<pad_list_build*>(context);
  if (!may_connect(h, b->pad->pad)) return 0;
  if (trc_pad_relation(h, b->pad) != REL_CONNECTED) return 0;
  int32_t x, y;
  pad_touch_point(h, b->tx, b->ty, &x, &y);
  if (b->into)
    handle_add(b->into, h, x, y);
  else
    contact_add(&b->list, h, x, y);
  return 0;
}

struct copper_list_build {
  const trc_handle* object;
  contact_rec* list;
  std::vector<trc_handle>* into = nullptr;
};

int copper_list_visit(trc_handle* h, void* context) {
  auto* b = static_cast<copper_list_build*>(context);
  if (h->rec == b->object->rec || h->rec->net != b->object->rec->net) return 0;
  if (trc_overlap(h, b->object) != REL_CONNECTED) return 0;
  gpnt* pts = trc_contact_points(h, b->object);
  for (const gpnt* p = pts; p; p = p->next) {
    if (b->into)
      handle_add(b->into, h, p->x, p->y);
    else
      contact_add(&b->list, h, p->x, p->y);
  }
  pnt_free_list(&pts);
  return 0;
}

// What trc_pad_contacts works with.
struct pad_of_trc_build {
  const trc_handle* object;
  bool diagonal;
  contact_rec* list;
  std::vector<pad_handle>* into = nullptr;
};

int pad_of_trc_visit(pad_handle* h, void* context) {
  auto* b = static_cast<pad_of_trc_build*>(context);
  if (!may_connect(b->object, h->pad)) return 0;
  if (trc_pad_relation(b->object, h) != REL_CONNECTED) return 0;
  if (b->into) {
    pad_handle copy = *h;
    copy.flags = 0;
    b->into->push_back(copy);
    return 0;
  }
  auto* e = static_cast<contact_rec*>(blkget(pool_of(&pad_contact_pool)));
  e->x = b->diagonal ? h->x - h->y : h->x;
  e->y = b->diagonal ? h->x + h->y : h->y;
  e->trc = nullptr;
  e->pad = pad_handle_copy(pad_handle_new(), h);
  e->pad->flags = 0;
  e->next = b->list;
  b->list = e;
  return 0;
}

// The sweep shape of an object: its end points, or box mode with its box.
int sweep_shape(const trc_handle* h, int32_t* x1, int32_t* y1, int32_t* x2, int32_t* y2) {
  return trc_extent(h, x1, y1, x2, y2);
}

// A copper polygon's copper is its fill contours: what connects to it lies
// within the sweep's margin of them. The box of the fill contours, when it
// lies within the outline's box (x1, y1)-(x2, y2) (so that a sweep of it
// finds a part of what a sweep of the outline's box finds, in the same
// order): true, with the box in (x1, y1)-(x2, y2). An island split off a
// pour keeps the pour's outline, so its fill is much smaller.
bool fill_box_within(const trc_handle* h, int32_t* x1, int32_t* y1, int32_t* x2, int32_t* y2) {
  if (kind_of(h) != TRC_POLY) return false;
  const glist* fill = static_cast<const trc_poly*>(h->rec)->fill;
  int32_t fx1, fy1, fx2, fy2;
  if (!fill || !poly_list_extent(fill, &fx1, &fy1, &fx2, &fy2)) return false;
  if (fx1 < *x1 || fy1 < *y1 || fx2 > *x2 || fy2 > *y2) return false;
  *x1 = fx1, *y1 = fy1, *x2 = fx2, *y2 = fy2;
  return true;
}

}  // namespace

namespace {

// The piece source of a net's copper lists: its pieces in the builder's copy
// while that is current, else the store's trees (null).
struct source_of {
  source_of(const net_pieces* pieces, uint32_t net)
      : view(pieces, net), on(pieces && pieces->current()) {}
  net_pieces::net_view view;
  bool on;
  const trc_piece_source* get() const { return on ? &view : nullptr; }
};

// The same for the pads of a copper object's pad list.
struct pad_source_of {
  pad_source_of(const net_pieces* pieces, uint32_t net)
      : view(pieces, net), on(pieces && pieces->current()) {}
  net_pieces::net_pads_view view;
  bool on;
  const pad_point_source* get() const { return on ? &view : nullptr; }
};

contact_rec* pad_contacts_build(const pad_handle* pad, int kinds, int layer,
                                std::vector<trc_handle>* into, const net_pieces* pieces = nullptr) {
  if (!pad || !pad->pad) return nullptr;
  pad_list_build b{pad, pad->x, pad->y, nullptr, into};
  const pad_rec* rec = pad->pad;
  const int shift = rec->flags & PAD_SHIFT_MASK;
  if (!rec->cmp && shift != 0) {
    int32_t dx = 0, dy = 0;
    via_shift_offset(shift, &dx, &dy, rec->code);
    b.tx = pad->x - dx;
    b.ty = pad->y - dy;
  }
  // Along the horizontal centre line of the pad's extent (every layer group
  // and its hole), with a margin covering the whole extent.
  int32_t x1, y1, x2, y2, corner = 0;
  pad_extent(pad, &x1, &y1, &x2, &y2, &corner, nullptr);
  const int64_t cy = (int64_t{y1} + y2) / 2;
  const int64_t margin = (int64_t{y2} - y1 + 1) / 2 + corner + half(max_width()) + 1;
  const source_of source(pieces, rec->net);
  trc_sweep_in(source.get(), x1, static_cast<int32_t>(cy), x2, static_cast<int32_t>(cy), 0,
               static_cast<int32_t>(std::min<int64_t>(margin, 4 * int64_t{WORLD_LIMIT})), layer,
               kinds, pad_list_visit, &b);
  return b.list;
}

contact_rec* trc_contacts_build(const trc_handle* object, std::vector<trc_handle>* into,
                                const net_pieces* pieces = nullptr) {
  if (!object || !object->rec) return nullptr;
  const source_of source(pieces, object->rec->net);
  int32_t x1, y1, x2, y2;
  const int box = sweep_shape(object, &x1, &y1, &x2, &y2);
  const int32_t margin = half(trc_obj_width(object)) + half(max_width());
  const int layer = static_cast<int>(object->layer);
  copper_list_build b{object, nullptr, into};
  int32_t fx1 = x1, fy1 = y1, fx2 = x2, fy2 = y2;
  if (fill_box_within(object, &fx1, &fy1, &fx2, &fy2)) {
    // Everything but polygons by the fill's box, then the polygons (found
    // by their outlines' boxes) by the outline's box: the order of one
    // sweep, which reports polygons last.
    trc_sweep_in(source.get(), fx1, fy1, fx2, fy2, box, margin, layer, TRC_ALL & ~TRC_POLY,
                 copper_list_visit, &b);
    trc_sweep(x1, y1, x2, y2, box, margin, layer, TRC_POLY, copper_list_visit, &b);
    return b.list;
  }
  trc_sweep_in(source.get(), x1, y1, x2, y2, box, margin, layer, TRC_ALL, copper_list_visit, &b);
  return b.list;
}

contact_rec* trc_pad_contacts_build(const trc_handle* object, std::vector<pad_handle>* into,
                                    const net_pieces* pieces = nullptr) {
  if (!object || !object->rec) return nullptr;
  int32_t x1, y1, x2, y2;
  const int box = sweep_shape(object, &x1, &y1, &x2, &y2);
  const int layer = static_cast<int>(object->layer);
  const int group = pad_layer_group(layer);
  // The largest reach of a pad of the group, grown by half again for pads
  // turned by other than 90 degrees (whose corners reach up to sqrt 2 times
  // further).
  const int64_t x1max = pad_shape_get(group, PAD_MAX_ENTRY).x1;
  const int64_t reach = pad_reach[group] + (int64_t{pad_reach[group]} + 1) / 2;
  const int64_t margin = half(trc_obj_width(object)) + std::max(x1max, reach);
  const int kind = kind_of(object);
  pad_of_trc_build b{object, kind == TRC_D45 || kind == TRC_D135, nullptr, into};
  // A polygon's pads lie near its fill.
  fill_box_within(object, &x1, &y1, &x2, &y2);
  const pad_source_of source(pieces, object->rec->net);
  pad_sweep_in(source.get(), x1, y1, x2, y2, box,
               static_cast<int32_t>(std::min<int64_t>(margin, 4 * int64_t{WORLD_LIMIT})), layer,
               pad_of_trc_visit, &b);
  return b.list;
}

}  // namespace

contact_rec* pad_contacts(const pad_handle* pad, int kinds, int layer) {
  return pad_contacts_build(pad, kinds, layer, nullptr);
}

contact_rec* trc_contacts(const trc_handle* object) { return trc_contacts_build(object, nullptr); }

contact_rec* trc_pad_contacts(const trc_handle* object) {
  return trc_pad_contacts_build(object, nullptr);
}

void pad_contacts_into(const pad_handle* pad, int kinds, int layer, std::vector<trc_handle>* out,
                       const net_pieces* pieces) {
  const size_t from = out->size();
  pad_contacts_build(pad, kinds, layer, out, pieces);
  handles_finish(out, from);
}

void trc_contacts_into(const trc_handle* object, std::vector<trc_handle>* out,
                       const net_pieces* pieces) {
  const size_t from = out->size();
  trc_contacts_build(object, out, pieces);
  handles_finish(out, from);
}

void trc_pad_contacts_into(const trc_handle* object, std::vector<pad_handle>* out,
                           const net_pieces* pieces) {
  const size_t from = out->size();
  trc_pad_contacts_build(object, out, pieces);
  std::reverse(out->begin() + static_cast<std::ptrdiff_t>(from), out->end());
}

void pad_contact_centre(const contact_rec* entry, int kind, int32_t* x, int32_t* y) {
  if (kind == TRC_D45 || kind == TRC_D135) {
    const int64_t d = entry->x, s = entry->y;
    *x = static_cast<int32_t>((d + s) >> 1);
    *y = static_cast<int32_t>((s - d) >> 1);
  } else {
    *x = entry->x;
    *y = entry->y;
  }
}
