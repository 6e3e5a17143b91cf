// The message, question and recovery windows of the Win32 presenter: each shows a finished
// model of dialogs/presenter.h and reports the user's answer; none holds a rule. Sizes follow
// the text: a message or question window grows to fit its line, the recovery window steps its
// paragraph's font down until the paragraph fits its box.
//
// Contract that is easy to get wrong: every ending other than an explicit Yes (No, Esc, the
// close box) answers false; Enter presses the default button.
#pragma once

#include <string>

#include "dialogs/presenter.h"
#include "gui/win32/win32_ui.h"

namespace gui::win32 {

// Control ids shared by the three windows.
enum MessageControl : int {
  kIdYes = IDOK,  // also the OK button of the message window
  kIdNo = IDCANCEL,
  kIdText = 100,  // Label1
  kIdIcon = 101,  // the visible image
};

class MessageWindowBase : public Window {
 public:
  bool done() const { return done_; }
  bool answer() const { return answer_; }

 protected:
  LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override;
  void Finish(bool answer) {
    answer_ = answer;
    done_ = true;
  }
  // Adds the 32 x 32 system icon of `icon` at (12, 12).
  void AddIcon(dialogs::Icon icon);
  // Sizes the window for the label's text and centres the button panel at its foot.
  void FitToText(int label_left, int minimum_width, int width_margin, int design_height,
                 int panel_width, const int* button_lefts, int button_count);

  bool done_ = false;
  bool answer_ = false;
};

// TForm_DisplayMessage: the text, the kind's icon and one OK button. Ctrl+C copies the text.
class MessageWindow : public MessageWindowBase {
 public:
  static constexpr int kDesignWidth = 221;
  static constexpr int kDesignHeight = 88;
  static constexpr int kMinimumWidth = 198;
  static constexpr int kLabelWidthMargin = 88;

  explicit MessageWindow(const dialogs::MessageModel& model, HWND owner);
  bool PreTranslate(MSG& msg) override;

 private:
  std::wstring text_;
};

// TForm_AskForYesNo: the question, its icon, Yes and No with the model's default button.
class QuestionWindow : public MessageWindowBase {
 public:
  static constexpr int kDesignWidth = 234;
  static constexpr int kDesignHeight = 92;
  static constexpr int kMinimumWidth = 200;
  static constexpr int kLabelWidthMargin = 88;

  explicit QuestionWindow(const dialogs::QuestionModel& model, HWND owner);
};

// TForm_FixRecov: the left-over file's name and the two sizes, Yes (default) and No.
class RecoveryWindow : public MessageWindowBase {
 public:
  static constexpr int kWidth = 496;
  static constexpr int kHeight = 345;

  explicit RecoveryWindow(const dialogs::RecoveryModel& model, HWND owner);
};

}  // namespace gui::win32
