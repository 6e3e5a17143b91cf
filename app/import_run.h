// What the technician sees of an import while it runs and after it: the progress shown in the
// wait window (rows done of the total, and a wait for another program's lock with how long it
// has lasted), the completion message with the counts of the outcomes, the message of a stop
// at a column-12 cell, and the file of the rows that were not added. The main window's
// controller (main_window.h) runs these from its "Import" handler, so the desktop program and
// the batch front end say the same; the batch front end writes its --rejects file with
// NotAddedFileContent too.
//
// Contract that is easy to get wrong:
//  * ImportProgress updates the wait window at most once every kUpdateIntervalMicros (the
//    first update, at the start, at once). It watches LockWaitEnv (lock_wait_env.h) for its
//    lifetime, so only one may exist at a time.
//  * The completion message keeps kCompletedMessage as its first line, word for word.
//  * The not-added file holds the input's own bytes (its byte-order mark included) and its
//    delimiter, the title row first, each row widened so that its reason lands in column 20,
//    which the import never reads: the file can be corrected and imported again as it is.
//    OfferToSaveNotAdded never replaces an existing file without a Yes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/csv_columns.h"
#include "app/csv_table.h"
#include "app/import.h"

namespace platform {
class Env;
}

namespace app {

// The texts (code page 874).
// "เพิ่มแล้ว" (added)
inline constexpr char kAddedLabel[] = "\xE0\xBE\xD4\xE8\xC1\xE1\xC5\xE9\xC7";
// "มีอยู่แล้ว" (already present)
inline constexpr char kExistsLabel[] = "\xC1\xD5\xCD\xC2\xD9\xE8\xE1\xC5\xE9\xC7";
// "ข้าม (ไม่มีรหัสลูกค้า)" (skipped, no customer code)
inline constexpr char kEmptyCodeLabel[] =
    "\xA2\xE9\xD2\xC1 (\xE4\xC1\xE8\xC1\xD5\xC3\xCB\xD1\xCA\xC5\xD9\xA1\xA4\xE9\xD2)";
// "ข้าม (รหัสลูกค้ายาวเกิน 10 ตัวอักษร)" (skipped, customer code longer than 10 characters)
inline constexpr char kLongCodeLabel[] =
    "\xA2\xE9\xD2\xC1 (\xC3\xCB\xD1\xCA\xC5\xD9\xA1\xA4\xE9\xD2\xC2\xD2\xC7\xE0\xA1\xD4\xB9 10 "
    "\xB5\xD1\xC7\xCD\xD1\xA1\xC9\xC3)";
// "ถูกปฏิเสธ" (refused)
inline constexpr char kRefusedLabel[] = "\xB6\xD9\xA1\xBB\xAF\xD4\xE0\xCA\xB8";
// "ถูกปฏิเสธ (มีอักขระนอกโค้ดเพจ 874)" (refused, holds characters outside code page 874)
inline constexpr char kNoCp874Label[] =
    "\xB6\xD9\xA1\xBB\xAF\xD4\xE0\xCA\xB8 (\xC1\xD5\xCD\xD1\xA1\xA2\xC3\xD0\xB9\xCD\xA1\xE2\xA4"
    "\xE9\xB4\xE0\xBE\xA8 874)";
// " แถว" (rows)
inline constexpr char kRowsUnit[] = " \xE1\xB6\xC7";
// "ทำแล้ว N จาก M แถว" (done N of M rows)
inline constexpr char kProgressDone[] = "\xB7\xD3\xE1\xC5\xE9\xC7 ";
inline constexpr char kProgressOf[] = " \xA8\xD2\xA1 ";
// "รอแฟ้มข้อมูลที่โปรแกรมอื่นใช้อยู่ N วินาที" (waiting for a data file another program is
// using, N seconds)
inline constexpr char kLockWaitText[] =
    "\xC3\xCD\xE1\xBF\xE9\xC1\xA2\xE9\xCD\xC1\xD9\xC5\xB7\xD5\xE8\xE2\xBB\xC3\xE1\xA1\xC3\xC1"
    "\xCD\xD7\xE8\xB9\xE3\xAA\xE9\xCD\xC2\xD9\xE8 ";
inline constexpr char kSecondsUnit[] = " \xC7\xD4\xB9\xD2\xB7\xD5";
// "ต้องการบันทึกแถวที่ไม่ได้เพิ่ม N แถว ลงในแฟ้ม NAME หรือไม่?" (save the N rows that were not
// added into the file NAME?)
inline constexpr char kSaveQuestionHead[] =
    "\xB5\xE9\xCD\xA7\xA1\xD2\xC3\xBA\xD1\xB9\xB7\xD6\xA1\xE1\xB6\xC7\xB7\xD5\xE8\xE4\xC1\xE8"
    "\xE4\xB4\xE9\xE0\xBE\xD4\xE8\xC1 ";
inline constexpr char kSaveQuestionMid[] = " \xE1\xB6\xC7 \xC5\xA7\xE3\xB9\xE1\xBF\xE9\xC1 ";
inline constexpr char kQuestionTail[] = " \xCB\xC3\xD7\xCD\xE4\xC1\xE8?";
// "แฟ้ม NAME มีอยู่แล้ว ต้องการเขียนทับหรือไม่?" (the file NAME exists; write over it?)
inline constexpr char kOverwriteHead[] = "\xE1\xBF\xE9\xC1 ";
inline constexpr char kOverwriteTail[] =
    " \xC1\xD5\xCD\xC2\xD9\xE8\xE1\xC5\xE9\xC7 \xB5\xE9\xCD\xA7\xA1\xD2\xC3\xE0\xA2\xD5\xC2\xB9"
    "\xB7\xD1\xBA\xCB\xC3\xD7\xCD\xE4\xC1\xE8?";
// "บันทึกแฟ้ม NAME ไม่ได้" (the file NAME cannot be saved)
inline constexpr char kCannotSaveHead[] = "\xBA\xD1\xB9\xB7\xD6\xA1\xE1\xBF\xE9\xC1 ";
inline constexpr char kCannotSaveTail[] = " \xE4\xC1\xE8\xE4\xB4\xE9";
// Ending of the not-added file's name, after the CSV's name without its extension.
inline constexpr char kNotAddedSuffix[] = "-not-added.csv";
// The not-added file's column that holds the reason (0-based), and its title.
inline constexpr int kReasonColumn = kColumnsRead;  // the first column the import never reads
inline constexpr char kReasonTitle[] = "reason";
// The column the real-number reading stops at (0-based), and how much of its text a message
// quotes.
inline constexpr int kValueColumn = kColValue12;
inline constexpr size_t kQuotedCellBytes = 40;

inline constexpr uint64_t kUpdateIntervalMicros = 100000;

// Follows an import for the wait window and keeps the rows that were not added; forwards every
// call to `forward` (may be null). `clock` gives monotonic microseconds (default: the
// platform's clock).
class ImportProgress : public ImportObserver {
 public:
  explicit ImportProgress(ImportObserver* forward = nullptr, std::function<uint64_t()> clock = {});
  ~ImportProgress() override;
  ImportProgress(const ImportProgress&) = delete;
  ImportProgress& operator=(const ImportProgress&) = delete;

