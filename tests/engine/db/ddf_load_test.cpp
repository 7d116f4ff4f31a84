/*
 * Exercises the DDF loader from the outside: a test writes text to a temporary file, loads it and
 * compares the result code, the global design state and text dumps with what is expected. The
 * loader takes no arguments; it finds its input through the global design_path and fills global
 * lists, so one load's results must be checked before the next load replaces them. Input comes
 * from stored fixtures, from ddf_generate, which writes a design in a requested file version, or
 * from short records appended to a known header. Dumps are compared whole, or as line differences
 * in both directions where just a few lines should change.
 */
#include "engine/db/ddf_load.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/db/cmp.h"
#include "engine/db/ddf_records.h"
#include "engine/db/design.h"
#include "engine/db/dump.h"
#include "engine/db/engine_life.h"
#include "engine/db/layers.h"
#include "engine/db/nets.h"
#include "engine/db/pads.h"
#include "engine/db/tech.h"
#include "engine/db/text.h"
#include "engine/db/trc.h"
#include "libs/graph/geom.h"
#include "libs/pelib/msgcat.h"
#include "libs/rtl/basetypes.h"
#include "support/engine/board_builder.h"
#include "support/engine/ddf_gen.h"
#include "support/host/scripted_backend.h"
#include "support/temp_dir.h"

namespace {

// The engine keeps its state in globals, so a test gets its own start and exit. Within one test
// that state and the host's log carry over from load to load, which is why the loops below clear
// the log or set values again.
struct DdfLoad : ::testing::Test {
  zt::scripted_backend host;
  zt::TempDir dir;
  void SetUp() override { engine_start(); }
  void TearDown() override { engine_exit(0); }

  // Returns the loader's result code: 0 for success, negative for a refused file. The path goes in
  // through design_path, which a failed load empties, so it is set anew on each call.
  int load_text(const std::string& text, const char* name = "BOARD.ddf") {
    design_path = dir.write(name, text);
    return ddf_load();
  }
  // The dump of the design of a new engine after design_new: what a failed
  // load must leave.
  static std::string empty_dump() {
    // This throws away the design in memory. Take the empty dump before the load under test, or
    // the result to be checked is gone.
    design_new();
    return dump_design();
  }
};

// getline drops the line feed, and a final line feed adds no empty element, so texts with and
// without one split alike.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// Lines of a that b does not hold.
std::vector<std::string> minus(const std::string& a, const std::string& b) {
  const auto lb = lines_of(b);
  const std::multiset<std::string> sb(lb.begin(), lb.end());
  std::vector<std::string> out;
  // The result keeps the order of a, so expected lists must be written in dump order. A line
  // counts as held when b has it at least once; differences in order or in the number of repeats
  // do not show.
  for (const auto& l : lines_of(a))
    if (!sb.count(l)) out.push_back(l);
  return out;
}

}  // namespace

TEST_F(DdfLoad, FixturesLoadToTheirDumps) {
  for (const char* name : {"min480", "full480"}) {
    SCOPED_TRACE(name);
    const std::string text = zt::test_data_text((std::string("designs/") + name + ".ddf").c_str());
    ASSERT_EQ(load_text(text), 0);
    EXPECT_EQ(dump_design(),
              zt::test_data_text((std::string("designs/") + name + ".dump").c_str()));
    // Loading sets a great deal of state but must not count as an edit.
    EXPECT_EQ(design_modified, 0);
    EXPECT_TRUE(host.warnings().empty());
  }
}

TEST_F(DdfLoad, LineEndsCtrlZAndAMissingFinalLineEndLoadTheSame) {
  const std::string lf = zt::test_data_text("designs/full480.ddf");
  ASSERT_EQ(load_text(lf), 0);
  const std::string expected = dump_design();
  std::string crlf;
  // A carriage return goes in before each line feed; other characters are copied as they are.
  for (char c : lf) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  // The second variant proves that reading stops at Ctrl-Z: a *Q record that was read would be
  // refused with -2, as the bad record test shows. The hex escape ends before '*' because that is
  // not a hex digit. The last variant cuts off the final character, the line feed.
  const std::string variants[] = {crlf, lf + "\x1a*Q garbage after the end\n", crlf + "\x1a",
                                  lf.substr(0, lf.size() - 1)};
  for (const std::string& v : variants) {
    ASSERT_EQ(load_text(v), 0);
    EXPECT_EQ(dump_design(), expected);
  }
}

