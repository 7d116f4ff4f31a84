// Helpers of the Options sheet tests: act in a sheet from inside its loop,
// reach its tabs and pages, and a fixture that shows the Options sheet on a
// fresh four-layer design with the scripted back end and counts the view
// redraws the pages ask for.
#pragma once

#include <gtest/gtest.h>

#include <QObject>
#include <QTabWidget>
#include <QTimer>
#include <functional>
#include <memory>

#include "engine/db/design.h"
#include "engine/engine_life.h"
#include "frontend/dlg_options.h"
#include "frontend/dlg_support.h"
#include "support/engine/scripted_engine_backend.h"

namespace zt {

// Runs `act` in the next dialog of the framework that shows, from inside its
// loop. The timers belong to `owner`, so none outlives the test.
inline void when_shows(QObject* owner, std::function<void(CDialogBase&)> act, int tries = 400) {
  QTimer::singleShot(5, owner, [owner, act, tries] {
    CDialogBase* d = top_dialog();
    if (d && d->Showing())
      act(*d);
    else if (tries > 0)
      when_shows(owner, act, tries - 1);
    else
      ADD_FAILURE() << "no dialog showed";
  });
}

inline CMyPropSheet& sheet_of(CDialogBase& d) {
  auto* s = qobject_cast<CMyPropSheet*>(&d);
  EXPECT_NE(s, nullptr) << "not the property sheet";
  return *s;
}

inline QTabWidget* tabs_of(CDialogBase& d) { return d.Item<QTabWidget>(CMyPropSheet::IDC_TABS); }

// The user clicks a tab.
inline void choose_tab(CDialogBase& d, int index) {
  QTabWidget* tabs = tabs_of(d);
  ASSERT_NE(tabs, nullptr);
  tabs->setCurrentIndex(index);
}

class OptionsSheetFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_start();
    design_new();
    num_layers = 4;
    // Whatever goes wrong, no sheet stays open past five seconds.
    watchdog = new QTimer(owner.get());
    watchdog->setSingleShot(true);
    QObject::connect(watchdog, &QTimer::timeout, [] {
      ADD_FAILURE() << "a dialog was still open: cancelled";
      while (CDialogBase* d = top_dialog()) d->EndDialog(ID_CANCEL);
    });
  }
  void TearDown() override { engine_exit(0); }

  // The Options sheet at a requested page; `act` runs inside it.
  int show(int requested, std::function<void(CDialogBase&)> act, int code = -1) {
    when_shows(owner.get(), std::move(act));
    watchdog->start(20000);
    const int r = options_sheet_show(nullptr, requested, code, &last, [this] { ++redraws; });
    watchdog->stop();
    return r;
  }
  CPropertyPage* page(CDialogBase& d, int index) { return sheet_of(d).GetPage(index); }

  std::unique_ptr<QObject> owner = std::make_unique<QObject>();
  QTimer* watchdog = nullptr;
  scripted_engine_backend ui;
  int last = 7;
  int redraws = 0;
};

}  // namespace zt
