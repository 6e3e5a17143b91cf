// The columns of the customer CSV, numbered from 0 as the table reads them (CsvTable::Cell).
// The record fill (customer_fill.cpp), the import's code lookup (import.cpp), the header check
// (header_check.cpp), the export (customer_export.cpp) and the not-added file (import_run.cpp)
// all count columns by these names.
//
// Contract that is easy to get wrong: the names say where a cell is read from, not which
// record field it fills under the same number; and columns from kColumnsRead on are never
// read, which is why the not-added file may put its reason there.
#pragma once

namespace app {

enum CsvColumn : int {
  kColCode = 0,
  kColName = 1,
  kColText2 = 2,
  kColText3 = 3,
  kColText4 = 4,
  kColText5 = 5,
  kColText6 = 6,
  kColDebtorType = 7,
  kColText8 = 8,
  kColNumber9 = 9,
  kColDate10 = 10,
  kColNumber11 = 11,
  kColValue12 = 12,
  kColCode13 = 13,
  kColLetter14 = 14,
  kColBilling1 = 15,
  kColByte16 = 16,
  kColByte17 = 17,
  kColDate18 = 18,
  kColDate19 = 19,
};

// How many columns the import reads (0 .. kColumnsRead - 1).
inline constexpr int kColumnsRead = 20;

}  // namespace app
