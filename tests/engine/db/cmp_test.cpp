// Components, attribute lists, shape geometry, component pads and net
// extents, on boards built through the board builder.
#include "engine/db/cmp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/db/att.h"
#include "engine/db/cmp_pads.h"
#include "engine/db/design.h"
#include "engine/db/dump.h"
#include "engine/db/layers.h"
#include "engine/db/nets.h"
#include "engine/db/pads.h"
#include "engine/db/shape.h"
#include "engine/db/shp_geom.h"
#include "engine/db/tech.h"
#include "host/backlog.h"
#include "libs/rtl/basetypes.h"
#include "support/engine/board_builder.h"
#include "support/host/scripted_backend.h"
#include "support/pelib/message_files.h"
#include "support/temp_dir.h"

namespace {

constexpr int CODE_TH = 1;   // drilled
constexpr int CODE_SMD = 2;  // no drill
// These are layer masks with one bit per layer, not layer numbers: layer 1 is bit 0, layer 2 is
// bit 1, so 4 and 8 further down mean layers 3 and 4.
constexpr uint32_t TOP = 1, BOTTOM = 2;

// Each test starts from the same two stored shapes and no components. The board builder is
// declared last, so it is built after the message files and the scripted host and destroyed before
// them.
class Components : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(files.ok());
    // The shapes below refer to pads by code alone, so these radii are what make one code drilled
    // and the other a surface pad. They are set before the shapes are stored.
    drill_tab->radius[CODE_TH] = 15;
    drill_tab->radius[CODE_SMD] = 0;
    // A 2-pin surface part and a 3-pin drilled part with one inner-only pin.
    b.shape({"SMD2",
             {{"1", CODE_SMD, -100, 0, 0, TOP}, {"2", CODE_SMD, 100, 0, 0, TOP}},
             {{-150, -50}, {150, -50}, {150, 50}, {-150, 50}},
             {},
             {{"VALUE", "10K"}, {"TOL", "5%"}}});
    // Bit 0 of a vertex's x marks a pen-up move: 250 | 1 is 251, reads back as 250, and no line is
    // drawn to that vertex. The outline walk test counts on this gap, and on the half-circle arc
    // about (100, 0).
    b.shape({"DIP3",
             {{"1", CODE_TH, 0, 0, 0},
              {"2", CODE_TH, 100, 0, ANGLE_90},
              {"3", CODE_TH, 200, 300, 0, 4u | 8u}},
             {{-50, -50}, {250, -50}, {250 | 1, 350}, {-50, 350}},
             {{100, 0, 40, 0, ANGLE_180}},
             {}});
  }

  zt::MessageFiles files;
  zt::scripted_backend ui;
  zt::board_builder b;
};

// Follows the next links from the head, so the result shows the list's real order as well as its
// contents.
std::vector<std::string> list_names() {
  std::vector<std::string> names;
  for (const cmp_rec* c = cmp_list; c; c = c->next) names.push_back(c->name);
  return names;
}

// ---- Name order and lookup ----

TEST_F(Components, InsertKeepsNameOrderAndAppendsAscendingInputWithoutAWalk) {
  // Given in descending order, so that U2 and U1 each have to go in before the current head. U10
  // also shows that the number is compared by value, since as text it would sort before U2.
  b.component("U10", "SMD2", 0, 0)
      .component("U2", "SMD2", 1000, 0)
      .component("U1", "SMD2", 2000, 0);
  EXPECT_EQ(list_names(), (std::vector<std::string>{"U1", "U2", "U10"}));
  // U10 went into an empty list and needed no walk; U2 and U1 took one each.
  EXPECT_EQ(cmp_insert_walks, 2u);

  cmp_delete_all();
  EXPECT_EQ(cmp_list, nullptr);
  EXPECT_EQ(cmp_last, nullptr);
  // The first half of the test left the counter at 2, so it starts again from zero here.
  cmp_insert_walks = 0;
  for (const char* n : {"C5", "R1", "R2", "R10", "U1"}) b.component(n, "SMD2", 0, 0 + 500 * n[1]);
  EXPECT_EQ(cmp_insert_walks, 0u);
  // R3 belongs between R2 and R10, so it goes into the middle of the list and the last pointer has
  // to stay on U1.
  b.component("R3", "SMD2", -5000, 0);
  EXPECT_EQ(list_names(), (std::vector<std::string>{"C5", "R1", "R2", "R3", "R10", "U1"}));
  EXPECT_EQ(std::string(cmp_last->name), "U1");
}

// The leading text decides first, then the number by value. U1 and U01 have the same number but
// must still differ, or two distinct names would pass for one component.
TEST_F(Components, CompareSplitsTextAndNumber) {
  EXPECT_LT(cmp_compare("U2", "U10"), 0);
  EXPECT_LT(cmp_compare("C5", "R1"), 0);
  EXPECT_NE(cmp_compare("U1", "U01"), 0);
  EXPECT_EQ(cmp_compare("U7", "U7"), 0);
  EXPECT_GT(cmp_compare("U10", "U9"), 0);
}

