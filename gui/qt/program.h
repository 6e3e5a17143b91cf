// The desktop program's entry, apart from the application object: fixes the environment,
// installs the window presenter, runs the main window's start-up (the company dialog first),
// shows the main window and runs the event loop until it has closed.
//
// Called by main() and by the end-to-end test, which drives the windows through the modal
// hook of form_helpers.h.
//
// Contract that is easy to get wrong: a QApplication must exist. The result is the process's
// exit code: 0 for every ordinary end (no company chosen, Exit, the end of the import, a
// start-up stopped by a reported failure); 1 only when the environment cannot be fixed.
#pragma once

#include <cstdint>

namespace gui {

int RunProgram();

// Set by the start-up timing probe: the program prints the milliseconds from the entry, and
// from `launch_epoch_ms` (milliseconds since 1970 when the launcher started the process; 0 when
// unknown), to the first company window being on the screen, and ends as if the user had left
// each window.
void EnableStartupProbe(int64_t launch_epoch_ms);

}  // namespace gui
