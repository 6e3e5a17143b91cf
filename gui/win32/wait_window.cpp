/*
 * Builds the wait window from two static controls: a sunken panel with the waiting text filling
 * the designed client area, and a hidden detail label just below it. SetDetail measures the lines
 * with the label's font, sizes the label, grows the window to hold it and re-centres it; Show and
 * SetText only repaint. Each change ends in PaintNow, which redraws synchronously and then handles
 * paint messages only. The window is therefore current even while the caller's long work keeps
 * input waiting.
 */
#include "gui/win32/wait_window.h"

#include <algorithm>

namespace gui::win32 {

namespace {

// SetDetail measures with the same font the label is given, so the measured and drawn sizes agree.
constexpr int kDetailFontPixels = 13;

// '\n' as the line break a static control draws.
std::wstring WithLineBreaks(const std::wstring& lines) {
  std::wstring out;
  for (wchar_t c : lines) {
    // Each '\n' gets a '\r' before it, e.g. "a\nb" becomes "a\r\nb"; DetailText removes the '\r'
    // again.
    if (c == L'\n') out += L'\r';
    out += c;
  }
  return out;
}

}  // namespace

WaitWindow::WaitWindow(const std::string& caption, const std::string& text) {
  if (!CreateTopLevel(nullptr, TextToWide(caption), WS_POPUP | WS_BORDER,
                      WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, kWidth - 2,
                      kHeight - 2)) {
    // With no window, hwnd_ stays null: Show returns at once and the GetDlgItem lookups in the
    // setters find no controls, so they do nothing.
    return;
  }
  AddControl(L"STATIC", TextToWide(text), SS_CENTER | SS_CENTERIMAGE | SS_NOPREFIX | SS_SUNKEN,
             kIdPanel, 0, 0, kWidth - 2, kHeight - 2, FormFont(15, true));
  // The label starts at the panel's bottom with zero height; SetDetail gives it its place and
  // size.
  HWND detail = AddControl(L"STATIC", L"", SS_CENTER | SS_NOPREFIX, kIdDetail, 0, kHeight - 2,
                           kWidth - 2, 0, FormFont(kDetailFontPixels));
  ::ShowWindow(detail, SW_HIDE);
  CentreOnScreen(hwnd_);
}

void WaitWindow::Show() {
  if (hwnd_ == nullptr) return;
  ::SetWindowPos(hwnd_, HWND_TOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  PaintNow();
}

void WaitWindow::PaintNow() {
  ::RedrawWindow(hwnd_, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
  PumpPaintOnly();
}

void WaitWindow::SetText(const std::string& text) {
  HWND panel = ::GetDlgItem(hwnd_, kIdPanel);
  if (panel == nullptr) return;
  ::SetWindowTextW(panel, TextToWide(text).c_str());
  PaintNow();
}

void WaitWindow::SetDetail(const std::string& detail) {
  HWND panel = ::GetDlgItem(hwnd_, kIdPanel);
  HWND label = ::GetDlgItem(hwnd_, kIdDetail);
  if (panel == nullptr || label == nullptr) return;
  const std::wstring lines = TextToWide(detail);
  // The same lines again only repaint, with no resize or re-centring.
  if (lines == detail_) {
    PaintNow();
    return;
  }
  detail_ = lines;
  // Client size: the design's without lines; with them, wide enough for the widest line and
  // tall enough for all of them under the designed band.
  int width = Scale(kWidth - 2);
  int height = Scale(kHeight - 2);
  if (lines.empty()) {
    ::ShowWindow(label, SW_HIDE);
    ::SetWindowTextW(label, L"");
  } else {
    const std::wstring shown = WithLineBreaks(lines);
    const SIZE text = TextExtent(FormFont(kDetailFontPixels), shown);
    // Widens only when the text plus a margin on each side exceeds the design, e.g. with unscaled
    // sizes a 200-pixel line needs 224 and widens the client from 183.
    width = std::max<int>(width, text.cx + 2 * Scale(kDetailMargin));
    ::SetWindowTextW(label, shown.c_str());
    ::SetWindowPos(label, nullptr, 0, height, width, text.cy, SWP_NOZORDER | SWP_NOACTIVATE);
    // Adds the lines and half a margin below them, e.g. two 16-pixel lines with unscaled sizes
    // give 38 + 32 + 6 = 76.
    height += text.cy + Scale(kDetailMargin) / 2;
    ::ShowWindow(label, SW_SHOWNA);
  }
  ::SetWindowPos(panel, nullptr, 0, 0, width, Scale(kHeight - 2), SWP_NOZORDER | SWP_NOACTIVATE);
  // AdjustWindowRectEx turns this client size into the outer size for the window's own styles.
  RECT outer = {0, 0, width, height};
  ::AdjustWindowRectEx(&outer, static_cast<DWORD>(::GetWindowLongPtrW(hwnd_, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(::GetWindowLongPtrW(hwnd_, GWL_EXSTYLE)));
  ::SetWindowPos(hwnd_, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // The resize kept the old top-left corner (SWP_NOMOVE), so the window is centred again for its
  // new size.
  CentreOnScreen(hwnd_);
  PaintNow();
}

std::wstring WaitWindow::PanelText() const { return WindowText(::GetDlgItem(hwnd_, kIdPanel)); }

std::wstring WaitWindow::DetailText() const {
  HWND label = ::GetDlgItem(hwnd_, kIdDetail);
  // A hidden label means no lines, even if it still holds text.
  if (label == nullptr || !::IsWindowVisible(label)) return std::wstring();
  std::wstring lines = WindowText(label);
  lines.erase(std::remove(lines.begin(), lines.end(), L'\r'), lines.end());
  return lines;
}

}  // namespace gui::win32
