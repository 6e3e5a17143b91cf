// End-to-end tests of impcust-cli: real processes on real files, through the real engine.
#include <algorithm>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <tuple>

#include "app/company_chooser.h"
#include "app/import_run.h"
#include "app/main_window.h"
#include "config/environment.h"
#include "dialogs/recording_presenter.h"
#include "fileaccess/access.h"
#include "fileaccess/end_program.h"
#include "isam/isam.h"
#include "platform/cp874.h"
#include "platform/env.h"
#include "platform/process.h"
#include "platform/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

std::string BinDir() {
  // IMPCUST_BIN_DIR names the directory holding the built programs; without it they are looked for
  // in the current directory.
  const char* dir = std::getenv("IMPCUST_BIN_DIR");
  return dir != nullptr ? dir : ".";
}
// No ".exe" is added here, because the Windows StartProcess adds it to any name without an
// extension.
std::string Cli() { return (fs::path(BinDir()) / "impcust-cli").string(); }
std::string IsamTool() { return (fs::path(BinDir()) / "isamtool").string(); }

std::string ReadFile(const fs::path& path) {
  // Binary mode, so line ends come back exactly as they were written. A file that does not exist
  // reads as an empty string.
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
// What a program printed, with line ends as "\n": on Windows the console streams are text
// streams that write every "\n" as "\r\n".
std::string ReadPrinted(const fs::path& path) {
  std::string text = ReadFile(path);
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  return text;
}
void WriteFile(const fs::path& path, const std::string& bytes) {
  // The temporary stream is flushed and closed at the end of the statement, so the file is
  // complete before the next step uses it.
  std::ofstream(path, std::ios::binary) << bytes;
}

// Every file below `dir` with its bytes: the "checksum" of a directory.
std::map<std::string, std::string> Snapshot(const fs::path& dir) {
  std::map<std::string, std::string> out;
  // Keys are paths relative to dir, and directories are marked "<dir>". Any file or directory that
  // is created, deleted or changed therefore makes two snapshots differ.
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    const std::string name = e.path().lexically_relative(dir).string();
    out[name] = e.is_regular_file() ? ReadFile(e.path()) : std::string("<dir>");
  }
  return out;
}

// Overwrites any existing value. Processes started afterwards inherit it, because RunProcess is
// given no environment of its own here.
void SetVariable(const char* name, const std::string& value) {
#ifdef _WIN32
  _putenv_s(name, value.c_str());
#else
  ::setenv(name, value.c_str(), 1);
#endif
}

// Code page 874 titles of the checked columns.
const char kCode[] = "\xC3\xCB\xD1\xCA\xC5\xD9\xA1\xA4\xE9\xD2";
const char kName[] = "\xAA\xD7\xE8\xCD\xC5\xD9\xA1\xCB\xB9\xD5\xE9/\xC5\xD9\xA1\xA4\xE9\xD2";
const char kBilling[] = "\xC7\xD2\xA7\xBA\xD4\xC5 1";

std::string TitleRow() {
  std::string row = std::string(kCode) + "," + kName;
  // Twenty columns: the code title, the name title, the billing title in column 15 (counting from
  // 0) and empty titles elsewhere. That makes 19 commas, and the row ends with CRLF.
  for (int c = 2; c < 20; ++c) row += c == 15 ? std::string(",") + kBilling : std::string(",");
  return row + "\r\n";
}

// A data row: code, name and column 12, the rest empty.
std::string Row(const std::string& code, const std::string& name, const std::string& value12 = "") {
  std::string row = code + "," + name;
  // Eighteen more fields follow the code and name, so a data row also has 20 columns, with value12
  // placed in column 12.
  for (int c = 2; c < 20; ++c) row += "," + (c == 12 ? value12 : std::string());
  return row + "\r\n";
}

class CliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::path(scratch_.path());
    startup_ = root_ / "startup";
    fs::create_directories(startup_);
    fs::create_directories(root_ / "appdata");
    fs::create_directories(root_ / "temp");
    // APPDATA and TEMP point into the scratch directory, and every child process started by these
    // tests inherits them.
    SetVariable("APPDATA", (root_ / "appdata").string());
    SetVariable("TEMP", (root_ / "temp").string());
  }

  // A company directory holding only an empty ARINFO.DAT.
  fs::path NewCompany(const std::string& name) {
    const fs::path dir = root_ / name;
    fs::create_directories(dir);
    WriteFile(dir / "ARINFO.DAT", "");
    return dir;
  }

  fs::path Csv(const std::string& name, const std::string& bytes) {
    const fs::path path = root_ / name;
    WriteFile(path, bytes);
    return path;
  }

  // The CSV goes last, after every option. The result is the child's exit code, or -1 when it
  // could not be started or waited for.
  int Import(const fs::path& company, const fs::path& csv, std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"import",        "--company",       company.string(),
                                     "--startup-dir", startup_.string(), "--no-progress"};
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back(csv.string());
    return platform::RunProcess(Cli(), args);
  }

  nlohmann::json ImportReport(const fs::path& company, const fs::path& csv, int* exit_code,
                              std::vector<std::string> extra = {}) {
    // Each call writes its own numbered report (report1.json, report2.json, and so on), so a
    // report left by an earlier call is never read. A run that writes no report leaves empty text,
    // and parse throws on it.
    const fs::path report = root_ / ("report" + std::to_string(++reports_) + ".json");
    extra.push_back("--report");
    extra.push_back(report.string());
    *exit_code = Import(company, csv, extra);
    return nlohmann::json::parse(ReadFile(report));
  }

  int Check(const fs::path& company, const std::string& set) {
    // Runs isamtool check on one set of the company; these tests expect 0 after every import.
    return platform::RunProcess(IsamTool(), {"check", (company / set).string()});
  }

  // Constructed before SetUp runs; its path is the root of every file a test creates.
  platform::ScratchDir scratch_{"impcust-cli"};
  fs::path root_, startup_;
  int reports_ = 0;
};

TEST_F(CliTest, ImportsRowsWithTheirOutcomesAndASecondRunAddsNothing) {
  const fs::path company = NewCompany("co");
  // Expected outcomes in order: C001 and C002 are added, the repeated C001 already exists and c002
  // is refused. The empty code and the 11-character code are skipped, the 10-character code is
  // added, and the empty line at the end counts as a row with no code.
  const std::string rows = TitleRow() + Row("C001", "Alpha") + Row("C002", "Beta") +
                           Row("C001", "Alpha again") + Row("c002", "beta lower") +
                           Row("", "no code") + Row("ABCDEFGHIJK", "eleven") +
                           Row("ABCDEFGHIJ", "ten") + "\r\n";
  const fs::path csv = Csv("in.csv", rows);
  int code = -1;
  nlohmann::json report =
      ImportReport(company, csv, &code, {"--rejects", (root_ / "rej.csv").string()});
  ASSERT_EQ(code, 0);
  EXPECT_EQ(report["rows"], 8);
  EXPECT_EQ(report["added"], 3);
  EXPECT_EQ(report["skipped_exists"], 1);
  EXPECT_EQ(report["refused"], 1);
  EXPECT_EQ(report["skipped_empty_code"], 2);  // the empty code and the empty last line
  EXPECT_EQ(report["skipped_long_code"], 1);
  EXPECT_TRUE(report["stopped_at_row"].is_null());
  const std::vector<std::string> expected = {"added",
                                             "added",
                                             "skipped-exists",
                                             "refused",
                                             "skipped-empty-code",
                                             "skipped-long-code",
                                             "added",
                                             "skipped-empty-code"};
  ASSERT_EQ(report["outcomes"].size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    const auto& o = report["outcomes"][i];
    // Row numbers start at 1 with the first data row; the title row is not counted.
    EXPECT_EQ(o["row"], i + 1);
    EXPECT_EQ(o["outcome"], expected[i]) << i;
  }
  EXPECT_EQ(report["outcomes"][0]["record"], 1);
  // A row skipped because its code exists reports the record number of the customer that already
  // holds that code.
  EXPECT_EQ(report["outcomes"][2]["record"], 1);  // the existing C001
  // The refused lowercase twin carries a status, while the row skipped for its empty code has a
  // null status.
  EXPECT_EQ(report["outcomes"][3]["status"], 10230);
  EXPECT_TRUE(report["outcomes"][4]["status"].is_null());

  // The rejects carry the rows' own bytes and a reason in a column the import ignores.
  const std::string rejects = ReadFile(root_ / "rej.csv");
  // A rejected row keeps its own fields, and its outcome name follows as one more column after the
  // last empty one.
  EXPECT_NE(rejects.find("C001,Alpha again,"), std::string::npos);
  EXPECT_NE(rejects.find(",,skipped-exists\r\n"), std::string::npos);
  EXPECT_NE(rejects.find("c002,beta lower"), std::string::npos);
  // A row that was added never appears among the rejects.
  EXPECT_EQ(rejects.find("C002,Beta,"), std::string::npos);
  // Importing the rejects file adds nothing: each of its rows is skipped or refused again, and the
  // extra reason column makes no difference.
  const nlohmann::json again_of_rejects = ImportReport(company, root_ / "rej.csv", &code);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(again_of_rejects["added"], 0);

  const nlohmann::json again = ImportReport(company, csv, &code);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(again["added"], 0);
  // On the second run C001 twice, C002 and the 10-character code all exist already, which makes 4.
  EXPECT_EQ(again["skipped_exists"], 4);
  // Each of these sets must still pass isamtool check after two runs on the same company.
  for (const char* set :
       {"ARFILE01", "ARFILE02", "ARFILE03", "ARFILE04", "ARFILE05", "GLFILE01", "BIFILE01"}) {
    EXPECT_EQ(Check(company, set), 0) << set;
  }
}

