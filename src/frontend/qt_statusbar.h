// The main frame's status bar: pane 0 (the engine's status text) stretches;
// panes 1 and up are made on first use, left to right.
//
// Panes keep their widths whatever they are given to show: a text longer
// than its pane is cut short with an ellipsis where it is drawn (the pane
// still holds the whole text, and shows it as its tool tip), so a long
// message never widens the bar, and with it the main window, beyond the
// screen.
#pragma once

#include <QLabel>
#include <QStatusBar>
#include <vector>

// One pane: its text drawn cut to the pane's width; its text never asks the
// layout for more width (pane 0 takes what is left, the others have a fixed
// width). While the text is cut, the whole text is the pane's tool tip.
class CStatusPane : public QLabel {
  Q_OBJECT

 public:
  explicit CStatusPane(QWidget* parent = nullptr);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  // The text, and the tool tip that follows it.
  void SetPaneText(const QString& text);
  // Whether the text is wider than the pane (drawn cut short).
  bool IsCut() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QRect TextRect() const;
  void UpdateTip();
};

class CMainStatusBar : public QStatusBar {
  Q_OBJECT

 public:
  explicit CMainStatusBar(QWidget* parent = nullptr);

  // The largest pane number.
  static constexpr int kMaxPane = 31;

  // Sets the text of a pane (Latin-1) and repaints the pane at once. Pane
  // numbers outside 0..kMaxPane are ignored. A pane made here gets the
  // width of its first text (at least kMinPaneWidth).
  void SetPaneTextNow(int pane, const char* text);
  // Fixes the width of pane 1..kMaxPane in pixels (made when missing).
  void SetPaneWidth(int pane, int width);
  // The text of a pane (empty for a pane not made yet), whole.
  QString PaneText(int pane) const;
  QLabel* Pane(int pane) const;
  int PaneCount() const { return static_cast<int>(panes_.size()); }

  static constexpr int kMinPaneWidth = 24;

 private:
  void MakePanes(int up_to, const QString& first_text);
  std::vector<CStatusPane*> panes_;
};
