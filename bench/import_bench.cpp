// Times the whole batch import, `impcust-cli import`, of generated customer files into an
// empty company: start-up, CSV load and header check, every row's lookup and add, the close.
// Run from the build's bin folder: ./import_bench [--benchmark_filter=...]
// Counters: rows_per_second over the whole command, peak_rss_mib of the import process.
// engine_bench runs the same import beside its bounds and prints them side by side.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "bench/cli_import.h"
#include "platform/process.h"
#include "platform/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

void BM_CliImport(benchmark::State& state) {
  const int64_t rows = state.range(0);
  platform::ScratchDir dir("impcust-import-bench");
  const fs::path root(dir.path());
  const fs::path csv = root / "rows.csv";
  if (bench::WriteCustomerCsv(csv.string(), rows) == 0) {
    state.SkipWithError("the CSV could not be written");
    return;
  }
  const std::string cli = platform::SiblingExecutable("impcust-cli");
  int run = 0;
  double peak_mib = 0;
  for (auto _ : state) {
    const fs::path company = root / ("company" + std::to_string(run++));
    const bench::CliRun result =
        bench::RunCliImport(cli, csv.string(), company.string(), (root / "startup").string());
    if (result.exit_code != 0) state.SkipWithError("impcust-cli import failed");
    peak_mib = static_cast<double>(result.peak_rss) / 1048576.0;
  }
  state.SetItemsProcessed(state.iterations() * rows);
  state.counters["rows_per_second"] = benchmark::Counter(
      static_cast<double>(rows) * state.iterations(), benchmark::Counter::kIsRate);
  state.counters["peak_rss_mib"] = peak_mib;
}

BENCHMARK(BM_CliImport)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
