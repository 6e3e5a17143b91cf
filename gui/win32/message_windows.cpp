/*
 * Builds the message, question and recovery windows from their models and turns their buttons and
 * closing into an answer. Each constructor creates the top-level window, adds the icon, label and
 * buttons, picks the default button and sets the control that gets the focus first. The message
 * and question windows then call FitToText, which measures the label, resizes the window and
 * centres it. The recovery window keeps a fixed size and shrinks its paragraph's font instead. The
 * shared HandleMessage records the answer through Finish, which done() and answer() report.
 */
#include "gui/win32/message_windows.h"

#include <algorithm>

namespace gui::win32 {

namespace {

constexpr int kLabelTop = 12;
constexpr int kButtonWidth = 66;
constexpr int kButtonHeight = 25;
constexpr int kPanelHeight = 29;
constexpr int kPanelBottomGap = 4;

constexpr DWORD kMessageStyle = WS_POPUP | WS_CAPTION;
constexpr DWORD kQuestionStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU;
constexpr DWORD kDialogExStyle = WS_EX_DLGMODALFRAME;

// Error, warning and question map to their system icons; information, and any other value, falls
// through to the information icon.
LPCWSTR SystemIcon(dialogs::Icon icon) {
  switch (icon) {
    case dialogs::Icon::kError:
      return IDI_ERROR;
    case dialogs::Icon::kWarning:
      return IDI_WARNING;
    case dialogs::Icon::kQuestion:
      return IDI_QUESTION;
    case dialogs::Icon::kInformation:
      break;
  }
  return IDI_INFORMATION;
}

void Place(HWND hwnd, int left, int top, int width, int height) {
  ::SetWindowPos(hwnd, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Converts a wanted client size into the outer size for the window's current style and extended
// style (no menu), keeping its position.
void ResizeClient(HWND hwnd, int width, int height) {
  RECT r = {0, 0, width, height};
  ::AdjustWindowRectEx(&r, static_cast<DWORD>(::GetWindowLongPtrW(hwnd, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(::GetWindowLongPtrW(hwnd, GWL_EXSTYLE)));
  ::SetWindowPos(hwnd, nullptr, 0, 0, r.right - r.left, r.bottom - r.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

LRESULT MessageWindowBase::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_COMMAND:
      // A click, or a command with no control window (lparam 0), counts. Yes answers true only
      // while its button is enabled; No always answers false.
      if (HIWORD(wparam) == BN_CLICKED || lparam == 0) {
        const int id = LOWORD(wparam);
        if (id == kIdYes && ::IsWindowEnabled(::GetDlgItem(hwnd_, kIdYes))) Finish(true);
        if (id == kIdNo) Finish(false);
      }
      return 0;
    // The close box answers false, and returning 0 here keeps the message from the default
    // handling.
    case WM_CLOSE:
      Finish(false);
      return 0;
    default:
      return DefaultMessage(message, wparam, lparam);
  }
}

void MessageWindowBase::AddIcon(dialogs::Icon icon) {
  HWND image = AddControl(L"STATIC", L"", SS_ICON, kIdIcon, 12, 12, 32, 32);
  ::SendMessageW(image, STM_SETICON, reinterpret_cast<WPARAM>(::LoadIconW(nullptr, SystemIcon(icon))),
                 0);
  // An SS_ICON static resizes itself to the icon it is given, so the scaled 32 x 32 box is set
  // again after STM_SETICON.
  Place(image, Scale(12), Scale(12), Scale(32), Scale(32));
}

void MessageWindowBase::FitToText(int label_left, int minimum_width, int width_margin,
                                  int design_height, int panel_width, const int* button_lefts,
                                  int button_count) {
  HWND label = ::GetDlgItem(hwnd_, kIdText);
  const SIZE text = TextExtent(FormFont(), WindowText(label));
  Place(label, Scale(label_left), Scale(kLabelTop), text.cx + 2, text.cy);
  // The width is the text plus the margin, but never under the minimum. With Scale at 1, a
  // 150-pixel line in the message window gives max(150 + 88, 198) = 238.
  const int width = std::max<int>(text.cx + Scale(width_margin), Scale(minimum_width));
  // One line fits the designed height; a longer text grows the window downwards.
  const int needed =
      Scale(kLabelTop) + text.cy + Scale(8) + Scale(kPanelHeight) + Scale(kPanelBottomGap);
  // For example, a one-line label 15 pixels high needs 12 + 15 + 8 + 29 + 4 = 68, which is under
  // the message window's 88, so the designed height stays.
  const int height = std::max<int>(Scale(design_height), needed);
  ResizeClient(hwnd_, width, height);
  // In a 198-wide message window, the 160-wide panel starts at 19 and its one button at 19 + 47 =
  // 66, 2 below the panel's top.
  const int panel_left = (width - Scale(panel_width)) / 2;
  const int panel_top = height - Scale(kPanelHeight) - Scale(kPanelBottomGap);
  // ids holds two entries, so button_count must be 1 or 2; the first left goes to Yes, the second
  // to No.
  const int ids[2] = {kIdYes, kIdNo};
  for (int i = 0; i < button_count; ++i) {
    Place(::GetDlgItem(hwnd_, ids[i]), panel_left + Scale(button_lefts[i]), panel_top + Scale(2),
          Scale(kButtonWidth), Scale(kButtonHeight));
  }
  CentreOnScreen(hwnd_);
}

MessageWindow::MessageWindow(const dialogs::MessageModel& model, HWND owner)
    : text_(TextToWide(model.text)) {
  if (!CreateTopLevel(owner, TextToWide(model.caption), kMessageStyle, kDialogExStyle,
                      kDesignWidth, kDesignHeight)) {
    return;
  }
  AddIcon(model.icon);
  // The label starts at 10 x 10 and gets its real size in FitToText.
  AddControl(L"STATIC", text_, SS_LEFT | SS_NOPREFIX, kIdText, 60, kLabelTop, 10, 10);
  AddControl(L"BUTTON", TextToWide(model.ok_button), BS_DEFPUSHBUTTON | WS_TABSTOP, kIdYes, 0, 0,
             kButtonWidth, kButtonHeight);
  SetDefaultButton(kIdYes);
  const int lefts[1] = {(160 - kButtonWidth) / 2};
  FitToText(60, kMinimumWidth, kLabelWidthMargin, kDesignHeight, 160, lefts, 1);
  initial_focus_ = ::GetDlgItem(hwnd_, kIdYes);
}

bool MessageWindow::PreTranslate(MSG& msg) {
  // Ctrl+C copies the message text as Unicode text.
  if (msg.message == WM_KEYDOWN && msg.wParam == 'C' && (::GetKeyState(VK_CONTROL) & 0x8000) &&
      !(::GetKeyState(VK_MENU) & 0x8000) && !(::GetKeyState(VK_SHIFT) & 0x8000)) {
    if (::OpenClipboard(hwnd_)) {
      ::EmptyClipboard();
      // The copy includes the terminating null, so a text of n characters takes (n + 1) * 2 bytes.
      const size_t bytes = (text_.size() + 1) * sizeof(wchar_t);
      if (HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, bytes); memory != nullptr) {
        if (void* target = ::GlobalLock(memory); target != nullptr) {
          std::copy_n(text_.c_str(), text_.size() + 1, static_cast<wchar_t*>(target));
          ::GlobalUnlock(memory);
          // Once SetClipboardData succeeds the clipboard owns the memory; it is freed here only on
          // failure.
          if (::SetClipboardData(CF_UNICODETEXT, memory) == nullptr) ::GlobalFree(memory);
        } else {
          ::GlobalFree(memory);
        }
      }
      ::CloseClipboard();
    }
    // The chord is consumed even when the clipboard could not be opened.
    return true;
  }
  return false;
}

QuestionWindow::QuestionWindow(const dialogs::QuestionModel& model, HWND owner) {
  if (!CreateTopLevel(owner, TextToWide(model.caption), kQuestionStyle, kDialogExStyle,
                      kDesignWidth, kDesignHeight)) {
    return;
  }
  // Only a warning keeps its icon; every other kind is shown with the question icon.
  AddIcon(model.icon == dialogs::Icon::kWarning ? dialogs::Icon::kWarning
                                                : dialogs::Icon::kQuestion);
  AddControl(L"STATIC", TextToWide(model.text), SS_LEFT | SS_NOPREFIX, kIdText, 64, kLabelTop, 10,
             10);
  AddControl(L"BUTTON", TextToWide(model.yes_button), BS_PUSHBUTTON | WS_TABSTOP, kIdYes, 0, 0,
             kButtonWidth, kButtonHeight);
  AddControl(L"BUTTON", TextToWide(model.no_button), BS_PUSHBUTTON | WS_TABSTOP, kIdNo, 0, 0,
             kButtonWidth, kButtonHeight);
  const int default_id = model.default_button == dialogs::DefaultButton::kNo ? kIdNo : kIdYes;
  SetDefaultButton(default_id);
  // The lefts are within the 150-wide panel: Yes at 6, No at 150 - 6 - 66 = 78.
  const int lefts[2] = {6, 150 - 6 - kButtonWidth};
  FitToText(64, kMinimumWidth, kLabelWidthMargin, kDesignHeight, 150, lefts, 2);
  initial_focus_ = ::GetDlgItem(hwnd_, default_id);
}

RecoveryWindow::RecoveryWindow(const dialogs::RecoveryModel& model, HWND owner) {
  if (!CreateTopLevel(owner, TextToWide(model.caption), kQuestionStyle, kDialogExStyle, kWidth,
                      kHeight)) {
    return;
  }
  // The paragraph wraps in its box; a face taller than the designed one would clip it, so
  // its size steps down until the paragraph fits.
  const std::wstring paragraph = TextToWide(model.explanation);
  // Sizes 15 down to 12 are tried, and the first whose wrapped height fits 144 is kept. If none
  // fits, the loop ends at 11, which is used without being measured.
  int pixels = 15;
  for (; pixels > 11; --pixels) {
    HDC dc = ::GetDC(hwnd_);
    HGDIOBJ old = ::SelectObject(dc, FormFont(pixels));
    // DT_CALCRECT keeps the 429 width and returns the wrapped height in bottom, matching the box
    // the label gets below.
    RECT r = {0, 0, Scale(429), 0};
    ::DrawTextW(dc, paragraph.c_str(), static_cast<int>(paragraph.size()), &r,
                DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    ::SelectObject(dc, old);
    ::ReleaseDC(hwnd_, dc);
    if (r.bottom <= Scale(144)) break;
  }
  AddControl(L"STATIC", paragraph, SS_LEFT | SS_NOPREFIX, kIdText, 32, 20, 429, 144,
             FormFont(pixels));
  struct Line {
    const std::string& text;
    int left, top;
    bool bold;
  };
  const Line lines[] = {
      {model.file_label, 32, 184, false},     {model.leftover_label, 32, 208, false},
      {model.normal_label, 32, 232, false},   {model.file_name, 240, 184, true},
      {model.leftover_size, 240, 208, true},  {model.normal_size, 240, 232, true},
      {model.question, 32, 268, false},
  };
  // The seven labels take ids 110 to 116, clear of the shared ids.
  int id = kIdText + 10;
  for (const Line& line : lines) {
    const std::wstring text = TextToWide(line.text);
    HFONT font = FormFont(15, line.bold);
    const SIZE size = TextExtent(font, text);
    HWND label = AddControl(L"STATIC", text, SS_LEFT | SS_NOPREFIX, id++, line.left, line.top, 10,
                            10, font);
    Place(label, Scale(line.left), Scale(line.top), size.cx + 2, size.cy);
  }
  // The layout is fixed: the panel starts at (496 - 150) / 2 = 173 and 345 - 29 - 8 = 308, which
  // puts Yes at 179 and No at 251, both at 310.
  const int panel_left = (kWidth - 150) / 2;
  const int panel_top = kHeight - 29 - 8;
  AddControl(L"BUTTON", TextToWide(model.yes_button), BS_DEFPUSHBUTTON | WS_TABSTOP, kIdYes,
             panel_left + 6, panel_top + 2, kButtonWidth, kButtonHeight);
  AddControl(L"BUTTON", TextToWide(model.no_button), BS_PUSHBUTTON | WS_TABSTOP, kIdNo,
             panel_left + 78, panel_top + 2, kButtonWidth, kButtonHeight);
  SetDefaultButton(kIdYes);
  CentreOnScreen(hwnd_);
  initial_focus_ = ::GetDlgItem(hwnd_, kIdYes);
}

}  // namespace gui::win32
