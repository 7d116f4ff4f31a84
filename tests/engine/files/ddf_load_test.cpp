#include "engine/files/ddf_load.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/db/cmp.h"
#include "engine/db/cmp_pads.h"
#include "engine/db/debuglog.h"
#include "engine/db/design.h"
#include "engine/db/dump.h"
#include "engine/db/layers.h"
#include "engine/db/nets.h"
#include "engine/db/pads.h"
#include "engine/db/tech.h"
#include "engine/db/text.h"
#include "engine/db/trc.h"
#include "engine/engine_life.h"
#include "engine/files/ddf_records.h"
#include "engine/files/ddf_write.h"
#include "libs/graph/geom.h"
#include "libs/pelib/msgcat.h"
#include "libs/rtl/basetypes.h"
#include "support/engine/board_builder.h"
#include "support/engine/ddf_gen.h"
#include "support/golden.h"
#include "support/host/scripted_backend.h"
#include "support/temp_dir.h"

namespace {

struct DdfLoad : ::testing::Test {
  zt::scripted_backend host;
  zt::TempDir dir;
  void SetUp() override { engine_start(); }
  void TearDown() override { engine_exit(0); }

  int load_text(const std::string& text, const char* name = "BOARD.ddf") {
    design_path = dir.write(name, text);
    return ddf_load();
  }
  // The dump of the design of a new engine after design_new: what a failed
  // load must leave.
  static std::string empty_dump() {
    design_new();
    return dump_design();
  }
};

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
    const std::string dump = dump_design();
    EXPECT_EQ(dump, zt::golden_text((std::string("designs/") + name + ".dump").c_str(), dump));
    EXPECT_EQ(design_modified, 0);
    EXPECT_TRUE(host.warnings().empty());
  }
}

TEST_F(DdfLoad, LineEndsCtrlZAndAMissingFinalLineEndLoadTheSame) {
  const std::string lf = zt::test_data_text("designs/full480.ddf");
  ASSERT_EQ(load_text(lf), 0);
  const std::string expected = dump_design();
  std::string crlf;
  for (char c : lf) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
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
  via_code_default = 7;
  for (uint8_t& d : layer_dir) d = 9;
  for (uint32_t& n : plane_net) n = 5;
  board_ref = {1, 1};
}

TEST_F(DdfLoad, VersionGates) {
  set_marks();
  ASSERT_EQ(load_text(zt::ddf_generate(4, 80)), 0);
  const std::string current = dump_design();
  struct row {
    int major, minor;
    std::vector<std::string> added;    // lines the 4.80 dump does not hold
    std::vector<std::string> removed;  // lines of the 4.80 dump not there
  };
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
    set_marks();
    ASSERT_EQ(load_text(zt::ddf_generate(r.major, r.minor)), 0);
    const std::string got = dump_design();
    EXPECT_EQ(minus(got, current), r.added);
    EXPECT_EQ(minus(current, got), r.removed);
  }
}

