// The program with the bundled sample board, driven through its menus and
// the view's mouse events: Components > Move picks a component, the nearest-
// pin rubber lines follow it on the raster surface, the move is saved and
// comes back on reopening; a menu command chosen while the move waits ends
// the move's wait and runs after it; the Ratsnest option comes from the
// settings file and goes back to it; Traces > New routes a trace from pad
// to pad with a bend, and the trace is saved and comes back on reopening.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/db/cmp.h"
#include "engine/db/cmp_pads.h"
#include "engine/db/design.h"
#include "engine/db/dump.h"
#include "engine/db/pad_sweep.h"
#include "engine/db/pads.h"
#include "engine/db/tech.h"
#include "engine/edit/component_edit.h"
#include "engine/engine_life.h"
#include "engine/ui/component_mode.h"
#include "engine/ui/modes.h"
#include "engine/ui/route.h"
#include "frontend/qt_view.h"
#include "frontend/view_pads.h"
#include "frontend/zb_app.h"
#include "frontend/zb_frame.h"
#include "frontend/zb_settings.h"
#include "frontend/zb_view.h"
#include "host/shell_hooks.h"
#include "libs/rtl/basetypes.h"
#include "program_fixture.h"
#include "support/temp_dir.h"

namespace {

constexpr const char* kRatsKey = "5.3/Settings/Display items/Rats nest";

// A component of the board with a pin on a net, not glued.
cmp_rec* component_with_nets() {
  for (cmp_rec* c = cmp_list; c; c = c->next) {
    if (c->flags & CMP_GLUED) continue;
    pad_array* a = cmp_pads_collect(c);
    bool netted = false;
    for (const pad_handle* h : a->pads)
      if (h && h->pad->net != NO_NET) netted = true;
    cmp_pads_release(a);
    if (netted) return c;
  }
  return nullptr;
}

class EditingSession : public zt::SampleProgram {};

TEST_F(EditingSession, ComponentsMoveDragsAPartWithItsRatsnestAndTheMoveIsSaved) {
  {
    QSettings ini(opts.settings_path, QSettings::IniFormat);
    ini.setValue(kRatsKey, 1);
  }
  start();
  EXPECT_EQ(move_rats_get(), 1);
  cmp_rec* c = component_with_nets();
  ASSERT_NE(c, nullptr);
  const std::string name = c->name;
  const int32_t x0 = c->x, y0 = c->y;
  const QPoint from = view->DesignToPixel(x0, y0);
  // A place a fifth of the view to the left or right, wherever the part is.
  const QPoint to =
      from + QPoint(from.x() > view->width() / 2 ? -view->width() / 5 : view->width() / 5, 0);
  ASSERT_TRUE(view->rect().contains(from));
  std::vector<move_rat_line> picked_lines, moved_lines;
  bool moving_seen = false;
  QImage during;
  script({
      [&] { click(from); },  // the pick: the part nearest the pointer
      [&] {
        moving_seen = cmp_moving != nullptr;
        picked_lines = move_rats_lines();
        during = view->Image().copy();
        move_to(to);
      },
      [&] { click(to); },  // one move step
      [&] {
        moved_lines = move_rats_lines();
        click(to, Qt::RightButton);  // the move ends
      },
      [&] { click(to, Qt::RightButton); },  // no further part: the command ends
  });
  frame->Action(32822)->trigger();
  EXPECT_TRUE(moving_seen);
  EXPECT_EQ(engine_mode, MODE_NONE);
  EXPECT_EQ(cmd_finish_get(), nullptr);
  c = cmp_by_name(name.c_str());
  ASSERT_NE(c, nullptr);
  EXPECT_NE(c->x, x0);
  EXPECT_EQ(c->y, y0);
  // The lines ran from the part's pins and followed its step.
  ASSERT_FALSE(picked_lines.empty());
  ASSERT_EQ(moved_lines.size(), picked_lines.size());
  EXPECT_EQ(moved_lines[0].x1 - picked_lines[0].x1, c->x - x0);
  // They were on the surface while the part moved: the picture then differs
  // from a redraw of the same place afterwards along the first line.
  frame->RedrawView(0);
  const QImage after = view->Image();
  const QPoint mid = view->DesignToPixel((picked_lines[0].x1 + picked_lines[0].x2) / 2,
                                         (picked_lines[0].y1 + picked_lines[0].y2) / 2);
  ASSERT_TRUE(during.rect().contains(mid));
  int differ = 0;
  for (int dx = -1; dx <= 1; ++dx)
    for (int dy = -1; dy <= 1; ++dy)
      if (during.pixel(mid + QPoint(dx, dy)) != after.pixel(mid + QPoint(dx, dy))) ++differ;
  EXPECT_GT(differ, 0);
  // Save, reopen: the part is where it was moved to.
  const int32_t x1 = c->x, y1 = c->y;
  EXPECT_TRUE(app->Document()->IsModified());
  frame->Action(57603)->trigger();
  EXPECT_FALSE(app->Document()->IsModified());
  ASSERT_EQ(app->OpenDocumentFile(board), app->Document());
  c = cmp_by_name(name.c_str());
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->x, x1);
  EXPECT_EQ(c->y, y1);
  // The option goes back to the settings file at the close.
  move_rats_set(0);
  EXPECT_TRUE(frame->close());
  stop();
  QSettings ini(opts.settings_path, QSettings::IniFormat);
  EXPECT_EQ(ini.value(kRatsKey).toInt(), 0);
}

