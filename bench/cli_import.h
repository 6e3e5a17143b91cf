// The whole batch import as a user runs it: generated customer files in the CSV layout the
// import reads, and one `impcust-cli import` process timed from start to exit with its peak
// memory. Shared by the benchmarks that spawn the command.
//
// Contract that is easy to get wrong:
//  * WriteCustomerCsv writes data rows with distinct codes after the title row; the same
//    arguments always give the same bytes.
//  * RunCliImport imports into the company folder it is given, which must not exist yet (it
//    creates the folder, an empty ARINFO.DAT and the start-up folder). The command's output and
//    error streams are discarded; its exit code tells success. Peak memory and processor time
//    are the child's own (wait4), not the largest child's so far; both are 0 where the system
//    does not report them.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace bench {

// Writes the file and returns its size in bytes (0 when it could not be written). The codes
// rise with the row up to row 126,279 and the names fall into 36 groups, so the keys mostly go
// to the trees' edges and to few leaves.
uint64_t WriteCustomerCsv(const std::string& path, int64_t rows);
// The same with the given (code, name) pairs, in their order, as columns 1 and 2; no code or
// name may hold a comma, a quote or a line break.
uint64_t WriteCustomerCsv(const std::string& path,
                          const std::vector<std::pair<std::string, std::string>>& customers);

struct CliRun {
  int exit_code = -1;      // -1: not started or not waited for
  double seconds = 0;      // wall time from the start to the exit
  double cpu_seconds = 0;  // the child's processor time, user and system
  uint64_t peak_rss = 0;   // bytes
};

// Runs `cli import` of `csv` into the company folder `company` (created here; must not exist).
CliRun RunCliImport(const std::string& cli, const std::string& csv, const std::string& company,
                    const std::string& startup_dir);

}  // namespace bench
