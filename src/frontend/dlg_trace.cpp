/*
 * Runs the dialogs that create and change polygons and traces, chamfer corners and attach nets to
 * powerplanes, on top of shared list and conversion helpers. Net and trace code combos carry the
 * number as item data, so an entry's place need not match its number; an empty list shows a
 * placeholder without data and is disabled. OnInitDialog fills the lists before UpdateData(false)
 * selects entries in them. Where a dialog has an opened_ flag, later showings of the same object
 * keep the earlier choices instead of loading them again.
 */
#include "frontend/dlg_trace.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "engine/db/design.h"
#include "engine/db/layers.h"
#include "engine/db/nets.h"
#include "engine/db/tech.h"
#include "engine/db/trc.h"
#include "engine/db/units.h"
#include "engine/edit/plane_edit.h"
#include "engine/edit/pour.h"
#include "engine/edit/trace_bulk.h"
#include "engine/edit/trace_edit.h"
#include "engine/ui/trace_mode.h"
#include "frontend/dlg_color.h"
#include "frontend/dlg_edit.h"
#include "frontend/dlg_pictures.h"
#include "frontend/dlg_small.h"
#include "frontend/qt_text.h"

namespace {

// The number of entries FillControls adds; an entry's index is what poly_fill_code turns into the
// stored pattern.
constexpr int FILL_PATTERNS = 7;

// Selects the entry whose item data is the value (none when no entry has it).
void combo_select_data(QComboBox* combo, int value) {
  combo->setCurrentIndex(combo->findData(value));
}

// The item data of the selected entry, or `none` when nothing is selected
// or the entry carries no data.
int combo_data(const QComboBox* combo, int none) {
  // The placeholders of the empty lists are added without data, so they end up at `none` too.
  const QVariant v = combo->currentData();
  return v.isValid() ? v.toInt() : none;
}

// The net's number from a name (NO_NET for an unknown name); the lookup
// upper-cases its argument, so it gets a copy.
uint32_t net_number_of(const std::string& name) {
  std::vector<char> copy(name.begin(), name.end());
  // The vector holds just the characters of the name, so the closing zero the lookup needs is
  // added by hand.
  copy.push_back(0);
  return net_num_by_name(copy.data());
}

// Gives an empty string for the two special numbers and for a number without a record. Callers
// that show a blank entry turn the empty string into " ".
std::string net_name_of(uint32_t net) {
  if (net == NO_NET || net == ANY_NET) return {};
  const net_rec* n = net_by_number(net);
  return n ? std::string(n->name) : std::string();
}

// A length for a dimension edit: the control only, the member unchanged.
void show_dimension(CDialogBase* dlg, int id, int32_t value) {
  CDataExchange dx(dlg, false);
  DDX_Dimension(dx, id, value);
}

// The starting clearance of a polygon with this code: a negative clearance (undefined code) gives
// 0, and a large one is cut to the upper limit of the clearance edit.
int32_t clear_for_code(int code) {
  const int32_t c = trc_code_clearance(code);
  return c < 0 ? 0 : std::min(c, POLY_MIN_CLEAR_MAX);
}

// The TRC_UNSTORED bit is masked off before the kind is compared, so stored and unstored polygons
// both pass. Any other kind gives null, which keeps the cast below valid; callers must check for
// it.
const trc_poly* poly_rec(const trc_handle* h) {
  if (!h || !h->rec || (h->kind & ~TRC_UNSTORED) != TRC_POLY) return nullptr;
  return static_cast<const trc_poly*>(h->rec);
}

}  // namespace

// ---- Shared lists ------------------------------------------------------------------------

std::string trace_code_entry_text(int code) {
  char w[COORD_TEXT_SIZE], c[COORD_TEXT_SIZE];
  coord_to_text(trc_code_width(code), w, 1);
  coord_to_text(trc_code_clearance(code), c, 1);
  char out[96];
  // Both lengths are padded and cut to 8 characters, which makes an entry 38 characters for codes
  // of up to two digits. The sample text that sets the minimum width of the code combos has the
  // same shape, so change them together.
  std::snprintf(out, sizeof out, "cd: %2d, width: %8.8s, clr: %8.8s", code, w, c);
  return out;
}

// Lists the codes that have both a width and a clearance and returns their number. Skipped codes
// leave gaps, so with code 1 undefined entry 1 may be code 2: read the item data, not the index.
// Callers take a result of 0 as "no codes" and then leave the combo's content alone.
int trace_code_combo_fill(QComboBox* combo) {
  combo->clear();
  int n = 0;
  for (int code = 0; code < TRC_CODES; ++code) {
    if (trc_code_width(code) == -1 || trc_code_clearance(code) == -1) continue;
    combo->addItem(qt_from_latin1(trace_code_entry_text(code)), code);
    ++n;
  }
  if (n == 0) {
    combo->addItem(DLG_NO_TRACE_CODES);
    combo->setCurrentIndex(0);
  }
  combo->setEnabled(n != 0);
  return n;
}

// Fills the combo with the named nets in name order and returns their number, not counting the
// blank entry. Whether the combo is enabled afterwards is also a signal: the exchange methods read
// a name from it only while it is enabled, so the placeholder is never taken for a net.
int net_combo_fill(QComboBox* combo, bool blank) {
  std::vector<std::pair<std::string, uint32_t>> nets;
  // The callback is a plain function without captures, so the vector travels through the context
  // pointer.
  net_for_each(
      [](net_rec* r, uint32_t number, void* context) {
        if (r->name[0])
          static_cast<std::vector<std::pair<std::string, uint32_t>>*>(context)->emplace_back(
              r->name, number);
      },
      &nets);
  // Pairs compare by name first and by number second, so nets with equal names still get a fixed
  // order.
  std::sort(nets.begin(), nets.end());
  combo->clear();
  if (nets.empty()) {
    combo->addItem(DLG_NO_NETS);
    combo->setCurrentIndex(0);
    combo->setEnabled(false);
    return 0;
  }
  // Added after the sort, so the blank is entry 0. Callers that find no match for a name select
  // index 0 and thereby show "no net".
  if (blank) combo->addItem(" ", static_cast<int>(NO_NET));
  for (const auto& [name, number] : nets)
    combo->addItem(qt_from_latin1(name), static_cast<int>(number));
  combo->setEnabled(true);
  return static_cast<int>(nets.size());
}

