// Technology edits made through the option pages' engine calls reach the
// batch design-rule check: after each edit of a technology table the check
// searches with the new sizes, so copper and pads that the edit brought too
// close are reported, and a rollback of the edit brings the search sizes
// back with the tables.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/db/design.h"
#include "engine/db/drc.h"
#include "engine/db/layers.h"
#include "engine/db/nets.h"
#include "engine/db/pad_sizes.h"
#include "engine/db/pads.h"
#include "engine/db/sizes.h"
#include "engine/db/tech.h"
#include "engine/edit/edit_record.h"
#include "engine/edit/options_edit.h"
#include "engine/engine_life.h"
#include "support/engine/check_boards.h"
#include "support/engine/edit_oracles.h"
#include "support/engine/scripted_engine_backend.h"
#include "support/temp_dir.h"

namespace zt {
namespace {

class TechFollow : public ::testing::Test {
 public:
  void SetUp() override {
    engine_start();
    design_new();
    b = check_tech();
    b.trace_code(3, 33, 15);
    drc_marks_init();
    pad_services_set({});  // stand-in components: no pin names
    a_ = net_new("A", 0);
    b_ = net_new("B", 0);
  }
  void TearDown() override { engine_exit(0); }

  drc_findings check() { return drc_findings_now(dir.path().string()); }
  // The sizes the searches take from the tables in use.
  static std::string search_sizes() {
    return std::to_string(trc_max_width()) + "/" + std::to_string(trc_max_clearance()) + "/" +
           std::to_string(search_margin) + "/" + std::to_string(pad_reach[0]) + "," +
           std::to_string(pad_reach[1]) + "," + std::to_string(pad_reach[2]);
  }

  scripted_engine_backend ui;
  board_builder b;
  TempDir dir;
  uint32_t a_ = 0, b_ = 0;
};

// Each technology table changed through the call its option page makes: the
// board passes the check before and fails it after, and an enclosing record
// rolled back gives back the tables and the sizes the searches use.
TEST_F(TechFollow, TheBatchCheckSeesEveryTechnologyEdit) {
  const struct {
    const char* name;
    std::function<void(TechFollow*)> board;
    std::function<int()> edit;
  } rows[] = {
      // Two parallel traces of code 3, 150 apart: 117 between their edges,
      // beyond the reach of the searches for the old sizes.
      {"trace code widened",
       [](TechFollow* t) {
         t->b.code(3).net(t->a_).seg(0, 0, 600, 0).net(t->b_).seg(0, 150, 600, 150);
       },
       [] {
         return trace_sizes_store({{3, 99, 75}});
       }},
      {"trace clearance widened",
       [](TechFollow* t) {
         t->b.code(3).net(t->a_).seg(0, 0, 600, 0).net(t->b_).seg(0, 150, 600, 150);
       },
       [] {
         return trace_sizes_store({{3, 33, 130}});
       }},
      // A through-hole pad 60 high, 100 below a trace of code 0.
      {"pad shape taller",
       [](TechFollow* t) {
         t->b.net(t->a_).pad(0, 0, fake_cmp(), 1, TH);
         t->b.code(0).net(t->b_).seg(-300, 100, 300, 100);
       },
       [] {
         std::vector<pad_field_value> v;
         for (int g = 0; g < PAD_GROUPS; ++g) v.push_back({TH, g, TECH_Y, 220});
         return pad_fields_store(v);
       }},
      {"pad clearance wider",
       [](TechFollow* t) {
         t->b.net(t->a_).pad(0, 0, fake_cmp(), 1, TH);
         t->b.code(0).net(t->b_).seg(-300, 100, 300, 100);
       },
       [] {
         std::vector<pad_field_value> v;
         for (int g = 0; g < PAD_GROUPS; ++g) v.push_back({TH, g, TECH_CLEARANCE, 90});
         return pad_fields_store(v);
       }},
      // A via 40 across, 100 beside a trace of code 0.
      {"via code wider",
       [](TechFollow* t) {
         t->b.net(t->a_).via(0, 0, VIA);
         t->b.code(0).net(t->b_).seg(100, -300, 100, 300);
       },
       [] {
         std::vector<pad_field_value> v;
         for (int g = 0; g < PAD_GROUPS; ++g) {
           v.push_back({VIA, g, TECH_X1, 110});
           v.push_back({VIA, g, TECH_X2, 110});
         }
         return pad_fields_store(v);
       }},
      // Two through vias 100 apart whose inner-layer shape overlaps: on two
      // layers they have no inner layer, on four they do.
      {"layer count",
       [](TechFollow* t) {
         pad_shape_edit(PAD_GROUP_INNER, VIA)->x1 = 70;
         pad_shape_edit(PAD_GROUP_INNER, VIA)->x2 = 70;
         tech_changed();
         t->b.net(t->a_).via(0, 0, VIA).net(t->b_).via(100, 0, VIA);
         t->ui.yes();
       },
       [] { return layer_pairs_store(1); }},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    TearDown();
    SetUp();
    r.board(this);
    const std::string sizes = search_sizes();
    ASSERT_EQ(check().items, std::vector<std::string>{});

    // Inside an enclosing record that is rolled back afterwards (the layer
    // count is a command of its own).
    if (std::string(r.name) != "layer count") {
      edit_begin();
      ASSERT_EQ(r.edit(), 1);
      EXPECT_NE(check().items, std::vector<std::string>{}) << "the check missed the new sizes";
      edit_rollback();
      EXPECT_EQ(search_sizes(), sizes);
      EXPECT_EQ(check().items, std::vector<std::string>{});
    }

    // On its own record.
    ASSERT_EQ(r.edit(), 1);
    EXPECT_NE(check().items, std::vector<std::string>{}) << "the check missed the new sizes";
  }
}

// A nested level that took a technology edit back leaves the tables
// recorded for the rest of the command: a later edit in the same record is
// undone by the record's rollback too.
TEST_F(TechFollow, AnEditAfterANestedRollbackIsStillRecorded) {
  b.code(3).net(a_).seg(0, 0, 600, 0);
  const std::string sizes = search_sizes();
  edit_begin();
  edit_begin();
  ASSERT_EQ(trace_sizes_store({{3, 99, 75}}), 1);
  edit_rollback();
  EXPECT_EQ(trc_code_width(3), 33);
  EXPECT_EQ(search_sizes(), sizes);
  ASSERT_EQ(trace_sizes_store({{3, 50, 20}}), 1);
  EXPECT_EQ(trc_max_width(), 50);
  edit_rollback();
  EXPECT_EQ(trc_code_width(3), 33);
  EXPECT_EQ(trc_code_clearance(3), 15);
  EXPECT_EQ(search_sizes(), sizes);
}

}  // namespace
}  // namespace zt
