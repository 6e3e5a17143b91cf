/*
 * Keeps files as shared Node objects in a map keyed by the resolved full name, and folders as a
 * set of resolved names; every call first runs its name through Resolve, so different spellings
 * reach one entry. Each MemFile shares its Node with the map and with other handles, so writes,
 * cuts and locks are seen by all of them, and a handle keeps working after its name is renamed or
 * deleted. Locks sit on the Node, tagged with the owning handle's address.
 */
#include "platform/mem_env.h"

#include <algorithm>
#include <cstring>

namespace platform {
namespace {

constexpr char kRoot[] = "\\fz";

bool IsAbsolute(const std::string& name) {
  if (!name.empty() && name[0] == '\\') return true;
  return name.size() >= 2 && name[1] == ':' &&
         ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
}

std::string ParentOf(const std::string& full) {
  const size_t cut = full.rfind('\\');
  // The root and any name without a '\' get "\" as parent: "\fz" gives "\", and "\fz\sub\B.DAT"
  // gives "\fz\sub".
  return cut == std::string::npos || cut == 0 ? std::string("\\") : full.substr(0, cut);
}

class MemFile final : public File {
 public:
  MemFile(std::shared_ptr<MemEnv::Node> node, bool writable)
      : node_(std::move(node)), writable_(writable) {}
  ~MemFile() override {
    auto& locks = node_->locks;
    // Drops every range this handle holds, so closing releases its locks without any Unlock.
    locks.erase(std::remove_if(locks.begin(), locks.end(),
                               [this](const MemEnv::Node::Range& r) { return r.owner == this; }),
                locks.end());
  }

  int Read(uint64_t offset, void* buf, size_t len, size_t* got) override {
    *got = 0;
    const std::string& b = node_->bytes;
    if (offset >= b.size()) return kErrNone;
    *got = static_cast<size_t>(std::min<uint64_t>(len, b.size() - offset));
    if (*got > 0) std::memcpy(buf, b.data() + offset, *got);
    return kErrNone;
  }
  int Write(uint64_t offset, const void* buf, size_t len, size_t* put) override {
    *put = 0;
    if (!writable_) return kErrAccessDenied;
    // Written this way so offset + len cannot overflow. Offset kMaxFileBytes (16 MiB) with len 1
    // gives 1 > 0 and fails, leaving the bytes as they were.
    if (offset > MemEnv::kMaxFileBytes || len > MemEnv::kMaxFileBytes - offset) {
      return kErrDiskFull;
    }
    std::string& b = node_->bytes;
    // A write past the end first fills the gap with zeros: 2 bytes at offset 4 of an empty file
    // leave 4 zero bytes before them.
    if (b.size() < offset + len) b.resize(static_cast<size_t>(offset + len), '\0');
    if (len > 0) std::memcpy(b.data() + offset, buf, len);
    *put = len;
    return kErrNone;
  }
  int Truncate(uint64_t length) override {
    if (!writable_) return kErrAccessDenied;
    if (length > MemEnv::kMaxFileBytes) return kErrDiskFull;
    node_->bytes.resize(static_cast<size_t>(length), '\0');
    return kErrNone;
  }
  int Flush() override { return kErrNone; }
  int Size(uint64_t* size) override {
    *size = node_->bytes.size();
    return kErrNone;
  }
  int Lock(uint64_t offset, uint64_t length) override {
    if (length == 0) return kErrInvalidParameter;
    for (const auto& r : node_->locks) {
      // Half-open ranges overlap when each starts before the other ends; 100+10 against 110+5 does
      // not, since 110 < 110 fails. The handle's own ranges are checked too.
      if (offset < r.offset + r.length && r.offset < offset + length) {
        return kErrLockViolation;
      }
    }
    node_->locks.push_back({offset, length, this});
    return kErrNone;
  }
  int Unlock(uint64_t offset, uint64_t length) override {
    auto& locks = node_->locks;
    for (auto it = locks.begin(); it != locks.end(); ++it) {
      // Only an exact match of owner, offset and length is released; a sub-range or another
      // handle's lock gives kErrNotLocked.
      if (it->owner == this && it->offset == offset && it->length == length) {
        locks.erase(it);
        return kErrNone;
      }
    }
    return kErrNotLocked;
  }

