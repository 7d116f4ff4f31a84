/*
 * Edits pad or via shapes on a copy and sends them to the engine on Apply. OnInitDialog() reads
 * three layer groups per code into table_, and ShowCode() loads one shape into cur_, which
 * DoDataExchange() ties to the edits. Edits stay in cur_ until SetGroupValues() checks them and
 * puts them into table_, so cur_ has to be stored before another code or layer is shown. OnApply()
 * stores it too and hands the whole table to pad_fields_store(). The aperture dialog works
 * directly on cur_ through a pointer.
 */
#include "frontend/dlg_opt_pads.h"

#include <QComboBox>
#include <QDockWidget>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstdlib>

#include "engine/db/tech.h"
#include "engine/db/units.h"
#include "engine/edit/options_edit.h"
#include "frontend/dlg_edit.h"
#include "frontend/qt_text.h"
#include "frontend/zb_frame.h"
#include "host/prompts.h"
#include "libs/pelib/msgcat.h"

namespace {

// The engine's field of each shape value.
constexpr int kField[10] = {TECH_CLEARANCE, TECH_X1,       TECH_X2,      TECH_Y,
                            TECH_CORNER,    TECH_DRILL,    TECH_DCODE_H, TECH_DCODE_V,
                            TECH_THERMAL_H, TECH_THERMAL_V};
// The layer list: "Top layer", "Bottom layer", "Inner layer", "All layers".
constexpr int kListGroup[4] = {1, 2, 0, 3};
// ShowCode() and OnInitDialog() search the layer list for this exact text, so the item has to be
// added from the same constant.
constexpr const char* kAllLayers = "All layers";

// Inverse of kListGroup: group 0 gives index 2, because the inner layer is third in the list. An
// unknown group falls back to index 0.
int list_index_of(int group) {
  for (int i = 0; i < 4; ++i)
    if (kListGroup[i] == group) return i;
  return 0;
}

std::string coord_text(int32_t v) {
  char buffer[40];
  coord_to_text(v, buffer, 0);
  return buffer;
}

// Takes a shape as round when both X extents, half of Y and the radius lie within 2 units of their
// rounded mean. With X1 = X2 = 25, Y = 50 and radius 25 the mean is 102 / 4 = 25 and the shape is
// round. With radius 20 the mean is 97 / 4 = 24, the radius is 4 away, and it is not.
bool is_round(const pad_shape_values& v) {
  const int32_t half_y = v[PSV_Y] / 2;
  const int32_t m = (v[PSV_X1] + v[PSV_X2] + half_y + v[PSV_RADIUS] + 2) / 4;
  for (int32_t x : {half_y, v[PSV_X1], v[PSV_X2], v[PSV_RADIUS]})
    if (std::abs(x - m) > 2) return false;
  return true;
}

}  // namespace

std::string negative_values_message(const char* what) {
  return std::string("Negative value(s) not allowed for ") + what;
}

// Besides refusing negative sizes, this keeps the corner radius within X1, X2 and half of Y, and
// the full width X1 + X2 at least as large as Y. X1 = X2 = 30, Y = 60, radius 30 just passes; X1 =
// X2 = 20 with the same Y fails, as 40 < 60. The D-codes are not tested here.
std::string pad_shape_values_fault(const pad_shape_values& v) {
  for (int i : {PSV_CLEARANCE, PSV_X1, PSV_X2, PSV_Y, PSV_RADIUS, PSV_DRILL})
    if (v[static_cast<size_t>(i)] < 0) return negative_values_message("pad sizes");
  const int32_t r = v[PSV_RADIUS];
  if (r > v[PSV_X1] || r > v[PSV_X2] || r > v[PSV_Y] / 2 || v[PSV_X1] + v[PSV_X2] < v[PSV_Y])
    return error_text(ERR_BAD_PAD_SIZE);
  return "";
}

// ---- The page ---------------------------------------------------------------------------

