// The Open Company window ("Select Directory") for Windows and the view the company dialog
// model drives: the 90 company slots in a report-mode list view with the colour scheme's band
// colours and the remembered company in bold, the auto-select box, "เลือก", "แก้ไข", "ออก"
// and the popup menu with its shortcuts. Every click, key, column resize and menu command
// goes to company::OpenCompanyDialogModel; the window copies the model's state back (Sync).
//
// Contract that is easy to get wrong:
//  * List item i is the model's data row i + 1; the model's row 0 is the list's header.
//  * Changes of the selection that Sync itself makes are not forwarded as row changes.
//  * A column width the model refuses is not taken; the template folder column is never shown.
#pragma once

#include <functional>
#include <string>

#include "company/open_company_dialog.h"
#include "gui/win32/win32_ui.h"

#include <commctrl.h>

namespace gui::win32 {

class OpenCompanyDialogWindow : public Window {
 public:
  static constexpr int kWidth = 714;
  static constexpr int kHeight = 367;
  static constexpr int kRowHeight = 26;
  enum Control : int {
    kIdGroup = 100,
    kIdGrid = 101,
    kIdAutoSelect = 102,
    kIdSelect = IDOK,
    kIdEdit = 103,
    kIdExit = 104,
  };
  // Popup menu command ids.
  enum Command : int { kN9 = 200, kN5, kN3, kN2, kN1, kN7, kReportTemplate1 };

  OpenCompanyDialogWindow(company::OpenCompanyDialogModel& model, HWND owner);
  ~OpenCompanyDialogWindow() override;

  void Sync();
  // The popup menu as it would open now (the caller destroys it).
  HMENU BuildPopupMenu();
  // Runs a popup menu command as a click on that item would.
  void RunCommand(int command);
  bool PreTranslate(MSG& msg) override;

 protected:
  LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override;

 private:
  LRESULT OnNotify(NMHDR* header);
  void Forward(void (company::OpenCompanyDialogModel::*command)());

  company::OpenCompanyDialogModel& model_;
  HWND grid_ = nullptr;
  HIMAGELIST row_height_images_ = nullptr;
  COLORREF primary_band_ = 0;
  bool syncing_ = false;
};

// The view the model calls: shows the Open Company window, the company editor and the
// report-template window modally.
class Win32OpenCompanyView : public company::OpenCompanyView {
 public:
  void RunOpenCompanyDialog(company::OpenCompanyDialogModel& model) override;
  void RunCompanyEditor(company::CompanyEditorModel& editor) override;
  void RunReportTemplateDialog(company::ReportTemplateDialogModel& dialog) override;
  void SetBusyCursor(bool busy) override;

  OpenCompanyDialogWindow* window() const { return form_; }

 private:
  OpenCompanyDialogWindow* form_ = nullptr;
  HCURSOR previous_cursor_ = nullptr;
  bool busy_ = false;
};

}  // namespace gui::win32
