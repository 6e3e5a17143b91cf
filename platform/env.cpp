#include "platform/env.h"

namespace platform {

int ReadWholeFile(Env* env, const std::string& name, std::string* content) {
  content->clear();
  std::unique_ptr<File> file;
  int err = env->OpenFile(name, OpenMode::kReadOnly, &file);
  if (err != kErrNone) return err;
  uint64_t size = 0;
  err = file->Size(&size);
  if (err == kErrNone) {
    // Read until the end, whatever the size said: the file may change while we read it. The
    // buffer has one byte more than the size, so a file that kept its size is read into a
    // buffer that fits it, not one grown to twice its size to find the end: the size is read
    // first, then the one byte that finds the end.
    std::string data;
    data.resize(static_cast<size_t>(size) + 1);
    uint64_t offset = 0;
    for (;;) {
      if (offset == data.size()) data.resize(data.size() * 2);
      const size_t want =
          offset < size ? static_cast<size_t>(size - offset) : data.size() - offset;
      size_t got = 0;
      err = file->Read(offset, data.data() + offset, want, &got);
      if (err != kErrNone) break;
      if (got == 0) break;
      offset += got;
    }
    if (err == kErrNone) {
      data.resize(static_cast<size_t>(offset));
      *content = std::move(data);
    }
  }
  const int close_err = env->CloseFile(std::move(file));
  return err != kErrNone ? err : close_err;
}

int WriteWholeFile(Env* env, const std::string& name, const std::string& content) {
  std::unique_ptr<File> file;
  int err = env->OpenFile(name, OpenMode::kCreate, &file);
  if (err != kErrNone) return err;
  size_t put = 0;
  err = file->Write(0, content.data(), content.size(), &put);
  if (err == kErrNone && put != content.size()) err = kErrDiskFull;
  const int close_err = env->CloseFile(std::move(file));
  return err != kErrNone ? err : close_err;
}

int Env::ReplaceFileWith(const std::string& from, const std::string& to) {
  if (!FileExists(to)) return RenameFile(from, to);
  const std::string aside = to + "~";
  if (FileExists(aside)) {
    if (const int e = DeleteFile(aside)) return e;
  }
  if (const int e = RenameFile(to, aside)) return e;
  if (const int e = RenameFile(from, to)) {
    RenameFile(aside, to);
    return e;
  }
  DeleteFile(aside);
  return kErrNone;
}

int Env::ResolveLinks(const std::string& name, std::string* out) {
  *out = name;
  return kErrNone;
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

std::string JoinPath(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (IsSeparator(dir.back())) return dir + name;
  return dir + '\\' + name;
}

}  // namespace platform