TEST_F(Components, LookupByNameAgreesWithASortedReference) {
  std::mt19937 rng(7);
  const char* prefixes[] = {"C", "R", "U", "IC", "J"};
  // Pairs of text and integer sort by text and then by value, which is the order the component
  // list should keep, without calling the comparison under test.
  std::vector<std::pair<std::string, int>> ref;
  std::vector<std::string> names;
  for (const char* p : prefixes)
    for (int n = 1; n <= 25; ++n) {
      ref.push_back({p, n});
      names.push_back(std::string(p) + std::to_string(n));
    }
  // The fixed seed makes the shuffled order the same on each run, so a failure can be repeated.
  std::shuffle(names.begin(), names.end(), rng);
  int32_t x = -20000;
  for (const std::string& n : names) {
    b.component(n.c_str(), "SMD2", x, 0);
    // Pins lie 100 to either side of the origin, so with a step of 300 the nearest pins of two
    // neighbours are still 100 apart and no pad position is taken twice.
    x += 300;
  }
  std::sort(ref.begin(), ref.end());
  std::vector<std::string> expected;
  for (const auto& [p, n] : ref) expected.push_back(p + std::to_string(n));
  EXPECT_EQ(list_names(), expected);
  for (const std::string& n : names) {
    const cmp_rec* c = cmp_by_name(n.c_str());
    ASSERT_NE(c, nullptr) << n;
    EXPECT_EQ(n, c->name);
  }
  // One past the highest number used, so the search ends among existing U names. The next line
  // shows that case counts.
  EXPECT_EQ(cmp_by_name("U26"), nullptr);
  EXPECT_EQ(cmp_by_name("u1"), nullptr);
  // With every component on SMD2, the search by shape gives the first one in list order.
  EXPECT_EQ(cmp_by_shape("SMD2"), cmp_list);
  EXPECT_EQ(cmp_by_shape("DIP3"), nullptr);
}

TEST_F(Components, NamesWithDelimitersAreRefused) {
  const char* bad[] = {"", "U 1", "U1,2", "U1;", "A=B", "U1\n", "U\t1", "ABCDEFGHIJKLMNOPQRSTU"};
  for (const char* n : bad) {
    SCOPED_TRACE(n);
    b.expect_refused().component(n, "SMD2", 0, 0);
  }
  // U1 is a valid name, so these three refusals must come from the other arguments: a blank in the
  // text after the rotation, a text one character too long, and an unknown shape.
  b.expect_refused().component("U1", "SMD2", 0, 0, 0, "10K 1%");
  b.expect_refused().component("U1", "SMD2", 0, 0, 0, "ABCDEFGHIJKLMNOPQRST");  // 20 + '/'
  b.expect_refused().component("U1", "NOSHAPE", 0, 0);
  // A refused component must leave nothing behind in the list.
  EXPECT_EQ(cmp_count(), 0);
  // Both texts at their longest: 20 characters for the name and 19 for the second text, which
  // gives up one place to the '/'.
  b.component("ABCDEFGHIJKLMNOPQRST", "SMD2", 0, 0, 0, "ABCDEFGHIJKLMNOPQRS");
  EXPECT_EQ(cmp_count(), 1);
}

TEST_F(Components, UnlinkAndDeleteOfAComponentNotInTheListChangeNothing) {
  b.component("U1", "SMD2", 0, 0).component("U2", "SMD2", 1000, 0);
  // The copy carries U2's name but is a different record, so unlinking has to go by the record
  // itself. Matching by name would take the real U2 out of the list.
  cmp_rec* loose = cmp_copy(cmp_by_name("U2"));
  // Starts at 1 so that the 0 expected below must have been written by the call.
  int found = 1;
  EXPECT_EQ(cmp_unlink(loose, &found), nullptr);
  EXPECT_EQ(found, 0);
  EXPECT_EQ(cmp_delete(loose), 0);
  cmp_free(loose);
  // Unlinking returns the predecessor. U2 was the last component, so the last pointer must step
  // back to U1, or the next append would hang on a record outside the list.
  EXPECT_EQ(cmp_unlink(cmp_by_name("U2"), &found), cmp_by_name("U1"));
  EXPECT_EQ(found, 1);
  EXPECT_EQ(cmp_last, cmp_by_name("U1"));
}

// ---- Picking ----

TEST_F(Components, AtAndNearestPreferInsideThenTheNearerOriginThenTheFirst) {
  // SMD2's extent is -150..150 by -50..50.
  b.component("U1", "SMD2", 0, 0).component("U2", "SMD2", 200, 0).component("U3", "SMD2", 5000, 0);
  EXPECT_EQ(cmp_at(1000, 1000), nullptr);
  // The point is midway between U2 and U3: U2's box ends at 350 and U3's starts at 4850, both 2250
  // away, and both origins are 2400 away. The tie goes to the earlier one in the list.
  EXPECT_EQ(std::string(cmp_nearest(2600, 0)->name), "U2");  // boxes: U2 ends at 350
  // Inside both U1 and U2: U2's origin is nearer.
  EXPECT_EQ(std::string(cmp_at(120, 0)->name), "U2");
  // Equal distances to both origins: the first in list order.
  EXPECT_EQ(std::string(cmp_at(100, 0)->name), "U1");
  // Inside U1 only beats being nearer to an outside box.
  EXPECT_EQ(std::string(cmp_at(-150, 50)->name), "U1");
}

// ---- Pads at every rotation ----

