// The record fill of the customer import: maps one row of the CSV table onto a customer
// record, column by column (csv_columns.h), exactly as the suite's import does. The import
// (import.cpp) calls it for every row it is about to store; the export's round-trip test and the
// CSV fuzz target call it too.
//
// Contract that is easy to get wrong: the record is cleared first, and a false result (column 12
// not a number in the accepted form) leaves it half filled: it must not be stored.
#pragma once

#include "app/csv_table.h"
#include "datafiles/customer_record.h"

namespace app {

// Maps row `row` of `table` onto `record` (cleared first). Returns false when column 12 is not
// a number in the accepted form; the record is then incomplete and must not be stored.
bool FillCustomerRecord(const CsvTable& table, int row, datafiles::CustomerRecord& record);

}  // namespace app
