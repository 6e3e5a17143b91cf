// The desktop program impcust for Windows.
#include <windows.h>

#include <cstdlib>

#include "gui/win32/program.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  // The program takes no parameters; IMPCUST_STARTUP_PROBE only serves start-up timing.
  if (std::getenv("IMPCUST_STARTUP_PROBE") != nullptr) gui::win32::EnableStartupProbe();
  return gui::win32::RunProgram();
}
