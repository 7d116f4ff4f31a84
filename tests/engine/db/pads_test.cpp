#include "engine/db/pads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "engine/db/pad_sizes.h"
#include "engine/db/pad_sweep.h"
#include "engine/db/padgeom.h"
#include "engine/db/strlist.h"
#include "libs/pelib/blk.h"
#include "libs/rtl/basetypes.h"
#include "libs/rtl/mem.h"
#include "pad_fixture.h"

namespace {

using zt::CODE_SMD;
using zt::CODE_TH;
using zt::CODE_VIA;

// A shape stub: three pins named "1", "2" and "A1" with their own masks,
// placed 100 units apart from the component at (1000 * index, 0).
const char pin_names_list[] =
    "1\0"
    "2\0"
    "A1";
const uint32_t pin_masks[3] = {LAYER_MASK_ALL, 1u, 2u | 4u};

struct stub {
  static const char* names(const cmp_rec*, int* count) {
    *count = 3;
    return pin_names_list;
  }
  static uint32_t mask(const cmp_rec*, int pin) { return pin_masks[pin]; }
  static int position(const cmp_rec* c, int pin, int32_t* x, int32_t* y) {
    if (pin >= 3) return 0;
    const int index = static_cast<int>(reinterpret_cast<const char*>(c) -
                                       reinterpret_cast<const char*>(zt::PadTest::fake_cmp()));
    *x = 1000 * index + 100 * pin;
    *y = 0;
    return 1;
  }
};

std::vector<std::string> extent_log;
void extent_remove(uint32_t net, int32_t x, int32_t y) {
  extent_log.push_back("-" + std::to_string(net) + "@" + std::to_string(x) + "," +
                       std::to_string(y));
}
void extent_add(uint32_t net, int32_t x, int32_t y) {
  extent_log.push_back("+" + std::to_string(net) + "@" + std::to_string(x) + "," +
                       std::to_string(y));
}

class Pads : public zt::PadTest {
 protected:
  void SetUp() override {
    zt::PadTest::SetUp();
    pad_services s;
    s.pin_names = stub::names;
    s.pin_mask = stub::mask;
    s.pin_position = stub::position;
    s.net_extent_remove = extent_remove;
    s.net_extent_add = extent_add;
    pad_services_set(s);
    extent_log.clear();
  }
  void TearDown() override {
    pad_services_set(pad_services{});
    zt::PadTest::TearDown();
  }
};

TEST_F(Pads, NewLimitsViaMasksAndRefusesATakenPosition) {
  num_layers = 4;
  via_spans[1] = {0, 1};  // top and the first inner layer (layer 4)
  pad_handle* v = via(10, 20, CODE_VIA, 1, LAYER_MASK_ALL, 3);
  ASSERT_EQ(v, &pad_last);
  EXPECT_EQ(v->pad->mask, 1u | 8u);
  EXPECT_EQ(v->pad->pin, PAD_PIN_NONE);
  EXPECT_EQ(v->pad->flags, 3);
  EXPECT_EQ(v->pad->via_type, 1);
  pad_handle* p = comp_pad(50, 20, CODE_SMD, ANGLE_90, 2u, 7, 2);
  EXPECT_EQ(p->pad->mask, 2u);
  EXPECT_EQ(p->pad->pin, 2);
  EXPECT_EQ(p->pad->flags, 0);
  EXPECT_EQ(p->pad->via_type, 0);
  EXPECT_EQ(p->pad->net, 7u);
  // A taken position: null, and the record goes back to the pool.
  const int64_t before = mem_used();
  const int blocks = blk_block_count(pad_pool);
  EXPECT_EQ(via(10, 20), nullptr);
  EXPECT_EQ(mem_used(), before);
  EXPECT_EQ(blk_block_count(pad_pool), blocks);
  EXPECT_EQ(pad_code_use[CODE_VIA], 1);
  // A via type that is not in the table keeps the mask, as a through via.
  EXPECT_EQ(via(90, 20, CODE_VIA, 9, 5u)->pad->mask, 5u);
}

TEST_F(Pads, RemoveReinsertMoveAndUseCounts) {
  comp_pad(0, 0, CODE_SMD);
  comp_pad(100, 0, CODE_SMD);
  pad_handle* h = pad_at(0, 0);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(pad_code_use[CODE_SMD], 2);
  // Moving onto a taken position fails; the pad stays stored where it was.
  EXPECT_EQ(pad_move(h, 100, 0), 0);
  EXPECT_EQ(h->x, 0);
  EXPECT_EQ(h->flags & PAD_UNSTORED, 0);
  EXPECT_TRUE(pad_exists_at(0, 0));
  EXPECT_EQ(pad_code_use[CODE_SMD], 2);
  EXPECT_EQ(pad_move(h, 0, 50), 1);
  EXPECT_FALSE(pad_exists_at(0, 0));
  EXPECT_TRUE(pad_exists_at(0, 50));
  // Remove detaches; a second remove finds nothing.
  EXPECT_EQ(pad_remove(h), 1);
  EXPECT_NE(h->flags & PAD_UNSTORED, 0);
  EXPECT_EQ(pad_code_use[CODE_SMD], 1);
  EXPECT_EQ(pad_remove(h), 0);
  EXPECT_EQ(pad_move(h, 0, 60), 0);  // not stored
  // Re-inserting on a taken position fails and keeps the handle's record.
  h->x = 100;
  h->y = 0;
  EXPECT_EQ(pad_reinsert(h), 0);
  h->y = 10;
  EXPECT_EQ(pad_reinsert(h), 1);
  EXPECT_EQ(h->flags & PAD_UNSTORED, 0);
  EXPECT_EQ(pad_code_use[CODE_SMD], 2);
  pad_handle_free(h);
  EXPECT_TRUE(pad_exists_at(100, 10));  // freeing a stored pad's handle keeps the pad
  // A stale handle does not remove another pad at its position.
  pad_handle other{PAD_TAG, 100, 10, 0, nullptr};
  pad_rec fake{};
  other.pad = &fake;
  EXPECT_EQ(pad_remove(&other), 0);
  EXPECT_TRUE(pad_exists_at(100, 10));
}

TEST_F(Pads, SizesFollowTheFirstAndLastUseOfACode) {
  EXPECT_EQ(search_margin, 0);
  set_code(20, PAD_GROUP_TOP, 10, 90, 20, 0, 4);
  comp_pad(0, 0, CODE_SMD);  // largest: X2 40, Y 30
  EXPECT_EQ(pad_max_x2, 40);
  EXPECT_EQ(search_margin, 60);
  EXPECT_EQ(pad_reach[PAD_GROUP_TOP], 40);
  comp_pad(10, 0, 20);  // X2 90 raises the margin
  comp_pad(20, 0, 20);
  EXPECT_EQ(pad_max_x2, 90);
  EXPECT_EQ(pad_shape_tab[PAD_GROUP_TOP][PAD_MAX_ENTRY].x2, 90);
  EXPECT_EQ(search_margin, 135);
  pad_handle* h = pad_at(10, 0);
  pad_remove(h);  // still one pad of code 20: nothing changes
  pad_handle_free(h);
  EXPECT_EQ(search_margin, 135);
  h = pad_at(20, 0);
  pad_remove(h);  // the last: the maxima are recomputed
  pad_handle_free(h);
  EXPECT_EQ(pad_max_x2, 40);
  EXPECT_EQ(search_margin, 60);
  // A drilled code: its hole enters the reach and the margin.
  via(500, 0);
  EXPECT_EQ(drill_tab->radius[PAD_MAX_ENTRY], 8);
  EXPECT_EQ(pad_reach[PAD_GROUP_INNER], 40);
  // The visual clearance counts from the next first use on.
  pad_sizes_visual_clearance_source_set([] { return 1; });
  EXPECT_EQ(search_margin, 60);
  comp_pad(600, 0, CODE_TH);
  EXPECT_EQ(search_margin, (40 + 10) * 3 / 2);
  pad_sizes_visual_clearance_source_set(nullptr);
  pad_store_clear();
  EXPECT_EQ(pad_code_use[CODE_TH], 0);
  pad_sizes_recompute();
  EXPECT_EQ(search_margin, 0);
}

TEST_F(Pads, SetNetAndMasks) {
  pad_handle* th = comp_pad(0, 0, CODE_TH, 0, LAYER_MASK_ALL, NO_NET, 2);
  pad_handle h = *th;
  pad_set_net(&h, 5, LAYER_MASK_ALL);  // from no net: joins the new net's extent
  EXPECT_EQ(extent_log, (std::vector<std::string>{"+5@0,0"}));
  extent_log.clear();
  EXPECT_EQ(h.pad->net, 5u);
  EXPECT_EQ(h.pad->mask, 2u | 4u);  // the shape pin's mask
  pad_set_net(&h, 5, 4u);           // the same net: no calls
  EXPECT_TRUE(extent_log.empty());
  EXPECT_EQ(h.pad->mask, 4u);
  pad_set_net(&h, 9, LAYER_MASK_ALL);
  EXPECT_EQ(extent_log, (std::vector<std::string>{"-5@0,0", "+9@0,0"}));
  // A surface-mount pad keeps its mask; so does a via.
  pad_handle smd = *comp_pad(100, 0, CODE_SMD, 0, 1u, NO_NET, 2);
  pad_net_mask_set(&smd, 3, 2u);
  EXPECT_EQ(smd.pad->mask, 1u);
  EXPECT_EQ(smd.pad->net, 3u);
}

TEST_F(Pads, ShapeChangeUnlessLockedMovesTheUseCount) {
  pad_handle h = *comp_pad(0, 0, CODE_SMD);
  pad_set_shape(&h, CODE_TH);
  EXPECT_EQ(h.pad->code, CODE_TH);
  EXPECT_EQ(pad_code_use[CODE_SMD], 0);
  EXPECT_EQ(pad_code_use[CODE_TH], 1);
  h.pad->via_type |= PAD_CODE_LOCKED;
  pad_set_shape(&h, CODE_SMD);
  EXPECT_EQ(h.pad->code, CODE_TH);
}

TEST_F(Pads, DuplicateHandlesOwnTheirRecordUntilInserted) {
  comp_pad(0, 0, CODE_SMD, 0, LAYER_MASK_ALL, 4, 1);
  pad_handle* h = pad_at(0, 0);
  const int64_t before = mem_used();
  pad_handle* d = pad_dup(h, fake_cmp(1));
  EXPECT_EQ(d->pad->cmp, fake_cmp(1));
  EXPECT_EQ(d->pad->net, 4u);
  EXPECT_NE(d->pad, h->pad);
  pad_handle_free(d);  // never inserted: the record goes with it
  EXPECT_EQ(mem_used(), before);
  d = pad_dup(h, fake_cmp(1));
  pad_set_fields(d, 50, 50, CODE_TH, ANGLE_90, 3u);
  EXPECT_EQ(pad_reinsert(d), 1);
  pad_handle_free(d);
  pad_handle* e = pad_at(50, 50);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->pad->code, CODE_TH);
  EXPECT_EQ(e->pad->rot, ANGLE_90);
  EXPECT_EQ(pad_code_use[CODE_TH], 1);
  EXPECT_EQ(obj_same(e, e), 1);
  EXPECT_EQ(obj_same(e, h), 0);
  EXPECT_EQ(obj_same(e, nullptr), 0);
  pad_handle_free(e);
  pad_handle_free(h);
}

