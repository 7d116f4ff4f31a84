/*
 * Builds the two pages of the router's settings sheet, fills them from the engine's getters when
 * they open and sends edits back through its setters on apply. Whether anything changed is worked
 * out afresh against the engine each time; no copy of the opening values is kept. The layer page
 * compares its widgets directly, while the options page compares member fields, so there
 * UpdateData(true) has to run before Changed gives a current answer. The function at the end holds
 * the sheet and both pages on its stack for one modal run.
 */
#include "frontend/dlg_autoroute.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include "engine/db/layers.h"
#include "engine/db/nets.h"
#include "engine/db/router_opts.h"
#include "engine/ui/engine_dialogs.h"

// ---- Layer Direction ----------------------------------------------------------------------

namespace {

// Indexed by row, in step with the two tables below. The ids don't rise evenly: row 23 (Inner 22)
// has 1590 between 1581 and 1582, so an id can't be computed from the row.
constexpr int kCheckIds[CAutoRouteLayerSetup::kRows] = {
    1683, 1591, 1561, 1562, 1563, 1564, 1565, 1566, 1567, 1568, 1569, 1570, 1571, 1572, 1573, 1574,
    1575, 1576, 1577, 1578, 1579, 1580, 1581, 1590, 1582, 1583, 1584, 1585, 1586, 1587, 1588, 1589};
// Irregular as well: row 11 (Inner 10) has 1341, and row 12 goes on with 1331.
constexpr int kListIds[CAutoRouteLayerSetup::kRows] = {
    1286, 1318, 1322, 1323, 1324, 1325, 1326, 1327, 1328, 1329, 1330, 1341, 1331, 1332, 1333, 1334,
    1335, 1336, 1337, 1338, 1339, 1340, 1342, 1343, 1344, 1345, 1346, 1347, 1348, 1349, 1350, 1351};
constexpr const char* kRowLabels[CAutoRouteLayerSetup::kRows] = {
    "Top layer", "Bottom",   "Inner 1",  "Inner 2",  "Inner 3",  "Inner 4",  "Inner 5",
    "Inner 6",   "Inner 7",  "Inner 8",  "Inner 9",  "Inner 10", "Inner 11", "Inner 12",
    "Inner 13",  "Inner 14", "Inner 15", "Inner 16", "Inner 17", "Inner 18", "Inner 19",
    "Inner 20",  "Inner 21", "Inner 22", "Inner 23", "Inner 24", "Inner 25", "Inner 26",
    "Inner 27",  "Inner 28", "Inner 29", "Inner 30"};
// One past the last index of the direction list (0..3), so a single number can carry both the tick
// and the direction.
constexpr int kNotRouted = 4;
constexpr int kRowsPerColumn = 16;

// The engine's direction of the layer a row edits: 0..3, 4 not routed, -1
// no such layer.
int engine_direction(int row) {
  const int r = CAutoRouteLayerSetup::EngineRow(row);
  return r < 0 ? -1 : layer_route_dir_get(r, nullptr, 0);
}

}  // namespace

int CAutoRouteLayerSetup::CheckId(int row) { return row >= 0 && row < kRows ? kCheckIds[row] : 0; }
int CAutoRouteLayerSetup::ListId(int row) { return row >= 0 && row < kRows ? kListIds[row] : 0; }
const char* CAutoRouteLayerSetup::RowLabel(int row) {
  return row >= 0 && row < kRows ? kRowLabels[row] : "";
}

// Goes through the layer code, because row order is not engine order: the bottom layer is row 1
// here whatever its number is. Row 5, for example, asks for code 4, the fourth inner layer. A
// number below 1 means the board has no such layer.
int CAutoRouteLayerSetup::EngineRow(int row) {
  if (row < 0 || row >= kRows) return -1;
  // Row 0 the top layer (code -1), row 1 the bottom (-2), row k + 1 the
  // k-th inner layer from the top (code k).
  const int code = row == 0 ? -1 : row == 1 ? -2 : row - 1;
  const int number = layer_code_to_num(code);
  return number >= 1 ? number - 1 : -1;
}

