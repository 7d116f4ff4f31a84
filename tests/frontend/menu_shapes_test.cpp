// The shape editor reached from the program's menus on the bundled sample
// board, driven with real key and mouse events: Shapes/Edit cancelled at the
// prompt changes nothing; a shipped footprint typed at the prompt opens in
// the shape editor with its own menu; Place/Line draws into the work area;
// File/Exit (and closing the window) leaves the editor with the board's
// menu and visible window back and the drawn line stored with the shape;
// Tools/Board outline/Edit opens "BOARD"; Shapes/Delete deletes shapes until
// the prompt is cancelled. Shapes/List shows the design's and the shipped
// library's shapes; Shapes/Copy copies a shape (also one picked "from
// screen") and opens the copy in the shape editor; in the shape editor
// Place/Pads places a row of pads, Preferences and Attributes change what
// they change, and View/Info object shows a pad's information.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/db/cmp.h"
#include "engine/db/design.h"
#include "engine/db/dump.h"
#include "engine/db/host_glue.h"
#include "engine/db/shape.h"
#include "engine/db/units.h"
#include "engine/edit/shape_editor.h"
#include "engine/files/shplib.h"
#include "engine/ui/modes.h"
#include "engine/ui/shape_mode.h"
#include "frontend/dlg_info.h"
#include "frontend/dlg_pad.h"
#include "frontend/dlg_shape.h"
#include "frontend/dlg_shape_info.h"
#include "frontend/dlg_support.h"
#include "frontend/qt_editbar.h"
#include "frontend/qt_view.h"
#include "frontend/zb_app.h"
#include "frontend/zb_cmds.h"
#include "frontend/zb_frame.h"
#include "frontend/zb_view.h"
#include "host/shell_hooks.h"
#include "program_fixture.h"
#include "support/temp_dir.h"

namespace {

// A shipped footprint the sample board does not use.
constexpr const char* kFootprint = "SOIC14";

bool same(const view_rect& a, const view_rect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
std::string text(const view_rect& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
         "," + std::to_string(r.bottom);
}

class MenuShapes : public zt::SampleProgram {
 protected:
  void SetUp() override {
    zt::SampleProgram::SetUp();
    start();
    board_window = view->Map().visible;
    board_scale = view->Map().scale;
  }

  // Shapes/Edit with the footprint typed at the prompt.
  void open_footprint() {
    script({[&] { type(kFootprint); }});
    frame->Action(32780)->trigger();
  }
  void board_editor_back() {
    EXPECT_EQ(frame->MenuId(), MENU_BOARD);
    EXPECT_EQ(engine_mode, MODE_NONE);
    EXPECT_EQ(shape_edit_active, 0);
    EXPECT_EQ(cmd_finish_get(), nullptr);
    // At once and after the frame's layout has settled.
    for (int pass = 0; pass < 2; ++pass) {
      EXPECT_TRUE(same(view->Map().visible, board_window))
          << pass << ": " << text(view->Map().visible) << " != " << text(board_window);
      EXPECT_EQ(view->Map().scale, board_scale) << pass;
      QTest::qWait(50);
    }
    EXPECT_NE(frame->Action(32780), nullptr);
    EXPECT_EQ(frame->Action(32909), nullptr);
  }

  // Acts on the dialogs that show from now on, one act per new showing, in
  // order; the polling belongs to steps_owner, so it ends with the test.
  void on_dialogs(std::vector<std::function<void(CDialogBase&)>> acts) {
    dialog_acts = std::move(acts);
    acted = 0;
    last_dialog = nullptr;
    last_showing = 0;
    poll_dialogs();
  }
  void poll_dialogs() {
    QTimer::singleShot(5, steps_owner.get(), [this] {
      if (acted >= static_cast<int>(dialog_acts.size())) return;
      CDialogBase* d = zt::top_dialog();
      if (d && d->Showing() && d->isVisible() &&
          (d != last_dialog || d->Showings() != last_showing)) {
        last_dialog = d;
        last_showing = d->Showings();
        dialog_acts[static_cast<size_t>(acted++)](*d);
      }
      poll_dialogs();
    });
  }
  // Closes the next message box that shows (polled, owned by steps_owner)
  // and keeps its text.
  void close_message_box(std::string* text) {
    QTimer::singleShot(10, steps_owner.get(), [this, text] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) {
        close_message_box(text);
        return;
      }
      *text = qt_to_latin1(box->text());
      box->buttons().first()->click();
    });
  }
  // A radio button or check box chosen.
  static void choose(CDialogBase& d, int id) {
    auto* b = d.Item<QAbstractButton>(id);
    ASSERT_NE(b, nullptr) << id;
    b->click();
  }
  static std::vector<std::string> items(const QListWidget* l) {
    std::vector<std::string> out;
    for (int i = 0; i < l->count(); ++i) out.push_back(qt_to_latin1(l->item(i)->text()));
    return out;
  }
  static int row_of(const QListWidget* l, const std::string& text) {
    for (int i = 0; i < l->count(); ++i)
      if (qt_to_latin1(l->item(i)->text()) == text) return i;
    return -1;
  }
  // The names of the design's shapes but the board outline.
  static std::vector<std::string> local_shapes() {
    std::vector<std::string> out;
    for (const shape_rec* s = shape_list; s; s = s->next)
      if (std::strcmp(s->name, "BOARD") != 0) out.push_back(s->name);
    return out;
  }

