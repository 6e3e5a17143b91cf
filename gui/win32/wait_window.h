// TForm_Wait for Windows: a borderless, always-on-top window without a caption that takes no
// input, centred on the screen, showing the waiting text in a sunken band. Long work can put
// lines under it while the window is shown (rows done, a wait for another program's lock):
// the window keeps its designed 185 x 40 pixels while there are none and grows only as far as
// the lines need, staying centred. Every change is painted before the call returns (paint
// messages only, never user input).
#pragma once

#include <string>

#include "gui/win32/win32_ui.h"

namespace gui::win32 {

class WaitWindow : public Window {
 public:
  static constexpr int kWidth = 185;
  static constexpr int kHeight = 40;
  static constexpr int kIdPanel = 100;
  static constexpr int kIdDetail = 101;
  // With detail lines: their margin to the window's sides and below them.
  static constexpr int kDetailMargin = 12;

  // `caption` is never visible (the window has no caption bar); `text` is code page 874.
  WaitWindow(const std::string& caption, const std::string& text);
  // Shows the window without activating it and paints it before returning.
  void Show();
  // Replaces the waiting text and paints it now.
  void SetText(const std::string& text);
  // Shows `detail` (code page 874, lines separated by '\n'; empty: none) under the waiting
  // text, resizes and re-centres the window, and paints it now.
  void SetDetail(const std::string& detail);
  std::wstring PanelText() const;
  // The detail lines the window shows ('\n' between lines), empty when none are shown.
  std::wstring DetailText() const;

 private:
  void PaintNow();

  std::wstring detail_;  // the lines last set
};

}  // namespace gui::win32
