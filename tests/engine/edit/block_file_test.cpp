// Block files: Block Export writes exactly the block's elements to a design
// file, leaves the design as it was, and refuses nothing silently.
#include "engine/edit/block_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/db/cmp.h"
#include "engine/db/design.h"
#include "engine/db/dump.h"
#include "engine/db/nets.h"
#include "engine/db/pads.h"
#include "engine/db/shape.h"
#include "engine/db/text.h"
#include "engine/db/trc.h"
#include "engine/edit/block.h"
#include "engine/edit/block_import.h"
#include "engine/engine_life.h"
#include "engine/files/ddf_load.h"
#include "engine/files/ddf_write.h"
#include "engine/ui/block_file_cmd.h"
#include "engine/ui/block_mode.h"
#include "engine/ui/modes.h"
#include "host/errors.h"
#include "host/evq.h"
#include "libs/graph/geom.h"
#include "support/engine/board_builder.h"
#include "support/engine/check_boards.h"
#include "support/engine/edit_oracles.h"
#include "support/engine/flag_oracle.h"
#include "support/engine/screen_check.h"
#include "support/engine/scripted_engine_backend.h"
#include "support/engine/session.h"
#include "support/temp_dir.h"

namespace zt {
namespace {

// The lines of the dumps of the design's objects, sorted: the same objects
// whatever order the stores hold them in.
std::vector<std::string> object_lines() {
  std::istringstream in(dump_components() + dump_copper() + dump_pads() + dump_texts());
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::sort(lines.begin(), lines.end());
  return lines;
}

std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The object lines (copper, pads, components, texts; no use counts) with
// every net number written as its net's name, then net, component and
// shape names replaced through `rename`; sorted.
std::vector<std::string> named_lines(const std::map<std::string, std::string>& rename = {}) {
  auto renamed = [&rename](const std::string& name) {
    const auto it = rename.find(name);
    return it == rename.end() ? name : it->second;
  };
  static const std::regex name_re("(net=|cmp=|^CMP |shape=)([^ ]+)");
  std::istringstream in(dump_components() + dump_copper() + dump_pads() + dump_texts());
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("USE ", 0) == 0 || line.rfind("PADUSE ", 0) == 0 ||
        line.rfind("MAXTRC ", 0) == 0)
      continue;
    std::string out;
    auto from = line.cbegin();
    for (std::sregex_iterator it(line.begin(), line.end(), name_re), end; it != end; ++it) {
      const std::smatch& m = *it;
      out.append(from, m[2].first);
      std::string name = m[2].str();
      if (m[1] == "net=") {
        const net_rec* r = name == "65535" ? nullptr : net_by_number(std::stoul(name));
        name = r ? r->name : "-";
      }
      out += renamed(name);
      from = m[2].second;
    }
    out.append(from, line.cend());
    lines.push_back(out);
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

// The lines of `a` that `b` lacks (both sorted; repeats counted).
std::vector<std::string> lines_without(const std::vector<std::string>& a,
                                       const std::vector<std::string>& b) {
  std::vector<std::string> out;
  std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
  return out;
}

// The records of a design file whose letters are in `keep`, in order.
std::string records_kept(const std::string& text, const std::string& keep) {
  std::string out;
  size_t at = 0;
  while (at < text.size()) {
    size_t next = text.find("\n*", at);
    next = next == std::string::npos ? text.size() : next + 1;
    if (text[at] == '*' && at + 1 < text.size() && keep.find(text[at + 1]) != std::string::npos)
      out += text.substr(at, next - at);
    at = next;
  }
  return out;
}

// The names that the components and nets added since `old_cmps` have, each
// to the name of the original: the component (pos - d) away and its pins'
// nets.
std::map<std::string, std::string> names_back(const std::set<std::string>& old_cmps, int32_t dx,
                                              int32_t dy) {
  std::map<std::string, std::string> back;
  for (const cmp_rec* c = cmp_list; c; c = c->next) {
    if (old_cmps.count(c->name)) continue;
    for (const cmp_rec* o = cmp_list; o; o = o->next) {
      if (!old_cmps.count(o->name) || o->x != c->x - dx || o->y != c->y - dy) continue;
      back[c->name] = o->name;
      for (int pin = 0; pin < c->shape->pin_count; ++pin) {
        pad_handle* now = cmp_pin_pad(c, pin);
        pad_handle* was = cmp_pin_pad(o, pin);
        const net_rec* a = now ? net_by_number(now->pad->net) : nullptr;
        const net_rec* b = was ? net_by_number(was->pad->net) : nullptr;
        if (a && b) back[a->name] = b->name;
        if (now) pad_handle_free(now);
        if (was) pad_handle_free(was);
      }
    }
  }
  return back;
}

std::set<std::string> cmp_names() {
  std::set<std::string> names;
  for (const cmp_rec* c = cmp_list; c; c = c->next) names.insert(c->name);
  return names;
}

// The board: inside the block area (-200, -300)-(600, 300) R1 and R7 joined
// by a trace of net A, a via of net A, an arc, a copper polygon of net B and
// the text "BLK", and the glued G1 (left out by the default include flags);
// outside U1, R12, a via, a trace of net B and the text "OUT".
class BlockFile : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_start();
    design_new();
    grid_size = 100;
    build(true);
    ui.set_view_mapping(-1200, -1200, 1000);
    ui.paint();
  }
  void TearDown() override {
    if (engine_mode == MODE_BLOCK) cmd_finish_call();
    engine_exit(0);
  }

