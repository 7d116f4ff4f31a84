/*
 * Turns engine records into text and shows it in modal-style dialogs made of labelled fields, some
 * with a grid below them. The dialogs for objects keep the pointer or number given to the
 * constructor and read it in OnInitDialog, so the object must still exist when the dialog is
 * shown. The constructors build only the widgets; the values arrive through SetField, by way of
 * the small text functions at the top. Those functions depend on engine globals such as the board
 * reference point, the layer count and the copper lists. A missing object leaves its fields blank.
 */
#include "frontend/dlg_info.h"

#include <QApplication>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <cstdio>

#include "engine/checks/conn.h"
#include "engine/db/att.h"
#include "engine/db/cmp.h"
#include "engine/db/design.h"
#include "engine/db/flag_bits.h"
#include "engine/db/layers.h"
#include "engine/db/nets.h"
#include "engine/db/pads.h"
#include "engine/db/shape.h"
#include "engine/db/tech.h"
#include "engine/db/trc.h"
#include "engine/db/units.h"
#include "engine/edit/trace_edit.h"
#include "engine/files/report.h"
#include "engine/ui/point_input.h"
#include "frontend/dlg_gridlist.h"
#include "frontend/qt_text.h"
#include "host/backend.h"
#include "host/colors.h"
#include "libs/graph/geom.h"
#include "libs/graph/trig.h"
#include "libs/pelib/msgcat.h"
#include "libs/rtl/basetypes.h"
#include "msg_ids.h"

namespace {

// Takes 64 bits because the difference of two 32-bit coordinates may not fit in 32. Returning a
// std::string lets the text outlive the local buffer.
std::string coord(int64_t v, bool is_signed = true) {
  char b[COORD_TEXT_SIZE];
  // Out-of-range values stick at the nearest 32-bit limit instead of wrapping: 3000000000 becomes
  // 2147483647. The lower limit is written as a subtraction in 64 bits, which avoids overflow in
  // the constant itself.
  const int32_t c =
      static_cast<int32_t>(std::clamp<int64_t>(v, -2147483647 - int64_t{1}, 2147483647));
  return coord_to_text(c, b, is_signed ? 1 : 0);
}

std::string number(int64_t v) { return std::to_string(v); }

std::string length_text(int64_t length) {
  char b[32];
  return trc_length_text(length, b);
}

// The text is copied out of the local buffer on return, as in coord.
std::string mask_text(uint32_t mask) {
  char b[40] = "";
  return layer_mask_text(mask, b);
}

// The alpha part of the Qt colour is dropped, as an rgb_t is made from red, green and blue only.
rgb_t rgb_of(const QColor& c) { return rgb_make(c.red(), c.green(), c.blue()); }

// The grid colours of the information dialogs: button text on button face.
void grid_colours(CGridList* grid) {
  // The palette is read at each call, so a dialog takes the colours in force when it is
  // initialised.
  const QPalette p = QApplication::palette();
  grid->SetColor(rgb_of(p.color(QPalette::ButtonText)), rgb_of(p.color(QPalette::Button)));
}

// A layer position's code: -1 top, -2 bottom, else the position.
int position_code(int position) {
  // With 4 layers the positions 0, 1, 2, 3 give -1, 1, 2, -2. The top is tested first, so on a
  // board with a single layer position 0 is the top and not the bottom.
  if (position == 0) return -1;
  if (position == num_layers - 1) return -2;
  return position;
}

}  // namespace

// ---- Texts ------------------------------------------------------------------------------------

std::string info_angle_text(int32_t angle64) { return number((int64_t{angle64} + 32) >> 6); }

// Widened before the subtraction: a point at 2000000000 with the reference at -2000000000 would
// overflow 32 bits. The clamp in coord then limits the result.
std::string info_x_text(int32_t x) { return coord(int64_t{x} - board_ref.x); }
std::string info_y_text(int32_t y) { return coord(int64_t{y} - board_ref.y); }

// Each text is padded on the left to 8 characters, so two short texts give 17 characters with the
// comma. Longer ones widen the result, and snprintf cuts it at the buffer size. The temporary
// strings live until the call has returned.
std::string info_point_text(int32_t x, int32_t y) {
  char out[64];
  std::snprintf(out, sizeof out, "%8s,%8s", info_x_text(x).c_str(), info_y_text(y).c_str());
  return out;
}

