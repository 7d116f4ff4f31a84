/*
 * Exercises the copper store through its public calls: pieces of each kind are inserted, removed,
 * put back, copied, swept and cleared, mostly on a board set up by zt::board_builder. Results are
 * read back in three ways: as dump text, as the verdict of trc_store_check (an empty string when
 * trees and lists agree), and as mem_used compared with a base taken earlier in the test. The
 * store keeps its latest object in the global trc_last, so tests copy that handle before they
 * insert again. A removed object belongs to the handle that removed it, which must then free it or
 * put it back.
 */
#include "engine/db/trc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/db/cnode.h"
#include "engine/db/dump.h"
#include "engine/db/sizes.h"
#include "engine/db/tech.h"
#include "engine/db/trc_query.h"
#include "host/status.h"
#include "libs/graph/edgeidx.h"
#include "libs/graph/geom.h"
#include "libs/rtl/basetypes.h"
#include "libs/rtl/mem.h"
#include "support/engine/board_builder.h"
#include "support/golden.h"

namespace {

// Lines of the dump that describe objects (use counts and maxima left out).
std::string objects() {
  // Each line is cut without its newline and gets it back when kept, so the result compares
  // directly with text in which each line ends in \n.
  std::string all = dump_copper(), out;
  size_t p = 0;
  while (p < all.size()) {
    size_t e = all.find('\n', p);
    std::string line = all.substr(p, e - p);
    // rfind with position 0 can match only at the start of the line, which makes it a prefix test.
    if (line.rfind("USE ", 0) != 0 && line.rfind("MAXTRC", 0) != 0) out += line + "\n";
    p = e + 1;
  }
  return out;
}

// A failed check is reported without ending the test; a caller inside a SCOPED_TRACE also gets the
// name of its step printed.
void expect_in_step() { EXPECT_STREQ(trc_store_check(), ""); }

// Sweeps the widest window there is, so only layer and kinds select what is counted. The callback
// captures nothing and gets the counter through the context pointer; it returns 0 because any hit
// that returned 1 would end the walk.
int count_walk(int layer, int kinds) {
  int n = 0;
  trc_sweep(
      -WORLD_LIMIT, -WORLD_LIMIT, WORLD_LIMIT, WORLD_LIMIT, 1, 0, layer, kinds,
      [](trc_handle*, void* c) {
        ++*static_cast<int*>(c);
        return 0;
      },
      &n);
  return n;
}

TEST(CopperStore, KindsAndKeysOfInsertAndMake) {
  zt::board_builder b;
  // For a straight piece, a names the line and lo..high the stretch on it. HOR has a=y over x, VER
  // a=x over y, D45 a=x-y over x+y, and D135 a=x+y over x-y. Thus (-30,10)-(10,-30) is D135 with
  // a=-20, lo=-30-10=-40 and high=10+30=40.
  struct row {
    int32_t x1, y1, x2, y2;
    int kind;
    int32_t a, lo, high;         // keys (straight kinds)
    int32_t ex1, ey1, ex2, ey2;  // trc_seg_ends
  } rows[] = {
      {0, 50, 100, 50, TRC_HOR, 50, 0, 100, 0, 50, 100, 50},
      {100, 50, 0, 50, TRC_HOR, 50, 0, 100, 0, 50, 100, 50},
      {7, 90, 7, -10, TRC_VER, 7, -10, 90, 7, -10, 7, 90},
      {0, 0, 100, 100, TRC_D45, 0, 0, 200, 0, 0, 100, 100},
      {100, 0, 0, 100, TRC_D135, 100, -100, 100, 0, 100, 100, 0},
      {-30, 10, 10, -30, TRC_D135, -20, -40, 40, -30, 10, 10, -30},
      {50, 10, 10, 20, TRC_VEC, 0, 0, 0, 10, 20, 50, 10},
  };
  // Each row gets a layer of its own. The second row is the first with its ends swapped, so on one
  // layer both would have y 50 and low end 0, and the second insert would be refused as a
  // duplicate.
  int layer = 1;
  for (const row& r : rows) {
    SCOPED_TRACE(testing::Message()
                 << "(" << r.x1 << "," << r.y1 << ")-(" << r.x2 << "," << r.y2 << ")");
    // The made piece never enters the store and has to be freed here with trc_free_seg, while the
    // inserted one stays with the store. h is the address of trc_last, so it describes this row
    // only until the next insert.
    trc_handle* made = trc_make_seg(r.x1, r.y1, r.x2, r.y2, layer, 9, 2, 0);
    trc_handle* h = trc_insert_seg(r.x1, r.y1, r.x2, r.y2, layer, 9, 2, 0);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h, &trc_last);
    EXPECT_EQ(h->kind, r.kind);
    EXPECT_EQ(made->kind, r.kind);
    // The key columns of the vector row are fillers, since a vector is compared by its end points
    // instead.
    if (r.kind != TRC_VEC) {
      EXPECT_EQ(h->a, r.a);
      EXPECT_EQ(h->b, r.lo);
      EXPECT_EQ(static_cast<trc_seg*>(h->rec)->high, r.high);
      EXPECT_EQ(made->a, r.a);
      EXPECT_EQ(made->b, r.lo);
    } else {
      // The vector is stored with x1 <= x2; the made one keeps the order given.
      auto* v = static_cast<trc_vec*>(h->rec);
      EXPECT_EQ(v->x1, 10);
      EXPECT_EQ(v->y1, 20);
      EXPECT_EQ(static_cast<trc_vec*>(made->rec)->x1, 50);
    }
    int32_t x1, y1, x2, y2;
    ASSERT_EQ(trc_seg_ends(h, &x1, &y1, &x2, &y2), 1);
    // Ends come back in ascending key order, not in the order given: the second row goes in as 100
    // to 0 and reads 0 to 100. Comparing whole vectors shows all four coordinates when one
    // differs.
    EXPECT_EQ(std::vector<int32_t>({x1, y1, x2, y2}),
              std::vector<int32_t>({r.ex1, r.ey1, r.ex2, r.ey2}));
    // The made vector still holds x1=50 in its record, yet the same ends are expected as for the
    // stored one, so trc_seg_ends has to do the ordering itself.
    ASSERT_EQ(trc_seg_ends(made, &x1, &y1, &x2, &y2), 1);
    EXPECT_EQ(std::vector<int32_t>({x1, y1, x2, y2}),
              std::vector<int32_t>({r.ex1, r.ey1, r.ex2, r.ey2}));
    trc_free_seg(made);
    ++layer;
  }
  // Zero length: insert stores nothing, make gives a vertical piece.
  EXPECT_EQ(trc_insert_seg(5, 5, 5, 5, 1, 9, 2, 0), nullptr);
  trc_handle* dot = trc_make_seg(5, 5, 5, 5, 1, 9, 2, 0);
  EXPECT_EQ(dot->kind, TRC_VER);
  trc_free_seg(dot);
  expect_in_step();
}

