// Screenshots of every dialog at 100 % and 200 % scale (a device pixel
// ratio of 1 and 2), written to dialog_shots/ in the build tree for a look,
// and checks that the layout is readable: no text of a label or button is
// cut and no two controls overlap.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/db/cmp.h"
#include "engine/db/design.h"
#include "engine/db/nets.h"
#include "engine/db/pads.h"
#include "engine/db/shape.h"
#include "engine/engine_life.h"
#include "frontend/dlg_autoroute.h"
#include "frontend/dlg_check.h"
#include "frontend/dlg_color.h"
#include "frontend/dlg_component.h"
#include "frontend/dlg_component2.h"
#include "frontend/dlg_info.h"
#include "frontend/dlg_net.h"
#include "frontend/dlg_net2.h"
#include "frontend/dlg_opt_pads.h"
#include "frontend/dlg_options.h"
#include "frontend/dlg_pad.h"
#include "frontend/dlg_pictures.h"
#include "frontend/dlg_shape.h"
#include "frontend/dlg_shape_info.h"
#include "frontend/dlg_small.h"
#include "frontend/dlg_support.h"
#include "frontend/dlg_swap.h"
#include "frontend/dlg_text.h"
#include "frontend/dlg_trace.h"
#include "support/engine/board_builder.h"
#include "support/engine/check_boards.h"
#include "support/engine/scripted_engine_backend.h"

namespace {

// The folder of the screenshots: dialog_shots/ beside bin/ in the build tree.
QString shots_dir() {
  // mkpath also succeeds when the folder is already there, so each call may repeat it. Its result
  // is not looked at here; a folder that could not be made shows up as a failed save in shoot().
  QDir d(QCoreApplication::applicationDirPath());
  d.cdUp();
  d.mkpath("dialog_shots");
  return d.filePath("dialog_shots");
}

// Paints the widget into an image counted in device pixels. A 300 x 200 widget at dpr 2 gives a
// 600 x 400 image, while the painter still works in 300 x 200 logical units, so text and lines are
// drawn with twice the detail instead of being enlarged.
QImage render(QWidget& w, qreal dpr) {
  QImage img(w.size() * dpr, QImage::Format_ARGB32_Premultiplied);
  img.setDevicePixelRatio(dpr);
  // A new QImage holds undefined pixels, and shoot() compares images, so everything gets a known
  // colour before the widget paints.
  img.fill(w.palette().color(QPalette::Window));
  w.render(&img);
  return img;
}

// The controls the user reads: labels, buttons, edits, lists, pictures (not
// the parts inside a combo box or a list).
std::vector<QWidget*> leaf_controls(QWidget& dlg) {
  std::vector<QWidget*> out;
  for (QWidget* w : dlg.findChildren<QWidget*>()) {
    // Asks whether the control would show if the dialog did, so one inside a hidden parent is
    // skipped as well.
    if (!w->isVisibleTo(&dlg)) continue;
    bool inner = false;
    // The walk starts at the parent, so a combo box itself is kept while the line edit inside it
    // is dropped. That edit lies within its combo box and would be reported as an overlap.
    for (QWidget* p = w->parentWidget(); p && p != &dlg; p = p->parentWidget())
      if (qobject_cast<QComboBox*>(p) || qobject_cast<QAbstractScrollArea*>(p)) inner = true;
    if (inner) continue;
    // Plain containers such as group boxes must stay out, because their rectangles cover the
    // controls they hold. The two classes given as strings are matched by their meta-object name.
    if (qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w) ||
        qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) || w->inherits("CSpinArrows") ||
        w->inherits("CBitmapStatic"))
      out.push_back(w);
  }
  return out;
}

