// The main window's controller end to end: the real engine, the real company files, the
// recording presenter answering for the user.
#include "app/main_window.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>

#include "app/header_check.h"
#include "app/import_run.h"
#include "config/environment.h"
#include "datafiles/customer_key.h"
#include "dialogs/dialogs.h"
#include "dialogs/recording_presenter.h"
#include "fileaccess/access.h"
#include "fileaccess/end_program.h"
#include "isam/isam.h"
#include "platform/scratch_dir.h"
#include "util/clock.h"
#include "util/numbers.h"

namespace app {
namespace {

namespace fs = std::filesystem;
using Calls = dialogs::RecordingPresenter::CallKind;

// Stands in for the desktop window: it answers the file dialog from a queue, records the general
// errors and counts close requests, and its CloseWindow runs FormClose at once, as a real window's
// close event would.
class TestView : public MainWindowView {
 public:
  // Must be set right after the TForm1 is built, because CloseWindow calls through it.
  TForm1* form = nullptr;
  // Each RunOpenDialog call takes the front answer; an empty string, or an empty queue, means the
  // user cancelled.
  std::deque<std::string> dialog_answers;  // "" cancels
  std::vector<std::string> general_errors;
  int close_requests = 0;

  bool RunOpenDialog(std::string* path) override {
    // A cancelling "" entry is still taken off the queue, so the next click gets the following
    // answer.
    if (dialog_answers.empty() || dialog_answers.front().empty()) {
      if (!dialog_answers.empty()) dialog_answers.pop_front();
      return false;
    }
    *path = dialog_answers.front();
    dialog_answers.pop_front();
    return true;
  }
  // Forwarding to FormClose here makes Exit, or the end of an import, finish the close sequence
  // before the call returns, so a test can check kEnded right away.
  void CloseWindow() override {
    ++close_requests;
    form->FormClose();
  }
  // Reader errors and column-12 stops arrive here; header check failures go through the recording
  // presenter instead.
  void ShowGeneralError(const std::string& text) override { general_errors.push_back(text); }
};

// An empty directory stands for "no company chosen", so ChooseCompany returns false.
class Chooser : public CompanyChooser {
 public:
  explicit Chooser(std::string dir) : dir_(std::move(dir)) {}
  bool ChooseCompany(std::string* data_dir) override {
    if (dir_.empty()) return false;
    *data_dir = dir_;
    return true;
  }

 private:
  std::string dir_;
};

// Keeps every row report of an import in order, so a test can check each row's outcome by its
// index.
class Collect : public ImportObserver {
 public:
  std::vector<RowReport> rows;
  void OnRow(const RowReport& report) override { rows.push_back(report); }
};

// Builds a title row of 20 fields: the code and name titles, then empty fields, except the
// sixteenth (c == 15), which holds kTitleBilling1.
std::string TitleRow() {
  std::string row = std::string(kTitleCode) + "," + std::string(kTitleName);
  for (int c = 2; c < 20; ++c) row += c == 15 ? "," + std::string(kTitleBilling1) : ",";
  return row + "\r\n";
}

// Builds a data row of 20 fields with `v12` in the field at index 12; the stop message counts from
// one, so it reports this as column 13.
std::string Row(const std::string& code, const std::string& name, const std::string& v12 = "") {
  std::string row = code + "," + name;
  for (int c = 2; c < 20; ++c) row += "," + (c == 12 ? v12 : std::string());
  return row + "\r\n";
}

class MainWindowTest : public ::testing::Test {
 protected:
  // The current directory is saved because FormCreate makes the company directory current and
  // FormClose leaves it there; TearDown restores it.
  void SetUp() override {
    ASSERT_EQ(platform::Env::Default()->GetCurrentDirectory(&cwd_), 0);
    root_ = fs::path(scratch_.path());
    company_ = root_ / "company";
    fs::create_directories(company_);
    fs::create_directories(root_ / "startup");
    // An empty ARINFO.DAT is enough to pass the start-up's ARINFO.DAT test.
    std::ofstream(company_ / "ARINFO.DAT", std::ios::binary);
    config::SetCurrentEnv(nullptr);
    config::Environment().startup_directory = (root_ / "startup").string();
    config::Environment().config_file_path = (root_ / "startup" / "QXACC.CFG").string();
    // The engine, the access layer and any pending end request are reset so that no test sees the
    // state of the one before it.
    isam::ResetEngine();
    fileaccess::ResetAccessLayer();
    fileaccess::ClearEndRequest();
    // With today's date fixed, the dates the import stores can be compared with a fixed string.
    util::SetTodayForTest(2025, 3, 1);
  }
  void TearDown() override {
    util::ClearTodayForTest();
    platform::Env::Default()->SetCurrentDirectory(cwd_);
  }