  view_rect board_window{};
  int32_t board_scale = 0;
  std::vector<std::function<void(CDialogBase&)>> dialog_acts;
  int acted = 0;
  // The dialog acted on last (null once it is gone, so that a new dialog at
  // the same address counts as new).
  QPointer<CDialogBase> last_dialog;
  int last_showing = 0;
};

// Every command of the Shapes menu and of the shape editor's menu has its
// handler.
TEST_F(MenuShapes, WhichCommandsHaveHandlers) {
  const CommandDispatcher& d = frame->Dispatcher();
  for (int id : {32780, 32782, 32784, 32786, 32990, 32909, 32919, 32920, 32921, 32910, 32911, 32908,
                 32912, 32902, 32898})
    EXPECT_TRUE(d.HasHandler(id)) << id;
  frame->SwitchMenu(MENU_SHAPE);
  for (int id : {32909, 32919, 32920, 32921, 32910, 32911, 32908, 32912, 32902, 32898})
    EXPECT_TRUE(d.IsEnabled(id)) << id;
  frame->SwitchMenu(MENU_BOARD);
}

TEST_F(MenuShapes, EditCancelledAtThePromptLeavesMenuAndViewAsTheyWere) {
  const std::string before = dump_design();
  const QImage image = view->Image().copy();
  script({[&] { QTest::keyClick(edit(), Qt::Key_Escape); }});
  frame->Action(32780)->trigger();
  board_editor_back();
  EXPECT_EQ(dump_design(), before);
  EXPECT_FALSE(app->Document()->IsModified());
  EXPECT_EQ(view->Image(), image);
}

// Open a shipped footprint, draw a line, leave: the board's menu and window
// come back, and the shape in the design has the line.
TEST_F(MenuShapes, EditAShippedFootprintDrawALineAndExit) {
  ASSERT_EQ(find_shape(kFootprint), nullptr);
  open_footprint();
  ASSERT_EQ(frame->MenuId(), MENU_SHAPE);
  EXPECT_EQ(engine_mode, MODE_SHAPE);
  EXPECT_STREQ(shape_work_name, kFootprint);
  EXPECT_NE(frame->Action(32909), nullptr);
  EXPECT_EQ(frame->Action(32780), nullptr);
  // The footprint is what the view shows: its extent within the window, the
  // window not the board's.
  int32_t x0, y0, x1, y1;
  shape_extents(&x0, &y0, &x1, &y1);
  const view_rect& v = view->Map().visible;
  EXPECT_FALSE(same(v, board_window));
  EXPECT_LE(v.left, x0);
  EXPECT_GE(v.right, x1);
  EXPECT_LE(std::min(v.top, v.bottom), y0);
  EXPECT_GE(std::max(v.top, v.bottom), y1);
  EXPECT_GT(shape_work_pad_count, 0);

  // Place/Line: a line between two points well inside the view.
  const int points_before = shape_work_point_count;
  const QPoint a(view->width() / 4, view->height() / 4);
  const QPoint b(view->width() / 4, view->height() * 3 / 4);
  script({
      [&] { click(a); }, [&] { click(b); }, [&] { click(b, Qt::RightButton); },  // the line ends
      [&] { click(b, Qt::RightButton); },                                        // the command ends
  });
  frame->Action(32910)->trigger();
  EXPECT_EQ(engine_mode, MODE_SHAPE);
  ASSERT_EQ(shape_work_point_count, points_before + 2);
  const shape_vertex first = shape_work_points[points_before];
  const shape_vertex last = shape_work_points[points_before + 1];
  EXPECT_NE(first.y, last.y);
  EXPECT_EQ(first.x & ~1, last.x & ~1);
  EXPECT_EQ(shape_edit_modified, 1);

  frame->Action(32909)->trigger();
  board_editor_back();
  const shape_rec* s = find_shape(kFootprint);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->vertex_count, points_before + 2);
  EXPECT_TRUE(app->Document()->IsModified());
}