// The reference: whole quarter turns counter-clockwise; a negative rotation
// turns by its magnitude and then mirrors x.
void reference_turn(int32_t x, int32_t y, int32_t rotation, int32_t* rx, int32_t* ry) {
  // Angles are in 1/64 degree, so a quarter turn is 5760.
  const double a = std::abs(rotation) / 64.0 * M_PI / 180.0;
  double fx = x * std::cos(a) - y * std::sin(a);
  const double fy = x * std::sin(a) + y * std::cos(a);
  // The mirror has to follow the turn. For (100, 0) at minus 90 degrees the turn gives (0, 100),
  // which the mirror leaves alone; mirroring first would give (0, -100).
  if (rotation < 0) fx = -fx;
  *rx = static_cast<int32_t>(std::lround(fx));
  *ry = static_cast<int32_t>(std::lround(fy));
}

TEST_F(Components, PadsAtEveryRotationAndSideAgreeWithTheReference) {
  num_layers = 4;
  padstack_mask = LAYER_MASK_ALL;
  std::vector<int32_t> rotations;
  for (int k = 0; k < 8; ++k) {
    rotations.push_back(k * ANGLE_45);
    // Gives -360 to -45 degrees. The full negative turn stands for an unturned part on the bottom
    // side, because 0 can't carry the sign.
    rotations.push_back(k * ANGLE_45 - ANGLE_FULL);
  }
  int i = 0;
  for (const int32_t rot : rotations) {
    for (const char* shape : {"SMD2", "DIP3"}) {
      SCOPED_TRACE(std::string(shape) + " at " + std::to_string(rot));
      const std::string name = "U" + std::to_string(++i);
      // Parts are 1000 apart, while the farthest pin, at (200, 300), is about 361 from its origin,
      // so neighbours can't meet at any rotation.
      const int32_t cx = -20000 + 1000 * i, cy = 3000;
      b.component(name.c_str(), shape, cx, cy, rot);
      const cmp_rec* c = cmp_by_name(name.c_str());
      ASSERT_NE(c, nullptr);
      const shape_rec* s = c->shape;
      for (int n = 0; n < s->pin_count; ++n) {
        const shape_pin& pin = shape_pins(s)[n];
        int32_t rx, ry;
        reference_turn(pin.x, pin.y, rot, &rx, &ry);
        // The handle belongs to the caller and is freed at the end of the loop body. The lookup
        // goes by the pin's position, which is why the owner and pin number are checked below.
        pad_handle* h = cmp_pin_pad(c, n);
        ASSERT_NE(h, nullptr) << "pin " << n;
        // Quarter turns map whole coordinates to whole coordinates. At 45 degrees they are
        // rounded, and the two computations may round to neighbouring values, so a difference of 1
        // is allowed.
        const bool exact = rot % ANGLE_90 == 0;
        EXPECT_NEAR(h->x, cx + rx, exact ? 0 : 1) << "pin " << n;
        EXPECT_NEAR(h->y, cy + ry, exact ? 0 : 1) << "pin " << n;
        EXPECT_EQ(h->pad->cmp, c);
        EXPECT_EQ(h->pad->pin, n);
        EXPECT_EQ(h->pad->net, NO_NET);
        // The pad's angle: the pin's angle turned with the component.
        int32_t angle = pin.rotation;
        uint32_t mask = pin.layers;
        // This updates both the angle and the mask, but only the angle is compared. The expected
        // layers are spelled out below, independently of this function.
        pin_rotate_add(&angle, &mask, rot);
        EXPECT_EQ(h->pad->rot, angle);
        const bool bottom = rot < 0;
        if (pin.pad_code == CODE_SMD) {
          // A surface pin on the top of its shape lies on the component's side.
          EXPECT_EQ(h->pad->mask, bottom ? BOTTOM : TOP);
        } else if (pin.layers == (4u | 8u)) {
          EXPECT_EQ(h->pad->mask, 4u | 8u);  // inner only: no outer layer
        } else {
          EXPECT_EQ(h->pad->mask, LAYER_MASK_ALL);
        }
        pad_handle_free(h);
      }
    }
  }
}

TEST_F(Components, DrilledInnerPinKeepsOnlyItsLayersWithinThePadStack) {
  num_layers = 6;
  // Pin 3 asks for layers 3 and 4 (4 | 8), and the pad stack allows 1, 2 and 3 (mask 7), so only
  // layer 3 is left. Pin 1 names no layers and gets the whole pad stack.
  padstack_mask = TOP | BOTTOM | 4u;  // layers 1, 2, 3
  b.component("U1", "DIP3", 0, 0);
  pad_handle* h = cmp_pin_pad(cmp_by_name("U1"), 2);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->pad->mask, 4u);
  pad_handle_free(h);
  h = cmp_pin_pad(cmp_by_name("U1"), 0);
  EXPECT_EQ(h->pad->mask, TOP | BOTTOM | 4u);
  pad_handle_free(h);
}

// ---- Moving and deleting keep the pad store and the extents in step ----

struct extent {
  // A copy of one net's extent fields, taken because the records themselves are overwritten by the
  // recomputation it is compared with.
  int32_t min_x, max_x, min_y, max_y, sum_x, sum_y;
  int pins;
  bool operator==(const extent&) const = default;
};
std::vector<extent> extents_now() {
  std::vector<extent> out;
  for (uint32_t n = 0; n < net_count; ++n) {
    const net_rec* r = net_by_number(n);
    out.push_back({r->min_x, r->max_x, r->min_y, r->max_y, r->sum_x, r->sum_y, r->pins});
  }
  return out;
}
// The extents as kept, against the extents rebuilt from the pad store.
void expect_extents_in_step() {
  // The refresh must come first: removing a pin on the edge of an extent only marks it as pending,
  // so the kept values may still be too wide. Afterwards the extents are the recomputed ones.
  net_extents_refresh();
  const std::vector<extent> kept = extents_now();
  net_extents_recompute();
  EXPECT_EQ(kept, extents_now());
}