  // The file is written in binary so the CRLF line ends reach the reader exactly as written.
  std::string Csv(const std::string& name, const std::string& bytes) {
    const fs::path path = root_ / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }

  // Reads the customer stored under `code` through a fresh engine run.
  bool ReadCustomer(const std::string& code, datafiles::CustomerRecord* record,
                    std::string* key2 = nullptr) {
    // The engine is started afresh with the program's own start values; every test reads only
    // after the form's close sequence has run.
    isam::ResetEngine();
    isam::StartEngine(kEngineMode, kPageBuffers);
    isam::FileBlock* fb = nullptr;
    isam::OpenDataFile(fb, (company_ / "ARFILE01").string(), false);
    EXPECT_TRUE(isam::StatusOk()) << isam::StatusCode();
    int32_t n = 0;
    // Key 1 is the customer code; on success `n` receives the record's number, which ReadRecord
    // then uses.
    isam::LookupKey(fb, 1, n, code);
    const bool found = isam::StatusOk();
    if (found) isam::ReadRecord(fb, n, record->data());
    // The key-2 lookup must reach the same record number as key 1, which shows that the import
    // also wrote the second index.
    if (found && key2 != nullptr) {
      int32_t n2 = 0;
      isam::LookupKey(fb, 2, n2, datafiles::CustomerKey(*record, 2));
      *key2 = isam::StatusOk() && n2 == n ? "found" : "missing";
    }
    isam::CloseDataFile(fb);
    isam::StopEngine();
    return found;
  }

