// The pad codes a shape brings into a design whose technology lacks them:
// taken from the technology records of the file the shape comes from, else
// from the built-in technology; a code that neither defines keeps the shape
// off every component, with an error naming the code. The design here has
// the sparse pad table of a loaded design (check_tech: codes 1, 2 and 240).
#include "engine/files/shape_pads.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/db/cmp.h"
#include "engine/db/design.h"
#include "engine/db/dump.h"
#include "engine/db/nets.h"
#include "engine/db/shape.h"
#include "engine/db/tech.h"
#include "engine/edit/component_new.h"
#include "engine/edit/edit_cmds.h"
#include "engine/edit/edit_record.h"
#include "engine/engine_life.h"
#include "engine/files/shplib.h"
#include "support/engine/check_boards.h"
#include "support/engine/edit_oracles.h"
#include "support/engine/scripted_engine_backend.h"
#include "support/temp_dir.h"

namespace zt {
namespace {

// A shape body in the text form: two surface pads of the code 60 apart,
// and of a second code when given.
std::string body(int code, int second = -1) {
  std::string pins = std::to_string(code) + ",0,1,-30,0,1,\n" +
                     std::to_string(second < 0 ? code : second) + ",0,1,30,0,2;\n";
  return "0 -100 60 0 50 100\n0 100 60 0 50 100\n0.0\n-60,-30,60,-30;\n" + pins + ";\n;\n";
}

bool same(const pad_code_def& a, const pad_code_def& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

pad_code_def builtin(int code) {
  pad_code_def def{};
  EXPECT_EQ(tech_builtin_pad(code, &def), 1) << code;
  return def;
}

bool shown(const std::vector<std::string>& texts, const std::string& part) {
  for (const std::string& t : texts)
    if (t.find(part) != std::string::npos) return true;
  return false;
}

class ShapePadCodes : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_start();
    design_new();
    b = check_tech();
    lib_folder = dir.path().string();
    ASSERT_EQ(net_new("A", 0), 0u);
    // A trace of net A through the place where the parts go.
    b.on(1).net(0).code(1).seg(-300, 0, 300, 0);
  }
  void TearDown() override { engine_exit(0); }

