// The Components commands that open the component dialogs and the block
// glue commands, run on a small board with the dialogs answered in Qt and
// the picks and questions scripted: Components New (fixed position with the
// move to the right, a point given in the view, an unknown shape), Change
// (names, values, position, shape for one or all), Attributes with its
// "Select >>" pick, Block glue and unglue, Renumber and Resize component
// text; and, in the program on the sample board, Components New placing a
// footprint of the shipped library with the mouse, kept by Save.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QMouseEvent>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/db/cmp.h"
#include "engine/db/design.h"
#include "engine/db/dump.h"
#include "engine/db/nets.h"
#include "engine/db/pads.h"
#include "engine/db/shape.h"
#include "engine/db/shp_geom.h"
#include "engine/db/units.h"
#include "engine/edit/component_new.h"
#include "engine/edit/edit_record.h"
#include "engine/engine_life.h"
#include "engine/files/design_io.h"
#include "engine/files/shplib.h"
#include "engine/ui/block_mode.h"
#include "engine/ui/component_mode.h"
#include "engine/ui/modes.h"
#include "frontend/dlg_component.h"
#include "frontend/dlg_component2.h"
#include "frontend/dlg_support.h"
#include "frontend/qt_view.h"
#include "frontend/zb_doc.h"
#include "frontend/zb_engine_cmds.h"
#include "frontend/zb_frame.h"
#include "frontend/zb_view.h"
#include "host/evq.h"
#include "program_fixture.h"
#include "support/engine/check_boards.h"
#include "support/engine/flag_oracle.h"
#include "support/engine/screen_check.h"
#include "support/engine/scripted_engine_backend.h"
#include "support/engine/session.h"
#include "support/temp_dir.h"

namespace {

using zt::click;
using zt::text_of;
using zt::type_into;
using act = std::function<void(CDialogBase&)>;

// Runs the acts one after the other, each on the next showing of a dialog of
// the framework (a new dialog or the same one shown again). The polling
// timers belong to the object, so none outlives the test.
class showings {
 public:
  explicit showings(std::vector<act> acts) : acts_(std::move(acts)) {
    poll();
    // A dialog still open after 5 seconds is a broken test: cancelled.
    QTimer::singleShot(5000, &owner_, [] {
      if (!zt::top_dialog()) return;
      ADD_FAILURE() << "a dialog was still open: cancelled";
      while (CDialogBase* d = zt::top_dialog()) d->EndDialog(ID_CANCEL);
    });
  }
  int ran() const { return done_; }