  platform::ScratchDir scratch_{"impcust-app"};
  std::string cwd_;
  fs::path root_, company_;
  dialogs::RecordingPresenter presenter_;
  // Declared after presenter_, so the recording presenter already exists when it takes over the
  // dialogs for the whole test.
  dialogs::ScopedPresenter scoped_{&presenter_};
};

TEST_F(MainWindowTest, StartUpFileChoiceAndCloseFollowTheStateTable) {
  TestView view;
  Chooser chooser(company_.string());
  TForm1 form(&view, &chooser);
  view.form = &form;
  ASSERT_TRUE(form.FormCreate());
  EXPECT_EQ(form.State(), MainState::kReadyNoFile);
  EXPECT_EQ(form.Caption(), company_.string());
  EXPECT_EQ(form.FixMarker(), "");
  EXPECT_FALSE(form.ImportEnabled());
  form.FormShow();
  EXPECT_EQ(form.Focus(), FocusTarget::kPathEdit);

  // The marker: exactly Ctrl+Alt+F12.
  EXPECT_FALSE(form.FormKeyDown(Key::kF12, {true, true, true, false}));
  EXPECT_FALSE(form.FormKeyDown(Key::kOther, {true, true, false, false}));
  EXPECT_EQ(form.FixMarker(), "");
  // The same chord shows the marker and then, pressed again, hides it.
  EXPECT_TRUE(form.FormKeyDown(Key::kF12, {true, true, false, false}));
  EXPECT_EQ(form.FixMarker(), kFixMarkerText);
  EXPECT_TRUE(form.FormKeyDown(Key::kF12, {true, true, false, false}));
  EXPECT_EQ(form.FixMarker(), "");

  const std::string good = Csv("good.csv", TitleRow() + Row("C1", "a"));
  const std::string bad = Csv("bad.csv", "x,y\r\n");
  // The four clicks below use these answers in order: a good file, a cancel, a file that does not
  // exist, and a file with a bad header.
  view.dialog_answers = {good, "", (root_ / "missing.csv").string(), bad};
  form.cxButtonEdit1PropertiesButtonClick();
  EXPECT_EQ(form.State(), MainState::kReadyToImport);
  EXPECT_TRUE(form.ImportEnabled());
  EXPECT_EQ(form.Focus(), FocusTarget::kImportButton);
  EXPECT_EQ(form.PathText(), good);

  form.cxButtonEdit1PropertiesButtonClick();  // cancelled: nothing changes
  EXPECT_EQ(form.PathText(), good);
  // The count of 2 is the title row plus one data row, so the table also counts the title row.
  EXPECT_EQ(form.Table().RowCount(), 2);

  EXPECT_EQ(form.LastCsvFolder(), root_.string());

  // The file that cannot be opened reaches the general error report and leaves the table empty.
  form.cxButtonEdit1PropertiesButtonClick();  // cannot be opened
  ASSERT_EQ(view.general_errors.size(), 1u);
  EXPECT_EQ(view.general_errors[0], "Cannot open file " + (root_ / "missing.csv").string());
  EXPECT_EQ(form.Table().RowCount(), 0);
  // The table holds nothing to import: Import is off and does nothing, reporting nothing.
  EXPECT_FALSE(form.ImportEnabled());
  EXPECT_EQ(form.State(), MainState::kReadyNoFile);
  // With Import disabled, the click shows no wait box and no message and asks for no close.
  form.cxButton1Click();
  EXPECT_TRUE(presenter_.CallsOf(Calls::kShowWait).empty());
  EXPECT_TRUE(presenter_.CallsOf(Calls::kMessage).empty());
  EXPECT_EQ(view.close_requests, 0);

  // A failed header check comes as a dialog message rather than a general error; it empties the
  // path and puts the focus back on the field.
  form.cxButtonEdit1PropertiesButtonClick();  // fails the header check
  const auto errors = presenter_.CallsOf(Calls::kMessage);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].text, std::string(kCannotLoadFile) + "\nThe first title does not match \"" +
                                std::string(kTitleCode) + "\".");
  EXPECT_FALSE(form.ImportEnabled());
  EXPECT_EQ(form.PathText(), "");
  EXPECT_EQ(form.Focus(), FocusTarget::kPathEdit);
  EXPECT_EQ(form.State(), MainState::kReadyNoFile);

  // The close sequence creates the company's data sets and writes ARINFO.DAT back; here it ends
  // without failure.
  form.cxButton2Click();  // Exit: the close sequence writes the side files back
  EXPECT_EQ(view.close_requests, 1);
  EXPECT_EQ(form.State(), MainState::kEnded);
  EXPECT_EQ(fs::file_size(company_ / "ARINFO.DAT"), 1107u);
  for (const char* set : {"ARFILE01", "ARFILE05", "GLFILE01", "BIFILE01"}) {
    EXPECT_TRUE(fs::exists(company_ / (std::string(set) + ".DAT"))) << set;
  }
  EXPECT_FALSE(form.Failed());
}

