/*
 * Paints the start-up picture in code and runs the frameless window that shows it. Show() raises
 * shown_ and puts an event filter on the whole application; the text and progress calls depend on
 * shown_ and do nothing without it. The timer, Cancel or Esc, and a modal window appearing all end
 * in CloseNow(), which undoes what Show() set up. The object outlives its closing, so callers can
 * still ask it for its state.
 */
#include "frontend/zb_splash.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "frontend/dlg_base.h"
#include "host/prompts.h"

namespace {

// The picture: a bit of routed board with the program's name over it.
QPixmap splash_picture(qreal ratio) {
  // Logical size; at a ratio of 2 the pixmap holds 760 x 340 pixels, but all drawing below stays
  // in 380 x 170 coordinates.
  const QSize size(380, 170);
  QPixmap pm(size * ratio);
  pm.setDevicePixelRatio(ratio);
  pm.fill(QColor(18, 52, 34));
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  // Traces on two layers, with their pads and vias.
  QPen top(QColor(196, 64, 52), 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  QPen bottom(QColor(58, 96, 200), 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  for (int i = 0; i < 5; ++i) {
    // For i = 2 the trace runs at y = 82 to x = 148, slants down to (178, 104) and goes on at y =
    // 104. It starts at -10 and ends at 400 so that the round caps fall outside the picture.
    const int y = 22 + i * 30;
    QPainterPath path(QPointF(-10, y));
    path.lineTo(120 + i * 14, y);
    path.lineTo(150 + i * 14, y + 22);
    path.lineTo(400, y + 22);
    p.setPen(i % 2 ? bottom : top);
    p.drawPath(path);
  }
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(212, 190, 90));
  for (int i = 0; i < 5; ++i) {
    // The round pad sits on the first bend. The square one is centred on the lower run: for i = 2
    // it spans y 96 to 112 around 104.
    p.drawEllipse(QPointF(120 + i * 14, 22 + i * 30), 7, 7);
    p.drawRect(QRectF(300, 36 + i * 30, 16, 16));
  }
  // The name on a dark band.
  p.setBrush(QColor(0, 0, 0, 170));
  p.drawRect(QRectF(0, 52, size.width(), 66));
  QFont f = p.font();
  f.setPixelSize(30);
  f.setBold(true);
  p.setFont(f);
  p.setPen(QColor(240, 240, 232));
  p.drawText(QRectF(0, 52, size.width(), 42), Qt::AlignCenter, QString::fromLatin1(PRODUCT_NAME));
  f.setPixelSize(13);
  f.setBold(false);
  p.setFont(f);
  p.drawText(QRectF(0, 92, size.width(), 22), Qt::AlignCenter, "Printed-circuit-board layout");
  return pm;
}

}  // namespace

bool splash_wanted(bool screenshot, const QString& platform_name) {
  if (screenshot) return false;
  return platform_name != "offscreen" && platform_name != "minimal";
}

// The window has no parent, while the widgets are its children and are deleted with it.
CSplashDlg::CSplashDlg()
    : QDialog(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      picture_(new QLabel(this)),
      status_(new QLineEdit(this)),
      bar_(new QProgressBar(this)),
      cancel_(new QPushButton("Cancel", this)) {
  setObjectName(dlg_id_name(IDD));
  setModal(false);
  picture_->setObjectName(dlg_id_name(IDC_PICTURE));
  picture_->setPixmap(splash_picture(devicePixelRatioF()));
  status_->setObjectName(dlg_id_name(IDC_STATUS));
  status_->setReadOnly(true);
  status_->setFrame(false);
  status_->setFocusPolicy(Qt::NoFocus);
  bar_->setObjectName(dlg_id_name(IDC_PROGRESS));
  bar_->setRange(0, kProgressMax);
  bar_->setValue(0);
  bar_->setTextVisible(false);
  cancel_->setObjectName(dlg_id_name(ID_CANCEL));
  // Esc reaches the same override through QDialog, so both ways of cancelling share one path.
  connect(cancel_, &QPushButton::clicked, this, &CSplashDlg::reject);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(1, 1, 1, 8);
  layout->addWidget(picture_);
  auto* row = new QHBoxLayout;
  row->setContentsMargins(8, 0, 8, 0);
  row->addWidget(status_, 1);
  row->addWidget(cancel_);
  layout->addLayout(row);
  auto* bar_row = new QHBoxLayout;
  bar_row->setContentsMargins(8, 0, 8, 0);
  bar_row->addWidget(bar_);
  layout->addLayout(bar_row);
  // The window follows the layout's size hint and cannot be resized by the user.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  close_timer_.setSingleShot(true);
  connect(&close_timer_, &QTimer::timeout, this, [this] { CloseNow(); });
}

// CloseNow() may have taken the filter off already; filtering_ tells whether it is still
// installed.
CSplashDlg::~CSplashDlg() {
  if (filtering_) qApp->removeEventFilter(this);
}

void CSplashDlg::Show() {
  if (shown_) return;
  shown_ = true;
  position_ = 0;
  bar_->setValue(0);
  if (!filtering_) {
    qApp->installEventFilter(this);
    filtering_ = true;
  }
  show();
  raise();
  repaint();
}

QString CSplashDlg::StatusText() const { return status_->text(); }
int CSplashDlg::ShownProgress() const { return bar_->value(); }

// The repaint is direct because start-up work may keep the event loop from running.
void CSplashDlg::SetStatusText(const QString& text) {
  if (!shown_) return;
  status_->setText(text);
  status_->repaint();
}

// Out-of-range positions are clamped: 150 becomes 120 and -5 becomes 0.
void CSplashDlg::SetProgress(int position) {
  if (!shown_) return;
  position_ = std::clamp(position, 0, static_cast<int>(kProgressMax));
  bar_->setValue(position_);
}

void CSplashDlg::StepProgress() {
  if (shown_ && position_ < kProgressMax) SetProgress(position_ + 1);
}

// position_ is left alone, so a later step goes on from it: filled at 80, the next StepProgress()
// shows 81.
void CSplashDlg::FillProgress() {
  if (shown_) bar_->setValue(kProgressMax);
}

// Only the button is disabled; Esc still leads to reject().
void CSplashDlg::DisableCancel() { cancel_->setEnabled(false); }

void CSplashDlg::StartCloseTimer(int ms) {
  if (!shown_) return;
  close_timer_.start(std::max(ms, 0));
}

// Returns false throughout, so no event is withheld from its receiver. A key or click restarts the
// timer with 0 instead of closing here, which leaves the hiding to the event loop.
bool CSplashDlg::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::NonClientAreaMouseButtonPress:
      // Once the close timer runs, any key or click closes the window at
      // once; the event goes on as usual.
      if (shown_ && close_timer_.isActive()) close_timer_.start(0);
      break;
    case QEvent::Show: {
      // A box or dialog that waits for an answer (an error while a design
      // named on the command line is read) is not left behind this window,
      // which stays on top: the start-up window goes at once.
      const auto* w = qobject_cast<const QWidget*>(watched);
      if (shown_ && w && w != this && w->isWindow() && w->isModal()) CloseNow();
      break;
    }
    default:
      break;
  }
  return false;
}

// QDialog::reject() is not called. cancelled_ is set only here, so a close by the timer or by a
// modal box does not count as a cancel.
void CSplashDlg::reject() {
  // Cancel, Esc: the window goes at once.
  if (!shown_ || cancelled_) return;
  cancelled_ = true;
  CloseNow();
}

// Stops the timer first so that it cannot fire for a window already closed. A repeated call finds
// the filter gone and changes nothing.
void CSplashDlg::CloseNow() {
  close_timer_.stop();
  if (filtering_) {
    qApp->removeEventFilter(this);
    filtering_ = false;
  }
  shown_ = false;
  hide();
}