  // The fixture board; the block's objects moved by (dx, dy).
  void build(bool outside, int32_t dx = 0, int32_t dy = 0) {
    b = check_tech();
    b.shape({"SQ",
             {{"1", TH, -60, 0}, {"2", TH, 60, 0}},
             {{-100, -100}, {100, -100}, {100, 100}, {-100, 100}, {-100, -100}},
             {},
             {}});
    const uint32_t net_a = net_new("A", 0);
    const uint32_t net_b = net_new("B", 0);
    b.component("R1", "SQ", dx, dy);
    b.component("R7", "SQ", 400 + dx, dy);
    b.pin_net("R1", 1, net_a).pin_net("R7", 0, net_a).pin_net("R7", 1, net_b);
    b.on(1).net(net_a).seg(60 + dx, dy, 340 + dx, dy);
    b.net(net_a).via(200 + dx, 100 + dy, VIA);
    b.on(1).net(NO_NET).arc(100 + dx, -200 + dy, 50, 0, 5760);
    b.on(2).net(net_b).poly({{300 + dx, -250 + dy}, {500 + dx, -250 + dy}, {400 + dx, -150 + dy}});
    text_at(-100 + dx, 200 + dy, "BLK");
    if (!outside) return;
    b.component("G1", "SQ", 0, 200);
    cmp_by_name("G1")->flags |= CMP_GLUED;
    b.component("U1", "SQ", 1500, 1000);
    b.component("R12", "SQ", -900, -900);
    b.pin_net("U1", 0, net_b);
    b.net(NO_NET).via(1500, 1500, VIA);
    b.on(2).net(net_b).seg(900, 200, 900, 700);
    text_at(1500, -900, "OUT");
  }

  static void text_at(int32_t x, int32_t y, const char* s) {
    txt_rec* t = txt_new();
    t->x = x;
    t->y = y;
    txt_set_text(t, s);
    txt_insert(t);
  }

  static gpoly* box(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    gpnt* pts = nullptr;
    pnt_append(&pts, x0, y0);
    pnt_append(&pts, x0, y1);
    pnt_append(&pts, x1, y1);
    pnt_append(&pts, x1, y0);
    gpoly* poly = poly_new(pts);
    pnt_free_list(&pts);
    return poly;
  }

  int write_box(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const std::string& path) {
    gpoly* outline = box(x0, y0, x1, y1);
    const int r = block_file_write(outline, BLOCK_INCL_DEFAULT, path.c_str());
    poly_free(outline);
    return r;
  }

  // The object lines of a design holding only the block, made in an engine
  // of its own and written and read back as a whole design (the loader adds
  // what every loaded design has); the fixture board is made again
  // afterwards.
  std::vector<std::string> block_alone() {
    engine_exit(0);
    engine_start();
    design_new();
    build(false);
    const std::string path = dir.file("alone.ddf");
    EXPECT_EQ(ddf_save(path.c_str()), DDF_WRITE_OK);
    EXPECT_EQ(ddf_load(path.c_str()), 0);
    const std::vector<std::string> lines = object_lines();
    engine_exit(0);
    engine_start();
    design_new();
    grid_size = 100;
    build(true);
    ui.paint();
    return lines;
  }

