// The bulk trace tools on the edit record: each marks the design changed
// once with the mask of what it touched, and each rolls back whole inside
// an outer record (the canonical dump as before), so a command that calls
// one of them and then fails leaves the design as it was.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/db/dump.h"
#include "engine/db/layers.h"
#include "engine/db/nets.h"
#include "engine/edit/edit_record.h"
#include "trace_bulk_fixture.h"

namespace zt {
namespace {

class BulkRecord : public TraceBulk {
 protected:
  void SetUp() override {
    TraceBulk::SetUp();
    padstack_sel_set(1, 1);
    trc_sel_set_net(2);
    trc_sel_new_code_set(1);
    trc_sel_new_type_set(TRC_VARIABLE);
  }
  void build() {
    trc_store_clear();
    pad_store_clear();
    // A corner to chamfer, a trace through the window, an arc, a polygon,
    // a joined via and an unused one, of two nets.
    b.on(1).net(1).seg(-600, 0, 0, 0).seg(0, 0, 0, 600).via(-600, 0, VIA);
    b.net(2).seg(-600, 300, 600, 300).arc(0, 0, 450, 0, 11520);
    b.poly({{200, -400}, {500, -400}, {500, -100}});
    b.via(900, 900, VIA);
  }
};

struct tool {
  const char* what;
  std::function<void()> run;
  uint32_t mask;  // bits the commit's mask must hold
};

const tool tools[] = {
    {"cut inside", [] { trc_cut_area(ANY_NET, 255, 255, LAYER_MASK_ALL, -100, 100, 100, 500, 1); },
     OBJ_TRC | OBJ_PAD},
    {"cut outside", [] { trc_cut_area(ANY_NET, 255, 255, LAYER_MASK_ALL, -100, 100, 100, 500, 0); },
     OBJ_TRC | OBJ_PAD},
    {"open ends", [] { trc_open_ends_area(NO_POINT, NO_POINT, NO_POINT, NO_POINT, 1); },
     OBJ_TRC | OBJ_PAD},
    {"chamfer", [] { trc_chamfer(); }, OBJ_TRC},
    {"apply", [] { trc_sel_apply(1, 1); }, OBJ_TRC},
    {"padstack", [] { padstack_disable_bottom(); }, OBJ_PAD},
};

TEST_F(BulkRecord, EachToolMarksTheDesignChangedOnceWithItsMask) {
  for (const tool& t : tools) {
    SCOPED_TRACE(t.what);
    build();
    const std::string before = dump_design();
    const int marks = ui.hook_count("doc_set_modified");
    const uint64_t commits = edit_stats_get().marks;
    t.run();
    EXPECT_NE(dump_design(), before);
    EXPECT_EQ(ui.hook_count("doc_set_modified"), marks + 1);
    EXPECT_EQ(edit_stats_get().marks, commits + 1);
    EXPECT_EQ(edit_stats_get().last_mask & t.mask, t.mask);
    EXPECT_EQ(edit_depth(), 0);
    EXPECT_TRUE(no_borrowed_bit_left());
  }
}

TEST_F(BulkRecord, EachToolRollsBackWhole) {
  for (const tool& t : tools) {
    SCOPED_TRACE(t.what);
    build();
    const std::string before = dump_design();
    ASSERT_EQ(edit_begin(), 1);
    t.run();
    EXPECT_EQ(edit_depth(), 1);
    edit_rollback();
    EXPECT_EQ(dump_design(), before);
    EXPECT_EQ(trc_store_check(), std::string());
    EXPECT_TRUE(no_borrowed_bit_left());
  }
}

}  // namespace
}  // namespace zt
