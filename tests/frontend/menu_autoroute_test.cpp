// Tools/Autoroute and the schematic exchange commands.
//
// With the scripted back end: which commands have handlers; the router's
// option sheet (its two pages shown and written on OK only, a backup time
// that is no number refused, a method letter without a button kept, the page
// remembered after OK and not after Cancel); Route Net routing exactly the
// nets picked and leaving none marked, and giving the marks back when it
// ends without a run; the schematic exchange's error 49; which file is taken
// as the converter.
//
// In the program on the sample board: each route command enters the
// router's mode, runs the routing proper once with its scope, leaves the
// mode and beeps, and the design stays as it was while the routing proper
// routes nothing; the external autorouter through a converter script
// written into the program folder (the design path handed over as one
// argument, "-W" and "-R", the wait for the rewritten design file and its
// Cancel, the design opened again; a missing converter, the save question's
// Cancel).
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "dialog_steps.h"
#include "dlg_options_support.h"
#include "engine/db/cmp.h"
#include "engine/db/design.h"
#include "engine/db/dump.h"
#include "engine/db/layers.h"
#include "engine/db/nets.h"
#include "engine/db/route_scope.h"
#include "engine/db/router_opts.h"
#include "engine/db/tech.h"
#include "engine/edit/net_props.h"
#include "engine/engine_life.h"
#include "engine/files/design_io.h"
#include "engine/router/autoroute.h"
#include "engine/ui/engine_dialogs.h"
#include "engine/ui/modes.h"
#include "frontend/dlg_autoroute.h"
#include "frontend/dlg_net2.h"
#include "frontend/dlg_support.h"
#include "frontend/qt_statusbar.h"
#include "frontend/qt_view.h"
#include "frontend/zb_doc.h"
#include "frontend/zb_frame.h"
#include "frontend/zb_menu_autoroute.h"
#include "host/backend.h"
#include "libs/pelib/msgcat.h"
#include "msg_ids.h"
#include "program_fixture.h"
#include "support/engine/board_builder.h"
#include "support/engine/check_boards.h"
#include "support/engine/flag_oracle.h"
#include "support/engine/scripted_engine_backend.h"
#include "support/engine/session.h"
#include "support/temp_dir.h"

namespace zt {
namespace {

// ---- The routing proper, watched ----------------------------------------------------------

// What each run of the routing proper found: whether the router's mode was
// on (its finish callback registered), the run's scope, the marked nets.
struct route_pass_seen {
  bool mode_on;
  uint32_t scope;
  std::vector<uint32_t> marked;
};
std::vector<route_pass_seen> passes_seen;

// The routing proper in force (routes nothing), watched.
int watched_passes(char method) {
  passes_seen.push_back({cmd_finish_get() == autoroute_mode_exit && autoroute_active() != 0,
                         route_mode & (ROUTE_SCOPE_MASK | 32u), net_route_marked()});
  return route_passes_missing(method);
}

// Counts the beeps and hands everything on to the back end it replaced.
class beep_counter : public host_input_if {
 public:
  beep_counter() : inner_(host_input_set(this)) {}
  ~beep_counter() override { host_input_set(inner_); }
  pump_result pump(unsigned flags) override { return inner_->pump(flags); }
  bool break_poll() override { return inner_->break_poll(); }
  void beep(int kind) override {
    ++beeps;
    inner_->beep(kind);
  }
  int beeps = 0;