// Moves a component by taking its pads out of the store, changing the record, and making the pads
// again from the new position. The saved array carries the nets over to the new pads, so it may be
// released only after they are made.
void move_component(cmp_rec* c, int32_t x, int32_t y, int32_t rotation) {
  pad_array* saved = cmp_pads_take(c);
  c->x = x;
  c->y = y;
  c->rotation = static_cast<int16_t>(rotation);
  cmp_pads_make(c, saved, 1);
  cmp_pads_release(saved);
}

TEST_F(Components, MovingAndDeletingKeepPadsAndNetExtentsInStep) {
  const uint32_t a = net_new("A", 0), n_b = net_new("B", 0);
  b.component("U1", "DIP3", 0, 0)
      .component("U2", "DIP3", 1000, 0)
      .component("R1", "SMD2", 500, 800);
  b.pin_net("U1", 0, a).pin_net("U2", 0, a).pin_net("R1", 1, a);
  b.pin_net("U1", 2, n_b).pin_net("R1", 0, n_b);
  // A's three pins are at (0, 0), (1000, 0) and (600, 800), the last being R1's second pin. This
  // gives x from 0 to 1000 and y from 0 to 800.
  net_extents_recompute();
  const net_rec* ra = net_by_number(a);
  EXPECT_EQ(ra->pins, 3);
  EXPECT_EQ(ra->min_x, 0);
  EXPECT_EQ(ra->max_x, 1000);
  EXPECT_EQ(ra->max_y, 800);
  const std::string before = dump_pads();

  // Moved and turned: pads follow with their nets; the edge pin of A moved.
  move_component(cmp_by_name("U2"), 2000, -500, ANGLE_90);
  // Pin 1 sits on DIP3's origin, so the quarter turn doesn't shift it and it lands exactly on
  // (2000, -500), which widens both axes of A.
  expect_extents_in_step();
  EXPECT_EQ(ra->max_x, 2000);
  EXPECT_EQ(ra->min_y, -500);
  pad_handle* h = cmp_pin_pad(cmp_by_name("U2"), 0);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->pad->net, a);
  EXPECT_EQ(h->x, 2000);
  pad_handle_free(h);
  // Back where it was: the same store as before.
  move_component(cmp_by_name("U2"), 1000, 0, 0);
  expect_extents_in_step();
  EXPECT_EQ(dump_pads(), before);

  // Deleted: its pads leave the store and the net's extent.
  ASSERT_EQ(cmp_delete(cmp_by_name("U2")), 1);
  expect_extents_in_step();
  // U1's pin at (0, 0) and R1's at (600, 800) remain, so the right edge shrinks from 1000 to 600.
  EXPECT_EQ(ra->pins, 2);
  EXPECT_EQ(ra->max_x, 500 + 100);
  EXPECT_EQ(dump_pads().find("cmp=U2"), std::string::npos);
  cmp_delete_all();
  // The nets outlive their components, so the comparison now covers nets without a single pin.
  expect_extents_in_step();
  EXPECT_EQ(dump_pads(), "");
}

TEST_F(Components, MoveOntoATakenPositionKeepsTheOtherPad) {
  b.component("U1", "SMD2", 0, 0).component("U2", "SMD2", 1000, 0);
  // U2 moved so that its pin 1 lands on U1's pin 2: that pin gets no pad and
  // U1 keeps its own.
  move_component(cmp_by_name("U2"), 200, 0, 0);
  pad_handle* h = pad_at(100, 0);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(std::string(h->pad->cmp->name), "U1");
  pad_handle_free(h);
  h = cmp_pin_pad(cmp_by_name("U2"), 0);
  ASSERT_NE(h, nullptr);
  // The lookup finds whatever pad lies at the pin's position, here U1's. Code that changes a pad
  // found this way has to check its owner first.
  EXPECT_EQ(std::string(h->pad->cmp->name), "U1");
  pad_handle_free(h);
  // Taking U2's pads takes only its own; deleting it leaves U1 whole.
  ASSERT_EQ(cmp_delete(cmp_by_name("U2")), 1);
  EXPECT_TRUE(pad_exists_at(100, 0));
  EXPECT_TRUE(pad_exists_at(-100, 0));
}

// ---- Shape changes and replacement ----

TEST_F(Components, ChangeShapeThatDoesNotFitRestoresThePads) {
  const uint32_t a = net_new("A", 0);
  b.component("U1", "SMD2", 0, 0).component("U2", "SMD2", 100, 300);
  b.pin_net("U1", 0, a);
  // The stores the change touches (the net extents are rebuilt by the pads'
  // re-insertion and are not compared here).
  auto stores = [] { return dump_copper() + dump_pads() + dump_shapes() + dump_components(); };
  const std::string before = stores();
  // DIP3 moved by (-200, 0) would put its pin 3 on U2's pin 1 at (0, 300).
  cmp_rec* u1 = cmp_by_name("U1");
  // Only pin 3 is in the way. Pin 2 would land on (-100, 0), where U1's own pad 1 is, but that pad
  // is taken out before the new ones are made. One conflict is enough to refuse the whole change.
  EXPECT_EQ(cmp_change_shape(u1, find_shape("DIP3"), -200, 0), -1);
  EXPECT_EQ(stores(), before);
}