// What Import imports is the file the window shows: a typed path takes effect only once it is
// loaded and checked, by Enter in the field or by leaving it.
TEST_F(MainWindowTest, ATypedPathIsLoadedAndCheckedBeforeImportUsesIt) {
  const std::string first = Csv("first.csv", TitleRow() + Row("A1", "a"));
  const std::string second = Csv("second.csv", TitleRow() + Row("B1", "b") + Row("B2", "c"));
  TestView view;
  Chooser chooser(company_.string());
  TForm1 form(&view, &chooser);
  view.form = &form;
  ASSERT_TRUE(form.FormCreate());
  ASSERT_TRUE(form.LoadChosenFile(first));

  // The table still holds first.csv, so once the text shows another path, Import stays off.
  form.Inp_2Edited(second);
  EXPECT_EQ(form.PathText(), second);
  EXPECT_FALSE(form.ImportEnabled());
  EXPECT_EQ(form.State(), MainState::kReadyNoFile);
  EXPECT_EQ(form.Focus(), FocusTarget::kPathEdit);
  form.cxButton1Click();  // ignored: the table still holds the first file
  EXPECT_TRUE(presenter_.CallsOf(Calls::kShowWait).empty());
  // Enter on a disabled Import button does nothing and is not consumed.
  EXPECT_FALSE(form.EnterKey(FocusTarget::kImportButton));

  // The text matches the checked path again, so Import comes back on without reading the file
  // again.
  form.Inp_2Edited(first);  // typed back: the table holds what is shown again
  EXPECT_TRUE(form.ImportEnabled());
  form.Inp_2Edited(second);

  // Enter in the field loads and checks, and imports nothing yet.
  EXPECT_TRUE(form.EnterKey(FocusTarget::kPathEdit));
  EXPECT_TRUE(form.ImportEnabled());
  EXPECT_EQ(form.Focus(), FocusTarget::kImportButton);
  EXPECT_EQ(form.Table().RowCount(), 3);
  EXPECT_TRUE(presenter_.CallsOf(Calls::kShowWait).empty());

  // The second Enter, in the field with the checked path, is the default button.
  EXPECT_TRUE(form.EnterKey(FocusTarget::kPathEdit));
  EXPECT_EQ(form.State(), MainState::kEnded);
  const auto messages = presenter_.CallsOf(Calls::kMessage);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].text, CompletionMessage(form.LastImport()));
  EXPECT_EQ(form.LastImport().added, 2);
  datafiles::CustomerRecord record;
  EXPECT_TRUE(ReadCustomer("B1", &record));
  EXPECT_TRUE(ReadCustomer("B2", &record));
  // A1 was in the file that was checked first but never imported.
  EXPECT_FALSE(ReadCustomer("A1", &record));
}

TEST_F(MainWindowTest, LeavingThePathFieldLoadsAChangedPathOnce) {
  const std::string first = Csv("first.csv", TitleRow() + Row("A1", "a"));
  const std::string second = Csv("second.csv", TitleRow() + Row("B1", "b") + Row("B2", "c"));
  const std::string missing = (root_ / "missing.csv").string();
  TestView view;
  Chooser chooser(company_.string());
  TForm1 form(&view, &chooser);
  view.form = &form;
  ASSERT_TRUE(form.FormCreate());
  form.FormShow();

  // With no edit since the last load, leaving the field reads nothing.
  form.Inp_2Exit();  // nothing typed: nothing loaded
  EXPECT_TRUE(view.general_errors.empty());
  // With nothing loaded and no edit, Enter in the field has nothing to do, and neither does Enter
  // with no control focused.
  EXPECT_FALSE(form.EnterKey(FocusTarget::kPathEdit));
  EXPECT_FALSE(form.EnterKey(FocusTarget::kNone));

  ASSERT_TRUE(form.LoadChosenFile(first));
  form.Inp_2Edited(second);
  form.Inp_2Exit();
  EXPECT_TRUE(form.ImportEnabled());
  EXPECT_EQ(form.Table().RowCount(), 3);
  // Left again unchanged: not read again (the file is gone and no error is shown).
  fs::remove(second);
  form.Inp_2Exit();
  EXPECT_TRUE(view.general_errors.empty());
  EXPECT_TRUE(form.ImportEnabled());

  // A path that cannot be opened: its error once, Import off, the path kept for correcting.
  form.Inp_2Edited(missing);
  form.Inp_2Exit();
  // The second exit finds no edit since the failed load, so the error appears only once.
  form.Inp_2Exit();
  ASSERT_EQ(view.general_errors.size(), 1u);
  EXPECT_EQ(view.general_errors[0], "Cannot open file " + missing);
  EXPECT_EQ(form.PathText(), missing);
  EXPECT_FALSE(form.ImportEnabled());
  EXPECT_FALSE(form.EnterKey(FocusTarget::kPathEdit));
  // The missing file was never read, so the dialog folder stays where the last file was read.
  EXPECT_EQ(form.LastCsvFolder(), root_.string());  // the folder of the last file read

  // Emptied: nothing to load, nothing to import.
  form.Inp_2Edited("");
  form.Inp_2Exit();
  EXPECT_EQ(view.general_errors.size(), 1u);
  EXPECT_FALSE(form.ImportEnabled());

  // Enter on Exit exits.
  EXPECT_TRUE(form.EnterKey(FocusTarget::kExitButton));
  EXPECT_EQ(view.close_requests, 1);
  EXPECT_EQ(form.State(), MainState::kEnded);
  EXPECT_TRUE(presenter_.CallsOf(Calls::kShowWait).empty());
  // After the close, edits and Enter have no effect.
  form.Inp_2Edited(first);  // after the close nothing reacts
  EXPECT_FALSE(form.EnterKey(FocusTarget::kPathEdit));
}

