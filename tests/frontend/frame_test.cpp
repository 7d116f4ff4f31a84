// The main frame: the command table and the menus, toolbars and shortcuts
// built from it, the dispatcher (block rule, commands during an engine wait,
// toolbar relays), autosave, the close order, the layer items and keys, the
// status panes and the settings.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QDockWidget>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPageLayout>
#include <QPrinter>
#include <QScreen>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <fstream>
#include <map>
#include <set>

#include "engine/db/design.h"
#include "engine/db/disp_hooks.h"
#include "engine/db/layers.h"
#include "engine/db/nets.h"
#include "engine/db/objlist.h"
#include "engine/db/router_opts.h"
#include "engine/db/tech.h"
#include "engine/db/trc.h"
#include "engine/db/units.h"
#include "engine/disp/disp_state.h"
#include "engine/disp/redraw.h"
#include "engine/engine_life.h"
#include "engine/files/boardgen.h"
#include "engine/files/ddf_write.h"
#include "engine/files/design_io.h"
#include "engine/ui/engine_dialogs.h"
#include "engine/ui/modes.h"
#include "engine/ui/point_input.h"
#include "frontend/qt_statusbar.h"
#include "frontend/qt_view.h"
#include "frontend/zb_app.h"
#include "frontend/zb_cmds.h"
#include "frontend/zb_frame.h"
#include "frontend/zb_print.h"
#include "frontend/zb_settings.h"
#include "frontend/zb_status.h"
#include "frontend/zb_util.h"
#include "frontend/zb_view.h"
#include "host/colors.h"
#include "host/evq.h"
#include "host/pump.h"
#include "host/shell_hooks.h"
#include "host/status.h"
#include "program_fixture.h"
#include "support/temp_dir.h"

// The engine's display items (its header and the view's mapping header both
// name view_snap, so only this is declared here).
extern uint8_t disp_flags[3];