TEST_F(Pads, PinNamesComponentPinsAndViaLayerCodes) {
  comp_pad(1000, 0, CODE_SMD, 0, 1u, NO_NET, 0);
  comp_pad(1200, 0, CODE_SMD, 0, 1u, NO_NET, 2);
  pad_handle* h = cmp_pin_pad(fake_cmp(1), 2);
  ASSERT_NE(h, nullptr);
  EXPECT_STREQ(pad_pin_name(h), "A1");
  pad_handle_free(h);
  EXPECT_EQ(cmp_pin_pad(fake_cmp(1), 1), nullptr);  // no pad at pin 2's place
  EXPECT_EQ(cmp_pin_pad(fake_cmp(1), 3), nullptr);  // past the last pin
  comp_pad(1500, 0, CODE_SMD, 0, 1u, NO_NET, 7);
  h = pad_at(1500, 0);
  EXPECT_EQ(pad_pin_name(h), nullptr);  // beyond the name list
  pad_handle_free(h);

  num_layers = 6;
  via_spans[0] = {0, 5};
  via_spans[1] = {1, 2};
  via_spans[2] = {LAYER_SPAN_END, LAYER_SPAN_END};
  pad_handle v = *via(0, 0, CODE_VIA, 0);
  EXPECT_EQ(pad_pin_name(&v), nullptr);
  EXPECT_EQ(via_top_layer_code(&v), -1);
  EXPECT_EQ(via_bottom_layer_code(&v), -2);
  v = *via(0, 100, CODE_VIA, 1);
  EXPECT_EQ(via_top_layer_code(&v), 1);
  EXPECT_EQ(via_bottom_layer_code(&v), 2);
  v = *via(0, 200, CODE_VIA, 5);  // not in the table: the whole stack
  EXPECT_EQ(via_top_layer_code(&v), -1);
  EXPECT_EQ(via_bottom_layer_code(&v), -2);
}

