#include "app/main_window.h"

#include "app/header_check.h"
#include "app/import_run.h"
#include "config/configuration.h"
#include "config/settings.h"
#include "dialogs/dialogs.h"
#include "fileaccess/access.h"
#include "fileaccess/company_files.h"
#include "fileaccess/end_program.h"
#include "isam/isam.h"
#include "platform/env.h"
#include "util/numbers.h"

namespace app {

TForm1::TForm1(MainWindowView* view, CompanyChooser* chooser, platform::Env* env)
    : view_(view), chooser_(chooser), env_(env != nullptr ? env : platform::Env::Default()) {
  previous_handler_ =
      fileaccess::SetEndProgramHandler([this](const fileaccess::EndRequest&) { OnEndRequested(); });
  // A company whose files cannot be opened is not taken automatically at the next start.
  fileaccess::SetDisableAutoSelectHook([] { config::DisableAutoSelect(); });
}

TForm1::~TForm1() {
  if (!closed_ && (files_open_ || engine_started_)) FormClose();
  fileaccess::SetEndProgramHandler(std::move(previous_handler_));
  fileaccess::SetDisableAutoSelectHook({});
}

void TForm1::SetState(MainState state) {
  state_ = state;
  if (view_ != nullptr) view_->StateChanged();
}

void TForm1::OnEndRequested() {
  failed_ = true;
  switch (state_) {
    case MainState::kChoosingCompany:
    case MainState::kOpening:
      // FormCreate sees the request after the call that made it and ends the start-up.
      break;
    case MainState::kImporting:
      // The import loop stops at the row in hand; cxButton1Click closes the window once the
      // loop has let go of the files.
      close_pending_ = true;
      break;
    case MainState::kReadyNoFile:
    case MainState::kReadyToImport:
      if (view_ != nullptr) view_->CloseWindow();
      break;
    case MainState::kClosing:
    case MainState::kEnded:
      break;
  }
}

bool TForm1::EndStartup() {
  failed_ = failed_ || fileaccess::EndRequested();
  if (engine_started_) {
    // The sets opened so far are closed by the engine; the side files are not written back.
    isam::StopEngine();
    engine_started_ = false;
  }
  files_open_ = false;
  closed_ = true;
  SetState(MainState::kEnded);
  return false;
}

bool TForm1::FormCreate() {
  SetState(MainState::kChoosingCompany);
  std::string data_dir;
  if (chooser_ == nullptr || !chooser_->ChooseCompany(&data_dir)) {
    closed_ = true;
    SetState(MainState::kEnded);
    return false;
  }

  SetState(MainState::kOpening);
  config::Settings().selected_data_dir = data_dir;
  if (const int error = env_->SetCurrentDirectory(data_dir); error != 0) {
    failed_ = true;
    dialogs::ShowError(kCannotEnterDirectory + data_dir + " (" + util::IntToText(error) + ")");
    return EndStartup();
  }
  caption_ = data_dir;

  if (!env_->FileExists(kArInfoFileName)) {
    failed_ = true;
    dialogs::ShowError(kArInfoMissingMessage);
    return EndStartup();
  }

  config::LoadConfiguration();

  isam::StartEngine(kEngineMode, kPageBuffers);
  if (!isam::StatusOk()) {
    fileaccess::ReportFileError(isam::StatusCode(), std::string());
    return EndStartup();
  }
  engine_started_ = true;

  fileaccess::SetOpenInSaveMode(false);
  fileaccess::SetFlushAfterWrite(false);

  if (!fileaccess::OpenCompanyFiles() || fileaccess::EndRequested()) return EndStartup();
  files_open_ = true;

  fix_marker_.clear();
  SetState(MainState::kReadyNoFile);
  return true;
}

void TForm1::FormShow() {
  focus_ = FocusTarget::kPathEdit;
  if (view_ != nullptr) view_->StateChanged();
}

bool TForm1::FormKeyDown(Key key, KeyModifiers modifiers) {
  if (key != Key::kF12 || !modifiers.ctrl || !modifiers.alt || modifiers.shift ||
      modifiers.mouse_button) {
    return false;
  }
  if (fix_marker_.empty()) {
    fix_marker_ = kFixMarkerText;
  } else {
    fix_marker_.clear();
  }
  if (view_ != nullptr) view_->StateChanged();
  return true;
}

bool TForm1::Ready() const {
  return state_ == MainState::kReadyNoFile || state_ == MainState::kReadyToImport;
}

void TForm1::UpdateImportEnabled() {
  import_enabled_ = !checked_path_.empty() && !path_edited_ && path_text_ == checked_path_;
  SetState(import_enabled_ ? MainState::kReadyToImport : MainState::kReadyNoFile);
}

namespace {

// The folder part of a file path ("" for a bare name), without a trailing separator except
// for a root ("/", "C:\").
std::string FolderOf(const std::string& path) {
  size_t cut = path.size();
  while (cut > 0 && !platform::IsSeparator(path[cut - 1])) --cut;
  if (cut == 0) return std::string();
  std::string folder = path.substr(0, cut);
  while (folder.size() > 1 && platform::IsSeparator(folder.back()) &&
         folder[folder.size() - 2] != ':' && !platform::IsSeparator(folder[folder.size() - 2])) {
    folder.pop_back();
  }
  return folder;
}

}  // namespace

void TForm1::cxButtonEdit1PropertiesButtonClick() {
  if (!Ready()) return;
  std::string path;
  if (view_ == nullptr || !view_->RunOpenDialog(&path)) return;
  LoadChosenFile(path);
}

bool TForm1::LoadChosenFile(const std::string& path) {
  if (!Ready()) return false;
  table_.Clear();
  return AcceptLoadedFile(path, table_.LoadFromFile(env_, path));
}

bool TForm1::LoadChosenFile(const std::string& path, CsvTable&& loaded) {
  if (!Ready()) return false;
  table_ = std::move(loaded);
  return AcceptLoadedFile(path, {});
}

bool TForm1::AcceptLoadedFile(const std::string& path, const CsvTable::LoadResult& loaded) {
  path_text_ = path;
  path_edited_ = false;
  checked_path_.clear();
  last_load_error_ = loaded.error;
  if (!loaded.ok) {
    // The reader's error, through the general error report. The table no longer holds a
    // checked file, so "Import" is disabled: it would report success having imported nothing.
    focus_ = FocusTarget::kPathEdit;
    UpdateImportEnabled();
    if (view_ != nullptr) view_->ShowGeneralError(loaded.error);
    return false;
  }
  last_csv_folder_ = FolderOf(path);
  const HeaderProblem problem = CheckHeader(table_);
  if (problem == HeaderProblem::kNone) {
    checked_path_ = path_text_;
    focus_ = FocusTarget::kImportButton;
    UpdateImportEnabled();
    return true;
  }
  dialogs::ShowError(HeaderFailureMessage(table_, problem));
  path_text_.clear();
  focus_ = FocusTarget::kPathEdit;
  UpdateImportEnabled();
  return false;
}

void TForm1::Inp_2Edited(const std::string& text) {
  if (!Ready() || text == path_text_) return;
  path_text_ = text;
  focus_ = FocusTarget::kPathEdit;  // the user is typing there
  // Back to the checked path (an undo): the table holds what the field shows again.
  path_edited_ = text != checked_path_;
  UpdateImportEnabled();
}

void TForm1::Inp_2Exit() {
  if (!Ready() || !path_edited_ || path_text_.empty()) return;
  LoadChosenFile(path_text_);
}

bool TForm1::EnterKey(FocusTarget focused) {
  if (!Ready()) return false;
  if (focused == FocusTarget::kExitButton) {
    cxButton2Click();
    return true;
  }
  if (focused == FocusTarget::kPathEdit && path_edited_ && !path_text_.empty()) {
    LoadChosenFile(path_text_);
    return true;
  }
  if (!import_enabled_) return false;
  cxButton1Click();
  return true;
}

void TForm1::cxButton1Click() {
  if (state_ != MainState::kReadyToImport || !import_enabled_ || checked_path_.empty()) return;
  SetState(MainState::kImporting);
  dialogs::ShowWait();
  if (view_ != nullptr) view_->SetBusyCursor(true);
  std::string remembered_dir;
  const bool have_dir = env_->GetCurrentDirectory(&remembered_dir) == 0;

  // Rows done and lock waits go to the wait window; the rows not added are kept for the offer
  // to save them.
  ImportProgress progress(observer_);
  last_import_ = ImportAllRows(table_, ImportTarget{fileaccess::CustomerFile(), &progress});

  if (have_dir) env_->SetCurrentDirectory(remembered_dir);
  dialogs::HideWait();
  if (view_ != nullptr) view_->SetBusyCursor(false);

  if (last_import_.ended || close_pending_) {
    close_pending_ = false;
    SetState(MainState::kReadyToImport);
    if (view_ != nullptr) view_->CloseWindow();
    return;
  }
  if (last_import_.stopped_at_row != 0) {
    SetState(MainState::kReadyToImport);
    if (view_ != nullptr) {
      view_->ShowGeneralError(FloatCellMessage(table_, last_import_.stopped_at_row));
    }
    return;
  }
  dialogs::ShowInformation(CompletionMessage(last_import_));
  if (offer_not_added_) OfferToSaveNotAdded(env_, path_text_, table_, progress.NotAdded());
  SetState(MainState::kReadyToImport);
  if (view_ != nullptr) view_->CloseWindow();
}

void TForm1::cxButton2Click() {
  if (view_ != nullptr) view_->CloseWindow();
}

void TForm1::FormClose() {
  if (closed_) return;
  closed_ = true;
  SetState(MainState::kClosing);
  if (files_open_) {
    fileaccess::CloseCompanyFiles();
    files_open_ = false;
  }
  if (engine_started_) {
    isam::StopEngine();
    engine_started_ = false;
  }
  SetState(MainState::kEnded);
}

}  // namespace app