  // The named lines of a design holding only the block, moved by (dx, dy),
  // made in an engine of its own; the engine is then fresh and empty.
  std::vector<std::string> block_moved(int32_t dx, int32_t dy) {
    engine_exit(0);
    engine_start();
    design_new();
    build(false, dx, dy);
    const std::vector<std::string> lines = named_lines();
    engine_exit(0);
    engine_start();
    design_new();
    grid_size = 100;
    return lines;
  }

  // The screen after the front end made the repaints the command asked for
  // (a block put down or put back redraws the view), against a fresh
  // redraw.
  std::string screen() {
    if (ui.hook_count("view_refresh") != refreshes) {
      refreshes = ui.hook_count("view_refresh");
      ui.paint();
    }
    return screen_check(ui);
  }

  // The texts of the message boxes shown since the log held `from` items.
  std::vector<std::string> boxes_since(size_t from) const {
    std::vector<std::string> texts;
    for (size_t i = from; i < ui.log().size(); ++i)
      if (ui.log()[i].kind == shown_kind::warning || ui.log()[i].kind == shown_kind::error)
        texts.push_back(ui.log()[i].text);
    return texts;
  }

  // Block Import in block mode, with the file and then the input given.
  int import_with(const std::string& path, const std::function<void()>& input) {
    command_session s(ui);
    ui.file(path);
    input();
    return s.run([] {
      if (block_mode_enter() != 1) return -2;
      return block_import();
    });
  }
  int import_at(const std::string& path, int32_t x, int32_t y) {
    return import_with(path, [this, x, y] { ui.click(x, y); });
  }

  TempDir dir;
  scripted_engine_backend ui;
  int refreshes = 0;
  board_builder b;
};

TEST_F(BlockFile, ExportWritesExactlyTheBlockAndLeavesTheDesignAsItWas) {
  const std::vector<std::string> expected = block_alone();
  const std::string path = dir.file("block.ddf");
  const std::string before = dump_design();
  design_modified = 0;
  ASSERT_EQ(write_box(-200, -300, 600, 300, path), BLOCK_FILE_OK);
  EXPECT_EQ(dump_design(), before);
  EXPECT_EQ(design_modified, 0);
  EXPECT_TRUE(no_borrowed_bit_left());

  // Read back as a design: the block's objects and nothing else.
  ASSERT_EQ(ddf_load(path.c_str()), 0);
  EXPECT_EQ(object_lines(), expected);
  EXPECT_EQ(cmp_by_name("U1"), nullptr);
  EXPECT_EQ(cmp_by_name("G1"), nullptr);
  EXPECT_NE(cmp_by_name("R7"), nullptr);
}

TEST_F(BlockFile, AnEmptyBlockOrAFailedWriteLeavesDesignAndFileAlone) {
  const std::string before = dump_design();
  const std::string old_file = dir.file("old.ddf");
  std::ofstream(old_file) << "kept\n";
  design_modified = 0;
  // Nothing inside the outline: nothing is written.
  EXPECT_EQ(write_box(3000, 3000, 3500, 3500, old_file), BLOCK_FILE_EMPTY);
  EXPECT_EQ(file_text(old_file), "kept\n");
  // A folder that does not exist: the writer fails and says so.
  EXPECT_EQ(write_box(-200, -300, 600, 300, dir.file("missing/block.ddf")), BLOCK_FILE_FAILED);
  EXPECT_FALSE(std::filesystem::exists(dir.file("missing/block.ddf")));
  EXPECT_EQ(dump_design(), before);
  EXPECT_EQ(design_modified, 0);
}