// Compares the whole dump, including the use counts and maxima that objects() drops. The builder's
// settings stay in force until changed, which is why flags(0) has to come before the arc: it would
// otherwise inherit TRC_VARIABLE from layer 2.
TEST(CopperStore, DumpOfEveryKindMatchesItsFixture) {
  zt::board_builder b;
  b.layers(4).trace_code(2, 24, 9);
  b.on(1).net(3).code(2).seg(0, 0, 100, 0).seg(10, -5, 10, 95);
  b.on(2).net(4).flags(TRC_VARIABLE).seg(0, 0, 100, 100).seg(100, 0, 0, 100).seg(50, 10, 10, 20);
  b.on(4).net(5).flags(0).arc(0, 0, 100, 0, ANGLE_90);
  b.poly({{0, 0}, {100, 0}, {100, 50}}, {{{10, 5}, {90, 5}, {90, 40}}}, 2, 15, 8, 6);
  const std::string dump = dump_copper();
  EXPECT_EQ(dump, zt::golden_text("copper/every_kind.dump", dump));
}

// The line passes through (10,20) and the last argument is the known coordinate. On D45 at y 25 x
// is 10+5=15, on D135 it is 10-5=5. Where the kind gives no answer, as for x on a horizontal or y
// on a vector, the argument itself comes back.
TEST(CopperStore, LineHelpersFollowTheKind) {
  EXPECT_EQ(trc_x_at_y(10, 20, TRC_VER, 99), 10);
  EXPECT_EQ(trc_x_at_y(10, 20, TRC_D45, 25), 15);
  EXPECT_EQ(trc_x_at_y(10, 20, TRC_D135, 25), 5);
  EXPECT_EQ(trc_x_at_y(10, 20, TRC_HOR, 25), 25);
  EXPECT_EQ(trc_y_at_x(10, 20, TRC_HOR, 99), 20);
  EXPECT_EQ(trc_y_at_x(10, 20, TRC_D45, 15), 25);
  EXPECT_EQ(trc_y_at_x(10, 20, TRC_D135, 15), 15);
  EXPECT_EQ(trc_y_at_x(10, 20, TRC_VEC, 15), 15);
}