TEST_F(Components, ChangeShapeKeepsNetsLogsAndTakesTheShapesAttributes) {
  zt::TempDir dir;
  design_path = dir.file("board.ddf");
  // The log is written next to the design, so both the path and its source are set before the
  // change. Both are reset at the end, so that later tests don't keep a path into this temporary
  // directory.
  backlog_design_path_source_set([] { return design_path; });
  const uint32_t a = net_new("A", 0);
  b.component("U1", "DIP3", 0, 0).pin_net("U1", 0, a);
  cmp_rec* u1 = cmp_by_name("U1");
  // The offset keeps pin 1 in place: DIP3 has it at the origin, SMD2 at -100, and -100 + 100 is 0
  // again. Pin 2 goes to (200, 0).
  ASSERT_EQ(cmp_change_shape(u1, find_shape("SMD2"), 100, 0), 0);
  EXPECT_EQ(u1->shape, find_shape("SMD2"));
  EXPECT_EQ(u1->x, 100);
  pad_handle* h = cmp_pin_pad(u1, 0);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->pad->net, a);
  EXPECT_EQ(h->pad->mask, TOP);  // now a surface pad
  EXPECT_EQ(h->pad->code, CODE_SMD);
  pad_handle_free(h);
  // DIP3's third pad was saved and not reused: it is gone.
  EXPECT_FALSE(pad_exists_at(200, 300));
  EXPECT_STREQ(att_value(att_find(&u1->atts, "VALUE")), "10K");
  std::vector<backlog_entry> entries;
  ASSERT_EQ(backlog_read(backanno_log_path(design_path), &entries), 0);
  // Only the shape change is logged, with the component, the old shape and the new shape in that
  // order.
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].kind, 6);
  EXPECT_EQ(entries[0].texts, (std::vector<std::string>{"U1", "DIP3", "SMD2"}));
  backlog_design_path_source_set(nullptr);
  design_path.clear();
}

TEST_F(Components, ReplacingAShapeMovesItsComponentsToTheNewRecord) {
  const uint32_t a = net_new("A", 0);
  b.component("U1", "SMD2", 0, 0).component("U2", "SMD2", 1000, 0).component("U3", "SMD2", 2000, 0);
  b.pin_net("U2", 1, a);
  // Kept for comparing addresses only; it must not be read through once the shape has been
  // replaced.
  const shape_rec* old = find_shape("SMD2");
  // The new SMD2 has its pins further apart.
  b.shape(
      {"SMD2", {{"1", CODE_SMD, -200, 0, 0, TOP}, {"2", CODE_SMD, 200, 0, 0, TOP}}, {}, {}, {}});
  const shape_rec* now = find_shape("SMD2");
  EXPECT_NE(now, old);
  for (const char* n : {"U1", "U2", "U3"}) EXPECT_EQ(cmp_by_name(n)->shape, now) << n;
  // U2's second pin moves from 1000 + 100 to 1000 + 200 and keeps its net, since nets follow the
  // pin number and not the position.
  EXPECT_TRUE(pad_exists_at(1200, 0));
  EXPECT_FALSE(pad_exists_at(1100, 0));
  pad_handle* h = pad_at(1200, 0);
  EXPECT_EQ(h->pad->net, a);
  pad_handle_free(h);
  expect_extents_in_step();
}

// ---- Attributes ----

TEST_F(Components, AttributesAreAddedChangedRemovedAndKeptSorted) {
  att_node* list = nullptr;
  // Blanks around the name and the value are dropped, so the lookup by plain VALUE below succeeds.
  EXPECT_EQ(att_set(&list, "  VALUE ", " 10K  "), 1);
  EXPECT_EQ(att_set(&list, "COST", "1.20"), 1);
  // A null value is stored as an empty text. The name was added last but becomes the head, because
  // the list is sorted by name.
  EXPECT_EQ(att_set(&list, "ALPHA", nullptr), 1);
  EXPECT_EQ(att_count(list), 3);
  EXPECT_STREQ(att_name(list), "ALPHA");
  EXPECT_STREQ(att_value(list), "");
  EXPECT_STREQ(att_value(att_find(&list, "VALUE")), "10K");
  // Setting an existing name replaces its value, so the count stays at 3.
  EXPECT_EQ(att_set(&list, "VALUE", "22K"), 1);
  EXPECT_EQ(att_count(list), 3);
  // The extra character is for the terminating zero.
  char name[ATT_TEXT_MAX + 1], value[ATT_TEXT_MAX + 1];
  att_get(att_find(&list, "VALUE"), name, value);
  EXPECT_STREQ(name, "VALUE");
  EXPECT_STREQ(value, "22K");
  att_delete(&list, att_find(&list, "COST"));
  EXPECT_EQ(att_find(&list, "COST"), nullptr);
  EXPECT_EQ(att_count(list), 2);
  att_free_list(&list);
  EXPECT_EQ(list, nullptr);
}