namespace {

// ---- The command table ---------------------------------------------------------------

// The ids the menus, accelerators, toolbars and the keep list name, per editor.
const int kBoardIds[] = {
    57600, 57601, 32926, 57603, 57604, 32797, 32798, 32799, 32800, 32802, 32803, 32804, 32805,
    32806, 57607, 57606, 32923, 57665, 59392, 33010, 32890, 32907, 59393, 32850, 32847, 32848,
    32849, 32851, 32821, 32822, 32823, 32824, 32969, 32991, 32825, 32826, 32827, 32828, 32900,
    32974, 33000, 32773, 32774, 32775, 32820, 32836, 32776, 33004, 32833, 32834, 32841, 32835,
    32892, 33003, 32807, 32971, 32982, 32837, 32838, 32839, 32840, 32981, 32780, 32782, 32784,
    32786, 32829, 32830, 32831, 32832, 32855, 32856, 32857, 32858, 32860, 32861, 32862, 32859,
    32809, 32814, 33001, 32811, 32816, 32813, 32817, 32792, 32793, 33023, 32794, 32795, 32973,
    32808, 32990, 32951, 32952, 32967, 32970, 32984, 32985, 32972, 32997, 32996, 32999, 32904,
    32864, 32894, 32867, 32868, 32869, 32949, 32950, 32947, 32948, 32993, 32994, 33012, 33013,
    33068, 57667, 57666, 57668, 57671, 57669, 57670, 57664, 32987, 32988, 32989, 32878, 32928,
    32929, 32930, 32931, 32932, 32933, 32934, 32935, 32927, 32871, 32956, 32957, 32958, 32959,
    33029, 32955, 32960, 32961, 32962, 32963, 32964, 33002, 33019, 33020, 32965, 32966, 33014,
    33015, 33031, 33041, 33032, 33040, 33042, 33044, 33063};
const int kShapeIds[] = {32908, 32909, 59392, 32907, 59393, 32850, 32847, 32848, 32849,
                         32851, 32898, 32919, 32920, 32921, 32910, 32911, 32912, 32902,
                         32818, 32819, 57664, 57669, 32987, 32988, 32989, 32878, 32933,
                         32934, 32935, 32927, 32975, 32976, 32977, 32978, 32979, 32980};
const int kKeepList[] = {32799, 32805, 59392, 59393, 32890, 32907, 32850, 32847, 32848, 32849,
                         32851, 32855, 32856, 32857, 32858, 32860, 32859, 32990, 32951, 32952,
                         32967, 32970, 32984, 33068, 57666, 57668, 32818, 32819, 57664, 32927,
                         32928, 32929, 32930, 32931, 32932, 32933, 32934, 32935, 32871,
                         // Added: the twin of Relative mode and the fourth bar toggle.
                         32878, 33010};

TEST(FrameCommandTable, EveryNamedIdIsThereOncePerEditorAndRelaysLand) {
  std::map<std::pair<int, int>, int> count;
  for (const zb_cmd& c : zb_command_table()) {
    for (uint8_t ed : {ED_BOARD, ED_SHAPE})
      if (c.editors & ed) ++count[{c.id, ed}];
  }
  for (const auto& [key, n] : count)
    EXPECT_EQ(n, 1) << "id " << key.first << " editor " << key.second;
  for (int id : kBoardIds) EXPECT_EQ((count[{id, ED_BOARD}]), 1) << id;
  for (int id : kShapeIds) EXPECT_EQ((count[{id, ED_SHAPE}]), 1) << id;
  for (int id : kKeepList) {
    const zb_cmd* c = zb_command_find(id);
    ASSERT_NE(c, nullptr) << id;
    EXPECT_TRUE(c->flags & CF_KEEP) << id;
  }
  // Nothing else is kept: Traces/New ends a block.
  EXPECT_FALSE(zb_command_find(32773)->flags & CF_KEEP);
  // A relay lands on a command of the same editor.
  for (const zb_cmd& c : zb_command_table()) {
    if (c.relay == 0) continue;
    for (uint8_t ed : {ED_BOARD, ED_SHAPE}) {
      if (c.editors & ed) {
        EXPECT_NE(zb_command_find(c.relay, ed), nullptr) << c.id;
      }
    }
  }
  // Layer ids and codes; nothing between 33042 and 33044.
  for (int code = -2; code <= 30; ++code) {
    if (code == 0) continue;
    EXPECT_EQ(zb_layer_command_code(zb_layer_command_id(code)), code);
  }
  EXPECT_EQ(zb_layer_command_id(10), 33042);
  EXPECT_EQ(zb_layer_command_id(11), 33044);
  EXPECT_EQ(zb_layer_command_code(33043), 0);
}

// The keys a QAction shortcut, a top-level menu's Alt mnemonic and the
// view's own keys take in an editor; none may be taken twice.
TEST(FrameCommandTable, NoKeyIsTakenTwiceInAnEditor) {
  const std::vector<std::vector<const char*>> tops = {
      {"&File", "&View", "&Components", "&Traces", "Sha&pes", "Te&xts", "&Block", "&Netlist",
       "T&ools", "&Help"},
      {"&File", "&View", "&Edit", "&Place", "&Help"}};
  const char* const view_keys[] = {"Ctrl+C", "Ctrl+V", "Ctrl+X", "Ctrl+Q", "T",  "B",   "0",
                                   "1",      "9",      "Left",   "Right",  "Up", "Down"};
  int e = 0;
  for (uint8_t ed : {ED_BOARD, ED_SHAPE}) {
    std::map<QString, std::string> taken;
    auto take = [&](const QString& key, const std::string& who) {
      const QString k = QKeySequence(key, QKeySequence::PortableText).toString();
      ASSERT_FALSE(k.isEmpty()) << who;
      auto [it, fresh] = taken.emplace(k, who);
      EXPECT_TRUE(fresh) << k.toStdString() << ": " << who << " and " << it->second;
    };
    for (const char* k : view_keys) take(k, "view");
    for (const char* m : tops[static_cast<size_t>(e)]) {
      const QString t(m);
      take("Alt+" + t.mid(t.indexOf('&') + 1, 1).toUpper(), std::string("menu ") + m);
    }
    for (const zb_cmd& c : zb_command_table())
      if ((c.editors & ed) && c.key[0]) take(c.key, std::to_string(c.id));
    ++e;
  }
}

// Within one popup no two items share a mnemonic (submenus count as items
// of their parent).
TEST(FrameCommandTable, MnemonicsAreUniqueWithinEachPopup) {
  for (uint8_t ed : {ED_BOARD, ED_SHAPE}) {
    std::map<std::string, std::map<QChar, std::string>> popups;
    std::set<std::string> submenus;
    auto add = [&](const std::string& popup, const QString& text) {
      const int amp = text.indexOf('&');
      if (amp < 0 || amp + 1 >= text.size()) return;
      const QChar c = text[amp + 1].toUpper();
      auto [it, fresh] = popups[popup].emplace(c, text.toStdString());
      EXPECT_TRUE(fresh) << popup << ": " << text.toStdString() << " and " << it->second;
    };
    for (const zb_cmd& c : zb_command_table()) {
      if (!(c.editors & ed) || c.menu[0] == 0 || (c.flags & CF_LAYER)) continue;
      const QString path(c.menu);
      QStringList parts = path.split('/');
      for (int i = 1; i < parts.size(); ++i) {
        const std::string parent = parts.mid(0, i).join('/').toStdString();
        const std::string sub = parts.mid(0, i + 1).join('/').toStdString();
        if (submenus.insert(std::to_string(ed) + sub).second) add(parent, parts[i]);
      }
      add(c.menu, QString(c.text).section('\t', 0, 0));
    }
  }
}

// ---- Settings ------------------------------------------------------------------------------

class fake_host : public zb_settings_host {
 public:
  int auto_on = 0;
  unsigned auto_time = 300;
  int restored = 0;
  QByteArray layout = "layout-1";
  int GetAutoSave() const override { return auto_on; }
  void SetAutoSave(int on) override { auto_on = on; }
  unsigned GetAutoSaveTime() const override { return auto_time; }
  void SetAutoSaveTime(unsigned s) override { auto_time = s; }
  QByteArray SaveBarState() const override { return layout; }
  bool RestoreBarState(const QByteArray& s) override {
    ++restored;
    layout = s;
    return true;
  }
};

// Every value of the table as text, for comparisons.
std::map<std::string, std::string> snapshot(zb_settings_host* host) {
  zb_memory_settings m;
  SaveSettings(m, host);
  std::map<std::string, std::string> out;
  for (const std::string& k : m.Keys()) {
    const size_t slash = k.rfind('\\');
    const auto t = m.Text(k.substr(0, slash), k.substr(slash + 1));
    out[k] = t ? *t : "(bytes)";
  }
  return out;
}

class FrameSettings : public ::testing::Test {
 protected:
  void SetUp() override { engine_start(); }
  void TearDown() override { engine_exit(0); }
  fake_host host;
};

TEST_F(FrameSettings, AFirstStartKeepsTheBuiltInValuesAndASaveWritesEveryRow) {
  const auto before = snapshot(&host);
  zb_memory_settings store;
  const zb_settings_report r = LoadSettings(store, &host);
  EXPECT_TRUE(r.warnings.empty());
  EXPECT_EQ(snapshot(&host), before);
  EXPECT_EQ(host.restored, 0);
  EXPECT_EQ(host.auto_on, 0);
  EXPECT_EQ(host.auto_time, 300u);
  SaveSettings(store, &host);
  std::set<std::string> keys;
  for (const std::string& k : store.Keys()) keys.insert(k);
  for (const zb_setting_row& row : zb_settings_table(&host))
    EXPECT_EQ(keys.count(row.section + "\\" + row.name), 1u) << row.name;
  for (const char* k : {"Settings\\Toolbar version", "Settings\\Version", "Settings\\ToolBar"})
    EXPECT_EQ(keys.count(k), 1u) << k;
  EXPECT_EQ(store.Number("Settings", "Version"), 5320001);
  EXPECT_EQ(store.Text("Directories", "PCBs path"), pcbs_folder.empty() ? "" : zb_shell().pcbs_dir);
}

TEST_F(FrameSettings, StoredValuesReachTheEngineAsTheirRowsSay) {
  zb_memory_settings store;
  store.SetCreated(0);
  store.SetText("Settings\\Color layers", "Layer3", "0, 5");
  store.SetNumber("Settings\\Display items", "Board outline", 2);
  store.SetNumber("Settings", "Toolbar version", 99);
  store.SetBytes("Settings", "ToolBar", "old layout");
  for (int i = 1; i <= 30; ++i)
    if (i != 7) store.SetText("Libraries", "Lib" + std::to_string(i), "L" + std::to_string(i));
  zb_shell().library_names[6] = "BEFORE";
  disp_flags[0] = 0;
  LoadSettings(store, &host);
  EXPECT_EQ(layer_visible_get(3), 0);
  EXPECT_EQ(layer_color_get(3), 5);
  EXPECT_EQ(disp_flags[0] & 1, 1);
  EXPECT_EQ(zb_shell().library_names[6], "");
  EXPECT_EQ(zb_shell().library_names[7], "L8");
  // Another bar-layout version: the built-in layout stays.
  EXPECT_EQ(host.restored, 0);
  SaveSettings(store, &host);
  EXPECT_EQ(store.Number("Settings\\Display items", "Board outline"), 1);
  EXPECT_EQ(store.Number("Settings", "Toolbar version"), 100);
  EXPECT_EQ(store.Bytes("Settings", "ToolBar"), QByteArray("layout-1"));
  // Version 100 on an existing store: the layout comes back.
  LoadSettings(store, &host);
  EXPECT_EQ(host.restored, 1);
}

TEST_F(FrameSettings, EveryRowRoundTripsThroughTheStore) {
  // A distinctive value per row, written to a store, loaded, saved again:
  // each row gives back its own value (a swapped getter or setter shows).
  const std::vector<zb_setting_row> rows = zb_settings_table(&host);
  zb_memory_settings in;
  in.SetCreated(0);
  std::map<std::string, std::string> want;
  int k = 0;
  for (const zb_setting_row& r : rows) {
    ++k;
    std::string v;
    switch (r.kind) {
      case zb_setting_kind::text:
        v = "v" + std::to_string(k);
        break;
      case zb_setting_kind::pair:
        v = std::to_string(k % 2) + ", " + std::to_string(k % 31 + 1);
        break;
      case zb_setting_kind::flag:
        v = std::to_string((k + 1) % 2);
        break;
      case zb_setting_kind::number: {
        // Values the engine's setters refuse by design are left out.
        if (r.name == "Default via code" || r.name == "Default pad stack" ||
            r.name == "Via rotation" || r.name == "Via shift")
          continue;
        const int64_t span = r.hi - r.lo + 1;
        v = std::to_string(r.lo + (k * 7 + 1) % std::min<int64_t>(span, 1000));
        break;
      }
    }
    in.SetText(r.section, r.name, v);
    want[r.section + "\\" + r.name] = v;
  }
  LoadSettings(in, &host);
  engine_exit(0);
  engine_start();
  zb_shell_values saved = zb_shell();
  zb_shell_values_reset();
  zb_shell() = saved;
  // Reloaded after a reset: the values come from the store again.
  LoadSettings(in, &host);
  const auto got = snapshot(&host);
  for (const auto& [key, v] : want) {
    auto it = got.find(key);
    ASSERT_NE(it, got.end()) << key;
    EXPECT_EQ(it->second, v) << key;
  }
}

TEST_F(FrameSettings, BadValuesKeepOrClampAndNeverCrash) {
  struct row {
    const char* section;
    const char* name;
    const char* stored;
    std::function<int64_t()> read;
    int64_t expect;  // -1: the value from before the load
  };
  const int unit_before = board_unit_get();
  const int rule_before = rule_level_get();
  const int color5 = layer_color_get(5);
  const row rows[] = {
      {"Settings\\Draw modes", "Pan step", "0", [] { return int64_t{zb_shell().pan_step}; }, 2},
      {"Settings\\Draw modes", "Pan step", "99", [] { return int64_t{zb_shell().pan_step}; }, 10},
      {"Settings\\Auto save", "Auto save time", "0", [this] { return int64_t{host.auto_time}; },
       kAutoSaveMinSeconds},
      {"Settings\\Auto save", "Auto save time", "4294967295",
       [this] { return int64_t{host.auto_time}; }, kAutoSaveMaxSeconds},
      {"Settings\\Display items", "Board unit", "7", [] { return int64_t{board_unit_get()}; },
       unit_before},
      {"Settings", "Design rule check", "-3", [] { return int64_t{rule_level_get()}; },
       rule_before},
      {"Settings\\Color layers", "Layer5", "1, 99", [] { return int64_t{layer_color_get(5)}; },
       color5},
      {"Settings\\Color layers", "Layer5", "junk", [] { return int64_t{layer_color_get(5)}; },
       color5},
      {"Settings\\Color layers", "Layer5", "1, 7x", [] { return int64_t{layer_color_get(5)}; }, 7},
      {"Settings", "Design rule check", "1e9", [] { return int64_t{rule_level_get()}; },
       rule_before},
      {"Settings", "Design rule check", "99999999999999999999999",
       [] { return int64_t{rule_level_get()}; }, rule_before},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::string(r.name) + " = " + r.stored);
    zb_memory_settings store;
    store.SetText(r.section, r.name, r.stored);
    LoadSettings(store, &host);
    EXPECT_EQ(r.read(), r.expect);
  }
  // A folder that does not fit its field is refused, not cut.
  zb_memory_settings store;
  zb_shell().macro_dir = "/keep";
  store.SetText("Directories", "Macro path", std::string(200, 'a'));
  const zb_settings_report rep = LoadSettings(store, &host);
  EXPECT_EQ(zb_shell().macro_dir, "/keep");
  ASSERT_EQ(rep.warnings.size(), 1u);
  EXPECT_NE(rep.warnings[0].find("Macro path"), std::string::npos);
}

