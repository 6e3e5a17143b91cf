// Sudden deaths of an import. impcust-cli imports a generated file into a company at its first
// start and is killed with SIGKILL at a random moment, while a watching process (stress_reader
// watch) follows the import through the engine and writes down every row it finds published.
// After each kill the files are read directly, then opened the way the next program opens them.
//
// What counts as published: the import adds the rows one by one in file order, and each add
// ends with the unlock that publishes it before the next row is looked at. So a row that left
// any trace in the files (a key under either index, or its record in the data file) proves that
// every row before it was published; and the watcher's count, read before the kill, is a floor
// the files must reach.
//
// A set without the in-use flag must open and be sound, and every row in it whole: its record
// the customer its code stands for, in no other slot, named by its code under key 1 and by its
// name key under key 2. A set with the flag (the kill came between a writer's first change and
// the end of its publish) must be refused by the next open with 10010, and the record of every
// published row must be whole in the data file and counted by the data header, so that a
// rebuild of the indexes loses nothing. A publish writes the changed index pages one by one,
// and a kill between them can leave a tree half rewritten, but every published row must still
// be found under both keys (a key may show twice; that is counted), unless the kill tore a
// page write in two at a 4 KiB boundary of the kernel's cache, which shows as items out of
// order within that page.
//
// Every third row is followed by a row with the same code in lower case. The import looks the
// code up as written, does not find it, and the add is refused by the unique code index, which
// holds the code in upper case: the record just added is deleted again and its slot goes back
// on the free chain. So kills also strike in the middle of that undo, and a refused row's
// record, a stale copy in a free slot, is never taken for a customer.
//
// Size: IMPCUST_CRASH_KILLS kills (default 10) of imports of IMPCUST_CRASH_ROWS rows (default
// 3000). IMPCUST_CRASH_SEED repeats the kill moments of an earlier run (each run prints its
// seed). IMPCUST_CRASH_KEEP names a folder that receives a copy of the company left by the
// first failing kill and by every kill whose set shows stray or repeated keys.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "datafiles/customer_record.h"
#include "hardening/company_fixture.h"
#include "isam/isam.h"
#include "isam/verify.h"
#include "platform/process.h"

extern char** environ;

