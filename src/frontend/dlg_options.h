// The program's tabbed property sheets: the page base, the sheet, and the
// "Options" sheet of fourteen pages that the main frame shows.
//
// A page (CPropertyPage) is a dialog of the framework shown inside one tab of
// the sheet. It is filled (OnInitDialog: read the engine, load the controls)
// the first time its tab becomes the active one, so a sheet opened at one
// page never reads or writes the others. Leaving a page (another tab, OK,
// Apply) reads and checks its controls first (OnKillActive); a check that
// fails keeps the page active and the sheet open. OK and Apply then run the
// OnApply of every page that was filled, in tab order; a page that refuses
// becomes the active one and the sheet stays open. A page marks itself
// modified (SetModified) while a control differs from the engine; the
// sheet's Apply button is enabled while any page is modified.
//
// The sheet (CMyPropSheet) opens at its start page and, after it closed,
// holds the index of the page active at that moment (also after Cancel: the
// caller decides whether to keep it). A page that is not available yet is a
// disabled tab with its title and nothing else.
#pragma once

#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

#include "frontend/dlg_base.h"

class QPushButton;
class QTabWidget;
class CMyPropSheet;
class CMainFrame;

class CPropertyPage : public CDialogBase {
  Q_OBJECT

 public:
  CPropertyPage(int template_id, const char* title);
  ~CPropertyPage() override;

  // The tab's title (Latin-1, a single '&' where the template has "&&").
  const QString& Title() const { return title_; }
  // Whether the page has been filled in this showing of its sheet.
  bool Initialized() const { return initialized_; }
  bool IsModified() const { return modified_; }
  // Marks the page as differing from the engine (enables the sheet's Apply).
  void SetModified(bool modified);
  // The sheet the page is in (null before it was added).
  CMyPropSheet* Sheet() const { return sheet_; }

  // Fills the page (once per showing of the sheet).
  void InitPage();
  // The page becomes the active one again after it was filled (another
  // page may have changed what it shows).
  virtual void OnSetActive() {}
  // The page is left: reads and checks its controls; false keeps it active.
  virtual bool OnKillActive() { return UpdateData(true); }
  // Writes the page's values into the engine; false: the value at fault
  // has been reported and the sheet stays open. The default clears the
  // modified state.
  virtual bool OnApply();

 signals:
  void modifiedChanged();

 private:
  friend class CMyPropSheet;
  QString title_;
  bool initialized_ = false;
  bool modified_ = false;
  CMyPropSheet* sheet_ = nullptr;
};

class CMyPropSheet : public CDialogBase {
  Q_OBJECT

 public:
  enum : int {
    ID_APPLY_NOW = 12321,
    IDC_TABS = 12320,
  };

  CMyPropSheet(const char* title, QWidget* parent = nullptr, int select_page = 0);
  ~CMyPropSheet() override;

  // Adds a page (the sheet does not own it). A disabled page is shown as a
  // greyed tab with its title only.
  void AddPage(CPropertyPage* page, bool enabled = true);
  // Takes every page out of the sheet (their owner destroys them). A page
  // destroyed while still in the sheet leaves the sheet inert, never broken.
  void RemoveAllPages();
  int GetPageCount() const { return static_cast<int>(pages_.size()); }
  CPropertyPage* GetPage(int index) const;
  CPropertyPage* GetActivePage() const;
  int GetActiveIndex() const;
  // Activates a page (fills it the first time); false when the page being
  // left refused or the index names no enabled page.
  bool SetActivePage(int index);
  bool PageEnabled(int index) const;

  // The page activated when the sheet opens; after it closed, the page that
  // was active then.
  int StartPage() const { return start_page_; }
  void SetStartPage(int index) { start_page_ = index; }

  // Shows the sheet at its start page; returns ID_OK or ID_CANCEL.
  int DoModal();

  // The Apply button's state, and Apply as the button does it.
  bool ApplyEnabled() const;
  bool Apply();

  // What pages run after they changed what the view shows (the main
  // frame's full redraw with the bird's-eye window; by default the host
  // hooks' full redraw).
  void SetRedraw(std::function<void()> redraw) { redraw_ = std::move(redraw); }
  void RedrawView() const;

 protected:
  void OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

 private:
  void OnTabChanged(int index);
  void UpdateApply();
  // Leaves the active page and applies every filled page; false when one
  // refused (it is active then).
  bool ApplyAll();

  QTabWidget* tabs_;
  QPushButton* apply_;
  std::vector<QPointer<CPropertyPage>> pages_;
  std::vector<bool> enabled_;
  int start_page_ = 0;
  int current_ = -1;
  bool switching_ = false;
  std::function<void()> redraw_;
};

// ---- The Options sheet ------------------------------------------------------------------

// The pages of the Options sheet in tab order (the index is the start page).
enum options_page : int {
  OPT_PAGE_RULE_LEVEL = 0,
  OPT_PAGE_VIEW_ITEMS = 1,
  OPT_PAGE_TRACES_VIAS = 2,
  OPT_PAGE_BLOCK = 3,
  OPT_PAGE_COLORS = 4,
  OPT_PAGE_DRAW_MODES = 5,
  OPT_PAGE_LIBRARIES = 6,
  OPT_PAGE_FILES_PATHS = 7,
  OPT_PAGE_BOARD_SETTINGS = 8,
  OPT_PAGE_SYSTEM_SETTINGS = 9,
  OPT_PAGE_TECH_FILES = 10,
  OPT_PAGE_TRACE_SIZES = 11,
  OPT_PAGE_PAD_SIZES = 12,
  OPT_PAGE_VIA_SIZES = 13,
  OPT_PAGE_COUNT = 14,
};

// The sheet's title and the tab title of a page ("" outside 0..13).
constexpr const char* kOptionsSheetTitle = "Options";
const char* options_page_title(int index);

// The start page actually opened for a requested one: 1..13 as asked, any
// other value page 0.
int options_start_page(int requested);

// Builds the fourteen pages of the Options sheet in tab order (the pages
// not available yet are plain pages with their title, added disabled).
// `code` is the preselected pad or via code index for the start pages 12
// and 13 (-1 none; ignored for any other start page).
std::vector<std::unique_ptr<CPropertyPage>> options_pages_make(int start_page, int code,
                                                               std::vector<bool>* enabled);

// Shows the Options sheet at a requested start page with a preselected
// code (-1 none) over a parent window; `last_page` becomes the page active
// at closing when the sheet was left with OK. `redraw` is the view's full
// redraw (null: the sheet's default). Returns ID_OK or ID_CANCEL.
int options_sheet_show(QWidget* parent, int requested_page, int code, int* last_page,
                       std::function<void()> redraw = nullptr);
