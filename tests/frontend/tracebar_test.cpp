// The trace bar on the engine's routing settings: the direction button's hit
// zones, the width and via-code lists (only defined codes, an entry sets its
// own code even past a gap), refreshes that leave the selections alone when
// nothing changed, the via shift refused on a coarse grid, the radio groups
// and the layer list (a running command's middle button, else the current
// layer swapped).
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDockWidget>
#include <QRadioButton>
#include <QTest>
#include <cstdio>
#include <string>

#include "engine/db/design.h"
#include "engine/db/tech.h"
#include "engine/db/units.h"
#include "engine/engine_life.h"
#include "engine/ui/point_input.h"
#include "frontend/zb_frame.h"
#include "frontend/zb_tracebar.h"
#include "host/evq.h"
#include "host/keypre.h"
#include "libs/pelib/msgcat.h"
#include "support/engine/scripted_engine_backend.h"

namespace {

int layer_switch(int code) { return code; }

class TraceBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_start();
    design_new();
    grid_size = 20;
    route_layer1_set(1);
    route_layer2_set(2);
    cur_layer = 1;
  }
  void TearDown() override { engine_exit(0); }

  // Only the codes given are defined, with their widths.
  static void define_codes(std::initializer_list<std::pair<int, int32_t>> codes) {
    for (int c = 0; c < TRC_CODES; ++c) trc_code_width_set(c, 0);
    for (auto [code, width] : codes) {
      trc_code_width_set(code, width);
      trc_code_clearance_set(code, 10);
    }
    tech_changed();
  }

  static std::string width_text(int code, int32_t width) {
    char coord[COORD_TEXT_SIZE];
    char text[64];
    std::snprintf(text, sizeof text, "c: %2d, w: %8.8s", code, coord_to_text(width, coord, 0));
    return text;
  }

  static QStringList items(const QComboBox* c) {
    QStringList out;
    for (int i = 0; i < c->count(); ++i) out << c->itemText(i);
    return out;
  }

  // Clicks the via shift button in the middle of zone 0..4 (4: centre).
  void click_zone(CTraceBar& bar, int zone) {
    CDirectionButton* b = bar.ViaShiftButton();
    QTest::mouseClick(b, Qt::LeftButton, {}, b->Zone(zone).center());
  }

  int warnings_111() const {
    const std::string text = error_fmt(ERR_VIA_SHIFT_GRID);
    int n = 0;
    for (const std::string& w : ui.warnings()) n += w.find(text) != std::string::npos ? 1 : 0;
    return n;
  }

  zt::scripted_engine_backend ui;
};

TEST_F(TraceBarTest, TheDirectionButtonTellsItsStateByZone) {
  CDirectionButton b;
  struct row {
    int left, top, right, bottom;
    int x, y;
    int state;
  };
  const row rows[] = {
      // Square: centre (10, 10)-(30, 30), midlines x = 20 and y = 20.
      {0, 0, 40, 40, 20, 20, 0},
      {0, 0, 40, 40, 11, 11, 0},  // just inside the centre
      {0, 0, 40, 40, 10, 10, 4},  // on the centre's edge: not strictly inside
      {0, 0, 40, 40, 35, 5, 1},
      {0, 0, 40, 40, 35, 35, 2},
      {0, 0, 40, 40, 5, 35, 3},
      {0, 0, 40, 40, 5, 5, 4},
      {0, 0, 40, 40, 20, 2, 4},   // on the vertical midline: the left side
      {0, 0, 40, 40, 38, 20, 2},  // on the horizontal midline: the lower side
      // Wider than high: x is split at half the width, y at half the height.
      {0, 0, 60, 40, 29, 5, 4},
      {0, 0, 60, 40, 31, 5, 1},
      {0, 0, 60, 40, 50, 21, 2},
      {0, 0, 60, 40, 31, 21, 0},  // inside the centre (15, 10)-(45, 30)
  };
  for (const row& r : rows) {
    SCOPED_TRACE(::testing::Message()
                 << r.right << "x" << r.bottom << " (" << r.x << "," << r.y << ")");
    b.SetZones(r.left, r.top, r.right, r.bottom);
    EXPECT_EQ(b.StateAt(r.x, r.y), r.state);
  }
}