 private:
  host_input_if* inner_;
};

std::vector<std::string> marked_names() {
  std::vector<std::string> out;
  for (uint32_t n : net_route_marked()) out.push_back(net_by_number(n)->name);
  std::sort(out.begin(), out.end());
  return out;
}

// The first line where two dumps differ ("" when equal), so that a failure
// shows the difference instead of two whole designs.
std::string first_difference(const std::string& a, const std::string& b) {
  std::istringstream x(a), y(b);
  std::string lx, ly;
  while (true) {
    const bool gx = static_cast<bool>(std::getline(x, lx));
    const bool gy = static_cast<bool>(std::getline(y, ly));
    if (!gx && !gy) return "";
    if (!gx || !gy || lx != ly) return lx + " | " + ly;
  }
}

void toggle_entry(CDialogBase& d, const char* text) {
  auto* list = d.Item<QListWidget>(CRouteNetDlg::IDC_NETS);
  ASSERT_NE(list, nullptr);
  const auto found = list->findItems(text, Qt::MatchExactly);
  ASSERT_EQ(found.size(), 1) << text;
  found[0]->setSelected(!found[0]->isSelected());
}

// ---- With the scripted back end -----------------------------------------------------------

class AutorouteMenu : public OptionsSheetFixture {
 protected:
  void SetUp() override {
    OptionsSheetFixture::SetUp();
    b = check_tech(4);
    net_c = net_new("C", 0);
    net_a = net_new("A", 0);
    net_b = net_new("B", 0);
    b.on(1).net(net_a).code(0).seg(0, 0, 1200, 0);
    b.on(1).net(net_b).code(0).seg(0, 600, 1200, 600);
    b.on(1).net(net_c).code(0).seg(0, 1200, 1200, 1200);
    ui.set_view_mapping(-1200, -1200, 1000);
    ui.paint();
    passes_seen.clear();
    route_passes_set(watched_passes);
    frame = std::make_unique<CMainFrame>();
  }
  void TearDown() override {
    frame.reset();
    route_passes_set(route_passes_missing);
    OptionsSheetFixture::TearDown();
  }
  int command(command_session& s, int id) {
    return s.run([&] { return frame->OnCommand(id, zb_source::menu) ? 1 : 0; });
  }
  // The router's sheet at the frame's remembered page; `act` runs inside.
  int show_router(std::function<void(CDialogBase&)> act) {
    when_shows(owner.get(), std::move(act));
    watchdog->start(5000);
    const int r = router_options_sheet_show(nullptr, &last);
    watchdog->stop();
    return r;
  }

