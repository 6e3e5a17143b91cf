// What the technician sees of an import: the wait window's progress and lock waits, the
// completion message, the stop message, the rows not added; and UTF-8 files imported as the
// code page 874 file they stand for.
#include "app/import_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "app/header_check.h"
#include "app/lock_wait_env.h"
#include "app/main_window.h"
#include "config/environment.h"
#include "dialogs/dialogs.h"
#include "dialogs/recording_presenter.h"
#include "fileaccess/access.h"
#include "fileaccess/end_program.h"
#include "isam/isam.h"
#include "platform/cp874.h"
#include "platform/scratch_dir.h"
#include "util/clock.h"
#include "util/numbers.h"

namespace app {
namespace {

namespace fs = std::filesystem;
using Calls = dialogs::RecordingPresenter::CallKind;

// Reads the whole file in binary mode, so CRLF row ends and code page 874 bytes come back
// unchanged; a file that cannot be opened gives an empty string.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
// Binary mode keeps the "\r\n" row ends exactly as given, and any existing file is truncated
// first.
void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Every file below `dir` with its bytes.
std::map<std::string, std::string> Snapshot(const fs::path& dir) {
  std::map<std::string, std::string> out;
  // Keys are paths relative to `dir`, so two company folders with the same files give equal maps;
  // a folder gets the "<dir>" marker, so an empty folder still counts in the map's size.
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    out[e.path().lexically_relative(dir).string()] =
        e.is_regular_file() ? ReadFile(e.path()) : std::string("<dir>");
  }
  return out;
}

// Builds a 20-field title row: the code title in field 0, the name title in field 1,
// kTitleBilling1 in field 15 and the rest empty. The text for field c follows the c-th delimiter,
// so the loop from 2 to 19 adds 18 delimiters, and the row ends in CRLF.
std::string TitleRow(char delimiter = ',') {
  std::string row = std::string(kTitleCode) + delimiter + std::string(kTitleName);
  for (int c = 2; c < 20; ++c) {
    row += delimiter;
    if (c == 15) row += kTitleBilling1;
  }
  return row + "\r\n";
}

// Builds a data row with the same 20 fields, with `v12` in field 12, which messages number as
// column 13; an empty `v12` leaves that cell blank.
std::string Row(const std::string& code, const std::string& name, const std::string& v12 = "",
                char delimiter = ',') {
  std::string row = code + delimiter + name;
  for (int c = 2; c < 20; ++c) row += delimiter + (c == 12 ? v12 : std::string());
  return row + "\r\n";
}

// Joins the lines with "\n" and adds no trailing newline, matching the messages it is compared
// with.
std::string Lines(std::initializer_list<std::string> lines) {
  std::string out;
  for (const std::string& l : lines) out += (out.empty() ? "" : "\n") + l;
  return out;
}

// Formats a count line, e.g. Count(kAddedLabel, 7) is the label, then ": 7", then kRowsUnit.
std::string Count(const char* label, int n) {
  return label + (": " + std::to_string(n)) + kRowsUnit;
}

// A manual clock in microseconds.
struct FakeClock {
  // Tests set it to a time in milliseconds times 1000.
  uint64_t now = 0;
  // The function captures `this`, so the clock must outlive whatever holds the function.
  std::function<uint64_t()> Function() {
    return [this] { return now; };
  }
};

class PresenterTest : public ::testing::Test {
 protected:
  // Records every dialog call and answers questions from the queued answers.
  dialogs::RecordingPresenter presenter_;
  // Declared after presenter_, so it is built after it and destroyed before the presenter it
  // points to.
  dialogs::ScopedPresenter scoped_{&presenter_};
};

using ImportProgressTest = PresenterTest;

// Traces the 100 ms throttle: rows at 50 and 99 ms show nothing, and the row at 100 ms shows 3/5,
// counting the row not added. Waits at 200, 1250 and 2260 ms report whole seconds counted from the
// first wait at 150 ms (50 ms → 0, 1100 ms → 1, 2110 ms → 2). The row at 2300 ms, 40 ms after the
// last update, shows nothing.
TEST_F(ImportProgressTest, UpdatesTheWaitWindowAtMostEveryHundredMilliseconds) {
  FakeClock clock;
  ImportProgress progress(nullptr, clock.Function());
  // Updates are recorded only while the wait window is shown.
  dialogs::ShowWait();
  RowReport added;
  added.outcome = RowOutcome::kAdded;
  RowReport exists;
  exists.outcome = RowOutcome::kSkippedExists;
  const std::string waiting = kLockWaitText;
  const struct {
    uint64_t at_ms;
    char event;         // s: start, r: a row added, x: a row not added, w: a lock-wait pause
    const char* shown;  // the update expected then, "" for none
  } steps[] = {
      {0, 's', "0/5"},
      {50, 'r', ""},
      {99, 'x', ""},
      {100, 'r', "3/5"},
      {150, 'w', ""},
      {200, 'w', "3/5 waited 0"},
      {1250, 'w', "3/5 waited 1"},
      {2260, 'w', "3/5 waited 2"},
      {2300, 'r', ""},
      {2400, 'r', "5/5"},
  };
  // Number of updates expected so far; each step adds either none or exactly one.
  size_t seen = 0;
  for (const auto& step : steps) {
    clock.now = step.at_ms * 1000;
    switch (step.event) {
      case 's':
        progress.OnImportStart(5);
        break;
      case 'r':
        progress.OnRow(added);
        break;
      case 'x':
        progress.OnRow(exists);
        break;
      case 'w':
        progress.OnLockWait();
        break;
    }
    const auto& updates = presenter_.wait_updates();
    if (std::string(step.shown).empty()) {
      EXPECT_EQ(updates.size(), seen) << "at " << step.at_ms << " ms";
      continue;
    }
    ASSERT_EQ(updates.size(), seen + 1) << "at " << step.at_ms << " ms";
    ++seen;
    int done = 0, total = 0, waited = -1;
    // A step without " waited" leaves `waited` at -1, so no wait line is expected.
    std::sscanf(step.shown, "%d/%d waited %d", &done, &total, &waited);
    std::string expected = ImportProgress::ProgressText(done, total);
    if (waited >= 0) expected += "\n" + waiting + std::to_string(waited) + kSecondsUnit;
    EXPECT_EQ(updates.back(), expected) << "at " << step.at_ms << " ms";
  }
  EXPECT_EQ(ImportProgress::ProgressText(3, 5),
            std::string(kProgressDone) + "3" + kProgressOf + "5" + kRowsUnit);
  // Only the row not added is kept; added rows are not.
  ASSERT_EQ(progress.NotAdded().size(), 1u);
  EXPECT_EQ(progress.NotAdded()[0].outcome, RowOutcome::kSkippedExists);
  dialogs::HideWait();
}

TEST_F(ImportProgressTest, LearnsOfLockWaitsThroughTheEngineEnvInSlices) {
  LockWaitEnv env(platform::Env::Default());
  int pauses = 0;
  SetLockWaitWatcher([&] { ++pauses; });
  // Even a zero pause tells the watcher once.
  env.SleepMs(0);
  EXPECT_EQ(pauses, 1);
  env.SleepMs(120);  // 50 + 50 + 20
  EXPECT_EQ(pauses, 4);
  // The watcher captures the local `pauses` by reference, so it must be removed before the test
  // returns.
  SetLockWaitWatcher({});

  // An ImportProgress watches for its lifetime, and only then.
  FakeClock clock;
  dialogs::ShowWait();
  {
    // The progress watches lock waits only while it exists; its destructor must withdraw the
    // watcher.
    ImportProgress progress(nullptr, clock.Function());
    progress.OnImportStart(1);
    clock.now = 3'500'000;
    env.SleepMs(0);
    // Two updates: the start, then the wait line, shown because 3.5 s is well past the throttle.
    ASSERT_EQ(presenter_.wait_updates().size(), 2u);
    EXPECT_NE(presenter_.wait_updates().back().find(kLockWaitText), std::string::npos);
  }
  clock.now = 10'000'000;
  env.SleepMs(0);
  // The progress is gone, so this pause adds nothing.
  EXPECT_EQ(presenter_.wait_updates().size(), 2u);
  dialogs::HideWait();
  // Without the wait window nothing is shown.
  ImportProgress quiet(nullptr, clock.Function());
  quiet.OnImportStart(3);
  // After HideWait, even the start adds no update.
  EXPECT_EQ(presenter_.wait_updates().size(), 2u);
}

// The outcomes add up to the rows: 7 + 4 + 2 + 1 + 2 = 16.
TEST(CompletionMessage, KeepsTheFirstLineAndCountsEveryOutcome) {
  ImportSummary s;
  s.rows = 16;
  s.added = 7;
  s.skipped_exists = 4;
  s.skipped_empty_code = 2;
  s.skipped_long_code = 1;
  s.refused = 2;
  const std::string base =
      Lines({kCompletedMessage, Count(kAddedLabel, 7), Count(kExistsLabel, 4),
             Count(kEmptyCodeLabel, 2), Count(kLongCodeLabel, 1), Count(kRefusedLabel, 2)});
  EXPECT_EQ(CompletionMessage(s), base);
  s.refused_no_cp874 = 3;
  // The code page 874 line appears only when its count is nonzero, while the refused line is
  // always there.
  EXPECT_EQ(CompletionMessage(s), base + "\n" + Count(kNoCp874Label, 3));
  // sizeof counts the array's terminating null, so the prefix taken is the first line plus the
  // newline after it, even for an empty summary.
  EXPECT_EQ(CompletionMessage(ImportSummary{}).substr(0, sizeof kCompletedMessage),
            std::string(kCompletedMessage) + "\n");
}

TEST(FloatCellMessage, NamesTheRowTheColumnAndTheCellsText) {
  const struct {
    std::string csv;
    int row;
    std::string second_line;
  } cases[] = {
      {TitleRow() + Row("A1", "a", "12 "), 1, "Row 1 (line 2 of the file), column 13: \"12 \""},
      // A quoted name that runs over a line end moves the next rows down the file.
      {TitleRow() + Row("A1", "\"two\r\nlines\"") + Row("A2", "b", "\"1,234.50\""), 2,
       "Row 2 (line 4 of the file), column 13: \"1,234.50\""},
      {TitleRow() + Row("A1", "a", "\"tab\there\v\"" + std::string(60, 'x')), 1,
       "Row 1 (line 2 of the file), column 13: \"tab here  " + std::string(30, 'x') + "...\""},
  };
  for (const auto& c : cases) {
    CsvTable t;
    ASSERT_TRUE(t.LoadFromBytes(c.csv).ok);
    EXPECT_EQ(FloatCellMessage(t, c.row),
              std::string(util::kCellNotFloatMessage) + "\n" + c.second_line);
  }
}

// Only the extension of the last path part is dropped (once, for "a.b.csv"). A dot in a folder
// name is left alone, and backslash paths work too.
TEST(NotAddedFileName, SitsBesideTheCsvWithoutItsExtension) {
  const struct {
    const char* csv;
    const char* name;
  } cases[] = {
      {"C:\\data\\customers.csv", "C:\\data\\customers-not-added.csv"},
      {"/home/t/list.txt", "/home/t/list-not-added.csv"},
      {"/home/t.v2/list", "/home/t.v2/list-not-added.csv"},
      {"list", "list-not-added.csv"},
      {"a.b.csv", "a.b-not-added.csv"},
  };
  for (const auto& c : cases) EXPECT_EQ(NotAddedFileName(c.csv), c.name) << c.csv;
}

TEST(NotAddedFileContent, KeepsTheInputsBytesMarkAndDelimiter) {
  const std::string bom(kUtf8ByteOrderMark);
  // Five code page 874 bytes, in their UTF-8 form.
  const std::string thai = platform::Cp874ToUtf8("\xE0\xA8\xC3\xD4\xAD");
  const std::string body = platform::Cp874ToUtf8(TitleRow(';')) + "C1;" + thai +
                           ";\"q;uoted\"\r\n" + Row("C2", "new", "", ';');
  CsvTable t;
  ASSERT_TRUE(t.LoadFromBytes(bom + body).ok);
  std::vector<RowReport> rows(2);
  rows[0].row = 1;
  rows[0].outcome = RowOutcome::kSkippedExists;
  rows[1].row = 2;
  // Added rows are left out of the file.
  rows[1].outcome = RowOutcome::kAdded;  // never written
  const std::string title = platform::Cp874ToUtf8(TitleRow(';'));
  // The title row loses its CRLF and gains ";reason". The C1 row's three fields are padded with 17
  // delimiters to 20 fields, and one more delimiter leads to the reason, giving 18 in all. The
  // BOM, ';' delimiter and quoting of "q;uoted" are kept.
  EXPECT_EQ(NotAddedFileContent(t, rows), bom + title.substr(0, title.size() - 2) + ";reason\r\n" +
                                              "C1;" + thai + ";\"q;uoted\"" + std::string(18, ';') +
                                              "skipped-exists\r\n");
  // Imported again, the reason column is beyond what the import reads.
  CsvTable again;
  ASSERT_TRUE(again.LoadFromBytes(NotAddedFileContent(t, rows)).ok);
  // The extra column does not fail the header check, and the quoted field reads back unquoted.
  EXPECT_TRUE(HeaderPasses(again));
  EXPECT_EQ(again.Cell(kReasonColumn, 1), "skipped-exists");
  EXPECT_EQ(again.Cell(2, 1), "q;uoted");
}

class OfferTest : public PresenterTest {
 protected:
  platform::ScratchDir scratch_{"impcust-offer"};
};

TEST_F(OfferTest, AsksBeforeSavingAndBeforeReplacing) {
  const fs::path dir(scratch_.path());
  const std::string csv = (dir / "in.csv").string();
  const fs::path out = dir / "in-not-added.csv";
  CsvTable t;
  ASSERT_TRUE(t.LoadFromBytes(TitleRow() + Row("", "no code") + Row("C1", "a")).ok);
  std::vector<RowReport> rows(2);
  rows[0].row = 1;
  rows[0].outcome = RowOutcome::kSkippedEmptyCode;
  rows[1].row = 2;
  rows[1].outcome = RowOutcome::kAdded;
  const std::string content = NotAddedFileContent(t, rows);
  platform::Env* env = platform::Env::Default();

  const struct {
    const char* name;
    std::vector<bool> answers;
    bool exists_before;
    SaveOutcome outcome;
    bool replaced;
  } cases[] = {
      {"No", {false}, false, SaveOutcome::kDeclined, false},
      {"Yes", {true}, false, SaveOutcome::kSaved, true},
      {"Yes, then No to replacing", {true, false}, true, SaveOutcome::kDeclined, false},
      {"Yes, then Yes to replacing", {true, true}, true, SaveOutcome::kSaved, true},
  };
  for (const auto& c : cases) {
    // Each case starts without the output file, so the cases do not affect one another.
    fs::remove(out);
    if (c.exists_before) WriteFile(out, "older");
    presenter_.Clear();
    for (bool a : c.answers) presenter_.QueueAnswer(a);
    EXPECT_EQ(OfferToSaveNotAdded(env, csv, t, rows), c.outcome) << c.name;
    // Every queued answer was used, so exactly the expected questions were asked.
    EXPECT_EQ(presenter_.PendingAnswers(), 0u) << c.name;
    const auto questions = presenter_.CallsOf(Calls::kQuestion);
    ASSERT_EQ(questions.size(), c.answers.size()) << c.name;
    // The question gives the count of rows not added (here 1, the empty-code row) and the bare
    // file name, not its folder.
    EXPECT_EQ(questions[0].text, kSaveQuestionHead + std::string("1") + kSaveQuestionMid +
                                     "in-not-added.csv" + kQuestionTail);
    if (c.answers.size() > 1) {
      EXPECT_EQ(questions[1].text,
                kOverwriteHead + std::string("in-not-added.csv") + kOverwriteTail);
    }
    const bool present = fs::exists(out);
    // The file exists only if it was written or was there before; a declined replace leaves
    // "older".
    EXPECT_EQ(present, c.replaced || c.exists_before) << c.name;
    if (present) {
      EXPECT_EQ(ReadFile(out), c.replaced ? content : "older") << c.name;
    }
  }
  // Nothing to save: no question at all.
  presenter_.Clear();
  rows.resize(0);
  // An empty list asks nothing and shows nothing.
  EXPECT_EQ(OfferToSaveNotAdded(env, csv, t, rows), SaveOutcome::kNothingToSave);
  EXPECT_TRUE(presenter_.calls().empty());
  // A file that cannot be written is reported, not passed over.
  rows.resize(1);
  rows[0].row = 1;
  rows[0].outcome = RowOutcome::kRefused;
  fs::remove(out);
  // A folder at the output path makes the write fail, which must show an error message and return
  // kFailed.
  fs::create_directories(out);
  presenter_.QueueAnswer(true);
  EXPECT_EQ(OfferToSaveNotAdded(env, csv, t, rows), SaveOutcome::kFailed);
  const auto errors = presenter_.CallsOf(Calls::kMessage);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].message.kind, dialogs::MessageKind::kError);
}