TEST_F(BlockFile, MemoryRunningOutAnywhereWritesNothingOrExactlyTheBlock) {
  const std::string before = dump_design();
  int failed = 0, written = 0;
  for (int n = 1; n <= 60; ++n) {
    SCOPED_TRACE(n);
    const std::string path = dir.file("oom" + std::to_string(n) + ".ddf");
    block_alloc_fail_at(n);
    const int r = write_box(-200, -300, 600, 300, path);
    block_alloc_fail_at(0);
    EXPECT_EQ(dump_design(), before);
    if (r == BLOCK_FILE_FAILED) {
      ++failed;
      EXPECT_FALSE(std::filesystem::exists(path));
    } else {
      ASSERT_EQ(r, BLOCK_FILE_OK);
      ++written;
      // Never the whole design.
      EXPECT_EQ(file_text(path).find("U1"), std::string::npos);
    }
  }
  // Both the block's take and the rest's take met a failure.
  EXPECT_GT(failed, 1);
  EXPECT_GT(written, 0);
}

TEST_F(BlockFile, TheExportCommandWritesTheDrawnBlockToTheChosenFile) {
  const std::vector<std::string> expected = block_alone();
  const std::string path = dir.file("chosen.ddf");
  const std::string before = dump_design();
  {
    command_session s(ui);
    ui.click(-200, -300).click(600, 300).file(path);
    EXPECT_EQ(s.run([] {
      if (block_mode_enter() != 1) return -2;
      return block_export();
    }),
              1);
  }
  EXPECT_EQ(dump_design(), before);
  EXPECT_EQ(block_current()->outline, nullptr);
  // The outline input cancelled, then a file choice cancelled: the command
  // ends and writes nothing.
  const std::string unused = dir.file("unused.ddf");
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    command_session s(ui);
    if (round == 0)
      ui.key(KEY_ESC);
    else
      ui.click(-200, -300).click(600, 300).file_cancel();
    EXPECT_EQ(s.run([] {
      if (block_mode_enter() != 1) return -2;
      return block_export();
    }),
              0);
    EXPECT_FALSE(std::filesystem::exists(unused));
    EXPECT_EQ(dump_design(), before);
  }
  ASSERT_EQ(ddf_load(path.c_str()), 0);
  EXPECT_EQ(object_lines(), expected);
}

// Where an imported block goes: the lower-left corner of the rectangle over
// its objects, on the grid, comes to the point clicked. The fixture's block
// reaches from (-100, -250): the corner is (-100, -300).
constexpr int32_t kBlockCornerX = -100, kBlockCornerY = -300;

TEST_F(BlockFile, AnImportIntoAnotherBoardBringsTheBlockMovedWithClashingNamesRenamed) {
  const std::string path = dir.file("block.ddf");
  ASSERT_EQ(write_box(-200, -300, 600, 300, path), BLOCK_FILE_OK);
  const int32_t x = 2000, y = 1000;
  const std::vector<std::string> expected = block_moved(x - kBlockCornerX, y - kBlockCornerY);

  // The other board has a shape "SQ" of other contents, a component R7 on
  // it and a net B.
  b = check_tech();
  b.shape({"SQ", {{"1", SMD, 0, 0}}, {{-50, -50}, {50, -50}, {50, 50}, {-50, -50}}, {}, {}});
  const uint32_t net_b = net_new("B", 0);
  b.component("R7", "SQ", -1500, -1500).pin_net("R7", 0, net_b);
  ui.paint();
  const std::vector<std::string> before = named_lines();
  const std::string design_before = dump_design();
  const std::string shapes_before = dump_shapes();

  // Esc while the block floats: nothing of it stays, its shape neither.
  EXPECT_EQ(import_with(path, [this] { ui.move(x, y).key(KEY_ESC); }), 0);
  EXPECT_EQ(dump_design(), design_before);
  EXPECT_EQ(dump_shapes(), shapes_before);
  EXPECT_EQ(screen(), "");

  ASSERT_EQ(import_at(path, x, y), 1);
  EXPECT_EQ(screen(), "");
  cmd_finish_call();
  EXPECT_EQ(screen(), "");
  const std::vector<std::string> after = named_lines();
  EXPECT_TRUE(lines_without(before, after).empty());
  // R7 became R8, net B "$COPY$1", the file's SQ "SQ_1"; R1 and A kept
  // their names.
  // The lines added, with the block's names given back.
  const std::vector<std::string> added_named =
      lines_without(named_lines({{"R8", "R7"}, {"$COPY$1", "B"}, {"SQ_1", "SQ"}}), before);
  EXPECT_EQ(added_named, expected);
  ASSERT_NE(cmp_by_name("R1"), nullptr);
  ASSERT_NE(cmp_by_name("R8"), nullptr);
  EXPECT_STREQ(cmp_by_name("R1")->shape->name, "SQ_1");
  EXPECT_STREQ(cmp_by_name("R7")->shape->name, "SQ");
  EXPECT_EQ(cmp_by_name("R7")->shape->pin_count, 1);
  EXPECT_EQ(find_shape("SQ_1")->pin_count, 2);
  char a[] = "A", copy[] = "$COPY$1";
  EXPECT_NE(net_by_name(a), nullptr);
  EXPECT_NE(net_by_name(copy), nullptr);
  EXPECT_TRUE(no_borrowed_bit_left());
}