TEST(PadPins, RotateAddTable) {
  struct row {
    int32_t angle;
    uint32_t mask;
    int32_t rotation;
    int32_t want_angle;
    uint32_t want_mask;
    int turns;
  } rows[] = {
      {0, 1u, -ANGLE_90, ANGLE_90, 2u, 1},
      {ANGLE_180, 1u, -ANGLE_FULL, 0, 2u, 0},
      {ANGLE_45, 5u, -ANGLE_90, ANGLE_315, 6u, 0},  // 45 degrees is not mirrored
      {ANGLE_90, 1u, ANGLE_90, ANGLE_180, 1u, 0},
      {ANGLE_270, 3u, ANGLE_90, 0, 3u, 1},  // exactly a full turn
      {ANGLE_270, 3u, 28800, 0, 3u, 2},
      {-30000, 1u, 0, 16080, 1u, -2},  // a negative sum still gives 0..23039
  };
  for (const row& r : rows) {
    int32_t angle = r.angle;
    uint32_t mask = r.mask;
    EXPECT_EQ(pin_rotate_add(&angle, &mask, r.rotation), r.turns) << r.angle << " " << r.rotation;
    EXPECT_EQ(angle, r.want_angle) << r.angle << " " << r.rotation;
    EXPECT_EQ(mask, r.want_mask) << r.angle << " " << r.rotation;
  }
  EXPECT_EQ(mask_swap_sides(0xF1u), 0xF2u);
  EXPECT_EQ(mask_swap_sides(3u), 3u);
}

