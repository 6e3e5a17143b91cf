/*
 * Implements EnvWrapper by handing each Env call, with its arguments unchanged, to target_ and
 * returning the target's answer as it is. Out-parameters are written by the target directly, and
 * nothing is checked, cached or counted here.
 */
#include "platform/env_wrapper.h"

#include <utility>

namespace platform {

// Nothing to release: target_ is not owned.
EnvWrapper::~EnvWrapper() = default;

int EnvWrapper::OpenFile(const std::string& name, OpenMode mode, std::unique_ptr<File>* out) {
  return target_->OpenFile(name, mode, out);
}
int EnvWrapper::CloseFile(std::unique_ptr<File> file) {
  // The File moves back to the target untouched, so it must be one that target opened.
  return target_->CloseFile(std::move(file));
}
int EnvWrapper::DeleteFile(const std::string& name) { return target_->DeleteFile(name); }
int EnvWrapper::RenameFile(const std::string& from, const std::string& to) {
  return target_->RenameFile(from, to);
}
int EnvWrapper::ReplaceFileWith(const std::string& from, const std::string& to) {
  return target_->ReplaceFileWith(from, to);
}
int EnvWrapper::ResolveLinks(const std::string& name, std::string* out) {
  return target_->ResolveLinks(name, out);
}
bool EnvWrapper::FileExists(const std::string& name) { return target_->FileExists(name); }
bool EnvWrapper::DirectoryExists(const std::string& name) { return target_->DirectoryExists(name); }
int EnvWrapper::CreateDirectory(const std::string& name) { return target_->CreateDirectory(name); }
int EnvWrapper::ListFiles(const std::string& dir, std::vector<std::string>* names) {
  return target_->ListFiles(dir, names);
}
int EnvWrapper::GetCurrentDirectory(std::string* out) { return target_->GetCurrentDirectory(out); }
int EnvWrapper::SetCurrentDirectory(const std::string& dir) {
  return target_->SetCurrentDirectory(dir);
}
DriveType EnvWrapper::GetDriveType(const std::string& path) { return target_->GetDriveType(path); }
bool EnvWrapper::GetEnvironmentVariable(const std::string& name, std::string* value) {
  return target_->GetEnvironmentVariable(name, value);
}
void EnvWrapper::SleepMs(uint32_t ms) { target_->SleepMs(ms); }
uint64_t EnvWrapper::MonotonicMicros() { return target_->MonotonicMicros(); }
uint32_t EnvWrapper::RandomSeed() { return target_->RandomSeed(); }
int EnvWrapper::WindowsVersion() { return target_->WindowsVersion(); }

}  // namespace platform
