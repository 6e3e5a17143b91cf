// The Env of Windows: the ANSI file calls with the access, share modes and dispositions the
// engine relies on, the native byte-range locks and GetLastError numbers passed through
// unchanged. Names go to the ANSI calls as given (code page 874 on a Thai system).
#include <atomic>
#include <climits>
#include <cstdint>

// clang-format off
// Before the Env's declarations, so that windows.h's name macros are gone when they are seen.
#include "platform/win32/windows_api.h"
#include "platform/env.h"
// clang-format on

namespace platform {
namespace {

// A failed call whose GetLastError is 0 still yields kErrGeneric, never a zero code.
int LastError() {
  const DWORD e = ::GetLastError();
  return e == 0 ? kErrGeneric : static_cast<int>(e);
}

// Positions the file pointer; offsets above 32 bits use the high half.
int SeekTo(HANDLE h, uint64_t offset) {
  // SetFilePointer takes a signed distance, so larger offsets are refused before the split into
  // halves.
  if (offset > static_cast<uint64_t>(LLONG_MAX)) return kErrInvalidParameter;
  LONG high = static_cast<LONG>(offset >> 32);
  ::SetLastError(0);
  const DWORD low = ::SetFilePointer(h, static_cast<LONG>(offset & 0xFFFFFFFFu), &high, FILE_BEGIN);
  if (low == INVALID_SET_FILE_POINTER && ::GetLastError() != NO_ERROR) return LastError();
  return kErrNone;
}

// Transfers are asked for in pieces no larger than this (ReadFile and WriteFile count in DWORD).
constexpr size_t kMaxPiece = 1u << 30;

// Owns one HANDLE; every transfer seeks first, so the shared file pointer left by an earlier call
// never matters.
class Win32File final : public File {
 public:
  explicit Win32File(HANDLE h) : h_(h) {}
  ~Win32File() override {
    if (h_ != INVALID_HANDLE_VALUE) ::CloseHandle(h_);
  }

  int Close() {
    const HANDLE h = h_;
    h_ = INVALID_HANDLE_VALUE;
    // The handle is marked invalid before CloseHandle, so the destructor does not close it again
    // even if closing fails.
    return ::CloseHandle(h) ? kErrNone : LastError();
  }

  int Read(uint64_t offset, void* buf, size_t len, size_t* got) override {
    *got = 0;
    if (const int e = SeekTo(h_, offset)) return e;
    auto* p = static_cast<char*>(buf);
    while (*got < len) {
      // Pieces of at most 1 GiB: a 3 GiB read takes three calls, and a piece shorter than asked
      // ends the loop with *got holding the bytes read so far.
      const DWORD ask = static_cast<DWORD>(len - *got < kMaxPiece ? len - *got : kMaxPiece);
      DWORD n = 0;
      if (!::ReadFile(h_, p + *got, ask, &n, nullptr)) return LastError();
      *got += n;
      if (n < ask) break;  // end of file
    }
    return kErrNone;
  }

  int Write(uint64_t offset, const void* buf, size_t len, size_t* put) override {
    *put = 0;
    if (const int e = SeekTo(h_, offset)) return e;
    const auto* p = static_cast<const char*>(buf);
    while (*put < len) {
      const DWORD ask = static_cast<DWORD>(len - *put < kMaxPiece ? len - *put : kMaxPiece);
      DWORD n = 0;
      if (!::WriteFile(h_, p + *put, ask, &n, nullptr)) return LastError();
      *put += n;
      // A short write stops the loop, leaving *put below len.
      if (n < ask) break;  // the caller sees the short count
    }
    return kErrNone;
  }

  int Truncate(uint64_t length) override {
    if (const int e = SeekTo(h_, length)) return e;
    // SetEndOfFile cuts or extends the file at the position just sought.
    return ::SetEndOfFile(h_) ? kErrNone : LastError();
  }

  int Flush() override { return ::FlushFileBuffers(h_) ? kErrNone : LastError(); }

  int Size(uint64_t* size) override {
    LONG high = 0;
    ::SetLastError(0);
    // Moves the file pointer to the end, which later transfers undo by seeking.
    const DWORD low = ::SetFilePointer(h_, 0, &high, FILE_END);
    if (low == INVALID_SET_FILE_POINTER && ::GetLastError() != NO_ERROR) return LastError();
    *size = (static_cast<uint64_t>(static_cast<DWORD>(high)) << 32) | low;
    return kErrNone;
  }

  int Lock(uint64_t offset, uint64_t length) override {
    // A zero-length range is refused here; Unlock answers a zero length with kErrNotLocked.
    if (length == 0) return kErrInvalidParameter;
    return ::LockFile(h_, static_cast<DWORD>(offset), static_cast<DWORD>(offset >> 32),
                      static_cast<DWORD>(length), static_cast<DWORD>(length >> 32))
               ? kErrNone
               : LastError();
  }

