#include "engine/files/ddf_write.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/db/att.h"
#include "engine/db/cmp.h"
#include "engine/db/design.h"
#include "engine/db/dump.h"
#include "engine/db/nets.h"
#include "engine/db/tech.h"
#include "engine/db/text.h"
#include "engine/db/trc.h"
#include "engine/engine_life.h"
#include "engine/files/ddf_load.h"
#include "engine/files/design_io.h"
#include "libs/pelib/msgcat.h"
#include "libs/rtl/safefile.h"
#include "support/engine/board_builder.h"
#include "support/engine/ddf_gen.h"
#include "support/host/scripted_backend.h"
#include "support/temp_dir.h"

namespace {

struct DdfWrite : ::testing::Test {
  zt::scripted_backend host;
  zt::TempDir dir;
  void SetUp() override { engine_start(); }
  void TearDown() override { engine_exit(0); }

  int load_file(const std::string& path) {
    design_path = path;
    return ddf_load();
  }
  int load_text(const std::string& text, const char* name = "IN.ddf") {
    return load_file(dir.write(name, text));
  }
  // Files left in the folder besides the given ones (temporary files).
  int files_in_folder() const {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
      (void)e;
      ++n;
    }
    return n;
  }
};

// Load -> dump A -> save -> load -> dump B: A == B; a second save writes the
// same bytes as the first.
void expect_round_trip(DdfWrite& t, const std::string& text, const char* what) {
  SCOPED_TRACE(what);
  ASSERT_EQ(t.load_text(text), 0) << "line " << ddf_last_error.line;
  const std::string a = dump_design();
  const std::string first = t.dir.file("first.ddf");
  ASSERT_EQ(ddf_save(first.c_str()), DDF_WRITE_OK);
  ASSERT_EQ(t.load_file(first), 0) << "line " << ddf_last_error.line << "\n"
                                   << zt::TempDir::read(first);
  EXPECT_EQ(dump_design(), a);
  const std::string second = t.dir.file("second.ddf");
  ASSERT_EQ(ddf_save(second.c_str()), DDF_WRITE_OK);
  EXPECT_EQ(zt::TempDir::read(second), zt::TempDir::read(first));
  EXPECT_TRUE(t.host.warnings().empty()) << t.host.warnings()[0];
}

}  // namespace

TEST_F(DdfWrite, FixturesAndEveryVersionRoundTrip) {
  expect_round_trip(*this, zt::test_data_text("designs/full480.ddf"), "full480");
  expect_round_trip(*this, zt::test_data_text("designs/min480.ddf"), "min480");
  // A new, empty design saves and reads back.
  design_new();
  std::string empty;
  ASSERT_EQ(ddf_write_text(&empty), DDF_WRITE_OK);
  expect_round_trip(*this, empty, "empty design");
  const int versions[][2] = {{4, 80}, {4, 79}, {4, 20}, {4, 16}, {4, 15}, {4, 12}, {4, 11},
                             {4, 10}, {4, 5},  {4, 3},  {4, 2},  {4, 0},  {3, 50}, {2, 21}};
  for (const auto& v : versions) {
    const std::string name = std::to_string(v[0]) + "." + std::to_string(v[1]);
    expect_round_trip(*this, zt::ddf_generate(v[0], v[1]), name.c_str());
  }
  // A board outline that reaches beyond the header's box leaves the board
  // off the origin; the design still reads back where it was.
  std::string off = zt::test_data_text("designs/full480.ddf");
  const std::string outline = "3838,2384,-3720,2384,-3720,-2340;";
  ASSERT_NE(off.find(outline), std::string::npos);
  off.replace(off.find(outline), outline.size(), "3838,4522,-3720,4522,-3720,-2340;");
  expect_round_trip(*this, off, "board off the origin");
  // A second component on the same place: its pads cannot be made, and its
  // pin lines leave the first component's pads alone.
  std::string stacked = zt::test_data_text("designs/full480.ddf");
  const std::string r1 =
      "*C R1 /10K R0805\n0,0,0,0,-100,0,50,60,100,0,100,0,50,60,100\n"
      "-60000,-60000,0,0,0,-1.0,0\n";
  ASSERT_NE(stacked.find(r1), std::string::npos);
  stacked.insert(stacked.find("*L 1 0"),
                 "*C R9 /1K R0805\n0,0,0,0,-100,0,50,60,100,0,100,0,50,60,100\n"
                 "-60000,-60000,0,0,0,-1.0,0\n65535 0\n65535 0\n;\n");
  expect_round_trip(*this, stacked, "stacked components");
  EXPECT_NE(dump_design().find("cmp=R1 pin=0 net=0 "), std::string::npos) << dump_design();
}

