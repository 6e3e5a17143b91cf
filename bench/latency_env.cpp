/*
 * Makes every file-system call pass through LatencyEnv::Enter, which counts the call by kind, adds
 * the bytes a read or write asks for, and waits the set delay. OpenFile hands out the target's
 * File wrapped in a LatencyFile, so each call on it also enters first. CloseFile unwraps it again
 * so that the target closes its own File. All counts gather in one CallCounts, and subtracting an
 * earlier copy gives the calls of one stretch of work.
 */
#include "bench/latency_env.h"

#include <chrono>
#include <thread>
#include <utility>

namespace bench {
namespace {

// The last part of each wait, spent yielding instead of sleeping; a delay at or below this is
// yielded in full.
constexpr uint32_t kSpinMicros = 100;

// An open File of the target, whose every call passes through the LatencyEnv first.
class LatencyFile final : public platform::File {
 public:
  LatencyFile(LatencyEnv* env, std::unique_ptr<platform::File> target)
      : env_(env), target_(std::move(target)) {}

  // Leaves target_ null, so the wrapper must not be called after CloseFile has taken the File
  // back.
  std::unique_ptr<platform::File> Release() { return std::move(target_); }

  // The bytes counted are len as asked, not *got: reading 8 bytes at offset 1 of a 4-byte file
  // counts 8 though only 3 arrive.
  int Read(uint64_t offset, void* buf, size_t len, size_t* got) override {
    env_->Enter(FileCall::kRead, len);
    return target_->Read(offset, buf, len, got);
  }
  int Write(uint64_t offset, const void* buf, size_t len, size_t* put) override {
    env_->Enter(FileCall::kWrite, len);
    return target_->Write(offset, buf, len, put);
  }
  int Truncate(uint64_t length) override {
    env_->Enter(FileCall::kTruncate);
    return target_->Truncate(length);
  }
  int Flush() override {
    env_->Enter(FileCall::kFlush);
    return target_->Flush();
  }
  int Size(uint64_t* size) override {
    env_->Enter(FileCall::kSize);
    return target_->Size(size);
  }
  int Lock(uint64_t offset, uint64_t length) override {
    env_->Enter(FileCall::kLock);
    return target_->Lock(offset, length);
  }
  int Unlock(uint64_t offset, uint64_t length) override {
    env_->Enter(FileCall::kUnlock);
    return target_->Unlock(offset, length);
  }

 private:
  LatencyEnv* env_;
  std::unique_ptr<platform::File> target_;
};

}  // namespace

const char* FileCallName(FileCall kind) {
  switch (kind) {
    case FileCall::kOpen:
      return "open";
    case FileCall::kClose:
      return "close";
    case FileCall::kRead:
      return "read";
    case FileCall::kWrite:
      return "write";
    case FileCall::kTruncate:
      return "truncate";
    case FileCall::kFlush:
      return "flush";
    case FileCall::kSize:
      return "size";
    case FileCall::kLock:
      return "lock";
    case FileCall::kUnlock:
      return "unlock";
    case FileCall::kOther:
      return "other";
  }
  // Reached only for a value outside the enumerators, such as an integer cast to FileCall.
  return "?";
}

uint64_t CallCounts::Total() const {
  uint64_t total = 0;
  for (uint64_t c : calls) total += c;
  return total;
}

// Unsigned differences: `earlier` must be an older snapshot of the same env, or each element wraps
// round.
CallCounts CallCounts::operator-(const CallCounts& earlier) const {
  CallCounts d;
  for (int i = 0; i < kFileCallKinds; ++i) {
    d.calls[i] = calls[i] - earlier.calls[i];
    d.bytes[i] = bytes[i] - earlier.bytes[i];
  }
  return d;
}

void LatencyEnv::Enter(FileCall kind, size_t bytes) {
  const int i = static_cast<int>(kind);
  // Counting comes before the zero-delay return, so calls are counted even when nothing waits.
  counts_.calls[i] += 1;
  counts_.bytes[i] += bytes;
  if (delay_micros_ == 0) return;
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  // With a delay of 250 µs: sleep until 150 µs after start, then yield until 250 µs. With 80 µs:
  // no sleep, yield for all 80.
  const Clock::time_point deadline = start + std::chrono::microseconds(delay_micros_);
  // A sleep wakes late by tens of microseconds, more on a loaded machine: sleep to shortly
  // before the deadline and give the processor away until it has passed.
  if (delay_micros_ > kSpinMicros) {
    std::this_thread::sleep_until(deadline - std::chrono::microseconds(kSpinMicros));
  }
  while (Clock::now() < deadline) std::this_thread::yield();
  // Measured from start to the moment the loop ends, so a late wake is included: a 250 µs wait
  // that ends at 262 µs adds 262.
  waited_micros_ += static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count());
}

int LatencyEnv::OpenFile(const std::string& name, platform::OpenMode mode,
                         std::unique_ptr<platform::File>* out) {
  // Entered before forwarding, so a failed open is still counted and delayed once.
  Enter(FileCall::kOpen);
  std::unique_ptr<platform::File> file;
  const int rc = target()->OpenFile(name, mode, &file);
  if (rc == platform::kErrNone) {
    *out = std::make_unique<LatencyFile>(this, std::move(file));
  } else {
    // On failure the caller's pointer is cleared rather than left holding an earlier File.
    out->reset();
  }
  return rc;
}

int LatencyEnv::CloseFile(std::unique_ptr<platform::File> file) {
  Enter(FileCall::kClose);
  // A File that is not a LatencyFile goes to the target unchanged.
  auto* wrapped = dynamic_cast<LatencyFile*>(file.get());
  if (wrapped == nullptr) return target()->CloseFile(std::move(file));
  return target()->CloseFile(wrapped->Release());
}

int LatencyEnv::DeleteFile(const std::string& name) {
  // Every Env call that is neither an open nor a close shares the single kOther counter.
  Enter(FileCall::kOther);
  return target()->DeleteFile(name);
}

int LatencyEnv::RenameFile(const std::string& from, const std::string& to) {
  Enter(FileCall::kOther);
  return target()->RenameFile(from, to);
}

int LatencyEnv::ReplaceFileWith(const std::string& from, const std::string& to) {
  Enter(FileCall::kOther);
  return target()->ReplaceFileWith(from, to);
}

int LatencyEnv::ResolveLinks(const std::string& name, std::string* out) {
  Enter(FileCall::kOther);
  return target()->ResolveLinks(name, out);
}

bool LatencyEnv::FileExists(const std::string& name) {
  Enter(FileCall::kOther);
  return target()->FileExists(name);
}

bool LatencyEnv::DirectoryExists(const std::string& name) {
  Enter(FileCall::kOther);
  return target()->DirectoryExists(name);
}

int LatencyEnv::CreateDirectory(const std::string& name) {
  Enter(FileCall::kOther);
  return target()->CreateDirectory(name);
}

int LatencyEnv::ListFiles(const std::string& dir, std::vector<std::string>* names) {
  Enter(FileCall::kOther);
  return target()->ListFiles(dir, names);
}

int LatencyEnv::GetCurrentDirectory(std::string* out) {
  Enter(FileCall::kOther);
  return target()->GetCurrentDirectory(out);
}

int LatencyEnv::SetCurrentDirectory(const std::string& dir) {
  Enter(FileCall::kOther);
  return target()->SetCurrentDirectory(dir);
}

platform::DriveType LatencyEnv::GetDriveType(const std::string& path) {
  Enter(FileCall::kOther);
  return target()->GetDriveType(path);
}

}  // namespace bench