// Reads sizes and positions as they stand, so the dialog must be laid out before the call. Only
// EXPECT checks are used, so one run reports every bad control and not just the first.
void check_layout(CDialogBase& dlg, const std::string& name) {
  const std::vector<QWidget*> controls = leaf_controls(dlg);
  // With no controls the loops below would pass without checking anything.
  EXPECT_FALSE(controls.empty()) << name;
  std::vector<QRect> rects;
  for (QWidget* w : controls) {
    // Controls may sit in different parents, so each position is mapped to the dialog's
    // coordinates; otherwise the rectangles could not be compared.
    const QRect r(w->mapTo(&dlg, QPoint(0, 0)), w->size());
    EXPECT_TRUE(dlg.rect().contains(r)) << name << ": " << w->metaObject()->className() << " '"
                                        << dlg_text(w) << "' outside the dialog";
    // Only labels and buttons are measured against their text. A line edit scrolls its content, so
    // a long value there does not mean a bad layout.
    if (qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w)) {
      EXPECT_GE(w->width(), w->minimumSizeHint().width())
          << name << ": the text '" << dlg_text(w) << "' is cut";
      EXPECT_GE(w->height(), w->minimumSizeHint().height())
          << name << ": the text '" << dlg_text(w) << "' is cut";
    }
    // Added for every control, which keeps rects[i] and controls[i] in step for the messages
    // below.
    rects.push_back(r);
  }
  // Starting j at i + 1 visits each pair once and never a control with itself. Touching edges are
  // allowed: a control at x 0 with width 50 covers 0 to 49, so a neighbour at x 50 does not
  // intersect it.
  for (size_t i = 0; i < rects.size(); ++i)
    for (size_t j = i + 1; j < rects.size(); ++j)
      EXPECT_FALSE(rects[i].intersects(rects[j])) << name << ": '" << dlg_text(controls[i])
                                                  << "' overlaps '" << dlg_text(controls[j]) << "'";
}

// GoogleTest builds a new fixture for each test, so each one starts the engine with a new design
// and must create the nets, shapes and components its dialogs show.
class DialogShots : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_start();
    design_new();
    // Set after design_new(), so this value holds whatever that call sets up.
    num_layers = 4;
  }
  void TearDown() override { engine_exit(0); }

  // Shows the dialog, checks its layout and writes both screenshots.
  void shoot(CDialogBase& dlg, const std::string& name) {
    // Declared outside the callback because the names are read again after the dialog has closed.
    // If the callback never ran they would stay empty and the last check would fail.
    QString files[2];
    zt::run_modal(dlg, [&](CDialogBase& d) {
      check_layout(d, name);
      const QImage one = render(d, 1.0);
      const QImage two = render(d, 2.0);
      // QImage::size() counts device pixels, so the second image must be exactly double in both
      // directions.
      EXPECT_EQ(two.size(), one.size() * 2) << name;
      // At 200 % the picture has more detail, not only bigger pixels: it
      // differs from the 100 % one scaled up.
      EXPECT_NE(two, one.scaled(two.size())) << name;
      // The name becomes the file name, so two dialogs with the same name would overwrite each
      // other's pictures.
      files[0] = shots_dir() + "/" + QString::fromStdString(name) + "_100.png";
      files[1] = shots_dir() + "/" + QString::fromStdString(name) + "_200.png";
      EXPECT_TRUE(one.save(files[0])) << files[0].toStdString();
      EXPECT_TRUE(two.save(files[1])) << files[1].toStdString();
      d.EndDialog(ID_CANCEL);
    });
    // Loads the files back from disk, which proves that they decode as images and not only that
    // save() reported success.
    for (const QString& f : files) EXPECT_FALSE(QImage(f).isNull()) << f.toStdString();
  }
  // As a member it is constructed before SetUp() and destroyed after TearDown(), so it exists for
  // the engine's whole run.
  zt::scripted_engine_backend ui;
};

// Each dialog has its own block, so it is destroyed before the next one is built.
TEST_F(DialogShots, EveryDialogAtBothScales) {
  {
    CAboutDlg d;
    shoot(d, "about");
  }
  {
    CActiveLayersDlg d;
    shoot(d, "active_layers");
  }
  {
    CAreaSelectDlg d(nullptr, 1);
    shoot(d, "area_select");
  }
  {
    CBoardRefPointDlg d;
    shoot(d, "board_ref_point");
  }
  {
    CDesignFactorDlg d;
    shoot(d, "design_factor");
  }
  {
    CImportDesignRulesDlg d;
    shoot(d, "import_design_rules");
  }
  {
    CSelectLayersDlg d(nullptr, 0x7);
    shoot(d, "select_layers");
  }
  {
    CSpecifyCoordDlg d;
    d.SetCoord(1200, -600);
    shoot(d, "specify_coord");
  }
  {
    CColorPaletteDlg d;
    d.SetColor(color_rgb_get(5));
    shoot(d, "color");
  }
}

