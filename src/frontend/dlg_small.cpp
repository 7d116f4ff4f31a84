/*
 * Builds the small dialogs in code and moves their values between the widgets and the engine's
 * globals. A constructor lays out the controls, OnInitDialog loads the members and then calls the
 * base class, and OnOK first runs UpdateData(true), staying open if that fails. Some dialogs then
 * change the engine themselves, while the area, layer and coordinate selections are only kept in
 * members for the caller to read. Rescaling the design goes through a replaceable service table
 * held here, which may be empty.
 */
#include "frontend/dlg_small.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

#include "engine/db/design.h"
#include "engine/db/disp_hooks.h"
#include "engine/db/layers.h"
#include "engine/db/nets.h"
#include "engine/db/tech.h"
#include "engine/db/units.h"
#include "engine/disp/redraw.h"
#include "engine/edit/edit_cmds.h"
#include "engine/edit/edit_record.h"
#include "engine/files/placement.h"
#include "engine/files/tech_file.h"
#include "engine/ui/point_input.h"
#include "frontend/dlg_pictures.h"
#include "frontend/qt_text.h"
#include "host/errors.h"
#include "host/gfx.h"
#include "host/prompts.h"
#include "libs/rtl/basetypes.h"
#include "libs/rtl/fmt.h"
#include "libs/rtl/mem.h"
#include "msg_ids.h"

namespace {

// One table for the whole program, starting with a null design_rescale. dlg_engine_services_set
// overwrites all of it, so a caller that wants to change one entry must start from the current
// table.
dlg_engine_services services;

}  // namespace

// ---- Version and memory ---------------------------------------------------------------------

std::string program_version_text(const program_version_info& v) {
  // The minor number is padded to two digits, so 5 and 5 would read "Version 5.05".
  std::string t = str_format_string("Version %d.%02d", v.major, v.minor);
  if (v.build != 0) t += str_format_string(".%04d", v.build);
  return t;
}

// Adding 512 rounds to the nearest KB: 1535 bytes give 1 KB and 1536 give 2 KB.
std::string memory_kb_text(int64_t bytes) {
  return str_format_string("%d KB", (bytes + 512) / 1024);
}

// Reads the two figures from Linux's /proc/meminfo, whose values are in kB. With 2000 kB available
// and 500 kB of free swap the result is 2500 * 1024 = 2560000 bytes.
int64_t memory_available_bytes() {
  std::FILE* f = std::fopen("/proc/meminfo", "r");
  if (!f) return -1;
  int64_t available = -1, swap_free = 0;
  char line[256];
  while (std::fgets(line, sizeof line, f)) {
    long long kb = 0;
    // sscanf returns 1 only when the line starts with this label and a number follows, so other
    // lines leave both totals alone.
    if (std::sscanf(line, "MemAvailable: %lld kB", &kb) == 1) available = kb * 1024;
    if (std::sscanf(line, "SwapFree: %lld kB", &kb) == 1) swap_free = kb * 1024;
  }
  std::fclose(f);
  // Without a MemAvailable line the answer is unknown even if swap was found; a missing SwapFree
  // line just counts as no swap.
  return available < 0 ? -1 : available + swap_free;
}

// ---- Services -----------------------------------------------------------------------------

void dlg_engine_services_set(const dlg_engine_services& s) { services = s; }
const dlg_engine_services& dlg_engine_services_get() { return services; }
void dlg_services_reset() { services = dlg_engine_services{}; }

// ---- About --------------------------------------------------------------------------------

