// Acts on the showings of the framework's dialogs while a command runs:
// each act runs on the next showing (a new dialog, or the same one shown
// again after a pick). The polls are owned by the object, so one left over
// when a test ends dies with it instead of running into the next test.
#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <utility>
#include <vector>

#include "frontend/dlg_support.h"

namespace zt {

class dialog_steps {
 public:
  using act = std::function<void(CDialogBase&)>;
  explicit dialog_steps(std::vector<act> acts) : acts_(std::move(acts)) { poll(); }
  dialog_steps(const dialog_steps&) = delete;
  dialog_steps& operator=(const dialog_steps&) = delete;
  // How many acts ran.
  int ran() const { return done_; }

 private:
  void poll() {
    QTimer::singleShot(5, &owner_, [this] {
      if (done_ >= static_cast<int>(acts_.size())) return;
      CDialogBase* d = top_dialog();
      if (d && d->Showing() && (d != last_ || d->Showings() != last_showing_)) {
        last_ = d;
        last_showing_ = d->Showings();
        acts_[static_cast<size_t>(done_++)](*d);
      }
      poll();
    });
  }
  QObject owner_;
  std::vector<act> acts_;
  int done_ = 0;
  // A guarded pointer: a new dialog built where an old one was is another
  // showing.
  QPointer<CDialogBase> last_;
  int last_showing_ = 0;
};

}  // namespace zt
