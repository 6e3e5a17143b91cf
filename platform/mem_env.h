// A file system held in memory, for tests and fuzz targets: code under test opens, reads,
// rewrites and replaces its files through this Env, so that a run costs no disk access, leaves
// nothing behind and cannot be disturbed by other processes. NewMemEnv() gives a fresh one
// for a unit test; a fuzz target keeps one MemEnv and empties it with Reset() between runs.
//
// Contract that is easy to get wrong:
//  * Names are resolved once, when a call is made: '/' counts as '\', a name that does not
//    start with '\' or a drive letter is taken relative to the current directory, and case
//    counts (as on the POSIX Env).
//  * Share modes are not emulated; byte-range locks are (exclusive, exact unlock, released
//    when the handle closes), between handles of this Env only.
//  * A file may not grow beyond kMaxFileBytes: a write or cut past it fails with
//    kErrDiskFull, so that a reader which computes an absurd offset from hostile bytes shows
//    up as a failed write instead of exhausting the fuzzer's memory.
//  * Nothing outside it is consulted: no environment variable is set, the drive is fixed,
//    the clock advances by one microsecond per reading and by each sleep (which returns at
//    once), and the random seeds count up from 1, so a run can be repeated exactly.
//  * The one-step replace is the Env's own fallback (its renames are in memory); names have
//    no links.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/env.h"

namespace platform {

class MemEnv final : public Env {
 public:
  static constexpr uint64_t kMaxFileBytes = 16ull << 20;

  MemEnv();

  // Back to one empty folder, "\fz", which is current.
  void Reset();
  // Direct access for tests and fuzz targets: set a file's bytes, read them back (false when
  // missing).
  void Put(const std::string& name, const std::string& bytes);
  bool Get(const std::string& name, std::string* bytes);
  // Full name as this Env resolves it.
  std::string Resolve(const std::string& name) const;

  int OpenFile(const std::string& name, OpenMode mode, std::unique_ptr<File>* out) override;
  int CloseFile(std::unique_ptr<File> file) override;
  int DeleteFile(const std::string& name) override;
  int RenameFile(const std::string& from, const std::string& to) override;
  bool FileExists(const std::string& name) override;
  bool DirectoryExists(const std::string& name) override;
  int CreateDirectory(const std::string& name) override;
  int ListFiles(const std::string& dir, std::vector<std::string>* names) override;
  int GetCurrentDirectory(std::string* out) override;
  int SetCurrentDirectory(const std::string& dir) override;
  DriveType GetDriveType(const std::string& path) override;
  bool GetEnvironmentVariable(const std::string& name, std::string* value) override;
  void SleepMs(uint32_t ms) override;
  uint64_t MonotonicMicros() override;
  uint32_t RandomSeed() override;
  int WindowsVersion() override;

  struct Node {
    std::string bytes;
    struct Range {
      uint64_t offset, length;
      const void* owner;
    };
    std::vector<Range> locks;
  };

 private:
  std::map<std::string, std::shared_ptr<Node>> files_;
  std::set<std::string> dirs_;
  std::string cwd_;
  uint64_t micros_ = 0;
  uint32_t seed_ = 1;
};

// A fresh, empty MemEnv as an Env: one empty folder, "\fz", which is current.
std::unique_ptr<Env> NewMemEnv();

}  // namespace platform
