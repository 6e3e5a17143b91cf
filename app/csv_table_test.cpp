/*
 * Exercises the CSV reader end to end on bytes held in memory: delimiter detection, field and
 * quote rules, line ends, row width, raw rows and file lines, the two storage forms of a row,
 * refused input, and UTF-8 reading with conversion to code page 874. Every test builds its own
 * CsvTable, so no state passes between tests. The header tests load a table the same way and then
 * run HeaderPasses, CheckHeader and HeaderFailureMessage on it, using TitleRow to place the
 * checked titles. Cells flattens a table for whole-table comparisons.
 */
#include "app/csv_table.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/header_check.h"
#include "platform/cp874.h"
#include "platform/env.h"

namespace app {
namespace {

// Cells of a table as nested vectors, for whole-table comparisons.
std::vector<std::vector<std::string>> Cells(const CsvTable& t) {
  // Each row is read only up to its own FieldCount, so rows keep their own widths. An empty line
  // gives one empty cell, not an empty row.
  std::vector<std::vector<std::string>> out;
  for (int r = 0; r < t.RowCount(); ++r) {
    std::vector<std::string> row;
    for (int c = 0; c < t.FieldCount(r); ++c) row.emplace_back(t.Cell(c, r));
    out.push_back(row);
  }
  return out;
}

// Traces: in "a,b,c-d" / "1,2,3-4" the comma (2) and the dash (1) are equal in both lines, so the
// larger count wins. In the quoted case only the two commas outside the quotes count on each line.
// With an empty second line nothing is equal and at least once in both lines, so the most frequent
// candidate of the first line is chosen.
TEST(DetectDelimiter, PrefersTheCandidateEqualInBothLines) {
  const struct {
    const char* first;
    const char* second;
    char expected;
  } cases[] = {
      {"a,b,c", "1,2,3", ','},
      {"a;b;c", "1;2;3", ';'},
      {"a\tb\tc", "1\t2\t3", '\t'},
      {"a|b", "1|2", '|'},
      {"a&b", "1&2", '&'},
      // comma and dash both equal: the one occurring more often wins
      {"a,b,c-d", "1,2,3-4", ','},
      {"a-b-c,d", "1-2-3,4", '-'},
      // equal counts: earlier candidate wins
      {"a,b;c", "1,2;3", ','},
      // a dash that varies between lines does not beat an equal comma
      {"a,b,c", "1-2-3-4-5,6,7", ','},
      // delimiters inside quotes are not counted
      {"\"a;b;c;d\",x,y", "\"1;2\",3,4", ','},
      // one line only: the most frequent candidate of that line
      {"a;b;c", "", ';'},
      // no candidate at all
      {"abc", "def", ','},
  };
  // The two lines are streamed into the failure message because the table holds no case names.
  for (const auto& c : cases) {
    EXPECT_EQ(DetectDelimiter(c.first, c.second), c.expected) << c.first << " / " << c.second;
  }
}

// "lone CR" shows that a CR without a following LF ends a line. "text after a closing quote" shows
// that bytes up to the next delimiter join the quoted field. A quote only opens a quoted field at
// the field's first byte, so "ab\"c" stays as it stands. The Thai case's bytes are not valid
// UTF-8, so kAuto reads them as code page 874 and the cells are the file's own bytes.
TEST(CsvTable, ReadsFieldsQuotesAndLineEnds) {
  const struct {
    const char* name;
    std::string bytes;
    std::vector<std::vector<std::string>> cells;
  } cases[] = {
      {"plain CRLF", "a,b\r\nc,d\r\n", {{"a", "b"}, {"c", "d"}}},
      {"LF and no final line end", "a,b\nc,d", {{"a", "b"}, {"c", "d"}}},
      {"lone CR", "a,b\rc,d\r", {{"a", "b"}, {"c", "d"}}},
      {"empty line", "a,b\n\nc,d\n", {{"a", "b"}, {""}, {"c", "d"}}},
      {"trailing delimiter", "a,b,\n1,2,\n", {{"a", "b", ""}, {"1", "2", ""}}},
      {"quoted delimiter and doubled quote",
       "x,y\n\"a,\"\"b\"\"\",c\n",
       {{"x", "y"}, {"a,\"b\"", "c"}}},
      {"quoted field over a line end", "x,y\n\"a\r\nb\",c\n", {{"x", "y"}, {"a\r\nb", "c"}}},
      {"vertical tab becomes CR LF",
       "x,y\na\x0b"
       "b,\"c\x0b\"\n",
       {{"x", "y"}, {"a\r\nb", "c\r\n"}}},
      {"text after a closing quote", "x,y\n\"ab\"cd,e\n", {{"x", "y"}, {"abcd", "e"}}},
      {"quote inside an unquoted field", "x,y\nab\"c,d\n", {{"x", "y"}, {"ab\"c", "d"}}},
      {"semicolon file", "a;b;c\n1;2,5;3\n", {{"a", "b", "c"}, {"1", "2,5", "3"}}},
      {"Thai bytes kept",
       "\xC3\xCB\xD1\xCA,\xAA\xD7\xE8\xCD\n",
       {{"\xC3\xCB\xD1\xCA", "\xAA\xD7\xE8\xCD"}}},
  };
  // A fresh table per case, so the width and delimiter of one case cannot leak into the next.
  for (const auto& c : cases) {
    CsvTable t;
    const auto result = t.LoadFromBytes(c.bytes);
    ASSERT_TRUE(result.ok) << c.name << ": " << result.error;
    EXPECT_EQ(Cells(t), c.cells) << c.name;
  }
}

// ColumnCount is the widest row (4) even though row 1 has a single field. Cells past that field,
// past the last row, or at a negative column all give empty text.
TEST(CsvTable, CellsBeyondARowOrTheTableAreEmptyAndWidthIsTheWidestLine) {
  CsvTable t;
  ASSERT_TRUE(t.LoadFromBytes("a,b,c,d\n1\n").ok);
  EXPECT_EQ(t.RowCount(), 2);
  EXPECT_EQ(t.ColumnCount(), 4);
  EXPECT_EQ(t.Cell(3, 1), "");
  EXPECT_EQ(t.Cell(0, 5), "");
  EXPECT_EQ(t.Cell(40, 0), "");
  EXPECT_EQ(t.Cell(-1, 0), "");
}

// Clear resets the rows but not the width, and a load only ever raises the width. The second file
// therefore still reports 5 columns, while Cell(2, 0) lies beyond its row's two fields and is
// empty.
TEST(CsvTable, WidthNeverShrinksWithinTheTablesLife) {
  CsvTable t;
  ASSERT_TRUE(t.LoadFromBytes("a,b,c,d,e\n").ok);
  t.Clear();
  EXPECT_EQ(t.ColumnCount(), 5);
  EXPECT_EQ(t.RowCount(), 0);
  ASSERT_TRUE(t.LoadFromBytes("a,b\n").ok);
  EXPECT_EQ(t.ColumnCount(), 5);
  EXPECT_EQ(t.Cell(2, 0), "");
}

TEST(CsvTable, KeepsEachRowsOwnBytesAndLine) {
  CsvTable t;
  ASSERT_TRUE(t.LoadFromBytes("h1;h2\r\n\"a;\"\"x\";b\r\n\"m\nn\";o\nlast").ok);
  ASSERT_EQ(t.RowCount(), 4);
  EXPECT_EQ(t.RawRow(1), "\"a;\"\"x\";b");
  EXPECT_EQ(t.RawRow(2), "\"m\nn\";o");
  EXPECT_EQ(t.RawRow(3), "last");
  EXPECT_EQ(t.FileLine(2), 3);
  EXPECT_EQ(t.FileLine(3), 5);
  EXPECT_EQ(t.Delimiter(), ';');
}

// longest is 65536 bytes, above UINT16_MAX, so its row is wide; its empty last cell starts at
// offset 65536, which a 16-bit start cannot hold. It is still exactly kMaxLineBytes, which the
// length check allows. near_limit is 65535 bytes, so it stays narrow with its last start at 65534.
// The quoted and vertical-tab row is wide because its cells live in decoded_.
TEST(CsvTable, CellsOfPlainQuotedAndLongestRowsComeBackWhole) {
  // Plain rows, rows with a quoted or vertical-tab cell, and rows too long for 16-bit cell
  // starts are kept in different forms; each must give back the same cells.
  const std::string longest = std::string(kMaxLineBytes - 1, 'x') + ",";  // last cell at 65536
  const std::string near_limit = std::string(65530, 'p') + ",q,,r";
  CsvTable t;
  ASSERT_TRUE(t.LoadFromBytes("h1,h2,h3\r\n" + longest + "\r\n" + near_limit +
                              "\r\na,\"b,\"\"c\",d\x0B"
                              "e,\r\n,,\n" +
                              "f")
                  .ok);
  const std::vector<std::vector<std::string>> expected = {
      {"h1", "h2", "h3"},
      {std::string(kMaxLineBytes - 1, 'x'), ""},
      {std::string(65530, 'p'), "q", "", "r"},
      {"a", "b,\"c", "d\r\ne", ""},
      {"", "", ""},
      {"f"},
  };
  ASSERT_EQ(t.RowCount(), static_cast<int>(expected.size()));
  for (size_t r = 0; r < expected.size(); ++r) {
    ASSERT_EQ(t.FieldCount(static_cast<int>(r)), static_cast<int>(expected[r].size())) << r;
    for (size_t c = 0; c < expected[r].size(); ++c) {
      EXPECT_EQ(t.Cell(static_cast<int>(c), static_cast<int>(r)), expected[r][c]) << r << "," << c;
    }
    // One past the last field must be empty in every storage form, including the narrow form,
    // where cell ends are derived from the next cell's start.
    EXPECT_EQ(t.Cell(static_cast<int>(expected[r].size()), static_cast<int>(r)), "");
  }
  EXPECT_EQ(t.RawRow(1), longest);
}

TEST(CsvTable, RefusesBytesThatAreNoTextFileAndLeavesTheTableCleared) {
  const struct {
    const char* name;
    std::string bytes;
    const char* message;
  } cases[] = {
      {"NUL byte", std::string("a,b\nc,\0d\n", 9), "Line 2 of the file contains a NUL byte"},
      {"unclosed quote", "a,b\n\"c,d\ne,f\n", "Line 2 of the file has a quoted field"},
      {"long line", "a,b\n" + std::string(kMaxLineBytes + 1, 'x') + "\n",
       "Line 2 of the file is longer than 65536 bytes."},
      {"long quoted field", "a,b\n\"" + std::string(kMaxLineBytes + 1, 'x') + "\"\n",
       "Line 2 of the file is longer than 65536 bytes."},
  };
  for (const auto& c : cases) {
    CsvTable t;
    const auto result = t.LoadFromBytes(c.bytes);
    EXPECT_FALSE(result.ok) << c.name;
    EXPECT_EQ(result.error.rfind(c.message, 0), 0u) << c.name << ": " << result.error;
    EXPECT_EQ(t.RowCount(), 0) << c.name;
  }
  CsvTable t;
  // A line of exactly kMaxLineBytes bytes is accepted, because the check refuses only lengths
  // above the limit.
  EXPECT_TRUE(t.LoadFromBytes(std::string(kMaxLineBytes, 'x')).ok);
}

TEST(CsvTable, AFileThatCannotBeOpenedNamesItsPath) {
  const std::string path =
      (std::filesystem::temp_directory_path() / "impcust-no-such.csv").string();
  // Loading something first shows that a failed open leaves the earlier table cleared, not just
  // unchanged.
  CsvTable t;
  ASSERT_TRUE(t.LoadFromBytes("a,b\n").ok);
  const auto result = t.LoadFromFile(platform::Env::Default(), path);
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.error, "Cannot open file " + path);
  EXPECT_EQ(t.RowCount(), 0);
}

// A title row with the three checked titles at columns 0, 1 and 15, `width` fields wide.
std::string TitleRow(std::string code, std::string name, std::string billing, int width,
                     char delimiter = ',') {
  // Fields other than 0, 1 and 15 stay empty. With a width of 15 or less there is no billing title
  // at all.
  std::string row;
  for (int c = 0; c < width; ++c) {
    if (c > 0) row += delimiter;
    if (c == 0) row += code;
    if (c == 1) row += name;
    if (c == 15) row += billing;
  }
  return row + "\r\n";
}

// Every case must load, including the empty file (zero rows) and the binary bytes (no NUL). The
// expected outcomes come from the header check alone. The first four bytes of the code title pass,
// while the same title with a trailing space fails.
TEST(HeaderPasses, AcceptsTitlesAndTheirPartsOnly) {
  const std::string code(kTitleCode), name(kTitleName), bill(kTitleBilling1);
  const struct {
    const char* name;
    std::string bytes;
    bool passes;
    HeaderProblem problem;  // the check that fails first
  } cases[] = {
      {"exact titles, 20 columns", TitleRow(code, name, bill, 20), true, HeaderProblem::kNone},
      {"16 columns", TitleRow(code, name, bill, 16), true, HeaderProblem::kNone},
      {"part of the code title", TitleRow(code.substr(0, 4), name, bill, 20), true,
       HeaderProblem::kNone},
      {"code title followed by a space", TitleRow(code + " ", name, bill, 20), false,
       HeaderProblem::kCodeTitle},
      {"something before the name title", TitleRow(code, "x" + name, bill, 20), false,
       HeaderProblem::kNameTitle},
      {"empty billing title", TitleRow(code, name, "", 20), false, HeaderProblem::kBillingTitle},
      {"semicolon file", TitleRow(code, name, bill, 20, ';') + "1;2\r\n", true,
       HeaderProblem::kNone},
      {"only 11 columns", code + "," + name + ",,,,,,,,,\r\n", false,
       HeaderProblem::kTooFewColumns},
      {"empty file", "", false, HeaderProblem::kTooFewColumns},
      {"binary garbage", "\x89PNG\r\n\x1a\x0b\xff\xfe", false, HeaderProblem::kTooFewColumns},
      {"wide but untitled", std::string(30, ',') + "\r\n", false, HeaderProblem::kCodeTitle},
  };
  for (const auto& c : cases) {
    CsvTable t;
    ASSERT_TRUE(t.LoadFromBytes(c.bytes).ok) << c.name;
    EXPECT_EQ(HeaderPasses(t), c.passes) << c.name;
    EXPECT_EQ(CheckHeader(t), c.problem) << c.name;
  }
}

// The expected second line counts the fields of the title row. "x" gives the singular "1 column".
TEST(HeaderFailureMessage, KeepsTheFirstLineAndSaysWhichCheckFailed) {
  const std::string code(kTitleCode), name(kTitleName), bill(kTitleBilling1);
  const struct {
    std::string bytes;
    std::string second_line;
  } cases[] = {
      {code + "," + name + ",,,,,,,,,\r\n", "The file has 11 columns, fewer than 12."},
      {"x", "The file has 1 column, fewer than 12."},
      {TitleRow("Code", name, bill, 20), "The first title does not match \"" + code + "\"."},
      {TitleRow(code, "", bill, 20), "The second title does not match \"" + name + "\"."},
      {TitleRow(code, name, "Billing", 20), "The sixteenth title does not match \"" + bill + "\"."},
  };
  for (const auto& c : cases) {
    CsvTable t;
    ASSERT_TRUE(t.LoadFromBytes(c.bytes).ok) << c.second_line;
    EXPECT_EQ(HeaderFailureMessage(t, CheckHeader(t)),
              std::string(kCannotLoadFile) + "\n" + c.second_line);
  }
}

// The title row has 12 fields and the data row 21. ColumnCount reports 21, yet the billing title
// at column 15 lies beyond the title row's own fields, so it reads as empty and the check fails.
TEST(HeaderPasses, TitlesOnATwelveColumnFileNeedTheWidestLine) {
  // The title row has 12 fields but column 15 is beyond it: the check fails however wide
  // the data rows are, because the billing title is missing.
  const std::string code(kTitleCode), name(kTitleName);
  CsvTable t;
  ASSERT_TRUE(t.LoadFromBytes(code + "," + name + ",,,,,,,,,,\r\n" + std::string(20, ',')).ok);
  EXPECT_EQ(t.ColumnCount(), 21);
  EXPECT_FALSE(HeaderPasses(t));
}

// UTF-8 forms of the code page 874 titles and of a Thai name.
std::string Utf8(std::string_view cp874) { return platform::Cp874ToUtf8(cp874); }

// The same file is built once in code page 874 and once in UTF-8. Whichever way a UTF-8 copy is
// recognised, its cells must come back in code page 874 and pass the header check. RawRow must
// still hold the UTF-8 bytes.
TEST(CsvEncoding, RecognisesUtf8AndConvertsItsCellsBeforeTheHeaderCheck) {
  const std::string code(kTitleCode), name(kTitleName), bill(kTitleBilling1);
  const std::string thai = "\xE0\xA8\xC3\xD4\xAD";  // a Thai name in code page 874
  const std::string cp874_file = TitleRow(code, name, bill, 20) + "C1," + thai + "\r\n";
  const std::string utf8_file = Utf8(cp874_file);
  const std::string bom(kUtf8ByteOrderMark);
  const struct {
    const char* name;
    CsvEncoding encoding;
    std::string bytes;
    bool utf8;  // read as UTF-8
    bool mark;
  } cases[] = {
      {"code page 874, auto", CsvEncoding::kAuto, cp874_file, false, false},
      {"UTF-8, auto", CsvEncoding::kAuto, utf8_file, true, false},
      {"UTF-8 with the mark, auto", CsvEncoding::kAuto, bom + utf8_file, true, true},
      {"UTF-8, told so", CsvEncoding::kUtf8, utf8_file, true, false},
      {"UTF-8 with the mark, told so", CsvEncoding::kUtf8, bom + utf8_file, true, true},
  };
  for (const auto& c : cases) {
    CsvTable t;
    t.SetEncoding(c.encoding);
    ASSERT_TRUE(t.LoadFromBytes(c.bytes).ok) << c.name;
    EXPECT_EQ(t.ReadAsUtf8(), c.utf8) << c.name;
    EXPECT_EQ(t.HasByteOrderMark(), c.mark) << c.name;
    EXPECT_TRUE(HeaderPasses(t)) << c.name;
    EXPECT_EQ(t.Cell(1, 1), thai) << c.name;
    EXPECT_EQ(t.Cell(0, 0), code) << c.name;
    EXPECT_FALSE(t.RowHasUnconvertible(1)) << c.name;
    // The rows keep the file's own bytes, the mark excluded.
    EXPECT_EQ(std::string(t.RawRow(1)) + "\r\n",
              c.utf8 ? Utf8("C1," + thai + "\r\n") : "C1," + thai + "\r\n")
        << c.name;
  }

  // Told code page 874, a UTF-8 file stays as its bytes stand (and fails the check).
  CsvTable raw;
  // With kCp874 the byte-order mark is not skipped and stays at the front of cell (0, 0), so the
  // first title no longer matches.
  raw.SetEncoding(CsvEncoding::kCp874);
  ASSERT_TRUE(raw.LoadFromBytes(bom + utf8_file).ok);
  EXPECT_FALSE(raw.ReadAsUtf8());
  EXPECT_EQ(raw.Cell(0, 0), bom + Utf8(code));
  EXPECT_FALSE(HeaderPasses(raw));
}

// Marking is per row. Only row 1 varies, and the title row and the plain row after it must stay
// unmarked. A private-use character is refused even if it has a code page 874 byte. The last case
// sets kUtf8 because under kAuto invalid bytes fail LooksLikeUtf8, and the file would be read as
// code page 874.
TEST(CsvEncoding, MarksRowsWithCharactersCodePage874CannotHold) {
  const std::string code(kTitleCode), name(kTitleName), bill(kTitleBilling1);
  const std::string title = Utf8(TitleRow(code, name, bill, 20));
  const struct {
    const char* name;
    std::string row;  // UTF-8 bytes unless told otherwise
    CsvEncoding encoding;
    bool unconvertible;
  } cases[] = {
      {"Thai and ASCII", Utf8("C1,\xE0\xA8\xC3\xD4\xAD"), CsvEncoding::kAuto, false},
      {"euro sign and dashes", "C2,\xE2\x82\xAC \xE2\x80\x93 \xE2\x80\x94", CsvEncoding::kAuto,
       false},
      {"an emoji", "C3,caf\xC3\xA9 \xF0\x9F\x98\x80", CsvEncoding::kAuto, true},
      {"a Latin letter with an accent", "C4,caf\xC3\xA9", CsvEncoding::kAuto, true},
      {"Chinese", "C5,\xE4\xB8\xAD", CsvEncoding::kAuto, true},
      {"a private-use character", "C6,\xEF\x9E\x81", CsvEncoding::kAuto, true},
      {"bytes that are no UTF-8, told UTF-8", "C7,\xC3\xCB", CsvEncoding::kUtf8, true},
  };
  for (const auto& c : cases) {
    CsvTable t;
    t.SetEncoding(c.encoding);
    ASSERT_TRUE(t.LoadFromBytes(title + c.row + "\r\nC9,plain\r\n").ok) << c.name;
    ASSERT_TRUE(t.ReadAsUtf8()) << c.name;
    EXPECT_EQ(t.RowHasUnconvertible(1), c.unconvertible) << c.name;
    EXPECT_FALSE(t.RowHasUnconvertible(0)) << c.name;
    EXPECT_FALSE(t.RowHasUnconvertible(2)) << c.name;
    EXPECT_EQ(t.RawRow(1), c.row) << c.name;
  }
}

// Empty and pure ASCII input return false because no multi-byte sequence is ever seen. Each
// malformed form is expected to stop the scan with false.
TEST(CsvEncoding, LooksLikeUtf8NeedsValidBytesAndOneMultiByteSequence) {
  const struct {
    std::string bytes;
    bool utf8;
  } cases[] = {
      {"plain ASCII", false},       // valid, but nothing beyond ASCII
      {"", false},                  // empty
      {"\xC3\xA1", true},           // one two-byte sequence
      {"\xE0\xB8\x81 ok", true},    // Thai ko kai
      {"\xC3\xCB\xD1\xCA", false},  // code page 874 Thai
      {"\xE0\xB8", false},          // cut short
      {"\xC0\xAF", false},          // overlong
      {"\xED\xA0\x80", false},      // a surrogate
      {"\xF4\x90\x80\x80", false},  // beyond U+10FFFF
      {"\xF0\x9F\x98\x80", true},   // four bytes
  };
  for (const auto& c : cases) EXPECT_EQ(LooksLikeUtf8(c.bytes), c.utf8) << c.bytes;
}

}  // namespace
}  // namespace app
