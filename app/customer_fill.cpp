/*
 * Turns one row of a loaded CSV table into a customer record. The record is cleared and then set
 * field by field in column order. Text cells are stored through the record's setters, and numeric
 * cells are parsed with commas ignored. Column 12 is the only cell that can fail the fill, and it
 * is parsed straight to the 10-byte extended form. Dates are converted only from 8-character
 * cells, and the debtor type and letter columns are held to their allowed values.
 */
#include "app/customer_fill.h"

#include "app/csv_columns.h"
#include "util/dates.h"
#include "util/numbers.h"
#include "util/text.h"

namespace app {
namespace {

using datafiles::CustomerRecord;

// Only cells of exactly this length are converted as dates, because the conversion works by
// character position.
constexpr size_t kDateCellLength = 8;
constexpr int kDebtorTypeDefault = 1;
constexpr int kDebtorTypeMax = 60;

}  // namespace

bool FillCustomerRecord(const CsvTable& table, int row, CustomerRecord& record) {
  namespace df = datafiles;
  auto cell = [&](int col) { return table.Cell(col, row); };
  // An optional date: an 8-character cell is converted, and any other length leaves the field
  // empty.
  auto date_cell = [&](int col) {
    return cell(col).size() == kDateCellLength ? util::ThaiShortToCompact(cell(col))
                                               : std::string();
  };

  record.Clear();  // the engine's four reserved bytes included
  record.Set(df::kCode, util::UpperCaseAscii(cell(kColCode)));
  // SetName fills both the name field and its overflow field; the tests show the split after 50
  // bytes.
  record.SetName(cell(kColName));
  record.Set(df::kText2, cell(kColText2));
  record.Set(df::kText3, cell(kColText3));
  record.Set(df::kText4, cell(kColText4));
  record.Set(df::kText5, cell(kColText5));
  record.Set(df::kText6, cell(kColText6));

  int debtor_type = kDebtorTypeDefault;
  if (!cell(kColDebtorType).empty()) {
    // Keeps the low 8 bits before the range check, so 300 becomes 44 and is kept, while 0,
    // negatives that become 0, and values over 60 fall back to 1.
    debtor_type = util::StrToIntNoCommas(cell(kColDebtorType)) & 0xFF;
    if (debtor_type == 0 || debtor_type > kDebtorTypeMax) debtor_type = kDebtorTypeDefault;
  }
  record.Set(df::kDebtorType, debtor_type);

  record.Set(df::kText8, cell(kColText8));
  record.Set(df::kNumber9, util::StrToIntNoCommas(cell(kColNumber9)));
  // Unlike columns 18 and 19, a missing or badly sized column 10 becomes today's date, not an
  // empty field.
  record.Set(df::kDate10, cell(kColDate10).size() == kDateCellLength
                              ? util::ThaiShortToCompact(cell(kColDate10))
                              : util::ThaiShortToCompact(util::TodayThaiShort()));
  record.Set(df::kNumber11, util::StrToIntNoCommas(cell(kColNumber11)));

  uint8_t value[CustomerRecord::kReal80Bytes];
  // Returns before any later field is set, so the fields after column 11 stay cleared.
  if (!util::ParseCellReal80(cell(kColValue12), value)) return false;
  record.SetRaw(df::kValue12, value);

  record.Set(df::kCode13, cell(kColCode13));
  const std::string letter14 = util::UpperCaseAscii(cell(kColLetter14));
  // Only the first character of the upper-cased cell counts, so CX gives C; anything other than A,
  // B or C becomes A, and an empty cell stays empty.
  char letter = letter14.empty() ? '\0' : letter14[0];
  if (letter != '\0' && letter != 'A' && letter != 'B' && letter != 'C') letter = 'A';
  record.Set(df::kLetter14, letter == '\0' ? std::string_view() : std::string_view(&letter, 1));
  // The three byte columns store whatever integer the cell parses to, with no range check here.
  record.Set(df::kBilling1, util::StrToIntNoCommas(cell(kColBilling1)));
  record.Set(df::kByte16, util::StrToIntNoCommas(cell(kColByte16)));
  record.Set(df::kByte17, util::StrToIntNoCommas(cell(kColByte17)));
  record.Set(df::kDate18, date_cell(kColDate18));
  record.Set(df::kDate19, date_cell(kColDate19));
  return true;
}

}  // namespace app
