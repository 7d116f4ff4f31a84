// The keys that docs/USING.md names in its routing and block sections, read
// from the guide itself and pressed in the program on the sample board:
// each routing key reaches a handler of the routing command (Space turns
// the draw angle), and each block key asks for the block's outline, with
// the prompt still on the status line after the window's idle updates. A
// key the guide names and this test does not know fails it, so the guide
// and the program cannot drift apart unnoticed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/db/tech.h"
#include "engine/ui/modes.h"
#include "engine/ui/point_input.h"
#include "frontend/qt_statusbar.h"
#include "frontend/qt_view.h"
#include "frontend/view_pads.h"
#include "frontend/zb_frame.h"
#include "frontend/zb_view.h"
#include "host/evq.h"
#include "host/keypre.h"
#include "libs/pelib/msgcat.h"
#include "msg_ids.h"
#include "program_fixture.h"

namespace {

// The lines of one section ("## Title" up to the next "## ").
std::vector<std::string> guide_section(const std::string& title) {
  std::ifstream in(std::string(ZUROZA_TEST_DATA_DIR) + "/../../docs/USING.md");
  EXPECT_TRUE(in.good()) << "docs/USING.md cannot be read";
  std::vector<std::string> lines;
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("## ", 0) == 0) inside = line == "## " + title;
    if (inside) lines.push_back(line);
  }
  EXPECT_FALSE(lines.empty()) << "no section " << title;
  return lines;
}

// The first cells of the tables of a section (header and rule rows left out).
std::vector<std::string> table_keys(const std::vector<std::string>& lines) {
  std::vector<std::string> keys;
  for (const std::string& line : lines) {
    if (line.rfind("| ", 0) != 0) continue;
    const std::string cell = line.substr(2, line.find(" |", 2) - 2);
    if (cell == "key" || cell == "input" || cell.rfind("---", 0) == 0) continue;
    keys.push_back(cell);
  }
  return keys;
}

struct press {
  Qt::Key key;  // Qt::Key_unknown: the middle mouse button
  Qt::KeyboardModifiers mods;
  int code;  // what the engine receives
};

// The routing keys as the guide names them.
const std::map<std::string, std::vector<press>> kRoutingKeys = {
    {"middle button (F2)",
     {{Qt::Key_F2, Qt::NoModifier, KEY_MBUTTON}, {Qt::Key_unknown, Qt::NoModifier, KEY_MBUTTON}}},
    {"keypad + / -",
     {{Qt::Key_Plus, Qt::KeypadModifier, KEY_PAD_PLUS},
      {Qt::Key_Minus, Qt::KeypadModifier, KEY_PAD_MINUS}}},
    {"F3", {{Qt::Key_F3, Qt::NoModifier, key_f(3)}}},
    {"F5", {{Qt::Key_F5, Qt::NoModifier, key_f(5)}}},
    {"Shift+F5", {{Qt::Key_F5, Qt::ShiftModifier, key_shift_f(5)}}},
    {"Ctrl+F5", {{Qt::Key_F5, Qt::ControlModifier, KEY_CTRL_F5}}},
    {"Ctrl+F3", {{Qt::Key_F3, Qt::ControlModifier, KEY_CTRL_F3}}},
    {"Space", {{Qt::Key_Space, Qt::NoModifier, KEY_SPACE}}},
};

// The block keys as the guide names them.
const std::map<std::string, Qt::Key> kBlockKeys = {
    {"Ctrl+V", Qt::Key_V},
    {"Ctrl+C", Qt::Key_C},
    {"Ctrl+X", Qt::Key_X},
};

std::vector<int> reached;
int spy(int code) {
  reached.push_back(code);
  return 0;  // taken: the routing goes on as before
}

class GuideKeys : public zt::SampleProgram {
 protected:
  void SetUp() override {
    zt::SampleProgram::SetUp();
    reached.clear();
    start();
    // The function keys work once the view has been there a while.
    CZbwinView* zv = CZbwinView::Of(view);
    ASSERT_NE(zv, nullptr);
    zv->SetFkeyDelay(0);
    ASSERT_TRUE(QTest::qWaitFor([zv] { return zv->FkeysEnabled(); }, 2000));
    // Keys go to the active window's focus.
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    view->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([this] { return QApplication::focusWidget() == view; }, 2000));
  }
};

