/*
 * Runs the batch import and export against one company's files. RunImport first turns every path
 * option into an absolute Env name, then reads and checks the CSV on the plain disk Env. It then
 * stacks an optional DryRunEnv and a LockWaitEnv over the disk, resets the process-wide layers
 * onto that stack with UseEnv, enters the start-up directory and drives a TForm1 controller
 * through BatchView and BatchObserver; the report and the rejects are written on the disk Env
 * afterwards. RunExport does the same start-up, creates the output file first, reads ARFILE01
 * through the engine and writes the exported text in chunks, deleting the output whenever the
 * export fails after creating it. Both change the current directory and, once the work is done, go
 * back to the directory they started in.
 */
#include "tools/impcust-cli/commands.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "app/company_chooser.h"
#include "app/csv_table.h"
#include "app/customer_export.h"
#include "app/dry_run_env.h"
#include "app/header_check.h"
#include "app/import.h"
#include "app/import_run.h"
#include "app/lock_wait_env.h"
#include "app/main_window.h"
#include "config/environment.h"
#include "dialogs/console_presenter.h"
#include "dialogs/dialogs.h"
#include "dialogs/recording_presenter.h"
#include "fileaccess/access.h"
#include "fileaccess/end_program.h"
#include "fileaccess/engine_message.h"
#include "isam/isam.h"
#include "platform/env.h"
#include "platform/system.h"
#include "util/display_text.h"

namespace impcust_cli {
namespace {

using Clock = std::chrono::steady_clock;

constexpr char kProgram[] = "impcust-cli";
// 1 << 20 is 1048576 bytes; the export's buffer is written out once it reaches this size.
constexpr size_t kWriteChunk = 1 << 20;

void PrintError(const std::string& cp874_text) {
  // Messages are held in code page 874 and converted for the console only here. Each printed line
  // starts with "impcust-cli: ".
  std::fprintf(stderr, "%s: %s\n", kProgram, util::ToDisplay(cp874_text).c_str());
}

// A command-line path (in the system's own encoding, relative to the directory the command was
// started in) as an absolute Env name.
std::optional<std::string> EnvName(const std::string& arg) {
  std::error_code ec;
  // An empty argument stands for the current directory, so an option that was not given still
  // resolves.
  std::filesystem::path path = std::filesystem::absolute(arg.empty() ? "." : arg, ec);
  if (ec) return std::nullopt;
  std::string text = path.lexically_normal().string();
  // A trailing separator is dropped, except on a one-character path such as "/", which would
  // otherwise become empty.
  if (text.size() > 1 && (text.back() == '/' || text.back() == '\\')) text.pop_back();
#ifdef _WIN32
  return text;
#else
  // Off Windows the name is converted from the display encoding, and a path that does not convert
  // without loss is refused rather than altered.
  bool lossless = true;
  std::string name = util::FromDisplay(text, &lossless);
  if (!lossless) return std::nullopt;
  return name;
#endif
}

// The controller's window, for a run without one.
class BatchView : public app::MainWindowView {
 public:
  void Attach(app::TForm1* form) { form_ = form; }
  // A batch has no file dialog; the CSV is handed to the controller directly.
  bool RunOpenDialog(std::string*) override { return false; }
  void CloseWindow() override {
    // Until Attach has been called there is no form, and the call does nothing.
    if (form_ != nullptr) form_->FormClose();
  }
  void ShowGeneralError(const std::string& text) override { PrintError(text); }

 private:
  app::TForm1* form_ = nullptr;
};

// Collects each row's outcome (for the report and the rejects) and draws the progress bar.
class BatchObserver : public app::ImportObserver {
 public:
  // keep_rows decides whether every RowReport is stored; progress decides whether a bar is drawn
  // at all.
  BatchObserver(bool keep_rows, bool progress) : keep_rows_(keep_rows), progress_(progress) {}

  void OnImportStart(int data_rows) override {
    total_ = data_rows;
    started_ = Clock::now();
    last_draw_ = started_;
  }

  void OnRow(const app::RowReport& report) override {
    ++done_;
    if (keep_rows_) rows_.push_back(report);
    if (!progress_) return;
    const auto now = Clock::now();
    // The bar is redrawn at most every 100 ms, but the last row is always drawn so that the bar
    // ends full.
    if (now - last_draw_ < std::chrono::milliseconds(100) && done_ != total_) return;
    last_draw_ = now;
    Draw(now);
  }

