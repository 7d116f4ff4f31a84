// The block record, taking elements into it, putting them back, freeing and
// drawing them.
#include "engine/edit/block.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/db/att.h"
#include "engine/db/cmp.h"
#include "engine/db/cmp_pads.h"
#include "engine/db/host_glue.h"
#include "engine/db/pad_sweep.h"
#include "engine/db/pads.h"
#include "engine/db/shape.h"
#include "engine/db/shp_geom.h"
#include "engine/db/text.h"
#include "engine/db/trc.h"
#include "engine/db/trc_query.h"
#include "engine/db/units.h"
#include "engine/disp/cmp_draw.h"
#include "engine/disp/disp_state.h"
#include "engine/disp/draw.h"
#include "engine/disp/redraw.h"
#include "engine/edit/block_internal.h"
#include "engine/edit/edit_record.h"
#include "engine/files/design_io.h"
#include "host/backlog.h"
#include "host/drw.h"
#include "host/font.h"
#include "host/gfx.h"
#include "host/prompts.h"
#include "host/status.h"
#include "libs/graph/dist.h"
#include "libs/graph/geom.h"
#include "libs/graph/isect.h"
#include "libs/pelib/blk.h"
#include "libs/pelib/msgcat.h"
#include "libs/rtl/mem.h"