// Closing the window while the shape editor runs leaves it as File/Exit
// does: the edited shape is kept.
TEST_F(MenuShapes, ClosingTheWindowLeavesTheShapeEditorFirst) {
  open_footprint();
  ASSERT_EQ(frame->MenuId(), MENU_SHAPE);
  bool board_menu_at_save = false;
  frame->SetCloseSteps([&] { board_menu_at_save = frame->MenuId() == MENU_BOARD; }, {});
  EXPECT_TRUE(frame->close());
  EXPECT_TRUE(board_menu_at_save);
  EXPECT_EQ(engine_mode, MODE_NONE);
  EXPECT_EQ(shape_edit_active, 0);
  EXPECT_NE(find_shape(kFootprint), nullptr);
}

TEST_F(MenuShapes, BoardOutlineEditOpensBoard) {
  frame->Action(32990)->trigger();
  ASSERT_EQ(frame->MenuId(), MENU_SHAPE);
  EXPECT_EQ(engine_mode, MODE_SHAPE);
  EXPECT_STREQ(shape_work_name, "BOARD");
  EXPECT_GT(shape_work_point_count, 0);
  frame->Action(32909)->trigger();
  board_editor_back();
}

// Shapes/Delete asks again after each deletion until the prompt is
// cancelled.
TEST_F(MenuShapes, DeleteAsksUntilCancelled) {
  open_footprint();
  frame->Action(32909)->trigger();
  ASSERT_NE(find_shape(kFootprint), nullptr);
  script({
      [&] { type(kFootprint); },
      [&] { QTest::keyClick(edit(), Qt::Key_Escape); },
  });
  frame->Action(32784)->trigger();
  EXPECT_EQ(find_shape(kFootprint), nullptr);
  EXPECT_EQ(engine_mode, MODE_NONE);
  EXPECT_EQ(frame->MenuId(), MENU_BOARD);
}

// Shapes/List: the design's shapes first, then the shipped library's.
TEST_F(MenuShapes, ListShowsTheDesignsAndTheLibrarysShapes) {
  const std::vector<std::string> local = local_shapes();
  ASSERT_FALSE(local.empty());
  const std::string before = dump_design();
  bool seen = false;
  on_dialogs({[&](CDialogBase& d) {
    auto& l = static_cast<CShapeListDlg&>(d);
    EXPECT_EQ(d.TemplateId(), CShapeListDlg::IDD);
    EXPECT_EQ(items(l.GetShapeList()), local);
    choose(d, CShapeBrowseDlg::IDC_LIBRARY);
    const int lib = row_of(l.GetFileList(), LIB_SHIPPED_NAME);
    EXPECT_GE(lib, 0);
    l.GetFileList()->setCurrentRow(lib);
    EXPECT_GE(row_of(l.GetShapeList(), kFootprint), 0);
    seen = true;
    zt::click(d, ID_OK);
  }});
  frame->Action(32786)->trigger();
  EXPECT_TRUE(seen);
  EXPECT_EQ(dump_design(), before);
  EXPECT_EQ(frame->MenuId(), MENU_BOARD);
}

// Shapes/Copy: a shape of the design under a new name, opened in the shape
// editor; leaving it keeps the copy in the design.
TEST_F(MenuShapes, CopyCopiesAShapeUnderANewNameAndOpensIt) {
  const std::string source = local_shapes().front();
  on_dialogs({[&](CDialogBase& d) {
    auto& c = static_cast<CShapeCopyDlg&>(d);
    c.GetShapeList()->setCurrentRow(row_of(c.GetShapeList(), source));
    zt::type_into(d, CShapeCopyDlg::IDC_NEW_NAME, "my copy");
    zt::click(d, ID_OK);
  }});
  frame->Action(32782)->trigger();
  ASSERT_EQ(frame->MenuId(), MENU_SHAPE);
  EXPECT_STREQ(shape_work_name, "MY_COPY");
  frame->Action(32909)->trigger();
  board_editor_back();
  const shape_rec* a = find_shape(source.c_str());
  const shape_rec* c = find_shape("MY_COPY");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->pin_count, a->pin_count);
  EXPECT_EQ(c->vertex_count, a->vertex_count);
  EXPECT_NE(dump_design().find("MY_COPY"), std::string::npos);
}