TEST_F(DialogShots, TraceAndPolygonDialogs) {
  net_new("GND", 1);
  // A long name is the case most likely to cut a text or push controls into each other.
  net_new("VCC_3V3_LONGER_NAME", 2);
  zt::board_builder b;
  b.on(1).net(0).code(1).poly({{0, 0}, {600, 0}, {600, 600}, {0, 600}}, {}, 4, 48, 12, 1);
  trc_handle polygon = b.last();
  {
    CCreatePolygonDlg d;
    shoot(d, "create_polygon");
  }
  {
    // The dialog gets the address of the local handle, which is declared outside the block and so
    // outlives it.
    CChangePolygonDlg d(&polygon);
    shoot(d, "change_polygon");
  }
  {
    CVerticesEditDlg d;
    shoot(d, "vertices_edit");
  }
  {
    CChangeTraceDlg d(2, 128);
    shoot(d, "change_trace");
  }
  {
    CSelectTraceDlg d;
    shoot(d, "select_trace");
  }
  {
    CModifyTracesDlg d;
    shoot(d, "modify_traces");
  }
  {
    CChamferCornersDlg d;
    shoot(d, "chamfer_corners");
  }
  {
    CPowerplanesDlg d;
    shoot(d, "powerplanes");
  }
}

TEST_F(DialogShots, InformationDialogs) {
  const uint32_t net = net_new("VCC_3V3_LONGER_NAME", 0);
  zt::board_builder b;
  b.on(1).net(net).code(1).seg(0, 0, 1200, 0);
  // Taken before the polygon is added, because the next last() is read as the polygon's handle.
  trc_handle seg = b.last();
  b.on(1).net(net).code(1).poly({{0, 0}, {600, 0}, {600, 600}, {0, 600}}, {}, 8, 48, 12, 1);
  trc_handle polygon = b.last();
  b.net(net).via(-600, 0, 240);
  {
    CTraceInfoDlg d(&seg);
    shoot(d, "trace_info");
  }
  {
    // Finds the via placed above by its position, so both coordinates must match the via() call.
    // The pad dialog below uses the same one.
    CViaInfoDlg d(pad_at(-600, 0));
    shoot(d, "via_info");
  }
  {
    CPadInfoDlg d(pad_at(-600, 0));
    shoot(d, "pad_info");
  }
  {
    // The cast is unchecked. It holds because this handle came from poly(); the handle of the
    // segment must not be cast this way.
    CPolygonInfoDlg d(static_cast<trc_poly*>(polygon.rec));
    shoot(d, "polygon_info");
  }
  {
    CNetInfoDlg d(static_cast<int>(net));
    shoot(d, "net_info");
  }
  {
    CComponentInfoDlg d(nullptr);
    shoot(d, "component_info");
  }
  {
    CInfoObjectSelectDlg d;
    d.SetLabels("Component", "Polygon");
    shoot(d, "info_object_select");
  }
  {
    CBoardStatusDlg d;
    shoot(d, "board_status");
  }
  {
    CHighlightNetDlg d;
    shoot(d, "highlight_net");
  }
  {
    CConnectivityCheckDlg d;
    shoot(d, "connectivity_check");
  }
  {
    CDesignRuleCheckDlg d;
    shoot(d, "design_rule_check");
  }
  {
    CPinGateSwapDlg d;
    shoot(d, "pin_gate_swap");
  }
}