// The controller end to end on the real engine and files.
class ImportRunTest : public PresenterTest {
 protected:
  void SetUp() override {
    // FormCreate changes the current directory to the company folder, so the start directory is
    // kept for TearDown to restore.
    ASSERT_EQ(platform::Env::Default()->GetCurrentDirectory(&cwd_), 0);
    root_ = fs::path(scratch_.path());
    fs::create_directories(root_ / "startup");
    config::SetCurrentEnv(nullptr);
    // The startup folder and configuration file lie inside the scratch folder, so the settings the
    // programs write stay there.
    config::Environment().startup_directory = (root_ / "startup").string();
    config::Environment().config_file_path = (root_ / "startup" / "QXACC.CFG").string();
    // Fixes today's date so that results do not depend on the day the test runs.
    util::SetTodayForTest(2025, 3, 1);
  }
  void TearDown() override {
    util::ClearTodayForTest();
    // Drops the engine, which refers to engine_env_, before the fixture goes away.
    isam::ResetEngine();
    platform::Env::Default()->SetCurrentDirectory(cwd_);
  }

  fs::path NewCompany(const std::string& name, const std::string& arinfo = "") {
    const fs::path dir = root_ / name;
    fs::create_directories(dir);
    // FormCreate refuses a folder without this file, so each company gets one, empty by default.
    WriteFile(dir / "ARINFO.DAT", arinfo);
    return dir;
  }

