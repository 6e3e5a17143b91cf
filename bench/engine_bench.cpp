// The import's speed against its bounds, run by hand (never as a test). The table at the end is
// printed by (from the build folder, on an otherwise idle machine where possible):
//
//   nice -n 0 bin/engine_bench [--with-1m] [--repeat=N]
//
// (Google Benchmark's own lines come first, as each case ends; the table follows them).
// What runs, each at 10,000, 50,000 and 100,000 rows and, with --with-1m, 1,000,000 rows:
//   Floor            the 15 bare file calls one imported row makes under the locking protocol
//                    (read lock, mark and mailbox reads, unlock; write lock, one read of the
//                    mark and the mailbox, in-use byte, record, two index headers, two leaf
//                    pages, data header, one mailbox merge, unlock), with fixed buffers and no
//                    logic, through the platform Env;
//   EngineImport     the import's unit of work on a customer-like set (record length 1492,
//                    keys of 10 bytes unique and 30 bytes with duplicates): LookupKey,
//                    LockDataFile, AddRecord, two InsertKey, UnlockDataFile;
//   SqliteImport     the same unit of work on SQLite (one table, two indexes, one transaction
//                    per row, synchronous=OFF), in WAL and in rollback-journal mode;
//   CliImport        the whole `impcust-cli import` process on a CSV of the same customers
//                    (codes in shuffled order, Thai names), timed from spawn to exit, with its
//                    peak memory (wait4's ru_maxrss);
// and, once: EngineLatency, the engine's unit of work through an Env whose every file call
// waits R = 0, 200 or 1000 microseconds (a file server's round trip), on a set that already
// holds 10,000 rows (and at R = 0 also 100,000 rows), with the calls per row by kind;
// EngineLookupWarm, LookupKey of present keys with a warm page pool.
// Each case runs --repeat times (default 3); the table gives medians, by wall time and by
// processor time (user and system), with the load average before and after. Files go to the
// system temp dir, or to IMPCUST_BENCH_DIR.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <numeric>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "bench/cli_import.h"
#include "bench/latency_env.h"
#include "isam/isam.h"
#include "isam/status.h"
#include "platform/env.h"
#include "platform/process.h"

namespace {

namespace fs = std::filesystem;

constexpr int32_t kRecordLength = 1492;
constexpr int kCodeLength = 10;
constexpr int kNameLength = 30;
constexpr int32_t kPageBuffers = 500;
constexpr uint8_t kNetworkMode = 2;
constexpr int kCodeOffset = 4;  // the first four bytes of a record belong to the engine
constexpr int kNameOffset = 15;

// One customer row as the import produces it.
struct Row {
  std::string code;  // "C000012345"
  std::string name;  // a Thai-looking name of up to 30 code page 874 bytes
};

std::string ThaiName(std::mt19937& rng) {
  // Consonants, vowels and tone marks of code page 874, in syllable-like runs.
  static const unsigned char kConsonants[] = {0xA1, 0xA4, 0xA7, 0xA8, 0xAA, 0xB4, 0xB5,
                                              0xB7, 0xB9, 0xBA, 0xBB, 0xBE, 0xC1, 0xC2,
                                              0xC3, 0xC5, 0xC7, 0xCA, 0xCB, 0xCD};
  static const unsigned char kVowels[] = {0xD0, 0xD1, 0xD2, 0xD4, 0xD5, 0xD8, 0xE0, 0xE1, 0xE4};
  static const unsigned char kTones[] = {0xE8, 0xE9, 0xEA};
  std::string name;
  const size_t length = 12 + rng() % (kNameLength - 11);
  while (name.size() < length) {
    name += static_cast<char>(kConsonants[rng() % sizeof kConsonants]);
    if (rng() % 2) name += static_cast<char>(kVowels[rng() % sizeof kVowels]);
    if (rng() % 5 == 0) name += static_cast<char>(kTones[rng() % sizeof kTones]);
    if (rng() % 6 == 0) name += ' ';
  }
  name.resize(std::min<size_t>(name.size(), kNameLength));
  return name;
}

// `count` rows with distinct codes in shuffled order; one name in ten repeats an earlier one.
std::vector<Row> MakeRows(int64_t count, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<int64_t> numbers(static_cast<size_t>(count));
  std::iota(numbers.begin(), numbers.end(), 1);
  std::shuffle(numbers.begin(), numbers.end(), rng);
  std::vector<Row> rows(static_cast<size_t>(count));
  for (size_t i = 0; i < rows.size(); ++i) {
    char code[16];
    std::snprintf(code, sizeof code, "C%09lld", static_cast<long long>(numbers[i]));
    rows[i].code = code;
    rows[i].name = (i > 0 && rng() % 10 == 0) ? rows[rng() % i].name : ThaiName(rng);
  }
  return rows;
}

void FillRecord(const Row& row, std::vector<char>& record) {
  std::fill(record.begin(), record.end(), 0);
  record[kCodeOffset] = static_cast<char>(row.code.size());
  std::memcpy(&record[kCodeOffset + 1], row.code.data(), row.code.size());
  record[kNameOffset] = static_cast<char>(row.name.size());
  std::memcpy(&record[kNameOffset + 1], row.name.data(), row.name.size());
}

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Processor time (user and system) of this process so far, in seconds. On a machine whose
// cores are shared, wall time depends on the others' load; processor time much less so.
double CpuSeconds() {
  timespec t{};
  if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t) != 0) return std::nan("");
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// A timed stretch: wall and processor time from construction.
struct Stopwatch {
  Clock::time_point wall = Clock::now();
  double cpu = CpuSeconds();
  // Figures for `rows` rows done since construction.
  std::map<std::string, double> Rates(int64_t rows) const {
    const double cpu_seconds = CpuSeconds() - cpu;
    return {{"rows_per_second", static_cast<double>(rows) / SecondsSince(wall)},
            {"rows_per_cpu_second", static_cast<double>(rows) / cpu_seconds}};
  }
};