// A menu command chosen while the move waits for a point is queued: the
// wait ends as cancelled, the move ends with the part where it was, and the
// queued command runs once the engine is idle.
TEST_F(EditingSession, AMenuCommandDuringAMoveWaitsForTheMoveToEnd) {
  start();
  cmp_rec* c = component_with_nets();
  ASSERT_NE(c, nullptr);
  const std::string name = c->name;
  const int32_t x0 = c->x, y0 = c->y;
  const std::string before = dump_design();
  const QPoint from = view->DesignToPixel(x0, y0);
  int mode_when_glue_ran = -1;
  frame->Dispatcher().SetHandler(32826, [&] { mode_when_glue_ran = engine_mode; });
  script({
      [&] { click(from); },
      [&] {
        // Components Glue from the menu while the part follows the pointer.
        frame->Action(32826)->trigger();
      },
  });
  frame->Action(32822)->trigger();
  EXPECT_TRUE(QTest::qWaitFor([&] { return mode_when_glue_ran != -1; }, 2000));
  EXPECT_EQ(mode_when_glue_ran, MODE_NONE);
  EXPECT_EQ(engine_mode, MODE_NONE);
  c = cmp_by_name(name.c_str());
  EXPECT_EQ(c->x, x0);
  EXPECT_EQ(c->y, y0);
  EXPECT_EQ(dump_design(), before);
}

TEST_F(EditingSession, TracesNewRoutesPadToPadWithTheMouseAndTheTraceIsSaved) {
  start();
  // Pieces that cross other copper are stored without asking, so that no
  // message box waits in the middle of the test.
  const int level = rule_level;
  rule_level = 2;
  // Far enough apart for a bend between them in the view's pixels.
  const view_pad_pair p = view_pads_of_one_net(view, 0, 40, 40);
  ASSERT_TRUE(p.found);
  const std::string before = dump_copper();
  const QPoint a = view->DesignToPixel(p.a.x, p.a.y);
  const QPoint bend = view->DesignToPixel(p.b.x, p.a.y);
  const QPoint b = view->DesignToPixel(p.b.x, p.b.y);
  script({
      [&] { click(a); },                   // the start on a pad
      [&] { click(bend); },                // the first leg
      [&] { click(b); },                   // the second leg, onto the other pad
      [&] { click(b, Qt::RightButton); },  // the trace ends
      [&] { click(b, Qt::RightButton); },  // the start prompt: pick-and-move
      [&] { click(b, Qt::RightButton); },  // the command ends
  });
  // A question the route should not ask, or a command still waiting after
  // the script, would hold the test: reported, closed and cancelled.
  QTimer guard;
  guard.setInterval(400);
  QObject::connect(&guard, &QTimer::timeout, [&] {
    if (QWidget* box = QApplication::activeModalWidget()) {
      ADD_FAILURE() << "a dialog was shown while routing";
      box->close();
    } else {
      click(b, Qt::RightButton);
    }
  });
  QTimer::singleShot(2000, &guard, [&] { guard.start(); });
  frame->Action(32773)->trigger();
  guard.stop();
  EXPECT_EQ(engine_mode, MODE_NONE);
  EXPECT_EQ(cmd_finish_get(), nullptr);
  const std::string routed = dump_copper();
  EXPECT_NE(routed, before);
  // New copper of the pads' net on the top layer.
  const std::string net = "net=" + std::to_string(p.a.pad->net) + " ";
  int added = 0;
  std::istringstream lines(routed);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("L1 ", 0) == 0 && line.find(net) != std::string::npos &&
        before.find(line + "\n") == std::string::npos)
      ++added;
  EXPECT_GE(added, 1) << routed;
  EXPECT_EQ(copper_touched, 1);
  EXPECT_TRUE(app->Document()->IsModified());
  frame->Action(57603)->trigger();
  EXPECT_FALSE(app->Document()->IsModified());
  ASSERT_EQ(app->OpenDocumentFile(board), app->Document());
  EXPECT_EQ(dump_copper(), routed);
  rule_level = level;
}