TEST_F(MainWindowTest, WithoutArInfoTheStartUpEndsBeforeAnythingIsCreated) {
  fs::remove(company_ / "ARINFO.DAT");
  TestView view;
  Chooser chooser(company_.string());
  TForm1 form(&view, &chooser);
  view.form = &form;
  EXPECT_FALSE(form.FormCreate());
  EXPECT_TRUE(form.Failed());
  EXPECT_EQ(form.State(), MainState::kEnded);
  const auto messages = presenter_.CallsOf(Calls::kMessage);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].text, kArInfoMissingMessage);
  // The start-up ends before it creates anything in the company directory.
  EXPECT_TRUE(fs::is_empty(company_));

  // Choosing no company ends the program, but not as a failure.
  Chooser none("");
  TForm1 quiet(&view, &none);
  EXPECT_FALSE(quiet.FormCreate());
  EXPECT_FALSE(quiet.Failed());
}

TEST_F(MainWindowTest, ImportStoresNewCustomersAndClosesTheWindow) {
  // The name is 83 bytes long: the stored name keeps bytes 0 to 49, the overflow field keeps bytes
  // 50 to 69, and the rest is not stored.
  const std::string long_name =
      std::string(48, 'N') + "\xE0\xA8\xC3\xD4\xAD" + std::string(30, 'x');
  // "c1" is stored as "C1", so the "C1" row that follows already exists, as does the second "C2":
  // 2 rows added and 2 skipped.
  const std::string csv =
      Csv("in.csv", TitleRow() + Row("c1", "\xE0\xA8\xC3\xD4\xAD a") + Row("C1", "upper twin") +
                        Row("C2", long_name) + Row("C2", "again"));
  TestView view;
  Chooser chooser(company_.string());
  TForm1 form(&view, &chooser);
  view.form = &form;
  Collect collect;
  form.SetImportObserver(&collect);
  ASSERT_TRUE(form.FormCreate());
  ASSERT_TRUE(form.LoadChosenFile(csv));
  // The only question of this import is the offer to save the rows not added; the queued No
  // answers it.
  presenter_.QueueAnswer(false);  // the two rows not added are not saved
  form.cxButton1Click();

  EXPECT_EQ(form.State(), MainState::kEnded);
  EXPECT_EQ(view.close_requests, 1);
  const auto messages = presenter_.CallsOf(Calls::kMessage);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].text, CompletionMessage(form.LastImport()));
  EXPECT_EQ(form.LastImport().added, 2);
  EXPECT_EQ(form.LastImport().skipped_exists, 2);
  EXPECT_EQ(presenter_.CallsOf(Calls::kQuestion).size(), 1u);
  EXPECT_EQ(presenter_.PendingAnswers(), 0u);
  // The wait box is shown once for the import and hidden once.
  EXPECT_EQ(presenter_.CallsOf(Calls::kShowWait).size(), 1u);
  EXPECT_EQ(presenter_.CallsOf(Calls::kHideWait).size(), 1u);
  ASSERT_EQ(collect.rows.size(), 4u);
  EXPECT_EQ(collect.rows[0].outcome, RowOutcome::kAdded);
  EXPECT_EQ(collect.rows[1].outcome, RowOutcome::kSkippedExists);  // "C1" is what c1 became
  EXPECT_EQ(collect.rows[2].outcome, RowOutcome::kAdded);
  EXPECT_EQ(collect.rows[3].outcome, RowOutcome::kSkippedExists);

  datafiles::CustomerRecord record;
  std::string key2;
  ASSERT_TRUE(ReadCustomer("C2", &record, &key2));
  EXPECT_EQ(key2, "found");
  EXPECT_EQ(record.Name(), long_name.substr(0, 50));
  EXPECT_EQ(record.Get(datafiles::kNameOverflow), long_name.substr(50, 20));
  EXPECT_EQ(record.Get(datafiles::kDate10), "680301");
  EXPECT_FALSE(ReadCustomer("c1", &record));
  ASSERT_TRUE(ReadCustomer("C1", &record, &key2));
  EXPECT_EQ(key2, "found");
}