TEST_F(FrameSettings, TheDesignFolderIsOneValueOnACaseSensitiveStore) {
  zb_memory_settings store;
  zb_shell().pcbs_dir = "/work/boards";
  SaveSettings(store, &host);
  EXPECT_EQ(store.Text("Directories", "PCBs path"), "/work/boards");
  zb_shell().pcbs_dir = "/elsewhere";
  LoadSettings(store, &host);
  EXPECT_EQ(zb_shell().pcbs_dir, "/work/boards");
  EXPECT_EQ(pcbs_folder, "/work/boards");
  // The other spelling is read when the first is missing.
  zb_memory_settings other;
  other.SetText("Directories", "PCBS path", "/old/spelling");
  LoadSettings(other, &host);
  EXPECT_EQ(zb_shell().pcbs_dir, "/old/spelling");
}

TEST_F(FrameSettings, AnIniFileRoundTripsAndAHostileOneGivesDefaults) {
  zt::TempDir dir;
  const std::string ini = dir.file("z.ini");
  {
    CRegistry reg(QString::fromStdString(ini), "5.3");
    zb_registry_settings store(&reg);
    EXPECT_EQ(store.CreatedKey(), 1);
    zb_shell().pan_step = 7;
    layer_color_set(4, 9);
    host.auto_on = 1;
    host.auto_time = 600;
    SaveSettings(store, &host);
  }
  zb_shell().pan_step = 4;
  layer_color_set(4, 1);
  host = fake_host();
  {
    CRegistry reg(QString::fromStdString(ini), "5.3");
    zb_registry_settings store(&reg);
    EXPECT_EQ(store.CreatedKey(), 0);
    LoadSettings(store, &host);
  }
  EXPECT_EQ(zb_shell().pan_step, 7);
  EXPECT_EQ(layer_color_get(4), 9);
  EXPECT_EQ(host.auto_on, 1);
  EXPECT_EQ(host.auto_time, 600u);
  EXPECT_EQ(host.restored, 1);
  // A layer text edited by hand without quotes reads as a list: still taken.
  {
    QSettings raw(QString::fromStdString(ini), QSettings::IniFormat);
    raw.setValue("5.3/Settings/Color layers/Layer6", QStringList{"0", "12"});
  }
  {
    CRegistry reg(QString::fromStdString(ini), "5.3");
    zb_registry_settings store(&reg);
    LoadSettings(store, &host);
  }
  EXPECT_EQ(layer_visible_get(6), 0);
  EXPECT_EQ(layer_color_get(6), 12);
  // A broken file: binary bytes, lists, huge numbers, missing '='.
  {
    std::ofstream out(ini, std::ios::binary | std::ios::trunc);
    out << "[5.3]\nSettings\\Draw%20modes\\Pan%20step=@ByteArray(\\0\\x1)\n"
        << "Settings\\Auto%20save\\Auto%20save%20time=1, 2, 3\n"
        << "Settings\\Color%20layers\\Layer4=99999999999999999999, -5\n"
        << "Settings\\ToolBar=@ByteArray(garbage)\n"
        << "no equals sign here\n"
        << std::string("\x00\xff\xfe[[[", 6) << "\n";
  }
  const auto before = snapshot(nullptr);
  host = fake_host();
  {
    CRegistry reg(QString::fromStdString(ini), "5.3");
    zb_registry_settings store(&reg);
    LoadSettings(store, &host);
  }
  EXPECT_EQ(snapshot(nullptr), before);
  EXPECT_EQ(host.auto_time, 300u);
}

