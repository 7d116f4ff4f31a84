// Component renumbering: the order from each start corner and direction,
// prefix groups with leading zeros, names left alone, new names that
// components outside the mask hold, the back-annotation entries, the sorted
// component list after the relink, the roll-back and the screen.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>
#include <vector>

#include "engine/db/cmp.h"
#include "engine/db/design.h"
#include "engine/db/dump.h"
#include "engine/db/shape.h"
#include "engine/edit/component_edit.h"
#include "engine/edit/edit_record.h"
#include "engine/engine_life.h"
#include "host/backlog.h"
#include "support/engine/board_builder.h"
#include "support/engine/check_boards.h"
#include "support/engine/screen_check.h"
#include "support/engine/scripted_engine_backend.h"
#include "support/temp_dir.h"

namespace zt {
namespace {

using names = std::vector<std::string>;

class Renumber : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_start();
    design_new();
    b = check_tech();
    grid_size = 100;
    // A square part 100 wide with two through-hole pins.
    b.shape({"SQ",
             {{"1", TH, -30, 0}, {"2", TH, 30, 0}},
             {{-50, -50}, {50, -50}, {50, 50}, {-50, 50}, {-50, -50}},
             {},
             {}});
    ui.set_view_mapping(-1200, -1200, 1000);
  }
  void TearDown() override {
    backlog_design_path_source_set(nullptr);
    design_path.clear();
    engine_exit(0);
  }

  void place(const char* name, int32_t x, int32_t y) { b.component(name, "SQ", x, y); }

  // The names of the components at the points, in the order given.
  static names at(const std::vector<pt>& points) {
    names out;
    for (const pt& p : points) {
      std::string found = "?";
      for (const cmp_rec* c = cmp_list; c; c = c->next)
        if (c->x == p.x && c->y == p.y) found = c->name;
      out.push_back(found);
    }
    return out;
  }

  // The pad dump with the component names left out.
  static std::string pads_without_names() {
    return std::regex_replace(dump_pads(), std::regex("cmp=[^ ]*"), "cmp");
  }

  static names list() {
    names out;
    for (const cmp_rec* c = cmp_list; c; c = c->next) out.push_back(c->name);
    return out;
  }

  // The list is in name order with its tail right, also after one more
  // component goes in.
  void expect_list_sound() {
    EXPECT_TRUE(cmp_list_check());
    ASSERT_NE(cmp_new_from_shape(5000, 5000, find_shape("SQ"), "R15", "", 0, 0), nullptr);
    EXPECT_TRUE(cmp_list_check());
    ASSERT_NE(cmp_new_from_shape(5400, 5000, find_shape("SQ"), "ZZ1", "", 0, 0), nullptr);
    EXPECT_TRUE(cmp_list_check());
    EXPECT_STREQ(cmp_last->name, "ZZ1");
  }

  scripted_engine_backend ui;
  board_builder b;
  TempDir dir;
};

TEST_F(Renumber, ThreePartsFromTheUpperAndTheLowerLeftCorner) {
  const std::vector<pt> where = {{0, 0}, {1000, 0}, {500, 2000}};
  struct row {
    int corner;
    names expected;  // the names at `where`
  } rows[] = {{0, {"R2", "R3", "R1"}}, {1, {"R1", "R2", "R3"}}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.corner);
    cmp_delete_all();
    place("R5", 0, 0);
    place("R3", 1000, 0);
    place("R9", 500, 2000);
    ui.paint();
    const std::string before = pads_without_names();
    EXPECT_EQ(cmp_renumber("R*", 0, r.corner), 1);
    EXPECT_EQ(screen_check(ui), "");
    EXPECT_EQ(pads_without_names(), before);  // the parts and pads stay where they are
    EXPECT_EQ(at(where), r.expected);
    EXPECT_EQ(list(), (names{"R1", "R2", "R3"}));
    expect_list_sound();
  }
}

TEST_F(Renumber, RowsAndColumnsFromEachCorner) {
  // Three rows (y 0, 1000, 2000) and three columns (x 0, 500, 1000).
  const std::vector<pt> where = {{0, 0}, {1000, 0}, {0, 1000}, {500, 2000}};
  struct row {
    int direction, corner;
    names expected;
  } rows[] = {
      {0, 0, {"R3", "R4", "R2", "R1"}}, {0, 1, {"R1", "R2", "R3", "R4"}},
      {0, 2, {"R4", "R3", "R2", "R1"}}, {0, 3, {"R2", "R1", "R3", "R4"}},
      {1, 0, {"R2", "R4", "R1", "R3"}}, {1, 1, {"R1", "R4", "R2", "R3"}},
      {1, 2, {"R4", "R1", "R3", "R2"}}, {1, 3, {"R3", "R1", "R4", "R2"}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::to_string(r.direction) + "/" + std::to_string(r.corner));
    cmp_delete_all();
    place("R5", 0, 0);
    place("R3", 1000, 0);
    place("R7", 0, 1000);
    place("R9", 500, 2000);
    ui.paint();
    cmp_renumber("R*", r.direction, r.corner);
    EXPECT_EQ(screen_check(ui), "");
    EXPECT_EQ(at(where), r.expected);
    expect_list_sound();
  }
}

