/*
 * Records every model handed to the presenter in calls_, in order, and answers questions from a
 * first-in first-out queue of scripted answers. Wait updates are kept in their own list, apart
 * from the calls. ScopedPresenter installs a presenter for a scope.
 */
#include "dialogs/recording_presenter.h"

#include <stdexcept>

namespace dialogs {

void RecordingPresenter::QueueAnswer(bool yes) { answers_.push_back(yes); }

std::vector<RecordingPresenter::Call> RecordingPresenter::CallsOf(CallKind kind) const {
  std::vector<Call> out;
  for (const Call& c : calls_) {
    if (c.kind == kind) out.push_back(c);
  }
  return out;
}

void RecordingPresenter::Clear() {
  calls_.clear();
  answers_.clear();
  wait_updates_.clear();
}

// Answers come out in the order they were queued; an empty queue throws, naming the question text
// or the recovery file.
bool RecordingPresenter::NextAnswer(const std::string& what) {
  if (answers_.empty()) {
    throw std::logic_error("RecordingPresenter: no scripted answer for the question \"" + what +
                           "\"");
  }
  const bool answer = answers_.front();
  answers_.pop_front();
  return answer;
}

void RecordingPresenter::ShowMessage(const MessageModel& model) {
  Call call{CallKind::kMessage, model.caption, model.text, model, {}, {}, false};
  calls_.push_back(std::move(call));
}

bool RecordingPresenter::AskQuestion(const QuestionModel& model) {
  Call call{CallKind::kQuestion, model.caption, model.text, {}, model, {}, false};
  // The answer is taken before the call is recorded, so a question that throws leaves no entry in
  // calls_.
  call.answer = NextAnswer(model.text);
  calls_.push_back(call);
  return call.answer;
}

bool RecordingPresenter::AskRecovery(const RecoveryModel& model) {
  Call call{CallKind::kRecovery, model.caption, model.file_name, {}, {}, model, false};
  call.answer = NextAnswer(model.file_name);
  calls_.push_back(call);
  return call.answer;
}

void RecordingPresenter::ShowWait(const WaitModel& model) {
  calls_.push_back(Call{CallKind::kShowWait, model.caption, model.text, {}, {}, {}, false});
}

void RecordingPresenter::HideWait() {
  calls_.push_back(Call{CallKind::kHideWait, "", "", {}, {}, {}, false});
}

void RecordingPresenter::UpdateWait(const WaitModel& model) {
  wait_updates_.push_back(model.detail);
}

// Remembers InstalledPresenter rather than CurrentPresenter, so that after the outermost scope
// ends InstalledPresenter is null again.
ScopedPresenter::ScopedPresenter(Presenter* presenter) : previous_(InstalledPresenter()) {
  SetPresenter(presenter);
}

ScopedPresenter::~ScopedPresenter() { SetPresenter(previous_); }

}  // namespace dialogs