TEST_F(GuideKeys, TheRoutingKeysReachTheRoutingCommand) {
  std::vector<press> presses;
  for (const std::string& name : table_keys(guide_section("Routing"))) {
    const auto it = kRoutingKeys.find(name);
    if (it == kRoutingKeys.end()) {
      ADD_FAILURE() << "the guide names the routing key \"" << name << "\"";
      continue;
    }
    presses.insert(presses.end(), it->second.begin(), it->second.end());
  }
  ASSERT_GE(presses.size(), 8u);
  const int level = rule_level;
  rule_level = 2;  // no question about clearances while the trace is drawn
  const view_pad_pair p = view_pads_of_one_net(view, 0, 40, 40);
  ASSERT_TRUE(p.found);
  const QPoint a = view->DesignToPixel(p.a.x, p.a.y);
  std::vector<std::pair<int, keypre_handler>> kept;
  std::set<int> unbound;
  int angle_before = -1;
  script({
      [&] { click(a); },  // the trace starts on the pad: the leg follows the pointer
      [&] {
        // Each key's handler of the routing command is replaced by a spy
        // for one press; Space is read by the leg's input itself.
        for (const press& k : presses) {
          if (k.code == KEY_SPACE) continue;
          const keypre_handler h = key_bind(k.code, spy);
          if (!h) unbound.insert(k.code);
          kept.emplace_back(k.code, h);
        }
        angle_before = routing_angle_get();
        for (const press& k : presses) {
          if (k.key == Qt::Key_unknown)
            QTest::mouseClick(view, Qt::MiddleButton, {}, a);
          else
            QTest::keyClick(view, k.key, k.mods);
        }
      },
      [&] {
        for (auto it = kept.rbegin(); it != kept.rend(); ++it) key_bind(it->first, it->second);
        click(a, Qt::RightButton);  // the trace ends
      },
      [&] { click(a, Qt::RightButton); },  // the start prompt: pick-and-move
      [&] { click(a, Qt::RightButton); },  // the command ends
  });
  frame->Action(32773)->trigger();
  rule_level = level;
  EXPECT_EQ(engine_mode, MODE_NONE);
  for (const press& k : presses) {
    if (k.code == KEY_SPACE) continue;
    EXPECT_EQ(unbound.count(k.code), 0u) << "no routing handler for code " << k.code;
    EXPECT_NE(std::find(reached.begin(), reached.end(), k.code), reached.end())
        << "code " << k.code << " did not reach the routing command";
  }
  EXPECT_NE(routing_angle_get(), angle_before) << "Space did not turn the draw angle";
}

TEST_F(GuideKeys, TheBlockKeysAskForTheOutline) {
  const std::vector<std::string> lines = guide_section("Block commands");
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  int named = 0;
  for (const auto& [name, key] : kBlockKeys) {
    SCOPED_TRACE(name);
    if (text.find("(" + name + ")") == std::string::npos) continue;
    ++named;
    std::string status;
    int mode = -1;
    // The window's idle updates (the menus' enabled states among them)
    // run several times while the steps wait their turns.
    script({
        // The user lets go of the keys while the command waits.
        [&] {
          QTest::keyRelease(view, key, Qt::ControlModifier);
          QTest::keyRelease(view, Qt::Key_Control);
        },
        [] {},
        [] {},
        [] {},
        [&] {
          status = frame->Status()->PaneText(0).toStdString();
          mode = engine_mode;
        },
        [&] { QTest::keyClick(view, Qt::Key_Escape); },
    });
    // Keys reach the engine while the pointer is over the view.
    move_to(view->rect().center());
    QTest::keyPress(view, Qt::Key_Control);
    QTest::keyPress(view, key, Qt::ControlModifier);
    EXPECT_EQ(mode, MODE_BLOCK);
    // The outline's prompt, not a message about the block written over it.
    EXPECT_EQ(status, message_text(MSG_BLOCK_FIRST_CORNER));
    cmd_finish_call();
  }
  EXPECT_EQ(named, 3) << "the guide names Ctrl+V, Ctrl+C and Ctrl+X";
}

}  // namespace