  int Unlock(uint64_t offset, uint64_t length) override {
    if (length == 0) return kErrNotLocked;
    return ::UnlockFile(h_, static_cast<DWORD>(offset), static_cast<DWORD>(offset >> 32),
                        static_cast<DWORD>(length), static_cast<DWORD>(length >> 32))
               ? kErrNone
               : LastError();
  }

 private:
  HANDLE h_;
};

// A name with a zero byte would reach the OS cut short, naming another file: refused.
bool HasNul(const std::string& name) { return name.find('\0') != std::string::npos; }

DWORD Attributes(const std::string& name) {
  // Empty names and names with a zero byte report no attributes, so FileExists and DirectoryExists
  // answer false for them.
  return name.empty() || HasNul(name) ? INVALID_FILE_ATTRIBUTES
                                      : ::GetFileAttributesA(name.c_str());
}

class Win32Env final : public Env {
 public:
  int OpenFile(const std::string& name, OpenMode mode, std::unique_ptr<File>* out) override {
    out->reset();
    if (HasNul(name)) return kErrInvalidName;
    // kShared defaults: read and write access, others may read and write too, and the file must
    // already exist.
    DWORD access = GENERIC_READ | GENERIC_WRITE;
    DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE;
    DWORD disposition = OPEN_EXISTING;
    switch (mode) {
      case OpenMode::kShared:
        break;
      case OpenMode::kExclusive:
        share = 0;
        break;
      case OpenMode::kCreate:
        share = 0;
        disposition = CREATE_ALWAYS;
        break;
      // kReadOnly still lets others read and write; kCreate creates or truncates and shares
      // nothing.
      case OpenMode::kReadOnly:
        access = GENERIC_READ;
        break;
    }
    const HANDLE h = ::CreateFileA(name.c_str(), access, share, nullptr, disposition,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return LastError();
    *out = std::make_unique<Win32File>(h);
    return kErrNone;
  }

  int CloseFile(std::unique_ptr<File> file) override {
    if (!file) return kErrInvalidHandle;
    // The cast relies on file coming from this Env's OpenFile, which hands out only Win32File.
    return static_cast<Win32File*>(file.get())->Close();
  }

  int DeleteFile(const std::string& name) override {
    if (HasNul(name)) return kErrInvalidName;
    return ::DeleteFileA(name.c_str()) ? kErrNone : LastError();
  }

  int RenameFile(const std::string& from, const std::string& to) override {
    if (HasNul(from) || HasNul(to)) return kErrInvalidName;
    // MoveFileA fails when the target exists; ReplaceFileWith is the call that overwrites.
    return ::MoveFileA(from.c_str(), to.c_str()) ? kErrNone : LastError();
  }

  int ReplaceFileWith(const std::string& from, const std::string& to) override {
    if (HasNul(from) || HasNul(to)) return kErrInvalidName;
    // MoveFileEx refuses a read-only target too; asked first so that the refusal does not
    // depend on the file system's driver.
    const DWORD a = Attributes(to);
    if (a != INVALID_FILE_ATTRIBUTES &&
        (a & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) != 0) {
      return kErrAccessDenied;
    }
    // MOVEFILE_WRITE_THROUGH returns only once the move has been flushed to disk.
    return ::MoveFileExA(from.c_str(), to.c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
               ? kErrNone
               : LastError();
  }

  bool FileExists(const std::string& name) override {
    const DWORD a = Attributes(name);
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
  }

  bool DirectoryExists(const std::string& name) override {
    const DWORD a = Attributes(name);
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
  }

  int CreateDirectory(const std::string& name) override {
    if (HasNul(name)) return kErrInvalidName;
    return ::CreateDirectoryA(name.c_str(), nullptr) ? kErrNone : LastError();
  }

  int ListFiles(const std::string& dir, std::vector<std::string>* names) override {
    names->clear();
    if (HasNul(dir)) return kErrInvalidName;
    // An empty directory name lists the current directory.
    const std::string pattern = dir.empty() ? std::string("*") : JoinPath(dir, "*");
    WIN32_FIND_DATAA data;
    const HANDLE find = ::FindFirstFileA(pattern.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) {
      const int e = LastError();
      // No entry matching the pattern counts as an empty listing, not an error.
      return e == ERROR_FILE_NOT_FOUND ? kErrNone : e;  // an existing folder without entries
    }
    do {
      // Directories, "." and ".." among them, are left out: only files are listed.
      if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names->push_back(data.cFileName);
    } while (::FindNextFileA(find, &data));
    // Read before FindClose, which may change the last error.
    const int e = LastError();
    ::FindClose(find);
    return e == ERROR_NO_MORE_FILES ? kErrNone : e;
  }

  int GetCurrentDirectory(std::string* out) override {
    // The first call gives the size with its terminator and the second the length without it; a
    // result of need or more means the directory grew in between, reported as kErrGeneric.
    const DWORD need = ::GetCurrentDirectoryA(0, nullptr);
    if (need == 0) return LastError();
    std::string buf(need, '\0');
    const DWORD n = ::GetCurrentDirectoryA(need, buf.data());
    if (n == 0 || n >= need) return n == 0 ? LastError() : kErrGeneric;
    buf.resize(n);
    *out = std::move(buf);
    return kErrNone;
  }

  int SetCurrentDirectory(const std::string& dir) override {
    if (HasNul(dir)) return kErrInvalidName;
    return ::SetCurrentDirectoryA(dir.c_str()) ? kErrNone : LastError();
  }

  DriveType GetDriveType(const std::string& path) override {
    if (path.empty()) return static_cast<DriveType>(::GetDriveTypeA(nullptr));
    // Only the first character is taken as the drive letter: "D:\data" asks about "D:\".
    const std::string root = std::string(1, path[0]) + ":\\";
    const UINT t = ::GetDriveTypeA(root.c_str());
    // Values above DRIVE_RAMDISK, the highest the DriveType cast expects, become kUnknown.
    return t <= DRIVE_RAMDISK ? static_cast<DriveType>(t) : DriveType::kUnknown;
  }

  bool GetEnvironmentVariable(const std::string& name, std::string* value) override {
    if (HasNul(name)) return false;
    std::string buf(256, '\0');
    for (;;) {
      ::SetLastError(0);
      const DWORD n =
          ::GetEnvironmentVariableA(name.c_str(), buf.data(), static_cast<DWORD>(buf.size()));
      // The error was cleared before the call, so a zero without ERROR_ENVVAR_NOT_FOUND means the
      // variable is set to an empty value.
      if (n == 0) {
        if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return false;
        value->clear();  // set, but empty
        return true;
      }
      if (n < buf.size()) {
        buf.resize(n);
        *value = std::move(buf);
        return true;
      }
      // Too small a buffer makes the call return the size it needs, and the loop retries with that
      // size.
      buf.resize(n);  // n is the size needed, terminator included
    }
  }

  void SleepMs(uint32_t ms) override { ::Sleep(ms); }

  uint64_t MonotonicMicros() override {
    LARGE_INTEGER freq, now;
    ::QueryPerformanceFrequency(&freq);
    ::QueryPerformanceCounter(&now);
    const uint64_t f = static_cast<uint64_t>(freq.QuadPart);
    const uint64_t c = static_cast<uint64_t>(now.QuadPart);
    // Split to keep c times a million from overflowing: f = 10,000,000 and c = 25,000,000 give
    // 2,000,000 + 500,000 = 2,500,000 microseconds.
    return (c / f) * 1000000u + (c % f) * 1000000u / f;
  }

  uint32_t RandomSeed() override {
    static std::atomic<uint64_t> counter{0};
    LARGE_INTEGER now;
    ::QueryPerformanceCounter(&now);
    uint64_t x = static_cast<uint64_t>(now.QuadPart) ^ (::GetTickCount64() << 20);
    x ^= static_cast<uint64_t>(::GetCurrentProcessId()) << 40;
    // The counter makes two calls in the same clock tick differ; the shifts and multiplications
    // that follow spread every input bit before the two halves are folded into 32 bits.
    x += (counter.fetch_add(1) + 1) * 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    x ^= x >> 31;
    return static_cast<uint32_t>(x ^ (x >> 32));
  }

  int WindowsVersion() override {
    // RtlGetVersion tells the truth where GetVersionEx is subject to manifest shims.
    using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);
    if (HMODULE ntdll = ::GetModuleHandleA("ntdll.dll")) {
      auto fn = reinterpret_cast<RtlGetVersionFn>(
          reinterpret_cast<void*>(::GetProcAddress(ntdll, "RtlGetVersion")));
      OSVERSIONINFOW info = {};
      info.dwOSVersionInfoSize = sizeof info;
      if (fn && fn(&info) == 0) {
        // Reported as major times 100 plus minor, e.g. 6.1 gives 601.
        return static_cast<int>(info.dwMajorVersion * 100 + info.dwMinorVersion);
      }
    }
    OSVERSIONINFOA info = {};
    info.dwOSVersionInfoSize = sizeof info;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    // 0 when neither query works.
    if (!::GetVersionExA(&info)) return 0;
#pragma GCC diagnostic pop
    return static_cast<int>(info.dwMajorVersion * 100 + info.dwMinorVersion);
  }
};

}  // namespace

Env* Env::Default() {
  // One Env for the whole process, made on the first call and never deleted.
  static Win32Env* env = new Win32Env;
  return env;
}

}  // namespace platform