TEST_F(BlockFile, AnImportIntoTheSameBoardGivesWhatBlockCopyGives) {
  const std::string path = dir.file("block.ddf");
  ASSERT_EQ(write_box(-200, -300, 600, 300, path), BLOCK_FILE_OK);
  const std::set<std::string> old_cmps = cmp_names();
  const std::vector<std::string> before = named_lines();
  const net_groups groups_before = net_groups_now();
  const int32_t x = 2500, y = -1500;
  const int32_t dx = x - kBlockCornerX, dy = y - kBlockCornerY;

  ASSERT_EQ(import_at(path, x, y), 1);
  EXPECT_EQ(screen(), "");
  cmd_finish_call();
  EXPECT_EQ(screen(), "");
  EXPECT_TRUE(no_borrowed_bit_left());
  // The copies are named as Block Copy names them: R13 and R14 (R12 is the
  // highest R), nets "$COPY$1" and "$COPY$2".
  const std::set<std::string> names = cmp_names();
  EXPECT_EQ(names.size(), old_cmps.size() + 2);
  EXPECT_TRUE(names.count("R13") && names.count("R14"));
  std::map<std::string, std::string> back = names_back(old_cmps, dx, dy);
  EXPECT_EQ(back.size(), 4u);
  std::set<std::string> new_nets;
  for (const auto& [now, was] : back)
    if (!cmp_names().count(now)) new_nets.insert(now);
  EXPECT_EQ(new_nets, (std::set<std::string>{"$COPY$1", "$COPY$2"}));
  const std::vector<std::string> imported = named_lines(back);
  EXPECT_TRUE(lines_without(before, named_lines()).empty());
  // The board's own nets are connected as before (the copies' nets are new).
  net_groups groups = net_groups_now();
  for (auto it = groups.groups.begin(); it != groups.groups.end();)
    it = groups_before.groups.count(it->first) ? std::next(it) : groups.groups.erase(it);
  EXPECT_EQ(connectivity_loss(groups_before, groups), "");

  // The same by Block Copy on the fixture board made again.
  engine_exit(0);
  engine_start();
  design_new();
  grid_size = 100;
  build(true);
  ui.paint();
  {
    command_session s(ui);
    ui.click(kBlockCornerX, kBlockCornerY).click(600, 300).click(x, y);
    EXPECT_EQ(s.run([] {
      if (block_mode_enter() != 1) return -2;
      return block_copy();
    }),
              1);
  }
  cmd_finish_call();
  EXPECT_EQ(named_lines(names_back(old_cmps, dx, dy)), imported);
  EXPECT_EQ(cmp_names(), names);
}

TEST_F(BlockFile, AfterAnImportContinuePutsDownAnotherCopyWithNamesOfItsOwn) {
  const std::string path = dir.file("block.ddf");
  ASSERT_EQ(write_box(-200, -300, 600, 300, path), BLOCK_FILE_OK);
  const size_t count = cmp_names().size();
  ASSERT_EQ(import_at(path, 2500, -1500), 1);
  {
    command_session s(ui);
    ui.click(2500, 1500);
    EXPECT_EQ(s.run([] { return block_continue(); }), 1);
  }
  cmd_finish_call();
  size_t listed = 0;
  for (const cmp_rec* c = cmp_list; c; c = c->next) ++listed;
  EXPECT_EQ(cmp_names().size(), count + 4);
  EXPECT_EQ(listed, count + 4);  // never two components of one name
  EXPECT_EQ(screen(), "");

  // Undo takes the imported block away again, as it takes a copy.
  const std::vector<std::string> before = named_lines();
  ASSERT_EQ(import_at(path, -2500, 1500), 1);
  {
    command_session s(ui);
    EXPECT_EQ(s.run([] { return block_undo(); }), 1);
  }
  cmd_finish_call();
  EXPECT_EQ(named_lines(), before);
  EXPECT_EQ(screen(), "");
}

