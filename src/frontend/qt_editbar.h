// The main frame's edit bar: a tool bar with a label and an editable
// drop-down list, where the engine's prompts ask for a value. Choosing an item
// of the drop-down list while the bar is enabled makes it the text and
// signals ItemAccepted, on which the back end gives the engine Enter.
#pragma once

#include <QToolBar>
#include <string>

class QComboBox;
class QLabel;

class CEditBar : public QToolBar {
  Q_OBJECT

 public:
  explicit CEditBar(QWidget* parent = nullptr);

  QLabel* Label() const { return label_; }
  QComboBox* Combo() const { return combo_; }

  // Texts are Latin-1 bytes as the engine keeps them.
  void SetEnabledAll(bool enable);
  void SetLabel(const char* text);
  void SetLimit(int max_len);
  void ClearList();
  void AddItem(const char* item);
  void SetText(const char* text);
  std::string Text() const;
  void FocusCombo();

 signals:
  // An item of the list was chosen: the prompt takes the text as with Enter.
  void ItemAccepted();

 private:
  void ItemChosen(int index);

  QLabel* label_;
  QComboBox* combo_;
};
