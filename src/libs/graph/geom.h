// Geometry records and point lists.
//
// The geometry library works on tagged records: line segments (gseg),
// rectangles (gbox), arcs (garc), circles (gcirc) and polygons (gpoly), with
// singly linked point lists (gpnt) and polygon lists (glist). Every record
// comes from one of seven record pools that graph_init creates; callers make a
// record for a query, pass it to the distance, intersection and drawing
// routines and free it again. Each free function stamps DEAD_TAG into the tag.
//
// Coordinates are 32-bit design units, meant to lie within -WORLD_LIMIT..
// WORLD_LIMIT; angles are in 1/64 degree. Segments may reach far outside the
// working area: the router's scan lines run from -2147483647 to 2147483647.
// To keep every segment exact, a gseg stores its extents dx, dy in 64 bits
// (|dx| < 2^32) and its line constant x2*y1 - x1*y2 in 128 bits (|c| <= 2^63).
// Every routine that combines them works in 128 bits where the products need
// it, so no segment with 32-bit ends can overflow.
#pragma once

#include <cstdint>

struct blk_pool;
struct gedge_index;

constexpr uint16_t GSEG_TAG = 0x7EEC;
constexpr uint16_t GBOX_TAG = 0x7EED;
constexpr uint16_t GARC_TAG = 0x7EEE;
constexpr uint16_t GCIRC_TAG = 0x7EEF;
constexpr uint16_t GPOLY_TAG = 0x7EEB;

// Segment kinds (the library's own numbers, not the engine's copper codes).
constexpr uint16_t GSEG_ANY = 0;   // any other slope
constexpr uint16_t GSEG_HOR = 1;   // y1 == y2 (also a zero-length segment)
constexpr uint16_t GSEG_VER = 2;   // dx == 0
constexpr uint16_t GSEG_D45 = 3;   // dx == dy
constexpr uint16_t GSEG_D135 = 4;  // dx == -dy

// Records per pool block.
constexpr int GSEG_PER_BLOCK = 23;
constexpr int GARC_PER_BLOCK = 42;
constexpr int GBOX_PER_BLOCK = 28;
constexpr int GCIRC_PER_BLOCK = 51;
constexpr int GPOLY_PER_BLOCK = 85;
constexpr int GPNT_PER_BLOCK = 85;
constexpr int GLIST_PER_BLOCK = 128;

// A line segment. The ends are ordered: x1 < x2, or x1 == x2 and y1 <= y2.
// The line is dy*X - dx*Y + c = 0.
struct gseg {
  uint16_t tag;        // GSEG_TAG
  uint16_t kind;       // GSEG_HOR, GSEG_VER, GSEG_D45, GSEG_D135 or GSEG_ANY
  int32_t x1, y1;      // first end
  int32_t x2, y2;      // second end
  int32_t ymin, ymax;  // the smaller and larger of y1, y2
  int64_t dx, dy;      // x2 - x1 (>= 0) and y2 - y1
  __int128 c;          // x2*y1 - x1*y2 (set for every kind)
};

// An axis-parallel rectangle, x1 <= x2 and y1 <= y2. The edge segments are
// made on first need (box_make_edges), kept in step by box_set and freed with
// the box.
struct gbox {
  uint16_t tag;  // GBOX_TAG
  int32_t x1, y1, x2, y2;
  gseg* bottom;  // (x1, y1)-(x2, y1)
  gseg* top;     // (x1, y2)-(x2, y2)
  gseg* left;    // (x1, y1)-(x1, y2)
  gseg* right;   // (x2, y1)-(x2, y2)
};

// A circle. An arc is a circle with a span, so every circle routine takes an
// arc as its circle.
struct gcirc {
  uint16_t tag;    // GCIRC_TAG (GARC_TAG in an arc)
  int32_t cx, cy;  // centre
  int32_t r;       // radius
  gbox* box;       // bounding box
};