TEST_F(Components, AttributeTextsWithDelimitersAreRefused) {
  struct bad_case {
    const char* name;
    const char* value;
  };
  const bad_case cases[] = {{"", "x"},
                            {"  ", "x"},
                            {"A;B", "x"},
                            {"A=B", "x"},
                            {"A,B", "x"},
                            {"A\nB", "x"},
                            {"KEY", "a;b"},
                            {"KEY", "a=b"},
                            {"KEY", "line\n"},
                            {"KEY", "\r"},
                            {nullptr, "x"},
                            {"ABCDEFGHIJKLMNOPQRSTU", "x"},
                            {"KEY", "ABCDEFGHIJKLMNOPQRSTU"}};
  att_node* list = nullptr;
  // KEY exists beforehand, so a refused value that had been partly stored would show up as a
  // changed text or a second entry.
  ASSERT_EQ(att_set(&list, "KEY", "old"), 1);
  for (const bad_case& c : cases) {
    SCOPED_TRACE(c.name ? c.name : "(null)");
    EXPECT_EQ(att_set(&list, c.name, c.value), 0);
  }
  EXPECT_EQ(att_count(list), 1);
  EXPECT_STREQ(att_value(list), "old");
  // The comma is refused in a name but allowed in a value.
  EXPECT_EQ(att_set(&list, "KEY", "a,b 5%"), 1);  // ',' and blanks inside are fine
  att_free_list(&list);
}

TEST_F(Components, CollectOverridesTheShapesAttributesWithTheComponentsOwn) {
  b.component("R1", "SMD2", 0, 0);
  cmp_rec* r1 = cmp_by_name("R1");
  ASSERT_EQ(att_set(&r1->atts, "VALUE", "47K"), 1);
  ASSERT_EQ(att_set(&r1->atts, "COST", "2"), 1);
  att_node* all = cmp_att_collect(r1, 3);
  std::string text;
  for (const att_node* a = all; a; a = a->next)
    text += std::string(att_name(a)) + "=" + att_value(a) + ";";
  // VALUE is in both lists and the component's 47K wins over the shape's 10K; COST comes from the
  // component alone and TOL from the shape alone. The collected list is the caller's to free, and
  // freeing it leaves the component's own attributes intact.
  EXPECT_EQ(text, "COST=2;TOL=5%;VALUE=47K;");
  att_free_list(&all);
  all = cmp_att_collect(r1, 2);
  EXPECT_EQ(att_count(all), 2);
  att_free_list(&all);
  // From the shape: only what the component lacks.
  cmp_att_from_shape(r1, r1->shape);
  EXPECT_STREQ(att_value(att_find(&r1->atts, "VALUE")), "47K");
  EXPECT_STREQ(att_value(att_find(&r1->atts, "TOL")), "5%");
  EXPECT_NE(dump_components().find("COST=2; TOL=5%; VALUE=47K;"), std::string::npos);
}

TEST_F(Components, TextSizesGoToEveryComponent) {
  b.component("R1", "SMD2", 0, 0);
  cmp_text_size_set(80, 60, 15);
  int h, w, l;
  cmp_text_size_get(&h, &w, &l);
  EXPECT_EQ(h, 80);
  EXPECT_EQ(w, 60);
  EXPECT_EQ(l, 15);
  const cmp_rec* r1 = cmp_by_name("R1");
  EXPECT_EQ(r1->name_text.height, 80);
  // The record holds ten times the line width passed in, 150 for 15, while the getter gives 15
  // back.
  EXPECT_EQ(r1->alias_text.line, 150);
  EXPECT_EQ(design_modified, 1);
}

// ---- Shape geometry ----

TEST_F(Components, FitTestTakenPositionsShowOneErrorAndTheWorldEdgeNone) {
  b.component("U1", "DIP3", 0, 0);
  const shape_rec* dip = find_shape("DIP3");
  EXPECT_EQ(shp_fit_test(dip, 0, 0, 0, 1), 0);  // three positions taken
  EXPECT_EQ(ui.beeps(), 1);
  // The right edge is 26800 + 250 = 27050, which is refused without a second beep. At 26700 it is
  // 26950 and fits.
  EXPECT_EQ(shp_fit_test(dip, 26800, 0, 0, 1), 0);  // extent reaches 27050
  EXPECT_EQ(ui.beeps(), 1);
  EXPECT_EQ(shp_fit_test(dip, 26700, 0, 0, 1), 1);
  EXPECT_EQ(shp_fit_test(nullptr, 0, 0, 0, 1), 0);
  std::vector<std::pair<int32_t, int32_t>> conflicts;
  // The hook lambda captures nothing, so it reaches the local list through a static pointer.
  static std::vector<std::pair<int32_t, int32_t>>* sink;
  sink = &conflicts;
  shp_conflict_hook_set([](int32_t x, int32_t y) { sink->push_back({x, y}); });
  // Pins 2 and 3 would land on (200, 0) and (300, 300), both free, so exactly one conflict is
  // reported.
  EXPECT_EQ(shp_fit_block(dip, 100, 0, 0), 0);  // pin 1 lands on U1's pin 2
  EXPECT_EQ(conflicts, (std::vector<std::pair<int32_t, int32_t>>{{100, 0}}));
}

