#include "frontend/dlg_options.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "frontend/dlg_opt_board.h"
#include "frontend/dlg_opt_display.h"
#include "frontend/dlg_opt_files.h"
#include "frontend/dlg_opt_pads.h"
#include "frontend/dlg_opt_paths.h"
#include "frontend/dlg_opt_rules.h"
#include "frontend/dlg_opt_sizes.h"
#include "frontend/dlg_opt_system.h"
#include "frontend/dlg_opt_traces.h"
#include "frontend/dlg_opt_view.h"
#include "frontend/qt_text.h"
#include "host/backend.h"

// ---- The page ----------------------------------------------------------------------------

CPropertyPage::CPropertyPage(int template_id, const char* title)
    : CDialogBase(template_id, title), title_(qt_from_latin1(title)) {
  // A page is a plain widget inside its tab, never a window of its own.
  setWindowFlags(Qt::Widget);
}

CPropertyPage::~CPropertyPage() = default;

void CPropertyPage::SetModified(bool modified) {
  if (modified_ == modified) return;
  modified_ = modified;
  emit modifiedChanged();
}

void CPropertyPage::InitPage() {
  if (initialized_) return;
  initialized_ = true;
  OnInitDialog();
}

bool CPropertyPage::OnApply() {
  SetModified(false);
  return true;
}

// ---- The sheet ---------------------------------------------------------------------------

namespace {
// A tab shows a single '&' where its title has one (Qt takes '&' as the
// mnemonic marker).
QString tab_text(const QString& title) {
  QString t = title;
  return t.replace("&", "&&");
}
}  // namespace

CMyPropSheet::CMyPropSheet(const char* title, QWidget* parent, int select_page)
    : CDialogBase(0, title, parent), start_page_(select_page) {
  setObjectName("property sheet");
  auto* layout = new QVBoxLayout(this);
  tabs_ = Named(new QTabWidget(this), IDC_TABS);
  // Every tab in sight: the sheet is as wide as its row of tabs.
  tabs_->setUsesScrollButtons(false);
  tabs_->setElideMode(Qt::ElideNone);
  layout->addWidget(tabs_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(MakeButton(ID_OK, "OK", true));
  buttons->addWidget(MakeButton(ID_CANCEL, "Cancel"));
  apply_ = MakeButton(ID_APPLY_NOW, "&Apply");
  apply_->setEnabled(false);
  buttons->addWidget(apply_);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) { OnTabChanged(index); });
  OnButton(ID_APPLY_NOW, [this] { Apply(); });
}

CMyPropSheet::~CMyPropSheet() { RemoveAllPages(); }

void CMyPropSheet::RemoveAllPages() {
  // The pages belong to their callers: the tabs must not delete them.
  switching_ = true;
  for (int i = tabs_->count() - 1; i >= 0; --i) {
    QWidget* w = tabs_->widget(i);
    tabs_->removeTab(i);
    if (w) w->setParent(nullptr);
  }
  for (const QPointer<CPropertyPage>& p : pages_)
    if (p) {
      disconnect(p, nullptr, this, nullptr);
      p->sheet_ = nullptr;
    }
  pages_.clear();
  enabled_.clear();
  switching_ = false;
  current_ = -1;
}

void CMyPropSheet::AddPage(CPropertyPage* page, bool enabled) {
  page->sheet_ = this;
  pages_.push_back(page);
  enabled_.push_back(enabled);
  switching_ = true;
  const int index = tabs_->addTab(page, tab_text(page->Title()));
  tabs_->setTabEnabled(index, enabled);
  switching_ = false;
  connect(page, &CPropertyPage::modifiedChanged, this, [this] { UpdateApply(); });
}

CPropertyPage* CMyPropSheet::GetPage(int index) const {
  if (index < 0 || index >= GetPageCount()) return nullptr;
  return pages_[static_cast<size_t>(index)];
}

CPropertyPage* CMyPropSheet::GetActivePage() const { return GetPage(current_); }

int CMyPropSheet::GetActiveIndex() const { return current_; }

bool CMyPropSheet::PageEnabled(int index) const {
  return index >= 0 && index < GetPageCount() && enabled_[static_cast<size_t>(index)];
}

bool CMyPropSheet::SetActivePage(int index) {
  if (index < 0 || index >= GetPageCount()) return false;
  const bool switched = index != current_;
  if (switched) {
    if (CPropertyPage* old = GetActivePage(); old && old->Initialized() && !old->OnKillActive())
      return false;
    current_ = index;
    switching_ = true;
    tabs_->setCurrentIndex(index);
    switching_ = false;
  }
  if (CPropertyPage* p = GetPage(index)) {
    if (!p->Initialized())
      p->InitPage();
    else if (switched)
      p->OnSetActive();
  }
  return true;
}

void CMyPropSheet::OnTabChanged(int index) {
  if (switching_ || index == current_) return;
  // A page went away under the sheet: nothing is switched any more.
  for (const QPointer<CPropertyPage>& p : pages_)
    if (!p) return;
  const int back = current_;
  if (!SetActivePage(index)) {
    // The page left refused its values: it stays the active one.
    switching_ = true;
    tabs_->setCurrentIndex(back);
    switching_ = false;
  }
}

void CMyPropSheet::OnInitDialog() {
  // Every showing reads the engine again.
  for (CPropertyPage* p : pages_) {
    if (!p) continue;
    p->initialized_ = false;
    p->SetModified(false);
  }
  current_ = -1;
  int start = start_page_;
  if (start < 0 || start >= GetPageCount()) start = 0;
  SetActivePage(start);
  UpdateApply();
}

