/*
 * Turns each message, question, wait request and recovery question into its model and hands it to
 * the current presenter: the one set by SetPresenter or, when none is set, a console presenter
 * built on first use with kTreatAsNo. One flag holds the wait window's state, so ShowWait and
 * HideWait act only on a change and UpdateWait only while the window is up. The status hook lives
 * in a function-local static and starts empty.
 */
#include "dialogs/dialogs.h"

#include "dialogs/console_presenter.h"
#include "util/numbers.h"

namespace dialogs {
namespace {

// Only stored here, never deleted; null makes CurrentPresenter use the console fallback.
Presenter* g_presenter = nullptr;
// Set before the presenter's ShowWait and cleared before its HideWait, so a call back from the
// presenter already sees the new state.
bool g_wait_shown = false;

// A function-local static exists from its first use, whatever order other static objects are built
// in.
StatusTextFunction& Hook() {
  static StatusTextFunction hook;
  return hook;
}

// Any kind other than error or warning, even a value outside the enum, gets the information
// caption.
const char* CaptionOf(MessageKind kind) {
  switch (kind) {
    case MessageKind::kError:
      return kErrorCaption;
    case MessageKind::kWarning:
      return kWarningCaption;
    case MessageKind::kInformation:
      break;
  }
  return kInformationCaption;
}

Icon IconOf(MessageKind kind) {
  switch (kind) {
    case MessageKind::kError:
      return Icon::kError;
    case MessageKind::kWarning:
      return Icon::kWarning;
    case MessageKind::kInformation:
      break;
  }
  return Icon::kInformation;
}

}  // namespace

void SetPresenter(Presenter* presenter) { g_presenter = presenter; }

Presenter* InstalledPresenter() { return g_presenter; }

Presenter* CurrentPresenter() {
  if (g_presenter != nullptr) return g_presenter;
  static ConsolePresenter fallback(NoTerminalPolicy::kTreatAsNo);
  return &fallback;
}

void DisplayMessage(MessageKind kind, const std::string& text) {
  MessageModel model;
  model.kind = kind;
  model.caption = CaptionOf(kind);
  model.text = text;
  model.icon = IconOf(kind);
  model.ok_button = kOkButton;
  CurrentPresenter()->ShowMessage(model);
}

void ShowInformation(const std::string& text) { DisplayMessage(MessageKind::kInformation, text); }

void ShowError(const std::string& text) { DisplayMessage(MessageKind::kError, text); }

std::string QuestionText(const std::string& text) {
  // "Delete" becomes "Delete?", while "Done." and "" stay as they are.
  if (text.empty() || text.back() == '?' || text.back() == '.') return text;
  return text + "?";
}

bool AskForYesNo(DefaultButton default_button, const std::string& text) {
  QuestionModel model;
  model.default_button = default_button;
  model.caption = kConfirmCaption;
  model.text = QuestionText(text);
  // A question whose safe answer is No shows the warning icon.
  model.icon = default_button == DefaultButton::kNo ? Icon::kWarning : Icon::kQuestion;
  model.yes_button = kYesButton;
  model.no_button = kNoButton;
  return CurrentPresenter()->AskQuestion(model);
}

bool AskYesNo(const std::string& text) { return AskForYesNo(DefaultButton::kYes, text); }

void ShowWait() {
  if (g_wait_shown) return;
  WaitModel model;
  model.caption = kWaitCaption;
  model.text = kWaitText;
  g_wait_shown = true;
  CurrentPresenter()->ShowWait(model);
}

void HideWait() {
  if (!g_wait_shown) return;
  g_wait_shown = false;
  CurrentPresenter()->HideWait();
}

bool WaitShown() { return g_wait_shown; }

void UpdateWait(const std::string& detail) {
  if (!g_wait_shown) return;
  WaitModel model;
  model.caption = kWaitCaption;
  model.text = kWaitText;
  model.detail = detail;
  CurrentPresenter()->UpdateWait(model);
}

std::string RecoverySizeText(RecoveryKind kind, uint64_t size) {
  // A size of 100000 gives "100,000", and with kSaveFile "100,000 byte(s)".
  std::string text = util::FormatWholeAmount(0, static_cast<double>(size));
  if (kind == RecoveryKind::kSaveFile) text += kSizeUnitSuffix;
  return text;
}

bool AskRecovery(RecoveryKind kind, const std::string& file_name,
                 std::optional<uint64_t> normal_size, uint64_t leftover_size) {
  RecoveryModel model;
  model.caption = kRecoveryCaption;
  model.explanation = kRecoveryExplanation;
  model.file_label = kRecoveryFileLabel;
  model.file_name = file_name;
  model.leftover_label = kRecoveryLeftoverLabel;
  model.leftover_size = RecoverySizeText(kind, leftover_size);
  model.normal_label = kRecoveryNormalLabel;
  // A missing normal file is shown as 0.
  model.normal_size = RecoverySizeText(kind, normal_size.value_or(0));
  model.question = kRecoveryQuestion;
  model.yes_button = kYesButton;
  model.no_button = kNoButton;
  return CurrentPresenter()->AskRecovery(model);
}

void SetStatusTextHook(StatusTextFunction hook) { Hook() = std::move(hook); }

void StatusTextHook(const std::string& text) {
  // An empty function does nothing, so setting an empty hook silences the progress texts.
  if (Hook()) Hook()(text);
}

}  // namespace dialogs