TEST_F(CliTest, ColumnTwelveStopsAtTheSameRowEveryTime) {
  const fs::path company = NewCompany("co");
  // In column 12, 1234.50 and - are read, but the quoted "1,234.50" is not. Row 3 therefore stops
  // the import, and A4 is never reached.
  const fs::path csv = Csv("in.csv", TitleRow() + Row("A1", "a", "1234.50") + Row("A2", "b", "-") +
                                         Row("A3", "c", "\"1,234.50\"") + Row("A4", "d", "7"));
  // On the first run A1 and A2 are added; on the second both exist. Both runs stop at the same row
  // with exit code 1.
  for (int run = 0; run < 2; ++run) {
    int code = -1;
    const nlohmann::json report = ImportReport(company, csv, &code);
    EXPECT_EQ(code, 1);
    EXPECT_EQ(report["stopped_at_row"], 3);
    EXPECT_EQ(report["added"], run == 0 ? 2 : 0);
    EXPECT_EQ(report["skipped_exists"], run == 0 ? 0 : 2);
    EXPECT_EQ(report["outcomes"][2]["outcome"], "stopped");
    EXPECT_EQ(report["outcomes"][3]["outcome"], "not-reached");
    EXPECT_EQ(report["not_reached"], 1);
  }
  EXPECT_EQ(Check(company, "ARFILE01"), 0);
}

TEST_F(CliTest, BadInputIsRefusedBeforeTheCompanyIsTouched) {
  const fs::path company = NewCompany("co");
  std::string garbage;
  // Always the same bytes. Because the multiplier is odd, any 256 consecutive values of i give
  // every byte value once, so each value appears 16 times in the 4096 bytes.
  for (int i = 0; i < 4096; ++i) garbage += static_cast<char>((i * 7919 + 13) % 256);
  std::string wide = TitleRow();
  for (int c = 0; c < 200; ++c) wide += "x,";
  // The cases are bytes that are not text, a NUL inside a row (kept by the constructor that takes
  // a length), a 1 MiB line, a quote that is never closed, 201 empty columns with no titles, a
  // header of only 11 columns, and an empty file.
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"binary garbage", garbage},
      {"NUL byte", TitleRow() + std::string("C1,a\0b\r\n", 8)},
      {"1 MB line", TitleRow() + "C1," + std::string(1 << 20, 'n') + "\r\n"},
      {"unbalanced quote", TitleRow() + "C1,\"open name,,,\r\nC2,b\r\n"},
      {"200 columns, no titles", std::string(200, ',') + "\r\n" + std::string(200, ',')},
      {"11 columns", std::string(kCode) + "," + kName + ",,,,,,,,,\r\n"},
      {"empty file", ""},
  };
  // Taken once: every case must leave the company exactly as it was.
  const auto before = Snapshot(company);
  for (const auto& c : cases) {
    EXPECT_EQ(Import(company, Csv("bad.csv", c.bytes)), 2) << c.name;
    EXPECT_EQ(Snapshot(company), before) << c.name;
  }
  // A CSV that does not exist, and --company given without a value, are usage errors as well.
  EXPECT_EQ(Import(company, root_ / "missing.csv"), 2);
  EXPECT_EQ(platform::RunProcess(Cli(), {"import", "--company"}), 2);
  EXPECT_EQ(Snapshot(company), before);
}

