/*
 * Runs the Win32 program from start to end. It initialises windowing once and, when asked,
 * installs a probe that times the first modal window and closes every modal window. It then sets
 * up the environment, the lock-wait engine Env, the presenter and the company chooser, and drives
 * the main window's controller until the window closes or the controller ends. Teardown runs in
 * reverse: the controller closes and unbinds inside its own scope, then the wait window is hidden,
 * the engine reset, and the presenter and plain message box cleared.
 */
#include "gui/win32/program.h"

#include <windows.h>

#include <commctrl.h>
#include <objbase.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "app/company_chooser.h"
#include "app/lock_wait_env.h"
#include "app/main_window.h"
#include "config/color_scheme.h"
#include "config/environment.h"
#include "dialogs/dialogs.h"
#include "gui/win32/main_window.h"
#include "gui/win32/open_company_dialog.h"
#include "gui/win32/win32_presenter.h"
#include "isam/isam.h"
#include "platform/system.h"

namespace gui::win32 {

namespace {

// Set by EnableStartupProbe; RunProgram installs the probe only when this was set before it runs.
bool g_probe = false;

std::function<void(MainWindow&)>& MainHook() {
  static std::function<void(MainWindow&)> hook;
  return hook;
}

// Taken at RunProgram's entry; the probe measures the first modal window's appearance from it.
std::chrono::steady_clock::time_point& EntryClock() {
  static std::chrono::steady_clock::time_point clock;
  return clock;
}

void InstallProbe() {
  // The hook sees every modal window: only the first prints a time, but every one, the first
  // included, is posted WM_CLOSE.
  SetModalHook([](Window& window) {
    static bool printed = false;
    if (!printed) {
      printed = true;
      PumpPaintOnly();  // on the screen before the time is taken
      const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::steady_clock::now() - EntryClock())
                          .count();
      std::printf("startup-ms %lld %ls\n", static_cast<long long>(ms),
                  WindowText(window.hwnd()).c_str());
      std::fflush(stdout);
    }
    ::PostMessageW(window.hwnd(), WM_CLOSE, 0, 0);
  });
}

}  // namespace

void EnableStartupProbe() { g_probe = true; }

void SetMainWindowHook(std::function<void(MainWindow&)> hook) { MainHook() = std::move(hook); }

void InitialiseWindowing() {
  // The static initialiser runs the lambda once per process, so later calls (the test main's, then
  // RunProgram's) do nothing.
  static const bool done = [] {
    INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_STANDARD_CLASSES | ICC_LISTVIEW_CLASSES};
    ::InitCommonControlsEx(&controls);
    // The folder browser's new style needs COM in a single-threaded apartment.
    ::OleInitialize(nullptr);
    return true;
  }();
  (void)done;
}

int RunProgram() {
  EntryClock() = std::chrono::steady_clock::now();
  InitialiseWindowing();
  if (g_probe) InstallProbe();
  platform::SetThreadLocaleToUserDefault();
  std::string fatal;
  if (!config::InitEnvironment(&fatal)) {
    ::MessageBoxW(nullptr, PathToWide(fatal).c_str(), L"impcust", MB_OK | MB_ICONERROR);
    return 1;
  }
  config::CreateReportWorkFolder();
  config::SetPlainMessageBox([](const std::string& text) {
    ::MessageBoxW(::GetActiveWindow(), TextToWide(text).c_str(), L"", MB_OK);
  });

  // The engine pauses only while another program holds a lock; through this Env the import's
  // wait window learns of those waits.
  app::LockWaitEnv engine_env(platform::Env::Default());
  // Reset again without an Env near the end, while engine_env is still in scope.
  isam::ResetEngine(&engine_env);
  Win32Presenter presenter;
  dialogs::SetPresenter(&presenter);
  Win32OpenCompanyView company_view;
  app::DialogCompanyChooser chooser(&company_view);
  {
    MainWindow window;
    app::TForm1 controller(&window, &chooser);
    window.Bind(&controller);
    // If FormCreate fails or already ends the controller, the window is never shown or pumped, but
    // FormClose and the unbind still run.
    if (controller.FormCreate() && controller.State() != app::MainState::kEnded) {
      window.Show();
      if (MainHook()) MainHook()(window);
      PumpUntil([&window, &controller] {
        return window.Closed() || controller.State() == app::MainState::kEnded;
      });
    }
    controller.FormClose();
    // The controller is declared after the window and so is destroyed first; unbinding stops the
    // window from calling it afterwards.
    window.Bind(nullptr);
  }
  // Any wait window still shown is destroyed before the engine is reset and the presenter cleared.
  presenter.HideWait();
  isam::ResetEngine();
  dialogs::SetPresenter(nullptr);
  config::SetPlainMessageBox(nullptr);
  if (g_probe) SetModalHook(nullptr);
  return 0;
}

}  // namespace gui::win32
