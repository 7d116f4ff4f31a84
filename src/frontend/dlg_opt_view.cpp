#include "frontend/dlg_opt_view.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QVBoxLayout>

#include "engine/db/tech.h"
#include "engine/db/units.h"
#include "engine/disp/disp_state.h"
#include "engine/edit/component_edit.h"

namespace {

// Where a field lives in the engine: a bit of the display flags, or one of
// the options with accessors of their own.
enum class source { bit, rats, highlight, numeric, service };

struct item {
  int id;
  const char* title;
  source from;
  int byte;
  int bit;
};

const item kViewItems[CVisualGrid::kItems] = {
    {1214, "Board Outline", source::bit, 0, 0},
    {1314, "Visual Clearance", source::bit, 2, 1},
    {1251, "Component Pins", source::bit, 0, 1},
    {1304, "Connectivity error", source::bit, 1, 6},
    {1307, "DRC Error", source::bit, 1, 7},
    {1285, "Force vectors", source::bit, 1, 1},
    {1227, "Visual grid", source::bit, 1, 0},
    {1290, "Histograms", source::bit, 1, 2},
    {1295, "Pin 1 Mark", source::bit, 1, 3},
    {1317, "Ratsnest", source::rats, 0, 0},
    {1279, "Always show SMD", source::bit, 2, 2},
    {1266, "Text", source::bit, 0, 5},
    {1275, "All unrouted pins", source::bit, 0, 7},
    {1257, "Component Value", source::bit, 0, 4},
    {1270, "Vias", source::bit, 0, 6},
    {1261, "Component Outline", source::bit, 0, 2},
    {1254, "Component Reference designator", source::bit, 0, 3},
    {1650, "Highlight pins", source::highlight, 0, 0},
    {1281, "Numeric cursor", source::numeric, 0, 0},
    {1781, "Service lines", source::service, 0, 0},
};

// The groups of the page and the fields in each.
const struct {
  const char* title;
  std::initializer_list<int> fields;
} kGroups[] = {
    {"Visual", {0, 1, 6, 5, 7}},
    {"Placement", {9, 17, 19, 18}},
    {"General", {11, 14, 12, 10}},
    {"Components", {15, 16, 13, 2, 8}},
    {"Errors", {3, 4}},
};

}  // namespace

int CVisualGrid::ItemId(int i) { return i >= 0 && i < kItems ? kViewItems[i].id : 0; }
const char* CVisualGrid::ItemTitle(int i) {
  return i >= 0 && i < kItems ? kViewItems[i].title : "";
}

CVisualGrid::CVisualGrid() : CPropertyPage(IDD, "View Items") {
  auto* grid = new QGridLayout(this);
  int g = 0;
  for (const auto& group : kGroups) {
    auto* box = new QGroupBox(group.title, this);
    auto* col = new QVBoxLayout(box);
    for (int f : group.fields) {
      QCheckBox* c = MakeCheck(kViewItems[f].id, kViewItems[f].title);
      col->addWidget(c, 0, Qt::AlignLeft);
      connect(c, &QCheckBox::clicked, this, [this, f] {
        UpdateData(true);
        if (f == kFieldComponentOutline) OutlineRule();
      });
    }
    col->addStretch(1);
    grid->addWidget(box, g / 3, g % 3);
    ++g;
  }
}

CVisualGrid::~CVisualGrid() = default;

void CVisualGrid::Read() {
  for (int i = 0; i < kItems; ++i) {
    const item& it = kViewItems[i];
    int v = 0;
    switch (it.from) {
      case source::bit:
        v = (disp_flags[it.byte] >> it.bit) & 1;
        break;
      case source::rats:
        v = move_rats_get();
        break;
      case source::highlight:
        v = highlight_pins_get();
        break;
      case source::numeric:
        v = numeric_cursor_get();
        break;
      case source::service:
        v = service_lines_get();
        break;
    }
    v_[static_cast<size_t>(i)] = v != 0 ? 1 : 0;
  }
  snap_ = v_;
}

void CVisualGrid::Write() {
  for (int i = 0; i < kItems; ++i) {
    const item& it = kViewItems[i];
    if (it.from != source::bit) continue;
    uint8_t& b = disp_flags[it.byte];
    b = static_cast<uint8_t>(v_[static_cast<size_t>(i)] ? (b | (1u << it.bit))
                                                        : (b & ~(1u << it.bit)));
  }
  auto value = [this](source s) {
    for (int i = 0; i < kItems; ++i)
      if (kViewItems[i].from == s) return v_[static_cast<size_t>(i)];
    return 0;
  };
  move_rats_set(value(source::rats));
  highlight_pins_set(value(source::highlight));
  service_lines_set(value(source::service));
  numeric_cursor_set(value(source::numeric));
}

bool CVisualGrid::Changed() const { return v_ != snap_; }

void CVisualGrid::OutlineRule() {
  const bool on = v_[kFieldComponentOutline] != 0;
  GetDlgItem(IDC_COMPONENT_VALUE)->setEnabled(on);
  GetDlgItem(IDC_COMPONENT_REFDES)->setEnabled(on);
}

void CVisualGrid::DoDataExchange(CDataExchange& dx) {
  for (int i = 0; i < kItems; ++i) DDX_Check(dx, kViewItems[i].id, v_[static_cast<size_t>(i)]);
  SetModified(Changed());
}

void CVisualGrid::OnInitDialog() {
  Read();
  OutlineRule();
  UpdateData(false);
}

bool CVisualGrid::OnApply() {
  if (Changed()) {
    Write();
    snap_ = v_;
    if (Sheet()) Sheet()->RedrawView();
  }
  return CPropertyPage::OnApply();
}