TEST_F(FrameSettings, ANewDesignKeepsTheLoadedSettings) {
  // Settings are loaded between the engine's start and the first new design;
  // the new design's defaults must not overwrite them.
  via_code_get();
  int slot = 0;
  for (int k = 1; k < VIA_CODE_SLOTS && slot == 0; ++k)
    if (via_code_table[k] >= PAD_CODE_VIA) slot = k;
  ASSERT_NE(slot, 0);
  zb_memory_settings store;
  store.SetNumber("Settings\\Traces and vias", "Default via code", slot);
  store.SetNumber("Settings", "Design rule check", 1);
  store.SetText("Settings\\Color layers", "Layer1", "1, 6");
  store.SetNumber("Settings\\Display items", "Board unit", 2);
  LoadSettings(store, &host);
  design_new();
  EXPECT_EQ(via_code_get(), slot);
  EXPECT_EQ(rule_level_get(), 1);
  EXPECT_EQ(layer_color_get(1), 6);
  EXPECT_EQ(board_unit_get(), 2);
}

// ---- Status panes and the view's keys ----------------------------------------------------

TEST_F(FrameSettings, StatusPanesShowDistanceUnitsAndAreWrittenOnlyOnChange) {
  std::vector<std::pair<int, std::string>> writes;
  CStatusPanes panes([&](int p, const std::string& t) { writes.emplace_back(p, t); });
  board_unit_set(0);
  numeric_cursor_set(1);
  relative_mode = 1;
  last_point_set(0, 0);
  panes.UpdateStatusBar(300, 400, false);
  std::map<int, std::string> shown;
  for (auto& [p, t] : writes) shown[p] = t;
  char buf[COORD_TEXT_SIZE];
  EXPECT_EQ(shown[11], std::string("Dist : ") + coord_to_text(500, buf, 1));
  EXPECT_EQ(shown[7], "R");
  EXPECT_EQ(shown[13], "[dbu]");
  EXPECT_EQ(shown[1], "");
  // Nothing changed: nothing written.
  writes.clear();
  panes.UpdateStatusBar(300, 400, false);
  EXPECT_TRUE(writes.empty());
  // A unit switch rewrites x, y, distance and unit once each.
  board_unit_set(2);
  panes.UpdateStatusBar(300, 400, false);
  std::map<int, int> count;
  for (auto& [p, t] : writes) ++count[p];
  EXPECT_EQ(count, (std::map<int, int>{{8, 1}, {9, 1}, {11, 1}, {13, 1}}));
  EXPECT_EQ(writes.back().second, "[mm]");
  // Numeric cursor off: empty coordinates.
  numeric_cursor_set(0);
  relative_mode = 0;
  panes.Reset();
  writes.clear();
  panes.UpdateStatusBar(1, 2, false);
  for (auto& [p, t] : writes) {
    if (p == 8 || p == 9 || p == 11) {
      EXPECT_EQ(t, "") << p;
    }
  }
  // The idle pass puts the engine's text back over the idle message only.
  stat_print("Pick a point   ");
  writes.clear();
  panes.ShowIdleStatus("something else");
  EXPECT_TRUE(writes.empty());
  panes.ShowIdleStatus(CStatusPanes::kIdleMessage);
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0], (std::pair<int, std::string>{0, "Pick a point"}));
  // Across the working area the distance does not overflow.
  EXPECT_EQ(zb_distance(54000, 54000), 76367);
  EXPECT_EQ(zb_distance(-54000, 0), 54000);
  EXPECT_EQ(zb_distance(3, 4), 5);
}

TEST_F(FrameSettings, TheViewsKeysToggleLayersStepTheCursorAndSendBlockCommands) {
  std::vector<std::string> did;
  zb_view_keys keys;
  bool edit_focus = false;
  keys.edit_bar_focus = [&] { return edit_focus; };
  keys.move_cursor_by = [&](int32_t dx, int32_t dy) {
    did.push_back("move " + std::to_string(dx) + "," + std::to_string(dy));
  };
  keys.toggle_layer = [&](int code) { did.push_back("layer " + std::to_string(code)); };
  keys.command = [&](int id) { did.push_back("cmd " + std::to_string(id)); };
  keys.origin_reset = [&] { did.push_back("origin"); };
  cursor_grid_set(25);
  ASSERT_EQ(layer_count(), 2);
  auto press = [&](int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QKeyEvent e(QEvent::KeyPress, key, mods);
    return view_pretranslate_key(e, keys);
  };
  // "3" in a two-layer design is taken and does nothing.
  EXPECT_TRUE(press(Qt::Key_3));
  EXPECT_TRUE(did.empty());
  EXPECT_TRUE(press(Qt::Key_T));
  EXPECT_TRUE(press(Qt::Key_B));
  EXPECT_TRUE(press(Qt::Key_Left));
  EXPECT_TRUE(press(Qt::Key_Up));
  EXPECT_TRUE(press(Qt::Key_C, Qt::ControlModifier));
  EXPECT_TRUE(press(Qt::Key_V, Qt::ControlModifier));
  EXPECT_TRUE(press(Qt::Key_X, Qt::ControlModifier));
  EXPECT_TRUE(press(Qt::Key_Q, Qt::ControlModifier));
  EXPECT_FALSE(press(Qt::Key_T, Qt::ControlModifier));
  EXPECT_FALSE(press(Qt::Key_A));
  EXPECT_EQ(did, (std::vector<std::string>{"layer -1", "layer -2", "move -25,0", "move 0,25",
                                           "cmd 32857", "cmd 32855", "cmd 32856", "origin"}));
  // With the edit bar's field focused nothing is taken.
  edit_focus = true;
  did.clear();
  for (int k : {int(Qt::Key_T), int(Qt::Key_1), int(Qt::Key_Left)}) EXPECT_FALSE(press(k));
  EXPECT_FALSE(press(Qt::Key_C, Qt::ControlModifier));
  EXPECT_TRUE(did.empty());
  // Toggling: present layers only, then a redraw.
  int redraws = 0;
  const int top = layer_visible_get(1);
  view_toggle_layer(-1, [&] { ++redraws; });
  EXPECT_EQ(layer_visible_get(1), 1 - top);
  view_toggle_layer(3, [&] { ++redraws; });
  EXPECT_EQ(redraws, 1);
  EXPECT_EQ(view_is_layer_present(3), 0);
  EXPECT_EQ(view_is_layer_present(-2), 1);
}

// ---- The frame -------------------------------------------------------------------------------

int block_exits = 0, block_frees = 0;
std::vector<std::string>* order_log = nullptr;
int spy_finish() {
  if (order_log) order_log->push_back("finish");
  return 1;
}

class FrameWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_start();
    input_stop = 0;
    block_exits = block_frees = 0;
    zb_block_hooks_set({[] { ++block_exits; }, [] { ++block_frees; }});
    frame = std::make_unique<CMainFrame>();
    frame->resize(640, 480);
    backend = std::make_unique<qt_backend>(frame.get());
    backend->install();
    frame->SetBackend(backend.get());
    frame->show();
    frame->EnableMenuBar(1);
    QCoreApplication::processEvents();
  }
  void TearDown() override {
    zb_block_hooks_set({});
    frame->SetCloseSteps({}, {});
    backend.reset();
    frame.reset();
    engine_exit(0);
  }
  static bool pump_until(const std::function<bool()>& cond) {
    QElapsedTimer t;
    t.start();
    while (!cond() && t.elapsed() < 2000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return cond();
  }
  std::vector<int> button_ids(QToolBar* bar) {
    std::vector<int> ids;
    for (QAction* a : bar->actions())
      ids.push_back(a->isSeparator() ? 0 : a->objectName().mid(3).toInt());
    return ids;
  }
  std::unique_ptr<CMainFrame> frame;
  std::unique_ptr<qt_backend> backend;
};

