/*
 * Imports a table's data rows one at a time into the customer file through the access layer, which
 * reports its results through AccessOk, EndRequested and the engine's StatusCode rather than
 * return values. ImportRow makes the cheap checks on the code cell first, then looks the code up
 * by key 1, then fills the shared record buffer and adds it with two keys. ImportAllRows calls it
 * for each row and halts after a stop or an end request, but it still reports every later row to
 * the summary and the observer.
 */
#include "app/import.h"

#include "app/csv_columns.h"
#include "app/customer_fill.h"
#include "datafiles/customer_key.h"
#include "fileaccess/access.h"
#include "fileaccess/end_program.h"
#include "isam/isam.h"
#include "isam/status.h"

namespace app {
namespace {

using datafiles::CustomerRecord;

// Compared with the cell's size in bytes.
constexpr size_t kMaxCodeLength = 10;
constexpr int kCustomerKeyCount = 2;
constexpr int32_t kCodeKey = 1;

// Adapter handed to AddWithKeys so the access layer can build each key of the record.
std::string CustomerKeyOf(const void* record, int key_number) {
  return datafiles::CustomerKey(record, key_number);
}

}  // namespace

const char* OutcomeName(RowOutcome outcome) {
  switch (outcome) {
    case RowOutcome::kAdded:
      return "added";
    case RowOutcome::kSkippedEmptyCode:
      return "skipped-empty-code";
    case RowOutcome::kSkippedLongCode:
      return "skipped-long-code";
    case RowOutcome::kSkippedExists:
      return "skipped-exists";
    case RowOutcome::kRefused:
      return "refused";
    case RowOutcome::kRefusedNoCp874:
      return "refused-no-cp874";
    case RowOutcome::kStopped:
      return "stopped";
    case RowOutcome::kNotReached:
      return "not-reached";
  }
  // Reached only by a value outside the named cases.
  return "not-reached";
}

void ImportSummary::Count(RowOutcome outcome) {
  switch (outcome) {
    case RowOutcome::kAdded:
      ++added;
      break;
    case RowOutcome::kSkippedEmptyCode:
      ++skipped_empty_code;
      break;
    case RowOutcome::kSkippedLongCode:
      ++skipped_long_code;
      break;
    case RowOutcome::kSkippedExists:
      ++skipped_exists;
      break;
    case RowOutcome::kRefused:
      ++refused;
      break;
    case RowOutcome::kRefusedNoCp874:
      ++refused_no_cp874;
      break;
    case RowOutcome::kStopped:
      break;  // recorded as stopped_at_row
    case RowOutcome::kNotReached:
      ++not_reached;
      break;
  }
}

void ImportRow(const CsvTable& table, int row, const ImportTarget& target, CustomerRecord& buffer,
               RowReport& report) {
  // The caller reuses one report, so it is reset; no record or status from an earlier row
  // survives.
  report = RowReport{};
  report.row = row;
  const std::string_view code = table.Cell(kColCode, row);
  report.code = std::string(code);
  if (code.empty()) {
    report.outcome = RowOutcome::kSkippedEmptyCode;
    return;
  }
  if (code.size() > kMaxCodeLength) {
    report.outcome = RowOutcome::kSkippedLongCode;
    return;
  }
  // Placed after the code checks, so an empty or too-long code is reported as skipped even when
  // the row also holds such a character.
  if (table.RowHasUnconvertible(row)) {
    report.outcome = RowOutcome::kRefusedNoCp874;
    return;
  }

  int32_t n = 0;
  fileaccess::FindWithRetry(target.customer_file, kCodeKey, n, report.code);
  // Read at once, because every later access call replaces the engine's status.
  report.status = isam::StatusCode();
  if (fileaccess::AccessOk()) {
    report.outcome = RowOutcome::kSkippedExists;
    report.record = n;
    return;
  }
  // A failed find with an end request means the wait for a lock was given up; ImportAllRows sees
  // the same flag and halts after this row.
  if (fileaccess::EndRequested()) {
    report.outcome = RowOutcome::kRefused;
    return;
  }

  // A failed fill stops the whole import at this row; nothing is added for it.
  if (!FillCustomerRecord(table, row, buffer)) {
    report.outcome = RowOutcome::kStopped;
    return;
  }
  n = 0;
  fileaccess::AddWithKeys(target.customer_file, CustomerKeyOf, kCustomerKeyCount, buffer.data(), n);
  report.status = isam::StatusCode();
  if (fileaccess::AccessOk()) {
    report.outcome = RowOutcome::kAdded;
    report.record = n;
  } else {
    report.outcome = RowOutcome::kRefused;
    // The add's own status is gone once the set has been unlocked again; a refusal by the
    // unique code index shows as the stored (upper-cased) code being present now.
    if (report.status == 0 && !fileaccess::EndRequested()) {
      int32_t existing = 0;
      fileaccess::FindWithRetry(target.customer_file, kCodeKey, existing,
                                datafiles::CustomerKey(buffer, kCodeKey));
      if (fileaccess::AccessOk()) report.status = isam::kDuplicateKey;
    }
  }
}

ImportSummary ImportAllRows(const CsvTable& table, const ImportTarget& target) {
  ImportSummary summary;
  // Row 0 is the title row; an empty table gives 0, not -1.
  summary.rows = table.RowCount() > 1 ? table.RowCount() - 1 : 0;
  if (target.observer != nullptr) target.observer->OnImportStart(summary.rows);

  // One record buffer serves every row.
  CustomerRecord buffer;
  bool halted = false;
  RowReport report;
  for (int row = 1; row < table.RowCount(); ++row) {
    // Rows after a halt make no access call and get only their row, code and kNotReached.
    if (halted) {
      report = RowReport{};
      report.row = row;
      report.code = std::string(table.Cell(kColCode, row));
      report.outcome = RowOutcome::kNotReached;
    } else {
      ImportRow(table, row, target, buffer, report);
      if (report.outcome == RowOutcome::kStopped) {
        // The stopped row itself is still counted and reported below; Count ignores kStopped.
        summary.stopped_at_row = row;
        halted = true;
      }
      // Checked after every row, whatever its outcome, so the row in hand keeps its outcome and
      // only the rows after it become kNotReached.
      if (fileaccess::EndRequested()) {
        summary.ended = true;
        halted = true;
      }
    }
    summary.Count(report.outcome);
    if (target.observer != nullptr) target.observer->OnRow(report);
  }
  return summary;
}

}  // namespace app
