/*
 * Maps each presenter call to a window. Messages, questions and recovery prompts each run a modal
 * window through RunAnswer and return its answer. The wait window is one owned instance: ShowWait
 * replaces it, UpdateWait and SetWaitText change it, and HideWait or the destructor destroy it.
 */
#include "gui/win32/win32_presenter.h"

#include "gui/win32/message_windows.h"

namespace gui::win32 {

namespace {

// The owner of a new modal window: the program's window that has the activation.
HWND ActiveOwner() {
  HWND active = ::GetActiveWindow();
  // A hidden active window is not used; the new window then has no owner.
  return active != nullptr && ::IsWindowVisible(active) ? active : nullptr;
}

template <typename Form, typename Model>
bool RunAnswer(const Model& model) {
  HWND owner = ActiveOwner();
  Form form(model, owner);
  // A window that failed to create counts as false, and no modal loop runs.
  if (form.hwnd() == nullptr) return false;
  RunModal(form, owner, [&form] { return form.done(); });
  return form.answer();
}

}  // namespace

Win32Presenter::~Win32Presenter() { HideWait(); }

void Win32Presenter::ShowMessage(const dialogs::MessageModel& model) {
  RunAnswer<MessageWindow>(model);
}

bool Win32Presenter::AskQuestion(const dialogs::QuestionModel& model) {
  return RunAnswer<QuestionWindow>(model);
}

bool Win32Presenter::AskRecovery(const dialogs::RecoveryModel& model) {
  return RunAnswer<RecoveryWindow>(model);
}

void Win32Presenter::ShowWait(const dialogs::WaitModel& model) {
  // Any earlier wait window is destroyed when the new one is assigned.
  wait_ = std::make_unique<WaitWindow>(model.caption, model.text);
  if (!model.detail.empty()) wait_->SetDetail(model.detail);
  wait_->Show();
}

void Win32Presenter::UpdateWait(const dialogs::WaitModel& model) {
  if (wait_ != nullptr) wait_->SetDetail(model.detail);
}

void Win32Presenter::HideWait() { wait_.reset(); }

void Win32Presenter::SetWaitText(const std::string& text) {
  if (wait_ != nullptr) wait_->SetText(text);
}

}  // namespace gui::win32