 private:
  std::shared_ptr<MemEnv::Node> node_;
  bool writable_;
};

}  // namespace

MemEnv::MemEnv() { Reset(); }

void MemEnv::Reset() {
  files_.clear();
  // "\" is the parent that ParentOf gives for "\fz" and for top-level names, so CreateDirectory
  // can add folders beside "\fz".
  dirs_ = {"\\", kRoot};
  cwd_ = kRoot;
  micros_ = 0;
  seed_ = 1;
}

std::string MemEnv::Resolve(const std::string& name) const {
  std::string n = name;
  std::replace(n.begin(), n.end(), '/', '\\');
  if (!IsAbsolute(n)) n = cwd_ + "\\" + n;
  std::string out;
  for (char c : n) {
    // Collapses runs of '\', so "\fz\\A.DAT" becomes "\fz\A.DAT"; a trailing one is then dropped
    // unless the name is just "\".
    if (c == '\\' && !out.empty() && out.back() == '\\') continue;
    out.push_back(c);
  }
  if (out.size() > 1 && out.back() == '\\') out.pop_back();
  return out;
}

void MemEnv::Put(const std::string& name, const std::string& bytes) {
  auto node = std::make_shared<Node>();
  node->bytes = bytes;
  files_[Resolve(name)] = std::move(node);
}

bool MemEnv::Get(const std::string& name, std::string* bytes) {
  auto it = files_.find(Resolve(name));
  if (it == files_.end()) return false;
  *bytes = it->second->bytes;
  return true;
}

int MemEnv::OpenFile(const std::string& name, OpenMode mode, std::unique_ptr<File>* out) {
  out->reset();
  if (name.find('\0') != std::string::npos) return kErrInvalidName;
  const std::string full = Resolve(name);
  if (dirs_.count(full) != 0) return kErrAccessDenied;
  auto it = files_.find(full);
  if (mode == OpenMode::kCreate) {
    if (dirs_.count(ParentOf(full)) == 0) return kErrPathNotFound;
    if (it == files_.end()) {
      it = files_.emplace(full, std::make_shared<Node>()).first;
    } else {
      // Creating over an existing file empties the shared Node, so handles already open on it see
      // it empty too.
      it->second->bytes.clear();
    }
  } else if (it == files_.end()) {
    return kErrFileNotFound;
  }
  *out = std::make_unique<MemFile>(it->second, mode != OpenMode::kReadOnly);
  return kErrNone;
}

int MemEnv::CloseFile(std::unique_ptr<File> file) {
  file.reset();
  return kErrNone;
}

int MemEnv::DeleteFile(const std::string& name) {
  return files_.erase(Resolve(name)) != 0 ? kErrNone : kErrFileNotFound;
}

int MemEnv::RenameFile(const std::string& from, const std::string& to) {
  const std::string f = Resolve(from), t = Resolve(to);
  auto it = files_.find(f);
  if (it == files_.end()) return kErrFileNotFound;
  // The target may be neither a file nor a folder. The same Node moves to the new name, so open
  // handles keep their bytes and locks.
  if (files_.count(t) != 0 || dirs_.count(t) != 0) return kErrAlreadyExists;
  auto node = it->second;
  files_.erase(it);
  files_[t] = std::move(node);
  return kErrNone;
}

bool MemEnv::FileExists(const std::string& name) { return files_.count(Resolve(name)) != 0; }

bool MemEnv::DirectoryExists(const std::string& name) { return dirs_.count(Resolve(name)) != 0; }

int MemEnv::CreateDirectory(const std::string& name) {
  const std::string full = Resolve(name);
  if (dirs_.count(full) != 0 || files_.count(full) != 0) return kErrAlreadyExists;
  if (dirs_.count(ParentOf(full)) == 0) return kErrPathNotFound;
  dirs_.insert(full);
  return kErrNone;
}

int MemEnv::ListFiles(const std::string& dir, std::vector<std::string>* names) {
  names->clear();
  const std::string full = Resolve(dir);
  if (dirs_.count(full) == 0) return kErrPathNotFound;
  for (const auto& [path, node] : files_) {
    // Only files whose parent is exactly this folder are listed; folders are not in files_ and
    // never appear. The map's order returns the names sorted by full name.
    if (ParentOf(path) == full) names->push_back(path.substr(path.rfind('\\') + 1));
  }
  return kErrNone;
}

int MemEnv::GetCurrentDirectory(std::string* out) {
  *out = cwd_;
  return kErrNone;
}

int MemEnv::SetCurrentDirectory(const std::string& dir) {
  const std::string full = Resolve(dir);
  if (dirs_.count(full) == 0) return kErrPathNotFound;
  cwd_ = full;
  return kErrNone;
}

DriveType MemEnv::GetDriveType(const std::string&) { return DriveType::kFixed; }

bool MemEnv::GetEnvironmentVariable(const std::string&, std::string*) { return false; }

void MemEnv::SleepMs(uint32_t ms) { micros_ += uint64_t{ms} * 1000; }

// Each reading advances one microsecond, so two readings never return the same value.
uint64_t MemEnv::MonotonicMicros() { return ++micros_; }

uint32_t MemEnv::RandomSeed() { return seed_++; }

int MemEnv::WindowsVersion() { return 0; }

std::unique_ptr<Env> NewMemEnv() { return std::make_unique<MemEnv>(); }

}  // namespace platform
