// The file calls the coordination protocol makes, counted one by one: what one added row
// costs, that the merge leaves the user area exactly as the protocol says, when the user-area
// mark is written, that a refresh under a read lock never reads inside ranges that other
// processes may hold locked, and that two processes still see each other's changes.
//
// Every call goes through TraceEnv, which records it and, as Windows and file servers do,
// refuses a read or write that overlaps a byte range another handle holds locked (POSIX locks
// are advisory and would let such a read through unnoticed).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "isam/file_block.h"
#include "isam/isam.h"
#include "isam/status.h"
#include "isam/test_set_fixture.h"
#include "platform/env.h"
#include "platform/env_wrapper.h"
#include "platform/process.h"

namespace isam {
namespace {

using namespace fixture;

// Forwards to the platform's Env and records the calls of the Files it opened as
// "<call> <file kind> <offset> <length>", e.g. "read DIA 0 3".
class TraceEnv final : public platform::EnvWrapper {
 public:
  explicit TraceEnv(platform::Env* target) : EnvWrapper(target) {}

  std::vector<std::string> calls;
  // Mailboxes are picked from RandomSeed() % 1000 + 1 downwards: seeds handed out first.
  std::vector<uint32_t> seeds;
  // Writes to files of this kind ("IX", "DAT", "DIA") fail with disk full while set.
  std::string fail_writes_to;

  int OpenFile(const std::string& name, platform::OpenMode mode,
               std::unique_ptr<platform::File>* out) override {
    std::unique_ptr<platform::File> inner;
    const int e = EnvWrapper::OpenFile(name, mode, &inner);
    if (e != 0) return e;
    const size_t dot = name.rfind('.');
    out->reset(new Traced(this, std::move(inner), name,
                          dot == std::string::npos ? name : name.substr(dot + 1)));
    return 0;
  }
  int CloseFile(std::unique_ptr<platform::File> file) override {
    auto* t = static_cast<Traced*>(file.get());
    locks_.erase(t);
    return EnvWrapper::CloseFile(std::move(t->inner));
  }
  uint32_t RandomSeed() override {
    if (seeds.empty()) return EnvWrapper::RandomSeed();
    const uint32_t s = seeds.front();
    seeds.erase(seeds.begin());
    return s;
  }

 private:
  struct Range {
    uint64_t offset, length;
  };

  class Traced final : public platform::File {
   public:
    Traced(TraceEnv* env, std::unique_ptr<platform::File> file, std::string name, std::string kind)
        : inner(std::move(file)), name(std::move(name)), env_(env), kind_(std::move(kind)) {}
    int Read(uint64_t offset, void* buf, size_t len, size_t* got) override {
      Note("read", offset, len);
      if (env_->LockedByOthers(this, offset, len)) return platform::kErrLockViolation;
      return inner->Read(offset, buf, len, got);
    }
    int Write(uint64_t offset, const void* buf, size_t len, size_t* put) override {
      Note("write", offset, len);
      if (env_->LockedByOthers(this, offset, len)) return platform::kErrLockViolation;
      if (env_->fail_writes_to == kind_) return platform::kErrDiskFull;
      return inner->Write(offset, buf, len, put);
    }
    int Truncate(uint64_t length) override {
      Note("cut", length, 0);
      return inner->Truncate(length);
    }
    int Flush() override { return inner->Flush(); }
    int Size(uint64_t* size) override {
      Note("size", 0, 0);
      return inner->Size(size);
    }
    int Lock(uint64_t offset, uint64_t length) override {
      Note("lock", offset, length);
      const int e = inner->Lock(offset, length);
      if (e == 0) env_->locks_[this].push_back({offset, length});
      return e;
    }
    int Unlock(uint64_t offset, uint64_t length) override {
      Note("unlock", offset, length);
      const int e = inner->Unlock(offset, length);
      std::vector<Range>& held = env_->locks_[this];
      auto it = std::find_if(held.begin(), held.end(), [&](const Range& r) {
        return r.offset == offset && r.length == length;
      });
      if (e == 0 && it != held.end()) held.erase(it);
      return e;
    }

    std::unique_ptr<platform::File> inner;
    const std::string name;