  void EndProgress() {
    // Only a bar that was actually drawn is wiped: a carriage return, 79 spaces and another
    // carriage return leave the cursor at the start of an empty line for the summary.
    if (progress_ && drawn_) std::fprintf(stdout, "\r%*s\r", 79, "");
    std::fflush(stdout);
  }

  const std::vector<app::RowReport>& rows() const { return rows_; }

 private:
  void Draw(Clock::time_point now) {
    const double seconds = std::chrono::duration<double>(now - started_).count();
    // Rate and time left stay at 0 until time has passed. For example, 100 rows in 2 s give 50
    // rows/s, and 300 rows still to go then take 6 s, shown as 0:06.
    const double rate = seconds > 0 ? done_ / seconds : 0;
    const double left = rate > 0 ? (total_ - done_) / rate : 0;
    const int width = 30;
    // For example, 100 of 400 rows fill 30 * 100 / 400 = 7 places. The product is taken in 64 bits
    // so a large row count cannot overflow int, and a file with no rows shows a full bar.
    const int filled =
        total_ > 0 ? static_cast<int>(static_cast<int64_t>(width) * done_ / total_) : width;
    // Rounded to whole seconds, so 125.4 s prints as 2:05.
    const int left_s = static_cast<int>(left + 0.5);
    std::fprintf(stdout, "\r[%s%s] %d/%d rows  %.0f rows/s  %d:%02d left ",
                 std::string(filled, '#').c_str(), std::string(width - filled, '.').c_str(), done_,
                 total_, rate, left_s / 60, left_s % 60);
    std::fflush(stdout);
    drawn_ = true;
  }