// The names carry a leading space and six characters. In the source each backslash is doubled, so
// pattern 8 also yields six.
std::string info_fill_pattern_name(int pattern) {
  switch (pattern) {
    case 1:
      return " DDDDDD";
    case 2:
      return " 333333";
    case 3:
      return " EEEEEE";
    case 4:
      return " //////";
    case 8:
      return " \\\\\\\\\\\\";
    case 12:
      return " XXXXXX";
    default:
      return "";
  }
}

// Compares the whole value, so flag bits must be removed from the kind first, as CTraceInfoDlg
// does; otherwise no case matches.
std::string info_orientation_text(int kind) {
  switch (kind) {
    case TRC_HOR:
      return message_text(MSG_ORIENT_HORIZONTAL);
    case TRC_VER:
      return message_text(MSG_ORIENT_VERTICAL);
    case TRC_D45:
      return message_text(MSG_ORIENT_DIAGONAL_45);
    case TRC_D135:
      return message_text(MSG_ORIENT_DIAGONAL_135);
    case TRC_VEC:
      return message_text(MSG_ORIENT_ANY_ANGLE);
    case TRC_ARC:
      return message_text(MSG_ORIENT_ARC);
    case TRC_POLY:
      return message_text(MSG_ORIENT_POLYGON);
    default:
      return "??";
  }
}

// The full span must be tested first, since it also meets both single-end tests below. Then -1 to
// 3 is blind from the top and names layer 3, 2 to -2 is blind to the bottom and names layer 2, and
// 2 to 5 is buried and names both.
std::string info_via_span_text(int first, int last) {
  if (first == -1 && last == -2) return message_text(MSG_VIA_THROUGH);
  const std::string a = layer_code_name(first);
  const std::string b = layer_code_name(last);
  if (first == -1) return message_fmt(MSG_VIA_BLIND_FROM_TOP, b.c_str());
  if (last == -2) return message_fmt(MSG_VIA_BLIND_TO_BOTTOM, a.c_str());
  return message_fmt(MSG_VIA_BURIED, a.c_str(), b.c_str());
}

// A board without connections counts as complete, which also keeps the division from a zero
// divisor. The quotient is cut, not rounded: with 1 of 3 open it is 2 * 10000 / 3 = 6666, and a
// single open connection among very many still gives at most 9999.
int32_t board_completion(int64_t connections, int64_t unrouted) {
  if (connections <= 0) return 10000;
  return static_cast<int32_t>((connections - unrouted) * 10000 / connections);
}

// Splits the hundredths into whole and fraction: 6666 gives " 66.66 %" and 10000 gives "100.00 %".
// The fraction has two digits, so 9805 reads 98.05 and not 98.5.
std::string board_completion_text(int32_t completion) {
  char out[32];
  std::snprintf(out, sizeof out, "%3d.%02d %c", completion / 100, completion % 100, '%');
  return out;
}

// A number that has no net record gives the same empty text as NO_NET.
std::string info_net_name(uint32_t net) {
  if (net == NO_NET) return "";
  const net_rec* n = net_by_number(net);
  return n ? std::string(n->name) : std::string();
}

// Finds the record by its address, not its contents, so a copy of a stored polygon gives 0. The
// search starts at layer 1, which leaves 0 free to mean "not found". It walks the polygon list of
// each layer until the record turns up.
int info_poly_layer(const trc_poly* polygon) {
  if (!polygon) return 0;
  for (int layer = 1; layer < TRC_LAYERS; ++layer)
    for (const trc_listed* r = trc_lists[layer][TRC_LIST_POLY].head; r; r = r->next)
      if (r == polygon) return layer;
  return 0;
}

// ---- The frame of fields ----------------------------------------------------------------------