  board_builder b;
  std::unique_ptr<CMainFrame> frame;
  uint32_t net_a = 0, net_b = 0, net_c = 0;
};

TEST_F(AutorouteMenu, WhichCommandsHaveHandlers) {
  const CommandDispatcher& d = frame->Dispatcher();
  for (int id : {32904, 32864, 32894, 32867, 32868, 32869, 32949, 32950, 33012, 33013})
    EXPECT_TRUE(d.HasHandler(id)) << id;
}

// ---- The option sheet ----

TEST_F(AutorouteMenu, OptionsPageShowsTheSettingsAndOkWritesThemCancelDoesNot) {
  using P = CAutoRouteOptions;
  for (int button : {ID_CANCEL, ID_OK}) {
    SCOPED_TRACE(button);
    route_method_set('A');
    router_long_first_set(1);
    router_shift_set(0);
    router_hugging_set(1);
    router_no_vias_set(0);
    router_reduce_set(1);
    router_backup_time_set(30);
    design_modified = 0;
    last = ROUTER_PAGE_OPTIONS;
    EXPECT_EQ(show_router([&](CDialogBase& d) {
                CPropertyPage* p = sheet_of(d).GetPage(ROUTER_PAGE_OPTIONS);
                EXPECT_EQ(sheet_of(d).GetActiveIndex(), ROUTER_PAGE_OPTIONS);
                EXPECT_TRUE(p->Item<QRadioButton>(P::IDC_ALL_DIRECTION)->isChecked());
                EXPECT_TRUE(p->Item<QRadioButton>(P::IDC_LONG_FIRST)->isChecked());
                EXPECT_FALSE(p->Item<QCheckBox>(P::IDC_ALLOW_SHIFT)->isChecked());
                EXPECT_TRUE(p->Item<QCheckBox>(P::IDC_HUGGING)->isChecked());
                EXPECT_FALSE(p->Item<QCheckBox>(P::IDC_NO_VIAS)->isChecked());
                EXPECT_TRUE(p->Item<QCheckBox>(P::IDC_REDUCE)->isChecked());
                EXPECT_EQ(text_of(*p, P::IDC_BACKUP_TIME), "30");
                EXPECT_FALSE(sheet_of(d).ApplyEnabled());
                for (int id : {P::IDC_VIA_REDUCTION, P::IDC_SHORT_FIRST, P::IDC_ALLOW_SHIFT,
                               P::IDC_HUGGING, P::IDC_NO_VIAS, P::IDC_REDUCE})
                  click(*p, id);
                type_into(*p, P::IDC_BACKUP_TIME, "45");
                EXPECT_TRUE(sheet_of(d).ApplyEnabled());
                d.PressButton(button);
              }),
              button);
    const bool ok = button == ID_OK;
    EXPECT_EQ(route_method_get(), ok ? 'N' : 'A');
    EXPECT_EQ(router_long_first_get(), ok ? 0 : 1);
    EXPECT_EQ(router_shift_get(), ok ? 1 : 0);
    EXPECT_EQ(router_hugging_get(), ok ? 0 : 1);
    EXPECT_EQ(router_no_vias_get(), ok ? 1 : 0);
    EXPECT_EQ(router_reduce_get(), ok ? 0 : 1);
    EXPECT_EQ(router_backup_time_get(), ok ? 45u : 30u);
    EXPECT_EQ(design_modified != 0, ok);
  }
}

// A backup time that is no number keeps the sheet open with the page's
// message; a method letter the page has no button for shows none and stays
// when the user picks none.
TEST_F(AutorouteMenu, OptionsPageRefusesATextBackupTimeAndKeepsAnUnknownMethod) {
  using P = CAutoRouteOptions;
  route_method_set('Z');
  router_backup_time_set(30);
  design_modified = 0;
  last = ROUTER_PAGE_OPTIONS;
  EXPECT_EQ(show_router([&](CDialogBase& d) {
              CPropertyPage* p = sheet_of(d).GetPage(ROUTER_PAGE_OPTIONS);
              for (int id : {P::IDC_ORTHOGONAL, P::IDC_ALL_DIRECTION, P::IDC_VIA_REDUCTION})
                EXPECT_FALSE(p->Item<QRadioButton>(id)->isChecked()) << id;
              type_into(*p, P::IDC_BACKUP_TIME, "soon");
              d.PressButton(ID_OK);
              EXPECT_TRUE(d.isVisible());
              type_into(*p, P::IDC_BACKUP_TIME, "60");
              d.PressButton(ID_OK);
            }),
            ID_OK);
  EXPECT_EQ(ui.warnings().size(), 1u);
  EXPECT_EQ(route_method_get(), 'Z');
  EXPECT_EQ(router_backup_time_get(), 60u);
  route_method_set('O');
}

// On a four-layer design the rows of the four layers are enabled and the
// other 28 greyed; each row edits the layer its label names. A layer left
// out of routing opens with its box clear and its list greyed; OK without a
// change writes nothing.
TEST_F(AutorouteMenu, LayerPageEditsTheLayerEachRowNamesAndOnlyOnChange) {
  using L = CAutoRouteLayerSetup;
  const int inner1 = L::EngineRow(2), inner2 = L::EngineRow(3);
  EXPECT_EQ(inner1 + 1, layer_code_to_num(1));
  EXPECT_EQ(inner2 + 1, layer_code_to_num(2));
  layer_route_dir_set(0, 0);
  layer_route_dir_set(1, 1);
  layer_route_dir_set(inner1, 2);
  layer_route_dir_set(inner2, 4);
  design_modified = 0;
  last = ROUTER_PAGE_LAYERS;
  EXPECT_EQ(show_router([&](CDialogBase& d) {
              CPropertyPage* p = sheet_of(d).GetPage(ROUTER_PAGE_LAYERS);
              const int shown[4] = {0, 1, 2, 0};
              for (int row = 0; row < L::kRows; ++row) {
                SCOPED_TRACE(row);
                auto* box = p->Item<QCheckBox>(L::CheckId(row));
                auto* list = p->Item<QComboBox>(L::ListId(row));
                ASSERT_TRUE(box && list);
                EXPECT_EQ(box->text().toStdString(), L::RowLabel(row));
                EXPECT_EQ(box->isEnabled(), row < 4);
                EXPECT_EQ(box->isChecked(), row < 3);
                EXPECT_EQ(list->isEnabled(), row < 3);
                if (row < 4) {
                  EXPECT_EQ(list->currentIndex(), shown[row]);
                }
              }
              d.PressButton(ID_OK);
            }),
            ID_OK);
  EXPECT_EQ(design_modified, 0);
  EXPECT_EQ(layer_route_dir_get(inner2, nullptr, 0), 4);

  // Bottom cleared: its list greys and it is stored as not routed; "Inner
  // 2" checked with "South East".
  EXPECT_EQ(show_router([&](CDialogBase& d) {
              CPropertyPage* p = sheet_of(d).GetPage(ROUTER_PAGE_LAYERS);
              p->Item<QCheckBox>(L::CheckId(1))->click();
              EXPECT_FALSE(p->Item<QComboBox>(L::ListId(1))->isEnabled());
              p->Item<QCheckBox>(L::CheckId(3))->click();
              auto* list = p->Item<QComboBox>(L::ListId(3));
              EXPECT_TRUE(list->isEnabled());
              list->setCurrentIndex(3);
              emit list->activated(3);
              EXPECT_TRUE(sheet_of(d).ApplyEnabled());
              d.PressButton(ID_OK);
            }),
            ID_OK);
  EXPECT_NE(design_modified, 0);
  EXPECT_EQ(layer_route_dir_get(0, nullptr, 0), 0);
  EXPECT_EQ(layer_route_dir_get(1, nullptr, 0), 4);
  EXPECT_EQ(layer_route_dir_get(inner1, nullptr, 0), 2);
  EXPECT_EQ(layer_route_dir_get(inner2, nullptr, 0), 3);
}

// The sheet opens at the page last closed with OK; Cancel keeps the one
// before. Through the menu command, on the frame's remembered page.
TEST_F(AutorouteMenu, OptionsSheetReopensAtThePageLastClosedWithOk) {
  command_session s(ui);
  ASSERT_EQ(frame->last_router_page, ROUTER_PAGE_LAYERS);
  struct row {
    int tab;
    int button;
    int opened_at;
    int remembered;
  };
  for (const row& r : {row{ROUTER_PAGE_OPTIONS, ID_OK, ROUTER_PAGE_LAYERS, ROUTER_PAGE_OPTIONS},
                       row{ROUTER_PAGE_LAYERS, ID_CANCEL, ROUTER_PAGE_OPTIONS, ROUTER_PAGE_OPTIONS},
                       row{ROUTER_PAGE_LAYERS, ID_OK, ROUTER_PAGE_OPTIONS, ROUTER_PAGE_LAYERS}}) {
    int opened = -1;
    std::string title;
    when_shows(owner.get(), [&](CDialogBase& d) {
      title = d.windowTitle().toStdString();
      opened = sheet_of(d).GetActiveIndex();
      choose_tab(d, r.tab);
      d.PressButton(r.button);
    });
    command(s, 32904);
    EXPECT_EQ(title, kRouterSheetTitle);
    EXPECT_EQ(opened, r.opened_at);
    EXPECT_EQ(frame->last_router_page, r.remembered);
  }
}

// ---- Route Net ----

// Two nets picked in the view: the run routes exactly those (scope 2,
// selected nets) in the router's mode; afterwards no net is marked, the
// mode is left and the command beeps.
TEST_F(AutorouteMenu, RouteNetRoutesExactlyThePickedNetsAndLeavesNoneMarked) {
  using R = CRouteNetDlg;
  ui.click(600, 0).click(600, 1200).key(KEY_ESC);
  dialog_steps ran({
      [](CDialogBase& d) { click(d, R::IDC_FROM_SCREEN); },
      [](CDialogBase& d) {
        EXPECT_EQ(d.Showings(), 2);
        click(d, ID_OK);
      },
  });
  command_session s(ui);
  EXPECT_EQ(command(s, 32894), 1);
  EXPECT_EQ(ran.ran(), 2);
  ASSERT_EQ(passes_seen.size(), 1u);
  EXPECT_TRUE(passes_seen[0].mode_on);
  EXPECT_EQ(passes_seen[0].scope, 2u);
  std::vector<uint32_t> picked{net_a, net_c};
  std::sort(picked.begin(), picked.end());
  EXPECT_EQ(passes_seen[0].marked, picked);
  EXPECT_TRUE(net_route_marked().empty());
  EXPECT_EQ(cmd_finish_get(), nullptr);
  EXPECT_EQ(ui.beeps(), 1);
  EXPECT_TRUE(ui.finished());
  EXPECT_TRUE(no_borrowed_bit_left());
}

// Without a run (Cancel after a pick, or the first pick cancelled) every
// net gets back the mark it had before the command; nothing beeps.
TEST_F(AutorouteMenu, RouteNetWithoutARunGivesTheMarksBack) {
  using R = CRouteNetDlg;
  struct row {
    const char* name;
    bool pick_one;  // a net picked before Esc: the dialog shows again
  };
  for (const row& r : {row{"cancel after a pick", true}, row{"first pick cancelled", false}}) {
    SCOPED_TRACE(r.name);
    net_route_marks_clear();
    net_route_marks_set({{net_b, true}});
    if (r.pick_one) ui.click(600, 0);
    ui.key(KEY_ESC);
    std::vector<dialog_steps::act> acts{[](CDialogBase& d) {
      toggle_entry(d, "C");
      click(d, R::IDC_FROM_SCREEN);
    }};
    if (r.pick_one)
      acts.push_back([](CDialogBase& d) {
        EXPECT_EQ(d.Showings(), 2);
        click(d, ID_CANCEL);
      });
    dialog_steps ran(std::move(acts));
    command_session s(ui);
    EXPECT_EQ(command(s, 32894), 1);
    EXPECT_EQ(ran.ran(), r.pick_one ? 2 : 1);
    EXPECT_TRUE(passes_seen.empty());
    EXPECT_EQ(marked_names(), (std::vector<std::string>{"B"}));
    EXPECT_EQ(ui.beeps(), 0);
    EXPECT_TRUE(ui.finished());
  }
}

// ---- No routing direction ----

// The text of a menu item or tab as the user reads it: no '&' marks, no
// "..." and no shortcut.
std::string plain(const QString& text) {
  QString t = text.section('\t', 0, 0);
  t.remove('&');
  if (t.endsWith("...")) t.chop(3);
  return t.toStdString();
}

QMenu* submenu(const QList<QAction*>& actions, const std::string& title) {
  for (QAction* a : actions)
    if (a->menu() && plain(a->text()) == title) return a->menu();
  return nullptr;
}

// No copper layer has a routing direction: every Route command stops
// before it starts (no prompt, no Route net dialog, no run) with the error
// that names where directions are set. That place is real: the menu path
// of the error leads to the router's sheet and its page, where giving the
// top layer a direction lets Route All run.
TEST_F(AutorouteMenu, WithoutARoutingDirectionTheRouteCommandsNameTheLayerPage) {
  using L = CAutoRouteLayerSetup;
  for (uint8_t& d : layer_dir) d = 0;
  // A direction on a layer the design does not have is none.
  layer_dir[num_layers] = 1;
  for (int id : {32864, 32894, 32867, 32868, 32869}) {
    SCOPED_TRACE(id);
    dialog_steps dialogs({[](CDialogBase& d) { d.EndDialog(ID_CANCEL); }});
    command_session s(ui);
    EXPECT_EQ(command(s, id), 1);
    QTest::qWait(20);
    EXPECT_EQ(dialogs.ran(), 0);
    EXPECT_TRUE(passes_seen.empty());
    EXPECT_EQ(s.numbers(message_channel::box), std::vector<int>{ERR_NO_ROUTING_DIRECTION.number});
    EXPECT_TRUE(s.numbers(message_channel::prompt).empty());
    EXPECT_EQ(cmd_finish_get(), nullptr);
  }

  const std::string text = error_text(ERR_NO_ROUTING_DIRECTION);
  const std::string lead = "Set them in ";
  const size_t at = text.find(lead);
  ASSERT_NE(at, std::string::npos) << text;
  std::vector<std::string> path;
  std::istringstream in(text.substr(at + lead.size()));
  for (std::string part; std::getline(in, part, '>');) {
    part.erase(0, part.find_first_not_of(' '));
    part.erase(part.find_last_not_of(' ') + 1);
    path.push_back(part);
  }
  ASSERT_EQ(path.size(), 4u) << text;
  QMenu* menu = submenu(frame->menuBar()->actions(), path[0]);
  ASSERT_NE(menu, nullptr) << path[0];
  menu = submenu(menu->actions(), path[1]);
  ASSERT_NE(menu, nullptr) << path[1];
  QAction* item = nullptr;
  for (QAction* a : menu->actions())
    if (!a->menu() && plain(a->text()) == path[2]) item = a;
  ASSERT_EQ(item, frame->Action(32904)) << path[2];
  std::string page;
  when_shows(owner.get(), [&](CDialogBase& d) {
    QTabWidget* tabs = tabs_of(d);
    ASSERT_NE(tabs, nullptr);
    for (int i = 0; i < tabs->count(); ++i)
      if (plain(tabs->tabText(i)) == path[3]) {
        choose_tab(d, i);
        page = path[3];
        CPropertyPage* p = sheet_of(d).GetPage(i);
        p->Item<QCheckBox>(L::CheckId(0))->click();
      }
    d.PressButton(ID_OK);
  });
  watchdog->start(5000);
  item->trigger();
  watchdog->stop();
  EXPECT_EQ(page, path[3]);
  EXPECT_EQ(layer_route_dir_get(0, nullptr, 0), 0);  // the top layer, horizontal
  command_session s(ui);
  EXPECT_EQ(command(s, 32864), 1);
  EXPECT_EQ(passes_seen.size(), 1u);
  EXPECT_FALSE(s.shown(ERR_NO_ROUTING_DIRECTION));
}

// ---- No design file name ----

TEST_F(AutorouteMenu, WithoutADesignFileNameTheExchangeCommandsGiveError49) {
  design_path.clear();
  command_session s(ui);
  for (int id : {32949, 32950, 33012, 33013}) {
    SCOPED_TRACE(id);
    ui.clear_log();
    command(s, id);
    ASSERT_EQ(ui.warnings().size(), 1u);
    EXPECT_NE(ui.warnings()[0].find(error_text(ERR_DESIGN_UNNAMED)), std::string::npos)
        << ui.warnings()[0];
    EXPECT_TRUE(ui.programs().empty());
  }
  // With a name the schematic exchange does nothing.
  design_path = "/tmp/named.ddf";
  ui.clear_log();
  for (int id : {33012, 33013}) command(s, id);
  EXPECT_TRUE(ui.log().empty());
  design_path.clear();
}

// The converter is the first executable of "zbgxr" and "ZBGXR.EXE"; a file
// of that name that cannot be run is passed over.
TEST(AutorouteConverter, TheFirstExecutableOfTheTwoNamesIsTaken) {
  namespace fs = std::filesystem;
  struct row {
    const char* name;
    std::vector<std::pair<const char*, bool>> files;  // name, executable
    const char* found;
  };
  const std::vector<row> rows = {
      {"none", {}, ""},
      {"lower case", {{"zbgxr", true}, {"ZBGXR.EXE", true}}, "zbgxr"},
      {"upper case", {{"ZBGXR.EXE", true}}, "ZBGXR.EXE"},
      {"lower case not executable", {{"zbgxr", false}, {"ZBGXR.EXE", true}}, "ZBGXR.EXE"},
      {"neither executable", {{"zbgxr", false}, {"ZBGXR.EXE", false}}, ""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    TempDir dir;
    for (const auto& [name, executable] : r.files) {
      const std::string path = dir.write(name, "#!/bin/sh\n");
      fs::permissions(
          path, executable ? fs::perms::owner_all : fs::perms::owner_read | fs::perms::owner_write);
    }
    const std::string found = zb_converter_find(dir.path().string());
    EXPECT_EQ(found, *r.found ? dir.file(r.found) : std::string());
  }
  EXPECT_EQ(zb_converter_find(""), "");
}

// ---- In the program -----------------------------------------------------------------------

class AutorouteInTheProgram : public SampleProgram {
 protected:
  void SetUp() override {
    SampleProgram::SetUp();
    // A design file name with blanks and shell characters: it reaches the
    // converter as one argument, unchanged.
    const std::string odd = dir.file("my board; $(echo x) 'q'.ddf");
    std::filesystem::rename(board, odd);
    board = odd;
    folder = opts.folders.data_dir;
    std::filesystem::create_directories(folder);
    passes_seen.clear();
  }
  void TearDown() override {
    route_passes_set(route_passes_missing);
    beeps.reset();
    SampleProgram::TearDown();
  }
  void start_watched() {
    start();
    route_passes_set(watched_passes);
    beeps = std::make_unique<beep_counter>();
  }
  // Writes the converter into the program folder: it notes its arguments
  // and working folder; with "-R" it empties the design file, waits past a
  // few polls (an empty file is not taken), copies routed.ddf over it (and
  // gives it back its old date when `same_date`), then writes done.
  void write_converter(const char* name, bool same_date = false) {
    const std::string path = folder + "/" + name;
    std::ofstream out(path);
    out << "#!/bin/sh\n"
           "here=$(dirname \"$0\")\n"
           "printf '%s\\n' \"$@\" > \"$here/args.txt\"\n"
           "pwd > \"$here/cwd.txt\"\n"
           "if [ \"$2\" = -R ]; then\n"
           "  cp -p \"$1\" \"$here/old.ddf\"\n"
           "  : > \"$1\"\n"
           "  sleep 0.6\n"
           "  cp \"$here/routed.ddf\" \"$1\"\n";
    if (same_date) out << "  touch -r \"$here/old.ddf\" \"$1\"\n";
    out << "  touch \"$here/done\"\n"
           "fi\n";
    out.close();
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
  }
  // The routed design: the sample with one net renamed, saved beside it;
  // then the sample is opened again.
  void write_routed_design() {
    uint32_t net = 0;
    while (net < net_count && !(net_by_number(net) && net_by_number(net)->name[0])) ++net;
    ASSERT_LT(net, net_count);
    renamed = net_by_number(net)->name;
    ASSERT_EQ(net_props_change(net, "ROUTED", net_by_number(net)->flags & 63), NET_PROPS_CHANGED);
    design_save((folder + "/routed.ddf").c_str());
    ASSERT_TRUE(exists("routed.ddf"));
    app->Document()->SetModifiedFlag(false);
    ASSERT_EQ(app->OpenDocumentFile(board), app->Document());
    ASSERT_EQ(design_path, board);
    ASSERT_NE(net_num_by_name(renamed.data()), NO_NET);
  }
  std::string read(const std::string& name) const {
    std::ifstream in(folder + "/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  bool exists(const std::string& name) const {
    return std::filesystem::exists(folder + "/" + name);
  }
  // Closes each message box that shows with OK, keeping its text.
  void close_boxes() {
    QTimer::singleShot(20, steps_owner.get(), [this] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        boxes.push_back(box->text().toStdString());
        box->accept();
      }
      close_boxes();
    });
  }
  // The wait's progress dialog while it shows, else null.
  static QProgressDialog* wait_dialog() {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* p = qobject_cast<QProgressDialog*>(w); p && p->isVisible()) return p;
    return nullptr;
  }
  // Ends the wait once `ready` holds and the dialog has shown for
  // `after_ms`: its Cancel button, or Esc.
  void cancel_wait_when(std::function<bool()> ready, int after_ms, bool esc = false) {
    QTimer::singleShot(20, steps_owner.get(), [this, ready, after_ms, esc] {
      if (wait_dialog() && ready()) {
        ++waits_seen;
        QTimer::singleShot(after_ms, steps_owner.get(), [esc] {
          QProgressDialog* p = wait_dialog();
          if (!p) return;
          if (esc) {
            QTest::keyClick(p, Qt::Key_Escape);
          } else if (auto* button = p->findChild<QPushButton*>()) {
            button->click();
          }
        });
        return;
      }
      cancel_wait_when(ready, after_ms, esc);
    });
  }