namespace {

// The single block record. It is reached only through current, which is null until block_reset
// points it here. block_free empties the record but leaves current set, whereas block_put_all_back
// sets it to null again, so code tests current and current->outline separately.
block_rec the_block{};
block_rec* current = nullptr;
int state = BLOCK_NONE;
int incl = BLOCK_INCL_DEFAULT;
// The current copy block keeps its own nets when put back.
bool copy_nets_kept = false;
// Whether the XOR outline is on the surface now. Drawing it a second time removes it, so this flag
// must match the surface: show and hide return early by it, and it is reset without drawing only
// where the outline is given up.
bool outline_shown = false;
// Whether the floating lists are drawn (a moved block is not while it is
// dragged).
bool lists_shown = true;
int fail_countdown = 0;
// Set by the try_ functions and polled by the take loops, so that one failed allocation stops all
// the remaining steps. collect clears it at the start and, after undoing the take, at the end.
bool out_of_memory = false;
// Where each list record taken for a move or a delete stood: the record
// before it in its list that was not taken (null: the head). Put back
// returns it there, so the lists read as before the take; records without
// a place (copies) go after the first text or at the tail of their list.
std::unordered_map<const void*, const void*> places;
// Whether the last block_collect ran out of memory (and was undone).
bool last_take_out_of_memory = false;

constexpr int kRopXor = 1;

// ---- Allocations that may fail -------------------------------------------------------

bool injected_failure() {
  // The countdown covers pool records and pin arrays alike, and 0 means off. With 3 set, two calls
  // bring it to 2 and 1, the third brings it to 0 and fails, and later ones succeed again. For a
  // component with pins being moved, the three tries are its node, its cmp_obj and its pin array.
  if (fail_countdown > 0 && --fail_countdown == 0) return true;
  return false;
}

void* try_record(blk_pool* pool) {
  if (injected_failure()) return nullptr;
  return blkget_try(pool);
}

// A node for the object at the front of the list: false (out of memory set)
// when none can be had.
obj_node* try_node(void* object, uint16_t cls) {
  if (!obj_node_pool) obj_list_init();
  auto* n = static_cast<obj_node*>(try_record(obj_node_pool));
  if (!n) {
    out_of_memory = true;
    return nullptr;
  }
  n->next = nullptr;
  n->object = object;
  n->cls = cls;
  return n;
}

// Returns either a complete object or null, never one without its pin array: when the array can't
// be had, the record goes back to its pool first. The array's slots are for the caller to fill
// before the object is linked into a list. A component without pins keeps a null array.
cmp_obj* try_cmp_obj(cmp_rec* c) {
  if (!cmp_obj_pool) obj_list_init();
  auto* o = static_cast<cmp_obj*>(try_record(cmp_obj_pool));
  if (!o) {
    out_of_memory = true;
    return nullptr;
  }
  o->cmp = c;
  o->pins = nullptr;
  const int count = c && c->shape ? c->shape->pin_count : 0;
  if (count > 0) {
    void* p = injected_failure() ? nullptr
                                 : mem_alloc_try(__FILE__, __LINE__, sizeof(pad_handle*) * count);
    if (!p) {
      blk_free(cmp_obj_pool, o);
      out_of_memory = true;
      return nullptr;
    }
    o->pins = static_cast<pad_handle**>(p);
  }
  return o;
}

void cmp_obj_release(cmp_obj* o) {
  if (!o) return;
  mem_free(o->pins);
  blk_free(cmp_obj_pool, o);
}

// The pins array carries no length, so each loop over it takes its bound from the component's
// shape. The shape and its pin count must therefore stay the same for as long as a cmp_obj for the
// component exists.
int pin_count(const cmp_rec* c) { return c && c->shape ? c->shape->pin_count : 0; }

// ---- Geometry of the taking ----------------------------------------------------------

bool box_meets(const gpoly* outline, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  gbox* b = box_new(x0, y0, x1, y1);
  const bool r = box_poly_overlap(b, outline) != 0;
  box_free(b);
  return r;
}

// Exact test of one piece against the outline, made after the sweep by bounding box. A squared
// distance of 0 means that they touch or overlap, so a piece that only reaches into the outline
// counts. The unstored bit is masked off first, as it shares the byte with the kind. A piece whose
// geometry can't be had counts as outside.
bool copper_meets(const trc_handle* h, const gpoly* outline) {
  const int kind = h->kind & ~TRC_UNSTORED;
  if (kind == TRC_ARC) {
    garc* a = trc_arc_copy(h);
    if (!a) return false;
    const bool r = arc_poly_dist2(a, outline) == 0;
    arc_free(a);
    return r;
  }
  if (kind == TRC_POLY) {
    const auto* p = static_cast<const trc_poly*>(h->rec);
    return p->outline && poly_poly_dist2(p->outline, outline) == 0;
  }
  gseg* s = trc_to_seg(h);
  if (!s) return false;
  const bool r = seg_poly_overlap(s, outline) != 0;
  seg_free(s);
  return r;
}

void text_box(const txt_rec* t, int32_t* x0, int32_t* y0, int32_t* x1, int32_t* y1) {
  const int32_t line = static_cast<int32_t>(int64_t(t->height) * t->line / 1000);
  font_text_extent(t->text, t->x, t->y, t->width, t->height, line, t->rot, 4, x0, y0, x1, y1);
}

// ---- Releasing after a rolled-back take ----------------------------------------------

// The records are back in their stores: only the handles, arrays and nodes go.
void list_release_handles(obj_list* list) {
  // The counterpart of block_list_free: here the unstored mark is taken off each handle before it
  // is freed, there it is put on, since the mark says that the record belongs to the block and not
  // to a store. A text has no handle, its node points at the record itself, so nothing is freed
  // for it.
  for (obj_node* n = *list; n; n = n->next) {
    switch (n->cls) {
      case OBJ_CLASS_PAD: {
        auto* h = static_cast<pad_handle*>(n->object);
        h->flags &= static_cast<uint8_t>(~PAD_UNSTORED);
        pad_handle_free(h);
        break;
      }
      case OBJ_CLASS_TRC: {
        auto* h = static_cast<trc_handle*>(n->object);
        h->kind &= static_cast<uint8_t>(~TRC_UNSTORED);
        trc_handle_free(h);
        break;
      }
      case OBJ_CLASS_CMP: {
        auto* o = static_cast<cmp_obj*>(n->object);
        for (int i = 0; i < pin_count(o->cmp); ++i) {
          if (!o->pins[i]) continue;
          o->pins[i]->flags &= static_cast<uint8_t>(~PAD_UNSTORED);
          pad_handle_free(o->pins[i]);
        }
        cmp_obj_release(o);
        break;
      }
      default:
        break;
    }
    n->object = nullptr;
    n->cls = NO_OBJ;
  }
  obj_list_free(list);
}

// ---- Taking ----------------------------------------------------------------------------

struct take_ctx {
  const gpoly* outline;
  obj_list* copper;
  obj_list* cmps;
  int include;
  // BLOCK_COPY duplicates the elements and leaves the design alone. Any other value takes the
  // elements themselves out of their stores.
  int op;
};

// Whether every pin of c has its pad (a pin without one cannot go with the
// component: it is left out of the block with a status text).
bool pins_complete(const cmp_rec* c) {
  for (int i = 0; i < pin_count(c); ++i) {
    pad_handle* h = cmp_pin_pad(c, i);
    if (!h) {
      stat_message("\r\npad_h == NULL, pin = %d", i);
      return false;
    }
    pad_handle_free(h);
  }
  return true;
}

// ---- Places in the lists --------------------------------------------------------------

bool listed_kind(const trc_handle& h) {
  // Straight traces are the kind taken that is not listed here. They get no place, and
  // block_put_back returns them with the plain trc_reinsert.
  const int kind = h.kind & ~TRC_UNSTORED;
  return kind == TRC_VEC || kind == TRC_ARC || kind == TRC_POLY;
}

int list_of_kind(int kind) {
  return kind == TRC_VEC ? TRC_LIST_VEC : kind == TRC_ARC ? TRC_LIST_ARC : TRC_LIST_POLY;
}

// Finds for each taken record the nearest earlier one that stays. In a list A B C D with B and C
// taken, both get A as their place, since B will not be there to hold on to. Both are later
// inserted right after A, so the one put back last ends up nearest to A.
struct place_walk {
  const std::unordered_set<const void*>* taken;
  const void* last = nullptr;  // the last record passed that is not taken
};

int note_place(trc_listed* r, void* context) {
  auto* w = static_cast<place_walk*>(context);
  if (w->taken->count(r))
    places[r] = w->last;
  else
    w->last = r;
  return 0;
}

// Notes the place of every list record among the pieces about to be taken
// out (one walk of each list they are in).
void note_copper_places(const std::vector<trc_handle>& pieces) {
  // The key packs layer and list into one number: layer 3 with list 2 gives 14, and 14 / 4 and 14
  // % 4 give them back. This holds only while the list numbers stay within 0 to 3.
  std::unordered_map<int, std::unordered_set<const void*>> by_list;  // layer * 4 + list
  for (const trc_handle& h : pieces)
    if (listed_kind(h))
      by_list[static_cast<int>(h.layer) * 4 + list_of_kind(h.kind & ~TRC_UNSTORED)].insert(h.rec);
  for (const auto& [key, taken] : by_list) {
    place_walk w{&taken};
    trc_list_walk(key / 4, key % 4, note_place, &w);
  }
}

void note_text_places(const std::vector<txt_rec*>& chosen) {
  const std::unordered_set<const void*> taken(chosen.begin(), chosen.end());
  const void* last = nullptr;
  for (const txt_rec* r = txt_list; r; r = r->next) {
    if (taken.count(r))
      places[r] = last;
    else
      last = r;
  }
}

void take_components(take_ctx& t) {
  // The components are chosen first and taken afterwards, because cmp_unlink changes the list that
  // this walk follows. A component is chosen when its extent box meets the outline, even if part
  // of it lies outside. Glued ones need BLOCK_INCL_GLUED.
  std::vector<cmp_rec*> chosen;
  for (cmp_rec* c = cmp_list; c; c = c->next) {
    if ((c->flags & CMP_GLUED) && !(t.include & BLOCK_INCL_GLUED)) continue;
    int32_t x0, y0, x1, y1;
    cmp_extent(c, &x0, &y0, &x1, &y1);
    if (box_meets(t.outline, x0, y0, x1, y1)) chosen.push_back(c);
  }
  // The pin extents are rebuilt once after the walk, not after each
  // component (the result is the same).
  net_extents_hold_begin();
  for (cmp_rec* c : chosen) {
    // Leave this loop with break, not return: the hold on the net extents begun above must be
    // ended and the extents refreshed on the out of memory path too.
    if (out_of_memory) break;
    if (!pins_complete(c)) continue;
    // The node is allocated before the component is touched, and the cmp_obj before its pads are
    // taken and it is unlinked. A failure at either point leaves this component whole in the
    // design, with only the earlier ones for the rollback to restore.
    obj_node* node = try_node(nullptr, OBJ_CLASS_CMP);
    if (!node) break;
    const int count = pin_count(c);
    if (t.op == BLOCK_COPY) {
      cmp_rec* copy = cmp_copy(c);
      cmp_obj* o = try_cmp_obj(copy);
      if (!o) {
        cmp_free(copy);
        obj_node_free(node);
        break;
      }
      for (int i = 0; i < count; ++i) {
        pad_handle* h = cmp_pin_pad(c, i);
        o->pins[i] = pad_dup(h, copy);
        pad_handle_free(h);
      }
      node->object = o;
    } else {
      cmp_obj* o = try_cmp_obj(c);
      if (!o) {
        obj_node_free(node);
        break;
      }
      // The pad handles pass from the array to o->pins, in pin order, and the emptied container is
      // then deleted. From here the cmp_obj holds them until block_put_back or one of the
      // releasing functions frees them.
      pad_array* pa = cmp_pads_take(c);
      for (int i = 0; i < count; ++i) o->pins[i] = pa->pads[static_cast<size_t>(i)];
      delete pa;
      cmp_unlink(c);
      node->object = o;
    }
    obj_list_link(t.cmps, node);
  }
  net_extents_hold_end();
  net_extents_refresh();
}

int collect_pad(pad_handle* h, void* context) {
  auto* v = static_cast<std::vector<pad_handle>*>(context);
  // Keeps a copy of the handle, so that pads are removed only after the sweep has ended and the
  // store is not changed while it is being walked. collect_trc does the same for copper.
  v->push_back(*h);
  return 0;
}

int collect_trc(trc_handle* h, void* context) {
  auto* v = static_cast<std::vector<trc_handle>*>(context);
  v->push_back(*h);
  return 0;
}

void take_pad(take_ctx& t, const pad_handle& found) {
  obj_node* node = try_node(nullptr, OBJ_CLASS_PAD);
  if (!node) return;
  pad_handle* h;
  if (t.op == BLOCK_COPY) {
    h = pad_dup(&found, nullptr);
  } else {
    h = pad_handle_new();
    pad_handle_copy(h, &found);
    // A pad that can't be removed stays in the design and is left out of the block. This is not an
    // out of memory case, so the take goes on with the next pad.
    if (!pad_remove(h)) {
      pad_handle_free(h);
      obj_node_free(node);
      return;
    }
  }
  node->object = h;
  obj_list_link(t.copper, node);
}

void take_trc(take_ctx& t, const trc_handle& found) {
  obj_node* node = try_node(nullptr, OBJ_CLASS_TRC);
  if (!node) return;
  trc_handle* h;
  if (t.op == BLOCK_COPY) {
    // A piece that can't be duplicated is skipped without setting out_of_memory, so the take goes
    // on without it. Copies have no noted place either, which is why they later go in through
    // trc_reinsert.
    h = trc_dup(&found);
    if (!h) {
      obj_node_free(node);
      return;
    }
    h->kind |= TRC_UNSTORED;  // the block owns the copy
  } else {
    h = trc_handle_new();
    trc_handle_copy(h, &found);
    if (!trc_remove(h)) {
      trc_handle_free(h);
      obj_node_free(node);
      return;
    }
  }
  node->object = h;
  obj_list_link(t.copper, node);
}

void outline_box(const gpoly* outline, int32_t* x0, int32_t* y0, int32_t* x1, int32_t* y1) {
  pnt_list_bbox(outline->pnts, x0, y0, x1, y1);
}

void take_copper(take_ctx& t) {
  int32_t x0, y0, x1, y1;
  outline_box(t.outline, &x0, &y0, &x1, &y1);
  std::vector<pad_handle> pads;
  pad_sweep(x0, y0, x1, y1, 1, 0, 0, collect_pad, &pads);
  for (const pad_handle& p : pads) {
    if (out_of_memory) return;
    // Pads of components are passed over here, as they travel only with their component. The
    // remaining ones are judged by their centre point: a via centred outside the outline stays,
    // even if its copper reaches in, while a trace is taken as soon as it touches.
    if (p.pad->cmp) continue;
    if (!pnt_in_poly(p.x, p.y, t.outline)) continue;
    take_pad(t, p);
  }
  std::vector<trc_handle> pieces;
  trc_sweep(x0, y0, x1, y1, 1, 0, 0, TRC_STRAIGHT | TRC_VEC | TRC_ARC, collect_trc, &pieces);
  std::vector<trc_handle> chosen;
  for (const trc_handle& h : pieces)
    if (copper_meets(&h, t.outline)) chosen.push_back(h);
  // The places must be noted while the lists are still whole. After the first removal, a walk
  // would no longer meet the taken records. Copies remove nothing and so need no places.
  if (t.op != BLOCK_COPY) note_copper_places(chosen);
  for (const trc_handle& h : chosen) {
    if (out_of_memory) return;
    take_trc(t, h);
  }
}

void take_polygons(take_ctx& t) {
  int32_t x0, y0, x1, y1;
  outline_box(t.outline, &x0, &y0, &x1, &y1);
  std::vector<trc_handle> polys;
  trc_sweep(x0, y0, x1, y1, 1, 0, 0, TRC_POLY, collect_trc, &polys);
  std::vector<trc_handle> chosen;
  for (const trc_handle& h : polys)
    if (copper_meets(&h, t.outline)) chosen.push_back(h);
  if (t.op != BLOCK_COPY) note_copper_places(chosen);
  for (const trc_handle& h : chosen) {
    if (out_of_memory) return;
    take_trc(t, h);
  }
}

void take_texts(take_ctx& t) {
  // Chosen first, because txt_unlink would break the walk along r->next, and because
  // note_text_places needs the list with all the chosen texts still in it.
  std::vector<txt_rec*> chosen;
  for (txt_rec* r = txt_list; r; r = r->next) {
    int32_t x0, y0, x1, y1;
    text_box(r, &x0, &y0, &x1, &y1);
    if (box_meets(t.outline, x0, y0, x1, y1)) chosen.push_back(r);
  }
  if (t.op != BLOCK_COPY) note_text_places(chosen);
  for (txt_rec* r : chosen) {
    if (out_of_memory) return;
    obj_node* node = try_node(nullptr, OBJ_CLASS_TXT);
    if (!node) return;
    if (t.op == BLOCK_COPY) {
      node->object = txt_copy(r);
    } else {
      txt_unlink(r);
      node->object = r;
    }
    obj_list_link(t.copper, node);
  }
}

// ---- Drawing -------------------------------------------------------------------------

void draw_node(obj_node* n, int mode, bool highlighted) {
  // Zero draws and any other mode erases. The highlight changes only copper pieces and components;
  // pads and texts are drawn plainly. A highlighted component is drawn even when component
  // outlines are switched off. The last argument of cmp_highlight_draw is 1 to draw, the reverse
  // of cmp_draw_mode, where 0 draws and 2 erases.
  const bool erase = mode != 0;
  switch (n->cls) {
    case OBJ_CLASS_PAD:
      if (disp_flag(DISP_VIA)) {
        auto* h = static_cast<pad_handle*>(n->object);
        erase ? pad_erase(h) : pad_draw(h);
      }
      break;
    case OBJ_CLASS_TRC: {
      auto* h = static_cast<trc_handle*>(n->object);
      const int hl = highlighted ? 1 : 0;
      erase ? trc_erase(h, hl) : trc_draw(h, hl);
      break;
    }
    case OBJ_CLASS_CMP: {
      auto* o = static_cast<cmp_obj*>(n->object);
      if (highlighted) {
        cmp_highlight_draw(o->cmp, 0, erase ? 0 : 1);
      } else if (disp_flag(DISP_CMP_OUTLINE)) {
        cmp_draw_mode(o->cmp, 0, erase ? 2 : 0);
      }
      if (disp_flag(DISP_CMP_PIN))
        for (int i = 0; i < pin_count(o->cmp); ++i)
          if (o->pins[i]) erase ? pad_erase(o->pins[i]) : pad_draw(o->pins[i]);
      break;
    }
    case OBJ_CLASS_TXT:
      if (disp_flag(DISP_TEXT)) {
        auto* t = static_cast<txt_rec*>(n->object);
        erase ? txt_erase(t) : txt_draw(t);
      }
      break;
    default:
      break;
  }
}

void outline_draw() {
  if (!current || !current->outline) return;
  // With XOR the same call both draws and removes the outline. The points and the mark colour must
  // be the same both times, or traces of the first drawing remain.
  drw_poly_outline(current->outline, 0, 0, 0, mark_color_get(), 0, 0, kRopXor);
}

}  // namespace

