/*
 * Sets up the locale, the environment, the report folder, the plain message box, the engine with a
 * lock-wait Env, the presenter and the company chooser. It then runs the main window's controller
 * and takes everything down again in reverse order. When EnableStartupProbe was called first, a
 * modal hook prints the start-up time once and rejects every modal window.
 */
#include "gui/qt/program.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMessageBox>
#include <QPointer>
#include <QDateTime>
#include <QTimer>
#include <QWindow>
#include <cstdio>

#include "app/company_chooser.h"
#include "app/lock_wait_env.h"
#include "app/main_window.h"
#include "config/color_scheme.h"
#include "config/environment.h"
#include "dialogs/dialogs.h"
#include "gui/qt/form_helpers.h"
#include "gui/qt/main_window.h"
#include "gui/qt/open_company_dialog.h"
#include "gui/qt/qt_presenter.h"
#include "isam/isam.h"
#include "platform/system.h"

namespace gui {

namespace {

// A function-local static, started at RunProgram's entry.
QElapsedTimer& EntryClock() {
  static QElapsedTimer clock;
  return clock;
}

bool g_probe = false;
int64_t g_launch_epoch_ms = 0;

// Reports the first modal window once it is on the screen (exposed), then leaves each window
// as a user pressing Esc would.
void ReportWhenExposed(QPointer<QDialog> guard) {
  static bool printed = false;
  // The guard is null once the dialog has been destroyed before the queued call runs.
  if (guard.isNull()) return;
  if (!printed) {
    if (guard->windowHandle() == nullptr || !guard->windowHandle()->isExposed()) {
      // The 1-millisecond retry timer takes the dialog as its context, so it is dropped if the
      // dialog dies first.
      QTimer::singleShot(1, guard.data(), [guard] { ReportWhenExposed(guard); });
      return;
    }
    printed = true;
    const long long since_launch =
        g_launch_epoch_ms > 0 ? QDateTime::currentMSecsSinceEpoch() - g_launch_epoch_ms : -1;
    std::printf("startup-ms %lld launch-ms %lld %s\n",
                static_cast<long long>(EntryClock().elapsed()), since_launch,
                guard->objectName().toLatin1().constData());
    std::fflush(stdout);
  }
  guard->reject();
}

void InstallProbe() {
  SetModalHook([](QDialog* dialog) {
    QPointer<QDialog> guard(dialog);
    QMetaObject::invokeMethod(
        dialog, [guard] { ReportWhenExposed(guard); }, Qt::QueuedConnection);
  });
}

}  // namespace

void EnableStartupProbe(int64_t launch_epoch_ms) {
  g_probe = true;
  g_launch_epoch_ms = launch_epoch_ms;
}

int RunProgram() {
  EntryClock().start();
  if (g_probe) InstallProbe();
  platform::SetThreadLocaleToUserDefault();
  std::string fatal;
  // Only this failure returns 1, with the reason on stderr.
  if (!config::InitEnvironment(&fatal)) {
    std::fprintf(stderr, "impcust: %s\n", fatal.c_str());
    return 1;
  }
  config::CreateReportWorkFolder();
  config::SetPlainMessageBox([](const std::string& text) {
    QMessageBox box(QMessageBox::NoIcon, QString(), ToDisplay(text), QMessageBox::Ok);
    RunModal(&box);
  });

  // The engine pauses only while another program holds a lock; through this Env the import's
  // wait window learns of those waits.
  app::LockWaitEnv engine_env(platform::Env::Default());
  isam::ResetEngine(&engine_env);
  QtPresenter presenter;
  dialogs::SetPresenter(&presenter);
  QtOpenCompanyView company_view;
  app::DialogCompanyChooser chooser(&company_view);
  {
    // The window and the controller are destroyed before the presenter is hidden and the engine is
    // reset.
    MainWindow window;
    app::TForm1 controller(&window, &chooser);
    window.Bind(&controller);
    if (controller.FormCreate()) {
      window.Sync();
      // The loop ends with the main window, whatever other windows are still about.
      QEventLoop loop;
      QObject::connect(&window, &MainWindow::Closed, &loop, &QEventLoop::quit);
      window.show();
      // The loop is skipped if start-up already ended the controller or the window did not stay
      // visible.
      if (controller.State() != app::MainState::kEnded && window.isVisible()) loop.exec();
    }
    controller.FormClose();
    window.Bind(nullptr);
  }
  presenter.HideWait();
  isam::ResetEngine();
  dialogs::SetPresenter(nullptr);
  config::SetPlainMessageBox(nullptr);
  if (g_probe) SetModalHook(nullptr);
  return 0;
}

}  // namespace gui