// A table of edits; after each the canonical dump and the store's
// invariants are checked.
TEST(CopperStore, EditTableKeepsTreesAndListsInStep) {
  zt::board_builder b;
  b.layers(4);
  // Copies are needed because the next insert overwrites trc_last. Later steps use fixed indexes:
  // 0 and 1 are the horizontals, 2 the vertical, 3 the outline, 4 and 5 the diagonals, 6 the
  // vector, 7 the arc and 8 the vector added after the reinsertion.
  std::vector<trc_handle> h;  // copies of the stored handles
  // A null is reported but not pushed, so after such a failure the indexes used by later steps no
  // longer fit.
  auto keep = [&](const trc_handle* t) {
    EXPECT_NE(t, nullptr);
    if (t) h.push_back(*t);
  };
  // A null dump means that the step must leave the objects as the step before left them.
  struct step {
    const char* what;
    std::function<void()> run;
    const char* dump;
  };
  // The test owns this arc to the end: the stored record is freed in a later step and the arc
  // itself by arc_free. In the dump ANGLE_90 reads as 5760, which is 64 units to a degree.
  garc* arc = arc_new(0, 0, 100, 0, ANGLE_90);
  // The steps build on one another and cannot be reordered: each expected dump is the state left
  // by all the steps up to it, and the handles in h are filled along the way.
  const std::vector<step> steps = {
      {"horizontal", [&] { keep(trc_insert_seg(0, 0, 100, 0, 1, 3, 1, 0)); },
       "L1 HOR y=0 x=0..100 net=3 code=1 flags=0x00\n"},
      {"same line, higher start",
       [&] { keep(trc_insert_seg(200, 0, 300, 0, 1, 3, 1, TRC_VARIABLE)); },
       "L1 HOR y=0 x=0..100 net=3 code=1 flags=0x00\n"
       "L1 HOR y=0 x=200..300 net=3 code=1 flags=0x80\n"},
      {"duplicate low end refused",
       [&] { EXPECT_EQ(trc_insert_seg(0, 0, 50, 0, 1, 4, 1, 0), nullptr); },
       "L1 HOR y=0 x=0..100 net=3 code=1 flags=0x00\n"
       "L1 HOR y=0 x=200..300 net=3 code=1 flags=0x80\n"},
      {"vertical on layer 2 and the outline layer",
       [&] {
         // Given from high to low; the dump must show y=-50..50.
         keep(trc_insert_seg(5, 50, 5, -50, 2, 7, 2, 0));
         keep(trc_insert_seg(0, 0, 0, 10, LAYER_BOARD, NO_NET, TRC_CODE_BOARD, 0));
       },
       "L1 HOR y=0 x=0..100 net=3 code=1 flags=0x00\n"
       "L1 HOR y=0 x=200..300 net=3 code=1 flags=0x80\n"
       "L2 VER x=5 y=-50..50 net=7 code=2 flags=0x00\n"
       "L33 VER x=0 y=0..10 net=65535 code=33 flags=0x00\n"},
      {"diagonals, vector, arc",
       [&] {
         keep(trc_insert_seg(0, 0, 100, 100, 3, 1, 1, 0));
         // On this diagonal the end with the smaller x-y comes first, so the dump begins with
         // (0,100), where it is -100, and not with (100,0).
         keep(trc_insert_seg(100, 0, 0, 100, 3, 1, 1, 0));
         keep(trc_insert_seg(50, 10, 10, 20, 3, 1, 1, 0));
         keep(trc_store_arc(arc, 3, 1, 1, 0));
       },
       "L1 HOR y=0 x=0..100 net=3 code=1 flags=0x00\n"
       "L1 HOR y=0 x=200..300 net=3 code=1 flags=0x80\n"
       "L2 VER x=5 y=-50..50 net=7 code=2 flags=0x00\n"
       "L3 D45 d=0 s=0..200 (0,0)-(100,100) net=1 code=1 flags=0x00\n"
       "L3 D135 s=100 d=-100..100 (0,100)-(100,0) net=1 code=1 flags=0x00\n"
       "L3 VEC (10,20)-(50,10) net=1 code=1 flags=0x00\n"
       "L3 ARC c=(0,0) r=100 a=0..5760 net=1 code=1 flags=0x00\n"
       "L33 VER x=0 y=0..10 net=65535 code=33 flags=0x00\n"},
      {"remove the first horizontal and the vector",
       [&] {
         // Removal marks the caller's handle with TRC_UNSTORED. The record stays alive behind it,
         // which is what lets the reinsert step use the same handle again.
         EXPECT_EQ(trc_remove(&h[0]), 1);
         EXPECT_TRUE(h[0].kind & TRC_UNSTORED);
         EXPECT_EQ(trc_remove(&h[6]), 1);
         EXPECT_EQ(trc_remove(&h[6]), 0) << "removed twice";
       },
       "L1 HOR y=0 x=200..300 net=3 code=1 flags=0x80\n"
       "L2 VER x=5 y=-50..50 net=7 code=2 flags=0x00\n"
       "L3 D45 d=0 s=0..200 (0,0)-(100,100) net=1 code=1 flags=0x00\n"
       "L3 D135 s=100 d=-100..100 (0,100)-(100,0) net=1 code=1 flags=0x00\n"
       "L3 ARC c=(0,0) r=100 a=0..5760 net=1 code=1 flags=0x00\n"
       "L33 VER x=0 y=0..10 net=65535 code=33 flags=0x00\n"},
      {"reinsert both: the vector goes to the end of its list",
       [&] {
         EXPECT_EQ(trc_reinsert(&h[0]), 1);
         EXPECT_FALSE(h[0].kind & TRC_UNSTORED);
         EXPECT_EQ(trc_reinsert(&h[6]), 1);
         EXPECT_EQ(trc_reinsert(&h[6]), 0) << "stored twice";
         // Appended after the reinserted vector, so the dump shows whether the end of the list was
         // still right after a removal and a reinsertion.
         keep(trc_store_vec(-5, -5, -1, -9, 3, 1, 1, 0));
       },
       "L1 HOR y=0 x=0..100 net=3 code=1 flags=0x00\n"
       "L1 HOR y=0 x=200..300 net=3 code=1 flags=0x80\n"
       "L2 VER x=5 y=-50..50 net=7 code=2 flags=0x00\n"
       "L3 D45 d=0 s=0..200 (0,0)-(100,100) net=1 code=1 flags=0x00\n"
       "L3 D135 s=100 d=-100..100 (0,100)-(100,0) net=1 code=1 flags=0x00\n"
       "L3 VEC (10,20)-(50,10) net=1 code=1 flags=0x00\n"
       "L3 VEC (-5,-5)-(-1,-9) net=1 code=1 flags=0x00\n"
       "L3 ARC c=(0,0) r=100 a=0..5760 net=1 code=1 flags=0x00\n"
       "L33 VER x=0 y=0..10 net=65535 code=33 flags=0x00\n"},
      {"a handle whose keys name another object's place removes nothing",
       [&] {
         // The copy still points to the record at x 200, but its keys now lead to the one at x 0.
         // Finding something under the keys is not enough: the record there must be the handle's
         // own, or the wrong segment would go.
         trc_handle other = h[1];
         other.b = 0;  // the first segment's place
         EXPECT_EQ(trc_remove(&other), 0);
       },
       nullptr},
      {"remove and free the last vector and the arc",
       [&] {
         // The order matters: trc_record_free refuses a record that is still stored, as the last
         // line of this step shows with h[1].
         EXPECT_EQ(trc_remove(&h[8]), 1);
         EXPECT_EQ(trc_record_free(&h[8]), 1);
         EXPECT_EQ(trc_remove(&h[7]), 1);
         EXPECT_EQ(trc_record_free(&h[7]), 1);
         EXPECT_EQ(trc_record_free(&h[1]), 0) << "a stored record is not freed";
       },
       "L1 HOR y=0 x=0..100 net=3 code=1 flags=0x00\n"
       "L1 HOR y=0 x=200..300 net=3 code=1 flags=0x80\n"
       "L2 VER x=5 y=-50..50 net=7 code=2 flags=0x00\n"
       "L3 D45 d=0 s=0..200 (0,0)-(100,100) net=1 code=1 flags=0x00\n"
       "L3 D135 s=100 d=-100..100 (0,100)-(100,0) net=1 code=1 flags=0x00\n"
       "L3 VEC (10,20)-(50,10) net=1 code=1 flags=0x00\n"
       "L33 VER x=0 y=0..10 net=65535 code=33 flags=0x00\n"},
      {"clear layer 1 and layer 3", [&] { trc_layer_clear(1), trc_layer_clear(3); },
       "L2 VER x=5 y=-50..50 net=7 code=2 flags=0x00\n"
       "L33 VER x=0 y=0..10 net=65535 code=33 flags=0x00\n"},
      {"clear the store", [&] { trc_store_clear(); }, ""},
  };
  std::string last;
  for (const step& s : steps) {
    SCOPED_TRACE(s.what);
    s.run();
    if (s.dump) last = s.dump;
    EXPECT_EQ(objects(), last);
    expect_in_step();
  }
  // With the store empty the USE lines are gone and the maxima are back at zero, which objects()
  // would not show.
  EXPECT_EQ(dump_copper(), "MAXTRC width=0 clearance=0\n");
  arc_free(arc);
}

