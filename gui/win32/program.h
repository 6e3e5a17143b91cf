// The Win32 desktop program: fixes the environment, installs the Win32 presenter, runs the
// start-up sequence through the Open Company window and shows the main window until it
// closes. RunProgram is the whole program; wWinMain only calls it.
#pragma once

#include <functional>

namespace gui::win32 {

class MainWindow;

// Prints "startup-ms N <window>" to standard output once the first modal window is on the
// screen, then leaves every modal window as Esc would; for start-up timing only.
void EnableStartupProbe();
// Initialises the common controls and COM for the program's thread (idempotent).
void InitialiseWindowing();
// Called with the main window once it is shown, before the program's loop runs (tests drive the
// window from here; an empty function removes it).
void SetMainWindowHook(std::function<void(MainWindow&)> hook);
// The program; returns its exit code.
int RunProgram();

}  // namespace gui::win32