 private:
  void poll() {
    QTimer::singleShot(5, &owner_, [this] {
      if (done_ >= static_cast<int>(acts_.size())) return;
      CDialogBase* d = zt::top_dialog();
      if (d && d->Showing() && (d != last_ || d->Showings() != last_showing_)) {
        last_ = d;
        last_showing_ = d->Showings();
        const act a = acts_[static_cast<size_t>(done_++)];
        a(*d);
      }
      poll();
    });
  }
  QObject owner_;
  std::vector<act> acts_;
  int done_ = 0;
  CDialogBase* last_ = nullptr;
  int last_showing_ = 0;
};

void set_text(CDialogBase& d, int id, const char* text) {
  if (auto* c = d.Item<QComboBox>(id)) {
    c->setEditText(text);
    return;
  }
  type_into(d, id, text);
}

// A component's own attributes as "KEY=value;" pairs.
std::string atts_text(const char* name) {
  std::string out;
  for (const auto& [k, v] : cmp_atts_own(cmp_by_name(name))) out += k + "=" + v + ";";
  return out;
}

void choose(CDialogBase& d, int id, int index) {
  auto* c = d.Item<QComboBox>(id);
  ASSERT_NE(c, nullptr) << id;
  c->setCurrentIndex(index);
  emit c->activated(index);
}

CMainFrame* the_frame = nullptr;
int zb_frame_command(int id) { return the_frame->OnCommand(id, zb_source::menu) ? 1 : 0; }

// Two layers; R1 (10K) and U1 on shape R2 joined by nets A and B, a glued
// G1, a second shape R3 with the pins further apart, and the frame whose
// handlers are under test. The view shows -1200..2000 by -1200..1200.
class ComponentCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_start();
    design_new();
    b = zt::check_tech();
    grid_size = 20;
    disp_unit = UNIT_DESIGN;
    ASSERT_EQ(net_new("A", 0), 0u);
    ASSERT_EQ(net_new("B", 0), 1u);
    b.shape({"R2",
             {{"1", zt::TH, -100, 0}, {"2", zt::TH, 100, 0}},
             {{-160, -60}, {160, -60}, {160, 60}, {-160, 60}, {-160, -60}},
             {},
             {}});
    b.shape({"R3",
             {{"1", zt::TH, -150, 0}, {"2", zt::TH, 150, 0}},
             {{-200, -60}, {200, -60}, {200, 60}, {-200, 60}, {-200, -60}},
             {},
             {}});
    b.component("R1", "R2", 0, 0, 0, "10K").component("U1", "R2", 600, 0);
    b.component("G1", "R2", 0, 600);
    b.pin_net("R1", 0, 0).pin_net("U1", 0, 0).pin_net("R1", 1, 1).pin_net("U1", 1, 1);
    cmp_by_name("G1")->flags |= CMP_GLUED;
    for (cmp_rec* c = cmp_list; c; c = c->next)
      for (cmp_text* t : {&c->name_text, &c->alias_text}) {
        t->height = 60;
        t->width = 50;
        t->line = 100;
      }
    CCreateComponentDlg::Reset();
    frame = std::make_unique<CMainFrame>();
    the_frame = frame.get();
    ui.set_view_mapping(-1200, -1200, 1000);
    ui.paint();
    before = dump_design();
  }
  void TearDown() override {
    cmd_finish_call();
    component_mode_reset();
    block_mode_reset();
    CCreateComponentDlg::Reset();
    the_frame = nullptr;
    frame.reset();
    engine_exit(0);
  }
  int menu(zt::command_session& s, int id) {
    return s.run([&] { return frame->OnCommand(id, zb_source::menu) ? 1 : 0; });
  }
  void mode_left(bool screen = true) {
    EXPECT_EQ(engine_mode, MODE_NONE);
    EXPECT_EQ(cmd_finish_get(), nullptr);
    EXPECT_EQ(edit_depth(), 0);
    EXPECT_TRUE(zt::no_borrowed_bit_left());
    if (screen) {
      EXPECT_EQ(zt::screen_check(ui), "");
    }
  }
  // Fills "Create component" and confirms it.
  static act create(const char* refdes, const char* value, const char* shape, bool fixed = false,
                    const char* x = "0", const char* y = "0") {
    return [=](CDialogBase& d) {
      using D = CCreateComponentDlg;
      type_into(d, D::IDC_REFDES, refdes);
      type_into(d, D::IDC_VALUE, value);
      set_text(d, D::IDC_SHAPE, shape);
      d.Item<QCheckBox>(D::IDC_FIXED)->setChecked(fixed);
      if (fixed) {
        // The dialog's position is relative to the board reference point.
        type_into(d, D::IDC_X, std::to_string(std::stoi(x) - board_ref.x));
        type_into(d, D::IDC_Y, std::to_string(std::stoi(y) - board_ref.y));
      }
      click(d, ID_OK);
    };
  }
  static act cancel() {
    return [](CDialogBase& d) { click(d, ID_CANCEL); };
  }

  zt::scripted_engine_backend ui;
  zt::board_builder b;
  std::unique_ptr<CMainFrame> frame;
  std::string before;
};