  std::string folder;
  std::string renamed;
  std::unique_ptr<beep_counter> beeps;
  std::vector<std::string> boxes;
  int waits_seen = 0;
};

// Each route command: the routing proper runs once in the router's mode
// with the command's scope (none when a corner or the component pick is
// cancelled); the mode is left, one beep, the design unchanged, and the
// status line tells how many connections the run routed.
TEST_F(AutorouteInTheProgram, EachRouteCommandRunsInTheRoutersModeAndBeeps) {
  start_watched();
  const std::string before = dump_design();
  std::string first_cmp;
  for_each_component(
      [](cmp_rec* c, void* context) {
        auto* name = static_cast<std::string*>(context);
        if (name->empty()) *name = c->name;
      },
      &first_cmp);
  ASSERT_FALSE(first_cmp.empty());
  struct row {
    const char* name;
    int id;
    std::vector<std::function<void()>> steps;
    int runs;
    uint32_t scope;
  };
  const QPoint p1(200, 200), p2(600, 450);
  const std::vector<row> rows = {
      {"all", 32864, {}, 1, 1},
      {"bus", 32869, {}, 1, 33},
      {"window", 32867, {[&] { click(p1); }, [&] { click(p2); }}, 1, 4},
      {"window cancelled", 32867, {[&] { click(p1); }, [&] { click(p2, Qt::RightButton); }}, 0, 0},
      {"component", 32868, {[&] { type(first_cmp.c_str()); }}, 1, 8},
      {"component cancelled", 32868, {[&] { QTest::keyClick(edit(), Qt::Key_Escape); }}, 0, 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    passes_seen.clear();
    beeps->beeps = 0;
    if (!r.steps.empty()) script(r.steps);
    frame->Action(r.id)->trigger();
    ASSERT_EQ(passes_seen.size(), static_cast<size_t>(r.runs));
    if (r.runs) {
      EXPECT_TRUE(passes_seen[0].mode_on);
      EXPECT_EQ(passes_seen[0].scope, r.scope);
    }
    EXPECT_EQ(cmd_finish_get(), nullptr);
    EXPECT_EQ(autoroute_active(), 0);
    EXPECT_EQ(route_cmp, nullptr);
    EXPECT_EQ(beeps->beeps, 1);
    EXPECT_EQ(first_difference(dump_design(), before), "");
    // After a run the status line keeps its result (the finish callback
    // cleared the row); without a run it does not tell of one.
    const std::string shown = frame->Status()->PaneText(0).toStdString();
    EXPECT_EQ(shown.find("Routed 0 of ") != std::string::npos, r.runs > 0) << shown;
  }
}

// To autorouter: the converter gets the design path as one argument and
// "-W", in the program folder; the program does not wait for it. From
// autorouter: "-R", then the wait until the converter has written the
// design file, and the design is opened again from it.
TEST_F(AutorouteInTheProgram, TheConverterGetsTheDesignAndTheRoutedDesignIsOpenedAgain) {
  start();
  write_converter("zbgxr");
  write_routed_design();
  frame->Action(32949)->trigger();
  ASSERT_TRUE(QTest::qWaitFor([&] { return exists("cwd.txt"); }, 5000));
  EXPECT_EQ(read("args.txt"), board + "\n-W\n");
  EXPECT_EQ(std::filesystem::canonical(read("cwd.txt").substr(0, read("cwd.txt").size() - 1)),
            std::filesystem::canonical(folder));
  EXPECT_NE(net_num_by_name(renamed.data()), NO_NET);

  std::filesystem::remove(folder + "/args.txt");
  frame->Action(32950)->trigger();
  EXPECT_TRUE(exists("done"));
  EXPECT_EQ(read("args.txt"), board + "\n-R\n");
  char routed[] = "ROUTED";
  EXPECT_NE(net_num_by_name(routed), NO_NET);
  EXPECT_EQ(net_num_by_name(renamed.data()), NO_NET);
  EXPECT_EQ(app->Document()->GetPathName(), board);
  EXPECT_FALSE(app->Document()->IsModified());
}

// A design file written back with its old date is not taken: the wait goes
// on until the user ends it (its Cancel button, or Esc), and the design in
// memory stays.
TEST_F(AutorouteInTheProgram, AFileWithTheOldDateIsNotTakenAndTheWaitCanBeCancelled) {
  start();
  write_converter("ZBGXR.EXE", true);
  write_routed_design();
  const std::string before = dump_design();
  for (bool esc : {false, true}) {
    SCOPED_TRACE(esc ? "Esc" : "Cancel");
    std::filesystem::remove(folder + "/done");
    waits_seen = 0;
    cancel_wait_when([&] { return exists("done"); }, 4 * kAutorouterPollMs, esc);
    frame->Action(32950)->trigger();
    EXPECT_EQ(waits_seen, 1);
    EXPECT_EQ(wait_dialog(), nullptr);
    EXPECT_EQ(read("args.txt"), board + "\n-R\n");
    EXPECT_EQ(first_difference(dump_design(), before), "");
  }
}

// Without a converter in the program folder both commands show the failure
// to start it and nothing else: no wait, the design stays.
TEST_F(AutorouteInTheProgram, AMissingConverterGivesTheStartFailureAndNothingElse) {
  start();
  const std::string before = dump_design();
  close_boxes();
  cancel_wait_when([] { return true; }, 0);
  for (int id : {32949, 32950}) {
    SCOPED_TRACE(id);
    boxes.clear();
    frame->Action(id)->trigger();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("Failed to execute"), std::string::npos) << boxes[0];
    EXPECT_NE(boxes[0].find("zbgxr"), std::string::npos) << boxes[0];
  }
  EXPECT_EQ(waits_seen, 0);
  EXPECT_EQ(first_difference(dump_design(), before), "");
}

// The save question on a changed design: Cancel starts nothing; No starts
// the converter on the file as it is.
TEST_F(AutorouteInTheProgram, CancelInTheSaveQuestionStartsNothing) {
  struct answering_ui : zb_doc_ui {
    int AskSaveChanges(const QString&) override {
      ++asked;
      return answer;
    }
    bool AskSavePath(const QString&, const std::string&, const std::string&,
                     std::string&) override {
      return false;
    }
    void Warn(const QString&) override {}
    int answer = ID_CANCEL;
    int asked = 0;
  } doc_ui;
  start();
  app->SetDocUi(&doc_ui);
  write_converter("zbgxr");
  app->Document()->SetModifiedFlag(true);
  frame->Action(32949)->trigger();
  QTest::qWait(300);
  EXPECT_EQ(doc_ui.asked, 1);
  EXPECT_FALSE(exists("args.txt"));
  doc_ui.answer = ID_NO;
  frame->Action(32949)->trigger();
  EXPECT_EQ(doc_ui.asked, 2);
  EXPECT_TRUE(QTest::qWaitFor([&] { return exists("cwd.txt"); }, 5000));
  stop();
}

}  // namespace
}  // namespace zt