// ---- figures kept for the closing table --------------------------------------------------

// One run's figures by name ("rows_per_second", ...).
using Figures = std::map<std::string, double>;

// Every run's figures, by case name and row count (or delay, for the latency runs).
std::map<std::pair<std::string, int64_t>, std::vector<Figures>>& Kept() {
  static std::map<std::pair<std::string, int64_t>, std::vector<Figures>> kept;
  return kept;
}

void Keep(const std::string& name, int64_t size, Figures figures) {
  Kept()[{name, size}].push_back(std::move(figures));
}

// The median of one figure over the runs of a case; NaN when the case did not run.
double Median(const std::string& name, int64_t size, const std::string& figure) {
  auto it = Kept().find({name, size});
  if (it == Kept().end()) return std::nan("");
  std::vector<double> values;
  for (const Figures& f : it->second) {
    auto v = f.find(figure);
    if (v != f.end()) values.push_back(v->second);
  }
  if (values.empty()) return std::nan("");
  std::sort(values.begin(), values.end());
  const size_t mid = values.size() / 2;
  return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

size_t RunCount(const std::string& name, int64_t size) {
  auto it = Kept().find({name, size});
  return it == Kept().end() ? 0 : it->second.size();
}

std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  if (!(in >> one >> five >> fifteen)) return "unknown";
  return one + " " + five + " " + fifteen;
}

std::string BenchDir() {
  const char* dir = getenv("IMPCUST_BENCH_DIR");
  fs::path base = dir ? fs::path(dir) : fs::temp_directory_path();
  std::string pattern = (base / "engine_bench_XXXXXX").string();
  if (!mkdtemp(pattern.data())) return (base / "engine_bench").string();
  return pattern;
}

// ---- the engine ------------------------------------------------------------------------

class EngineSet {
 public:
  explicit EngineSet(const std::string& dir, platform::Env* env = nullptr)
      : base_(dir + "/ARFILE01") {
    isam::ResetEngine(env);
    isam::StartEngine(kNetworkMode, kPageBuffers);
    uint8_t descriptors[isam::kKeyDescriptorBytes] = {kCodeLength, 0, kNameLength, 1};
    isam::CreateDataFile(base_, kRecordLength, 2, descriptors);
    if (isam::StatusOk()) isam::OpenDataFile(fb_, base_, false);
    ok_ = isam::StatusOk();
  }
  ~EngineSet() {
    if (fb_) isam::CloseDataFile(fb_);
    isam::StopEngine();
  }
  bool ok() const { return ok_; }
  int32_t status() const { return isam::StatusCode(); }