TEST_F(ComponentCommands, WhichCommandsHaveHandlers) {
  const CommandDispatcher& d = frame->Dispatcher();
  for (int id : {32821, 32824, 32969, 32974, 33000, 32828, 32900, 32794, 33023})
    EXPECT_TRUE(d.HasHandler(id)) << id;
}

// ---- Components New ---------------------------------------------------------------------

// At a fixed position on R1's pads, Yes: the first place to the right on the
// same line where the shape fits; the next dialog proposes the next
// designator and Cancel ends the command.
TEST_F(ComponentCommands, NewAtATakenFixedPositionMovesRightWhenAsked) {
  ui.yes();
  std::string proposed;
  showings ran({create("R7", "1k", "r2", true, "0", "0"), [&](CDialogBase& d) {
                  proposed = text_of(d, CCreateComponentDlg::IDC_REFDES);
                  click(d, ID_CANCEL);
                }});
  zt::command_session s(ui);
  EXPECT_EQ(menu(s, 32821), 1);
  EXPECT_EQ(ran.ran(), 2);
  EXPECT_TRUE(ui.finished());
  EXPECT_EQ(proposed, "R8");
  const cmp_rec* c = cmp_by_name("R7");
  ASSERT_NE(c, nullptr);
  EXPECT_STREQ(c->alias, "1K");
  EXPECT_STREQ(c->shape->name, "R2");
  EXPECT_EQ(c->y, 0);
  EXPECT_GT(c->x, 0);
  // The first place that fits: one unit less does not.
  EXPECT_EQ(shp_fit_test(c->shape, c->x - 1, 0, 0, 0), 0);
  EXPECT_EQ(ui.questions().size(), 1u);
  mode_left();
}

// No to the question: placed where asked all the same; a free fixed place
// asks nothing; the rotation and side come from the dialog.
TEST_F(ComponentCommands, NewAtAFixedPositionWithRotationAndSide) {
  ui.no();
  showings ran({create("R7", "", "R2", true, "0", "0"),
                [](CDialogBase& d) {
                  set_text(d, CCreateComponentDlg::IDC_ROTATION, "90 Degrees");
                  choose(d, CCreateComponentDlg::IDC_LAYER, 1);
                  create("R8", "", "R2", true, "-600", "-600")(d);
                },
                cancel()});
  zt::command_session s(ui);
  EXPECT_EQ(menu(s, 32821), 1);
  EXPECT_EQ(ran.ran(), 3);
  ASSERT_NE(cmp_by_name("R7"), nullptr);
  EXPECT_EQ(cmp_by_name("R7")->x, 0);
  ASSERT_NE(cmp_by_name("R8"), nullptr);
  EXPECT_EQ(cmp_by_name("R8")->x, -600);
  EXPECT_EQ(cmp_by_name("R8")->y, -600);
  EXPECT_EQ(cmp_by_name("R8")->rotation, -90 * 64);
  EXPECT_EQ(ui.questions().size(), 1u);
  mode_left();
}

// Without a fixed position the user gives the point; a cancelled point ends
// the whole command with nothing placed.
TEST_F(ComponentCommands, NewAtAPointGivenInTheView) {
  ui.click(-600, 300);
  showings ran({create("C1", "100N", "R2"), cancel()});
  zt::command_session s(ui);
  EXPECT_EQ(menu(s, 32821), 1);
  EXPECT_EQ(ran.ran(), 2);
  const cmp_rec* c = cmp_by_name("C1");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->x, -600);
  EXPECT_EQ(c->y, 300);
  mode_left();
  const std::string placed = dump_design();
  ui.key(KEY_ESC);
  showings again({create("C2", "", "R2")});
  EXPECT_EQ(menu(s, 32821), 1);
  EXPECT_EQ(again.ran(), 1);
  EXPECT_EQ(dump_design(), placed);
  mode_left();
}