  class View : public MainWindowView {
   public:
    TForm1* form = nullptr;
    std::vector<std::string> general_errors;
    // Answers No to the open dialog; tests load files through LoadChosenFile.
    bool RunOpenDialog(std::string*) override { return false; }
    // Closing the window closes the form, as cxButton1Click expects.
    void CloseWindow() override { form->FormClose(); }
    void ShowGeneralError(const std::string& text) override { general_errors.push_back(text); }
  };
  class Chooser : public CompanyChooser {
   public:
    explicit Chooser(std::string dir) : dir_(std::move(dir)) {}
    // Always picks the given folder, so FormCreate goes on to open it.
    bool ChooseCompany(std::string* data_dir) override {
      *data_dir = dir_;
      return true;
    }

   private:
    std::string dir_;
  };

  // The engine's Env of the programs, with the one random choice (the coordination file's
  // user slot) fixed, so that two imports can be compared byte for byte.
  class FixedSlotEnv : public LockWaitEnv {
   public:
    FixedSlotEnv() : LockWaitEnv(platform::Env::Default()) {}
    uint32_t RandomSeed() override { return 7; }
  };

  // Imports `csv` into `company` as the desktop program does; returns the summary.
  ImportSummary Import(const fs::path& company, const fs::path& csv, View* view = nullptr) {
    // Each import starts a fresh engine on the lock-wait Env with a fixed slot, and a fresh access
    // layer with no end request left over from before.
    isam::ResetEngine(&engine_env_);
    fileaccess::ResetAccessLayer();
    fileaccess::ClearEndRequest();
    View own;
    if (view == nullptr) view = &own;
    Chooser chooser(company.string());
    TForm1 form(view, &chooser);
    // Set before the import, since cxButton1Click ends by calling CloseWindow, which needs the
    // form.
    view->form = &form;
    EXPECT_TRUE(form.FormCreate());
    EXPECT_TRUE(form.LoadChosenFile(csv.string()));
    form.cxButton1Click();
    // Does nothing if CloseWindow already closed the form; it still closes the form when the
    // import left it open.
    form.FormClose();
    return form.LastImport();
  }