// Header values that older versions do not carry: set to marks before a
// load, so a field that was not read shows as its mark.
void set_marks() {
  // This mark is the one seen in the version table: "VIADEF code=7" from 4.2 downwards means that
  // the file had no such field and the load left the old value standing.
  via_code_default = 7;
  // The loop variables are references, so the marks land in the arrays themselves and not in
  // copies.
  for (uint8_t& d : layer_dir) d = 9;
  for (uint32_t& n : plane_net) n = 5;
  board_ref = {1, 1};
}

// Generates the design in several versions and describes each by its line differences from the
// 4.80 dump. Marks are set before the 4.80 load too, so the baseline is made under the same
// conditions as the rows.
TEST_F(DdfLoad, VersionGates) {
  set_marks();
  ASSERT_EQ(load_text(zt::ddf_generate(4, 80)), 0);
  const std::string current = dump_design();
  struct row {
    int major, minor;
    std::vector<std::string> added;    // lines the 4.80 dump does not hold
    std::vector<std::string> removed;  // lines of the 4.80 dump not there
  };
  // Differences set in between neighbouring rows: clr turns from 11 to 15 at 4.11, the line loses
  // flag 0x80 at 4.10, th becomes 0,0 at 4.5, d becomes 0,0 at 4.3 and the via code keeps its mark
  // at 4.2. They do not just add up: at 3.50 the line has its flag again, while the vector, arc
  // and polygon are gone. Those three used trace code 2, so its use count falls from 4 to 1.
  // Adjacent string literals form one line of the dump; a comma between them would make two.
  const row rows[] = {
      {4, 79, {}, {}},
      {4, 20, {}, {}},
      {4, 16, {}, {}},
      {4, 12, {}, {}},
      {4,
       11,
       {"L2 POLY pts=(-500,-500)(500,-500)(500,500)(-500,500) fill=1 pat=3 dist=20 clr=15 th=1 "
        "net=1 code=2 flags=0x00"},
       {"L2 POLY pts=(-500,-500)(500,-500)(500,500)(-500,500) fill=1 pat=3 dist=20 clr=11 th=1 "
        "net=1 code=2 flags=0x00"}},
      {4,
       10,
       {"L1 HOR y=0 x=-600..-60 net=0 code=2 flags=0x00",
        "L2 POLY pts=(-500,-500)(500,-500)(500,500)(-500,500) fill=1 pat=3 dist=20 clr=15 th=1 "
        "net=1 code=2 flags=0x00"},
       {"L1 HOR y=0 x=-600..-60 net=0 code=2 flags=0x80",
        "L2 POLY pts=(-500,-500)(500,-500)(500,500)(-500,500) fill=1 pat=3 dist=20 clr=11 th=1 "
        "net=1 code=2 flags=0x00"}},
      {4,
       5,
       {"PADSHAPE 1/16 x1=35 x2=35 y=28 corner=14 clr=10 d=7,8 th=0,0",
        "L1 HOR y=0 x=-600..-60 net=0 code=2 flags=0x00",
        "L2 POLY pts=(-500,-500)(500,-500)(500,500)(-500,500) fill=1 pat=3 dist=20 clr=15 th=1 "
        "net=1 code=2 flags=0x00"},
       {"PADSHAPE 1/16 x1=35 x2=35 y=28 corner=14 clr=10 d=7,8 th=9,10",
        "L1 HOR y=0 x=-600..-60 net=0 code=2 flags=0x80",
        "L2 POLY pts=(-500,-500)(500,-500)(500,500)(-500,500) fill=1 pat=3 dist=20 clr=11 th=1 "
        "net=1 code=2 flags=0x00"}},
      {4,
       3,
       {"PADSHAPE 1/16 x1=35 x2=35 y=28 corner=14 clr=10 d=0,0 th=0,0",
        "L1 HOR y=0 x=-600..-60 net=0 code=2 flags=0x00",
        "L2 POLY pts=(-500,-500)(500,-500)(500,500)(-500,500) fill=1 pat=3 dist=20 clr=15 th=1 "
        "net=1 code=2 flags=0x00"},
       {"PADSHAPE 1/16 x1=35 x2=35 y=28 corner=14 clr=10 d=7,8 th=9,10",
        "L1 HOR y=0 x=-600..-60 net=0 code=2 flags=0x80",
        "L2 POLY pts=(-500,-500)(500,-500)(500,500)(-500,500) fill=1 pat=3 dist=20 clr=11 th=1 "
        "net=1 code=2 flags=0x00"}},
      {4,
       2,
       {"VIADEF code=7 shift=0 rot=0",
        "PADSHAPE 1/16 x1=35 x2=35 y=28 corner=14 clr=10 d=0,0 th=0,0",
        "L1 HOR y=0 x=-600..-60 net=0 code=2 flags=0x00",
        "L2 POLY pts=(-500,-500)(500,-500)(500,500)(-500,500) fill=1 pat=3 dist=20 clr=15 th=1 "
        "net=1 code=2 flags=0x00"},
       {"VIADEF code=240 shift=0 rot=0",
        "PADSHAPE 1/16 x1=35 x2=35 y=28 corner=14 clr=10 d=7,8 th=9,10",
        "L1 HOR y=0 x=-600..-60 net=0 code=2 flags=0x80",
        "L2 POLY pts=(-500,-500)(500,-500)(500,500)(-500,500) fill=1 pat=3 dist=20 clr=11 th=1 "
        "net=1 code=2 flags=0x00"}},
      {4,
       0,
       {"VIADEF code=7 shift=0 rot=0",
        "PADSHAPE 1/16 x1=35 x2=35 y=28 corner=14 clr=10 d=0,0 th=0,0",
        "L1 HOR y=0 x=-600..-60 net=0 code=2 flags=0x00",
        "L2 POLY pts=(-500,-500)(500,-500)(500,500)(-500,500) fill=1 pat=3 dist=20 clr=15 th=1 "
        "net=1 code=2 flags=0x00"},
       {"VIADEF code=240 shift=0 rot=0",
        "PADSHAPE 1/16 x1=35 x2=35 y=28 corner=14 clr=10 d=7,8 th=9,10",
        "L1 HOR y=0 x=-600..-60 net=0 code=2 flags=0x80",
        "L2 POLY pts=(-500,-500)(500,-500)(500,500)(-500,500) fill=1 pat=3 dist=20 clr=11 th=1 "
        "net=1 code=2 flags=0x00"}},
      {3,
       50,
       {"LAYERS 20 stack=(|+|+|+|+|+|+|+|+|+|) spans=0-19", "VIADEF code=7 shift=0 rot=0",
        "PADSHAPE 1/16 x1=35 x2=35 y=28 corner=14 clr=10 d=0,0 th=0,0", "USE 2 1",
        "PAD (-700,50) via net=0 code=240 mask=00000003 rot=0 type=32 flags=0x00",
        "TEXT (-1000,-2000) h=120 w=120 line=100 rot=0 layer=0 \"HELLO\""},
       {"LAYERS 2 stack=(|) spans=0-1", "VIADEF code=240 shift=0 rot=0",
        "PADSHAPE 1/16 x1=35 x2=35 y=28 corner=14 clr=10 d=7,8 th=9,10",
        "L1 VEC (-700,50)-(-600,0) net=0 code=2 flags=0x80",
        "L1 ARC c=(0,0) r=300 a=0..5760 net=1 code=2 flags=0x00",
        "L2 POLY pts=(-500,-500)(500,-500)(500,500)(-500,500) fill=1 pat=3 dist=20 clr=11 th=1 "
        "net=1 code=2 flags=0x00",
        "USE 2 4", "PAD (-700,50) via net=0 code=240 mask=00000003 rot=0 type=0 flags=0x00",
        "TEXT (-1000,-2000) h=120 w=90 line=100 rot=0 layer=0 \"HELLO\""}},
      {2,
       21,
       {"LAYERS 20 stack=(|+|+|+|+|+|+|+|+|+|) spans=0-19", "VIADEF code=7 shift=0 rot=0",
        "PADSHAPE 1/16 x1=35 x2=35 y=28 corner=14 clr=10 d=0,0 th=0,0", "USE 2 1",
        "PAD (-700,50) via net=0 code=240 mask=00000003 rot=0 type=32 flags=0x00",
        "TEXT (-1000,-2000) h=120 w=120 line=100 rot=0 layer=0 \"HELLO\""},
       {"LAYERS 2 stack=(|) spans=0-1", "VIADEF code=240 shift=0 rot=0",
        "PADSHAPE 1/16 x1=35 x2=35 y=28 corner=14 clr=10 d=7,8 th=9,10",
        "L1 VEC (-700,50)-(-600,0) net=0 code=2 flags=0x80",
        "L1 ARC c=(0,0) r=300 a=0..5760 net=1 code=2 flags=0x00",
        "L2 POLY pts=(-500,-500)(500,-500)(500,500)(-500,500) fill=1 pat=3 dist=20 clr=11 th=1 "
        "net=1 code=2 flags=0x00",
        "USE 2 4", "PAD (-700,50) via net=0 code=240 mask=00000003 rot=0 type=0 flags=0x00",
        "TEXT (-1000,-2000) h=120 w=90 line=100 rot=0 layer=0 \"HELLO\""}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.major << "." << r.minor);
    // The previous load has overwritten the marks, so they are set again before each row.
    set_marks();
    ASSERT_EQ(load_text(zt::ddf_generate(r.major, r.minor)), 0);
    const std::string got = dump_design();
    // Both directions are needed: the first finds new or changed lines, the second finds lines
    // that vanished. A changed line shows up in both, once with its old and once with its new
    // text.
    EXPECT_EQ(minus(got, current), r.added);
    EXPECT_EQ(minus(current, got), r.removed);
  }
}

