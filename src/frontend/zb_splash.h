// The start-up window: a picture with the program's name, a status line, a
// progress bar and a Cancel button, shown without a frame while the program
// starts. Start-up writes its stages into it (the reading of a design named
// on the command line the last); once that is done, the bar is filled and
// the close timer started, and the window closes when the
// timer fires, or at once when a key or a mouse button is pressed anywhere in
// the program after the timer was started. Cancel (or Esc) closes it at
// once and is noted (IsCancelled); start-up greys it once the event loop
// runs.
//
// A box or dialog that waits for an answer closes it at once (it stays on
// top and would hide the box).
//
// Every operation but DisableCancel and IsCancelled does nothing while the
// window is not shown (never shown, or closed).
#pragma once

#include <QDialog>
#include <QString>
#include <QTimer>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

// Whether the program shows the start-up window: not for a picture run
// (--screenshot) and not without a display (the offscreen and minimal
// platforms).
bool splash_wanted(bool screenshot, const QString& platform_name);

class CSplashDlg : public QDialog {
  Q_OBJECT

 public:
  enum : int {
    IDD = 288,
    IDC_STATUS = 1876,
    IDC_PROGRESS = 1878,
    IDC_PICTURE = 234,
  };
  static constexpr int kProgressMax = 120;
  // How long the window stays once start-up is over.
  static constexpr int kCloseDelayMs = 1500;

  CSplashDlg();
  ~CSplashDlg() override;

  // Shows the window and paints it at once.
  void Show();
  // The status line, painted at once.
  void SetStatusText(const QString& text);
  // The bar's position (0..120).
  void SetProgress(int position);
  // One step further, up to 120.
  void StepProgress();
  // The bar shown full (the stored position stays).
  void FillProgress();
  void DisableCancel();
  bool IsCancelled() const { return cancelled_; }
  // Closes the window after the delay; from now on a key or a mouse button
  // pressed anywhere in the program closes it at once.
  void StartCloseTimer(int ms);

  bool IsShown() const { return shown_; }
  int Progress() const { return position_; }
  bool CloseTimerRunning() const { return close_timer_.isActive(); }
  QString StatusText() const;
  int ShownProgress() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void reject() override;

 private:
  void CloseNow();

  QLabel* picture_;
  QLineEdit* status_;
  QProgressBar* bar_;
  QPushButton* cancel_;
  QTimer close_timer_;
  int position_ = 0;
  bool shown_ = false;
  bool cancelled_ = false;
  bool filtering_ = false;
};
