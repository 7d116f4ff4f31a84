/*
 * Makes, changes and frees the geometry records, all drawn from seven shared pools whose handles
 * are file-level globals filled on first use. A constructor sets the tag, nulls the owned pointers
 * and then calls the matching set function, which works out the derived fields, so later changes
 * of coordinates should go through the set functions too. Arcs, circles and polygons own a
 * bounding box, and a box may own four edge segments; the free functions release such parts before
 * their owner. Changing a polygon's points also drops its edge index and refreshes its box.
 */
#include "libs/graph/geom.h"

#include <initializer_list>

#include "libs/graph/edgeidx.h"
#include "libs/graph/hatch.h"
#include "libs/graph/trig.h"
#include "libs/pelib/blk.h"
#include "libs/rtl/basetypes.h"
#include "libs/rtl/mem.h"

blk_pool* gseg_pool = nullptr;
blk_pool* garc_pool = nullptr;
blk_pool* gbox_pool = nullptr;
blk_pool* gcirc_pool = nullptr;
blk_pool* gpoly_pool = nullptr;
blk_pool* gpnt_pool = nullptr;
blk_pool* glist_pool = nullptr;

namespace {

// Hands out a record of a pool, creating the pools on first use.
template <class T>
T* get_rec(blk_pool*& pool) {
  // The handle is taken by reference so that the pool graph_init has just stored in the global is
  // the one used on the next line.
  if (!pool) graph_init();
  return static_cast<T*>(blkget(pool));
}

// Stamps DEAD_TAG and returns the record to its pool; a record the pool
// refuses keeps its tag and gives -1.
template <class T>
int free_tagged(blk_pool* pool, T* rec) {
  uint16_t old = rec->tag;
  // Stamped before the call because after a successful blk_free the record belongs to the pool and
  // must not be written.
  rec->tag = DEAD_TAG;
  int r = blk_free(pool, rec);
  if (r != 0) rec->tag = old;
  return r;
}

}  // namespace

void graph_init() {
  // One handle stands for all seven, so they must be created and cleared together.
  if (gseg_pool) return;
  gseg_pool = blk_create(sizeof(gseg), GSEG_PER_BLOCK);
  garc_pool = blk_create(sizeof(garc), GARC_PER_BLOCK);
  gbox_pool = blk_create(sizeof(gbox), GBOX_PER_BLOCK);
  gcirc_pool = blk_create(sizeof(gcirc), GCIRC_PER_BLOCK);
  gpoly_pool = blk_create(sizeof(gpoly), GPOLY_PER_BLOCK);
  gpnt_pool = blk_create(sizeof(gpnt), GPNT_PER_BLOCK);
  glist_pool = blk_create(sizeof(glist), GLIST_PER_BLOCK);
}

void graph_exit() {
  edge_index_free_all();
  // Kept hatch results are keyed by the address of a list node, and those nodes vanish with
  // glist_pool below.
  poly_list_hatch_forget();
  // Iterates over the addresses of the handles so that each can be nulled; the next constructor
  // then finds no pool and builds the whole set again.
  for (blk_pool** p :
       {&gseg_pool, &garc_pool, &gbox_pool, &gcirc_pool, &gpoly_pool, &gpnt_pool, &glist_pool}) {
    blk_destroy(*p);
    *p = nullptr;
  }
}

// ---- Segments ----

gseg* seg_new(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  gseg* s = get_rec<gseg>(gseg_pool);
  s->tag = GSEG_TAG;
  seg_set(s, x1, y1, x2, y2);
  return s;
}