  void OnImportStart(int data_rows) override;
  void OnRow(const RowReport& report) override;
  // A pause of a wait for another program's lock is about to begin (LockWaitEnv).
  void OnLockWait();

  // Every row whose outcome was not kAdded, in order.
  const std::vector<RowReport>& NotAdded() const { return not_added_; }

  // The wait window's lines: "ทำแล้ว N จาก M แถว", then while waiting "รอแฟ้มข้อมูล... S วินาที".
  static std::string ProgressText(int done, int total);
  static std::string LockWaitText(uint64_t waited_micros);

 private:
  void Update(bool at_once);

  ImportObserver* forward_;
  std::function<uint64_t()> clock_;
  int total_ = 0;
  int done_ = 0;
  bool waiting_ = false;
  uint64_t wait_started_ = 0;
  bool updated_ = false;
  uint64_t last_update_ = 0;
  std::vector<RowReport> not_added_;
};

// kCompletedMessage, then one line per outcome with its count ("เพิ่มแล้ว: 3 แถว"); the line of
// rows refused for characters outside code page 874 only when there are some.
std::string CompletionMessage(const ImportSummary& summary);

// kCellNotFloatMessage, then the row (and the file line it starts on), the column (counted
// from 1, as a spreadsheet shows it) and the cell's text, quoted, cut to kQuotedCellBytes
// with control characters shown as spaces.
std::string FloatCellMessage(const CsvTable& table, int row);

// The reason written for a row: its outcome's name.
std::string NotAddedReason(const RowReport& report);
// The file of the rows `rows` (those of `table`), as described above.
std::string NotAddedFileContent(const CsvTable& table, const std::vector<RowReport>& rows);
// "<folder of the CSV>/<its name without extension>-not-added.csv", with the CSV path's own
// separator.
std::string NotAddedFileName(const std::string& csv_path);

enum class SaveOutcome { kNothingToSave, kDeclined, kSaved, kFailed };
// Asks whether to save `rows` beside the CSV; when the file exists, asks again before
// replacing it; reports a failed write with ShowError.
SaveOutcome OfferToSaveNotAdded(platform::Env* env, const std::string& csv_path,
                                const CsvTable& table, const std::vector<RowReport>& rows);

}  // namespace app