TEST_F(DdfLoad, BadRecordsAreReportedWithFileLineAndKindAndLeaveAnEmptyUnnamedDesign) {
  const std::string empty = empty_dump();
  const std::string head = zt::test_data_text("designs/min480.ddf");  // 7 lines
  struct row {
    const char* body;  // after the header
    int result;
    int letter;
    const char* kind;
  };
  const row rows[] = {
      {"*Q 1 2 3\n", -2, 'Q', "'Q'"},
      {"*L 40 0\n0 60 1 0 2 0;\n", -2, 'L', "copper"},           // layer outside the stack
      {"*L 1 0\n0 60 1 0 50 0;\n", -2, 'L', "copper"},           // trace code 50
      {"*LV 1 0 0 30000 0 0 2 0\n", -2, 'L', "copper"},          // outside the working area
      {"*LP 1 0 0 0 2 0 1 0\n0 0 10 10;\n", -2, 'L', "copper"},  // two outline points
      {"*V 0\n0 0 300 3 0 0 0 0;\n", -2, 'V', "via"},            // pad code 300
      {"*V 0\n0 0 240 3 0 9 0 0;\n", -2, 'V', "via"},            // shift code 9
      {"*X 0 0 120 90 100 0 40 A\n", -2, 'X', "text"},           // text layer 40
      {"*TT 1,-5,3\n", -2, 'T', "technology"},                   // negative width
      {"*TX 1\n", -2, 'T', "technology"},
      {"*S SQ\n0 0 60 0 40 100\n0 0 60 0 40 100\n0\n1,Y;\n;\n;\n;\n", -2, 'S', "shape"},
      {"*C R1 /X NOSUCH\n0,0,0,0,-100,0,50,60,100,0,100,0,50,60,100\n", -2, 'C',
       "component"},                                                            // no such shape
      {"*L 1 0\n0 60 1 7 2 0;\n*N \"A 0 0 0 0 0 0 0 0;\n", -2, 'L', "copper"},  // net 7: no record
      {"*N \"A 0 0 0 0 0 0 0 0\n", -1, 'N', "net"},                             // cut short
      // Pin sums beyond what their pins can add up to.
      {"*N \"A 0 0 0 0 0 -2147483648 0 1;\n", -2, 'N', "net"},
      {"*N \"A 0 0 0 0 0 0 27001 1;\n", -2, 'N', "net"},
      {"*N \"A 0 0 0 0 0 60 0 0;\n", -2, 'N', "net"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.body);
    host.clear_log();
    EXPECT_EQ(load_text(head + r.body, "BAD.ddf"), r.result);
    EXPECT_EQ(ddf_last_error.letter, r.letter);
    EXPECT_GE(ddf_last_error.line, 8);
    // One message: the file error, and under it that the file could not be
    // read, its name, the record's kind and line.
    ASSERT_EQ(host.warnings().size(), 1u);
    const std::string shown = host.warnings()[0];
    EXPECT_EQ(shown, error_fmt(ERR_FILE_ERROR) + "\n" +
                         error_fmt(ERR_DESIGN_NOT_READ, std::string("BAD.ddf"), std::string(r.kind),
                                   ddf_last_error.line));
    EXPECT_EQ(shown.rfind(error_text(ERR_FILE_ERROR), 0), 0u) << shown;
    EXPECT_NE(shown.find("\nBAD.ddf could not be read: bad "), std::string::npos) << shown;
    const std::string after = dump_design();
    EXPECT_EQ(minus(after, empty), std::vector<std::string>{});
    EXPECT_EQ(minus(empty, after), std::vector<std::string>{});
    EXPECT_TRUE(design_path.empty());
    EXPECT_EQ(design_modified, 0);
  }
  // Sums at the ends of what their pins can add up to are taken.
  EXPECT_EQ(load_text(head + "*N \"A 0 -27000 27000 0 0 -54000 54000 2;\n"), 0);
  EXPECT_NE(dump_nets().find("sum=(-54000,54000) pins=2"), std::string::npos) << dump_nets();
}

TEST_F(DdfLoad, VersionsOutsideTheRangeAreRefusedWithError30) {
  for (const char* version : {"4 81", "2 20", "5 0", "1 99", "4 -1"}) {
    SCOPED_TRACE(version);
    host.clear_log();
    EXPECT_EQ(load_text(std::string("*P TEST ") + version + "\n"), DDF_LOAD_VERSION);
    ASSERT_EQ(host.warnings().size(), 1u);
    EXPECT_NE(host.warnings()[0].find(error_fmt(ERR_DESIGN_VERSION)), std::string::npos);
    EXPECT_TRUE(design_path.empty());
  }
}

// A design file starts with its header record. Anything else (an empty file,
// a program, NUL bytes, UTF-16 text, a file starting with Ctrl-Z or with
// another record) is refused with the file's name: the design is empty and
// unnamed afterwards, so that a later Save asks for a name instead of
// writing an empty design over the file.
TEST_F(DdfLoad, FilesThatAreNoDesignsAreRefusedByName) {
  const std::string header = "*P TEST 4 80\n";
  std::string utf16 = "\xFF\xFE";
  for (char c : header) utf16 += std::string(1, c) + '\0';
  const std::string program = std::string(
                                  "\x7F"
                                  "ELF\x02\x01\x01",
                                  7) +
                              std::string(9, '\0') + "\x02\0>\0" + "*P" + std::string(40, '\0');
  struct row {
    const char* what;
    std::string text;
  };
  const row rows[] = {
      {"an empty file", ""},
      {"text without a record", "no records here\n"},
      {"a program", program},
      {"NUL bytes", std::string(300, '\0')},
      {"UTF-16 text", utf16},
      {"Ctrl-Z first", "\x1A" + header},
      {"another record first", "*X 0 0 120 90 100 0 0 HELLO\n" + header},
      {"text before the header", "design:\n" + header},
  };
  const std::string fixture = zt::test_data_text("designs/min480.ddf");
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    ASSERT_EQ(load_text(fixture, "GOOD.ddf"), 0);
    host.clear_log();
    EXPECT_EQ(load_text(r.text, "NOTDESIGN.ddf"), DDF_LOAD_BAD);
    ASSERT_EQ(host.warnings().size(), 1u);
    EXPECT_NE(
        host.warnings()[0].find(error_fmt(ERR_NOT_A_DESIGN_FILE, std::string("NOTDESIGN.ddf"))),
        std::string::npos)
        << host.warnings()[0];
    EXPECT_TRUE(design_path.empty());
    const std::string after = dump_design();
    EXPECT_EQ(after, empty_dump());
  }
  // A header with blanks and line ends before it, or in lower case, is one.
  EXPECT_EQ(load_text("\n  \r\n" + fixture), 0);
  std::string lower = fixture;
  lower[1] = 'p';
  EXPECT_EQ(load_text(lower), 0);
}