TEST_F(TraceBarTest, TheWidthListHoldsTheDefinedCodesAndAnEntrySetsItsOwnCode) {
  define_codes({{0, 20}, {1, 40}, {2, 60}});
  CTraceBar bar;
  bar.OnInitDialogBar();
  EXPECT_EQ(items(bar.WidthCombo()), (QStringList{QString::fromLatin1(width_text(0, 20)),
                                                  QString::fromLatin1(width_text(1, 40)),
                                                  QString::fromLatin1(width_text(2, 60))}));
  EXPECT_TRUE(items(bar.WidthCombo())[0].startsWith("c:  0, w: "));
  // A gap: codes 0 and 2 (routing on code 0). The second entry is code 2.
  route_trc_code_set(0);
  define_codes({{0, 20}, {2, 60}});
  bar.UpdateTraceCodes(true);
  ASSERT_EQ(bar.WidthCombo()->count(), 2);
  bar.WidthCombo()->setCurrentIndex(1);
  emit bar.WidthCombo()->activated(1);
  EXPECT_EQ(route_trc_code_get(), 2);
  // A list that no longer matches the technology is built again by a plain
  // refresh.
  define_codes({{0, 20}, {2, 60}, {5, 100}});
  bar.UpdateTraceCodes(false);
  EXPECT_EQ(bar.WidthCombo()->count(), 3);
  EXPECT_EQ(bar.WidthCombo()->currentData().toInt(), 2);
}

// The code routing uses is shown even when its width is 0 (the box is never
// blank while routing has a code); once another code is chosen, the list
// holds the defined codes again.
TEST_F(TraceBarTest, TheCurrentCodeIsListedEvenWithAWidthOf0) {
  define_codes({{0, 20}, {2, 60}});
  route_trc_code_set(1);
  CTraceBar bar;
  bar.OnInitDialogBar();
  EXPECT_EQ(items(bar.WidthCombo()), (QStringList{QString::fromLatin1(width_text(0, 20)),
                                                  QString::fromLatin1(width_text(1, 0)),
                                                  QString::fromLatin1(width_text(2, 60))}));
  EXPECT_EQ(bar.WidthCombo()->currentText(), QString::fromLatin1(width_text(1, 0)));
  bar.WidthCombo()->setCurrentIndex(2);
  emit bar.WidthCombo()->activated(2);
  EXPECT_EQ(route_trc_code_get(), 2);
  bar.UpdateTraceCodes(false);
  EXPECT_EQ(bar.WidthCombo()->count(), 2);
  EXPECT_EQ(bar.WidthCombo()->currentData().toInt(), 2);
}

TEST_F(TraceBarTest, RefreshesWithNothingChangedLeaveTheSelectionsAlone) {
  define_codes({{0, 20}, {1, 40}, {2, 60}});
  route_trc_code_set(1);
  CTraceBar bar;
  bar.OnInitDialogBar();
  EXPECT_EQ(bar.WidthCombo()->currentIndex(), 1);
  EXPECT_EQ(bar.ViaCodeCombo()->currentIndex(), 0);  // "Calculated"
  EXPECT_EQ(bar.ViaCodeCombo()->itemText(0), "Calculated");
  // The user is looking at other entries; nothing changed in the engine.
  bar.WidthCombo()->setCurrentIndex(2);
  bar.ViaCodeCombo()->setCurrentIndex(-1);
  bar.UpdateTraceCodes(false);
  bar.UpdateViaCodes(false);
  bar.UpdateViaShift();
  EXPECT_EQ(bar.WidthCombo()->currentIndex(), 2);
  EXPECT_EQ(bar.ViaCodeCombo()->currentIndex(), -1);
  // The engine's code changes: the refresh selects it.
  route_trc_code_set(0);
  bar.UpdateTraceCodes(false);
  EXPECT_EQ(bar.WidthCombo()->currentIndex(), 0);
  // A refill (the unit changed) selects the engine's code again.
  bar.WidthCombo()->setCurrentIndex(2);
  bar.UpdateTraceCodes(true);
  EXPECT_EQ(bar.WidthCombo()->currentIndex(), 0);
}

TEST_F(TraceBarTest, TheViaShiftButtonIsRefusedOnACoarseGridExceptForTheCentre) {
  CTraceBar bar;
  bar.OnInitDialogBar();
  // Fine grid: a corner sets its shift.
  click_zone(bar, 1);  // lower right
  EXPECT_EQ(via_shift, 2);
  EXPECT_EQ(bar.ViaShiftButton()->State(), 2);
  EXPECT_EQ(warnings_111(), 0);
  // Coarse grid: a corner is refused with message 111, the button shows the
  // shift it showed, the setting keeps it.
  grid_size = 60;
  click_zone(bar, 3);
  EXPECT_EQ(warnings_111(), 1);
  EXPECT_EQ(bar.ViaShiftButton()->State(), 2);
  EXPECT_EQ(via_shift, 2);
  // The centre always sets no shift.
  click_zone(bar, 4);
  EXPECT_EQ(via_shift, 0);
  EXPECT_EQ(bar.ViaShiftButton()->State(), 0);
  EXPECT_EQ(warnings_111(), 1);
  // The refresh shows the engine's shift.
  grid_size = 20;
  via_shift_set(4);
  bar.UpdateViaShift();
  EXPECT_EQ(bar.ViaShiftButton()->State(), 4);
}

