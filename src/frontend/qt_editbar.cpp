#include "frontend/qt_editbar.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include "frontend/qt_text.h"

CEditBar::CEditBar(QWidget* parent)
    : QToolBar(parent), label_(new QLabel(this)), combo_(new QComboBox(this)) {
  setObjectName("EditBar");
  setWindowTitle("Edit bar");
  combo_->setEditable(true);
  combo_->setInsertPolicy(QComboBox::NoInsert);
  combo_->setMinimumContentsLength(24);
  combo_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  label_->setContentsMargins(4, 0, 6, 0);
  addWidget(label_);
  addWidget(combo_);
  connect(combo_, &QComboBox::activated, this, &CEditBar::ItemChosen);
  SetEnabledAll(false);
}

void CEditBar::ItemChosen(int index) {
  if (!combo_->isEnabled() || index < 0) return;
  // The chosen item becomes the text, and the prompt takes it as with Enter.
  combo_->setEditText(combo_->itemText(index));
  emit ItemAccepted();
}

void CEditBar::SetEnabledAll(bool enable) {
  label_->setEnabled(enable);
  combo_->setEnabled(enable);
}

void CEditBar::SetLabel(const char* text) { label_->setText(qt_from_latin1(text)); }

void CEditBar::SetLimit(int max_len) {
  if (QLineEdit* edit = combo_->lineEdit()) edit->setMaxLength(max_len < 1 ? 1 : max_len);
}

void CEditBar::ClearList() {
  // Emptying the list must keep the text being edited.
  const QString text = combo_->currentText();
  combo_->clear();
  combo_->setEditText(text);
}

void CEditBar::AddItem(const char* item) {
  // The first item of an empty list would otherwise replace the text.
  const QString text = combo_->currentText();
  combo_->addItem(qt_from_latin1(item));
  combo_->setEditText(text);
}

void CEditBar::SetText(const char* text) { combo_->setEditText(qt_from_latin1(text)); }

std::string CEditBar::Text() const { return qt_to_latin1(combo_->currentText()); }

void CEditBar::FocusCombo() {
  combo_->setFocus(Qt::OtherFocusReason);
  if (QLineEdit* edit = combo_->lineEdit()) edit->selectAll();
}