  platform::ScratchDir scratch_{"impcust-run"};
  // A fixture member, so it outlives every engine started on it until TearDown resets the engine.
  FixedSlotEnv engine_env_;
  std::string cwd_;
  fs::path root_;
};

TEST_F(ImportRunTest, AUtf8FileIsImportedAndItsUnconvertibleRowsRefusedAndOffered) {
  const fs::path company = NewCompany("co");
  const std::string thai_cp874 = "\xE0\xA8\xC3\xD4\xAD";
  // Expected outcomes: C1 added, the second C1 skipped as existing, the empty code skipped, the
  // 11-letter code skipped as too long, and C2 refused once its row is swapped below.
  const std::string body = TitleRow() + Row("C1", thai_cp874) + Row("C1", "twin") + Row("", "x") +
                           Row("C2", "@@") + Row("ABCDEFGHIJK", "long");
  std::string utf8 = platform::Cp874ToUtf8(body);
  // Code, name and 18 commas give the same 20 fields as Row, with a name that has no code page 874
  // form.
  const std::string emoji_row = "C2,smile \xF0\x9F\x98\x80" + std::string(18, ',') + "\r\n";
  // Swaps the placeholder row for raw UTF-8 after the conversion, since the converter had no such
  // input.
  utf8.replace(utf8.find("C2,@@"), Row("C2", "@@").size(), emoji_row);
  const fs::path csv = root_ / "utf8.csv";
  WriteFile(csv, utf8);

  presenter_.QueueAnswer(true);  // save the rows not added
  View view;
  const ImportSummary s = Import(company, csv, &view);
  EXPECT_TRUE(view.general_errors.empty());
  EXPECT_EQ(s.added, 1);
  EXPECT_EQ(s.skipped_exists, 1);
  EXPECT_EQ(s.skipped_empty_code, 1);
  EXPECT_EQ(s.skipped_long_code, 1);
  EXPECT_EQ(s.refused_no_cp874, 1);
  const auto messages = presenter_.CallsOf(Calls::kMessage);
  // The completion message is the only message; the refused line shows 0, and the code page 874
  // line shows 1.
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].text,
            Lines({kCompletedMessage, Count(kAddedLabel, 1), Count(kExistsLabel, 1),
                   Count(kEmptyCodeLabel, 1), Count(kLongCodeLabel, 1), Count(kRefusedLabel, 0),
                   Count(kNoCp874Label, 1)}));
  // The rows not added, in the file's own UTF-8 bytes, each with its reason.
  const std::string saved = ReadFile(root_ / "utf8-not-added.csv");
  // The input had no BOM, so the saved file has none either.
  EXPECT_EQ(saved.find("\xEF\xBB\xBF"), std::string::npos);
  // Eighteen commas pad the row, and the nineteenth leads to the reason.
  EXPECT_NE(saved.find("C2,smile \xF0\x9F\x98\x80" + std::string(19, ',') + "refused-no-cp874\r\n"),
            std::string::npos);
  EXPECT_NE(saved.find("C1,twin"), std::string::npos);
  // The added row is not in the file.
  EXPECT_EQ(saved.find(platform::Cp874ToUtf8("C1," + thai_cp874)), std::string::npos);

  // The stored name is the code page 874 form; the refused row left nothing behind.
  isam::ResetEngine();
  // Reopens the company's customer file alone to check what the import stored.
  isam::StartEngine(kEngineMode, kPageBuffers);
  isam::FileBlock* fb = nullptr;
  isam::OpenDataFile(fb, (company / "ARFILE01").string(), false);
  ASSERT_TRUE(isam::StatusOk());
  EXPECT_EQ(isam::RecordsUsed(fb), 1);
  int32_t n = 0;
  isam::LookupKey(fb, 1, n, "C1");
  ASSERT_TRUE(isam::StatusOk());
  datafiles::CustomerRecord record;
  isam::ReadRecord(fb, n, record.data());
  // The name is stored in code page 874 bytes, not the UTF-8 of the input.
  EXPECT_EQ(record.Name(), thai_cp874);
  isam::LookupKey(fb, 1, n, "C2");
  // The refused C2 row left no record.
  EXPECT_FALSE(isam::StatusOk());
  isam::CloseDataFile(fb);
  isam::StopEngine();
}

