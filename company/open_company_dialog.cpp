/*
 * Runs the Open Company dialog. ChooseCompany first tries to select the remembered company on its
 * own; otherwise FormShow loads the list, the view runs the dialog and forwards events, and
 * FormClose writes back what changed. A choice is stored in config::Settings(), where the caller
 * reads it. The Edit and Report Template actions run their sub-dialog models in place and copy an
 * OK result into the current slot, setting list_modified. Loading enters the start-up directory,
 * so the current directory is saved first and restored at the end.
 */
#include "company/open_company_dialog.h"

#include "company/company_texts.h"
#include "config/color_scheme.h"
#include "config/configuration.h"
#include "config/environment.h"
#include "config/settings.h"
#include "dialogs/dialogs.h"
#include "platform/env.h"
#include "util/text.h"

namespace company {
namespace {

std::string CurrentDirectory() {
  std::string dir;
  config::CurrentEnv()->GetCurrentDirectory(&dir);
  return dir;
}

// Error code 0 shows nothing.
void ReportSaveError(int err, const std::string& path) {
  if (err != platform::kErrNone) dialogs::ShowError(Thai(text::kCannotSaveFile) + path);
}

void SaveSettingsReporting() {
  ReportSaveError(config::SaveCompanySettings(), config::ConfigFilePath());
}

}  // namespace

OpenCompanyDialogModel::OpenCompanyDialogModel(OpenCompanyView* view) : view_(view) {
  always_show_ = false;
  grid_.just_created = false;
  grid_.list_modified = false;
}

// The directory is restored after the auto-select attempt because loading changed it. If FormShow
// already ended with a result (missing or unreadable list), the view is not run. A view that
// returns without a result, or no view at all, counts as Cancel. FormClose runs in every case.
bool OpenCompanyDialogModel::ChooseCompany() {
  platform::Env* env = config::CurrentEnv();
  const std::string before = CurrentDirectory();
  bool chosen = TryAutoSelect();
  env->SetCurrentDirectory(before);
  if (!chosen) {
    FormShow();
    if (result_ == ModalResult::kNone && view_ != nullptr) view_->RunOpenCompanyDialog(*this);
    if (result_ == ModalResult::kNone) result_ = ModalResult::kCancel;
    FormClose();
    chosen = result_ == ModalResult::kOk;
  }
  env->SetCurrentDirectory(before);
  return chosen && !config::Settings().selected_data_dir.empty();
}

// Each condition falls through to the dialog. An unreadable list returns quietly; FormShow loads
// it again and reports the error. A ticked box implies a remembered slot, and LoadAndStoreToGrid
// made that slot current, so Current() is the remembered company.
bool OpenCompanyDialogModel::TryAutoSelect() {
  if (!EnsureCompanyList(&grid_)) return false;
  if (LoadAndStoreToGrid(&grid_) != platform::kErrNone) return false;  // FormShow reports it
  if (grid_.count_set_up_entries == 0) return false;
  if (always_show_) return false;
  if (!grid_.auto_select_checked) return false;
  const CompanyEntry& entry = grid_.Current();
  if (!CheckDataDirectory(entry.data_dir)) return false;
  config::ConfigSettings& s = config::Settings();
  s.selected_data_dir = entry.data_dir;
  s.selected_company_name = entry.name;
  s.selected_template_dir = entry.template_dir;
  return true;
}

bool OpenCompanyDialogModel::CheckDataDirectory(const std::string& dir) {
  if (view_ != nullptr) view_->SetBusyCursor(true);
  const bool exists = config::CurrentEnv()->DirectoryExists(dir);
  if (!exists) dialogs::ShowError(Thai(text::kDirectoryMissing));
  if (view_ != nullptr) view_->SetBusyCursor(false);
  return exists;
}

// The directory is recorded before EnsureCompanyList enters the start-up directory, so FormClose
// can restore it. When no entry is set up or the file was just created, the editor opens on row 1
// before the view shows.
void OpenCompanyDialogModel::FormShow() {
  column_widths_[2] = 0;
  directory_at_show_ = CurrentDirectory();
  shown_ = true;
  grid_.list_modified = false;
  if (!EnsureCompanyList(&grid_)) {
    dialogs::ShowError(Thai(text::kListMissing));
    result_ = ModalResult::kCancel;
    return;
  }
  if (LoadAndStoreToGrid(&grid_) != platform::kErrNone) {
    // Taken as empty, the list would be saved over the user's companies on closing.
    list_unreadable_ = true;
    dialogs::ShowError(Thai(text::kCannotReadFile) +
                       platform::JoinPath(config::StartupDirectory(), kCompanyListFile));
    result_ = ModalResult::kCancel;
    return;
  }
  if (grid_.count_set_up_entries == 0 || grid_.just_created) {
    grid_.MakeCurrent(1);
    Btn_EditClick();
    grid_.just_created = false;
  }
  UpdateSelectEnabled();
  const int col = config::Settings().open_company_col_position;
  if (col != 0) column_widths_[0] = col;
}

// The list is written only when it was modified, and the settings only when the column width
// changed. The directory is restored only when FormShow ran.
void OpenCompanyDialogModel::FormClose() {
  config::ConfigSettings& s = config::Settings();
  if (list_unreadable_) {
    // Nothing was shown or changed: no file is written.
    if (shown_) config::CurrentEnv()->SetCurrentDirectory(directory_at_show_);
    return;
  }
  if (grid_.list_modified) {
    ReportSaveError(SaveCompanyList(grid_),
                    platform::JoinPath(config::StartupDirectory(), kCompanyListFile));
  }
  if (column_widths_[0] != s.open_company_col_position) {
    s.open_company_col_position = column_widths_[0];
    SaveSettingsReporting();
  }
  if (shown_) config::CurrentEnv()->SetCurrentDirectory(directory_at_show_);
}

void OpenCompanyDialogModel::UpdateSelectEnabled() { select_enabled_ = grid_.Current().IsSetUp(); }

// For a row that is not set up, the editor is offered but nothing is chosen even after OK; the
// user must select again. The comparison ignores ASCII case, so the settings file is rewritten
// only when something differs.
void OpenCompanyDialogModel::Btn_SelectClick() {
  const CompanyEntry entry = grid_.Current();
  if (entry.data_dir.empty()) {
    if (dialogs::AskYesNo(Thai(text::kNotSetUpCreate))) Btn_EditClick();
    return;
  }
  if (!CheckDataDirectory(entry.data_dir)) return;
  if (view_ != nullptr) view_->SetBusyCursor(true);
  config::ConfigSettings& s = config::Settings();
  const bool changed =
      util::UpperCaseAscii(s.open_company_dir) != util::UpperCaseAscii(entry.data_dir) ||
      util::UpperCaseAscii(s.open_company_company) != util::UpperCaseAscii(entry.name) ||
      column_widths_[0] != s.open_company_col_position ||
      grid_.auto_select_checked != s.open_company_select;
  s.open_company_select = grid_.auto_select_checked;
  s.open_company_dir = entry.data_dir;
  s.open_company_company = entry.name;
  s.open_company_col_position = column_widths_[0];
  s.selected_data_dir = entry.data_dir;
  s.selected_company_name = entry.name;
  s.selected_template_dir = entry.template_dir;
  if (changed) SaveSettingsReporting();
  // Selecting a row other than the remembered one sets list_modified, so FormClose rewrites the
  // list.
  if (grid_.current_row != grid_.remembered_slot) grid_.list_modified = true;
  if (view_ != nullptr) view_->SetBusyCursor(false);
  result_ = ModalResult::kOk;
}

// The proposal is the entry's own directory. Otherwise it is the current directory (the start-up
// directory after loading), plus "\DATAFILE" when no company or only the demo is set up. Example:
// start-up C:\APP with an empty list gives C:\APP\DATAFILE. OK copies the name and directory only;
// the template folder is kept.
void OpenCompanyDialogModel::Btn_EditClick() {
  grid_enabled_ = false;
  CompanyEditorModel editor;
  grid_enabled_ = true;
  CompanyEntry& entry = grid_.Current();
  editor.SetName(entry.name);
  std::string proposal = entry.data_dir;
  if (proposal.empty()) {
    proposal = CurrentDirectory();
    if (IsNoCompanyOrDemoOnly(grid_)) proposal += kDefaultDataDirSuffix;
  }
  editor.SetDirectory(proposal);
  editor.FormShow();
  if (editor.result() == ModalResult::kNone && view_ != nullptr) view_->RunCompanyEditor(editor);
  if (editor.result() == ModalResult::kOk) {
    entry.name = editor.name();
    entry.data_dir = editor.directory();
    grid_.list_modified = true;
  }
  UpdateSelectEnabled();
}

void OpenCompanyDialogModel::Btn_ExitClick() { result_ = ModalResult::kCancel; }

void OpenCompanyDialogModel::N3Click() {
  InsertSlot(&grid_);
  UpdateSelectEnabled();
}

// An empty row is deleted without a question; this matches the caption without "..." in the popup
// menu.
void OpenCompanyDialogModel::N2Click() {
  if (grid_.Current().IsEmpty() || dialogs::AskYesNo(Thai(text::kAskDelete))) DeleteSlot(&grid_);
  UpdateSelectEnabled();
}

void OpenCompanyDialogModel::N1Click() {
  MoveSlotUp(&grid_);
  UpdateSelectEnabled();
}

void OpenCompanyDialogModel::N7Click() {
  MoveSlotDown(&grid_);
  UpdateSelectEnabled();
}

// Without a view the result stays kNone and nothing changes. On OK, the default option stores an
// empty template folder, meaning start-up directory + "\Template".
void OpenCompanyDialogModel::ReportTemplate1Click() {
  ReportTemplateDialogModel dialog;
  CompanyEntry& entry = grid_.Current();
  dialog.Fill(entry.template_dir, config::StartupDirectory() + kDefaultTemplateSuffix);
  dialog.FormShow();
  if (view_ != nullptr) view_->RunReportTemplateDialog(dialog);
  if (dialog.result() == ModalResult::kOk) {
    entry.template_dir = dialog.custom_ticked() ? dialog.folder() : std::string();
    grid_.list_modified = true;
  }
}

// Sets list_modified, so FormClose rewrites the list. The option itself reaches the settings only
// through Btn_SelectClick.
void OpenCompanyDialogModel::cxCheckBox1Click(bool checked) {
  grid_.auto_select_checked = checked;
  grid_.list_modified = true;
}

void OpenCompanyDialogModel::FormKeyPress(DialogKey key) {
  if (key == DialogKey::kEscape) Btn_ExitClick();
}

// The menu state is computed first so that F9 follows the same rule as the menu item: templates
// only for set-up rows. Enter needs Select enabled, while F10 always calls Btn_SelectClick, which
// offers the editor for a row that is not set up.
void OpenCompanyDialogModel::KeyDown(DialogKey key) {
  const PopupMenuState menu = PopupMenu1Popup();
  switch (key) {
    case DialogKey::kEnter:
      if (select_enabled_) Btn_SelectClick();
      break;
    case DialogKey::kF10:
      Btn_SelectClick();
      break;
    case DialogKey::kF5:
      Btn_EditClick();
      break;
    case DialogKey::kInsert:
      N3Click();
      break;
    case DialogKey::kDelete:
      N2Click();
      break;
    case DialogKey::kF7:
      N1Click();
      break;
    case DialogKey::kF8:
      N7Click();
      break;
    case DialogKey::kF9:
      if (menu.report_template.enabled) ReportTemplate1Click();
      break;
    case DialogKey::kEscape:
      Btn_ExitClick();
      break;
  }
}

void OpenCompanyDialogModel::Grid1RowChanging(int new_row) {
  if (new_row < 1 || new_row > kSlotCount) return;
  grid_.MakeCurrent(new_row);
  UpdateSelectEnabled();
}

// Row 0 is the heading row, so a double click there does nothing.
void OpenCompanyDialogModel::Grid1DblClickCell(int row) {
  if (row != 0) Btn_SelectClick();
}

// Only columns 0 and 1 take widths from the view; column 2 is kept at 0 by FormShow. A negative
// width is refused.
bool OpenCompanyDialogModel::Grid1ColumnSize(int column, int width) {
  if (column < 0 || column > 1 || width < 0) return false;
  column_widths_[static_cast<size_t>(column)] = width;
  return true;
}

void OpenCompanyDialogModel::SetVisibleRows(int rows) { grid_.visible_rows = rows < 1 ? 1 : rows; }

// The report-template item's third value is true only for a row with its own template folder. That
// caption is plain ASCII, which code page 874 keeps unchanged, so it is not converted.
PopupMenuState OpenCompanyDialogModel::PopupMenu1Popup() const {
  const CompanyEntry& entry = grid_.Current();
  PopupMenuState m;
  m.select = {Thai(text::kMenuSelect), entry.IsSetUp(), false};
  m.edit = {Thai(text::kMenuEdit), true, false};
  m.insert = {Thai(text::kMenuInsert), true, false};
  m.remove = {Thai(entry.IsEmpty() ? text::kMenuDeleteNow : text::kMenuDeleteAsk), true, false};
  m.move_up = {Thai(text::kMenuMoveUp), true, false};
  m.move_down = {Thai(text::kMenuMoveDown), true, false};
  m.report_template = {text::kMenuReportTemplate, entry.IsSetUp(), !entry.template_dir.empty()};
  return m;
}

uint32_t OpenCompanyDialogModel::PrimaryBandColor() {
  return config::Palette(config::Settings().user_color_type).grid;
}

// Slot 0 means no remembered company, so no row is bold then.
bool OpenCompanyDialogModel::IsBold(int row) const {
  return grid_.remembered_slot != 0 && row == grid_.remembered_slot;
}

}  // namespace company
