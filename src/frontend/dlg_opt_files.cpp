/*
 * Lets the user choose the technology file names and switch between one class file and separate
 * files. OnInitDialog() copies tech_files into names_ and use_class_, and typing, Browse() and the
 * check box change just those copies. DoDataExchange() moves the copies to or from the widgets and
 * then sets the modified mark from Changed(). OnApply() checks the names and writes the copies
 * back. One row index, with 0 for the class file, selects the ids, label, name and setting.
 */
#include "frontend/dlg_opt_files.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "engine/db/design.h"
#include "engine/db/tech.h"
#include "frontend/qt_text.h"
#include "frontend/zb_settings.h"
#include "host/backend.h"
#include "host/prompts.h"

namespace {

constexpr int kEditIds[CParmTechFiles::kFiles] = {1959, 1002, 1003, 1004, 1005, 1006};
constexpr int kBrowseIds[CParmTechFiles::kFiles] = {1960, 1076, 1077, 1078, 1079, 1080};
// The null label marks row 0, where the check box takes the label's place.
constexpr const char* kLabels[CParmTechFiles::kFiles] = {
    nullptr,       "Pads layer top:", "Pads layer bottom:", "Pads inner layers:",
    "Drill data:", "Trace data:"};

// The order must match kEditIds, kBrowseIds and kLabels, or a name would be saved into another
// file's setting. The index is not checked, so callers stay within 0 to kFiles - 1.
std::string* setting(int i) {
  std::string* const s[CParmTechFiles::kFiles] = {&tech_files.class_file, &tech_files.pad_top,
                                                  &tech_files.pad_bottom, &tech_files.pad_inner,
                                                  &tech_files.drill,      &tech_files.trace};
  return s[i];
}

bool file_exists(const std::string& name) {
  const QFileInfo info(qt_from_path(name));
  return info.exists() && info.isFile();
}

}  // namespace

std::string file_missing_message(const std::string& path) {
  return "File '" + path + "' doesn't exist.";
}

int CParmTechFiles::EditId(int i) { return i >= 0 && i < kFiles ? kEditIds[i] : 0; }
int CParmTechFiles::BrowseId(int i) { return i >= 0 && i < kFiles ? kBrowseIds[i] : 0; }

CParmTechFiles::CParmTechFiles() : CPropertyPage(IDD, "Technology files") {
  auto* layout = new QVBoxLayout(this);
  auto* group = new QGroupBox("Technology files", this);
  auto* grid = new QGridLayout(group);
  QCheckBox* use_class = MakeCheck(IDC_USE_CLASS, "Class (All data):");
  // UpdateData(true) has to run first, because ClassRule() reads use_class_ and not the check box.
  connect(use_class, &QCheckBox::clicked, this, [this] {
    UpdateData(true);
    ClassRule();
  });
  for (int i = 0; i < kFiles; ++i) {
    QLineEdit* e = MakeEdit(kEditIds[i]);
    e->setMaxLength(static_cast<int>(kTechFileMax));
    e->setMinimumWidth(chars_width(e, 40));
    connect(e, &QLineEdit::textEdited, this, [this] { UpdateData(true); });
    QPushButton* b = MakeButton(kBrowseIds[i], "Browse...");
    OnButton(kBrowseIds[i], [this, i] { Browse(i); });
    if (kLabels[i])
      grid->addWidget(MakeLabel(kLabels[i], e), i, 0);
    else
      grid->addWidget(use_class, i, 0, Qt::AlignLeft);
    grid->addWidget(e, i, 1);
    grid->addWidget(b, i, 2);
  }
  layout->addWidget(group);
  layout->addStretch(1);
}

CParmTechFiles::~CParmTechFiles() = default;

bool CParmTechFiles::Changed() const {
  if (use_class_ != (tech_files.use_class_data ? 1 : 0)) return true;
  for (int i = 0; i < kFiles; ++i)
    if (names_[i] != *setting(i)) return true;
  return false;
}

void CParmTechFiles::DoDataExchange(CDataExchange& dx) {
  DDX_Check(dx, IDC_USE_CLASS, use_class_);
  for (int i = 0; i < kFiles; ++i) {
    DDX_Text(dx, kEditIds[i], names_[i]);
    DDV_MaxChars(dx, names_[i], static_cast<int>(kTechFileMax));
  }
  SetModified(Changed());
}

void CParmTechFiles::ClassRule() {
  const bool by_class = use_class_ != 0;
  for (int i = 0; i < kFiles; ++i) {
    // With the class switch on, row 0 is enabled and rows 1 to 5 are disabled; with it off, the
    // reverse holds.
    const bool on = (i == 0) == by_class;
    GetDlgItem(kEditIds[i])->setEnabled(on);
    GetDlgItem(kBrowseIds[i])->setEnabled(on);
  }
}

void CParmTechFiles::OnInitDialog() {
  use_class_ = tech_files.use_class_data ? 1 : 0;
  for (int i = 0; i < kFiles; ++i) names_[i] = *setting(i);
  ClassRule();
  UpdateData(false);
}

void CParmTechFiles::Browse(int i) {
  // Typed text is taken first, since the UpdateData(false) below rewrites the edits from names_.
  if (!UpdateData(true)) return;
  file_dialog_request r;
  r.title = "Select technology file ?";
  r.filter = "Technology files(*.tec)|*.tec|All files(*.*)|*.*||";
  r.default_ext = "tec";
  // A pcbs_folder of "/work/pcbs" gives "/work/pcbs/..", so the dialog is pointed at /work.
  r.folder = pcbs_folder.empty() ? std::string() : pcbs_folder + "/..";
  std::string path = names_[i];
  if (host_ui().file_dialog(r, path) != ID_OK) return;
  // A chosen path has not passed the edit's length limit, so it is tested before names_ changes.
  if (path.size() > kTechFileMax) {
    msgbox_warning(dlg_msg_max_chars(static_cast<int>(kTechFileMax)).c_str(), this);
    return;
  }
  names_[i] = path;
  UpdateData(false);
  SetModified(Changed());
}

bool CParmTechFiles::OnApply() {
  if (!UpdateData(true)) return false;
  if (Changed()) {
    // Every name is checked, taken or not; a blank one names no file.
    for (int i = 0; i < kFiles; ++i) {
      if (names_[i].empty() || file_exists(names_[i])) continue;
      msgbox_error(file_missing_message(names_[i]).c_str(), this);
      if (auto* e = Item<QLineEdit>(kEditIds[i])) {
        e->setFocus();
        e->selectAll();
      }
      return false;
    }
    // This point is reached after all names have passed, so a missing file leaves tech_files as it
    // was.
    tech_files.use_class_data = use_class_;
    for (int i = 0; i < kFiles; ++i) *setting(i) = names_[i];
  }
  return CPropertyPage::OnApply();
}