TEST_F(FrameWindow, MenusToolbarsAndLayerItemsComeFromTheTable) {
  QStringList tops;
  for (QAction* a : frame->menuBar()->actions()) tops << a->text();
  EXPECT_EQ(tops, (QStringList{"&File", "&View", "&Components", "&Traces", "Sha&pes", "Te&xts",
                               "&Block", "&Netlist", "T&ools", "&Help"}));
  EXPECT_EQ(button_ids(frame->StandardBar()),
            (std::vector<int>{32956, 32957, 32958, 0, 32959, 33029, 0, 32955, 32960, 32961, 32962,
                              32963, 32964, 0, 33002}));
  EXPECT_EQ(button_ids(frame->InterfaceBar()), (std::vector<int>{33019, 33020}));
  // Two layers: two items, T and B.
  frame->BuildLayerMenu();
  std::vector<std::pair<int, QString>> items;
  for (QAction* a : frame->TopMenu(1)->actions())
    if (zb_layer_command_code(a->objectName().mid(3).toInt()) != 0)
      items.emplace_back(a->objectName().mid(3).toInt(), a->text());
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].first, 33031);
  EXPECT_TRUE(items[0].second.endsWith("\tT"));
  EXPECT_EQ(items[1].first, 33041);
  EXPECT_TRUE(items[1].second.endsWith("\tB"));
  // 32 layers: digits for inner positions 1..10, then no key.
  num_layers = 32;
  frame->BuildLayerMenu();
  items.clear();
  for (QAction* a : frame->TopMenu(1)->actions())
    if (zb_layer_command_code(a->objectName().mid(3).toInt()) != 0)
      items.emplace_back(a->objectName().mid(3).toInt(), a->text());
  ASSERT_EQ(items.size(), 32u);
  EXPECT_EQ(items[1].first, 33032);
  EXPECT_TRUE(items[1].second.endsWith("\t1"));
  EXPECT_TRUE(items[9].second.endsWith("\t9"));
  EXPECT_EQ(items[10].first, 33042);
  EXPECT_TRUE(items[10].second.endsWith("\t0"));
  EXPECT_EQ(items[11].first, 33044);
  EXPECT_FALSE(items[11].second.contains('\t'));
  EXPECT_EQ(items[31].first, 33041);
  num_layers = 2;
  frame->BuildLayerMenu();
  // The View menu hides and shows the top layer.
  QAction* top = frame->Action(33031);
  ASSERT_NE(top, nullptr);
  frame->UpdateActions();
  EXPECT_TRUE(top->isChecked());
  top->trigger();
  EXPECT_EQ(layer_visible_get(1), 0);
  frame->UpdateActions();
  EXPECT_FALSE(top->isChecked());
  top->trigger();
  EXPECT_EQ(layer_visible_get(1), 1);
  // Commands with a handler are enabled (Block/Import among them).
  frame->UpdateActions();
  ASSERT_NE(frame->Action(32861), nullptr);
  EXPECT_TRUE(frame->Action(32861)->isEnabled());
  EXPECT_TRUE(frame->Action(32773)->isEnabled());
  EXPECT_TRUE(frame->Action(32847)->isEnabled());
}

TEST_F(FrameWindow, EnableMenuBarGreysMenusAndButtons) {
  frame->Dispatcher().SetHandler(57600, [] {});
  frame->EnableMenuBar(0);
  for (QAction* a : frame->menuBar()->actions()) EXPECT_FALSE(a->isEnabled());
  EXPECT_FALSE(frame->ButtonAction(32956)->isEnabled());
  frame->EnableMenuBar(1);
  for (QAction* a : frame->menuBar()->actions()) EXPECT_TRUE(a->isEnabled());
  EXPECT_TRUE(frame->ButtonAction(32956)->isEnabled());
  // A button enabled through its relay target (the autorouter's hand-over).
  EXPECT_TRUE(frame->ButtonAction(33019)->isEnabled());
  EXPECT_TRUE(frame->ButtonAction(32955)->isEnabled());
  // A bar layout that does not read is refused; the bars stay.
  const QByteArray good = frame->SaveBarState();
  EXPECT_FALSE(frame->RestoreBarState("not a layout"));
  EXPECT_FALSE(frame->RestoreBarState(QByteArray()));
  EXPECT_TRUE(frame->RestoreBarState(good));
  EXPECT_TRUE(frame->StandardBar()->isVisible());
}

TEST_F(FrameWindow, TheShapeEditorKeepsItsOwnBarsAndKeys) {
  frame->TraceBar()->hide();
  frame->SwitchMenu(MENU_SHAPE);
  EXPECT_EQ(frame->TopMenu(2)->title(), "&Edit");
  EXPECT_EQ(frame->Action(32928), nullptr);  // F2..F6 only in the board editor
  EXPECT_NE(frame->Action(32933), nullptr);
  EXPECT_EQ(frame->Action(57600), nullptr);
  EXPECT_EQ(button_ids(frame->StandardBar()),
            (std::vector<int>{32975, 32976, 32977, 0, 32978, 32979, 32980}));
  EXPECT_FALSE(frame->InterfaceBar()->isVisible());
  frame->StandardBar()->hide();
  frame->SwitchMenu(MENU_BOARD);
  EXPECT_TRUE(frame->StandardBar()->isVisible());
  EXPECT_TRUE(frame->InterfaceBar()->isVisible());
  EXPECT_FALSE(frame->TraceBar()->isVisible());
  frame->SwitchMenu(MENU_SHAPE);
  EXPECT_FALSE(frame->StandardBar()->isVisible());
  frame->SwitchMenu(MENU_BOARD);
  frame->SwitchMenu(999);
  EXPECT_EQ(frame->MenuId(), MENU_BOARD);
}

TEST_F(FrameWindow, APendingBlockEndsBeforeCommandsOutsideTheKeepList) {
  std::vector<std::string> ran;
  CommandDispatcher& d = frame->Dispatcher();
  d.SetHandler(32773, [&] { ran.push_back("trace new " + std::to_string(block_exits)); });
  engine_mode = MODE_BLOCK;
  frame->Action(32847)->trigger();  // Zoom In: kept
  EXPECT_EQ(block_exits, 0);
  d.dispatch(32773, zb_source::control);
  EXPECT_EQ(block_exits, 0);
  d.dispatch(32773, zb_source::menu);
  EXPECT_EQ(block_exits, 1);
  EXPECT_EQ(block_frees, 1);
  EXPECT_EQ(ran, (std::vector<std::string>{"trace new 0", "trace new 1"}));
  // The toolbar button relays to the same command, later, as a menu command.
  engine_mode = MODE_BLOCK;
  frame->UpdateActions();
  frame->ButtonAction(32955)->trigger();
  EXPECT_EQ(ran.size(), 2u);
  EXPECT_TRUE(pump_until([&] { return ran.size() == 3; }));
  EXPECT_EQ(ran.back(), "trace new 2");
  engine_mode = MODE_NONE;
}

