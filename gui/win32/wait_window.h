// TForm_Wait for Windows: a borderless, always-on-top window without a caption that takes no
// input, centred on the screen, showing one line in a sunken panel. The line can change while
// the window is shown (SetText repaints it at once), so that long work can show its progress.
#pragma once

#include <string>

#include "gui/win32/win32_ui.h"

namespace gui::win32 {

class WaitWindow : public Window {
 public:
  static constexpr int kWidth = 185;
  static constexpr int kHeight = 40;
  static constexpr int kIdPanel = 100;

  // `caption` is never visible (the window has no caption bar); `text` is code page 874.
  WaitWindow(const std::string& caption, const std::string& text);
  // Shows the window without activating it and paints it before returning.
  void Show();
  // Replaces the line and paints it now.
  void SetText(const std::string& text);
  std::wstring PanelText() const;
};

}  // namespace gui::win32