TEST_F(CliTest, FatalConditionsExitWithThree) {
  const fs::path csv = Csv("in.csv", TitleRow() + Row("C1", "a"));
  const fs::path no_info = root_ / "not-a-company";
  fs::create_directories(no_info);
  // Without ARINFO.DAT the run ends with 3, and the directory stays empty.
  EXPECT_EQ(Import(no_info, csv), 3);
  EXPECT_TRUE(fs::is_empty(no_info));  // nothing created there

  // A left-over of an interrupted repair: No (or no answer) ends the program untouched.
  const fs::path company = NewCompany("co");
  // The first import creates the sets, so the .SAV file written next sits beside a real ARFILE01.
  ASSERT_EQ(Import(company, csv), 0);
  WriteFile(company / "ARFILE01.SAV", "old");
  const auto before = Snapshot(company);
  // The test expects exit code 3, with the company unchanged, both with --assume-no and with no
  // flag at all.
  EXPECT_EQ(Import(company, csv, {"--assume-no"}), 3);
  EXPECT_EQ(Import(company, csv), 3);
  EXPECT_EQ(Snapshot(company), before);
}

// A company whose ARFILE01 is damaged: after the error line comes the explanation of that
// error from QXERROR.MSG in the start-up directory, not from the one in the company's folder.
TEST_F(CliTest, DataFileErrorIsExplainedFromTheStartupCatalogue) {
  const fs::path company = NewCompany("co");
  const fs::path csv = Csv("in.csv", TitleRow() + Row("C1", "a"));
  // A first import creates ARFILE01.DAT so that it can then be cut short.
  ASSERT_EQ(Import(company, csv), 0);
  fs::resize_file(company / "ARFILE01.DAT", 10);  // the header cannot be read whole: 10070
  // The catalogue marks each entry with %ERROR% and its number. The entries just before and after
  // 10070 must not leak into the output.
  WriteFile(startup_ / "QXERROR.MSG",
            "%ERROR%10069\r\nnot this one\r\n%ERROR%10070\r\nThe data file is damaged.\r\n\r\n"
            "Restore it from a backup.\r\n%ERROR%10071\r\nnor this one\r\n");
  // A second catalogue with the same number, in the company's folder, which must be ignored.
  WriteFile(company / "QXERROR.MSG", "%ERROR%10070\r\nfrom the company's folder\r\n");
  platform::ProcessOptions options;
  // With the same name for both streams, the Windows StartProcess opens the file once and shares
  // the handle, so everything lands in one file at one position.
  options.stdout_file = options.stderr_file = (root_ / "out.txt").string();
  EXPECT_EQ(platform::RunProcess(Cli(),
                                 {"import", "--company", company.string(), "--startup-dir",
                                  startup_.string(), "--no-progress", csv.string()},
                                 options),
            3);
  const std::string out = ReadPrinted(root_ / "out.txt");
  const size_t error_line = out.find("10070: ");
  const size_t explanation = out.find("The data file is damaged.\n\nRestore it from a backup.\n");
  ASSERT_NE(error_line, std::string::npos) << out;
  ASSERT_NE(explanation, std::string::npos) << out;
  // The explanation, with its blank line kept, must come after the error line.
  EXPECT_LT(error_line, explanation) << out;
  EXPECT_EQ(out.find("this one"), std::string::npos) << out;
  EXPECT_EQ(out.find("company's folder"), std::string::npos) << out;
}

