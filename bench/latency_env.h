// An Env for benchmarks that forwards every call to a target Env and makes each file call wait
// a fixed number of microseconds first, as every call does when the files live on a file
// server and each one is a round trip. It also counts the calls by kind and the bytes they
// move, so that a benchmark can report calls per unit of work.
//
// Contract that is easy to get wrong:
//  * "File call" means every call of an open File (read, write, truncate, flush, size, lock,
//    unlock) and every Env call that reaches the file system (open, close, delete, rename, the
//    one-step replace, link resolution, the existence tests, folder creation and listing, the
//    current directory, the drive type).
//    Environment variables, the clock, sleeping and the random seed do not wait.
//  * The wait lasts until a deadline R microseconds after the call began: a sleep to 100 µs
//    before it, then yielding the processor until it has passed. A loaded machine may still
//    stretch it; WaitedMicros() gives what was really spent waiting.
//  * The delay may be changed at any time; it applies from the next call on.
//  * Files opened through a LatencyEnv must be closed before it is destroyed. Single-threaded.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/env.h"
#include "platform/env_wrapper.h"

namespace bench {

enum class FileCall {
  kOpen,
  kClose,
  kRead,
  kWrite,
  kTruncate,
  kFlush,
  kSize,
  kLock,
  kUnlock,
  kOther,  // delete, rename, replace, links, existence tests, folders, current dir, drive type
};
constexpr int kFileCallKinds = 10;
const char* FileCallName(FileCall kind);

struct CallCounts {
  std::array<uint64_t, kFileCallKinds> calls{};
  std::array<uint64_t, kFileCallKinds> bytes{};  // bytes asked to move (reads and writes)
  uint64_t Total() const;
  CallCounts operator-(const CallCounts& earlier) const;
};

class LatencyEnv final : public platform::EnvWrapper {
 public:
  explicit LatencyEnv(platform::Env* target, uint32_t delay_micros = 0)
      : EnvWrapper(target), delay_micros_(delay_micros) {}

  void SetDelayMicros(uint32_t micros) { delay_micros_ = micros; }
  uint32_t delay_micros() const { return delay_micros_; }
  const CallCounts& counts() const { return counts_; }
  uint64_t WaitedMicros() const { return waited_micros_; }

  // Counts one call and waits the delay; called by the wrapped Files too.
  void Enter(FileCall kind, size_t bytes = 0);

  // The file calls; the environment, the clock, sleeping and the random seed are forwarded.
  int OpenFile(const std::string& name, platform::OpenMode mode,
               std::unique_ptr<platform::File>* out) override;
  int CloseFile(std::unique_ptr<platform::File> file) override;
  int DeleteFile(const std::string& name) override;
  int RenameFile(const std::string& from, const std::string& to) override;
  int ReplaceFileWith(const std::string& from, const std::string& to) override;
  int ResolveLinks(const std::string& name, std::string* out) override;
  bool FileExists(const std::string& name) override;
  bool DirectoryExists(const std::string& name) override;
  int CreateDirectory(const std::string& name) override;
  int ListFiles(const std::string& dir, std::vector<std::string>* names) override;
  int GetCurrentDirectory(std::string* out) override;
  int SetCurrentDirectory(const std::string& dir) override;
  platform::DriveType GetDriveType(const std::string& path) override;

 private:
  uint32_t delay_micros_;
  CallCounts counts_;
  uint64_t waited_micros_ = 0;
};

}  // namespace bench