// ---- Record and state ------------------------------------------------------------------

block_rec* block_current() { return current; }
int block_state_get() { return state; }
void block_state_set(int s) { state = s; }
int block_incl_get() { return incl; }
void block_incl_set(int flags) { incl = flags; }

void block_outline_show() {
  if (!current || !current->outline || outline_shown) return;
  outline_draw();
  outline_shown = true;
  gfx_flush();
}

void block_outline_hide() {
  if (!current || !current->outline || !outline_shown) return;
  outline_draw();
  outline_shown = false;
  gfx_flush();
}

bool block_outline_shown() { return outline_shown; }

void block_outline_set(const gpnt* points) {
  if (!current) block_reset();
  if (current->outline) {
    // The old outline has to be taken off the surface before it is freed, since erasing it means
    // drawing the same points again.
    block_outline_hide();
    poly_free(current->outline);
  }
  outline_shown = false;
  current->outline = poly_new(points);
  // The first outline point becomes the reference point: an outline starting at (100, 200) gives
  // ref 100, 200. Without points it is 0, 0.
  current->ref_x = points ? points->x : 0;
  current->ref_y = points ? points->y : 0;
  block_saved_ref_set(current->ref_x, current->ref_y);
}

void block_free() {
  if (!current) return;
  wait_cursor_begin();
  if (current->outline) {
    block_outline_hide();
    poly_free(current->outline);
    current->outline = nullptr;
  }
  outline_shown = false;
  // Elements still in the lists are destroyed here, not returned to the design. Whoever wants to
  // keep them calls block_put_back first, which leaves the lists null, as block_put_all_back does.
  block_list_free(&current->copper);
  block_list_free(&current->cmps);
  places.clear();
  state = BLOCK_NONE;
  copy_nets_kept = false;
  wait_cursor_end();
}