CInfoDlgBase::CInfoDlgBase(int template_id, const char* title, const char* frame,
                           const std::vector<std::pair<int, const char*>>& fields, QWidget* parent,
                           std::vector<std::pair<int, const char*>> extra)
    : CDialogBase(template_id, title, parent) {
  auto* box = new QGroupBox(frame, this);
  // Kept as a member so that a derived constructor can append rows, such as a grid, below the
  // plain fields.
  form_ = new QFormLayout(box);
  for (const auto& [id, label] : fields) {
    QLineEdit* e = MakeEdit(id, true);
    // Room for 22 digits, enough for a point text of 17 characters at its usual widths.
    e->setMinimumWidth(e->fontMetrics().horizontalAdvance(QString(22, QChar('0'))));
    form_->addRow(MakeLabel(label, e), e);
  }
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(MakeButton(ID_OK, "OK", true));
  for (const auto& [id, text] : extra) {
    buttons->addWidget(MakeButton(id, text));
    // The dialog ends with the button's own id as its result, by which the caller can tell it from
    // OK. The id is copied into the lambda by an explicit capture, since the loop's binding is
    // gone when the button is pressed.
    OnButton(id, [this, id = id] { EndDialog(id); });
  }
  buttons->addStretch(1);
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(box, 1);
  layout->addLayout(buttons);
  // Ties the dialog to the layout's preferred size, so the user can't resize it and rows added
  // later by a derived constructor still make it grow.
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

// An id without a widget is ignored.
void CInfoDlgBase::SetField(int id, const std::string& text) {
  if (QWidget* w = GetDlgItem(id)) dlg_set_text(w, text);
}

// An id without a widget reads as empty, the same as a blank field.
std::string CInfoDlgBase::Field(int id) const {
  const QWidget* w = GetDlgItem(id);
  return w ? dlg_text(w) : std::string();
}

// ---- Pad --------------------------------------------------------------------------------------

CPadInfoDlg::CPadInfoDlg(pad_handle* pad, QWidget* parent)
    : CInfoDlgBase(IDD, "Pad info", "Pad specifications",
                   {{IDC_NET, "Net name:"},
                    {IDC_CODE, "Pad code:"},
                    {IDC_COMPONENT, "Component:"},
                    {IDC_PIN, "Pin name:"},
                    {IDC_ROTATION, "Rotation:"},
                    {IDC_X, "X pos:"},
                    {IDC_Y, "Y pos:"},
                    {IDC_MASK, "Pad setting:"}},
                   parent, {{IDC_EDIT_CODE, "&Edit code..."}}),
      pad_(pad) {}

// The position comes from the handle, the other values from the record it points to; both must be
// present or the fields stay blank.
void CPadInfoDlg::OnInitDialog() {
  if (!pad_ || !pad_->pad) return;
  const pad_rec* p = pad_->pad;
  SetField(IDC_NET, info_net_name(p->net));
  SetField(IDC_CODE, number(p->code));
  // A pad need not belong to a component; the field is then blank.
  SetField(IDC_COMPONENT, p->cmp ? p->cmp->name : "");
  const char* pin = pad_pin_name(pad_);
  // The name may be null, and a std::string must not be built from a null pointer.
  SetField(IDC_PIN, pin ? pin : "");
  // The angle is in 1/64 degree: 5760 gives (5760 + 32) >> 6 = 90.
  SetField(IDC_ROTATION, info_angle_text(p->rot));
  SetField(IDC_X, info_x_text(pad_->x));
  SetField(IDC_Y, info_y_text(pad_->y));
  SetField(IDC_MASK, mask_text(p->mask));
}

// ---- Via --------------------------------------------------------------------------------------

CViaInfoDlg::CViaInfoDlg(pad_handle* via, QWidget* parent)
    : CInfoDlgBase(IDD, "Via info", "Via specifications",
                   {{IDC_NET, "Net name:"},
                    {IDC_CODE, "Via code:"},
                    {IDC_SHIFT, "Via shift:"},
                    {IDC_ROTATION, "Rotation:"},
                    {IDC_X, "X pos:"},
                    {IDC_Y, "Y pos:"},
                    {IDC_TYPE, "Type:"},
                    {IDC_MASK, "Pad setting:"}},
                   parent, {{IDC_EDIT_CODE, "&Edit code..."}}),
      via_(via) {}

void CViaInfoDlg::OnInitDialog() {
  if (!via_ || !via_->pad) return;
  const pad_rec* p = via_->pad;
  SetField(IDC_NET, info_net_name(p->net));
  // Via codes are stored above PAD_CODE_VIA, so the offset is taken off to show the via's own
  // number. The subtraction is done in int.
  SetField(IDC_CODE, number(int{p->code} - PAD_CODE_VIA));
  // Only the bits of the shift are taken; the other flags share the same field.
  SetField(IDC_SHIFT, number(p->flags & PAD_SHIFT_MASK));
  SetField(IDC_ROTATION, info_angle_text(p->rot));
  SetField(IDC_X, info_x_text(via_->x));
  SetField(IDC_Y, info_y_text(via_->y));
  // The span of its type: first and last stack position as layer codes.
  const int type = p->via_type & 0x1F;
  // Starts as a through via, which stays the answer when the type lies outside the table or its
  // entry has 255 as its start.
  int first = -1, last = -2;
  if (type < VIA_TYPES && via_spans[static_cast<size_t>(type)].from != 255) {
    // The table holds stack positions while info_via_span_text wants layer codes. On a board of 6
    // layers an entry from 0 to 2 becomes -1 and 2, a blind via from the top.
    first = position_code(via_spans[static_cast<size_t>(type)].from);
    last = position_code(via_spans[static_cast<size_t>(type)].to);
  }
  SetField(IDC_TYPE, info_via_span_text(first, last));
  SetField(IDC_MASK, mask_text(p->mask));
}

// ---- Trace ------------------------------------------------------------------------------------

CTraceInfoDlg::CTraceInfoDlg(trc_handle* trace, QWidget* parent)
    : CInfoDlgBase(IDD, "Trace info", "Trace specifications",
                   {{IDC_NET, "Net name:"},
                    {IDC_CODE, "Trace code:"},
                    {IDC_LAYER, "Layer:"},
                    {IDC_ORIENTATION, "Orientation:"},
                    {IDC_TYPE, "Type:"},
                    {IDC_FROM, "Position:"},
                    {IDC_TO, ""},
                    {IDC_LENGTH, "Length:"}},
                   parent),
      trace_(trace) {}

// The kind decides which record type lies behind the common trace record, so the casts below are
// valid only under the matching kind test.
void CTraceInfoDlg::OnInitDialog() {
  if (!trace_ || !trace_->rec) return;
  const trc_rec* r = trace_->rec;
  // The unstored mark is cleared so that the comparisons and the orientation text see the bare
  // kind.
  const int kind = trace_->kind & ~TRC_UNSTORED;
  SetField(IDC_NET, info_net_name(r->net));
  // Only the low six bits are shown as the code, a number from 0 to 63.
  SetField(IDC_CODE, number(r->code & 0x3F));
  SetField(IDC_LAYER, layer_name(static_cast<int>(trace_->layer)));
  SetField(IDC_ORIENTATION, info_orientation_text(kind));
  SetField(IDC_TYPE, message_text((r->flags & TRC_VARIABLE) ? MSG_OBJECT_TYPE_VARIABLE
                                                            : MSG_OBJECT_TYPE_NORMAL));
  // These zeros remain when a polygon has no outline box; the fields then show the board's origin
  // relative to the reference point.
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  if (kind == TRC_POLY) {
    // A polygon has no two ends, so opposite corners of its bounding box stand in for them.
    const gpoly* outline = static_cast<const trc_poly*>(r)->outline;
    if (outline && outline->box) {
      x1 = outline->box->x1;
      y1 = outline->box->y1;
      x2 = outline->box->x2;
      y2 = outline->box->y2;
    }
  } else {
    trc_seg_ends(trace_, &x1, &y1, &x2, &y2);
  }
  SetField(IDC_FROM, info_point_text(x1, y1));
  SetField(IDC_TO, info_point_text(x2, y2));
  // An arc is measured along its curve. Anything else gets the straight distance between the two
  // points shown, which for a polygon is the diagonal of its box: 300 by 400 gives 500.
  const int64_t length = kind == TRC_ARC ? arc_length(static_cast<const trc_arc*>(r)->arc)
                                         : int64_t{pnt_dist(x1, y1, x2, y2)};
  SetField(IDC_LENGTH, coord(length, false));
}

// ---- Polygon ----------------------------------------------------------------------------------

CPolygonInfoDlg::CPolygonInfoDlg(trc_poly* polygon, int layer, QWidget* parent)
    : CInfoDlgBase(IDD, "Polygon info", "Polygon specifications",
                   {{IDC_NET, "Net name:"},
                    {IDC_CODE, "Trace code:"},
                    {IDC_LAYER, "Layer:"},
                    {IDC_TYPE, "Type:"},
                    {IDC_FROM, "Extends:"},
                    {IDC_TO, ""},
                    {IDC_CLEARANCE, "Clearance:"},
                    {IDC_PATTERN, "Fill pattern:"},
                    {IDC_DISTANCE, "Fill distance:"}},
                   parent),
      polygon_(polygon),
      layer_(layer) {}

void CPolygonInfoDlg::OnInitDialog() {
  if (!polygon_) return;
  const trc_poly* p = polygon_;
  // A layer given by the caller wins over the search. If the search finds nothing either, the
  // layer stays 0 and its field is blank.
  const int layer = layer_ ? layer_ : info_poly_layer(p);
  SetField(IDC_NET, info_net_name(p->net));
  SetField(IDC_CODE, number(p->code & 0x3F));
  SetField(IDC_LAYER, layer ? layer_name(layer) : std::string());
  SetField(IDC_TYPE, message_text((p->flags & TRC_VARIABLE) ? MSG_OBJECT_TYPE_VARIABLE
                                                            : MSG_OBJECT_TYPE_NORMAL));
  // Without an outline box both corner fields are left blank, unlike in the trace dialog.
  if (p->outline && p->outline->box) {
    SetField(IDC_FROM, info_point_text(p->outline->box->x1, p->outline->box->y1));
    SetField(IDC_TO, info_point_text(p->outline->box->x2, p->outline->box->y2));
  }
  SetField(IDC_CLEARANCE, coord(p->min_clear, false));
  SetField(IDC_PATTERN, info_fill_pattern_name(p->fill_pattern));
  // Pattern 0 is solid copper, so a word replaces the distance; its pattern name above is empty.
  SetField(IDC_DISTANCE, p->fill_pattern == 0 ? std::string("Filled") : coord(p->fill_dist, false));
}

// ---- Component --------------------------------------------------------------------------------

CComponentInfoDlg::CComponentInfoDlg(cmp_rec* component, QWidget* parent)
    : CInfoDlgBase(IDD, "Component info", "Component specifications",
                   {{IDC_NAME, "Component number (refdes):"},
                    {IDC_VALUE, "Component value:"},
                    {IDC_SHAPE, "Shape (footprint):"},
                    {IDC_ROTATION, "Rotation:"},
                    {IDC_X, "X pos:"},
                    {IDC_Y, "Y pos:"}},
                   parent),
      component_(component) {
  // Made after the base constructor has built the form, so the grid's row comes below the fields.
  grid_ = Named(new CGridList(this), IDC_ATTRIBUTES);
  grid_->AddColumn(0, "Keyword", GRID_ALIGN_LEFT, 96);
  grid_->AddColumn(1, "Value", GRID_ALIGN_LEFT, 72);
  grid_->setMinimumHeight(120);
  form_->addRow(MakeLabel("Component &attributes:", grid_), grid_);
}

void CComponentInfoDlg::OnInitDialog() {
  grid_colours(grid_);
  // Emptied before the null check, so that a dialog without a component shows no rows and a
  // repeated initialisation doesn't add the attributes twice.
  grid_->DeleteAllItems();
  if (!component_) return;
  const cmp_rec* c = component_;
  SetField(IDC_NAME, c->name);
  SetField(IDC_VALUE, c->alias);
  // The shape may be missing; the field is then blank.
  SetField(IDC_SHAPE, c->shape ? c->shape->name : "");
  SetField(IDC_ROTATION, info_angle_text(c->rotation));
  SetField(IDC_X, info_x_text(c->x));
  SetField(IDC_Y, info_y_text(c->y));
  // The component's own attributes, each added at the top (so the sorted
  // list shows in reverse order).
  att_node* list = cmp_att_collect(c, 1);
  for (const att_node* a = list; a; a = a->next) {
    // One byte more than the longest text, for the terminating zero. Both start empty, so each
    // attribute begins without text from the one before.
    char name[ATT_TEXT_MAX + 1] = "", value[ATT_TEXT_MAX + 1] = "";
    att_get(a, name, value);
    const int row = grid_->InsertItem(0, name);
    grid_->SetItemText(row, 1, value);
  }
  // The collected list is owned here and must be released once the grid is filled; the loop leaves
  // its head untouched for this.
  att_free_list(&list);
}

// ---- Net --------------------------------------------------------------------------------------

CNetInfoDlg::CNetInfoDlg(int net, QWidget* parent)
    : CInfoDlgBase(IDD, "Net info", "Net specifications",
                   {{IDC_NAME, "Net name:"},
                    {IDC_HORIZONTAL, "Horizontal:"},
                    {IDC_VERTICAL, "Vertical:"},
                    {IDC_DIAGONAL, "Diagonal:"},
                    {IDC_VECTOR, "Vector:"},
                    {IDC_ARC, "Arc:"},
                    {IDC_TOTAL, "Total length:"},
                    {IDC_POLYGONS, "Polygons:"}},
                   parent),
      net_(net) {}

void CNetInfoDlg::OnInitDialog() {
  // The sign is tested before the cast, since -1 would turn into a very large unsigned net number.
  // An unknown net leaves the fields blank.
  if (net_ < 0 || !net_by_number(static_cast<uint32_t>(net_))) return;
  const uint32_t net = static_cast<uint32_t>(net_);
  int64_t h = 0, v = 0, d = 0, a = 0, arc = 0;
  int32_t polygons = 0;
  // Fills one length for each trace direction or kind and the count of polygons. All start at zero
  // and are summed in 64 bits.
  net_trace_lengths(net, &h, &v, &d, &a, &arc, &polygons);
  SetField(IDC_NAME, info_net_name(net));
  SetField(IDC_HORIZONTAL, length_text(h));
  SetField(IDC_VERTICAL, length_text(v));
  SetField(IDC_DIAGONAL, length_text(d));
  SetField(IDC_VECTOR, length_text(a));
  SetField(IDC_ARC, length_text(arc));
  // The total is the sum of the five lengths above; polygons enter only as a count.
  SetField(IDC_TOTAL, length_text(h + v + d + a + arc));
  SetField(IDC_POLYGONS, number(polygons));
}

// ---- Info object selection ----------------------------------------------------------------------

CInfoObjectSelectDlg::CInfoObjectSelectDlg(QWidget* parent)
    : CDialogBase(IDD, "Info object selection", parent) {
  // The captions are left empty here because SetLabels can still change them before the dialog is
  // initialised.
  auto radios = MakeRadioGroup(IDC_FIRST, {"", ""});
  auto* left = new QVBoxLayout;
  for (auto* r : radios) left->addWidget(r);
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(MakeButton(ID_OK, "OK", true));
  buttons->addWidget(MakeButton(ID_CANCEL, "Cancel"));
  buttons->addStretch(1);
  auto* layout = new QHBoxLayout(this);
  layout->addLayout(left, 1);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

// Only stores the texts, so it must be called before OnInitDialog; a later call doesn't change the
// buttons already shown.
void CInfoObjectSelectDlg::SetLabels(const std::string& first, const std::string& second) {
  first_ = first;
  second_ = second;
}

void CInfoObjectSelectDlg::OnInitDialog() {
  const auto& radios = RadioGroup(IDC_FIRST);
  dlg_set_text(radios[0], first_);
  dlg_set_text(radios[1], second_);
  // Runs DoDataExchange in the loading direction, which marks the button for the current choice.
  UpdateData(false);
}

// Serves both directions: loads the choice into the buttons, or saves the marked button into it.
void CInfoObjectSelectDlg::DoDataExchange(CDataExchange& dx) {
  DDX_Radio(dx, IDC_FIRST, choice_);
  // With no button marked the saved index is negative; falling back to 0 keeps Choice() at a valid
  // object type.
  if (dx.Saving() && choice_ < 0) choice_ = 0;
}

// ---- Board status -----------------------------------------------------------------------------

CBoardStatusDlg::CBoardStatusDlg(QWidget* parent)
    : CInfoDlgBase(IDD, "Board status", "Board specifications",
                   {{IDC_PINS, "Total number of pins:"},
                    {IDC_NET_PINS, "Pins in a net:"},
                    {IDC_FREE_PINS, "Not connected pins:"},
                    {IDC_VIAS, "Total number of vias:"},
                    {IDC_CONNECTIONS, "Total number of connections:"},
                    {IDC_UNROUTED, "Unrouted connections:"},
                    {IDC_COMPLETION, "Completion (in %):"}},
                   parent) {
  // Appended to the base class's form like the attribute grid, with a column for each figure of a
  // layer.
  grid_ = Named(new CGridList(this), IDC_STATISTICS);
  grid_->AddColumn(0, "Layer", GRID_ALIGN_LEFT, 80);
  grid_->AddColumn(1, "Traces", GRID_ALIGN_LEFT, 52);
  grid_->AddColumn(2, "Polygons", GRID_ALIGN_LEFT, 60);
  grid_->AddColumn(3, "PowerPlane", GRID_ALIGN_LEFT, 72);
  grid_->setMinimumHeight(160);
  grid_->setMinimumWidth(290);
  form_->addRow(MakeLabel("&Statistics:", grid_), grid_);
}

void CBoardStatusDlg::OnInitDialog() {
  // The connection lists are rebuilt for all nets before any count is read, as the conn_ counters
  // below are used as its results. The wait cursor and the elapsed display are started before the
  // build and ended after it, whatever it returns.
  host_view().wait_cursor_begin();
  elapsed_start(50);
  const int built = conn_build(CONN_ALL_NETS);
  elapsed_stop();
  prompt_clear();
  host_view().wait_cursor_end();
  // The ids belong to different unnamed enums, so each is converted to int to give the list one
  // element type. The zeros stay on show when the build doesn't return 1.
  for (int id : {int{IDC_PINS}, int{IDC_NET_PINS}, int{IDC_FREE_PINS}, int{IDC_VIAS},
                 int{IDC_CONNECTIONS}, int{IDC_UNROUTED}})
    SetField(id, "0");
  SetField(IDC_COMPLETION, "");
  if (built == 1) {
    // conn_pins counts only pins in a net, so the free pins are added for the total, in 64 bits.
    SetField(IDC_PINS, number(int64_t{conn_pins} + conn_pins_free));
    SetField(IDC_NET_PINS, number(conn_pins));
    SetField(IDC_FREE_PINS, number(conn_pins_free));
    SetField(IDC_VIAS, number(conn_vias));
    SetField(IDC_CONNECTIONS, number(conn_total));
    SetField(IDC_UNROUTED, number(conn_open));
    SetField(IDC_COMPLETION, board_completion_text(board_completion(conn_total, conn_open)));
  }
  grid_colours(grid_);
  grid_->DeleteAllItems();
  // Totals are kept in 64 bits, since they add up the figures of every listed layer.
  int64_t total_length = 0;
  int64_t total_polygons = 0;
  int planes = 0;
  for (int position = 0; position < num_layers; ++position) {
    char name[81] = "";
    // The listing stops at the first position without a name; rows already added stay.
    if (layer_pos_name(position, name, sizeof name) == -1) break;
    // Stack positions and layer numbers are different counts: the position is first turned into a
    // code (-1 top, -2 bottom) and then into the number that plane_net and the copper lists use.
    const int layer = layer_code_to_num(position_code(position));
    int64_t length = 0;
    int32_t polygons = 0;
    std::string plane = "-";
    // The range is tested first because layer - 1 indexes the plane table; layers 1 to 32 map to
    // entries 0 to 31.
    const bool is_plane = layer >= 1 && layer <= 32 && plane_net[layer - 1] != NO_NET;
    // A plane layer shows its net and "-" as trace length. Its length and polygon count stay 0 and
    // add nothing to the totals.
    if (is_plane) {
      ++planes;
      plane = info_net_name(plane_net[layer - 1]);
    } else if (layer >= 1) {
      trc_layer_stats(layer, &length, &polygons);
    }
    // No position is skipped, so the row index equals the position and the rows run from top to
    // bottom.
    const int row = grid_->InsertItem(position, name);
    // The temporary string lives to the end of the statement, so its pointer is valid during the
    // call.
    grid_->SetItemText(row, 1, is_plane ? "-" : length_text(length).c_str());
    grid_->SetItemText(row, 2, number(polygons).c_str());
    grid_->SetItemText(row, 3, plane.c_str());
    total_length += length;
    total_polygons += polygons;
  }
  // An empty row sets the summary apart from the layers.
  grid_->InsertItem(grid_->GetItemCount(), "");
  // The returned row index is used for the other cells; in the last column the summary holds the
  // number of plane layers, not a net name.
  const int summary = grid_->InsertItem(grid_->GetItemCount(), "Summary");
  grid_->SetItemText(summary, 1, length_text(total_length).c_str());
  grid_->SetItemText(summary, 2, number(total_polygons).c_str());
  grid_->SetItemText(summary, 3, number(planes).c_str());
}
