// The commands of today on the edit record: each commits with one mark of
// the design and the mask of what it touched, or rolls back to the dump
// before when it is refused or interrupted.
#include "engine/edit/edit_cmds.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/db/cmp.h"
#include "engine/db/design.h"
#include "engine/db/dump.h"
#include "engine/db/nets.h"
#include "engine/db/pads.h"
#include "engine/db/shape.h"
#include "engine/db/tech.h"
#include "engine/edit/edit_record.h"
#include "engine/engine_life.h"
#include "engine/files/net_import.h"
#include "engine/files/placement.h"
#include "engine/files/shplib.h"
#include "engine/files/tech_file.h"
#include "libs/pelib/msgcat.h"
#include "support/engine/board_builder.h"
#include "support/host/scripted_backend.h"
#include "support/temp_dir.h"

namespace {

zt::shape_spec two_pins(const char* name, int32_t half) {
  return zt::shape_spec{name, {{"1", 16, -half, 0}, {"2", 16, half, 0}}, {}, {}, {}};
}

// Four two-pin components R1, C1, R2, C2 (net A on R1's first pin) and a
// wide shape whose pins land on the neighbour's pads.
struct EditCommands : ::testing::Test {
  zt::scripted_backend host;
  zt::TempDir dir;
  zt::board_builder b;
  void SetUp() override {
    design_path = dir.file("BOARD.ddf");
    ASSERT_EQ(net_new("A", 1), 0u);
    b.shape(two_pins("R0805", 60)).shape(two_pins("WIDE", 120)).shape(two_pins("CLASH", 300));
    b.component("R1", "R0805", 0, 0)
        .component("C1", "R0805", 600, 0)
        .component("R2", "R0805", 0, 600)
        .component("C2", "R0805", 600, 600);
    b.pin_net("R1", 0, 0);
    design_modified = 0;
    conn_dirty = 0;
    host.clear_log();
  }
  int marks() const { return host.hook_count("doc_set_modified"); }
};

TEST_F(EditCommands, ShapeChangeCommitsOrRollsBack) {
  const std::string before = dump_design();
  // CLASH's second pin lands on C1's first pad: refused, nothing changed.
  EXPECT_EQ(cmp_shape_change_cmd(cmp_by_name("R1"), find_shape("CLASH"), 240, 0), -1);
  EXPECT_TRUE(dump_design() == before);
  EXPECT_EQ(design_modified, 0);
  EXPECT_EQ(marks(), 0);
  EXPECT_EQ(edit_depth(), 0);

  EXPECT_EQ(cmp_shape_change_cmd(cmp_by_name("R1"), find_shape("WIDE"), 0, 0), 0);
  EXPECT_NE(dump_design(), before);
  EXPECT_STREQ(cmp_by_name("R1")->shape->name, "WIDE");
  EXPECT_EQ(marks(), 1);
  EXPECT_EQ(edit_stats_get().last_mask & (OBJ_CMP | OBJ_PAD | OBJ_NET),
            OBJ_CMP | OBJ_PAD | OBJ_NET);
  EXPECT_EQ(conn_dirty, 1);

  const std::string wide = dump_design();
  EXPECT_EQ(cmp_shape_change_near_cmd(cmp_by_name("C2"), find_shape("WIDE")), 0);
  EXPECT_NE(dump_design(), wide);
  EXPECT_EQ(marks(), 2);
}

TEST_F(EditCommands, TextSizesMarkOnce) {
  cmp_text_size_cmd(80, 60, 12);
  EXPECT_EQ(cmp_by_name("C2")->name_text.height, 80);
  EXPECT_EQ(marks(), 1);
  EXPECT_EQ(edit_stats_get().last_mask, OBJ_CMP);
  EXPECT_EQ(conn_dirty, 1) << "components count for the connection lists";
}

TEST_F(EditCommands, NetImportCommitsOrRollsBackWhenInterrupted) {
  const std::string before = dump_design();
  const std::string path = dir.write("in.net", "*N1\nR1-1 C1-1 \n*N2\nR2-2 C2-2 \n");
  host.file(path).choose(1);
  host.abort(1);
  EXPECT_EQ(net_import_cmd(1), 1);
  EXPECT_TRUE(net_import_last.interrupted);
  EXPECT_TRUE(dump_design() == before) << "an interrupted import leaves the nets as they were";
  EXPECT_EQ(marks(), 0);

  host.yes().choose(1);  // "read the netlist again?"
  EXPECT_EQ(net_import_cmd(1), 1);
  EXPECT_FALSE(net_import_last.interrupted);
  EXPECT_NE(dump_nets().find("\"N2\""), std::string::npos);
  EXPECT_EQ(marks(), 1);
  EXPECT_EQ(edit_stats_get().last_mask & (OBJ_NET | OBJ_PAD), OBJ_NET | OBJ_PAD);
  EXPECT_EQ(conn_dirty, 1);
  EXPECT_TRUE(host.finished());
}

// A netlist with a refused record, or a file that is no netlist, changes
// nothing and marks nothing.
TEST_F(EditCommands, ARefusedNetlistChangesAndMarksNothing) {
  const std::string before = dump_design();
  const char* const texts[] = {"SWAP=x\n*N1\nR1-1 C1-1 \n", "*VERSION 4 80\nR1,1K,R0805,0,0,0,;\n"};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(texts[i]);
    const std::string path = dir.write("in.net", texts[i]);
    if (i == 0)
      host.file(path).choose(1);
    else
      host.yes().choose(1);  // "read the netlist again?"
    EXPECT_EQ(net_import_cmd(1), 1);
    EXPECT_TRUE(net_import_last.refused);
    EXPECT_TRUE(dump_design() == before);
    EXPECT_EQ(marks(), 0);
    EXPECT_EQ(edit_depth(), 0);
  }
  EXPECT_TRUE(host.finished());
}