TEST_F(DdfLoad, BadRecordsAreReportedWithFileLineAndLetterAndLeaveAnEmptyUnnamedDesign) {
  // Taken before the loop, because making it resets the design that a load has just left behind.
  const std::string empty = empty_dump();
  const std::string head = zt::test_data_text("designs/min480.ddf");  // 7 lines
  struct row {
    const char* body;  // after the header
    int result;
    int letter;
  };
  // The letter is the first one after '*', so *LV and *LP report L, and *TT and *TX report T. The
  // row with net 7 reports L and not N: the trace comes before the net records in the file, yet
  // the error still points to the trace. Result -1 belongs to the last row, where the text ends
  // before the closing ';'; a record that is complete but wrong gives -2.
  const row rows[] = {
      {"*Q 1 2 3\n", -2, 'Q'},
      {"*L 40 0\n0 60 1 0 2 0;\n", -2, 'L'},           // layer outside the stack
      {"*L 1 0\n0 60 1 0 50 0;\n", -2, 'L'},           // trace code 50
      {"*LV 1 0 0 30000 0 0 2 0\n", -2, 'L'},          // outside the working area
      {"*L 4 0\n1 60 4 0 2 0;\n", -2, 'L'},            // diagonal off the whole points
      {"*LP 1 0 0 0 2 0 1 0\n0 0 10 10;\n", -2, 'L'},  // two outline points
      {"*V 0\n0 0 300 3 0 0 0 0;\n", -2, 'V'},         // pad code 300
      {"*V 0\n0 0 240 3 0 9 0 0;\n", -2, 'V'},         // shift code 9
      {"*X 0 0 120 90 100 0 40 A\n", -2, 'X'},         // text layer 40
      {"*TT 1,-5,3\n", -2, 'T'},                       // negative width
      {"*TX 1\n", -2, 'T'},
      {"*L 1 0\n0 60 1 7 2 0;\n*N \"A 0 0 0 0 0 0 0 0;\n", -2, 'L'},  // net 7 has no record
      {"*N \"A 0 0 0 0 0 0 0 0\n", -1, 'N'},                          // cut short
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.body);
    // Without this the warnings of earlier rows would add up and the count of one below would
    // fail.
    host.clear_log();
    EXPECT_EQ(load_text(head + r.body, "BAD.ddf"), r.result);
    EXPECT_EQ(ddf_last_error.letter, r.letter);
    EXPECT_GE(ddf_last_error.line, 8);
    ASSERT_EQ(host.warnings().size(), 1u);
    const std::string shown = host.warnings()[0];
    // One warning carries both messages: the general file error and the detail with file name,
    // line and letter.
    EXPECT_NE(shown.find(error_fmt(ERR_FILE_ERROR)), std::string::npos) << shown;
    EXPECT_NE(shown.find(error_fmt(ERR_BAD_RECORD_LETTER, std::string("BAD.ddf"),
                                   ddf_last_error.line, static_cast<char>(r.letter))),
              std::string::npos)
        << shown;
    const std::string after = dump_design();
    // Comparing differences with an empty list makes a failure print just the leftover lines
    // instead of two whole dumps.
    EXPECT_EQ(minus(after, empty), std::vector<std::string>{});
    EXPECT_EQ(minus(empty, after), std::vector<std::string>{});
    EXPECT_TRUE(design_path.empty());
    EXPECT_EQ(design_modified, 0);
  }
}

