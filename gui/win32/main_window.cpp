#include "gui/win32/main_window.h"

#include <windows.h>

#include <commdlg.h>

#include <algorithm>
#include <vector>

#include "dialogs/dialogs.h"

namespace gui::win32 {

namespace {

constexpr DWORD kStyle =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr int kEllipsisWidth = 24;
constexpr int kFieldHeight = 25;
constexpr COLORREF kRed = RGB(255, 0, 0);
// Posted when the path field lost the focus; handled once the focus change is complete.
constexpr UINT kPathLeftMessage = WM_APP + 1;
// While a mouse button is held after the path field lost the focus (a click in progress), its
// leaving is looked at again at this interval, once the click has had its effect.
constexpr UINT_PTR kPathLeftTimer = 1;
constexpr UINT kPathLeftRecheckMs = 50;
// Bit 30 of a key message's lParam: the key was already down (an auto-repeat).
constexpr LPARAM kKeyWasDown = LPARAM{1} << 30;

MainWindow::OpenDialogDriver& Driver() {
  static MainWindow::OpenDialogDriver driver;
  return driver;
}

UINT_PTR CALLBACK OpenDialogHook(HWND child, UINT message, WPARAM, LPARAM lparam) {
  if (message == WM_NOTIFY && reinterpret_cast<NMHDR*>(lparam)->code == CDN_INITDONE &&
      Driver()) {
    Driver()(::GetParent(child));
  }
  return 0;
}

bool Held(int key) { return (::GetKeyState(key) & 0x8000) != 0; }

// "description|patterns|..." as the dialog's filter: pairs of strings, each ended by a NUL,
// the whole ended by a second NUL.
std::wstring DialogFilter(const char* filter) {
  std::wstring wide = Utf8ToWide(filter);
  std::replace(wide.begin(), wide.end(), L'|', L'\0');
  wide.push_back(L'\0');
  return wide;
}

void SizeToText(HWND label, int left, int top) {
  const SIZE size = TextExtent(reinterpret_cast<HFONT>(::SendMessageW(label, WM_GETFONT, 0, 0)),
                               WindowText(label));
  ::SetWindowPos(label, nullptr, Scale(left), Scale(top), size.cx + 2, size.cy,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

void MainWindow::SetOpenDialogDriver(OpenDialogDriver driver) { Driver() = std::move(driver); }

MainWindow::MainWindow() {
  if (!CreateTopLevel(nullptr, L"", kStyle, 0, kWidth, kHeight)) return;
  SizeToText(AddControl(L"STATIC", Utf8ToWide(app::kCaptionLabel), SS_LEFT | SS_NOPREFIX,
                        kIdCaption, 8, 8, 10, 10),
             8, 8);
  AddControl(L"EDIT", L"", ES_AUTOHSCROLL | WS_TABSTOP, kIdPath, 8, 32, 441 - kEllipsisWidth,
             kFieldHeight, FormFont(), WS_EX_CLIENTEDGE);
  AddControl(L"BUTTON", L"...", BS_PUSHBUTTON, kIdEllipsis, 8 + 441 - kEllipsisWidth, 32,
             kEllipsisWidth, kFieldHeight);
  AddControl(L"BUTTON", Utf8ToWide(app::kImportButtonText), BS_PUSHBUTTON | WS_TABSTOP | WS_DISABLED,
             kIdImport, 141, 65, 85, 25);
  AddControl(L"BUTTON", Utf8ToWide(app::kExitButtonText), BS_PUSHBUTTON | WS_TABSTOP, kIdExit, 233,
             65, 85, 25);
  SetDefaultButton(kIdImport);
  SizeToText(AddControl(L"STATIC", Utf8ToWide(app::kWarningText), SS_LEFT | SS_NOPREFIX,
                        kIdWarning, 70, 97, 10, 10, FormFont(12, true)),
             70, 97);
  SizeToText(AddControl(L"STATIC", Utf8ToWide(app::kVersionText), SS_LEFT | SS_NOPREFIX,
                        kIdVersion, 418, 97, 10, 10, FormFont(11)),
             418, 97);
  AddControl(L"STATIC", Utf8ToWide(app::kFixMarkerText), SS_RIGHT | SS_NOPREFIX, kIdMarker, 253,
             13, 200, 15, FormFont(12, true));
  PlaceMarker();
  initial_focus_ = ::GetDlgItem(hwnd_, kIdPath);
}

MainWindow::~MainWindow() { SetBusyCursor(false); }

void MainWindow::PlaceMarker() {
  // Right edge at 453, top 13; a face taller than the designed one moves the marker up so
  // that it stays clear of the path field below it.
  const int height = TextExtent(FormFont(12, true), L"**").cy;
  const int top = std::min<int>(Scale(13), Scale(32) - height);
  ::SetWindowPos(::GetDlgItem(hwnd_, kIdMarker), nullptr, Scale(253), top, Scale(453 - 253),
                 height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void MainWindow::Bind(app::TForm1* controller) {
  controller_ = controller;
  Sync();
}

void MainWindow::Sync() {
  if (controller_ == nullptr || hwnd_ == nullptr) return;
  const std::wstring caption = PathToWide(controller_->Caption());
  if (WindowText(hwnd_) != caption) ::SetWindowTextW(hwnd_, caption.c_str());
  HWND path = ::GetDlgItem(hwnd_, kIdPath);
  const std::wstring path_text = PathToWide(controller_->PathText());
  if (WindowText(path) != path_text) {
    // Not an edit of the user's: the field's change notification must not reach the controller.
    syncing_ = true;
    ::SetWindowTextW(path, path_text.c_str());
    syncing_ = false;
  }
  ::EnableWindow(::GetDlgItem(hwnd_, kIdImport), controller_->ImportEnabled());
  HWND marker = ::GetDlgItem(hwnd_, kIdMarker);
  const std::wstring marker_text = TextToWide(controller_->FixMarker());
  if (WindowText(marker) != marker_text) ::SetWindowTextW(marker, marker_text.c_str());
  if (::IsWindowVisible(hwnd_)) {
    switch (controller_->Focus()) {
      case app::FocusTarget::kPathEdit:
        if (::GetFocus() != path) ::SetFocus(path);
        break;
      case app::FocusTarget::kImportButton:
        ::SetFocus(::GetDlgItem(hwnd_, kIdImport));
        break;
      case app::FocusTarget::kExitButton:
        ::SetFocus(::GetDlgItem(hwnd_, kIdExit));
        break;
      case app::FocusTarget::kNone:
        break;
    }
  }
}

void MainWindow::Show() {
  CentreOnScreen(hwnd_);
  ::ShowWindow(hwnd_, SW_SHOW);
  ::UpdateWindow(hwnd_);
  ::SetForegroundWindow(hwnd_);
  if (controller_ != nullptr) controller_->FormShow();
  Sync();
}

bool MainWindow::RunOpenDialog(std::string* path) {
  std::vector<wchar_t> file(32768, L'\0');
  const std::wstring filter = DialogFilter(app::kOpenDialogFilter);
  OPENFILENAMEW ofn = {};
  ofn.lStructSize = sizeof(ofn);
  ofn.hwndOwner = hwnd_;
  ofn.lpstrFilter = filter.c_str();
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = file.data();
  // The folder of the last CSV file of this run (the current directory before the first).
  std::wstring folder;
  if (controller_ != nullptr && !controller_->LastCsvFolder().empty()) {
    folder = PathToWide(controller_->LastCsvFolder());
    ofn.lpstrInitialDir = folder.c_str();
  }
  ofn.nMaxFile = static_cast<DWORD>(file.size());
  ofn.Flags = OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST |
              OFN_EXPLORER | OFN_ENABLESIZING;
  if (Driver()) {
    ofn.Flags |= OFN_ENABLEHOOK;
    ofn.lpfnHook = &OpenDialogHook;
  }
  if (!::GetOpenFileNameW(&ofn)) return false;
  *path = WideToPath(file.data());
  return !path->empty();
}

void MainWindow::CloseWindow() { ::SendMessageW(hwnd_, WM_CLOSE, 0, 0); }

void MainWindow::ShowGeneralError(const std::string& text) { dialogs::ShowError(text); }

void MainWindow::SetBusyCursor(bool busy) {
  if (busy == busy_) return;
  busy_ = busy;
  ::SetCursor(::LoadCursorW(nullptr, busy ? IDC_WAIT : IDC_ARROW));
}

bool MainWindow::PreTranslate(MSG& msg) {
  // Key preview: the window sees every key of its controls first.
  if (controller_ == nullptr || (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN)) {
    return false;
  }
  app::KeyModifiers modifiers;
  modifiers.ctrl = Held(VK_CONTROL);
  modifiers.alt = Held(VK_MENU);
  modifiers.shift = Held(VK_SHIFT);
  modifiers.mouse_button = Held(VK_LBUTTON) || Held(VK_RBUTTON) || Held(VK_MBUTTON);
  const app::Key key = msg.wParam == VK_F12 ? app::Key::kF12 : app::Key::kOther;
  if (controller_->FormKeyDown(key, modifiers)) {
    Sync();
    return true;
  }
  return EnterOrDialogKey(msg, modifiers);
}

app::FocusTarget MainWindow::TargetOf(HWND control) const {
  if (control == nullptr) return app::FocusTarget::kNone;
  if (control == ::GetDlgItem(hwnd_, kIdPath)) return app::FocusTarget::kPathEdit;
  if (control == ::GetDlgItem(hwnd_, kIdImport)) return app::FocusTarget::kImportButton;
  if (control == ::GetDlgItem(hwnd_, kIdExit)) return app::FocusTarget::kExitButton;
  return app::FocusTarget::kNone;
}

bool MainWindow::EnterOrDialogKey(const MSG& msg, const app::KeyModifiers& modifiers) {
  const bool repeated = (msg.lParam & kKeyWasDown) != 0;
  const bool only_ctrl = modifiers.ctrl && !modifiers.alt && !modifiers.shift;
  const bool only_alt = modifiers.alt && !modifiers.ctrl && !modifiers.shift;
  const bool none = !modifiers.ctrl && !modifiers.alt && !modifiers.shift;
  const bool enter = msg.wParam == VK_RETURN;
  const bool in_path = msg.hwnd == ::GetDlgItem(hwnd_, kIdPath);
  const bool opens_dialog =
      (enter && only_ctrl) || (msg.wParam == VK_F4 && none) || (msg.wParam == VK_DOWN && only_alt);
  if (in_path && opens_dialog) {
    if (!repeated) {
      controller_->cxButtonEdit1PropertiesButtonClick();
      Sync();
    }
    return true;
  }
  if (!enter || modifiers.ctrl || modifiers.alt) return false;
  // A held Enter acts once: its repeats must not import the file its first press loaded. Enter
  // is consumed either way, so the dialog manager never presses a button on its own.
  if (repeated) return true;
  if (controller_->EnterKey(TargetOf(msg.hwnd))) Sync();
  return true;
}

LRESULT MainWindow::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_COMMAND: {
      const int id = LOWORD(wparam);
      if (controller_ == nullptr) return 0;
      if (id == kIdPath && lparam != 0) {
        if (HIWORD(wparam) == EN_CHANGE && !syncing_) {
          controller_->Inp_2Edited(WideToPath(WindowText(reinterpret_cast<HWND>(lparam))));
          // Only "Import" follows: putting the text back would move the caret under the user's
          // hands (and a character the ANSI code page lacks would come back changed).
          ::EnableWindow(::GetDlgItem(hwnd_, kIdImport), controller_->ImportEnabled());
        } else if (HIWORD(wparam) == EN_KILLFOCUS) {
          ::PostMessageW(hwnd_, kPathLeftMessage, 0, 0);
        }
        return 0;
      }
      if (HIWORD(wparam) != BN_CLICKED && lparam != 0) return 0;
      if (id == kIdEllipsis) {
        controller_->cxButtonEdit1PropertiesButtonClick();
        Sync();
      } else if (id == kIdImport && ::IsWindowEnabled(::GetDlgItem(hwnd_, kIdImport))) {
        controller_->cxButton1Click();
        Sync();
      } else if (id == kIdExit) {
        controller_->cxButton2Click();
      }
      return 0;
    }
    case kPathLeftMessage:
    case WM_TIMER: {
      if (message == WM_TIMER && wparam != kPathLeftTimer) break;
      // A click that took the focus (on "Exit", say) completes first: loading the path now
      // would move the focus, or open a message, under the pressed button and lose the click.
      if (Held(VK_LBUTTON) || Held(VK_RBUTTON) || Held(VK_MBUTTON)) {
        ::SetTimer(hwnd_, kPathLeftTimer, kPathLeftRecheckMs, nullptr);
        return 0;
      }
      ::KillTimer(hwnd_, kPathLeftTimer);
      // Only a move to another control of this window is leaving the field.
      HWND focus = ::GetFocus();
      if (controller_ != nullptr && !closed_ && focus != nullptr &&
          focus != ::GetDlgItem(hwnd_, kIdPath) && ::GetAncestor(focus, GA_ROOT) == hwnd_) {
        controller_->Inp_2Exit();
        Sync();
      }
      return 0;
    }
    case WM_CTLCOLORSTATIC: {
      HDC dc = reinterpret_cast<HDC>(wparam);
      const int id = ::GetDlgCtrlID(reinterpret_cast<HWND>(lparam));
      if (id == kIdWarning || id == kIdMarker) ::SetTextColor(dc, kRed);
      ::SetBkMode(dc, TRANSPARENT);
      return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_BTNFACE));
    }
    case WM_SETCURSOR:
      if (busy_) {
        ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
        return TRUE;
      }
      break;
    case WM_CLOSE:
      if (!closed_) {
        closed_ = true;
        if (controller_ != nullptr) controller_->FormClose();
        ::ShowWindow(hwnd_, SW_HIDE);
      }
      return 0;
    default:
      break;
  }
  return DefaultMessage(message, wparam, lparam);
}

}  // namespace gui::win32