TEST_F(BlockFile, AFileThatDoesNotFitIsRefusedWithItsErrorAndChangesNothing) {
  const std::string good = dir.file("good.ddf");
  ASSERT_EQ(write_box(-200, -300, 600, 300, good), BLOCK_FILE_OK);
  const std::string text = file_text(good);
  const size_t second_line = text.find('\n');
  std::string four_layers = text;
  const size_t layers_at = four_layers.find(",2 (|)\n");
  ASSERT_NE(layers_at, std::string::npos);
  four_layers.replace(layers_at, 7, ",4 (|)\n");
  struct file_case {
    const char* what;
    std::string content;  // the file's text
    const char* error;    // a piece of the error shown
  };
  const file_case cases[] = {
      {"empty", "", "is not a block file"},
      {"foreign", "Parts list\nR1 10k\n*Q 1 2\n", "is not a block file"},
      {"header only, cut", text.substr(0, second_line + 4), "could not be read"},
      {"cut in a component", text.substr(0, text.find("*C ") + 20), "could not be read"},
      {"cut in the copper", text.substr(0, text.find("*L ") + 12), "could not be read"},
      {"net records missing", records_kept(text, "PTSCLVX"), "could not be read"},
      {"four layers", four_layers, "4 layers, the design 2"},
      {"no objects", records_kept(text, "PTSN"), "holds nothing to import"},
      {"bad copper record", text + "*L 1 0\nx y z\n;\n", "could not be read"},
  };
  const std::string before = dump_design();
  const std::string shapes_before = dump_shapes();
  design_modified = 0;
  for (const file_case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir.file(std::string("case") + std::to_string(&c - cases) + ".ddf");
    std::ofstream(path, std::ios::binary) << c.content;
    const size_t log_from = ui.log().size();
    EXPECT_EQ(import_with(path, [] {}), 0);
    const std::vector<std::string> boxes = boxes_since(log_from);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find(c.error), std::string::npos) << boxes[0];
    // A bad record is the file error, as the loader shows it, with the
    // record named under it.
    if (std::string(c.error) == "could not be read") {
      std::string file_error = error_fmt(ERR_FILE_ERROR);
      while (!file_error.empty() && file_error.back() == ' ') file_error.pop_back();
      EXPECT_EQ(boxes[0].rfind(file_error + "\n", 0), 0u) << boxes[0];
    }
    EXPECT_EQ(dump_design(), before);
    EXPECT_EQ(dump_shapes(), shapes_before);
    EXPECT_EQ(design_modified, 0);
    EXPECT_TRUE(block_current() == nullptr ||
                (block_current()->copper == nullptr && block_current()->cmps == nullptr));
    EXPECT_TRUE(no_borrowed_bit_left());
  }
  // A file gone before it is read.
  std::vector<shape_rec*> shapes;
  const size_t log_from = ui.log().size();
  EXPECT_EQ(block_file_read(dir.file("gone.ddf").c_str(), &shapes), BLOCK_READ_UNREADABLE);
  EXPECT_EQ(boxes_since(log_from).size(), 1u);
  EXPECT_TRUE(shapes.empty());
  EXPECT_EQ(dump_design(), before);
  // A cancelled file choice does nothing either.
  {
    command_session s(ui);
    ui.file_cancel();
    EXPECT_EQ(s.run([] {
      if (block_mode_enter() != 1) return -2;
      return block_import();
    }),
              0);
  }
  EXPECT_EQ(dump_design(), before);
  EXPECT_EQ(screen(), "");
}

}  // namespace
}  // namespace zt
