/*
 * Both pages edit member copies of engine values. Opening a page loads the copies, a click reads
 * the controls back into them through DoDataExchange, and OnApply writes them to the engine. After
 * a click the copy is compared with the engine, so undoing a choice by hand also takes back the
 * page's modified state. On the block page the picture and the engine mask are both derived from
 * the same four flags, so they cannot drift apart.
 */
#include "frontend/dlg_opt_rules.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include "engine/edit/block.h"
#include "engine/edit/options_edit.h"
#include "frontend/dlg_color.h"
#include "frontend/dlg_pictures.h"

namespace {

QLabel* note(const QString& text, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setWordWrap(true);
  return l;
}

}  // namespace

// ---- Rule level ---------------------------------------------------------------------------

CRuleLevelPage::CRuleLevelPage() : CPropertyPage(IDD, "Rule level") {
  auto* layout = new QVBoxLayout(this);
  auto* group = new QGroupBox("Design Rule Check Options", this);
  auto* g = new QVBoxLayout(group);
  // The order counts twice: explain[i] describes radios[i], and the rule level is the position in
  // this group, so the second button, Overrule, is level 1.
  const std::vector<QRadioButton*> radios = MakeRadioGroup(
      {{IDC_FULL_CHECK, "Full Check"}, {IDC_OVERRULE, "Overrule"}, {IDC_DISABLED, "Disabled"}});
  const char* const explain[3] = {
      "Full Check will check real-time all design rules for shorts and clearance errors from "
      "pad to pad, trace to trace and pad to trace.",
      "Overule will prompt you before the clearance error or short is created.",
      "Disabled ignores the real time check and allows shorts and clearance errors"};
  for (int i = 0; i < 3; ++i) {
    // As wide as its text: a click beside the text is no click on it.
    g->addWidget(radios[static_cast<size_t>(i)], 0, Qt::AlignLeft);
    QLabel* l = note(explain[i], group);
    // A word-wrapped label may otherwise be squeezed into a narrow, tall column.
    l->setMinimumWidth(chars_width(l, 50));
    l->setContentsMargins(20, 0, 0, 6);
    g->addWidget(l);
    connect(radios[static_cast<size_t>(i)], &QRadioButton::clicked, this, [this] { OnClicked(); });
  }
  layout->addWidget(group);
  layout->addStretch(1);
}

CRuleLevelPage::~CRuleLevelPage() = default;

void CRuleLevelPage::DoDataExchange(CDataExchange& dx) {
  // This one line works both ways: UpdateData(true) reads the buttons into rule_level_,
  // UpdateData(false) checks the button for it.
  DDX_Radio(dx, IDC_FULL_CHECK, rule_level_);
}

void CRuleLevelPage::OnInitDialog() {
  rule_level_ = rule_level_value();
  UpdateData(false);
}

void CRuleLevelPage::OnClicked() {
  // The copy must be read before the comparison. With level 0 in the engine, a click on Disabled
  // gives 2 and marks the page; a click back on Full Check gives 0 and clears the mark.
  UpdateData(true);
  SetModified(rule_level_ != rule_level_value());
}

bool CRuleLevelPage::OnApply() {
  rule_level_store(rule_level_);
  return CPropertyPage::OnApply();
}

// ---- Block ------------------------------------------------------------------------------------

CBlckLayer::CBlckLayer() : CPropertyPage(IDD, "Block") {
  auto* layout = new QHBoxLayout(this);
  auto* group = new QGroupBox("Block include", this);
  auto* g = new QVBoxLayout(group);
  for (auto [id, text] :
       std::initializer_list<std::pair<int, const char*>>{{IDC_COMPONENTS, "Components"},
                                                          {IDC_TRACES, "Traces"},
                                                          {IDC_TEXT, "Text"},
                                                          {IDC_POLYGONS, "Polygons"}}) {
    QCheckBox* c = MakeCheck(id, text);
    g->addWidget(c, 0, Qt::AlignLeft);
    // Reading the boxes is enough here, because DoDataExchange itself updates the modified state
    // and the picture.
    connect(c, &QCheckBox::clicked, this, [this] { UpdateData(true); });
  }
  g->addStretch(1);
  layout->addWidget(group);
  auto* right = new QVBoxLayout;
  right->addWidget(MakeLabel("Preview"));
  preview_ = Named(new CBitmapStatic(this), IDC_PREVIEW);
  right->addWidget(preview_);
  QLabel* n = note(
      "Enable/disable the items you wish to include/exclude for all the block operations.", this);
  n->setMinimumWidth(preview_->sizeHint().width());
  right->addWidget(n);
  right->addStretch(1);
  layout->addLayout(right);
  // The flags are loaded before the first picture is chosen, so the preview fits the engine's mask
  // even before OnInitDialog runs.
  Read();
  preview_->SetBitmap(PreviewBitmap());
}

CBlckLayer::~CBlckLayer() = default;

void CBlckLayer::Read() {
  const int incl = block_incl_get();
  // Each bit becomes a plain 0 or 1 for its check box: a mask of 10 sets traces_ and polygons_ and
  // clears the other two.
  components_ = (incl & BLOCK_INCL_CMP) != 0;
  traces_ = (incl & BLOCK_INCL_COPPER) != 0;
  text_ = (incl & BLOCK_INCL_TEXT) != 0;
  polygons_ = (incl & BLOCK_INCL_POLY) != 0;
}

int CBlckLayer::Mask() const {
  return (components_ ? BLOCK_INCL_CMP : 0) | (traces_ ? BLOCK_INCL_COPPER : 0) |
         (text_ ? BLOCK_INCL_TEXT : 0) | (polygons_ ? BLOCK_INCL_POLY : 0);
}

int CBlckLayer::PreviewBitmap() const { return dlg_block_picture_id(Mask()); }

// Bits above the low four have no check box and must not count as a change: an engine value of 19
// is compared as 3.
bool CBlckLayer::Changed() const { return Mask() != (block_incl_get() & 15); }

void CBlckLayer::DoDataExchange(CDataExchange& dx) {
  DDX_Check(dx, IDC_COMPONENTS, components_);
  DDX_Check(dx, IDC_POLYGONS, polygons_);
  DDX_Check(dx, IDC_TEXT, text_);
  DDX_Check(dx, IDC_TRACES, traces_);
  // Both calls depend on the flags, so they follow the four exchanges.
  SetModified(Changed());
  preview_->SetBitmap(PreviewBitmap());
}

void CBlckLayer::OnInitDialog() {
  Read();
  UpdateData(false);
}

bool CBlckLayer::OnApply() {
  if (Changed()) {
    // With 19 in the engine and a page mask of 5, 19 & ~15 keeps 16 and the result is 21.
    block_incl_set((block_incl_get() & ~15) | Mask());
    Read();
  }
  return CPropertyPage::OnApply();
}
