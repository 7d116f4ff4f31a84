// The option pages' technology edits: each writes in one edit record that
// marks the design changed once (settings only) and only when something
// changed; inside an outer record that is rolled back the table is as it
// was.
#include "engine/edit/options_edit.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/db/design.h"
#include "engine/db/dump.h"
#include "engine/db/layers.h"
#include "engine/db/tech.h"
#include "engine/edit/edit_record.h"
#include "engine/engine_life.h"
#include "support/host/scripted_backend.h"

namespace {

// Checks the stores behind the option pages by comparing a text of the technology, the edit mark
// count and the modified flag before and after each call. A store returns 1 when it changed
// something, 0 when nothing changed and -1 when a board value or layer stack is refused. The first
// test drives five stores through one table of lambdas, and the others cover refusals, the
// question before a layer count change and an outer rollback. The technology text is the design
// dump with the default pad stack mask appended, so a change to either shows up.
class OptionsEdit : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_start();
    design_new();
    // Cleared after the new design is made, so the value seen later comes from the test's own
    // stores.
    design_modified = 0;
  }
  void TearDown() override { engine_exit(0); }
  // The technology the dump shows, with the default pad stack.
  static std::string tech() { return dump_design() + std::to_string(padstack_layers_get()); }
  zt::scripted_backend ui;
};

TEST_F(OptionsEdit, EachStoreMarksOnceWhenSomethingChanged) {
  // Each row has a call that writes the current values back, a call that changes something, and a
  // check of the stored result.
  const struct {
    const char* name;
    std::function<int()> unchanged, changed;
    std::function<bool()> done;
  } rows[] = {
      {"trace sizes",
       [] {
         return trace_sizes_store({{3, trc_code_width(3), trc_code_clearance(3)}});
       },
       [] {
         // Code 4 keeps its width and changes only its clearance; both codes go in one call and
         // must give a single mark.
         return trace_sizes_store({{3, 77, 12}, {4, trc_code_width(4), 9}});
       },
       [] {
         return trc_code_width(3) == 77 && trc_code_clearance(3) == 12 &&
                trc_code_clearance(4) == 9;
       }},
      {"pad fields",
       [] {
         return pad_fields_store({{5, 1, TECH_X1, tech_get(5, 1, TECH_X1)}});
       },
       [] {
         return pad_fields_store({{5, 1, TECH_X1, 44}, {241, 0, TECH_DRILL, 30}});
       },
       [] { return tech_get(5, 1, TECH_X1) == 44 && tech_get(241, 0, TECH_DRILL) == 30; }},
      {"pad stack", [] { return padstack_store(padstack_layers_get()); },
       [] { return padstack_store(padstack_layers_get() ^ 2u); }, [] { return true; }},
      {"board values", [] { return board_values_store(board_values_get()); },
       [] {
         board_values v = board_values_get();
         // The stored name is a cleaned form: the leading blank goes, letters become capitals,
         // inner blanks become underscores and the comma becomes a dot, which gives
         // MY_BOARD._REV_B.
         v.name = " my board, rev B";
         v.grid = 30;
         v.visual_grid = 240;
         v.wave = 'V';
         v.oversize_top = 5;
         v.oversize_bottom = 6;
         v.drill_tolerance = 7;
         v.outline_clearance = 80;
         return board_values_store(v);
       },
       [] {
         const board_values v = board_values_get();
         return v.name == "MY_BOARD._REV_B" && v.grid == 30 && v.visual_grid == 240 &&
                v.wave == 'V' && v.oversize_top == 5 && v.oversize_bottom == 6 &&
                v.drill_tolerance == 7 && v.outline_clearance == 80;
       }},
      {"layer stack",
       [] {
         // Set directly and not through a store, so it adds no mark. The changing call of this row
         // needs the four layers too, so this one has to run first.
         num_layers = 4;
         return layer_stack_store(layer_stack_text);
       },
       [] { return layer_stack_store("((|)+(|))"); },
       [] {
         // Positions count from 0 and each bar covers two layers, so the second inner pair starts
         // at 2 and the outer pair ends at 3.
         return std::string(layer_stack_text) == "((|)+(|))" && via_spans[1].from == 2 &&
                via_spans[2].to == 3;
       }},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    // The rows share one design and each leaves its changes behind, so the flag and the mark count
    // are taken afresh per row.
    design_modified = 0;
    const uint64_t marks = edit_stats_get().marks;
    EXPECT_EQ(r.unchanged(), 0);
    EXPECT_EQ(edit_stats_get().marks, marks);
    EXPECT_EQ(design_modified, 0);
    // Taken after the unchanged call, because the layer stack row sets the layer count there and
    // that must not pass for the store's own change.
    const std::string before = tech();
    EXPECT_EQ(r.changed(), 1);
    EXPECT_TRUE(r.done());
    // This is the real check for the pad stack row, whose own done lambda just returns true.
    EXPECT_NE(tech(), before);
    EXPECT_EQ(edit_stats_get().marks, marks + 1);
    EXPECT_EQ(design_modified, 1);
    EXPECT_EQ(edit_depth(), 0);
  }
}

