// The chaining of a net's pins (conn_chain) against its plain form: for each
// pin, a scan of the pins left for the best partner, then rounds over every
// chained record until one changes nothing. Seeded random lists on a coarse
// grid, so that aligned candidates, equal scores and lengths, repeated
// points and marks brought in with the records all occur; lists of 64 pins
// and more go through the chaining's grid of pins, also spread wide, in a
// few far clusters, on one line, or at the ends of the coordinate range
// (lengths beyond the largest length).
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "engine/checks/conn.h"
#include "libs/rtl/basetypes.h"
#include "libs/rtl/mem.h"

namespace {

bool at_point(const conn_rec* k, int end, int32_t x, int32_t y) {
  return end == 1 ? k->x1 == x && k->y1 == y : k->x2 == x && k->y2 == y;
}

conn_rec* chain_plain(conn_rec* list, int32_t width) {
  conn_rec* result = nullptr;
  conn_rec* rest = list;
  while (rest && rest->next) {
    conn_rec* r = rest;
    rest = rest->next;
    r->next = nullptr;
    for (const conn_rec* s = rest; s; s = s->next) conn_score(r, s->x1, s->y1, 1, width);
    bool changed = true;
    while (changed) {
      changed = false;
      for (conn_rec* k = result; k; k = k->next) {
        if (!(k->end1 & CONN_MARK) &&
            (at_point(k, 1, r->x1, r->y1) || at_point(k, 2, r->x1, r->y1))) {
          k->end1 |= CONN_MARK;
          changed = true;
          if (at_point(k, 1, r->x1, r->y1))
            conn_score(r, k->x2, k->y2, 0, width);
          else
            conn_score(r, k->x1, k->y1, 0, width);
        }
        if (!(k->end2 & CONN_MARK) &&
            (at_point(k, 1, r->x2, r->y2) || at_point(k, 2, r->x2, r->y2))) {
          k->end2 |= CONN_MARK;
          changed = true;
          if (at_point(k, 1, r->x2, r->y2))
            conn_score(r, k->x2, k->y2, 1, width);
          else
            conn_score(r, k->x1, k->y1, 1, width);
        }
      }
    }
    for (conn_rec* k = result; k; k = k->next) {
      k->end1 &= static_cast<uint16_t>(~CONN_MARK);
      k->end2 &= static_cast<uint16_t>(~CONN_MARK);
    }
    conn_insert_sorted(&result, r);
  }
  conn_list_free(&rest);
  return result;
}

struct rec_view {
  int32_t x1, y1, x2, y2, length;
  uint16_t end1, end2;
  int16_t score;
  bool operator==(const rec_view&) const = default;
};

struct pin {
  int32_t x, y;
  uint16_t end1, end2;
};

conn_rec* list_of(const std::vector<pin>& pins) {
  conn_rec* head = nullptr;
  for (auto it = pins.rbegin(); it != pins.rend(); ++it) {
    conn_rec* c = conn_new(it->x, it->y, NO_POINT, NO_POINT, it->end1, it->end2, CONN_NO_LENGTH, 0);
    c->next = head;
    head = c;
  }
  return head;
}

std::vector<rec_view> take(conn_rec* list) {
  std::vector<rec_view> v;
  for (const conn_rec* c = list; c; c = c->next)
    v.push_back({c->x1, c->y1, c->x2, c->y2, c->length, c->end1, c->end2, c->score});
  conn_list_free(&list);
  return v;
}

class ConnChain : public ::testing::TestWithParam<unsigned> {};

TEST_P(ConnChain, SameListsAsThePlainForm) {
  const int64_t base = mem_used();
  conn_pools_init();
  std::mt19937 rng(GetParam());
  for (int round = 0; round < 8; ++round) {
    // Steps of 60 on a small grid: many candidates within 120 of a row or
    // column, many equal lengths, some pins on the same point.
    const int size = std::uniform_int_distribution<int>(0, 300)(rng);
    const int span = std::uniform_int_distribution<int>(3, 40)(rng);
    std::uniform_int_distribution<int> cell(0, span), mark(0, 19);
    const int layout = round % 4 == 0 ? std::uniform_int_distribution<int>(1, 4)(rng) : 0;
    std::uniform_int_distribution<int> wide(-400000, 400000), cluster(0, 3);
    std::vector<pin> pins;
    for (int i = 0; i < size; ++i) {
      int32_t x = cell(rng) * 60, y = cell(rng) * 60;
      switch (layout) {
        case 1:  // spread wide, a few aligned
          x = wide(rng) / 60 * 60, y = i % 5 ? wide(rng) : y;
          break;
        case 2:  // a few far clusters
          x += cluster(rng) * 300000, y -= cluster(rng) * 200000;
          break;
        case 3:  // one line
          y = 600;
          break;
        case 4:  // the ends of the coordinate range
          x = (i % 2 ? 2147480000 : -2147480000) + x, y = (i % 3 ? 2147480000 : -2147480000) - y;
          break;
        default:
          break;
      }
      pins.push_back({x, y, static_cast<uint16_t>(mark(rng) ? 0 : CONN_MARK),
                      static_cast<uint16_t>(mark(rng) ? 0 : CONN_MARK)});
    }
    const int32_t width = std::uniform_int_distribution<int>(0, 50)(rng);
    const std::vector<rec_view> want = take(chain_plain(list_of(pins), width));
    const std::vector<rec_view> got = take(conn_chain(list_of(pins), width));
    ASSERT_EQ(got, want) << "seed " << GetParam() << " round " << round << " size " << size
                         << " layout " << layout;
  }
  conn_pools_exit();
  EXPECT_EQ(mem_used(), base);
}

INSTANTIATE_TEST_SUITE_P(Seeds, ConnChain, ::testing::Range(1u, 21u));

}  // namespace