void seg_set(gseg* s, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  // Ends (10, 5) and (3, 8) are swapped to (3, 8)-(10, 5), giving dx = 7, dy = -3 and c = 10*8 -
  // 3*5 = 65. After this step dx is never negative, so the slope's direction rests on the sign of
  // dy alone.
  if (x1 > x2 || (x1 == x2 && y1 > y2)) {
    int32_t t = x1;
    x1 = x2;
    x2 = t;
    t = y1;
    y1 = y2;
    y2 = t;
  }
  s->x1 = x1;
  s->y1 = y1;
  s->x2 = x2;
  s->y2 = y2;
  // Widened before subtracting: a scan line from -2147483647 to 2147483647 has dx = 4294967294,
  // which 32 bits cannot hold.
  s->dx = static_cast<int64_t>(x2) - x1;
  s->dy = static_cast<int64_t>(y2) - y1;
  // The order of the tests matters for a zero-length segment, which would pass all of them and
  // must come out as GSEG_HOR.
  if (y1 == y2)
    s->kind = GSEG_HOR;
  else if (s->dx == 0)
    s->kind = GSEG_VER;
  else if (s->dx == s->dy)
    s->kind = GSEG_D45;
  else if (s->dx == -s->dy)
    s->kind = GSEG_D135;
  else
    s->kind = GSEG_ANY;
  s->ymin = y1 < y2 ? y1 : y2;
  s->ymax = y1 < y2 ? y2 : y1;
  // Each product fits 64 bits (at most 2^62), but their difference can reach 2^63, so the
  // subtraction is done in 128 bits.
  s->c = static_cast<__int128>(static_cast<int64_t>(x2) * y1) -
         static_cast<__int128>(static_cast<int64_t>(x1) * y2);
}

void seg_get(const gseg* s, int32_t* x1, int32_t* y1, int32_t* x2, int32_t* y2) {
  if (x1) *x1 = s->x1;
  if (y1) *y1 = s->y1;
  if (x2) *x2 = s->x2;
  if (y2) *y2 = s->y2;
}

int seg_free(gseg* s) { return free_tagged(gseg_pool, s); }

// ---- Boxes ----

gbox* box_new(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  gbox* b = get_rec<gbox>(gbox_pool);
  b->tag = GBOX_TAG;
  // box_set reads bottom to learn whether edges exist, so it must be null before that call.
  b->bottom = b->top = b->left = b->right = nullptr;
  box_set(b, x1, y1, x2, y2);
  return b;
}

namespace {
// Needs all four edges to exist. It rewrites them in place, so pointers to them stay valid when
// the box changes.
void set_edges(gbox* b) {
  seg_set(b->bottom, b->x1, b->y1, b->x2, b->y1);
  seg_set(b->top, b->x1, b->y2, b->x2, b->y2);
  seg_set(b->left, b->x1, b->y1, b->x1, b->y2);
  seg_set(b->right, b->x2, b->y1, b->x2, b->y2);
}
}  // namespace

void box_set(gbox* b, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  b->x1 = x1 < x2 ? x1 : x2;
  b->x2 = x1 < x2 ? x2 : x1;
  b->y1 = y1 < y2 ? y1 : y2;
  b->y2 = y1 < y2 ? y2 : y1;
  if (b->bottom) set_edges(b);
}

void box_make_edges(gbox* b) {
  if (!b->bottom) {
    b->bottom = seg_new(b->x1, b->y1, b->x2, b->y1);
    b->top = seg_new(b->x1, b->y2, b->x2, b->y2);
    b->left = seg_new(b->x1, b->y1, b->x1, b->y2);
    b->right = seg_new(b->x2, b->y1, b->x2, b->y2);
  } else {
    set_edges(b);
  }
}

int box_free(gbox* b) {
  // bottom stands for all four edges, which are made and freed together. Nulling them keeps a box
  // that the pool refuses from pointing at freed segments.
  if (b->bottom) {
    seg_free(b->bottom);
    seg_free(b->top);
    seg_free(b->left);
    seg_free(b->right);
    b->bottom = b->top = b->left = b->right = nullptr;
  }
  return free_tagged(gbox_pool, b);
}

// ---- Arcs and circles ----

garc* arc_new(int32_t cx, int32_t cy, int32_t r, int32_t start, int32_t sweep) {
  garc* a = get_rec<garc>(garc_pool);
  a->tag = GARC_TAG;
  // Tells arc_update_box, reached through arc_set, to make a box instead of updating one.
  a->box = nullptr;
  arc_set(a, cx, cy, r, start, sweep);
  return a;
}