TEST_F(DdfWrite, TheWrittenFileFollowsTheRecordOrderAndEndsWithALineEnd) {
  ASSERT_EQ(load_text(zt::test_data_text("designs/full480.ddf")), 0);
  std::string text;
  ASSERT_EQ(ddf_write_text(&text), DDF_WRITE_OK);
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n');
  EXPECT_EQ(text.find('\r'), std::string::npos);
  EXPECT_EQ(text.rfind("*P TEST 4 80\n", 0), 0u);
  // Record letters in the order P T S C L V N X, never going back.
  const std::string order = "PTSCLVNX";
  size_t last = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '*' || (i > 0 && text[i - 1] != '\n')) continue;
    const size_t at = order.find(text[i + 1]);
    ASSERT_NE(at, std::string::npos) << text.substr(i, 20);
    EXPECT_GE(at, last) << text.substr(i, 20);
    last = at;
  }
  // All 32 trace codes; the chain with a blank after L; the nameless net
  // with its quote; the component's empty force end and its attribute.
  size_t tt = 0;
  for (size_t p = text.find("*TT "); p != std::string::npos; p = text.find("*TT ", p + 1)) ++tt;
  EXPECT_EQ(tt, 32u);
  EXPECT_NE(text.find("*L 1 0\n-600 -60 1 0 2 128;\n"), std::string::npos) << text;
  EXPECT_NE(text.find("*N \" 0 "), std::string::npos);
  EXPECT_NE(text.find("*C R1 /10K R0805\n"), std::string::npos);
  EXPECT_NE(text.find("\n-60000,-60000,0,0,0,-1,0\n0 1\n1 1\nVALUE=10K;\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find("*S BOARD\n"), std::string::npos);
  EXPECT_LT(text.find("*S BOARD\n"), text.find("*C "));
  // Work bits of the copper (a connection search's mark) are not written.
  trc_lists[1][TRC_LIST_VEC].head->flags |= TRC_VISITED;
  ASSERT_EQ(ddf_write_text(&text), DDF_WRITE_OK);
  EXPECT_NE(text.find("*LV 1 -700 50 -600 0 0 2 128\n"), std::string::npos) << text;
}

TEST_F(DdfWrite, TextsKeepTheirOrderAndEmptyAttributeListsAreClosed) {
  const std::string head = zt::test_data_text("designs/min480.ddf");
  ASSERT_EQ(load_text(head + "*X 0 0 120 90 100 0 0 FIRST\n*X 60 0 120 90 100 0 1 SECOND ONE\n" +
                      "*X 120 0 120 90 100 0 0 THIRD\n"),
            0);
  const std::string texts = dump_texts();
  const std::string path = dir.file("t.ddf");
  ASSERT_EQ(ddf_save(path.c_str()), DDF_WRITE_OK);
  ASSERT_EQ(load_file(path), 0);
  EXPECT_EQ(dump_texts(), texts);
  // A component without attributes gets its ';' line, and reads back so.
  const std::string full = zt::test_data_text("designs/full480.ddf");
  std::string f = full;
  f.replace(f.find("VALUE=10K;\n"), 11, ";\n");
  // The shape's own VALUE attribute is copied onto the component; remove it
  // from the shape as well so that the list is empty.
  f.replace(f.find("VALUE=R;\n"), 9, ";\n");
  expect_round_trip(*this, f, "no attributes");
  std::string text;
  ASSERT_EQ(ddf_write_text(&text), DDF_WRITE_OK);
  EXPECT_NE(text.find("0 1\n1 1\n;\n*L "), std::string::npos) << text;
  // Pairs the shape gives (one the file could not hold as the component's:
  // a value starting with '*') are left out and come back from the shape.
  f = full;
  f.replace(f.find("VALUE=R;\n"), 9, "NOTE=*X\nVALUE=R;\n");
  expect_round_trip(*this, f, "the shape's pairs");
  EXPECT_NE(dump_components().find("NOTE=*X;"), std::string::npos) << dump_components();
  ASSERT_EQ(ddf_write_text(&text), DDF_WRITE_OK);
  EXPECT_NE(text.find("0 1\n1 1\nVALUE=10K;\n"), std::string::npos) << text;
}

// Every byte from 32 to 255 that a field allows is a character of that field
// (Latin-1 keeps letters such as 0xFF there): component names and values,
// net names and board texts read from a file, save and read back unchanged,
// and what follows them in the file is read as well.
TEST_F(DdfWrite, EveryByteANameValueOrTextAllowsReadsBackUnchanged) {
  // Bytes 32..255 the field takes, cut into pieces of at most `size`.
  auto pieces = [](auto allowed, size_t size) {
    std::vector<std::string> out(1);
    for (int b = 32; b < 256; ++b) {
      if (!allowed(b)) continue;
      if (out.back().size() == size) out.emplace_back();
      out.back() += static_cast<char>(b);
    }
    return out;
  };
  const auto names =
      pieces([](int b) { return b > 32 && b != 127 && b != ',' && b != ';' && b != '='; }, 20);
  const auto values = pieces([](int b) { return b > 32; }, 19);
  const auto nets = pieces([](int b) { return b > 32 && b != 127; }, 40);
  // A board text neither starts nor ends with a blank.
  auto texts = pieces([](int b) { return b != 127; }, 24);
  for (std::string& t : texts) t = "<" + t + ">";
  ASSERT_EQ(names.back().back(), '\xff');
  ASSERT_EQ(texts.back().substr(texts.back().size() - 2), "\xff>");

  std::string file = zt::test_data_text("designs/full480.ddf");
  std::string records;
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string value = values[i % values.size()];
    records += "*C " + names[i] + " /" + value + " R0805\n" + std::to_string(600 * (i + 1)) +
               ",1200,0,0,-100,0,50,60,100,0,100,0,50,60,100\n"
               "-60000,-60000,0,0,0,-1.0,0\n65535 0\n65535 0\n;\n";
  }
  file.insert(file.find("*L 1 0"), records);
  std::string tail;
  for (const std::string& n : nets) tail += "*N \"" + n + " 0 -60000 -60000 -60000 -60000 0 0 0;\n";
  for (size_t i = 0; i < texts.size(); ++i)
    tail += "*X " + std::to_string(120 * i) + " 600 120 90 100 0 0 " + texts[i] + "\n";
  // A record after them: nothing may end the file early.
  tail += "*X 0 -600 120 90 100 0 0 LAST\n";
  file.insert(file.find("*X -1000"), tail);

  ASSERT_EQ(load_text(file), 0) << "line " << ddf_last_error.line;
  const std::string dump = dump_design();
  const std::string saved = dir.file("saved.ddf");
  ASSERT_EQ(ddf_save(saved.c_str()), DDF_WRITE_OK);
  ASSERT_EQ(load_file(saved), 0) << "line " << ddf_last_error.line;
  EXPECT_EQ(dump_design(), dump);

  for (const std::string& n : names) {
    const cmp_rec* c = cmp_by_name(n.c_str());
    ASSERT_NE(c, nullptr) << n;
  }
  for (size_t i = 0; i < names.size(); ++i)
    EXPECT_EQ(std::string(cmp_by_name(names[i].c_str())->alias), values[i % values.size()]);
  std::vector<std::string> got_nets;
  for (uint32_t n = 0; n < net_count; ++n)
    if (const net_rec* r = net_by_number(n)) got_nets.push_back(r->name);
  for (const std::string& n : nets)
    EXPECT_NE(std::find(got_nets.begin(), got_nets.end(), n), got_nets.end()) << n;
  std::vector<std::string> got_texts;
  for (const txt_rec* t = txt_list; t; t = t->next) got_texts.push_back(t->text);
  for (const std::string& t : texts)
    EXPECT_NE(std::find(got_texts.begin(), got_texts.end(), t), got_texts.end()) << t;
  EXPECT_NE(std::find(got_texts.begin(), got_texts.end(), "LAST"), got_texts.end());
  EXPECT_NE(std::find(got_texts.begin(), got_texts.end(), "HELLO"), got_texts.end());
  EXPECT_TRUE(host.warnings().empty());
}
// Values the format cannot hold refuse the save with a numbered error, and
// nothing is written.
TEST_F(DdfWrite, ValuesTheFormatCannotHoldRefuseTheSave) {
  struct row {
    const char* what;
    void (*spoil)();
    std::string expected;  // a part of the error text
  };
  const row rows[] = {
      {"pad size", [] { tech_set(16, PAD_GROUP_TOP, TECH_X1, 40000); },
       error_fmt(ERR_SAVE_PAD_SIZE, 16, 1, 40000)},
      {"net name with a blank", [] { net_name_set(0, "TWO WORDS"); },
       error_fmt(ERR_SAVE_BAD_TEXT, std::string("net name"), std::string("TWO WORDS"))},
      // An invisible byte is shown as an escape, not as nothing.
      {"net name with a control byte",
       [] {
         net_name_set(0,
                      "N\x01"
                      "1");
       },
       error_fmt(ERR_SAVE_BAD_TEXT, std::string("net name"), std::string("N\\x011"))},
      {"net name with a delete byte",
       [] {
         net_name_set(0,
                      "N\x7f"
                      "1");
       },
       error_fmt(ERR_SAVE_BAD_TEXT, std::string("net name"), std::string("N\\x7f1"))},
      {"board text with a tab", [] { std::strcpy(txt_list->text, "A\tB"); },
       error_fmt(ERR_SAVE_BAD_TEXT, std::string("board text"), std::string("A\\x09B"))},
      {"empty board text", [] { txt_list->text[0] = '\0'; },
       error_fmt(ERR_SAVE_BAD_TEXT, std::string("board text"), std::string(""))},
      {"board text with a leading blank", [] { std::strcpy(txt_list->text, " HI"); },
       error_fmt(ERR_SAVE_BAD_TEXT, std::string("board text"), std::string(" HI"))},
      {"design name with a blank", [] { design_name = "MY BOARD"; },
       error_fmt(ERR_SAVE_BAD_TEXT, std::string("design name"), std::string("MY BOARD"))},
      {"component name with a comma", [] { std::strcpy(cmp_list->name, "R,1"); },
       error_fmt(ERR_SAVE_BAD_TEXT, std::string("component name"), std::string("R,1"))},
      {"lower-case attribute key",
       [] {
         att_free_list(&cmp_list->atts);
         att_set(&cmp_list->atts, "value", "1");
       },
       error_fmt(ERR_SAVE_BAD_TEXT, std::string("attribute"), std::string("value"))},
      {"attribute value starting with a star", [] { att_set(&cmp_list->atts, "NOTE", "*Y"); },
       error_fmt(ERR_SAVE_BAD_TEXT, std::string("attribute value"), std::string("NOTE=*Y"))},
      {"scale ratio", [] { res_ratio_num = 2; },
       error_fmt(ERR_SAVE_BAD_VALUE, std::string("the design"), std::string("scale ratio"))},
      {"net number without a record", [] { plane_net[0] = 7; },
       error_fmt(ERR_SAVE_BAD_VALUE, std::string("the power planes"), std::string("net 7"))},
  };
  const std::string full = zt::test_data_text("designs/full480.ddf");
  const std::string target = dir.write("OLD.ddf", "old contents\n");
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    ASSERT_EQ(load_text(full), 0);
    r.spoil();
    design_modified = 1;
    host.clear_log();
    EXPECT_EQ(ddf_save(target.c_str()), DDF_WRITE_REFUSED);
    ASSERT_EQ(host.warnings().size(), 1u);
    EXPECT_NE(host.warnings()[0].find(r.expected), std::string::npos) << host.warnings()[0];
    EXPECT_EQ(zt::TempDir::read(target), "old contents\n");
    EXPECT_EQ(design_modified, 1);
  }
  EXPECT_EQ(files_in_folder(), 2);  // IN.ddf and OLD.ddf
}