TEST(CopperStore, EveryKindOnEveryLayerIsFoundAndRemoved) {
  zt::board_builder b;
  b.layers(32);
  const int64_t base = mem_used();
  std::vector<trc_handle> h;
  for (int layer = 1; layer <= LAYER_BOARD; ++layer) {
    // Shifts the pieces by 10 per layer, so keys differ from layer to layer. The code is taken
    // modulo 32 to stay within 0..31: layer 32 gets code 0 and the outline layer 33 gets code 1.
    const int32_t o = layer * 10;
    b.on(layer).net(static_cast<uint32_t>(layer)).code(layer % 32);
    // Together with the arc and the polygon below these five make one object of each of the seven
    // kinds: horizontal, vertical, both diagonals and, from (o,o) to (o+30,o+70), a vector.
    b.seg(o, o, o + 100, o).seg(o, o, o, o + 100).seg(o, o, o + 50, o + 50);
    b.seg(o + 200, o, o + 100, o + 100).seg(o, o, o + 30, o + 70);
    b.arc(o, o, 40, 0, ANGLE_90);
    b.poly({{o, o}, {o + 10, o}, {o + 10, o + 10}}, {{{o, o}, {o + 5, o}, {o + 5, o + 5}}});
  }
  expect_in_step();
  const std::vector<trc_handle> all = b.stored();
  ASSERT_EQ(all.size(), 7u * LAYER_BOARD);
  for (int layer = 1; layer <= LAYER_MAX; ++layer) {
    SCOPED_TRACE(layer);
    EXPECT_EQ(count_walk(layer, TRC_ALL), 7);
    for (int kind : {TRC_HOR, TRC_VER, TRC_D45, TRC_D135, TRC_VEC, TRC_ARC, TRC_POLY})
      EXPECT_EQ(count_walk(layer, kind), 1) << kind;
  }
  // LAYER_ALL gives 224 of the 231 stored objects: the seven on the outline layer are not visited.
  EXPECT_EQ(count_walk(LAYER_ALL, TRC_ALL), 7 * 32);
  // Removed one by one, front to back, each freed; the store stays in step.
  for (trc_handle t : all) {
    // t is a copy because the removal marks the handle it is given. The heap handle is filled
    // after the removal so that it carries the mark too; only then does trc_handle_free release
    // the record along with the handle.
    ASSERT_EQ(trc_remove(&t), 1);
    trc_handle* own = trc_handle_new();
    trc_handle_copy(own, &t);
    EXPECT_EQ(trc_handle_free(own), 1);
    // Fatal here, so that the first break ends the loop instead of being reported again for each
    // object that follows.
    ASSERT_STREQ(trc_store_check(), "");
  }
  EXPECT_EQ(objects(), "");
  EXPECT_EQ(mem_used(), base) << "every record and its geometry went back";
}

TEST(CopperStore, DuplicateRefusalKeepsNothing) {
  zt::board_builder b;
  b.seg(0, 0, 100, 0);
  const int64_t base = mem_used();
  // The low end alone decides: this piece has another length and another net, but starts at x 0 on
  // y 0 like the stored one. Equal mem_used afterwards means that the refused attempt left no
  // record behind.
  EXPECT_EQ(trc_insert_seg(0, 0, 300, 0, 1, 4, 0, 0), nullptr);
  EXPECT_EQ(trc_store_seg(TRC_HOR, 0, 100, 0, 1, 4, 0, 0), nullptr) << "ends in either order";
  EXPECT_EQ(mem_used(), base);
  // The refused pieces used code 0 as well, so a count raised before the refusal would read 2 or 3
  // here.
  EXPECT_EQ(trc_code_use[0], 1);
  // Another layer or direction is another tree.
  b.on(2).seg(0, 0, 300, 0).on(1).seg(0, 0, 0, 100);
  expect_in_step();
}