void block_reset() {
  block_drag_state_clear();
  if (!current) {
    the_block = block_rec{};
    current = &the_block;
    state = BLOCK_NONE;
  } else {
    // An existing record keeps its outline and lists; only the state changes. In BLOCK_DELETE the
    // lists are neither drawn by block_redraw nor returned by block_put_all_back.
    state = current->outline ? BLOCK_DELETE : BLOCK_NONE;
  }
}

int block_usable() { return current && current->outline && (current->copper || current->cmps); }

int block_defined() {
  stat_clear_line0();
  if (!current) return 0;
  if (!current->outline) {
    stat_print(message_text(MSG_NO_BLOCK));
    return 0;
  }
  if (current->copper || current->cmps) return 1;
  stat_print(message_text(MSG_BLOCK_EMPTY));
  block_outline_hide();
  return 0;
}

// ---- Taking, putting back, freeing -----------------------------------------------------

namespace {
int collect(const gpoly* outline, obj_list* copper, obj_list* cmps, int include, int operation,
            bool rename);
}  // namespace

int block_collect(const gpoly* outline, obj_list* copper, obj_list* cmps, int include,
                  int operation) {
  return collect(outline, copper, cmps, include, operation, true);
}

int block_collect_copies(const gpoly* outline, obj_list* copper, obj_list* cmps, int include) {
  return collect(outline, copper, cmps, include, BLOCK_COPY, false);
}

