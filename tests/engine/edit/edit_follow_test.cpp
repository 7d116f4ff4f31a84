// What follows a change at the end of the edit record: the view shows what
// the stores hold without the command drawing anything (seeded random mixes
// of changes of every store, committed or rolled back, nested levels among
// them), a change no box describes redraws the whole view, the redraw takes
// no break meant for the command, runs that hold it draw once at the end,
// and nothing is collected or drawn without a view.
#include "engine/edit/edit_follow.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "engine/db/cmp.h"
#include "engine/db/design.h"
#include "engine/db/nets.h"
#include "engine/db/pads.h"
#include "engine/db/tech.h"
#include "engine/db/text.h"
#include "engine/db/trc.h"
#include "engine/db/trc_query.h"
#include "engine/disp/disp_state.h"
#include "engine/disp/redraw.h"
#include "engine/edit/edit_record.h"
#include "engine/engine_life.h"
#include "host/pump.h"
#include "host/raster.h"
#include "libs/graph/geom.h"
#include "support/engine/check_boards.h"
#include "support/engine/display_board.h"
#include "support/engine/random_board.h"
#include "support/engine/screen_check.h"
#include "support/engine/scripted_engine_backend.h"

namespace zt {
namespace {

class EditFollow : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_start();
    design_new();
  }
  void TearDown() override { engine_exit(0); }

  scripted_engine_backend ui;
};

template <typename T>
std::vector<T> collected(void (*walk)(std::vector<T>*)) {
  std::vector<T> out;
  walk(&out);
  return out;
}

void copper_of(std::vector<trc_handle>* out) {
  trc_for_each(
      0, TRC_ALL,
      [](trc_handle* h, void* context) {
        static_cast<std::vector<trc_handle>*>(context)->push_back(*h);
        return 0;
      },
      out);
}

void pads_of(std::vector<std::pair<int32_t, int32_t>>* out) {
  pad_for_each(
      [](pad_handle* h, void* context) {
        static_cast<std::vector<std::pair<int32_t, int32_t>>*>(context)->push_back({h->x, h->y});
        return 0;
      },
      out);
}

// Random changes of copper (pieces, arcs and pours taken out, new heads, new
// pieces, new fill), pads and vias (moved, new nets, taken out, new ones),
// components (moved, turned, deleted) and texts (moved, new text, deleted,
// new ones), in `levels` nested levels each committed or rolled back.
void random_changes(std::mt19937& rng, int levels) {
  auto chance = [&rng](int percent) { return static_cast<int>(rng() % 100) < percent; };
  for (int level = 0; level < levels; ++level) {
    edit_begin();
    for (trc_handle& h : collected<trc_handle>(copper_of)) {
      if (h.layer == LAYER_BOARD) continue;
      if (chance(12)) {
        if (trc_remove(&h) && chance(50)) trc_record_free(&h);
      } else if (chance(8) && (h.kind & TRC_POLY)) {
        trc_poly_fill_set(&h, nullptr);
      } else if (chance(8)) {
        trc_head_set(&h, h.rec->net, static_cast<int>(rng() % 2), h.rec->flags);
      }
    }
    for (int i = 0; i < 3; ++i) {
      const int32_t x = static_cast<int32_t>(rng() % 800) - 400;
      const int32_t y = static_cast<int32_t>(rng() % 800) - 400;
      trc_insert_seg(x, y, x + 60 + static_cast<int32_t>(rng() % 200), y,
                     1 + static_cast<int>(rng() % 2), rng() % 3, 1, 0);
    }
    for (const auto& [x, y] : collected<std::pair<int32_t, int32_t>>(pads_of)) {
      pad_handle* h = pad_at(x, y);
      if (!h) continue;
      if (chance(10))
        pad_move(h, x + 37, y - 23);
      else if (chance(10))
        pad_set_net(h, rng() % 3, ~0u);
      else if (chance(8))
        pad_set_shape(h, h->pad->code == VIA ? TH : VIA);
      else if (chance(8))
        pad_remove(h);
      pad_handle_free(h);
    }
    pad_new(static_cast<int32_t>(rng() % 600) - 300, static_cast<int32_t>(rng() % 600) - 300,
            nullptr, 1, VIA, 0, 0, 0, ~0u, PAD_PIN_NONE);
    for (cmp_rec* c = cmp_list; c;) {
      cmp_rec* next = c->next;
      if (chance(15)) {
        cmp_journal(c);
        c->x += 120;
        c->rotation = static_cast<int16_t>((c->rotation + 5760) % 23040);
      } else if (chance(5)) {
        cmp_delete(c);
      }
      c = next;
    }
    for (txt_rec* t = txt_list; t;) {
      txt_rec* next = t->next;
      if (chance(20)) {
        txt_journal(t);
        t->x -= 150;
      } else if (chance(15)) {
        txt_set_text(t, "CHANGED TEXT");
      } else if (chance(10)) {
        txt_delete(t);
      }
      t = next;
    }
    txt_rec* t = txt_new();
    t->x = static_cast<int32_t>(rng() % 600) - 300;
    t->y = static_cast<int32_t>(rng() % 600) - 300;
    t->layer = static_cast<int>(rng() % 3);
    txt_set_text(t, "NEW");
    txt_insert(t);
  }
  for (int level = levels; level > 1; --level) {
    if (chance(40))
      edit_rollback();
    else
      edit_commit();
  }
}

