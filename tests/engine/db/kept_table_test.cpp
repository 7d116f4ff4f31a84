#include "engine/db/kept_table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <tuple>

namespace {

struct key {
  uint64_t a, b;
  bool flag;
  bool operator==(const key&) const = default;
  bool operator<(const key& o) const { return std::tie(a, b, flag) < std::tie(o.a, o.b, o.flag); }
};

// Hashes that leave the low bits alike (aligned addresses) or give every
// key the same value: the table must still tell the keys apart.
struct address_hash {
  size_t operator()(const key& k) const { return (k.a << 4) ^ (k.b << 8) ^ k.flag; }
};
struct constant_hash {
  size_t operator()(const key&) const { return 42; }
};
// A few home slots, so that runs of different homes meet and interleave.
struct few_homes_hash {
  size_t operator()(const key& k) const { return k.a % 5; }
};

// Random keys, each found or inserted; with erasing, about every second key
// found is erased after it was found.
template <class Hash>
void agrees_with_a_map(int keys, unsigned seed, bool erasing = false) {
  kept_table<key, int32_t, Hash> table;
  std::map<key, int32_t> want;
  std::mt19937_64 rng(seed);
  // Few distinct parts, so that keys differing only in the flag or in one
  // part come up again and again.
  std::uniform_int_distribution<uint64_t> part(0, 40);
  for (int i = 0; i < keys; ++i) {
    const key k{part(rng), part(rng), (rng() & 1) != 0};
    const int32_t* kept = table.find(k);
    const auto it = want.find(k);
    ASSERT_EQ(kept != nullptr, it != want.end()) << "key " << i;
    if (kept) {
      ASSERT_EQ(*kept, it->second);
      if (erasing && (rng() & 1) != 0) {
        table.erase(k);
        want.erase(it);
        ASSERT_EQ(table.find(k), nullptr) << "key " << i;
      }
      continue;
    }
    EXPECT_EQ(table.insert(k, i), i);
    want.emplace(k, i);
  }
  EXPECT_EQ(table.size(), want.size());
  // Every value is still there after the growths that moved it.
  for (const auto& [k, v] : want) {
    const int32_t* kept = table.find(k);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(*kept, v);
  }
  table.clear();
  EXPECT_EQ(table.size(), 0u);
  for (const auto& [k, v] : want) EXPECT_EQ(table.find(k), nullptr);
  // Usable again after clearing.
  const key k{1, 2, true};
  table.insert(k, 7);
  ASSERT_NE(table.find(k), nullptr);
  EXPECT_EQ(*table.find(k), 7);
}

TEST(KeptTable, FindsWhatWasInsertedThroughGrowthAndCollisions) {
  agrees_with_a_map<address_hash>(20000, 1);  // grows past 1024 slots several times
  agrees_with_a_map<constant_hash>(600, 2);   // every key probes from the same slot
}

TEST(KeptTable, ErasingKeepsEveryOtherKeyReachable) {
  agrees_with_a_map<address_hash>(20000, 3, true);
  agrees_with_a_map<constant_hash>(600, 4, true);
  agrees_with_a_map<few_homes_hash>(3000, 5, true);
}

TEST(KeptTable, AnEmptyTableFindsNothing) {
  kept_table<key, int32_t, address_hash> table;
  EXPECT_EQ(table.find(key{0, 0, false}), nullptr);
  table.erase(key{0, 0, false});
  table.clear();
  EXPECT_EQ(table.find(key{0, 0, false}), nullptr);
}

}  // namespace
