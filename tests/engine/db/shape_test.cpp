/*
 * Feeds shape bodies of several format versions to the reader as small text files and checks the
 * stored records, mostly through their text dump. A body goes from a scan record through the
 * reader into the global shape list, where tests fetch it by name; others fill the work area by
 * hand and pack or store it. The writer's output is fed back to the reader to show that nothing is
 * lost on the way. The list, the work area and the ordinal list outlive a single test, so the
 * fixture resets shapes on both sides of each one. A scripted backend created before a read
 * collects the warnings that read shows.
 */
#include "engine/db/shape.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/db/design.h"
#include "engine/files/shape_io.h"
#include "libs/pelib/scan.h"
#include "libs/rtl/basetypes.h"
#include "support/host/scripted_backend.h"
#include "support/pelib/message_files.h"
#include "support/temp_dir.h"

namespace {

std::string data_file(const std::string& name) {
  return std::string(ZUROZA_TEST_DATA_DIR) + "/shapes/" + name;
}

// Every test starts without shapes and with the program's message files.
class Shapes : public ::testing::Test {
 protected:
  // A failed assertion here makes the test framework skip the test body, so no test runs without
  // the message files that its warning texts come from.
  void SetUp() override {
    shape_reset();
    ASSERT_TRUE(files.ok());
  }
  void TearDown() override { shape_reset(); }

  // Reads a body from a file and stores it; returns the result.
  int read_file(const std::string& path, const char* name, int major, int minor, int dx = 0,
                int dy = 0) {
    // EXPECT_NE only records a failure and carries on, so the explicit return is what keeps a null
    // scan record away from the reader.
    scan_rec* s = scan_open_text(path.c_str());
    EXPECT_NE(s, nullptr) << path;
    if (!s) return -99;
    const int r = shape_read_store(s, name, major, minor, dx, dy);
    scan_close(s);
    return r;
  }
  int read_text(const std::string& text, const char* name, int major, int minor, int dx = 0,
                int dy = 0) {
    // The file name is fixed because the malformed-body test looks for "body.shp, line " in the
    // warning.
    return read_file(tmp.write("body.shp", text), name, major, minor, dx, dy);
  }
  // The 'S' record reader on a record after its letter.
  int read_record(const std::string& text, int major, int minor, int dx = 0, int dy = 0) {
    // The text starts with the blank after the letter, then the name and a line end, as in "
    // BOARD\n". Unlike in read_file, the name comes from the record itself and not from the
    // caller.
    const std::string path = tmp.write("rec.ddf", text);
    scan_rec* s = scan_open_text(path.c_str());
    const int r = ddf_read_shape(s, major, minor, dx, dy);
    scan_close(s);
    return r;
  }

  // A missing shape gives a text instead of a null pointer, so a comparison fails with a readable
  // difference and does not crash.
  std::string dump(const char* name) {
    const shape_rec* s = find_shape(name);
    return s ? shape_dump(s) : "(none)";
  }

