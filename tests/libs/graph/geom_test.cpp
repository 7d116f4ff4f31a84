/*
 * Checks the geometry records (segments, boxes, arcs, circles, points, polygons) and the generic
 * linked-list helpers by building small inputs and comparing the stored fields with values worked
 * out by hand. The setters normalise what they are given, so the expected numbers are the stored
 * form, not the input. Records come from constructors and go back through the matching free call,
 * with the list heads passed by address so that they can be changed or cleared. The record tests
 * run on a shared fixture. The list helpers and the pool start-up and shutdown are tested without
 * it, the latter because it begins with no pools in place.
 */
#include "libs/graph/geom.h"

#include <gtest/gtest.h>

#include <vector>

#include "libs/pelib/blk.h"
#include "libs/rtl/basetypes.h"
#include "libs/rtl/mem.h"
#include "support/graph/graph_fixture.h"

namespace {

class Geom : public zt::GraphTest {};

// Passing the address of head lets the first append set it; an empty initializer gives null. The
// caller owns the nodes and releases them with pnt_free_list.
gpnt* make_list(std::initializer_list<std::pair<int, int>> pts) {
  gpnt* head = nullptr;
  for (auto [x, y] : pts) pnt_append(&head, x, y);
  return head;
}

// Copies the coordinates out, so a whole list can be compared in one assertion and a null list
// simply gives an empty vector.
std::vector<std::pair<int, int>> points_of(const gpnt* p) {
  std::vector<std::pair<int, int>> v;
  for (; p; p = p->next) v.emplace_back(p->x, p->y);
  return v;
}

using Pts = std::vector<std::pair<int, int>>;

TEST_F(Geom, SegNewOrdersEndsAndSetsKind) {
  // The end with the smaller x comes first, and on equal x the one with the smaller y:
  // (10,5)-(10,0) is stored as (10,0)-(10,5). For (0,5)-(5,0) the order stays, dx is 5 and dy is
  // -5, so c must be 25: -5*0 - 5*5 + 25 = 0 and -5*5 - 5*0 + 25 = 0.
  struct Case {
    int x1, y1, x2, y2;
    int ox1, oy1, ox2, oy2;
    uint16_t kind;
  } cases[] = {
      {10, 5, 10, 0, 10, 0, 10, 5, GSEG_VER}, {5, 5, 0, 0, 0, 0, 5, 5, GSEG_D45},
      {0, 5, 5, 0, 0, 5, 5, 0, GSEG_D135},    {7, 7, 7, 7, 7, 7, 7, 7, GSEG_HOR},  // zero length
      {9, 3, -4, 3, -4, 3, 9, 3, GSEG_HOR},   {0, 0, 10, 3, 0, 0, 10, 3, GSEG_ANY},
      {10, 3, 0, 0, 0, 0, 10, 3, GSEG_ANY},
  };
  for (const auto& c : cases) {
    gseg* s = seg_new(c.x1, c.y1, c.x2, c.y2);
    EXPECT_EQ(s->tag, GSEG_TAG);
    int32_t x1, y1, x2, y2;
    seg_get(s, &x1, &y1, &x2, &y2);
    EXPECT_EQ(x1, c.ox1);
    EXPECT_EQ(y1, c.oy1);
    EXPECT_EQ(x2, c.ox2);
    EXPECT_EQ(y2, c.oy2);
    EXPECT_EQ(s->kind, c.kind) << c.x1 << "," << c.y1 << "-" << c.x2 << "," << c.y2;
    EXPECT_EQ(s->dx, c.ox2 - c.ox1);
    EXPECT_EQ(s->dy, c.oy2 - c.oy1);
    // Ordering by x leaves y free to fall from the first end to the second, so ymin and ymax
    // cannot be taken from y1 and y2 directly.
    EXPECT_EQ(s->ymin, std::min(c.oy1, c.oy2));
    EXPECT_EQ(s->ymax, std::max(c.oy1, c.oy2));
    // The line constant puts both ends on dy*X - dx*Y + c = 0.
    EXPECT_TRUE(s->dy * x1 - s->dx * y1 + s->c == 0);
    EXPECT_TRUE(s->dy * x2 - s->dx * y2 + s->c == 0);
    EXPECT_EQ(seg_free(s), 0);
  }
}

// The router's scan lines run between +-2147483647: extents and the line
// constant must stay exact.
TEST_F(Geom, SegmentsWithFarEndsStayExact) {
  gseg* s = seg_new(2147483647, 100, -2147483647, 100);
  EXPECT_EQ(s->kind, GSEG_HOR);
  EXPECT_EQ(s->x1, -2147483647);
  // 2147483647 - (-2147483647) = 4294967294 does not fit 32 bits, so the extents need a wider type
  // than the coordinates.
  EXPECT_EQ(s->dx, 4294967294LL);
  seg_set(s, -2147483647, -2147483647, 2147483647, 2147483647);
  EXPECT_EQ(s->kind, GSEG_D45);
  EXPECT_TRUE(s->c == 0);
  seg_set(s, -2147483647, 2147483647, 2147483647, -2147483647);
  EXPECT_EQ(s->kind, GSEG_D135);
  seg_set(s, -2147483647 - 1, 5, 2147483647, -2147483647 - 1);
  EXPECT_EQ(s->kind, GSEG_ANY);
  // With dx = x2 - x1 and dy = y2 - y1, the constant dx*y1 - dy*x1 reduces to x2*y1 - x1*y2, which
  // is the form computed here. The second product is 2^62, so the factors are widened before they
  // are multiplied.
  __int128 c = static_cast<__int128>(2147483647) * 5 -
               static_cast<__int128>(-2147483648LL) * (-2147483648LL);
  EXPECT_TRUE(s->c == c);
  EXPECT_EQ(s->dy, -2147483653LL);
  seg_free(s);
}

// A correct tag is not enough for a record to be freed: this one is tagged as a segment but lives
// on the stack, and seg_free answers -1.
TEST_F(Geom, FreeRefusesForeignRecords) {
  gseg local{};
  local.tag = GSEG_TAG;
  EXPECT_EQ(seg_free(&local), -1);
  EXPECT_EQ(local.tag, GSEG_TAG);  // a refused record keeps its tag
}

TEST_F(Geom, BoxSortsCornersAndKeepsEdgesInStep) {
  gbox* b = box_new(10, 20, -5, 3);
  EXPECT_EQ(b->tag, GBOX_TAG);
  EXPECT_EQ(b->x1, -5);
  EXPECT_EQ(b->y1, 3);
  EXPECT_EQ(b->x2, 10);
  EXPECT_EQ(b->y2, 20);
  EXPECT_EQ(b->bottom, nullptr);
  // box_set updates edges that exist but does not create them; that is left to box_make_edges.
  box_set(b, 0, 0, 4, 4);  // no edges yet: none made
  EXPECT_EQ(b->left, nullptr);
  box_make_edges(b);
  ASSERT_NE(b->bottom, nullptr);
  // Bottom is the edge at the smaller y and top the one at the larger y, so y grows upward in
  // these names.
  EXPECT_EQ(b->bottom->y1, 0);
  EXPECT_EQ(b->top->y1, 4);
  EXPECT_EQ(b->left->x1, 0);
  EXPECT_EQ(b->right->x1, 4);
  EXPECT_EQ(b->right->kind, GSEG_VER);
  gseg* kept = b->top;
  // Pointers to the edges stay valid across box_set: top moves from y 4 to y 40 and now ends at x
  // 30, in the same record.
  box_set(b, 1, 2, 30, 40);
  EXPECT_EQ(b->top, kept);  // the same records, set anew
  EXPECT_EQ(b->top->y1, 40);
  EXPECT_EQ(b->top->x2, 30);
  EXPECT_EQ(b->left->y2, 40);
  EXPECT_EQ(b->bottom->y1, 2);
  // A second call on a box that already has its edges must not replace them, or kept would point
  // to a stale record.
  box_make_edges(b);
  EXPECT_EQ(b->top, kept);
  EXPECT_EQ(box_free(b), 0);  // frees the edges too (checked by the fixture)
}

TEST_F(Geom, ArcSetNormalisesStartAndSweep) {
  // Angles count 64 to the degree, so a turn is 23040. A negative sweep is turned round: 100 with
  // -200 becomes -100 to 100. Then whole turns are taken off or added: 20000 + 5000 = 25000 passes
  // 23040, so both ends drop by 23040 to -3040 and 1960.
  struct Case {
    int start, sweep, s, e;
  } cases[] = {
      {20000, 5000, -3040, 1960},
      {100, -200, -100, 100},
      {0, ANGLE_FULL, -ANGLE_FULL, 0},
      {0, -ANGLE_FULL, -ANGLE_FULL, 0},
      {ANGLE_90, ANGLE_90, ANGLE_90, ANGLE_180},
      {-20000, -5000, -1960, 3040},           // would have dropped below -23040
      {-100, -ANGLE_FULL, -100, 22940},       // full circle from a negative start
      {0, 30000, -ANGLE_FULL, 0},             // more than a turn: the full circle
      {2 * ANGLE_FULL + 100, 200, 100, 300},  // start beyond a turn
      {300, 0, -22740, 300},                  // no sweep: the full circle, as stored before
  };
  for (const auto& c : cases) {
    garc* a = arc_new(0, 0, 100, c.start, c.sweep);
    EXPECT_EQ(a->tag, GARC_TAG);
    EXPECT_EQ(a->start, c.s) << c.start << " " << c.sweep;
    EXPECT_EQ(a->end, c.e) << c.start << " " << c.sweep;
    // The end lies strictly above the start and at most one turn beyond it. An empty arc therefore
    // has no stored form, and a difference of ANGLE_FULL means the whole circle.
    EXPECT_GT(a->end, a->start);
    EXPECT_GE(a->start, -ANGLE_FULL);
    EXPECT_LE(a->end - a->start, ANGLE_FULL);
    arc_free(a);
  }
}

TEST_F(Geom, ArcBoxReachesTheExtremesItPasses) {
  // The box spans the two end points plus each axis extreme the arc passes. From -45 to 45 degrees
  // at radius 100 the ends lie at x 1000 + 71 and y 2000 - 71 and 2000 + 71, while passing 0
  // degrees pushes x2 out to 1100.
  struct Case {
    int start, sweep, x1, y1, x2, y2;
  } cases[] = {
      {0, ANGLE_90, 1000, 2000, 1100, 2100},                    // quarter circle, ends on extremes
      {10000, 3000, 900, 2000 - 26, 1000 - 78, 2000 + 26 + 0},  // across 180 degrees
      {-ANGLE_45, ANGLE_90, 1071, 1929, 1100, 2071},            // across 0 degrees
      {0, ANGLE_FULL, 900, 1900, 1100, 2100},                   // full circle
      {ANGLE_90, -ANGLE_180, 1000, 1900, 1100, 2100},           // clockwise right half
  };
  for (const auto& c : cases) {
    garc* a = arc_new(1000, 2000, 100, c.start, c.sweep);
    const gbox* b = a->box;
    ASSERT_NE(b, nullptr);
    int32_t xs, ys, xe, ye;
    arc_end_pnts(a, &xs, &ys, &xe, &ye);
    // This row takes three box edges from the computed end points, so they agree with arc_end_pnts
    // to the unit; only the left edge, 1000 - 100 = 900, is a fixed number.
    if (c.start == 10000) {
      // Ends at 156.25 and 203.125 degrees; the left extreme is passed.
      EXPECT_EQ(b->x1, 900);
      EXPECT_EQ(b->x2, std::max(xs, xe));
      EXPECT_EQ(b->y1, std::min(ys, ye));
      EXPECT_EQ(b->y2, std::max(ys, ye));
    } else {
      EXPECT_EQ(b->x1, c.x1) << c.start;
      EXPECT_EQ(b->y1, c.y1) << c.start;
      EXPECT_EQ(b->x2, c.x2) << c.start;
      EXPECT_EQ(b->y2, c.y2) << c.start;
    }
    arc_free(a);
  }
}

TEST_F(Geom, ArcCopyAndEndPoints) {
  garc* a = arc_new(0, 0, 100, 20000, 5000);
  garc* b = arc_new(5, 5, 1, 0, 100);
  // The target starts as a tiny arc round (5,5), so a box left over from it could not reach x 100;
  // the copy has to bring the box along with the centre, radius and angles.
  arc_copy(b, a);
  EXPECT_EQ(b->cx, 0);
  EXPECT_EQ(b->r, 100);
  EXPECT_EQ(b->start, -3040);
  EXPECT_EQ(b->end, 1960);
  EXPECT_EQ(b->box->x2, 100);  // passes 0 degrees
  int32_t xs, ys, xe, ye;
  arc_set(a, 0, 0, 100, 0, ANGLE_90);
  arc_end_pnts(a, &xs, &ys, &xe, &ye);
  EXPECT_EQ(xs, 100);
  EXPECT_EQ(ys, 0);
  EXPECT_EQ(xe, 0);
  EXPECT_EQ(ye, 100);
  arc_free(a);
  arc_free(b);
}

TEST_F(Geom, CircleBox) {
  gcirc* c = circ_new(10, -20, 5);
  EXPECT_EQ(c->tag, GCIRC_TAG);
  EXPECT_EQ(c->box->x1, 5);
  EXPECT_EQ(c->box->y1, -25);
  EXPECT_EQ(c->box->x2, 15);
  EXPECT_EQ(c->box->y2, -15);
  // Setting the circle again must refresh its box as well: centre 0 and radius 100 give -100 to
  // 100.
  circ_set(c, 0, 0, 100);
  EXPECT_EQ(c->box->x1, -100);
  EXPECT_EQ(c->box->y2, 100);
  EXPECT_EQ(circ_free(c), 0);
}

TEST_F(Geom, PointListInsertRemove) {
  gpnt* head = nullptr;
  gpnt* a = pnt_insert(&head, nullptr, 1, 1);  // into the empty list
  EXPECT_EQ(head, a);
  // A null position means the end of the list, so (3,3) lands behind a; the next call then puts
  // (2,2) between the two.
  pnt_insert(&head, nullptr, 3, 3);  // after the last
  pnt_insert(&head, a, 2, 2);        // after a given node
  pnt_append(&head, 4, 4);
  EXPECT_EQ(points_of(head), (Pts{{1, 1}, {2, 2}, {3, 3}, {4, 4}}));
  EXPECT_EQ(pnt_remove(&head, a), 0);  // the first node
  EXPECT_EQ(points_of(head), (Pts{{2, 2}, {3, 3}, {4, 4}}));
  // list_nth counts from 0, so index 1 of (2,2), (3,3), (4,4) is the middle node.
  EXPECT_EQ(pnt_remove(&head, list_nth(head, 1)), 0);
  EXPECT_EQ(points_of(head), (Pts{{2, 2}, {4, 4}}));
  gpnt* stranger = pnt_new(9, 9);
  EXPECT_EQ(pnt_remove(&head, stranger), -1);  // not in the list: untouched
  EXPECT_EQ(list_count(head), 2);
  // A refused removal leaves the node with its owner, who still has to free it.
  pnt_free(stranger);
  pnt_free_list(&head);
  EXPECT_EQ(head, nullptr);
}

TEST_F(Geom, PointListBoxStartsFromTheFirstPoint) {
  int32_t x1, y1, x2, y2;
  // With no points the box comes out inverted, x1 above x2 and y1 above y2, which a caller can
  // recognise as empty.
  pnt_list_bbox(nullptr, &x1, &y1, &x2, &y2);
  EXPECT_EQ(x1, 27000);
  EXPECT_EQ(y1, 27000);
  EXPECT_EQ(x2, -27000);
  EXPECT_EQ(y2, -27000);
  gpnt* l = make_list({{5, -3}, {-7, 8}, {2, 2}});
  pnt_list_bbox(l, &x1, &y1, &x2, &y2);
  EXPECT_EQ(x1, -7);
  EXPECT_EQ(y1, -3);
  EXPECT_EQ(x2, 5);
  EXPECT_EQ(y2, 8);
  pnt_free_list(&l);
  // Points beyond the working area get their true extent.
  l = make_list({{40000, 50000}, {60000, 45000}});
  // Starting the minimum at the empty-list value would give x1 = min(27000, 40000) = 27000; taking
  // the first point as the start gives 40000.
  pnt_list_bbox(l, &x1, &y1, &x2, &y2);
  EXPECT_EQ(x1, 40000);
  EXPECT_EQ(y1, 45000);
  EXPECT_EQ(x2, 60000);
  EXPECT_EQ(y2, 50000);
  pnt_free_list(&l);
}

TEST_F(Geom, PointListToArray) {
  // A non-null start value makes it visible that the call itself writes null for an empty list.
  int32_t* arr = reinterpret_cast<int32_t*>(1);
  EXPECT_EQ(pnt_list_to_array(nullptr, &arr), 0);
  EXPECT_EQ(arr, nullptr);
  gpnt* l = make_list({{1, 2}, {3, 4}, {5, 6}});
  // Measured after the list is built, so the later comparisons see only the memory of the array.
  int64_t used = mem_used();
  // The result counts points, not integers: 3 points fill 6 entries as x, y pairs. The caller owns
  // the array and releases it with mem_free.
  ASSERT_EQ(pnt_list_to_array(l, &arr), 3);
  EXPECT_GT(mem_used(), used);
  const int32_t want[] = {1, 2, 3, 4, 5, 6};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(arr[i], want[i]);
  mem_free(arr);
  EXPECT_EQ(mem_used(), used);
  pnt_free_list(&l);
}

TEST_F(Geom, PolygonDropsConsecutiveRepeatsOnly) {
  gpnt* l = make_list({{0, 0}, {0, 0}, {10, 0}, {10, 10}, {10, 10}, {0, 0}});
  gpoly* p = poly_new(l);
  EXPECT_EQ(p->tag, GPOLY_TAG);
  // Only neighbours are compared, so the closing (0,0) stays although it equals the first point:
  // six points become four.
  EXPECT_EQ(points_of(p->pnts), (Pts{{0, 0}, {10, 0}, {10, 10}, {0, 0}}));
  EXPECT_EQ(list_count(l), 6);  // the caller's list is untouched
  EXPECT_EQ(p->box->x1, 0);
  EXPECT_EQ(p->box->y2, 10);
  // Setting a polygon's points from its own list is safe.
  poly_set_points(p, p->pnts);
  EXPECT_EQ(points_of(p->pnts), (Pts{{0, 0}, {10, 0}, {10, 10}, {0, 0}}));
  poly_free(p);
  pnt_free_list(&l);
}

TEST_F(Geom, EmptyPolygonCoversTheWorkingArea) {
  gpoly* p = poly_new(nullptr);
  EXPECT_EQ(p->pnts, nullptr);
  // Unlike pnt_list_bbox on a null list, a polygon without points gets a proper box, the full
  // range from -WORLD_LIMIT to WORLD_LIMIT.
  EXPECT_EQ(p->box->x1, -WORLD_LIMIT);
  EXPECT_EQ(p->box->y1, -WORLD_LIMIT);
  EXPECT_EQ(p->box->x2, WORLD_LIMIT);
  EXPECT_EQ(p->box->y2, WORLD_LIMIT);
  EXPECT_EQ(poly_copy(nullptr), nullptr);
  EXPECT_EQ(poly_transform(nullptr, 0, 0, 1, 1, ANGLE_90), nullptr);
  poly_free(p);
}

TEST_F(Geom, PolygonCopyAndTransform) {
  gpnt* l = make_list({{0, 0}, {10, 0}, {10, 5}});
  gpoly* p = poly_new(l);
  gpoly* q = poly_copy(p);
  EXPECT_NE(q->pnts, p->pnts);
  EXPECT_EQ(points_of(q->pnts), points_of(p->pnts));
  // Move by (100, 0), then a quarter turn about (100, 0).
  EXPECT_EQ(poly_transform(q, 100, 0, 100, 0, ANGLE_90), q);
  // The turn is about the centre as it stands after the move. (10,5) moves to (110,5), which is
  // (10,5) from the centre; the quarter turn makes that (-5,10), giving (95,10). Turning first
  // would give (195,-90).
  EXPECT_EQ(points_of(q->pnts), (Pts{{100, 0}, {100, 10}, {95, 10}}));
  EXPECT_EQ(q->box->x1, 95);
  EXPECT_EQ(q->box->x2, 100);
  EXPECT_EQ(q->box->y2, 10);
  // The first pair of numbers is the centre of the turn and the second the move, so with angle 0
  // the point (10,5) goes to (9,4).
  poly_transform(p, 0, 0, -1, -1, 0);
  EXPECT_EQ(points_of(p->pnts), (Pts{{-1, -1}, {9, -1}, {9, 4}}));
  poly_free(p);
  poly_free(q);
  pnt_free_list(&l);
}

TEST_F(Geom, PolygonLists) {
  glist* list = nullptr;
  gpnt* l = make_list({{0, 0}});
  poly_list_append(&list, poly_new(l));
  // poly_new copies the points, so changing the one source point relabels the next polygon and
  // leaves those already in the list alone.
  l->x = 1;
  poly_list_append(&list, poly_new(l));
  l->x = 2;
  poly_list_append(&list, poly_new(l));
  l->x = -1;
  poly_list_push(&list, poly_new(l));
  // Reads the first point without a null check, so it works only for lists whose polygons have
  // points.
  auto xs = [](const glist* g) {
    std::vector<int> v;
    for (; g; g = g->next) v.push_back(g->item->pnts->x);
    return v;
  };
  EXPECT_EQ(xs(list), (std::vector<int>{-1, 0, 1, 2}));
  // The copy comes out in reverse order: -1, 0, 1, 2 becomes 2, 1, 0, -1. Code that relies on the
  // order must allow for this.
  glist* copy = poly_list_copy(list);
  EXPECT_EQ(xs(copy), (std::vector<int>{2, 1, 0, -1}));
  // The fourth source polygon and the first copied one both have x 2, yet they must be separate
  // objects, or transforming the copy would move the source too.
  EXPECT_NE(copy->item, list->next->next->next->item);
  poly_list_transform(copy, 0, 0, 10, 0, 0);
  EXPECT_EQ(xs(copy), (std::vector<int>{12, 11, 10, 9}));
  poly_list_transform(nullptr, 0, 0, 10, 0, 0);
  glist* second = copy->next;
  // Unlinked by hand before it is freed: poly_list_node_free gets only the node, not the list, so
  // it cannot mend the link that leads to it.
  copy->next = second->next;
  EXPECT_EQ(poly_list_node_free(second), 0);
  EXPECT_EQ(xs(copy), (std::vector<int>{12, 10, 9}));
  poly_list_free(&copy);
  poly_list_free(&list);
  EXPECT_EQ(list, nullptr);
  pnt_free_list(&l);
}

// A plain struct with a next pointer is enough for the list helpers. key drives the sorting, and
// seq records the original position so that equal keys can be told apart.
struct Node {
  Node* next;
  int key, seq;
};

TEST(GenericList, CountNthPrevLast) {
  // Declared from last to first so that each node can take the address of its successor, giving a,
  // b, c.
  Node c{nullptr, 3, 0}, b{&c, 2, 0}, a{&b, 1, 0};
  Node* head = &a;
  EXPECT_EQ(list_count(head), 3);
  EXPECT_EQ(list_count(static_cast<Node*>(nullptr)), 0);
  EXPECT_EQ(list_nth(head, 0), &a);
  EXPECT_EQ(list_nth(head, 2), &c);
  EXPECT_EQ(list_nth(head, 3), nullptr);
  EXPECT_EQ(list_prev(head, &c), &b);
  EXPECT_EQ(list_prev(head, static_cast<Node*>(nullptr)), &c);  // the last node
  // The search starts at b, so a is not found and the answer is null.
  EXPECT_EQ(list_prev(&b, &a), nullptr);
  EXPECT_EQ(list_prev_link(&head, &a), &head);  // the head cell for the first
  // The result is the address of the pointer that leads to the node, so a caller can relink
  // through it without treating the head as a special case.
  EXPECT_EQ(list_prev_link(&head, &c), &b.next);
  Node stranger{nullptr, 0, 0};
  EXPECT_EQ(list_prev_link(&head, &stranger), nullptr);
  EXPECT_EQ(list_last(&head), &c);
  Node* empty = nullptr;
  EXPECT_EQ(list_last(&empty), nullptr);
}

TEST(GenericList, WalkStopsAndAllowsFreeing) {
  Node* head = nullptr;
  // Pushing 5 down to 1 at the front leaves the keys in the order 1 to 5.
  for (int i = 5; i >= 1; --i) head = new Node{head, i, 0};
  std::vector<int> seen;
  // A nonzero result continues the walk and 0 ends it. Key 3 is recorded before its 0 is returned,
  // so 4 and 5 are never visited.
  list_walk(&head, [&](Node* n) {
    seen.push_back(n->key);
    return n->key < 3 ? 1 : 0;  // stops after the third
  });
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
  int freed = 0;
  list_walk(&head, [&](Node* n) {
    delete n;  // the next pointer was read before the call
    ++freed;
    return 1;
  });
  EXPECT_EQ(freed, 5);
}

TEST(GenericList, InsertSortedKeepsEqualKeysInOrder) {
  // The list links point into this vector, so it must not grow or shrink while the list is in use.
  std::vector<Node> nodes = {{nullptr, 2, 0}, {nullptr, 1, 1}, {nullptr, 2, 2},
                             {nullptr, 3, 3}, {nullptr, 1, 4}, {nullptr, 2, 5}};
  Node* head = nullptr;
  for (auto& n : nodes)
    list_insert_sorted(&head, &n, [](const Node* old, const Node* add) {
      // The node already in the list comes first, and a positive result means the new one goes
      // before it. On 0 the search moves on, so (2,2) passes (2,0) and lands behind it.
      return old->key > add->key ? 1 : old->key < add->key ? -1 : 0;
    });
  std::vector<std::pair<int, int>> order;
  for (Node* n = head; n; n = n->next) order.emplace_back(n->key, n->seq);
  EXPECT_EQ(order,
            (std::vector<std::pair<int, int>>{{1, 1}, {1, 4}, {2, 0}, {2, 2}, {2, 5}, {3, 3}}));
}

TEST(GraphInit, ConstructorsCreateMissingPoolsAndInitIsIdempotent) {
  int64_t before = mem_used();
  // Holds only if whatever ran earlier in the same process has shut the pools down again.
  EXPECT_EQ(gseg_pool, nullptr);
  gseg* s = seg_new(0, 0, 1, 1);  // creates the pools
  ASSERT_NE(gseg_pool, nullptr);
  // Kept to show that graph_init leaves existing pools in place; replacing them would strand the
  // live segment s.
  blk_pool* pool = gseg_pool;
  graph_init();
  EXPECT_EQ(gseg_pool, pool);
  seg_free(s);
  graph_exit();
  // The second shutdown finds nothing left to release and must do no harm; the final check then
  // shows that the memory is back at its starting level.
  graph_exit();
  EXPECT_EQ(mem_used(), before);
}

}  // namespace