void block_copy_nets_keep() { copy_nets_kept = true; }

namespace {
int collect(const gpoly* outline, obj_list* copper, obj_list* cmps, int include, int operation,
            bool rename) {
  // Returns 1 when the lists hold anything afterwards. It returns 0 for a null argument, an empty
  // take, a lack of memory or a failed renaming of copies. The last two free both lists entirely,
  // so callers should pass empty ones.
  if (!outline || !copper || !cmps) return 0;
  out_of_memory = false;
  last_take_out_of_memory = false;
  take_ctx t{outline, copper, cmps, include, operation};
  edit_scope scope;
  if (!out_of_memory && (include & BLOCK_INCL_CMP)) take_components(t);
  if (!out_of_memory && (include & BLOCK_INCL_COPPER)) take_copper(t);
  if (!out_of_memory && (include & BLOCK_INCL_POLY)) take_polygons(t);
  if (!out_of_memory && (include & BLOCK_INCL_TEXT)) take_texts(t);
  if (out_of_memory) {
    stat_clear_line0();
    msgbox_warning("Out of memory");
    if (operation == BLOCK_COPY) {
      stat_print("clearing block definition");
      scope.rollback();
      block_list_free(copper);
      block_list_free(cmps);
    } else {
      stat_print("restoring database");
      // The record puts every taken element back where it was, list
      // positions included; the handles then own nothing.
      scope.rollback();
      list_release_handles(copper);
      list_release_handles(cmps);
    }
    stat_clear_line0();
    out_of_memory = false;
    last_take_out_of_memory = true;
    // The rollback has already restored the list positions. Entries left here would be keyed by
    // the addresses of records that are no longer in a block, and a later put back could find
    // them.
    places.clear();
    return 0;
  }
  scope.commit();
  // The renaming runs after the commit, on copies that are in no store, so when it fails it is
  // enough to free the two lists and the design stays as it was.
  if (rename && operation == BLOCK_COPY && *cmps && !cmp_copy_rename(*cmps)) {
    block_list_free(copper);
    block_list_free(cmps);
    return 0;
  }
  return (*copper || *cmps) ? 1 : 0;
}
}  // namespace