  // The import's unit of work; false when the engine reports a failure.
  bool ImportRow(const Row& row, std::vector<char>& record) {
    int32_t n = 0;
    isam::LookupKey(fb_, 1, n, row.code);
    if (isam::StatusCode() != isam::kKeyNotFound) return false;  // the code must be new
    FillRecord(row, record);
    isam::LockDataFile(fb_);
    if (!isam::StatusOk()) return false;
    isam::AddRecord(fb_, n, record.data());
    if (isam::StatusOk()) isam::InsertKey(fb_, 1, n, row.code);
    if (isam::StatusOk()) isam::InsertKey(fb_, 2, n, row.name);
    const bool ok = isam::StatusOk();
    isam::UnlockDataFile(fb_);
    return ok && isam::StatusOk();
  }

  bool Lookup(const std::string& code, int32_t* n) {
    isam::LookupKey(fb_, 1, *n, code);
    return isam::StatusOk();
  }

 private:
  std::string base_;
  isam::FileBlock* fb_ = nullptr;
  bool ok_ = false;
};

void BM_EngineImport(benchmark::State& state) {
  const int64_t count = state.range(0);
  const std::vector<Row> rows = MakeRows(count, 42);
  std::vector<char> record(kRecordLength);
  for (auto _ : state) {
    state.PauseTiming();
    const std::string dir = BenchDir();
    {
      EngineSet set(dir);
      if (!set.ok()) {
        state.SkipWithError(
            ("engine set not opened, status " + std::to_string(set.status())).c_str());
        fs::remove_all(dir);
        break;
      }
      state.ResumeTiming();
      const Stopwatch watch;
      bool ok = true;
      for (const Row& row : rows) {
        if (!set.ImportRow(row, record)) {
          state.SkipWithError(("import failed, status " + std::to_string(set.status())).c_str());
          ok = false;
          break;
        }
      }
      const Figures rates = watch.Rates(count);
      state.PauseTiming();
      if (ok) Keep("EngineImport", count, rates);
    }
    fs::remove_all(dir);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * count);
}

void BM_EngineLookupWarm(benchmark::State& state) {
  const int64_t count = state.range(0);
  const std::vector<Row> rows = MakeRows(count, 7);
  const std::string dir = BenchDir();
  {
    EngineSet set(dir);
    std::vector<char> record(kRecordLength);
    bool ok = set.ok();
    for (size_t i = 0; ok && i < rows.size(); ++i) ok = set.ImportRow(rows[i], record);
    if (!ok) {
      state.SkipWithError(
          ("filling the set failed, status " + std::to_string(set.status())).c_str());
    } else {
      std::mt19937 rng(99);
      int32_t n = 0;
      for (int i = 0; i < 20000; ++i) set.Lookup(rows[rng() % rows.size()].code, &n);  // warm up
      for (auto _ : state) {
        if (!set.Lookup(rows[rng() % rows.size()].code, &n)) {
          state.SkipWithError("a present key was not found");
          break;
        }
        benchmark::DoNotOptimize(n);
      }
      state.SetItemsProcessed(state.iterations());
    }
  }
  fs::remove_all(dir);
}

// ---- SQLite ----------------------------------------------------------------------------

class SqliteSet {
 public:
  SqliteSet(const std::string& dir, bool wal) {
    ok_ = sqlite3_open((dir + "/arfile01.db").c_str(), &db_) == SQLITE_OK &&
          Exec(wal ? "PRAGMA journal_mode=WAL" : "PRAGMA journal_mode=DELETE") &&
          Exec("PRAGMA synchronous=OFF") &&
          Exec(
              "CREATE TABLE customer (id INTEGER PRIMARY KEY, code TEXT NOT NULL, "
              "name BLOB NOT NULL, record BLOB NOT NULL)") &&
          Exec("CREATE UNIQUE INDEX customer_code ON customer(code)") &&
          Exec("CREATE INDEX customer_name ON customer(name)") &&
          Prepare("SELECT id FROM customer WHERE code = ?1", &find_) &&
          Prepare("INSERT INTO customer (code, name, record) VALUES (?1, ?2, ?3)", &insert_) &&
          Prepare("BEGIN IMMEDIATE", &begin_) && Prepare("COMMIT", &commit_);
  }
  ~SqliteSet() {
    for (sqlite3_stmt* s : {find_, insert_, begin_, commit_}) sqlite3_finalize(s);
    sqlite3_close(db_);
  }
  bool ok() const { return ok_; }
  std::string error() const { return db_ ? sqlite3_errmsg(db_) : "no database"; }