TEST_F(CliTest, DryRunWritesNothingAndPredictsTheRealRun) {
  const fs::path company = NewCompany("co");
  // The company already holds C001 before the dry run.
  ASSERT_EQ(Import(company, Csv("first.csv", TitleRow() + Row("C001", "x"))), 0);
  const fs::path csv =
      Csv("in.csv", TitleRow() + Row("C001", "exists") + Row("c001", "case twin") +
                        Row("N1", "new") + Row("N1", "in-file twin") + Row("n1", "case twin") +
                        Row("N2", "new") + Row("N3", "stop", "x") + Row("N4", "after"));
  const auto company_before = Snapshot(company);
  const auto startup_before = Snapshot(startup_);
  int dry_code = -1, real_code = -1;
  nlohmann::json dry = ImportReport(company, csv, &dry_code, {"--dry-run"});
  // A dry run leaves both the company and the start-up directory byte for byte unchanged.
  EXPECT_EQ(Snapshot(company), company_before);
  EXPECT_EQ(Snapshot(startup_), startup_before);

  // A company whose sets do not exist yet: they count as empty and are not created.
  const fs::path empty = NewCompany("empty");
  int empty_code = -1;
  const nlohmann::json on_empty = ImportReport(empty, csv, &empty_code, {"--dry-run"});
  // On the empty company C001, N1 and N2 count as added, the import still stops at N3, and only
  // ARINFO.DAT remains in the directory.
  EXPECT_EQ(empty_code, 1);
  EXPECT_EQ(on_empty["added"], 3);
  EXPECT_EQ(Snapshot(empty).size(), 1u);

  // The real run comes after the dry run on the same company, so both start from the same files.
  nlohmann::json real = ImportReport(company, csv, &real_code);
  EXPECT_EQ(dry_code, real_code);
  EXPECT_EQ(dry_code, 1);
  for (const char* key : {"rows", "added", "skipped_empty_code", "skipped_long_code",
                          "skipped_exists", "refused", "not_reached", "stopped_at_row"}) {
    EXPECT_EQ(dry[key], real[key]) << key;
  }
  ASSERT_EQ(dry["outcomes"].size(), real["outcomes"].size());
  for (size_t i = 0; i < dry["outcomes"].size(); ++i) {
    // Each row's whole outcome, record numbers and statuses included, must match between the two
    // runs.
    EXPECT_EQ(dry["outcomes"][i], real["outcomes"][i]) << i;
  }
  EXPECT_EQ(real["refused"], 2);
  EXPECT_EQ(real["skipped_exists"], 2);
}

// The records of a set's .DAT file (slot 0 is the header), sorted.
std::multiset<std::string> Records(const fs::path& dat, size_t length) {
  const std::string bytes = ReadFile(dat);
  std::multiset<std::string> out;
  // Reads fixed-length slots from offset length onwards, skipping slot 0, and ignores a tail
  // shorter than one record. A multiset keeps equal records and ignores their order.
  for (size_t off = length; off + length <= bytes.size(); off += length) {
    out.insert(bytes.substr(off, length));
  }
  return out;
}

TEST_F(CliTest, ExportThenImportReproducesEveryRecord) {
  const fs::path company = NewCompany("co");
  std::string rows = TitleRow();
  // A row with a value in nearly every column: a quoted name holding a comma and doubled quotes,
  // numbers, signs and dates.
  rows +=
      "Z9,\"Name, with \"\"quotes\"\"\",a,b,c,d,e,7,t8,-1,15/03/68,300,1e-3,K,b,44,5,6,"
      "01/02/67,1/3/2568\r\n";
  rows += "A1,\xE0\xA8\xC3\xD4\xAD \xE3\xA8\xB4\xD5 " + std::string(70, 'n') +
          ",,,,,,,,1,500,,2,-2.5,,,,,,12:34:56,\r\n";
  // Thirty short rows with 12.25 in column 12 bring the total to 32 customers.
  for (int i = 0; i < 30; ++i)
    rows += Row("K" + std::to_string(i), "name " + std::to_string(i), "12.25");
  ASSERT_EQ(Import(company, Csv("in.csv", rows)), 0);

  const fs::path out = root_ / "out.csv";
  ASSERT_EQ(platform::RunProcess(Cli(), {"export", "--company", company.string(), "--startup-dir",
                                         startup_.string(), out.string()}),
            0);
  // The exported file is imported into a fresh company. Equal record bytes show that nothing was
  // lost or changed along the way.
  const fs::path fresh = NewCompany("fresh");
  ASSERT_EQ(Import(fresh, out), 0);
  const auto original = Records(company / "ARFILE01.DAT", 1492);
  EXPECT_EQ(original.size(), 32u);
  // Both data files are cut into records of 1492 bytes and compared as sorted sets.
  EXPECT_EQ(Records(fresh / "ARFILE01.DAT", 1492), original);
  EXPECT_EQ(Check(fresh, "ARFILE01"), 0);
}

