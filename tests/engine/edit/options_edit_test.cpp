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
#include "engine/db/tech.h"
#include "engine/edit/edit_record.h"
#include "engine/engine_life.h"
#include "support/host/scripted_backend.h"

namespace {

class OptionsEdit : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_start();
    design_new();
    design_modified = 0;
  }
  void TearDown() override { engine_exit(0); }
  // The technology the dump shows, with the default pad stack.
  static std::string tech() { return dump_design() + std::to_string(padstack_layers_get()); }
  zt::scripted_backend ui;
};

TEST_F(OptionsEdit, EachStoreMarksOnceWhenSomethingChanged) {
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
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    design_modified = 0;
    const uint64_t marks = edit_stats_get().marks;
    EXPECT_EQ(r.unchanged(), 0);
    EXPECT_EQ(edit_stats_get().marks, marks);
    EXPECT_EQ(design_modified, 0);
    const std::string before = tech();
    EXPECT_EQ(r.changed(), 1);
    EXPECT_TRUE(r.done());
    EXPECT_NE(tech(), before);
    EXPECT_EQ(edit_stats_get().marks, marks + 1);
    EXPECT_EQ(design_modified, 1);
    EXPECT_EQ(edit_depth(), 0);
  }
}

TEST_F(OptionsEdit, AnOuterRollbackTakesTheEditsBack) {
  const std::string before = tech();
  edit_begin();
  EXPECT_EQ(trace_sizes_store({{3, 77, 12}}), 1);
  EXPECT_EQ(pad_fields_store({{5, 1, TECH_X1, 44}}), 1);
  EXPECT_EQ(padstack_store(padstack_layers_get() ^ 2u), 1);
  edit_rollback();
  EXPECT_EQ(tech(), before);
  EXPECT_EQ(design_modified, 0);
}

}  // namespace
