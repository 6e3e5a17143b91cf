/*
 * Builds what the technician sees of an import. ImportProgress sits between the import loop and an
 * optional forward observer: it counts rows, keeps the rows that were not added, repaints the wait
 * window at a limited rate, and receives lock-wait calls through the watcher installed in its
 * constructor. The free functions turn a summary, a stopped row or the kept rows into the
 * completion message, the stop message and the not-added file. OfferToSaveNotAdded asks before it
 * writes that file through an Env.
 */
#include "app/import_run.h"

#include "app/lock_wait_env.h"
#include "app/main_window.h"
#include "dialogs/dialogs.h"
#include "platform/env.h"
#include "util/numbers.h"

namespace app {
namespace {

// Each count starts a new line, so kCompletedMessage stays the message's first line.
std::string CountLine(const char* label, int count) {
  return std::string("\n") + label + ": " + std::to_string(count) + kRowsUnit;
}

// The file name part of a path (after its last separator).
size_t NameStart(const std::string& path) {
  // Returns the index just past the last separator, or 0 when there is none, so
  // path.substr(result) is the file name.
  for (size_t i = path.size(); i > 0; --i) {
    if (platform::IsSeparator(path[i - 1])) return i;
  }
  return 0;
}

}  // namespace

ImportProgress::ImportProgress(ImportObserver* forward, std::function<uint64_t()> clock)
    : forward_(forward), clock_(std::move(clock)) {
  if (!clock_) clock_ = [] { return platform::Env::Default()->MonotonicMicros(); };
  // The watcher captures this; the destructor clears it before the object goes away.
  SetLockWaitWatcher([this] { OnLockWait(); });
}

ImportProgress::~ImportProgress() { SetLockWaitWatcher({}); }

void ImportProgress::OnImportStart(int data_rows) {
  total_ = data_rows;
  done_ = 0;
  // A wait left over from an earlier import is not carried into this one.
  waiting_ = false;
  if (forward_ != nullptr) forward_->OnImportStart(data_rows);
  Update(true);
}

void ImportProgress::OnRow(const RowReport& report) {
  ++done_;
  // A finished row ends any lock wait, so the next wait counts its seconds from zero again.
  waiting_ = false;
  if (report.outcome != RowOutcome::kAdded) not_added_.push_back(report);
  if (forward_ != nullptr) forward_->OnRow(report);
  Update(false);
}

void ImportProgress::OnLockWait() {
  // Only the first pause of a wait records its start; later pauses keep it, so the seconds shown
  // keep growing.
  if (!waiting_) {
    waiting_ = true;
    wait_started_ = clock_();
  }
  Update(false);
}

void ImportProgress::Update(bool at_once) {
  const uint64_t now = clock_();
  // With the 100000 µs interval, updates asked for at 0 and 50000 µs show only the first; the next
  // to show comes at 100000 µs or later.
  if (!at_once && updated_ && now - last_update_ < kUpdateIntervalMicros) return;
  updated_ = true;
  last_update_ = now;
  std::string detail = ProgressText(done_, total_);
  if (waiting_) detail += "\n" + LockWaitText(now - wait_started_);
  dialogs::UpdateWait(detail);
}

std::string ImportProgress::ProgressText(int done, int total) {
  return kProgressDone + std::to_string(done) + kProgressOf + std::to_string(total) + kRowsUnit;
}

std::string ImportProgress::LockWaitText(uint64_t waited_micros) {
  // Whole seconds, cut down: 2999999 µs shows as 2.
  return kLockWaitText + std::to_string(waited_micros / 1000000) + kSecondsUnit;
}

std::string CompletionMessage(const ImportSummary& s) {
  std::string text = kCompletedMessage;
  text += CountLine(kAddedLabel, s.added);
  text += CountLine(kExistsLabel, s.skipped_exists);
  text += CountLine(kEmptyCodeLabel, s.skipped_empty_code);
  text += CountLine(kLongCodeLabel, s.skipped_long_code);
  text += CountLine(kRefusedLabel, s.refused);
  // This line appears only when such rows exist.
  if (s.refused_no_cp874 > 0) text += CountLine(kNoCp874Label, s.refused_no_cp874);
  return text;
}

std::string FloatCellMessage(const CsvTable& table, int row) {
  std::string cell(table.Cell(kValueColumn, row));
  const bool cut = cell.size() > kQuotedCellBytes;
  if (cut) cell.resize(kQuotedCellBytes);
  for (char& c : cell) {
    // Control bytes such as tabs and line breaks become spaces, so a cell that spans lines stays
    // on one line of the message.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  }
  return std::string(util::kCellNotFloatMessage) + "\nRow " + std::to_string(row) + " (line " +
         std::to_string(table.FileLine(row)) + " of the file), column " +
         std::to_string(kValueColumn + 1) + ": \"" + cell + (cut ? "...\"" : "\"");
}

std::string NotAddedReason(const RowReport& report) { return OutcomeName(report.outcome); }

namespace {

// The row's own bytes, widened with empty fields so that the reason lands in the reason
// column, then the reason.
std::string NotAddedLine(const CsvTable& table, int row, const std::string& reason) {
  std::string line(table.RawRow(row));
  const int fields = std::max(table.FieldCount(row), 1);
  // The row's fields plus the added empty ones put the reason at kReasonColumn; for example, 3
  // fields and a reason column of 20 add 18 delimiters, leaving fields 3..19 empty and the reason
  // as field 20. A row already that wide gets one delimiter, and an empty row counts as one field.
  const int delimiters = std::max(fields, kReasonColumn) - fields + 1;
  line.append(static_cast<size_t>(delimiters), table.Delimiter());
  return line + reason + "\r\n";
}

}  // namespace

std::string NotAddedFileContent(const CsvTable& table, const std::vector<RowReport>& rows) {
  std::string out;
  if (table.HasByteOrderMark()) out += kUtf8ByteOrderMark;
  // The title row carries the reason column's title.
  if (table.RowCount() > 0) out += NotAddedLine(table, 0, kReasonTitle);
  for (const RowReport& r : rows) {
    if (r.outcome != RowOutcome::kAdded) out += NotAddedLine(table, r.row, NotAddedReason(r));
  }
  return out;
}

std::string NotAddedFileName(const std::string& csv_path) {
  const size_t name = NameStart(csv_path);
  const size_t dot = csv_path.rfind('.');
  // Only a dot after the start of the name counts as the extension; a dot in a folder name, or a
  // name starting with a dot, leaves the whole path, and the suffix follows it.
  const size_t end = dot != std::string::npos && dot > name ? dot : csv_path.size();
  return csv_path.substr(0, end) + kNotAddedSuffix;
}

SaveOutcome OfferToSaveNotAdded(platform::Env* env, const std::string& csv_path,
                                const CsvTable& table, const std::vector<RowReport>& rows) {
  int count = 0;
  for (const RowReport& r : rows) count += r.outcome != RowOutcome::kAdded ? 1 : 0;
  // When every row was added, no question is asked at all.
  if (count == 0) return SaveOutcome::kNothingToSave;
  if (env == nullptr) env = platform::Env::Default();
  const std::string path = NotAddedFileName(csv_path);
  // The questions show only the file name, while the error message shows the full path.
  const std::string shown = path.substr(NameStart(path));
  if (!dialogs::AskYesNo(kSaveQuestionHead + std::to_string(count) + kSaveQuestionMid + shown +
                         kQuestionTail)) {
    return SaveOutcome::kDeclined;
  }
  if (env->FileExists(path) && !dialogs::AskYesNo(kOverwriteHead + shown + kOverwriteTail)) {
    return SaveOutcome::kDeclined;
  }
  // A folder at that path counts as a failed save, and no write is tried.
  if (env->DirectoryExists(path) ||
      platform::WriteWholeFile(env, path, NotAddedFileContent(table, rows)) != 0) {
    dialogs::ShowError(kCannotSaveHead + path + kCannotSaveTail);
    return SaveOutcome::kFailed;
  }
  return SaveOutcome::kSaved;
}

}  // namespace app