TEST(CopperStore, OwnershipOfRemovedObjects) {
  zt::board_builder b;
  const int64_t base = mem_used();
  for (int kind : {TRC_HOR, TRC_VEC, TRC_ARC, TRC_POLY}) {
    SCOPED_TRACE(kind);
    if (kind == TRC_HOR) b.seg(0, 0, 10, 0);
    if (kind == TRC_VEC) b.seg(0, 0, 10, 3);
    if (kind == TRC_ARC) b.arc(0, 0, 10, 0, 100);
    if (kind == TRC_POLY) b.poly({{0, 0}, {9, 0}, {9, 9}});
    // A heap copy is used because trc_handle_free releases the handle itself, which it refuses to
    // do for trc_last, as checked after the loop.
    trc_handle* h = trc_handle_new();
    trc_handle_copy(h, &trc_last);
    // A stored object: freeing the handle leaves the record.
    trc_handle* view = trc_handle_new();
    trc_handle_copy(view, h);
    EXPECT_EQ(trc_handle_free(view), 1);
    EXPECT_EQ(count_walk(1, kind), 1);
    // Removed, put back, removed again: then the handle owns it.
    ASSERT_EQ(trc_remove(h), 1);
    EXPECT_EQ(count_walk(1, kind), 0);
    ASSERT_EQ(trc_reinsert(h), 1);
    EXPECT_EQ(count_walk(1, kind), 1);
    ASSERT_EQ(trc_remove(h), 1);
    EXPECT_EQ(trc_handle_free(h), 1);
    expect_in_step();
  }
  EXPECT_EQ(trc_handle_free(&trc_last), 0) << "the store's own handle is never freed";
  EXPECT_EQ(mem_used(), base);
}

// Kept at file level because count_visit ignores its context pointer; it has to be set to 0 before
// each walk.
int skip_count;
int count_visit(trc_listed* r, void*) {
  ++skip_count;
  return 0;
}

// While a sweep is open, a removed record is only marked and stays linked, so a walk that stands
// on it can still follow its next pointer. Unlinking and freeing wait until the outermost sweep
// ends.
TEST(CopperStore, RemovalDuringASweepIsDeferred) {
  zt::board_builder b;
  b.seg(0, 0, 10, 3).seg(0, 0, 20, 3).seg(0, 0, 30, 3);
  std::vector<trc_handle> v = b.stored();
  // Only the address is kept for a comparison at the end; by then the record has been freed and
  // handed out again.
  const trc_rec* middle = v[1].rec;
  trc_vec_sweep_begin(1);
  trc_vec_sweep_begin(1);  // nested
  ASSERT_EQ(trc_remove(&v[1]), 1);
  EXPECT_EQ(v[1].rec->sweep, TRC_MARK_DELETED) << "stays linked, marked";
  EXPECT_EQ(trc_lists[1][TRC_LIST_VEC].head->next, v[1].rec);
  skip_count = 0;
  trc_list_walk(1, TRC_LIST_VEC, count_visit, nullptr);
  EXPECT_EQ(skip_count, 2) << "walks skip the removed record";
  // Refused although v[0] was never removed: detaching unlinks at once, which an open sweep does
  // not allow.
  EXPECT_EQ(trc_list_detach(&v[0]), 0) << "no detach during a sweep";
  // Freeing its handle only marks it.
  trc_handle* own = trc_handle_new();
  trc_handle_copy(own, &v[1]);
  // The handle goes now, the record later. Until the outer sweep ends v[1].rec may still be read,
  // and the two marks together say that it is to be unlinked and then freed.
  EXPECT_EQ(trc_handle_free(own), 1);
  EXPECT_EQ(v[1].rec->sweep, TRC_MARK_DELETED | TRC_MARK_FREE);
  // Removed and put back during the sweep: marks cleared, no second append.
  ASSERT_EQ(trc_remove(&v[2]), 1);
  // The record never left its place, so clearing the marks is enough; appending it again would
  // link it twice.
  ASSERT_EQ(trc_reinsert(&v[2]), 1);
  EXPECT_EQ(v[2].rec->sweep, 0);
  trc_vec_sweep_end(1);
  EXPECT_EQ(trc_lists[1][TRC_LIST_VEC].head->next, v[1].rec) << "inner end: still linked";
  // The second end matches the first begin and brings the count to zero, so now the marked record
  // is unlinked and freed.
  trc_vec_sweep_end(1);
  expect_in_step();
  EXPECT_EQ(objects(),
            "L1 VEC (0,0)-(10,3) net=65535 code=0 flags=0x00\n"
            "L1 VEC (0,0)-(30,3) net=65535 code=0 flags=0x00\n");
  // The list still appends at the right place, into the record the last
  // sweep end gave back (the pool hands out the last freed record first).
  b.seg(0, 0, 40, 3);
  EXPECT_EQ(trc_last.rec, middle);
  expect_in_step();
  // The list is now the vectors to x 10, 30 and 40, so the new record must be third.
  EXPECT_EQ(trc_lists[1][TRC_LIST_VEC].head->next->next, trc_last.rec);
}

TEST(CopperStore, ASweepRemovalKeptByItsHandleIsDetachedAtTheEnd) {
  zt::board_builder b;
  b.arc(0, 0, 50, 0, 1000).arc(0, 0, 60, 0, 1000);
  trc_handle a = b.stored()[0];
  trc_arc_sweep_begin(1);
  // The handle is not freed during the sweep, so the record gets the deleted mark but no free
  // mark. The end of the sweep then unlinks it, clears the mark and leaves it to this handle,
  // which can put it back at the end of the list, behind radius 60.
  ASSERT_EQ(trc_remove(&a), 1);
  trc_arc_sweep_end(1);
  EXPECT_EQ(a.rec->sweep, 0);
  EXPECT_EQ(count_walk(1, TRC_ARC), 1);
  expect_in_step();
  ASSERT_EQ(trc_reinsert(&a), 1);
  EXPECT_EQ(objects(),
            "L1 ARC c=(0,0) r=60 a=0..1000 net=65535 code=0 flags=0x00\n"
            "L1 ARC c=(0,0) r=50 a=0..1000 net=65535 code=0 flags=0x00\n");
  expect_in_step();
}