   private:
    void Note(const char* call, uint64_t offset, uint64_t length) {
      env_->calls.push_back(std::string(call) + " " + kind_ + " " + std::to_string(offset) + " " +
                            std::to_string(length));
    }
    TraceEnv* env_;
    std::string kind_;
  };

  bool LockedByOthers(const Traced* self, uint64_t offset, uint64_t length) const {
    for (const auto& [file, ranges] : locks_) {
      if (file == self || file->name != self->name) continue;
      for (const Range& r : ranges) {
        if (offset < r.offset + r.length && r.offset < offset + length) return true;
      }
    }
    return false;
  }

  std::map<const Traced*, std::vector<Range>> locks_;
};

constexpr int32_t kRecLen = 40;
constexpr int kCodeLen = 10;  // index 1: unique codes
constexpr int kNameLen = 30;  // index 2: names with duplicates
constexpr uint32_t kSeedForMailbox700 = 699;
constexpr int kOwn = 700;
constexpr int64_t kArea = 1001;  // one-byte mailboxes for up to 6 indexes

std::string Call(const char* call, const char* file, int64_t offset, int64_t length) {
  return std::string(call) + " " + file + " " + std::to_string(offset) + " " +
         std::to_string(length);
}

class CoordinationCallsTest : public ::testing::Test {
 protected:
  void TearDown() override { Stop(); }

  void Stop() {
    if (fb_ != nullptr) CloseDataFile(fb_);
    StopEngine();
    ResetEngine();
  }

  // A fresh engine on the tracing Env and a new set with `keys` indexes (the first a unique
  // code, the others names with duplicates), opened with mailbox 700.
  void CreateAndOpen(int keys = 2) {
    Stop();
    ResetEngine(&env_);
    ASSERT_EQ(StartEngine(2, 500), 500);
    set_ = std::make_unique<ScratchSet>("coordcalls");
    std::vector<std::pair<int, int>> desc = {{kCodeLen, 0}};
    for (int k = 2; k <= keys; ++k) desc.push_back({kNameLen, 1});
    set_->Create(kRecLen, desc);
    env_.seeds = {kSeedForMailbox700};
    fb_ = set_->Open();
    ASSERT_NE(fb_, nullptr);
    ASSERT_EQ(fb_->net->own_mailbox, kOwn);
  }

  // The import's unit of work: the lookup, then the record and both keys under the write lock.
  void AddRow(const std::string& code) {
    int32_t n = 0;
    LookupKey(fb_, 1, n, code);
    ASSERT_EQ(StatusCode(), kKeyNotFound) << code;
    LockDataFile(fb_);
    ASSERT_TRUE(StatusOk()) << StatusCode();
    const std::string rec(kRecLen, 'r');
    AddRecord(fb_, n, rec.data());
    ASSERT_TRUE(StatusOk()) << StatusCode();
    for (int k = 1; k <= KeyCount(fb_); ++k) {
      InsertKey(fb_, static_cast<uint16_t>(k), n, k == 1 ? code : "NAME " + code);
      ASSERT_TRUE(StatusOk()) << StatusCode();
    }
    UnlockDataFile(fb_);
    ASSERT_TRUE(StatusOk()) << StatusCode();
  }

  // The calls made to the coordination file since `from`.
  std::vector<std::string> DiaCallsSince(size_t from) const {
    std::vector<std::string> out;
    for (size_t i = from; i < env_.calls.size(); ++i) {
      if (env_.calls[i].find(" DIA ") != std::string::npos) out.push_back(env_.calls[i]);
    }
    return out;
  }