namespace {

// A write layer that writes the first `limit` bytes of a save and then
// fails as a full disk would.
size_t write_limit = 0;
size_t written = 0;
size_t failing_write(const void* data, size_t size, FILE* stream) {
  const size_t room = written < write_limit ? write_limit - written : 0;
  const size_t n = size < room ? size : room;
  const size_t done = n ? std::fwrite(data, 1, n, stream) : 0;
  written += done;
  if (done < size) errno = ENOSPC;
  return done;
}

}  // namespace

// A save that fails after k bytes leaves the old file byte for byte, shows
// the error with the path, keeps the modified mark and leaves no temporary
// file; with room for everything the new file is in place.
TEST_F(DdfWrite, AFailedWriteLeavesTheOldFile) {
  ASSERT_EQ(load_text(zt::test_data_text("designs/full480.ddf")), 0);
  std::string text;
  ASSERT_EQ(ddf_write_text(&text), DDF_WRITE_OK);
  const std::string old = "*P OLD 4 80\nthe old design\n";
  const std::string target = dir.write("board.ddf", old);
  file_write_layer_set(failing_write);
  const size_t limits[] = {0, 1, 2, 13, text.size() / 3, text.size() / 2, text.size() - 1};
  for (size_t k : limits) {
    SCOPED_TRACE(k);
    write_limit = k;
    written = 0;
    design_modified = 1;
    host.clear_log();
    EXPECT_EQ(ddf_save(target.c_str()), DDF_WRITE_FAILED);
    EXPECT_EQ(zt::TempDir::read(target), old);
    EXPECT_EQ(design_modified, 1);
    ASSERT_EQ(host.warnings().size(), 1u);
    EXPECT_NE(host.warnings()[0].find(
                  error_fmt(ERR_SAVE_FAILED, target, std::string(std::strerror(ENOSPC)))),
              std::string::npos)
        << host.warnings()[0];
    EXPECT_EQ(files_in_folder(), 2);  // IN.ddf and board.ddf
  }
  write_limit = text.size();
  written = 0;
  host.clear_log();
  EXPECT_EQ(ddf_save(target.c_str()), DDF_WRITE_OK);
  EXPECT_EQ(zt::TempDir::read(target), text);
  EXPECT_TRUE(host.warnings().empty());
  EXPECT_EQ(files_in_folder(), 2);
  file_write_layer_set(nullptr);
  // A folder that does not exist: nothing is made, the error is shown.
  host.clear_log();
  EXPECT_EQ(ddf_save(dir.file("no/such/folder/x.ddf").c_str()), DDF_WRITE_FAILED);
  EXPECT_EQ(host.warnings().size(), 1u);
}

