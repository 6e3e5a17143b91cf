#include "gui/qt/qt_presenter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QWindow>

#include "gui/qt/form_helpers.h"
#include "gui/qt/message_windows.h"
#include "gui/qt/wait_window.h"

namespace gui {

QtPresenter::~QtPresenter() { HideWait(); }

void QtPresenter::ShowMessage(const dialogs::MessageModel& model) {
  TForm_DisplayMessage form(model);
  RunModal(&form);
}

bool QtPresenter::AskQuestion(const dialogs::QuestionModel& model) {
  TForm_AskForYesNo form(model);
  return RunModal(&form) == QDialog::Accepted;
}

bool QtPresenter::AskRecovery(const dialogs::RecoveryModel& model) {
  TForm_FixRecov form(model);
  return RunModal(&form) == QDialog::Accepted;
}

namespace {

// How long ShowWait waits for the window system to put the wait window on the screen.
constexpr int kExposeWaitMs = 2000;

// Lets the wait window (and every other window of the program) paint itself: window-system and
// paint events are processed, user input stays queued until the work is done.
void PaintNow(QWidget* form) {
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  form->repaint();
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace

void QtPresenter::ShowWait(const dialogs::WaitModel& model) {
  auto* form = new TForm_Wait(ToDisplay(model.text));
  form->setWindowTitle(ToDisplay(model.caption));
  form->SetDetail(ToDisplay(model.detail));
  wait_ = form;
  form->show();
  // The caller's long work does not let the event loop run, so the window is painted here.
  // Under a window manager it is mapped some time after show(): wait until it is on the
  // screen (exposed), then paint it.
  QElapsedTimer waited;
  waited.start();
  while (!wait_.isNull() && wait_->windowHandle() != nullptr &&
         !wait_->windowHandle()->isExposed() && waited.elapsed() < kExposeWaitMs) {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    QThread::msleep(5);
  }
  if (!wait_.isNull()) PaintNow(wait_);
}

void QtPresenter::UpdateWait(const dialogs::WaitModel& model) {
  if (wait_.isNull()) return;
  wait_->SetDetail(ToDisplay(model.detail));
  PaintNow(wait_);
}

void QtPresenter::HideWait() {
  if (!wait_.isNull()) wait_->close();
  wait_.clear();
}

}  // namespace gui
