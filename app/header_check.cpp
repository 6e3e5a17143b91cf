/*
 * Decides whether a table looks like a customer import file by checking its width and three title
 * cells of row 0 in a fixed order, returning the first check that fails. HeaderPasses only
 * compares that result with kNone, and HeaderFailureMessage turns a given problem into the
 * two-line message.
 */
#include "app/header_check.h"

#include "app/csv_columns.h"

namespace app {
namespace {

bool OccursIn(std::string_view cell, std::string_view title) {
  // An empty cell fails here, although find would match an empty view at position 0; for example,
  // a cell "bc" passes against a title "abcd".
  return !cell.empty() && title.find(cell) != std::string_view::npos;
}

std::string TitleLine(const char* which, std::string_view title) {
  return std::string("The ") + which + " title does not match \"" + std::string(title) + "\".";
}

}  // namespace

HeaderProblem CheckHeader(const CsvTable& table) {
  if (table.ColumnCount() < kMinimumColumns) return HeaderProblem::kTooFewColumns;
  if (!OccursIn(table.Cell(kColCode, 0), kTitleCode)) return HeaderProblem::kCodeTitle;
  if (!OccursIn(table.Cell(kColName, 0), kTitleName)) return HeaderProblem::kNameTitle;
  if (!OccursIn(table.Cell(kColBilling1, 0), kTitleBilling1)) return HeaderProblem::kBillingTitle;
  return HeaderProblem::kNone;
}

bool HeaderPasses(const CsvTable& table) { return CheckHeader(table) == HeaderProblem::kNone; }

std::string HeaderFailureMessage(const CsvTable& table, HeaderProblem problem) {
  std::string second;
  switch (problem) {
    case HeaderProblem::kNone:
      // No second line and no line break for kNone.
      return kCannotLoadFile;
    case HeaderProblem::kTooFewColumns:
      // For a one-column table this reads "The file has 1 column, fewer than 12."
      second = "The file has " + std::to_string(table.ColumnCount()) +
               (table.ColumnCount() == 1 ? " column" : " columns") + ", fewer than " +
               std::to_string(kMinimumColumns) + ".";
      break;
    case HeaderProblem::kCodeTitle:
      second = TitleLine("first", kTitleCode);
      break;
    case HeaderProblem::kNameTitle:
      second = TitleLine("second", kTitleName);
      break;
    case HeaderProblem::kBillingTitle:
      second = TitleLine("sixteenth", kTitleBilling1);
      break;
  }
  return std::string(kCannotLoadFile) + "\n" + second;
}

}  // namespace app
