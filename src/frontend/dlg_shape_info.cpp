/*
 * Fills the read-only fields of the shape editor's information dialogs. A constructor hands the
 * caption and labelled fields to CInfoDlgBase and keeps a pointer to the object, or just a flag
 * for the name and alias dialog; OnInitDialog later turns the data into text, one SetField call
 * per field. The pointers are borrowed, so the object must live until the dialog has been filled,
 * and a null one leaves the fields unfilled. Pad names and the name and alias texts come from the
 * shape editor's shared work data.
 */
#include "frontend/dlg_shape_info.h"

#include <algorithm>
#include <cstdio>

#include "engine/db/layers.h"
#include "engine/db/shape.h"
#include "engine/db/units.h"
#include "engine/edit/shape_editor.h"
#include "engine/ui/point_input.h"

namespace {

std::string coord(int32_t v) {
  char b[COORD_TEXT_SIZE];
  return coord_to_text(v, b, 1);
}

std::string number(int64_t v) { return std::to_string(v); }

// Whole degrees of an angle in 1/64 degree, (a + 32) >> 6.
std::string degrees(int32_t angle64) { return number((int64_t{angle64} + 32) >> 6); }

}  // namespace

std::string shape_info_point_text(int32_t x, int32_t y) {
  char out[64];
  // The width of 8 only pads on the left, so a longer text is kept whole and pushes the comma
  // along.
  std::snprintf(out, sizeof out, "%8s,%8s", coord(x).c_str(), coord(y).c_str());
  return out;
}

// ---- Arc --------------------------------------------------------------------------------------

CShapeArcInfoDlg::CShapeArcInfoDlg(const shape_arc* arc, QWidget* parent)
    : CInfoDlgBase(IDD, "Shape arc info", "Arc specifications",
                   {{IDC_CENTER, "Center point:"},
                    {IDC_RADIUS, "Radius:"},
                    {IDC_START, "Start angle:"},
                    {IDC_SWEEP, "Included angle:"}},
                   parent),
      arc_(arc) {}

void CShapeArcInfoDlg::OnInitDialog() {
  if (!arc_) return;
  SetField(IDC_CENTER, shape_info_point_text(arc_->cx, arc_->cy));
  SetField(IDC_RADIUS, number(arc_->r));
  SetField(IDC_START, degrees(arc_->start));
  SetField(IDC_SWEEP, degrees(arc_->sweep));
}

// ---- Vertex -----------------------------------------------------------------------------------

CShapeVertexInfoDlg::CShapeVertexInfoDlg(shape_vertex* vertex, int32_t x, int32_t y,
                                         QWidget* parent)
    : CInfoDlgBase(IDD, "Shape vertex info", "Vertex specifications",
                   {{IDC_POSITION, "Position:"}, {IDC_NEIGHBOUR, ""}}, parent),
      vertex_(vertex),
      x_(x),
      y_(y) {}

// The picked point goes to shp_vertex_neighbour, so the same vertex can show a different second
// point depending on where it was picked.
void CShapeVertexInfoDlg::OnInitDialog() {
  if (!vertex_) return;
  // The pen-up flag is stored inside x, so it is masked off here and for the neighbour; left in,
  // it would show up as part of the coordinate.
  SetField(IDC_POSITION, shape_info_point_text(vertex_->x & ~SHAPE_PEN_UP, vertex_->y));
  // A vertex without a neighbour shows an empty second point.
  const shape_vertex* n = shp_vertex_neighbour(vertex_, x_, y_);
  SetField(IDC_NEIGHBOUR, n ? shape_info_point_text(n->x & ~SHAPE_PEN_UP, n->y) : std::string());
}

// ---- Pad --------------------------------------------------------------------------------------

CShapePadInfoDlg::CShapePadInfoDlg(const shape_pin* pad, QWidget* parent)
    : CInfoDlgBase(IDD, "Shape pad info", "Pad specifications",
                   {{IDC_NAME, "Pad name:"},
                    {IDC_ROTATION, "Orientation:"},
                    {IDC_CODE, "Pad code:"},
                    {IDC_MASK, "Pad setting:"},
                    {IDC_X, "X pos:"},
                    {IDC_Y, "Y pos:"}},
                   parent),
      pad_(pad) {}

void CShapePadInfoDlg::OnInitDialog() {
  if (!pad_) return;
  // The pad holds no index of its own here, so its place in the work array is worked out from the
  // pointer. With no array the index is -1, which fails the range check below and leaves the name
  // blank.
  const std::ptrdiff_t i = shape_work_pads ? pad_ - shape_work_pads : -1;
  const bool in_work = i >= 0 && i < shape_work_pad_count;
  SetField(IDC_NAME, in_work ? shape_work_pin_name(static_cast<int>(i)) : "");
  SetField(IDC_ROTATION, degrees(pad_->rotation));
  SetField(IDC_CODE, number(pad_->pad_code));
  char mask[40] = "";
  SetField(IDC_MASK, layer_mask_text(pad_->layers, mask));
  SetField(IDC_X, coord(pad_->x));
  SetField(IDC_Y, coord(pad_->y));
}

// ---- Name and alias ---------------------------------------------------------------------------

CShapeNameInfoDlg::CShapeNameInfoDlg(int template_id, int is_name, QWidget* parent)
    : CInfoDlgBase(template_id, is_name ? "Shape name info" : "Shape alias info",
                   is_name ? "Name settings" : "Alias settings",
                   {{IDC_TEXT, is_name ? "Shape name:" : "Shape alias:"},
                    {IDC_WIDTH, "Width:"},
                    {IDC_HEIGHT, "Height:"},
                    {IDC_X, "X pos:"},
                    {IDC_Y, "Y pos:"},
                    {IDC_ANGLE, "Orientation:"}},
                   parent),
      is_name_(is_name) {}

// The alias dialog shows the fixed word "Alias" as its text, while the sizes and position come
// from the alias record. The angle is not rounded as in the pad dialog: 5792 shows as 90 here and
// as 91 there.
void CShapeNameInfoDlg::OnInitDialog() {
  const shape_work_text& t = is_name_ ? shape_work_name_text : shape_work_alias_text;
  SetField(IDC_TEXT, is_name_ ? std::string(shp_edit_name) : std::string("Alias"));
  SetField(IDC_WIDTH, coord(t.width));
  SetField(IDC_HEIGHT, coord(t.height));
  SetField(IDC_X, coord(t.x));
  SetField(IDC_Y, coord(t.y));
  // These two show the angle cut down to whole degrees.
  SetField(IDC_ANGLE, number(int64_t{t.angle} >> 6));
}
