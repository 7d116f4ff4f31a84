/*
 * Lets the user choose layer visibility, colours and drawing styles on two property pages. Each
 * page reads the engine's settings into arrays, and DoDataExchange moves these to and from the
 * controls. Changed compares the arrays with a snapshot, and OnApply writes them to the engine
 * when they differ. Fixed tables tie control ids, labels and engine settings together by position,
 * so table order, list order and array indices have to stay in step.
 */
#include "frontend/dlg_opt_display.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "engine/db/layers.h"
#include "engine/db/units.h"
#include "engine/disp/disp_state.h"
#include "frontend/dlg_color.h"
#include "frontend/qt_drawcontext.h"
#include "frontend/zb_settings.h"

// ---- Colors -------------------------------------------------------------------------------

namespace {

// One colour setting that does not belong to a layer row. Entry k of kItems belongs to swatch
// kItemFirst + k, so the table needs kSwatches - kItemFirst, that is 11, entries. A null get or
// set sends Read and Write to the background functions instead.
struct color_item {
  int id;
  const char* label;
  int (*get)();
  void (*set)(int);
};

// The drawing items after the 34 layer rows; the background (last) is an
// RGB value of its own, not a palette index.
const color_item kItems[] = {
    {1639, "Connected pads", pad_connected_color_get, pad_connected_color_set},
    {1638, "Unconnected pads", pad_unconnected_color_get, pad_unconnected_color_set},
    {1649, "Unconnected pads top", pad_unconnected_top_color_get, pad_unconnected_top_color_set},
    {1651, "Unconnected pads bottom", pad_unconnected_bottom_color_get,
     pad_unconnected_bottom_color_set},
    {1644, "Vias", via_color_get, via_color_set},
    {1636, "Drill", drill_color_get, drill_color_set},
    {1640, "Force vectors", force_vector_color_get, force_vector_color_set},
    {1642, "Marked", mark_color_get, mark_color_set},
    {1643, "Ratsnest", rats_nest_color_get, rats_nest_color_set},
    {1645, "Ghost color", ghost_color_get, ghost_color_set},
    {1646, "Background color", nullptr, nullptr},
};

// The silk rows have to be tested before the general case, or row 32 would be titled "Inner 31".
// Inner rows run from row 2, "Inner 1", to row 31, "Inner 30".
QString row_title(int row) {
  if (row == 0) return "Top layer";
  if (row == 1) return "Bottom";
  if (row == CPrefColor::kRowSilkTop) return "Silk Top";
  if (row == CPrefColor::kRowSilkBottom) return "Silk Bottom";
  return QString("Inner %1").arg(row - 1);
}

}  // namespace

// The ids do not follow the row order throughout, hence the separate ranges: swatch 15 gives 1593
// + 13 = 1606, 16 and 17 give 1608 and 1607, and 18 goes on with 1609. Item swatches take their id
// from kItems, so swatch 44 gives 1646. An index out of range gives 0.
int CPrefColor::SwatchId(int i) {
  if (i == 0) return 1592;
  if (i == 1) return 1623;
  if (i >= 2 && i <= 15) return 1593 + (i - 2);  // inner 1..14
  if (i == 16) return 1608;                      // inner 15
  if (i == 17) return 1607;                      // inner 16
  if (i >= 18 && i <= 31) return 1609 + (i - 18);
  if (i == kRowSilkTop) return 1634;
  if (i == kRowSilkBottom) return 1635;
  if (i >= kItemFirst && i < kSwatches) return kItems[i - kItemFirst].id;
  return 0;
}

// The ids break off and resume here too: row 22 gives 1561 + 20 = 1581, row 23 jumps to 1590, and
// rows 24 to 31 go back to 1582 to 1589.
int CPrefColor::CheckId(int row) {
  if (row == 0) return 1683;
  if (row == 1) return 1591;
  if (row >= 2 && row <= 22) return 1561 + (row - 2);  // inner 1..21
  if (row == 23) return 1590;                          // inner 22
  if (row >= 24 && row <= 31) return 1582 + (row - 24);
  if (row == kRowSilkTop) return 1219;
  if (row == kRowSilkBottom) return 1217;
  return 0;
}

