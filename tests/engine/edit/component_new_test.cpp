// The component commands of the component dialogs on the edit record:
// placing a new component (logged for back-annotation), the move to the
// right with its bound, changing names, value and texts (logged), replacing
// a shape everywhere, attributes and the glue mark; each commits with one
// mark of the design or changes nothing.
#include "engine/edit/component_new.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/db/cmp.h"
#include "engine/db/design.h"
#include "engine/db/dump.h"
#include "engine/db/nets.h"
#include "engine/db/shape.h"
#include "engine/db/shp_geom.h"
#include "engine/edit/edit_record.h"
#include "host/backlog.h"
#include "libs/rtl/basetypes.h"
#include "support/engine/board_builder.h"
#include "support/host/scripted_backend.h"
#include "support/temp_dir.h"

namespace {

using names = std::vector<std::string>;

zt::shape_spec two_pins(const char* name, int32_t half) {
  return zt::shape_spec{name, {{"1", 16, -half, 0}, {"2", 16, half, 0}}, {}, {}, {}};
}

struct ComponentNewCommands : ::testing::Test {
  zt::scripted_backend host;
  zt::TempDir dir;
  zt::board_builder b;
  void SetUp() override {
    design_path = dir.file("BOARD.ddf");
    backlog_design_path_source_set([] { return design_path; });
    b.shape(two_pins("R0805", 60)).shape(two_pins("WIDE", 120));
    b.component("R1", "R0805", 0, 0, 0, "10K").component("C1", "R0805", 600, 0);
    b.component("R2", "R0805", 0, 600);
    design_modified = 0;
    host.clear_log();
  }
  void TearDown() override { backlog_design_path_source_set(nullptr); }
  int marks() const { return host.hook_count("doc_set_modified"); }
  std::vector<backlog_entry> log() const {
    std::vector<backlog_entry> entries;
    backlog_read(backanno_log_path(design_path), &entries);
    return entries;
  }
};

TEST_F(ComponentNewCommands, NewComponentIsStoredDrawnAndLogged) {
  cmp_rec* c = cmp_new_cmd(-600, 0, find_shape("R0805"), "U5", "74HC00", -90 * 64);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(cmp_by_name("U5"), c);
  EXPECT_EQ(c->rotation, -90 * 64);
  EXPECT_EQ(marks(), 1);
  EXPECT_EQ(edit_stats_get().last_mask & (OBJ_CMP | OBJ_PAD), OBJ_CMP | OBJ_PAD);
  const auto entries = log();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].kind, 2);
  EXPECT_EQ(entries[0].texts, (names{"U5", "74HC00", "R0805"}));
  // A name the store refuses: nothing changes, nothing is logged.
  const std::string before = dump_design();
  EXPECT_EQ(cmp_new_cmd(0, -600, find_shape("R0805"), "", "", 0), nullptr);
  EXPECT_EQ(dump_design(), before);
  EXPECT_EQ(marks(), 1);
  EXPECT_EQ(log().size(), 1u);
}

TEST_F(ComponentNewCommands, FitToTheRightStopsAtTheWorkingAreasEdge) {
  const shape_rec* s = find_shape("R0805");
  int32_t x = 0;
  // On R1's pads: the first x where neither pin meets a pad.
  ASSERT_EQ(cmp_fit_right(s, 0, 0, 0, &x), 1);
  EXPECT_GT(x, 0);
  EXPECT_EQ(shp_fit_test(s, x, 0, 0, 0), 1);
  EXPECT_EQ(shp_fit_test(s, x - 1, 0, 0, 0), 0);
  // Where nothing fits before the edge the search ends instead of running on.
  x = 7;
  EXPECT_EQ(cmp_fit_right(s, WORLD_LIMIT - 10, 0, 0, &x), 0);
  EXPECT_EQ(x, 7);
}