// The random mixes on a random board of every copper kind with pads, vias
// and texts, and on the display board with its components: committed or
// rolled back, the view equals a fresh redraw, and the commit drew a part
// of the view, not all of it.
TEST_F(EditFollow, TheViewFollowsEveryChangeWithoutTheCommandDrawing) {
  for (uint32_t seed = 1; seed <= 16; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    TearDown();
    SetUp();
    if (seed % 2) {
      check_tech();
      random_board_options o;
      o.texts = 6;
      o.pad_mix = random_pads::plain;
      o.th = TH;
      o.smd = SMD;
      o.via = VIA;
      o.cmp = fake_cmp();
      random_board(seed, o);
      pad_services_set({});
      ui.set_view_mapping(-600, -500, 350);
    } else {
      display_board(12);
      ui.set_view_mapping(board_min.x - 200, board_min.y - 200,
                          (int64_t(board_max.x) - board_min.x + 400) * 100 / 300);
    }
    ui.set_view_size(320, 240);
    ui.paint();
    std::mt19937 rng(seed);
    const follow_stats before = follow_stats_get();
    random_changes(rng, 1 + static_cast<int>(seed % 3));
    if (seed % 4 == 3)
      edit_rollback();
    else
      edit_commit();
    EXPECT_EQ(follow_stats_get().full_redraws, before.full_redraws)
        << "mask " << edit_stats_get().last_mask;
    EXPECT_EQ(follow_stats_get().area_redraws, before.area_redraws + 1);
    screen_check_options opt;
    opt.image_name = "edit_follow_" + std::to_string(seed);
    EXPECT_EQ(screen_check(ui, opt), "");
  }
}

// The cases around the redraw: a technology change draws the whole view;
// the redraw leaves a break the user gave for the command; a held run draws
// once, when it is let go (or after half a second); without a view surface
// nothing is collected or drawn.
TEST_F(EditFollow, WholeViewsBreaksHeldRunsAndNoView) {
  check_tech();
  ui.set_view_mapping(-600, -500, 350);
  ui.paint();
  const follow_stats start = follow_stats_get();
  const int refreshes = ui.hook_count("view_refresh");

  // A technology edit: the whole view (the front end repaints it).
  edit_begin();
  trc_code_width_set(0, 44);
  edit_commit();
  EXPECT_EQ(follow_stats_get().full_redraws, start.full_redraws + 1);
  EXPECT_EQ(ui.hook_count("view_refresh"), refreshes + 1);
  ui.paint();

  // A break given before the end stays for the command.
  ui.abort(0);
  edit_begin();
  trc_insert_seg(0, 0, 300, 0, 1, 1, 0, 0);
  edit_commit();
  EXPECT_EQ(follow_stats_get().area_redraws, start.area_redraws + 1);
  EXPECT_EQ(abort_poll(), 1);
  EXPECT_EQ(screen_check(ui), "");

  // Held: three records, one redraw at the release; the clock moving on
  // half a second draws what was held so far.
  follow_redraw_hold(1);
  for (int i = 0; i < 3; ++i) {
    edit_begin();
    trc_insert_seg(0, 100 * (i + 1), 300, 100 * (i + 1), 1, 1, 0, 0);
    edit_commit();
  }
  EXPECT_EQ(follow_stats_get().area_redraws, start.area_redraws + 1);
  follow_redraw_hold(0);
  EXPECT_EQ(follow_stats_get().area_redraws, start.area_redraws + 2);
  // One window over the three pieces, with their width and clearance.
  EXPECT_LT(follow_stats_get().last_area[1], 100 - 10);
  EXPECT_GT(follow_stats_get().last_area[3], 300 + 10);
  EXPECT_EQ(screen_check(ui), "");
  follow_redraw_hold(1);
  edit_begin();
  trc_insert_seg(0, -100, 300, -100, 1, 1, 0, 0);
  edit_commit();
  ui.advance_ms(600);
  edit_begin();
  trc_insert_seg(0, -200, 300, -200, 1, 1, 0, 0);
  edit_commit();
  EXPECT_EQ(follow_stats_get().area_redraws, start.area_redraws + 3);
  EXPECT_EQ(screen_check(ui), "");
  follow_redraw_hold(0);
  EXPECT_EQ(follow_stats_get().area_redraws, start.area_redraws + 3);

  // No view surface to draw on: nothing to draw.
  CRasterSurface empty;
  empty.Resize(0, 0);
  ui.set_view_surface(&empty);
  edit_begin();
  trc_insert_seg(0, 400, 300, 400, 1, 1, 0, 0);
  edit_commit();
  EXPECT_EQ(follow_stats_get().area_redraws, start.area_redraws + 3);
  ui.set_view_surface(nullptr);
}

}  // namespace
}  // namespace zt
