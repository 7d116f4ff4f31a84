// A designer's first hour, end to end, through the program's windows: File >
// New; a board outline by rectangle; the placement and the netlist imported
// (tests/data/e2e, footprints of the shipped library); two components moved
// and turned; three connections routed by hand, one through a via; a ground
// pour and Update All; the design-rule and connectivity checks; a block
// moved; File > Save As through the file dialog; Exit; the program started
// again on the saved file, whose canonical dump must equal the checked-in
// one (tests/data/e2e/session.dump).
//
// The view's clicks and keys, and the clicks on dialog and message-box
// buttons, are real input events (e2e_input: XTest on an X server, QTest
// offscreen). Menu items are chosen through their actions. Every click aims
// at a design point on the grid, so the session makes the same design on
// any window size and platform.
//
// When the program's output changes on purpose, write the expected dump
// again with
//   ZUROZA_E2E_UPDATE=1 build/bin/test_frontend --gtest_filter='EndToEnd.*'
// and check the difference before committing it.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_input.h"
#include "e2e_steps.h"
#include "engine/db/cmp.h"
#include "engine/db/cmp_pads.h"
#include "engine/db/design.h"
#include "engine/db/dump.h"
#include "engine/db/nets.h"
#include "engine/db/pads.h"
#include "engine/db/trc.h"
#include "engine/files/net_import.h"
#include "engine/ui/component_mode.h"
#include "engine/ui/modes.h"
#include "frontend/dlg_base.h"
#include "frontend/dlg_check.h"
#include "frontend/dlg_trace.h"
#include "frontend/qt_view.h"
#include "frontend/zb_app.h"
#include "frontend/zb_doc.h"
#include "frontend/zb_frame.h"
#include "frontend/zb_view.h"
#include "host/shell_hooks.h"
#include "libs/rtl/basetypes.h"
#include "program_fixture.h"
#include "support/temp_dir.h"

namespace {

constexpr int kStepTimeoutMs = 30000;
constexpr int kSessionTimeoutMs = 300000;

std::string data_file(const char* name) {
  return std::string(ZUROZA_TEST_DATA_DIR) + "/e2e/" + name;
}

std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool has_net(const char* name) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s", name);
  return net_by_name(buf) != nullptr;
}

// Where two dumps part: the first line that differs in each.
std::string first_difference(const std::string& expected, const std::string& actual) {
  std::istringstream a(expected), b(actual);
  std::string la, lb;
  for (int line = 1;; ++line) {
    const bool more_a = static_cast<bool>(std::getline(a, la));
    const bool more_b = static_cast<bool>(std::getline(b, lb));
    if (!more_a && !more_b) return "no difference";
    if (!more_a || !more_b || la != lb)
      return "line " + std::to_string(line) + "\n  expected: " + (more_a ? la : "(end)") +
             "\n  actual:   " + (more_b ? lb : "(end)");
  }
}

// The text without its lines that begin with `prefix`.
std::string without_line(const std::string& text, const char* prefix) {
  std::istringstream in(text);
  std::string out;
  for (std::string line; std::getline(in, line);)
    if (line.rfind(prefix, 0) != 0) out += line + "\n";
  return out;
}

// The canonical dump of a design file as the command-line tool prints it.
std::string run_ddfdump(const std::string& path) {
  QProcess p;
  p.start(ZUROZA_DDFDUMP, {QString::fromStdString(path)});
  if (!p.waitForFinished(60000)) return "(ddfdump did not finish)";
  return p.readAllStandardOutput().toStdString();
}

template <class T>
T* modal() {
  return qobject_cast<T*>(QApplication::activeModalWidget());
}

class EndToEnd : public zt::SampleProgram {
 protected:
  void SetUp() override {
    zt::SampleProgram::SetUp();
    input = std::make_unique<zt::e2e_input>();
  }
  void TearDown() override {
    rescue();
    input.reset();
    zt::SampleProgram::TearDown();
  }

  // The program as started by hand: no design yet, the window shown.
  void launch(const std::string& design) {
    app = std::make_unique<CZbwinApp>(opts);
    ASSERT_TRUE(app->InitInstance());
    if (!design.empty()) {
      ASSERT_EQ(app->OpenDocumentFile(design), app->Document());
    }
    frame = app->Frame();
    frame->resize(1000, 700);
    frame->show();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    view = frame->View();
  }