CAboutDlg::CAboutDlg(QWidget* parent) : CDialogBase(IDD, "About Fernholt Zuroza", parent) {
  icon_ = new QLabel(this);
  icon_->setObjectName("128");
  auto* name = new QLabel(MSGBOX_CAPTION, this);
  QFont f = name->font();
  f.setBold(true);
  name->setFont(f);
  auto* version = MakeEdit(IDC_VERSION, true);
  auto* used = MakeEdit(IDC_MEMORY_USED, true);
  auto* free = MakeEdit(IDC_MEMORY_FREE, true);
  // The values sit in read-only edits without a frame, so they look like plain text.
  for (QLineEdit* e : {version, used, free}) {
    e->setFrame(false);
    e->setMinimumWidth(chars_width(e, 16));
  }
  auto* ok = MakeButton(ID_OK, "OK", true);
  auto* form = new QFormLayout;
  form->addRow(name);
  form->addRow(version);
  form->addRow(MakeLabel("Memory used", used), used);
  form->addRow(MakeLabel("Available memory", free), free);
  auto* top = new QHBoxLayout;
  top->addWidget(icon_, 0, Qt::AlignTop);
  top->addSpacing(8);
  top->addLayout(form, 1);
  top->addLayout(button_column({ok}));
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  // A fixed size constraint keeps the window at the layout's size hint, so the user cannot resize
  // it. The other dialogs here do the same.
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

// The picture is fetched for this widget's device pixel ratio, and the memory figures are read at
// this moment; they do not update while the box is open.
void CAboutDlg::OnInitDialog() {
  icon_->setPixmap(dlg_picture(128, devicePixelRatioF()));
  dlg_set_text(GetDlgItem(IDC_VERSION), program_version_text());
  dlg_set_text(GetDlgItem(IDC_MEMORY_USED), memory_kb_text(mem_used()));
  const int64_t free = memory_available_bytes();
  dlg_set_text(GetDlgItem(IDC_MEMORY_FREE), free < 0 ? "unknown" : memory_kb_text(free));
  CDialogBase::OnInitDialog();
}

void about_box_show(QWidget* parent) {
  CAboutDlg dlg(parent);
  dlg.DoModal();
}

// ---- Set active layers ------------------------------------------------------------------------

CActiveLayersDlg::CActiveLayersDlg(QWidget* parent)
    : CDialogBase(IDD, "Set active layers", parent) {
  combo_a_ = MakeCombo(IDC_LAYER_A);
  combo_b_ = MakeCombo(IDC_LAYER_B);
  for (QComboBox* c : {combo_a_, combo_b_}) {
    c->setMinimumContentsLength(16);
    // Qt emits activated only for a choice by the user. The setCurrentIndex calls in FillLists
    // therefore do not come back into OnSelChange.
    connect(c, &QComboBox::activated, this, [this] { OnSelChange(); });
  }
  auto* frame = new QGroupBox("Set the active routing layers", this);
  auto* form = new QFormLayout(frame);
  form->addRow(MakeLabel("Active layer &A:", combo_a_), combo_a_);
  form->addRow(MakeLabel("Active layer &B:", combo_b_), combo_b_);
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(frame, 1);
  layout->addLayout(
      button_column({MakeButton(ID_OK, "OK", true), MakeButton(ID_CANCEL, "Cancel")}));
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

// An item's index equals its layer's stack position, which is what lets layer_a_ and layer_b_
// serve as indexes below. The loop stops at the first position without a name instead of skipping
// it, since a skip would shift all later items.
void CActiveLayersDlg::FillLists() {
  for (QComboBox* c : {combo_a_, combo_b_}) {
    c->clear();
    for (int pos = 0; pos < num_layers; ++pos) {
      char name[64];
      if (layer_pos_name(pos, name, sizeof name) < 0) break;
      c->addItem(qt_from_latin1(name));
    }
  }
  // A position outside the list selects nothing (-1) instead of falling back to the first layer.
  combo_a_->setCurrentIndex(layer_a_ >= 0 && layer_a_ < combo_a_->count() ? layer_a_ : -1);
  combo_b_->setCurrentIndex(layer_b_ >= 0 && layer_b_ < combo_b_->count() ? layer_b_ : -1);
}

// The routing layers are converted to positions before FillLists, because it selects items from
// these two members.
void CActiveLayersDlg::OnInitDialog() {
  layer_a_ = layer_num_to_pos(route_layer1_get());
  layer_b_ = layer_num_to_pos(route_layer2_get());
  FillLists();
  CDialogBase::OnInitDialog();
}

// Finds each list's position again by comparing its text with the current layer names, then
// refills both lists. If two layers share a name, the lower position wins; a text that matches no
// name gives -1, and that list ends up with nothing selected.
void CActiveLayersDlg::OnSelChange() {
  auto position_of = [](const QComboBox* c) {
    // The text goes back to Latin-1, undoing the conversion in FillLists, so it can be compared
    // with the engine's name byte for byte.
    const std::string text = qt_to_latin1(c->currentText());
    for (int pos = 0; pos < num_layers; ++pos) {
      char name[64];
      if (layer_pos_name(pos, name, sizeof name) < 0) break;
      if (text == name) return pos;
    }
    return -1;
  };
  layer_a_ = position_of(combo_a_);
  layer_b_ = position_of(combo_b_);
  FillLists();
}

// The layer members are already up to date from OnInitDialog or the last OnSelChange, so they are
// written without reading the lists again.
void CActiveLayersDlg::OnOK() {
  if (!UpdateData(true)) return;
  // A list without a layer (no name matched) leaves that routing layer as
  // it is rather than setting layer 0.
  if (layer_a_ >= 0) route_layer1_set(layer_pos_to_num(layer_a_));
  if (layer_b_ >= 0) route_layer2_set(layer_pos_to_num(layer_b_));
  EndDialog(ID_OK);
}

// ---- Area select -------------------------------------------------------------------------------

CAreaSelectDlg::CAreaSelectDlg(QWidget* parent, int option)
    : CDialogBase(IDD, "Area select", parent), option_(option) {
  // The order of the captions defines the option value: 0, 1 and 2 from the top. DoDataExchange
  // passes option_ through the same group, so reordering them changes what callers get from
  // Option().
  auto radios = MakeRadioGroup(IDC_ENTIRE, {"&Entire board", "&Inside area", "&Outside area"});
  auto* list = new QVBoxLayout;
  for (QRadioButton* r : radios) list->addWidget(r);
  list->addStretch(1);
  auto* layout = new QHBoxLayout(this);
  layout->addLayout(list, 1);
  layout->addSpacing(12);
  layout->addLayout(
      button_column({MakeButton(ID_OK, "OK", true), MakeButton(ID_CANCEL, "Cancel")}));
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

void CAreaSelectDlg::DoDataExchange(CDataExchange& dx) { DDX_Radio(dx, IDC_ENTIRE, option_); }

// ---- Board reference point ---------------------------------------------------------------------

CBoardRefPointDlg::CBoardRefPointDlg(QWidget* parent)
    : CDialogBase(IDD, "Board reference point", parent) {
  edit_y_ = Named(new CDimensionEdit(this), IDC_Y);
  edit_x_ = Named(new CDimensionEdit(this), IDC_X);
  auto* spin_x = Named(new CSpinArrows(this), IDC_X_SPIN);
  auto* spin_y = Named(new CSpinArrows(this), IDC_Y_SPIN);
  for (QLineEdit* e : {edit_x_, edit_y_}) e->setMinimumWidth(chars_width(e, 12));
  auto* frame = new QGroupBox("Reference point", this);
  auto* form = new QFormLayout(frame);
  form->addRow(MakeLabel("&X:", edit_x_), dimension_field(edit_x_, spin_x));
  form->addRow(MakeLabel("&Y:", edit_y_), dimension_field(edit_y_, spin_y));
  auto* by_mouse = MakeButton(IDC_SET_BY_MOUSE, "Set by &mouse >>");
  // Calls the base class's OnOK, not the override below, so typed offsets do not move the
  // reference point on this path. The flag must be set before closing, as reference_point_command
  // reads it once DoModal returns.
  OnButton(IDC_SET_BY_MOUSE, [this] {
    set_by_mouse = true;
    CDialogBase::OnOK();
  });
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(frame, 1);
  layout->addLayout(button_column({MakeButton(ID_OK, "OK", true), by_mouse}));
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

void CBoardRefPointDlg::OnInitDialog() {
  edit_x_->AttachRange(IDC_X, IDC_X_SPIN, this, FE_CLASS_DIMENSION, -WORLD_LIMIT, WORLD_LIMIT);
  edit_y_->AttachRange(IDC_Y, IDC_Y_SPIN, this, FE_CLASS_DIMENSION, -WORLD_LIMIT, WORLD_LIMIT);
  // The offsets start at 0 at every showing.
  x_ = y_ = 0;
  set_by_mouse = false;
  CDialogBase::OnInitDialog();
}

void CBoardRefPointDlg::DoDataExchange(CDataExchange& dx) {
  DDX_Dimension(dx, IDC_X, x_);
  DDX_Dimension(dx, IDC_Y, y_);
}

void CBoardRefPointDlg::OnOK() {
  if (!UpdateData(true)) return;
  // The mark is hidden while board_ref still holds the old point and shown again only after both
  // coordinates have changed, so that it is removed from where it was drawn.
  origin_mark_hide();
  // Offsets from the current point; the point stays within the working area.
  auto moved = [](int32_t v, int32_t d) {
    // The sum is made in 64 bits, so it cannot overflow before it is clamped: a point 10 units
    // below WORLD_LIMIT moved by 25 stops at WORLD_LIMIT.
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t{v} + d, -WORLD_LIMIT, WORLD_LIMIT));
  };
  board_ref.x = moved(board_ref.x, x_);
  board_ref.y = moved(board_ref.y, y_);
  origin_mark_show();
  edit_settings_changed();
  gfx_flush();
  EndDialog(ID_OK);
}

void reference_point_command(QWidget* parent) {
  CBoardRefPointDlg dlg(parent);
  if (dlg.DoModal() != ID_OK || !dlg.set_by_mouse) return;
  // Each nonzero result from origin_set starts another pick; zero ends the command.
  while (origin_set() != 0) {
  }
}

// ---- Design factor -----------------------------------------------------------------------------

CDesignFactorDlg::CDesignFactorDlg(QWidget* parent) : CDialogBase(IDD, "Design factor", parent) {
  auto* current = MakeEdit(IDC_CURRENT, true);
  auto* next = MakeEdit(IDC_NEW);
  for (QLineEdit* e : {current, next}) e->setMinimumWidth(chars_width(e, 11));
  auto* form = new QFormLayout;
  form->addRow(MakeLabel("Current design factor", current), current);
  form->addRow(MakeLabel("&New design factor", next), next);
  auto* apply = MakeButton(IDC_APPLY, "&Apply");
  OnButton(IDC_APPLY, [this] { ApplyFactor(); });
  auto* layout = new QHBoxLayout(this);
  layout->addLayout(form, 1);
  layout->addSpacing(12);
  layout->addLayout(
      button_column({MakeButton(ID_OK, "OK", true), MakeButton(ID_CANCEL, "Cancel"), apply}));
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

void CDesignFactorDlg::OnInitDialog() {
  // Both fields start from the factor in use, so pressing OK without an edit finds them equal and
  // rescales nothing.
  current_ = new_ = res_ratio_num;
  CDialogBase::OnInitDialog();
}

void CDesignFactorDlg::DoDataExchange(CDataExchange& dx) {
  DDX_Text(dx, IDC_CURRENT, current_);
  DDV_MinMaxInt(dx, current_, 1, INT32_MAX);
  DDX_Text(dx, IDC_NEW, new_);
  DDV_MinMaxInt(dx, new_, 1, INT32_MAX);
}

// Checks the new factor against the design's extent, has the service rescale the design, and only
// then commits the factor. Each failure returns 0 with res_ratio_num unchanged, which is what
// keeps the dialog open in OnOK.
int CDesignFactorDlg::ApplyFactor() {
  // A field the exchange refused has shown its message; the dialog stays.
  if (!UpdateData(true)) return 0;
  // Also covers OK pressed after Apply: the fields are equal by then, so the design is not scaled
  // a second time.
  if (new_ == current_) return 1;
  if (new_ <= 0) {
    show_error(ERR_BAD_RESCALE_FACTOR);
    return 0;
  }
  // Used as a divisor below, so anything less than 1 counts as 1.
  const int64_t from = current_ >= 1 ? current_ : 1;
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  design_extent(&x1, &y1, &x2, &y2);
  // Scaled to the nearest unit, halves away from zero.
  auto scaled = [&](int32_t v) {
    // Works on the absolute value and puts the sign back afterwards. Going from factor 2 to 1, a
    // coordinate of 5 gives (2 * 5 + 2) / 4 = 3, and -5 gives -3. Even the largest 32-bit inputs
    // keep the doubled product within 64 bits.
    const int64_t n = int64_t{v} * new_;
    const int64_t q = (2 * (n < 0 ? -n : n) + from) / (2 * from);
    return n < 0 ? -q : q;
  };
  // Testing the low corner against the lower limit and the high corner against the upper one is
  // enough when the extent is ordered, since a positive factor keeps that order. A corner landing
  // exactly on a limit is refused too.
  if (scaled(x1) <= -WORLD_LIMIT || scaled(y1) <= -WORLD_LIMIT || scaled(x2) >= WORLD_LIMIT ||
      scaled(y2) >= WORLD_LIMIT) {
    show_error(ERR_BAD_RESCALE_FACTOR);
    return 0;
  }
  if (!services.design_rescale) {
    msgbox_warning("The design cannot be rescaled in this version; the factor is unchanged.");
    return 0;
  }
  // The service takes its target from res_ratio_den, so this must be set before the call.
  // Afterwards the two globals are equal again either way: both at the old factor on a refusal,
  // both at the new one on success.
  res_ratio_den = new_;
  if (!services.design_rescale()) {
    // Refused: the factor stays, and so does the dialog.
    res_ratio_den = res_ratio_num;
    return 0;
  }
  res_ratio_num = new_;
  zoom_full();
  edit_settings_changed();
  // The new factor becomes the current one, and UpdateData(false) shows it in the read-only field,
  // since Apply leaves the dialog open.
  current_ = new_;
  UpdateData(false);
  return 1;
}

void CDesignFactorDlg::OnOK() {
  if (ApplyFactor() == 0) return;
  CDialogBase::OnOK();
}

// ---- Import design rules ------------------------------------------------------------------------

CImportDesignRulesDlg::CImportDesignRulesDlg(QWidget* parent)
    : CDialogBase(IDD, "Import Design Rules", parent) {
  // The order of these captions must match the case numbers in OnOK, because choice_ is the index
  // of the selected button.
  auto radios = MakeRadioGroup(
      IDC_CLASSES, {"&Classes", "&Traces", "&Drill", "&Top Pads", "&Bottom Pads", "&Inner Pads"});
  auto* frame = new QGroupBox("Files Import Design Rules:", this);
  auto* list = new QVBoxLayout(frame);
  for (QRadioButton* r : radios) list->addWidget(r);
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(frame, 1);
  layout->addLayout(
      button_column({MakeButton(ID_OK, "OK", true), MakeButton(ID_CANCEL, "Cancel")}));
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

void CImportDesignRulesDlg::DoDataExchange(CDataExchange& dx) {
  DDX_Radio(dx, IDC_CLASSES, choice_);
}

void CImportDesignRulesDlg::OnOK() {
  if (!UpdateData(true)) return;
  // Ending the dialog does not leave this method: the import below still runs, with choice_ as
  // read by UpdateData.
  EndDialog(ID_OK);
  // The import asks for the file itself.
  switch (choice_) {
    // The value -1 names no single part; it asks for the whole file.
    case 0:
      tech_load_cmd(-1);
      break;
    case 1:
      tech_load_cmd(TECH_PART_TRACE);
      break;
    case 2:
      tech_load_cmd(TECH_PART_DRILL);
      break;
    case 3:
      tech_load_cmd(PAD_GROUP_TOP);
      break;
    case 4:
      tech_load_cmd(PAD_GROUP_BOTTOM);
      break;
    case 5:
      tech_load_cmd(PAD_GROUP_INNER);
      break;
    default:
      break;
  }
}

// ---- Select layers --------------------------------------------------------------------------

int CSelectLayersDlg::InnerBoxId(int k) {
  // The ids are not in one run: 1 to 21 map to 1561..1581, 22 to 1590, and 23 to 30 to 1582..1589.
  // All thirty are distinct and stay clear of IDC_BOTTOM (1591). Any other k gives 0, meaning no
  // box.
  if (k < 1 || k > 30) return 0;
  if (k <= 21) return 1560 + k;
  if (k == 22) return 1590;
  return 1582 + (k - 23);
}

// The bottom layer always uses the "Bottom" box, wherever the stack ends. With 4 layers, position
// 0 is Top, 1 and 2 are Inner 1 and Inner 2, and 3 is Bottom. Positions past the end step back by
// one to fill the gap, so 4 is Inner 3 and 31 is Inner 30.
int CSelectLayersDlg::BoxIdOfPosition(int position, int layers) {
  layers = std::clamp(layers, 2, 32);
  if (position < 0 || position > 31) return 0;
  if (position == 0) return IDC_TOP;
  if (position == layers - 1) return IDC_BOTTOM;
  if (position < layers - 1) return InnerBoxId(position);
  return InnerBoxId(position - 1);
}

CSelectLayersDlg::CSelectLayersDlg(QWidget* parent, uint32_t mask)
    : CDialogBase(IDD, "Select layers", parent), mask_(mask) {
  auto* grid = new QGridLayout;
  grid->addWidget(MakeCheck(IDC_TOP, "&Top layer"), 0, 0);
  constexpr int kRows = 10;
  // Fills the grid column by column, ten boxes to a column under the Top row: Inner 10 is in row
  // 10 of column 0 and Inner 11 in row 1 of column 1.
  for (int k = 1; k <= 30; ++k)
    grid->addWidget(MakeCheck(InnerBoxId(k), QString("Inner %1").arg(k)), 1 + (k - 1) % kRows,
                    (k - 1) / kRows);
  grid->addWidget(MakeCheck(IDC_BOTTOM, "&Bottom"), kRows + 1, 0);
  auto* none = MakeButton(IDC_DESELECT_ALL, "&Deselect all");
  auto* all = MakeButton(IDC_SELECT_ALL, "&Select all");
  OnButton(IDC_DESELECT_ALL, [this] { CheckAll(false); });
  OnButton(IDC_SELECT_ALL, [this] { CheckAll(true); });
  auto* layout = new QHBoxLayout(this);
  layout->addLayout(grid, 1);
  layout->addSpacing(12);
  auto* buttons = button_column({MakeButton(ID_OK, "OK", true), MakeButton(ID_CANCEL, "Cancel")});
  buttons->addWidget(all);
  buttons->addWidget(none);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

// A negative count_ means the design's own number of layers. The clamp holds for both sources, so
// SetLayerCount(1) still offers 2.
int CSelectLayersDlg::LayerCount() const {
  return std::clamp(count_ < 0 ? int{num_layers} : count_, 2, 32);
}

// With the design's own count the engine's mapping applies. With a count set by the caller that
// mapping could place the bottom layer elsewhere, so top and bottom are placed by hand and the
// inner layers go by their code.
int CSelectLayersDlg::PositionOf(int layer) const {
  if (count_ < 0) return layer_num_to_pos(layer);
  if (layer == LAYER_TOP) return 0;
  if (layer == LAYER_BOTTOM) return LayerCount() - 1;
  return layer_num_to_code(layer);
}

// The inverse of PositionOf, with the same split on count_. The two must be changed together, or
// OnOK would return other layers than OnInitDialog checked.
int CSelectLayersDlg::LayerAt(int position) const {
  if (count_ < 0) return layer_pos_to_num(position);
  if (position == 0) return LAYER_TOP;
  if (position == LayerCount() - 1) return LAYER_BOTTOM;
  return layer_code_to_num(position);
}

QCheckBox* CSelectLayersDlg::BoxOfPosition(int position) const {
  return Item<QCheckBox>(BoxIdOfPosition(position, LayerCount()));
}

void CSelectLayersDlg::OnInitDialog() {
  const int layers = LayerCount();
  // Goes through all 32 positions, not just those offered, so that boxes beyond the layer count
  // are cleared and disabled. Each position has its own box, so none is set twice.
  for (int pos = 0; pos < 32; ++pos) {
    if (QCheckBox* b = BoxOfPosition(pos)) {
      b->setChecked(false);
      b->setEnabled(pos < layers);
    }
  }
  for (int layer = 1; layer <= layers && layer <= 32; ++layer) {
    // Layer L is bit L-1, so a mask of 5 checks the boxes of layers 1 and 3. Bits above the layer
    // count are not looked at.
    if ((mask_ >> (layer - 1) & 1u) == 0) continue;
    if (QCheckBox* b = BoxOfPosition(PositionOf(layer))) b->setChecked(true);
  }
  CDialogBase::OnInitDialog();
}

void CSelectLayersDlg::CheckAll(bool on) {
  // Stops at the layer count, so "Select all" does not check the disabled boxes.
  for (int pos = 0; pos < LayerCount() && pos < 32; ++pos)
    if (QCheckBox* b = BoxOfPosition(pos)) b->setChecked(on);
}

void CSelectLayersDlg::OnOK() {
  if (!UpdateData(true)) return;
  // The mask is rebuilt from nothing, so bits of the old mask without a checked box are dropped.
  // Checking layers 1 and 4 gives 1 | 8 = 9, and checking none is accepted and gives 0.
  uint32_t mask = 0;
  for (int pos = 0; pos < LayerCount() && pos < 32; ++pos) {
    QCheckBox* b = BoxOfPosition(pos);
    if (!b || !b->isChecked()) continue;
    const int layer = LayerAt(pos);
    // Keeps the shift within 0..31; a layer number outside 1..32 has no bit in the mask and is
    // left out.
    if (layer >= 1 && layer <= 32) mask |= 1u << (layer - 1);
  }
  mask_ = mask;
  EndDialog(ID_OK);
}

// ---- Specify coordinate -----------------------------------------------------------------------

CSpecifyCoordDlg::CSpecifyCoordDlg(QWidget* parent)
    : CDialogBase(IDD, "Specify coordinate", parent) {
  edit_y_ = Named(new CDimensionEdit(this), IDC_Y);
  edit_x_ = Named(new CDimensionEdit(this), IDC_X);
  auto* spin_x = Named(new CSpinArrows(this), IDC_X_SPIN);
  auto* spin_y = Named(new CSpinArrows(this), IDC_Y_SPIN);
  for (QLineEdit* e : {edit_x_, edit_y_}) e->setMinimumWidth(chars_width(e, 12));
  auto* frame = new QGroupBox("Position", this);
  auto* form = new QFormLayout(frame);
  form->addRow(MakeLabel("&X:", edit_x_), dimension_field(edit_x_, spin_x));
  form->addRow(MakeLabel("&Y:", edit_y_), dimension_field(edit_y_, spin_y));
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(frame, 1);
  layout->addLayout(
      button_column({MakeButton(ID_OK, "OK", true), MakeButton(ID_CANCEL, "Cancel")}));
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

// Unlike the reference point dialog, this one does not reset x_ and y_, so values given through
// SetCoord beforehand are still there when it opens.
void CSpecifyCoordDlg::OnInitDialog() {
  edit_x_->AttachRange(IDC_X, IDC_X_SPIN, this, FE_CLASS_DIMENSION, -WORLD_LIMIT, WORLD_LIMIT);
  edit_y_->AttachRange(IDC_Y, IDC_Y_SPIN, this, FE_CLASS_DIMENSION, -WORLD_LIMIT, WORLD_LIMIT);
  CDialogBase::OnInitDialog();
}

// The members are all this dialog changes: it has no OnOK of its own and writes nothing to the
// engine, so the caller fetches the point with GetCoord.
void CSpecifyCoordDlg::DoDataExchange(CDataExchange& dx) {
  DDX_Dimension(dx, IDC_X, x_);
  DDX_Dimension(dx, IDC_Y, y_);
}