  TraceEnv env_{platform::Env::Default()};
  std::unique_ptr<ScratchSet> set_;
  FileBlock* fb_ = nullptr;
};

// One added row while the trees fit the pool and no page splits: 15 calls. The lookup's
// refresh reads the mark and the own mailbox apart (2 reads), the refresh under the write
// lock reads them in one call, the merge does not write the mark its lock's refresh read and
// writes the whole user area at once.
TEST_F(CoordinationCallsTest, AnAddedRowMakesFifteenCalls) {
  CreateAndOpen();
  AddRow("C001");  // the first row gives each index its root page
  const size_t from = env_.calls.size();
  AddRow("C002");
  constexpr int64_t kMailbox = 3 + kOwn;
  constexpr int64_t kCodePage = 62 * (kCodeLen + 9) + 6;  // 1184
  constexpr int64_t kNamePage = 62 * (kNameLen + 9) + 6;  // 2424
  constexpr int64_t kIxRow = kCodePage + kNamePage;       // row 0 holds the headers
  const std::vector<std::string> want = {
      Call("lock", "DIA", kMailbox, 1),  // the lookup's read lock
      Call("read", "DIA", 0, 3),
      Call("read", "DIA", kMailbox, 1),
      Call("unlock", "DIA", kMailbox, 1),
      Call("lock", "DIA", 3, kArea),  // the write lock
      Call("read", "DIA", 0, kMailbox + 1),
      Call("write", "DAT", 20, 1),  // in use
      Call("write", "DAT", 2 * kRecLen, kRecLen),
      Call("write", "IX", 0, 28),  // the index headers (key counts)
      Call("write", "IX", kCodePage, 28),
      Call("write", "IX", kIxRow, 6 + 2 * (kCodeLen + 9)),  // the two leaves, 2 items each now
      Call("write", "IX", kIxRow + kCodePage, 6 + 2 * (kNameLen + 9)),
      Call("write", "DAT", 0, 21),  // the data header, in-use byte back to 0
      Call("write", "DIA", 3, kArea),
      Call("unlock", "DIA", 3, kArea),
  };
  const std::vector<std::string> got(env_.calls.begin() + static_cast<std::ptrdiff_t>(from),
                                     env_.calls.end());
  EXPECT_EQ(got, want);
}

// The merge writes the user area as the protocol defines it, whatever the mailbox size and
// whether or not the change set names every header: named in full, every other mailbox gets
// exactly the change set and position 0 zeros; otherwise the change set is OR-ed into what
// each other mailbox held and position 0 keeps its bytes. The own mailbox ends as zeros.
TEST_F(CoordinationCallsTest, TheMergeWritesTheWholeUserAreaOnce) {
  const struct {
    const char* what;
    int keys;
    bool record;  // AddRecord and every key; else one key of index 1 only
  } cases[] = {
      {"two indexes, every header", 2, true},
      {"two indexes, index 1 only", 2, false},
      {"seven indexes (two-byte mailboxes), every header", 7, true},
      {"seven indexes, index 1 only", 7, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CreateAndOpen(c.keys);
    const size_t box = static_cast<size_t>((c.keys + 1) / 8 + 1);
    const size_t area = box * 1001;
    // What other programs left in their mailboxes: high bits the change set never uses, and
    // something in position 0 as well. The own mailbox is empty.
    std::string dia = Slurp(set_->dia());
    ASSERT_EQ(dia.size(), 3 + area);
    for (size_t i = 0; i < area; ++i) dia[3 + i] = static_cast<char>(0x40 | ((i * 37) & 0x80));
    for (size_t j = 0; j < box; ++j) dia[3 + kOwn * box + j] = '\0';
    RewriteShared(set_->dia(), dia);

    LockDataFile(fb_);
    ASSERT_TRUE(StatusOk()) << StatusCode();
    int32_t n = 1;
    if (c.record) {
      const std::string rec(kRecLen, 'r');
      AddRecord(fb_, n, rec.data());
      for (int k = 1; k <= c.keys; ++k) InsertKey(fb_, static_cast<uint16_t>(k), n, "K");
    } else {
      InsertKey(fb_, 1, n, "K");
    }
    ASSERT_TRUE(StatusOk()) << StatusCode();
    const size_t from = env_.calls.size();
    UnlockDataFile(fb_);
    ASSERT_TRUE(StatusOk()) << StatusCode();

    // The change set: bit i for each header changed, bit key count + 1 for "something".
    std::string cs(box, '\0');
    auto set_bit = [&](int i) {
      cs[static_cast<size_t>(i / 8)] |= static_cast<char>(1 << (i % 8));
    };
    set_bit(c.keys + 1);
    if (c.record) {
      for (int i = 0; i <= c.keys; ++i) set_bit(i);
    } else {
      set_bit(1);
    }
    std::string want = dia;
    for (size_t pos = 0; pos <= 1000; ++pos) {
      for (size_t j = 0; j < box; ++j) {
        char& b = want[3 + pos * box + j];
        if (pos == static_cast<size_t>(kOwn)) {
          b = '\0';
        } else if (pos == 0) {
          if (c.record) b = '\0';
        } else {
          b = c.record ? cs[j] : static_cast<char>(b | cs[j]);
        }
      }
    }
    EXPECT_EQ(Slurp(set_->dia()), want);

    std::vector<std::string> merge;
    if (!c.record) merge.push_back(Call("read", "DIA", 3, static_cast<int64_t>(area)));
    merge.push_back(Call("write", "DIA", 3, static_cast<int64_t>(area)));
    merge.push_back(Call("unlock", "DIA", 3, static_cast<int64_t>(area)));
    EXPECT_EQ(DiaCallsSince(from), merge);
  }
}

// The merge leaves out the mark only when the refresh under the same write lock read it in the
// file. A lock that found a clean file, a journal or a user area cut short rebuilds the area
// (mark included) and its publish writes the mark again; so does a publish repeated after a
// failed one.
TEST_F(CoordinationCallsTest, TheMarkIsWrittenUnlessTheLocksRefreshReadIt) {
  const std::string mark_write = Call("write", "DIA", 1, 2);
  const std::string area_write = Call("write", "DIA", 3, kArea);
  enum class Before { kNothing, kClean, kJournal, kShort, kFailedPublish };
  const struct {
    const char* what;
    Before before;
    bool mark;
  } cases[] = {
      {"user area read by the lock", Before::kNothing, false},
      {"clean file", Before::kClean, true},
      {"journal", Before::kJournal, true},
      {"user area ending before the own mailbox", Before::kShort, true},
      {"publish repeated after a failed one", Before::kFailedPublish, true},
  };
  int row = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CreateAndOpen();
    AddRow("C" + std::to_string(++row));
    switch (c.before) {
      case Before::kNothing:
      case Before::kFailedPublish:
        break;
      case Before::kClean:
        RewriteShared(set_->dia(), std::string(1, '\0'));
        break;
      case Before::kJournal:
        // One header entry: index 1's header as the file holds it, no slot taken.
        RewriteShared(set_->dia(), std::string(1, '\0') + LE16(1000) + LE16(1) +
                                       Slurp(set_->ix()).substr(0, 28) + LE32(-2));
        break;
      case Before::kShort:
        RewriteShared(set_->dia(), Slurp(set_->dia()).substr(0, 3 + 100));
        break;
    }
    const size_t from = env_.calls.size();
    LockDataFile(fb_);
    ASSERT_TRUE(StatusOk()) << StatusCode();
    const std::string rec(kRecLen, 'r');
    int32_t n = 0;
    AddRecord(fb_, n, rec.data());
    InsertKey(fb_, 1, n, "X" + std::to_string(row));
    ASSERT_TRUE(StatusOk()) << StatusCode();
    if (c.before == Before::kFailedPublish) {
      env_.fail_writes_to = "IX";
      UnlockDataFile(fb_);
      EXPECT_EQ(StatusCode(), kNetworkFileError);
      env_.fail_writes_to.clear();
    }
    const size_t publish = env_.calls.size();
    UnlockDataFile(fb_);
    ASSERT_TRUE(StatusOk()) << StatusCode();

    const std::vector<std::string> at_lock(
        env_.calls.begin() + static_cast<std::ptrdiff_t>(from),
        env_.calls.begin() + static_cast<std::ptrdiff_t>(publish));
    const bool rebuilt = std::count(at_lock.begin(), at_lock.end(), area_write) > 0;
    EXPECT_EQ(rebuilt, c.before != Before::kNothing && c.before != Before::kFailedPublish);
    std::vector<std::string> merge;
    if (c.mark) merge.push_back(mark_write);
    merge.push_back(Call("read", "DIA", 3, kArea));  // index 2 unchanged: OR-ed in
    merge.push_back(area_write);
    merge.push_back(Call("unlock", "DIA", 3, kArea));
    EXPECT_EQ(DiaCallsSince(publish), merge);
    const std::string dia = Slurp(set_->dia());
    ASSERT_EQ(dia.size(), static_cast<size_t>(3 + kArea));
    EXPECT_EQ(dia[0], '\0');
    EXPECT_EQ(U16(dia, 1), 2000);
  }
}

// A lookup runs under its read lock only, while other processes may hold byte 3 (an open in
// progress) or their own mailboxes (their lookups) before this one's: its refresh must read the
// mark and its mailbox without touching those ranges, and finds what a writer published.
TEST_F(CoordinationCallsTest, ALookupReadsNothingThatOthersMayHoldLocked) {
  CreateAndOpen();
  AddRow("C001");
  std::unique_ptr<platform::File> other;
  ASSERT_EQ(env_.OpenFile(set_->dia(), platform::OpenMode::kShared, &other), 0);
  ASSERT_EQ(other->Lock(3, 1), 0);      // a process inside its open
  ASSERT_EQ(other->Lock(3 + 5, 1), 0);  // a reader with mailbox 5
  uint8_t bytes[4] = {};
  size_t got = 0;
  std::unique_ptr<platform::File> probe;
  ASSERT_EQ(env_.OpenFile(set_->dia(), platform::OpenMode::kShared, &probe), 0);
  ASSERT_EQ(probe->Read(0, bytes, sizeof bytes, &got), platform::kErrLockViolation)
      << "as on Windows";
  env_.CloseFile(std::move(probe));

  const size_t from = env_.calls.size();
  int32_t n = 0;
  EXPECT_EQ(LookupKey(fb_, 1, n, "C001"), 1);
  EXPECT_TRUE(StatusOk()) << StatusCode();
  const std::vector<std::string> want = {
      Call("lock", "DIA", 3 + kOwn, 1),
      Call("read", "DIA", 0, 3),
      Call("read", "DIA", 3 + kOwn, 1),
      Call("unlock", "DIA", 3 + kOwn, 1),
  };
  EXPECT_EQ(DiaCallsSince(from), want);
  ASSERT_EQ(other->Unlock(3, 1), 0);
  ASSERT_EQ(other->Unlock(3 + 5, 1), 0);
  env_.CloseFile(std::move(other));
}

// Another process (isam_test_helper) opened before either change: it finds the key this
// process published, and this process's next write lock finds the key it published.
TEST_F(CoordinationCallsTest, TwoProcessesSeeEachOthersChanges) {
  CreateAndOpen();
  const std::string out = set_->Join("helper.out");
  const std::string go = set_->Join("helper.go");
  platform::ProcessOptions options;
  options.stdout_file = out;
  options.stdin_file = platform::NullDevice();
  std::unique_ptr<platform::ChildProcess> child;
  ASSERT_EQ(platform::StartProcess(
                platform::SiblingExecutable(platform::JoinPath("..", "bin") + "\\isam_test_helper"),
                {set_->base(), "open", "lookup:C001", "wait:" + go, "lookup:C001", "lock",
                 "add:C002", "unlock", "close"},
                options, &child),
            0);
  auto output = [&] {
    std::string s;
    platform::ReadWholeFile(platform::Env::Default(), out, &s);
    s.erase(std::remove(s.begin(), s.end(), '\r'), s.end());
    return s;
  };
  for (int waited = 0; output().find("ready") == std::string::npos && waited < 30000; waited += 5) {
    platform::Env::Default()->SleepMs(5);
  }
  AddRow("C001");
  ASSERT_EQ(platform::WriteWholeFile(platform::Env::Default(), go, "go"), 0);
  int code = -1;
  ASSERT_EQ(child->Wait(60000, &code), 0);
  EXPECT_EQ(code, 0);
  const std::string s = output();
  EXPECT_NE(s.find("lookup 10200 0\nready\nlookup 0 1\nlock 0 0\nadd 0 2\nunlock 0 0\nclose 0 0\n"),
            std::string::npos)
      << s;

  // Our pool still holds index 1's root as it was before the helper's add; only the mailbox
  // tells the lock to drop it.
  LockDataFile(fb_);
  ASSERT_TRUE(StatusOk()) << StatusCode();
  int32_t n = 0;
  EXPECT_EQ(LookupKey(fb_, 1, n, "C002"), 2);
  UnlockDataFile(fb_);
  EXPECT_TRUE(StatusOk()) << StatusCode();
}

}  // namespace
}  // namespace isam