// layer_stack_order starts with the first inner layer, so row 2 reads entry 0 and row 31 entry 29.
// The silk rows have no layer number here; Read and Write handle them through separate functions.
int CPrefColor::RowLayer(int row) {
  if (row == 0) return LAYER_TOP;
  if (row == 1) return LAYER_BOTTOM;
  if (row >= 2 && row < kLayerRows) return layer_stack_order[row - 2];
  return 0;
}

CPrefColor::CPrefColor() : CPropertyPage(IDD, "Colors") {
  auto* layout = new QVBoxLayout(this);
  auto* group = new QGroupBox("Color Settings", this);
  auto* grid = new QGridLayout(group);
  grid->setHorizontalSpacing(16);
  std::vector<int> ids;
  // Each swatch receives the complete id list as its group, so the list is built before the first
  // swatch is made.
  for (int i = 0; i < kSwatches; ++i) ids.push_back(SwatchId(i));
  auto make_swatch = [&](int i) {
    auto* s = Named(new CColorButton(group), SwatchId(i));
    s->SetMode(CColorButton::MODE_PALETTE);
    s->SetGroup(ids);
    s->SetOwner(this);
    // The two loops below fill each of the 45 entries, 34 rows and 11 items. DoDataExchange relies
    // on that and uses the pointers without a null test.
    swatches_[static_cast<size_t>(i)] = s;
    return s;
  };
  // The layer rows in three columns of twelve.
  for (int row = 0; row < kRows; ++row) {
    auto* cell = new QHBoxLayout;
    cell->setSpacing(4);
    cell->addWidget(make_swatch(row));
    QCheckBox* c = MakeCheck(CheckId(row), row_title(row));
    connect(c, &QCheckBox::clicked, this, [this] { UpdateData(true); });
    cell->addWidget(c);
    cell->addStretch(1);
    grid->addLayout(cell, row % 12, row / 12);
  }
  // The items in a fourth column.
  for (int k = 0; k < kSwatches - kItemFirst; ++k) {
    auto* cell = new QHBoxLayout;
    cell->setSpacing(4);
    cell->addWidget(make_swatch(kItemFirst + k));
    cell->addWidget(new QLabel(kItems[k].label, group));
    cell->addStretch(1);
    grid->addLayout(cell, k, 3);
  }
  layout->addWidget(group);
  layout->addWidget(new QLabel(
      "Pad highlight, Ratsnest, Service lines and Histograms use the same control !", this));
}

CPrefColor::~CPrefColor() = default;

CColorButton* CPrefColor::Swatch(int i) const {
  return i >= 0 && i < kSwatches ? swatches_[static_cast<size_t>(i)] : nullptr;
}

// Brings the engine's state into the arrays and ends by taking the snapshots, so Changed is false
// right afterwards.
void CPrefColor::Read() {
  visible_[kRowSilkTop] = silk_top_visible_get();
  visible_[kRowSilkBottom] = silk_bottom_visible_get();
  // Rows beyond the layer count keep their values.
  for (int row = 0; row < kLayerRows && row < layer_count(); ++row)
    visible_[static_cast<size_t>(row)] = layer_visible_get(RowLayer(row));
  const CColorTable table;
  // Colours are read for each of the 32 layer rows, also those beyond the layer count. The engine
  // keeps palette indices while the page works with RGB values, so the table translates between
  // them.
  for (int row = 0; row < kLayerRows; ++row)
    color_[static_cast<size_t>(row)] = table.GetColor(layer_color_get(RowLayer(row)));
  color_[kRowSilkTop] = table.GetColor(silk_top_color_get());
  color_[kRowSilkBottom] = table.GetColor(silk_bottom_color_get());
  for (int k = 0; k < kSwatches - kItemFirst; ++k)
    color_[static_cast<size_t>(kItemFirst + k)] =
        kItems[k].get ? table.GetColor(kItems[k].get()) : background_rgb_get();
  visible_snap_ = visible_;
  color_snap_ = color_;
}