TEST(StrList, PackedListOperations) {
  char list[16];
  std::memcpy(list,
              "1\0"
              "22\0"
              "A1\0",
              8);
  EXPECT_EQ(strlist_nth(list, 0), list);
  EXPECT_STREQ(strlist_nth(list, 2), "A1");
  EXPECT_EQ(strlist_find(list, "22", 3), 1);
  EXPECT_EQ(strlist_find(list, "A1", 2), -1);  // only the first two
  EXPECT_EQ(strlist_find(list, "1", 0), -1);
  EXPECT_EQ(strlist_size(list, 3), 8u);
  EXPECT_EQ(strlist_size(list, 0), 0u);
  // Replace, longer and shorter; a list beyond the capacity is refused.
  EXPECT_EQ(strlist_replace(list, sizeof list, "BBBB", 1, 3), 1);
  EXPECT_EQ(std::string(list, 10), std::string("1\0BBBB\0A1\0", 10));
  EXPECT_EQ(strlist_replace(list, sizeof list, "C", 1, 3), 1);
  EXPECT_EQ(std::string(list, 7), std::string("1\0C\0A1\0", 7));
  EXPECT_EQ(strlist_replace(list, sizeof list, "0123456789AB", 0, 3), 0);
  EXPECT_EQ(std::string(list, 7), std::string("1\0C\0A1\0", 7));
  EXPECT_EQ(strlist_replace(list, sizeof list, "X", 3, 3), 0);
  // Delete the middle, then the last (dropped without moving anything).
  EXPECT_EQ(strlist_delete(list, 1, 3), 2);
  EXPECT_EQ(std::string(list, 5), std::string("1\0A1\0", 5));
  EXPECT_EQ(strlist_delete(list, 1, 2), 1);
  EXPECT_EQ(strlist_delete(list, 4, 1), 1);
  // Move, overlapping, and refused beyond the capacity.
  std::memcpy(list, "ab\0cd\0", 6);
  EXPECT_EQ(strlist_move(list + 1, 15, list, 2), 1);
  EXPECT_EQ(std::string(list + 1, 6), std::string("ab\0cd\0", 6));
  EXPECT_EQ(strlist_move(list, 5, list + 1, 2), 0);
}