TEST_F(CliTest, TwoImportsAtOnceIntoOneCompanyBothComplete) {
  const fs::path company = NewCompany("co");
  std::string a = TitleRow(), b = TitleRow();
  // 400 rows per file under different code prefixes, so neither run finds the other's customers.
  for (int i = 0; i < 400; ++i) {
    a += Row("A" + std::to_string(i), "\xE0\xA8\xC3\xD4\xAD " + std::to_string(i));
    b += Row("B" + std::to_string(i), "\xE1\xCA\xA7 " + std::to_string(i));
  }
  const fs::path csv_a = Csv("a.csv", a), csv_b = Csv("b.csv", b);
  auto args = [&](const fs::path& csv, const std::string& report) {
    return std::vector<std::string>{
        "import",        "--company", company.string(),          "--startup-dir", startup_.string(),
        "--no-progress", "--report",  (root_ / report).string(), csv.string()};
  };
  std::unique_ptr<platform::ChildProcess> first, second;
  // Both children run at the same time against the same company.
  ASSERT_EQ(platform::StartProcess(Cli(), args(csv_a, "ra.json"), &first), 0);
  ASSERT_EQ(platform::StartProcess(Cli(), args(csv_b, "rb.json"), &second), 0);
  int code_a = -1, code_b = -1;
  // Each gets up to two minutes. If a Wait times out, the assertion fails, and on Windows the
  // child object terminates the process when it is dropped.
  ASSERT_EQ(first->Wait(120000, &code_a), 0);
  ASSERT_EQ(second->Wait(120000, &code_b), 0);
  EXPECT_EQ(code_a, 0);
  EXPECT_EQ(code_b, 0);
  EXPECT_EQ(nlohmann::json::parse(ReadFile(root_ / "ra.json"))["added"], 400);
  EXPECT_EQ(nlohmann::json::parse(ReadFile(root_ / "rb.json"))["added"], 400);
  // Every row of both is there under both keys: a third run finds them all.
  int code = -1;
  // Run again, each file finds all 400 of its own codes.
  const nlohmann::json again_a = ImportReport(company, csv_a, &code);
  const nlohmann::json again_b = ImportReport(company, csv_b, &code);
  EXPECT_EQ(again_a["skipped_exists"], 400);
  EXPECT_EQ(again_b["skipped_exists"], 400);
  for (const char* set :
       {"ARFILE01", "ARFILE02", "ARFILE03", "ARFILE04", "ARFILE05", "GLFILE01", "BIFILE01"}) {
    EXPECT_EQ(Check(company, set), 0) << set;
  }
  // Both indexes hold a key for every row.
  const fs::path info = root_ / "info.json";
  platform::ProcessOptions to_file;
  to_file.stdout_file = info.string();
  ASSERT_EQ(platform::RunProcess(IsamTool(), {"info", (company / "ARFILE01").string(), "--json"},
                                 to_file),
            0);
  const nlohmann::json facts = nlohmann::json::parse(ReadFile(info));
  // 800 records, and 800 keys in each of the two indexes: no row's key is missing after the
  // overlapping runs.
  EXPECT_EQ(facts["data"]["records_used"], 800);
  ASSERT_EQ(facts["indexes"].size(), 2u);
  EXPECT_EQ(facts["indexes"][0]["key_count"], 800);
  EXPECT_EQ(facts["indexes"][1]["key_count"], 800);
}

// The desktop program's window, for an import run in this process.
class QuietView : public app::MainWindowView {
 public:
  // Must be set before the form can call CloseWindow; general errors are dropped silently.
  app::TForm1* form = nullptr;
  bool RunOpenDialog(std::string*) override { return false; }
  void CloseWindow() override { form->FormClose(); }
  void ShowGeneralError(const std::string&) override {}
};