// The controls are only created here; their states are set in OnInitDialog.
CAutoRouteLayerSetup::CAutoRouteLayerSetup() : CPropertyPage(IDD, "Layer Direction") {
  auto* layout = new QVBoxLayout(this);
  auto* grid = new QGridLayout();
  grid->setHorizontalSpacing(12);
  for (int row = 0; row < kRows; ++row) {
    checks_[row] = MakeCheck(kCheckIds[row], kRowLabels[row]);
    lists_[row] = MakeCombo(kListIds[row]);
    lists_[row]->addItems({"Horizontal", "Vertical", "North East", "South East"});
    lists_[row]->setMinimumWidth(chars_width(lists_[row], 12));
    // Each block of 16 rows takes two grid columns, box and list. Row 17 gives column 2 and grid
    // row 1, with its list in column 3.
    const int column = (row / kRowsPerColumn) * 2;
    grid->addWidget(checks_[row], row % kRowsPerColumn, column, Qt::AlignLeft);
    grid->addWidget(lists_[row], row % kRowsPerColumn, column + 1);
    // clicked, like activated below, is sent for user actions only, so filling the page in
    // OnInitDialog doesn't mark it as modified. The row is captured by value since the loop
    // variable is gone when the handler runs.
    connect(checks_[row], &QCheckBox::clicked, this, [this, row] {
      UpdateData(true);
      // Only the enabled state follows the box. The list keeps its index, so clearing and ticking
      // a box again brings back the direction shown before.
      lists_[row]->setEnabled(checks_[row]->isChecked());
      SetModified(Changed());
    });
    connect(lists_[row], qOverload<int>(&QComboBox::activated), this, [this] {
      UpdateData(true);
      SetModified(Changed());
    });
  }
  layout->addLayout(grid);
  layout->addStretch(1);
}

CAutoRouteLayerSetup::~CAutoRouteLayerSetup() = default;

void CAutoRouteLayerSetup::OnInitDialog() {
  for (int row = 0; row < kRows; ++row) {
    const int dir = engine_direction(row);
    QCheckBox* box = checks_[row];
    QComboBox* list = lists_[row];
    // No such layer on this board: the row stays visible but can't be edited, and Changed and
    // OnApply pass over it.
    if (dir < 0) {
      box->setEnabled(false);
      box->setChecked(false);
      list->setEnabled(false);
      list->setCurrentIndex(0);
    } else if (dir >= kNotRouted) {
      // A layer left out of routing keeps a usable box. Its list rests on index 0, so ticking the
      // box without picking a direction means Horizontal.
      box->setEnabled(true);
      box->setChecked(false);
      list->setEnabled(false);
      list->setCurrentIndex(0);
    } else {
      box->setEnabled(true);
      box->setChecked(true);
      list->setEnabled(true);
      list->setCurrentIndex(dir);
    }
  }
  UpdateData(false);
}

int CAutoRouteLayerSetup::PageValue(int row) const {
  if (!checks_[row]->isChecked()) return kNotRouted;
  const int index = lists_[row]->currentIndex();
  // A list without a selection reports -1, which is turned into 0 so that no negative direction
  // reaches the engine.
  return index < 0 ? 0 : index;
}

bool CAutoRouteLayerSetup::Changed() const {
  for (int row = 0; row < kRows; ++row) {
    const int dir = engine_direction(row);
    // The dir >= 0 test matters: an absent layer has a clear box, so PageValue gives 4 against the
    // engine's -1, and without the test the page would count as changed on any board lacking some
    // layer.
    if (dir >= 0 && PageValue(row) != dir) return true;
  }
  return false;
}

bool CAutoRouteLayerSetup::OnApply() {
  if (Changed()) {
    for (int row = 0; row < kRows; ++row) {
      const int r = EngineRow(row);
      // Once one row differs, the rows of all existing layers are written, including those whose
      // value is the same.
      if (r >= 0 && engine_direction(row) >= 0) layer_route_dir_set(r, PageValue(row));
    }
    // Reported once after the loop rather than per layer, and not at all when nothing differed.
    design_changed(0);
  }
  return CPropertyPage::OnApply();
}

// ---- Options ------------------------------------------------------------------------------