int CMyPropSheet::DoModal() {
  const int r = CDialogBase::DoModal();
  start_page_ = current_;
  return r;
}

bool CMyPropSheet::ApplyEnabled() const { return apply_->isEnabled(); }

void CMyPropSheet::UpdateApply() {
  bool any = false;
  for (CPropertyPage* p : pages_) any = any || (p && p->IsModified());
  apply_->setEnabled(any);
}

bool CMyPropSheet::ApplyAll() {
  if (CPropertyPage* active = GetActivePage(); active && !active->OnKillActive()) return false;
  for (int i = 0; i < GetPageCount(); ++i) {
    CPropertyPage* p = GetPage(i);
    if (!p || !p->Initialized()) continue;
    if (!p->OnApply()) {
      SetActivePage(i);
      return false;
    }
  }
  UpdateApply();
  return true;
}

bool CMyPropSheet::Apply() { return ApplyAll(); }

void CMyPropSheet::OnOK() {
  if (ApplyAll()) EndDialog(ID_OK);
}

void CMyPropSheet::OnCancel() { EndDialog(ID_CANCEL); }

void CMyPropSheet::RedrawView() const {
  if (redraw_) {
    redraw_();
    return;
  }
  host_hooks().view_redraw();
}

// ---- The Options sheet ------------------------------------------------------------------

const char* options_page_title(int index) {
  static const char* const titles[OPT_PAGE_COUNT] = {
      "Rule level",       "View Items",  "Traces & Vias", "Block",          "Colors",
      "Draw Modes",       "Libraries",   "Files & paths", "Board settings", "System settings",
      "Technology files", "Trace sizes", "Pad sizes",     "Via sizes"};
  return index >= 0 && index < OPT_PAGE_COUNT ? titles[index] : "";
}

int options_start_page(int requested) {
  return requested >= 1 && requested < OPT_PAGE_COUNT ? requested : 0;
}

std::vector<std::unique_ptr<CPropertyPage>> options_pages_make(int start_page, int code,
                                                               std::vector<bool>* enabled) {
  std::vector<std::unique_ptr<CPropertyPage>> pages;
  enabled->clear();
  for (int i = 0; i < OPT_PAGE_COUNT; ++i) {
    std::unique_ptr<CPropertyPage> p;
    switch (i) {
      case OPT_PAGE_RULE_LEVEL:
        p = std::make_unique<CRuleLevelPage>();
        break;
      case OPT_PAGE_VIEW_ITEMS:
        p = std::make_unique<CVisualGrid>();
        break;
      case OPT_PAGE_TRACE_SIZES:
        p = std::make_unique<CParmTraceSizes>();
        break;
      case OPT_PAGE_TRACES_VIAS:
        p = std::make_unique<CViaPage>();
        break;
      case OPT_PAGE_PAD_SIZES:
      case OPT_PAGE_VIA_SIZES: {
        const bool vias = i == OPT_PAGE_VIA_SIZES;
        auto sizes = std::make_unique<CPadProperty>(vias ? CPadProperty::FLAVOUR_VIAS
                                                         : CPadProperty::FLAVOUR_PADS);
        // The preselected code goes to its own page only.
        if (code >= 0 && start_page == i) sizes->SetCodeIndex(code);
        p = std::move(sizes);
        break;
      }
      case OPT_PAGE_SYSTEM_SETTINGS:
        p = std::make_unique<CParmSystemSettings>();
        break;
      case OPT_PAGE_TECH_FILES:
        p = std::make_unique<CParmTechFiles>();
        break;
      case OPT_PAGE_BLOCK:
        p = std::make_unique<CBlckLayer>();
        break;
      case OPT_PAGE_COLORS:
        p = std::make_unique<CPrefColor>();
        break;
      case OPT_PAGE_DRAW_MODES:
        p = std::make_unique<CPrefDrawModes>();
        break;
      case OPT_PAGE_LIBRARIES:
        p = std::make_unique<CPrefLibraries>();
        break;
      case OPT_PAGE_FILES_PATHS:
        p = std::make_unique<CPrefFilePaths>();
        break;
      case OPT_PAGE_BOARD_SETTINGS:
        p = std::make_unique<CParmBoardSettings>();
        break;
      default:
        break;
    }
    enabled->push_back(p != nullptr);
    // A page not available yet: its title on a greyed tab.
    if (!p) p = std::make_unique<CPropertyPage>(0, options_page_title(i));
    pages.push_back(std::move(p));
  }
  return pages;
}

int options_sheet_show(QWidget* parent, int requested_page, int code, int* last_page,
                       std::function<void()> redraw) {
  const int start = options_start_page(requested_page);
  // A preselected code counts only for the pad and via size pages.
  if (start != OPT_PAGE_PAD_SIZES && start != OPT_PAGE_VIA_SIZES) code = -1;
  CMyPropSheet sheet(kOptionsSheetTitle, parent);
  std::vector<bool> enabled;
  std::vector<std::unique_ptr<CPropertyPage>> pages = options_pages_make(start, code, &enabled);
  for (size_t i = 0; i < pages.size(); ++i) sheet.AddPage(pages[i].get(), enabled[i]);
  sheet.SetStartPage(start);
  if (redraw) sheet.SetRedraw(std::move(redraw));
  const int r = sheet.DoModal();
  if (r == ID_OK && last_page) *last_page = sheet.StartPage();
  // The pages go before the sheet, the last one first.
  sheet.RemoveAllPages();
  while (!pages.empty()) pages.pop_back();
  return r;
}