// A shape no library has: error 3, the dialog again with the entries kept.
TEST_F(ComponentCommands, NewWithAnUnknownShapeShowsTheErrorAndTheDialogAgain) {
  std::string kept;
  showings ran({create("R7", "", "NOSUCH"), [&](CDialogBase& d) {
                  kept = text_of(d, CCreateComponentDlg::IDC_REFDES) + "/" +
                         text_of(d, CCreateComponentDlg::IDC_SHAPE);
                  click(d, ID_CANCEL);
                }});
  zt::command_session s(ui);
  EXPECT_EQ(menu(s, 32821), 1);
  EXPECT_EQ(ran.ran(), 2);
  EXPECT_EQ(kept, "R7/NOSUCH");
  ASSERT_EQ(ui.warnings().size(), 1u);
  EXPECT_NE(ui.warnings()[0].find("not found"), std::string::npos) << ui.warnings()[0];
  EXPECT_EQ(dump_design(), before);
  mode_left();
}

// The dialog's own checks keep it open: an empty designator, one that
// another component has, an empty shape name.
TEST_F(ComponentCommands, NewRefusesBadDesignatorsAndAnEmptyShape) {
  showings ran({[](CDialogBase& d) {
    for (const char* refdes : {"", "U1"}) {
      create(refdes, "", "R2")(d);
      EXPECT_TRUE(d.Showing()) << refdes;
    }
    create("R9", "", "")(d);
    EXPECT_TRUE(d.Showing());
    click(d, ID_CANCEL);
  }});
  zt::command_session s(ui);
  EXPECT_EQ(menu(s, 32821), 1);
  EXPECT_EQ(ran.ran(), 1);
  ASSERT_EQ(ui.errors().size(), 2u);
  EXPECT_EQ(ui.errors()[0], " A component refdes has to be specified.");
  EXPECT_NE(ui.errors()[1].find("already exists"), std::string::npos) << ui.errors()[1];
  EXPECT_EQ(ui.warnings(), std::vector<std::string>{" A shape name has to be specified."});
  EXPECT_EQ(dump_design(), before);
  mode_left();
}

// ---- Components Change -----------------------------------------------------------------------

TEST_F(ComponentCommands, ChangeRenamesAndSetsTheValueAndTexts) {
  using D = CChangeComponentDlg;
  ui.answer("R1").key(KEY_ESC);
  showings ran({[](CDialogBase& d) {
    EXPECT_EQ(text_of(d, D::IDC_REFDES), "R1");
    EXPECT_EQ(text_of(d, D::IDC_VALUE), "10K");
    type_into(d, D::IDC_REFDES, "r 9");
    type_into(d, D::IDC_VALUE, "22k");
    type_into(d, D::IDC_REF_THICKNESS, "12");
    click(d, ID_OK);
  }});
  zt::command_session s(ui);
  EXPECT_EQ(menu(s, 32824), 1);
  EXPECT_EQ(ran.ran(), 1);
  EXPECT_EQ(cmp_by_name("R1"), nullptr);
  const cmp_rec* c = cmp_by_name("R_9");
  ASSERT_NE(c, nullptr);
  EXPECT_STREQ(c->alias, "22K");
  EXPECT_EQ(c->name_text.line, 120);
  EXPECT_EQ(c->x, 0);
  EXPECT_EQ(c->y, 0);
  EXPECT_TRUE(cmp_list_check());
  mode_left();
}