TEST_F(Pads, WalkVisitsXAscendingWithYZigzag) {
  const std::pair<int32_t, int32_t> pts[] = {{5, 1}, {5, 3}, {1, 2}, {1, 9}, {3, 4}, {3, 0}};
  for (auto [x, y] : pts) via(x, y);
  static std::vector<std::pair<int32_t, int32_t>> seen;
  seen.clear();
  pad_for_each(
      [](pad_handle* h, void*) {
        seen.emplace_back(h->x, h->y);
        return 0;
      },
      nullptr);
  EXPECT_EQ(seen, (std::vector<std::pair<int32_t, int32_t>>{
                      {1, 2}, {1, 9}, {3, 4}, {3, 0}, {5, 1}, {5, 3}}));
  seen.clear();
  pad_walk(
      [](pad_handle* h, void*) {
        seen.emplace_back(h->x, h->y);
        return 0;
      },
      0, 0, nullptr);
  EXPECT_EQ(seen[2], (std::pair<int32_t, int32_t>{3, 0}));
}

TEST_F(Pads, SweepCallbackMayRemoveThePadItWasGiven) {
  for (int i = 0; i < 10; ++i) via(i * 10, 0);
  const int64_t before = mem_used();
  // Remove every other pad through the stack handle: the sweep frees them.
  static int calls;
  calls = 0;
  pad_sweep(
      0, 0, 90, 0, 1, 0, 0,
      [](pad_handle* h, void*) {
        ++calls;
        if (h->x % 20 == 0) pad_remove(h);
        return 0;
      },
      nullptr);
  EXPECT_EQ(calls, 10);
  EXPECT_EQ(pad_code_use[CODE_VIA], 5);
  EXPECT_LT(mem_used(), before + 1);
  // Removing through a copy keeps the record; -1 looks the column up again.
  static pad_handle* kept;
  kept = nullptr;
  pad_sweep(
      0, 0, 90, 0, 1, 0, 0,
      [](pad_handle* h, void*) {
        if (h->x == 50) {
          kept = pad_handle_new();
          pad_handle_copy(kept, h);
          pad_remove(kept);
          return -1;
        }
        return 0;
      },
      nullptr);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->pad->code, CODE_VIA);  // still readable
  EXPECT_FALSE(pad_exists_at(50, 0));
  pad_handle_free(kept);
  // Stop at the first.
  calls = 0;
  pad_sweep(
      0, 0, 90, 0, 1, 0, 0, [](pad_handle*, void*) { return ++calls, 1; }, nullptr);
  EXPECT_EQ(calls, 1);
}

TEST_F(Pads, DiagonalSweepKeepsToItsCorridor) {
  via(50, 50);
  via(90, 10);  // in the window, far from the diagonal
  static std::vector<int32_t> xs;
  xs.clear();
  pad_sweep(
      0, 0, 100, 100, 0, 5, 0, [](pad_handle* h, void*) { return xs.push_back(h->x), 0; }, nullptr);
  EXPECT_EQ(xs, std::vector<int32_t>{50});
  xs.clear();
  pad_sweep(
      0, 0, 100, 100, 1, 5, 0, [](pad_handle* h, void*) { return xs.push_back(h->x), 0; }, nullptr);
  EXPECT_EQ(xs, (std::vector<int32_t>{90, 50}));
}

