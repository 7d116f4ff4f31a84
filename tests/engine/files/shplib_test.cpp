/*
 * Loads shapes from text libraries, directory libraries and design files written into a temporary
 * folder, and checks what reaches the shape store, the work shape and the host's warnings. Loading
 * by name fills the store, while loading by entry number or from a design file fills the work
 * shape. The ShapeLib tests run on a started engine; the ShapeReload tests take their stores from
 * a board builder and follow components from the old shape to a backup copy and on to the
 * library's version. The folder, the slots and the stores are global state, so the order of calls
 * within a test matters.
 */
#include "engine/files/shplib.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/db/att.h"
#include "engine/db/cmp.h"
#include "engine/db/dump.h"
#include "engine/db/shape.h"
#include "engine/db/shp_geom.h"
#include "engine/engine_life.h"
#include "libs/pelib/libdir.h"
#include "libs/pelib/msgcat.h"
#include "libs/pelib/scan.h"
#include "libs/rtl/basetypes.h"
#include "support/engine/board_builder.h"
#include "support/host/scripted_backend.h"
#include "support/lib_writer.h"
#include "support/pelib/message_files.h"
#include "support/temp_dir.h"

namespace {

// Bodies in the current text form.
const char* const R0805_BODY =
    "0 -100 60 0 50 100\n0 100 60 0 50 100\n0.0\n"
    "-119,-50,120,-50,120,50,-120,50,-120,-50;\n16,0,1,-60,0,1,\n16,0,1,60,0,2;\n;\nVALUE=R;\n";
// The outline reaches x = -200 where R0805_BODY's reaches -120, so min_x tells which of the two
// was loaded. R0805_BODY is eight lines long, and the line numbers expected below count on that.
const char* const WIDE_BODY =
    "0 -100 60 0 50 100\n0 100 60 0 50 100\n0.0\n"
    "-200,-50,200,-50;\n16,0,1,-60,0,1,\n16,0,1,60,0,2;\n;\n";

zt::shape_spec pins_shape(const char* name, std::vector<zt::shape_pin_spec> pins) {
  return zt::shape_spec{name, std::move(pins), {}, {}, {}};
}
// The pins match those of the two text bodies, but there are no lines, so min_x also tells this
// stored shape from WIDE_BODY.
zt::shape_spec two_pins(const char* name) {
  return pins_shape(name, {{"1", 16, -60, 0}, {"2", 16, 60, 0}});
}

struct ShapeLib : ::testing::Test {
  zt::scripted_backend host;
  zt::TempDir dir;
  void SetUp() override {
    engine_start();
    // Slot names resolve against this folder, so it must be set before a test fills a slot or asks
    // for its path.
    lib_folder = dir.path().string();
  }
  void TearDown() override { engine_exit(0); }
  std::string text_lib() { return zt::test_data_text("import/text.LIB"); }
};

TEST_F(ShapeLib, SlotPaths) {
  EXPECT_EQ(lib_path_by_slot(31), nullptr);
  EXPECT_EQ(lib_path_by_slot(-1), nullptr);
  EXPECT_EQ(lib_path_by_slot(0), nullptr) << "an empty slot";
  ASSERT_EQ(lib_slot_set(3, "SMD"), 0);
  EXPECT_EQ(std::string(lib_path_by_slot(3)), dir.file("SMD"));
  // This name has exactly 20 characters and is already too long for a slot, although shape names
  // may have 20.
  EXPECT_EQ(lib_slot_set(3, "A_NAME_OF_20_CHARSXX"), -1);
  EXPECT_EQ(lib_slot_set(31, "X"), -1);
  EXPECT_STREQ(lib_slot_name(LIB_SLOT_SHIPPED), LIB_SHIPPED_NAME);
}

TEST_F(ShapeLib, OpenAppendsLibOnlyWithoutExtensionAndFindsAnyCase) {
  dir.write("smd.lib", text_lib());
  dir.write("parts.txt", text_lib());
  scan_rec* scan = nullptr;
  lib_dir* d = nullptr;
  ASSERT_NE(lib_file_open(dir.file("SMD").c_str(), &scan, &d), nullptr) << "SMD -> smd.lib";
  // With no directory there is just the scan to close.
  EXPECT_EQ(d, nullptr) << "a text library";
  scan_close(scan);
  EXPECT_NE(lib_file_open(dir.file("Parts.TXT").c_str(), &scan, &d), nullptr);
  scan_close(scan);
  // Without an extension the name means parts.LIB, so the existing parts.txt does not match; the
  // failed open leaves no scan to close.
  EXPECT_EQ(lib_file_open(dir.file("parts").c_str(), &scan, &d), nullptr) << "parts.LIB";
  EXPECT_EQ(scan, nullptr);
}

TEST_F(ShapeLib, TextLibraryLoadsAndTheLastShapeMayEndAfterItsArcs) {
  const std::string path = dir.write("text.LIB", text_lib());
  EXPECT_EQ(shp_load(path.c_str(), "r0805"), 0);
  EXPECT_EQ(shp_load(path.c_str(), "NO_SHP"), 0);
  // A missing shape and a missing file both give -2 and no warning, so a caller can go on to
  // another library.
  EXPECT_EQ(shp_load(path.c_str(), "C0603"), -2);
  EXPECT_EQ(shp_load(dir.file("none").c_str(), "R0805"), -2);
  ASSERT_NE(find_shape("R0805"), nullptr);
  ASSERT_NE(find_shape("NO_SHP"), nullptr);
  EXPECT_EQ(find_shape("NO_SHP")->arc_count, 1);
  EXPECT_EQ(find_shape("R0805")->pin_count, 2);
  EXPECT_TRUE(host.warnings().empty());
}

TEST_F(ShapeLib, TextLibraryVersionsFollowTheHeaders) {
  const std::string v300 = zt::test_data_text("shapes/v300.shp");
  const std::string path =
      dir.write("v.LIB", std::string("*S FIRST\n") + R0805_BODY + "*P OLD 3 10\n*S OLDONE\n" +
                             v300 + "*P FUTURE 5 0\n*S LATE\n" + R0805_BODY);
  // Shapes ahead of any *P header are read in the current form. The header 3 10 switches the form
  // for the shapes after it, and 5 0 stops the search, so LATE is not found although its body is a
  // good one.
  EXPECT_EQ(shp_load(path.c_str(), "FIRST"), 0);
  EXPECT_EQ(shp_load(path.c_str(), "OLDONE"), 0) << "read in the 3.10 form";
  EXPECT_GT(find_shape("OLDONE")->pin_count, 0);
  EXPECT_EQ(shp_load(path.c_str(), "LATE"), -2) << "5.00 ends the search";
}

// Text libraries are indexed on first use; a changed file is indexed again.
TEST_F(ShapeLib, TextLibraryIndexFollowsTheFile) {
  const std::string path = dir.write(
      "t.LIB", std::string("*S A\n") + R0805_BODY + "*S B\n" + R0805_BODY + "*S A\n" + WIDE_BODY);
  EXPECT_EQ(shp_load(path.c_str(), "B"), 0);
  // A stands before B in the file but is asked for after it, so the lookup must be able to go
  // back.
  EXPECT_EQ(shp_load(path.c_str(), "A"), 0);
  EXPECT_EQ(find_shape("A")->min_x, -120) << "the first of two";
  dir.write("t.LIB",
            std::string("*P X 4 80\n*S LONGER_NAME\n") + R0805_BODY + "*S A\n" + WIDE_BODY);
  // The new text moves A to another place and drops B. An index kept from the old text would look
  // for A at the wrong place and still offer B. The load also replaces the A already in the store.
  EXPECT_EQ(shp_load(path.c_str(), "A"), 0);
  EXPECT_EQ(find_shape("A")->min_x, -200);
  EXPECT_EQ(shp_load(path.c_str(), "B"), -2);
  // A bad body is reported with its line.
  dir.write("t.LIB",
            std::string("*S OK\n") + R0805_BODY + "*S BAD\n0 -100 x 0 50 100\n" + R0805_BODY);
  EXPECT_EQ(shp_load(path.c_str(), "BAD"), -2);
  ASSERT_EQ(host.warnings().size(), 1u);
  EXPECT_NE(host.warnings()[0].find("line 11"), std::string::npos) << host.warnings()[0];
}

TEST_F(ShapeLib, DirectoryLibraryByNameWithTrailingBlanks) {
  for (bool blank_form : {false, true}) {
    SCOPED_TRACE(blank_form);
    zt::LibLayout layout;
    layout.blank_form = blank_form;
    // One entry name is padded with blanks and the other is asked for in lower case; both must
    // match.
    dir.write("dir.LIB", zt::lib_build({{"R0805   ", R0805_BODY}, {"WIDE", WIDE_BODY}}, layout));
    // Empties the store left by the previous round, so that the count of 2 comes from this round's
    // loads.
    shape_free_all();
    EXPECT_EQ(shp_load(dir.file("DIR").c_str(), "R0805"), 0);
    EXPECT_EQ(shp_load(dir.file("DIR").c_str(), "wide"), 0);
    EXPECT_EQ(shp_load(dir.file("DIR").c_str(), "NONE"), -2);
    EXPECT_EQ(shape_count(), 2);
    char name[21] = "";
    // Entries count from 0, so 1 is WIDE. The name buffer holds 20 characters and the terminating
    // zero.
    EXPECT_EQ(shp_load_lib_entry(dir.file("dir.LIB").c_str(), 1, name), 0);
    EXPECT_STREQ(name, "WIDE");
    EXPECT_EQ(shape_work_pad_count, 2);
  }
  // A text library has no directory to number entries by, so it fails like the missing file, each
  // with a warning. The two make up the whole count, since the -2 for NONE in the loop gave none.
  EXPECT_EQ(shp_load_lib_entry(dir.write("t.LIB", text_lib()).c_str(), 0, nullptr), -1);
  EXPECT_EQ(shp_load_lib_entry(dir.file("nothing.LIB").c_str(), 0, nullptr), -1);
  EXPECT_EQ(host.warnings().size(), 2u);
}

TEST_F(ShapeLib, SlotsFeedShapesThatDesignsNeed) {
  dir.write("dir.LIB", zt::lib_build({{"WIDE", WIDE_BODY}}));
  dir.write("text.LIB", text_lib());
  shplib_register();
  lib_slot_set(2, "DIR");
  lib_slot_set(5, "TEXT");
  // DIR does not list R0805, so a library without the shape must not end the search.
  EXPECT_NE(shp_find_or_load("R0805"), nullptr);
  EXPECT_NE(shp_find_or_load("wide"), nullptr);
  EXPECT_EQ(shp_find_or_load("NOPE"), nullptr);
}

TEST_F(ShapeLib, IndexOfADesignFile) {
  const std::string path =
      dir.write("d.ddf", std::string("*P X 4 80\r\n*S B1\r\n") + R0805_BODY + "*s A7\n" +
                             R0805_BODY + "*S BOARD\n" + R0805_BODY + "*C R1 /1 A7\n");
  ASSERT_EQ(shp_index_build(path.c_str()), 0);
  // The index is sorted by name, so A7 comes before B1, which stands first in the file. BOARD is
  // left out, the *C record is passed over, and both *s and CR LF line ends are accepted.
  ASSERT_EQ(shp_index_count(), 2);
  char name[21];
  EXPECT_EQ(shp_index_name(0, name, sizeof name), 0);
  EXPECT_STREQ(name, "A7");
  EXPECT_EQ(shp_index_name(1, name, sizeof name), 0);
  EXPECT_STREQ(name, "B1");
  EXPECT_EQ(shp_index_name(2, name, sizeof name), -1);
  shp_index_free();
  // The index was freed just above, so this call has to build its own; number 1 is B1 again by the
  // sorted order.
  EXPECT_EQ(shp_load_from_file(1, path.c_str(), name), 0);
  EXPECT_STREQ(name, "B1");
  EXPECT_EQ(shape_work_pad_count, 2);
  EXPECT_EQ(shp_index_count(), 0) << "freed after the load";
  // The empty name sorts after the others, not before them.
  EXPECT_LT(shp_index_compare("Z", ""), 0);
  EXPECT_TRUE(host.warnings().empty());
}

TEST_F(ShapeLib, IndexRefusesUnknownRecordsAndFilesWithoutShapes) {
  const std::string bad = dir.write("bad.ddf", std::string("*S B1\n") + R0805_BODY + "*Q 1\n");
  EXPECT_EQ(shp_index_build(bad.c_str()), -1);
  ASSERT_EQ(host.warnings().size(), 1u);
  EXPECT_NE(host.warnings()[0].find("bad.ddf, line 10: bad 'Q' record"), std::string::npos)
      << host.warnings()[0];
  // A file without shapes says what it holds instead.
  struct row {
    const char* name;
    std::string text;
    int lines, records;
  };
  // The expected counts are lines and records. The first file has a *P line, a blank line, *S
  // BOARD and eight body lines: 11 lines and 2 records, with BOARD not counting as a shape. The
  // zero bytes hold no line end and so make one line.
  const row rows[] = {
      {"none.ddf", "*P X 4 80\n\n*S BOARD\n" + std::string(R0805_BODY), 3 + 8, 2},
      {"zeros.LIB", std::string(4096, '\0'), 1, 0},
      {"empty.LIB", "", 0, 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    host.clear_log();
    EXPECT_EQ(shp_index_build(dir.write(r.name, r.text).c_str()), -1);
    ASSERT_EQ(host.warnings().size(), 1u);
    EXPECT_NE(host.warnings()[0].find(
                  error_fmt(ERR_NO_SHAPE_RECORD, std::string(r.name), r.lines, r.records)),
              std::string::npos)
        << host.warnings()[0];
  }
  host.clear_log();
  // A missing file gives -1 and a warning here, unlike the silent -2 of shp_load.
  EXPECT_EQ(shp_load_from_file(0, dir.file("missing.ddf").c_str(), nullptr), -1);
  EXPECT_EQ(host.warnings().size(), 1u);
  // A folder is named as one.
  host.clear_log();
  std::filesystem::create_directories(dir.file("folder.ddf"));
  EXPECT_EQ(shp_load_from_file(0, dir.file("folder.ddf").c_str(), nullptr), -1);
  ASSERT_EQ(host.warnings().size(), 1u);
  // This message carries the whole path, where the ones above name just the file.
  EXPECT_NE(host.warnings()[0].find(error_fmt(ERR_FILE_IS_FOLDER, dir.file("folder.ddf"))),
            std::string::npos)
      << host.warnings()[0];
}

// A shape that cannot be loaded for the editor says what was found: no
// such entry (how many the directory lists), a text cut short, a damaged
// field.
TEST_F(ShapeLib, AShapeThatCannotBeLoadedSaysWhatWasFound) {
  // A library whose directory is empty: the message gives the entry counted from 1 and the number
  // of entries listed, hence 1 and 0 for index 0.
  const std::string none = dir.write("none.LIB", zt::lib_build({}) + std::string(4096, '\0'));
  // The text stops after three of the six numbers of its first line.
  const std::string cut = dir.write("cut.LIB", zt::lib_build({{"CUT", "0 -100 60"}}));
  const std::string bad =
      dir.write("bad.ddf", std::string("*P X 4 80\n*S BAD\n0 -100 60 0 50 100\nx y\n"));
  char name[21];
  struct row {
    const char* what;
    // The lambdas below capture nothing and so convert to this plain pointer; both ask for entry
    // 0.
    int (*load)(const char* path, char* name);
    std::string path;
    std::string said;
  };
  auto from_library = [](const char* path, char* name) {
    return shp_load_lib_entry(path, 0, name);
  };
  auto from_design = [](const char* path, char* name) { return shp_load_from_file(0, path, name); };
  const row rows[] = {
      {"a library without entries", from_library, none,
       error_fmt(ERR_LIBRARY_ENTRY_MISSING, std::string("none.LIB"), 1, 0)},
      {"an entry cut short", from_library, cut,
       error_fmt(ERR_SHAPE_NOT_READ, std::string("cut.LIB"), std::string("CUT"),
                 std::string("the file ends inside it"))},
      {"a damaged shape of a design", from_design, bad,
       error_fmt(ERR_SHAPE_NOT_READ, std::string("bad.ddf"), std::string("BAD"),
                 std::string("a field of it holds no valid value"))},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    host.clear_log();
    EXPECT_EQ(r.load(r.path.c_str(), name), -1);
    ASSERT_EQ(host.warnings().size(), 1u);
    EXPECT_NE(host.warnings()[0].find(r.said), std::string::npos) << host.warnings()[0];
  }
}

// The stores come from the board builder (no data files needed).
struct ShapeReload : ::testing::Test {
  zt::scripted_backend host;
  zt::TempDir dir;
  // No engine is started here, so a test must create its board_builder before it stores or reloads
  // a shape.
  void SetUp() override { lib_folder = dir.path().string(); }
};

TEST_F(ShapeReload, ComponentsMoveToTheReloadedShape) {
  const std::string lib = dir.write("r.LIB", std::string("*S R0805\n") + WIDE_BODY);
  zt::board_builder b;
  b.shape(two_pins("R0805")).component("R1", "R0805", 0, 0).component("R2", "R0805", 600, 0);
  // The components wait on the copy R0805.BAK while the library's shape takes over the name R0805,
  // then move to it.
  shape_rec* fresh = shp_reload(lib.c_str(), "R0805");
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh, find_shape("R0805"));
  EXPECT_EQ(fresh->min_x, -200) << "the library's version";
  EXPECT_EQ(cmp_by_name("R1")->shape, fresh);
  EXPECT_EQ(cmp_by_name("R2")->shape, fresh);
  EXPECT_NE(find_shape("R0805.BAK"), nullptr) << "the copy stays";
}

TEST_F(ShapeReload, MissingFromTheLibraryLeavesComponentsOnTheCopy) {
  const std::string lib = dir.write("r.LIB", std::string("*S OTHER\n") + WIDE_BODY);
  zt::board_builder b;
  b.shape(two_pins("R0805")).component("R1", "R0805", 0, 0);
  // When the library turns out to lack the shape, the components are already on the copy and the
  // old shape is gone. A null result therefore does not mean that nothing changed.
  EXPECT_EQ(shp_reload(lib.c_str(), "R0805"), nullptr);
  EXPECT_EQ(find_shape("R0805"), nullptr);
  EXPECT_STREQ(cmp_by_name("R1")->shape->name, "R0805.BAK");
}

// A component that cannot take the copy (at the edge of the working area no
// offset fits) makes the reload give up: every component is back on the old
// shape exactly as it was (the same canonical dump), the copy is gone, and
// the error names the shape and the component.
TEST_F(ShapeReload, GivingUpPutsEveryComponentBackOnTheOldShape) {
  zt::MessageFiles files;
  ASSERT_TRUE(files.ok());
  const std::string lib = dir.write("r.LIB", std::string("*S R0805\n") + WIDE_BODY);
  zt::board_builder b;
  zt::shape_spec r0805 = two_pins("R0805");
  r0805.atts = {{"VALUE", "R"}};
  // R3 lies between the others in the list, whichever way it is walked.
  b.shape(r0805).component("R1", "R0805", 0, 0);
  // Pin 2 lies 60 right of the origin, so it ends up 5 beyond WORLD_LIMIT.
  b.component("R3", "R0805", WORLD_LIMIT - 55, 0);  // its pin 2 lies beyond the area
  b.component("R2", "R0805", 600, 0);
  // R1 and R2 lose the shape's attribute: the move to the copy adds it again.
  for (const char* name : {"R1", "R2"}) {
    cmp_rec* c = cmp_by_name(name);
    att_free_list(&c->atts);
  }
  cmp_by_name("R2")->name_text.x = 77;  // a text moved by the user
  // Taken after the attributes and the text position were altered, so the comparison shows whether
  // giving up also undoes what the moves added or reset.
  const std::string before = dump_design();
  shape_rec* old_shape = find_shape("R0805");
  EXPECT_EQ(shp_reload(lib.c_str(), "R0805"), nullptr);
  EXPECT_TRUE(dump_design() == before) << "the stores changed";
  // The same record, not an equal one: pointers to the shape held elsewhere stay valid.
  EXPECT_EQ(find_shape("R0805"), old_shape);
  EXPECT_EQ(find_shape("R0805.BAK"), nullptr);
  ASSERT_EQ(host.warnings().size(), 1u);
  EXPECT_EQ(host.warnings()[0], "Shape R0805 not reloaded: component R3 cannot be moved");
}

// A 20-character name: its backup name is cut to fit, so storing the copy
// never replaces (and frees) the shape the components use.
TEST_F(ShapeReload, LongNamesKeepADistinctBackup) {
  // Sixteen characters and .BAK fill the 20 a name may have. The second name would give itself
  // back by that rule, so it gets the ending .BA1 on a shorter stem.
  EXPECT_EQ(shp_backup_name("ABCDEFGHIJKLMNOPQRST"), "ABCDEFGHIJKLMNOP.BAK");
  EXPECT_EQ(shp_backup_name("ABCDEFGHIJKLMNOP.BAK"), "ABCDEFGHIJKLMNO.BA1");
  EXPECT_EQ(shp_backup_name("R1"), "R1.BAK");
  const char* const name = "ABCDEFGHIJKLMNOPQRST";
  const std::string lib = dir.write("r.LIB", std::string("*S ") + name + "\n" + WIDE_BODY);
  zt::board_builder b;
  b.shape(two_pins(name)).component("U1", name, 0, 0);
  shape_rec* fresh = shp_reload(lib.c_str(), name);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(cmp_by_name("U1")->shape, fresh);
  EXPECT_NE(find_shape("ABCDEFGHIJKLMNOP.BAK"), nullptr);
  // The reloaded shape and its backup; had the two names been equal, one would have replaced the
  // other.
  EXPECT_EQ(shape_count(), 2);
}

TEST_F(ShapeReload, EditAndChoose) {
  zt::board_builder b;
  b.shape(pins_shape("A1", {{"1", 16, 0, 0}}))
      .shape(pins_shape("B2", {{"1", 16, 0, 0}}))
      .component("U1", "A1", 0, 0);
  EXPECT_EQ(shp_edit_by_name("NOPE"), -1);
  EXPECT_EQ(host.warnings().size(), 1u);
  // The name matches in any case, and the shape goes to the work shape under its stored name.
  EXPECT_EQ(shp_edit_by_name("b2"), 0);
  EXPECT_STREQ(shape_work_name, "B2");

  // The answer must be scripted before the call that shows the list.
  host.choose(0);
  EXPECT_EQ(shp_choose_find(0), find_shape("B2")) << "A1 is in use";
  char name[21];
  EXPECT_EQ(shp_choice_name(0, name, sizeof name), 0);
  EXPECT_STREQ(name, "B2");
  host.choose(0);
  // The argument 1 also lists shapes in use, so the first choice is now A1 rather than B2.
  EXPECT_EQ(shp_choose(name, 1), 0);
  EXPECT_STREQ(name, "A1");
  host.choice_cancel();
  EXPECT_EQ(shp_choose(name, 1), -1);
  EXPECT_TRUE(host.finished());
  shape_free_all();
  // No answer is scripted any more: with an empty store the call must fail without asking.
  EXPECT_EQ(shp_choose(name, 1), -1);
}

}  // namespace