TEST_F(MainWindowTest, AnUnreadableColumnTwelveStopsAndKeepsTheWindowOpen) {
  // "1.5" in column 12 is read as a number; "12 ", with its trailing space, is not, so the import
  // stops at row 2.
  const std::string csv =
      Csv("in.csv", TitleRow() + Row("A1", "a", "1.5") + Row("A2", "b", "12 ") + Row("A3", "c"));
  TestView view;
  Chooser chooser(company_.string());
  TForm1 form(&view, &chooser);
  view.form = &form;
  Collect collect;
  form.SetImportObserver(&collect);
  ASSERT_TRUE(form.FormCreate());
  ASSERT_TRUE(form.LoadChosenFile(csv));
  // A second press meets A1 already stored, skips it, and stops again at the same row, with the
  // window still open and Import still enabled.
  for (int press = 0; press < 2; ++press) {
    collect.rows.clear();
    form.cxButton1Click();
    EXPECT_EQ(form.State(), MainState::kReadyToImport);
    EXPECT_TRUE(form.ImportEnabled());
    ASSERT_EQ(view.general_errors.size(), static_cast<size_t>(press + 1));
    EXPECT_EQ(view.general_errors.back(), std::string(util::kCellNotFloatMessage) +
                                              "\nRow 2 (line 3 of the file), column 13: \"12 \"");
    EXPECT_EQ(form.LastImport().stopped_at_row, 2);
    ASSERT_EQ(collect.rows.size(), 3u);
    EXPECT_EQ(collect.rows[0].outcome,
              press == 0 ? RowOutcome::kAdded : RowOutcome::kSkippedExists);
    EXPECT_EQ(collect.rows[1].outcome, RowOutcome::kStopped);
    // Rows after the stop are reported as not reached and are not stored.
    EXPECT_EQ(collect.rows[2].outcome, RowOutcome::kNotReached);
  }
  EXPECT_EQ(view.close_requests, 0);
  EXPECT_FALSE(dialogs::WaitShown());
  EXPECT_TRUE(presenter_.CallsOf(Calls::kMessage).empty());  // no completion message
  // The window stayed open after the stop, so the close sequence is run here before ReadCustomer
  // starts its own engine.
  form.FormClose();
  datafiles::CustomerRecord record;
  EXPECT_TRUE(ReadCustomer("A1", &record));
  EXPECT_FALSE(ReadCustomer("A2", &record));
  EXPECT_FALSE(ReadCustomer("A3", &record));
}

}  // namespace
}  // namespace app
