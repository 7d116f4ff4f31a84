// The check dialogs and the Tools check commands on a small board with one
// open connection (net A) and one clearance error (nets B and C): the net
// list, the scope, OK/Apply/Cancel, the pass and failure messages, the
// design log entries of whole-board passes, the report offered to the text
// viewer, and the net picks after "Select >>".
#include "frontend/dlg_check.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/checks/concheck.h"
#include "engine/checks/drc_batch.h"
#include "engine/db/design.h"
#include "engine/db/nets.h"
#include "engine/db/tech.h"
#include "engine/engine_life.h"
#include "engine/files/report.h"
#include "engine/ui/point_input.h"
#include "frontend/dlg_support.h"
#include "frontend/dlg_trace.h"
#include "frontend/zb_menu_tools.h"
#include "host/backlog.h"
#include "libs/pelib/msgcat.h"
#include "support/engine/check_boards.h"
#include "support/engine/screen_check.h"
#include "support/engine/scripted_engine_backend.h"
#include "support/engine/session.h"
#include "support/temp_dir.h"

namespace {

using zt::click;
using zt::run_modal;
using zt::text_of;
using Conn = CConnectivityCheckDlg;
using Drc = CDesignRuleCheckDlg;

// Runs the acts one after the other, each on the next showing of a dialog
// of the framework. The polls belong to an owner that ends with the object.
class on_showings {
 public:
  explicit on_showings(std::vector<std::function<void(CDialogBase&)>> acts)
      : acts_(std::move(acts)) {
    poll();
  }
  int ran() const { return done_; }

 private:
  void poll() {
    QTimer::singleShot(5, &owner_, [this] {
      if (done_ >= static_cast<int>(acts_.size())) return;
      CDialogBase* d = zt::top_dialog();
      if (d && d->Showing() && (d != last_ || d->Showings() != last_showing_)) {
        last_ = d;
        last_showing_ = d->Showings();
        acts_[static_cast<size_t>(done_++)](*d);
      }
      poll();
    });
  }
  QObject owner_;
  std::vector<std::function<void(CDialogBase&)>> acts_;
  int done_ = 0;
  // A guarded pointer: a new dialog built where an old one was is another
  // showing.
  QPointer<CDialogBase> last_;
  int last_showing_ = 0;
};

// The environment variable for the length of a test.
class env_var {
 public:
  env_var(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~env_var() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

class CheckDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_start();
    design_new();
    b = zt::check_tech();
    route_layer_1 = 1;
    cur_layer = 1;
    point_snap_set(0);
    std::filesystem::create_directories(dir.path() / "my board");
    design_path = (dir.path() / "my board" / "alpha.ddf").string();
    ui.set_view_mapping(-1200, -1200, 1000);
  }
  void TearDown() override { engine_exit(0); }

  // Net A: R1's two pins, not joined (one open connection). Nets B and C:
  // two parallel traces 5 apart, edge to edge (clearance 10). Net D: R2's
  // pins joined by a trace.
  void board() {
    b.shape({"R", {{"1", zt::SMD, -100, 0, 0, 1u}, {"2", zt::SMD, 100, 0, 0, 1u}}, {}, {}, {}});
    b.component("R1", "R", 0, 0).component("R2", "R", 0, 600);
    a = net_new("A", 0);
    net_b = net_new("B", 0);
    net_c = net_new("C", 0);
    d = net_new("D", 0);
    b.pin_net("R1", 0, a).pin_net("R1", 1, a);
    b.pin_net("R2", 0, d).pin_net("R2", 1, d).net(d).on(1).seg(-100, 600, 100, 600);
    b.net(net_b).on(1).code(0).seg(0, 1200, 1000, 1200);
    b.net(net_c).on(1).code(0).seg(0, 1225, 1000, 1225);
    ui.paint();
  }
  // A board where every check passes: only net D.
  void clean_board() {
    b.shape({"R", {{"1", zt::SMD, -100, 0, 0, 1u}, {"2", zt::SMD, 100, 0, 0, 1u}}, {}, {}, {}});
    b.component("R2", "R", 0, 600);
    d = net_new("D", 0);
    b.pin_net("R2", 0, d).pin_net("R2", 1, d).net(d).on(1).seg(-100, 600, 100, 600);
    ui.paint();
  }
  std::string report(const char* ext) const {
    return (dir.path() / "my board" / (std::string("alpha") + ext)).string();
  }
  // The codes of the design log's entries.
  std::vector<int> log_codes() const {
    std::vector<backlog_entry> entries;
    backlog_read(design_log_path(design_path), &entries);
    std::vector<int> codes;
    for (const backlog_entry& e : entries) codes.push_back(e.kind);
    return codes;
  }
  static std::vector<std::string> combo_items(CDialogBase& dlg, int id) {
    std::vector<std::string> out;
    auto* c = dlg.Item<QComboBox>(id);
    for (int i = 0; c && i < c->count(); ++i) out.push_back(qt_to_latin1(c->itemText(i)));
    return out;
  }