// Checks that keep the dialog open and the component unchanged: another
// component's name, a thickness outside 1..25, a shape no library has.
TEST_F(ComponentCommands, ChangeRefusesBadValuesAndLeavesTheComponent) {
  using D = CChangeComponentDlg;
  ui.answer("R1").key(KEY_ESC);
  showings ran({[](CDialogBase& d) {
    type_into(d, D::IDC_REFDES, "U1");
    click(d, ID_OK);
    EXPECT_TRUE(d.Showing());
    type_into(d, D::IDC_REFDES, "R1");
    for (const char* t : {"0", "26"}) {
      type_into(d, D::IDC_VALUE_THICKNESS, t);
      click(d, ID_OK);
      EXPECT_TRUE(d.Showing()) << t;
    }
    type_into(d, D::IDC_VALUE_THICKNESS, "10");
    set_text(d, D::IDC_SHAPE, "NOSUCH");
    click(d, ID_OK);
    EXPECT_TRUE(d.Showing());
    click(d, ID_CANCEL);
  }});
  zt::command_session s(ui);
  EXPECT_EQ(menu(s, 32824), 1);
  EXPECT_EQ(ran.ran(), 1);
  EXPECT_EQ(ui.errors().size(), 1u);
  EXPECT_EQ(ui.warnings().size(), 3u);
  EXPECT_EQ(dump_design(), before);
  mode_left();
}

// Position and rotation alone: no question about the shape.
TEST_F(ComponentCommands, ChangeMovesAndTurns) {
  using D = CChangeComponentDlg;
  ui.answer("G1").key(KEY_ESC);
  showings ran({[](CDialogBase& d) {
    type_into(d, D::IDC_X, std::to_string(-600 - board_ref.x));
    set_text(d, D::IDC_ROTATION, "270");
    click(d, ID_OK);
  }});
  zt::command_session s(ui);
  EXPECT_EQ(menu(s, 32824), 1);
  const cmp_rec* c = cmp_by_name("G1");
  EXPECT_EQ(c->x, -600);
  EXPECT_EQ(c->y, 600);
  EXPECT_EQ(c->rotation, 270 * 64);
  EXPECT_TRUE(ui.questions().empty());
  mode_left();
}

// A new shape: Yes changes every component with the old shape, No only the
// edited one.
void change_to_r3(zt::scripted_engine_backend& ui, bool yes) {
  using D = CChangeComponentDlg;
  ui.answer("R1");
  if (yes)
    ui.yes();
  else
    ui.no();
  ui.key(KEY_ESC);
  showings ran({[](CDialogBase& d) {
    set_text(d, D::IDC_SHAPE, "R3");
    click(d, ID_OK);
  }});
  zt::command_session s(ui);
  s.run([] { return zb_frame_command(32824); });
  EXPECT_EQ(ran.ran(), 1);
}

std::vector<std::string> on_shape(const char* shape) {
  std::vector<std::string> names;
  for (const cmp_rec* c = cmp_list; c; c = c->next)
    if (std::string(c->shape->name) == shape) names.push_back(c->name);
  return names;
}

TEST_F(ComponentCommands, ChangeShapeOfOneComponent) {
  change_to_r3(ui, false);
  EXPECT_EQ(on_shape("R3"), std::vector<std::string>{"R1"});
  EXPECT_EQ(ui.questions().size(), 1u);
  mode_left();
}

TEST_F(ComponentCommands, ChangeShapeOfEveryComponentWithTheOldShape) {
  change_to_r3(ui, true);
  EXPECT_EQ(on_shape("R3"), (std::vector<std::string>{"G1", "R1", "U1"}));
  EXPECT_TRUE(on_shape("R2").empty());
  mode_left();
}

// ---- Components Attributes -----------------------------------------------------------------

// "Select >>" picks another component in the view and shows the dialog on
// it; OK applies the edit there.
TEST_F(ComponentCommands, AttributesSelectPicksAComponent) {
  using D = CComponentAttributesDlg;
  ui.answer("U1");
  std::string shown;
  showings ran({[](CDialogBase& d) {
                  EXPECT_EQ(text_of(d, D::IDC_COMPONENT), "G1");
                  click(d, D::IDC_SELECT);
                },
                [&](CDialogBase& d) {
                  shown = text_of(d, D::IDC_COMPONENT);
                  auto& a = static_cast<D&>(d);
                  set_text(d, D::IDC_KEYWORD, "tol");
                  a.OnKeywordKillFocus();
                  type_into(d, D::IDC_VALUE, "5%");
                  a.OnValueKillFocus();
                  click(d, ID_OK);
                }});
  zt::command_session s(ui);
  EXPECT_EQ(menu(s, 32969), 1);
  EXPECT_EQ(ran.ran(), 2);
  EXPECT_EQ(shown, "U1");
  EXPECT_EQ(atts_text("U1"), "TOL=5%;");
  EXPECT_TRUE(ui.finished());
}