void arc_set(garc* a, int32_t cx, int32_t cy, int32_t r, int32_t start, int32_t sweep) {
  a->cx = cx;
  a->cy = cy;
  a->r = r;
  // Keep the stored angles within the data model: a start within one turn
  // and a sweep of at most one turn.
  start %= ANGLE_FULL;
  if (sweep > ANGLE_FULL) sweep = ANGLE_FULL;
  if (sweep < -ANGLE_FULL) sweep = -ANGLE_FULL;
  // The remainder keeps the sign of the sum. Start 22400 with sweep 1280 gives end 640, which is
  // below the start, so the start is lowered and the arc is stored as -640..640. Start 640 with
  // sweep -1280 gives end -640, and the swap below stores the same arc.
  int32_t end = (start + sweep) % ANGLE_FULL;
  int32_t s = start, e = end;
  if (sweep < 0) {
    s = end;
    e = start;
  }
  if (e <= s) {
    // A start at or above 0 is lowered by a turn; a negative one would pass
    // -23040, so the end is raised instead (the same arc).
    if (s >= 0)
      s -= ANGLE_FULL;
    else
      e += ANGLE_FULL;
  }
  // Both angles now lie within one turn of 0 on either side, so they fit 16 bits.
  a->start = static_cast<int16_t>(s);
  a->end = static_cast<int16_t>(e);
  arc_update_box(a);
}

void arc_copy(garc* dst, const garc* src) {
  // Going through arc_set gives dst a box of its own instead of sharing the one src owns. The
  // stored span is 1 to 23040, so a full circle stays full.
  arc_set(dst, src->cx, src->cy, src->r, src->start, src->end - src->start);
}

void arc_end_pnts(const garc* a, int32_t* xs, int32_t* ys, int32_t* xe, int32_t* ye) {
  int32_t x, y;
  pnt_on_circle(a->cx, a->cy, a->r, a->start, &x, &y);
  if (xs) *xs = x;
  if (ys) *ys = y;
  pnt_on_circle(a->cx, a->cy, a->r, a->end, &x, &y);
  if (xe) *xe = x;
  if (ye) *ye = y;
}

gbox* arc_update_box(garc* a) {
  int32_t xs, ys, xe, ye;
  arc_end_pnts(a, &xs, &ys, &xe, &ye);
  int64_t x1 = xs < xe ? xs : xe, x2 = xs < xe ? xe : xs;
  int64_t y1 = ys < ye ? ys : ye, y2 = ys < ye ? ye : ys;
  // A direction can be stored as a positive or a negative angle, hence the paired tests below.
  // Direction 0 needs only one: -23040 can occur only as the start, whose point is already in the
  // box.
  auto passes = [a](int32_t d) { return a->start <= d && d <= a->end; };
  if (passes(0)) x2 = static_cast<int64_t>(a->cx) + a->r;
  if (passes(ANGLE_90) || passes(-ANGLE_270)) y2 = static_cast<int64_t>(a->cy) + a->r;
  if (passes(ANGLE_180) || passes(-ANGLE_180)) x1 = static_cast<int64_t>(a->cx) - a->r;
  if (passes(ANGLE_270) || passes(-ANGLE_90)) y1 = static_cast<int64_t>(a->cy) - a->r;
  // The extremes are summed in 64 bits and then limited: centre 2147483000 with radius 1000 gives
  // 2147484000, stored as 2147483647.
  auto c32 = [](int64_t v) {
    return static_cast<int32_t>(v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : v);
  };
  if (!a->box)
    a->box = box_new(c32(x1), c32(y1), c32(x2), c32(y2));
  else
    box_set(a->box, c32(x1), c32(y1), c32(x2), c32(y2));
  return a->box;
}

int arc_free(garc* a) {
  if (a->box) {
    box_free(a->box);
    a->box = nullptr;
  }
  return free_tagged(garc_pool, a);
}

gcirc* circ_new(int32_t cx, int32_t cy, int32_t r) {
  gcirc* c = get_rec<gcirc>(gcirc_pool);
  c->tag = GCIRC_TAG;
  c->box = nullptr;
  circ_set(c, cx, cy, r);
  return c;
}

void circ_set(gcirc* c, int32_t cx, int32_t cy, int32_t r) {
  c->cx = cx;
  c->cy = cy;
  c->r = r;
  // The old box is freed and a new one made, so a box pointer taken from the circle earlier is
  // stale after this call, unlike with arc_set.
  if (c->box) box_free(c->box);
  int64_t x1 = static_cast<int64_t>(cx) - r, x2 = static_cast<int64_t>(cx) + r;
  int64_t y1 = static_cast<int64_t>(cy) - r, y2 = static_cast<int64_t>(cy) + r;
  auto c32 = [](int64_t v) {
    return static_cast<int32_t>(v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : v);
  };
  c->box = box_new(c32(x1), c32(y1), c32(x2), c32(y2));
}