int CAutoRouteOptions::MethodIndex(char letter) {
  switch (letter) {
    case 'O':
      return 0;
    case 'A':
      return 1;
    case 'N':
      return 2;
    default:
      // The cast to unsigned char keeps letters above 127 from turning negative. 'X', for
      // instance, becomes 88, outside the button indexes 0..2.
      return static_cast<unsigned char>(letter);
  }
}

char CAutoRouteOptions::MethodLetter(int index, char current) {
  switch (index) {
    case 0:
      return 'O';
    case 1:
      return 'A';
    case 2:
      return 'N';
    default:
      return current;
  }
}

CAutoRouteOptions::CAutoRouteOptions() : CPropertyPage(IDD, "Options") {
  auto* layout = new QVBoxLayout(this);
  auto* outer = new QGroupBox("Autorouter options", this);
  auto* grid = new QGridLayout(outer);
  // Changed looks at the fields, so they are loaded from the controls first.
  const auto changed = [this] {
    UpdateData(true);
    SetModified(Changed());
  };

  auto* method = new QGroupBox("Routing Method", outer);
  auto* m = new QVBoxLayout(method);
  // The order of the buttons has to match MethodIndex and MethodLetter: first 'O', then 'A', then
  // 'N'.
  for (QRadioButton* r : MakeRadioGroup({{IDC_ORTHOGONAL, "Orthogonal"},
                                         {IDC_ALL_DIRECTION, "All Direction"},
                                         {IDC_VIA_REDUCTION, "Via reduction"}})) {
    m->addWidget(r, 0, Qt::AlignLeft);
    connect(r, &QRadioButton::clicked, this, changed);
  }
  m->addStretch(1);

  auto* sort = new QGroupBox("Wire Sort", outer);
  auto* s = new QVBoxLayout(sort);
  // Short first is index 0 and long first index 1, the same 0 and 1 that wire_sort_ takes from the
  // long-first switch.
  for (QRadioButton* r : MakeRadioGroup({{IDC_SHORT_FIRST, "Short connections first"},
                                         {IDC_LONG_FIRST, "Long connections first"}})) {
    s->addWidget(r, 0, Qt::AlignLeft);
    connect(r, &QRadioButton::clicked, this, changed);
  }
  s->addStretch(1);

  auto* vias = new QGroupBox("Vias", outer);
  auto* v = new QVBoxLayout(vias);
  for (auto [id, text] :
       {std::pair{IDC_NO_VIAS, "No vias"}, std::pair{IDC_REDUCE, "Reduce after initial"}}) {
    QCheckBox* c = MakeCheck(id, text);
    v->addWidget(c, 0, Qt::AlignLeft);
    connect(c, &QCheckBox::clicked, this, changed);
  }
  v->addStretch(1);

  auto* options = new QGroupBox("Options", outer);
  auto* o = new QGridLayout(options);
  QCheckBox* shift = MakeCheck(IDC_ALLOW_SHIFT, "Allow shift");
  QCheckBox* hugging = MakeCheck(IDC_HUGGING, "Hugging (1/40 \" Only)");
  for (QCheckBox* c : {shift, hugging}) connect(c, &QCheckBox::clicked, this, changed);
  QLineEdit* backup = MakeEdit(IDC_BACKUP_TIME);
  backup->setMaximumWidth(chars_width(backup, 8));
  // Typing may pass through texts that are no number yet: a change is
  // counted, the value is checked when the page is left or applied.
  connect(backup, &QLineEdit::textEdited, this, [this] { SetModified(true); });
  o->addWidget(shift, 0, 0, 1, 2, Qt::AlignLeft);
  o->addWidget(hugging, 1, 0, 1, 2, Qt::AlignLeft);
  o->addWidget(MakeLabel("Backup time", backup), 2, 0);
  o->addWidget(backup, 2, 1, Qt::AlignLeft);
  o->setRowStretch(3, 1);

  grid->addWidget(method, 0, 0);
  grid->addWidget(sort, 0, 1);
  grid->addWidget(vias, 1, 0);
  grid->addWidget(options, 1, 1);
  layout->addWidget(outer);
  layout->addStretch(1);
}

CAutoRouteOptions::~CAutoRouteOptions() = default;