  zt::MessageFiles files;
  zt::TempDir tmp;
};

// ---- Round trip over every version's fixture ----

struct Fixture {
  const char* file;
  int major, minor;
};

// Older bodies are written in the current form, so the second read uses version 4.80 whatever the
// fixture's own version was. The dump compares the records and the text form compares what the
// writer makes of them.
TEST_F(Shapes, EveryVersionReadsWritesAndReadsBackTheSameRecord) {
  const Fixture fixtures[] = {{"v480_full.shp", 4, 80}, {"v480_empty.shp", 4, 80},
                              {"v403.shp", 4, 3},       {"v402.shp", 4, 2},
                              {"v401.shp", 4, 1},       {"v300.shp", 3, 0}};
  for (const Fixture& f : fixtures) {
    SCOPED_TRACE(f.file);
    // A fresh backend for each fixture, so that the check for no warnings covers this round only.
    zt::scripted_backend ui;
    ASSERT_EQ(read_file(data_file(f.file), "T1", f.major, f.minor), 0);
    const std::string first = dump("T1");
    std::string text;
    ASSERT_EQ(shape_text_form(find_shape("T1"), &text), 0);
    // Through a design-file record, as the design writer will write it.
    FILE* out = std::fopen(tmp.file("w.ddf").c_str(), "wb");
    ASSERT_EQ(ddf_write_shape(out, find_shape("T1")), 0);
    // Closing flushes the buffered output; reading the file back before this could give a cut
    // record.
    std::fclose(out);
    const std::string written = zt::TempDir::read(tmp.file("w.ddf"));
    // rfind with start position 0 can match only at the beginning, so this is a "starts with"
    // test.
    ASSERT_EQ(written.rfind("*S T1\n", 0), 0u);
    // Dropping the two characters "*S" leaves " T1\n...", which is the form the record reader
    // expects.
    ASSERT_EQ(read_record(written.substr(2), 4, 80), 0);
    EXPECT_EQ(dump("T1"), first);
    std::string again;
    ASSERT_EQ(shape_text_form(find_shape("T1"), &again), 0);
    EXPECT_EQ(again, text);
    // Still one after several reads, because a shape read under a name already in the list takes
    // the place of the old one.
    EXPECT_EQ(shape_count(), 1);
    EXPECT_TRUE(ui.warnings().empty());
  }
}

TEST_F(Shapes, FullBodyGivesEveryFieldPinOrderArcsAndAttributes) {
  ASSERT_EQ(read_file(data_file("v480_full.shp"), "SO8", 4, 80), 0);
  // The lower corner -100,-100 comes from pin "1", as no outline point lies below 0, while 400,300
  // comes from the outline. The name text at x -120, y 340 lies outside, so text positions do not
  // widen the extent. Angles count 23040 to the full turn, which makes 5760 a quarter.
  EXPECT_EQ(dump("SO8"),
            "shape \"SO8\" extent -100 400 -100 300 points 7 pins 4 arcs 2 atts 2\n"
            "name_text x -120 y 340 h 80 w 60 line 120 angle 5760\n"
            "alias_text x 40 y -200 h 70 w 50 line 90 angle -11520\n"
            "point 0 0 0\n"
            "point 1 400 0\n"
            "point 2 400 300\n"
            "point 3 0 300\n"
            "point 4 0 0\n"
            "point 5 100 50 up\n"
            "point 6 300 50\n"
            "pin 0 \"1\" code 12 rot 0 layers FFFFFFFF at -100 -100\n"
            "pin 1 \"2\" code 7 rot 0 layers 00000002 at 200 0\n"
            "pin 2 \"10\" code 7 rot 11520 layers 00000001 at 100 0\n"
            "pin 3 \"A1\" code 12 rot -5760 layers 00000003 at 0 0\n"
            "arc 0 centre 200 150 r 50 start 0 sweep 23040\n"
            "arc 1 centre 0 0 r 30 start -5760 sweep -11520\n"
            "att 0 \"HEIGHT\" \"12 mm\"\n"
            "att 1 \"PACKAGE\" \"SOIC-8\"\n");
}

TEST_F(Shapes, HeadersOfEachVersion) {
  ASSERT_EQ(read_file(data_file("v401.shp"), "A", 4, 1), 0);
  ASSERT_EQ(read_file(data_file("v402.shp"), "B", 4, 2), 0);
  ASSERT_EQ(read_file(data_file("v403.shp"), "C", 4, 3), 0);
  ASSERT_EQ(read_file(data_file("v300.shp"), "D", 3, 0), 0);
  const shape_rec* a = find_shape("A");
  EXPECT_EQ(a->name_text.line, 100);
  EXPECT_EQ(a->alias_text.line, 100);
  EXPECT_EQ(a->alias_text.width, 40);
  const shape_rec* b = find_shape("B");
  EXPECT_EQ(b->name_text.line, 150);
  EXPECT_EQ(b->alias_text.line, 80);
  EXPECT_EQ(b->alias_text.angle, ANGLE_90);
  const shape_rec* c = find_shape("C");
  EXPECT_EQ(c->vertex_count, 3);
  EXPECT_EQ(shape_vertices(c)[1].x & SHAPE_PEN_UP, 1) << "bit 0 of x is kept as read";
  EXPECT_EQ(c->arc_count, 1);
  EXPECT_EQ(c->attr_count, 0);
  // Before version 4: one text for both, width h x 5 / 7, the orientation
  // code's angle, positions moved by the centre of the extent (-100..300).
  const shape_rec* d = find_shape("D");
  // With h 70 the width is 70 x 5 / 7 = 50, and the centre of the extent in x is (-100 + 300) / 2
  // = 100.
  EXPECT_EQ(shape_dump(d),
            "shape \"D\" extent -100 300 0 0 points 2 pins 3 arcs 0 atts 0\n"
            "name_text x 100 y 10 h 70 w 50 line 100 angle 5760\n"
            "alias_text x 100 y 10 h 70 w 50 line 100 angle 5760\n"
            "point 0 -100 0\n"
            "point 1 300 0\n"
            "pin 0 \"2\" code 5 rot 11520 layers 00000003 at -100 0\n"
            "pin 1 \"3\" code 5 rot 0 layers FFFFFFFF at 300 0\n"
            "pin 2 \"4\" code 6 rot -5760 layers 00000001 at 100 0\n");
}

TEST_F(Shapes, EmptyShapeHasTheDefaultExtentAndNoPins) {
  ASSERT_EQ(read_file(data_file("v480_empty.shp"), "E", 4, 80), 0);
  const shape_rec* e = find_shape("E");
  EXPECT_EQ(e->min_x, 0);
  EXPECT_EQ(e->min_y, 0);
  EXPECT_EQ(e->max_x, 100);
  EXPECT_EQ(e->max_y, 100);
  // A shape without pins has no name list at all, so code that walks the names must go by the pin
  // count first.
  EXPECT_EQ(e->pin_names, nullptr);
}

TEST_F(Shapes, BoardGetsTheOffsetOnOutlineAndArcsButNotPins) {
  const std::string body =
      " BOARD\n0 0 60 0 40 100\n0 0 60 0 40 100\n0\n-600,-400,600,400;\n1,0,1,10,20,1;\n"
      "0,0,100,0,23040;\n;\n";
  // The offset is added to each outline point and arc centre: -600 + 120 = -480 in x and 400 - 240
  // = 160 in y. The arc centred on 0,0 lands on 120,-240, and the pin stays at 10,20.
  ASSERT_EQ(read_record(body, 4, 80, 120, -240), 0);
  const shape_rec* b = find_shape("BOARD");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(shape_vertices(b)[0].x, -480);
  EXPECT_EQ(shape_vertices(b)[1].y, 160);
  EXPECT_EQ(shape_arcs(b)[0].cx, 120);
  EXPECT_EQ(shape_arcs(b)[0].cy, -240);
  EXPECT_EQ(shape_pins(b)[0].x, 10);
  EXPECT_EQ(shape_pins(b)[0].y, 20);
  // The default board hook takes the board extent from the shape.
  EXPECT_EQ(board_min.x, -480);
  EXPECT_EQ(board_max.y, 160);
  // Other shapes get no offset.
  ASSERT_EQ(
      read_record(" x1\n0 0 60 0 40 100\n0 0 60 0 40 100\n0\n6,8;\n;\n;\n;\n", 4, 80, 120, -240),
      0);
  // The record said "x1": the name is stored in upper case, and must be looked up that way. The
  // point keeps its 6 instead of becoming 126.
  EXPECT_EQ(shape_vertices(find_shape("X1"))[0].x, 6);
}

TEST_F(Shapes, LibraryItemMayEndAfterItsArcs) {
  // The input stops right at the semicolon of the arc list. Only here does a missing list count as
  // empty; an end before the arc list is SHAPE_READ_EOF.
  ASSERT_EQ(read_text("0 0 60 0 40 100\n0 0 60 0 40 100\n0\n;\n;\n;", "L", 4, 80), 0);
  EXPECT_EQ(find_shape("L")->attr_count, 0);
  // A first keyword token without '=' means no attributes.
  ASSERT_EQ(read_text("0 0 60 0 40 100\n0 0 60 0 40 100\n0\n;\n;\n;\nNOATTS\n", "M", 4, 80), 0);
  EXPECT_EQ(find_shape("M")->attr_count, 0);
}

// ---- Limits ----

std::string header480() { return "0 0 60 0 40 100\n0 0 60 0 40 100\n0\n"; }

// Joins n entries with commas and closes the list with a semicolon. Each entry is returned as a
// reference to the one shared buffer, so it has to be appended before the next call overwrites it.
// With n = 0 not even the semicolon is written.
std::string entries(int n, const std::string& (*entry)(int, std::string*)) {
  std::string out, buf;
  for (int i = 0; i < n; ++i) {
    out += entry(i, &buf);
    out += i + 1 < n ? ",\n" : ";\n";
  }
  return out;
}
const std::string& point_entry(int i, std::string* buf) {
  // x is doubled to keep it even, because bit 0 of x is the pen-up flag and not part of the
  // position.
  return *buf = std::to_string(2 * i) + "," + std::to_string(i);
}
const std::string& pin_entry(int i, std::string* buf) {
  return *buf = "1,0,1," + std::to_string(i) + ",0,P" + std::to_string(i);
}
const std::string& arc_entry(int i, std::string* buf) {
  // A sweep of 23040 is a full circle.
  return *buf = std::to_string(i) + ",0,10,0,23040";
}

// Going over a limit is a warning and not a failure: the read still gives 0 and stores the shape
// with the list cut at its limit. The lists after the long one check that the reader skips the
// surplus entry and stays in step.
TEST_F(Shapes, ListsOverTheirLimitShowTheErrorOnceAndKeepTheRest) {
  struct Case {
    std::string body;
    std::string message;
    int points, pins, arcs, atts;
  };
  std::string atts;
  // Attributes are separated by line ends instead of commas, and only the last, K150, carries the
  // semicolon.
  for (int i = 0; i < 151; ++i) atts += "K" + std::to_string(i) + "=V" + (i == 150 ? ";\n" : "\n");
  const std::string two_pins = "1,0,1,0,0,1,\n1,0,1,5,0,2;\n";
  const Case cases[] = {
      {header480() + entries(1001, point_entry) + two_pins + ";\n;\n",
       "Shape LIM: more than 1000 outline points", 1000, 2, 0, 0},
      {header480() + ";\n" + entries(1001, pin_entry) + "0,0,5,0,100;\n;\n",
       "Shape LIM: more than 1000 pins", 0, 1000, 1, 0},
      {header480() + ";\n;\n" + entries(251, arc_entry) + "A=B;\n", "Shape LIM: more than 250 arcs",
       0, 0, 250, 1},
      {header480() + ";\n;\n;\n" + atts, "Shape LIM: more than 150 attributes", 0, 0, 0, 150},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    zt::scripted_backend ui;
    ASSERT_EQ(read_text(c.body, "LIM", 4, 80), 0);
    ASSERT_EQ(ui.warnings().size(), 1u);
    // The expected message is searched for as a part, since the warning may hold more text around
    // it.
    EXPECT_NE(ui.warnings()[0].find(c.message), std::string::npos) << ui.warnings()[0];
    const shape_rec* s = find_shape("LIM");
    EXPECT_EQ(s->vertex_count, c.points);
    EXPECT_EQ(s->pin_count, c.pins);
    EXPECT_EQ(s->arc_count, c.arcs);
    EXPECT_EQ(s->attr_count, c.atts);
  }
}

// ---- Malformed bodies ----

TEST_F(Shapes, MalformedBodiesGiveTheirErrorReportTheRecordAndStoreNothing) {
  struct Case {
    const char* what;
    std::string body;
    int result;
  };
  const std::string h = header480();
  // SHAPE_READ_EOF stands for input that ends too early, SHAPE_READ_BAD for a field that is there
  // but unusable. 4294967296 is 2 to the power 32 and would pass as 0 if it were cut to 32 bits;
  // the mask, read as hexadecimal, would likewise shrink to FFFFFFFF. A semicolon alone is an
  // empty list, but after a comma another entry must follow.
  const Case cases[] = {
      {"missing pin list", h + "0,0;\n", SHAPE_READ_EOF},
      {"missing arc and attribute lists", h + ";\n1,0,1,0,0,1;\n", SHAPE_READ_EOF},
      {"ends inside a pin", h + ";\n1,0,1,0,", SHAPE_READ_EOF},
      {"ends inside an attribute value", h + ";\n;\n;\nK=V", SHAPE_READ_EOF},
      {"ends inside the header", "0 0 60", SHAPE_READ_EOF},
      {"a word for a number", h + "1,Y;\n;\n;\n;\n", SHAPE_READ_BAD},
      {"number with junk", "0 0 60x 0 40 100\n0 0 60 0 40 100\n0\n;\n;\n;\n;\n", SHAPE_READ_BAD},
      {"missing comma", h + "1 2;\n;\n;\n;\n", SHAPE_READ_BAD},
      {"coordinate out of range", h + "54001,0;\n;\n;\n;\n", SHAPE_READ_BAD},
      {"number beyond 32 bits", h + "0,99999999999999;\n;\n;\n;\n", SHAPE_READ_BAD},
      {"wrapping number", h + "0,4294967296;\n;\n;\n;\n", SHAPE_READ_BAD},
      {"pad code over 255", h + ";\n256,0,1,0,0,1;\n;\n;\n", SHAPE_READ_BAD},
      {"negative pad code", h + ";\n-1,0,1,0,0,1;\n;\n;\n", SHAPE_READ_BAD},
      {"layer mask over 32 bits", h + ";\n1,0,1FFFFFFFF,0,0,1;\n;\n;\n", SHAPE_READ_BAD},
      {"negative radius", h + ";\n;\n0,0,-5,0,100;\n;\n", SHAPE_READ_BAD},
      {"attribute without '=' after the first", h + ";\n;\n;\nA=1\nB\n", SHAPE_READ_BAD},
      {"empty keyword", h + ";\n;\n;\n=1;\n", SHAPE_READ_BAD},
      {"semicolon after entries", h + "0,0,\n;\n;\n;\n;\n", SHAPE_READ_BAD},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    zt::scripted_backend ui;
    EXPECT_EQ(read_text(c.body, "BAD", 4, 80), c.result);
    EXPECT_EQ(find_shape("BAD"), nullptr);
    // Exactly one warning, so a bad field is not reported again by the callers further up.
    ASSERT_EQ(ui.warnings().size(), 1u);
    EXPECT_NE(ui.warnings()[0].find("body.shp, line "), std::string::npos) << ui.warnings()[0];
    EXPECT_NE(ui.warnings()[0].find("bad shape record 'BAD'"), std::string::npos);
  }
  EXPECT_EQ(shape_count(), 0);
}

// Fields that only say how the texts look are kept within their fields
// (the stroke width in its byte, sizes within the working area); angles
// beyond 16 bits are taken within one turn (a sweep as the whole circle).
TEST_F(Shapes, LookFieldsAreClampedAndAnglesTakenWithinATurn) {
  struct Case {
    const char* what;
    std::string body;
    std::vector<std::string> lines;
  };
  const std::string h = header480();
  // In a header line the third number is the text height, the fifth its width and the sixth the
  // stroke width. The rotation 65536 loses two turns: 65536 - 2 x 23040 = 19456. The start 70000
  // loses three: 70000 - 69120 = 880. The sweep -70000 is limited to one whole circle and keeps
  // its sign.
  const Case cases[] = {
      {"text line over 255",
       "0 0 60 0 40 256\n0 0 60 0 40 100\n0\n;\n;\n;\n;\n",
       {"name_text x 0 y 0 h 60 w 40 line 255 angle 0"}},
      {"negative text height",
       "0 0 -60 0 40 100\n0 0 60 0 40 100\n0\n;\n;\n;\n;\n",
       {"name_text x 0 y 0 h 0 w 40 line 100"}},
      {"text width beyond the working area",
       "0 0 60 0 40 100\n0 0 60 0 99999 100\n0\n;\n;\n;\n;\n",
       {"alias_text x 0 y 0 h 60 w 27000 line 100"}},
      {"pin rotation over 16 bits",
       h + ";\n1,65536,1,0,0,1;\n;\n;\n",
       {"pin 0 \"1\" code 1 rot 19456"}},
      {"arc angles over 16 bits",
       h + ";\n;\n0,0,50,70000,-70000;\n;\n",
       {"arc 0 centre 0 0 r 50 start 880 sweep -23040"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    zt::scripted_backend ui;
    ASSERT_EQ(read_text(c.body, "LOOK", 4, 80), 0);
    EXPECT_TRUE(ui.warnings().empty());
    const std::string d = dump("LOOK");
    // Each expected line is matched as a part of the dump, so it may stop after the field of
    // interest.
    for (const std::string& l : c.lines) EXPECT_NE(d.find(l), std::string::npos) << l << "\n" << d;
  }
}

TEST_F(Shapes, ReportNamesTheLineOfTheBadField) {
  zt::scripted_backend ui;
  EXPECT_EQ(read_text(header480() + "0,0,\n1,2,\n3,X,\n4,4;\n;\n;\n;\n", "Q", 4, 80),
            SHAPE_READ_BAD);
  ASSERT_EQ(ui.warnings().size(), 1u);
  EXPECT_NE(ui.warnings()[0].find("line 6:"), std::string::npos) << ui.warnings()[0];
}

TEST_F(Shapes, EveryTruncationOfABodyFailsCleanlyOrReadsAPrefix) {
  const std::string full = zt::TempDir::read(data_file("v480_full.shp"));
  // Runs from the empty file up to one character short of the full body.
  for (size_t n = 0; n < full.size(); ++n) {
    SCOPED_TRACE(n);
    zt::scripted_backend ui;
    const int r = read_text(full.substr(0, n), "TR", 4, 80);
    // A cut can still read well, for instance right after the semicolon of the arc list, where
    // attributes may be missing.
    ASSERT_TRUE(r == 0 || r == SHAPE_READ_EOF || r == SHAPE_READ_BAD) << r;
    EXPECT_EQ(find_shape("TR") != nullptr, r == 0);
    EXPECT_EQ(ui.warnings().size(), r == 0 ? 0u : 1u);
    // A failed read leaves a stored shape alone, so a "TR" from a shorter cut would otherwise
    // still be found after the next failure.
    shape_free_all();
  }
}

// ---- Pins ----

TEST_F(Shapes, FirstKeptPinIsTheReferenceAndTheRestSortByName) {
  // Seven pins go in and six are kept: the one with pad code 255 is dropped. B2 is then the first
  // and stays pin 0, although by name it would sort behind the numbers.
  ASSERT_EQ(
      read_text(header480() + ";\n255,0,1,0,0,X,\n1,0,1,0,0,B2,\n1,0,1,1,0,10,\n"
                              "1,0,1,2,0,A10,\n1,0,1,3,0,A2,\n1,0,1,4,0,2,\n1,0,1,5,0,1;\n;\n;\n",
                "P", 4, 80),
      0);
  const shape_rec* p = find_shape("P");
  std::vector<std::string> names;
  for (int i = 0; i < p->pin_count; ++i) names.push_back(shape_pin_name(p, i));
  // After the reference pin, plain numbers come before names with a letter, and digits compare by
  // value: 2 before 10, A2 before A10.
  EXPECT_EQ(names, (std::vector<std::string>{"B2", "1", "2", "10", "A2", "A10"}));
  EXPECT_LT(pin_name_key("2"), pin_name_key("10"));
  EXPECT_LT(pin_name_key("10"), pin_name_key("A1"));
  EXPECT_LT(pin_name_key("A2"), pin_name_key("A10"));
}

TEST_F(Shapes, LongPinNamesAreCutTo19WithoutTrailingBlanks) {
  ASSERT_EQ(read_text(header480() + ";\n1,0,1,0,0,ABCDEFGHIJKLMNOPQR STUVW;\n;\n;\n", "N", 4, 80),
            0);
  // The 19th character is the blank after R. The cut keeps it, then the trimming removes it, which
  // leaves 18 characters.
  EXPECT_STREQ(shape_pin_name(find_shape("N"), 0), "ABCDEFGHIJKLMNOPQR");
}

// ---- Entry refuses what could not be written back ----

TEST_F(Shapes, EntryRefusesNamesWithTheirDelimiters) {
  shape_work_clear();
  shape_pin pin{1, 0, 1, 0, 0};
  EXPECT_EQ(shape_work_name_set("DIP8"), 0);
  // Entry is stricter than reading: "dip8" is refused here, while the reader turns lower case into
  // upper case. The last name has 21 characters.
  for (const char* bad : {"DIP 8", "dip8", "A,B", "A;B", "A=B", "", "ABCDEFGHIJKLMNOPQRSTU"})
    EXPECT_EQ(shape_work_name_set(bad), -1) << bad;
  // The last name has 20 characters, one more than the 19 to which the reader would cut it.
  for (const char* bad : {"A,1", "A;1", "", " A", "A\n", "ABCDEFGHIJKLMNOPQRST"})
    EXPECT_EQ(shape_work_pin_add(pin, bad), -1) << bad;
  // '=' is allowed in a pin name, as it separates only the keyword and value of an attribute.
  EXPECT_EQ(shape_work_pin_add(pin, "A=1"), 0);
  for (const char* bad : {"K=", "K;", "K,", "", "K\n"})
    EXPECT_EQ(shape_work_att_set(bad, "V"), -1) << bad;
  for (const char* bad : {"V;", "V\r", " V"}) EXPECT_EQ(shape_work_att_set("K", bad), -1) << bad;
  // The keyword is stored in upper case, so the next call with "K" finds the same entry. A value
  // may contain '=', because the first one in the text ends the keyword.
  EXPECT_EQ(shape_work_att_set("k", "a=b"), 0);
  EXPECT_EQ(shape_work_att_set("K", ""), 0) << "replaces the value";
  EXPECT_EQ(shape_work_att_count, 1);
  EXPECT_STREQ(shape_work_atts[0].key, "K");
  // Only "A=1" got in; a refused pin leaves nothing behind in the work area.
  EXPECT_EQ(shape_work_pad_count, 1);
  EXPECT_EQ(shape_pin1_get(), 0);
}

TEST_F(Shapes, WriterRefusesARecordThatWouldNotReadBack) {
  shape_work_clear();
  // The append call takes the name without the checks of shape_work_pin_add, which is how a comma
  // can reach the writer at all.
  shape_work_pin_append(shape_pin{1, 0, 1, 0, 0}, "A,B");
  shape_rec* s = shape_pack("X");
  std::string text;
  EXPECT_EQ(shape_text_form(s, &text), -1);
  // A refused record gives no partial text, so there is nothing half-written for a caller to save.
  EXPECT_TRUE(text.empty());
  // A packed record is not in the shape list and belongs to the caller, who has to free it;
  // shape_store hands its record to the list instead.
  shape_rec_free(s);
  shape_work_clear();
  // 60000 lies beyond the coordinate range: the reader already refuses 54001.
  shape_work_point_add(60000, 0, false);
  s = shape_pack("X");
  EXPECT_EQ(shape_text_form(s, &text), -1);
  shape_rec_free(s);
}

TEST_F(Shapes, WorkAreaBuiltInCodeRoundTrips) {
  shape_work_clear();
  shape_work_name_text = {10, 20, 60, 40, 120, -ANGLE_90};
  shape_work_alias_text = {-10, -20, 50, 30, 90, ANGLE_180};
  ASSERT_EQ(shape_work_point_add(-200, -100, true), 0);
  ASSERT_EQ(shape_work_point_add(200, -100, false), 0);
  ASSERT_EQ(shape_work_pin_add(shape_pin{3, -ANGLE_90, 0xFFFFFFFFu, -100, 0}, "1"), 0);
  ASSERT_EQ(shape_work_pin_add(shape_pin{3, 0, 2, 100, 0}, "K"), 0);
  ASSERT_EQ(shape_work_arc_add(shape_arc{0, 0, 20, -ANGLE_180, ANGLE_180}), 0);
  ASSERT_EQ(shape_work_att_set("VALUE", "10k;"), -1);
  ASSERT_EQ(shape_work_att_set("VALUE", "10k"), 0);
  const shape_rec* s = shape_store("CODE");
  // Taken as a string now, because reading "CODE" again below replaces this record and frees it,
  // after which s must not be used.
  const std::string first = shape_dump(s);
  std::string text;
  ASSERT_EQ(shape_text_form(s, &text), 0);
  ASSERT_EQ(read_text(text, "CODE", 4, 80), 0);
  EXPECT_EQ(dump("CODE"), first);
  // Loading a stored shape into the work area and storing it gives it back.
  shape_work_load(find_shape("CODE"));
  // Pin 0 is the reference pin "1", so "K" is at index 1.
  EXPECT_STREQ(shape_work_pin_name(1), "K");
  shape_store("CODE");
  EXPECT_EQ(dump("CODE"), first);
}

// ---- Replacing shapes ----

shape_rec* replaced_old = nullptr;
shape_rec* replaced_new = nullptr;
// Keeps only the two addresses. The old record is freed once the hook is done, so replaced_old may
// be compared but not followed.
void record_replace(shape_rec* o, shape_rec* n) {
  replaced_old = o;
  replaced_new = n;
}

TEST_F(Shapes, ReplacingMovesUsersAndAFailedReadKeepsTheOldShape) {
  replaced_old = replaced_new = nullptr;
  shape_replace_hook_set(record_replace);
  ASSERT_EQ(read_record(" R1\n" + header480() + "0,0;\n;\n;\n;\n", 4, 80), 0);
  shape_rec* old = find_shape("R1");
  const std::string old_dump = shape_dump(old);
  EXPECT_EQ(replaced_old, nullptr);
  // A failed read: the old record stays, nobody is told.
  {
    zt::scripted_backend ui;
    // The body breaks off inside its first pin, after a valid outline. The new point 7,7 must not
    // show up in the stored shape.
    EXPECT_EQ(read_record(" R1\n" + header480() + "7,7;\n1,", 4, 80), SHAPE_READ_EOF);
  }
  // Compares the address and not only the contents, as users hold pointers to the record.
  EXPECT_EQ(find_shape("R1"), old);
  EXPECT_EQ(shape_dump(old), old_dump);
  EXPECT_EQ(replaced_old, nullptr);
  // A good read replaces it and hands the users over before the old one goes.
  ASSERT_EQ(read_record(" R1\n" + header480() + "8,8;\n;\n;\n;\n", 4, 80), 0);
  EXPECT_EQ(replaced_old, old);
  EXPECT_EQ(replaced_new, find_shape("R1"));
  EXPECT_EQ(shape_vertices(find_shape("R1"))[0].x, 8);
  EXPECT_EQ(shape_count(), 1);
}

TEST_F(Shapes, OrdinalListOfAnOldFileStaysOnLiveShapes) {
  // A version 3 body has a single text line and only two lists, points and pins.
  const std::string body = "0 0 60 0\n;\n;\n";
  ASSERT_EQ(read_record(" A\n" + body, 3, 0), 0);
  ASSERT_EQ(read_record(" B\n" + body, 3, 0), 0);
  ASSERT_EQ(read_record(" A\n0 0 60 0\n4,4;\n;\n", 3, 0), 0);  // A again
  ASSERT_NE(shape_by_ordinal(0), nullptr);
  // The first A was freed; its ordinal now names the live A.
  EXPECT_EQ(shape_by_ordinal(0), find_shape("A"));
  // One vertex identifies the second A, read with the point 4,4; the first had none.
  EXPECT_EQ(shape_by_ordinal(0)->vertex_count, 1);
  EXPECT_EQ(shape_by_ordinal(1), find_shape("B"));
  // Each read adds an entry, even for a name seen before, so ordinals 0 and 2 both lead to the
  // same live record.
  EXPECT_EQ(shape_by_ordinal(2), find_shape("A"));
  EXPECT_EQ(shape_by_ordinal(3), nullptr);
  EXPECT_EQ(shape_by_ordinal(-1), nullptr);
  // Files of version 4 do not add to it.
  ASSERT_EQ(read_record(" C\n" + header480() + ";\n;\n;\n;\n", 4, 80), 0);
  EXPECT_EQ(shape_by_ordinal(3), nullptr);
  shape_ordinal_clear();
  EXPECT_EQ(shape_by_ordinal(0), nullptr);
  // Clearing the ordinal list drops only the numbering; A, B and C are still stored.
  EXPECT_EQ(shape_count(), 3);
}

TEST_F(Shapes, ListIsSortedByNameAndFreedWhole) {
  // Stored out of order on purpose, so the sorted result must come from the insertion into the
  // list.
  for (const char* n : {"M", "B", "Z", "A"}) {
    shape_work_clear();
    shape_store(n);
  }
  std::string order;
  for (const shape_rec* s = shape_list; s; s = s->next) order += s->name;
  EXPECT_EQ(order, "ABMZ");
  shape_free_all();
  EXPECT_EQ(shape_list, nullptr);
}

}  // namespace