TEST_F(DdfLoad, RecentringMovesTheBoardOntoTheOriginInStepsOf120) {
  struct row {
    int32_t lo, hi, d;
  };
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
  EXPECT_EQ(board_min.x, -3720);
  EXPECT_EQ(board_min.y, -2280);
  // The file has no "BOARD" shape: the loader makes the rectangle, whose
  // vertices have even x.
  EXPECT_EQ(board_max.x, 3838);
  EXPECT_EQ(board_max.y, 2444);
  EXPECT_EQ(board_ref.x, -3720);
  ASSERT_NE(txt_list, nullptr);
  EXPECT_EQ(txt_list->x, 0);
  EXPECT_EQ(txt_list->y, 0);
  ASSERT_NE(net_by_number(0), nullptr);
  EXPECT_EQ(net_by_number(0)->pins, 0);
  EXPECT_EQ(place_score_of_net(0), 0);
}

// The net records of a file keep the pin extents, sums and counts it wrote
// only where the board was not moved; a board moved onto the origin gets
// them from the pins, since the placement aids and the score read them.
TEST_F(DdfLoad, AMovedBoardTakesItsNetExtentsFromThePins) {
  const std::string full = zt::test_data_text("designs/full480.ddf");
  const std::string header_rest =
      full.substr(full.find("240 0 0\n"), full.find("*TT") - full.find("240 0 0\n"));
  const std::string tech = full.substr(full.find("*TT"), full.find("*S BOARD") - full.find("*TT"));
  const std::string shape =
      full.substr(full.find("*S R0805"), full.find("*C R1") - full.find("*S R0805"));
  // R1 at (-900, -500) in the file, both pins on net B; the file's record of
  // B says no pin at (5, 5).
  const std::string body = tech + shape +
                           "*C R1 /10K R0805\n-900,-500,0,0,-100,0,50,60,100,0,100,0,50,60,100\n"
                           "-60000,-60000,0,0,0,-1.0,0\n1 1\n1 1\nVALUE=10K;\n"
                           "*N \"A 130 -60000 -60000 -60000 -60000 0 0 0;\n"
                           "*N \"B 130 5 5 5 5 0 0 0;\n";
  struct row {
    const char* board;  // the header's corners
    const char* ref;
    const char* net_b;  // net B as the dump gives it
  };
  const row rows[] = {
      // Off centre: moved by (120, 0), the extent from R1's pins at -840 and -720.
      {"880,1000,-1120,-1000", "-1120,-1000",
       "ext=(-840,-500)-(-720,-500) sum=(-1560,-1000) pins=2"},
      // Centred: nothing moves, and the file's record stands.
      {"1000,1000,-1000,-1000", "-1000,-1000", "ext=(5,5)-(5,5) sum=(0,0) pins=0"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.board);
    ASSERT_EQ(load_text(std::string("*P MOVED 4 80\n") + r.board + ",60,0,1,2 (|)\n" + r.ref +
                        "\n" + header_rest + body),
              0)
        << ddf_last_error.line;
    const std::string nets = dump_nets();
    EXPECT_NE(nets.find(std::string("name=\"B\" flags=0x82 ") + r.net_b), std::string::npos)
        << nets;
  }
}