void CAutoRouteOptions::OnInitDialog() {
  method_ = MethodIndex(route_method_get());
  // Switches are reduced to 0 or 1 on reading. Changed reduces them the same way, so a stored 2
  // shows as set and doesn't count as a difference.
  wire_sort_ = router_long_first_get() > 0 ? 1 : 0;
  shift_ = router_shift_get() > 0 ? 1 : 0;
  hugging_ = router_hugging_get() > 0 ? 1 : 0;
  no_vias_ = router_no_vias_get() > 0 ? 1 : 0;
  reduce_ = router_reduce_get() > 0 ? 1 : 0;
  backup_time_ = router_backup_time_get();
  UpdateData(false);
}

void CAutoRouteOptions::DoDataExchange(CDataExchange& dx) {
  // A method letter the page has no button for selects none; reading the
  // buttons back then keeps it unless the user picked one.
  int method = method_;
  DDX_Radio(dx, IDC_ORTHOGONAL, method);
  // With method_ at 88 and no button down, saving leaves 88 in place; Changed then compares 88
  // with 88 and sees no edit.
  if (!dx.Saving() || (method >= 0 && method <= 2)) method_ = method;
  DDX_Radio(dx, IDC_SHORT_FIRST, wire_sort_);
  DDX_Check(dx, IDC_ALLOW_SHIFT, shift_);
  DDX_Check(dx, IDC_HUGGING, hugging_);
  DDX_Check(dx, IDC_NO_VIAS, no_vias_);
  DDX_Check(dx, IDC_REDUCE, reduce_);
  DDX_Text(dx, IDC_BACKUP_TIME, backup_time_);
}

bool CAutoRouteOptions::Changed() const {
  return method_ != MethodIndex(route_method_get()) ||
         wire_sort_ != (router_long_first_get() > 0 ? 1 : 0) ||
         shift_ != (router_shift_get() > 0 ? 1 : 0) ||
         hugging_ != (router_hugging_get() > 0 ? 1 : 0) ||
         no_vias_ != (router_no_vias_get() > 0 ? 1 : 0) ||
         reduce_ != (router_reduce_get() > 0 ? 1 : 0) || backup_time_ != router_backup_time_get();
}

// Returning false when the controls can't be read holds the user on this page. Otherwise the
// modified mark, which typing in the backup field sets unconditionally, is corrected: a value
// typed back to the engine's own clears it again.
bool CAutoRouteOptions::OnKillActive() {
  if (!UpdateData(true)) return false;
  SetModified(Changed());
  return true;
}

bool CAutoRouteOptions::OnApply() {
  // The fields are read again here, so the apply doesn't depend on OnKillActive having run; on
  // failure nothing has been written yet.
  if (!UpdateData(true)) return false;
  if (Changed()) {
    // The engine's present letter goes in as the fallback, so a method without a button is written
    // back as it was.
    route_method_set(MethodLetter(method_, route_method_get()));
    router_shift_set(shift_);
    router_reduce_set(reduce_);
    router_no_vias_set(no_vias_);
    router_hugging_set(hugging_);
    router_long_first_set(wire_sort_);
    router_backup_time_set(backup_time_);
    design_changed(0);
  }
  return CPropertyPage::OnApply();
}

// ---- The sheet ----------------------------------------------------------------------------

int router_options_sheet_show(QWidget* parent, int* last_page) {
  CMyPropSheet sheet(kRouterSheetTitle, parent);
  CAutoRouteLayerSetup layers;
  CAutoRouteOptions options;
  // The order of adding must follow router_page, since the start page is given by index.
  sheet.AddPage(&layers);
  sheet.AddPage(&options);
  const int start = last_page ? *last_page : 0;
  // A remembered index of 2 or -1 opens page 0, as does a null last_page.
  sheet.SetStartPage(start >= 0 && start < ROUTER_PAGE_COUNT ? start : 0);
  const int r = sheet.DoModal();
  if (r == ID_OK && last_page) *last_page = sheet.StartPage();
  // The pages are declared after the sheet and so are destroyed before it; they are taken out
  // first so that the sheet doesn't hold on to destroyed pages.
  sheet.RemoveAllPages();
  return r;
}
