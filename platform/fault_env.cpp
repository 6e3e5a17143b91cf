/*
 * Wraps an Env and each File it opens so that every counted call first passes through
 * FaultEnv::Enter. Enter bumps the per-kind counter and returns any planned error or
 * short-transfer limit before the wrapped call runs. FaultFile holds a back pointer to its
 * FaultEnv plus the wrapped File, and CloseFile unwraps it again. The virtual clock replaces the
 * wrapped Env's sleeps and readings with a counter that SleepMs advances.
 */
#include "platform/fault_env.h"

#include <algorithm>
#include <cstdint>

namespace platform {
namespace {

// Turns the enum into the index of calls_ and fail_all_ and the first key of both maps; the twelve
// enumerators run 0 to 11, matching kCallKindCount.
int Index(CallKind kind) { return static_cast<int>(kind); }

class FaultFile final : public File {
 public:
  FaultFile(FaultEnv* env, std::unique_ptr<File> base) : env_(env), base_(std::move(base)) {}

  std::unique_ptr<File> Release() { return std::move(base_); }

  int Read(uint64_t offset, void* buf, size_t len, size_t* got) override {
    *got = 0;
    size_t limit = SIZE_MAX;
    if (const int e = env_->Enter(CallKind::kRead, &limit)) return e;
    return base_->Read(offset, buf, std::min(len, limit), got);
  }
  int Write(uint64_t offset, const void* buf, size_t len, size_t* put) override {
    *put = 0;
    size_t limit = SIZE_MAX;
    if (const int e = env_->Enter(CallKind::kWrite, &limit)) return e;
    return base_->Write(offset, buf, std::min(len, limit), put);
  }
  int Truncate(uint64_t length) override {
    if (const int e = env_->Enter(CallKind::kTruncate)) return e;
    return base_->Truncate(length);
  }
  int Flush() override {
    if (const int e = env_->Enter(CallKind::kFlush)) return e;
    return base_->Flush();
  }
  int Size(uint64_t* size) override {
    if (const int e = env_->Enter(CallKind::kSize)) return e;
    return base_->Size(size);
  }
  int Lock(uint64_t offset, uint64_t length) override {
    if (const int e = env_->Enter(CallKind::kLock)) return e;
    return base_->Lock(offset, length);
  }
  int Unlock(uint64_t offset, uint64_t length) override {
    if (const int e = env_->Enter(CallKind::kUnlock)) return e;
    return base_->Unlock(offset, length);
  }

 private:
  FaultEnv* env_;
  std::unique_ptr<File> base_;
};

}  // namespace

FaultEnv::FaultEnv(Env* base) : EnvWrapper(base) {}

// Keyed by (kind, n), so a second plan for the same call overwrites the first; a plan of kErrNone
// does not mask a FailAll, because Enter then falls through to it.
void FaultEnv::FailNth(CallKind kind, int n, int os_error) {
  fail_nth_[{Index(kind), n}] = os_error;
}
void FaultEnv::FailAll(CallKind kind, int os_error) { fail_all_[Index(kind)] = os_error; }
void FaultEnv::ShortNth(CallKind kind, int n, size_t bytes) {
  short_nth_[{Index(kind), n}] = bytes;
}
void FaultEnv::RefuseLocks(bool refuse) { refuse_locks_ = refuse; }
void FaultEnv::UseVirtualClock(bool on) {
  // Starts the virtual time at the wrapped clock's current reading, so turning it on never moves
  // MonotonicMicros backwards; turning it on while already on keeps the running value.
  if (on && !virtual_clock_) virtual_micros_ = target()->MonotonicMicros();
  virtual_clock_ = on;
}

int FaultEnv::Calls(CallKind kind) const { return calls_[Index(kind)]; }

void FaultEnv::Reset() {
  calls_.fill(0);
  fail_all_.fill(0);
  fail_nth_.clear();
  short_nth_.clear();
  refuse_locks_ = false;
  slept_ms_ = 0;
}

int FaultEnv::Enter(CallKind kind, size_t* short_len) {
  const int k = Index(kind);
  const int n = ++calls_[k];
  if (short_len) {
    const auto s = short_nth_.find({k, n});
    *short_len = s == short_nth_.end() ? SIZE_MAX : s->second;
  }
  // Precedence is the per-call error, then FailAll, then lock refusal. Example: FailAll(kWrite, E)
  // with FailNth(kWrite, 2, F) fails the second write with F and every other write with E.
  const auto f = fail_nth_.find({k, n});
  if (f != fail_nth_.end() && f->second != kErrNone) return f->second;
  if (fail_all_[k] != kErrNone) return fail_all_[k];
  if (kind == CallKind::kLock && refuse_locks_) return kErrLockViolation;
  return kErrNone;
}

int FaultEnv::OpenFile(const std::string& name, OpenMode mode, std::unique_ptr<File>* out) {
  out->reset();
  if (const int e = Enter(mode == OpenMode::kCreate ? CallKind::kCreate : CallKind::kOpen)) {
    return e;
  }
  std::unique_ptr<File> file;
  const int e = target()->OpenFile(name, mode, &file);
  if (e != kErrNone) return e;
  *out = std::make_unique<FaultFile>(this, std::move(file));
  return kErrNone;
}

int FaultEnv::CloseFile(std::unique_ptr<File> file) {
  // Counted before the file is examined, so even a null File uses up a close number.
  const int planned = Enter(CallKind::kClose);
  if (!file) return planned != kErrNone ? planned : kErrInvalidHandle;
  // A File not made by a FaultEnv is passed on unchanged; a wrapped one is unwrapped so the
  // wrapped Env receives the object it created, which its CloseFile may cast to its own type, as
  // PosixEnv's does.
  auto* wrapped = dynamic_cast<FaultFile*>(file.get());
  const int e = target()->CloseFile(wrapped ? wrapped->Release() : std::move(file));
  return planned != kErrNone ? planned : e;
}

int FaultEnv::DeleteFile(const std::string& name) {
  if (const int e = Enter(CallKind::kDelete)) return e;
  return target()->DeleteFile(name);
}

int FaultEnv::RenameFile(const std::string& from, const std::string& to) {
  if (const int e = Enter(CallKind::kRename)) return e;
  return target()->RenameFile(from, to);
}

int FaultEnv::ReplaceFileWith(const std::string& from, const std::string& to) {
  if (const int e = Enter(CallKind::kRename)) return e;
  return target()->ReplaceFileWith(from, to);
}

void FaultEnv::SleepMs(uint32_t ms) {
  // The total grows whether or not the clock is virtual; Reset clears it but leaves
  // virtual_micros_ as it is.
  slept_ms_ += ms;
  if (virtual_clock_) {
    virtual_micros_ += static_cast<uint64_t>(ms) * 1000;
  } else {
    target()->SleepMs(ms);
  }
}

uint64_t FaultEnv::MonotonicMicros() {
  return virtual_clock_ ? virtual_micros_ : target()->MonotonicMicros();
}

}  // namespace platform
