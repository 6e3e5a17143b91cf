/*
 * Shows the company list dialog, and the editor and report-template windows, as views of their
 * company models. The dialog window keeps no list state of its own. Every click, key, menu choice,
 * row change and column drag goes to OpenCompanyDialogModel, and after each one Sync copies the
 * model's grid back into the list view. syncing_ keeps the list's own change notifications from
 * returning to the model. Win32OpenCompanyView runs each window modally until its model has a
 * result, and keeps the open dialog as the owner of the windows opened over it.
 */
#include "gui/win32/open_company_dialog.h"

#include <windows.h>

#include <commctrl.h>

#include "company/company_texts.h"
#include "gui/win32/company_editor.h"

namespace gui::win32 {

namespace {

using company::DialogKey;
using company::OpenCompanyDialogModel;

// Converts device pixels back to 96-DPI design units, rounded: at 144 DPI a 300-pixel width
// becomes 200.
int Unscale(int device_length) { return ::MulDiv(device_length, 96, SystemDpi()); }

bool Held(int key) { return (::GetKeyState(key) & 0x8000) != 0; }

// Maps the nine keys the dialog model handles; for any other key it returns false and leaves *key
// unset.
bool KeyOf(WPARAM vk, DialogKey* key) {
  switch (vk) {
    case VK_RETURN:
      *key = DialogKey::kEnter;
      return true;
    case VK_ESCAPE:
      *key = DialogKey::kEscape;
      return true;
    case VK_F5:
      *key = DialogKey::kF5;
      return true;
    case VK_F7:
      *key = DialogKey::kF7;
      return true;
    case VK_F8:
      *key = DialogKey::kF8;
      return true;
    case VK_F9:
      *key = DialogKey::kF9;
      return true;
    case VK_F10:
      *key = DialogKey::kF10;
      return true;
    case VK_INSERT:
      *key = DialogKey::kInsert;
      return true;
    case VK_DELETE:
      *key = DialogKey::kDelete;
      return true;
    default:
      return false;
  }
}

void AppendItem(HMENU menu, int id, const company::MenuItemState& state, const wchar_t* shortcut) {
  // The tab puts the shortcut in the menu's right-aligned column. The text is only shown; the keys
  // themselves reach the model through PreTranslate when the grid has the focus.
  const std::wstring caption = TextToWide(state.caption) + L"\t" + shortcut;
  UINT flags = MF_STRING;
  if (!state.enabled) flags |= MF_GRAYED;
  if (state.checked) flags |= MF_CHECKED;
  ::AppendMenuW(menu, flags, static_cast<UINT_PTR>(id), caption.c_str());
}

}  // namespace

OpenCompanyDialogWindow::OpenCompanyDialogWindow(OpenCompanyDialogModel& model, HWND owner) : model_(model) {
  if (!CreateTopLevel(owner, Utf8ToWide(company::text::kDialogCaption),
                      WS_POPUP | WS_CAPTION | WS_SYSMENU, WS_EX_DLGMODALFRAME,
                      kWidth, kHeight)) {
    return;
  }
  AddControl(L"BUTTON", Utf8ToWide(company::text::kGroupCaption), BS_GROUPBOX, kIdGroup, 8, 6,
             kWidth - 16, 318);
  grid_ = AddControl(WC_LISTVIEWW, L"",
                     LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_TABSTOP | WS_VSCROLL,
                     kIdGrid, 18, 34, kWidth - 16 - 20, 250, FormFont(), WS_EX_CLIENTEDGE);
  ListView_SetExtendedListViewStyle(grid_, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES |
                                               LVS_EX_DOUBLEBUFFER);
  // The row height comes from the small image list's height.
  row_height_images_ = ::ImageList_Create(1, Scale(kRowHeight), ILC_COLOR32, 1, 0);
  ListView_SetImageList(grid_, row_height_images_, LVSIL_SMALL);
  const char* headings[2] = {company::text::kHeadingName, company::text::kHeadingDirectory};
  for (int column = 0; column < 2; ++column) {
    std::wstring heading = Utf8ToWide(headings[column]);
    LVCOLUMNW col = {};
    col.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
    col.fmt = LVCFMT_LEFT;
    col.cx = Scale(OpenCompanyDialogModel::kDesignedColumnWidths[static_cast<size_t>(column)]);
    col.pszText = heading.data();
    ListView_InsertColumn(grid_, column, &col);
    // The heading row is centred, the data rows left-aligned.
    HDITEMW heading_item = {};
    heading_item.mask = HDI_FORMAT;
    heading_item.fmt = HDF_CENTER | HDF_STRING;
    Header_SetItem(ListView_GetHeader(grid_), column, &heading_item);
  }
  // The second column takes what the first leaves of the grid, as the design stretches it.
  RECT client;
  ::GetClientRect(grid_, &client);
  // The width left is the client width less the first column and a vertical scroll bar's width.
  // For example, a 600-pixel client with a 200-pixel first column and a 17-pixel bar leaves 383.
  ListView_SetColumnWidth(grid_, 1,
                          client.right - ListView_GetColumnWidth(grid_, 0) -
                              ::GetSystemMetrics(SM_CXVSCROLL));
  for (int row = 0; row < company::kSlotCount; ++row) {
    LVITEMW item = {};
    item.mask = LVIF_TEXT;
    item.iItem = row;
    item.pszText = const_cast<wchar_t*>(L"");
    ListView_InsertItem(grid_, &item);
  }
  primary_band_ = OpenCompanyDialogModel::PrimaryBandColor();

  AddControl(L"BUTTON", Utf8ToWide(company::text::kAutoSelectCaption), BS_AUTOCHECKBOX | WS_TABSTOP,
             kIdAutoSelect, 18, 292, 10, 20);
  HWND check = ::GetDlgItem(hwnd_, kIdAutoSelect);
  // The box is as wide as its caption plus the check mark glyph and an 8-unit gap.
  const int check_width =
      TextWidth(FormFont(), WindowText(check)) + ::GetSystemMetrics(SM_CXMENUCHECK) + Scale(8);
  ::SetWindowPos(check, nullptr, 0, 0, check_width, Scale(20),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  AddControl(L"BUTTON", Utf8ToWide(company::text::kButtonSelect), BS_PUSHBUTTON | WS_TABSTOP,
             kIdSelect, 444, 332, 84, 28);
  AddControl(L"BUTTON", Utf8ToWide(company::text::kButtonEdit), BS_PUSHBUTTON | WS_TABSTOP,
             kIdEdit, 533, 332, 84, 28);
  AddControl(L"BUTTON", Utf8ToWide(company::text::kButtonExit), BS_PUSHBUTTON | WS_TABSTOP,
             kIdExit, 622, 332, 84, 28);
  SetDefaultButton(kIdSelect);

  RECT header_rect = {};
  ::GetWindowRect(ListView_GetHeader(grid_), &header_rect);
  ::GetClientRect(grid_, &client);
  // These are the whole rows that fit below the header, rounded down: a client 246 high, a
  // 24-pixel header and 20-pixel rows give (246 - 24) / 20 = 11.
  model_.SetVisibleRows((client.bottom - (header_rect.bottom - header_rect.top)) /
                        Scale(kRowHeight));
  initial_focus_ = grid_;
  CentreOnScreen(hwnd_);
  // The window is not yet visible here, so this Sync fills texts and the selection but skips
  // scrolling.
  Sync();
}

OpenCompanyDialogWindow::~OpenCompanyDialogWindow() {
  if (hwnd_ != nullptr) {
    ::SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    ::DestroyWindow(hwnd_);
    hwnd_ = nullptr;
  }
  if (row_height_images_ != nullptr) ::ImageList_Destroy(row_height_images_);
}

// Every button and menu command passes through here, so the model's change is shown right after it
// runs.
void OpenCompanyDialogWindow::Forward(void (OpenCompanyDialogModel::*command)()) {
  (model_.*command)();
  Sync();
}

void OpenCompanyDialogWindow::Sync() {
  if (grid_ == nullptr) return;
  // syncing_ marks the list's selection, text and width changes below as coming from the model, so
  // OnNotify does not send them back.
  syncing_ = true;
  const company::CompanyGrid& grid = model_.grid();
  for (int row = 1; row <= company::kSlotCount; ++row) {
    const company::CompanyEntry& entry = grid.Slot(row);
    const std::string* texts[2] = {&entry.name, &entry.data_dir};
    for (int column = 0; column < 2; ++column) {
      std::wstring text = TextToWide(*texts[column]);
      wchar_t shown[512] = {};
      ListView_GetItemText(grid_, row - 1, column, shown, 512);
      // Model rows run from 1 to kSlotCount and list items from 0. A cell is written only when it
      // differs from the shown text, which is read back into a 512-character buffer.
      if (text != shown) ListView_SetItemText(grid_, row - 1, column, text.data());
    }
  }
  if (ListView_GetColumnWidth(grid_, 0) != Scale(model_.column_width(0))) {
    ListView_SetColumnWidth(grid_, 0, Scale(model_.column_width(0)));
  }
  const int current = grid.current_row - 1;
  // LVNI_SELECTED finds the first selected item, or -1 when none is selected; the selection and
  // focus move only when that differs from the model's current row.
  if (ListView_GetNextItem(grid_, -1, LVNI_SELECTED) != current) {
    ListView_SetItemState(grid_, current, LVIS_SELECTED | LVIS_FOCUSED,
                          LVIS_SELECTED | LVIS_FOCUSED);
  }
  // Scrolling means something only once the grid is on the screen.
  if (::IsWindowVisible(grid_)) {
    const int top = ListView_GetTopIndex(grid_);
    if (top != grid.top_row - 1) {
      RECT item = {};
      ListView_GetItemRect(grid_, 0, &item, LVIR_BOUNDS);
      // In report view the scroll is in pixels, so the row difference is multiplied by one row's
      // height. To go from row 1 to row 4 at the top with 20-pixel rows, it scrolls (4 - 1 - 0) *
      // 20 = 60.
      ListView_Scroll(grid_, 0, (grid.top_row - 1 - top) * (item.bottom - item.top));
    }
    ListView_EnsureVisible(grid_, current, FALSE);
    // Keeping the current row in view may move the scroll again, so the model takes the top row
    // that actually resulted.
    model_.mutable_grid().top_row = ListView_GetTopIndex(grid_) + 1;
  }
  ::EnableWindow(grid_, model_.grid_enabled());
  ::CheckDlgButton(hwnd_, kIdAutoSelect, grid.auto_select_checked ? BST_CHECKED : BST_UNCHECKED);
  ::EnableWindow(::GetDlgItem(hwnd_, kIdSelect), model_.select_enabled());
  ::InvalidateRect(grid_, nullptr, FALSE);  // bold rows may have moved
  syncing_ = false;
}

HMENU OpenCompanyDialogWindow::BuildPopupMenu() {
  // The model supplies each item's caption, enabled and checked state afresh every time the menu
  // opens.
  const company::PopupMenuState state = model_.PopupMenu1Popup();
  HMENU menu = ::CreatePopupMenu();
  AppendItem(menu, kN9, state.select, L"Enter");
  ::SetMenuDefaultItem(menu, kN9, FALSE);
  ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendItem(menu, kN5, state.edit, L"F5");
  ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendItem(menu, kN3, state.insert, L"Ins");
  AppendItem(menu, kN2, state.remove, L"Del");
  ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendItem(menu, kN1, state.move_up, L"F7");
  AppendItem(menu, kN7, state.move_down, L"F8");
  ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendItem(menu, kReportTemplate1, state.report_template, L"F9");
  return menu;
}

void OpenCompanyDialogWindow::RunCommand(int command) {
  switch (command) {
    // Menu items run the same model commands as the buttons and keys; an id not listed does
    // nothing.
    case kN9:
      Forward(&OpenCompanyDialogModel::Btn_SelectClick);
      break;
    case kN5:
      Forward(&OpenCompanyDialogModel::N5Click);
      break;
    case kN3:
      Forward(&OpenCompanyDialogModel::N3Click);
      break;
    case kN2:
      Forward(&OpenCompanyDialogModel::N2Click);
      break;
    case kN1:
      Forward(&OpenCompanyDialogModel::N1Click);
      break;
    case kN7:
      Forward(&OpenCompanyDialogModel::N7Click);
      break;
    case kReportTemplate1:
      Forward(&OpenCompanyDialogModel::ReportTemplate1Click);
      break;
    default:
      break;
  }
}

bool OpenCompanyDialogWindow::PreTranslate(MSG& msg) {
  // The grid's shortcuts, unmodified keys only (F10 arrives as a system key).
  if (msg.hwnd == grid_ && (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) &&
      !Held(VK_CONTROL) && !Held(VK_MENU) && !Held(VK_SHIFT)) {
    DialogKey key;
    if (KeyOf(msg.wParam, &key)) {
      // The user may have scrolled since the last Sync, so the real top row goes to the model
      // before the key does. A consumed key never reaches the list view.
      model_.mutable_grid().top_row = ListView_GetTopIndex(grid_) + 1;
      model_.KeyDown(key);
      Sync();
      return true;
    }
  }
  return false;
}

LRESULT OpenCompanyDialogWindow::OnNotify(NMHDR* header) {
  if (header->hwndFrom == grid_) {
    switch (header->code) {
      case NM_CUSTOMDRAW: {
        auto* draw = reinterpret_cast<NMLVCUSTOMDRAW*>(header);
        if (draw->nmcd.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
        if (draw->nmcd.dwDrawStage == CDDS_ITEMPREPAINT) {
          const int row = static_cast<int>(draw->nmcd.dwItemSpec) + 1;
          // Rows 1, 3, 5, ... in the scheme's grid colour, the others in the window colour.
          draw->clrTextBk = row % 2 == 1 ? primary_band_ : ::GetSysColor(COLOR_WINDOW);
          draw->clrText = ::GetSysColor(COLOR_WINDOWTEXT);
          ::SelectObject(draw->nmcd.hdc, FormFont(15, model_.IsBold(row)));
          return CDRF_NEWFONT;
        }
        return CDRF_DODEFAULT;
      }
      case LVN_ITEMCHANGED: {
        auto* change = reinterpret_cast<NMLISTVIEW*>(header);
        // Only a user's change of an item to selected counts: changes made by Sync, deselections
        // and other state changes are ignored.
        if (!syncing_ && change->iItem >= 0 && (change->uChanged & LVIF_STATE) &&
            (change->uNewState & LVIS_SELECTED) && !(change->uOldState & LVIS_SELECTED)) {
          model_.mutable_grid().top_row = ListView_GetTopIndex(grid_) + 1;
          // Sync then shows whichever current row the model kept.
          model_.Grid1RowChanging(change->iItem + 1);
          Sync();
        }
        return 0;
      }
      case NM_DBLCLK: {
        auto* activate = reinterpret_cast<NMITEMACTIVATE*>(header);
        if (activate->iItem >= 0) {
          model_.Grid1DblClickCell(activate->iItem + 1);
          Sync();
        }
        return 0;
      }
      default:
        return 0;
    }
  }
  // Both the wide and the ANSI code are read through NMHEADERW, using only iItem, the mask and
  // cxy.
  if (header->hwndFrom == ListView_GetHeader(grid_) &&
      (header->code == HDN_ITEMCHANGINGW || header->code == HDN_ITEMCHANGINGA)) {
    auto* change = reinterpret_cast<NMHEADERW*>(header);
    // Only width changes outside Sync are judged, and the model receives the width in design
    // units; anything else is allowed.
    if (syncing_ || change->pitem == nullptr || !(change->pitem->mask & HDI_WIDTH)) return FALSE;
    // TRUE keeps the old width.
    return model_.Grid1ColumnSize(change->iItem, Unscale(change->pitem->cxy)) ? FALSE : TRUE;
  }
  return 0;
}

LRESULT OpenCompanyDialogWindow::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_NOTIFY:
      return OnNotify(reinterpret_cast<NMHDR*>(lparam));
    case WM_COMMAND: {
      const int id = LOWORD(wparam);
      // Only clicks and commands without a control window are handled; other button notifications
      // are dropped.
      if (HIWORD(wparam) != BN_CLICKED && lparam != 0) return 0;
      // Select does nothing while its button is disabled, even when the command arrives without a
      // click.
      if (id == kIdSelect && ::IsWindowEnabled(::GetDlgItem(hwnd_, kIdSelect))) {
        Forward(&OpenCompanyDialogModel::Btn_SelectClick);
      } else if (id == kIdEdit) {
        Forward(&OpenCompanyDialogModel::Btn_EditClick);
      } else if (id == kIdExit) {
        Forward(&OpenCompanyDialogModel::Btn_ExitClick);
      } else if (id == kIdAutoSelect) {
        model_.cxCheckBox1Click(::IsDlgButtonChecked(hwnd_, kIdAutoSelect) == BST_CHECKED);
        Sync();
      } else if (id == IDCANCEL) {
        ::SendMessageW(hwnd_, WM_CLOSE, 0, 0);
      }
      return 0;
    }
    // IDCANCEL is turned into WM_CLOSE, so it joins Esc and the close box here. The model sees Esc
    // first and, if that left no result, Exit. The window stays open; returning 0 keeps the
    // message from the default handling, and the modal loop ends on the model's result instead.
    case WM_CLOSE:
      // Esc and the close box.
      model_.FormKeyPress(DialogKey::kEscape);
      if (model_.result() == company::ModalResult::kNone) model_.Btn_ExitClick();
      Sync();
      return 0;
    case WM_CONTEXTMENU: {
      if (reinterpret_cast<HWND>(wparam) != grid_) break;
      POINT at = {static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
      // (-1, -1) means the menu was asked for from the keyboard, so it opens under the current
      // row, 8 units in, converted to screen coordinates.
      if (at.x == -1 && at.y == -1) {
        RECT item = {};
        ListView_GetItemRect(grid_, model_.grid().current_row - 1, &item, LVIR_BOUNDS);
        at = {item.left + Scale(8), item.bottom};
        ::ClientToScreen(grid_, &at);
      }
      HMENU menu = BuildPopupMenu();
      // TPM_RETURNCMD returns the chosen id, or 0 when the menu is dismissed, instead of posting
      // WM_COMMAND. The menu is destroyed before the command runs.
      const int command =
          ::TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x, at.y, 0, hwnd_, nullptr);
      ::DestroyMenu(menu);
      if (command != 0) RunCommand(command);
      return 0;
    }
    default:
      break;
  }
  return DefaultMessage(message, wparam, lparam);
}

void Win32OpenCompanyView::RunOpenCompanyDialog(OpenCompanyDialogModel& model) {
  OpenCompanyDialogWindow form(model, nullptr);
  // If the window cannot be created, the dialog answers as if Exit had been pressed.
  if (form.hwnd() == nullptr) {
    model.Btn_ExitClick();
    return;
  }
  // form_ points at the stack-held dialog only while RunModal runs, so editors opened from it are
  // owned by it.
  form_ = &form;
  RunModal(form, nullptr, [&model] { return model.result() != company::ModalResult::kNone; });
  form_ = nullptr;
}

void Win32OpenCompanyView::RunCompanyEditor(company::CompanyEditorModel& editor) {
  // The list is brought up to date before the editor covers it.
  if (form_ != nullptr) form_->Sync();
  HWND owner = form_ != nullptr ? form_->hwnd() : nullptr;
  CompanyEditorWindow form(editor, owner);
  if (form.hwnd() == nullptr) {
    editor.Btn_CancelClick();
    return;
  }
  RunModal(form, owner, [&editor] { return editor.result() != company::ModalResult::kNone; });
}

void Win32OpenCompanyView::RunReportTemplateDialog(company::ReportTemplateDialogModel& dialog) {
  HWND owner = form_ != nullptr ? form_->hwnd() : nullptr;
  ReportTemplateDialogWindow form(dialog, owner);
  if (form.hwnd() == nullptr) {
    dialog.MenuItem11Click();
    return;
  }
  RunModal(form, owner, [&dialog] { return dialog.result() != company::ModalResult::kNone; });
}

void Win32OpenCompanyView::SetBusyCursor(bool busy) {
  // Repeated calls with the same value are ignored, so previous_cursor_ is never overwritten by
  // the wait cursor. Without a saved cursor, the arrow is restored.
  if (busy == busy_) return;
  busy_ = busy;
  if (busy) {
    previous_cursor_ = ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
  } else {
    ::SetCursor(previous_cursor_ != nullptr ? previous_cursor_
                                            : ::LoadCursorW(nullptr, IDC_ARROW));
  }
}

}  // namespace gui::win32