TEST(CopperStore, SweepEndWithoutBeginIsReportedAndChangesNothing) {
  zt::board_builder b;
  trc_vec_sweep_end(1);
  EXPECT_NE(std::string(stat_text()).find("vector sweep error"), std::string::npos) << stat_text();
  // The count must stay at 0. At -1 the next begin would bring it to 0, and removals in that sweep
  // would not be deferred.
  EXPECT_EQ(trc_lists[1][TRC_LIST_VEC].sweeps, 0);
  trc_poly_sweep_end(2);
  EXPECT_NE(std::string(stat_text()).find("poly sweep error"), std::string::npos);
  EXPECT_EQ(trc_lists[2][TRC_LIST_POLY].sweeps, 0);
}

TEST(CopperStore, DetachUnlinksAtOnceWithoutOwnership) {
  zt::board_builder b;
  b.poly({{0, 0}, {9, 0}, {9, 9}}).poly({{1, 0}, {9, 0}, {9, 9}});
  trc_handle p = b.stored()[1];
  ASSERT_EQ(trc_list_detach(&p), 1);
  // Unlike trc_remove, detaching leaves the handle unmarked, so it does not take over the record.
  EXPECT_FALSE(p.kind & TRC_UNSTORED);
  EXPECT_EQ(trc_list_detach(&p), 0);
  // The tail holds the address of the last record's next field. With the second polygon gone it
  // must point into the first, or the next append would be written into the detached record.
  EXPECT_EQ(trc_lists[1][TRC_LIST_POLY].tail, &trc_lists[1][TRC_LIST_POLY].head->next);
  ASSERT_EQ(trc_reinsert(&p), 1);
  // The detached object was still counted; putting it back counts it again,
  // as the block operations that detach expect. Free it the same way.
  ASSERT_EQ(trc_list_detach(&p), 1);
  EXPECT_EQ(trc_record_free(&p), 1);
}

// Indexed by trace code, so the size must exceed the highest code used here, the outline's 33.
int first_uses[40], last_uses[40];
void spy_first(int c) { ++first_uses[c]; }
void spy_last(int c) { ++last_uses[c]; }

TEST(CopperStore, UseCountsAndTheirTransitions) {
  zt::board_builder b;
  // The counters are globals and would carry over if the test ran twice in one process.
  for (int& n : first_uses) n = 0;
  for (int& n : last_uses) n = 0;
  // The hooks are global to the store, so the old ones are put back at the end; otherwise the
  // spies would go on counting in later tests.
  const trc_use_hooks old = trc_use_hooks_set({spy_first, spy_last});
  b.code(3);
  // Each piece has a y of its own, from 0 to 2990, so none is refused as a duplicate. 300 is also
  // more than eight bits can count.
  for (int i = 0; i < 300; ++i) b.seg(0, i * 10, 5, i * 10);
  EXPECT_EQ(trc_code_use[3], 300);
  // The hook runs only when the count goes from 0 to 1, not for the 299 pieces after that.
  EXPECT_EQ(first_uses[3], 1);
  std::vector<trc_handle> all = b.stored();
  for (int i = 0; i < 299; ++i) {
    ASSERT_EQ(trc_remove(&all[static_cast<size_t>(i)]), 1);
    trc_record_free(&all[static_cast<size_t>(i)]);
  }
  EXPECT_EQ(trc_code_use[3], 1);
  EXPECT_EQ(last_uses[3], 0);
  // This takes the count from 1 to 0, the only step that calls the last-use hook; the reinsertion
  // below goes from 0 to 1 and calls the first-use hook a second time.
  ASSERT_EQ(trc_remove(&all[299]), 1);
  EXPECT_EQ(last_uses[3], 1);
  ASSERT_EQ(trc_reinsert(&all[299]), 1);
  EXPECT_EQ(first_uses[3], 2);
  // The board outline's code is never counted, stored or removed.
  b.on(LAYER_BOARD).code(TRC_CODE_BOARD).seg(0, 0, 0, 50);
  trc_handle outline = trc_last;
  ASSERT_EQ(trc_remove(&outline), 1);
  EXPECT_EQ(first_uses[TRC_CODE_BOARD], 0);
  EXPECT_EQ(last_uses[TRC_CODE_BOARD], 0);
  trc_record_free(&outline);
  expect_in_step();
  trc_use_hooks_set(old);
}

TEST(CopperStore, DupOfAPolygonIsADeepCopyFreedWithoutLeaks) {
  zt::board_builder b;
  b.net(12).code(4).flags(TRC_VARIABLE);
  b.poly({{0, 0}, {100, 0}, {100, 100}, {0, 100}},
         {{{10, 10}, {90, 10}, {90, 90}}, {{20, 20}, {30, 20}, {30, 30}}}, 2, 15, 8, 6);
  trc_handle src = trc_last;
  // Written straight into the record, so the copy can hold 77 only if trc_dup carries this field
  // over.
  static_cast<trc_poly*>(src.rec)->spare = 77;
  const std::string before = dump_copper();
  const int64_t base = mem_used();
  // The second round repeats the copy after the first has been freed, and memory must return to
  // the same base again.
  for (int round = 0; round < 2; ++round) {
    trc_handle* copy = trc_dup(&src);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->kind, TRC_POLY) << "the copy is not owned as detached";
    auto* p = static_cast<trc_poly*>(copy->rec);
    auto* s = static_cast<trc_poly*>(src.rec);
    // Both levels must differ: with a new outline that shared its points, the write to the copy
    // below would change the stored polygon.
    EXPECT_NE(p->outline, s->outline);
    EXPECT_NE(p->outline->pnts, s->outline->pnts);
    EXPECT_EQ(p->spare, 77);
    EXPECT_EQ(p->fill_dist, 15);
    EXPECT_EQ(p->next, nullptr);
    ASSERT_NE(p->fill, nullptr);
    EXPECT_NE(p->fill->item, s->fill->item);
    EXPECT_EQ(p->fill->item->pnts->x, 10) << "contours keep their order";
    // Changing the copy leaves the stored polygon.
    p->outline->pnts->x = -999;
    p->fill->item->pnts->x = -999;
    EXPECT_EQ(dump_copper(), before);
    // Frees the record as well, although the copy has no TRC_UNSTORED mark. With trc_handle_free
    // an unmarked handle counts as a view and its record would stay.
    trc_free_seg(copy);
    EXPECT_EQ(mem_used(), base);
  }
  // A detached source gives a copy that is not marked detached.
  ASSERT_EQ(trc_remove(&src), 1);
  trc_handle* copy = trc_dup(&src);
  EXPECT_EQ(copy->kind, TRC_POLY);
  trc_free_seg(copy);
  trc_record_free(&src);
  EXPECT_EQ(trc_dup(nullptr), nullptr);
  trc_handle odd{};
  odd.tag = TRC_TAG;
  // Kinds are single bits, with 1 for horizontal and 2 for vertical, so 3 names no one kind and
  // the copy is refused despite the valid tag.
  odd.kind = 3;
  odd.rec = src.rec;
  EXPECT_EQ(trc_dup(&odd), nullptr);
}

