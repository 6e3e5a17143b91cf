// The desktop program impcust.
#include <QApplication>
#include <cstdlib>

#include "gui/qt/program.h"

int main(int argc, char** argv) {
  // The program takes no parameters and ignores whatever is on its command line. Qt would act
  // on its own options there (-platform, -style, -reverse, ...) and abort on one it cannot
  // serve, so it is handed the program's name alone.
  static char fallback_name[] = "impcust";
  static char* qt_argv[] = {argc > 0 && argv[0] != nullptr ? argv[0] : fallback_name, nullptr};
  static int qt_argc = 1;
  QApplication application(qt_argc, qt_argv);
  // IMPCUST_STARTUP_PROBE only serves start-up timing. Its value is the launcher's clock at the
  // launch, in milliseconds since 1970 (or any word when the launcher does not tell).
  if (const char* probe = std::getenv("IMPCUST_STARTUP_PROBE"); probe != nullptr) {
    gui::EnableStartupProbe(std::strtoll(probe, nullptr, 10));
  }
  return gui::RunProgram();
}