  bool ImportRow(const Row& row, std::vector<char>& record) {
    sqlite3_bind_text(find_, 1, row.code.data(), static_cast<int>(row.code.size()), SQLITE_STATIC);
    const int found = sqlite3_step(find_);
    sqlite3_reset(find_);
    if (found != SQLITE_DONE) return false;  // the code must be new
    FillRecord(row, record);
    if (!Step(begin_)) return false;
    sqlite3_bind_text(insert_, 1, row.code.data(), static_cast<int>(row.code.size()),
                      SQLITE_STATIC);
    sqlite3_bind_blob(insert_, 2, row.name.data(), static_cast<int>(row.name.size()),
                      SQLITE_STATIC);
    sqlite3_bind_blob(insert_, 3, record.data(), static_cast<int>(record.size()), SQLITE_STATIC);
    const bool inserted = Step(insert_);
    return Step(commit_) && inserted;
  }

 private:
  bool Exec(const char* sql) {
    return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
  }
  bool Prepare(const char* sql, sqlite3_stmt** stmt) {
    return sqlite3_prepare_v2(db_, sql, -1, stmt, nullptr) == SQLITE_OK;
  }
  static bool Step(sqlite3_stmt* stmt) {
    const int rc = sqlite3_step(stmt);
    sqlite3_reset(stmt);
    return rc == SQLITE_DONE;
  }

  sqlite3* db_ = nullptr;
  sqlite3_stmt* find_ = nullptr;
  sqlite3_stmt* insert_ = nullptr;
  sqlite3_stmt* begin_ = nullptr;
  sqlite3_stmt* commit_ = nullptr;
  bool ok_ = false;
};

void BM_SqliteImport(benchmark::State& state, bool wal) {
  const int64_t count = state.range(0);
  const std::vector<Row> rows = MakeRows(count, 42);
  std::vector<char> record(kRecordLength);
  for (auto _ : state) {
    state.PauseTiming();
    const std::string dir = BenchDir();
    {
      SqliteSet set(dir, wal);
      if (!set.ok()) {
        state.SkipWithError(("sqlite set not created: " + set.error()).c_str());
        fs::remove_all(dir);
        break;
      }
      state.ResumeTiming();
      const Stopwatch watch;
      bool ok = true;
      for (const Row& row : rows) {
        if (!set.ImportRow(row, record)) {
          state.SkipWithError(("sqlite import failed: " + set.error()).c_str());
          ok = false;
          break;
        }
      }
      const Figures rates = watch.Rates(count);
      state.PauseTiming();
      if (ok) Keep(wal ? "SqliteWal" : "SqliteRollback", count, rates);
    }
    fs::remove_all(dir);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * count);
}

// ---- the protocol's floor ---------------------------------------------------------------

// Layout of a customer set with two indexes as the engine writes it.
constexpr uint64_t kUserAreaOffset = 3;
constexpr uint64_t kUserAreaBytes = 1001;   // 1001 mailboxes of one byte
constexpr uint64_t kFloorOwnMailbox = 635;  // any mailbox; one byte at 3 + mailbox
constexpr uint64_t kDataHeaderBytes = 21;
constexpr uint64_t kInUseOffset = 20;
constexpr uint64_t kIndexHeaderBytes = 28;
constexpr uint64_t kIndexRowBytes = 3608;  // one page of each index: 1184 + 2424 bytes
constexpr uint64_t kSecondIndexOffset = 1184;
// Leaf pages as written packed, about two thirds full (43 of 62 items): 6 + 43 * (10 + 9)
// and 6 + 43 * (30 + 9) bytes.
constexpr size_t kFirstLeafBytes = 823;
constexpr size_t kSecondLeafBytes = 1683;
constexpr uint64_t kItemsPerLeaf = 43;

// The file calls one imported row makes when the trees do not outgrow the page pool and no
// page splits, in the engine's order, with fixed buffers and no logic in between.
class FloorSet {
 public:
  explicit FloorSet(const std::string& dir) : env_(platform::Env::Default()) {
    std::vector<uint8_t> area(kUserAreaOffset + kUserAreaBytes, 0x0F);
    area[0] = 0;
    area[1] = 0xD0;  // 2000, little-endian: a user area follows
    area[2] = 0x07;
    area[kUserAreaOffset] = 0;
    area[kUserAreaOffset + kFloorOwnMailbox] = 0;
    const std::vector<uint8_t> header(kIndexRowBytes, 0);
    ok_ = Create(dir + "/ARFILE01.DIA", area, &dia_) &&
          Create(dir + "/ARFILE01.DAT", std::vector<uint8_t>(kRecordLength, 0), &dat_) &&
          Create(dir + "/ARFILE01.IX", header, &ix_);
  }
  ~FloorSet() {
    for (std::unique_ptr<platform::File>* f : {&dia_, &dat_, &ix_}) {
      if (*f) env_->CloseFile(std::move(*f));
    }
  }
  bool ok() const { return ok_; }

