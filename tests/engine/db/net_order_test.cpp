// The order of nets by name: the comparison (no record and empty names
// last), the choice lines, stepping to the neighbours at both ends.
#include "engine/db/net_order.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/db/nets.h"
#include "engine/engine_life.h"
#include "libs/rtl/basetypes.h"
#include "support/host/scripted_backend.h"

namespace {

struct NetOrder : ::testing::Test {
  zt::scripted_backend host;
  void SetUp() override { engine_start(); }
  void TearDown() override { engine_exit(0); }
};

TEST_F(NetOrder, NoNets) {
  EXPECT_EQ(net_neighbour(0, 0), NO_NET);
  EXPECT_EQ(net_neighbour(0, 1), NO_NET);
  char buffer[8] = "x";
  EXPECT_EQ(net_choice_item(0, buffer, sizeof buffer), -1);
  EXPECT_STREQ(buffer, "x");
}

TEST_F(NetOrder, NamesEmptyNamesAndDeletedNets) {
  const uint32_t base = net_count;
  const uint32_t gnd = net_new("GND", 0);
  const uint32_t vcc = net_new("VCC", 0);
  const uint32_t a1 = net_new("A1", 0);
  const uint32_t gone = net_new("B", 0);
  const uint32_t unnamed = net_new("E", 0);
  const uint32_t last = net_new("C", 0);
  // A record with an empty name (as an old file may hold).
  net_by_number(unnamed)->name[0] = '\0';
  ASSERT_EQ(net_delete(gone), 1);
  ASSERT_EQ(base, 0u);

  // Named nets in byte order, then the empty names (a deleted net keeps its
  // record with an empty name) by number; a number without a record last.
  EXPECT_EQ(net_name_index(), (std::vector<uint32_t>{a1, last, gnd, vcc, gone, unnamed}));
  EXPECT_LT(net_name_order(a1, gnd), 0);
  EXPECT_GT(net_name_order(unnamed, vcc), 0);
  EXPECT_EQ(net_name_order(gone, unnamed), 0);
  EXPECT_GT(net_name_order(9999, unnamed), 0);
  EXPECT_LT(net_name_order(a1, 9999), 0);
  EXPECT_EQ(net_name_order(9998, 9999), 0);

  // Choice lines: the name at each position; none for the empty name, the
  // deleted net or past the end; a short buffer cuts the name.
  char buffer[41];
  EXPECT_EQ(net_choice_item(0, buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "A1");
  EXPECT_EQ(net_choice_item(3, buffer, sizeof buffer), 3);
  EXPECT_STREQ(buffer, "VCC");
  EXPECT_EQ(net_choice_item(2, buffer, 3), 2);
  EXPECT_STREQ(buffer, "GN");
  EXPECT_EQ(net_choice_item(4, buffer, sizeof buffer), -1);
  EXPECT_EQ(net_choice_item(5, buffer, sizeof buffer), -1);
  EXPECT_EQ(net_choice_item(6, buffer, sizeof buffer), -1);
  EXPECT_EQ(net_choice_item(-1, buffer, sizeof buffer), -1);

  // Neighbours, and the ends.
  EXPECT_EQ(net_neighbour(last, 0), a1);
  EXPECT_EQ(net_neighbour(last, 1), gnd);
  EXPECT_EQ(net_neighbour(a1, 0), NO_NET);
  EXPECT_EQ(net_neighbour(gone, 1), unnamed);
  EXPECT_EQ(net_neighbour(unnamed, 1), NO_NET);
  // A number outside the order stands after the last net.
  EXPECT_EQ(net_neighbour(9999, 0), unnamed);
  EXPECT_EQ(net_neighbour(9999, 1), NO_NET);
}

}  // namespace
