// The edit record: every store's insert, removal and field change rolls
// back to the dump before, nested and repeated records behave, a command
// that throws or returns early rolls back, and the commit marks the design
// changed once with the mask of what was recorded.
#include "engine/edit/edit_record.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/checks/conn.h"
#include "engine/db/att.h"
#include "engine/db/cmp.h"
#include "engine/db/cmp_pads.h"
#include "engine/db/design.h"
#include "engine/db/dump.h"
#include "engine/db/journal.h"
#include "engine/db/nets.h"
#include "engine/db/pads.h"
#include "engine/db/shape.h"
#include "engine/db/tech.h"
#include "engine/db/text.h"
#include "engine/db/trc.h"
#include "engine/db/trc_query.h"
#include "libs/graph/geom.h"
#include "libs/rtl/basetypes.h"
#include "support/engine/board_builder.h"
#include "support/engine/check_boards.h"
#include "support/host/scripted_backend.h"

namespace {

zt::shape_spec two_pins(const char* name, int32_t half) {
  return zt::shape_spec{name,
                        {{"1", 16, -half, 0}, {"2", 16, half, 0}},
                        {{-half - 20, -30}, {half + 20, -30}, {half + 20, 30}, {-half - 20, 30}},
                        {},
                        {{"VALUE", "1K"}}};
}

// The whole design as the dump shows it, and the store's own invariants.
std::string state() { return dump_design() + dump_markers(); }

// What a window query over the whole working area finds on every layer, in
// the order it reports: the queries look at the lists through their box
// index, the dump walks the lists themselves.
std::string queried() {
  std::string out;
  trc_sweep(
      -30000, -30000, 30000, 30000, 1, 0, 0, TRC_ALL,
      [](trc_handle* h, void* context) {
        int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        trc_seg_ends(h, &x1, &y1, &x2, &y2);
        *static_cast<std::string*>(context) +=
            std::to_string(h->layer) + ":" + std::to_string(h->kind) + " " + std::to_string(x1) +
            "," + std::to_string(y1) + " " + std::to_string(x2) + "," + std::to_string(y2) + "\n";
        return 0;
      },
      &out);
  return out;
}

// The first lines where two dumps differ, for a readable failure.
std::string first_difference(const std::string& a, const std::string& b) {
  size_t i = 0, line = 1;
  while (i < a.size() && i < b.size() && a[i] == b[i]) {
    if (a[i] == '\n') ++line;
    ++i;
  }
  if (i == a.size() && i == b.size()) return "";
  const size_t start_a = a.rfind('\n', i == 0 ? 0 : i - 1);
  const size_t from = start_a == std::string::npos ? 0 : start_a + 1;
  auto line_at = [from](const std::string& s) {
    const size_t end = s.find('\n', from);
    return from >= s.size() ? std::string("<end>") : s.substr(from, end - from);
  };
  return "line " + std::to_string(line) + ":\n  " + line_at(a) + "\n  " + line_at(b);
}

#define EXPECT_SAME_DUMP(a, b) EXPECT_EQ(first_difference((a), (b)), "")

txt_rec* add_text(int32_t x, int32_t y, const char* text) {
  txt_rec* t = txt_new();
  t->x = x;
  t->y = y;
  t->layer = 1;
  txt_set_text(t, text);
  txt_insert(t);
  return t;
}

// The n-th text of the list (0: the first).
txt_rec* text_at(int n) {
  txt_rec* t = txt_list;
  while (t && n-- > 0) t = t->next;
  return t;
}

// A board with something of every kind: three nets, three components of two
// shapes (list order R1, R2, R10), pins on nets, copper of every kind with
// three vectors, two arcs and two polygons on layer 1, two vias, three
// texts and a plane net.
struct EditBoard {
  zt::scripted_backend host;
  zt::board_builder b;
  std::vector<trc_handle> copper;  // every copper object, in build order

