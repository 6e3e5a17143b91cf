// The company editor ("Edit Company") and the report-template window ("Report Template") for
// Windows: thin views of company::CompanyEditorModel and company::ReportTemplateDialogModel.
// Each folder field has a "..." button that opens the system folder browser on the field's
// folder; a chosen folder is forwarded as if typed.
//
// Contract that is easy to get wrong:
//  * Texts the window sets itself (Sync) are not forwarded back as typing.
//  * F10 confirms whether or not OK is enabled (the model decides); Enter presses OK only when
//    it is enabled; Esc and the close box cancel.
#pragma once

#include <functional>
#include <string>

#include "company/company_editor.h"
#include "gui/win32/win32_ui.h"

namespace gui::win32 {

// The system folder browser, opened on `start`; true with the chosen folder. Tests replace it
// with SetFolderBrowser (an empty function puts the system one back).
using FolderBrowser = std::function<bool(HWND owner, const std::wstring& start, std::wstring*)>;
bool BrowseForFolder(HWND owner, const std::wstring& start, std::wstring* chosen);
void SetFolderBrowser(FolderBrowser browser);

class CompanyEditorWindow : public Window {
 public:
  static constexpr int kWidth = 494;
  static constexpr int kHeight = 150;
  enum Control : int {
    kIdNameLabel = 100,       // Label2
    kIdDirectoryLabel = 101,  // Label1
    kIdName = 102,            // Edit1
    kIdDirectory = 103,       // Edit2
    kIdBrowse = 104,          // Edit2's folder button
    kIdOk = IDOK,             // cxButton1
    kIdCancel = IDCANCEL,     // Btn_Cancel
  };

  CompanyEditorWindow(company::CompanyEditorModel& model, HWND owner);
  void Sync();
  bool PreTranslate(MSG& msg) override;

 protected:
  LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override;

 private:
  company::CompanyEditorModel& model_;
  bool syncing_ = false;
};

class ReportTemplateDialogWindow : public Window {
 public:
  static constexpr int kWidth = 491;
  static constexpr int kHeight = 158;
  enum Control : int {
    kIdGroup = 100,    // cxGroupBox1
    kIdDefault = 101,  // cxRadioButton1
    kIdCustom = 102,   // cxRadioButton2
    kIdFolder = 103,   // Edit1
    kIdBrowse = 104,
    kIdOk = IDOK,
    kIdCancel = IDCANCEL,
  };

  ReportTemplateDialogWindow(company::ReportTemplateDialogModel& model, HWND owner);
  void Sync();
  bool PreTranslate(MSG& msg) override;

 protected:
  LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override;

 private:
  company::ReportTemplateDialogModel& model_;
  bool syncing_ = false;
};

}  // namespace gui::win32
