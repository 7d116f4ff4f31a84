// The test main of the front end: one QApplication on the offscreen platform
// for every test of the process.
#include <QApplication>
#include <QTemporaryDir>
#include <cstdlib>

#include "support/test_runner.h"

int main(int argc, char** argv) {
  // ctest sets the platform; listing the tests and running by hand need it too.
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // What the tests make the program remember (the file dialogs' history,
  // settings written through the default registry file) goes to a folder of
  // this run, never into the user's own configuration.
  QTemporaryDir config;
  if (config.isValid()) setenv("XDG_CONFIG_HOME", config.path().toLocal8Bit().constData(), 1);
  // Without a runtime folder Qt makes one in /tmp ("runtime-<user>") that
  // outlives the run; the run's own (mode 0700) goes with it. The programs
  // the tests start inherit it.
  QTemporaryDir runtime;
  const char* given = std::getenv("XDG_RUNTIME_DIR");
  if ((given == nullptr || *given == '\0') && runtime.isValid())
    setenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit().constData(), 1);
  QApplication app(argc, argv);
  return zt::test_main(&argc, argv);
}