// A stored area's large fill contours get their edge index as it is stored;
// it goes with the contour.
TEST(CopperStore, LargeFillContoursAreIndexedWhenStoredAndFreedWithThem) {
  zt::board_builder b;
  // The count covers all indexes alive, so the test compares against it instead of expecting
  // absolute numbers.
  const int before = edge_index_count();
  std::vector<zt::pt> ring;
  // Twice the threshold puts this ring clearly on the indexed side, while the triangle next to it
  // stays without an index.
  for (int i = 0; i < 2 * EDGE_INDEX_MIN_POINTS; ++i)
    ring.push_back({static_cast<int32_t>(500 * std::cos(i * 0.098)),
                    static_cast<int32_t>(500 * std::sin(i * 0.098))});
  b.net(3).poly({{-600, -600}, {600, -600}, {600, 600}, {-600, 600}},
                {ring, {{10, 10}, {20, 10}, {20, 20}}});
  trc_handle h = trc_last;
  const auto* p = static_cast<const trc_poly*>(h.rec);
  ASSERT_NE(p->fill, nullptr);
  ASSERT_NE(p->fill->next, nullptr);
  EXPECT_NE(p->fill->item->edges, nullptr) << "large contour";
  EXPECT_EQ(p->fill->next->item->edges, nullptr) << "small contour";
  EXPECT_EQ(edge_index_count(), before + 1);
  ASSERT_EQ(trc_remove(&h), 1);
  trc_record_free(&h);
  EXPECT_EQ(edge_index_count(), before);
}

TEST(CopperStore, DupAndGeometryOfTheOtherKinds) {
  zt::board_builder b;
  b.net(5).code(2).seg(0, 0, 100, 100).seg(3, 1, 40, 17).arc(0, 0, 100, 0, ANGLE_90);
  const int64_t base = mem_used();
  for (const trc_handle& h : b.stored()) {
    trc_handle* copy = trc_dup(&h);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->kind, h.kind);
    int32_t a[4], c[4];
    // Returns 1 for the arc and 0 for segments. The 0 does not mean failure: the box is compared
    // with that of the copy in both cases.
    EXPECT_EQ(trc_extent(&h, &a[0], &a[1], &a[2], &a[3]), h.kind == TRC_ARC ? 1 : 0);
    trc_extent(copy, &c[0], &c[1], &c[2], &c[3]);
    EXPECT_EQ(std::vector<int32_t>(a, a + 4), std::vector<int32_t>(c, c + 4));
    EXPECT_EQ(copy->rec->net, 5u);
    trc_free_seg(copy);
  }
  EXPECT_EQ(mem_used(), base);
  // The arc's box, its copy and the nearest point.
  trc_handle arc = b.last();
  int32_t x1, y1, x2, y2;
  EXPECT_EQ(trc_extent(&arc, &x1, &y1, &x2, &y2), 1);
  // The box fits the quarter actually drawn, from angle 0 to 90 degrees; the full circle would
  // reach from -100 to 100.
  EXPECT_EQ(std::vector<int32_t>({x1, y1, x2, y2}), std::vector<int32_t>({0, 0, 100, 100}));
  // The copy belongs to the caller and is freed with arc_free, just as the result of trc_to_seg
  // below needs seg_free.
  garc* g = trc_arc_copy(&arc);
  EXPECT_EQ(g->r, 100);
  arc_free(g);
  int32_t x = 300, y = 0;
  // The point is overwritten in place: from (300,0) the nearest point on radius 100 is (100,0). It
  // must be set anew before the next call.
  trc_nearest_pnt(&arc, &x, &y);
  EXPECT_EQ(x, 100);
  EXPECT_EQ(y, 0);
  trc_handle diag = b.stored()[0];
  x = 100, y = 0;
  // Dropping (100,0) at a right angle onto the line x=y gives (50,50).
  trc_nearest_pnt(&diag, &x, &y);
  EXPECT_EQ(x, 50);
  EXPECT_EQ(y, 50);
  gseg* s = trc_to_seg(&diag);
  EXPECT_EQ(s->x2, 100);
  seg_free(s);
  EXPECT_EQ(trc_to_seg(&arc), nullptr);
}