TEST_F(CliTest, TheBatchSummaryReportAndRejectsAgreeWithTheDesktopCompletion) {
  // Every outcome once or more, in a UTF-8 file with its byte-order mark.
  const std::string cp874 = TitleRow() + Row("C001", "\xE0\xA8\xC3\xD4\xAD") + Row("C002", "b") +
                            Row("C001", "again") + Row("c002", "lower twin") + Row("", "none") +
                            Row("ABCDEFGHIJK", "eleven") + Row("C003", "@") + Row("C004", "d");
  // The whole file is converted to UTF-8 and preceded by a byte-order mark.
  std::string utf8 = "\xEF\xBB\xBF" + platform::Cp874ToUtf8(cp874);
  // Replaces the 6 bytes "C003,@" with a name holding a character that code page 874 lacks; this
  // is the one row refused_no_cp874 counts.
  utf8.replace(utf8.find("C003,@"), 6, "C003,caf\xC3\xA9");
  const fs::path csv = Csv("in.csv", utf8);

  // The batch import.
  const fs::path out = root_ / "out.txt", err = root_ / "err.txt";
  platform::ProcessOptions capture;
  capture.stdout_file = out.string();
  capture.stderr_file = err.string();
  const fs::path batch_company = NewCompany("batch");
  // Here stdout and stderr go to separate files, unlike the single shared file of the damaged-file
  // test.
  ASSERT_EQ(platform::RunProcess(
                Cli(),
                {"import", "--company", batch_company.string(), "--startup-dir", startup_.string(),
                 "--no-progress", "--report", (root_ / "r.json").string(), "--rejects",
                 (root_ / "rejects.csv").string(), csv.string()},
                capture),
            0);
  const nlohmann::json report = nlohmann::json::parse(ReadFile(root_ / "r.json"));

  // The desktop import of the same file, its rows not added saved beside it. It changes the
  // current directory (to the company's), so its paths are made absolute and the directory is
  // put back however the block ends.
  const fs::path desk_company = fs::absolute(NewCompany("desk"));
  const fs::path desk_csv = fs::absolute(csv);
  struct KeepDirectory {
    std::string cwd;
    KeepDirectory() { platform::Env::Default()->GetCurrentDirectory(&cwd); }
    ~KeepDirectory() { platform::Env::Default()->SetCurrentDirectory(cwd); }
  };
  // The same resets UseEnv performs in the batch, done by hand in this process, with the start-up
  // directory and configuration path taken from startup_.
  config::SetCurrentEnv(nullptr);
  config::Environment().startup_directory = startup_.string();
  config::Environment().config_file_path = (startup_ / "QXACC.CFG").string();
  isam::ResetEngine();
  fileaccess::ResetAccessLayer();
  fileaccess::ClearEndRequest();
  dialogs::RecordingPresenter presenter;
  dialogs::ScopedPresenter scoped(&presenter);
  // One Yes is queued for the desktop's question. The in-not-added.csv compared below is the file
  // the desktop saves beside the CSV.
  presenter.QueueAnswer(true);
  app::ImportSummary summary;
  {
    // Scoped so that the form is gone and the directory is back before the checks that follow.
    KeepDirectory keep_directory;
    QuietView view;
    app::FixedCompanyChooser chooser(desk_company.string());
    // Constructed with two arguments, so no Env is passed, unlike the batch.
    app::TForm1 form(&view, &chooser);
    view.form = &form;
    ASSERT_TRUE(form.FormCreate());
    ASSERT_TRUE(form.LoadChosenFile(desk_csv.string()))
        << (presenter.calls().empty() ? form.LastLoadError() : presenter.calls().back().text);
    form.cxButton1Click();
    summary = form.LastImport();
  }
  const auto messages = presenter.CallsOf(dialogs::RecordingPresenter::CallKind::kMessage);
  // Exactly one message is expected: the completion notice.
  ASSERT_EQ(messages.size(), 1u);
  const std::string completion = messages[0].text;

  // One count of each outcome, the same everywhere.
  EXPECT_EQ(summary.added, 3);
  EXPECT_EQ(summary.skipped_exists, 1);
  EXPECT_EQ(summary.refused, 1);
  EXPECT_EQ(summary.skipped_empty_code, 1);
  EXPECT_EQ(summary.skipped_long_code, 1);
  EXPECT_EQ(summary.refused_no_cp874, 1);
  EXPECT_EQ(completion, app::CompletionMessage(summary));
  const std::pair<const char*, int> counts[] = {
      {"rows", summary.rows},
      {"added", summary.added},
      {"skipped_exists", summary.skipped_exists},
      {"skipped_empty_code", summary.skipped_empty_code},
      {"skipped_long_code", summary.skipped_long_code},
      {"refused", summary.refused},
      {"refused_no_cp874", summary.refused_no_cp874},
      {"not_reached", summary.not_reached},
  };
  for (const auto& [key, value] : counts) EXPECT_EQ(report[key], value) << key;
  EXPECT_EQ(report["encoding"], "utf-8");
  // The batch shows the same completion message and prints the same counts.
  EXPECT_NE(ReadPrinted(err).find("Information: " + platform::Cp874ToUtf8(completion) + "\n"),
            std::string::npos);
  // rfind starting at 0 can only match at offset 0, so this checks that stdout begins with the
  // summary line; the seconds vary and are left out.
  EXPECT_EQ(ReadFile(out).rfind("8 rows: 3 added, 1 skipped (empty code), 1 skipped (code too "
                                "long), 1 skipped (exists), 1 refused, 1 refused (not in code "
                                "page 874), 0 not reached; ",
                                0),
            0u)
      << ReadFile(out);
  // The rejects are the desktop's rows not added, byte for byte, one per row not added.
  const std::string rejects = ReadFile(root_ / "rejects.csv");
  EXPECT_EQ(rejects, ReadFile(root_ / "in-not-added.csv"));
  size_t lines = 0;
  for (char c : rejects) lines += c == '\n' ? 1 : 0;
  // One title line plus one line for each row not added: 1 + 8 - 3 = 6.
  EXPECT_EQ(lines, 1u + summary.rows - summary.added);
  // The refused row keeps its original UTF-8 bytes in the rejects.
  EXPECT_NE(rejects.find("C003,caf\xC3\xA9"), std::string::npos);
  // Both companies hold the same customers.
  EXPECT_EQ(ReadFile(batch_company / "ARFILE01.DAT"), ReadFile(desk_company / "ARFILE01.DAT"));
}