TEST_F(FrameWindow, CommandsDuringAWaitRunAfterItAndFunctionKeysAtOnce) {
  CommandDispatcher& d = frame->Dispatcher();
  int moves = 0, f7 = 0;
  d.SetHandler(32822, [&] { ++moves; });
  d.SetHandler(32933, [&] { ++f7; });
  QTimer::singleShot(0, [&] {
    d.dispatch(32933, zb_source::accelerator);
    EXPECT_EQ(f7, 1);
    EXPECT_EQ(input_cancelled(), 0);
    d.dispatch(32822, zb_source::menu);
  });
  EXPECT_EQ(key_get(), KEY_ESC);
  EXPECT_EQ(input_cancelled(), 1);
  EXPECT_EQ(moves, 0);
  EXPECT_TRUE(pump_until([&] { return moves == 1; }));
  QTest::qWait(20);
  EXPECT_EQ(moves, 1);
  input_cancel_set(0);
}

TEST_F(FrameWindow, AutosaveRunsOneTimerAndSavesOnlyAModifiedNamedDesignWhenIdle) {
  int saves = 0;
  bool ready = false;
  frame->Dispatcher().SetHandler(57603, [&] { ++saves; });
  frame->SetAutoSaveReady([&] { return ready; });
  frame->SetAutoSaveMsPerSecond(1);
  frame->SetAutoSaveTime(50);
  EXPECT_FALSE(frame->AutoSaveTimerRunning());
  frame->SetAutoSave(1);
  frame->SetAutoSave(1);
  EXPECT_TRUE(frame->AutoSaveTimerRunning());
  EXPECT_EQ(frame->AutoSaveInterval(), 50);
  frame->SetAutoSaveTime(0);  // clamped
  EXPECT_EQ(frame->GetAutoSaveTime(), unsigned(kAutoSaveMinSeconds));
  EXPECT_EQ(frame->AutoSaveInterval(), kAutoSaveMinSeconds);
  frame->OnAutoSaveTimer();
  EXPECT_EQ(saves, 0);  // unmodified or untitled
  ready = true;
  engine_mode = MODE_TRACE;
  frame->OnAutoSaveTimer();
  EXPECT_EQ(saves, 0);  // an engine command runs
  engine_mode = MODE_NONE;
  frame->OnAutoSaveTimer();
  EXPECT_EQ(saves, 1);
  EXPECT_TRUE(pump_until([&] { return saves >= 3; }));
  frame->SetAutoSave(0);
  EXPECT_FALSE(frame->AutoSaveTimerRunning());
}

TEST_F(FrameWindow, CloseEndsTheCommandThenSavesSettingsThenAsks) {
  std::vector<std::string> log;
  order_log = &log;
  cmd_finish_set(spy_finish);
  bool allow = false;
  // A selective net display is on (it saved the display flags, with the
  // user's "Selective" item off): it ends, and the saved flags are back,
  // before the settings are saved.
  disp_flag_set(DISP_SELECTIVE, 0);
  disp_flags_save();
  disp_flag_set(DISP_SELECTIVE, 1);
  frame->SetCloseSteps(
      [&] { log.push_back(disp_flag(DISP_SELECTIVE) ? "settings (net display on)" : "settings"); },
      [&] {
        log.push_back("ask");
        return allow;
      });
  EXPECT_FALSE(frame->close());
  EXPECT_EQ(log, (std::vector<std::string>{"finish", "settings", "ask"}));
  EXPECT_TRUE(frame->isVisible());
  allow = true;
  EXPECT_TRUE(frame->close());
  order_log = nullptr;
}

// File/Print Setup opens the page setup dialog on the program's printer, and
// the page chosen there is the one Print uses.
TEST_F(FrameWindow, PrintSetupHasItsHandlerAndKeepsThePageForPrint) {
  QAction* setup = frame->Action(cmd::FILE_PRINT_SETUP);
  ASSERT_NE(setup, nullptr);
  frame->UpdateActions();
  EXPECT_TRUE(setup->isEnabled());
  int opened = 0;
  zb_page_setup_dialog_set([&](QPrinter& printer, QWidget*) {
    ++opened;
    printer.setPageOrientation(QPageLayout::Landscape);
    return true;
  });
  zb_printer_reset();
  EXPECT_EQ(zb_printer().pageLayout().orientation(), QPageLayout::Portrait);
  setup->trigger();
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(zb_printer().pageLayout().orientation(), QPageLayout::Landscape);
  zb_page_setup_dialog_set(nullptr);
  zb_printer_reset();
}

// A menu closed with Esc, or a dialog closed, leaves the keys with the view:
// the next B is the view's key (the bottom layer), not the Block menu's
// mnemonic on the menu bar.
TEST_F(FrameWindow, TheViewGetsTheKeysBackWhenAMenuOrADialogCloses) {
  frame->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
  frame->View()->setFocus();
  ASSERT_TRUE(pump_until([&] { return QApplication::focusWidget() == frame->View(); }));
  // Open the File menu with the mouse, close it with Esc.
  QMenuBar* bar = frame->menuBar();
  const QRect file_title = bar->actionGeometry(bar->actions().at(0));
  QTest::mouseClick(bar, Qt::LeftButton, {}, file_title.center());
  ASSERT_TRUE(pump_until([] { return QApplication::activePopupWidget() != nullptr; }));
  QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
  EXPECT_TRUE(pump_until([] { return QApplication::activePopupWidget() == nullptr; }));
  frame->activateWindow();
  EXPECT_TRUE(pump_until([&] { return QApplication::focusWidget() == frame->View(); }));
  // B goes to the view: the bottom layer is toggled, no menu opens.
  const int bottom = layer_visible_get(2);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_B);
  QCoreApplication::processEvents();
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
  EXPECT_NE(layer_visible_get(2), bottom);
  EXPECT_EQ(bar->activeAction(), nullptr);
  // A dialog opened from the menu bar's keyboard mode: closed, the view has
  // the keys again.
  bar->setFocus(Qt::MenuBarFocusReason);
  ASSERT_TRUE(pump_until([&] { return QApplication::focusWidget() == bar; }));
  {
    QDialog dialog(frame.get());
    QTimer::singleShot(50, &dialog, &QDialog::reject);
    dialog.exec();
  }
  frame->activateWindow();
  EXPECT_TRUE(pump_until([&] { return QApplication::focusWidget() == frame->View(); }));
}