namespace hardening {
namespace {

using Clock = std::chrono::steady_clock;
constexpr char kSet[] = "ARFILE01";
constexpr int32_t kInUse = 10010;
constexpr int kIsamtoolFailure = 2;  // isamtool's exit code when it cannot read the set

std::string CodeOfRow(int row) {
  char text[16];
  std::snprintf(text, sizeof text, "K%07d", row);
  return text;
}

// The row that repeats the code of row `row` in lower case; its add is refused.
std::string RefusedCodeOfRow(int row) {
  std::string code = CodeOfRow(row);
  code[0] = 'k';
  return code;
}
constexpr int kRefusedEvery = 3;

// The slots on the data file's free chain, read from its bytes (the chain is followed no
// further than the free count says, and never past a link outside the file).
std::set<int32_t> FreeSlots(const std::string& dat, size_t length) {
  std::set<int32_t> free;
  if (dat.size() < 21) return free;
  const auto i32 = [&](size_t at) {
    return static_cast<int32_t>(static_cast<uint8_t>(dat[at]) |
                                static_cast<uint8_t>(dat[at + 1]) << 8 |
                                static_cast<uint8_t>(dat[at + 2]) << 16 |
                                static_cast<uint32_t>(static_cast<uint8_t>(dat[at + 3])) << 24);
  };
  const int32_t count = i32(4);
  for (int32_t slot = i32(0), seen = 0; slot > 0 && seen < count; ++seen) {
    const size_t at = static_cast<size_t>(slot) * length;
    if (at + 4 > dat.size() || !free.insert(slot).second) break;
    slot = i32(at);
  }
  return free;
}

// Starts `args` (program first) with both output streams in `log` and no input.
pid_t Spawn(const std::vector<std::string>& args, const fs::path& log) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

// What the watcher had written when it was read: the rows it found published, and its faults.
struct Witness {
  int reached = 0;
  std::vector<std::string> faults;
};

Witness ParseWitness(const std::string& bytes) {
  Witness w;
  size_t at = 0;
  for (size_t end; (end = bytes.find('\n', at)) != std::string::npos; at = end + 1) {
    const std::string line = bytes.substr(at, end - at);
    if (line.rfind("reached ", 0) == 0) {
      w.reached = std::atoi(line.c_str() + 8);
    } else {
      w.faults.push_back(line);
    }
  }
  return w;
}

// The state of one row in the files.
struct RowTrace {
  int32_t key1 = 0, key2 = 0;  // record named under each index, 0 when absent
  std::vector<int32_t> slots;  // data file slots holding this row's customer
  std::string mismatch;        // what differs in the record key 1 names
  std::string slot_mismatch;   // what differs in the record of the first slot found
  bool Any() const { return key1 != 0 || key2 != 0 || !slots.empty(); }
  bool RecordWhole() const { return slots.size() == 1 && slot_mismatch.empty(); }
  bool Whole() const {
    return key1 != 0 && key2 == key1 && slots.size() == 1 && slots[0] == key1 && mismatch.empty();
  }
  std::string Describe() const {
    if (Whole()) return "whole";
    std::string s = slots.empty()       ? "no record"
                    : slots.size() == 1 ? "record"
                                        : "record in " + std::to_string(slots.size()) + " slots";
    if (!slot_mismatch.empty()) s += " (" + slot_mismatch + ")";
    if (key1 != 0) s += ", key 1";
    if (key2 != 0) s += ", key 2";
    if (!mismatch.empty()) s += ", " + mismatch;
    return s;
  }
};

// A kill can cut a write short: the kernel stops copying a write at a boundary of its 4 KiB
// cache pages once the process must die, so an index page whose bytes straddle such a
// boundary may be left with its head new and its tail old. Such a page shows its items out
// of order within itself, something no write order can prevent and no finished write leaves;
// the in-use flag makes the next open refuse the set for a rebuild. Returns the defect that
// shows a torn page, or "" when there is none.
std::string TornPageDefect(const isam::VerifyResult& v) {
  constexpr int64_t kCachePage = 4096;
  for (const std::string& defect : v.defects) {
    int index = 0, item = 0, page = 0;
    if (std::sscanf(defect.c_str(), "index %d: item %d of page %d", &index, &item, &page) != 3) {
      continue;
    }
    const size_t other = defect.rfind(" of page ");
    if (other == std::string::npos || std::atoi(defect.c_str() + other + 9) != page) continue;
    const bool out_of_order = defect.find(" sorts after item ") != std::string::npos ||
                              defect.find(" hold equal keys ") != std::string::npos ||
                              defect.find(" store the same key and record") != std::string::npos;
    if (!out_of_order || index < 1 || index > static_cast<int>(v.facts.indexes.size())) continue;
    const isam::IndexFacts& ix = v.facts.indexes[static_cast<size_t>(index - 1)];
    const int64_t first = page * v.facts.row_size + ix.row_offset;
    const int64_t last = first + ix.page_size - 1;
    if (first / kCachePage != last / kCachePage) return defect;
  }
  return "";
}

class CrashTest : public CompanyFixture {
 protected:
  // What the files of `company` say about the rows, read without the engine.
  struct Reading {
    isam::VerifyResult verify;  // in-use flag accepted
    std::map<int, RowTrace> rows;
    std::vector<std::string> problems;  // keys of no row, a row's key met twice
    int last = 0;                       // the last row with any trace
    std::set<int32_t> refused_copies;   // slots holding the record of a refused row
    std::set<int32_t> free_slots;       // the data file's free chain
  };