// A circular arc, counter-clockwise from start to end (1/64 degree):
// end > start, start >= -23040, end - start <= 23040. Its box spans the end
// points and the circle's extremes that the arc passes.
struct garc : gcirc {
  int16_t start;
  int16_t end;
};

// A point node.
struct gpnt {
  gpnt* next;
  int32_t x, y;
};

// A polygon: a closed outline over a point list (the last point joins the
// first). It may have no points; its box then covers the whole working area.
struct gpoly {
  uint16_t tag;  // GPOLY_TAG
  // Set once the polygon was counted to have too few points for an edge
  // index (edgeidx.h), so that it is not counted again; cleared when its
  // points are set or dropped with its index.
  uint8_t few_points;
  gbox* box;           // bounding box (poly_update_box)
  gpnt* pnts;          // the outline's points
  gedge_index* edges;  // index of a large polygon's edges, made on first need (edgeidx.h)
};

// A list node of a polygon list.
struct glist {
  glist* next;
  gpoly* item;
};

// The pools (null before graph_init and after graph_exit).
extern blk_pool* gseg_pool;
extern blk_pool* garc_pool;
extern blk_pool* gbox_pool;
extern blk_pool* gcirc_pool;
extern blk_pool* gpoly_pool;
extern blk_pool* gpnt_pool;
extern blk_pool* glist_pool;

// Creates the seven pools unless they exist. The record constructors call it
// themselves when the pools are missing.
void graph_init();
// Destroys the pools (every record of them goes, and every edge index) and
// clears the handles.
void graph_exit();

