#include "gui/win32/wait_window.h"

namespace gui::win32 {

WaitWindow::WaitWindow(const std::string& caption, const std::string& text) {
  if (!CreateTopLevel(nullptr, TextToWide(caption), WS_POPUP | WS_BORDER,
                      WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, kWidth - 2,
                      kHeight - 2)) {
    return;
  }
  AddControl(L"STATIC", TextToWide(text), SS_CENTER | SS_CENTERIMAGE | SS_NOPREFIX | SS_SUNKEN,
             kIdPanel, 0, 0, kWidth - 2, kHeight - 2, FormFont(15, true));
  CentreOnScreen(hwnd_);
}

void WaitWindow::Show() {
  if (hwnd_ == nullptr) return;
  ::SetWindowPos(hwnd_, HWND_TOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  ::UpdateWindow(hwnd_);
  PumpPaintOnly();
}

void WaitWindow::SetText(const std::string& text) {
  HWND panel = ::GetDlgItem(hwnd_, kIdPanel);
  if (panel == nullptr) return;
  ::SetWindowTextW(panel, TextToWide(text).c_str());
  ::UpdateWindow(panel);
  PumpPaintOnly();
}

std::wstring WaitWindow::PanelText() const { return WindowText(::GetDlgItem(hwnd_, kIdPanel)); }

}  // namespace gui::win32