// Keeps the first text first: T linked into A, B gives A, T, B. Only into an empty list does it go
// in at the head.
void block_text_link(txt_rec* t) {
  if (txt_list)
    txt_insert_after(t, txt_list);
  else
    txt_insert(t);
}

void block_put_back(obj_list* list) {
  if (!list) return;
  edit_scope scope;
  // The components are linked in one pass over the component list.
  std::vector<cmp_rec*> components;
  for (obj_node* n = *list; n; n = n->next)
    if (n->cls == OBJ_CLASS_CMP) components.push_back(static_cast<cmp_obj*>(n->object)->cmp);
  // The components go into their list before the loop below reinserts their pads, so that no pad
  // enters the store ahead of its component.
  if (!components.empty()) cmp_link_many(components.data(), components.size());
  obj_node* n = *list;
  while (n) {
    obj_node* next = n->next;
    switch (n->cls) {
      case OBJ_CLASS_PAD: {
        auto* h = static_cast<pad_handle*>(n->object);
        if (!pad_reinsert(h)) stat_message("\r\nblock: pad at (%d, %d) not put back", h->x, h->y);
        pad_handle_free(h);
        break;
      }
      case OBJ_CLASS_TRC: {
        auto* h = static_cast<trc_handle*>(n->object);
        const auto at = places.find(h->rec);
        if (at != places.end()) {
          // A null place means the head of the list. Any other place must still be in its list at
          // this moment. The entry is erased once used, so that a later take of the same record
          // starts afresh.
          trc_reinsert_after(h, static_cast<const trc_listed*>(at->second));
          places.erase(at);
        } else {
          trc_reinsert(h);
        }
        trc_handle_free(h);
        break;
      }
      case OBJ_CLASS_CMP: {
        auto* o = static_cast<cmp_obj*>(n->object);
        for (int i = 0; i < pin_count(o->cmp); ++i) {
          pad_handle* h = o->pins[i];
          if (!h) continue;
          // Only pads that really went back widen the extent of their net. The net and the
          // position are read before the handle is freed below.
          if (pad_reinsert(h)) net_extent_add(h->pad->net, h->x, h->y);
          pad_handle_free(h);
        }
        cmp_obj_release(o);
        break;
      }
      case OBJ_CLASS_TXT: {
        auto* t = static_cast<txt_rec*>(n->object);
        const auto at = places.find(t);
        if (at != places.end()) {
          txt_rec* after = static_cast<txt_rec*>(const_cast<void*>(at->second));
          places.erase(at);
          if (after)
            txt_insert_after(t, after);
          else
            txt_insert(t);
        } else {
          block_text_link(t);
        }
        break;
      }
      default:
        break;
    }
    obj_node_free(n);
    n = next;
  }
  *list = nullptr;
  scope.commit();
}