// ---- Segments ----
gseg* seg_new(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// Orders the ends and sets dx, dy, kind, ymin, ymax and the line constant.
void seg_set(gseg* seg, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// The stored (ordered) ends; any pointer may be null.
void seg_get(const gseg* seg, int32_t* x1, int32_t* y1, int32_t* x2, int32_t* y2);
// 0, or -1 when the record is not a live record of the pool.
int seg_free(gseg* seg);

// ---- Boxes ----
gbox* box_new(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// Stores the min and max of the two corners; resets the edges when they exist.
void box_set(gbox* box, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// Makes the four edge segments when missing, else sets them from the corners.
void box_make_edges(gbox* box);
int box_free(gbox* box);

// ---- Arcs and circles ----
// An arc from start over sweep (negative: clockwise). The sweep is limited to
// +-23040 and the start reduced modulo a turn; a sweep of 0 or +-23040 gives
// the full circle.
garc* arc_new(int32_t cx, int32_t cy, int32_t r, int32_t start, int32_t sweep);
void arc_set(garc* arc, int32_t cx, int32_t cy, int32_t r, int32_t start, int32_t sweep);
void arc_copy(garc* dst, const garc* src);
// The points at the start and end angles; any pointer may be null.
void arc_end_pnts(const garc* arc, int32_t* xs, int32_t* ys, int32_t* xe, int32_t* ye);
// Recomputes the arc's box (made on first use) and returns it.
gbox* arc_update_box(garc* arc);
int arc_free(garc* arc);
gcirc* circ_new(int32_t cx, int32_t cy, int32_t r);
void circ_set(gcirc* circ, int32_t cx, int32_t cy, int32_t r);
int circ_free(gcirc* circ);

// ---- Point lists ----
gpnt* pnt_new(int32_t x, int32_t y);  // next is null
int pnt_free(gpnt* node);
// Into an empty list as its only node; else after `after`, or after the last
// node when `after` is null. Returns the new node.
gpnt* pnt_insert(gpnt** head, gpnt* after, int32_t x, int32_t y);
gpnt* pnt_append(gpnt** head, int32_t x, int32_t y);
// Unlinks and frees a node of the list: 0, or -1 when it is not in the list.
int pnt_remove(gpnt** head, gpnt* node);
void pnt_free_list(gpnt** head);
// Extremes of the points. An empty list gives 27000, 27000, -27000, -27000.
void pnt_list_bbox(const gpnt* list, int32_t* xmin, int32_t* ymin, int32_t* xmax, int32_t* ymax);
// A new mem_alloc array of count (x, y) pairs in list order (the caller frees
// it with mem_free); null and 0 for an empty list.
int pnt_list_to_array(const gpnt* list, int32_t** array);

// ---- Polygons ----
// A polygon with a copy of the points (consecutive repeats dropped); the given
// list stays the caller's. Null points give a polygon without points.
gpoly* poly_new(const gpnt* points);
// The same polygon as poly_new gives, made of the list's own nodes: the
// polygon takes them over (each point equal to the one kept before it
// freed) and *points becomes null. A long contour read from a file is not
// copied node by node.
gpoly* poly_new_taking(gpnt** points);
// Replaces the points (consecutive repeats dropped), updates the box and
// drops the edge index.
void poly_set_points(gpoly* poly, const gpnt* points);
// The extremes of the points into the polygon's box (made on first use);
// without points the box is the working area -27000..27000.
gbox* poly_update_box(gpoly* poly);
gpoly* poly_copy(const gpoly* poly);  // null for null
// Moves every point by (dx, dy), then for a non-zero angle rotates it about
// (cx, cy); updates the box and drops the edge index. Null stays null.
gpoly* poly_transform(gpoly* poly, int32_t cx, int32_t cy, int32_t dx, int32_t dy, int32_t angle);
int poly_free(gpoly* poly);

// ---- Polygon lists ----
glist* poly_list_push(glist** head, gpoly* item);    // at the front
glist* poly_list_append(glist** head, gpoly* item);  // at the end
// A new list with a copy of every polygon, in reverse order.
glist* poly_list_copy(const glist* list);
void poly_list_transform(glist* list, int32_t cx, int32_t cy, int32_t dx, int32_t dy,
                         int32_t angle);
// Frees the node's polygon, then the node.
int poly_list_node_free(glist* node);
void poly_list_free(glist** head);

// ---- Generic singly linked lists (any record with a `next` member) ----

// Number of nodes (0 for null).
template <class T>
int list_count(const T* list) {
  int n = 0;
  for (; list; list = list->next) ++n;
  return n;
}

// The node n steps after the first; null past the end.
template <class T>
T* list_nth(T* list, int n) {
  for (; list && n > 0; --n) list = list->next;
  return list;
}

// The first node from `start` (itself included) whose next is `node`; with
// node null the last node; null when there is none.
template <class T>
T* list_prev(T* start, const T* node) {
  for (T* p = start; p; p = p->next)
    if (p->next == node) return p;
  return nullptr;
}

// The link cell that points at `node`: head itself for the first node, the
// predecessor's next field otherwise; with node null the last node's next
// field (or head for an empty list). Null when node is not in the list.
template <class T>
T** list_prev_link(T** head, const T* node) {
  T** link = head;
  while (*link != node) {
    if (!*link) return nullptr;
    link = &(*link)->next;
  }
  return link;
}

// The last node, null for an empty list.
template <class T>
T* list_last(T** head) {
  return *head ? list_prev(*head, static_cast<const T*>(nullptr)) : nullptr;
}

// Calls fn(node) on each node from the first while fn returns a value above
// 0. Each next pointer is read before the call, so fn may free its node.
template <class T, class F>
void list_walk(T** head, F fn) {
  T* p = *head;
  while (p) {
    T* next = p->next;
    if (!(fn(p) > 0)) break;
    p = next;
  }
}

// Inserts node before the first node for which compare(existing, node) > 0,
// at the end when there is none (equal nodes keep their insertion order).
template <class T, class C>
void list_insert_sorted(T** head, T* node, C compare) {
  T** link = head;
  while (*link && !(compare(*link, node) > 0)) link = &(*link)->next;
  node->next = *link;
  *link = node;
}