TEST_F(Components, OutlineWalkBreaksAtAPenUpVertexAndMirrorsArcs) {
  const shape_rec* dip = find_shape("DIP3");
  // The walk holds its place between calls and hands out the lines first, then the arcs.
  shp_outline_walk walk = shp_outline_begin(dip, 0);
  shp_line l{};
  shp_arc_values a{};
  std::vector<std::vector<int32_t>> lines;
  while (shp_outline_next_line(&walk, &l)) lines.push_back({l.x1, l.y1, l.x2, l.y2});
  // Four vertices give two lines: the pen-up vertex (250, 350) has no line into it but starts the
  // next one. The outline isn't closed back to its first vertex.
  EXPECT_EQ(lines, (std::vector<std::vector<int32_t>>{{-50, -50, 250, -50}, {250, 350, -50, 350}}));
  ASSERT_EQ(shp_outline_next_arc(&walk, &a), 1);
  EXPECT_EQ(a.sweep, ANGLE_180);
  EXPECT_EQ(shp_outline_next_arc(&walk, &a), 0);

  // A full negative turn changes only the side: x changes sign, so -50 becomes 50, and the arc's
  // sweep is reversed with it.
  walk = shp_outline_begin(dip, -ANGLE_FULL);
  ASSERT_EQ(shp_outline_next_line(&walk, &l), 1);
  EXPECT_EQ(l.x1, 50);  // mirrored
  ASSERT_EQ(shp_outline_next_arc(&walk, &a), 1);
  EXPECT_EQ(a.cx, -100);
  EXPECT_EQ(a.sweep, -ANGLE_180);
}

TEST_F(Components, PinNamesCentroidAndRotatedExtent) {
  const shape_rec* dip = find_shape("DIP3");
  EXPECT_STREQ(shp_pin_name(dip, 2), "3");
  EXPECT_EQ(shp_pin_name(dip, 3), nullptr);
  EXPECT_EQ(shp_pin_index(dip, "2"), 1);
  EXPECT_EQ(shp_pin_index(dip, "9"), -1);
  int32_t x, y;
  // The mean of the pins (0, 0), (100, 0) and (200, 300) is (100, 100). A quarter turn takes (x,
  // y) to (-y, x), which gives (-100, 100).
  shp_pad_centroid(dip, 0, &x, &y);
  EXPECT_EQ(x, 100);
  EXPECT_EQ(y, 100);
  shp_pad_centroid(dip, ANGLE_90, &x, &y);
  EXPECT_EQ(x, -100);
  EXPECT_EQ(y, 100);
  int32_t x0, y0, x1, y1;
  // By the same rule the new x range is the negated y range, -350 to 50, and the new y range is
  // the old x range.
  shp_extent_rotated(dip, ANGLE_90, &x0, &y0, &x1, &y1);
  EXPECT_EQ(std::vector<int32_t>({x0, y0, x1, y1}),
            std::vector<int32_t>({-350, dip->min_x, 50, dip->max_x}));
  EXPECT_EQ(shp_pin_layers(find_shape("SMD2"), 0, -ANGLE_FULL), BOTTOM);
  // A pin index past the last pin gives an empty mask.
  EXPECT_EQ(shp_pin_layers(dip, 5, 0), 0u);
}

TEST_F(Components, FindOrLoadNormalisesAndTriesTheSlotsInOrder) {
  static std::vector<std::string> tried;
  // The list is static so that the captureless loader can reach it, and would otherwise keep its
  // entries if the test ran again in one process.
  tried.clear();
  shp_library_hooks hooks;
  hooks.slot_path = [](int slot) -> const char* {
    return slot == 3 ? "a.lib" : slot == 7 ? "b.lib" : slot == 9 ? "c.lib" : nullptr;
  };
  hooks.load = [](const char* path, const char* name) {
    tried.push_back(std::string(path) + ":" + name);
    // Only b.lib has the shape. Success means returning 0 with the shape already stored under the
    // requested name, where the caller then finds it.
    if (std::strcmp(path, "b.lib") != 0) return -1;
    shape_work_clear();
    shape_store(name);
    return 0;
  };
  shp_library_hooks_set(hooks);
  // The name is trimmed and put in upper case before the store is searched, so a shape already on
  // the board is found without touching a library.
  EXPECT_EQ(shp_find_or_load(" smd2 "), find_shape("SMD2"));
  EXPECT_TRUE(tried.empty());
  const shape_rec* s = shp_find_or_load("so 8");
  ASSERT_NE(s, nullptr);
  EXPECT_STREQ(s->name, "SO_8");
  // Empty slots are skipped, and c.lib isn't tried because b.lib has already delivered. The inner
  // blank of the name has become an underscore by the time the loader sees it.
  EXPECT_EQ(tried, (std::vector<std::string>{"a.lib:SO_8", "b.lib:SO_8"}));
  // With no slots left an unknown name gives null, and later tests don't inherit the libraries set
  // up here.
  hooks.slot_path = [](int) -> const char* { return nullptr; };
  shp_library_hooks_set(hooks);
  EXPECT_EQ(shp_find_or_load("NONE"), nullptr);
}

// ---- Net extents and the placement score ----