void block_list_free(obj_list* list) {
  if (!list) return;
  for (obj_node* n = *list; n; n = n->next) {
    switch (n->cls) {
      case OBJ_CLASS_PAD: {
        auto* h = static_cast<pad_handle*>(n->object);
        if (h && h->tag == PAD_TAG) {
          // Marks the record as the block's own, so that it goes together with the handle. This is
          // right only for elements outside the stores; for elements already back in them,
          // list_release_handles is the one to use.
          h->flags |= PAD_UNSTORED;
          pad_handle_free(h);
        }
        break;
      }
      case OBJ_CLASS_TRC: {
        auto* h = static_cast<trc_handle*>(n->object);
        if (h && h->tag == TRC_TAG) {
          h->kind |= TRC_UNSTORED;
          trc_handle_free(h);
        }
        break;
      }
      case OBJ_CLASS_CMP: {
        auto* o = static_cast<cmp_obj*>(n->object);
        for (int i = 0; i < pin_count(o->cmp); ++i) {
          pad_handle* h = o->pins[i];
          if (h && h->tag == PAD_TAG) {
            h->flags |= PAD_UNSTORED;
            pad_handle_free(h);
          }
        }
        // The order matters: the pin loop above needs the component's shape, and the log entry and
        // the attribute list need the component itself, so cmp_free comes after all of them. The
        // log entry is made for freed copies as well.
        backanno_log_entry(1, o->cmp->name);
        att_free_list(&o->cmp->atts);
        cmp_free(o->cmp);
        cmp_obj_release(o);
        break;
      }
      case OBJ_CLASS_TXT:
        blk_free(txt_pool, n->object);
        break;
      default:
        break;
    }
    n->object = nullptr;
    n->cls = NO_OBJ;
  }
  obj_list_free(list);
}