// Mirrors Read: visibility goes to the layers the board has, colours to each of the 32 layer rows.
// FindNearest turns an RGB value back into a palette index, so a colour that is not in the palette
// is stored as its closest entry.
void CPrefColor::Write() {
  silk_top_visible_set(visible_[kRowSilkTop] ? 1 : 0);
  silk_bottom_visible_set(visible_[kRowSilkBottom] ? 1 : 0);
  for (int row = 0; row < kLayerRows && row < layer_count(); ++row)
    layer_visible_set(RowLayer(row), visible_[static_cast<size_t>(row)] ? 1 : 0);
  const CColorTable table;
  for (int row = 0; row < kLayerRows; ++row)
    layer_color_set(RowLayer(row), table.FindNearest(color_[static_cast<size_t>(row)]));
  silk_top_color_set(table.FindNearest(color_[kRowSilkTop]));
  silk_bottom_color_set(table.FindNearest(color_[kRowSilkBottom]));
  for (int k = 0; k < kSwatches - kItemFirst; ++k) {
    const rgb_t c = color_[static_cast<size_t>(kItemFirst + k)];
    if (kItems[k].set)
      kItems[k].set(table.FindNearest(c));
    else
      background_rgb_set(c);  // the view's surface follows through the colour listeners
  }
}

bool CPrefColor::Changed() const {
  for (int row = 0; row < kRows; ++row) {
    // Rows beyond the layer count are left out, as Write would not store their visibility. With 4
    // layers, rows 0 to 3 and the silk rows 32 and 33 are compared.
    const bool shown = row >= kLayerRows || row < layer_count();
    if (shown && visible_[static_cast<size_t>(row)] != visible_snap_[static_cast<size_t>(row)])
      return true;
  }
  return color_ != color_snap_;
}

// Swatches are exchanged by hand, check boxes through DDX_Check. Comparing at the end means that a
// box switched on and off again leaves the page unmodified.
void CPrefColor::DoDataExchange(CDataExchange& dx) {
  for (int i = 0; i < kSwatches; ++i) {
    CColorButton* s = swatches_[static_cast<size_t>(i)];
    if (dx.Saving())
      color_[static_cast<size_t>(i)] = s->GetColor();
    else
      s->SetColor(color_[static_cast<size_t>(i)]);
  }
  for (int row = 0; row < kRows; ++row)
    DDX_Check(dx, CheckId(row), visible_[static_cast<size_t>(row)]);
  SetModified(Changed());
}

void CPrefColor::OnInitDialog() {
  // Rows are ordered top, bottom, then inner layers, so on a 4-layer board rows 0 to 3 are enabled
  // and the other layer rows are greyed.
  for (int row = 0; row < kLayerRows; ++row)
    GetDlgItem(CheckId(row))->setEnabled(row < layer_count());
  // Read has to come before UpdateData(false), which shows whatever the arrays hold.
  Read();
  UpdateData(false);
}

// Works on the arrays, so a changed control counts once UpdateData(true) has run; the check boxes
// trigger that on each click. The new snapshot is the page's own values, not a read-back from the
// engine.
bool CPrefColor::OnApply() {
  if (Changed()) {
    Write();
    visible_snap_ = visible_;
    color_snap_ = color_;
    if (Sheet()) Sheet()->RedrawView();
  }
  return CPropertyPage::OnApply();
}

// ---- Draw modes ---------------------------------------------------------------------------

namespace {

// bit is a position in draw_modes, not a mask: Read shifts by it and Write builds 1u << bit. The
// index of a row in kModeRows is also its place in the value array after F_MODE0, and kShown
// refers to rows by that index.
struct mode_row {
  int id;
  int bit;
  const char* label;
};

// The OR/XOR lists in field order.
const mode_row kModeRows[CPrefDrawModes::kModes] = {
    {1657, DM_CLEARANCE, "Clearance"},
    {1687, DM_CMP_OUTLINE, "Component outline"},
    {1689, DM_CMP_PINS, "Component pins"},
    {1688, DM_CMP_TEXT, "Component text"},
    {1696, DM_FORCE_VECTORS, "Force Vectors"},
    {1659, DM_HISTOGRAM, "Histogram"},
    {1692, DM_PAD_HIGHLIGHT, "Pin highlight"},
    {1693, DM_RATSNEST, "Rats nest"},
    {1694, DM_SERVICE_LINES, "Service lines"},
    {1691, DM_TEXT, "Text"},
    {1690, DM_TRACE, "Traces"},
    {1695, DM_TEXT_MARKERS, "Text markers"},
    {1661, DM_POLYGONS, "Polygons"},
};

// The order the lists show on the page (as the labels read).
const int kShown[CPrefDrawModes::kModes] = {1, 3, 2, 10, 9, 6, 7, 8, 11, 4, 5, 0, 12};

// Indices into v_ and snap_. F_MODE0 is 6, and the 13 OR/XOR choices follow from there up to index
// 18. Another single value belongs before F_MODE0, and the 6 in kValues has to grow with it.
enum : int { F_FILLED, F_WYSIWYG, F_DRILL, F_PIN, F_POLY, F_PAN, F_MODE0 };

// The pan step list in the constructor has to show the same numbers in the same order, since the
// page exchanges the list index. The bound 9 in the two lookups below is the length of this table.
constexpr int kPanSteps[] = {2, 3, 4, 5, 6, 7, 8, 9, 10};

}  // namespace

