// The desktop program impcust.
#include <QApplication>
#include <cstdlib>

#include "gui/program.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  // The program takes no parameters; IMPCUST_STARTUP_PROBE only serves start-up timing. Its
  // value is the launcher's clock at the launch, in milliseconds since 1970 (or any word when
  // the launcher does not tell).
  if (const char* probe = std::getenv("IMPCUST_STARTUP_PROBE"); probe != nullptr) {
    gui::EnableStartupProbe(std::strtoll(probe, nullptr, 10));
  }
  return gui::RunProgram();
}