  void build() {
    txt_pool_init();
    ASSERT_EQ(net_new("GND", 1), 0u);
    ASSERT_EQ(net_new("VCC", 1), 1u);
    ASSERT_EQ(net_new("SIG", 2), 2u);
    b.trace_code(1, 20, 10).trace_code(2, 30, 12);
    b.shape(two_pins("SMALL", 60)).shape(two_pins("LARGE", 100));
    b.component("R1", "SMALL", 0, 0)
        .component("R2", "SMALL", 600, 0)
        .component("R10", "LARGE", 1200, 0);
    b.pin_net("R1", 0, 0).pin_net("R2", 1, 1).pin_net("R10", 0, 2);
    b.on(1).net(0).code(1);
    b.seg(0, 200, 300, 200).seg(0, 300, 0, 600).seg(100, 100, 200, 200).seg(300, 100, 200, 200);
    b.vec(0, 700, 70, 730).vec(10, 800, 90, 830).vec(20, 900, 95, 940);
    b.arc(500, 500, 50, 0, ANGLE_90).arc(600, 500, 40, 0, ANGLE_180);
    b.poly({{1000, 1000}, {1200, 1000}, {1200, 1200}, {1000, 1200}});
    b.poly({{1300, 1000}, {1500, 1000}, {1500, 1200}, {1300, 1200}});
    b.on(2).net(1).code(2).seg(0, 200, 400, 200);
    copper = b.stored();
    b.net(1).via(900, 900, 240).via(1000, 900, 240);
    add_text(10, 10, "FIRST");
    add_text(20, 20, "SECOND");
    add_text(30, 30, "THIRD");  // list order: THIRD, SECOND, FIRST
    plane_net[1] = 2;
    design_modified = 0;
    conn_dirty = 0;
    host.clear_log();
  }