int circ_free(gcirc* c) {
  if (c->box) {
    box_free(c->box);
    c->box = nullptr;
  }
  return free_tagged(gcirc_pool, c);
}

// ---- Point lists ----

gpnt* pnt_new(int32_t x, int32_t y) {
  gpnt* p = get_rec<gpnt>(gpnt_pool);
  p->next = nullptr;
  p->x = x;
  p->y = y;
  return p;
}

// Point nodes have no tag, so there is nothing to stamp.
int pnt_free(gpnt* node) { return blk_free(gpnt_pool, node); }

gpnt* pnt_insert(gpnt** head, gpnt* after, int32_t x, int32_t y) {
  gpnt* p = pnt_new(x, y);
  if (!*head) {
    *head = p;
  } else {
    // Walks the whole list, so building a long one by repeated pnt_append takes quadratic time;
    // poly_set_points keeps its own tail link instead.
    if (!after) after = list_last(head);
    p->next = after->next;
    after->next = p;
  }
  return p;
}

gpnt* pnt_append(gpnt** head, int32_t x, int32_t y) { return pnt_insert(head, nullptr, x, y); }

int pnt_remove(gpnt** head, gpnt* node) {
  if (!node) return -1;
  // Compares addresses only, so a node that is not in the list is turned down before its fields
  // are read.
  gpnt** link = list_prev_link(head, node);
  if (!link) return -1;
  *link = node->next;
  return pnt_free(node);
}

void pnt_free_list(gpnt** head) {
  gpnt* p = *head;
  while (p) {
    // Read before the node goes back to the pool.
    gpnt* next = p->next;
    pnt_free(p);
    p = next;
  }
  *head = nullptr;
}

void pnt_list_bbox(const gpnt* list, int32_t* xmin, int32_t* ymin, int32_t* xmax, int32_t* ymax) {
  // The extremes are deliberately inverted, minimum above maximum. When poly_update_box passes
  // them on, box_set reorders the corners, which gives a polygon without points the whole working
  // area.
  if (!list) {
    *xmin = WORLD_LIMIT;
    *ymin = WORLD_LIMIT;
    *xmax = -WORLD_LIMIT;
    *ymax = -WORLD_LIMIT;
    return;
  }
  // From the first point, so that points beyond the working area give their
  // true extent.
  int32_t x1 = list->x, x2 = list->x, y1 = list->y, y2 = list->y;
  for (const gpnt* p = list->next; p; p = p->next) {
    if (p->x < x1) x1 = p->x;
    if (p->x > x2) x2 = p->x;
    if (p->y < y1) y1 = p->y;
    if (p->y > y2) y2 = p->y;
  }
  *xmin = x1;
  *ymin = y1;
  *xmax = x2;
  *ymax = y2;
}

int pnt_list_to_array(const gpnt* list, int32_t** array) {
  int n = list_count(list);
  if (n == 0) {
    *array = nullptr;
    return 0;
  }
  // Two values per point: three points fill a[0] to a[5], and the function returns 3, not 6.
  auto* a = static_cast<int32_t*>(MEM_ALLOC(sizeof(int32_t) * 2 * static_cast<size_t>(n)));
  int i = 0;
  for (const gpnt* p = list; p; p = p->next) {
    a[i++] = p->x;
    a[i++] = p->y;
  }
  *array = a;
  return n;
}

// ---- Polygons ----

gpoly* poly_new(const gpnt* points) {
  gpoly* p = get_rec<gpoly>(gpoly_pool);
  p->tag = GPOLY_TAG;
  p->few_points = 0;
  // These must be null before poly_set_points, which frees the old points, drops the index and
  // reuses any box it finds.
  p->box = nullptr;
  p->pnts = nullptr;
  p->edges = nullptr;
  poly_set_points(p, points);
  return p;
}

gpoly* poly_new_taking(gpnt** points) {
  gpoly* p = get_rec<gpoly>(gpoly_pool);
  p->tag = GPOLY_TAG;
  p->few_points = 0;
  p->box = nullptr;
  p->edges = nullptr;
  gpnt* head = points ? *points : nullptr;
  if (points) *points = nullptr;
  gpnt* kept = nullptr;
  // kept is the last node that stays, and a repeat is unlinked through it. The first node has no
  // kept before it, so head is never freed. A, A, B, A becomes A, B, A: a last point equal to the
  // first is not dropped.
  for (gpnt* q = head; q;) {
    gpnt* next = q->next;
    if (kept && kept->x == q->x && kept->y == q->y) {
      kept->next = next;
      pnt_free(q);
    } else {
      kept = q;
    }
    q = next;
  }
  p->pnts = head;
  poly_update_box(p);
  return p;
}

