/*
 * Each primitive calls platform::File or the Env from EngineEnv(), and on an OS error it records
 * the call code and OS error through FailCall, which then sets a status code. Open, create, delete
 * and handle calls each map OS errors to status codes through their own table.
 * EngineFile::known_end is reset by open and create, set by a size query, raised by each full
 * write and reset by a cut. ReadAt and WriteAt check the handle and the position before any
 * transfer. CloseEngineFile releases the handle's LockTable regions before closing and forgets
 * them afterwards.
 */
#include "isam/engine_file.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "isam/engine.h"
#include "isam/lock_table.h"
#include "isam/status.h"

namespace isam {
namespace {

// Recorded as the OS error of a seek when a position is out of range, so the check looks like a
// failed seek.
constexpr int32_t kErrNegativeSeek = 131;
// The largest signed 32-bit position: 0x7FFFFFFF passes and 0x80000000 fails.
constexpr int64_t kMaxPosition = 0x7FFFFFFF;
// The size of the static zero buffer that ZeroFill uses when it cannot allocate the whole run.
constexpr size_t kZeroPiece = 1024;

// Records the failure and sets the status from the table of the primitive.
bool FailCall(uint16_t call, int os_error, int32_t code) {
  RecordFailure(call, os_error);
  Fail(code);
  return false;
}

// A network path that is not found maps to the same code as a local one; any other error becomes
// kOtherFileError.
int32_t MapOpen(int e) {
  switch (e) {
    case platform::kErrFileNotFound:
      return kFileNotFound;
    case platform::kErrPathNotFound:
      return kPathNotFound;
    case platform::kErrTooManyOpenFiles:
      return kTooManyOpenFiles;
    case platform::kErrInvalidAccess:
      return kInvalidAccess;
    case platform::kErrNetPathNotFound:
      return kPathNotFound;
    default:
      return kOtherFileError;
  }
}

// File not found and invalid access have no case here, so a create that fails for those reasons
// gives kOtherFileError.
int32_t MapCreate(int e) {
  switch (e) {
    case platform::kErrPathNotFound:
      return kPathNotFound;
    case platform::kErrTooManyOpenFiles:
      return kTooManyOpenFiles;
    case platform::kErrNetPathNotFound:
      return kPathNotFound;
    default:
      return kOtherFileError;
  }
}

int32_t MapDelete(int e) {
  switch (e) {
    case platform::kErrFileNotFound:
      return kFileNotFound;
    case platform::kErrPathNotFound:
      return kPathNotFound;
    case platform::kErrNetPathNotFound:
      return kPathNotFound;
    default:
      return kOtherFileError;
  }
}

int32_t MapHandle(int e) {
  return e == platform::kErrInvalidHandle ? kInvalidHandle : kOtherFileError;
}

bool CheckPosition(int64_t pos) {
  if (pos < 0 || pos > kMaxPosition) return FailCall(kCallSeek, kErrNegativeSeek, kOtherFileError);
  return true;
}

// Records an invalid handle under the given call without making any OS call.
bool CheckHandle(EngineFile& file, uint16_t call) {
  if (!file.IsOpen()) return FailCall(call, platform::kErrInvalidHandle, kInvalidHandle);
  return true;
}

}  // namespace

bool OpenEngineFile(EngineFile& file, bool shared) {
  std::unique_ptr<platform::File> f;
  int e = EngineEnv()->OpenFile(
      file.name, shared ? platform::OpenMode::kShared : platform::OpenMode::kExclusive, &f);
  if (e != 0) return FailCall(kCallOpen, e, MapOpen(e));
  file.handle = std::move(f);
  file.not_shared = !shared;
  // The file may have changed since it was last held, so nothing is assumed about its end.
  file.known_end = 0;
  return true;
}

bool CreateEngineFile(EngineFile& file) {
  std::unique_ptr<platform::File> f;
  int e = EngineEnv()->OpenFile(file.name, platform::OpenMode::kCreate, &f);
  if (e != 0) return FailCall(kCallOpen, e, MapCreate(e));
  file.handle = std::move(f);
  file.not_shared = true;
  file.known_end = 0;
  return true;
}

bool CloseEngineFile(EngineFile& file) {
  if (!CheckHandle(file, kCallClose)) return false;
  platform::File* h = file.handle.get();
  // h is taken before the move empties file.handle, because regions are unlocked before the close
  // and forgotten after it under the same handle address.
  UnlockAllRegions(h);
  int e = EngineEnv()->CloseFile(std::move(file.handle));
  ForgetRegions(h);
  file.handle.reset();
  // The handle is already gone at this point, so the file counts as closed even when the close
  // fails.
  if (e != 0) return FailCall(kCallClose, e, MapHandle(e));
  return true;
}

bool DeleteEngineFile(const std::string& name) {
  int e = EngineEnv()->DeleteFile(name);
  if (e != 0) return FailCall(kCallDelete, e, MapDelete(e));
  return true;
}

bool FlushEngineFile(EngineFile& file) {
  if (!CheckHandle(file, kCallFlush)) return false;
  int e = file.handle->Flush();
  if (e == 0) return true;
  // Too many open files has its own code during a flush instead of the handle mapping.
  if (e == platform::kErrTooManyOpenFiles) return FailCall(kCallFlush, e, kFlushTooManyOpen);
  return FailCall(kCallFlush, e, MapHandle(e));
}

bool FileSize(EngineFile& file, int64_t* size) {
  if (!CheckHandle(file, kCallSize)) return false;
  uint64_t s = 0;
  int e = file.handle->Size(&s);
  if (e != 0) return FailCall(kCallSize, e, MapHandle(e));
  *size = static_cast<int64_t>(s);
  file.known_end = *size;
  return true;
}

bool ReadAt(EngineFile& file, int64_t pos, size_t len, void* buf) {
  if (!CheckHandle(file, kCallSeek) || !CheckPosition(pos)) return false;
  size_t got = 0;
  int e = file.handle->Read(static_cast<uint64_t>(pos), buf, len, &got);
  if (e != 0) return FailCall(kCallRead, e, MapHandle(e));
  // For example, asking for 32 bytes at position 8 of a 20-byte file gets 12 bytes and fails.
  if (got != len) {
    Fail(kReadPastEnd);
    return false;
  }
  return true;
}

bool WriteAt(EngineFile& file, int64_t pos, size_t len, const void* buf) {
  if (!CheckHandle(file, kCallSeek) || !CheckPosition(pos)) return false;
  if (len == 0) {
    // known_end is cleared before the cut, so even a failed cut forgets it.
    file.known_end = 0;
    int e = file.handle->Truncate(static_cast<uint64_t>(pos));
    if (e != 0) return FailCall(kCallWrite, e, MapHandle(e));
    return true;
  }
  size_t put = 0;
  int e = file.handle->Write(static_cast<uint64_t>(pos), buf, len, &put);
  if (e != 0) return FailCall(kCallWrite, e, MapHandle(e));
  if (put != len) {
    Fail(kWriteIncomplete);
    return false;
  }
  // known_end only grows here: writing 32 bytes at 64 raises it to at least 96.
  file.known_end = std::max(file.known_end, pos + static_cast<int64_t>(len));
  return true;
}

bool ZeroFill(EngineFile& file, int64_t pos, int64_t count) {
  if (count <= 0) return true;
  // The whole run goes out in one write when the buffer can be allocated. Otherwise it falls back
  // to pieces, so 2500 bytes are written as 1024, 1024 and 452.
  if (count > static_cast<int64_t>(kZeroPiece)) {
    std::unique_ptr<uint8_t[]> big(new (std::nothrow) uint8_t[static_cast<size_t>(count)]);
    if (big) {
      std::memset(big.get(), 0, static_cast<size_t>(count));
      return WriteAt(file, pos, static_cast<size_t>(count), big.get());
    }
  }
  static const uint8_t zeros[kZeroPiece] = {};
  while (count > 0) {
    size_t piece =
        count > static_cast<int64_t>(kZeroPiece) ? kZeroPiece : static_cast<size_t>(count);
    // A failed piece stops the fill, and the pieces before it stay written.
    if (!WriteAt(file, pos, piece, zeros)) return false;
    pos += static_cast<int64_t>(piece);
    count -= static_cast<int64_t>(piece);
  }
  return true;
}

bool LockBytes(platform::File* handle, uint64_t offset, uint64_t length) {
  int e = handle->Lock(offset, length);
  if (e != 0) {
    RecordFailure(kCallLock, e);
    return false;
  }
  return true;
}

bool UnlockBytes(platform::File* handle, uint64_t offset, uint64_t length) {
  int e = handle->Unlock(offset, length);
  if (e != 0) {
    RecordFailure(kCallUnlock, e);
    return false;
  }
  return true;
}

// Goes through EngineEnv, so the sleep follows whichever Env ResetEngine installed.
void Pause(uint32_t ms) { EngineEnv()->SleepMs(ms); }

}  // namespace isam
