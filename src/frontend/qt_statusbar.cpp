#include "frontend/qt_statusbar.h"

#include <QLabel>

#include "frontend/qt_text.h"

CMainStatusBar::CMainStatusBar(QWidget* parent) : QStatusBar(parent) {
  setObjectName("StatusBar");
  auto* pane0 = new QLabel(this);
  pane0->setTextFormat(Qt::PlainText);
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

void CMainStatusBar::SetPaneTextNow(int pane, const char* text) {
  if (pane < 0 || pane > kMaxPane) return;
  while (static_cast<int>(panes_.size()) <= pane) {
    auto* label = new QLabel(this);
    label->setTextFormat(Qt::PlainText);
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    addPermanentWidget(label);
    panes_.push_back(label);
  }
  QLabel* label = panes_[static_cast<size_t>(pane)];
  label->setText(qt_from_latin1(text));
  if (label->isVisible()) label->repaint();
}