TEST_F(CliTest, EncodingOptionDecidesHowTheBytesAreRead) {
  const std::string cp874 = TitleRow() + Row("U1", "\xE0\xA8\xC3\xD4\xAD");
  const fs::path utf8 = Csv("utf8.csv", platform::Cp874ToUtf8(cp874));
  const fs::path plain = Csv("plain.csv", cp874);
  const struct {
    const char* name;
    fs::path csv;
    const char* encoding;  // nullptr: not given
    int exit_code;
    const char* read_as;  // the report's "encoding", or the second line of the error
  } cases[] = {
      {"UTF-8, auto", utf8, nullptr, 0, "utf-8"},
      {"UTF-8, told utf-8", utf8, "utf-8", 0, "utf-8"},
      {"UTF-8, told cp874", utf8, "cp874", 2, "The first title does not match"},
      {"cp874, auto", plain, "auto", 0, "cp874"},
      {"cp874, told utf-8", plain, "UTF-8", 2, "The first title does not match"},
      {"an unknown encoding", plain, "latin1", 2, nullptr},
  };
  for (const auto& c : cases) {
    // reports_ serves as a plain counter here, giving each case a company of its own.
    const fs::path company = NewCompany(std::string("co-") + std::to_string(++reports_));
    const fs::path report = root_ / "enc.json", err = root_ / "enc-err.txt";
    // Removed first, so a report left by the previous case cannot pass for this one.
    fs::remove(report);
    std::vector<std::string> args = {"import",        "--company",       company.string(),
                                     "--startup-dir", startup_.string(), "--no-progress",
                                     "--report",      report.string()};
    if (c.encoding != nullptr) {
      args.push_back("--encoding");
      args.push_back(c.encoding);
    }
    args.push_back(c.csv.string());
    platform::ProcessOptions capture;
    capture.stderr_file = err.string();
    capture.stdout_file = (root_ / "enc-out.txt").string();
    EXPECT_EQ(platform::RunProcess(Cli(), args, capture), c.exit_code) << c.name;
    if (c.exit_code == 0) {
      const nlohmann::json r = nlohmann::json::parse(ReadFile(report));
      EXPECT_EQ(r["encoding"], c.read_as) << c.name;
      EXPECT_EQ(r["added"], 1) << c.name;
    } else if (c.read_as != nullptr) {
      EXPECT_NE(ReadPrinted(err).find("Error: Can not load file.\n" + std::string(c.read_as)),
                std::string::npos)
          << c.name << ": " << ReadFile(err);
    }
  }
}

}  // namespace