// The checks become bits 2, 4 and 8, except that all three together are code 1. Standard and SMD
// give 3 * 2 = 6; all three give bits 7 and so 1 rather than 14; none gives 0.
int thermal_code_of(bool standard, bool smd, bool vias) {
  const int bits = (standard ? 1 : 0) | (smd ? 2 : 0) | (vias ? 4 : 0);
  return bits == 7 ? 1 : bits * 2;
}

// The reverse of thermal_code_of: code 6 sets standard and SMD, code 1 sets all three.
void thermal_checks_of(int code, bool* standard, bool* smd, bool* vias) {
  const bool all = code == 1;
  *standard = all || (code & 2);
  *smd = all || (code & 4);
  *vias = all || (code & 8);
}

// The suggested distance is twice the width of the trace code: a width of 10 gives 20. The first
// pattern and a code without a width give 0.
int32_t fill_distance_for(int fill_index, int code) {
  if (fill_index <= 0) return 0;
  const int32_t w = trc_code_width(code);
  return w < 0 ? 0 : 2 * w;
}

// ---- Create polygon / Change polygon ---------------------------------------------------------

CPolygonDlgBase::CPolygonDlgBase(int template_id, const char* title, QWidget* parent)
    : CDialogBase(template_id, title, parent) {
  net_combo_ = MakeCombo(IDC_NET);
  code_combo_ = MakeCombo(IDC_CODE);
  fill_combo_ = Named(new CBitmapComboBox(this), IDC_FILL);
  min_clear_edit_ = Named(new CDimensionEdit(this), IDC_MIN_CLEAR);
  fill_dist_edit_ = Named(new CDimensionEdit(this), IDC_FILL_DIST);
  Named(new CSpinArrows(this), IDC_MIN_CLEAR_SPIN);
  Named(new CSpinArrows(this), IDC_FILL_DIST_SPIN);
  MakeCheck(IDC_STANDARD, "S&tandard pads");
  MakeCheck(IDC_SMD, "S&MD pads");
  MakeCheck(IDC_VIAS, "&Vias");
  code_combo_->setMinimumWidth(
      code_combo_->fontMetrics().horizontalAdvance("cd: 00, width: 00000000, clr: 00000000") + 40);
  net_combo_->setMinimumWidth(chars_width(net_combo_, 16));
  for (QLineEdit* e :
       {static_cast<QLineEdit*>(min_clear_edit_), static_cast<QLineEdit*>(fill_dist_edit_)})
    e->setMinimumWidth(chars_width(e, 10));
  // activated comes from a choice by the user, not from setCurrentIndex. Selecting the code in
  // DoDataExchange therefore does not replace a stored clearance or fill distance by the defaults
  // set here.
  connect(code_combo_, &QComboBox::activated, this, [this] {
    if (!have_codes_) return;
    // code_ must be set first: the clearance and the fill distance below are both derived from it.
    // They replace whatever was typed in those two edits.
    code_ = combo_data(code_combo_, code_);
    min_clear_ = clear_for_code(code_);
    show_dimension(this, IDC_MIN_CLEAR, min_clear_);
    UpdateFillDistance();
  });
  connect(fill_combo_, &QComboBox::activated, this, [this](int index) {
    // Both calls below read fill_index_, so it is stored before them.
    fill_index_ = index;
    EnableFillDistance();
    UpdateFillDistance();
  });
}