int CPrefDrawModes::ModeId(int i) { return i >= 0 && i < kModes ? kModeRows[i].id : 0; }
// An index out of range gives -1 and not 0, because 0 is a possible bit position.
int CPrefDrawModes::ModeBit(int i) { return i >= 0 && i < kModes ? kModeRows[i].bit : -1; }

// Step 7 gives index 5. An unlisted step such as 12 is held as index 0, so if another change leads
// to Write, the engine's step becomes 2.
int CPrefDrawModes::PanStepIndex(int step) {
  for (int i = 0; i < 9; ++i)
    if (kPanSteps[i] == step) return i;
  return 0;
}

int CPrefDrawModes::PanStepOf(int index) { return index >= 0 && index < 9 ? kPanSteps[index] : 2; }

CPrefDrawModes::CPrefDrawModes() : CPropertyPage(IDD, "Draw Modes") {
  auto* layout = new QHBoxLayout(this);
  // The order of the items carries meaning: the index of an entry is the value stored. "XOR" is 0
  // and "OR" is 1, just like the bit in draw_modes.
  auto combo = [this](int id, std::initializer_list<const char*> items) {
    QComboBox* c = MakeCombo(id);
    for (const char* t : items) c->addItem(t);
    connect(c, &QComboBox::activated, this, [this] { UpdateData(true); });
    return c;
  };
  // Two groups of OR/XOR lists.
  for (int half = 0; half < 2; ++half) {
    auto* group = new QGroupBox("Draw OR/XOR", this);
    auto* form = new QGridLayout(group);
    // The first group takes positions 0 to 6 and the second 7 to 12.
    const int from = half == 0 ? 0 : 7, to = half == 0 ? 7 : kModes;
    for (int k = from; k < to; ++k) {
      // kShown turns the position on the page into a table row: position 0 shows row 1, "Component
      // outline". Changing the display order there leaves ids and bits paired.
      const mode_row& m = kModeRows[kShown[k]];
      QComboBox* c = combo(m.id, {"XOR", "OR"});
      form->addWidget(MakeLabel(m.label, c), k - from, 0);
      form->addWidget(c, k - from, 1);
    }
    form->setRowStretch(to - from, 1);
    layout->addWidget(group);
  }
  auto* group = new QGroupBox("Draw modes", this);
  auto* form = new QGridLayout(group);
  QCheckBox* filled = MakeCheck(IDC_FILLED_TRACES, "Filled traces");
  QCheckBox* wysiwyg = MakeCheck(IDC_WYSIWYG, "WYSIWIG text");
  for (QCheckBox* c : {filled, wysiwyg})
    connect(c, &QCheckBox::clicked, this, [this] { UpdateData(true); });
  form->addWidget(filled, 0, 0, 1, 2, Qt::AlignLeft);
  form->addWidget(wysiwyg, 1, 0, 1, 2, Qt::AlignLeft);
  QComboBox* drill = combo(IDC_DRILL_MARKS, {"None", "Cross", "Holes"});
  QComboBox* poly = combo(IDC_POLY_FILL, {"Minimized", "Real", "None"});
  QComboBox* pin = combo(IDC_PIN_MARKS, {"Square", "Cross"});
  QComboBox* pan = combo(IDC_PAN_STEP, {"2", "3", "4", "5", "6", "7", "8", "9", "10"});
  int r = 2;
  for (auto [label, c] : std::initializer_list<std::pair<const char*, QComboBox*>>{
           {"Drillmarks", drill}, {"Polygons", poly}, {"Pinmark", pin}, {"Panstep", pan}}) {
    form->addWidget(MakeLabel(label, c), r, 0);
    form->addWidget(c, r, 1);
    ++r;
  }
  form->setRowStretch(r, 1);
  layout->addWidget(group);
}