TEST_F(Renumber, PrefixGroupsLeadingZerosAndNamesWithoutDigits) {
  place("R02", 0, 0);
  place("R01", 1000, 0);
  place("R10", 2000, 0);
  place("C7", 3000, 0);
  place("C4", 4000, 0);
  place("JUMPER", 5000, 0);
  place("X3", 6000, 0);
  cmp_renumber("*", 0, 1);
  EXPECT_EQ(at({{0, 0}, {1000, 0}, {2000, 0}, {3000, 0}, {4000, 0}, {5000, 0}, {6000, 0}}),
            (names{"R01", "R02", "R1", "C1", "C2", "JUMPER", "X1"}));
  expect_list_sound();

  // The mask picks: only the C group is numbered again, from the right.
  cmp_renumber("C*", 0, 3);
  EXPECT_EQ(at({{3000, 0}, {4000, 0}, {2000, 0}}), (names{"C2", "C1", "R1"}));
}

TEST_F(Renumber, NumbersHeldOutsideTheMaskAreSkipped) {
  place("R1", 0, 3000);
  place("R2", 1000, 3000);
  place("R12", 0, 0);
  place("R10", 1000, 0);
  place("R11", 2000, 0);
  // "R1?" leaves R1 and R2 out: R1 and R2 are not given again.
  cmp_renumber("R1?", 0, 1);
  EXPECT_EQ(at({{0, 3000}, {1000, 3000}, {0, 0}, {1000, 0}, {2000, 0}}),
            (names{"R1", "R2", "R3", "R4", "R5"}));
  // Two parts at one corner: the second keeps its name, and its number is
  // not given to the other.
  cmp_delete_all();
  place("U1", 0, 0);
  place("U2", 0, 0);  // U1's corner: keeps its name
  place("U5", 2000, 0);
  cmp_renumber("U*", 0, 1);
  EXPECT_EQ(list(), (names{"U1", "U2", "U3"}));
  expect_list_sound();
}

TEST_F(Renumber, EveryRenumberedPartIsLoggedOnce) {
  design_path = dir.file("board.ddf");
  backlog_design_path_source_set([] { return design_path; });
  place("R1", 0, 0);
  place("R7", 1000, 0);
  place("C1", 0, 1000);
  cmp_renumber("R*", 0, 1);
  std::vector<backlog_entry> entries;
  ASSERT_EQ(backlog_read(backanno_log_path(design_path), &entries), 0);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].kind, 14);
  EXPECT_EQ(entries[0].texts, (names{"R1", "R1", "R1"}));  // unchanged, logged all the same
  EXPECT_EQ(entries[1].kind, 14);
  EXPECT_EQ(entries[1].texts, (names{"R7", "R7", "R2"}));
}

TEST_F(Renumber, ARollBackRestoresNamesAndOrder) {
  place("R5", 0, 0);
  place("R3", 1000, 0);
  place("R9", 500, 2000);
  place("U1", 0, 4000);
  const std::string before = dump_design();
  edit_begin();
  cmp_renumber("R*", 0, 0);
  EXPECT_NE(dump_design(), before);
  edit_rollback();
  EXPECT_EQ(dump_design(), before);
  EXPECT_EQ(list(), (names{"R3", "R5", "R9", "U1"}));
  expect_list_sound();
}

TEST_F(Renumber, CommitsOnceAndTheNamesOnTheScreenFollow) {
  place("R5", 0, 0);
  place("R3", 1000, 0);
  place("R9", 500, 2000);
  ui.paint();
  const uint64_t marks = edit_stats_get().marks;
  cmp_renumber("R*", 0, 0);
  EXPECT_EQ(edit_stats_get().marks, marks + 1);
  EXPECT_EQ(edit_depth(), 0);
  EXPECT_EQ(screen_check(ui), "");
  // Nothing matches: nothing changes.
  const std::string before = dump_design();
  cmp_renumber("Q*", 0, 0);
  EXPECT_EQ(dump_design(), before);
}

}  // namespace
}  // namespace zt