  // After a failure: one dialog closed or one wait ended; true while there
  // is more to end, so the program can stop cleanly.
  bool rescue_once() {
    if (!app) return false;
    if (auto* w = QApplication::activeModalWidget()) {
      std::printf("[ rescue ] closes %s \"%s\" %s\n", w->metaObject()->className(),
                  w->windowTitle().toStdString().c_str(),
                  modal<QMessageBox>() ? modal<QMessageBox>()->text().toStdString().c_str() : "");
      // An import that went wrong says why in its log.
      if (modal<QMessageBox>() && modal<QMessageBox>()->text().contains("import"))
        std::printf("%s:\n%s\n", net_import_log_path().c_str(),
                    read_text(net_import_log_path()).c_str());
      if (auto* d = qobject_cast<QDialog*>(w)) d->reject();
      return true;
    }
    if (!busy()) return false;
    std::printf("[ rescue ] Esc (held %zu)\n", app->Backend()->held_events());
    if (view) QTest::keyClick(view, Qt::Key_Escape);
    return true;
  }
  void rescue() {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 10000 && rescue_once())
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  }

  bool busy() const { return app && app->Backend() && app->Backend()->engine_busy(); }
  bool idle() const {
    return !busy() && app->Backend()->queued_commands() == 0 &&
           QApplication::activeModalWidget() == nullptr;
  }
  // Every event sent reached its window and none is held for a later wait.
  bool settled() const {
    return input->delivered() && (app->Backend()->held_events() == 0 || !busy() ||
                                  QApplication::activeModalWidget() != nullptr);
  }

  QPoint at(int32_t x, int32_t y) const { return view->DesignToPixel(x, y); }
  // A point given from the reference point, as the placement file gives
  // its positions.
  QPoint rel(int32_t x, int32_t y) const { return at(board_ref.x + x, board_ref.y + y); }
  // Left clicks at points given from the reference point.
  void clicks(std::vector<QPoint> points, const char* what) {
    for (QPoint p : points) click([this, p] { return rel(p.x(), p.y()); }, Qt::LeftButton, what);
  }

  // ---- Actions ----
  // A menu item chosen (its action triggered from the event loop).
  void menu(int id, zt::e2e_steps::until_fn until, const char* what) {
    steps.act(
        [this, id] {
          QTimer::singleShot(0, steps_owner.get(), [this, id] { frame->Action(id)->trigger(); });
        },
        std::move(until), what);
  }
  void click(std::function<QPoint()> where, Qt::MouseButton button = Qt::LeftButton,
             const char* what = "click") {
    steps.act(
        [this, where, button] {
          last_ = where();
          since_.start();
          input->click(view, last_, button);
        },
        [this] { return settled(); }, what);
  }
  void key(Qt::Key k, const char* what) {
    steps.act([this, k] { input->key(view, k); }, [this] { return settled(); }, what);
  }
  // A button of the dialog of the framework on top, clicked with the mouse.
  void dialog_button(int template_id, int button, std::function<void(CDialogBase&)> fill,
                     const char* what) {
    steps.wait(
        [template_id] {
          CDialogBase* d = modal<CDialogBase>();
          return d && d->Showing() && d->TemplateId() == template_id;
        },
        what);
    steps.act(
        [this, button, fill] {
          CDialogBase* d = modal<CDialogBase>();
          if (fill) fill(*d);
          dialog_ = d;
          showing_ = d->Showings();
          auto* b = d->Item<QAbstractButton>(button);
          ASSERT_NE(b, nullptr);
          input->click(b, b->rect().center());
        },
        [this] {
          // Closed, shown again, or under a box or dialog of its own.
          return dialog_.isNull() || !dialog_->Showing() || dialog_->Showings() != showing_ ||
                 modal<CDialogBase>() != dialog_;
        },
        what);
  }

  // Right clicks until the command ends (one each time the last one was
  // handled): the trace, then the start prompt, then the command.
  void end_command(const char* what) {
    steps.wait(
        [this] {
          if (idle()) return true;
          if (settled() && modal<QWidget>() == nullptr && since_.hasExpired(100)) {
            since_.start();
            input->click(view, last_, Qt::RightButton);
          }
          return false;
        },
        what);
  }
  // A click on the push button of the modal window on top that `pick`
  // chooses.
  void press(std::function<QAbstractButton*(QWidget*)> pick, const char* what) {
    steps.wait(
        [pick] {
          QWidget* w = QApplication::activeModalWidget();
          return w && w->isVisible() && pick(w) != nullptr;
        },
        what);
    steps.act(
        [this, pick] {
          QWidget* w = QApplication::activeModalWidget();
          top_ = w;
          QAbstractButton* b = pick(w);
          input->click(b, b->rect().center());
        },
        [this] {
          return top_.isNull() || !top_->isVisible() || QApplication::activeModalWidget() != top_;
        },
        what);
  }
  // The file dialog on top answered with a path typed into its name field
  // and its accept button clicked.
  void answer_file(std::string path, const char* what) {
    steps.wait([] { return modal<QFileDialog>() != nullptr && modal<QFileDialog>()->isVisible(); },
               what);
    steps.act([path] {
      auto* name = modal<QFileDialog>()->findChild<QLineEdit*>("fileNameEdit");
      ASSERT_NE(name, nullptr);
      name->setText(QString::fromStdString(path));
    });
    press(
        [](QWidget* w) -> QAbstractButton* {
          auto* box = w->findChild<QDialogButtonBox*>();
          if (!box) return nullptr;
          for (QAbstractButton* b : box->buttons())
            if (box->buttonRole(b) == QDialogButtonBox::AcceptRole) return b;
          return nullptr;
        },
        what);
  }
  static std::function<QAbstractButton*(QWidget*)> box_button(QMessageBox::StandardButton which) {
    return [which](QWidget* w) -> QAbstractButton* {
      auto* box = qobject_cast<QMessageBox*>(w);
      return box ? box->button(which) : nullptr;
    };
  }
  static QAbstractButton* ok_button(QWidget* w) {
    auto* box = w->findChild<QDialogButtonBox*>();
    return box ? box->button(QDialogButtonBox::Ok) : nullptr;
  }

  std::unique_ptr<zt::e2e_input> input;
  zt::e2e_steps steps;
  std::string session;
  QPointer<QWidget> top_;
  QElapsedTimer since_;
  QPoint last_;
  QPointer<CDialogBase> dialog_;
  int showing_ = 0;
};