TEST_F(DdfLoad, VersionsOutsideTheRangeAreRefusedWithError30) {
  // The first two lie one step outside the accepted ends, 4.80 and 2.21, which the version test
  // loads with success. The others are a higher and a lower major number and a negative minor one.
  for (const char* version : {"4 81", "2 20", "5 0", "1 99", "4 -1"}) {
    SCOPED_TRACE(version);
    host.clear_log();
    // The text holds nothing after the version line, so the version must be refused before the
    // loader asks for the rest of the header.
    EXPECT_EQ(load_text(std::string("*P TEST ") + version + "\n"), DDF_LOAD_VERSION);
    ASSERT_EQ(host.warnings().size(), 1u);
    EXPECT_NE(host.warnings()[0].find(error_fmt(ERR_DESIGN_VERSION)), std::string::npos);
    EXPECT_TRUE(design_path.empty());
  }
  // An empty file, or one without a record, is an empty design.
  EXPECT_EQ(load_text(""), 0);
  // Text without a '*' record is skipped and not treated as a bad record, so the result is success
  // with nothing loaded.
  EXPECT_EQ(load_text("no records here\n"), 0);
  EXPECT_EQ(txt_list, nullptr);
  EXPECT_EQ(tech_get(240, PAD_GROUP_TOP, TECH_X1), 0);
}