  Reading Read(const fs::path& company, int row_count) {
    Reading r;
    isam::VerifyOptions options;
    options.ignore_in_use = true;
    r.verify = Verify(company, kSet, options);
    if (!r.verify.readable) return r;
    std::map<std::string, int> row_of_code, row_of_name;
    for (int row = 1; row <= row_count; ++row) {
      row_of_code[CodeOfRow(row)] = row;
      row_of_name[NameKeyOf(CodeOfRow(row))] = row;
    }
    platform::Env* env = platform::Env::Default();
    EXPECT_EQ(env->SetCurrentDirectory(company.string()), 0);
    const auto visit = [&](const std::map<std::string, int>& rows_of, int k) {
      isam::ListIndexKeys(env, kSet, k, [&](const std::string& key, int32_t n) {
        const auto row = rows_of.find(key);
        if (row == rows_of.end()) {
          r.problems.push_back("key " + std::to_string(k) + " '" + key + "' of no row");
          return;
        }
        int32_t& slot = k == 1 ? r.rows[row->second].key1 : r.rows[row->second].key2;
        if (slot != 0) r.problems.push_back("row " + std::to_string(row->second) + " twice");
        slot = n;
      });
    };
    visit(row_of_code, 1);
    visit(row_of_name, 2);
    env->SetCurrentDirectory(previous_dir_);

    // Every slot of the data file (slot 0 holds the header).
    const std::string dat = ReadFile(company / "ARFILE01.DAT");
    const size_t length = datafiles::CustomerRecord::kLength;
    for (size_t slot = 1; (slot + 1) * length <= dat.size(); ++slot) {
      datafiles::CustomerRecord record;
      std::copy(dat.begin() + static_cast<std::ptrdiff_t>(slot * length),
                dat.begin() + static_cast<std::ptrdiff_t>((slot + 1) * length), record.data());
      const auto row = row_of_code.find(record.Code());
      if (row == row_of_code.end()) continue;
      if (record.Name() == ExpectedCustomer(RefusedCodeOfRow(row->second)).name) {
        r.refused_copies.insert(static_cast<int32_t>(slot));
      } else {
        r.rows[row->second].slots.push_back(static_cast<int32_t>(slot));
      }
    }
    r.free_slots = FreeSlots(dat, length);
    for (auto& [row, trace] : r.rows) {
      if (!trace.slots.empty()) {
        trace.slot_mismatch = RecordMismatch(
            reinterpret_cast<const uint8_t*>(dat.data() + trace.slots[0] * length), CodeOfRow(row));
      }
      if (trace.key1 == 0) continue;
      const size_t at = static_cast<size_t>(trace.key1) * length;
      trace.mismatch = at + length <= dat.size()
                           ? RecordMismatch(reinterpret_cast<const uint8_t*>(dat.data() + at),
                                            CodeOfRow(row))
                           : "key 1 beyond the file";
    }
    for (const auto& [row, trace] : r.rows) {
      if (trace.Any()) r.last = std::max(r.last, row);
    }
    return r;
  }

