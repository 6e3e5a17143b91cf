/*
 * Writes customer CSV files for the import and runs the import command as a child process,
 * measuring it. Both WriteCustomerCsv overloads write the same title row, then a row tail drawn
 * from one seed sequence that starts at 12345, so the same arguments give the same bytes.
 * RunCliImport prepares the folders and spawns the command with its standard streams on /dev/null.
 * It then fills a CliRun with the exit code, wall time and, on POSIX, the child's peak memory and
 * processor time.
 */
#include "bench/cli_import.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <utility>
#include <vector>

#ifdef _WIN32
#include "platform/process.h"
#else
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

namespace bench {
namespace {

namespace fs = std::filesystem;

// Code page 874 titles of the checked columns.
const char kCode[] = "\xC3\xCB\xD1\xCA\xC5\xD9\xA1\xA4\xE9\xD2";
const char kName[] = "\xAA\xD7\xE8\xCD\xC5\xD9\xA1\xCB\xB9\xD5\xE9/\xC5\xD9\xA1\xA4\xE9\xD2";
const char kBilling[] = "\xC7\xD2\xA7\xBA\xD4\xC5 1";
// Thai name parts, code page 874 (company, prosperous, trade, gold, Siam, limited).
const char* const kParts[] = {
    "\xBA\xC3\xD4\xC9\xD1\xB7", "\xE0\xA8\xC3\xD4\xAD", "\xBE\xD2\xB3\xD4\xAA\xC2\xEC",
    "\xB7\xCD\xA7\xA4\xD3",     "\xCA\xC2\xD2\xC1",     "\xA8\xD3\xA1\xD1\xB4"};

void WriteTitleRow(std::ofstream& out) {
  out << kCode << ',' << kName;
  // c runs from 2 to 19, so the row has 20 cells; only index 15, the sixteenth, holds kBilling.
  for (int c = 2; c < 20; ++c) out << ',' << (c == 15 ? kBilling : "");
  out << "\r\n";
}

// Columns 3 to 20 of a data row, varied by `seed`.
void WriteRowTail(std::ofstream& out, uint32_t seed) {
  // seed % 3 gives a value from 1 to 3; seed % 100000 gives the amount, e.g. seed 123456789
  // becomes "56789.50".
  out << ",12/3 Road,District,Province 10110,02-123-4567,Contact," << 1 + seed % 3
      << ",1234567890123,30,15/03/68,5," << (seed % 100000) << ".50,BKK,A,25,0,0,,\r\n";
}

uint64_t SizeOf(const std::string& path) {
  std::error_code ec;
  const uintmax_t size = fs::file_size(path, ec);
  // A file_size error gives 0, the value callers treat as a failed write.
  return ec ? 0 : static_cast<uint64_t>(size);
}

}  // namespace

uint64_t WriteCustomerCsv(const std::string& path, int64_t rows) {
  {
    std::ofstream out(path, std::ios::binary);
    WriteTitleRow(out);
    uint32_t seed = 12345;
    for (int64_t i = 0; i < rows; ++i) {
      // Arithmetic on uint32_t wraps modulo 2^32, so the sequence is fixed for every run.
      seed = seed * 1103515245u + 12345u;
      // Distinct 10-byte codes in a scattered order (7919 is prime to 10^9).
      char code[16];
      // For example, i = 2 gives 15838, printed as "C000015838".
      std::snprintf(code, sizeof code, "C%09lld", static_cast<long long>((i * 7919) % 1000000000));
      // Bits from 0 up and bits from 8 up pick two of the six parts, giving 36 possible pairs.
      out << code << ',' << kParts[seed % 6] << ' ' << kParts[(seed >> 8) % 6] << ' ' << i;
      WriteRowTail(out, seed);
    }
    // The block closes and flushes the stream before SizeOf reads the size; a failed stream
    // returns 0 instead.
    if (!out) return 0;
  }
  return SizeOf(path);
}

uint64_t WriteCustomerCsv(const std::string& path,
                          const std::vector<std::pair<std::string, std::string>>& customers) {
  {
    std::ofstream out(path, std::ios::binary);
    WriteTitleRow(out);
    uint32_t seed = 12345;
    for (const auto& [code, name] : customers) {
      seed = seed * 1103515245u + 12345u;
      out << code << ',' << name;
      WriteRowTail(out, seed);
    }
    if (!out) return 0;
  }
  return SizeOf(path);
}

CliRun RunCliImport(const std::string& cli, const std::string& csv, const std::string& company,
                    const std::string& startup_dir) {
  CliRun run;
  std::error_code ec;
  fs::create_directories(company, ec);
  fs::create_directories(startup_dir, ec);
  // The temporary stream creates or truncates an empty file and closes at the end of the
  // statement.
  std::ofstream(fs::path(company) / "ARINFO.DAT", std::ios::binary);
  const std::vector<std::string> args = {"import",    "--company",     company, "--startup-dir",
                                         startup_dir, "--no-progress", csv};
  using Clock = std::chrono::steady_clock;
  // The clock starts before the spawn, so seconds includes the child's start-up.
  const Clock::time_point start = Clock::now();
#ifdef _WIN32
  run.exit_code = platform::RunProcess(cli, args);
#else
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(cli.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, cli.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // On a failed spawn, exit_code stays -1 and every figure stays 0.
  if (spawned != 0) return run;
  int status = 0;
  rusage usage{};
  pid_t waited = -1;
  // A signal can interrupt wait4; the loop retries until the child is reaped.
  do {
    waited = wait4(pid, &status, 0, &usage);
  } while (waited < 0 && errno == EINTR);
  if (waited != pid) return run;
  // A child killed by a signal reports 128 plus the signal number, e.g. SIGKILL (9) gives 137.
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.peak_rss = static_cast<uint64_t>(usage.ru_maxrss) * 1024;  // Linux reports kilobytes
  run.cpu_seconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                    static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
#endif
  // On Windows only exit_code and seconds are filled in.
  run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return run;
}

}  // namespace bench