TEST_F(Components, RemovingAnEdgePinRecomputesOnce) {
  const uint32_t a = net_new("A", 0);
  net_extents_recompute();
  // Zeroed after the setup's own recomputation, so that only those caused by the removals are
  // counted.
  net_extent_recomputes = 0;
  net_extent_add(a, 0, 0);
  net_extent_add(a, 100, 50);
  net_extent_add(a, 50, 20);
  net_extent_add(a, 30000, 0);  // off the board: ignored
  net_extent_add(NO_NET, 0, 0);
  const net_rec* r = net_by_number(a);
  EXPECT_EQ(r->pins, 3);
  // The point is inside 0 to 100 by 0 to 50, so the extent can't change and no recomputation is
  // due.
  net_extent_remove(a, 50, 20);  // inside
  EXPECT_EQ(net_extent_refresh_pending, 0);
  net_extent_remove(a, 100, 50);  // on the edge
  EXPECT_EQ(net_extent_refresh_pending, 1);
  EXPECT_EQ(r->max_x, 100);  // not shrunk here
  net_extents_refresh();
  // Nothing is pending any more, so the second refresh does no work and the count stays at 1.
  net_extents_refresh();
  EXPECT_EQ(net_extent_recomputes, 1u);
  EXPECT_EQ(net_extent_refresh_pending, 0);
}

// The pin sums and count stay within their fields whatever a net held
// before: at the ends of the 32-bit range a sum stops there, and the count
// neither wraps at 65535 nor goes below 0.
TEST_F(Components, PinSumsAndCountStayWithinTheirFields) {
  const uint32_t a = net_new("A", 0);
  net_extents_recompute();
  net_rec* r = net_by_number(a);
  net_extent_add(a, 0, 0);
  r->sum_x = INT32_MIN + 5;
  r->sum_y = INT32_MAX - 5;
  // Removing subtracts the coordinates: x would go to INT32_MIN - 95 and y to INT32_MAX + 95, so
  // each sum stops at its limit. The single pin added above brings the count to 0, where the
  // second removal leaves it.
  net_extent_remove(a, 100, -100);
  EXPECT_EQ(r->sum_x, INT32_MIN);
  EXPECT_EQ(r->sum_y, INT32_MAX);
  EXPECT_EQ(r->pins, 0);
  net_extent_remove(a, 100, -100);
  EXPECT_EQ(r->pins, 0);
  r->sum_x = INT32_MAX - 5;
  r->sum_y = INT32_MIN + 5;
  r->pins = UINT16_MAX;
  // The same from the other side: adding would pass INT32_MAX in x and INT32_MIN in y, and the
  // count is already at its maximum.
  net_extent_add(a, 100, -100);
  EXPECT_EQ(r->sum_x, INT32_MAX);
  EXPECT_EQ(r->sum_y, INT32_MIN);
  EXPECT_EQ(r->pins, UINT16_MAX);
  // Within range the sums are exact.
  r->sum_x = r->sum_y = 0;
  r->pins = 0;
  net_extent_add(a, 300, -200);
  net_extent_add(a, -100, 50);
  EXPECT_EQ(r->sum_x, 200);
  EXPECT_EQ(r->sum_y, -150);
  EXPECT_EQ(r->pins, 2);
}

// Deleting every component rebuilds the net extents once, with the result
// of deleting them one by one: the nets keep only the pads left (none).
TEST_F(Components, DeletingEveryComponentRebuildsTheNetExtentsOnce) {
  const uint32_t a = net_new("A", 0);
  for (int i = 0; i < 20; ++i) {
    const std::string name = "R" + std::to_string(i + 1);
    // Columns 300 apart keep the pins, 100 to either side, from sharing a position. Two pins for
    // each of 20 parts make the 40 expected below.
    b.component(name.c_str(), "SMD2", -3000 + i * 300, (i % 3) * 300);
    b.pin_net(name.c_str(), 0, a).pin_net(name.c_str(), 1, a);
  }
  net_extents_recompute();
  ASSERT_EQ(net_by_number(a)->pins, 40);
  net_extent_recomputes = 0;
  cmp_delete_all();
  EXPECT_EQ(net_extent_recomputes, 1u);
  const net_rec* r = net_by_number(a);
  EXPECT_EQ(r->pins, 0);
  // An extent without pins is kept with its minimum above its maximum, so code reading it has to
  // test for that first.
  EXPECT_GT(r->min_x, r->max_x);  // empty
  EXPECT_EQ(net_extent_refresh_pending, 0);
}

TEST_F(Components, PlaceScoreSumsNetExtentsAndShowsItsChange) {
  const uint32_t a = net_new("A", 0);
  b.component("U1", "SMD2", 0, 0).component("U2", "SMD2", 1000, 500);
  b.pin_net("U1", 0, a).pin_net("U2", 1, a);
  net_extents_recompute();
  // Net A runs from U1's pin 1 at (-100, 0) to U2's pin 2 at (1100, 500): 1200 wide plus 500 high
  // is 1700.
  EXPECT_EQ(place_score(), (1100 - -100) + 500);
  place_score_show();
  EXPECT_NE(ui.status().find("    1700 + 0.00 pt."), std::string::npos) << ui.status();
  // U2's pin 2 moves to (1400, 500), so the score is 1500 + 500. The change, 300 / 1700, is 17.647
  // percent and is shown cut off, not rounded.
  move_component(cmp_by_name("U2"), 1300, 500, 0);
  place_score_show();
  // 2000 against 1700: +17.64 %.
  EXPECT_NE(ui.status().find("    2000 +17.64 pt."), std::string::npos) << ui.status();
}

}  // namespace