  // Row `i` (0-based): the lookup's refresh under the read lock, then the add under the write
  // lock and its publish, in the engine's order: the refresh under the write lock reads the
  // mark and the own mailbox in one call, the merge writes the whole user area at once and
  // leaves out the mark that refresh read.
  bool ImportRow(uint64_t i) {
    const uint64_t mailbox = kUserAreaOffset + kFloorOwnMailbox;
    const uint64_t leaves = 1 + i / kItemsPerLeaf;
    const uint64_t page = 1 + (i * 7919) % leaves;
    bool ok = dia_->Lock(mailbox, 1) == 0 && Read(dia_, 0, 3) && Read(dia_, mailbox, 1) &&
              dia_->Unlock(mailbox, 1) == 0;
    ok = ok && dia_->Lock(kUserAreaOffset, kUserAreaBytes) == 0 && Read(dia_, 0, mailbox + 1);
    ok = ok && Write(dat_, kInUseOffset, 1) && Write(dat_, (i + 1) * kRecordLength, kRecordLength);
    ok = ok && Write(ix_, 0, kIndexHeaderBytes) &&
         Write(ix_, kSecondIndexOffset, kIndexHeaderBytes) &&
         Write(ix_, page * kIndexRowBytes, kFirstLeafBytes) &&
         Write(ix_, page * kIndexRowBytes + kSecondIndexOffset, kSecondLeafBytes);
    ok = ok && Write(dat_, 0, kDataHeaderBytes);
    ok = ok && Write(dia_, kUserAreaOffset, kUserAreaBytes);
    return ok && dia_->Unlock(kUserAreaOffset, kUserAreaBytes) == 0;
  }

 private:
  bool Create(const std::string& name, const std::vector<uint8_t>& content,
              std::unique_ptr<platform::File>* out) {
    std::unique_ptr<platform::File> file;
    size_t put = 0;
    if (env_->OpenFile(name, platform::OpenMode::kCreate, &file) != 0 ||
        file->Write(0, content.data(), content.size(), &put) != 0 || put != content.size() ||
        env_->CloseFile(std::move(file)) != 0) {
      return false;
    }
    return env_->OpenFile(name, platform::OpenMode::kShared, out) == 0;
  }
  bool Read(std::unique_ptr<platform::File>& f, uint64_t offset, size_t len) {
    size_t got = 0;
    return f->Read(offset, buffer_, len, &got) == 0 && got == len;
  }
  bool Write(std::unique_ptr<platform::File>& f, uint64_t offset, size_t len) {
    size_t put = 0;
    return f->Write(offset, buffer_, len, &put) == 0 && put == len;
  }

  platform::Env* env_;
  std::unique_ptr<platform::File> dia_, dat_, ix_;
  uint8_t buffer_[kRecordLength] = {};
  bool ok_ = false;
};

void BM_Floor(benchmark::State& state) {
  const int64_t count = state.range(0);
  for (auto _ : state) {
    state.PauseTiming();
    const std::string dir = BenchDir();
    {
      FloorSet set(dir);
      if (!set.ok()) {
        state.SkipWithError("floor files not created");
        fs::remove_all(dir);
        break;
      }
      state.ResumeTiming();
      const Stopwatch watch;
      bool ok = true;
      for (int64_t i = 0; ok && i < count; ++i) ok = set.ImportRow(static_cast<uint64_t>(i));
      const Figures rates = watch.Rates(count);
      state.PauseTiming();
      if (ok) {
        Keep("Floor", count, rates);
      } else {
        state.SkipWithError("a floor call failed");
      }
    }
    fs::remove_all(dir);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * count);
}

// ---- the whole import process ----------------------------------------------------------

// The generated CSV of each size, written once and removed at the end.
struct CsvFile {
  std::string dir;
  std::string path;
  uint64_t bytes = 0;
};

std::map<int64_t, CsvFile>& Csvs() {
  static std::map<int64_t, CsvFile> csvs;
  return csvs;
}