TEST_F(ComponentNewCommands, ChangeLogsTheValueAndTheNameAndSortsTheList) {
  cmp_rec* c = cmp_by_name("R1");
  cmp_change_values v;
  v.name = "R9";
  v.value = "22K";
  v.x = c->x;
  v.y = c->y;
  v.rotation = c->rotation;
  v.name_height = 70;
  v.name_width = 50;
  v.name_thickness = 12;
  v.value_height = 40;
  v.value_width = 30;
  v.value_thickness = 25;
  ASSERT_EQ(cmp_change_cmd(c, v), 1);
  EXPECT_EQ(cmp_by_name("R9"), c);
  EXPECT_TRUE(cmp_list_check());
  EXPECT_EQ(c->name_text.line, 120);
  EXPECT_EQ(c->alias_text.line, 250);
  EXPECT_EQ(c->alias_text.height, 40);
  EXPECT_EQ(marks(), 1);
  const auto entries = log();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].kind, 5);
  EXPECT_EQ(entries[0].texts, (names{"R1", "10K", "22K"}));
  EXPECT_EQ(entries[1].kind, 4);
  EXPECT_EQ(entries[1].texts, (names{"R1", "R1", "R9"}));
  // The same values again log nothing; a refused name changes nothing.
  ASSERT_EQ(cmp_change_cmd(c, v), 1);
  EXPECT_EQ(log().size(), 2u);
  const std::string before = dump_design();
  v.name = "";
  EXPECT_EQ(cmp_change_cmd(c, v), 0);
  EXPECT_EQ(dump_design(), before);
}

TEST_F(ComponentNewCommands, ChangePositionMovesThePads) {
  cmp_rec* c = cmp_by_name("R2");
  cmp_change_values v{c->name, c->alias, -900, 600, 90 * 64, 60, 50, 10, 60, 50, 10};
  ASSERT_EQ(cmp_change_cmd(c, v), 1);
  EXPECT_EQ(c->x, -900);
  EXPECT_EQ(c->rotation, 90 * 64);
  EXPECT_NE(dump_pads().find("-900"), std::string::npos);
  EXPECT_TRUE(log().empty());
}

TEST_F(ComponentNewCommands, ShapeReplacedOnEveryComponentWithIt) {
  EXPECT_EQ(cmp_shape_replace_all_cmd(find_shape("R0805"), find_shape("WIDE")), 3);
  for (const cmp_rec* c = cmp_list; c; c = c->next) EXPECT_STREQ(c->shape->name, "WIDE");
  EXPECT_EQ(marks(), 1);
}

TEST_F(ComponentNewCommands, AttributesReplaceTheLoadedOnesAndMarkOnlyAChange) {
  cmp_rec* c = cmp_by_name("C1");
  ASSERT_EQ(cmp_atts_apply_cmd(c, {}, {{"TOL", "5%"}, {"MFR", "X"}}), 1);
  EXPECT_EQ(cmp_atts_own(c), (cmp_att_map{{"MFR", "X"}, {"TOL", "5%"}}));
  EXPECT_EQ(marks(), 1);
  // The same list again: no change, no mark.
  const cmp_att_map loaded = cmp_atts_own(c);
  EXPECT_EQ(cmp_atts_apply_cmd(c, loaded, loaded), 0);
  EXPECT_EQ(marks(), 1);
  // A removed keyword goes; a refused value changes nothing.
  EXPECT_EQ(cmp_atts_apply_cmd(c, loaded, {{"TOL", "1%"}}), 1);
  EXPECT_EQ(cmp_atts_own(c), (cmp_att_map{{"TOL", "1%"}}));
  const std::string before = dump_design();
  EXPECT_EQ(cmp_atts_apply_cmd(c, cmp_atts_own(c), {{"TOL", "a;b"}}), -1);
  EXPECT_EQ(dump_design(), before);
  EXPECT_EQ(edit_depth(), 0);
}

TEST_F(ComponentNewCommands, GlueMarkSetOrClearedOnlyWhereItChanges) {
  std::vector<cmp_rec*> two = {cmp_by_name("R1"), cmp_by_name("C1")};
  EXPECT_EQ(cmp_glue_set_cmd(two, 1), 2);
  EXPECT_NE(cmp_by_name("R1")->flags & CMP_GLUED, 0);
  EXPECT_EQ(cmp_glue_set_cmd(two, 1), 0);
  EXPECT_EQ(marks(), 1);
  EXPECT_EQ(cmp_glue_set_cmd({cmp_by_name("C1"), cmp_by_name("R2")}, 0), 1);
  EXPECT_EQ(cmp_by_name("C1")->flags & CMP_GLUED, 0);
  EXPECT_NE(cmp_by_name("R1")->flags & CMP_GLUED, 0);
  EXPECT_EQ(marks(), 2);
}

}  // namespace
