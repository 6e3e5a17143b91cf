// An Env that forwards every call to a target Env. An Env that changes one thing (counts calls,
// injects faults or delays, keeps writes in memory, watches pauses) derives from it and
// overrides only the calls it changes; every other call reaches the target unchanged, including
// calls added to Env later.
//
// Contract that is easy to get wrong:
//  * ReplaceFileWith and ResolveLinks are forwarded too, so the target's one-step replace and
//    its link resolution apply. A wrapper that keeps files away from the target (one that
//    holds them in memory) must override both, or the target would replace or resolve files
//    that the wrapper never let it see.
//  * The Files the target opens are handed back as they are; a wrapper that wants to see
//    their calls wraps them in OpenFile and unwraps them in CloseFile.
//  * The target is not owned and must outlive the wrapper.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/env.h"

namespace platform {

class EnvWrapper : public Env {
 public:
  explicit EnvWrapper(Env* target) : target_(target) {}
  ~EnvWrapper() override;

  Env* target() const { return target_; }

  int OpenFile(const std::string& name, OpenMode mode, std::unique_ptr<File>* out) override;
  int CloseFile(std::unique_ptr<File> file) override;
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
  DriveType GetDriveType(const std::string& path) override;
  bool GetEnvironmentVariable(const std::string& name, std::string* value) override;
  void SleepMs(uint32_t ms) override;
  uint64_t MonotonicMicros() override;
  uint32_t RandomSeed() override;
  int WindowsVersion() override;

 private:
  Env* target_;
};

}  // namespace platform