namespace {

// The shipped library: both forms hold the same shapes, NO_SHP among them,
// and the slot no setting fills finds it in the data folder.
TEST_F(ShapeLib, ShippedLibraryInBothForms) {
  const std::string text = zt::source_path("resources/shapes/ZUROZATX.LIB");
  const std::string directory = zt::source_path("resources/shapes/ZUROZA.LIB");
  scan_rec* scan = nullptr;
  lib_dir* d = nullptr;
  ASSERT_NE(lib_file_open(directory.c_str(), &scan, &d), nullptr);
  ASSERT_NE(d, nullptr);
  std::vector<std::string> names;
  // The name past the last entry is null, which ends the loop.
  for (int i = 0; const char* n = lib_entry_name(d, i); ++i) {
    std::string name(n);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    // Directory entries may be padded with blanks; the trimmed names serve for the text form as
    // well.
    names.push_back(name);
  }
  lib_close(d);
  scan_close(scan);
  EXPECT_GE(names.size(), 30u);
  for (const std::string& n : names) ASSERT_EQ(shp_load(text.c_str(), n.c_str()), 0) << n;
  const std::string from_text = dump_shapes();
  // Without this the second pass would prove nothing, as the shapes of the text form would still
  // be there. Both passes load in the same order, so the dumps can be compared as they are.
  shape_free_all();
  for (const std::string& n : names) ASSERT_EQ(shp_load(directory.c_str(), n.c_str()), 0) << n;
  EXPECT_EQ(dump_shapes(), from_text);
  EXPECT_NE(find_shape("NO_SHP"), nullptr);
  EXPECT_TRUE(host.warnings().empty());

  shape_free_all();
  // With no library folder set and no slot filled by the test, SOIC8 has to come from the shipped
  // library's own slot.
  lib_folder.clear();
  shplib_register();
  EXPECT_NE(shp_find_or_load("SOIC8"), nullptr) << "from the data folder";
}

}  // namespace