CPrefDrawModes::~CPrefDrawModes() = default;

void CPrefDrawModes::Read() {
  v_[F_FILLED] = filled_traces_get();
  // WYSIWYG text is bit 0 of this byte. Write changes that bit alone and keeps the other seven.
  v_[F_WYSIWYG] = disp_flags[2] & 1;
  v_[F_DRILL] = drill_mark_setting;
  v_[F_PIN] = pin_mark_style;
  v_[F_POLY] = poly_fill_style;
  // The step is held as a list index on the page; Write turns it back with PanStepOf.
  v_[F_PAN] = PanStepIndex(zb_shell().pan_step);
  for (int i = 0; i < kModes; ++i)
    v_[static_cast<size_t>(F_MODE0 + i)] = (draw_modes >> kModeRows[i].bit) & 1;
  snap_ = v_;
}

void CPrefDrawModes::Write() {
  filled_traces_set(v_[F_FILLED] ? 1 : 0);
  disp_flags[2] = static_cast<uint8_t>(v_[F_WYSIWYG] ? (disp_flags[2] | 1) : (disp_flags[2] & ~1));
  drill_mark_setting = v_[F_DRILL];
  pin_mark_style = v_[F_PIN];
  poly_fill_style = v_[F_POLY];
  zb_shell().pan_step = PanStepOf(v_[F_PAN]);
  for (int i = 0; i < kModes; ++i) {
    // Sets or clears one bit per table row, so bits of draw_modes that have no row here survive.
    // With draw_modes at 10 and bit 3 switched off, 10 & ~8 leaves 2.
    const uint32_t bit = 1u << kModeRows[i].bit;
    draw_modes = v_[static_cast<size_t>(F_MODE0 + i)] ? (draw_modes | bit) : (draw_modes & ~bit);
  }
}

bool CPrefDrawModes::Changed() const { return v_ != snap_; }

void CPrefDrawModes::DoDataExchange(CDataExchange& dx) {
  DDX_Check(dx, IDC_FILLED_TRACES, v_[F_FILLED]);
  DDX_Check(dx, IDC_WYSIWYG, v_[F_WYSIWYG]);
  // A style number the list does not show (nothing selected) stays as it is.
  auto list = [&dx](int id, int& value) {
    // Works on a copy, so that a failed selection does not reach the stored value. If the engine
    // holds 5 and the list has three entries, nothing is selected, and a negative index read back
    // leaves the 5 in place.
    int shown = value;
    DDX_CBIndex(dx, id, shown);
    if (dx.Saving() && shown >= 0) value = shown;
  };
  list(IDC_DRILL_MARKS, v_[F_DRILL]);
  list(IDC_PIN_MARKS, v_[F_PIN]);
  list(IDC_POLY_FILL, v_[F_POLY]);
  list(IDC_PAN_STEP, v_[F_PAN]);
  for (int i = 0; i < kModes; ++i) {
    int& v = v_[static_cast<size_t>(F_MODE0 + i)];
    int shown = v;
    DDX_CBIndex(dx, kModeRows[i].id, shown);
    // Brings the choice to exactly 0 or 1, the form in which Read delivers the bits, so the
    // comparison with the snapshot stays exact.
    if (dx.Saving() && shown >= 0) v = shown != 0 ? 1 : 0;
  }
  SetModified(Changed());
}

void CPrefDrawModes::OnInitDialog() {
  Read();
  UpdateData(false);
}

bool CPrefDrawModes::OnApply() {
  if (Changed()) {
    Write();
    // Taken after Write, so a second Apply without further edits writes nothing and causes no
    // redraw.
    snap_ = v_;
    if (Sheet()) Sheet()->RedrawView();
  }
  return CPropertyPage::OnApply();
}