TEST_F(Pads, OnLayerForPadsAndVias) {
  num_layers = 4;
  via_spans[1] = {0, 1};
  pad_rec th{fake_cmp(), NO_NET, 1u, 0, 0, CODE_TH, 0, 0};
  pad_rec smd{fake_cmp(), NO_NET, 1u, 0, 0, CODE_SMD, 0, 0};
  pad_rec inner{fake_cmp(), NO_NET, 8u, 0, 0, CODE_SMD, 0, 0};
  pad_rec v{nullptr, NO_NET, 1u, PAD_PIN_NONE, 0, CODE_VIA, 1, 0};
  EXPECT_TRUE(pad_on_layer(&th, 3, 1));
  EXPECT_FALSE(pad_on_layer(&th, 3, 0));
  EXPECT_TRUE(pad_on_layer(&smd, 1, 1));
  EXPECT_FALSE(pad_on_layer(&smd, 2, 1));
  EXPECT_TRUE(pad_on_layer(&inner, 3, 0));  // the inner layers act as one
  EXPECT_FALSE(pad_on_layer(&inner, 1, 0));
  EXPECT_TRUE(pad_on_layer(&v, 4, 1));   // within the span
  EXPECT_FALSE(pad_on_layer(&v, 4, 0));  // but not in the mask
  EXPECT_FALSE(pad_on_layer(&v, 2, 1));
  EXPECT_FALSE(pad_on_layer(&v, 0, 1));
}

// Random boards: lookups by position, net and pin against brute force.
TEST_F(Pads, RandomBoardLookupsAgreeWithBruteForce) {
  std::mt19937 rng(99);
  auto uni = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  std::map<std::pair<int32_t, int32_t>, uint32_t> board;  // position -> net
  for (int round = 0; round < 3000; ++round) {
    const int32_t x = uni(-300, 300), y = uni(-300, 300);
    const uint32_t net = static_cast<uint32_t>(uni(0, 20));
    const int op = uni(0, 3);
    if (op < 2) {
      pad_handle* h = via(x, y);
      EXPECT_EQ(h != nullptr, board.count({x, y}) == 0);
      if (h) {
        h->pad->net = net;
        board[{x, y}] = net;
      }
    } else if (op == 2) {
      pad_handle* h = pad_at(x, y);
      EXPECT_EQ(h != nullptr, board.count({x, y}) == 1);
      if (h) {
        EXPECT_EQ(pad_remove(h), 1);
        board.erase({x, y});
      }
      pad_handle_free(h);
    } else {
      pad_handle* h = pad_at(x, y);
      if (h) {
        const int32_t nx = uni(-300, 300), ny = uni(-300, 300);
        const bool free_spot = board.count({nx, ny}) == 0;
        EXPECT_EQ(pad_move(h, nx, ny), free_spot ? 1 : 0);
        if (free_spot) {
          board[{nx, ny}] = board[{x, y}];
          board.erase({x, y});
        }
      }
      pad_handle_free(h);
    }
  }
  EXPECT_EQ(pad_code_use[CODE_VIA], static_cast<int>(board.size()));
  // By net: a walk collecting one net's positions.
  static std::vector<std::pair<int32_t, int32_t>> got;
  got.clear();
  pad_for_each(
      [](pad_handle* h, void*) {
        if (h->pad->net == 7) got.emplace_back(h->x, h->y);
        return 0;
      },
      nullptr);
  std::vector<std::pair<int32_t, int32_t>> want;
  for (const auto& [p, n] : board)
    if (n == 7) want.push_back(p);
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, want);
  // Nearest centres against brute force.
  for (int q = 0; q < 300; ++q) {
    const int32_t x = uni(-320, 320), y = uni(-320, 320), r = uni(0, 40);
    int64_t best = INT64_MAX;
    for (const auto& [p, n] : board) {
      const int64_t dx = p.first - x, dy = p.second - y;
      if (dx * dx + dy * dy <= int64_t{r} * r) best = std::min(best, dx * dx + dy * dy);
    }
    pad_handle* h = pad_nearest(x, y, r, 0);
    ASSERT_EQ(h != nullptr, best != INT64_MAX) << x << "," << y << " r " << r;
    if (h) {
      const int64_t dx = h->x - x, dy = h->y - y;
      EXPECT_EQ(dx * dx + dy * dy, best);
    }
    pad_handle_free(h);
  }
}

}  // namespace