void BM_CliImport(benchmark::State& state) {
  const int64_t count = state.range(0);
  CsvFile& csv = Csvs()[count];
  if (csv.bytes == 0) {
    csv.dir = BenchDir();
    csv.path = (fs::path(csv.dir) / "rows.csv").string();
    // The same customers as the engine's and SQLite's runs of this size, so that all of them
    // insert the same keys in the same order.
    std::vector<std::pair<std::string, std::string>> customers;
    for (Row& row : MakeRows(count, 42))
      customers.emplace_back(std::move(row.code), std::move(row.name));
    csv.bytes = bench::WriteCustomerCsv(csv.path, customers);
  }
  const std::string cli = platform::SiblingExecutable("impcust-cli");
  for (auto _ : state) {
    state.PauseTiming();
    const std::string dir = BenchDir();
    const std::string company = (fs::path(dir) / "company").string();
    state.ResumeTiming();
    const bench::CliRun run =
        bench::RunCliImport(cli, csv.path, company, (fs::path(dir) / "startup").string());
    state.PauseTiming();
    if (csv.bytes == 0 || run.exit_code != 0) {
      state.SkipWithError(
          ("impcust-cli import failed, exit " + std::to_string(run.exit_code) + " (" + cli + ")")
              .c_str());
    } else {
      Keep("CliImport", count,
           {{"rows_per_second", count / run.seconds},
            {"rows_per_cpu_second", count / run.cpu_seconds},
            {"peak_rss", static_cast<double>(run.peak_rss)},
            {"csv_bytes", static_cast<double>(csv.bytes)}});
      state.counters["peak_rss_mib"] = run.peak_rss / 1048576.0;
    }
    fs::remove_all(dir);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * count);
}

// ---- a file server's round trips ---------------------------------------------------------

// The delays measured, each on a set already holding the prefill's rows; the last line shows
// the calls per row once the trees have outgrown the page pool.
struct LatencyCase {
  uint32_t delay_micros;
  int64_t prefill;
};
const LatencyCase kLatencyCases[] = {{0, 10000}, {200, 10000}, {1000, 10000}, {0, 100000}};

// Rows measured at each delay: enough for a steady mean, few enough that R = 1000 µs ends in
// seconds (each row makes about twenty calls).
int64_t LatencyRows(uint32_t delay_micros) { return delay_micros <= 200 ? 1000 : 250; }

std::string LatencyName(int64_t prefill) { return "EngineLatency/" + std::to_string(prefill); }

void BM_EngineLatency(benchmark::State& state) {
  const uint32_t delay = static_cast<uint32_t>(state.range(0));
  const int64_t prefill = state.range(1);
  const int64_t measured = LatencyRows(delay);
  const std::vector<Row> rows = MakeRows(prefill + measured, 42);
  std::vector<char> record(kRecordLength);
  for (auto _ : state) {
    state.PauseTiming();
    const std::string dir = BenchDir();
    bench::LatencyEnv env(platform::Env::Default());
    {
      EngineSet set(dir, &env);
      bool ok = set.ok();
      for (int64_t i = 0; ok && i < prefill; ++i) ok = set.ImportRow(rows[i], record);
      if (!ok) {
        state.SkipWithError(
            ("filling the set failed, status " + std::to_string(set.status())).c_str());
      } else {
        env.SetDelayMicros(delay);
        const bench::CallCounts before = env.counts();
        const uint64_t waited_before = env.WaitedMicros();
        state.ResumeTiming();
        const Clock::time_point start = Clock::now();
        for (int64_t i = prefill; ok && i < prefill + measured; ++i) {
          ok = set.ImportRow(rows[i], record);
        }
        const double seconds = SecondsSince(start);
        state.PauseTiming();
        env.SetDelayMicros(0);
        if (!ok) {
          state.SkipWithError(("import failed, status " + std::to_string(set.status())).c_str());
        } else {
          const bench::CallCounts calls = env.counts() - before;
          Figures f;
          f["rows_per_second"] = measured / seconds;
          f["calls_per_row"] = static_cast<double>(calls.Total()) / measured;
          f["waited_per_call"] = calls.Total() == 0
                                     ? 0
                                     : static_cast<double>(env.WaitedMicros() - waited_before) /
                                           static_cast<double>(calls.Total());
          for (int k = 0; k < bench::kFileCallKinds; ++k) {
            const char* name = bench::FileCallName(static_cast<bench::FileCall>(k));
            f[std::string(name) + "_per_row"] = static_cast<double>(calls.calls[k]) / measured;
            f[std::string(name) + "_bytes_per_row"] =
                static_cast<double>(calls.bytes[k]) / measured;
          }
          state.counters["calls_per_row"] = f["calls_per_row"];
          Keep(LatencyName(prefill), delay, std::move(f));
        }
      }
    }
    isam::ResetEngine();
    fs::remove_all(dir);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * measured);
}

