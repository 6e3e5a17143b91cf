// An Env that tells who is interested when the program starts to wait. The engine waits only
// for byte-range locks held by other programs (it pauses between attempts), so the pauses it
// asks of this Env are exactly the moments the import waits for another program. The desktop
// program and the batch front end start the engine on one of these, wrapped around the
// platform's Env; the import's progress (import_run.h) watches it to say in the wait window
// that, and for how long, it waits.
//
// Contract that is easy to get wrong:
//  * Every call is forwarded to the target unchanged, except that a pause longer than
//    kSliceMs is taken in slices of at most kSliceMs, the watcher being told before each one,
//    so a long pause never keeps the wait window from being repainted.
//  * There is one watcher for the process (SetLockWaitWatcher); it runs on the thread that
//    pauses, inside the engine's call, and must not call the engine.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/env.h"

namespace app {

// Called before every pause (or slice of one) of an Env of this kind.
using LockWaitWatcher = std::function<void()>;
// Installs the watcher (an empty function: none); returns the one it replaces.
LockWaitWatcher SetLockWaitWatcher(LockWaitWatcher watcher);

class LockWaitEnv : public platform::Env {
 public:
  static constexpr uint32_t kSliceMs = 50;

  explicit LockWaitEnv(platform::Env* target) : target_(target) {}

  int OpenFile(const std::string& name, platform::OpenMode mode,
               std::unique_ptr<platform::File>* out) override {
    return target_->OpenFile(name, mode, out);
  }
  int CloseFile(std::unique_ptr<platform::File> file) override {
    return target_->CloseFile(std::move(file));
  }
  int DeleteFile(const std::string& name) override { return target_->DeleteFile(name); }
  int RenameFile(const std::string& from, const std::string& to) override {
    return target_->RenameFile(from, to);
  }
  bool FileExists(const std::string& name) override { return target_->FileExists(name); }
  bool DirectoryExists(const std::string& name) override { return target_->DirectoryExists(name); }
  int CreateDirectory(const std::string& name) override { return target_->CreateDirectory(name); }
  int ListFiles(const std::string& dir, std::vector<std::string>* names) override {
    return target_->ListFiles(dir, names);
  }
  int GetCurrentDirectory(std::string* out) override { return target_->GetCurrentDirectory(out); }
  int SetCurrentDirectory(const std::string& dir) override {
    return target_->SetCurrentDirectory(dir);
  }
  platform::DriveType GetDriveType(const std::string& path) override {
    return target_->GetDriveType(path);
  }
  bool GetEnvironmentVariable(const std::string& name, std::string* value) override {
    return target_->GetEnvironmentVariable(name, value);
  }
  void SleepMs(uint32_t ms) override;
  uint64_t MonotonicMicros() override { return target_->MonotonicMicros(); }
  uint32_t RandomSeed() override { return target_->RandomSeed(); }
  int WindowsVersion() override { return target_->WindowsVersion(); }

 private:
  platform::Env* target_;
};

}  // namespace app