// Block > Move on the view: a rectangle drawn round the left third of the
// board, the block dropped beside the board; every component inside moves
// by one offset, the others stay, and the moved block is what is saved.
TEST_F(EditingSession, BlockMoveTakesARegionAndTheMoveIsSaved) {
  start();
  frame->Action(32848)->trigger();  // zoom out: room beside the board
  QTest::qWait(100);
  const int32_t third = board_min.x + (board_max.x - board_min.x) / 3;
  const QPoint a = view->DesignToPixel(board_min.x - 30, board_max.y + 30);
  const QPoint b = view->DesignToPixel(third, board_min.y - 30);
  const QPoint left = view->DesignToPixel(board_min.x, board_min.y);
  ASSERT_TRUE(view->rect().contains(a) && view->rect().contains(b));
  // The drop: the block's right edge a little left of the board.
  const QPoint drop = a - QPoint(b.x() - left.x() + 10, 0);
  ASSERT_TRUE(view->rect().contains(drop)) << drop.x() << "," << drop.y();
  struct place {
    std::string name;
    int32_t x, y;
    bool inside;
  };
  std::vector<place> before;
  for (const cmp_rec* c = cmp_list; c; c = c->next)
    before.push_back({c->name, c->x, c->y, c->x < third - 200});
  // A drop the block cannot take would keep the command waiting: Esc after
  // a while ends it (and the test fails on the positions).
  QTimer guard;
  QObject::connect(&guard, &QTimer::timeout, [&] { QTest::keyClick(view, Qt::Key_Escape); });
  guard.start(3000);
  script({[&] { click(a); }, [&] { click(b); }, [&] { click(drop); }});
  frame->Action(32855)->trigger();
  guard.stop();
  // The block command leaves block mode pending; Save ends it first.
  frame->Action(57603)->trigger();
  EXPECT_EQ(engine_mode, MODE_NONE);
  EXPECT_FALSE(app->Document()->IsModified());
  ASSERT_EQ(app->OpenDocumentFile(board), app->Document());
  int32_t dx = 0, dy = 0;
  int moved = 0;
  for (const place& p : before) {
    const cmp_rec* c = cmp_by_name(p.name.c_str());
    ASSERT_NE(c, nullptr) << p.name;
    if (!p.inside) {
      if (c->x < third + 200) continue;  // near the rectangle's edge: either way
      EXPECT_EQ(c->x, p.x) << p.name;
      EXPECT_EQ(c->y, p.y) << p.name;
      continue;
    }
    if (moved++ == 0) {
      dx = c->x - p.x;
      dy = c->y - p.y;
    }
    EXPECT_EQ(c->x - p.x, dx) << p.name;
    EXPECT_EQ(c->y - p.y, dy) << p.name;
  }
  EXPECT_GT(moved, 3);
  EXPECT_LT(dx, -(third - board_min.x)) << "dropped beside the board";
}

}  // namespace