int block_put_all_back() {
  if (!current || state == BLOCK_DELETE) return 0;
  const bool any = current->copper || current->cmps;
  if (any) {
    wait_cursor_begin();
    stat_print(message_text(MSG_BLOCK_PUTTING_BACK));
    block_outline_hide();
    edit_scope scope;
    // The nets of a copy are renamed while its elements are still in the lists, as putting back
    // empties them. The outer scope takes in this step and both calls of block_put_back.
    if (state == BLOCK_COPY && !copy_nets_kept) block_net_rename(current->copper, current->cmps);
    block_put_back(&current->copper);
    block_put_back(&current->cmps);
    scope.commit();
    const redraw_hooks& rh = redraw_hooks_get();
    if (rh.force_vec_update) rh.force_vec_update();
    if (rh.histo_update) rh.histo_update();
    stat_clear_line0();
    wait_cursor_end();
  }
  // The lists are empty by now if anything was in them, so this only drops the outline, the places
  // and the state. With current null, the next block_outline_set starts a new record.
  block_free();
  current = nullptr;
  lists_shown = true;
  // The elements are drawn in the order of a redraw again.
  if (any) redraw_screen();
  return any ? 1 : 0;
}

// ---- Drawing ---------------------------------------------------------------------------

void block_draw_list(obj_list list, int mode) {
  for (obj_node* n = list; n; n = n->next) draw_node(n, mode, false);
}

void block_draw_list_hl(obj_list list, int mode) {
  for (obj_node* n = list; n; n = n->next) draw_node(n, mode, true);
}

void block_lists_show(bool on) {
  lists_shown = on;
  redraw_screen();
}

void block_redraw() {
  // The redraw has cleared the surface, yet outline_shown still says that the outline is on. That
  // is why outline_draw is called directly below: block_outline_show would return without drawing.
  if (current && state != BLOCK_DELETE && lists_shown) {
    block_draw_list(current->copper, 0);
    block_draw_list(current->cmps, 0);
  }
  // Overlays drawn in XOR come back with the repaint.
  if (outline_shown) outline_draw();
  conflict_marks_redraw();
  gfx_flush();
}

void block_redraw_cmps() {
  if (!current || state == BLOCK_DELETE) return;
  for (obj_node* n = current->cmps; n; n = n->next)
    cmp_draw_nopads(static_cast<cmp_obj*>(n->object)->cmp);
}

// ---- Life ------------------------------------------------------------------------------

namespace {
void save_prepare() {
  // Nothing outside a store while the design is written: a floating move
  // or copy block goes back first (as when block mode ends).
  if (current && state != BLOCK_DELETE && (current->copper || current->cmps)) block_put_all_back();
}
}  // namespace

void block_register() {
  // redraw_hooks_set replaces the whole set, so the present hooks are read first and only the two
  // block entries changed. redraw_reset empties all hooks, after which this must run again.
  redraw_hooks h = redraw_hooks_get();
  h.block_redraw = block_redraw;
  h.block_redraw_cmps = block_redraw_cmps;
  redraw_hooks_set(h);
  shp_conflict_hook_set(conflict_point_add);
  design_save_prepare_set(save_prepare);
}

void block_design_clear() {
  places.clear();
  // Cleared before block_free, so that block_outline_hide returns at once and no XOR drawing goes
  // to the view. The elements of the block are freed with the design, not put back.
  outline_shown = false;
  block_free();
  current = nullptr;
  state = BLOCK_NONE;
  conflict_points_forget();
  block_drag_state_clear();
}

void block_module_reset() {
  // The stores and pools may be gone already: the block's records are only
  // forgotten.
  the_block = block_rec{};
  current = nullptr;
  state = BLOCK_NONE;
  incl = BLOCK_INCL_DEFAULT;
  outline_shown = false;
  lists_shown = true;
  fail_countdown = 0;
  out_of_memory = false;
  copy_nets_kept = false;
  places.clear();
  block_drag_state_clear();
  conflict_points_forget();
}

// Makes the n-th allocation from now fail, once; 0 turns this off.
void block_alloc_fail_at(int n) { fail_countdown = n; }

void block_take_release(obj_list* list) {
  // For lists whose records are already back in their stores, for instance after a rollback.
  // Otherwise the records would be left with no owner.
  if (list) list_release_handles(list);
}

// After this, block_put_back treats taken elements like copies: texts go after the first one and
// copper through the plain trc_reinsert.
void block_places_forget() { places.clear(); }

// Tells the two meanings of a 0 from block_collect apart: nothing to take, or a take undone for
// lack of memory. The next take overwrites the answer.
bool block_take_ran_out_of_memory() { return last_take_out_of_memory; }