TEST_F(DdfLoad, RecentringMovesTheBoardOntoTheOriginInStepsOf120) {
  struct row {
    int32_t lo, hi, d;
  };
  // The offset is minus the midpoint, cut towards zero to a multiple of 120. For 0..4724 the
  // midpoint 2362 is 19.68 steps, cut to 19, so the offset is -2280. The third row is the first
  // after its move (0 - 3720 and 7559 - 3720) and gives 0, so a board that was moved once stays
  // put when loaded again. The last two rows show that both signs are cut alike.
  const row rows[] = {{0, 7559, -3720}, {0, 4724, -2280},    {-3720, 3839, 0},
                      {-100, 100, 0},   {1000, 1240, -1080}, {-1240, -1000, 1080}};
  for (const row& r : rows) EXPECT_EQ(ddf_center_offset(r.lo, r.hi), r.d) << r.lo << ".." << r.hi;
  // A whole file: the board, the reference point and every record move; a
  // nameless net keeps its "no pin" extent.
  ASSERT_EQ(load_text("*P MOVED 4 80\n7559,4724,0,0,60,0,1,2 (|)\n0,0\n240 0 0\n0 5 60\n" +
                      std::string(32 * 2, ' ') + "\n" +
                      "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n"
                      "65535 65535 65535 65535 65535 65535 65535 65535 65535 65535 65535 65535 "
                      "65535 65535 65535 65535 65535 65535 65535 65535 65535 65535 65535 65535 "
                      "65535 65535 65535 65535 65535 65535 65535 65535\n"
                      "*X 3720 2280 120 90 100 0 0 MID\n"
                      "*N \" 0 -60000 -60000 -60000 -60000 0 0 0;\n"),
            0);
  // The x offset is -3720 and the y offset -2280, as in the first two rows above. The upper corner
  // becomes 7559 - 3720 = 3839 and 4724 - 2280 = 2444, and the text at 3720,2280 lands on 0,0.
  EXPECT_EQ(board_min.x, -3720);
  EXPECT_EQ(board_min.y, -2280);
  EXPECT_EQ(board_max.x, 3839);
  EXPECT_EQ(board_max.y, 2444);
  EXPECT_EQ(board_ref.x, -3720);
  ASSERT_NE(txt_list, nullptr);
  EXPECT_EQ(txt_list->x, 0);
  EXPECT_EQ(txt_list->y, 0);
  ASSERT_NE(net_by_number(0), nullptr);
  // The file holds -60000 here, which means unset and is no coordinate. Adding the offset would
  // turn it into -63720, which no longer compares equal to NO_POINT.
  EXPECT_EQ(net_by_number(0)->min_x, NO_POINT);
}

