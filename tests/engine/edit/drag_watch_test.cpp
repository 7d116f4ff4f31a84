// The store watch the segment drag's final check relies on: every record the
// copper and pad stores enter, take out or change in place is told, also by
// the undo steps of a rollback, so a watcher that follows the events knows
// exactly which records are stored at the end.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/db/pads.h"
#include "engine/db/trc.h"
#include "engine/edit/edit_record.h"
#include "trace_bulk_fixture.h"

namespace zt {
namespace {

std::vector<std::string> g_events;

std::string kind_name(int kind) {
  switch (kind & ~TRC_UNSTORED) {
    case TRC_HOR:
      return "hor";
    case TRC_VER:
      return "ver";
    case TRC_VEC:
      return "vec";
    case TRC_POLY:
      return "poly";
    default:
      return "other";
  }
}

void copper_event(const trc_handle* h, int change) {
  g_events.push_back(kind_name(h->kind) + " " + std::to_string(change));
}

void pad_event(const pad_handle* h, int change) {
  g_events.push_back("pad (" + std::to_string(h->x) + "," + std::to_string(h->y) + ") " +
                     std::to_string(change));
}

class DragWatch : public TraceBulk {
 protected:
  void SetUp() override {
    TraceBulk::SetUp();
    g_events.clear();
    trc_watch_add(copper_event);
    pad_watch_add(pad_event);
  }
  void TearDown() override {
    trc_watch_remove(copper_event);
    pad_watch_remove(pad_event);
    TraceBulk::TearDown();
  }
};

TEST_F(DragWatch, CopperChangesAndTheirUndoAreTold) {
  struct row {
    const char* what;
    bool vector;  // a list record (any-angle) instead of a tree record
    std::vector<std::string> expected;
  };
  const row rows[] = {
      {"a tree record", false, {"hor 1", "hor 2", "hor 0", "hor 1", "hor 0"}},
      {"a list record", true, {"vec 1", "vec 2", "vec 0", "vec 1", "vec 0"}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    g_events.clear();
    edit_begin();
    trc_handle h = r.vector ? *trc_insert_seg(0, 0, 300, 100, 1, 1, 0, 0)
                            : *trc_insert_seg(0, 0, 300, 0, 1, 1, 0, 0);
    trc_head_set(&h, 1, 0, 0x10);
    ASSERT_EQ(trc_remove(&h), 1);
    // The rollback puts the removed record back and then takes the inserted
    // one out: both are told.
    edit_rollback();
    EXPECT_EQ(g_events, r.expected);
    EXPECT_EQ(pieces(), std::vector<std::string>());
  }
}

TEST_F(DragWatch, PadChangesAndTheirUndoAreTold) {
  edit_begin();
  pad_handle p = *pad_new(60, 60, nullptr, 1, PAD_CODE_VIA, 0, 0, 0, LAYER_MASK_ALL, 0);
  EXPECT_EQ(pad_move(&p, 120, 60), 1);
  pad_set_shape(&p, PAD_CODE_VIA + 1);
  edit_rollback();
  EXPECT_EQ(g_events, (std::vector<std::string>{"pad (60,60) 1", "pad (60,60) 0", "pad (120,60) 1",
                                                "pad (120,60) 2", "pad (120,60) 0", "pad (60,60) 1",
                                                "pad (60,60) 0"}));
  EXPECT_EQ(pad_exists_at(60, 60), 0);
}

TEST_F(DragWatch, NothingIsToldWithoutAWatcher) {
  trc_watch_remove(copper_event);
  pad_watch_remove(pad_event);
  edit_begin();
  trc_insert_seg(0, 0, 300, 0, 1, 1, 0, 0);
  pad_new(60, 60, nullptr, 1, PAD_CODE_VIA, 0, 0, 0, LAYER_MASK_ALL, 0);
  edit_rollback();
  EXPECT_TRUE(g_events.empty());
}

std::vector<std::string> g_second;

void copper_second(const trc_handle* h, int change) {
  g_second.push_back(kind_name(h->kind) + " " + std::to_string(change));
}

void pad_second(const pad_handle* h, int change) {
  g_second.push_back("pad (" + std::to_string(h->x) + "," + std::to_string(h->y) + ") " +
                     std::to_string(change));
}

// Every watcher is told, each once however often it was added; copper
// areas only to the watchers that asked for them, and not while the
// contact lists split them; a removed watcher hears nothing more.
TEST_F(DragWatch, SeveralWatchersAreToldAndAreasOnlyWhenAsked) {
  g_second.clear();
  trc_watch_add(copper_second, true);
  trc_watch_add(copper_second, true);
  pad_watch_add(pad_second);
  pad_watch_add(pad_second);
  edit_begin();
  trc_insert_seg(0, 0, 300, 0, 1, 1, 0, 0);
  pad_new(60, 60, nullptr, 1, PAD_CODE_VIA, 0, 0, 0, LAYER_MASK_ALL, 0);
  b.on(1).net(1).poly({{0, 0}, {300, 0}, {300, 300}, {0, 300}});
  trc_handle area = b.last();
  trc_poly_fill_set(&area, nullptr);
  trc_watch_polygons_hold(1);
  trc_remove(&area);
  trc_watch_polygons_hold(0);
  edit_commit();
  EXPECT_EQ(g_events, (std::vector<std::string>{"hor 1", "pad (60,60) 1"}));
  EXPECT_EQ(g_second, (std::vector<std::string>{"hor 1", "pad (60,60) 1", "poly 1", "poly 2"}));
  trc_watch_remove(copper_second);
  pad_watch_remove(pad_second);
  g_events.clear();
  g_second.clear();
  trc_insert_seg(0, 600, 300, 600, 1, 1, 0, 0);
  EXPECT_EQ(g_events, (std::vector<std::string>{"hor 1"}));
  EXPECT_TRUE(g_second.empty());
}

}  // namespace
}  // namespace zt