TEST_F(DdfWrite, TheDesignIoServiceOpensAndSaves) {
  const std::string in = dir.write("A.ddf", zt::test_data_text("designs/full480.ddf"));
  ASSERT_EQ(design_load(in.c_str()), DESIGN_LOAD_OK);
  const std::string a = dump_design();
  const std::string out = dir.file("B.ddf");
  ASSERT_EQ(design_save(out.c_str()), DESIGN_SAVE_OK);
  ASSERT_EQ(design_load(out.c_str()), DESIGN_LOAD_OK);
  EXPECT_EQ(design_path, out);
  EXPECT_EQ(dump_design(), a);
  // design_path's own text as the argument.
  ASSERT_EQ(design_load(design_path.c_str()), DESIGN_LOAD_OK);
  EXPECT_EQ(design_load(dir.file("missing.ddf").c_str()), DESIGN_LOAD_NOT_OPENED);
  EXPECT_EQ(design_load(dir.write("bad.ddf", "*P X 4 80\n1,2\n").c_str()), DESIGN_LOAD_FAILED);
}

// The path goes through to the loader and the writer; opening and saving
// name the design by their result: a load names it, a file that does not
// open keeps the name it had, a failed load leaves it unnamed, and only a
// save that succeeds renames it.
TEST_F(DdfWrite, OpenAndSaveNameTheDesignByTheirResult) {
  const std::string in = dir.write("A.ddf", zt::test_data_text("designs/full480.ddf"));
  ASSERT_EQ(design_load(in.c_str()), DESIGN_LOAD_OK);
  EXPECT_EQ(design_path, in);
  const std::string a = dump_design();
  EXPECT_EQ(design_load(dir.file("missing.ddf").c_str()), DESIGN_LOAD_NOT_OPENED);
  EXPECT_EQ(design_path, in);
  EXPECT_EQ(dump_design(), a);
  EXPECT_EQ(design_save(dir.file("no/such/folder/B.ddf").c_str()), DESIGN_SAVE_FAILED);
  EXPECT_EQ(design_path, in);
  const std::string out = dir.file("B.ddf");
  ASSERT_EQ(design_save(out.c_str()), DESIGN_SAVE_OK);
  EXPECT_EQ(design_path, out);
  EXPECT_EQ(design_load(dir.write("bad.ddf", "*P X 4 80\n1,2\n").c_str()), DESIGN_LOAD_FAILED);
  EXPECT_EQ(design_path, "");

  // The loader itself reads the path it is given and names it in its
  // messages; the design's name is its caller's.
  host.clear_log();
  EXPECT_EQ(ddf_load(dir.write("worse.ddf", "*P X 4 80\n1,2\n").c_str()), DDF_LOAD_EOF);
  ASSERT_EQ(host.warnings().size(), 1u);
  EXPECT_NE(host.warnings()[0].find("worse.ddf"), std::string::npos) << host.warnings()[0];
  ASSERT_EQ(ddf_load(out.c_str()), 0);
  EXPECT_EQ(design_path, "");
  EXPECT_EQ(dump_design(), a);
}

namespace {
int stand_in_load(const char*) { return DESIGN_LOAD_NOT_OPENED; }
}  // namespace

// Start-up registers the loader and writer unless a stand-in is installed;
// exit removes whatever is installed.
TEST_F(DdfWrite, AStandInInstalledBeforeStartUpStays) {
  engine_exit(0);
  EXPECT_FALSE(design_load_available());
  design_io_set({stand_in_load, nullptr});
  engine_start();
  EXPECT_EQ(design_load(dir.write("A.ddf", zt::test_data_text("designs/full480.ddf")).c_str()),
            DESIGN_LOAD_NOT_OPENED);
  EXPECT_FALSE(design_save_available());
  engine_exit(0);
  EXPECT_FALSE(design_load_available());
  engine_start();
  EXPECT_TRUE(design_load_available());
  EXPECT_TRUE(design_save_available());
}