TEST(CopperStore, ClearingListsAndPolygonsOfALayer) {
  zt::board_builder b;
  const int64_t base = mem_used();
  b.code(1)
      .seg(0, 0, 7, 3)
      .arc(0, 0, 5, 0, 99)
      .poly({{0, 0}, {9, 0}, {9, 9}})
      .poly({{0, 0}, {8, 0}, {8, 8}});
  b.on(2).seg(0, 0, 7, 3);
  // Each of these calls empties one list of one layer, so the vector on layer 2 must outlast them
  // all.
  trc_poly_delete_layer(1);
  expect_in_step();
  EXPECT_EQ(count_walk(1, TRC_POLY), 0);
  trc_vec_list_clear(1);
  trc_arc_list_clear(1);
  expect_in_step();
  EXPECT_EQ(objects(), "L2 VEC (0,0)-(7,3) net=65535 code=1 flags=0x00\n");
  trc_store_clear();
  EXPECT_EQ(mem_used(), base);
}

TEST(CopperStore, WindowQueryOrderAndRemovalInTheCallback) {
  zt::board_builder b;
  b.seg(0, 0, 100, 0).seg(200, 0, 300, 0).seg(0, 50, 100, 50).seg(50, -100, 50, 100);
  b.seg(0, 0, 60, 60).seg(60, 0, 0, 60).seg(0, 0, 30, 70);
  std::vector<std::string> seen;
  auto record = [](trc_handle* h, void* c) {
    int32_t x1, y1, x2, y2;
    trc_seg_ends(h, &x1, &y1, &x2, &y2);
    static_cast<std::vector<std::string>*>(c)->push_back(
        std::to_string(h->kind) + ":" + std::to_string(x1) + "," + std::to_string(y1));
    return 0;
  };
  // The vertical piece is found although both its ends lie outside the window, because it crosses
  // it. Kinds come in ascending order, the vector after all straight ones.
  trc_sweep(0, 0, 100, 60, 1, 0, 1, TRC_ALL, record, &seen);
  // Horizontal lines from the highest y down; the segment at x 200 is
  // outside.
  EXPECT_EQ(seen, (std::vector<std::string>{"1:0,50", "1:0,0", "2:50,-100", "4:0,0", "8:0,60",
                                            "16:0,0"}));
  // A callback removes every straight piece it meets; the records go back.
  const int64_t before = mem_used();
  trc_sweep(
      -1000, -1000, 1000, 1000, 1, 0, 1, TRC_STRAIGHT,
      [](trc_handle* h, void*) {
        trc_remove(h);
        return 0;
      },
      nullptr);
  expect_in_step();
  EXPECT_EQ(objects(), "L1 VEC (0,0)-(30,70) net=65535 code=0 flags=0x00\n");
  EXPECT_LT(mem_used(), before);
  // Stopping ends the walk on every layer.
  b.on(2).seg(0, 0, 10, 3);
  int n = 0;
  // Vectors lie on layers 1 and 2, so n would be 2 if the stop ended only the current layer. The
  // sweep returns 0 here even though the callback returned 1.
  EXPECT_EQ(trc_sweep(
                -1000, -1000, 1000, 1000, 1, 0, 0, TRC_ALL,
                [](trc_handle*, void* c) {
                  ++*static_cast<int*>(c);
                  return 1;
                },
                &n),
            0);
  EXPECT_EQ(n, 1);
}

}  // namespace

// Each line keeps the length of its longest piece since its tree was last
// emptied; a line without a piece of its own reads the tree's longest.
TEST(CopperStore, LineSpansFollowTheStore) {
  zt::board_builder b;
  const int hor = trc_tree_index(TRC_HOR), ver = trc_tree_index(TRC_VER);
  EXPECT_EQ(trc_line_span(1, hor, 50), 0);
  b.seg(0, 50, 100, 50);
  EXPECT_EQ(trc_line_span(1, hor, 50), 100);
  EXPECT_EQ(trc_line_span(1, hor, 60), 100) << "no piece of its own: the tree's";
  // Three more lines with lengths 300, 40 and 10. The line at y 50 must keep its own 100 although
  // the tree's longest becomes 300, and y 70, which has no piece, reads that 300.
  b.seg(-200, 60, 100, 60).seg(0, -27000, 40, -27000).seg(0, 27000, 10, 27000);
  EXPECT_EQ(trc_line_span(1, hor, 60), 300);
  EXPECT_EQ(trc_line_span(1, hor, 50), 100);
  EXPECT_EQ(trc_line_span(1, hor, 70), 300);
  EXPECT_EQ(trc_line_span(1, hor, -27000), 40);
  EXPECT_EQ(trc_line_span(1, hor, 27000), 10);
  EXPECT_EQ(trc_line_span(1, ver, 50), 0) << "another tree";
  EXPECT_EQ(trc_line_span(2, hor, 50), 0) << "another layer";
  EXPECT_EQ(trc_line_span(1, hor, CNODE_KEY_REACH + 1), 300) << "beyond the keys: the tree's";
  // Layer 0 and tree index 4 are outside the valid ranges and give 0 instead of the tree's
  // longest.
  EXPECT_EQ(trc_line_span(0, hor, 50), 0);
  EXPECT_EQ(trc_line_span(1, 4, 50), 0);
  // A removed piece leaves its line's bound (never too small); emptying the
  // layer drops them all, and the lines start again.
  trc_layer_clear(1);
  EXPECT_EQ(trc_line_span(1, hor, 60), 0);
  EXPECT_EQ(trc_line_span(1, hor, 50), 0);
  b.seg(0, 60, 20, 60);
  EXPECT_EQ(trc_line_span(1, hor, 60), 20);
  // The line at y 50 held 100 before the clearing. It now has no piece of its own and reads the
  // tree's longest, which is 20, so neither the old bound nor the old 300 is left.
  EXPECT_EQ(trc_line_span(1, hor, 50), 20);
  trc_store_clear();
  EXPECT_EQ(trc_line_span(1, hor, 60), 0);
}