  // With IMPCUST_CRASH_KEEP set, copies what a kill left there, for a look after the scratch
  // folder is gone.
  static void Keep(const fs::path& company, const std::string& name) {
    const char* folder = std::getenv("IMPCUST_CRASH_KEEP");
    if (folder == nullptr) return;
    const fs::path keep = fs::path(folder) / name;
    fs::create_directories(keep);
    fs::copy(company, keep, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  }

  // The status of the next engine open of the customer set, made the way a program makes it.
  int32_t NextOpen(const fs::path& company) {
    platform::Env* env = platform::Env::Default();
    EXPECT_EQ(env->SetCurrentDirectory(company.string()), 0);
    isam::ResetEngine(env);
    isam::StartEngine(2, 64);
    isam::FileBlock* fb = nullptr;
    isam::OpenDataFile(fb, kSet, false);
    const int32_t status = isam::StatusCode();
    if (isam::StatusOk()) isam::CloseDataFile(fb);
    isam::StopEngine();
    isam::ResetEngine(nullptr);
    env->SetCurrentDirectory(previous_dir_);
    return status;
  }

  // The exit code of `isamtool check --ignore-in-use ARFILE01` run in the company directory.
  int IsamtoolCheck(const fs::path& company, const fs::path& log) {
    platform::Env* env = platform::Env::Default();
    EXPECT_EQ(env->SetCurrentDirectory(company.string()), 0);
    const pid_t pid = Spawn({Program("isamtool"), "check", "--ignore-in-use", kSet}, log);
    env->SetCurrentDirectory(previous_dir_);
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
  }
};

TEST_F(CrashTest, KilledImportLeavesEveryPublishedCustomerWhole) {
  const int kills = EnvInt("IMPCUST_CRASH_KILLS", 10);
  const int rows = EnvInt("IMPCUST_CRASH_ROWS", 3000);
  // Seeds are printed as unsigned 32-bit numbers; read them back the same way.
  const char* seed_text = std::getenv("IMPCUST_CRASH_SEED");
  const unsigned long given = seed_text != nullptr ? std::strtoul(seed_text, nullptr, 10) : 0;
  const unsigned seed =
      given != 0 ? static_cast<unsigned>(given) : static_cast<unsigned>(std::random_device{}());
  std::printf("crash test: %d kills, %d rows, seed %u\n", kills, rows, seed);
  std::mt19937 rng(seed);

  std::vector<std::string> lines, codes;
  int refused_rows = 0;
  for (int row = 1; row <= rows; ++row) {
    codes.push_back(CodeOfRow(row));
    lines.push_back(CodeOfRow(row));
    if (row % kRefusedEvery == 0) {
      lines.push_back(RefusedCodeOfRow(row));
      ++refused_rows;
    }
  }
  const fs::path csv = root_ / "import.csv", code_file = root_ / "codes.txt";
  WriteFile(csv, CsvOf(lines));
  std::string code_list;
  for (const std::string& code : codes) code_list.append(code).append("\n");
  WriteFile(code_file, code_list);

  // One import with its watcher into a new company; kill_after < 0 lets it finish. Returns
  // the time the import took or ran, the watcher's notes read just before the kill, and
  // whether the import was killed (false when it had ended by then).
  struct Run {
    fs::path company;
    double ms = 0;
    Witness witness;
    bool killed = false;
    int exit_code = -1;
  };
  const auto run_once = [&](const std::string& name, double kill_after_ms) {
    Run run;
    run.company = NewCompany(name);
    const fs::path stop = root_ / (name + ".stop"), progress = root_ / (name + ".progress");
    // A name is used again when the import before it ended ahead of its kill: that run's stop
    // file would end the new watcher at once, and its notes would be read as the new one's.
    fs::remove(stop);
    fs::remove(progress);
    fs::remove(root_ / (name + ".watch"));
    std::unique_ptr<platform::ChildProcess> watcher;
    EXPECT_EQ(platform::StartProcess(Program("stress_reader"),
                                     {"watch", run.company.string(), code_file.string(),
                                      stop.string(), (root_ / (name + ".watch")).string(),
                                      progress.string()},
                                     &watcher),
              0);
    std::vector<std::string> args = {Program("impcust-cli")};
    for (const std::string& a : ImportArgs(run.company, csv, root_ / (name + ".json"))) {
      args.push_back(a);
    }
    const auto started = Clock::now();
    const pid_t pid = Spawn(args, root_ / (name + ".log"));
    EXPECT_GT(pid, 0);
    int status = 0;
    if (kill_after_ms >= 0) {
      std::this_thread::sleep_until(started +
                                    std::chrono::microseconds(int64_t(kill_after_ms * 1000)));
      // The watcher's notes first: everything in them was seen while the import lived.
      const std::string notes = ReadFile(progress);
      if (waitpid(pid, &status, WNOHANG) == 0) {
        kill(pid, SIGKILL);
        run.killed = true;
        waitpid(pid, &status, 0);
      }
      run.witness = ParseWitness(notes);
    } else {
      waitpid(pid, &status, 0);
    }
    run.ms = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (!run.killed) {
      // The watcher can still finish its walk through the rows.
      for (int waited = 0; waited < 20000 && ParseWitness(ReadFile(progress)).reached < rows;
           waited += 10) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      run.witness = ParseWitness(ReadFile(progress));
    }
    WriteFile(stop, "");
    int watcher_code = -1;
    EXPECT_EQ(watcher->Wait(60000, &watcher_code), 0) << name << ": the watcher does not stop";
    return run;
  };

  // An import left to finish: how long one takes, and that everything is there afterwards.
  const Run whole = run_once("whole", -1);
  ASSERT_EQ(whole.exit_code, 0) << ReadFile(root_ / "whole.log");
  {
    const nlohmann::json report =
        nlohmann::json::parse(ReadFile(root_ / "whole.json"), nullptr, false);
    ASSERT_FALSE(report.is_discarded());
    EXPECT_EQ(report["added"], rows);
    EXPECT_EQ(report["refused"], refused_rows) << "the lower-case repeats are refused";
  }
  EXPECT_EQ(whole.witness.reached, rows);
  EXPECT_TRUE(whole.witness.faults.empty()) << whole.witness.faults[0];
  {
    Reading r = Read(whole.company, rows);
    ASSERT_TRUE(r.verify.readable) << r.verify.error;
    EXPECT_EQ(r.last, rows);
    for (int row = 1; row <= rows; ++row) ASSERT_TRUE(r.rows[row].Whole()) << row;
    for (int32_t slot : r.refused_copies) {
      EXPECT_EQ(r.free_slots.count(slot), 1u) << "a refused row's record in slot " << slot;
    }
    EXPECT_EQ(NextOpen(whole.company), 0);
  }
  fs::remove_all(whole.company);
  std::printf("crash test: an import of %d rows takes %.0f ms\n", rows, whole.ms);

  // Each kill comes at a random moment of the import's life. An import that had ended before
  // its moment came is not counted: the moments are drawn again, from a span no longer than
  // that import took.
  double span = whole.ms;
  int ended = 0;
  std::map<std::string, int> outcomes;
  for (int i = 0; i < kills;) {
    const std::string name = "kill" + std::to_string(i);
    const double at = std::uniform_real_distribution<double>(0.0, span)(rng);
    const bool failed_before = HasFailure();
    const Run run = run_once(name, at);
    if (!run.killed) {
      EXPECT_EQ(run.exit_code, 0) << name << ": " << ReadFile(root_ / (name + ".log"));
      ++ended;
      span = at;
      fs::remove_all(run.company);
      continue;
    }
    ++i;
    SCOPED_TRACE(name + " at " + std::to_string(static_cast<int>(at)) + " ms");
    const Witness& w = run.witness;
    for (const std::string& fault : w.faults) ADD_FAILURE() << "watcher before the kill: " << fault;

    bool damaged = false;  // published rows lost a key in a set left in use
    const bool exists = fs::exists(run.company / "ARFILE01.DAT");
    Reading r = exists ? Read(run.company, rows) : Reading{};
    const int tool = exists ? IsamtoolCheck(run.company, root_ / (name + ".check")) : -1;
    const int32_t open = NextOpen(run.company);
    const isam::SetFacts& facts = r.verify.facts;

    std::string outcome;
    if (!exists) {
      outcome = "no customer set yet";
    } else if (!r.verify.readable) {
      outcome = "customer set unreadable (creation cut short)";
    } else {
      outcome = facts.in_use != 0 ? "in use" : "clean";
    }
    outcome += "; next open " + std::to_string(open);
    if (exists) outcome += "; isamtool check --ignore-in-use " + std::to_string(tool);

    if (!exists || !r.verify.readable) {
      EXPECT_EQ(w.reached, 0) << "rows were seen published in a set that is gone";
      EXPECT_NE(open, 0) << "an open of a set that cannot be read succeeded";
    } else {
      EXPECT_NE(tool, kIsamtoolFailure) << ReadFile(root_ / (name + ".check"));
      EXPECT_GE(r.last, w.reached) << "rows seen published are gone";
      const int32_t counted = facts.records_used - static_cast<int32_t>(facts.free_found);
      if (facts.in_use == 0) {
        // A set without the flag holds exactly the published rows, all whole.
        EXPECT_EQ(open, 0);
        for (size_t i = 0; i < r.problems.size() && i < 5; ++i) ADD_FAILURE() << r.problems[i];
        for (int row = 1; row <= r.last; ++row) {
          EXPECT_TRUE(r.rows[row].Whole()) << "row " << row << ": " << r.rows[row].Describe();
        }
        isam::VerifyOptions strict;
        strict.check_record_refs = true;
        const isam::VerifyResult v = Verify(run.company, kSet, strict);
        EXPECT_TRUE(v.Sound()) << (v.defects.empty() ? v.error : v.defects[0]);
        EXPECT_EQ(counted, r.last) << "records against rows";
        for (int32_t slot : r.refused_copies) {
          EXPECT_EQ(r.free_slots.count(slot), 1u) << "a refused row's record in slot " << slot;
        }
        ASSERT_EQ(facts.indexes.size(), 2u);
        EXPECT_EQ(facts.indexes[0].key_count, r.last);
        EXPECT_EQ(facts.indexes[1].key_count, r.last);
        outcome += r.last == 0 ? "; no row yet" : "; every row whole";
      } else {
        // The kill came while a change was unpublished; the next open refuses the set. The
        // records of every published row are whole in the data file, within the count of the
        // data header (written last when a change is published), so nothing is lost to a
        // rebuild of the indexes from the records. The indexes may be caught half way through
        // rewriting their pages, but the publish writes them in an order that never takes a
        // key of a published row out of reach: such keys may show twice (counted), never lost.
        EXPECT_EQ(open, kInUse);
        EXPECT_GE(counted, std::max(r.last - 1, w.reached)) << "published records not counted";
        EXPECT_LE(counted, r.last) << "records counted beyond the rows";
        int keyless = 0;
        for (int row = 1; row < r.last; ++row) {
          const RowTrace& t = r.rows[row];
          EXPECT_TRUE(t.RecordWhole()) << "row " << row << ": " << t.Describe();
          if (t.RecordWhole()) {
            EXPECT_LE(t.slots[0], counted) << "row " << row;
          }
          if (!t.Whole()) ++keyless;
        }
        // Keys of published rows are lost only to a page write the kill tore in two.
        const std::string torn = keyless == 0 ? "" : TornPageDefect(r.verify);
        EXPECT_TRUE(keyless == 0 || !torn.empty()) << name << ": published rows lost a key";
        if (r.last == 0) {
          outcome += "; no row yet";
        } else {
          outcome += "; last row " + r.rows[r.last].Describe();
          outcome += keyless == 0 && r.problems.empty() ? "; every published row whole"
                     : keyless == 0 ? "; published records whole, keys damaged"
                                    : "; published keys cut by a page write torn at a 4 KiB "
                                      "boundary";
        }
        if (!torn.empty()) std::printf("%s: torn page: %s\n", name.c_str(), torn.c_str());
        if (keyless != 0 || !r.problems.empty()) {
          damaged = true;
          Keep(run.company, name);
          std::printf("%s: %d published rows without both keys, %zu stray or repeated keys%s%s\n",
                      name.c_str(), keyless, r.problems.size(), r.problems.empty() ? "" : ": ",
                      r.problems.empty() ? "" : r.problems[0].c_str());
        }
      }
    }

    // The next start of the program: it completes the import into a set without the flag (or
    // one not made yet), and refuses one with the flag.
    {
      std::vector<std::string> again = {Program("impcust-cli")};
      for (const std::string& a : ImportArgs(run.company, csv, root_ / (name + ".again.json"))) {
        again.push_back(a);
      }
      const fs::path log = root_ / (name + ".again.log");
      const pid_t pid = Spawn(again, log);
      int status = 0;
      ASSERT_GT(pid, 0);
      ASSERT_EQ(waitpid(pid, &status, 0), pid);
      const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      outcome += "; next import exits " + std::to_string(code);
      if (exists && r.verify.readable && facts.in_use != 0) {
        EXPECT_NE(code, 0) << "an import into a set left in use succeeded";
      } else if (exists && !r.verify.readable) {
        // Recorded only: what a set cut short in its creation allows.
      } else {
        EXPECT_EQ(code, 0) << ReadFile(log);
        Reading after = Read(run.company, rows);
        EXPECT_TRUE(after.verify.readable) << after.verify.error;
        EXPECT_EQ(after.last, rows);
        EXPECT_TRUE(after.problems.empty()) << after.problems[0];
        int broken = 0;
        for (int row = 1; row <= rows; ++row) broken += after.rows[row].Whole() ? 0 : 1;
        EXPECT_EQ(broken, 0) << "rows not whole after the import was run again";
      }
    }
    std::printf("%s at %6.0f ms: watcher %5d, last row %5d, %s\n", name.c_str(), at, w.reached,
                r.last, outcome.c_str());
    ++outcomes[outcome];
    if (HasFailure() && !failed_before && !damaged) Keep(run.company, name);
    fs::remove_all(run.company);
  }

  std::printf("crash test outcomes of %d kills (%d more imports had ended before their moment):\n",
              kills, ended);
  for (const auto& [outcome, count] : outcomes) std::printf("  %4d  %s\n", count, outcome.c_str());
}

}  // namespace
}  // namespace hardening
