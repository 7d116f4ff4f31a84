// The main frame's status bar: pane 0 (the engine's status text) stretches;
// panes 1 and up are made on first use, left to right.
#pragma once

#include <QStatusBar>
#include <vector>

class QLabel;

class CMainStatusBar : public QStatusBar {
  Q_OBJECT

 public:
  explicit CMainStatusBar(QWidget* parent = nullptr);

  // The largest pane number.
  static constexpr int kMaxPane = 31;

  // Sets the text of a pane (Latin-1) and repaints the pane at once. Pane
  // numbers outside 0..kMaxPane are ignored.
  void SetPaneTextNow(int pane, const char* text);
  // The text of a pane (empty for a pane not made yet).
  QString PaneText(int pane) const;
  QLabel* Pane(int pane) const;
  int PaneCount() const { return static_cast<int>(panes_.size()); }

 private:
  std::vector<QLabel*> panes_;
};