// After Esc closed a menu and the view took the keys back, the menu bar is
// quiet: the pointer passing over another title opens nothing, and one
// click on the title opens its menu (not a menu that the pass opened and
// the click then closed).
TEST_F(FrameWindow, AfterAMenuClosedWithEscOneClickOpensTheNext) {
  frame->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
  frame->View()->setFocus();
  ASSERT_TRUE(pump_until([&] { return QApplication::focusWidget() == frame->View(); }));
  QMenuBar* bar = frame->menuBar();
  const QPoint file_title = bar->actionGeometry(bar->actions().at(0)).center();
  const QPoint view_title = bar->actionGeometry(bar->actions().at(1)).center();
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    QTest::mouseClick(bar, Qt::LeftButton, {}, file_title);
    ASSERT_TRUE(pump_until([] { return QApplication::activePopupWidget() != nullptr; }));
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
    ASSERT_TRUE(pump_until([] { return QApplication::activePopupWidget() == nullptr; }));
    frame->activateWindow();
    ASSERT_TRUE(pump_until([&] { return QApplication::focusWidget() == frame->View(); }));
    EXPECT_EQ(bar->activeAction(), nullptr);
    // The pointer comes to the View title over the bar.
    for (const QPoint& at : {file_title + QPoint(0, 1), view_title}) {
      QMouseEvent move(QEvent::MouseMove, at, bar->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                       Qt::NoModifier);
      QApplication::sendEvent(bar, &move);
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "a menu opened by itself";
    QTest::mouseClick(bar, Qt::LeftButton, {}, view_title);
    ASSERT_TRUE(pump_until([] { return QApplication::activePopupWidget() != nullptr; }))
        << "the click did not open the menu";
    EXPECT_EQ(bar->activeAction(), bar->actions().at(1));
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
    ASSERT_TRUE(pump_until([] { return QApplication::activePopupWidget() == nullptr; }));
    frame->activateWindow();
    ASSERT_TRUE(pump_until([&] { return QApplication::focusWidget() == frame->View(); }));
  }
}

// Status panes keep their widths: a long message on pane 0 or a long layer
// name widens neither the bar nor the window; the panes keep the whole text
// and draw it cut short.
TEST_F(FrameWindow, LongStatusTextsDoNotWidenTheWindow) {
  QCoreApplication::processEvents();
  const int width = frame->width();
  const int pane5 = frame->Status()->Pane(5)->width();
  const std::string long_text = "Placement score " + std::string(300, '9') + " pt.";
  frame->Status()->SetPaneTextNow(0, long_text.c_str());
  frame->Status()->SetPaneTextNow(5, "A_VERY_LONG_INNER_LAYER_NAME (ANOTHER_LONG_LAYER_NAME)");
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(frame->width(), width);
  EXPECT_LE(frame->minimumSizeHint().width(), width);
  EXPECT_EQ(frame->Status()->Pane(5)->width(), pane5);
  EXPECT_EQ(frame->Status()->PaneText(0).toStdString(), long_text);
  // What is drawn is cut: the pane's picture is not as wide as the text.
  QLabel* pane0 = frame->Status()->Pane(0);
  EXPECT_LT(pane0->width(), pane0->fontMetrics().horizontalAdvance(pane0->text()));
  // The panes lie side by side, each at its width, none over the next.
  for (int i = 1; i <= 13; ++i) {
    const QLabel* left = frame->Status()->Pane(i - 1);
    const QLabel* right = frame->Status()->Pane(i);
    ASSERT_TRUE(left && right) << i;
    EXPECT_LE(left->geometry().right(), right->geometry().left()) << "panes " << i - 1 << ", " << i;
    EXPECT_LE(right->geometry().right(), frame->Status()->width()) << "pane " << i;
  }
}

// A pane whose text is cut shows the whole text as its tool tip (a text that
// fits has none); the message pane takes the width that the other panes
// leave, at any window width.
TEST_F(FrameWindow, ACutPaneShowsItsWholeTextAsItsToolTip) {
  CMainStatusBar* bar = frame->Status();
  const std::string routed =
      "Routing time: 0:00:00 Routed 10 of 10 connections, 0 open, 0 left out of 12 nets";
  const std::string tech = "Technology file /home/user/zuroza/tech/missing-class.tec: not found";
  for (int width : {800, 1600}) {
    SCOPED_TRACE(width);
    frame->resize(width, 600);
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    // The message pane runs from the bar's left edge up to the next pane.
    QLabel* pane0 = bar->Pane(0);
    EXPECT_LE(pane0->geometry().left(), 4);
    EXPECT_LE(bar->Pane(1)->geometry().left() - pane0->geometry().right(), 10)
        << "the message pane takes the rest";
    for (const std::string& text : {routed, tech, std::string("Ready"), std::string()}) {
      bar->SetPaneTextNow(0, text.c_str());
      const bool cut =
          pane0->fontMetrics().horizontalAdvance(pane0->text()) > pane0->contentsRect().width();
      EXPECT_EQ(pane0->toolTip().toStdString(), cut ? text : std::string()) << text;
    }
    // A layer pane cut short: its tip.
    bar->SetPaneTextNow(5, "A_VERY_LONG_INNER_LAYER_NAME (ANOTHER_LONG_LAYER_NAME)");
    EXPECT_EQ(bar->Pane(5)->toolTip(), "A_VERY_LONG_INNER_LAYER_NAME (ANOTHER_LONG_LAYER_NAME)");
    bar->SetPaneTextNow(5, "Top (Bottom)");
    EXPECT_EQ(bar->Pane(5)->toolTip(), "");
  }
  // At 800 pixels the routing summary is cut; made wide enough, the tip goes.
  frame->resize(800, 600);
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  bar->SetPaneTextNow(0, routed.c_str());
  ASSERT_EQ(bar->Pane(0)->toolTip().toStdString(), routed);
  frame->resize(2400, 600);
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  if (bar->Pane(0)->width() > bar->Pane(0)->fontMetrics().horizontalAdvance(routed.c_str()) + 20) {
    EXPECT_EQ(bar->Pane(0)->toolTip(), "");
  }
}

TEST_F(FrameWindow, TheTitleShowsTheDesignAndTheModifiedMark) {
  frame->OnUpdateFrameTitle("board.DDF", false);
  EXPECT_EQ(frame->windowTitle(), "Fernholt Zuroza - board.DDF");
  frame->OnUpdateFrameTitle("board.DDF", true);
  EXPECT_EQ(frame->windowTitle(), "Fernholt Zuroza - board.DDF *");
  frame->OnUpdateFrameTitle("Untitled", false);
  EXPECT_EQ(frame->windowTitle(), "Fernholt Zuroza - Untitled");
}

TEST_F(FrameWindow, UnitKeysAndTheCursorReachTheStatusBar) {
  numeric_cursor_set(1);
  relative_mode = 0;
  board_ref = {0, 0};
  frame->View()->UpdateCursor(0, 120, 240);
  frame->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
  QTest::keyClick(frame.get(), Qt::Key_M, Qt::AltModifier);
  EXPECT_EQ(board_unit_get(), 2);
  EXPECT_EQ(frame->Status()->PaneText(13), "[mm]");
  char buf[COORD_TEXT_SIZE];
  int32_t x, y;
  frame->View()->CursorPos(&x, &y);
  EXPECT_EQ(frame->Status()->PaneText(8), QString(coord_to_text(x, buf, 1)));
  QTest::keyClick(frame.get(), Qt::Key_S, Qt::AltModifier);
  EXPECT_EQ(frame->Status()->PaneText(13), "[dbu]");
}

// ---- The whole application -------------------------------------------------------------------

int e2e_saves = 0;
int e2e_save(const char* path) {
  ++e2e_saves;
  std::ofstream out(path);
  out << "SAVED\n";
  return out.good() ? DESIGN_SAVE_OK : DESIGN_SAVE_FAILED;
}
int e2e_load(const char*) {
  design_clear();
  return DESIGN_LOAD_OK;
}