void poly_set_points(gpoly* poly, const gpnt* points) {
  // Copy first: the given list may be the polygon's own.
  gpnt* head = nullptr;
  // tail is the link cell to fill next, first head and then the newest node's next, so the copy
  // takes one pass and an empty list needs no special case.
  gpnt** tail = &head;
  const gpnt* prev = nullptr;
  for (const gpnt* q = points; q; q = q->next) {
    if (prev && prev->x == q->x && prev->y == q->y) continue;
    *tail = pnt_new(q->x, q->y);
    tail = &(*tail)->next;
    prev = q;
  }
  pnt_free_list(&poly->pnts);
  poly->pnts = head;
  poly_edge_index_drop(poly);
  poly_update_box(poly);
}

gbox* poly_update_box(gpoly* poly) {
  int32_t x1, y1, x2, y2;
  pnt_list_bbox(poly->pnts, &x1, &y1, &x2, &y2);
  if (!poly->box)
    poly->box = box_new(x1, y1, x2, y2);
  else
    box_set(poly->box, x1, y1, x2, y2);
  return poly->box;
}

gpoly* poly_copy(const gpoly* poly) { return poly ? poly_new(poly->pnts) : nullptr; }

gpoly* poly_transform(gpoly* poly, int32_t cx, int32_t cy, int32_t dx, int32_t dy, int32_t angle) {
  if (!poly) return nullptr;
  for (gpnt* p = poly->pnts; p; p = p->next) {
    // The move comes first, so (cx, cy) is a point in the moved position: to turn a shape about
    // its own centre, pass the centre as it lies after the shift.
    p->x += dx;
    p->y += dy;
    if (angle != 0) rotate_point_about(cx, cy, &p->x, &p->y, angle);
  }
  poly_edge_index_drop(poly);
  poly_update_box(poly);
  return poly;
}

int poly_free(gpoly* poly) {
  poly_edge_index_drop(poly);
  if (poly->box) {
    box_free(poly->box);
    poly->box = nullptr;
  }
  pnt_free_list(&poly->pnts);
  return free_tagged(gpoly_pool, poly);
}

// ---- Polygon lists ----

glist* poly_list_push(glist** head, gpoly* item) {
  glist* n = get_rec<glist>(glist_pool);
  // The list takes the polygon over, since freeing the node frees its item; the same polygon must
  // not sit in two lists.
  n->item = item;
  n->next = *head;
  *head = n;
  return n;
}

glist* poly_list_append(glist** head, gpoly* item) {
  contour_index_forget(*head);
  glist* n = get_rec<glist>(glist_pool);
  n->item = item;
  // Searching for null below ends at the last node's next field, or at head itself when the list
  // is empty, so one store serves both cases.
  n->next = nullptr;
  *list_prev_link(head, static_cast<const glist*>(nullptr)) = n;
  return n;
}

glist* poly_list_copy(const glist* list) {
  glist* out = nullptr;
  // Pushing at the front avoids a walk to the end for each node, which is why A, B, C comes out as
  // C, B, A. A node without a polygon is copied as one.
  for (; list; list = list->next) poly_list_push(&out, poly_copy(list->item));
  return out;
}

void poly_list_transform(glist* list, int32_t cx, int32_t cy, int32_t dx, int32_t dy,
                         int32_t angle) {
  contour_index_forget(list);
  for (; list; list = list->next) poly_transform(list->item, cx, cy, dx, dy, angle);
}

// Does not unlink the node: the caller must read its next pointer beforehand and mend whatever
// link led to it.
int poly_list_node_free(glist* node) {
  contour_index_forget(node);
  if (node->item) poly_free(node->item);
  // Cleared so that a node the pool refuses does not keep a pointer to the freed polygon.
  node->item = nullptr;
  return blk_free(glist_pool, node);
}

void poly_list_free(glist** head) {
  glist* n = *head;
  while (n) {
    glist* next = n->next;
    poly_list_node_free(n);
    n = next;
  }
  *head = nullptr;
}