TEST_F(DialogShots, NetDialogs) {
  net_new("VCC_3V3_LONGER_NAME", 0);
  net_new("GND", 0);
  {
    CRouteNetDlg d;
    shoot(d, "route_net");
  }
  {
    CNetlistListsDlg d;
    shoot(d, "netlist_lists");
  }
  {
    CCreateNetDlg d;
    shoot(d, "create_net");
  }
  {
    CEditNetDlg d;
    shoot(d, "edit_net");
  }
  {
    CNetPropertiesDlg d;
    shoot(d, "net_properties");
  }
  {
    CViewSelectiveNetDlg d;
    shoot(d, "view_selective_net");
  }
}

TEST_F(DialogShots, TextDialogs) {
  {
    CCreateTextDlg d("REVISION 2B", "Create text", 1000, 800, 12, -3, 90 * 64);
    shoot(d, "create_text");
  }
  {
    CChangeTextDlg d("U$NAME", 1000, 800, 12, 0);
    shoot(d, "change_text");
  }
}

TEST_F(DialogShots, ShapeDialogs) {
  zt::board_builder b;
  b.shape({"SHAPE_WITH_A_LONG_NAME", {{"1", 0, 0, 0}}, {{0, 0}, {100, 0}}, {}, {}});
  // Empties the working shape before it is filled. The dialogs below take element 0 of its pads
  // and points, so at least one of each must be added first.
  shape_work_clear();
  shape_pin pin{0, 0, 0xFFFFFFFFu, 0, 0};
  shape_work_pin_add(pin, "1");
  shape_work_att_set("HEIGHT", "120");
  shape_work_point_add(0, 0, true);
  shape_work_point_add(100, 0, false);
  const shape_arc arc{0, 0, 100, 0, 5760};
  {
    CShapeListDlg d;
    shoot(d, "shape_list");
  }
  {
    CShapeCopyDlg d;
    shoot(d, "shape_copy");
  }
  {
    CShapePrefsDlg d;
    shoot(d, "shape_preferences");
  }
  {
    CShapeAttributesDlg d;
    shoot(d, "shape_attributes");
  }
  {
    CChangePadDlg d(&shape_work_pads[0]);
    shoot(d, "change_pad");
  }
  {
    CPlacePadsDlg d;
    shoot(d, "place_pads");
  }
  {
    CShapeArcInfoDlg d(&arc);
    shoot(d, "shape_arc_info");
  }
  {
    CShapeVertexInfoDlg d(&shape_work_points[0], 0, 0);
    shoot(d, "shape_vertex_info");
  }
  {
    CShapePadInfoDlg d(&shape_work_pads[0]);
    shoot(d, "shape_pad_info");
  }
  {
    // The same class is shown twice under different ids and names, once for each form.
    CShapeNameInfoDlg d(CShapeNameInfoDlg::IDD_NAME, 1);
    shoot(d, "shape_name_info");
  }
  {
    CShapeNameInfoDlg d(CShapeNameInfoDlg::IDD_ALIAS, 0);
    shoot(d, "shape_alias_info");
  }
  // Comes after the last block, when no dialog holds a pointer into the working pads or points any
  // more.
  shape_work_free();
}

// The controls of this file beside each other, as later dialogs use them.
class ControlsDialog : public CDialogBase {
 public:
  // The widgets are created with the dialog as parent, so Qt deletes them with it.
  ControlsDialog() : CDialogBase(3, "Controls") {
    auto* grid = new QGridLayout(this);
    auto* pic = Named(new CBitmapStatic(this), 10);
    pic->SetBitmap(206);
    auto* renumber = Named(new CBitmapStatic(this), 11);
    renumber->SetBitmap(241);
    auto* via = Named(new CBitmapStatic(this), 12);
    via->SetBitmap(188);
    auto* fill = Named(new CBitmapComboBox(this), 13);
    for (int code : {0, 1, 2, 3, 4, 8, 12}) fill->AddBitmap(dlg_picture(dlg_fill_picture_id(code)));
    // Index 6 is the last of the seven entries added above, the one for code 12.
    fill->setCurrentIndex(6);
    auto* swatch = Named(new CColorButton(this), 14);
    swatch->SetColor(rgb_make(200, 60, 20));
    swatch->SetSelected(true);
    auto* edit = Named(new CDimensionEdit(this), 15);
    auto* spin = Named(new CSpinArrows(this), 16);
    edit->setText("M 1.27");
    auto* row = new QHBoxLayout;
    // Without spacing the edit and its arrows touch, which check_layout() accepts as long as they
    // share no pixel.
    row->setSpacing(0);
    row->addWidget(edit);
    row->addWidget(spin);
    grid->addWidget(pic, 0, 0);
    grid->addWidget(renumber, 0, 1);
    grid->addWidget(via, 0, 2);
    grid->addWidget(fill, 1, 0);
    grid->addWidget(swatch, 1, 1);
    grid->addLayout(row, 1, 2);
    grid->addWidget(MakeButton(ID_OK, "OK", true), 2, 2);
    // Holds the dialog at the layout's size hint, so no control is squeezed below the size it asks
    // for.
    grid->setSizeConstraint(QLayout::SetFixedSize);
  }
};