CPadProperty::CPadProperty(int flavour)
    : CPropertyPage(flavour == FLAVOUR_VIAS ? IDD_VIAS : IDD_PADS,
                    flavour == FLAVOUR_VIAS ? "Via sizes" : "Pad sizes"),
      flavour_(flavour) {
  const bool vias = flavour == FLAVOUR_VIAS;
  auto* layout = new QVBoxLayout(this);
  auto* outer = new QGroupBox(vias ? "Change via properties" : "Change pad properties", this);
  auto* o = new QVBoxLayout(outer);
  auto* select = new QGroupBox(vias ? "Select via code" : "Select pad code", outer);
  auto* s = new QVBoxLayout(select);
  codes_ = MakeCombo(IDC_CODES);
  codes_->setMinimumContentsLength(44);
  s->addWidget(codes_);
  o->addWidget(select);
  auto* size = new QGroupBox(vias ? "Via size" : "Pad size", outer);
  auto* form = new QGridLayout(size);
  const struct {
    int id;
    const char* label;
  } fields[] = {{IDC_X1, "X1"},
                {IDC_X2, "X2"},
                {IDC_Y, "Y"},
                {IDC_RADIUS, "Radius"},
                {IDC_CLEARANCE, "Clearance"},
                {IDC_DRILL, "Drill"}};
  int k = 0;
  for (const auto& f : fields) {
    auto* e = Named(new CDimensionEdit(size), f.id);
    e->setMinimumWidth(chars_width(e, 12));
    connect(e, &QLineEdit::textEdited, this, [this] { SetModified(true); });
    // The order of edits_ is the order of fields, and OnInitDialog() pairs it by position with its
    // own id list, so the two lists must change together.
    edits_.push_back(e);
    // Three rows per column pair: Clearance, with k = 4, gets its label in row 1, column 2 and its
    // edit in column 3.
    form->addWidget(MakeLabel(f.label, e), k % 3, (k / 3) * 2);
    form->addWidget(e, k % 3, (k / 3) * 2 + 1);
    ++k;
  }
  layers_ = MakeCombo(IDC_LAYER);
  for (const char* t : {"Top layer", "Bottom layer", "Inner layer", kAllLayers})
    layers_->addItem(t);
  form->addWidget(MakeLabel("Select layer", layers_), 3, 0);
  form->addWidget(layers_, 3, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(MakeButton(IDC_APERTURES, "Apertures>>"));
  buttons->addWidget(MakeButton(IDC_COPY_ALL, "Copy to all layers"));
  buttons->addStretch(1);
  form->addLayout(buttons, 4, 0, 1, 4);
  form->setColumnStretch(4, 1);
  o->addWidget(size);
  layout->addWidget(outer);
  layout->addStretch(1);
  // QComboBox emits activated for user choices only, so the setCurrentIndex() calls in SetGroup()
  // and ShowCode() do not re-enter these handlers.
  connect(codes_, &QComboBox::activated, this, [this](int i) { OnCodeChange(i); });
  connect(layers_, &QComboBox::activated, this, [this](int i) { OnLayerChange(i); });
  OnButton(IDC_APERTURES, [this] { OnApertures(); });
  OnButton(IDC_COPY_ALL, [this] { OnCopyToAll(); });
}

CPadProperty::~CPadProperty() = default;

pad_shape_values CPadProperty::EngineValues(int i, int g) const {
  pad_shape_values v{};
  for (size_t f = 0; f < v.size(); ++f) v[f] = tech_get(EngineCode(i), g, kField[f]);
  return v;
}

pad_shape_values CPadProperty::Values(int i, int g) const {
  if (i < 0 || i >= static_cast<int>(table_.size())) return pad_shape_values{};
  // "All layers" is offered while the three groups are equal, so reading the top group stands for
  // all of them.
  if (g < 0 || g > 2) g = 1;
  return table_[static_cast<size_t>(i)][static_cast<size_t>(g)];
}

std::string CPadProperty::EntryText(int i, int g) const {
  if (i < 0 || i >= static_cast<int>(table_.size())) return "";
  const pad_shape_values v = Values(i, g);
  // A round shape is listed by one diameter, twice its radius, in place of X1, X2 and Y.
  if (is_round(v))
    return message_fmt(MSG_PAD_CODE_ROUND, i, coord_text(2 * v[PSV_RADIUS]), "",
                       coord_text(v[PSV_DRILL]));
  return message_fmt(MSG_PAD_CODE_SIZES, i, coord_text(v[PSV_X1]), coord_text(v[PSV_X2]),
                     coord_text(v[PSV_Y]), coord_text(v[PSV_DRILL]));
}

// Compares with the engine's present values, not with those read on opening. The shape on screen
// is judged from cur_, because its table_ entry may still lack the latest edits; that entry is
// skipped in the loop. With "All layers" shown, group_ is 3 and no entry is skipped.
bool CPadProperty::Changed() const {
  const int shown = group_ >= 0 && group_ <= 2 ? group_ : 1;
  if (cur_ != EngineValues(code_index_, shown)) return true;
  for (int i = 0; i < static_cast<int>(table_.size()); ++i)
    for (int g = 0; g < 3; ++g) {
      if (i == code_index_ && g == group_) continue;
      if (table_[static_cast<size_t>(i)][static_cast<size_t>(g)] != EngineValues(i, g)) return true;
    }
  return false;
}

bool CPadProperty::Refused(const pad_shape_values& v) {
  const std::string fault = pad_shape_values_fault(v);
  if (fault.empty()) return false;
  msgbox_error(fault.c_str(), this);
  return true;
}

// Returns false only for refused values; an index outside the table stores nothing and still
// returns true. Storing a top shape with drill 40 sets the drill of the inner and bottom groups to
// 40 as well.
bool CPadProperty::SetGroupValues(int i, int g, const pad_shape_values& v, bool refresh) {
  if (i < 0 || i >= static_cast<int>(table_.size())) return true;
  if (Refused(v)) return false;
  entry& e = table_[static_cast<size_t>(i)];
  if (g >= 0 && g <= 2) {
    e[static_cast<size_t>(g)] = v;
    // The drill goes through all layers.
    for (pad_shape_values& other : e) other[PSV_DRILL] = v[PSV_DRILL];
  } else {
    e = {v, v, v};
  }
  if (refresh) codes_->setItemText(i, qt_from_latin1(EntryText(i, group_)));
  return true;
}

void CPadProperty::FillCodeList() {
  codes_->clear();
  for (int i = 0; i < static_cast<int>(table_.size()); ++i)
    codes_->addItem(qt_from_latin1(EntryText(i, group_)));
}

// Refilling the code list loses its selection, so ShowCode() has to follow to select the code and
// reload cur_.
void CPadProperty::SetGroup(int g) {
  group_ = g;
  layer_index_ = list_index_of(g);
  layers_->setCurrentIndex(layer_index_);
  FillCodeList();
  GetDlgItem(IDC_COPY_ALL)->setEnabled(g != GROUP_ALL);
}

// Needs a filled table_, as a bad index falls back to entry 0. "All layers" exists in the list
// just while the three groups are equal; if it goes while selected, the page moves to the top
// layer. That must happen before cur_ is read, since group_ decides which values are loaded.
void CPadProperty::ShowCode(int i) {
  if (i < 0 || i >= static_cast<int>(table_.size())) i = 0;
  const entry& e = table_[static_cast<size_t>(i)];
  const bool same = e[0] == e[1] && e[1] == e[2];
  const bool listed = layers_->findText(kAllLayers, Qt::MatchExactly) >= 0;
  if (same && !listed) layers_->insertItem(3, kAllLayers);
  if (!same && listed) {
    layers_->removeItem(3);
    if (group_ == GROUP_ALL) SetGroup(1);
  }
  cur_ = Values(i, group_);
  code_index_ = i;
  codes_->setCurrentIndex(i);
  layers_->setCurrentIndex(layer_index_);
  UpdateData(false);
}

void CPadProperty::DoDataExchange(CDataExchange& dx) {
  DDX_Dimension(dx, IDC_CLEARANCE, cur_[PSV_CLEARANCE]);
  DDX_Dimension(dx, IDC_DRILL, cur_[PSV_DRILL]);
  DDX_Dimension(dx, IDC_RADIUS, cur_[PSV_RADIUS]);
  DDX_Dimension(dx, IDC_X1, cur_[PSV_X1]);
  DDX_Dimension(dx, IDC_X2, cur_[PSV_X2]);
  DDX_Dimension(dx, IDC_Y, cur_[PSV_Y]);
  SetModified(Changed());
}

void CPadProperty::OnInitDialog() {
  const int ids[] = {IDC_X1, IDC_X2, IDC_Y, IDC_RADIUS, IDC_CLEARANCE, IDC_DRILL};
  for (size_t k = 0; k < edits_.size(); ++k)
    edits_[k]->AttachRange(ids[k], 0, this, FE_CLASS_DIMENSION, 0, 27000);
  table_.clear();
  if (flavour_ == FLAVOUR_VIAS) via_code_list();
  const int count = flavour_ == FLAVOUR_VIAS ? PAD_CODES - PAD_CODE_VIA : PAD_CODE_VIA;
  for (int i = 0; i < count; ++i)
    table_.push_back({EngineValues(i, 0), EngineValues(i, 1), EngineValues(i, 2)});
  // An earlier ShowCode() may have removed this item, and SetGroup(GROUP_ALL) selects index 3. If
  // the groups of the first code differ, ShowCode() removes it again.
  if (layers_->findText(kAllLayers, Qt::MatchExactly) < 0) layers_->insertItem(3, kAllLayers);
  SetGroup(GROUP_ALL);
  ShowCode(code_index_);
  SetModified(false);
}

void CPadProperty::OnCodeChange(int index) {
  const int previous = code_index_;
  if (index == previous) return;
  // The edits belong to the previous code, so they are stored under that index before ShowCode()
  // replaces cur_. On refusal the list goes back to that code.
  if (!UpdateData(true) || !SetGroupValues(previous, group_, cur_, true)) {
    codes_->setCurrentIndex(previous);
    UpdateData(false);
    return;
  }
  ShowCode(index);
  SetModified(Changed());
}

void CPadProperty::OnLayerChange(int index) {
  const int previous = layer_index_;
  if (index == previous || index < 0 || index > 3) return;
  // group_ still names the group on screen here; after SetGroup() the edits would be stored in the
  // wrong one.
  if (!UpdateData(true) || !SetGroupValues(code_index_, group_, cur_, true)) {
    layers_->setCurrentIndex(previous);
    return;
  }
  SetGroup(kListGroup[index]);
  ShowCode(code_index_);
  SetModified(Changed());
}

void CPadProperty::OnCopyToAll() {
  if (!UpdateData(true)) return;
  // The list line is refreshed just for the shown group. Afterwards the groups are equal, so
  // ShowCode() can offer "All layers" again.
  for (int g = 0; g < 3; ++g)
    if (!SetGroupValues(code_index_, g, cur_, g == group_)) break;
  ShowCode(code_index_);
  SetModified(Changed());
}

void CPadProperty::OnApertures() {
  // OK changes the D-codes in cur_ alone; they reach table_ with the next SetGroupValues().
  CApertureCodesDlg dlg(&cur_, this);
  if (dlg.DoModal() == ID_OK) SetModified(Changed());
}

// Bad values keep the user on the page. Good ones stay in cur_ and are not yet stored in table_.
bool CPadProperty::OnKillActive() {
  if (!UpdateData(true)) return false;
  return !Refused(cur_);
}

bool CPadProperty::OnApply() {
  if (!UpdateData(true)) return false;
  if (Changed()) {
    // The table is sent from table_ below, so the shape on screen has to be stored there first.
    if (!SetGroupValues(code_index_, group_, cur_, true)) return false;
    // Every code of the page goes back, in one edit record (only the fields
    // that differ change anything).
    std::vector<pad_field_value> fields;
    for (int i = 0; i < static_cast<int>(table_.size()); ++i)
      for (int g = 0; g < 3; ++g) {
        const pad_shape_values& v = table_[static_cast<size_t>(i)][static_cast<size_t>(g)];
        for (size_t f = 0; f < v.size(); ++f) fields.push_back({EngineCode(i), g, kField[f], v[f]});
      }
    pad_fields_store(fields);
    if (Sheet()) {
      Sheet()->RedrawView();
      if (flavour_ == FLAVOUR_VIAS)
        if (auto* frame = qobject_cast<CMainFrame*>(Sheet()->parentWidget()))
          if (frame->TraceBar()->isVisible() && frame->TraceBarContent())
            frame->TraceBarContent()->UpdateViaCodes(true);
    }
  }
  return CPropertyPage::OnApply();
}

// ---- Aperture codes -----------------------------------------------------------------------

CApertureCodesDlg::CApertureCodesDlg(pad_shape_values* values, QWidget* parent)
    : CDialogBase(IDD, "Aperture codes", parent), values_(values) {
  auto* layout = new QVBoxLayout(this);
  auto* form = new QGridLayout;
  const struct {
    int id;
    const char* label;
  } rows[] = {{IDC_HORIZONTAL, "Horizontal"},
              {IDC_VERTICAL, "Vertical"},
              {IDC_THERMAL_H, "Thermal horizontal"},
              {IDC_THERMAL_V, "Thermal vertical"}};
  int r = 0;
  for (const auto& row : rows) {
    QLineEdit* e = MakeEdit(row.id);
    e->setMaxLength(3);
    e->setMaximumWidth(chars_width(e, 6));
    form->addWidget(MakeLabel(row.label, e), r, 0);
    form->addWidget(e, r, 1);
    ++r;
  }
  auto* top = new QHBoxLayout;
  top->addLayout(form);
  top->addLayout(button_column({MakeButton(ID_OK, "OK", true), MakeButton(ID_CANCEL, "Cancel")}));
  layout->addLayout(top);
  auto* warning = new QGroupBox("Warning !!!", this);
  auto* w = new QVBoxLayout(warning);
  for (const char* line : {"This option should only be used for non-standard apertures",
                           "where you wish to by-pass the regular post-processing.",
                           "Note : All D-Codes which are used here, MAY NOT be used",
                           "in the aperture file which is used while generating the Gerber files",
                           "from the post-processor."})
    w->addWidget(new QLabel(line, warning));
  layout->addWidget(warning);
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

CApertureCodesDlg::~CApertureCodesDlg() = default;

void CApertureCodesDlg::OnInitDialog() {
  // Relies on the four D-code indices being consecutive and in the order of codes_: k = 2 reads
  // PSV_THERMAL_H.
  for (int k = 0; k < 4; ++k) codes_[k] = (*values_)[static_cast<size_t>(PSV_DCODE_H + k)];
  UpdateData(false);
}

void CApertureCodesDlg::DoDataExchange(CDataExchange& dx) {
  DDX_Text(dx, IDC_HORIZONTAL, codes_[0]);
  DDX_Text(dx, IDC_VERTICAL, codes_[1]);
  DDX_Text(dx, IDC_THERMAL_H, codes_[2]);
  DDX_Text(dx, IDC_THERMAL_V, codes_[3]);
}

// Both checks cover all four codes before the first is written, so a refused entry leaves the
// caller's values untouched. The three-character edits still admit "-1" and "999", which these
// checks turn away.
void CApertureCodesDlg::OnOK() {
  if (!UpdateData(true)) return;
  for (int32_t c : codes_)
    if (c < 0) {
      msgbox_error(negative_values_message("aperture codes").c_str(), this);
      return;
    }
  // The engine keeps a D-code in a byte: a larger one would be stored cut.
  for (int k = 0; k < 4; ++k)
    if (codes_[k] > 255) {
      msgbox_error(dlg_msg_integer_range(0, 255).c_str(), this);
      return;
    }
  for (int k = 0; k < 4; ++k) (*values_)[static_cast<size_t>(PSV_DCODE_H + k)] = codes_[k];
  EndDialog(ID_OK);
}