// A refused value changes nothing at all: each store checks everything
// before it writes.
TEST_F(OptionsEdit, RefusedBoardValuesAndStacksChangeNothing) {
  // Stack texts are judged against the layer count, so it is set before the snapshot is taken.
  num_layers = 4;
  const struct {
    const char* name;
    std::function<void(board_values&)> edit;
  } rows[] = {
      {"mouse grid 0", [](board_values& v) { v.grid = 0; }},
      {"visual grid -1", [](board_values& v) { v.visual_grid = -1; }},
      {"empty name", [](board_values& v) { v.name = ""; }},
      {"blank name", [](board_values& v) { v.name = "   "; }},
      {"name of 21", [](board_values& v) { v.name = std::string(21, 'A'); }},
      {"wave letter", [](board_values& v) { v.wave = 'X'; }},
      {"negative oversize", [](board_values& v) { v.oversize_bottom = -1; }},
      {"negative tolerance", [](board_values& v) { v.drill_tolerance = -2; }},
      {"negative clearance", [](board_values& v) { v.outline_clearance = -3; }},
  };
  const std::string before = tech();
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    // Every row starts from the current values and spoils one field, so the refusal can be put
    // down to that field.
    board_values v = board_values_get();
    v.grid = 17;  // a change that must not go through with the refused value
    r.edit(v);
    EXPECT_EQ(board_values_store(v), -1);
    EXPECT_EQ(tech(), before);
  }
  // In turn: three bars, which need six layers where there are four; a missing closing bracket,
  // flat and nested; an unknown character; and an empty text.
  for (const char* text : {"(|+|+|)", "(|+|", "((|)+(|)", "(|x|)", ""}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(layer_stack_store(text), -1);
    EXPECT_EQ(tech(), before);
  }
  // A text of 300 opening brackets covers excessive length and nesting.
  EXPECT_EQ(layer_stack_store(std::string(300, '(').c_str()), -1);
  EXPECT_EQ(design_modified, 0);
  EXPECT_EQ(edit_depth(), 0);
}

TEST_F(OptionsEdit, TheLayerCountChangesOnlyAfterYes) {
  ui.no();
  // The argument counts inner layer pairs, so 1 would give four layers; after the answer no the
  // count stays at 2.
  EXPECT_EQ(layer_pairs_store(1), 0);
  EXPECT_EQ(num_layers, 2);
  EXPECT_EQ(ui.questions().size(), 1u);
  // The same count asks nothing.
  EXPECT_EQ(layer_pairs_store(0), 0);
  // 16 pairs are turned down without a question, so the count of questions stays at one.
  EXPECT_EQ(layer_pairs_store(16), 0);
  EXPECT_EQ(ui.questions().size(), 1u);
  ui.yes();
  EXPECT_EQ(layer_pairs_store(2), 1);
  // Two outer layers plus two inner pairs make 6.
  EXPECT_EQ(num_layers, 6);
  EXPECT_EQ(ui.questions().size(), 2u);
  EXPECT_EQ(edit_depth(), 0);
}

TEST_F(OptionsEdit, AnOuterRollbackTakesTheEditsBack) {
  const std::string before = tech();
  // The stores below nest in this record. Each still reports 1 for its change, but the design is
  // not marked as modified while the outer record can be rolled back.
  edit_begin();
  EXPECT_EQ(trace_sizes_store({{3, 77, 12}}), 1);
  EXPECT_EQ(pad_fields_store({{5, 1, TECH_X1, 44}}), 1);
  EXPECT_EQ(padstack_store(padstack_layers_get() ^ 2u), 1);
  board_values v = board_values_get();
  v.wave = 'V';
  v.drill_tolerance = 9;
  v.outline_clearance = 70;
  EXPECT_EQ(board_values_store(v), 1);
  // One rollback takes back all four stores, including the pad stack mask.
  edit_rollback();
  EXPECT_EQ(tech(), before);
  EXPECT_EQ(design_modified, 0);
}

}  // namespace