  // The copper objects by build index: 0-3 straight, 4-6 vectors, 7-8 arcs,
  // 9-10 polygons, 11 on layer 2.
  trc_handle handle(size_t i) const { return copper.at(i); }
};

struct EditRecord : ::testing::Test, EditBoard {
  void SetUp() override { build(); }
};

pad_handle* via_at(int32_t x, int32_t y) { return pad_at(x, y); }

struct change_case {
  const char* what;
  uint32_t mask;  // bits the record must show
  std::function<void(EditBoard&)> change;
  // A list detach leaves the use counts to its caller (block operations), so
  // the store's own check fails after it until the caller settles them.
  bool counts_settled = true;
};

// Every store and every kind of change: insert, removal (with the list
// position where the dump shows it) and field change.
std::vector<change_case> change_table() {
  return {
      // ---- Copper ----
      {"copper insert straight", OBJ_TRC,
       [](EditBoard&) { trc_insert_seg(0, 1000, 900, 1000, 1, 0, 1, 0); }},
      {"copper insert vector, arc and polygon", OBJ_TRC,
       [](EditBoard&) {
         trc_store_vec(0, 0, 33, 17, 1, 2, 1, 0);
         garc* a = arc_new(0, 0, 30, 0, ANGLE_90);
         trc_store_arc(a, 1, 2, 1, 0);
         arc_free(a);
         gpnt* pts = nullptr;
         pnt_append(&pts, 0, 0);
         pnt_append(&pts, 50, 0);
         pnt_append(&pts, 50, 50);
         gpoly* p = poly_new(pts);
         pnt_free_list(&pts);
         trc_store_poly(p, nullptr, 2, 1, 2, 0, 0, 0, 0, 1);
       }},
      {"copper remove and free straight", OBJ_TRC,
       [](EditBoard& t) {
         trc_handle h = t.handle(2);
         ASSERT_EQ(trc_remove(&h), 1);
         ASSERT_EQ(trc_record_free(&h), 1);
       }},
      {"copper remove and free the middle vector", OBJ_TRC,
       [](EditBoard& t) {
         trc_handle h = t.handle(5);
         ASSERT_EQ(trc_remove(&h), 1);
         ASSERT_EQ(trc_record_free(&h), 1);
       }},
      {"copper remove the first vector and the last polygon", OBJ_TRC,
       [](EditBoard& t) {
         trc_handle v = t.handle(4);
         trc_handle p = t.handle(10);
         ASSERT_EQ(trc_remove(&v), 1);
         ASSERT_EQ(trc_remove(&p), 1);
         trc_record_free(&p);  // the vector stays detached: its handle owns it
       }},
      {"copper removed under an open sweep", OBJ_TRC,
       [](EditBoard& t) {
         trc_vec_sweep_begin(1);
         trc_handle a = t.handle(4);
         trc_handle c = t.handle(5);
         ASSERT_EQ(trc_remove(&a), 1);
         ASSERT_EQ(trc_remove(&c), 1);
         trc_record_free(&a);
         trc_vec_sweep_end(1);  // the deferred unlink of both
       }},
      {"copper taken out and put back at the list end", OBJ_TRC,
       [](EditBoard& t) {
         trc_handle h = t.handle(4);
         ASSERT_EQ(trc_remove(&h), 1);
         ASSERT_EQ(trc_reinsert(&h), 1);
       }},
      {"copper detached from its list and freed", OBJ_TRC,
       [](EditBoard& t) {
         trc_handle a = t.handle(7);
         ASSERT_EQ(trc_list_detach(&a), 1);
         ASSERT_EQ(trc_record_free(&a), 1);
       },
       false},
      {"copper inserted, removed and freed", OBJ_TRC,
       [](EditBoard&) {
         trc_store_vec(5, 5, 60, 90, 1, 0, 1, 0);
         trc_handle h = *trc_insert_seg(0, 50, 0, 90, 1, 0, 1, 0);
         ASSERT_EQ(trc_remove(&h), 1);
         trc_record_free(&h);
       }},
      {"copper head changed", OBJ_TRC,
       [](EditBoard& t) {
         trc_handle h = t.handle(0);
         trc_head_set(&h, 2, 2, TRC_VARIABLE);
         trc_handle v = t.handle(6);
         trc_head_set(&v, NO_NET, 3, 0);
       }},
      {"copper built outside and stored", OBJ_TRC,
       [](EditBoard& t) {
         trc_handle* d = trc_dup(&t.copper[9]);
         ASSERT_EQ(trc_reinsert(d), 1);
         trc_handle_free(d);
       }},
      // ---- Pads and vias ----
      {"via insert", OBJ_PAD,
       [](EditBoard&) { pad_new(700, 900, nullptr, 2, 241, 0, 0, 0, ~0u, 0); }},
      {"via remove and free", OBJ_PAD,
       [](EditBoard&) {
         pad_handle* h = via_at(900, 900);
         ASSERT_NE(h, nullptr);
         ASSERT_EQ(pad_remove(h), 1);
         pad_handle_free(h);
       }},
      {"via moved and reshaped", OBJ_PAD,
       [](EditBoard&) {
         pad_handle* h = via_at(1000, 900);
         ASSERT_EQ(pad_move(h, 1000, 950), 1);
         pad_set_shape(h, 242);
         pad_handle_free(h);
       }},
      {"pin net and flags changed", OBJ_PAD | OBJ_NET,
       [](EditBoard&) {
         pad_handle* h = cmp_pin_pad(cmp_by_name("R2"), 0);
         ASSERT_NE(h, nullptr);
         pad_set_net(h, 2, ~0u);
         pad_flags_set(h, static_cast<uint8_t>(h->pad->flags | PAD_MARK));
         pad_handle_free(h);
       }},
      {"via copied and stored", OBJ_PAD,
       [](EditBoard&) {
         pad_handle* h = via_at(900, 900);
         pad_handle* d = pad_dup(h, nullptr);
         d->x = 800;
         ASSERT_EQ(pad_reinsert(d), 1);
         pad_handle_free(d);
         pad_handle_free(h);
       }},
      // ---- Components ----
      {"component insert (walks the list)", OBJ_CMP | OBJ_PAD,
       [](EditBoard&) {
         ASSERT_NE(cmp_new_from_shape(0, 900, find_shape("SMALL"), "R3", "", 0, 0), nullptr);
       }},
      {"component insert at the end", OBJ_CMP | OBJ_PAD,
       [](EditBoard&) {
         ASSERT_NE(cmp_new_from_shape(0, 900, find_shape("SMALL"), "Z1", "", 0, 0), nullptr);
       }},
      {"component delete in the middle", OBJ_CMP | OBJ_PAD | OBJ_NET,
       [](EditBoard&) { ASSERT_EQ(cmp_delete(cmp_by_name("R2")), 1); }},
      {"component delete at the end", OBJ_CMP | OBJ_PAD | OBJ_NET,
       [](EditBoard&) { ASSERT_EQ(cmp_delete(cmp_by_name("R10")), 1); }},
      {"component shape change", OBJ_CMP | OBJ_PAD,
       [](EditBoard&) {
         ASSERT_EQ(cmp_change_shape(cmp_by_name("R1"), find_shape("LARGE"), 0, 0), 0);
       }},
      {"component text sizes", OBJ_CMP, [](EditBoard&) { cmp_text_size_set(55, 44, 15); }},
      {"component fields and attributes", OBJ_CMP,
       [](EditBoard&) {
         cmp_rec* c = cmp_by_name("R10");
         cmp_journal(c);
         c->flags = CMP_GLUED;
         c->alias[0] = 'Q';
         att_set(&c->atts, "NEW", "VALUE");
       }},
      // ---- Texts ----
      {"text insert", OBJ_TXT, [](EditBoard&) { add_text(40, 40, "FOURTH"); }},
      {"text delete in the middle", OBJ_TXT,
       [](EditBoard&) { ASSERT_EQ(txt_delete(text_at(1)), 1); }},
      {"text delete at the front", OBJ_TXT,
       [](EditBoard&) { ASSERT_EQ(txt_delete(text_at(0)), 1); }},
      {"text changed", OBJ_TXT,
       [](EditBoard&) {
         txt_rec* t = text_at(2);
         ASSERT_EQ(txt_set_text(t, "RENAMED"), 1);
         txt_journal(t);
         t->x = 777;
         t->rot = -5;
       }},
      // ---- Nets ----
      {"net insert", OBJ_NET, [](EditBoard&) { ASSERT_EQ(net_new("NEW", 3), 3u); }},
      {"net delete and take-over", OBJ_NET,
       [](EditBoard&) {
         ASSERT_EQ(net_delete(1), 1);
         ASSERT_EQ(net_new("OTHER", 4), 1u);
         ASSERT_EQ(net_new("MORE", 4), 3u);
       }},
      {"net renamed and flags", OBJ_NET,
       [](EditBoard&) {
         ASSERT_EQ(net_name_set(2, "RENAMED"), 1);
         net_flags_set(net_by_number(0), 0x85);
       }},
      {"pin leaves its net, extents recomputed", OBJ_NET | OBJ_PAD,
       [](EditBoard&) {
         pad_handle* h = cmp_pin_pad(cmp_by_name("R10"), 0);
         pad_set_net(h, NO_NET, ~0u);
         pad_handle_free(h);
         net_extents_refresh();
       }},
      // ---- Technology and planes ----
      {"technology rows", OBJ_PAD | OBJ_TRC | OBJ_TECH,
       [](EditBoard&) {
         ASSERT_EQ(tech_set(16, PAD_GROUP_TOP, TECH_X1, 77), 1);
         trc_code_width_set(2, 99);
         drill_set(16, 55);
       }},
      {"plane net", OBJ_LAY, [](EditBoard&) { plane_net_set(2, 0); }},
  };
}

struct EditRecordTable : ::testing::TestWithParam<size_t>, EditBoard {
  void SetUp() override { build(); }
};

// For each case: the change shows in the dump; a rollback gives the dump
// before, the trees and lists intact; the same change made again and
// committed gives the dump the change made the first time (the stores work
// on after the rollback, and a record does not alter what a change does),
// and the commit marks the design changed once with the case's bits.
TEST_P(EditRecordTable, RollsBackToTheDumpBefore) {
  const change_case c = change_table().at(GetParam());
  SCOPED_TRACE(c.what);
  const std::string before = state();
  const std::string found_before = queried();
  ASSERT_EQ(edit_begin(), 1);
  c.change(*this);
  if (HasFatalFailure()) return;
  // The sizes that follow the tables are computed at the record's end.
  if (c.mask & OBJ_TECH) tech_changed();
  const std::string during = state();
  queried();  // a command queries the stores as it goes
  EXPECT_NE(first_difference(during, before), "") << "the change changed nothing";
  EXPECT_EQ(journal_mask() & c.mask, c.mask);
  const uint32_t undone = edit_rollback();
  EXPECT_EQ(undone & c.mask, c.mask);
  EXPECT_SAME_DUMP(state(), before);
  EXPECT_EQ(queried(), found_before) << "the queries find what they found before";
  EXPECT_STREQ(trc_store_check(), "");
  EXPECT_EQ(edit_depth(), 0);
  EXPECT_EQ(design_modified, 0) << "a rollback marks nothing";
  EXPECT_EQ(host.hook_count("doc_set_modified"), 0);

  edit_begin();
  c.change(*this);
  if (HasFatalFailure()) return;
  const uint32_t mask = edit_commit();
  EXPECT_EQ(mask & c.mask, c.mask);
  EXPECT_SAME_DUMP(state(), during);
  if (c.counts_settled) {
    EXPECT_STREQ(trc_store_check(), "");
  }
  EXPECT_EQ(design_modified, 1);
  EXPECT_EQ(host.hook_count("doc_set_modified"), 1);
  EXPECT_EQ(edit_stats_get().last_mask, mask);
}

INSTANTIATE_TEST_SUITE_P(Changes, EditRecordTable,
                         ::testing::Range<size_t>(0, change_table().size()));

// A nested level joins the outer record: its rollback undoes only its own
// changes, its commit marks nothing, and the outer commit marks once.
TEST_F(EditRecord, NestedLevelsJoinTheOuterRecord) {
  const std::string before = state();
  edit_begin();
  trc_insert_seg(0, 1000, 900, 1000, 1, 0, 1, 0);
  const std::string outer = state();
  EXPECT_EQ(edit_begin(), 2);
  ASSERT_EQ(txt_delete(text_at(1)), 1);
  ASSERT_EQ(cmp_delete(cmp_by_name("R1")), 1);
  EXPECT_EQ(edit_rollback() & (OBJ_TXT | OBJ_CMP), OBJ_TXT | OBJ_CMP);
  EXPECT_SAME_DUMP(state(), outer) << "only the inner level's changes undone";
  EXPECT_EQ(edit_depth(), 1);

  EXPECT_EQ(edit_begin(), 2);
  pad_new(700, 900, nullptr, 2, 241, 0, 0, 0, ~0u, 0);
  const std::string inner = state();
  edit_commit();
  EXPECT_EQ(design_modified, 0) << "a nested commit marks nothing";
  EXPECT_SAME_DUMP(state(), inner);
  const uint32_t mask = edit_commit();
  EXPECT_EQ(mask, OBJ_TRC | OBJ_PAD) << "the inner rollback's bits are gone";
  EXPECT_EQ(design_modified, 1);
  EXPECT_EQ(host.hook_count("doc_set_modified"), 1);
  EXPECT_EQ(edit_stats_get().marks, 1u);

  // A nested commit followed by the outer rollback undoes both.
  const std::string committed = state();
  edit_begin();
  trc_insert_seg(0, 1100, 900, 1100, 1, 0, 1, 0);
  edit_begin();
  ASSERT_EQ(net_name_set(0, "EARTH"), 1);
  edit_commit();
  edit_rollback();
  EXPECT_SAME_DUMP(state(), committed);
  EXPECT_NE(first_difference(state(), before), "");
}

// A removal made before a nested level stays known after the level's
// rollback: the record freed afterwards is kept and put back by the outer
// rollback (the sanitizer build sees a use after free otherwise).
TEST_F(EditRecord, NestedRollbackKeepsEarlierRemovals) {
  const std::string before = state();
  edit_begin();
  trc_handle v = handle(5);
  trc_handle s = handle(1);
  ASSERT_EQ(trc_remove(&v), 1);
  ASSERT_EQ(trc_remove(&s), 1);
  pad_handle* h = pad_at(900, 900);
  ASSERT_EQ(pad_remove(h), 1);
  edit_begin();
  ASSERT_EQ(txt_delete(text_at(0)), 1);
  edit_rollback();
  trc_record_free(&v);
  trc_record_free(&s);
  pad_handle_free(h);
  edit_rollback();
  EXPECT_SAME_DUMP(state(), before);
  EXPECT_STREQ(trc_store_check(), "");
}

// Ends without a record do nothing; a record that changes nothing marks
// nothing; records follow one another.
TEST_F(EditRecord, RepeatedAndEmptyRecords) {
  EXPECT_EQ(edit_commit(), 0u);
  EXPECT_EQ(edit_rollback(), 0u);
  EXPECT_FALSE(edit_active());
  edit_begin();
  EXPECT_EQ(edit_commit(), 0u);
  EXPECT_EQ(design_modified, 0) << "nothing recorded, nothing marked";
  for (int i = 0; i < 3; ++i) {
    const std::string before = state();
    edit_begin();
    trc_insert_seg(0, 1000 + 100 * i, 900, 1000 + 100 * i, 1, 0, 1, 0);
    edit_rollback();
    EXPECT_SAME_DUMP(state(), before);
    edit_begin();
    trc_insert_seg(0, 1000 + 100 * i, 900, 1000 + 100 * i, 1, 0, 1, 0);
    edit_commit();
    EXPECT_NE(first_difference(state(), before), "");
  }
  EXPECT_EQ(edit_stats_get().commits, 4u);
  EXPECT_EQ(edit_stats_get().rollbacks, 3u);
  EXPECT_EQ(host.hook_count("doc_set_modified"), 3);
}

// Many changes and design_changed calls inside a record mark the design
// changed once, with the union of their bits; copper sets conn_dirty.
TEST_F(EditRecord, CommitMarksOnceWithTheMask) {
  edit_begin();
  for (int i = 0; i < 5; ++i) trc_insert_seg(0, 1000 + 10 * i, 900, 1000 + 10 * i, 1, 0, 1, 0);
  design_changed(OBJ_SHP);
  design_changed(0);
  EXPECT_EQ(design_modified, 0) << "inside a record nothing is marked yet";
  EXPECT_EQ(conn_dirty, 0);
  EXPECT_EQ(edit_commit(), OBJ_TRC | OBJ_SHP);
  EXPECT_EQ(design_modified, 1);
  EXPECT_EQ(conn_dirty, 1);
  EXPECT_EQ(host.hook_count("doc_set_modified"), 1);

  // A change of settings alone (mask 0) still marks the design changed.
  design_modified = 0;
  conn_dirty = 0;
  edit_begin();
  design_changed(0);
  EXPECT_EQ(edit_commit(), 0u);
  EXPECT_EQ(design_modified, 1);
  EXPECT_EQ(conn_dirty, 0);
  EXPECT_EQ(edit_stats_get().marks, 2u);

  // A settings command outside a record marks at once; inside one it waits
  // for the commit.
  design_modified = 0;
  edit_settings_changed();
  EXPECT_EQ(design_modified, 1);
  EXPECT_EQ(edit_depth(), 0);
  design_modified = 0;
  edit_begin();
  edit_settings_changed();
  EXPECT_EQ(design_modified, 0);
  EXPECT_EQ(edit_depth(), 1);
  edit_commit();
  EXPECT_EQ(design_modified, 1);
  EXPECT_EQ(host.hook_count("doc_set_modified"), 4);
}

// The scope guard rolls back on an exception and on an early return.
TEST_F(EditRecord, ScopeRollsBackOnThrowAndEarlyReturn) {
  const std::string before = state();
  auto failing = [] {
    edit_scope scope;
    ASSERT_EQ(cmp_delete(cmp_by_name("R2")), 1);
    trc_insert_seg(0, 1000, 900, 1000, 1, 0, 1, 0);
    throw std::runtime_error("midway");
  };
  EXPECT_THROW(failing(), std::runtime_error);
  EXPECT_SAME_DUMP(state(), before);
  EXPECT_EQ(edit_depth(), 0);

  auto refused = [](bool refuse) {
    edit_scope scope;
    net_new("TEMP", 1);
    if (refuse) return 0;
    return static_cast<int>(scope.commit());
  };
  EXPECT_EQ(refused(true), 0);
  EXPECT_SAME_DUMP(state(), before);
  EXPECT_EQ(refused(false), static_cast<int>(OBJ_NET));
  EXPECT_NE(first_difference(state(), before), "");

  // A nested scope left open by an exception goes with the outer one.
  const std::string kept = state();
  try {
    edit_scope outer;
    txt_delete(text_at(0));
    edit_scope inner;
    txt_delete(text_at(0));
    throw std::runtime_error("inner");
  } catch (const std::runtime_error&) {
  }
  EXPECT_SAME_DUMP(state(), kept);
  EXPECT_EQ(edit_depth(), 0);
  EXPECT_EQ(design_modified, 1);
}

// A rollback leaves the component list's last pointer right: a component
// named after all others is appended after the restored last one.
TEST_F(EditRecord, ComponentListEndSurvivesARollback) {
  edit_begin();
  ASSERT_EQ(cmp_delete(cmp_by_name("R10")), 1);
  ASSERT_EQ(cmp_delete(cmp_by_name("R1")), 1);
  edit_rollback();
  ASSERT_NE(cmp_last, nullptr);
  EXPECT_STREQ(cmp_last->name, "R10");
  ASSERT_NE(cmp_new_from_shape(0, 900, find_shape("SMALL"), "Z1", "", 0, 0), nullptr);
  std::string names;
  for (const cmp_rec* c = cmp_list; c; c = c->next) names += std::string(c->name) + " ";
  EXPECT_EQ(names, "R1 R2 R10 Z1 ");
}

// The records freed during a command stay until its end: a rollback puts
// them back where they were, a commit frees them (the sanitizer build sees
// a leak or a double free).
TEST_F(EditRecord, FreedRecordsWaitForTheEnd) {
  edit_begin();
  trc_handle v = handle(5);
  ASSERT_EQ(trc_remove(&v), 1);
  ASSERT_EQ(trc_record_free(&v), 1);
  EXPECT_EQ(v.rec, nullptr) << "the handle lets go at once";
  pad_handle* h = pad_at(900, 900);
  ASSERT_EQ(pad_remove(h), 1);
  pad_handle_free(h);
  ASSERT_EQ(cmp_delete(cmp_by_name("R2")), 1);
  ASSERT_EQ(txt_delete(text_at(1)), 1);
  edit_commit();
  EXPECT_STREQ(trc_store_check(), "");
  EXPECT_EQ(dump_pads().find("(900,900)"), std::string::npos);
  EXPECT_EQ(cmp_by_name("R2"), nullptr);
}

// The connection lists of every net as text.
std::string connections() {
  std::string out;
  for (uint32_t n = 0; n < net_count; ++n) {
    const net_rec* r = net_by_number(n);
    if (!r) continue;
    for (const conn_rec* c = r->conn; c; c = c->next)
      out += std::to_string(n) + ": (" + std::to_string(c->x1) + "," + std::to_string(c->y1) +
             ")-(" + std::to_string(c->x2) + "," + std::to_string(c->y2) + ") " +
             std::to_string(c->end1) + "/" + std::to_string(c->end2) + "\n";
  }
  return out;
}

struct RandomRollback : ::testing::TestWithParam<uint32_t> {
  zt::scripted_backend host;
  zt::board_builder b = zt::check_tech();
};

// A random mix of removals, frees, inserts, moves and net changes on a
// random board, with the connection lists built on the way as a command
// may: the rollback gives the dump before, the store's invariants hold, and
// the connection lists built again are the ones built before.
TEST_P(RandomRollback, MixedChangesRollBack) {
  zt::random_conn_board(GetParam(), 30, 20);
  conn_dirty = 1;
  ASSERT_EQ(conn_build(CONN_ALL_NETS), 1);
  const std::string conn_before = connections();
  const std::string before = state();
  std::mt19937 rng(GetParam());
  auto chance = [&rng](int percent) { return static_cast<int>(rng() % 100) < percent; };

  edit_begin();
  std::vector<trc_handle> copper;
  trc_for_each(
      0, TRC_ALL,
      [](trc_handle* h, void* out) {
        static_cast<std::vector<trc_handle>*>(out)->push_back(*h);
        return 0;
      },
      &copper);
  for (trc_handle& h : copper) {
    if (chance(30)) {
      ASSERT_EQ(trc_remove(&h), 1);
      if (chance(70)) trc_record_free(&h);
    } else if (chance(20)) {
      trc_head_set(&h, rng() % 4, h.rec->code, h.rec->flags);
    }
  }
  for (int i = 0; i < 6; ++i) {
    const int32_t x = static_cast<int32_t>(rng() % 800) - 400;
    const int32_t y = static_cast<int32_t>(rng() % 800) - 400;
    trc_insert_seg(x, y, x + 50 + static_cast<int32_t>(rng() % 100), y,
                   1 + static_cast<int>(rng() % 2), rng() % 4, 0, 0);
  }
  std::vector<std::pair<int32_t, int32_t>> pads;
  pad_for_each(
      [](pad_handle* h, void* out) {
        static_cast<std::vector<std::pair<int32_t, int32_t>>*>(out)->push_back({h->x, h->y});
        return 0;
      },
      &pads);
  for (const auto& [x, y] : pads) {
    pad_handle* h = pad_at(x, y);
    if (!h) continue;
    if (chance(20)) {
      pad_move(h, x + 7, y - 3);
    } else if (chance(20)) {
      pad_set_net(h, rng() % 4, ~0u);
    } else if (chance(15) && pad_remove(h)) {
      // freed with the handle below
    }
    pad_handle_free(h);
  }
  pad_new(777, 777, nullptr, 1, zt::VIA, 0, 0, 0, ~0u, PAD_PIN_NONE);
  conn_dirty = 1;
  ASSERT_EQ(conn_build(CONN_ALL_NETS), 1);
  EXPECT_NE(first_difference(state(), before), "");
  conn_dirty = 0;
  edit_rollback();

  EXPECT_SAME_DUMP(state(), before);
  EXPECT_STREQ(trc_store_check(), "");
  EXPECT_EQ(conn_dirty, 1) << "the lists built during the command are stale";
  ASSERT_EQ(conn_build(CONN_ALL_NETS), 1);
  EXPECT_EQ(connections(), conn_before);
  EXPECT_EQ(design_modified, 0);
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomRollback, ::testing::Range<uint32_t>(1, 21));

}  // namespace
