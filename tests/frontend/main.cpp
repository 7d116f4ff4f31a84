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
  QApplication app(argc, argv);
  return zt::test_main(&argc, argv);
}