// Called by the derived constructors once their buttons exist, as the button column is the one
// part in which the polygon dialogs differ.
void CPolygonDlgBase::BuildLayout(std::initializer_list<QPushButton*> buttons) {
  auto* frame = new QGroupBox("Polygon settings", this);
  auto* form = new QFormLayout(frame);
  form->addRow(MakeLabel("&Netname:", net_combo_), net_combo_);
  form->addRow(MakeLabel("T&racecode:", code_combo_), code_combo_);
  form->addRow(MakeLabel("Min. &clearance:", min_clear_edit_),
               dimension_field(min_clear_edit_, GetDlgItem(IDC_MIN_CLEAR_SPIN)));
  form->addRow(MakeLabel("&Fill pattern:", fill_combo_), fill_combo_);
  form->addRow(MakeLabel("Fill &distance:", fill_dist_edit_),
               dimension_field(fill_dist_edit_, GetDlgItem(IDC_FILL_DIST_SPIN)));
  auto* thermals = new QGroupBox("Thermal reliefs", this);
  auto* t = new QVBoxLayout(thermals);
  for (int id : {IDC_STANDARD, IDC_SMD, IDC_VIAS}) t->addWidget(GetDlgItem(id));
  auto* left = new QVBoxLayout;
  left->addWidget(frame);
  left->addWidget(thermals);
  auto* layout = new QHBoxLayout(this);
  layout->addLayout(left, 1);
  layout->addLayout(button_column(buttons));
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

void CPolygonDlgBase::FillControls() {
  net_combo_fill(net_combo_, true);
  GetDlgItem(IDC_NET)->setEnabled(net_combo_->isEnabled());
  // Remembered because the code combo is disabled when no code exists, and code_ must then not be
  // read from its placeholder.
  have_codes_ = trace_code_combo_fill(code_combo_) > 0;
  // The patterns are added again at every showing: the old ones go first.
  fill_combo_->clear();
  for (int i = 0; i < FILL_PATTERNS; ++i)
    fill_combo_->AddBitmap(
        dlg_picture(dlg_fill_picture_id(poly_fill_code(i)), fill_combo_->devicePixelRatioF()));
  // The same limit caps the clearance in clear_for_code, so a value taken from a trace code fits
  // this range.
  min_clear_edit_->AttachRange(IDC_MIN_CLEAR, IDC_MIN_CLEAR_SPIN, this, FE_CLASS_DIMENSION, 0,
                               POLY_MIN_CLEAR_MAX);
  fill_dist_edit_->AttachRange(IDC_FILL_DIST, IDC_FILL_DIST_SPIN, this, FE_CLASS_DIMENSION, 0,
                               27000);
}

void CPolygonDlgBase::EnableFillDistance() {
  // Index 0 is the pattern without a distance; -1, nothing selected, is treated the same way.
  const bool hatched = fill_index_ > 0;
  fill_dist_edit_->setEnabled(hatched);
  GetDlgItem(IDC_FILL_DIST_SPIN)->setEnabled(hatched);
}

void CPolygonDlgBase::UpdateFillDistance() {
  fill_dist_ = fill_distance_for(fill_index_, code_);
  show_dimension(this, IDC_FILL_DIST, fill_dist_);
}

void CPolygonDlgBase::DoDataExchange(CDataExchange& dx) {
  // Net: the entry with the name (the blank when none has it).
  if (dx.PrepareCtrl(IDC_NET); dx.Saving()) {
    // With no nets the combo shows its placeholder text, so the blank name is stored instead of
    // that text.
    net_name_ = net_combo_->isEnabled() ? qt_to_latin1(net_combo_->currentText()) : " ";
  } else if (net_combo_->isEnabled()) {
    const int i = net_combo_->findText(qt_from_latin1(net_name_), Qt::MatchExactly);
    net_combo_->setCurrentIndex(i >= 0 ? i : 0);
  }
  dx.PrepareCtrl(IDC_CODE);
  if (dx.Saving()) {
    // The old code is passed as the fallback, so it survives when no entry is selected.
    if (have_codes_) code_ = combo_data(code_combo_, code_);
  } else if (have_codes_) {
    combo_select_data(code_combo_, code_);
  }
  DDX_Dimension(dx, IDC_MIN_CLEAR, min_clear_);
  DDX_CBIndex(dx, IDC_FILL, fill_index_);
  DDX_Dimension(dx, IDC_FILL_DIST, fill_dist_);
  DDX_Check(dx, IDC_STANDARD, check_standard_);
  DDX_Check(dx, IDC_SMD, check_smd_);
  DDX_Check(dx, IDC_VIAS, check_vias_);
}

// Reads the controls and derives from them what the caller uses: thermal code, fill pattern and
// net number. False means that the exchange failed; the callers then keep the dialog open, and the
// derived values are still those from before.
bool CPolygonDlgBase::ReadResults() {
  if (!UpdateData(true)) return false;
  // The combo gives -1 when nothing is selected; that counts as the first pattern and must be
  // settled before poly_fill_code gets the index.
  if (fill_index_ < 0) fill_index_ = 0;
  thermal_ = thermal_code_of(check_standard_ == 1, check_smd_ == 1, check_vias_ == 1);
  fill_pattern_ = poly_fill_code(fill_index_);
  // A pattern code of 0 has no use for a distance, so a number left in the disabled edit is
  // dropped.
  if (fill_pattern_ == 0) fill_dist_ = 0;
  // The name is looked up again here; an unknown one ends as NO_NET, just like the blank.
  net_ = (net_name_.empty() || net_name_ == " ") ? uint32_t{NO_NET} : net_number_of(net_name_);
  return true;
}

CCreatePolygonDlg::CCreatePolygonDlg(QWidget* parent)
    : CPolygonDlgBase(IDD, "Create polygon", parent) {
  auto* select = MakeButton(IDC_SELECT_NET, "&Select net >>");
  OnButton(IDC_SELECT_NET, [this] { EndDialog(IDC_SELECT_NET); });
  BuildLayout({MakeButton(ID_OK, "&Place", true), MakeButton(ID_CANCEL, "Cancel"), select});
}

void CCreatePolygonDlg::OnInitDialog() {
  FillControls();
  GetDlgItem(IDC_SELECT_NET)->setEnabled(net_combo_->isEnabled());
  if (!opened_) net_name_ = " ";
  // Without codes the values are reset at every showing, since a code kept from an earlier one may
  // be gone.
  if (!have_codes_) {
    code_ = 0;
    min_clear_ = 0;
  } else if (!opened_) {
    // Code 1 is preferred when it is fully defined. Otherwise the first listed code is taken,
    // which is the current entry of a freshly filled combo.
    code_ = trc_code_width(1) != -1 && trc_code_clearance(1) != -1 ? 1 : combo_data(code_combo_, 0);
    min_clear_ = clear_for_code(code_);
  }
  if (!opened_) {
    fill_index_ = 0;
    fill_dist_ = 0;
  } else {
    // ReadResults leaves the pattern code behind, so a later showing gets its index back from that
    // code.
    fill_index_ = poly_fill_index(fill_pattern_);
  }
  // Needs the final fill_index_, so it comes after the choice above.
  EnableFillDistance();
  UpdateData(false);
  opened_ = true;
}

void CCreatePolygonDlg::OnOK() {
  if (ReadResults()) EndDialog(ID_OK);
}

CChangePolygonDlg::CChangePolygonDlg(trc_handle* polygon, QWidget* parent)
    : CPolygonDlgBase(IDD, "Change polygon", parent), polygon_(polygon) {
  // Neutral values that stay in place when the handle is not a polygon: checks off, no code and no
  // pattern selected.
  check_standard_ = check_smd_ = check_vias_ = 0;
  code_ = -1;
  fill_index_ = -1;
  auto* islands = MakeButton(IDC_DELETE_ISLANDS, "Delete &islands >>");
  auto* vertices = MakeButton(IDC_EDIT_VERTICES, "&Edit vertices >>");
  OnButton(IDC_DELETE_ISLANDS, [this] {
    // Set before ReadResults, and the dialog still ends with ID_OK; the caller tells the three
    // ways out apart by action_.
    action_ = ACTION_DELETE_ISLANDS;
    if (ReadResults()) EndDialog(ID_OK);
  });
  OnButton(IDC_EDIT_VERTICES, [this] {
    action_ = ACTION_EDIT_VERTICES;
    if (ReadResults()) EndDialog(ID_OK);
  });
  BuildLayout({MakeButton(ID_OK, "OK", true), MakeButton(ID_CANCEL, "Cancel"), islands, vertices});
}

void CChangePolygonDlg::OnInitDialog() {
  FillControls();
  action_ = ACTION_CHANGE;
  const trc_poly* p = poly_rec(polygon_);
  if (p) {
    // No net and a net without a record both show as the blank entry.
    net_name_ = p->net == NO_NET ? std::string(" ") : net_name_of(p->net);
    if (net_name_.empty()) net_name_ = " ";
    // The code sits in the low six bits, so a stored 0x41 shows as code 1. FillChanged uses the
    // same mask.
    code_ = have_codes_ ? (p->code & 0x3F) : 0;
    fill_index_ = poly_fill_index(p->fill_pattern);
    fill_dist_ = p->fill_dist;
    min_clear_ = p->min_clear;
    // The checks are int members for DDX_Check, so the flags pass through bool locals.
    bool s, m, v;
    thermal_checks_of(p->thermal, &s, &m, &v);
    check_standard_ = s;
    check_smd_ = m;
    check_vias_ = v;
  }
  EnableFillDistance();
  UpdateData(false);
}

void CChangePolygonDlg::OnOK() {
  // An earlier click on one of the other two buttons may have failed in ReadResults and left its
  // action behind, so it is set again here.
  action_ = ACTION_CHANGE;
  if (ReadResults()) EndDialog(ID_OK);
}

// Compares the values of ReadResults with the polygon's record, so it must be called before the
// new values are written there. Net, code, clearance and thermals count; a change of just the
// pattern or its distance gives false.
bool CChangePolygonDlg::FillChanged() const {
  const trc_poly* p = poly_rec(polygon_);
  if (!p) return false;
  return net_ != p->net || code_ != (p->code & 0x3F) || min_clear_ != p->min_clear ||
         thermal_ != p->thermal;
}

// ---- Vertices edit ----------------------------------------------------------------------------

CVerticesEditDlg::CVerticesEditDlg(QWidget* parent) : CDialogBase(IDD, "Vertices edit", parent) {
  auto* frame = new QGroupBox("Vertices", this);
  auto* v = new QVBoxLayout(frame);
  const std::pair<int, const char*> buttons[] = {
      {IDC_MOVE, "&Move vertex"}, {IDC_ADD, "&Add vertex"}, {IDC_DELETE, "&Delete vertex"}};
  for (auto [id, text] : buttons) {
    v->addWidget(MakeButton(id, text));
    // The id is captured by value, so each button keeps its own. All three end the dialog with
    // ID_CANCEL, so last_ is what tells which one was pressed.
    OnButton(id, [this, id] {
      last_ = id;
      EndDialog(ID_CANCEL);
    });
  }
  auto* close = MakeButton(ID_OK, "Close", true);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(frame);
  layout->addWidget(close);
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

void CVerticesEditDlg::OnOK() {
  last_ = ID_OK;
  EndDialog(ID_OK);
}

void CVerticesEditDlg::OnCancel() {
  // Overwrites the button of an earlier showing, so closing the dialog does not look like that
  // choice again.
  last_ = ID_CANCEL;
  EndDialog(ID_CANCEL);
}

// ---- Change trace -----------------------------------------------------------------------------

CChangeTraceDlg::CChangeTraceDlg(int code, int type, QWidget* parent)
    : CDialogBase(IDD, "Change trace", parent), code_(code), type_index_(type == 128 ? 1 : 0) {
  code_combo_ = MakeCombo(IDC_CODE);
  auto* type_combo = MakeCombo(IDC_TYPE);
  type_combo->addItems({"Fixed", "Variable"});
  code_combo_->setMinimumWidth(
      code_combo_->fontMetrics().horizontalAdvance("cd: 00, width: 00000000, clr: 00000000") + 40);
  auto* frame = new QGroupBox("Trace settings", this);
  auto* form = new QFormLayout(frame);
  form->addRow(MakeLabel("Trace &code:", code_combo_), code_combo_);
  form->addRow(MakeLabel("Trace &type:", type_combo), type_combo);
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(frame, 1);
  layout->addLayout(
      button_column({MakeButton(ID_OK, "OK", true), MakeButton(ID_CANCEL, "Cancel")}));
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

void CChangeTraceDlg::OnInitDialog() {
  // The list must be there before UpdateData(false), which looks the code up in it.
  trace_code_combo_fill(code_combo_);
  UpdateData(false);
}

void CChangeTraceDlg::DoDataExchange(CDataExchange& dx) {
  dx.PrepareCtrl(IDC_CODE);
  // With no codes defined the combo is disabled, and code_ keeps the value given to the
  // constructor.
  if (code_combo_->isEnabled()) {
    if (dx.Saving())
      code_ = combo_data(code_combo_, code_);
    else
      combo_select_data(code_combo_, code_);
  }
  DDX_CBIndex(dx, IDC_TYPE, type_index_);
  // Anything but "Variable", including no selection (-1), counts as "Fixed".
  if (dx.Saving() && type_index_ != 1) type_index_ = 0;
}

// ---- Select trace? ----------------------------------------------------------------------------

CSelectTraceDlg::CSelectTraceDlg(QWidget* parent) : CDialogBase(IDD, "Select trace?", parent) {
  net_combo_ = MakeCombo(IDC_NET);
  net_combo_->setMinimumWidth(chars_width(net_combo_, 16));
  auto* all = MakeCheck(IDC_ALL_NETS, "&All nets");
  connect(all, &QCheckBox::clicked, this, [this] { OnAllNets(); });
  auto* select = MakeButton(IDC_SELECT, "&Select>>");
  OnButton(IDC_SELECT, [this] { EndDialog(IDC_SELECT); });
  auto* form = new QFormLayout;
  form->addRow(MakeLabel("&Netname:", net_combo_), net_combo_);
  form->addRow(QString(), all);
  auto* layout = new QHBoxLayout(this);
  layout->addLayout(form, 1);
  layout->addLayout(
      button_column({MakeButton(ID_OK, "OK", true), MakeButton(ID_CANCEL, "Cancel"), select}));
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

void CSelectTraceDlg::OnInitDialog() {
  no_nets_ = net_combo_fill(net_combo_, false) == 0;
  auto* all = Item<QCheckBox>(IDC_ALL_NETS);
  // Without nets "All nets" is the one choice left, so it starts checked; OnAllNets sets it again
  // when the user clears it.
  all->setChecked(no_nets_);
  if (!no_nets_) net_combo_->setCurrentIndex(0);
}

void CSelectTraceDlg::OnAllNets() {
  auto* all = Item<QCheckBox>(IDC_ALL_NETS);
  // setChecked does not emit clicked, so this does not call the method again.
  if (no_nets_) all->setChecked(true);
  net_combo_->setEnabled(!no_nets_ && !all->isChecked());
}

// Opens "Change trace" for the chosen net and applies its result. Nothing here ends this dialog,
// so it stays open and further nets can be changed.
void CSelectTraceDlg::OnOK() {
  uint32_t net;
  int code;
  int type;
  if (Item<QCheckBox>(IDC_ALL_NETS)->isChecked() || no_nets_) {
    // All nets have no common code or type to show, so the second dialog starts with code 1; type
    // 255 is not 128 and therefore shows as "Fixed".
    net = ANY_NET;
    code = 1;
    type = 255;
  } else {
    const QVariant v = net_combo_->currentData();
    // The number stored with the entry is preferred; the lookup by name is for an entry without
    // data.
    net = v.isValid() ? v.toUInt() : net_number_of(qt_to_latin1(net_combo_->currentText()));
    const net_rec* n = net_by_number(net);
    if (!n) return;
    // The net's trace code is the low six bits of its flags, and it becomes the starting choice.
    code = n->flags & 0x3F;
    type = 0;
  }
  CChangeTraceDlg change(code, type, this);
  if (change.DoModal() == ID_OK) trc_net_change(net, change.Code(), change.Type());
}

// ---- Modify traces ----------------------------------------------------------------------------

CModifyTracesDlg::CModifyTracesDlg(QWidget* parent) : CDialogBase(IDD, "Modify traces", parent) {
  auto* by_net = new QGroupBox("By net:", this);
  auto net_radios =
      MakeRadioGroup({{1924, "N&onet"}, {1925, "A&ll nets"}, {1926, "Selecti&ve net"}});
  net_combo_ = MakeCombo(IDC_NET);
  net_combo_->setMinimumWidth(chars_width(net_combo_, 16));
  auto* from_screen = MakeButton(IDC_FROM_SCREEN, "&From screen >>");
  auto* g = new QGridLayout(by_net);
  for (int i = 0; i < 3; ++i) g->addWidget(net_radios[static_cast<size_t>(i)], i, 0);
  g->addWidget(MakeLabel("&Net name:", net_combo_), 3, 0);
  g->addWidget(net_combo_, 3, 1);
  g->addWidget(from_screen, 2, 1);

  auto* by_type = new QGroupBox("By type:", this);
  auto type_radios = MakeRadioGroup({{1929, "Fi&xed"}, {1930, "Va&riable"}, {1934, "&Both"}});
  auto* t = new QHBoxLayout(by_type);
  for (auto* r : type_radios) t->addWidget(r);

  sel_code_combo_ = MakeCombo(IDC_SEL_CODE);
  new_code_combo_ = MakeCombo(IDC_NEW_CODE);
  const int code_width =
      sel_code_combo_->fontMetrics().horizontalAdvance("cd: 00, width: 00000000, clr: 00000000") +
      40;
  sel_code_combo_->setMinimumWidth(code_width);
  new_code_combo_->setMinimumWidth(code_width);
  auto* sel_code_check = MakeCheck(IDC_SEL_CODE_CHECK, "Trace &code:");
  auto* layers = MakeButton(IDC_LAYERS, "Change &layers...");

  auto* selection = new QGroupBox("Selection", this);
  auto* s = new QGridLayout(selection);
  s->addWidget(by_net, 0, 0, 1, 2);
  s->addWidget(by_type, 1, 0, 1, 2);
  s->addWidget(sel_code_check, 2, 0);
  s->addWidget(sel_code_combo_, 2, 1);
  s->addWidget(MakeLabel("Trace layers:", layers), 3, 0);
  s->addWidget(layers, 3, 1, Qt::AlignLeft);

  auto* modify = new QGroupBox("Modify to:", this);
  auto* m = new QGridLayout(modify);
  auto* modify_type = MakeCheck(IDC_MODIFY_TYPE, "Trace t&ype:");
  auto new_type = MakeRadioGroup({{1937, "Fixe&d"}, {1938, "V&ariable"}});
  auto* modify_code = MakeCheck(IDC_MODIFY_CODE, "Trace cod&e:");
  m->addWidget(modify_type, 0, 0);
  auto* nt = new QHBoxLayout;
  for (auto* r : new_type) nt->addWidget(r);
  m->addLayout(nt, 0, 1);
  m->addWidget(modify_code, 1, 0);
  m->addWidget(new_code_combo_, 1, 1);

  auto* left = new QVBoxLayout;
  left->addWidget(selection);
  left->addWidget(modify);
  auto* layout = new QHBoxLayout(this);
  layout->addLayout(left, 1);
  layout->addLayout(
      button_column({MakeButton(ID_OK, "OK", true), MakeButton(ID_CANCEL, "Cancel"),
                     MakeButton(IDC_APPLY, "Appl&y"), MakeButton(IDC_DELETE, "Delete &traces"),
                     MakeButton(IDC_SHOW, "&Show selection")}));
  layout->setSizeConstraint(QLayout::SetFixedSize);

  // Picking a net means that the filter is wanted, so the third radio, "Selective net", is
  // switched on. The code combo below does the same with its check box.
  connect(net_combo_, &QComboBox::activated, this,
          [this] { RadioGroup(IDC_NET_CHOICE)[2]->setChecked(true); });
  connect(sel_code_combo_, &QComboBox::activated, this,
          [this] { Item<QCheckBox>(IDC_SEL_CODE_CHECK)->setChecked(true); });
  // clicked is not emitted when UpdateData sets the boxes, so OnInitDialog calls
  // EnableModifyControls itself.
  connect(modify_type, &QCheckBox::clicked, this, [this] { EnableModifyControls(); });
  connect(modify_code, &QCheckBox::clicked, this, [this] { EnableModifyControls(); });
  OnButton(IDC_LAYERS, [this] {
    CSelectLayersDlg dlg(this, layers_);
    if (dlg.DoModal() == ID_OK) layers_ = dlg.Mask();
  });
  OnButton(IDC_FROM_SCREEN, [this] {
    // The result is ignored, so the dialog ends even if the exchange fails. The choice is set
    // afterwards because the exchange would replace it with the radio's state.
    UpdateData(true);
    net_choice_ = 2;
    EndDialog(IDC_FROM_SCREEN);
  });
  OnButton(IDC_APPLY, [this] {
    if (UpdateData(true)) Apply();
  });
  OnButton(IDC_SHOW, [this] {
    if (!UpdateData(true)) return;
    // The old marks go even when SetFilters then finds no net and nothing new is marked.
    trc_sel_unmark();
    if (SetFilters()) trc_sel_mark();
  });
  OnButton(IDC_DELETE, [this] {
    if (!UpdateData(true)) return;
    // The filters are set while the dialog is still open, and the result is kept for the delete
    // after closing.
    const bool selected = SetFilters();
    EndDialog(ID_OK);
    // The dialog is closed: the delete asks for its area in the view.
    if (selected) trc_sel_delete();
  });
}

// Meant for use between two showings: the first OnInitDialog loads the net from the engine and
// would replace what is set here.
void CModifyTracesDlg::SetNetName(const std::string& name) {
  net_name_ = name;
  net_choice_ = 2;
}

void CModifyTracesDlg::OnInitDialog() {
  const bool have_nets = net_combo_fill(net_combo_, false) > 0;
  GetDlgItem(IDC_FROM_SCREEN)->setEnabled(have_nets);
  have_codes_ = trace_code_combo_fill(sel_code_combo_) > 0;
  trace_code_combo_fill(new_code_combo_);
  GetDlgItem(IDC_MODIFY_CODE)->setEnabled(have_codes_);
  GetDlgItem(IDC_SEL_CODE_CHECK)->setEnabled(have_codes_);
  // Clearing both checks keeps SetFilters and Apply from using a code that does not exist.
  if (!have_codes_) {
    sel_code_ = new_code_ = 0;
    sel_code_check_ = modify_code_ = 0;
  }
  // The engine's filters are loaded at the first showing only; later ones show the members as they
  // were left.
  if (!opened_) {
    if (have_codes_) {
      const int code = trc_sel_code_get();
      // 255 stands for any code: the check stays off, and the combo merely offers its second
      // entry, or the first when there is just one (min(1, 1 - 1) = 0).
      if (code == 255) {
        sel_code_check_ = 0;
        sel_code_ = sel_code_combo_->itemData(std::min(1, sel_code_combo_->count() - 1)).toInt();
      } else {
        sel_code_check_ = 1;
        sel_code_ = code;
      }
      new_code_ = trc_sel_new_code_get();
    }
    const uint32_t net = trc_sel_net_get();
    // The two special numbers map to the first two radios. The combo then offers the first net,
    // though SetFilters does not use it for these choices.
    if (net == ANY_NET || net == NO_NET) {
      net_choice_ = net == ANY_NET ? 1 : 0;
      net_name_ = have_nets ? qt_to_latin1(net_combo_->itemText(0)) : std::string();
    } else {
      net_choice_ = 2;
      net_name_ = net_name_of(net);
    }
    const int type = trc_sel_type_get();
    // 0 is fixed, 128 variable, and anything else selects "Both"; SetFilters maps the three back
    // to 0, 128 and 255.
    type_choice_ = type == 0 ? 0 : type == 128 ? 1 : 2;
    new_type_ = trc_sel_new_type_get() ? 1 : 0;
    layers_ = trc_sel_layers_get();
    trc_sel_unmark();
  }
  UpdateData(false);
  EnableModifyControls();
  opened_ = true;
}

void CModifyTracesDlg::DoDataExchange(CDataExchange& dx) {
  DDX_Radio(dx, IDC_NET_CHOICE, net_choice_);
  dx.PrepareCtrl(IDC_NET);
  // While the combo is disabled it holds the placeholder, so the name is neither read nor
  // selected.
  if (net_combo_->isEnabled()) {
    if (dx.Saving()) {
      net_name_ = qt_to_latin1(net_combo_->currentText());
    } else {
      const int i = net_combo_->findText(qt_from_latin1(net_name_), Qt::MatchExactly);
      net_combo_->setCurrentIndex(i >= 0 ? i : 0);
    }
  }
  DDX_Radio(dx, IDC_TYPE_CHOICE, type_choice_);
  DDX_Check(dx, IDC_SEL_CODE_CHECK, sel_code_check_);
  DDX_Check(dx, IDC_MODIFY_CODE, modify_code_);
  DDX_Check(dx, IDC_MODIFY_TYPE, modify_type_);
  DDX_Radio(dx, IDC_NEW_TYPE, new_type_);
  if (have_codes_) {
    dx.PrepareCtrl(IDC_SEL_CODE);
    if (dx.Saving())
      sel_code_ = combo_data(sel_code_combo_, sel_code_);
    else
      combo_select_data(sel_code_combo_, sel_code_);
    dx.PrepareCtrl(IDC_NEW_CODE);
    if (dx.Saving())
      new_code_ = combo_data(new_code_combo_, new_code_);
    else
      combo_select_data(new_code_combo_, new_code_);
  }
}

// The new type and new code can be chosen only while their boxes are checked; a code also needs at
// least one defined code.
void CModifyTracesDlg::EnableModifyControls() {
  const bool type_on = Item<QCheckBox>(IDC_MODIFY_TYPE)->isChecked();
  const bool code_on = have_codes_ && Item<QCheckBox>(IDC_MODIFY_CODE)->isChecked();
  for (auto* r : RadioGroup(IDC_NEW_TYPE)) r->setEnabled(type_on);
  new_code_combo_->setEnabled(code_on);
}

// Hands the members to the engine as selection filters, so UpdateData(true) has to run first.
// False means "Selective net" with an unknown name; callers must then not mark, change or delete
// anything.
bool CModifyTracesDlg::SetFilters() {
  // Checked before the first setter, so a failure leaves the engine's filters as they were.
  if (net_choice_ == 2 && net_number_of(net_name_) == NO_NET) return false;
  trc_sel_set_type(type_choice_ == 0 ? 0 : type_choice_ == 1 ? 128 : 255);
  // An unchecked box or a negative code filters by 255, any code.
  trc_sel_set_code(sel_code_check_ == 1 && sel_code_ >= 0 ? sel_code_ : 255);
  uint32_t net = ANY_NET;
  if (net_choice_ == 0)
    net = NO_NET;
  else if (net_choice_ == 2)
    net = net_number_of(net_name_);
  trc_sel_set_net(net);
  trc_sel_set_layers(layers_);
  return true;
}

// Stores the filters and the new values and then changes the traces. With neither box checked the
// values are still stored, but no trace is touched.
void CModifyTracesDlg::Apply() {
  if (!SetFilters()) return;
  trc_sel_unmark();
  trc_sel_new_type_set(new_type_ == 1 ? 128 : 0);
  if (new_code_ >= 0) trc_sel_new_code_set(new_code_);
  if (modify_type_ == 1 || modify_code_ == 1) trc_sel_apply(modify_type_ == 1, modify_code_ == 1);
}

void CModifyTracesDlg::OnOK() {
  if (!UpdateData(true)) return;
  // Apply works from the members filled by UpdateData, not from the controls, so it can run after
  // closing.
  EndDialog(ID_OK);
  Apply();
}

// ---- Chamfer corners --------------------------------------------------------------------------

CChamferCornersDlg::CChamferCornersDlg(QWidget* parent)
    : CDialogBase(IDD, "Chamfer corners", parent) {
  auto* grid = MakeEdit(IDC_GRID, true);
  combo_ = MakeCombo(IDC_CHAMFER);
  grid->setMinimumWidth(chars_width(grid, 10));
  auto* frame = new QGroupBox("Chamfer options", this);
  auto* form = new QFormLayout(frame);
  form->addRow(MakeLabel("Current routing grid", grid), grid);
  form->addRow(MakeLabel("&Chamfer grid", combo_), combo_);
  form->addRow(
      MakeLabel("Tip: Always chamfer the corners twice\n       as coarse as the routing grid"));
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(frame, 1);
  layout->addLayout(
      button_column({MakeButton(ID_OK, "OK", true), MakeButton(ID_CANCEL, "Cancel")}));
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

// Finds the entry of the multiple nearest to the distance. With grid 25 and distance 60, (60 + 12)
// / 25 = 2, which is entry 1. Results outside 1..6 are held at the ends, and a grid of 0 or less
// gives entry 0 instead of a division by zero.
int CChamferCornersDlg::EntryOf(int32_t distance, int32_t grid) {
  if (grid <= 0) return 0;
  const int64_t k = (int64_t{distance} + grid / 2) / grid;  // nearest multiple
  return static_cast<int>(std::clamp<int64_t>(k, 1, 6) - 1);
}

void CChamferCornersDlg::OnInitDialog() {
  combo_->clear();
  char b[32];
  // Multiple k lands at index k - 1, which EntryOf and OnOK both count on.
  for (int k = 1; k <= 6; ++k) combo_->addItem(chamfer_mil_text(k, grid_size, b));
  // A distance of 0 counts as not chosen yet and becomes one grid step, the first entry.
  if (chamfer_distance == 0) chamfer_distance = grid_size;
  combo_->setCurrentIndex(EntryOf(chamfer_distance, grid_size));
  dlg_set_text(GetDlgItem(IDC_GRID), chamfer_mil_text(1, grid_size, b));
}

void CChamferCornersDlg::OnOK() {
  // No selection (-1) counts as the first entry. With grid 25, index 1 stores 50, which EntryOf
  // maps back to index 1.
  const int index = std::max(0, combo_->currentIndex());
  chamfer_distance = (index + 1) * grid_size;
  EndDialog(ID_OK);
}

// ---- Powerplanes ------------------------------------------------------------------------------

CPowerplanesDlg::CPowerplanesDlg(QWidget* parent) : CDialogBase(IDD, "Powerplanes", parent) {
  layer_combo_ = MakeCombo(IDC_LAYER);
  net_combo_ = MakeCombo(IDC_NET);
  net_combo_->setMinimumWidth(chars_width(net_combo_, 16));
  layer_combo_->setMinimumWidth(chars_width(layer_combo_, 12));
  auto* frame = new QGroupBox("Plane settings", this);
  auto* form = new QFormLayout(frame);
  form->addRow(MakeLabel("Available &layers:", layer_combo_), layer_combo_);
  form->addRow(MakeLabel("Attached &net:", net_combo_), net_combo_);
  auto* clear = MakeButton(IDC_CLEAR, "&Clear plane");
  auto* select = MakeButton(IDC_SELECT, "&Select >>");
  auto* layout = new QHBoxLayout(this);
  auto* left = new QVBoxLayout;
  left->addWidget(frame);
  auto* row = new QHBoxLayout;
  row->addWidget(clear);
  row->addWidget(select);
  row->addStretch(1);
  left->addLayout(row);
  layout->addLayout(left, 1);
  layout->addLayout(button_column({MakeButton(ID_OK, "OK", true), MakeButton(ID_CANCEL, "Cancel"),
                                   MakeButton(IDC_APPLY, "&Apply")}));
  layout->setSizeConstraint(QLayout::SetFixedSize);
  connect(layer_combo_, &QComboBox::activated, this, [this](int index) {
    // The order matters: the shown net is saved under the old layer_index_ before the index moves
    // on. Otherwise it would be stored for the newly chosen layer.
    TakeShownNet();
    layer_index_ = index;
    ShowPositionNet();
    UpdateApply();
  });
  connect(net_combo_, &QComboBox::activated, this, [this] { UpdateApply(); });
  OnButton(IDC_CLEAR, [this] {
    // Changes just what is shown; the net table takes it over at the next TakeShownNet.
    net_name_ = " ";
    UpdateData(false);
    UpdateApply();
  });
  OnButton(IDC_SELECT, [this] {
    // Keeps the net shown now, since this way out does not run through UpdateData or Store.
    TakeShownNet();
    EndDialog(IDC_SELECT);
  });
  OnButton(IDC_APPLY, [this] {
    if (!UpdateData(true)) return;
    Store();
  });
}

// Takes a layer position, not a layer number. A position outside 0..31 gives NO_NET.
uint32_t CPowerplanesDlg::PlaneNet(int position) const {
  return position >= 0 && position < 32 ? nets_[position] : uint32_t{NO_NET};
}

void CPowerplanesDlg::OnInitDialog() {
  const bool have_nets = net_combo_fill(net_combo_, true) > 0;
  GetDlgItem(IDC_SELECT)->setEnabled(have_nets);
  layer_combo_->clear();
  for (int position = 0; position < layer_count() && position < 32; ++position) {
    char name[81] = "";
    // Stops at the first position without a name instead of skipping it, so a combo index is also
    // the layer position. The other methods index nets_ by it.
    if (layer_pos_name(position, name, sizeof name) == -1) break;
    layer_combo_->addItem(qt_from_latin1(name));
  }
  // nets_ is the working copy, ordered by position, while plane_net is ordered by layer number
  // less one. The numbers are converted here and in Store, and edits stay in the copy until then.
  if (!opened_) {
    for (int position = 0; position < 32; ++position) {
      const int layer = layer_pos_to_num(position);
      nets_[position] = layer >= 1 && layer <= 32 ? plane_net[layer - 1] : uint32_t{NO_NET};
    }
    layer_index_ = 0;
    const std::string name = net_name_of(nets_[0]);
    net_name_ = name.empty() ? " " : name;
  }
  UpdateData(false);
  UpdateApply();
  opened_ = true;
}

void CPowerplanesDlg::DoDataExchange(CDataExchange& dx) {
  DDX_CBIndex(dx, IDC_LAYER, layer_index_);
  dx.PrepareCtrl(IDC_NET);
  if (!net_combo_->isEnabled()) return;
  if (dx.Saving()) {
    net_name_ = qt_to_latin1(net_combo_->currentText());
  } else {
    const int i = net_combo_->findText(qt_from_latin1(net_name_), Qt::MatchExactly);
    net_combo_->setCurrentIndex(i >= 0 ? i : 0);
  }
}

// Saves the net shown in the combo for the current layer. It reads the item data and not
// net_name_, so it also works before an exchange has run. With no nets at all the layer gets
// NO_NET.
void CPowerplanesDlg::TakeShownNet() {
  if (layer_index_ < 0 || layer_index_ >= 32) return;
  if (!net_combo_->isEnabled()) {
    nets_[layer_index_] = NO_NET;
    return;
  }
  const QVariant v = net_combo_->currentData();
  nets_[layer_index_] = v.isValid() ? v.toUInt() : uint32_t{NO_NET};
}

// Needs layer_index_ to be the new layer already. UpdateData(false) writes that index to the layer
// combo along with the net name.
void CPowerplanesDlg::ShowPositionNet() {
  const std::string name =
      layer_index_ >= 0 && layer_index_ < 32 ? net_name_of(nets_[layer_index_]) : std::string();
  net_name_ = name.empty() ? " " : name;
  UpdateData(false);
}

void CPowerplanesDlg::UpdateApply() {
  uint32_t shown[32];
  // Works on a copy so that a net merely shown, but not yet taken over, counts as a difference
  // without changing nets_.
  std::copy(std::begin(nets_), std::end(nets_), shown);
  if (layer_index_ >= 0 && layer_index_ < 32 && net_combo_->isEnabled()) {
    const QVariant v = net_combo_->currentData();
    shown[layer_index_] = v.isValid() ? v.toUInt() : uint32_t{NO_NET};
  }
  bool differs = false;
  for (int position = 0; position < layer_combo_->count(); ++position) {
    const int layer = layer_pos_to_num(position);
    // Position and layer number differ, so the stored net is found through the number; positions
    // without a layer in 1..32 are passed over.
    if (layer >= 1 && layer <= 32 && shown[position] != plane_net[layer - 1]) differs = true;
  }
  GetDlgItem(IDC_APPLY)->setEnabled(differs);
}

void CPowerplanesDlg::Store() {
  TakeShownNet();
  uint32_t by_layer[32];
  // Starts from the current table, so layers that are not in the list keep their nets when the
  // whole table is stored.
  std::copy(std::begin(plane_net), std::end(plane_net), by_layer);
  for (int position = 0; position < layer_combo_->count(); ++position) {
    const int layer = layer_pos_to_num(position);
    if (layer >= 1 && layer <= 32) by_layer[layer - 1] = nets_[position];
  }
  plane_nets_store(by_layer);
  // The comparison runs again against the table as it now stands, which sets the Apply button.
  UpdateApply();
}

void CPowerplanesDlg::OnOK() {
  if (!UpdateData(true)) return;
  // Must follow UpdateData and precede closing, as Store still reads the net from the combo.
  Store();
  EndDialog(ID_OK);
}
