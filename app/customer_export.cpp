/*
 * Writes customer records out as comma-separated text that the customer import reads back into the
 * same bytes. ExportCustomers walks key 1 with FirstKey and then NextKey, reads each record and
 * passes its ExportRow text to the caller's sink, after one title row from ExportTitleRow. Each
 * row is built from the record's fields by small formatters, one per field kind, and every cell
 * goes through Quoted. Lock collisions on every engine call are retried through
 * fileaccess::RetryOnLock, and a program-end request stops the walk with ok left false.
 */
#include "app/customer_export.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/csv_columns.h"
#include "app/header_check.h"
#include "datafiles/customer_record.h"
#include "fileaccess/access.h"
#include "fileaccess/end_program.h"
#include "isam/isam.h"
#include "isam/status.h"
#include "util/numbers.h"
#include "util/real80.h"

namespace app {
namespace {

namespace df = datafiles;

constexpr char kDelimiter = ',';
constexpr char kLineEnd[] = "\r\n";

// Returns the text unchanged unless it holds a comma, quote, CR or LF; otherwise it wraps it in
// quotes and doubles each quote, so a"b becomes "a""b".
std::string Quoted(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string out = "\"";
  for (char c : text) {
    // Doubling the quote before appending it keeps the cell one field for the import's quote rule.
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

// The 8-character text whose compact form is the stored date6 (dd/mm/yy from yymmdd).
std::string DateText(const uint8_t* record, df::StringField field) {
  // The stored field is yymmdd; only a 6-character value is turned into a cell.
  const std::string stored = df::ReadStringField(record, field);
  // A stored text of any other length gives an empty cell.
  if (stored.size() != 6) return std::string();
  // Reorders by position, for example stored 680315 gives 15/03/68, an 8-character cell the import
  // takes back by position.
  return stored.substr(4, 2) + "/" + stored.substr(2, 2) + "/" + stored.substr(0, 2);
}

// The text the import reads back to the same extended; an all-zero field is an empty cell.
// Infinities and NaNs have no such text and are written as the double's text.
std::string RealText(const uint8_t* bytes) {
  // Scans all util::kReal80Size bytes; zero stays true only if every byte is zero.
  bool zero = true;
  for (int i = 0; i < util::kReal80Size; ++i) zero = zero && bytes[i] == 0;
  if (zero) return std::string();
  std::string text;
  // Real80ToCellText returning false falls through to the double's %.17g text.
  if (util::Real80ToCellText(bytes, &text)) return text;
  char fallback[64];
  std::snprintf(fallback, sizeof fallback, "%.17g", util::DecodeReal80(bytes));
  return fallback;
}

std::string Unsigned16(const uint8_t* record, df::Int16Field f) {
  // Rebuilds the 16-bit field little-endian as unsigned, for example bytes 0xDC 0x05 give 1500 and
  // 0xFF 0xFF give 65535.
  return std::to_string(record[f.offset] | (record[f.offset + 1] << 8));
}

std::string Byte(const uint8_t* record, df::ByteField f) {
  return std::to_string(record[f.offset]);
}

}  // namespace

// Every column gets a placeholder title ColumnN, and then the code, name and billing columns get
// their real titles.
std::string ExportTitleRow() {
  std::vector<std::string> titles(kColumnsRead);
  for (int c = 0; c < kColumnsRead; ++c) titles[c] = "Column" + std::to_string(c);
  titles[kColCode] = std::string(kTitleCode);
  titles[kColName] = std::string(kTitleName);
  titles[kColBilling1] = std::string(kTitleBilling1);
  std::string row;
  // Titles are written without Quoted.
  for (int c = 0; c < kColumnsRead; ++c) {
    if (c > 0) row += kDelimiter;
    row += titles[c];
  }
  return row;
}

// The cells are listed in the import's column order, so the first cell is column 0.
std::string ExportRow(const uint8_t* r) {
  auto text = [r](df::StringField f) { return df::ReadStringField(r, f); };
  // The name cell joins the name and its overflow field.
  const std::string cells[kColumnsRead] = {
      text(df::kCode),
      text(df::kName) + text(df::kNameOverflow),
      text(df::kText2),
      text(df::kText3),
      text(df::kText4),
      text(df::kText5),
      text(df::kText6),
      Byte(r, df::kDebtorType),
      text(df::kText8),
      Unsigned16(r, df::kNumber9),
      DateText(r, df::kDate10),
      Unsigned16(r, df::kNumber11),
      RealText(r + df::kValue12.offset),
      text(df::kCode13),
      text(df::kLetter14),
      Byte(r, df::kBilling1),
      Byte(r, df::kByte16),
      Byte(r, df::kByte17),
      DateText(r, df::kDate18),
      DateText(r, df::kDate19),
  };
  std::string row;
  for (int c = 0; c < kColumnsRead; ++c) {
    if (c > 0) row += kDelimiter;
    // Every cell goes through Quoted, so commas, quotes and line ends inside texts stay within one
    // cell.
    row += Quoted(cells[c]);
  }
  return row;
}

// A false from the sink, or a program-end request, returns at once with ok false and status 0; an
// engine failure returns ok false with the engine's status code.
ExportResult ExportCustomers(isam::FileBlock* customer_file,
                             const std::function<bool(const std::string& text)>& sink) {
  ExportResult result;
  // The title row goes first; if the sink refuses it, no record is read.
  if (!sink(ExportTitleRow() + kLineEnd)) return result;
  // The engine reads whole records of the set's own length; never less room than that.
  std::vector<uint8_t> record(static_cast<size_t>(
      std::max<int32_t>(df::CustomerRecord::kLength, isam::RecordLength(customer_file))));
  // n receives the record number for each key found and is passed on to ReadRecord; key receives
  // the key text.
  int32_t n = 0;
  std::string key;
  bool first = true;
  for (;;) {
    // RetryOnLock(true) returning true repeats the same FirstKey or NextKey call, so first is only
    // cleared once a call is through.
    do {
      if (first) {
        isam::FirstKey(customer_file, 1, n, key);
      } else {
        isam::NextKey(customer_file, 1, n, key);
      }
    } while (fileaccess::RetryOnLock(true));
    first = false;
    // End of index, an empty index in either direction, and any not-found class status end the
    // walk normally; every other failure is returned.
    if (!isam::StatusOk()) {
      const int32_t code = isam::StatusCode();
      if (code == isam::kNoFurtherKey || code == isam::kIndexEmptyForward ||
          code == isam::kIndexEmptyBackward || isam::StatusClass() == isam::kClassNotFound) {
        break;  // past the last key, or an empty index
      }
      result.status = code;
      return result;
    }
    // Checked between the key step and the read, so an end request never exports a half-read
    // record.
    if (fileaccess::EndRequested()) return result;
    // The record is read into the buffer sized above, under the same lock retry.
    do {
      isam::ReadRecord(customer_file, n, record.data());
    } while (fileaccess::RetryOnLock(true));
    if (!isam::StatusOk()) {
      result.status = isam::StatusCode();
      return result;
    }
    // A refused row stops the walk with ok false; records counts only rows the sink accepted.
    if (!sink(ExportRow(record.data()) + kLineEnd)) return result;
    ++result.records;
  }
  // A normal end of the index counts as success only if no program end was requested meanwhile.
  result.ok = !fileaccess::EndRequested();
  return result;
}

}  // namespace app