TEST_F(TraceBarTest, TheRadiosAndTheViaCodeListSetTheEngine) {
  route_all_angles_set(1);
  tech_set(248, 1, TECH_DRILL, 16);  // a second drilled via code
  tech_set(248, 1, TECH_X1, 30);
  CTraceBar bar;
  bar.OnInitDialogBar();
  EXPECT_TRUE(bar.AngleRadio(2)->isEnabled());
  struct row {
    const char* what;
    QAbstractButton* button;
    std::function<int()> engine;
    int expected;
  };
  const row rows[] = {
      {"90", bar.AngleRadio(0), [] { return routing_angle_get(); }, 0},
      {"all angles", bar.AngleRadio(2), [] { return routing_angle_get(); }, 2},
      {"arc", bar.MethodRadio(1), [] { return route_arc_get(); }, 1},
      {"trace", bar.MethodRadio(0), [] { return route_arc_get(); }, 0},
      {"variable", bar.TypeRadio(1), [] { return route_trc_type_get(); }, 1},
      {"fixed", bar.TypeRadio(0), [] { return route_trc_type_get(); }, 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    r.button->click();
    EXPECT_EQ(r.engine(), r.expected);
  }
  // The via codes: "Calculated", then each drilled code with its slot.
  QComboBox* v = bar.ViaCodeCombo();
  ASSERT_GE(v->count(), 2);
  int entry = -1;
  for (int i = 0; i < v->count(); ++i)
    if (v->itemText(i).startsWith("c:  8, s: ")) entry = i;
  ASSERT_GT(entry, 0) << items(v).join(" | ").toStdString();
  v->setCurrentIndex(entry);
  emit v->activated(entry);
  EXPECT_EQ(via_code_at(via_code_get()), 248);
  v->setCurrentIndex(0);
  emit v->activated(0);
  EXPECT_EQ(via_code_get(), 0);
  // The engine's switch off: "all angles" cannot be chosen.
  route_all_angles_set(0);
  bar.UpdateDrawModes();
  EXPECT_FALSE(bar.AngleRadio(2)->isEnabled());
}

TEST_F(TraceBarTest, TheLayerListSwapsTheCurrentLayerOrHandsTheSwitchToTheCommand) {
  CTraceBar bar;
  bar.OnInitDialogBar();
  QComboBox* l = bar.LayerCombo();
  ASSERT_EQ(l->count(), 2);
  EXPECT_EQ(l->currentIndex(), 0);
  // No command picks on a layer: the current layer becomes the other one.
  l->setCurrentIndex(1);
  emit l->activated(1);
  EXPECT_EQ(cur_layer, 2);
  EXPECT_EQ(l->currentIndex(), 1);
  // The entry of the current layer chosen again: nothing.
  emit l->activated(1);
  EXPECT_EQ(cur_layer, 2);
  // The current layer changed by the engine: the selection follows, and
  // stays when nothing changed.
  cur_layer = 1;
  bar.SelectCurrentLayer();
  EXPECT_EQ(l->currentIndex(), 0);
  cur_layer = 2;
  bar.SelectCurrentLayer();
  EXPECT_EQ(l->currentIndex(), 1);
  // A running command bound the middle button to its layer switch: the key
  // goes to it and the layer is left to the command.
  const keypre_handler before = keypre_bind(KEY_MBUTTON, layer_switch);
  l->setCurrentIndex(0);
  emit l->activated(0);
  EXPECT_EQ(cur_layer, 2);
  input_event ev{};
  ASSERT_EQ(evq_peek(&ev), 1);
  EXPECT_EQ(ev.kind, EV_KEY);
  EXPECT_EQ(ev.value, KEY_MBUTTON);
  EXPECT_EQ(keypre_bind(KEY_MBUTTON, before), &layer_switch) << "the binding stays";
  evq_drop();
}

}  // namespace

namespace {

// The frame's Trace dock holds the bar, and the status update after an
// engine action refreshes it while it is shown.
TEST_F(TraceBarTest, TheFramesStatusUpdateRefreshesTheBar) {
  CMainFrame frame;
  frame.resize(800, 600);
  frame.show();
  ASSERT_EQ(frame.TraceBar()->widget(), frame.TraceBarContent());
  define_codes({{0, 20}, {1, 40}, {3, 80}});
  frame.InitDialogBars();
  CTraceBar* bar = frame.TraceBarContent();
  EXPECT_EQ(bar->WidthCombo()->count(), 3);
  // The engine changes the trace code, the shift and the layer: one status
  // update shows them.
  route_trc_code_set(3);
  via_shift_set(1);
  cur_layer = 2;
  frame.UpdateStatusBar();
  EXPECT_EQ(bar->WidthCombo()->currentData().toInt(), 3);
  EXPECT_EQ(bar->ViaShiftButton()->State(), 1);
  EXPECT_EQ(bar->LayerCombo()->currentData().toInt(), 2);
  // Hidden, the bar is left alone.
  frame.TraceBar()->hide();
  route_trc_code_set(0);
  frame.UpdateStatusBar();
  EXPECT_EQ(bar->WidthCombo()->currentData().toInt(), 3);
}

}  // namespace