// ---- the table ---------------------------------------------------------------------------

std::string Cell(double value, const char* format) {
  if (std::isnan(value)) return "-";
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

void PrintTable(const std::vector<int64_t>& sizes, int repeat, const std::string& load_before) {
  std::printf(
      "\nImport speed: medians of %d runs each; load average (1, 5, 15 min) %s before, "
      "%s after.\nFigures from a shared, loaded machine: compare within one run.\n\n",
      repeat, load_before.c_str(), LoadAverage().c_str());
  for (const char* figure : {"rows_per_second", "rows_per_cpu_second"}) {
    const bool cpu = std::strcmp(figure, "rows_per_cpu_second") == 0;
    std::printf("%s\n", cpu ? "\nBy processor time (user + system; rows per processor second), "
                              "which the others' load disturbs less:"
                            : "By wall time (rows per second):");
    std::printf("%9s %9s %9s %9s %9s %9s | %8s %8s %8s %8s\n", "rows", "floor", "engine", "sqlite",
                "sqlite", "import", "import/", "import/", "engine/", "engine/");
    std::printf("%9s %9s %9s %9s %9s %9s | %8s %8s %8s %8s\n", "", "", "", "WAL", "rollback",
                "process", "floor", "WAL", "floor", "WAL");
    for (int64_t n : sizes) {
      const double floor = Median("Floor", n, figure);
      const double engine = Median("EngineImport", n, figure);
      const double wal = Median("SqliteWal", n, figure);
      const double rollback = Median("SqliteRollback", n, figure);
      const double import = Median("CliImport", n, figure);
      std::printf("%9lld %9s %9s %9s %9s %9s | %8s %8s %8s %8s\n", static_cast<long long>(n),
                  Cell(floor, "%.0f").c_str(), Cell(engine, "%.0f").c_str(),
                  Cell(wal, "%.0f").c_str(), Cell(rollback, "%.0f").c_str(),
                  Cell(import, "%.0f").c_str(), Cell(import / floor, "%.2f").c_str(),
                  Cell(import / wal, "%.2f").c_str(), Cell(engine / floor, "%.2f").c_str(),
                  Cell(engine / wal, "%.2f").c_str());
    }
    for (const char* name : {"CliImport", "EngineImport", "Floor"}) {
      const double big = Median(name, 1000000, figure);
      const double mid = Median(name, 100000, figure);
      if (!std::isnan(big) && !std::isnan(mid)) {
        std::printf("Rate at 1,000,000 rows / rate at 100,000 rows, %s: %.2f%s\n", name, big / mid,
                    std::strcmp(name, "CliImport") == 0 ? " (goal >= 0.70)" : "");
      }
    }
  }
  std::printf("Goals: import/floor >= 0.80 at 50,000 rows; import/WAL >= 2.00 at every size.\n");
  std::printf("\nPeak memory of the whole import (wait4's ru_maxrss), against the CSV's size:\n");
  std::printf("%9s %10s %10s %9s %22s\n", "rows", "CSV MiB", "peak MiB", "peak/CSV",
              "goal 1.5*CSV+16 MiB");
  for (int64_t n : sizes) {
    if (RunCount("CliImport", n) == 0) continue;
    const double csv = Median("CliImport", n, "csv_bytes") / 1048576.0;
    const double peak = Median("CliImport", n, "peak_rss") / 1048576.0;
    const double goal = 1.5 * csv + 16;
    std::printf("%9lld %10.1f %10.1f %9.2f %15.1f %s\n", static_cast<long long>(n), csv, peak,
                peak / csv, goal, peak <= goal ? "met" : "missed");
  }

  std::printf(
      "\nThe engine's unit of work with every file call delayed by R (a file server's round "
      "trip),\non a set already holding the prefill's rows; calls per row by kind:\n");
  std::printf("%6s %8s %6s %9s %9s %9s %7s", "R us", "prefill", "rows", "rows/s", "model",
              "calls/row", "wait/ca");
  const bench::FileCall shown[] = {bench::FileCall::kLock, bench::FileCall::kUnlock,
                                   bench::FileCall::kRead, bench::FileCall::kWrite,
                                   bench::FileCall::kSize, bench::FileCall::kOther};
  for (bench::FileCall kind : shown) std::printf(" %7s", bench::FileCallName(kind));
  std::printf("\n");
  for (const LatencyCase& c : kLatencyCases) {
    const std::string name = LatencyName(c.prefill);
    if (RunCount(name, c.delay_micros) == 0) continue;
    const double calls = Median(name, c.delay_micros, "calls_per_row");
    // What the rate would be if each call cost exactly R more than on the local disk.
    const double base_seconds = 1 / Median(name, 0, "rows_per_second");
    const double model = 1 / (base_seconds + calls * c.delay_micros * 1e-6);
    std::printf("%6u %8lld %6lld %9s %9s %9.2f %7s", c.delay_micros,
                static_cast<long long>(c.prefill),
                static_cast<long long>(LatencyRows(c.delay_micros)),
                Cell(Median(name, c.delay_micros, "rows_per_second"), "%.0f").c_str(),
                Cell(model, "%.0f").c_str(), calls,
                Cell(Median(name, c.delay_micros, "waited_per_call"), "%.0f").c_str());
    for (bench::FileCall kind : shown) {
      const std::string figure = std::string(bench::FileCallName(kind)) + "_per_row";
      std::printf(" %7.2f", Median(name, c.delay_micros, figure));
    }
    std::printf("\n");
  }
  std::printf(
      "(model: 1 / (time per row at R = 0 + calls per row * R); wait/ca: microseconds "
      "really waited per call)\n");
  for (const LatencyCase& c : kLatencyCases) {
    const std::string name = LatencyName(c.prefill);
    if (c.delay_micros != 0 || RunCount(name, 0) == 0) continue;
    std::printf("Bytes per row at R = 0 after %lld rows:", static_cast<long long>(c.prefill));
    for (bench::FileCall kind : {bench::FileCall::kRead, bench::FileCall::kWrite}) {
      const std::string figure = std::string(bench::FileCallName(kind)) + "_bytes_per_row";
      std::printf(" %s %.0f", bench::FileCallName(kind), Median(name, 0, figure));
    }
    std::printf("\n");
  }
}

void RegisterAll(const std::vector<int64_t>& sizes, int repeat) {
  auto import = [&](benchmark::internal::Benchmark* b, int64_t n) {
    b->Arg(n)->Iterations(1)->Repetitions(repeat)->Unit(benchmark::kMillisecond)->UseRealTime();
  };
  // Every case of one size before the next size, so that the figures of one size are taken
  // close together on a machine whose load changes.
  for (int64_t n : sizes) {
    import(benchmark::RegisterBenchmark("Floor", BM_Floor), n);
    import(benchmark::RegisterBenchmark("EngineImport", BM_EngineImport), n);
    import(benchmark::RegisterBenchmark("SqliteImport/wal", BM_SqliteImport, true), n);
    import(benchmark::RegisterBenchmark("SqliteImport/rollback", BM_SqliteImport, false), n);
    import(benchmark::RegisterBenchmark("CliImport", BM_CliImport), n);
  }
  for (const LatencyCase& c : kLatencyCases) {
    benchmark::RegisterBenchmark("EngineLatency", BM_EngineLatency)
        ->Args({c.delay_micros, c.prefill})
        ->Iterations(1)
        ->Repetitions(repeat)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  }
  benchmark::RegisterBenchmark("EngineLookupWarm", BM_EngineLookupWarm)->Arg(100000);
}

}  // namespace

int main(int argc, char** argv) {
  bool with_1m = false;
  int repeat = 3;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--with-1m") == 0) {
      with_1m = true;
    } else if (std::strncmp(argv[i], "--repeat=", 9) == 0 && std::atoi(argv[i] + 9) > 0) {
      repeat = std::atoi(argv[i] + 9);
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  std::vector<int64_t> sizes = {10000, 50000, 100000};
  if (with_1m) sizes.push_back(1000000);
  RegisterAll(sizes, repeat);
  const std::string load_before = LoadAverage();
  benchmark::RunSpecifiedBenchmarks();
  PrintTable(sizes, repeat, load_before);
  for (auto& [n, csv] : Csvs()) fs::remove_all(csv.dir);
  benchmark::Shutdown();
  return 0;
}