  bool keep_rows_;
  bool progress_;
  int total_ = 0;
  int done_ = 0;
  bool drawn_ = false;
  Clock::time_point started_;
  Clock::time_point last_draw_;
  std::vector<app::RowReport> rows_;
};

nlohmann::json OptionalNumber(const std::optional<int32_t>& value) {
  // A missing record number or status is written to the report as null.
  return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
}

std::string Report(const ImportOptions& options, const std::string& encoding,
                   const app::ImportSummary& s, double seconds,
                   const std::vector<app::RowReport>& rows) {
  nlohmann::json outcomes = nlohmann::json::array();
  for (const app::RowReport& r : rows) {
    // Rows appear in the order OnRow received them, and each code is converted for display.
    outcomes.push_back({{"row", r.row},
                        {"code", util::ToDisplay(r.code)},
                        {"outcome", app::OutcomeName(r.outcome)},
                        {"record", OptionalNumber(r.record)},
                        {"status", OptionalNumber(r.status)}});
  }
  // A stopped_at_row of 0 means the import ran to the end, and it is written as null.
  nlohmann::json report = {
      {"csv", options.csv},
      {"encoding", encoding},
      {"company", options.company},
      {"rows", s.rows},
      {"added", s.added},
      {"skipped_empty_code", s.skipped_empty_code},
      {"skipped_long_code", s.skipped_long_code},
      {"skipped_exists", s.skipped_exists},
      {"refused", s.refused},
      {"refused_no_cp874", s.refused_no_cp874},
      {"not_reached", s.not_reached},
      {"stopped_at_row",
       s.stopped_at_row != 0 ? nlohmann::json(s.stopped_at_row) : nlohmann::json(nullptr)},
      {"seconds", seconds},
      {"outcomes", std::move(outcomes)},
  };
  // Indented by two spaces, with non-ASCII text kept as it is. Bytes that are not valid UTF-8 are
  // replaced rather than making dump throw.
  return report.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

std::string SummaryLine(const app::ImportSummary& s, double seconds, bool dry_run) {
  char text[512];
  // The fixed part fits easily in 512 bytes; if it ever did not, snprintf would cut it short
  // rather than overrun the buffer.
  std::snprintf(text, sizeof text,
                "%d rows: %d added, %d skipped (empty code), %d skipped (code too long), %d "
                "skipped (exists), %d refused",
                s.rows, s.added, s.skipped_empty_code, s.skipped_long_code, s.skipped_exists,
                s.refused);
  std::string line = text;
  // The code-page count appears only when it is non-zero, but "not reached" is always printed,
  // even as 0.
  if (s.refused_no_cp874 > 0) {
    line += ", " + std::to_string(s.refused_no_cp874) + " refused (not in code page 874)";
  }
  line += ", " + std::to_string(s.not_reached) + " not reached";
  if (s.stopped_at_row != 0) line += "; stopped at row " + std::to_string(s.stopped_at_row);
  std::snprintf(text, sizeof text, "; %.2f s", seconds);
  line += text;
  if (dry_run) line += " (dry run: nothing was written)";
  return line;
}

dialogs::NoTerminalPolicy PolicyOf(bool yes, bool no) {
  // --assume-yes wins when both flags are given; with neither flag the policy is kTreatAsNo.
  if (yes) return dialogs::NoTerminalPolicy::kAnswerYes;
  if (no) return dialogs::NoTerminalPolicy::kAnswerNo;
  return dialogs::NoTerminalPolicy::kTreatAsNo;
}

// Makes `env` the one every layer uses, with the layers' process-wide states back at their
// start values.
void UseEnv(platform::Env* env) {
  // The engine, the configuration, the access layer and any pending end request all live
  // process-wide. Each command therefore points them at its own Env and resets them before its
  // start-up.
  isam::ResetEngine(env);
  config::SetCurrentEnv(env);
  fileaccess::ResetAccessLayer();
  fileaccess::ClearEndRequest();
}

bool EnterStartupDirectory(platform::Env* env, const std::string& startup) {
  // A non-zero result means the directory could not be entered, and the caller then ends with the
  // usage exit code.
  if (env->SetCurrentDirectory(startup) != 0) {
    PrintError("Cannot use the start-up directory " + startup);
    return false;
  }
  return true;
}

}  // namespace

int RunImport(const ImportOptions& options) {
  const auto started = Clock::now();
  // All five paths are resolved now, while the current directory is still the one the command
  // started in. The change to the start-up directory comes later.
  const auto company = EnvName(options.company);
  const auto startup = EnvName(options.startup_dir);
  const auto csv = EnvName(options.csv);
  const auto report_name = EnvName(options.report);
  const auto rejects_name = EnvName(options.rejects);
  // If any one path cannot be converted, the run ends before anything is read.
  if (!company || !startup || !csv || !report_name || !rejects_name) {
    PrintError("A path cannot be represented in the code page of the company's files.");
    return kExitUsage;
  }

  dialogs::ConsolePresenter presenter(PolicyOf(options.assume_yes, options.assume_no));
  dialogs::ScopedPresenter scoped(&presenter);
  platform::Env* disk = platform::Env::Default();

  // The file is read and checked before the company is touched, so bad input changes nothing;
  // the controller then takes this table over instead of reading the file a second time.
  app::CsvTable probe;
  // The encoding option applies to this first read, and the same table is later handed to the
  // controller.
  probe.SetEncoding(options.encoding);
  {
    // Read through the plain disk Env, not through the dry-run or lock-watching one, since nothing
    // is written at this stage.
    const app::CsvTable::LoadResult loaded = probe.LoadFromFile(disk, *csv);
    if (!loaded.ok) {
      PrintError(loaded.error);
      return kExitUsage;
    }
    if (const app::HeaderProblem problem = app::CheckHeader(probe);
        problem != app::HeaderProblem::kNone) {
      // A header problem is shown through the presenter, worded by HeaderFailureMessage, and ends
      // the run with the usage exit code before the company is opened.
      dialogs::ShowError(app::HeaderFailureMessage(probe, problem));
      return kExitUsage;
    }
  }

  std::unique_ptr<app::DryRunEnv> dry;
  // In a dry run the engine works on DryRunEnv, which sits over the disk.
  if (options.dry_run) dry = std::make_unique<app::DryRunEnv>(disk);
  // The engine runs on an Env that lets the import know when it waits for another program.
  app::LockWaitEnv env_watched(dry ? dry.get() : disk);
  platform::Env* env = &env_watched;
  // From here on every layer uses env: a LockWaitEnv over either DryRunEnv or the disk.
  UseEnv(env);
  std::string initial_dir;
  // Read on the disk before the start-up directory is entered, so it can be restored later.
  disk->GetCurrentDirectory(&initial_dir);
  if (!EnterStartupDirectory(env, *startup)) return kExitUsage;
  std::string fatal;
  if (!config::InitEnvironment(&fatal)) {
    PrintError(fatal);
    return kExitFatal;
  }
  config::CreateReportWorkFolder();

  // Rows are kept only when a report or a rejects file is going to be written.
  const bool keep_rows = !options.report.empty() || !options.rejects.empty();
  // No bar is drawn with --no-progress, or when stdout or stdin is not a console.
  const bool progress =
      !options.no_progress && platform::StdoutIsTerminal() && platform::StdinIsTerminal();
  BatchObserver observer(keep_rows, progress);
  BatchView view;
  app::FixedCompanyChooser chooser(*company);
  // The form is built with the view first, and only then can the view point back at it; Attach
  // closes the loop.
  app::TForm1 form(&view, &chooser, env);
  view.Attach(&form);
  form.SetImportObserver(&observer);
  form.SetCsvEncoding(options.encoding);
  form.SetOfferNotAdded(false);  // the rejects file is asked for with --rejects

  int exit_code = kExitOk;
  bool imported = false;
  // A failed FormCreate is fatal. A file the controller refuses is fatal only if the form has
  // marked itself failed, and is otherwise a usage error.
  if (!form.FormCreate()) {
    exit_code = kExitFatal;
  } else if (!form.LoadChosenFile(*csv, std::move(probe))) {
    form.FormClose();
    exit_code = form.Failed() ? kExitFatal : kExitUsage;
  } else {
    imported = true;
    // The import button's handler runs the whole import and reports each row to the observer.
    form.cxButton1Click();
    // The bar is cleared before FormClose, so any message that follows starts on a clean line.
    observer.EndProgress();
    form.FormClose();  // after a stop the window would stay open; the batch ends here
    if (form.Failed()) {
      exit_code = kExitFatal;
    } else if (form.LastImport().stopped_at_row != 0) {
      exit_code = kExitStopped;
    }
  }
  // The directory is put back through the disk Env before the output files are written; their
  // names are already absolute.
  disk->SetCurrentDirectory(initial_dir);
  // The time covers everything from the start, including the CSV check and the start-up, but not
  // the writing of the report or the rejects.
  const double seconds = std::chrono::duration<double>(Clock::now() - started).count();

  const app::ImportSummary& summary = form.LastImport();
  if (!options.report.empty()) {
    // Written on the disk Env, not through the dry-run layer, so a dry run still produces its
    // report. The encoding named is the one the table actually used, so auto becomes utf-8 or
    // cp874.
    if (platform::WriteWholeFile(
            disk, *report_name,
            Report(options,
                   app::EncodingName(form.Table().ReadAsUtf8() ? app::CsvEncoding::kUtf8
                                                               : app::CsvEncoding::kCp874),
                   summary, seconds, observer.rows())) != 0) {
      PrintError("Cannot write the report " + *report_name);
      // A failed write turns only a success into the usage exit code; a fatal or stopped result
      // keeps its own code.
      if (exit_code == kExitOk) exit_code = kExitUsage;
    }
  }
  if (!options.rejects.empty()) {
    if (platform::WriteWholeFile(disk, *rejects_name,
                                 app::NotAddedFileContent(form.Table(), observer.rows())) != 0) {
      PrintError("Cannot write the rejects file " + *rejects_name);
      if (exit_code == kExitOk) exit_code = kExitUsage;
    }
  }
  // The summary line is printed only when the import actually ran.
  if (imported) {
    std::fprintf(stdout, "%s\n", SummaryLine(summary, seconds, options.dry_run).c_str());
  }
  std::fflush(stdout);
  return exit_code;
}

int RunExport(const ExportOptions& options) {
  const auto company = EnvName(options.company);
  const auto startup = EnvName(options.startup_dir);
  const auto out = EnvName(options.out);
  if (!company || !startup || !out) {
    PrintError("A path cannot be represented in the code page of the company's files.");
    return kExitUsage;
  }
  // Export answers any question with the fixed kTreatAsNo policy, whatever flags were given.
  dialogs::ConsolePresenter presenter(dialogs::NoTerminalPolicy::kTreatAsNo);
  dialogs::ScopedPresenter scoped(&presenter);
  platform::Env* disk = platform::Env::Default();
  // No lock-watching or dry-run layer is used here; the engine reads straight from the disk.
  UseEnv(disk);
  std::string initial_dir;
  disk->GetCurrentDirectory(&initial_dir);
  if (!EnterStartupDirectory(disk, *startup)) return kExitUsage;
  std::string fatal;
  if (!config::InitEnvironment(&fatal)) {
    PrintError(fatal);
    return kExitFatal;
  }

  // The output is written from the directory the command started in.
  std::unique_ptr<platform::File> file;
  // If the output cannot be created, the run ends before the company or the engine is touched.
  if (disk->OpenFile(*out, platform::OpenMode::kCreate, &file) != 0) {
    PrintError("Cannot create file " + *out);
    return kExitUsage;
  }

  int exit_code = kExitOk;
  int64_t records = 0;
  bool engine_started = false;
  isam::FileBlock* customers = nullptr;
  // The company check is relative: once the company directory has been entered, ARINFO.DAT must
  // exist there.
  if (disk->SetCurrentDirectory(*company) != 0 || !disk->FileExists(app::kArInfoFileName)) {
    dialogs::ShowError(app::kArInfoMissingMessage);
    exit_code = kExitFatal;
  } else {
    isam::StartEngine(app::kEngineMode, app::kPageBuffers);
    // engine_started decides whether StopEngine runs at the end. OpenDataFile is tried only on a
    // running engine, and the StatusOk check below then reports whichever of the two failed.
    engine_started = isam::StatusOk();
    if (engine_started) isam::OpenDataFile(customers, "ARFILE01", false);
    if (!isam::StatusOk()) {
      const int32_t code = isam::StatusCode();
      dialogs::ShowError(std::to_string(code) + ": " + fileaccess::EngineMessage(code));
      exit_code = kExitFatal;
    } else {
      std::string buffer;
      uint64_t offset = 0;
      bool write_failed = false;
      // Writes the buffer at the running offset, and a short write counts as a failure. The offset
      // grows even after a failure, and once a write has failed every later call returns false.
      auto flush = [&]() {
        size_t put = 0;
        if (!buffer.empty() && (file->Write(offset, buffer.data(), buffer.size(), &put) != 0 ||
                                put != buffer.size())) {
          write_failed = true;
        }
        offset += buffer.size();
        buffer.clear();
        return !write_failed;
      };
      const app::ExportResult result =
          app::ExportCustomers(customers, [&](const std::string& text) {
            buffer += text;
            // Text gathers in the buffer and is written only when it reaches kWriteChunk. The
            // callback therefore returns false only after a write has failed.
            return buffer.size() < kWriteChunk || flush();
          });
      // Writes what is left, less than one chunk.
      flush();
      records = result.records;
      // A write failure takes precedence over the engine result and ends with the usage exit code.
      if (write_failed) {
        PrintError("Cannot write file " + *out);
        exit_code = kExitUsage;
      } else if (!result.ok) {
        // A failed result with status 0 still exits fatal, but without a message of its own.
        if (result.status != 0) {
          dialogs::ShowError(std::to_string(result.status) + ": " +
                             fileaccess::EngineMessage(result.status));
        }
        exit_code = kExitFatal;
      }
      isam::CloseDataFile(customers);
    }
  }
  // The engine is stopped only if it started, and the directory is restored before a failed output
  // is deleted by its absolute name.
  if (engine_started) isam::StopEngine();
  disk->CloseFile(std::move(file));
  disk->SetCurrentDirectory(initial_dir);
  if (exit_code != kExitOk) {
    // On any failure the partly written output file is removed.
    disk->DeleteFile(*out);
    return exit_code;
  }
  // The count printed is the number of records ExportCustomers reported.
  std::fprintf(stdout, "%lld customers exported to %s\n", static_cast<long long>(records),
               util::ToDisplay(*out).c_str());
  return kExitOk;
}

}  // namespace impcust_cli
