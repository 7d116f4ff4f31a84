/*
 * Builds a status bar whose panes are stored by number and grow on demand. Setting a text or a
 * width first creates the panes up to that number, then changes the one asked for. Each pane holds
 * its whole text, cuts it only while painting, and recomputes its tool tip when its text or size
 * changes.
 */
#include "frontend/qt_statusbar.h"

#include <QPainter>
#include <QStyle>
#include <algorithm>

#include "frontend/qt_text.h"

CStatusPane::CStatusPane(QWidget* parent) : QLabel(parent) {
  setTextFormat(Qt::PlainText);
  // The layout gives the width: neither the hint nor the text widens it.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

QSize CStatusPane::sizeHint() const {
  return {std::max(minimumWidth(), CMainStatusBar::kMinPaneWidth), QLabel::sizeHint().height()};
}

QSize CStatusPane::minimumSizeHint() const {
  return {minimumWidth(), QLabel::minimumSizeHint().height()};
}

// The left side is inset by margin plus indent, the other sides by margin alone; a negative
// (automatic) indent counts as 0.
QRect CStatusPane::TextRect() const {
  QRect r = contentsRect();
  const int m = margin() + (indent() > 0 ? indent() : 0);
  r.adjust(m, margin(), -margin(), -margin());
  return r;
}

bool CStatusPane::IsCut() const {
  const QString t = text();
  if (t.isEmpty()) return false;
  // The same measurement as in paintEvent, so the tip appears exactly when the drawn text is
  // shortened.
  return fontMetrics().elidedText(t, Qt::ElideRight, std::max(0, TextRect().width())) != t;
}

void CStatusPane::UpdateTip() {
  const QString tip = IsCut() ? text() : QString();
  if (toolTip() != tip) setToolTip(tip);
}

void CStatusPane::SetPaneText(const QString& text) {
  setText(text);
  UpdateTip();
}

void CStatusPane::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  UpdateTip();
}

void CStatusPane::paintEvent(QPaintEvent*) {
  QPainter p(this);
  drawFrame(&p);
  const QRect r = TextRect();
  const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, std::max(0, r.width()));
  style()->drawItemText(&p, r, static_cast<int>(alignment()), palette(), isEnabled(), shown,
                        foregroundRole());
}

CMainStatusBar::CMainStatusBar(QWidget* parent) : QStatusBar(parent) {
  setObjectName("StatusBar");
  auto* pane0 = new CStatusPane(this);
  addWidget(pane0, 1);
  panes_.push_back(pane0);
}

QLabel* CMainStatusBar::Pane(int pane) const {
  if (pane < 0 || pane >= static_cast<int>(panes_.size())) return nullptr;
  return panes_[static_cast<size_t>(pane)];
}

QString CMainStatusBar::PaneText(int pane) const {
  const QLabel* label = Pane(pane);
  return label ? label->text() : QString();
}

// Fills every gap, so that a pane's number stays its index in panes_. With only pane 0 present,
// up_to 3 creates 1, 2 and 3; first_text sizes only pane 3, the others are sized for an empty
// text. Existing panes are left alone.
void CMainStatusBar::MakePanes(int up_to, const QString& first_text) {
  while (static_cast<int>(panes_.size()) <= up_to) {
    auto* label = new CStatusPane(this);
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // Panes after the first have a width of their own, which the layout
    // must reserve (an ignored width would be laid out as none, and the
    // panes drawn over each other).
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    const int frame = 2 * label->frameWidth() + 6;
    const QString& text = static_cast<int>(panes_.size()) == up_to ? first_text : QString();
    label->setFixedWidth(
        std::max(kMinPaneWidth, label->fontMetrics().horizontalAdvance(text) + frame));
    addPermanentWidget(label);
    panes_.push_back(label);
  }
}

void CMainStatusBar::SetPaneWidth(int pane, int width) {
  if (pane < 1 || pane > kMaxPane) return;
  MakePanes(pane, QString());
  // An explicit width may go below kMinPaneWidth; negative values become 0.
  panes_[static_cast<size_t>(pane)]->setFixedWidth(std::max(0, width));
}

void CMainStatusBar::SetPaneTextNow(int pane, const char* text) {
  if (pane < 0 || pane > kMaxPane) return;
  const QString t = qt_from_latin1(text);
  MakePanes(pane, t);
  CStatusPane* label = panes_[static_cast<size_t>(pane)];
  label->SetPaneText(t);
  // repaint draws synchronously, so the text appears even if the caller does not return to the
  // event loop soon.
  if (label->isVisible()) label->repaint();
}