TEST_F(DialogShots, ComponentDialogs) {
  zt::board_builder b = zt::check_tech();
  // The shape has to exist before the components that name it. Its outline repeats the first point
  // at the end: five points for four sides.
  b.shape({"R2",
           {{"1", zt::TH, -100, 0}, {"2", zt::TH, 100, 0}},
           {{-160, -60}, {160, -60}, {160, 60}, {-160, 60}, {-160, -60}},
           {},
           {}});
  b.component("R1", "R2", 0, 0, 0, "10K").component("U12", "R2", 600, 0);
  cmp_rec* r1 = cmp_by_name("R1");
  {
    CCreateComponentDlg d;
    shoot(d, "create_component");
  }
  {
    CChangeComponentDlg d(r1);
    shoot(d, "change_component");
  }
  {
    CComponentAttributesDlg d;
    shoot(d, "component_attributes");
  }
  {
    CSearchComponentDlg d;
    shoot(d, "search_component");
  }
  {
    CComponentListDlg d;
    shoot(d, "component_list");
  }
  {
    CComponentRenumberDlg d;
    shoot(d, "component_renumber");
  }
  {
    CComponentTextSizeDlg d;
    shoot(d, "component_text_size");
  }
}

// The Options sheet at each of its pages (a page not built yet shows an
// empty greyed tab).
TEST_F(DialogShots, OptionsSheetPages) {
  for (int i = 0; i < OPT_PAGE_COUNT; ++i) {
    CMyPropSheet sheet(kOptionsSheetTitle);
    std::vector<bool> enabled;
    std::vector<std::unique_ptr<CPropertyPage>> pages = options_pages_make(i, -1, &enabled);
    // The flags are filled in parallel with the pages, so index k must be used for both.
    for (size_t k = 0; k < pages.size(); ++k) sheet.AddPage(pages[k].get(), enabled[k]);
    sheet.SetStartPage(i);
    shoot(sheet, "options_" + std::to_string(i));
    // The sheet was given raw pointers, while the vector owns the pages and, being declared later,
    // is destroyed first. Taking them out beforehand leaves the sheet with no pages that are gone.
    sheet.RemoveAllPages();
  }
  pad_shape_values values{};
  CApertureCodesDlg apertures(&values);
  shoot(apertures, "aperture_codes");
}

// The router's sheet "Parameters" at each of its two pages.
TEST_F(DialogShots, RouterSheetPages) {
  for (int i = 0; i < ROUTER_PAGE_COUNT; ++i) {
    CMyPropSheet sheet(kRouterSheetTitle);
    CAutoRouteLayerSetup layers;
    CAutoRouteOptions options;
    sheet.AddPage(&layers);
    sheet.AddPage(&options);
    sheet.SetStartPage(i);
    shoot(sheet, "router_" + std::to_string(i));
    // Both pages are locals declared after the sheet and end before it, so they are taken out
    // first.
    sheet.RemoveAllPages();
  }
}

TEST_F(DialogShots, TheControls) {
  ControlsDialog d;
  shoot(d, "controls");
}

}  // namespace