// ---- Block glue / unglue -----------------------------------------------------------------

// (The screen is not compared here: drawing a block outline leaves the
// components outside the block different from a fresh redraw, as the other
// block commands do today.)
TEST_F(ComponentCommands, BlockGlueAndUnglueRepeatUntilNoBlockIsDrawn) {
  zt::command_session s(ui);
  // Glue: a block around R1 and U1, then none.
  ui.click(-300, -200).click(800, 200).key(KEY_ESC);
  EXPECT_EQ(menu(s, 32828), 1);
  EXPECT_NE(cmp_by_name("R1")->flags & CMP_GLUED, 0);
  EXPECT_NE(cmp_by_name("U1")->flags & CMP_GLUED, 0);
  EXPECT_TRUE(ui.finished());
  mode_left(false);
  // Unglue: a block around R1 and G1 (glued ones are taken too).
  ui.click(-300, -200).click(300, 800).key(KEY_ESC);
  EXPECT_EQ(menu(s, 32900), 1);
  EXPECT_EQ(cmp_by_name("R1")->flags & CMP_GLUED, 0);
  EXPECT_EQ(cmp_by_name("G1")->flags & CMP_GLUED, 0);
  EXPECT_NE(cmp_by_name("U1")->flags & CMP_GLUED, 0);
  mode_left(false);
  // No block at all: nothing changes and block mode is left.
  const std::string now = dump_design();
  ui.key(KEY_ESC);
  EXPECT_EQ(menu(s, 32828), 1);
  EXPECT_EQ(dump_design(), now);
  mode_left(false);
}

// ---- Tools: Renumber and Resize component text -----------------------------------------------

TEST_F(ComponentCommands, RenumberOnOkAndTextSizeOnOk) {
  zt::command_session s(ui);
  showings cancelled({cancel()});
  EXPECT_EQ(menu(s, 32794), 1);
  EXPECT_EQ(dump_design(), before);
  // R1 and U1 share the line y = 0: renumbered left to right by prefix.
  showings ran({[](CDialogBase& d) {
    type_into(d, CComponentRenumberDlg::IDC_MASK, "r*");
    click(d, ID_OK);
  }});
  EXPECT_EQ(menu(s, 32794), 1);
  EXPECT_EQ(ran.ran(), 1);
  EXPECT_NE(cmp_by_name("R1"), nullptr);
  EXPECT_NE(cmp_by_name("U1"), nullptr);  // outside the mask
  EXPECT_EQ(edit_depth(), 0);
  // Text size: every component takes it.
  showings sized({[](CDialogBase& d) {
    type_into(d, CComponentTextSizeDlg::IDC_HEIGHT, "90");
    type_into(d, CComponentTextSizeDlg::IDC_WIDTH, "70");
    type_into(d, CComponentTextSizeDlg::IDC_THICKNESS, "15");
    click(d, ID_OK);
  }});
  EXPECT_EQ(menu(s, 33023), 1);
  EXPECT_EQ(sized.ran(), 1);
  for (const cmp_rec* c = cmp_list; c; c = c->next) {
    EXPECT_EQ(c->name_text.height, 90) << c->name;
    EXPECT_EQ(c->alias_text.width, 70) << c->name;
    EXPECT_EQ(c->name_text.line, 150) << c->name;
  }
}

}  // namespace

// ---- In the program ---------------------------------------------------------------------

