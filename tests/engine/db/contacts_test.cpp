// Contact lists, pad connection and the polygon split for a contact list:
// table cases for each contact-point rule and each split/merge case (through
// the canonical dump), and seeded random boards against a brute-force scan
// of every pair of stored objects.
#include "engine/db/contacts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/checks/conn.h"
#include "engine/db/contact_batch.h"
#include "engine/db/design.h"
#include "engine/db/dump.h"
#include "engine/db/layers.h"
#include "engine/db/pad_sizes.h"
#include "engine/db/pad_sweep.h"
#include "engine/db/padgeom.h"
#include "engine/db/pads.h"
#include "engine/db/tech.h"
#include "engine/db/trc.h"
#include "engine/db/trc_query.h"
#include "engine/db/trc_rel.h"
#include "engine/engine_reset.h"
#include "libs/graph/dist.h"
#include "libs/graph/edgeidx.h"
#include "libs/graph/geom.h"
#include "libs/graph/isect.h"
#include "libs/rtl/basetypes.h"
#include "support/engine/board_builder.h"
#include "support/engine/pour_boards.h"
#include "support/engine/random_board.h"

namespace zt {
namespace {

constexpr int TH = 1;     // round through-hole pad: 30/30/60, corner 30, drill 15
constexpr int SMD = 2;    // rectangular surface pad: 40/40/30, corner 0
constexpr int LONG = 3;   // long surface pad: 120/120/30, corner 0
constexpr int ASYM = 4;   // surface pad reaching far to one side: 10/90/30, corner 5
constexpr int VIA = 240;  // round via: 20/20/40, corner 20, drill 8

char fake_cmp_storage[4];
cmp_rec* fake_cmp() { return reinterpret_cast<cmp_rec*>(&fake_cmp_storage[0]); }

void set_code(int code, int32_t x1, int32_t x2, int32_t y, int32_t corner, int32_t clearance) {
  for (int g = 0; g < PAD_GROUPS; ++g) {
    pad_shape& s = pad_shape_tab[g][code];
    s = pad_shape{};
    s.x1 = x1;
    s.x2 = x2;
    s.y = y;
    s.corner = corner;
    s.clearance = clearance;
  }
}

// Trace code 0: 20 wide, clearance 10; code 1: 40 wide, clearance 15.
board_builder tech_board(int layers = 2) {
  board_builder b;
  b.layers(layers).trace_code(0, 20, 10).trace_code(1, 40, 15);
  for (int g = 0; g < PAD_GROUPS; ++g) std::memset(pad_shape_tab[g], 0, sizeof(pad_group_table));
  std::memset(drill_tab, 0, sizeof(drill_table));
  drill_tolerance = 2;
  set_code(TH, 30, 30, 60, 30, 10);
  set_code(SMD, 40, 40, 30, 0, 8);
  set_code(LONG, 120, 120, 30, 0, 8);
  set_code(ASYM, 10, 90, 30, 5, 8);
  set_code(VIA, 20, 20, 40, 20, 6);
  drill_tab->radius[TH] = 15;
  drill_tab->diameter[TH] = 30;
  drill_tab->radius[VIA] = 8;
  drill_tab->diameter[VIA] = 16;
  if (layers == 4) {
    // Through, top pair, bottom pair and the two inner layers.
    via_spans[0] = {0, 3};
    via_spans[1] = {0, 1};
    via_spans[2] = {2, 3};
    via_spans[3] = {1, 2};
    via_spans[4] = {LAYER_SPAN_END, LAYER_SPAN_END};
  }
  tech_changed();
  return b;
}

pad_handle* stored_pad(int32_t x, int32_t y, uint32_t net, int code, int16_t rot = 0,
                       uint32_t mask = LAYER_MASK_ALL) {
  pad_handle* h = pad_new(x, y, fake_cmp(), net, code, rot, 0, 0, mask, 0);
  return h ? pad_handle_copy(pad_handle_new(), h) : nullptr;
}

pad_handle* stored_via(int32_t x, int32_t y, uint32_t net, int type = 0, int shift = 0) {
  pad_handle* h = pad_new(x, y, nullptr, net, VIA, 0, shift, type, LAYER_MASK_ALL, PAD_PIN_NONE);
  return h ? pad_handle_copy(pad_handle_new(), h) : nullptr;
}

struct entry_view {
  int kind;
  int32_t x, y;
  bool operator<(const entry_view& o) const {
    return std::tie(kind, x, y) < std::tie(o.kind, o.x, o.y);
  }
  bool operator==(const entry_view& o) const { return kind == o.kind && x == o.x && y == o.y; }
};

std::vector<entry_view> view(const contact_rec* list) {
  std::vector<entry_view> v;
  for (; list; list = list->next) v.push_back({list->trc->kind & 0x7F, list->x, list->y});
  std::sort(v.begin(), v.end());
  return v;
}

// ---- Contact points ----------------------------------------------------------------------

TEST(ContactsTest, PadContactPointsFollowEachKind) {
  auto b = tech_board();
  pad_handle* pad = stored_pad(0, 0, 5, TH);
  b.net(5).code(0);
  b.seg(-100, 10, 100, 10);    // HOR through the pad: T's x on the line
  b.seg(20, -200, 20, 25);     // VER ending inside: T's y clamped
  b.seg(10, 0, 110, 100);      // D45 starting right of T: the point at T's y
  b.seg(-50, 40, 40, -50);     // D135 across: the point at T's x
  b.vec(-100, -20, 100, 20);   // vector through the centre: its nearest point
  b.arc(0, 50, 30, 0, 23040);  // circle touching the top: nearest point of the arc
  b.poly({{-200, -200}, {200, -200}, {200, 200}, {-200, 200}},
         {{{-150, -150}, {150, -150}, {150, 150}, {-150, 150}}});
  b.net(6).seg(-100, -10, 100, -10);  // another net: no contact
  contact_rec* list = pad_contacts(pad, TRC_ALL, LAYER_TOP);
  const std::vector<entry_view> want = {
      {TRC_HOR, 0, 10}, {TRC_VER, 20, 0}, {TRC_D45, 10, 0}, {TRC_D135, 0, -10},
      {TRC_VEC, 0, 0},  {TRC_ARC, 0, 20}, {TRC_POLY, 0, 0},
  };
  EXPECT_EQ(view(list), want);
  contacts_free(list);
  // Kinds and layer select.
  list = pad_contacts(pad, TRC_HOR | TRC_VER, LAYER_TOP);
  EXPECT_EQ(view(list), (std::vector<entry_view>{{TRC_HOR, 0, 10}, {TRC_VER, 20, 0}}));
  contacts_free(list);
  EXPECT_EQ(pad_contacts(pad, TRC_ALL, LAYER_BOTTOM), nullptr);
  pad_handle_free(pad);
}

TEST(ContactsTest, ShiftedViaContactsStartFromItsGridPoint) {
  auto b = tech_board();
  // Shift code 2 moves the via by (+step, -step) from its grid point.
  int32_t dx = 0, dy = 0;
  ASSERT_EQ(via_shift_offset(2, &dx, &dy, VIA), 1);
  ASSERT_NE(dx, 0);
  pad_handle* via = stored_via(100 + dx, 100 + dy, 7, 0, 2);
  b.net(7).code(0).seg(0, 100 + dy, 300, 100 + dy);  // HOR through the shifted centre
  contact_rec* list = pad_contacts(via, TRC_ALL, LAYER_TOP);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->x, 100);  // T's x is the grid point's
  EXPECT_EQ(list->y, 100 + dy);
  contacts_free(list);
  pad_handle_free(via);
}

TEST(ContactsTest, BottomLayerUsesTheBottomGroupShape) {
  auto b = tech_board();
  // On the bottom the pad is long; on top it is small.
  pad_shape_tab[PAD_GROUP_BOTTOM][SMD].x2 = 200;
  tech_changed();
  pad_handle* pad = stored_pad(0, 0, 3, SMD, 0, 3);
  b.net(3).code(0).on(LAYER_BOTTOM).seg(180, -100, 180, 100);
  b.on(LAYER_TOP).seg(180, -100, 180, 100);
  contact_rec* bottom = pad_contacts(pad, TRC_ALL, LAYER_BOTTOM);
  EXPECT_EQ(view(bottom), (std::vector<entry_view>{{TRC_VER, 180, 0}}));
  EXPECT_EQ(pad_contacts(pad, TRC_ALL, LAYER_TOP), nullptr);
  contacts_free(bottom);
  pad_handle_free(pad);
}

TEST(ContactsTest, CopperContactsOfJunctions) {
  auto b = tech_board();
  b.net(1).code(0);
  b.seg(0, 0, 200, 0);
  const trc_handle hor = b.last();
  b.seg(100, 0, 100, 150);          // T-junction on the middle
  b.seg(200, 0, 300, 100);          // end to end, D45
  b.seg(-100, 0, -1, 0);            // collinear, ends one unit short: overlapping copper
  b.seg(100, 9, 150, 9);            // parallel 9 apart: overlap by less than half: none
  b.net(2).seg(50, -100, 50, 100);  // another net crossing: none
  contact_rec* list = trc_contacts(&hor);
  EXPECT_EQ(view(list),
            (std::vector<entry_view>{{TRC_HOR, -1, 0}, {TRC_VER, 100, 0}, {TRC_D45, 200, 0}}));
  contacts_free(list);
  // The D45 piece sees the horizontal one at its own end.
  trc_handle diag = b.stored()[2];
  list = trc_contacts(&diag);
  EXPECT_EQ(view(list), (std::vector<entry_view>{{TRC_HOR, 200, 0}}));
  contacts_free(list);
}

TEST(ContactsTest, PadContactsOfCopperGiveCentresAndDiagonalLineCoordinates) {
  auto b = tech_board();
  pad_handle* p1 = stored_pad(0, 0, 4, TH);
  pad_handle* p2 = stored_pad(300, 300, 4, TH);
  pad_handle* other = stored_pad(150, 150, 9, SMD);  // another net on the way
  b.net(4).code(0).seg(0, 0, 300, 300);
  const trc_handle d = b.last();
  contact_rec* list = trc_pad_contacts(&d);
  std::set<std::pair<int32_t, int32_t>> got, raw;
  for (const contact_rec* e = list; e; e = e->next) {
    int32_t x, y;
    pad_contact_centre(e, TRC_D45, &x, &y);
    got.insert({x, y});
    raw.insert({e->x, e->y});
    EXPECT_EQ(x, e->pad->x);
    EXPECT_EQ(y, e->pad->y);
  }
  EXPECT_EQ(got, (std::set<std::pair<int32_t, int32_t>>{{0, 0}, {300, 300}}));
  EXPECT_EQ(raw, (std::set<std::pair<int32_t, int32_t>>{{0, 0}, {0, 600}}));
  pad_contacts_free(list);
  for (pad_handle* h : {p1, p2, other}) pad_handle_free(h);
}

// ---- Pad connection --------------------------------------------------------------------

TEST(ContactsTest, PadConnectionByCopperAndByPlane) {
  auto b = tech_board(4);
  pad_handle* pad = stored_pad(0, 0, 8, TH, 0, LAYER_MASK_ALL);
  pad_handle* netless = stored_pad(1000, 0, NO_NET, TH);
  b.net(8).code(0).on(LAYER_TOP).seg(0, 0, 200, 0);
  b.on(3).seg(-300, 25, -10, 25);  // on inner layer 3 from the left, above the centre
  b.net(9).on(LAYER_BOTTOM).seg(0, -300, 0, 300);  // another net on the bottom
  b.net(NO_NET).on(LAYER_TOP).seg(1000, 0, 1200, 0);
  uint32_t mask = 0;
  EXPECT_EQ(pad_conn_layers(pad, &mask), 2);
  EXPECT_EQ(mask, layer_bit(LAYER_TOP) | layer_bit(3));
  EXPECT_EQ(pad_is_connected(netless), 0);
  EXPECT_EQ(pad_conn_count(netless), 0);
  // The plane net of layer 4 connects it there without copper.
  plane_net[4 - 1] = 8;
  EXPECT_EQ(pad_conn_layers(pad, &mask), 3);
  EXPECT_EQ(mask, layer_bit(LAYER_TOP) | layer_bit(3) | layer_bit(4));
  // No net, or a layer outside the mask: nothing.
  EXPECT_EQ(pad_conn_copper(netless, LAYER_TOP, TRC_ALL, 0), nullptr);
  pad_handle* top_only = stored_pad(0, 2000, 8, SMD, 0, layer_bit(LAYER_TOP));
  b.net(8).on(LAYER_BOTTOM).seg(0, 2000, 100, 2000);
  EXPECT_EQ(pad_conn_copper(top_only, LAYER_BOTTOM, TRC_ALL, 0), nullptr);
  EXPECT_EQ(pad_is_connected(top_only), 0);
  for (pad_handle* h : {pad, netless, top_only}) pad_handle_free(h);
}

TEST(ContactsTest, BestConnectionIsTheNearestCopper) {
  auto b = tech_board();
  pad_handle* pad = stored_pad(0, 0, 2, LONG);
  b.net(2).code(0);
  b.seg(100, 10, 300, 10);  // horizontal pieces are swept first: found first
  b.seg(30, 0, 30, 100);    // nearer to the centre
  trc_handle* first = pad_conn_copper(pad, LAYER_TOP, TRC_ALL, 0);
  trc_handle* best = pad_conn_copper(pad, LAYER_TOP, TRC_ALL, 1);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(best, nullptr);
  EXPECT_EQ(first->kind, TRC_HOR);
  EXPECT_EQ(best->kind, TRC_VER);
  EXPECT_EQ(best->a, 30);
  trc_handle_free(first);
  trc_handle_free(best);
  // Another net's copper over the centre is never taken.
  b.net(3).seg(-50, 0, 50, 0);
  best = pad_conn_copper(pad, LAYER_TOP, TRC_ALL, 1);
  ASSERT_NE(best, nullptr);
  EXPECT_EQ(best->a, 30);
  trc_handle_free(best);
  pad_handle_free(pad);
}

// Copper entering a long pad anywhere is found, not only near its centre
// lines: from each side above and below the centre, and from above and below
// near either end.
TEST(ContactsTest, LongPadIsConnectedFromEveryQuarter) {
  const int32_t pieces[][4] = {
      {-300, 5, -110, 5},    {-300, -5, -110, -5},    {110, 5, 300, 5},    {110, -5, 300, -5},
      {-110, 10, -110, 200}, {-110, -200, -110, -10}, {110, 10, 110, 200}, {110, -200, 110, -10},
  };
  for (const auto& q : pieces) {
    SCOPED_TRACE(testing::Message() << q[0] << "," << q[1] << " " << q[2] << "," << q[3]);
    engine_reset_all();
    auto b = tech_board();
    pad_handle* pad = stored_pad(0, 0, 2, LONG, 0, layer_bit(LAYER_TOP));
    b.net(2).code(1).seg(q[0], q[1], q[2], q[3]);
    EXPECT_EQ(pad_is_connected(pad), 1);
    pad_handle_free(pad);
  }
}

// ---- Polygon split and merge-back ------------------------------------------------------

// The fill contours of every polygon on a layer as sets of point lists
// (order-free), in list order of the polygons.
std::vector<std::multiset<std::vector<std::pair<int32_t, int32_t>>>> fills(int layer) {
  std::vector<std::multiset<std::vector<std::pair<int32_t, int32_t>>>> out;
  for (const trc_listed* r = trc_lists[layer][TRC_LIST_POLY].head; r; r = r->next) {
    std::multiset<std::vector<std::pair<int32_t, int32_t>>> set;
    for (const glist* g = static_cast<const trc_poly*>(r)->fill; g; g = g->next) {
      std::vector<std::pair<int32_t, int32_t>> pts;
      for (const gpnt* p = g->item->pnts; p; p = p->next) pts.push_back({p->x, p->y});
      set.insert(pts);
    }
    out.push_back(set);
  }
  return out;
}

// A 2-island polygon (islands A left and B right) of net 1 on the top layer.
trc_handle two_islands(board_builder& b, int32_t dy = 0) {
  b.net(1).code(0).poly({{0, 0 + dy}, {1000, 0 + dy}, {1000, 400 + dy}, {0, 400 + dy}},
                        {{{50, 50 + dy}, {400, 50 + dy}, {400, 350 + dy}, {50, 350 + dy}},
                         {{600, 50 + dy}, {950, 50 + dy}, {950, 350 + dy}, {600, 350 + dy}}});
  return b.last();
}

int count_split(int layer) {
  int n = 0;
  for (const trc_listed* r = trc_lists[layer][TRC_LIST_POLY].head; r; r = r->next)
    n += (r->flags & TRC_SPLIT) != 0;
  return n;
}

std::string fill_counts(int layer) {
  std::string s;
  int n = 0;
  for (const trc_listed* r = trc_lists[layer][TRC_LIST_POLY].head; r; r = r->next) {
    int c = 0;
    for (const glist* g = static_cast<const trc_poly*>(r)->fill; g; g = g->next) ++c;
    s += (n++ ? "," : "") + std::to_string(c);
  }
  return std::to_string(n) + ":" + s;
}

// One split case: what is added beside the 2-island polygon, whose list is
// built, and what the store looks like while the list lives.
struct split_case {
  const char* name;
  int32_t x1, y1, x2, y2;  // a net-1 segment (trc_contacts of it)
  uint32_t net;
  int entries;
  const char* while_list;  // polygon count : fill counts while the list lives
  int split_marks;
};

const split_case split_cases[] = {
    {"touching_island_A", -200, 200, 100, 200, 1, 1, "2:1,1", 1},
    {"crossing_both_islands_one_entry_island", 100, 200, 900, 200, 1, 2, "2:1,1", 1},
    {"inside_island_A_containment", 150, 200, 250, 200, 1, 2, "2:1,1", 1},
    {"touching_island_B", 900, 200, 1200, 200, 1, 1, "2:1,1", 1},
    {"another_net_no_split", -200, 200, 100, 200, 2, 0, "1:2", 0},
    {"away_no_contact", -200, 500, 100, 500, 1, 0, "1:2", 0},
};

// The case by its name in test output.
void PrintTo(const split_case& c, std::ostream* os) { *os << c.name; }

class ContactsSplitTest : public ::testing::TestWithParam<split_case> {};

TEST_P(ContactsSplitTest, SplitWhileTheListLivesMergedBackAfter) {
  const split_case& c = GetParam();
  auto b = tech_board();
  two_islands(b);
  b.net(c.net).code(0).seg(c.x1, c.y1, c.x2, c.y2);
  const trc_handle seg = b.last();
  const std::string before = dump_copper();
  const auto fills_before = fills(LAYER_TOP);
  contact_rec* list = trc_contacts(&seg);
  EXPECT_EQ(list_count(list), c.entries);
  EXPECT_EQ(fill_counts(LAYER_TOP), c.while_list);
  EXPECT_EQ(count_split(LAYER_TOP), c.split_marks);
  for (const contact_rec* e = list; e; e = e->next) {
    EXPECT_EQ(e->trc->kind, TRC_POLY);
    EXPECT_EQ(e->trc->rec, trc_lists[LAYER_TOP][TRC_LIST_POLY].head);  // the original record
  }
  EXPECT_STREQ(trc_store_check(), "");
  contacts_free(list);
  EXPECT_EQ(dump_copper(), before);
  EXPECT_EQ(fills(LAYER_TOP), fills_before);
  EXPECT_EQ(count_split(LAYER_TOP), 0);
  EXPECT_STREQ(trc_store_check(), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, ContactsSplitTest, ::testing::ValuesIn(split_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ContactsSplitExtraTest, UnlinkOfTheOneEntryMergesBack) {
  auto b = tech_board();
  two_islands(b);
  b.net(1).code(0).seg(-200, 200, 100, 200);
  const trc_handle seg = b.last();
  const auto fills_before = fills(LAYER_TOP);
  contact_rec* list = trc_contacts(&seg);
  ASSERT_EQ(list_count(list), 1);
  contact_unlink(&list, list);
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(fills(LAYER_TOP), fills_before);
}

TEST(ContactsSplitExtraTest, PadUnderThePointKeepsTheIslandsItReaches) {
  auto b = tech_board();
  two_islands(b);
  // A long pad over the gap reaches both islands: nothing is split off.
  pad_handle* wide = stored_pad(500, 200, 1, LONG);
  contact_rec* list = pad_contacts(wide, TRC_ALL, LAYER_TOP);
  ASSERT_EQ(list_count(list), 1);
  EXPECT_EQ(fill_counts(LAYER_TOP), "1:2");
  EXPECT_EQ(count_split(LAYER_TOP), 1);
  contacts_free(list);
  EXPECT_EQ(count_split(LAYER_TOP), 0);
  EXPECT_EQ(fill_counts(LAYER_TOP), "1:2");
  pad_handle_free(wide);
  // A small pad on island A's right edge: island B goes.
  pad_handle* small = stored_pad(420, 200, 1, SMD);
  list = pad_contacts(small, TRC_ALL, LAYER_TOP);
  ASSERT_EQ(list_count(list), 1);
  EXPECT_EQ(fill_counts(LAYER_TOP), "2:1,1");
  contacts_free(list);
  EXPECT_EQ(fill_counts(LAYER_TOP), "1:2");
  pad_handle_free(small);
}

TEST(ContactsSplitExtraTest, MergeTakesItsOwnPartnerNotAnotherPolygonWithTheSameBox) {
  auto b = tech_board();
  two_islands(b);
  // A second polygon of the same net, code and box, with copper of its own
  // away from the segment.
  b.net(1).code(0).poly({{0, 0}, {1000, 0}, {1000, 400}, {0, 400}},
                        {{{450, 60}, {550, 60}, {550, 340}, {450, 340}}});
  b.seg(-200, 200, 100, 200);
  const trc_handle seg = b.last();
  const auto fills_before = fills(LAYER_TOP);
  contact_rec* list = trc_contacts(&seg);
  EXPECT_EQ(fill_counts(LAYER_TOP), "3:1,1,1");
  contacts_free(list);
  EXPECT_EQ(fills(LAYER_TOP), fills_before);
}

// While the connection lists are built the fill lists have contour indexes
// (libs/graph/edgeidx.h): a split and the merge back relink the lists, and
// each half and the whole are then measured by their own contours. Island
// A (its outline and 16 holes) comes first in the list, so the split hands
// the list's first node to the half split off.
TEST(ContactsSplitExtraTest, ContourIndexesFollowTheSplitAndTheMerge) {
  auto b = tech_board();
  std::vector<std::vector<pt>> fill = {{{50, 50}, {400, 50}, {400, 350}, {50, 350}}};
  for (int32_t k = 0; k < 16; ++k)
    fill.push_back(
        {{60 + 20 * k, 100}, {70 + 20 * k, 100}, {70 + 20 * k, 120}, {60 + 20 * k, 120}});
  fill.push_back({{600, 50}, {950, 50}, {950, 350}, {600, 350}});
  for (int32_t k = 0; k < 16; ++k)
    fill.push_back(
        {{610 + 20 * k, 100}, {620 + 20 * k, 100}, {620 + 20 * k, 120}, {610 + 20 * k, 120}});
  ASSERT_GE(fill.size() / 2, static_cast<size_t>(CONTOUR_INDEX_MIN)) << "each half indexed";
  b.net(1).code(0);
  b.poly({{0, 0}, {1000, 0}, {1000, 400}, {0, 400}}, {});
  const trc_handle poly = b.last();
  {
    glist* contours = nullptr;
    for (const auto& c : fill) {
      gpnt* pts = nullptr;
      for (const pt& q : c) pnt_append(&pts, q.x, q.y);
      poly_list_append(&contours, poly_new(pts));
      pnt_free_list(&pts);
    }
    trc_handle h = poly;
    ASSERT_EQ(trc_poly_fill_set(&h, contours), 1);
  }
  b.seg(900, 200, 1200, 200);  // touches island B
  const trc_handle seg = b.last();
  auto* p = static_cast<trc_poly*>(poly.rec);
  auto copper_at = [](const trc_poly* q, int32_t x, int32_t y) {
    return pnt_in_poly_list(x, y, q->outline, q->fill);
  };
  const contour_index_scope scope;
  ASSERT_NE(contour_index_of(p->fill), nullptr);
  EXPECT_EQ(copper_at(p, 200, 300), 1);  // island A
  EXPECT_EQ(copper_at(p, 65, 110), 0);   // a hole of A
  EXPECT_EQ(copper_at(p, 800, 300), 1);  // island B
  contact_rec* list = trc_contacts(&seg);
  ASSERT_EQ(fill_counts(LAYER_TOP), "2:17,17");
  const auto* half = static_cast<const trc_poly*>(trc_lists[LAYER_TOP][TRC_LIST_POLY].head->next);
  EXPECT_EQ(copper_at(p, 200, 300), 0);
  EXPECT_EQ(copper_at(p, 800, 300), 1);
  EXPECT_EQ(copper_at(half, 200, 300), 1);
  EXPECT_EQ(copper_at(half, 800, 300), 0);
  EXPECT_EQ(copper_at(half, 65, 110), 0);
  contacts_free(list);
  ASSERT_EQ(fill_counts(LAYER_TOP), "1:34");
  EXPECT_EQ(copper_at(p, 200, 300), 1);
  EXPECT_EQ(copper_at(p, 800, 300), 1);
  EXPECT_EQ(copper_at(p, 615, 110), 0);  // a hole of B
}

// The split of a fill list of many contours at a contact point against the
// rule it keeps, computed here the plain way: a contour is near when it
// holds the point, or, with a pad of the polygon's net under the point, when
// it comes within the pad's reach; then far contours that touch a near one
// (their boxes meet and poly_poly_dist2, far one first, is 0) join until
// none does. Random rings on a coarse grid overlap, touch, nest and lie
// apart; the contact points are the lists' own, from segments and pads of
// the net laid at random.
class ContactsSplitRandomTest : public ::testing::TestWithParam<unsigned> {};

TEST_P(ContactsSplitRandomTest, NearContoursAreThoseThePlainRuleGives) {
  std::mt19937 rng(GetParam());
  auto b = tech_board();
  std::uniform_int_distribution<int> pos(0, 150), rad(3, 25), pts(4, 12), wobble(0, 1);
  std::vector<std::vector<pt>> rings;
  for (int i = 0; i < 40; ++i) {
    const int32_t cx = pos(rng) * 10, cy = pos(rng) * 10, r = rad(rng) * 10;
    const int n = pts(rng);
    std::vector<pt> ring;
    for (int k = 0; k < n; ++k) {
      const double a = 6.283185307179586 * k / n;
      const int32_t rr = r + wobble(rng) * 10;
      ring.push_back({cx + static_cast<int32_t>(rr * std::cos(a)) / 10 * 10,
                      cy + static_cast<int32_t>(rr * std::sin(a)) / 10 * 10});
    }
    rings.push_back(ring);
  }
  b.net(1).code(0).poly({{-300, -300}, {1800, -300}, {1800, 1800}, {-300, 1800}}, {});
  trc_handle poly = b.last();
  {
    glist* contours = nullptr;
    for (const auto& c : rings) {
      gpnt* list = nullptr;
      for (const pt& q : c) pnt_append(&list, q.x, q.y);
      poly_list_append(&contours, poly_new(list));
      pnt_free_list(&list);
    }
    ASSERT_EQ(trc_poly_fill_set(&poly, contours), 1);
  }
  auto* p = static_cast<trc_poly*>(poly.rec);
  const int32_t w = (trc_obj_width(&poly) + 1) / 2;
  int checked = 0, split = 0;
  for (int round = 0; round < 30; ++round) {
    // The contours in list order now (a merge back puts the half split off
    // after the rest).
    std::vector<const gpoly*> order;
    for (const glist* g = p->fill; g; g = g->next) order.push_back(g->item);
    const int32_t x = pos(rng) * 10, y = pos(rng) * 10;
    contact_rec* list = nullptr;
    pad_handle* pad = nullptr;
    trc_handle seg{};
    if (round % 2) {
      pad = stored_pad(x, y, 1, round % 4 == 1 ? SMD : TH);
      if (!pad) continue;
      list = pad_contacts(pad, TRC_ALL, LAYER_TOP);
    } else {
      b.net(1).code(0).seg(x, y, x + 200, y);
      seg = b.last();
      list = trc_contacts(&seg);
    }
    const contact_rec* at = nullptr;
    for (const contact_rec* e = list; e; e = e->next)
      if ((e->trc->kind & 0x7F) == TRC_POLY && e->trc->rec == p) at = e;
    if (at) {
      // The rule at the entry's point, on the contours as they were.
      std::vector<char> near(order.size(), 0);
      gbox* box = nullptr;
      int64_t r = 0, o = 0;
      if (pad_handle* under = pad_find_near(at->x, at->y, search_margin, LAYER_TOP)) {
        if (under->pad->net == 1) {
          int32_t corner = 0, clear = 0;
          box = pad_box_new(under, LAYER_TOP, &corner, &clear, 0);
          r = corner;
          o = std::min<int64_t>({r, w, 12});
        }
        pad_handle_free(under);
      }
      for (size_t i = 0; i < order.size(); ++i) {
        if (pnt_in_poly(at->x, at->y, order[i])) {
          near[i] = 1;
        } else if (box) {
          const gpnt* f = order[i]->pnts;
          const int64_t d2 =
              f->x >= box->x1 && f->x <= box->x2 && f->y >= box->y1 && f->y <= box->y2
                  ? 0
                  : box_poly_dist2(box, order[i]);
          near[i] = !(d2 >= r * r && (r + w <= o || d2 > o * o));
        }
      }
      if (box) box_free(box);
      for (bool grew = true; grew;) {
        grew = false;
        for (size_t i = 0; i < order.size(); ++i) {
          if (near[i]) continue;
          for (size_t j = 0; j < order.size() && !near[i]; ++j) {
            const gbox *a = order[i]->box, *c = order[j]->box;
            if (!near[j] || a->x1 > c->x2 || c->x1 > a->x2 || a->y1 > c->y2 || c->y1 > a->y2)
              continue;
            if (poly_poly_dist2(order[i], order[j]) == 0) near[i] = 1, grew = true;
          }
        }
      }
      std::vector<const gpoly*> want, got;
      for (size_t i = 0; i < order.size(); ++i)
        if (near[i]) want.push_back(order[i]);
      for (const glist* g = p->fill; g; g = g->next) got.push_back(g->item);
      if (want.empty()) want = order;  // in no contour: nothing is split off
      EXPECT_EQ(got, want) << "round " << round << " at " << at->x << "," << at->y;
      ++checked;
      split += got.size() < order.size();
    }
    contacts_free(list);
    if (pad) {
      pad_remove(pad);
      pad_handle_free(pad);
    } else {
      trc_remove(&seg);
      trc_record_free(&seg);
    }
    std::vector<const gpoly*> whole;
    for (const glist* g = p->fill; g; g = g->next) whole.push_back(g->item);
    ASSERT_EQ(whole.size(), order.size()) << "merged back";
  }
  EXPECT_GT(checked, 5);
  EXPECT_GT(split, 0);
}

INSTANTIATE_TEST_SUITE_P(Seeds, ContactsSplitRandomTest, ::testing::Range(1u, 9u));

TEST(ContactsSplitExtraTest, NoMergeWhileConnectionsAreBuiltThenByBox) {
  auto b = tech_board();
  const trc_handle poly = two_islands(b);
  b.net(1).code(0).seg(-200, 200, 100, 200);
  const trc_handle seg = b.last();
  const auto fills_before = fills(LAYER_TOP);
  conn_building_set(1);
  contact_rec* list = trc_contacts(&seg);
  contacts_free(list);
  EXPECT_EQ(fill_counts(LAYER_TOP), "2:1,1");  // left split
  EXPECT_EQ(count_split(LAYER_TOP), 1);
  EXPECT_EQ(poly_merge_back(&poly), 0);  // still building
  conn_building_set(0);
  // The builder's merge at its end finds the other half by net, code and box.
  EXPECT_EQ(poly_merge_back(&poly), 1);
  EXPECT_EQ(fills(LAYER_TOP), fills_before);
  EXPECT_EQ(count_split(LAYER_TOP), 0);
}

TEST(ContactsSplitExtraTest, PartnerOrPolygonRemovedBeforeTheListIsFreed) {
  auto b = tech_board();
  two_islands(b);
  b.net(1).code(0).seg(-200, 200, 100, 200);
  const trc_handle seg = b.last();
  contact_rec* list = trc_contacts(&seg);
  ASSERT_EQ(fill_counts(LAYER_TOP), "2:1,1");
  // The caller deletes the split-off half: the merge only clears the mark.
  trc_handle far{
      TRC_TAG, TRC_POLY, 0, LAYER_TOP, 0, 0, trc_lists[LAYER_TOP][TRC_LIST_POLY].head->next};
  ASSERT_EQ(trc_remove(&far), 1);
  trc_record_free(&far);
  contacts_free(list);
  EXPECT_EQ(fill_counts(LAYER_TOP), "1:1");
  EXPECT_EQ(count_split(LAYER_TOP), 0);
  EXPECT_STREQ(trc_store_check(), "");

  // The caller deletes the split polygon itself: its half stays, untouched.
  list = trc_contacts(&seg);
  ASSERT_EQ(list_count(list), 1);
  trc_handle near = *list->trc;
  ASSERT_EQ(trc_remove(&near), 1);
  trc_record_free(&near);
  contacts_free(list);
  EXPECT_STREQ(trc_store_check(), "");
}

TEST(ContactsSplitExtraTest, FreeLaterAndSplitMarksStayApart) {
  auto b = tech_board();
  two_islands(b);
  b.net(1).code(0).seg(-200, 200, 100, 200);
  const trc_handle seg = b.last();
  // With a polygon sweep open, the merged-away half is only marked for a
  // later free; the split mark of the kept polygon is cleared at once.
  trc_poly_sweep_begin(LAYER_TOP);
  contact_rec* list = trc_contacts(&seg);
  const trc_listed* kept = trc_lists[LAYER_TOP][TRC_LIST_POLY].head;
  const trc_listed* half = kept->next;
  ASSERT_NE(half, nullptr);
  EXPECT_EQ(kept->flags & TRC_SPLIT, TRC_SPLIT);
  EXPECT_EQ(kept->sweep, 0);
  contacts_free(list);
  EXPECT_EQ(kept->flags & TRC_SPLIT, 0);
  EXPECT_EQ(kept->sweep, 0);
  EXPECT_EQ(half->sweep, TRC_MARK_DELETED | TRC_MARK_FREE);
  EXPECT_EQ(half->flags & TRC_SPLIT, 0);
  trc_poly_sweep_end(LAYER_TOP);
  EXPECT_EQ(fill_counts(LAYER_TOP), "1:2");
  EXPECT_STREQ(trc_store_check(), "");
}

// ---- Random boards against a brute-force scan --------------------------------------------

// Pads of every kind (through-hole, surface-mount, long and asymmetric
// surface-mount, vias) on a stand-in component.
void every_pad_kind(random_board_options& o) {
  o.pad_mix = random_pads::every_kind;
  o.th = TH;
  o.smd = SMD;
  o.long_smd = LONG;
  o.asym_smd = ASYM;
  o.via = VIA;
  o.cmp = fake_cmp();
}

// A 4-layer board of every copper kind and every pad kind, packed so that
// much of it touches.
void random_board(uint32_t seed) {
  random_board_options o;
  o.layers = 4;
  o.copper = 80;
  o.nets = {1, 2, NO_NET};
  o.span = 300;
  o.length = 400;
  o.kinds = {random_kind::hor, random_kind::ver, random_kind::d45,  random_kind::d135,
             random_kind::vec, random_kind::arc, random_kind::pour, random_kind::pour};
  o.vec_rise = 300;
  o.arc_radius = 200;
  o.pour_min = 100;
  o.pour_max = 600;
  o.pour_islands = true;
  o.pads = 30;
  every_pad_kind(o);
  o.plane = true;
  zt::random_board(seed, o);
}

std::vector<trc_handle> all_copper() {
  std::vector<trc_handle> v;
  trc_for_each(
      0, TRC_ALL,
      [](trc_handle* h, void* c) {
        static_cast<std::vector<trc_handle>*>(c)->push_back(*h);
        return 0;
      },
      &v);
  return v;
}

std::vector<pad_handle> pads_seen;
std::vector<pad_handle> all_pads() {
  pads_seen.clear();
  pad_for_each(
      [](pad_handle* h, void*) {
        pads_seen.push_back(*h);
        return 0;
      },
      nullptr);
  return pads_seen;
}

class ContactsRandomTest : public ::testing::TestWithParam<uint32_t> {};

// Seeds above 40 add pours with fill contours of many points over the
// board. Every pair is tested in the plain form (every contour edge walked),
// the lists are built through the contours' edge indexes.
TEST_P(ContactsRandomTest, ListsAgreeWithEveryPairTested) {
  auto b = tech_board(4);
  random_board(GetParam());
  if (GetParam() > 40) random_pours(GetParam(), 4, {1, 2, NO_NET}, -450, -450, 950, 950);
  const std::vector<trc_handle> copper = all_copper();
  const std::vector<pad_handle> pads = all_pads();
  const std::string before = dump_copper();
  int found = 0;

  for (const pad_handle& p : pads) {
    uint32_t want_mask = 0;
    for (int layer = 1; layer <= 4; ++layer) {
      std::set<const void*> want, got;
      bool conn = false;
      for (const trc_handle& h : copper) {
        if (static_cast<int>(h.layer) != layer) continue;
        const plain_area_tests plain;
        const int rel = trc_pad_relation(&h, &p);
        if (rel == REL_CONNECTED) want.insert(h.rec);
        if (rel == REL_CONNECTED && h.rec->net == p.pad->net) conn = true;
      }
      if ((p.pad->mask & layer_bit(layer)) && p.pad->net != NO_NET &&
          (conn || plane_net[layer - 1] == p.pad->net))
        want_mask |= layer_bit(layer);
      contact_rec* list = pad_contacts(&p, TRC_ALL, layer);
      for (const contact_rec* e = list; e; e = e->next) got.insert(e->trc->rec);
      contacts_free(list);
      EXPECT_EQ(got, want) << "pad at " << p.x << "," << p.y << " layer " << layer;
      found += static_cast<int>(got.size());
    }
    uint32_t mask = 0;
    EXPECT_EQ(pad_conn_layers(&p, &mask), __builtin_popcount(want_mask));
    EXPECT_EQ(mask, want_mask) << "pad at " << p.x << "," << p.y;
    EXPECT_EQ(pad_is_connected(&p), want_mask != 0);
  }
  EXPECT_EQ(dump_copper(), before);

  for (const trc_handle& h : copper) {
    std::set<const void*> want, got;
    std::set<const void*> pwant, pgot;
    {
      const plain_area_tests plain;
      for (const trc_handle& o : copper)
        if (o.layer == h.layer && o.rec != h.rec && o.rec->net == h.rec->net &&
            trc_overlap(&o, &h) == REL_CONNECTED)
          want.insert(o.rec);
      for (const pad_handle& p : pads)
        if (trc_pad_relation(&h, &p) == REL_CONNECTED) pwant.insert(p.pad);
    }
    contact_rec* list = trc_contacts(&h);
    for (const contact_rec* e = list; e; e = e->next) got.insert(e->trc->rec);
    contacts_free(list);
    EXPECT_EQ(got, want) << "copper kind " << int{h.kind} << " layer " << h.layer;
    found += static_cast<int>(got.size());

    contact_rec* plist = trc_pad_contacts(&h);
    for (const contact_rec* e = plist; e; e = e->next) {
      pgot.insert(e->pad->pad);
      int32_t x, y;
      pad_contact_centre(e, h.kind, &x, &y);
      EXPECT_EQ(x, e->pad->x);
      EXPECT_EQ(y, e->pad->y);
    }
    pad_contacts_free(plist);
    EXPECT_EQ(pgot, pwant) << "copper kind " << int{h.kind} << " layer " << h.layer;
    found += static_cast<int>(pgot.size());
  }
  EXPECT_EQ(dump_copper(), before);
  EXPECT_STREQ(trc_store_check(), "");
  EXPECT_GT(found, 0) << copper.size() << " objects, " << pads.size() << " pads";
}

INSTANTIATE_TEST_SUITE_P(Seeds, ContactsRandomTest, ::testing::Range(1u, 61u));

bool same_handle(const trc_handle& a, const trc_handle& b) {
  return a.tag == b.tag && a.kind == b.kind && a.layer == b.layer && a.a == b.a && a.b == b.b &&
         a.rec == b.rec;
}

// The handles of a list, as the arrays hold them.
std::vector<trc_handle> copper_of(const contact_rec* list) {
  std::vector<trc_handle> v;
  for (; list; list = list->next) v.push_back(*list->trc);
  return v;
}

class ContactsIntoTest : public ::testing::TestWithParam<uint32_t> {};

// The arrays get the handles of the lists in list order, split the same
// polygons and leave the store as making and freeing the list leaves it
// (the polygons merged back). Each list is made both ways one after the
// other, the list first in one pass and the array first in the other. (The
// connection builder, which leaves the polygons split, compares its reports
// and lists with those of the lists in the connection tests.)
TEST_P(ContactsIntoTest, ArraysHoldTheListsHandlesAndLeaveTheStoreAsTheListsDo) {
  const uint32_t seed = GetParam();
  for (int array_first = 0; array_first < 2; ++array_first) {
    auto b = tech_board(4);
    random_board(seed);
    random_pours(seed + 40, 4, {1, 2, NO_NET}, -450, -450, 950, 950);
    const std::vector<trc_handle> copper = all_copper();
    const std::vector<pad_handle> pads = all_pads();
    int entries = 0;
    uint64_t splits = 0;
    // One list made both ways, in the order of the pass.
    auto both = [&](auto make_list, auto make_array, const std::string& what) {
      std::vector<trc_handle> from_list, from_array;
      std::string after_list, after_array;
      uint64_t splits_list = 0, splits_array = 0;
      for (int k = 0; k < 2; ++k) {
        const uint64_t before = contacts_splits_made();
        if ((k == 0) == (array_first == 0)) {
          from_list = make_list();
          splits_list = contacts_splits_made() - before;
          after_list = dump_copper();
        } else {
          make_array(&from_array);
          splits_array = contacts_splits_made() - before;
          after_array = dump_copper();
        }
      }
      ASSERT_EQ(from_array.size(), from_list.size()) << what;
      for (size_t i = 0; i < from_list.size(); ++i)
        EXPECT_TRUE(same_handle(from_array[i], from_list[i])) << what << ", entry " << i;
      EXPECT_EQ(splits_array, splits_list) << what;
      EXPECT_EQ(after_array, after_list) << what;
      entries += static_cast<int>(from_list.size());
      splits += splits_list;
    };
    for (const pad_handle& p : pads) {
      for (int layer = 1; layer <= 4; ++layer) {
        both(
            [&] {
              contact_rec* list = pad_contacts(&p, TRC_ALL, layer);
              std::vector<trc_handle> v = copper_of(list);
              contacts_free(list);
              return v;
            },
            [&](std::vector<trc_handle>* out) { pad_contacts_into(&p, TRC_ALL, layer, out); },
            "pad at " + std::to_string(p.x) + "," + std::to_string(p.y));
      }
    }
    for (const trc_handle& h : copper) {
      both(
          [&] {
            contact_rec* list = trc_contacts(&h);
            std::vector<trc_handle> v = copper_of(list);
            contacts_free(list);
            return v;
          },
          [&](std::vector<trc_handle>* out) { trc_contacts_into(&h, out); },
          "copper kind " + std::to_string(int{h.kind}));
      contact_rec* plist = trc_pad_contacts(&h);
      std::vector<pad_handle> pads_array;
      trc_pad_contacts_into(&h, &pads_array);
      size_t i = 0;
      for (const contact_rec* e = plist; e; e = e->next, ++i) {
        ASSERT_LT(i, pads_array.size());
        EXPECT_EQ(pads_array[i].pad, e->pad->pad);
        EXPECT_EQ(pads_array[i].x, e->pad->x);
        EXPECT_EQ(pads_array[i].y, e->pad->y);
        EXPECT_EQ(pads_array[i].flags, 0);
      }
      EXPECT_EQ(i, pads_array.size());
      pad_contacts_free(plist);
    }
    EXPECT_STREQ(trc_store_check(), "");
    EXPECT_GT(entries, 0);
    EXPECT_GT(splits, 0u);  // the pours were split and merged back
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, ContactsIntoTest, ::testing::Values(3u, 17u, 45u));

// ---- Batch contacts: the lists through the copy of the trees by net ----------------------

// Compares the store's sweeps with the sweeps of one net's copy on many
// windows of every mode (box, point, horizontal, vertical, 45-degree and
// any-angle segments): the same objects of that net in the same order.
class ContactsBatchSweepTest : public ::testing::TestWithParam<uint32_t> {};

struct seen_copper {
  uint32_t net;
  std::vector<trc_handle> v;
};

int collect_copper(trc_handle* h, void* context) {
  auto* s = static_cast<seen_copper*>(context);
  if (h->rec->net == s->net) s->v.push_back(*h);
  return 0;
}

struct seen_pads {
  uint32_t net;
  std::vector<pad_handle> v;
};

int collect_pad(pad_handle* h, void* context) {
  auto* s = static_cast<seen_pads*>(context);
  if (h->pad->net == s->net) s->v.push_back(*h);
  return 0;
}

// The store's sweeps against the sweeps of one net's copy on 300 windows of
// every mode drawn from the seed, for the nets 1, 2 and none on every
// layer; the number of objects reported.
int expect_net_sweeps_agree(const net_pieces& pieces, uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int32_t> pos(-500, 500), len(0, 400), margin(0, 120);
  int reported = 0;
  for (int i = 0; i < 300; ++i) {
    const int32_t x1 = pos(rng), y1 = pos(rng), l = len(rng);
    int32_t x2 = x1, y2 = y1, box = 0;
    switch (i % 6) {
      case 0:  // a box
        x2 = x1 + l, y2 = y1 + len(rng), box = 1;
        break;
      case 1:  // a point
        break;
      case 2:
        x2 = x1 + l;
        break;
      case 3:
        y2 = y1 + l;
        break;
      case 4:  // 45 degrees, either way
        x2 = x1 + l, y2 = (i & 8) ? y1 + l : y1 - l;
        break;
      default:  // any angle
        x2 = x1 + l, y2 = y1 + len(rng) / 3 + 1;
        break;
    }
    const int32_t m = margin(rng);
    for (const uint32_t net : {1u, 2u, uint32_t{NO_NET}}) {
      for (int layer = 0; layer <= 4; ++layer) {
        seen_copper store{net, {}}, copy{net, {}};
        trc_sweep(x1, y1, x2, y2, box, m, layer, TRC_ALL, collect_copper, &store);
        const net_pieces::net_view view = pieces.of_net(net);
        trc_sweep_in(&view, x1, y1, x2, y2, box, m, layer, TRC_ALL, collect_copper, &copy);
        EXPECT_EQ(copy.v.size(), store.v.size()) << "window " << i << " net " << net;
        if (copy.v.size() != store.v.size()) return reported;
        for (size_t k = 0; k < store.v.size(); ++k)
          EXPECT_TRUE(same_handle(copy.v[k], store.v[k])) << "window " << i << ", entry " << k;
        reported += static_cast<int>(store.v.size());

        seen_pads pstore{net, {}}, pcopy{net, {}};
        pad_sweep(x1, y1, x2, y2, box, m, layer, collect_pad, &pstore);
        const net_pieces::net_pads_view pview = pieces.pads_of_net(net);
        pad_sweep_in(&pview, x1, y1, x2, y2, box, m, layer, collect_pad, &pcopy);
        EXPECT_EQ(pcopy.v.size(), pstore.v.size()) << "window " << i << " net " << net;
        if (pcopy.v.size() != pstore.v.size()) return reported;
        for (size_t k = 0; k < pstore.v.size(); ++k) {
          EXPECT_EQ(pcopy.v[k].pad, pstore.v[k].pad) << "window " << i << ", pad " << k;
          EXPECT_EQ(pcopy.v[k].x, pstore.v[k].x);
          EXPECT_EQ(pcopy.v[k].y, pstore.v[k].y);
        }
        reported += static_cast<int>(pstore.v.size());
      }
    }
  }
  return reported;
}

TEST_P(ContactsBatchSweepTest, NetCopySweepsReportTheStoresObjectsOfTheNetInOrder) {
  auto b = tech_board(4);
  random_board(GetParam());
  const net_pieces pieces;
  ASSERT_GT(pieces.size(), 0u);
  ASSERT_GT(pieces.listed_size(), 0u);
  EXPECT_GT(expect_net_sweeps_agree(pieces, GetParam()), 1000);
  EXPECT_TRUE(pieces.current());
  // The pad at a point is the pad tree's, at every pad and beside it.
  const std::vector<pad_handle> pads = all_pads();
  ASSERT_FALSE(pads.empty());
  for (const pad_handle& p : pads) {
    for (const auto& [dx, dy] : {std::pair{0, 0}, {1, 0}, {0, -1}, {-1, 1}}) {
      pad_handle* tree = pad_at(p.x + dx, p.y + dy);
      EXPECT_EQ(pieces.pad_at(p.x + dx, p.y + dy), tree ? tree->pad : nullptr)
          << p.x + dx << "," << p.y + dy;
      pad_handle_free(tree);
    }
  }
}

// Many vectors and arcs of one net on one layer (long ones among them, and
// arcs reaching far to the left of their centres) are walked through their
// order by least x: the same records in list order as the store's walk.
TEST_P(ContactsBatchSweepTest, DenseVectorsAndArcsOfTheCopyReportTheStoresInOrder) {
  auto b = tech_board(4);
  random_board_options o;
  o.layers = 4;
  o.copper = 500;
  o.nets = {1, 2, NO_NET};
  o.span = 400;
  o.length = 600;
  o.kinds = {random_kind::vec, random_kind::vec, random_kind::arc, random_kind::hor};
  o.vec_rise = 400;
  o.arc_radius = 300;
  o.pads = 10;
  every_pad_kind(o);
  zt::random_board(GetParam(), o);
  const net_pieces pieces;
  // About 30 of each kind a net and layer: more than a walk looks at whole.
  ASSERT_GT(pieces.listed_size(), 300u);
  EXPECT_GT(expect_net_sweeps_agree(pieces, GetParam() + 1), 3000);
  EXPECT_TRUE(pieces.current());
}

INSTANTIATE_TEST_SUITE_P(Seeds, ContactsBatchSweepTest, ::testing::Values(2u, 11u, 29u, 47u));

class ContactsBatchTest : public ::testing::TestWithParam<uint32_t> {};

// Every contact list of random boards with pours (islands, many-point fill
// contours), arcs, vectors, vias and pads on four layers, made through the
// store's trees and through the copy by net: the same handles in the same
// order, the same polygons split, the store left the same.
TEST_P(ContactsBatchTest, ListsThroughTheNetCopyEqualTheStoresLists) {
  const uint32_t seed = GetParam();
  auto b = tech_board(4);
  random_board(seed);
  random_pours(seed + 40, 4, {1, 2, NO_NET}, -450, -450, 950, 950);
  const std::vector<trc_handle> copper = all_copper();
  const std::vector<pad_handle> pads = all_pads();
  const net_pieces pieces;
  int entries = 0;
  uint64_t splits = 0;
  auto both = [&](auto make, const std::string& what) {
    std::vector<trc_handle> store, copy;
    uint64_t before = contacts_splits_made();
    make(&store, nullptr);
    const uint64_t store_splits = contacts_splits_made() - before;
    const std::string after_store = dump_copper();
    before = contacts_splits_made();
    make(&copy, &pieces);
    EXPECT_EQ(contacts_splits_made() - before, store_splits) << what;
    EXPECT_EQ(dump_copper(), after_store) << what;
    ASSERT_EQ(copy.size(), store.size()) << what;
    for (size_t i = 0; i < store.size(); ++i)
      EXPECT_TRUE(same_handle(copy[i], store[i])) << what << ", entry " << i;
    entries += static_cast<int>(store.size());
    splits += store_splits;
  };
  for (const pad_handle& p : pads)
    for (int layer = 1; layer <= 4; ++layer)
      both([&](std::vector<trc_handle>* out,
               const net_pieces* with) { pad_contacts_into(&p, TRC_ALL, layer, out, with); },
           "pad at " + std::to_string(p.x) + "," + std::to_string(p.y) + " layer " +
               std::to_string(layer));
  for (const trc_handle& h : copper) {
    const std::string what = "copper kind " + std::to_string(int{h.kind}) + " layer " +
                             std::to_string(h.layer) + " net " + std::to_string(h.rec->net);
    both([&](std::vector<trc_handle>* out,
             const net_pieces* with) { trc_contacts_into(&h, out, with); },
         what);
    std::vector<pad_handle> store, copy;
    trc_pad_contacts_into(&h, &store);
    trc_pad_contacts_into(&h, &copy, &pieces);
    ASSERT_EQ(copy.size(), store.size()) << what;
    for (size_t i = 0; i < store.size(); ++i) {
      EXPECT_EQ(copy[i].pad, store[i].pad) << what << ", pad " << i;
      EXPECT_EQ(copy[i].x, store[i].x);
      EXPECT_EQ(copy[i].y, store[i].y);
      EXPECT_EQ(copy[i].flags, 0);
    }
    entries += static_cast<int>(store.size());
  }
  // The copy stood for the trees all along (the lists split and merged
  // polygons, which live in the lists, not in the trees).
  EXPECT_TRUE(pieces.current());
  EXPECT_STREQ(trc_store_check(), "");
  EXPECT_GT(entries, 100);
  EXPECT_GT(splits, 0u);
}

INSTANTIATE_TEST_SUITE_P(Seeds, ContactsBatchTest, ::testing::Values(3u, 8u, 17u, 45u, 52u));

// A copy made before a piece or a pad was stored is out of date: the lists
// walk the store's trees and find the new objects.
TEST(ContactsBatchExtraTest, OutOfDateCopyIsNotUsed) {
  auto b = tech_board(2);
  b.net(1).code(0).seg(0, 0, 200, 0);
  const trc_handle hor = b.last();
  const net_pieces pieces;
  EXPECT_TRUE(pieces.current());
  b.seg(100, 0, 100, 150);  // a T-junction stored after the copy
  const trc_handle ver = b.last();
  EXPECT_FALSE(pieces.current());
  std::vector<trc_handle> out;
  trc_contacts_into(&hor, &out, &pieces);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].rec, ver.rec);

  const net_pieces pads_before;
  pad_handle* via = stored_via(200, 0, 1);
  ASSERT_NE(via, nullptr);
  EXPECT_FALSE(pads_before.current());
  std::vector<pad_handle> pads;
  trc_pad_contacts_into(&hor, &pads, &pads_before);
  ASSERT_EQ(pads.size(), 1u);
  EXPECT_EQ(pads[0].pad, via->pad);
  pad_handle_free(via);
}

// Linking a vector or an arc into its list or taking one out puts the copy
// out of date (its lists then walk the store's and find what changed);
// storing or removing a polygon, as the splits of a build do, does not.
TEST(ContactsBatchExtraTest, VectorAndArcListChangesPutTheCopyOutOfDate) {
  struct change_case {
    const char* what;
    void (*change)(board_builder& b);
    bool current_after;
    size_t contacts_after;  // at least, of the horizontal piece (0,0)-(200,0); 0: none
  };
  static const change_case cases[] = {
      {"vector stored", [](board_builder& b) { b.vec(100, 0, 160, 90); }, false, 2},
      {"arc stored", [](board_builder& b) { b.arc(100, 50, 50, 0, 23040); }, false, 2},
      {"vector removed",
       [](board_builder&) {
         trc_handle h{};
         trc_for_each(
             1, TRC_VEC,
             [](trc_handle* v, void* c) {
               *static_cast<trc_handle*>(c) = *v;
               return 1;
             },
             &h);
         ASSERT_TRUE(trc_remove(&h));
         trc_record_free(&h);
       },
       false, 0},
      {"vector list cleared", [](board_builder&) { trc_vec_list_clear(1); }, false, 0},
      {"polygon stored",
       [](board_builder& b) {
         b.poly({{500, 500}, {600, 500}, {600, 600}, {500, 600}});
       },
       true, 1},
  };
  for (const change_case& c : cases) {
    SCOPED_TRACE(c.what);
    auto b = tech_board(2);
    b.net(1).code(0).seg(0, 0, 200, 0);
    const trc_handle hor = b.last();
    b.vec(50, 0, 90, -70);  // touches the piece at (50, 0)
    const net_pieces pieces;
    EXPECT_TRUE(pieces.current());
    c.change(b);
    EXPECT_EQ(pieces.current(), c.current_after);
    std::vector<trc_handle> store, copy;
    trc_contacts_into(&hor, &store);
    trc_contacts_into(&hor, &copy, &pieces);
    if (c.contacts_after == 0)
      EXPECT_TRUE(store.empty());
    else
      EXPECT_GE(store.size(), c.contacts_after);
    ASSERT_EQ(copy.size(), store.size());
    for (size_t i = 0; i < store.size(); ++i) EXPECT_TRUE(same_handle(copy[i], store[i]));
  }
}

// Over the whole board, the copy's sweeps of every net and layer report
// what the store's report.
void expect_same_sweeps(const net_pieces& pieces, std::initializer_list<uint32_t> nets,
                        int layers) {
  for (const uint32_t net : nets) {
    for (int layer = 0; layer <= layers; ++layer) {
      seen_copper store{net, {}}, copy{net, {}};
      trc_sweep(-1000, -1000, 1000, 1000, 1, 0, layer, TRC_ALL, collect_copper, &store);
      const net_pieces::net_view view = pieces.of_net(net);
      trc_sweep_in(&view, -1000, -1000, 1000, 1000, 1, 0, layer, TRC_ALL, collect_copper, &copy);
      ASSERT_EQ(copy.v.size(), store.v.size()) << "net " << net << " layer " << layer;
      for (size_t k = 0; k < store.v.size(); ++k) EXPECT_TRUE(same_handle(copy.v[k], store.v[k]));
      seen_pads pstore{net, {}}, pcopy{net, {}};
      pad_sweep(-1000, -1000, 1000, 1000, 1, 0, layer, collect_pad, &pstore);
      const net_pieces::net_pads_view pview = pieces.pads_of_net(net);
      pad_sweep_in(&pview, -1000, -1000, 1000, 1000, 1, 0, layer, collect_pad, &pcopy);
      ASSERT_EQ(pcopy.v.size(), pstore.v.size()) << "net " << net << " layer " << layer;
      for (size_t k = 0; k < pstore.v.size(); ++k) EXPECT_EQ(pcopy.v[k].pad, pstore.v[k].pad);
    }
  }
}

// A copy takes the memory of the last copy destroyed: it grows past a
// smaller one, holds only the store it copied (nothing of a larger board
// copied before), its sweeps report what the store's do, and the kept
// memory is freed on request and by the checks' reset.
TEST(ContactsBatchExtraTest, CopyReusingTheLastOnesMemoryHoldsOnlyItsOwnStore) {
  net_pieces::release_spare();
  size_t big_size = 0;
  {
    auto big = tech_board(4);
    big.net(1).code(0).seg(-900, -900, -800, -900);
    {
      const net_pieces tiny;
      EXPECT_EQ(tiny.size(), 1u);
    }
    random_board(7);
    const net_pieces first;  // grows from the tiny copy's array
    big_size = first.size();
    ASSERT_GT(big_size, 3u);
    size_t stored = 0;
    for (int layer = 1; layer < TRC_LAYERS; ++layer)
      trc_for_each(
          layer, TRC_HOR | TRC_VER | TRC_D45 | TRC_D135,
          [](trc_handle*, void* context) {
            ++*static_cast<size_t*>(context);
            return 0;
          },
          &stored);
    EXPECT_EQ(big_size, stored);
    expect_same_sweeps(first, {1u, 2u, 3u, uint32_t{NO_NET}}, 4);
  }
  EXPECT_GE(net_pieces::spare_bytes(), big_size * 16);

  auto b = tech_board(2);
  b.net(1).code(0).seg(0, 0, 200, 0);
  const trc_handle hor = b.last();
  b.seg(100, 0, 100, 150);
  const trc_handle ver = b.last();
  pad_handle* via = stored_via(200, 0, 1);
  ASSERT_NE(via, nullptr);
  {
    const net_pieces pieces;
    EXPECT_EQ(pieces.size(), 2u);
    EXPECT_TRUE(pieces.current());
    EXPECT_EQ(net_pieces::spare_bytes(), 0u);  // taken by the copy
    expect_same_sweeps(pieces, {1u, 2u, 3u, uint32_t{NO_NET}}, 2);
    std::vector<trc_handle> out;
    trc_contacts_into(&hor, &out, &pieces);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].rec, ver.rec);
  }
  pad_handle_free(via);
  EXPECT_GE(net_pieces::spare_bytes(), big_size * 16);  // the larger arrays kept
  net_pieces::release_spare();
  EXPECT_EQ(net_pieces::spare_bytes(), 0u);
  { const net_pieces again; }
  EXPECT_GT(net_pieces::spare_bytes(), 0u);
  conn_reset();
  EXPECT_EQ(net_pieces::spare_bytes(), 0u);
}

}  // namespace
}  // namespace zt