TEST_F(DdfLoad, ViaCodesTypesAndTexts) {
  const std::string head = zt::test_data_text("designs/min480.ddf");
  // A via type past the spans is clamped to the last (the stack "(|)" has
  // one span); a negative one to 0.
  ASSERT_EQ(
      load_text(head + "*V 0\n0 0 240 3 0 0 5 1\n60 0 240 3 0 0 -1 0;\n*N \"A 0 0 0 0 0 0 0 0;\n"),
      0);
  std::string pads = dump_pads();
  EXPECT_NE(pads.find("PAD (0,0) via net=0 code=240 mask=00000003 rot=0 type=32"),
            std::string::npos)
      << pads;  // one span: type 0, locked
  EXPECT_NE(pads.find("PAD (0,60) via net=0 code=240 mask=00000003 rot=0 type=0"),
            std::string::npos)
      << pads;
  // Via pad codes of 4.15 files are renumbered, from 4.16 not.
  for (int minor : {15, 16}) {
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
  ASSERT_NE(txt_list, nullptr);
  EXPECT_STREQ(txt_list->text, "B");
  ASSERT_NE(txt_list->next, nullptr);
  EXPECT_STREQ(txt_list->next->text, "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  EXPECT_EQ(txt_list->next->next, nullptr);
  EXPECT_EQ(ddf_counts.texts_empty, 1);
  // A file polygon flag 0x40 (an internal state bit) is dropped.
  ASSERT_EQ(load_text(head + "*LP 1 65535 0 0 1 0 1 64\n0 0 60 0 60 60;\n"), 0);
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
  const std::string old_points =
      "-500 -500 500 -500 500 500 -500 500:-100 -100 100 -100 100 100 -100 100;";
  const size_t at = fixture.find(old_points);
  ASSERT_NE(at, std::string::npos);
  std::vector<std::vector<std::pair<int32_t, int32_t>>> contours(3);
  std::string text = "-500 -500 500 -500 500 500 -500 500";
  for (size_t c = 0; c < contours.size(); ++c) {
    for (int32_t i = 0; i < 3000; ++i) {
      // Points on a zig-zag line, no two in a row the same.
      const int32_t x = -450 + i % 900,
                    y = static_cast<int32_t>(c) * 200 - 300 + (i % 2) * 7 + i / 900;
      contours[c].push_back({x, y});
    }
    for (const auto& [x, y] : contours[c])
      text += " " + std::to_string(x) + " " + std::to_string(y);
    text += c + 1 < contours.size() ? ":" : ";";
  }
  // The outline ends at the first ':'; the fill contours follow.
  text.replace(text.find(" -450 "), 1, ":");
  ASSERT_EQ(load_text(fixture.substr(0, at) + text + fixture.substr(at + old_points.size())), 0);
  const auto* p = static_cast<const trc_poly*>(trc_lists[2][TRC_LIST_POLY].head);
  ASSERT_NE(p, nullptr);
  std::vector<std::vector<std::pair<int32_t, int32_t>>> got;
  for (const glist* g = p->fill; g; g = g->next) {
    std::vector<std::pair<int32_t, int32_t>> points;
    for (const gpnt* q = g->item->pnts; q; q = q->next) points.push_back({q->x, q->y});
    got.insert(got.begin(), points);
  }
  EXPECT_EQ(got, contours);
}

// Contours whose points repeat: each point equal to the one before it in
// its contour goes, as a polygon made of the points drops it (poly_new);
// the first point of a contour that repeats the last of the contour before
// it, and a last point equal to the first, stay. Runs of repeats across line
// ends and across the scanner's buffer (a long contour) included; an
// outline of fewer than three points after the repeats go is refused.
TEST_F(DdfLoad, RepeatedContourPointsGoAsThePolygonDropsThem) {
  const std::string fixture = zt::test_data_text("designs/full480.ddf");
  const std::string old_points =
      "-500 -500 500 -500 500 500 -500 500:-100 -100 100 -100 100 100 -100 100;";
  const size_t at = fixture.find(old_points);
  ASSERT_NE(at, std::string::npos);
  using contour = std::vector<std::pair<int32_t, int32_t>>;
  // The outline, then the fill contours as written.
  std::vector<contour> written = {
      {{-500, -500}, {-500, -500}, {500, -500}, {500, 500}, {500, 500}, {500, 500}, {-500, 500}},
      {{-100, -100}, {100, -100}, {100, -100}, {100, 100}, {-100, -100}},
      {{-100, -100}, {-100, -100}, {-90, -100}, {-90, -90}},
  };
  contour long_one;
  for (int32_t i = 0; i < 4000; ++i) {
    const int32_t x = -450 + (i / 3) % 900, y = 200 + (i / 3) / 900 + ((i / 3) % 2) * 5;
    long_one.push_back({x, y});
  }
  written.push_back(long_one);
  std::string text;
  for (size_t c = 0; c < written.size(); ++c) {
    for (size_t k = 0; k < written[c].size(); ++k) {
      text += std::to_string(written[c][k].first) + " " + std::to_string(written[c][k].second);
      text += k + 1 == written[c].size() ? "" : (k % 5 == 4 ? "\n" : " ");
    }
    text += c + 1 < written.size() ? ":" : ";";
  }
  // What a polygon made of each contour as written keeps.
  auto kept = [](const contour& points) {
    gpnt* list = nullptr;
    for (const auto& [x, y] : points) pnt_append(&list, x, y);
    gpoly* poly = poly_new(list);
    contour out;
    for (const gpnt* q = poly->pnts; q; q = q->next) out.push_back({q->x, q->y});
    poly_free(poly);
    pnt_free_list(&list);
    return out;
  };
  ASSERT_EQ(load_text(fixture.substr(0, at) + text + fixture.substr(at + old_points.size())), 0);
  const auto* p = static_cast<const trc_poly*>(trc_lists[2][TRC_LIST_POLY].head);
  ASSERT_NE(p, nullptr);
  std::vector<contour> got(1);
  for (const gpnt* q = p->outline->pnts; q; q = q->next) got[0].push_back({q->x, q->y});
  for (const glist* g = p->fill; g; g = g->next) {
    contour points;
    for (const gpnt* q = g->item->pnts; q; q = q->next) points.push_back({q->x, q->y});
    got.insert(got.begin() + 1, points);
  }
  std::vector<contour> expected;
  for (const contour& c : written) expected.push_back(kept(c));
  EXPECT_EQ(got, expected);
  EXPECT_EQ(got[1].back(), got[1].front()) << "a last point equal to the first stays";
  EXPECT_EQ(got[2].front(), got[1].back()) << "a contour's first point stays";
  EXPECT_LT(got[3].size(), long_one.size() / 2);

  // Four points written, two after the repeats go: no outline.
  EXPECT_EQ(load_text(fixture.substr(0, at) + "0 0 0 0 60 0 60 0;" +
                      fixture.substr(at + old_points.size())),
            -2);
}

// Every prefix of the full fixture and every one-byte corruption of it ends
// with a valid design or an error; after an error the design is empty and
// unnamed.
TEST_F(DdfLoad, TruncatedAndCorruptedFilesNeverCrashAndFailCleanly) {
  const std::string full = zt::test_data_text("designs/full480.ddf");
  const std::string empty = empty_dump();
  auto check = [&](const std::string& text) {
    host.clear_log();
    const int r = load_text(text);
    ASSERT_TRUE(r == 0 || r == -1 || r == -2 || r == -4) << r;
    if (r != 0) {
      const std::string after = dump_design();
      ASSERT_EQ(minus(after, empty), std::vector<std::string>{}) << text;
      ASSERT_EQ(minus(empty, after), std::vector<std::string>{}) << text;
      ASSERT_TRUE(design_path.empty());
    }
  };
  for (size_t n = 0; n < full.size(); ++n) check(full.substr(0, n));
  const char replacements[] = {'*', '9', '-', ';', '\n', 'Q'};
  for (size_t i = 0; i < full.size(); ++i) {
    std::string bad = full;
    bad[i] = replacements[i % sizeof replacements];
    check(bad);
  }
}

TEST_F(DdfLoad, ComponentRecords) {
  const std::string full = zt::test_data_text("designs/full480.ddf");
  const std::string shapes = full.substr(0, full.find("*C R1"));
  const std::string pins = "0 1\n1 1\n";
  // The alias needs its '/'; an unknown shape is refused.
  EXPECT_EQ(load_text(shapes +
                      "*C R1 10K R0805\n0,0,0,0,-100,0,50,60,100,0,100,0,50,60,100\n"
                      "-60000,-60000,0,0,0,-1.0,0\n" +
                      pins + ";\n"),
            -2);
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
  f = f.substr(0, f.find("*L "));
  f += shape;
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
  EXPECT_EQ(cmp_list->place_word2, 5050);
  EXPECT_EQ(cmp_list->place_word1, 4950);
  EXPECT_EQ(cmp_list->place_real, -1.0);
  EXPECT_EQ(cmp_list->name_text.height, 60);
}

namespace {

// The full fixture with one header text replaced.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// A component R2 of the fixture's shape at (1000, 0): its second line after
// x and y, its third line.
std::string component(const char* names, const char* placement, const char* words) {
  return std::string("*C R2 ") + names + " R0805\n1000,0," + placement + "\n" + words +
         "\n0 1\n1 1\n;\n";
}
const char PLACEMENT[] = "0,0,-100,0,50,60,100,0,100,0,50,60,100";
const char WORDS[] = "-60000,-60000,0,0,0,-1.0,0";

struct acceptance_row {
  const char* name;
  std::string text;                // the whole design file
  int result;                      // of ddf_load
  std::vector<std::string> lines;  // text the dump holds
  const char* note;                // text one load note holds; null: no note
};

}  // namespace

// What the loader takes and what it refuses, beyond the form of each field:
// values (a component's value, texts) hold any character but their field's
// delimiter; fields that only change how something looks are clamped or
// taken within a turn, with a note; a field kept in a byte or in 16 bits
// keeps them (D-codes, flags, codes the store holds in a byte); structural
// values (layers, codes that index tables, coordinates, net numbers, the
// unit) stay errors. Every design that loads writes back and reads back the
// same, without notes.
TEST_F(DdfLoad, WhatTheLoaderTakesAndWhatItRefuses) {
  const std::string base = zt::test_data_text("designs/full480.ddf");
  const std::string shape_head = "*S SQ\n";
  const std::string shape_tail = "0 100 60 0 50 100\n0.0\n;\n;\n;\n;\n";
  const acceptance_row rows[] = {
      // Component values (aliases).
      {"alias with a comma",
       base + component("/4,7K", PLACEMENT, WORDS),
       0,
       {"CMP R2 /4,7K shape=R0805"},
       nullptr},
      {"alias with = and ;",
       base + component("/A=B;C*D", PLACEMENT, WORDS),
       0,
       {"CMP R2 /A=B;C*D shape=R0805"},
       nullptr},
      {"alias over 19 characters",
       base + component("/ABCDEFGHIJKLMNOPQRSTUVWXY", PLACEMENT, WORDS),
       0,
       {"CMP R2 /ABCDEFGHIJKLMNOPQRS shape"},
       "value 'ABCDEFGHIJKLMNOPQRSTUVWXY' cut"},
      {"alias without its slash", base + component("10K", PLACEMENT, WORDS), -2, {}, nullptr},
      // A reference name keeps the component store's rule (no ',', ';', '='):
      // names are the keys that netlists and placement files name
      // components by, in fields those characters end.
      {"reference name with a comma",
       replaced(base + component("/X", PLACEMENT, WORDS), "*C R2 ", "*C R,2 "),
       -2,
       {},
       nullptr},
      // Component placement and texts.
      {"component rotation past a turn",
       base + component("/X", "24000,0,-100,0,50,60,100,0,100,0,50,60,100", WORDS),
       0,
       {"CMP R2 /X shape=R0805 at=(1000,0) rot=960 "},
       "rotation 24000 taken as 960"},
      {"bottom-side rotation past a turn",
       base + component("/X", "-30000,0,-100,0,50,60,100,0,100,0,50,60,100", WORDS),
       0,
       {"at=(1000,0) rot=-6960 "},
       "rotation -30000 taken as -6960"},
      {"component text size over 16 bits",
       base + component("/X", "0,0,-100,0,50,70000,100,0,100,0,50,60,100", WORDS),
       0,
       {"name=(0,-100) a=0 h=65535 w=50"},
       "name text height 70000 clamped to 65535"},
      {"component text position beyond the shape's area",
       base + component("/X", "0,99999,-100,0,50,60,100,0,100,0,50,60,100", WORDS),
       0,
       {"name=(54000,-100)"},
       "position (99999,-100) clamped to (54000,-100)"},
      {"component flags over a byte",
       base + component("/X", PLACEMENT, "-60000,-60000,0,0,0,-1.0,300"),
       0,
       {"CMP R2 /X shape=R0805 at=(1000,0) rot=0 flags=0x2c"},
       "flags 300 kept in 8 bits as 44"},
      {"placement word over 16 bits",
       base + component("/X", PLACEMENT, "-60000,-60000,70000,0,0,-1.0,0"),
       0,
       {},
       "placement word 70000"},
      // Shapes: the texts' look.
      {"shape text stroke width over a byte",
       base + shape_head + "0 -100 60 0 50 300\n" + shape_tail,
       0,
       {"name_text x 0 y -100 h 60 w 50 line 255 angle 0"},
       "stroke width 300 clamped to 255"},
      {"shape text height beyond the working area",
       base + shape_head + "0 -100 30000 0 50 100\n" + shape_tail,
       0,
       {"name_text x 0 y -100 h 27000 w 50"},
       "height 30000 clamped to 27000"},
      {"shape text angle beyond 16 bits",
       base + shape_head + "0 -100 60 70000 50 100\n" + shape_tail,
       0,
       {"name_text x 0 y -100 h 60 w 50 line 100 angle 880"},
       "angle 70000 taken as 880"},
      // Board texts.
      {"board text height over 16 bits",
       base + "*X 0 0 70000 90 100 0 0 BIG\n",
       0,
       {"TEXT (0,0) h=65535 w=90"},
       "height 70000 clamped to 65535"},
      {"board text rotation past a turn",
       base + "*X 0 0 120 90 100 30000 0 TURN\n",
       0,
       {"TEXT (0,0) h=120 w=90 line=100 rot=6960"},
       "rotation 30000 taken as 6960"},
      {"board text longer than the store",
       base + "*X 0 0 120 90 100 0 1 ABCDEFGHIJKLMNOPQRSTUVWXYZ0123\n",
       0,
       {"\"ABCDEFGHIJKLMNOPQRSTUVWXYZ\""},
       "cut to its first 26 characters"},
      {"board text on a layer outside the stack",
       base + "*X 0 0 120 90 100 0 40 A\n",
       -2,
       {},
       nullptr},
      // Technology.
      {"wave-solder direction other than H or V", base + "*TS X 3 4\n", 0, {"wave=X,3,4"}, nullptr},
      {"wave-solder direction in lower case", base + "*TS v 3 4\n", 0, {"wave=V,3,4"}, nullptr},
      {"D-codes beyond a byte",
       base + "*T1 16,35,35,28,14,10,300,8,-1,10\n",
       0,
       {"PADSHAPE 1/16 x1=35 x2=35 y=28 corner=14 clr=10 d=44,8 th=255,10"},
       "D-code 300 kept in 8 bits as 44"},
      {"pad size beyond 16 bits", base + "*T1 16,35,35,70000,14,10,0,0,0,0\n", -2, {}, nullptr},
      // Header.
      {"via rotation past a turn",
       replaced(base, "\n240 0 0\n", "\n240 0 450\n"),
       0,
       {"VIADEF code=240 shift=0 rot=90"},
       "via rotation 450 taken as 90"},
      {"negative autorouter backup time",
       replaced(base, "\n0 5 60\n", "\n0 -5 60\n"),
       0,
       {"ROUTER opts=0x00 backup=0 step=60"},
       "backup time -5 taken as 0"},
      {"resolution 0", replaced(base, ",60,0,1,2 (|)", ",60,0,0,2 (|)"), -2, {}, nullptr},
      {"resolution over 1000",
       replaced(base, ",60,0,1,2 (|)", ",60,0,2000,2 (|)"),
       -2,
       {},
       nullptr},
      {"grid beyond the working area",
       replaced(base, ",60,0,1,2 (|)", ",30000,0,1,2 (|)"),
       -2,
       {},
       nullptr},
      // Copper areas.
      {"polygon clearance over a byte",
       base + "*LP 1 1 3 20 2 300 1 0\n0 0 60 0 60 60;\n",
       -2,
       {},
       nullptr},
      {"polygon thermal code 20",
       base + "*LP 1 1 3 20 2 11 20 0\n0 0 60 0 60 60;\n",
       0,
       {"clr=11 th=20 net=1"},
       nullptr},
      {"polygon thermal code over a byte",
       base + "*LP 1 1 3 20 2 11 300 0\n0 0 60 0 60 60;\n",
       0,
       {"clr=11 th=44 net=1"},
       "thermal-relief code 300 kept in 8 bits as 44"},
      {"polygon fill pattern and distance beyond their fields",
       base + "*LP 1 1 300 70000 2 11 1 0\n0 0 60 0 60 60;\n",
       0,
       {"pat=44 dist=65535 clr=11"},
       "fill distance 70000 clamped to 65535"},
      {"polygon flags over a byte",
       base + "*LP 1 1 3 20 2 11 1 400\n0 0 60 0 60 60;\n",
       0,
       {"pts=(0,0)(60,0)(60,60) fill=0 pat=3 dist=20 clr=11 th=1 net=1 code=2 flags=0x90"},
       "polygon flags 400 kept in 8 bits as 144"},
      {"polygon of two points", base + "*LP 1 1 3 20 2 11 1 0\n0 0 60 0;\n", -2, {}, nullptr},
      // Segments and arcs.
      {"straight segments starting at one place",
       base + "*L 1 2000\n0 600 1 0 2 0\n0 1200 1 0 2 0;\n",
       0,
       {"L1 HOR y=2000 x=0..600 net=0 code=2", "L1 VEC (0,2000)-(1200,2000) net=0 code=2"},
       "kept as an any-angle segment"},
      {"a straight segment twice",
       base + "*L 1 2000\n0 600 1 0 2 0\n0 600 1 0 2 0;\n",
       0,
       {"L1 HOR y=2000 x=0..600 net=0 code=2"},
       "dropped"},
      {"diagonal ends between whole points",
       base + "*L 1 1\n0 600 4 0 2 0;\n",
       0,
       {"L1 D45 d=1 s=-1..601 (0,-1)-(301,300)"},
       "off the whole points"},
      {"arc start and sweep past a turn",
       base + "*LA 1 0 0 300 30000 30000 1 2 0\n",
       0,
       {"L1 ARC c=(0,0) r=300 a=-16080..6960"},
       "arc sweep 30000 taken as 23040"},
      {"segment flags over a byte",
       base + "*LV 1 0 0 100 100 1 2 272\n",
       0,
       {"L1 VEC (0,0)-(100,100) net=1 code=2 flags=0x10"},
       "segment flags 272 kept in 8 bits as 16"},
      {"segment on a layer outside the stack", base + "*L 40 0\n0 60 1 0 2 0;\n", -2, {}, nullptr},
      {"trace code 50", base + "*L 1 0\n0 60 1 0 50 0;\n", -2, {}, nullptr},
      {"segment outside the working area", base + "*LV 1 0 0 30000 0 0 2 0\n", -2, {}, nullptr},
      {"net without its record", base + "*L 1 3000\n0 60 1 7 2 0;\n", -2, {}, nullptr},
      // Vias.
      {"via rotation past a turn",
       base + "*V 1000\n0 1 240 3 24000 0 0 0;\n",
       0,
       {"PAD (1000,0) via net=1 code=240 mask=00000003 rot=960"},
       "via rotation 24000 taken as 960"},
      {"via pad code 300", base + "*V 1000\n0 0 300 3 0 0 0 0;\n", -2, {}, nullptr},
      {"via shift code 9", base + "*V 1000\n0 0 240 3 0 9 0 0;\n", -2, {}, nullptr},
  };
  for (const acceptance_row& r : rows) {
    SCOPED_TRACE(r.name);
    host.clear_log();
    ASSERT_EQ(load_text(r.text), r.result);
    bool noted = false;
    for (const std::string& n : ddf_load_notes()) {
      EXPECT_EQ(n.rfind("BOARD.ddf, line ", 0), 0u) << n;
      if (r.note && n.find(r.note) != std::string::npos) noted = true;
    }
    if (r.note) {
      EXPECT_TRUE(noted) << (ddf_load_notes().empty() ? "no note" : ddf_load_notes().front());
    } else {
      EXPECT_TRUE(ddf_load_notes().empty()) << ddf_load_notes().front();
    }
    if (r.result != 0) continue;
    const std::string dump = dump_design();
    for (const std::string& l : r.lines)
      EXPECT_NE(dump.find(l), std::string::npos) << l << "\n" << dump;
    // Written and read back: the same stores, no note.
    std::string written;
    ASSERT_EQ(ddf_write_text(&written), DDF_WRITE_OK) << host.warnings().size();
    ASSERT_EQ(load_text(written, "AGAIN.ddf"), 0);
    EXPECT_EQ(dump_design(), dump);
    EXPECT_TRUE(ddf_load_notes().empty());
  }
}

// The debug log of a load names each component and gives its place and
// rotation (in degrees) on the line after it, and lists the load's notes.
TEST_F(DdfLoad, DebugLogGivesEachComponentsPlaceAndRotation) {
  debug_log_set_dir(dir.path().string().c_str());
  debug_log_set(1, 1);
  const std::string base = zt::test_data_text("designs/full480.ddf");
  ASSERT_EQ(load_text(base + "*C R2 /4,7K R0805\n1200,-60,-17280,0,-100,0,50,60,100,0,100,0,50,60,"
                             "100\n-60000,-60000,0,0,0,-1.0,0\n0 1\n1 1\n;\n"
                             "*X 0 0 120 90 100 0 1 ABCDEFGHIJKLMNOPQRSTUVWXYZ0123\n"),
            0);
  debug_log_set(0, 0);
  debug_log_set_dir(nullptr);
  const std::string log = zt::TempDir::read(dir.file("DEBUG.LOG"));
  EXPECT_NE(
      log.find("\nReading Component  'R1'                   \n    x:      0  y:      0  rot:    0"),
      std::string::npos)
      << log;
  EXPECT_NE(
      log.find("\nReading Component  'R2'                   \n    x:   1200  y:    -60  rot: -270"),
      std::string::npos)
      << log;
  EXPECT_NE(log.find("\nBOARD.ddf, line 61 ('X'): text 'ABCDEFGHIJKLMNOPQRSTUVWXYZ0123' cut to its "
                     "first 26 characters"),
            std::string::npos)
      << log;
}