// A 4-layer board opened in the program shows each copper layer in its own
// colour: the window's picture holds at least four distinct copper colours.
TEST(FrameApp, AFourLayerBoardShowsEveryCopperLayerInItsOwnColour) {
  zt::TempDir dir;
  zb_app_options opts = zt::program_options(dir);
  CZbwinApp app(opts);
  ASSERT_TRUE(app.InitInstance());
  boardgen_options g;
  g.components = 60;
  g.layers = 4;
  g.pours = false;
  ASSERT_EQ(boardgen_build(g), 0);
  // The generated board routes on the outer layers: a trace on each inner
  // layer too, in the free margin below the parts.
  for (int layer : {3, 4}) {
    const int32_t y = board_min.y + 200 + 120 * (layer - 3);
    ASSERT_NE(trc_insert_seg(board_min.x + 300, y, board_max.x - 300, y, layer, NO_NET, 2, 0),
              nullptr);
  }
  const std::string board = dir.file("four.DDF");
  ASSERT_EQ(ddf_save(board.c_str()), DDF_WRITE_OK);
  app.Document()->SetModifiedFlag(false);
  ASSERT_EQ(app.OpenDocumentFile(board), app.Document());
  ASSERT_EQ(num_layers, 4);
  CMainFrame* f = app.Frame();
  f->resize(1000, 700);
  view_zoom_full();
  QTest::qWait(200);
  const QImage shot = f->grab().toImage().convertToFormat(QImage::Format_RGB32);
  std::map<QRgb, int> count;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) ++count[shot.pixel(x, y) & 0xFFFFFF];
  std::set<int> copper_colours;
  for (int layer = 1; layer <= 4; ++layer) {
    const int c = layer_color_get(layer);
    const rgb_t rgb = color_rgb_get(c);
    const QRgb q = qRgb(rgb_red(rgb), rgb_green(rgb), rgb_blue(rgb)) & 0xFFFFFF;
    if (count[q] > 20) copper_colours.insert(c);
  }
  EXPECT_GE(copper_colours.size(), 4u);
  app.ExitInstance();
}

// A window saved wider and taller than the screen (a long status text used
// to widen it, and the width was saved) starts within the screen.
TEST(FrameApp, AWindowSavedLargerThanTheScreenStartsWithinIt) {
  zt::TempDir dir;
  zb_app_options opts = zt::program_options(dir);
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  {
    QSettings ini(opts.settings_path, QSettings::IniFormat);
    ini.setValue("5.3/Settings/WindowPos", QString("0,1,-1,-1,-1,-1,%1,%2,%3,%4")
                                               .arg(screen.x() - 40)
                                               .arg(screen.y())
                                               .arg(screen.x() + screen.width() + 700)
                                               .arg(screen.y() + screen.height() + 300));
  }
  CZbwinApp app(opts);
  ASSERT_TRUE(app.InitInstance());
  const QRect g = app.Frame()->geometry();
  EXPECT_LE(g.width(), screen.width());
  EXPECT_LE(g.height(), screen.height());
  EXPECT_GE(g.x(), screen.x());
  app.ExitInstance();
}

TEST(FrameApp, StartToggleALayerReadTheStatusSaveAndQuitKeepsTheSettings) {
  zt::TempDir dir;
  e2e_saves = 0;
  design_io_set({e2e_load, e2e_save});
  zb_app_options opts = zt::program_options(dir);
  const std::string board = dir.write("board.DDF", "x\n");
  opts.command_line.file = board;
  {
    CZbwinApp app(opts);
    ASSERT_TRUE(app.InitInstance());
    app.ProcessCommandLine();
    CMainFrame* f = app.Frame();
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.Document()->GetPathName() == board; }));
    EXPECT_EQ(f->windowTitle(), "Fernholt Zuroza - board.DDF");
    // Hide and show the bottom layer from the View menu.
    QAction* bottom = f->Action(33041);
    ASSERT_NE(bottom, nullptr);
    bottom->trigger();
    EXPECT_EQ(layer_visible_get(2), 0);
    // Zoom with a function key and from the View menu: the engine's zoom.
    // (The view's zoom moves the pointer: put back afterwards.)
    const QPoint pointer = QCursor::pos();
    static std::vector<int> zooms;
    zooms.clear();
    disp_hooks zh;
    zh.zoom = [](int mode) {
      zooms.push_back(mode);
      return 0;
    };
    disp_hooks_set(zh);
    f->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f));
    CZbwinView::Of(f->View())->SetFkeyDelay(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return CZbwinView::Of(f->View())->FkeysEnabled(); }));
    QTest::keyClick(f, Qt::Key_F8);
    EXPECT_EQ(zooms, (std::vector<int>{2}));  // the engine's zoom in
    disp_hooks_set({});
    const int32_t full = f->View()->Scale();
    f->Action(32847)->trigger();
    EXPECT_LT(f->View()->Scale(), full);
    f->Action(32850)->trigger();
    EXPECT_EQ(f->View()->Scale(), full);
    QCursor::setPos(pointer);
    // The position in the status bar.
    numeric_cursor_set(1);
    f->View()->UpdateCursor(0, 600, 300);
    f->UpdateStatusBar();
    int32_t x, y;
    f->View()->CursorPos(&x, &y);
    char buf[COORD_TEXT_SIZE];
    EXPECT_EQ(f->Status()->PaneText(8), QString(coord_to_text(x - board_ref.x, buf, 1)));
    // A change, File/Save by its shortcut, quit.
    design_changed(OBJ_TRC);
    EXPECT_TRUE(f->windowTitle().endsWith(" *"));
    QTest::keyClick(f, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(e2e_saves, 1);
    EXPECT_FALSE(app.Document()->IsModified());
    // The design is the first recent file, above Exit.
    QAction* recent = f->Action(57616);
    ASSERT_NE(recent, nullptr);
    EXPECT_EQ(recent->text(), "&1 " + QString::fromStdString(board));
    const QList<QAction*> file_items = f->TopMenu(0)->actions();
    EXPECT_LT(file_items.indexOf(recent), file_items.indexOf(f->Action(57665)));
    zb_shell().pan_step = 9;
    f->TraceBar()->hide();
    EXPECT_TRUE(f->close());
    app.ExitInstance();
  }
  // The settings were written at the close.
  QSettings ini(QString::fromStdString(dir.file("z.ini")), QSettings::IniFormat);
  EXPECT_EQ(ini.value("5.3/Settings/Draw modes/Pan step").toInt(), 9);
  EXPECT_EQ(ini.value("5.3/Settings/Color layers/Layer2").toString(), "0, 1");
  EXPECT_TRUE(ini.value("5.3/Settings/WindowPos").isValid());
  // The next start reads them back.
  zb_shell_values_reset();
  opts.command_line.file.clear();
  {
    CZbwinApp app(opts);
    ASSERT_TRUE(app.InitInstance());
    EXPECT_EQ(zb_shell().pan_step, 9);
    EXPECT_EQ(layer_visible_get(2), 0);
    // The bar layout came back.
    EXPECT_FALSE(app.Frame()->TraceBar()->isVisible());
    EXPECT_TRUE(app.Frame()->ViewerBar()->isVisible());
    app.ExitInstance();
  }
  design_io_set({});
}

}  // namespace