// A technology file whose reading ends early (a bad record) is not loaded
// in part: the tables stay as they were and nothing is marked.
TEST_F(EditCommands, ATechnologyFileWithABadRecordLoadsNothing) {
  const std::string path = dir.write("rules.tec", "*T 1,900,800\n*T 2,abc,5\n*T 3,700,600\n");
  tech_file_register();
  const std::string before = dump_tech();
  host.file(path);
  EXPECT_EQ(tech_load_cmd(-1), 1);
  EXPECT_TRUE(dump_tech() == before);
  EXPECT_EQ(marks(), 0);
  EXPECT_EQ(host.warnings().size(), 1u);
}

TEST_F(EditCommands, TechnologyLoadMarksOnce) {
  const std::string path = dir.write("rules.tec", "*T 1,900,800\n");
  tech_file_register();
  host.file(path);
  EXPECT_EQ(tech_load_cmd(TECH_PART_TRACE), 1);
  EXPECT_EQ(trc_code_width(1), 900);
  EXPECT_EQ(marks(), 1);
  EXPECT_EQ(edit_stats_get().last_mask & OBJ_TRC, OBJ_TRC);
  // A cancelled choice changes nothing and marks nothing.
  host.file_cancel();
  EXPECT_EQ(tech_load_cmd(-1), 1);
  EXPECT_EQ(marks(), 1);
  EXPECT_TRUE(host.finished());
}

TEST_F(EditCommands, TechnologyTablesRollBack) {
  const std::string path = dir.write("rules.tec", "*T 1,900,800\n*C 7\n");
  const std::string before = dump_tech();
  edit_begin();
  tech_read_part(path.c_str(), TECH_PART_TRACE);
  tech_read_part(dir.write("drill.tec", "*C 7\n").c_str(), TECH_PART_DRILL);
  EXPECT_NE(dump_tech(), before);
  edit_rollback();
  EXPECT_TRUE(dump_tech() == before) << "the tables are back";
  EXPECT_EQ(design_modified, 0);
}

TEST_F(EditCommands, PlacementImportMarksOnce) {
  lib_folder = dir.path().string();
  dir.write("text.LIB", zt::test_data_text("import/text.LIB"));
  lib_slot_set(0, "TEXT");
  shplib_register();
  message_file_open(message_file_path.c_str());
  error_file_open(error_file_path.c_str());
  const std::string path = dir.write("job.plc", "*VERSION 4 80\nR1,1K,R0805,0,0,0,;\n");
  host.file(path).no();
  EXPECT_EQ(placement_import_cmd(), 1);
  EXPECT_STREQ(cmp_by_name("R1")->alias, "1K");
  EXPECT_EQ(marks(), 1);
  EXPECT_EQ(edit_stats_get().last_mask & OBJ_CMP, OBJ_CMP);
  EXPECT_EQ(edit_depth(), 0);
}

}  // namespace