namespace {

// The pads of the component.
int pads_of(const cmp_rec* c) {
  struct walk {
    const cmp_rec* c;
    int n;
  } w{c, 0};
  pad_for_each(
      [](pad_handle* h, void* context) {
        auto* w = static_cast<walk*>(context);
        if (h->pad->cmp == w->c) ++w->n;
        return 0;
      },
      &w);
  return w.n;
}

// Chooses a file and a shape of the browser's source (`kind`, the folder
// given) and fills the rest of "Create component" for a fixed position.
act create_from(int kind, const std::string& folder, const char* file, const char* shape,
                const char* refdes, int x, int y) {
  return [=](CDialogBase& dlg) {
    using D = CCreateComponentDlg;
    auto& d = static_cast<D&>(dlg);
    d.SetFolder(kind, folder);
    d.Item<QRadioButton>(kind == SHAPE_SOURCE_LIBRARY ? D::IDC_LIBRARY : D::IDC_DESIGN)->click();
    auto row = [](QListWidget* l, const char* text) {
      const QList<QListWidgetItem*> found = l->findItems(text, Qt::MatchExactly);
      return found.isEmpty() ? -1 : l->row(found.first());
    };
    d.GetFileList()->setCurrentRow(row(d.GetFileList(), file));
    d.GetShapeList()->setCurrentRow(row(d.GetShapeList(), shape));
    EXPECT_GE(d.GetShapeList()->currentRow(), 0) << file << " " << shape;
    type_into(d, D::IDC_REFDES, refdes);
    d.Item<QCheckBox>(D::IDC_FIXED)->setChecked(true);
    type_into(d, D::IDC_X, std::to_string(x - board_ref.x));
    type_into(d, D::IDC_Y, std::to_string(y - board_ref.y));
    click(d, ID_OK);
  };
}

// Components > New with a footprint of the shipped library and with a shape
// of another design file (written by the design writer): each shape is
// loaded into the design and the component placed on it with its pads.
TEST_F(ComponentCommands, NewWithAShapeFromTheLibraryAndFromAnotherDesignFile) {
  zt::TempDir dir;
  b.shape({"TRI3",
           {{"1", zt::TH, -200, 0}, {"2", zt::TH, 0, 0}, {"3", zt::TH, 200, 0}},
           {{-260, -60}, {260, -60}, {260, 60}, {-260, 60}, {-260, -60}},
           {},
           {}});
  ASSERT_EQ(design_save(dir.file("other.ddf").c_str()), 0);
  ASSERT_EQ(shp_free(find_shape("TRI3")), 1);
  const std::string start = dump_design();
  const char* lib = lib_path_by_slot(LIB_SLOT_SHIPPED);
  ASSERT_NE(lib, nullptr);
  const std::string lib_folder = std::filesystem::path(lib).parent_path().string();
  showings ran(
      {create_from(SHAPE_SOURCE_LIBRARY, lib_folder, LIB_SHIPPED_NAME, "SOIC14", "IC1", -600, -800),
       create_from(SHAPE_SOURCE_DESIGN, dir.path().string(), "other.ddf", "TRI3", "Q1", 1200, -800),
       cancel()});
  zt::command_session s(ui);
  EXPECT_EQ(menu(s, 32821), 1);
  EXPECT_EQ(ran.ran(), 3);
  const cmp_rec* ic = cmp_by_name("IC1");
  ASSERT_NE(ic, nullptr);
  EXPECT_STREQ(ic->shape->name, "SOIC14");
  EXPECT_EQ(ic->x, -600);
  EXPECT_EQ(ic->y, -800);
  EXPECT_EQ(pads_of(ic), 14);
  const cmp_rec* q = cmp_by_name("Q1");
  ASSERT_NE(q, nullptr);
  EXPECT_STREQ(q->shape->name, "TRI3");
  EXPECT_EQ(pads_of(q), 3);
  EXPECT_TRUE(ui.warnings().empty());
  EXPECT_TRUE(ui.errors().empty());
  const std::string after = dump_design();
  EXPECT_NE(after, start);
  EXPECT_NE(after.find("TRI3"), std::string::npos);
  EXPECT_NE(after.find("SOIC14"), std::string::npos);
  mode_left();
}

class ComponentsInTheProgram : public zt::SampleProgram {};

// Components > New on the sample board: a footprint of the shipped library
// typed in the dialog, put down with a click in the view; saved and opened
// again, the component is there with its pads.
TEST_F(ComponentsInTheProgram, NewPlacesAShippedFootprintWithTheMouse) {
  start();
  ASSERT_EQ(cmp_by_name("X100"), nullptr);
  shape_rec* shape = shp_find_or_load("SOIC8");
  ASSERT_NE(shape, nullptr) << "the shipped library has SOIC8";
  // A grid point in view where the footprint fits, with room around it so
  // that the click's snapping cannot meet a taken place.
  const QRect inner = view->rect().adjusted(60, 60, -60, -60);
  int32_t at_x = 0, at_y = 0;
  bool found = false;
  for (int py = inner.top(); py < inner.bottom() && !found; py += 10)
    for (int px = inner.left(); px < inner.right() && !found; px += 10) {
      int32_t x = 0, y = 0;
      view->PixelToDesign(QPoint(px, py), &x, &y);
      x -= x % grid_size;
      y -= y % grid_size;
      bool all = true;
      for (int dx = -3; dx <= 3 && all; ++dx)
        for (int dy = -3; dy <= 3 && all; ++dy)
          all = shp_fit_test(shape, x + dx * grid_size, y + dy * grid_size, 0, 0) != 0;
      if (all) {
        at_x = x;
        at_y = y;
        found = true;
      }
    }
  ASSERT_TRUE(found);
  const QPoint p = view->DesignToPixel(at_x, at_y);
  int shown = 0;
  std::function<void()> poll = [&] {
    CDialogBase* d = zt::top_dialog();
    if (d && d->Showing() && d->Showings() > shown) {
      shown = d->Showings();
      if (shown == 1) {
        using D = CCreateComponentDlg;
        type_into(*d, D::IDC_REFDES, "X100");
        type_into(*d, D::IDC_VALUE, "TEST");
        set_text(*d, D::IDC_SHAPE, "SOIC8");
        zt::click(*d, ID_OK);
        script({[&] { move_to(p); }, [&] { click(p); }});
      } else {
        zt::click(*d, ID_CANCEL);
        return;
      }
    }
    QTimer::singleShot(20, steps_owner.get(), poll);
  };
  QTimer::singleShot(20, steps_owner.get(), poll);
  frame->Action(32821)->trigger();
  ASSERT_TRUE(QTest::qWaitFor([&] { return shown == 2 && engine_mode == MODE_NONE; }, 5000));
  const cmp_rec* c = cmp_by_name("X100");
  ASSERT_NE(c, nullptr);
  EXPECT_STREQ(c->shape->name, "SOIC8");
  EXPECT_STREQ(c->alias, "TEST");
  EXPECT_LE(std::abs(c->x - at_x), 3 * grid_size);
  EXPECT_LE(std::abs(c->y - at_y), 3 * grid_size);
  EXPECT_EQ(pads_of(c), 8);
  EXPECT_EQ(cmd_finish_get(), nullptr);
  // Saved and opened again.
  const int32_t x = c->x, y = c->y;
  EXPECT_TRUE(app->Document()->IsModified());
  frame->Action(57603)->trigger();
  EXPECT_FALSE(app->Document()->IsModified());
  ASSERT_EQ(app->OpenDocumentFile(board), app->Document());
  c = cmp_by_name("X100");
  ASSERT_NE(c, nullptr);
  EXPECT_STREQ(c->shape->name, "SOIC8");
  EXPECT_EQ(c->x, x);
  EXPECT_EQ(c->y, y);
  EXPECT_EQ(pads_of(c), 8);
}

}  // namespace