// "From screen >>": the component typed at the pick prompt gives its shape,
// selected on "Local" when the dialog shows again.
TEST_F(MenuShapes, CopyFromScreenSelectsThePickedComponentsShape) {
  ASSERT_NE(cmp_list, nullptr);
  const std::string component = cmp_list->name;
  const std::string shape = cmp_list->shape->name;
  std::string selected;
  on_dialogs({[&](CDialogBase& d) {
                choose(d, CShapeBrowseDlg::IDC_LIBRARY);
                script({[&] { type(component.c_str()); }});
                zt::click(d, CShapeCopyDlg::IDC_FROM_SCREEN);
              },
              [&](CDialogBase& d) {
                auto& c = static_cast<CShapeCopyDlg&>(d);
                EXPECT_TRUE(d.Item<QRadioButton>(CShapeBrowseDlg::IDC_LOCAL)->isChecked());
                if (const QListWidgetItem* i = c.GetShapeList()->currentItem())
                  selected = qt_to_latin1(i->text());
                zt::click(d, ID_CANCEL);
              }});
  frame->Action(32782)->trigger();
  EXPECT_EQ(acted, 2);
  EXPECT_EQ(selected, shape);
  EXPECT_EQ(frame->MenuId(), MENU_BOARD);
  EXPECT_EQ(engine_mode, MODE_NONE);
}

// Place/Pads in the shape editor: a row of three pads at a fixed position;
// the stored shape has them after leaving.
TEST_F(MenuShapes, PlacePadsPlacesARowThroughItsDialog) {
  open_footprint();
  ASSERT_EQ(frame->MenuId(), MENU_SHAPE);
  const int pads = shape_work_pad_count;
  board_unit_set(0);
  on_dialogs({[&](CDialogBase& d) {
    EXPECT_EQ(d.TemplateId(), CPlacePadsDlg::IDD);
    choose(d, CPlacePadsDlg::IDC_FIXED);
    zt::type_into(d, CPlacePadsDlg::IDC_NUMBER, "X1");
    zt::type_into(d, CPlacePadsDlg::IDC_UPTO, "3");
    zt::type_into(d, CPlacePadsDlg::IDC_STEP, "1");
    zt::type_into(d, CPlacePadsDlg::IDC_X_PITCH, "I100");
    zt::type_into(d, CPlacePadsDlg::IDC_Y_PITCH, "0");
    zt::type_into(d, CPlacePadsDlg::IDC_X, "3000");
    zt::type_into(d, CPlacePadsDlg::IDC_Y, "3000");
    zt::click(d, ID_OK);
  }});
  frame->Action(32912)->trigger();
  ASSERT_EQ(shape_work_pad_count, pads + 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(std::string(shape_work_pin_name(pads + i)), "X" + std::to_string(i + 1));
    EXPECT_EQ(shape_work_pads[pads + i].x, 3000 + 120 * i);
    EXPECT_EQ(shape_work_pads[pads + i].y, 3000);
  }
  EXPECT_EQ(shape_edit_modified, 1);
  frame->Action(32909)->trigger();
  board_editor_back();
  EXPECT_EQ(find_shape(kFootprint)->pin_count, pads + 3);
}

// File/Preferences: the grid and the unit apply on OK; "Set origin >>"
// lets the user point and shows the dialog again.
TEST_F(MenuShapes, PreferencesChangeTheGridUnitAndOrigin) {
  open_footprint();
  ASSERT_EQ(frame->MenuId(), MENU_SHAPE);
  board_unit_set(0);
  const QPoint at(view->width() / 3, view->height() / 3);
  on_dialogs({[&](CDialogBase& d) {
                EXPECT_EQ(d.TemplateId(), CShapePrefsDlg::IDD);
                script({[&] { click(at); }});
                zt::click(d, CShapePrefsDlg::IDC_SET_ORIGIN);
              },
              [&](CDialogBase& d) {
                d.Item<QComboBox>(CShapePrefsDlg::IDC_GRID)->setEditText("30");
                choose(d, CShapePrefsDlg::IDC_UNIT_METRIC);
                zt::click(d, ID_OK);
              }});
  frame->Action(32908)->trigger();
  EXPECT_EQ(acted, 2);
  EXPECT_EQ(grid_get(), 30);
  EXPECT_EQ(board_unit_get(), 2);
  EXPECT_EQ(engine_mode, MODE_SHAPE);
  frame->Action(32909)->trigger();
  board_editor_back();
}