TEST_F(DdfLoad, ViaCodesTypesAndTexts) {
  const std::string head = zt::test_data_text("designs/min480.ddf");
  // A via type past the spans is clamped to the last (the stack "(|)" has
  // one span); a negative one to 0.
  ASSERT_EQ(
      load_text(head + "*V 0\n0 0 240 3 0 0 5 1\n60 0 240 3 0 0 -1 0;\n*N \"A 0 0 0 0 0 0 0 0;\n"),
      0);
  // The number after *V is the x shared by the entries, and each entry starts with its y, hence
  // pads at (0,0) and (0,60). The last field of an entry is the lock, which the dump shows as 32
  // added to the type.
  std::string pads = dump_pads();
  EXPECT_NE(pads.find("PAD (0,0) via net=0 code=240 mask=00000003 rot=0 type=32"),
            std::string::npos)
      << pads;  // one span: type 0, locked
  EXPECT_NE(pads.find("PAD (0,60) via net=0 code=240 mask=00000003 rot=0 type=0"),
            std::string::npos)
      << pads;
  // Via pad codes of 4.15 files are renumbered, from 4.16 not.
  for (int minor : {15, 16}) {
    // The generated board is off centre, so the appended via has to be written in file
    // coordinates: 4320 - 3720 = 600 and 2280 - 2280 = 0. At 4.15 its code 40 becomes 247; at 4.16
    // it stays 40.
    std::string f = zt::ddf_generate(4, minor);
    f += "*V 4320\n2280 0 40 3 0 0 0 0;\n";  // (600, 0) after the offset
    ASSERT_EQ(load_text(f), 0);
    EXPECT_NE(dump_pads().find(minor == 15 ? "PAD (600,0) via net=0 code=247"
                                           : "PAD (600,0) via net=0 code=40"),
              std::string::npos)
        << dump_pads();
  }
  // An empty text does not take the next record; a long text keeps 26
  // characters; texts go to the front of the list.
  ASSERT_EQ(load_text(head + "*X 0 0 120 90 100 0 0 \n*X 60 0 120 90 100 0 0 "
                             "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234\n*X 120 0 120 90 100 0 0 B\n"),
            0);
  // Read from the front, the list is the file backwards: B, then the long text cut from 30
  // characters to 26, then the end. The empty text has no entry and shows in the counter alone.
  ASSERT_NE(txt_list, nullptr);
  EXPECT_STREQ(txt_list->text, "B");
  ASSERT_NE(txt_list->next, nullptr);
  EXPECT_STREQ(txt_list->next->text, "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  EXPECT_EQ(txt_list->next->next, nullptr);
  EXPECT_EQ(ddf_counts.texts_empty, 1);
  // A file polygon flag 0x40 (an internal state bit) is dropped.
  ASSERT_EQ(load_text(head + "*LP 1 65535 0 0 1 0 1 64\n0 0 60 0 60 60;\n"), 0);
  // The 64 that ends the *LP header is 0x40, so flags of 0x00 prove that the bit was masked out
  // while the polygon itself was accepted.
  EXPECT_NE(dump_copper().find("flags=0x00"), std::string::npos) << dump_copper();
}

TEST_F(DdfLoad, OldFormRecords) {
  EXPECT_EQ(trc_flags_old(0x14), 0x81);
  EXPECT_EQ(trc_flags_old(0x33), 255);
  EXPECT_EQ(trc_flags_old(0x02), 0x02);
  struct shift_row {
    int32_t x, y;
    int code;
  };
  // The four pairings of 40 or 50 with 10 or 20 give codes 1 to 4, and the point outside them
  // gives 0. Each element names its type because a list of bare braces gives the range loop
  // nothing to deduce a type from.
  for (const shift_row& r :
       {shift_row{40, 10, 1}, {40, 20, 2}, {50, 20, 3}, {50, 10, 4}, {60, 45, 0}})
    EXPECT_EQ(ddf_old_via_shift(r.x, r.y), r.code) << r.x << "," << r.y;
  // Old chain code without its letter; an old text with rotation field 19.
  const std::string head = "*P OLD 3 50\n7559,4724,60,0;\n";
  EXPECT_EQ(load_text(head + "*LH 1 2280\n0 60 65535 5;\n"), -2);
  ASSERT_EQ(load_text(head + "*X 3720 2280 120 100 19 T\n"), 0);
  ASSERT_NE(txt_list, nullptr);
  EXPECT_EQ(txt_list->layer, 2);
  EXPECT_EQ(txt_list->rot, ANGLE_90);
}

// A pour stored by a design tool: fill contours of thousands of points, each
// read back point for point in its order (the contours in the list's order:
// the last one read first).
TEST_F(DdfLoad, LongFillContoursKeepTheirPoints) {
  const std::string fixture = zt::test_data_text("designs/full480.ddf");
  // The polygon's points as they stand in the fixture: the outline up to ':', then one fill
  // contour up to ';'. This must match the fixture character for character, or the assertion below
  // stops the test.
  const std::string old_points =
      "-500 -500 500 -500 500 500 -500 500:-100 -100 100 -100 100 100 -100 100;";
  const size_t at = fixture.find(old_points);
  ASSERT_NE(at, std::string::npos);
  std::vector<std::vector<std::pair<int32_t, int32_t>>> contours(3);
  std::string text = "-500 -500 500 -500 500 500 -500 500";
  for (size_t c = 0; c < contours.size(); ++c) {
    // x runs from -450 to 449 and starts again every 900 points, while i / 900 lifts y by one on
    // each pass. With contour bases of -300, -100 and 100, y stays between -300 and 110, so all
    // points lie inside the outline of plus or minus 500.
    for (int32_t i = 0; i < 3000; ++i) {
      // Points on a zig-zag line, no two in a row the same.
      const int32_t x = -450 + i % 900,
                    y = static_cast<int32_t>(c) * 200 - 300 + (i % 2) * 7 + i / 900;
      contours[c].push_back({x, y});
    }
    for (const auto& [x, y] : contours[c])
      text += " " + std::to_string(x) + " " + std::to_string(y);
    // This separates the contours from one another but not the outline from the first one, as both
    // are still joined by a space. The replacement below finds that space by the first " -450 ",
    // which is safe to search for because the outline holds just 500 and -500.
    text += c + 1 < contours.size() ? ":" : ";";
  }
  // The outline ends at the first ':'; the fill contours follow.
  text.replace(text.find(" -450 "), 1, ":");
  // The new points take the place of the old ones and the rest of the fixture stays, so the
  // polygon's header and the records around it remain valid.
  ASSERT_EQ(load_text(fixture.substr(0, at) + text + fixture.substr(at + old_points.size())), 0);
  // The fixture's polygon is on layer 2, and the cast relies on this list holding polygons.
  const auto* p = static_cast<const trc_poly*>(trc_lists[2][TRC_LIST_POLY].head);
  ASSERT_NE(p, nullptr);
  std::vector<std::vector<std::pair<int32_t, int32_t>>> got;
  // The list starts with the contour read last, so inserting at the front restores file order.
  // Points within a contour are already in file order and are appended.
  for (const glist* g = p->fill; g; g = g->next) {
    std::vector<std::pair<int32_t, int32_t>> points;
    for (const gpnt* q = g->item->pnts; q; q = q->next) points.push_back({q->x, q->y});
    got.insert(got.begin(), points);
  }
  EXPECT_EQ(got, contours);
}

// Every prefix of the full fixture and every one-byte corruption of it ends
// with a valid design or an error; after an error the design is empty and
// unnamed.
TEST_F(DdfLoad, TruncatedAndCorruptedFilesNeverCrashAndFailCleanly) {
  const std::string full = zt::test_data_text("designs/full480.ddf");
  const std::string empty = empty_dump();
  // An assertion that fails in here leaves the lambda and not the test, so the loops go on with
  // the next text. The lambda must return nothing for these assertions to compile.
  auto check = [&](const std::string& text) {
    host.clear_log();
    const int r = load_text(text);
    // Any other result code fails, as does a crash, which would end the whole run.
    ASSERT_TRUE(r == 0 || r == -1 || r == -2 || r == -4) << r;
    if (r != 0) {
      const std::string after = dump_design();
      ASSERT_EQ(minus(after, empty), std::vector<std::string>{}) << text;
      ASSERT_EQ(minus(empty, after), std::vector<std::string>{}) << text;
      ASSERT_TRUE(design_path.empty());
    }
  };
  // Starts with the empty text and stops one byte short of the full file. Some prefixes are
  // complete designs in themselves, so success is allowed.
  for (size_t n = 0; n < full.size(); ++n) check(full.substr(0, n));
  const char replacements[] = {'*', '9', '-', ';', '\n', 'Q'};
  // Each position gets one replacement, picked by its index modulo 6, so position 7 gets '9'.
  // Where the file already has that character the text is unchanged and simply loads. The
  // characters include a record start, a record end, a line feed and a minus sign, so structure is
  // hit as well as values.
  for (size_t i = 0; i < full.size(); ++i) {
    std::string bad = full;
    bad[i] = replacements[i % sizeof replacements];
    check(bad);
  }
}

TEST_F(DdfLoad, ComponentRecords) {
  const std::string full = zt::test_data_text("designs/full480.ddf");
  // Keeps the header and the pad shapes up to the component R1, so the cases below can append
  // their own version of that record.
  const std::string shapes = full.substr(0, full.find("*C R1"));
  const std::string pins = "0 1\n1 1\n";
  // The alias needs its '/'; an unknown shape is refused.
  EXPECT_EQ(load_text(shapes +
                      "*C R1 10K R0805\n0,0,0,0,-100,0,50,60,100,0,100,0,50,60,100\n"
                      "-60000,-60000,0,0,0,-1.0,0\n" +
                      pins + ";\n"),
            -2);
  // The component must not stay in the list after its record was refused.
  EXPECT_EQ(cmp_list, nullptr);
  EXPECT_EQ(load_text(shapes +
                      "*C R1 /10K NOSUCH\n0,0,0,0,-100,0,50,60,100,0,100,0,50,60,100\n"
                      "-60000,-60000,0,0,0,-1.0,0\n" +
                      pins + ";\n"),
            -2);
  // Lower-case keys are stored in upper case; the longest alias keeps
  // every character.
  ASSERT_EQ(load_text(shapes +
                      "*C R1 /ABCDEFGHIJKLMNOPQRS R0805\n"
                      "0,0,0,0,-100,0,50,60,100,0,100,0,50,60,100\n"
                      "-60000,-60000,0,0,0,-1.0,0\n" +
                      pins +
                      "cost=12;\n"
                      "*N \"A 0 0 0 0 0 0 0 0;\n*N \"B 0 0 0 0 0 0 0 0;\n"),
            0);
  ASSERT_NE(cmp_list, nullptr);
  // The alias has 19 characters; losing the last one to the terminator would show here.
  EXPECT_STREQ(cmp_list->alias, "ABCDEFGHIJKLMNOPQRS");
  EXPECT_NE(dump_components().find("COST=12;"), std::string::npos) << dump_components();
  // An attribute list must not run into the next record.
  EXPECT_EQ(load_text(shapes +
                      "*C R1 /X R0805\n0,0,0,0,-100,0,50,60,100,0,100,0,50,60,100\n"
                      "-60000,-60000,0,0,0,-1.0,0\n" +
                      pins + "A=1\n*N \"A 0 0 0 0 0 0 0 0;\n"),
            -2);
}

TEST_F(DdfLoad, OlderComponentFormsAndANoPointForceEndThatSurvivesTheOffset) {
  // 4.01: no text sizes (the shape's), two floats for the placement words,
  // no real value. The board is off centre: the component moves with it,
  // the unset force end stays unset.
  std::string f = zt::ddf_generate(4, 80);
  // The shape body in the 4.01 form: both text layouts on one line.
  const std::string shape =
      "*S R0805\n0 -100 60 0 50 0 100 60 0 50\n-120,-50,\n120,50;\n"
      "16,0,1,-60,0,1,\n16,0,1,60,0,2;\n;\n";
  // What remains of the generated file in the end is the stretch from *TT up to the first *L. Its
  // 4.80 header is cut off below and a 4.1 header put in front, so the shape and component
  // appended here must be in the old form.
  f = f.substr(0, f.find("*L "));
  f += shape;
  // The component sits at 3720,2280, the amount of the offset, so it should land on the origin.
  // The pair of -60000 is its unset force end, followed by the two floats.
  f += "*C R1 /10K R0805\n3720,2280,0,0,-100,0,0,100,0\n-60000,-60000,0.5,-0.5,0\n0 1\n1 1\n*N \"A "
       "0 0 0 0 0 0 0 0;\n*N \"B 0 0 0 0 0 0 0 0;\n";
  ASSERT_EQ(
      load_text(std::string("*P T 4 1\n7559,4724,0,0,60,0,2 (|)\n0,0\n") + f.substr(f.find("*TT"))),
      0)
      << ddf_last_error.line;
  ASSERT_NE(cmp_list, nullptr);
  EXPECT_EQ(cmp_list->x, 0);
  EXPECT_EQ(cmp_list->force_x, NO_POINT);
  EXPECT_EQ(cmp_list->force_y, NO_POINT);
  // The words lie 50 to either side of 5000, which fits 5000 plus 100 times the float: 0.5 gives
  // 5050 and -0.5 gives 4950.
  EXPECT_EQ(cmp_list->place_word2, 5050);
  EXPECT_EQ(cmp_list->place_word1, 4950);
  // The old form has no field for this value, so -1.0 is what the loader fills in; the current
  // form writes the same number out.
  EXPECT_EQ(cmp_list->place_real, -1.0);
  // The component record gives no text height, so 60 comes from the first text layout of the
  // shape, "0 -100 60 0 50".
  EXPECT_EQ(cmp_list->name_text.height, 60);
}