  scripted_engine_backend ui;
  TempDir dir;
  board_builder b;
};

// The complaint: a library part placed into such a design had pads nothing
// drew and no check saw. Its codes come with it now (the shipped library's
// are the built-in technology's), and the check finds its pads on the
// trace of another net.
TEST_F(ShapePadCodes, ALibraryShapeBringsItsCodesAndTheCheckSeesItsPads) {
  const std::string lib = dir.write("parts.LIB", "*S SO2\n" + body(53));
  ASSERT_FALSE(pad_code_defined(53));
  const drc_findings before = drc_findings_now(dir.path().string());
  ASSERT_EQ(shp_load(lib.c_str(), "SO2"), 0);
  EXPECT_TRUE(pad_code_defined(53));
  EXPECT_TRUE(same(pad_code_get(53), builtin(53)));
  EXPECT_TRUE(shown(ui.status_texts(), "Pad codes taken into the design: 53"));
  ASSERT_NE(cmp_new_cmd(0, 0, find_shape("SO2"), "U1", "", 0), nullptr);
  const std::string found = new_violations(before, drc_findings_now(dir.path().string()));
  EXPECT_NE(found, "") << "the pads on the trace of net A";
  EXPECT_TRUE(ui.warnings().empty());
}

// A design file (Shapes > Copy or Create component from a design file)
// gives its own sizes; a code it lacks comes from the built-in technology;
// codes the design has keep the design's sizes.
TEST_F(ShapePadCodes, ADesignFileGivesItsOwnSizes) {
  const std::string src = dir.write(
      "source.ddf",
      "*P SOURCE 4 80\n"
      "*T0 53,11,12,22,3,6,0,0,0,0\n*T1 53,13,14,24,4,7,0,0,0,0\n*T2 53,15,16,26,5,8,0,0,0,0\n"
      "*TD 53,0\n*T1 2,99,99,99,9,9,0,0,0,0\n*S SO2\n" +
          body(53, 54) + "*S MIX\n" + body(2, 53));
  const pad_code_def smd = pad_code_get(SMD);
  ASSERT_EQ(shp_load(src.c_str(), "SO2"), 0);
  const pad_code_def got = pad_code_get(53);
  EXPECT_EQ(got.group[PAD_GROUP_INNER].x1, 11);
  EXPECT_EQ(got.group[PAD_GROUP_TOP].y, 24);
  EXPECT_EQ(got.group[PAD_GROUP_BOTTOM].clearance, 8);
  EXPECT_EQ(got.diameter, 0);
  EXPECT_TRUE(same(pad_code_get(54), builtin(54)));
  ASSERT_EQ(shp_load(src.c_str(), "MIX"), 0);
  EXPECT_TRUE(same(pad_code_get(SMD), smd)) << "a code the design defines stays";

  // Older files number the via codes from 33 and give drills as radii.
  const auto old = file_pad_codes(
      dir.write("old.ddf", "*P OLD 4 0\n*T1 33,20,20,40,20,6\n*TD 33,14\n*TD 5,9\n").c_str());
  ASSERT_EQ(old.count(240), 1u);
  EXPECT_EQ(old.at(240).group[PAD_GROUP_TOP].x1, 20);
  EXPECT_EQ(old.at(240).diameter, 28);
  EXPECT_EQ(old.at(5).diameter, 18) << "a drill alone defines a code";
  EXPECT_TRUE(file_pad_codes(dir.file("missing.ddf").c_str()).empty());
}

// A code that neither the file nor the built-in technology defines: the
// shape is in memory, but no command gives it to a component; the error
// names the shape and the code, and the design is as before.
TEST_F(ShapePadCodes, ACodeNothingDefinesKeepsTheShapeOffComponents) {
  const std::string lib = dir.write("parts.LIB", "*S ODD\n" + body(120));
  b.shape({"P2", {{"1", TH, -30, 200}, {"2", TH, 30, 200}}, {}, {}, {}});
  b.component("R1", "P2", 0, 600);
  ASSERT_EQ(shp_load(lib.c_str(), "ODD"), 0);
  shape_rec* odd = find_shape("ODD");
  ASSERT_NE(odd, nullptr);
  EXPECT_EQ(shape_pad_codes_undefined(odd), std::vector<int>{120});
  const std::string before = dump_design();
  const int marks = ui.hook_count("doc_set_modified");

  EXPECT_EQ(cmp_new_cmd(0, 0, odd, "U1", "", 0), nullptr);
  cmp_rec* r1 = cmp_by_name("R1");
  EXPECT_EQ(cmp_shape_change_near_cmd(r1, odd), -1);
  EXPECT_EQ(cmp_shape_change_cmd(r1, odd, 0, 0), -1);
  EXPECT_EQ(cmp_shape_replace_all_cmd(find_shape("P2"), odd), 0);
  EXPECT_EQ(dump_design(), before);
  EXPECT_EQ(ui.hook_count("doc_set_modified"), marks);
  ASSERT_EQ(ui.warnings().size(), 4u);
  EXPECT_EQ(ui.warnings()[0], "Shape ODD: pad codes 120 are not defined in the design");
}

// A shape already in memory (from the design itself) takes what the
// built-in technology defines when it is placed, on the command's record:
// a placement that fails takes nothing.
TEST_F(ShapePadCodes, AShapeInMemoryTakesBuiltInCodesOnTheCommandsRecord) {
  b.shape({"SO2", {{"1", 53, -30, 0}, {"2", 61, 30, 0}}, {}, {}, {}});
  shape_rec* so2 = find_shape("SO2");
  EXPECT_EQ(shape_pad_codes(so2), (std::vector<int>{53, 61}));
  const std::string before = dump_design();
  EXPECT_EQ(cmp_new_cmd(0, 900, so2, "", "", 0), nullptr) << "a refused name";
  EXPECT_FALSE(pad_code_defined(53));
  EXPECT_EQ(dump_design(), before);

  ASSERT_NE(cmp_new_cmd(0, 900, so2, "U1", "", 0), nullptr);
  EXPECT_TRUE(same(pad_code_get(53), builtin(53)));
  EXPECT_TRUE(same(pad_code_get(61), builtin(61)));
  EXPECT_TRUE(shape_pad_codes_undefined(so2).empty());
  EXPECT_EQ(pad_codes_text({53, 61}), "53, 61");
}

}  // namespace
}  // namespace zt