// Place/Attributes: a row added with OK reaches the shape and marks it
// changed; Cancel changes nothing.
TEST_F(MenuShapes, AttributesAddAKeywordToTheShape) {
  open_footprint();
  ASSERT_EQ(frame->MenuId(), MENU_SHAPE);
  const int before = shape_work_att_count;
  on_dialogs({[&](CDialogBase& d) {
                zt::click(d, CShapeAttributesDlg::IDC_ADD);
                zt::click(d, ID_CANCEL);
              },
              [&](CDialogBase& d) {
                zt::click(d, CShapeAttributesDlg::IDC_ADD);
                zt::click(d, ID_OK);
              }});
  frame->Action(32902)->trigger();
  EXPECT_EQ(shape_work_att_count, before);
  frame->Action(32902)->trigger();
  ASSERT_EQ(shape_work_att_count, before + 1);
  EXPECT_EQ(shape_edit_modified, 1);
  frame->Action(32909)->trigger();
  board_editor_back();
  const shape_rec* s = find_shape(kFootprint);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->attr_count, before + 1);
  bool found = false;
  for (int i = 0; i < s->attr_count; ++i)
    found |= std::strcmp(shape_attrs(s)[i].key, "KEYWORD1") == 0;
  EXPECT_TRUE(found);
}

// View/Info object: a pad's dialog shows its name; the next point is asked
// until the input is cancelled.
TEST_F(MenuShapes, InfoObjectShowsAPadsInformation) {
  open_footprint();
  ASSERT_EQ(frame->MenuId(), MENU_SHAPE);
  ASSERT_GT(shape_work_pad_count, 0);
  const QPoint pad = view->DesignToPixel(shape_work_pads[0].x, shape_work_pads[0].y);
  const std::string name = shape_work_pin_name(0);
  std::string shown;
  on_dialogs({[&](CDialogBase& d) {
    EXPECT_EQ(d.TemplateId(), CShapePadInfoDlg::IDD);
    shown = static_cast<CInfoDlgBase&>(d).Field(CShapePadInfoDlg::IDC_NAME);
    script({[&] { QTest::keyClick(edit(), Qt::Key_Escape); }});
    zt::click(d, ID_OK);
  }});
  script({[&] { click(pad); }});
  frame->Action(32898)->trigger();
  EXPECT_EQ(acted, 1);
  EXPECT_EQ(shown, name);
  EXPECT_EQ(engine_mode, MODE_SHAPE);
  frame->Action(32909)->trigger();
  board_editor_back();
}

// Edit/Change on a pad opens "Change pad settings" through the engine's
// dialogs; a number another pad holds is refused with the pad unchanged, a
// free one is taken.
TEST_F(MenuShapes, ChangeOnAPadOpensThePadSettings) {
  open_footprint();
  ASSERT_EQ(frame->MenuId(), MENU_SHAPE);
  ASSERT_GT(shape_work_pad_count, 1);
  const QPoint pad = view->DesignToPixel(shape_work_pads[0].x, shape_work_pads[0].y);
  const std::string taken = shape_work_pin_name(1);
  int refused_visible = 0;
  std::string message;
  on_dialogs({[&](CDialogBase& d) {
    EXPECT_EQ(d.TemplateId(), CChangePadDlg::IDD);
    zt::type_into(d, CChangePadDlg::IDC_NUMBER, taken);
    close_message_box(&message);
    zt::click(d, ID_OK);
    refused_visible = d.isVisible() ? 1 : 0;
    zt::type_into(d, CChangePadDlg::IDC_NUMBER, "Z9");
    script({[&] { QTest::keyClick(edit(), Qt::Key_Escape); }});
    zt::click(d, ID_OK);
  }});
  script({[&] { click(pad); }});
  frame->Action(32921)->trigger();
  EXPECT_EQ(acted, 1);
  EXPECT_EQ(refused_visible, 1);
  EXPECT_NE(message.find("number"), std::string::npos) << message;
  EXPECT_STREQ(shape_work_pin_name(0), "Z9");
  EXPECT_EQ(std::string(shape_work_pin_name(1)), taken);
  EXPECT_EQ(shape_edit_modified, 1);
  frame->Action(32909)->trigger();
  board_editor_back();
}

}  // namespace