// Each form of the demo file goes into its own company with the same ARINFO.DAT. Every company
// folder must then equal the one from the code page 874 file byte for byte, which relies on the
// fixed slot and date.
TEST_F(ImportRunTest, TheDemoFileInUtf8ImportsByteForByteAsInCodePage874) {
  const fs::path demo = fs::path(IMPCUST_SOURCE_DIR) / "demo";
  const std::string cp874 = ReadFile(demo / "customers.csv");
  const std::string arinfo = ReadFile(demo / "company" / "ARINFO.DAT");
  ASSERT_FALSE(cp874.empty());
  const std::string utf8 = platform::Cp874ToUtf8(cp874);
  const struct {
    const char* name;
    std::string bytes;
  } files[] = {
      {"cp874", cp874},
      {"utf8", utf8},
      {"utf8bom", std::string(kUtf8ByteOrderMark) + utf8},
  };
  std::map<std::string, std::string> first;
  ImportSummary first_summary;
  for (const auto& f : files) {
    const fs::path company = NewCompany(f.name, arinfo);
    const fs::path csv = root_ / (std::string(f.name) + ".csv");
    WriteFile(csv, f.bytes);
    // One queued No for the offer to save the rows not added.
    presenter_.QueueAnswer(false);  // rows not added: not saved
    const ImportSummary s = Import(company, csv);
    const auto snapshot = Snapshot(company);
    if (first.empty()) {
      first = snapshot;
      first_summary = s;
      // The first file is the code page 874 one; it must import over 290 rows and refuse none for
      // lack of code page 874.
      EXPECT_GT(s.added, 290);
      EXPECT_EQ(s.refused_no_cp874, 0);
      continue;
    }
    EXPECT_EQ(s.added, first_summary.added) << f.name;
    EXPECT_EQ(s.rows, first_summary.rows) << f.name;
    // Same set of files, then the same bytes in each.
    ASSERT_EQ(snapshot.size(), first.size()) << f.name;
    for (const auto& [file, bytes] : first) {
      EXPECT_TRUE(snapshot.at(file) == bytes) << f.name << ": " << file << " differs";
    }
  }
}

TEST_F(ImportRunTest, AStopNamesTheCellAndOffersNothing) {
  const fs::path company = NewCompany("co");
  const fs::path csv = root_ / "in.csv";
  WriteFile(csv, TitleRow() + Row("A1", "a", "1.5") + Row("A2", "b", "1.5x") + Row("A3", "c"));
  View view;
  const ImportSummary s = Import(company, csv, &view);
  EXPECT_EQ(s.stopped_at_row, 2);
  ASSERT_EQ(view.general_errors.size(), 1u);
  EXPECT_EQ(view.general_errors[0], std::string(util::kCellNotFloatMessage) +
                                        "\nRow 2 (line 3 of the file), column 13: \"1.5x\"");
  EXPECT_TRUE(presenter_.CallsOf(Calls::kQuestion).empty());
  EXPECT_FALSE(fs::exists(root_ / "in-not-added.csv"));
}

}  // namespace
}  // namespace app
