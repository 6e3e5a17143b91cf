// The Win32 presenter of the message, question and wait services: each model of
// dialogs/presenter.h becomes one window of message_windows.h or wait_window.h, owned by the
// program's active window and shown modally (the wait window is modeless and takes no input).
//
// Contract that is easy to get wrong: ShowWait returns with the wait window painted, and
// while it is shown the program's long work handles paint messages only (ShowWait, UpdateWait),
// never user input.
#pragma once

#include <memory>

#include "dialogs/presenter.h"
#include "gui/win32/wait_window.h"

namespace gui::win32 {

class Win32Presenter : public dialogs::Presenter {
 public:
  ~Win32Presenter() override;
  void ShowMessage(const dialogs::MessageModel& model) override;
  bool AskQuestion(const dialogs::QuestionModel& model) override;
  bool AskRecovery(const dialogs::RecoveryModel& model) override;
  void ShowWait(const dialogs::WaitModel& model) override;
  void HideWait() override;
  // Shows the model's detail lines in the wait window and lets it paint (paint messages only).
  void UpdateWait(const dialogs::WaitModel& model) override;

  // The wait window's line, changed while it is shown (no effect without one).
  void SetWaitText(const std::string& text);
  // The wait window while it is shown, or nullptr.
  WaitWindow* wait() const { return wait_.get(); }

 private:
  std::unique_ptr<WaitWindow> wait_;
};

}  // namespace gui::win32