  zt::TempDir dir;
  zt::scripted_engine_backend ui;
  zt::board_builder b;
  uint32_t a = 0, net_b = 0, net_c = 0, d = 0;
};

// The controls of each twin, for the tests that run over both.
struct twin {
  const char* name;
  std::function<std::unique_ptr<CCheckDlgBase>()> make;
  int entire, selective, net, select;
};
const twin kTwins[] = {
    {"connectivity", [] { return std::make_unique<Conn>(); }, Conn::IDC_ENTIRE, Conn::IDC_SELECTIVE,
     Conn::IDC_NET, Conn::IDC_SELECT},
    {"design rules", [] { return std::make_unique<Drc>(); }, Drc::IDC_ENTIRE, Drc::IDC_SELECTIVE,
     Drc::IDC_NET, Drc::IDC_SELECT},
};

// ---- Both twins --------------------------------------------------------------------------

// The list holds the named nets in name order, the first one shown, the
// scope on "Entire Board"; Cancel runs nothing, and the second showing
// starts the same way after a net was chosen in the first.
TEST_F(CheckDialogs, ListScopeAndCancelInBothTwins) {
  board();
  net_new("0early", 0);  // a name in front of "A" in byte order
  for (const twin& t : kTwins) {
    SCOPED_TRACE(t.name);
    auto dlg = t.make();
    for (int showing = 0; showing < 2; ++showing) {
      const int r = run_modal(*dlg, [&](CDialogBase& d) {
        EXPECT_EQ(combo_items(d, t.net), (std::vector<std::string>{"0early", "A", "B", "C", "D"}));
        EXPECT_EQ(text_of(d, t.net), "0early");
        EXPECT_TRUE(d.Item<QRadioButton>(t.entire)->isChecked());
        EXPECT_TRUE(d.GetDlgItem(t.select)->isEnabled());
        // Choosing a net switches to "Selective net" at once.
        auto* c = d.Item<QComboBox>(t.net);
        c->setCurrentIndex(2);
        emit c->activated(2);
        EXPECT_TRUE(d.Item<QRadioButton>(t.selective)->isChecked());
        click(d, ID_CANCEL);
      });
      EXPECT_EQ(r, ID_CANCEL);
    }
    EXPECT_EQ(dlg->scope, 1);  // the last choice, kept in the object
  }
  EXPECT_TRUE(ui.warnings().empty());
  EXPECT_TRUE(ui.questions().empty());
  EXPECT_FALSE(std::filesystem::exists(report(".con")));
  EXPECT_FALSE(std::filesystem::exists(report(".err")));
}

TEST_F(CheckDialogs, WithoutNetsOnlyTheWholeBoardCanBeChosen) {
  for (const twin& t : kTwins) {
    SCOPED_TRACE(t.name);
    auto dlg = t.make();
    run_modal(*dlg, [&](CDialogBase& d) {
      EXPECT_EQ(text_of(d, t.net), DLG_NO_NETS);
      EXPECT_FALSE(d.GetDlgItem(t.net)->isEnabled());
      EXPECT_FALSE(d.GetDlgItem(t.selective)->isEnabled());
      EXPECT_FALSE(d.GetDlgItem(t.select)->isEnabled());
      EXPECT_TRUE(d.Item<QRadioButton>(t.entire)->isChecked());
      click(d, ID_CANCEL);
    });
  }
}

// "Select >>" closes the dialog without a check; the scope becomes one net.
TEST_F(CheckDialogs, SelectClosesWithoutACheck) {
  board();
  for (const twin& t : kTwins) {
    SCOPED_TRACE(t.name);
    auto dlg = t.make();
    EXPECT_EQ(run_modal(*dlg, [&](CDialogBase& d) { click(d, t.select); }), ID_OK);
    EXPECT_EQ(dlg->pick_requested, 1);
    EXPECT_EQ(dlg->scope, 1);
  }
  EXPECT_TRUE(ui.warnings().empty());
  EXPECT_TRUE(ui.questions().empty());
  EXPECT_FALSE(std::filesystem::exists(report(".con")));
  EXPECT_FALSE(std::filesystem::exists(report(".err")));
}

// ---- Connectivity ------------------------------------------------------------------------

// A failing whole-board check offers the report; Yes opens it in the
// user's viewer, the path one argument after the viewer's own. The report
// names the open connection and the view is redrawn.
TEST_F(CheckDialogs, ConnectivityFailureOffersTheReportToTheViewer) {
  board();
  env_var visual("VISUAL", "myview --flag");
  ui.yes();
  int redraws = 0;
  Conn dlg(nullptr, [&] { ++redraws; });
  EXPECT_EQ(run_modal(dlg, [](CDialogBase& d) { click(d, ID_OK); }), ID_OK);
  EXPECT_EQ(conncheck_single, 0);
  EXPECT_EQ(redraws, 1);
  ASSERT_EQ(ui.questions().size(), 1u);
  EXPECT_EQ(ui.questions()[0],
            message_fmt(MSG_CONNECTIVITY_ERRORS, report(".con")) + "\n\n" + DLG_VIEW_LOG_QUESTION);
  EXPECT_EQ(ui.programs(), (std::vector<std::string>{"myview --flag " + report(".con")}));
  const std::string text = zt::TempDir::read(report(".con"));
  EXPECT_NE(text.find("A"), std::string::npos) << text;
  EXPECT_EQ(text.find("+++  No connectivity errors  +++"), std::string::npos) << text;
  EXPECT_TRUE(log_codes().empty());
  EXPECT_TRUE(ui.finished());
}

// One net: the pass names the net and adds no log entry; the failure names
// the net and the report; No opens nothing. The hooks carry the scope and
// the net for the check.
TEST_F(CheckDialogs, ConnectivityOfOneNet) {
  board();
  ui.no();
  Conn dlg;
  run_modal(dlg, [](CDialogBase& d) {
    auto* c = d.Item<QComboBox>(Conn::IDC_NET);
    const int i = c->findText("D");
    c->setCurrentIndex(i);
    emit c->activated(i);
    click(d, Conn::IDC_APPLY);  // D passes; the dialog stays
    EXPECT_TRUE(d.Showing());
    EXPECT_EQ(conncheck_single, 1);
    c->setCurrentIndex(c->findText("A"));
    click(d, ID_OK);  // A fails
  });
  EXPECT_EQ(conncheck_single, 1);
  EXPECT_EQ(conncheck_net, a);
  EXPECT_EQ(ui.warnings(), (std::vector<std::string>{"--- Connectivity OK for net D ---"}));
  EXPECT_EQ(ui.questions(),
            (std::vector<std::string>{"Connectivity ERROR(S) in net A,\nReport File : " +
                                      report(".con") + "\n\n" + DLG_VIEW_LOG_QUESTION}));
  EXPECT_TRUE(ui.programs().empty());
  EXPECT_TRUE(log_codes().empty());
  EXPECT_TRUE(ui.finished());
}

// Whole-board passes add their design log entries (connectivity 13, design
// rules 12); Apply can run again and again.
TEST_F(CheckDialogs, WholeBoardPassesAreLogged) {
  clean_board();
  Conn conn;
  run_modal(conn, [](CDialogBase& d) {
    click(d, Conn::IDC_APPLY);
    click(d, Conn::IDC_APPLY);
    click(d, ID_CANCEL);
  });
  Drc drc;
  run_modal(drc, [](CDialogBase& d) { click(d, ID_OK); });
  EXPECT_EQ(ui.warnings(), (std::vector<std::string>{message_fmt(MSG_CONNECTIVITY_OK),
                                                     message_fmt(MSG_CONNECTIVITY_OK),
                                                     message_fmt(MSG_DRC_PASSED)}));
  EXPECT_EQ(log_codes(), (std::vector<int>{13, 13, 12}));
  EXPECT_EQ(zt::TempDir::read(report(".con")), "\n+++  No connectivity errors  +++\n");
  EXPECT_TRUE(ui.questions().empty());
}

// ---- Design rules ------------------------------------------------------------------------

TEST_F(CheckDialogs, DesignRuleFailuresWholeBoardAndOneNet) {
  board();
  ui.no().yes();
  env_var visual("VISUAL", "myview");
  Drc dlg;
  run_modal(dlg, [](CDialogBase& d) {
    click(d, Drc::IDC_APPLY);  // the whole board
    auto* c = d.Item<QComboBox>(Drc::IDC_NET);
    const int i = c->findText("C");
    c->setCurrentIndex(i);
    emit c->activated(i);
    click(d, ID_OK);
  });
  EXPECT_EQ(ui.questions(),
            (std::vector<std::string>{
                message_fmt(MSG_DRC_ERRORS, report(".err")) + "\n\n" + DLG_VIEW_LOG_QUESTION,
                "Design rule ERROR(S) in net C,\nReport File : " + report(".err") + "\n\n" +
                    DLG_VIEW_LOG_QUESTION}));
  EXPECT_EQ(ui.programs(), (std::vector<std::string>{"myview " + report(".err")}));
  EXPECT_GT(drc_failed_objects(), 0);
  EXPECT_FALSE(zt::TempDir::read(report(".err")).empty());
  // A net without errors passes alone, without a log entry.
  Drc again;
  run_modal(again, [](CDialogBase& d) {
    auto* c = d.Item<QComboBox>(Drc::IDC_NET);
    c->setCurrentIndex(c->findText("D"));
    emit c->activated(c->currentIndex());
    click(d, ID_OK);
  });
  EXPECT_EQ(ui.warnings(), (std::vector<std::string>{"--- No design rule errors in net D ---"}));
  EXPECT_TRUE(log_codes().empty());
  EXPECT_TRUE(ui.finished());
  // The by-area button is never offered.
  EXPECT_FALSE(again.GetDlgItem(Drc::IDC_BY_AREA)->isVisible());
  EXPECT_FALSE(again.GetDlgItem(Drc::IDC_BY_AREA)->isEnabled());
}

// A design without a path gets no report: the check says so, and the
// failure offers no file to view.
TEST_F(CheckDialogs, AFailureWithoutAReportOffersNothing) {
  board();
  design_path.clear();
  for (const twin& t : kTwins) {
    SCOPED_TRACE(t.name);
    auto dlg = t.make();
    EXPECT_EQ(dlg->RunCheck(), 0);
  }
  EXPECT_TRUE(ui.questions().empty());
  EXPECT_TRUE(ui.programs().empty());
  // The checks' own word that the design has no name.
  EXPECT_FALSE(ui.warnings().empty());
}

// ---- The pick loop after "Select >>" -------------------------------------------------------

// Each net picked in the view is checked at once, one after the other; a
// pick on empty space is skipped; Esc ends the loop.
TEST_F(CheckDialogs, PickedNetsAreCheckedOneByOne) {
  board();
  ui.click(0, 600).click(500, 3000).click(-100, 0).no().key(KEY_ESC);
  on_showings ran({[](CDialogBase& d) { click(d, Conn::IDC_SELECT); }});
  zt::command_session s(ui);
  s.run([] { tools_connectivity_check_command(nullptr); });
  EXPECT_EQ(ran.ran(), 1);
  EXPECT_TRUE(ui.finished());
  EXPECT_EQ(ui.warnings(), (std::vector<std::string>{"--- Connectivity OK for net D ---"}));
  EXPECT_EQ(ui.questions(),
            (std::vector<std::string>{"Connectivity ERROR(S) in net A,\nReport File : " +
                                      report(".con") + "\n\n" + DLG_VIEW_LOG_QUESTION}));
  EXPECT_EQ(conncheck_net, a);
  EXPECT_EQ(zt::screen_check(ui), "");
}

TEST_F(CheckDialogs, DesignRuleCommandChecksPickedNets) {
  board();
  ui.click(500, 1225).no().key(KEY_ESC);
  on_showings ran({[](CDialogBase& d) { click(d, Drc::IDC_SELECT); }});
  zt::command_session s(ui);
  s.run([] { tools_design_rule_check_command(nullptr); });
  EXPECT_EQ(ran.ran(), 1);
  EXPECT_TRUE(ui.finished());
  EXPECT_EQ(ui.questions(),
            (std::vector<std::string>{"Design rule ERROR(S) in net C,\nReport File : " +
                                      report(".err") + "\n\n" + DLG_VIEW_LOG_QUESTION}));
}

}  // namespace
