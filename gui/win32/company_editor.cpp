/*
 * Builds two Windows dialog views, each bound to a model held by reference. Each constructor
 * creates the controls and measures captions so that fields start to their right. It then runs
 * Sync once and takes the initial focus from the model. Input flows one way: HandleMessage turns
 * WM_COMMAND notifications into model calls, and Sync copies the model's texts, ticks and enabled
 * states back into the controls. While Sync runs, syncing_ is set, so the EN_CHANGE and
 * EN_SETFOCUS its own updates raise are not fed back. The "..." buttons share one folder browser
 * that tests can replace.
 */
#include "gui/win32/company_editor.h"

#include <windows.h>

#include <shlobj.h>

#include <algorithm>

#include "company/company_texts.h"

namespace gui::win32 {

namespace {

// Layout in unscaled units; the Place calls below pass each value through Scale.
constexpr int kFieldLeft = 180;
constexpr int kFieldHeight = 25;
constexpr int kLabelLeft = 16;
constexpr int kNameTop = 18;
constexpr int kDirectoryTop = 56;
constexpr int kBrowseWidth = 24;
constexpr DWORD kFormStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU;

// An empty function here means the shell dialog is used.
FolderBrowser& Browser() {
  static FolderBrowser browser;
  return browser;
}

// On initialization, the dialog selects the folder whose path string came in as lParam; with a
// zero lParam it is left alone.
int CALLBACK BrowseCallback(HWND hwnd, UINT message, LPARAM, LPARAM data) {
  if (message == BFFM_INITIALIZED && data != 0) {
    ::SendMessageW(hwnd, BFFM_SETSELECTIONW, TRUE, data);
  }
  return 0;
}

// The high bit of GetKeyState is set while the key is down.
bool Held(int key) { return (::GetKeyState(key) & 0x8000) != 0; }

// Only a bare F10 counts; with Ctrl, Alt or Shift held, the key goes on to normal handling. F10
// arrives as WM_SYSKEYDOWN, so both messages are checked.
bool IsF10(const MSG& msg) {
  return (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) && msg.wParam == VK_F10 &&
         !Held(VK_CONTROL) && !Held(VK_MENU) && !Held(VK_SHIFT);
}

void Place(HWND hwnd, int left, int top, int width, int height) {
  ::SetWindowPos(hwnd, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Writing only a different text avoids a needless EN_CHANGE and leaves the caret alone when the
// field already matches the model.
void SetTextIfDifferent(HWND control, const std::wstring& text) {
  if (WindowText(control) != text) ::SetWindowTextW(control, text.c_str());
}

// Opens the folder browser for `field` and puts the chosen folder into it; true when one was
// chosen.
bool BrowseInto(HWND owner, HWND field) {
  std::wstring chosen;
  // A cancelled browse leaves the field untouched. A chosen folder is written with SetWindowTextW,
  // whose EN_CHANGE reaches the model like typing.
  if (!BrowseForFolder(owner, WindowText(field), &chosen)) return false;
  ::SetWindowTextW(field, chosen.c_str());
  return true;
}

}  // namespace

bool BrowseForFolder(HWND owner, const std::wstring& start, std::wstring* chosen) {
  // A browser installed by a test replaces the shell dialog entirely.
  if (Browser()) return Browser()(owner, start, chosen);
  BROWSEINFOW info = {};
  info.hwndOwner = owner;
  // Only file-system folders can be picked, in the resizable new-style dialog.
  info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
  info.lpfn = &BrowseCallback;
  // The callback reads this buffer during the dialog; start is held for the whole call.
  info.lParam = reinterpret_cast<LPARAM>(start.c_str());
  PIDLIST_ABSOLUTE list = ::SHBrowseForFolderW(&info);
  if (list == nullptr) return false;
  wchar_t path[MAX_PATH] = {};
  // The item list is freed whether or not a path could be read; on failure, chosen is left
  // unchanged and false is returned.
  const bool ok = ::SHGetPathFromIDListW(list, path) != FALSE;
  ::CoTaskMemFree(list);
  if (ok) *chosen = path;
  return ok;
}

void SetFolderBrowser(FolderBrowser browser) { Browser() = std::move(browser); }

CompanyEditorWindow::CompanyEditorWindow(company::CompanyEditorModel& model, HWND owner)
    : model_(model) {
  // If the window cannot be created, no controls are added and Sync never runs.
  if (!CreateTopLevel(owner, Utf8ToWide(company::text::kEditorCaption), kFormStyle,
                      WS_EX_DLGMODALFRAME, kWidth, kHeight)) {
    return;
  }
  // Labels start at a placeholder 10 x 10 and are sized from their measured text below.
  HWND name_label = AddControl(L"STATIC", Utf8ToWide(company::text::kEditorNameLabel),
                               SS_LEFT | SS_NOPREFIX, kIdNameLabel, kLabelLeft, kNameTop, 10, 10);
  HWND directory_label =
      AddControl(L"STATIC", Utf8ToWide(company::text::kEditorDirectoryLabel),
                 SS_LEFT | SS_NOPREFIX, kIdDirectoryLabel, kLabelLeft, kDirectoryTop, 10, 10);
  const SIZE name_size = TextExtent(FormFont(), WindowText(name_label));
  const SIZE directory_size = TextExtent(FormFont(), WindowText(directory_label));
  // The fields start after the wider label, so that a wider face never runs under them.
  const int field_left = std::max<int>(
      Scale(kFieldLeft), Scale(kLabelLeft) + std::max<int>(name_size.cx, directory_size.cx) + Scale(6));
  // At unit scale, with labels 120 and 90 pixels wide, field_left is max(180, 16 + 120 + 6) = 180,
  // and the fields are 478 - 180 = 298 wide. A 170-pixel label would push field_left to 192.
  const int field_width = Scale(kWidth - 16) - field_left;
  // Each label vertically centred on its field.
  Place(name_label, Scale(kLabelLeft), Scale(kNameTop) + (Scale(kFieldHeight) - name_size.cy) / 2,
        name_size.cx + 2, name_size.cy);
  // With a 25-pixel field and a 17-pixel label, the label sits (25 - 17) / 2 = 4 pixels below the
  // field's top.
  Place(directory_label, Scale(kLabelLeft),
        Scale(kDirectoryTop) + (Scale(kFieldHeight) - directory_size.cy) / 2,
        directory_size.cx + 2, directory_size.cy);
  HWND name = AddControl(L"EDIT", L"", ES_AUTOHSCROLL | WS_TABSTOP, kIdName, 0, 0, 10, 10,
                         FormFont(), WS_EX_CLIENTEDGE);
  // After placing the field, EM_LIMITTEXT caps typing at the model's kNameMaxLength characters.
  Place(name, field_left, Scale(kNameTop), field_width, Scale(kFieldHeight));
  ::SendMessageW(name, EM_LIMITTEXT, company::CompanyEditorModel::kNameMaxLength, 0);
  HWND directory = AddControl(L"EDIT", L"", ES_AUTOHSCROLL | WS_TABSTOP, kIdDirectory, 0, 0, 10,
                              10, FormFont(), WS_EX_CLIENTEDGE);
  // The directory field gives kBrowseWidth of its width to the "..." button, which sits against
  // its right end, so together they span field_width.
  Place(directory, field_left, Scale(kDirectoryTop), field_width - Scale(kBrowseWidth),
        Scale(kFieldHeight));
  HWND browse = AddControl(L"BUTTON", L"...", BS_PUSHBUTTON, kIdBrowse, 0, 0, 10, 10);
  Place(browse, field_left + field_width - Scale(kBrowseWidth), Scale(kDirectoryTop),
        Scale(kBrowseWidth), Scale(kFieldHeight));
  AddControl(L"BUTTON", Utf8ToWide(company::text::kButtonOk), BS_PUSHBUTTON | WS_TABSTOP, kIdOk,
             158, 106, 85, 28);
  AddControl(L"BUTTON", Utf8ToWide(company::text::kButtonCancel), BS_PUSHBUTTON | WS_TABSTOP,
             kIdCancel, 251, 106, 85, 28);
  // Enter presses OK only through the enabled check in HandleMessage.
  SetDefaultButton(kIdOk);
  CentreOnScreen(hwnd_);
  // The window is not yet visible, so Sync fills texts and enabled states but moves no focus;
  // initial_focus_ carries the model's choice instead.
  Sync();
  // Any focus other than the directory, including none, starts on the name field.
  initial_focus_ = model_.focus() == company::CompanyEditorModel::Focus::kDirectory ? directory
                                                                                      : name;
}

void CompanyEditorWindow::Sync() {
  syncing_ = true;
  SetTextIfDifferent(::GetDlgItem(hwnd_, kIdName), TextToWide(model_.name()));
  SetTextIfDifferent(::GetDlgItem(hwnd_, kIdDirectory), TextToWide(model_.directory()));
  ::EnableWindow(::GetDlgItem(hwnd_, kIdDirectory), model_.directory_enabled());
  ::EnableWindow(::GetDlgItem(hwnd_, kIdBrowse), model_.directory_enabled());
  ::EnableWindow(::GetDlgItem(hwnd_, kIdOk), model_.ok_enabled());
  // The focus is moved only on a visible window, and only when it is elsewhere. The EN_SETFOCUS
  // this raises is dropped while syncing_ is set.
  if (::IsWindowVisible(hwnd_)) {
    HWND target = nullptr;
    // A model focus other than kName or kDirectory leaves the focus where it is.
    if (model_.focus() == company::CompanyEditorModel::Focus::kName) {
      target = ::GetDlgItem(hwnd_, kIdName);
    } else if (model_.focus() == company::CompanyEditorModel::Focus::kDirectory) {
      target = ::GetDlgItem(hwnd_, kIdDirectory);
    }
    if (target != nullptr && ::GetFocus() != target) ::SetFocus(target);
  }
  syncing_ = false;
}

// F10 saves through the model even while OK is disabled, and the key is consumed.
bool CompanyEditorWindow::PreTranslate(MSG& msg) {
  if (IsF10(msg)) {
    model_.Btn_SaveClick();
    Sync();
    return true;
  }
  return false;
}

LRESULT CompanyEditorWindow::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_COMMAND: {
      const int id = LOWORD(wparam);
      const int code = HIWORD(wparam);
      // Notifications raised by Sync's own text and focus changes stop here.
      if (syncing_) return 0;
      // Each edit sends the field's whole text to the model; Sync then applies what the model
      // derived, such as OK's enabled state.
      if (id == kIdName && code == EN_CHANGE) {
        model_.TypeName(WideToText(WindowText(::GetDlgItem(hwnd_, kIdName))));
        Sync();
      } else if (id == kIdDirectory && code == EN_CHANGE) {
        model_.SetDirectory(WideToText(WindowText(::GetDlgItem(hwnd_, kIdDirectory))));
        Sync();
      } else if (id == kIdName && code == EN_SETFOCUS) {
        // User focus moves are reported so that later Syncs do not pull the focus back.
        model_.FocusChanged(company::CompanyEditorModel::Focus::kName);
        Sync();
      } else if (id == kIdDirectory && code == EN_SETFOCUS) {
        model_.FocusChanged(company::CompanyEditorModel::Focus::kDirectory);
        Sync();
      } else if (id == kIdBrowse && code == BN_CLICKED) {
        BrowseInto(hwnd_, ::GetDlgItem(hwnd_, kIdDirectory));  // forwarded by EN_CHANGE
      } else if (id == kIdOk && (code == BN_CLICKED || lparam == 0)) {
        // An IDOK with a zero lparam (the Enter key) can arrive while OK is disabled; only the
        // enabled button saves.
        if (::IsWindowEnabled(::GetDlgItem(hwnd_, kIdOk))) {
          model_.Btn_SaveClick();
          Sync();
        }
      } else if (id == kIdCancel && (code == BN_CLICKED || lparam == 0)) {
        model_.Btn_CancelClick();
      }
      return 0;
    }
    case WM_CLOSE:
      // WM_CLOSE never reaches DefaultMessage, so nothing but the model's cancel handler runs.
      model_.Btn_CancelClick();
      return 0;
    default:
      return DefaultMessage(message, wparam, lparam);
  }
}

ReportTemplateDialogWindow::ReportTemplateDialogWindow(company::ReportTemplateDialogModel& model, HWND owner)
    : model_(model) {
  if (!CreateTopLevel(owner, Utf8ToWide(company::text::kTemplateCaption), kFormStyle,
                      WS_EX_DLGMODALFRAME, kWidth, kHeight)) {
    return;
  }
  AddControl(L"BUTTON", Utf8ToWide(company::text::kTemplateGroupCaption), BS_GROUPBOX, kIdGroup, 8,
             6, kWidth - 16, 100);
  const std::wstring default_text = Utf8ToWide(company::text::kTemplateDefaultOption);
  const std::wstring custom_text = Utf8ToWide(company::text::kTemplateCustomOption);
  // Options are sized to their caption plus the check mark and 6 units. For example, a 100-pixel
  // caption and a 13-pixel check give 119 at unit scale.
  const int check = ::GetSystemMetrics(SM_CXMENUCHECK) + Scale(6);
  // BS_RADIOBUTTON does not tick itself on a click; ticks come only from Sync.
  HWND default_option = AddControl(L"BUTTON", default_text, BS_RADIOBUTTON | WS_TABSTOP | WS_GROUP,
                                   kIdDefault, 24, 36, 10, 20);
  Place(default_option, Scale(24), Scale(36), TextWidth(FormFont(), default_text) + check,
        Scale(20));
  HWND custom_option =
      AddControl(L"BUTTON", custom_text, BS_RADIOBUTTON, kIdCustom, 24, 70, 10, 20);
  // The folder field starts after the option's caption when a wider face needs it.
  const int custom_width = TextWidth(FormFont(), custom_text) + check;
  Place(custom_option, Scale(24), Scale(70), custom_width, Scale(20));
  // With a 119-pixel custom option at unit scale, field_left is max(126, 24 + 119 + 4) = 147.
  const int field_left = std::max<int>(Scale(126), Scale(24) + custom_width + Scale(4));
  // The field and its button end 20 units inside the right edge: 471 at unit scale.
  const int field_right = Scale(kWidth - 8 - 12);
  // WS_GROUP here closes the radio group, so arrow keys move only between the two options.
  HWND folder = AddControl(L"EDIT", L"", ES_AUTOHSCROLL | WS_TABSTOP | WS_GROUP, kIdFolder, 0, 0,
                           10, 10, FormFont(), WS_EX_CLIENTEDGE);
  Place(folder, field_left, Scale(68), field_right - field_left - Scale(kBrowseWidth),
        Scale(kFieldHeight));
  HWND browse = AddControl(L"BUTTON", L"...", BS_PUSHBUTTON, kIdBrowse, 0, 0, 10, 10);
  Place(browse, field_right - Scale(kBrowseWidth), Scale(68), Scale(kBrowseWidth),
        Scale(kFieldHeight));
  AddControl(L"BUTTON", Utf8ToWide(company::text::kButtonOk), BS_PUSHBUTTON | WS_TABSTOP, kIdOk,
             156, 118, 85, 28);
  AddControl(L"BUTTON", Utf8ToWide(company::text::kButtonCancel), BS_PUSHBUTTON | WS_TABSTOP,
             kIdCancel, 250, 118, 85, 28);
  SetDefaultButton(kIdOk);
  CentreOnScreen(hwnd_);
  Sync();
  // Focus goes to the folder if the model asks, otherwise to whichever option is ticked.
  initial_focus_ = model_.focus_on_folder() ? folder
                   : model_.custom_ticked() ? custom_option
                                            : default_option;
}

// Both ticks derive from the single custom_ticked flag, so exactly one option is ticked. This Sync
// never moves the focus.
void ReportTemplateDialogWindow::Sync() {
  syncing_ = true;
  ::CheckDlgButton(hwnd_, kIdDefault, model_.custom_ticked() ? BST_UNCHECKED : BST_CHECKED);
  ::CheckDlgButton(hwnd_, kIdCustom, model_.custom_ticked() ? BST_CHECKED : BST_UNCHECKED);
  SetTextIfDifferent(::GetDlgItem(hwnd_, kIdFolder), TextToWide(model_.folder()));
  ::EnableWindow(::GetDlgItem(hwnd_, kIdFolder), model_.folder_enabled());
  ::EnableWindow(::GetDlgItem(hwnd_, kIdBrowse), model_.folder_enabled());
  syncing_ = false;
}

bool ReportTemplateDialogWindow::PreTranslate(MSG& msg) {
  if (IsF10(msg)) {
    // F10 confirms through the model and is consumed.
    model_.cxButton1Click();
    Sync();
    return true;
  }
  return false;
}

LRESULT ReportTemplateDialogWindow::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_COMMAND: {
      const int id = LOWORD(wparam);
      const int code = HIWORD(wparam);
      if (syncing_) return 0;
      if ((id == kIdDefault || id == kIdCustom) && code == BN_CLICKED) {
        // The model learns which option was clicked (true for the custom one). Sync then ticks it
        // and enables or disables the folder field and its button.
        model_.cxRadioButton1Click(id == kIdCustom);
        Sync();
      } else if (id == kIdFolder && code == EN_CHANGE) {
        // Typed text reaches the model without a Sync, so the field is never rewritten under the
        // user's hands.
        model_.SetFolder(WideToText(WindowText(::GetDlgItem(hwnd_, kIdFolder))));
      } else if (id == kIdBrowse && code == BN_CLICKED) {
        // The chosen folder reaches the model through the EN_CHANGE branch above.
        BrowseInto(hwnd_, ::GetDlgItem(hwnd_, kIdFolder));
      } else if (id == kIdOk && (code == BN_CLICKED || lparam == 0)) {
        // OK is forwarded with no enabled check; this window never disables it.
        model_.cxButton1Click();
        Sync();
      } else if (id == kIdCancel && (code == BN_CLICKED || lparam == 0)) {
        // Cancel, Esc and the close box below all end in MenuItem11Click.
        model_.MenuItem11Click();
      }
      return 0;
    }
    case WM_CLOSE:
      model_.MenuItem11Click();
      return 0;
    default:
      return DefaultMessage(message, wparam, lparam);
  }
}

}  // namespace gui::win32