TEST_F(EndToEnd, AFirstHourOfDesignFromNewBoardToTheSavedFile) {
  const std::string saved = dir.file("first.ddf");
  std::filesystem::copy_file(data_file("first.plc"), dir.file("first.plc"));
  std::filesystem::copy_file(data_file("first.net"), dir.file("first.net"));
  launch("");
  std::printf("[ input ] %s on %s\n", input->kind(),
              QGuiApplication::platformName().toStdString().c_str());

  // ---- File > New ----
  steps.phase("File > New");
  menu(
      57600, [this] { return idle(); }, "new design");

  // ---- Board outline: two corners (the placement's origin is the
  // reference point, and so is the outline's first corner), the outline of
  // the new design replaced, then the whole board in view (F7) ----
  steps.phase("Board outline by rectangle");
  menu(
      32951, [this] { return busy(); }, "outline command waits");
  clicks({{0, 0}, {2400, 1800}}, "outline corners");
  press(box_button(QMessageBox::Yes), "replace the outline: Yes");
  steps.wait([this] { return idle(); }, "outline command ends");
  key(Qt::Key_F7, "zoom full");
  steps.wait(
      [] {
        return board_min.x == board_ref.x && board_max.x == board_ref.x + 2400 &&
               board_max.y == board_ref.y + 1800;
      },
      "outline stored");

  // ---- Import: the placement (its netlist not yet), then the netlist ----
  steps.phase("Import components and netlist");
  menu(
      32797, [] { return modal<QFileDialog>() != nullptr; }, "placement file dialog");
  answer_file(dir.file("first.plc"), "placement file");
  press(box_button(QMessageBox::No), "read the netlist too: No");
  steps.wait([this] { return idle() && cmp_by_name("U1") != nullptr; }, "components placed");
  menu(
      32798, [] { return modal<QMessageBox>() != nullptr; }, "netlist question");
  press(box_button(QMessageBox::Yes), "read first.net: Yes");
  press(ok_button, "trace code: OK");
  steps.wait([this] { return idle() && has_net("SIG"); }, "nets read");
  key(Qt::Key_F7, "zoom full");

  // ---- Components > Move: R1 and C1 each picked, turned a quarter
  // (middle button) and put down lower on the board ----
  steps.phase("Move and turn two components");
  menu(
      32822, [this] { return busy(); }, "move command waits");
  const struct {
    const char* name;
    QPoint from, to;
  } moves[] = {{"R1", {900, 1380}, {900, 1560}}, {"C1", {1500, 1440}, {1800, 1560}}};
  for (const auto& m : moves) {
    click([this, m] { return rel(m.from.x(), m.from.y()); }, Qt::LeftButton, "pick");
    steps.wait([] { return cmp_moving != nullptr; }, "component follows the pointer");
    click([this, m] { return rel(m.from.x(), m.from.y()); }, Qt::MiddleButton, "turn");
    click([this, m] { return rel(m.to.x(), m.to.y()); }, Qt::LeftButton, "put down");
    click([this, m] { return rel(m.to.x(), m.to.y()); }, Qt::RightButton, "move ends");
    steps.wait([] { return cmp_moving == nullptr; }, "component let go");
  }
  end_command("move command ends");

  // ---- Traces > New: three connections; SIG changes layer through a via
  // (middle button) ----
  steps.phase("Route three connections, one via");
  const struct {
    const char* net;
    std::vector<QPoint> before_via, after_via;
  } routes[] = {
      {"OUT2", {{1320, 1080}, {1320, 1200}, {2040, 1200}, {2040, 900}}, {}},
      {"SIG", {{300, 840}, {720, 840}}, {{1320, 840}, {1320, 720}}},
      {"OUT", {{300, 960}, {1440, 960}, {1440, 720}}, {}},
  };
  for (const auto& r : routes) {
    menu(
        32773, [this] { return busy(); }, "route command waits");
    clicks(r.before_via, r.net);
    if (!r.after_via.empty()) {
      const QPoint via = r.before_via.back();
      click([this, via] { return rel(via.x(), via.y()); }, Qt::MiddleButton, "via");
      clicks(r.after_via, r.net);
    }
    end_command("route command ends");
  }

  // ---- Traces > Polygon > New: a GND pour over the board, then Update All
  // ----
  steps.phase("Ground pour and Update All");
  menu(
      32833, [] { return modal<CCreatePolygonDlg>() != nullptr; }, "polygon dialog");
  dialog_button(
      CCreatePolygonDlg::IDD, ID_OK,
      [](CDialogBase& d) {
        auto* net = d.Item<QComboBox>(CCreatePolygonDlg::IDC_NET);
        ASSERT_NE(net, nullptr);
        net->setCurrentIndex(net->findText("GND"));
      },
      "polygon dialog: GND, OK");
  // Over the upper part of the board: the block moved below stays clear of
  // it (a block takes every polygon it meets).
  clicks({{60, 60}, {2340, 60}, {2340, 1380}, {60, 1380}, {60, 60}}, "polygon corners");
  press(box_button(QMessageBox::Yes), "keep the outline: Yes");
  dialog_button(CCreatePolygonDlg::IDD, ID_CANCEL, {}, "next polygon: Cancel");
  steps.wait([this] { return idle(); }, "pour done");
  menu(
      32835, [this] { return idle(); }, "update all");

  // ---- The checks: each dialog's OK, then the report's offer answered No
  // ----
  const struct {
    const char* phase;
    int command, dialog;
  } checks[] = {{"Design rule check", 32793, CDesignRuleCheckDlg::IDD},
                {"Connectivity check", 32792, CConnectivityCheckDlg::IDD}};
  std::vector<std::string> reports;
  for (const auto& c : checks) {
    steps.phase(c.phase);
    const int dialog = c.dialog;
    menu(
        c.command,
        [dialog] { return modal<CDialogBase>() && modal<CDialogBase>()->TemplateId() == dialog; },
        "check dialog");
    dialog_button(dialog, ID_OK, {}, "check: OK");
    // The result's box: the offer to show the report answered No (OK when
    // there is nothing to report).
    press(
        [&reports](QWidget* w) -> QAbstractButton* {
          auto* box = qobject_cast<QMessageBox*>(w);
          if (!box) return nullptr;
          if (reports.empty() || reports.back() != box->text().toStdString())
            reports.push_back(box->text().toStdString());
          return box->button(QMessageBox::No) ? box->button(QMessageBox::No)
                                              : box->button(QMessageBox::Ok);
        },
        "report: No");
    steps.wait([this] { return idle(); }, "check done");
  }

  // ---- Block > Move: the rectangle round the two moved parts (its two
  // corners define the block), then the place it goes to ----
  steps.phase("Block move of a group");
  int32_t r1_x = 0, c1_x = 0;
  steps.act([&] {
    r1_x = cmp_by_name("R1")->x;
    c1_x = cmp_by_name("C1")->x;
  });
  menu(
      32855, [this] { return busy(); }, "block command waits");
  clicks({{780, 1440}, {1980, 1680}}, "block corners");
  click([this] { return rel(660, 1440); }, Qt::LeftButton, "block put down");
  // The block stays pending (Block > Continue or Undo could follow) until
  // the next command, here Save As, ends it.
  steps.wait([this] { return !busy() && input->delivered(); }, "block put down");

  // ---- File > Save As through the file dialog ----
  steps.phase("Save As");
  menu(
      57604, [] { return modal<QFileDialog>() != nullptr; }, "save dialog");
  answer_file(saved, "design file");
  steps.wait(
      [&] { return idle() && std::filesystem::exists(saved) && !app->Document()->IsModified(); },
      "design written");
  steps.act([&] { session = dump_design(); });

  // ---- File > Exit, then the program again on the saved file ----
  steps.phase("Exit");
  menu(
      57665, [this] { return !frame->isVisible(); }, "window closed");
  steps.phase("Start again on the saved file");
  steps.act([&] {
    stop();
    launch(saved);
  });
  steps.wait([this] { return idle() && view->isVisible(); }, "design shown");

  steps.on_failure([this] { return rescue_once(); });
  steps.start(kStepTimeoutMs);
  ASSERT_TRUE(QTest::qWaitFor([&] { return steps.finished(); }, kSessionTimeoutMs));
  ASSERT_FALSE(steps.failed()) << steps.failure();
  std::printf("%s", steps.table("End-to-end session: phases and wall times").c_str());

  // The session's work, seen in the stores of the reopened design: the
  // three routed nets have copper, one via, the GND pour.
  const std::string reopened = dump_design();
  // (A new design starts with two through-hole via spans, a design read
  // from a file with the one its layer stack gives: the LAYERS line is
  // left out of this comparison.)
  EXPECT_TRUE(without_line(reopened, "LAYERS ") == without_line(session, "LAYERS "))
      << "the saved design reads back as it was: " << first_difference(session, reopened);
  const std::string copper = dump_copper();
  for (const char* net : {"OUT2", "SIG", "OUT", "GND"}) {
    char name[16];
    std::snprintf(name, sizeof name, "%s", net);
    const net_rec* n = net_by_name(name);
    ASSERT_NE(n, nullptr) << net;
    const std::string tag = " net=" + std::to_string(n->number) + " ";
    EXPECT_NE(copper.find(tag), std::string::npos) << net << "\n" << copper;
  }
  EXPECT_NE(copper.find(" POLY "), std::string::npos) << copper;
  EXPECT_NE(dump_pads().find(") via net="), std::string::npos) << dump_pads();
  // The design-rule check passes: the shipped footprints and the session's
  // traces keep every clearance. The connectivity check finds the
  // connections not routed yet, tells where its report went, and the report
  // is there.
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_NE(reports[0].find("passed"), std::string::npos) << reports[0];
  {
    const std::string& text = reports[1];
    const size_t from = text.find('/'), to = text.find('\n', from);
    ASSERT_NE(from, std::string::npos) << text;
    const std::string report = text.substr(from, to - from);
    EXPECT_FALSE(read_text(report).empty()) << report;
    std::printf("[ report ] %s\n", report.c_str());
  }

  // The block's two parts moved by one offset; R2 outside it stayed.
  ASSERT_NE(cmp_by_name("R1"), nullptr);
  EXPECT_EQ(cmp_by_name("R1")->x - r1_x, -120);
  EXPECT_EQ(cmp_by_name("C1")->x - c1_x, -120);

  // The saved file's dump as the command-line tool prints it, against the
  // expected one.
  const std::string expected_path = data_file("session.dump");
  const std::string tool = run_ddfdump(saved);
  EXPECT_TRUE(tool == reopened) << "ddfdump and the program read the file alike: "
                                << first_difference(reopened, tool);
  if (std::getenv("ZUROZA_E2E_UPDATE")) {
    std::ofstream(expected_path, std::ios::binary) << tool;
    std::printf("[ update ] %s written\n", expected_path.c_str());
  }
  const std::string expected = read_text(expected_path);
  EXPECT_TRUE(tool == expected) << "the saved design differs from " << expected_path << ": "
                                << first_difference(expected, tool)
                                << " (see the comment at the top of this file to write it again)";
}

}  // namespace
