// The whole program on a copy of the bundled sample board, driven with real
// mouse and key events through the view and the edit bar. Tests that need
// the program as a user sees it (menus, the view, the edit bar prompts)
// derive from SampleProgram.
#pragma once

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QObject>
#include <QPoint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "frontend/zb_app.h"
#include "support/temp_dir.h"

class CMainFrame;
class CSurfaceView;

namespace zt {

// The options of a program whose settings, data, state and home folders all
// lie in `dir`, without the crash handler.
zb_app_options program_options(const TempDir& dir);

class SampleProgram : public ::testing::Test {
 protected:
  // Copies the sample board into a fresh folder and prepares the options
  // (settings, folders) of a program started there; does not start it.
  void SetUp() override;
  // Drops steps still pending, stops the program if it runs and puts the
  // pointer back where it was.
  void TearDown() override;

  // Starts the program on the sample board, the window at a fixed size with
  // the whole board in view.
  void start();
  void stop();

  // The edit bar's text field (where the engine's prompts take typed input).
  QLineEdit* edit() const;
  void move_to(QPoint p);
  void click(QPoint p, Qt::MouseButton button = Qt::LeftButton);
  // Types a text into the edit bar and presses Return.
  void type(const char* s);
  // Steps that run one after another while the engine waits for input (each
  // a little after the one before, so every click meets its own wait).
  void script(std::vector<std::function<void()>> steps);
  // Types the path into the open file dialog's name field and accepts it (a
  // failure when no file dialog is open).
  static void answer_file(const std::string& path);

  // Owns the scheduled steps: a step not yet run when the test ends is
  // dropped with it instead of running into the next test.
  std::unique_ptr<QObject> steps_owner = std::make_unique<QObject>();
  QPoint pointer;
  TempDir dir;
  std::string board;
  zb_app_options opts;
  std::unique_ptr<CZbwinApp> app;
  CMainFrame* frame = nullptr;
  CSurfaceView* view = nullptr;
};

}  // namespace zt
